#pragma once

#include <QString>

#include <optional>
#include <vector>

class QComboBox;
class QTableWidget;
class QTableWidgetItem;

// The X and Y columns of the input table as numbers.
struct XYData {
    std::vector<double> x;
    std::vector<double> y;
    // Rows in which either cell is missing, empty, not a number or a failed formula.
    int skipped = 0;
};

// The number a cell holds: a formula cell's value, otherwise its text read by the number syntax
// of the cells. Non-finite numbers count as no number: they cannot be fitted or plotted.
std::optional<double> cellNumber(const QTableWidgetItem *item);

// Reads rows 0 .. rowCount-1 of the two 0-based columns. Rows where both cells are empty are
// trailing padding, not data, and are not counted as skipped.
XYData readXYColumns(const QTableWidget &table, int xColumn, int yColumn);

// The 0-based column that a column chooser ("1", "2", ...) names, if its text is such a number.
std::optional<int> chosenColumn(const QComboBox &chooser);
