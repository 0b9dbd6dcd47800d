#pragma once

#include "xydata.h"

#include <dataio/dataset.h>

#include <chrono>
#include <vector>

class QTableWidget;

// The X and Y cells of a large table, copied on the thread that owns the table so that turning
// them into numbers can run on a worker thread, in slices between which the window handles its
// events. Kept for the fit panel until it takes the data panel's snapshot instead.
class ColumnCopy {
public:
    ColumnCopy(int xColumn, int yColumn) : m_x_column(xColumn), m_y_column(yColumn) {}

    // Copies further rows for about `budget`; true once every row of the table is copied. A table
    // that lost rows meanwhile ends the copy at its new last row.
    bool copyMore(const QTableWidget &table, std::chrono::milliseconds budget);

    qsizetype rows() const { return qsizetype(m_x.size()); }
    // The same numbers and skipped count that readXYColumns gives for the table copied.
    XYData read() const;

private:
    int m_x_column;
    int m_y_column;
    std::vector<dataio::CellValue> m_x;
    std::vector<dataio::CellValue> m_y;
};
