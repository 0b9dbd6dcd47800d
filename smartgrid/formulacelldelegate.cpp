#include "formulacelldelegate.h"

#include <smartgrid/clevertablewidget.h>
#include <tamsel/smartcell/clevertablewidgetitem.h>

#include <QAbstractItemView>
#include <QHelpEvent>
#include <QApplication>
#include <QMetaProperty>
#include <QToolTip>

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
    const CleverTableWidgetItem *cell = table()->formulaItem(index.row(), index.column());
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
    // An editor that does not edit text, or a host's plain item holding something other than text
    // (a number the host stored as such): the ordinary path. A lean cell holds its raw text.
    const bool plain =
        item && !CleverTableWidget::isLeanCell(item) && !table()->formulaItem(index.row(), index.column());
    if (!property.isValid()
        || (plain && item->data(Qt::EditRole).isValid() && item->data(Qt::EditRole).typeId() != QMetaType::QString)) {
        QStyledItemDelegate::setModelData(editor, model, index);
        return;
    }
    const QString text = property.read(editor).toString();
    // A commit that changes nothing is no step in the undo history.
    if (table()->cellRawText(index.row(), index.column()) == text && (item || text.isEmpty()))
        return;
    // One undoable edit: an empty or lean cell becomes a formula cell for a formula and a lean
    // cell otherwise, a formula cell gets the text through setText, a plain item stays plain.
    table()->setCellText(index.row(), index.column(), text);
}

bool FormulaCellDelegate::isCutOff(const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    QStyleOptionViewItem item = option;
    initStyleOption(&item, index);
    if (item.text.isEmpty())
        return false;
    const QWidget *widget = item.widget;
    QStyle *style = widget ? widget->style() : QApplication::style();
    // The text's room as the style paints it: its rectangle less the focus frame's margins.
    const int margin = style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, widget) + 1;
    const QRect room =
        style->subElementRect(QStyle::SE_ItemViewItemText, &item, widget).adjusted(margin, 0, -margin, 0);
    const QSize needed = item.fontMetrics.size(0, item.text);
    return needed.width() > room.width() || needed.height() > room.height();
}

bool FormulaCellDelegate::helpEvent(QHelpEvent *event, QAbstractItemView *view, const QStyleOptionViewItem &option,
                                    const QModelIndex &index)
{
    if (event && view && event->type() == QEvent::ToolTip && index.isValid() && !index.data(Qt::ToolTipRole).isValid()
        && isCutOff(option, index)) {
        QToolTip::showText(event->globalPos(), index.data(Qt::DisplayRole).toString(), view->viewport(),
                           view->visualRect(index));
        return true;
    }
    return QStyledItemDelegate::helpEvent(event, view, option, index);
}
