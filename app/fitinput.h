#pragma once

#include "xydata.h"

#include <QString>

#include <chrono>
#include <optional>
#include <vector>

class QTableWidget;

// The X and Y cells of a large table, copied on the thread that owns the table so that turning
// them into numbers (the slow part for a million rows) can run on a worker thread. The copies
// share their text with the cells, so taking them costs little more than visiting the items;
// still, a million rows take a good part of a second, so the copy is made in slices between
// which the window handles its events.
class ColumnCopy {
public:
    ColumnCopy(int xColumn, int yColumn) : xColumn(xColumn), yColumn(yColumn) {}

    // Copies further rows for about `budget`; true once every row of the table is copied. A table
    // that lost rows meanwhile ends the copy at its new last row.
    bool copyMore(const QTableWidget &table, std::chrono::milliseconds budget);

    qsizetype rows() const { return qsizetype(x.size()); }
    // The same numbers and skipped count that readXYColumns gives for the table copied.
    XYData read() const;

private:
    struct Cell {
        bool present = false;
        bool isFormula = false;
        QString text; // the cell's value text (raw text of a plain cell)
        std::optional<double> formulaValue; // a formula cell's number
    };
    static Cell copy(const QTableWidgetItem *item);
    static bool isBlank(const Cell &cell);
    static std::optional<double> number(const Cell &cell);

    int xColumn;
    int yColumn;
    std::vector<Cell> x;
    std::vector<Cell> y;
};
