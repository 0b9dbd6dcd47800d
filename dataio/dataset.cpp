/*
 * Turns table cells into the x, y and σ vectors of a DataSet and words the rows left out for
 * messages. A reader callback, a CellSnapshot and a table read from a file each supply a visitor
 * that lends cells as CellViews, and all three end in buildFrom, so the same rules decide what
 * becomes a point. There readCell judges one cell at a time; the first unusable cell sends its row
 * to the skip list, and a row without one is added to the vectors as a whole. The message methods
 * work afterwards from the stored skips and counters alone.
 */
#include "dataset.h"

#include "datafile.h"

#include <quenth/formulatext.h>
#include <quenth/quenth.h>

#include <QCoreApplication>

#include <algorithm>
#include <charconv>
#include <cmath>

namespace dataio {

namespace {

QString numberText(qsizetype value)
{
    // A 64-bit value needs at most 19 digits and a sign, so the conversion fits and `error` needs
    // no check. to_chars writes no terminating NUL, hence the explicit length below.
    char buffer[24];
    const auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, value);
    return QString::fromLatin1(buffer, end - buffer);
}

// A cell as the builder reads it: the kind, the text and a formula's value, held by whatever
// reads the cells. A table read from a file lends its texts as views, so that the builder makes no
// text object for the cells it only reads a number from.
struct CellView {
    CellValue::Kind kind = CellValue::Kind::Empty;
    QStringView text;
    std::optional<double> value;
};

// The view points into the cell's text, so the CellValue must outlive it.
CellView viewOf(const CellValue &cell)
{
    return {cell.kind, cell.text, cell.value};
}

bool isBlank(const CellView &cell)
{
    switch (cell.kind) {
    case CellValue::Kind::Empty:
        return true;
    case CellValue::Kind::Plain:
        return cell.text.trimmed().isEmpty();
    // A formula counts as content even without a value, so a last row holding a failed one is
    // reported as skipped instead of being cut off as spare room.
    case CellValue::Kind::Formula:
        return false;
    }
    return true;
}

// The number a cell holds, or why it holds none.
struct Reading {
    double value = 0;
    std::optional<SkipReason> problem;
};

Reading readCell(const CellView &cell)
{
    std::optional<double> number;
    switch (cell.kind) {
    case CellValue::Kind::Empty:
        return {0, SkipReason::Empty};
    case CellValue::Kind::Plain:
        number = quenth::read_number(cell.text);
        if (!number)
            return {0, cell.text.trimmed().isEmpty() ? SkipReason::Empty : SkipReason::NotANumber};
        break;
    case CellValue::Kind::Formula:
        if (!cell.value)
            return {0, SkipReason::FailedFormula};
        number = cell.value;
        break;
    }
    // Plain cells and formulas both pass here. It also keeps a nan σ from reaching the `<= 0` test
    // in buildFrom, which is false for nan.
    if (!std::isfinite(*number))
        return {0, SkipReason::NotFinite};
    return {*number, std::nullopt};
}

DataColumn dataColumn(int index, const QStringList &header)
{
    // The header may be shorter than the table is wide, and the index may be negative; both give
    // an empty header text, for which name() falls back to the letters.
    return {index, index >= 0 && index < header.size() ? header.at(index).trimmed() : QString()};
}

bool isFormulaText(QStringView text)
{
    return quenth::is_formula_text(text);
}

} // namespace

QString DataColumn::name() const
{
    return header.isEmpty() ? columnLetters(index) : header;
}

QString columnLetters(int column)
{
    QString letters;
    // There is no zero digit, hence the n - 1 in both places. Column 27 starts with n = 28: 27 %
    // 26 = 1 gives B, then n = 27 / 26 = 1 gives A, so "AB". The 64-bit n keeps the + 1 from
    // overflowing at the largest int; column -1 gives an empty string.
    for (qint64 n = qint64(column) + 1; n > 0; n = (n - 1) / 26)
        letters.prepend(QChar(u'A' + int((n - 1) % 26)));
    return letters;
}

// The texts name their context ("dataio::DataSet") in each call, so that lupdate files them
// where the translators look them up.
QString skipReasonText(SkipReason reason)
{
    switch (reason) {
    case SkipReason::Empty:
        return QCoreApplication::translate("dataio::DataSet", "empty");
    case SkipReason::NotANumber:
        return QCoreApplication::translate("dataio::DataSet", "not a number");
    case SkipReason::FailedFormula:
        return QCoreApplication::translate("dataio::DataSet", "a formula without a value");
    case SkipReason::NotFinite:
        return QCoreApplication::translate("dataio::DataSet", "not a finite number");
    case SkipReason::SigmaNotPositive:
        return QCoreApplication::translate("dataio::DataSet", "σ not positive");
    }
    // Reached only by a value that is none of the enumerators.
    return QString();
}

