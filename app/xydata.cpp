#include "xydata.h"

#include "tabledata.h"

#include <QComboBox>
#include <QTableWidget>

#include <charconv>

XYData readXYColumns(const QTableWidget &table, int xColumn, int yColumn)
{
    dataio::DataSetSpec spec;
    spec.columns.x = xColumn;
    spec.columns.y = yColumn;
    dataio::DataSet data = tamsel::app::tableDataSet(table, spec);
    return {std::move(data.x), std::move(data.y), int(data.skipped_count)};
}

std::optional<int> chosenColumn(const QComboBox &chooser)
{
    // The chooser's data is the column when the data panel filled it; the text is the number of
    // the form's own items.
    if (const QVariant data = chooser.currentData(); data.typeId() == QMetaType::Int)
        return data.toInt() >= 0 ? std::optional(data.toInt()) : std::nullopt;
    const QByteArray text = chooser.currentText().trimmed().toLatin1();
    int column = 0;
    const auto [end, error] = std::from_chars(text.constData(), text.constData() + text.size(), column);
    if (error != std::errc() || end != text.constData() + text.size() || column < 1)
        return std::nullopt;
    return column - 1;
}
