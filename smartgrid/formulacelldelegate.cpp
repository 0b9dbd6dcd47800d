#include "formulacelldelegate.h"

#include <tamsel/smartcell/clevertablewidgetitem.h>

#include <QMetaProperty>
#include <QTableWidget>

#include <memory>

namespace {

// The editor's user property (QLineEdit::text for the line edit used on text cells), if it has
// one that holds text.
QMetaProperty textUserProperty(const QWidget *editor)
{
    const QMetaProperty property = editor->metaObject()->userProperty();
    if (property.isValid() && property.metaType() == QMetaType::fromType<QString>())
        return property;
    return {};
}

} // namespace

FormulaCellDelegate::FormulaCellDelegate(QTableWidget *table) : QStyledItemDelegate(table) {}

QTableWidget *FormulaCellDelegate::table() const
{
    return static_cast<QTableWidget *>(parent());
}

void FormulaCellDelegate::setEditorData(QWidget *editor, const QModelIndex &index) const
{
    const auto *cell = dynamic_cast<const CleverTableWidgetItem *>(table()->item(index.row(), index.column()));
    const QMetaProperty property = textUserProperty(editor);
    if (cell && property.isValid()) {
        property.write(editor, cell->rawText());
        return;
    }
    QStyledItemDelegate::setEditorData(editor, index);
}

void FormulaCellDelegate::setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const
{
    QTableWidgetItem *item = table()->item(index.row(), index.column());
    const QMetaProperty property = textUserProperty(editor);
    // A plain item placed by the host, or an editor that does not edit text: the ordinary path.
    if ((item && !dynamic_cast<CleverTableWidgetItem *>(item)) || !property.isValid()) {
        QStyledItemDelegate::setModelData(editor, model, index);
        return;
    }

    const QString text = property.read(editor).toString();
    auto *cell = static_cast<CleverTableWidgetItem *>(item);
    if (!cell) {
        // Leaving an empty cell empty creates nothing.
        if (text.isEmpty())
            return;
        // Place the cell before giving it its text: a formula is evaluated at once and needs
        // the table to look up the cells it refers to.
        auto created = std::make_unique<CleverTableWidgetItem>();
        cell = created.get();
        table()->setItem(index.row(), index.column(), created.release());
    }
    cell->setText(text);
}
