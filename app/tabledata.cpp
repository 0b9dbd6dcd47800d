#include "tabledata.h"

#include <tamsel/smartcell/clevertablewidgetitem.h>

#include <QTableWidget>

namespace tamsel::app {

dataio::CellValue tableCell(const QTableWidgetItem *item)
{
    dataio::CellValue cell;
    if (!item)
        return cell;
    if (const auto *clever = dynamic_cast<const CleverTableWidgetItem *>(item)) {
        if (clever->is_formula) {
            cell.kind = dataio::CellValue::Kind::Formula;
            cell.value = clever->value;
            cell.text = clever->result.value_or(QString());
        } else {
            cell.kind = dataio::CellValue::Kind::Plain;
            cell.text = clever->rawText();
        }
        return cell;
    }
    cell.kind = dataio::CellValue::Kind::Plain;
    cell.text = item->text();
    return cell;
}

dataio::CellReader tableCells(const QTableWidget &table)
{
    return [&table](qsizetype row, int column) { return tableCell(table.item(int(row), column)); };
}

dataio::DataSet tableDataSet(const QTableWidget &table, const dataio::DataSetSpec &spec)
{
    return dataio::buildDataSet(tableCells(table), table.rowCount(), spec);
}

} // namespace tamsel::app
