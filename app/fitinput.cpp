#include "fitinput.h"

#include <quenth/quenth.h>
#include <tamsel/smartcell/clevertablewidgetitem.h>

#include <QTableWidget>

#include <algorithm>
#include <cmath>

bool ColumnCopy::copyMore(const QTableWidget &table, std::chrono::milliseconds budget)
{
    using Clock = std::chrono::steady_clock;
    const Clock::time_point deadline = Clock::now() + budget;
    const int rows = table.rowCount();
    if (x.capacity() < std::size_t(rows)) {
        x.reserve(std::size_t(rows));
        y.reserve(std::size_t(rows));
    }
    // The clock is read once per block of rows: reading it costs more than copying a row.
    constexpr int block = 4096;
    int row = int(x.size());
    while (row < rows) {
        const int end = std::min(rows, row + block);
        for (; row < end; ++row) {
            x.push_back(copy(table.item(row, xColumn)));
            y.push_back(copy(table.item(row, yColumn)));
        }
        if (row < rows && Clock::now() >= deadline)
            return false;
    }
    return true;
}

ColumnCopy::Cell ColumnCopy::copy(const QTableWidgetItem *item)
{
    Cell cell;
    if (!item)
        return cell;
    cell.present = true;
    if (const auto *clever = dynamic_cast<const CleverTableWidgetItem *>(item)) {
        cell.isFormula = clever->is_formula;
        if (cell.isFormula)
            cell.formulaValue = clever->value;
        else
            cell.text = clever->rawText();
    } else {
        cell.text = item->text();
    }
    return cell;
}

// The rules of readXYColumns and cellNumber, on the copies.
bool ColumnCopy::isBlank(const Cell &cell)
{
    return !cell.present || (!cell.isFormula && cell.text.trimmed().isEmpty());
}

std::optional<double> ColumnCopy::number(const Cell &cell)
{
    if (!cell.present)
        return std::nullopt;
    const std::optional<double> value = cell.isFormula ? cell.formulaValue : quenth::read_number(cell.text);
    if (value && !std::isfinite(*value))
        return std::nullopt;
    return value;
}

XYData ColumnCopy::read() const
{
    XYData data;
    data.x.reserve(x.size());
    data.y.reserve(y.size());
    for (std::size_t row = 0; row < x.size(); ++row) {
        if (isBlank(x[row]) && isBlank(y[row]))
            continue;
        const auto xValue = number(x[row]);
        const auto yValue = number(y[row]);
        if (!xValue || !yValue) {
            ++data.skipped;
            continue;
        }
        data.x.push_back(*xValue);
        data.y.push_back(*yValue);
    }
    return data;
}