namespace {

// The builder over any way of reading cells: `visit(row, column, use)` returns what `use` returns
// for a CellView of the cell, which is valid during that call only. Choices outside the table
// (negative columns) are empty cells.
template <typename VisitCell>
DataSet buildFrom(const VisitCell &visit, qsizetype rowCount, const DataSetRecipe &recipe)
{
    DataSet data;
    const ColumnChoice &choice = recipe.columns;
    data.x_column = dataColumn(choice.x, recipe.header);
    data.y_column = dataColumn(choice.y, recipe.header);
    if (choice.sigma)
        data.sigma_column = dataColumn(*choice.sigma, recipe.header);
    data.sigma_mode = choice.sigma_mode;
    data.source_file = recipe.source_file;

    // The order is fixed: 0 is x, 1 is y and 2 is σ. `values` and the `i == 2` test below rely on
    // it.
    std::vector<int> columns{choice.x, choice.y};
    if (choice.sigma)
        columns.push_back(*choice.sigma);
    const auto withCell = [&](qsizetype row, int column, const auto &use) {
        if (column < 0)
            return use(CellView());
        return visit(row, column, use);
    };

    // Trailing rows with nothing in the chosen columns are room to type in, not data.
    qsizetype end = rowCount;
    // With 100 rows and the last content in row 41, `end` becomes 42. Blank rows above that stay
    // in range and are skipped as Empty.
    for (; end > 0; --end) {
        bool blank = true;
        for (int column : columns)
            blank = blank && withCell(end - 1, column, isBlank);
        if (!blank)
            break;
    }

    data.x.reserve(std::size_t(end));
    data.y.reserve(std::size_t(end));
    data.rows.reserve(std::size_t(end));
    if (choice.sigma)
        data.sigma.reserve(std::size_t(end));

    const auto skip = [&data](qsizetype row, int column, SkipReason reason, QString text) {
        ++data.skipped_count;
        // The enumerator is the array index, so skip_reason_count must grow with SkipReason.
        ++data.skipped_by_reason[std::size_t(reason)];
        // The counters above run on when the list is full: skip 1001 is counted but not listed.
        if (qsizetype(data.skipped.size()) < DataSet::max_listed_skips)
            data.skipped.push_back({row, column, reason, std::move(text)});
    };

    std::array<double, 3> values{};
    for (qsizetype row = 0; row < end; ++row) {
        std::optional<SkippedRow> problem;
        // Stops at the first fault, so a row counts under one reason only: "abc" in x and an empty
        // y give NotANumber.
        for (std::size_t i = 0; i < columns.size() && !problem; ++i) {
            values[i] = withCell(row, columns[i], [&](const CellView &cell) {
                const Reading reading = readCell(cell);
                // The text is copied because the view ends with this call, while the problem is
                // used after it.
                if (reading.problem)
                    problem = SkippedRow{row, columns[i], *reading.problem, cell.text.toString()};
                else if (i == 2 && reading.value <= 0)
                    problem = SkippedRow{row, columns[i], SkipReason::SigmaNotPositive, cell.text.toString()};
                return reading.value;
            });
        }
        if (problem) {
            skip(row, problem->column, problem->reason, std::move(problem->text));
            continue;
        }
        // Nothing is appended before the whole row has been read, so x, y, rows and, when chosen,
        // sigma stay the same length and index i means the same point in each.
        data.x.push_back(values[0]);
        data.y.push_back(values[1]);
        if (choice.sigma)
            data.sigma.push_back(values[2]);
        data.rows.push_back(row);
    }
    return data;
}

} // namespace

DataSet buildDataSet(const CellReader &read, qsizetype rowCount, const DataSetRecipe &recipe)
{
    const auto visit = [&read](qsizetype row, int column, const auto &use) {
        // The local cell owns the text that the view shows while `use` runs.
        const CellValue cell = read(row, column);
        return use(viewOf(cell));
    };
    return buildFrom(visit, rowCount, recipe);
}

CellSnapshot::CellSnapshot(const CellReader &read, qsizetype rowCount, DataSetRecipe recipe)
    : m_recipe(std::move(recipe)), m_rows(std::max<qsizetype>(rowCount, 0))
{
    const ColumnChoice &choice = m_recipe.columns;
    for (const std::optional<int> column : {std::optional(choice.x), std::optional(choice.y), choice.sigma}) {
        // Choices may repeat: x = 0, y = 0 and σ = 2 copy columns 0 and 2 once each. Negative ones
        // are not copied, as buildFrom treats them as empty.
        if (column && *column >= 0 && std::find(m_columns.begin(), m_columns.end(), *column) == m_columns.end())
            m_columns.push_back(*column);
    }
    m_cells.reserve(std::size_t(m_rows) * m_columns.size());
    // build() computes its index from this row-by-row order.
    for (qsizetype row = 0; row < m_rows; ++row)
        for (int column : m_columns)
            m_cells.push_back(read(row, column));
}

