#include "tabledata.h"

#include <smartgrid/clevertablewidget.h>
#include <tamsel/smartcell/clevertablewidgetitem.h>

namespace tamsel::app {

dataio::CellValue tableCell(const CleverTableWidget &table, int row, int column)
{
    dataio::CellValue cell;
    const QTableWidgetItem *item = table.item(row, column);
    if (!item)
        return cell;
    const CleverTableWidgetItem *formulaCell = table.formulaItem(row, column);
    if (formulaCell && formulaCell->is_formula) {
        cell.kind = dataio::CellValue::Kind::Formula;
        cell.value = formulaCell->value;
        cell.text = formulaCell->result.value_or(QString());
        return cell;
    }
    // A formula cell without a formula, or any other item: the text it holds (QTableWidgetItem's
    // own text() of a formula cell is what it shows, which a number format changes).
    cell.kind = dataio::CellValue::Kind::Plain;
    cell.text = formulaCell ? formulaCell->rawText() : item->text();
    return cell;
}

dataio::CellReader tableCells(const CleverTableWidget &table)
{
    return [&table](qsizetype row, int column) { return tableCell(table, int(row), column); };
}

dataio::DataSet tableDataSet(const CleverTableWidget &table, const dataio::DataSetRecipe &recipe)
{
    return dataio::buildDataSet(tableCells(table), table.rowCount(), recipe);
}

} // namespace tamsel::app
