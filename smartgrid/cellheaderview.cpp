#include <smartgrid/cellheaderview.h>

#include <QStyleOptionHeader>
#include <QTableWidget>

CellHeaderView::CellHeaderView(Qt::Orientation orientation, QTableWidget *table)
    : QHeaderView(orientation, table), m_table(table)
{
    // As QTableView sets up its own headers.
    setSectionsClickable(true);
    setHighlightSections(true);
}

QString CellHeaderView::columnLabel(int column)
{
    if (column < 0)
        return {};
    // Bijective base 26: A..Z are 0..25, AA follows Z.
    char16_t letters[8];
    int count = 0;
    for (qint64 c = column; c >= 0; c = c / 26 - 1)
        letters[count++] = char16_t(u'A' + c % 26);
    QString label(count, Qt::Uninitialized);
    for (int i = 0; i < count; ++i)
        label[i] = QChar(letters[count - 1 - i]);
    return label;
}

// The label is ours to draw only where the host set no header item; QTableWidget's model then
// answers with the section number, an int, as its default header text.
bool CellHeaderView::showsDefaultLabel(int logicalIndex) const
{
    if (orientation() != Qt::Horizontal || !m_table)
        return false;
    if (m_table->horizontalHeaderItem(logicalIndex))
        return false;
    const QVariant data = model() ? model()->headerData(logicalIndex, orientation(), Qt::DisplayRole) : QVariant();
    return data.typeId() == QMetaType::Int && data.toInt() == logicalIndex + 1;
}

void CellHeaderView::setColumnNames(const QStringList &names)
{
    if (names == m_column_names)
        return;
    m_column_names = names;
    // The sections' sizes follow their texts where the host lets them.
    if (count() > 0)
        headerDataChanged(orientation(), 0, count() - 1);
    viewport()->update();
}

QStringList CellHeaderView::columnNames() const
{
    return m_column_names;
}

QString CellHeaderView::defaultLabel(int logicalIndex) const
{
    const QString name = m_column_names.value(logicalIndex);
    if (name.isEmpty())
        return columnLabel(logicalIndex);
    return columnLabel(logicalIndex) + QStringLiteral(" \u00B7 ") + name;
}

void CellHeaderView::initStyleOptionForIndex(QStyleOptionHeader *option, int logicalIndex) const
{
    QHeaderView::initStyleOptionForIndex(option, logicalIndex);
    if (showsDefaultLabel(logicalIndex))
        option->text = defaultLabel(logicalIndex);
}

QSize CellHeaderView::sectionSizeFromContents(int logicalIndex) const
{
    const QSize size = QHeaderView::sectionSizeFromContents(logicalIndex);
    if (!showsDefaultLabel(logicalIndex))
        return size;
    // The base measured the number; measure the letters instead, which may be wider (AAA).
    QStyleOptionHeader option;
    initStyleOption(&option);
    option.section = logicalIndex;
    option.text = defaultLabel(logicalIndex);
    option.fontMetrics = fontMetrics();
    const QSize letters = style()->sizeFromContents(QStyle::CT_HeaderSection, &option, QSize(), this);
    return size.expandedTo(letters);
}

QString CellHeaderView::sectionText(int logicalIndex) const
{
    QStyleOptionHeader option;
    initStyleOption(&option);
    initStyleOptionForIndex(&option, logicalIndex);
    return option.text;
}
