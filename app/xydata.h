#pragma once

#include <QString>

#include <optional>
#include <vector>

class QComboBox;
class QTableWidget;

// The X and Y columns of the input table as numbers, by the data set's rules (dataio/dataset.h).
// Kept for the panels that still read the table themselves; new code takes the data panel's
// data set, which also says which rows were skipped and why.
struct XYData {
    std::vector<double> x;
    std::vector<double> y;
    // Rows in which either cell is missing, empty, not a number or a failed formula.
    int skipped = 0;
};

// Reads the two 0-based columns of the table.
XYData readXYColumns(const QTableWidget &table, int xColumn, int yColumn);

// The 0-based column that a column chooser ("1", "2", "1 · LSTAT", ...) names.
std::optional<int> chosenColumn(const QComboBox &chooser);
