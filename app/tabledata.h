#pragma once

#include <dataio/dataset.h>

class QTableWidget;
class QTableWidgetItem;

namespace tamsel::app {

// A cell of a window table as the data set builder reads it: a formula cell with its value and
// result text, any other item with its text. Read on the thread that owns the table.
dataio::CellValue tableCell(const QTableWidgetItem *item);
// Reads the cells of `table`, which must outlive the reader.
dataio::CellReader tableCells(const QTableWidget &table);

// The data set of the table's chosen columns, built at once on the table's thread.
dataio::DataSet tableDataSet(const QTableWidget &table, const dataio::DataSetSpec &spec);

} // namespace tamsel::app
