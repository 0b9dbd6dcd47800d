#include "formulacelldelegate.h"

#include <smartgrid/clevertablewidget.h>
#include <tamsel/smartcell/clevertablewidgetitem.h>

#include <QMetaProperty>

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

FormulaCellDelegate::FormulaCellDelegate(CleverTableWidget *table) : QStyledItemDelegate(table)
{}

CleverTableWidget *FormulaCellDelegate::table() const
{
    return static_cast<CleverTableWidget *>(parent());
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
    const QTableWidgetItem *item = table()->item(index.row(), index.column());
    const QMetaProperty property = textUserProperty(editor);
    // An editor that does not edit text, or a plain item holding something other than text (a
    // number the host stored as such): the ordinary path.
    const bool plain = item && !dynamic_cast<const CleverTableWidgetItem *>(item);
    if (!property.isValid()
        || (plain && item->data(Qt::EditRole).isValid() && item->data(Qt::EditRole).typeId() != QMetaType::QString)) {
        QStyledItemDelegate::setModelData(editor, model, index);
        return;
    }
    const QString text = property.read(editor).toString();
    // A commit that changes nothing is no step in the undo history.
    if (table()->cellRawText(index.row(), index.column()) == text && (item || text.isEmpty()))
        return;
    // One undoable edit: an empty cell becomes a formula cell, a formula cell gets the text
    // through setText, a plain item stays plain.
    table()->setCellText(index.row(), index.column(), text);
}
