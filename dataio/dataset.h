#pragma once

// dataio: the data set a fit or a plot works on, built from the cells of a table.
//
// The window's input table and a data file read by dataio go through the same builder, so that
// both give the same points by the same rules:
// - a formula cell counts with its value, a plain cell with its text read by the cells' number
//   syntax (quenth::read_number);
// - a row whose chosen cells are not all usable numbers is skipped, counted and listed with the
//   reason (empty, not a number, failed formula, not finite, σ not positive);
// - the rows after the last one with anything in the chosen columns are the table's spare room,
//   not data, and are neither points nor skipped.
//
// Widget-free: the builder reads cells through a callback, and the result holds only numbers and
// texts, so it can be built and used on any thread.

#include <dataio/dataio_export.h>

#include <QString>
#include <QStringList>

#include <array>
#include <functional>
#include <optional>
#include <vector>

namespace dataio {

struct DataTable;

// What a σ column means.
enum class SigmaMode {
    // The standard deviations of y in y's units: the parameter errors follow from them alone.
    Absolute,
    // Only their ratios count (weights); the parameter errors are scaled by the fit's scatter.
    Relative,
};

// Which table columns (0-based) hold x, y and, optionally, σ of y.
struct ColumnChoice {
    int x = 0;
    int y = 1;
    std::optional<int> sigma;
    SigmaMode sigma_mode = SigmaMode::Absolute;

    friend bool operator==(const ColumnChoice &, const ColumnChoice &) = default;
};

// One cell as the builder sees it.
struct CellValue {
    enum class Kind : quint8 {
        Empty, // no cell at all
        Plain, // a cell holding a text (which may be blank or a number)
        Formula, // a formula cell: `value` when it evaluated, else `text` says why not
    };
    Kind kind = Kind::Empty;
    QString text; // a plain cell's text; a formula's result text
    std::optional<double> value; // a formula's value
};

// Gives the cell at (row, column), both 0-based.
using CellReader = std::function<CellValue(qsizetype row, int column)>;

enum class SkipReason : quint8 {
    Empty, // a chosen cell is empty while the row holds data
    NotANumber, // a plain cell whose text is no number
    FailedFormula, // a formula without a value (an error text, a formula not evaluated)
    NotFinite, // inf or nan, written or computed
    SigmaNotPositive, // σ is zero or negative
};
inline constexpr int skip_reason_count = 5;

// Why a row was left out: the first chosen cell of the row that cannot be used.
struct SkippedRow {
    qsizetype row = 0; // 0-based table row
    int column = 0; // 0-based table column of the cell at fault
    SkipReason reason = SkipReason::Empty;
    QString text; // that cell's text (a formula's error text)

    friend bool operator==(const SkippedRow &, const SkippedRow &) = default;
};

// A column of the data set: its 0-based table column and its header text ("" when none).
struct DATAIO_EXPORT DataColumn {
    int index = 0;
    QString header;

    // The header when there is one, otherwise the column's letters (A, B, ... AA).
    QString name() const;
    friend bool operator==(const DataColumn &, const DataColumn &) = default;
};

// The points of a fit or plot, with where they came from and what was left out.
struct DATAIO_EXPORT DataSet {
    // Skipped rows listed one by one in `skipped`; further ones are only counted.
    static constexpr qsizetype max_listed_skips = 1000;

    std::vector<double> x;
    std::vector<double> y;
    std::vector<double> sigma; // empty without a σ column, else one positive value per point
    std::vector<qsizetype> rows; // the 0-based table row of each point

    DataColumn x_column;
    DataColumn y_column;
    std::optional<DataColumn> sigma_column;
    SigmaMode sigma_mode = SigmaMode::Absolute;
    QString source_file; // the file the table was loaded from, "" when typed in

    std::vector<SkippedRow> skipped; // in row order, at most max_listed_skips
    qsizetype skipped_count = 0; // every skipped row, listed or not
    std::array<qsizetype, skip_reason_count> skipped_by_reason{};

    qsizetype size() const { return qsizetype(x.size()); }
    bool isEmpty() const { return x.empty(); }
    bool hasSigma() const { return sigma_column.has_value(); }
    qsizetype skippedFor(SkipReason reason) const { return skipped_by_reason[std::size_t(reason)]; }

    // The first rows rejected for a σ that is not positive, which a weighted fit must not
    // silently drop: "row 7: σ (column C) is 0; σ must be positive." Empty when there are none.
    QString sigmaProblem() const;
    // Up to `limit` skipped rows, one line each: "row 6: column A is not a number: "abc"".
    QStringList skippedLines(qsizetype limit = 5) const;

    friend bool operator==(const DataSet &, const DataSet &) = default;
};

// What the builder needs besides the cells: the choice of columns, their header texts (one per
// table column, "" or missing where there is none) and the source file.
struct DataSetRecipe {
    ColumnChoice columns;
    QStringList header;
    QString source_file;
};

// Reads rows 0 .. rowCount-1 of the chosen columns through `read`. Choices outside the table
// (negative columns) read as empty cells; callers check them against the table first.
DATAIO_EXPORT DataSet buildDataSet(const CellReader &read, qsizetype rowCount, const DataSetRecipe &recipe);

// The cells of the chosen columns copied out of a table, so that the data set can be built on
// another thread while the table goes on changing: taking the copy costs little more than
// visiting the cells (texts are shared, not copied); reading the numbers, the slow part, happens
// in build().
class DATAIO_EXPORT CellSnapshot {
public:
    CellSnapshot() = default;
    CellSnapshot(const CellReader &read, qsizetype rowCount, DataSetRecipe recipe);

    qsizetype rowCount() const { return m_rows; }
    const DataSetRecipe &recipe() const { return m_recipe; }
    // The same data set that buildDataSet gives for the cells as they were copied.
    DataSet build() const;

private:
    DataSetRecipe m_recipe;
    qsizetype m_rows = 0;
    std::vector<int> m_columns; // the distinct table columns copied
    std::vector<CellValue> m_cells; // row by row, one cell per copied column
};

// A table read from a file, before any formula is evaluated: texts that begin with "=" are
// formulas without a value (they count as failed formulas), every other text a plain cell.
DATAIO_EXPORT CellReader cellsOf(const DataTable &table);
DATAIO_EXPORT DataSet buildDataSet(const DataTable &table, DataSetRecipe recipe);

// The letters of a 0-based column as in cell labels: A .. Z, AA .. AZ, BA ...
DATAIO_EXPORT QString columnLetters(int column);

// The reason in words, for messages: "empty", "not a number", ...
DATAIO_EXPORT QString skipReasonText(SkipReason reason);

} // namespace dataio