DataSet CellSnapshot::build() const
{
    const auto visit = [this](qsizetype row, int column, const auto &use) {
        const auto found = std::find(m_columns.begin(), m_columns.end(), column);
        if (found == m_columns.end())
            return use(CellView());
        // With columns {0, 2} copied, row 3 of column 2 is cell 3 * 2 + 1 = 7.
        return use(viewOf(m_cells[std::size_t(row) * m_columns.size() + std::size_t(found - m_columns.begin())]));
    };
    return buildFrom(visit, m_rows, m_recipe);
}

namespace {

// A cell of a table read from a file: a view of its text in the table's buffer.
CellView fileCell(const DataTable &table, qsizetype row, int column)
{
    // Rows may differ in length, so a cell past the end of a short row reads as Empty.
    if (row < 0 || row >= table.rows.size() || column < 0 || column >= table.rows.rowLength(row))
        return {};
    const QStringView text = table.rows.cell(row, column);
    return {isFormulaText(text) ? CellValue::Kind::Formula : CellValue::Kind::Plain, text, std::nullopt};
}

} // namespace

CellReader cellsOf(const DataTable &table)
{
    // The reader holds a reference, so the table must outlive it and each copy of it.
    return [&table](qsizetype row, int column) {
        const CellView view = fileCell(table, row, column);
        return CellValue{view.kind, view.text.toString(), view.value};
    };
}

DataSet buildDataSet(const DataTable &table, DataSetRecipe recipe)
{
    // Header texts given by the caller win over those of the table.
    if (recipe.header.isEmpty())
        recipe.header = table.header;
    const auto visit = [&table](qsizetype row, int column, const auto &use) {
        return use(fileCell(table, row, column));
    };
    return buildFrom(visit, table.rows.size(), recipe);
}

QString DataSet::sigmaProblem() const
{
    if (skippedFor(SkipReason::SigmaNotPositive) == 0)
        return QString();
    QStringList lines;
    for (const SkippedRow &skip : skipped) {
        if (skip.reason != SkipReason::SigmaNotPositive)
            continue;
        lines.append(QCoreApplication::translate("dataio::DataSet", "row %1: σ (column %2) is %3; σ must be positive.")
                         .arg(numberText(skip.row + 1), columnLetters(skip.column), skip.text.trimmed()));
        if (lines.size() == 3)
            break;
    }
    // Counts the bad σ rows without a line of their own, including those beyond max_listed_skips.
    // Five bad rows with three lines leave 2.
    const qsizetype more = skippedFor(SkipReason::SigmaNotPositive) - lines.size();
    if (more > 0)
        lines.append(QCoreApplication::translate("dataio::DataSet", "%1 more rows with σ ≤ 0.").arg(numberText(more)));
    return lines.join(u' ');
}

QStringList DataSet::skippedLines(qsizetype limit) const
{
    QStringList lines;
    for (const SkippedRow &skip : skipped) {
        // Tested before a line is added, so a limit of zero or less gives an empty list.
        if (lines.size() >= limit)
            break;
        const QString row = numberText(skip.row + 1);
        const QString column = columnLetters(skip.column);
        const QString text = skip.text.trimmed();
        switch (skip.reason) {
        case SkipReason::Empty:
            lines.append(QCoreApplication::translate("dataio::DataSet", "row %1: column %2 is empty").arg(row, column));
            break;
        case SkipReason::NotANumber:
            // One arg() call fills all the places in a single pass, so a "%1" inside the cell's
            // text is shown as it stands.
            lines.append(QCoreApplication::translate("dataio::DataSet", "row %1: column %2 is not a number: \"%3\"")
                             .arg(row, column, text));
            break;
        case SkipReason::FailedFormula:
            lines.append(
                QCoreApplication::translate("dataio::DataSet", "row %1: the formula in column %2 has no value: %3")
                    .arg(row, column, text));
            break;
        case SkipReason::NotFinite:
            lines.append(QCoreApplication::translate("dataio::DataSet", "row %1: column %2 is not finite: %3")
                             .arg(row, column, text));
            break;
        case SkipReason::SigmaNotPositive:
            lines.append(QCoreApplication::translate("dataio::DataSet", "row %1: σ in column %2 is not positive: %3")
                             .arg(row, column, text));
            break;
        }
    }
    return lines;
}

} // namespace dataio
