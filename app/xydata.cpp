#include "xydata.h"

#include <quenth/quenth.h>
#include <tamsel/smartcell/clevertablewidgetitem.h>

#include <QComboBox>
#include <QTableWidget>

#include <charconv>
#include <cmath>

std::optional<double> cellNumber(const QTableWidgetItem *item)
{
    if (!item)
        return std::nullopt;
    std::optional<double> number;
    if (const auto *cell = dynamic_cast<const CleverTableWidgetItem *>(item); cell && cell->is_formula)
        number = cell->value;
    else if (cell)
        number = quenth::read_number(cell->text());
    else
        number = quenth::read_number(item->text());
    if (number && !std::isfinite(*number))
        return std::nullopt;
    return number;
}

namespace {

bool isBlank(const QTableWidgetItem *item)
{
    if (!item)
        return true;
    if (const auto *cell = dynamic_cast<const CleverTableWidgetItem *>(item))
        return cell->rawText().trimmed().isEmpty();
    return item->text().trimmed().isEmpty();
}

} // namespace

XYData readXYColumns(const QTableWidget &table, int xColumn, int yColumn)
{
    XYData data;
    const int rows = table.rowCount();
    data.x.reserve(std::size_t(rows));
    data.y.reserve(std::size_t(rows));
    for (int row = 0; row < rows; ++row) {
        const QTableWidgetItem *xItem = table.item(row, xColumn);
        const QTableWidgetItem *yItem = table.item(row, yColumn);
        if (isBlank(xItem) && isBlank(yItem))
            continue;
        const auto x = cellNumber(xItem);
        const auto y = cellNumber(yItem);
        if (!x || !y) {
            ++data.skipped;
            continue;
        }
        data.x.push_back(*x);
        data.y.push_back(*y);
    }
    return data;
}

std::optional<int> chosenColumn(const QComboBox &chooser)
{
    const QByteArray text = chooser.currentText().trimmed().toLatin1();
    int column = 0;
    const auto [end, error] = std::from_chars(text.constData(), text.constData() + text.size(), column);
    if (error != std::errc() || end != text.constData() + text.size() || column < 1)
        return std::nullopt;
    return column - 1;
}
