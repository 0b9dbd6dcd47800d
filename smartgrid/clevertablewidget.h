#pragma once

#include <smartgrid/smartgrid_global.h>

#include <QTableWidget>

class CleverTableWidgetItem;

// A QTableWidget whose cells the user edits as formula cells (CleverTableWidgetItem).
//
// - A cell the user fills in by editing becomes a CleverTableWidgetItem, so typing "=A1*2"
//   stores the formula and shows its result.
// - The cell editor opens on a formula cell's raw text (the formula itself, not its result), and
//   a committed edit goes through CleverTableWidgetItem::setText, which re-evaluates it.
// - Plain QTableWidgetItems that a host puts into the table stay plain and are edited the
//   ordinary QTableWidget way.
//
// The table starts with no rows and no columns; hosts raise the counts as they need.
class SMARTGRID_EXPORT CleverTableWidget : public QTableWidget {
    Q_OBJECT
public:
    explicit CleverTableWidget(QWidget *parent = nullptr);

    // The formula cell at (row, column), or null when the cell is empty or holds a plain item.
    CleverTableWidgetItem *formulaItem(int row, int column) const;
};
