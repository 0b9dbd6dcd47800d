#pragma once

#include <dataio/dataset.h>

class CleverTableWidget;

namespace tamsel::app {

// A cell of the window's input table as the data set builder reads it: a formula cell with its
// value and result text, any other cell with its text. Read on the thread that owns the table.
dataio::CellValue tableCell(const CleverTableWidget &table, int row, int column);
// Reads the cells of `table`, which must outlive the reader.
dataio::CellReader tableCells(const CleverTableWidget &table);

// The data set of the table's chosen columns, built at once on the table's thread.
dataio::DataSet tableDataSet(const CleverTableWidget &table, const dataio::DataSetRecipe &recipe);

} // namespace tamsel::app
