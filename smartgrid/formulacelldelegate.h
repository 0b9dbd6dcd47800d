#pragma once

#include <QStyledItemDelegate>

class CleverTableWidget;

// The cell editor's glue between a CleverTableWidget and its formula cells.
//
// QTableWidgetItem keeps one value for the display and edit roles, and a formula cell stores its
// result there; the formula itself lives only in its raw text. The standard delegate would
// therefore open the editor on the result and write the edit back with setData, which bypasses
// CleverTableWidgetItem::setText and so never evaluates anything. This delegate reads and writes
// formula cells through rawText() and setText() (by way of the table's undoable
// CleverTableWidget::setCellText), lets the table make a lean or a formula cell when the user
// fills an empty cell, and edits lean cells' and plain items' texts the same undoable way.
//
// A text that does not fit its cell (a long formula error, mostly) shows in full as the cell's
// tooltip, unless the item has a tooltip of its own.
class FormulaCellDelegate final : public QStyledItemDelegate {
public:
    explicit FormulaCellDelegate(CleverTableWidget *table);

    void setEditorData(QWidget *editor, const QModelIndex &index) const override;
    void setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const override;
    bool helpEvent(QHelpEvent *event, QAbstractItemView *view, const QStyleOptionViewItem &option,
                   const QModelIndex &index) override;

    // Whether the cell's text is cut off at `option`'s size.
    bool isCutOff(const QStyleOptionViewItem &option, const QModelIndex &index) const;

private:
    CleverTableWidget *table() const;
};
