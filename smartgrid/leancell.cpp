/*
 * Stores a table cell's display and edit text inside the item, while its other roles stay in the
 * base class's list. One tag byte selects the storage: a length for ASCII text in place, a mark
 * for a pointer to an owned QString, or a mark for no text. Writes arrive through setData(), which
 * turns the value into text, drops unchanged ones, stores through assign() and then signals the
 * model. Reads go through rawText(), or textView() where no QString is wanted.
 */
#include "leancell_p.h"

#include <quenth/quenth.h>

#include <QAbstractItemModel>
#include <QDataStream>
#include <QTableWidget>

#include <algorithm>
#include <cstring>

namespace {

bool isShortAscii(QStringView text, int capacity)
{
    if (text.size() > capacity)
        return false;
    return std::all_of(text.begin(), text.end(), [](QChar c) { return c.unicode() < 0x80; });
}

bool isTextRole(int role)
{
    return role == Qt::DisplayRole || role == Qt::EditRole;
}

} // namespace

LeanCell::LeanCell() : QTableWidgetItem(CleverTableWidget::leanCellType)
{}

LeanCell::LeanCell(const QString &text) : LeanCell()
{
    assign(text);
}

LeanCell::~LeanCell()
{
    release();
}

QTableWidgetItem *LeanCell::clone() const
{
    auto *copy = new LeanCell;
    copy->QTableWidgetItem::operator=(*this);
    // The base assignment copies only the role list, so text held in the item is copied here; a
    // header item's text is already in that list.
    if (m_tag != noText)
        copy->assign(rawText());
    return copy;
}

QVariant LeanCell::data(int role) const
{
    if (!isTextRole(role))
        return QTableWidgetItem::data(role);
    if (m_tag == noText)
        return QTableWidgetItem::data(role); // no text, or a header item's
    return rawText();
}

void LeanCell::setData(int role, const QVariant &value)
{
    if (!isTextRole(role)) {
        QTableWidgetItem::setData(role, value);
        return;
    }
    // A number a host stores as such is kept as its shortest text, which no locale changes.
    QString text;
    switch (value.typeId()) {
    case QMetaType::QString:
        text = *static_cast<const QString *>(value.constData());
        break;
    case QMetaType::Double:
    case QMetaType::Float:
        text = quenth::shortest_number_text(value.toDouble());
        break;
    default:
        text = value.toString();
        break;
    }
    QTableWidget *table = tableWidget();
    QModelIndex index;
    if (table) {
        // A header item is not among the table's cells, so its row and column are -1 and the index
        // is invalid.
        index = table->model()->index(table->row(this), table->column(this));
        if (!index.isValid()) {
            // A header item (QTableWidget makes them from the prototype for header labels): kept
            // as QTableWidgetItem keeps its roles, which tells the header of a change.
            release();
            QTableWidgetItem::setData(role, text);
            return;
        }
    }
    // The tag is tested first because textView() gives an empty view for no text, which would
    // equal an empty string and hide the first write of one.
    if (m_tag != noText && holds(text))
        return; // as QTableWidgetItem does: an unchanged value tells nobody
    assign(text);
    if (table)
        emit table->model()->dataChanged(index, index, {Qt::DisplayRole, Qt::EditRole});
}

// QTableWidgetItem's stream format: the list of (role, value) pairs, the text among them.
void LeanCell::read(QDataStream &in)
{
    quint32 count = 0;
    in >> count;
    for (quint32 i = 0; i < count && in.status() == QDataStream::Ok; ++i) {
        qint32 role = 0;
        QVariant value;
        in >> role >> value;
        if (in.status() == QDataStream::Ok)
            setData(role, value);
    }
}

void LeanCell::write(QDataStream &out) const
{
    // The copy belongs to no table, so adding the text to its list signals no model.
    QTableWidgetItem roles(*this);
    if (m_tag != noText)
        roles.setData(Qt::DisplayRole, rawText());
    roles.write(out);
}

QStringView LeanCell::textView(TextBuffer &buffer) const
{
    if (m_tag == noText)
        return {};
    if (m_tag == outOfLine)
        return *longText();
    std::copy(m_chars, m_chars + m_tag, buffer.begin());
    return QStringView(buffer.data(), m_tag);
}

QString LeanCell::rawText() const
{
    if (m_tag == noText)
        return QString();
    if (m_tag == outOfLine)
        return *longText();
    return QString::fromLatin1(m_chars, m_tag);
}

bool LeanCell::holds(QStringView text) const
{
    TextBuffer buffer;
    return textView(buffer) == text;
}

void LeanCell::assign(const QString &text)
{
    if (isShortAscii(text, inlineCapacity)) {
        // Must precede the copy: the characters overwrite the bytes holding the pointer. "12.5"
        // then leaves tag 4, and an empty text tag 0, which still counts as text.
        release();
        for (qsizetype i = 0; i < text.size(); ++i)
            m_chars[i] = char(text[i].unicode());
        m_tag = quint8(text.size());
        return;
    }
    if (m_tag == outOfLine) {
        *const_cast<QString *>(longText()) = text;
        return;
    }
    auto *stored = new QString(text);
    // Copied bytewise because a char array need not be aligned for a pointer.
    std::memcpy(m_chars, &stored, sizeof stored);
    m_tag = outOfLine;
}

void LeanCell::release()
{
    if (m_tag == outOfLine)
        delete longText();
    m_tag = noText;
}

const QString *LeanCell::longText() const
{
    const QString *stored = nullptr;
    std::memcpy(&stored, m_chars, sizeof stored);
    return stored;
}
