#pragma once

#include <tamsel/smartcell/smartcell_export.h>

#include <QString>
#include <QStringList>
#include <QTableWidgetItem>
#include <QVariant>

#include <optional>
#include <utility>

// A table cell that keeps the raw text the user typed, shows numbers in a chosen display format
// and evaluates spreadsheet formulas such as "=A1+B2" over the cells of its table.
//
// setText() and text() hide QTableWidgetItem's non-virtual functions of the same names: reach
// them through a CleverTableWidgetItem pointer (dynamic_cast from QTableWidgetItem works across
// library boundaries).
class SMARTCELL_EXPORT CleverTableWidgetItem : public QTableWidgetItem {
public:
    using CellIndex = std::pair<int, int>; // (row, column), from 0
    using ResultPair = std::pair<QString, std::optional<double>>; // (result text, value)

    explicit CleverTableWidgetItem(const QString &text = QString());

    // Stores the format, then shows the cell's number with `dec` decimals (scientific when `sci`).
    // A cell that holds no number keeps its text and the stored format waits for one. With
    // dec < 0 nothing can be formatted: once the format is stored, formatting a number throws
    // std::invalid_argument, here and at every later setText() until a valid format is set.
    void setFormat(int dec, bool sci = false);
    void clearFormat();

    std::optional<CellIndex> label2index(const QString &label) const;
    std::optional<QString> index2label(int row, int col) const;
    std::optional<QString> formulaOffset(int row, int col) const;

    std::optional<ResultPair> _calc_formula(const QString &text);

    void setText(const QString &text);
    void setRawText(const QString &raw_text);
    void setDisplayText(const QString &display_text);
    std::optional<ResultPair> formulaResult() const;
    QString text() const;
    void setEditText(const QString &edit_text);
    QString editText() const;
    std::optional<QString> formulaText() const;
    QString rawText() const;
    QVariant displayText() const;

    QString _raw_data;
    bool is_formula;
    std::optional<QString> formula;
    std::optional<QStringList> args;
    std::optional<QString> result;
    std::optional<double> value;
    bool format;
    bool sci;
    std::optional<int> dec;
};
