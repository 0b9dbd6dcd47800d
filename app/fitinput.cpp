/*
 * Copies two table columns in time-limited slices, then builds the x and y numbers from that copy
 * without touching the table. Call copyMore() until it returns true, then read().
 */
#include "fitinput.h"

#include "tabledata.h"

#include <QTableWidget>

#include <algorithm>

bool ColumnCopy::copyMore(const QTableWidget &table, std::chrono::milliseconds budget)
{
    using Clock = std::chrono::steady_clock;
    const Clock::time_point deadline = Clock::now() + budget;
    const int rows = table.rowCount();
    if (m_x.capacity() < std::size_t(rows)) {
        m_x.reserve(std::size_t(rows));
        m_y.reserve(std::size_t(rows));
    }
    // The clock is read once per block of rows: reading it costs more than copying a row.
    constexpr int block = 4096;
    // Resumes where the last call stopped, so m_x and m_y must grow together.
    int row = int(m_x.size());
    while (row < rows) {
        const int end = std::min(rows, row + block);
        for (; row < end; ++row) {
            m_x.push_back(tamsel::app::tableCell(table.item(row, m_x_column)));
            m_y.push_back(tamsel::app::tableCell(table.item(row, m_y_column)));
        }
        // Tested only after a block, so even a zero budget advances: 10000 rows take calls of
        // 4096, 4096 and 1808.
        if (row < rows && Clock::now() >= deadline)
            return false;
    }
    return true;
}

XYData ColumnCopy::read() const
{
    // Column numbers here index the copy, not the table.
    const auto cells = [this](qsizetype row, int column) { return column == 0 ? m_x.at(row) : m_y.at(row); };
    dataio::DataSetSpec spec;
    spec.columns.x = 0;
    spec.columns.y = 1;
    dataio::DataSet data = dataio::buildDataSet(cells, rows(), spec);
    return {std::move(data.x), std::move(data.y), int(data.skipped_count)};
}
