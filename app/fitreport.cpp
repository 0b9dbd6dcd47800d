/*
 * Turns one finished fit into the record that is kept of it and writes that record as rich text,
 * JSON, CSV, Markdown and a clipboard table. The path starts with setAside, which splits the
 * chosen points from the rest; makeFitRecord then joins the kept points, the request and the
 * result. The writers read only that record, so a report describes the data as they were fitted,
 * even after the table has changed. Text for people goes through Text::tr and a number style; the
 * keys and numbers for programs are untranslated and unrounded. The formats share the statistics
 * list and the row wording, which keeps their quantities and order alike.
 */
#include "fitreport.h"

#include "modellibrary.h"

#include <dataio/delimitedtext.h>
#include <quenth/quenth.h>

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>
#include <charconv>
#include <cmath>

namespace tamsel::app {

namespace {

// Gives the free functions here a tr() with the translation context FitReport. Renaming that
// context would detach the strings from their existing translations.
class Text {
    Q_DECLARE_TR_FUNCTIONS(FitReport)
};

// Writes plain decimal digits without group separators, so the same text serves the CSV cells and
// the sentences for people.
QString count(qint64 value)
{
    // The longest qint64, -9223372036854775808, takes 20 characters, so 24 are enough and to_chars
    // cannot run out of room; that is why error is not looked at.
    char buffer[24];
    const auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, value);
    return QString::fromLatin1(buffer, end - buffer);
}

// The number text for output that must not depend on the output controls: CSV cells, the clipboard
// table and the x and y of listed rows. Numbers shown under the user's settings go through
// fitting::formatNumber instead.
QString exact(double value)
{
    return quenth::shortest_number_text(value);
}

// The two built-in models that take the logarithm of x. A custom expression is not examined, even
// if it contains a logarithm, so makeFitRecord lists no excluded rows for it.
bool needsPositiveX(fitting::ModelKind kind)
{
    return kind == fitting::ModelKind::Logarithmic || kind == fitting::ModelKind::Power;
}

// The fixed name of an ending in JSON and CSV; the translated wording comes from
// fitting::convergenceText. Programs compare these strings, so changing one breaks their reading
// of a report.
QString convergenceKey(fitting::Convergence convergence)
{
    // There is no default branch, so a compiler can warn when the enumeration gains a value. The
    // empty string after the switch serves only a value outside the listed ones.
    switch (convergence) {
    case fitting::Convergence::Exact:
        return QStringLiteral("exact");
    case fitting::Convergence::SmallReduction:
        return QStringLiteral("small_reduction");
    case fitting::Convergence::SmallStep:
        return QStringLiteral("small_step");
    case fitting::Convergence::SmallGradient:
        return QStringLiteral("small_gradient");
    case fitting::Convergence::ZeroResidual:
        return QStringLiteral("zero_residual");
    case fitting::Convergence::IterationLimit:
        return QStringLiteral("iteration_limit");
    case fitting::Convergence::Stalled:
        return QStringLiteral("stalled");
    }
    return QString();
}

// The fixed name of a doubt, written to JSON beside its translated text. Two of the names,
// iteration_limit and stalled, also occur as convergence keys; there they tell how the fit ended,
// here why it is doubted.
QString doubtKey(fitting::Doubt doubt)
{
    switch (doubt) {
    case fitting::Doubt::IterationLimit:
        return QStringLiteral("iteration_limit");
    case fitting::Doubt::Stalled:
        return QStringLiteral("stalled");
    case fitting::Doubt::Undetermined:
        return QStringLiteral("undetermined");
    case fitting::Doubt::AtBound:
        return QStringLiteral("at_bound");
    case fitting::Doubt::NoBetterThanConstant:
        return QStringLiteral("no_better_than_constant");
    case fitting::Doubt::EqualsStart:
        return QStringLiteral("equals_start");
    case fitting::Doubt::BeyondPrecision:
        return QStringLiteral("beyond_precision");
    case fitting::Doubt::NoDegreesOfFreedom:
        return QStringLiteral("no_degrees_of_freedom");
    }
    return QString();
}

// The fixed name of a model kind for JSON and CSV, independent of the language, unlike
// modelDescription.
QString modelKey(fitting::ModelKind kind)
{
    switch (kind) {
    case fitting::ModelKind::Polynomial:
        return QStringLiteral("polynomial");
    case fitting::ModelKind::Exponential:
        return QStringLiteral("exponential");
    case fitting::ModelKind::ExponentialBase:
        return QStringLiteral("exponential_base");
    case fitting::ModelKind::Logarithmic:
        return QStringLiteral("logarithmic");
    case fitting::ModelKind::Power:
        return QStringLiteral("power");
    case fitting::ModelKind::Custom:
        return QStringLiteral("custom");
    }
    return QString();
}

// The advice for each kind of doubt once, in the order the doubts first appear.
QStringList adviceFor(const std::vector<fitting::Warning> &warnings)
{
    QStringList advice;
    for (const fitting::Warning &warning : warnings) {
        // Two warnings with the same doubt, or two doubts with the same advice, give one line,
        // because the texts themselves are compared. A doubt without advice adds nothing.
        const QString text = fitting::adviceText(warning.doubt);
        if (!text.isEmpty() && !advice.contains(text))
            advice.append(text);
    }
    return advice;
}

QString skippedLine(const dataio::SkippedRow &skip)
{
    // dataio words a skipped row the same way for the table and for files.
    dataio::DataSet one;
    // The row is wrapped in a data set that holds nothing else, and the total is set to match the
    // list, so that skippedLines sees one skipped row and none left over.
    one.skipped = {skip};
    one.skipped_count = 1;
    const QStringList lines = one.skippedLines(1);
    return lines.isEmpty() ? QString() : lines.first();
}

QString excludedLine(const ExcludedRow &row)
{
    // Rows are stored from zero and shown from one, as the user counts them: stored row 0 reads
    // "row 1". The CSV and JSON writers add the same one.
    return Text::tr("row %1: x = %2 is not positive").arg(count(row.row + 1), exact(row.x));
}

QString setAsideLine(const SetAsideRow &row)
{
    return Text::tr("row %1: (%2, %3) set aside").arg(count(row.row + 1), exact(row.x), exact(row.y));
}

// ---- rich text ----------------------------------------------------------------------------

QString paragraph(const QString &text)
{
    // Takes plain text and escapes it, so a file name or header containing < cannot turn into
    // markup. Text that is already markup must not come through here, or its tags would be shown
    // as characters.
    return QLatin1String("<p>") + text.toHtmlEscaped() + QLatin1String("</p>");
}

QString lines(const QStringList &texts)
{
    // Joins plain lines into one paragraph, with a break between two lines and none after the
    // last. Each line is escaped by itself, before the break tags are added around it.
    QString html = QLatin1String("<p>");
    for (qsizetype i = 0; i < texts.size(); ++i) {
        if (i > 0)
            html += QLatin1String("<br/>");
        html += texts[i].toHtmlEscaped();
    }
    return html + QLatin1String("</p>");
}

// A cell of the report's tables from its markup. A number is never broken across lines (an
// interval breaks only between its bounds); only the headers may wrap.
QString cellHtml(const QString &html, bool header = false, bool wrap = true)
{
    // The wrap argument matters only for headers; a data cell is nowrap whatever is passed.
    // Coefficient names used as headers pass false, so they stay in one piece as well.
    const QLatin1String open = !header ? QLatin1String("<td style=\"white-space:nowrap\">")
        : wrap                         ? QLatin1String("<th align=\"left\">")
                                       : QLatin1String("<th align=\"left\" style=\"white-space:nowrap\">");
    const QLatin1String close = header ? QLatin1String("</th>") : QLatin1String("</td>");
    return open + html + close;
}

QString cell(const QString &text, bool header = false, bool wrap = true)
{
    // The usual way to a table cell: it escapes the text, which cellHtml does not. Only a cell
    // that carries its own tags, such as the confidence interval, calls cellHtml directly.
    return cellHtml(text.toHtmlEscaped(), header, wrap);
}

QString matrixHtml(const QString &title, const FitRecord &record, const fitting::SquareMatrix &matrix,
                   const fitting::NumberStyle &style)
{
    // Row i and column i of the matrix belong to coefficient i. The names are read by the matrix's
    // index, so the matrix must not be larger than the coefficient list.
    const std::vector<fitting::Coefficient> &coefficients = record.result.coefficients;
    QString html =
        paragraph(title) + QLatin1String("<table cellspacing=\"0\" cellpadding=\"2\"><tr>") + cell(QString());
    for (const fitting::Coefficient &c : coefficients)
        html += cell(c.name, true, false);
    html += QLatin1String("</tr>");
    for (int row = 0; row < matrix.size; ++row) {
        html += QLatin1String("<tr>") + cell(coefficients[std::size_t(row)].name, true, false);
        for (int column = 0; column < matrix.size; ++column) {
            const double value = matrix(row, column);
            // An entry that is infinite or not a number appears as a dash, so one undefined entry
            // leaves the rest of the matrix readable.
            html += cell(std::isfinite(value) ? fitting::formatNumber(value, style) : QStringLiteral("–"));
        }
        html += QLatin1String("</tr>");
    }
    return html + QLatin1String("</table>");
}

// ---- machine-readable -----------------------------------------------------------------------

QJsonValue jsonNumber(std::optional<double> value)
{
    // JSON has no infinity and no NaN, so both become null, as does a missing value. A reader
    // therefore cannot tell a quantity that was not computed from one that is not finite.
    return value && std::isfinite(*value) ? QJsonValue(*value) : QJsonValue(QJsonValue::Null);
}

QJsonObject jsonColumn(const dataio::DataColumn &column)
{
    // The index is written counting from one, so the first column has index 1; columnLetters takes
    // the stored index, which counts from zero.
    return QJsonObject{{QStringLiteral("index"), column.index + 1},
                       {QStringLiteral("letters"), dataio::columnLetters(column.index)},
                       {QStringLiteral("header"), column.header}};
}

QJsonArray jsonMatrix(const fitting::SquareMatrix &matrix)
{
    // An array of rows, each an array of numbers or null, in the order of the coefficients array.
    // An empty matrix gives an empty array, so the key is present in every report.
    QJsonArray rows;
    for (int row = 0; row < matrix.size; ++row) {
        QJsonArray values;
        for (int column = 0; column < matrix.size; ++column)
            values.append(jsonNumber(matrix(row, column)));
        rows.append(values);
    }
    return rows;
}

QString optionalExact(std::optional<double> value)
{
    // A missing value becomes an empty cell rather than a zero or a word, which keeps a column of
    // numbers numeric.
    return value ? exact(*value) : QString();
}

// The report's quantities by name, in one order for every format that lists them.
struct Quantity {
    // The untranslated name for CSV and JSON. figureLines also looks for "r2" by this key, so
    // renaming that one would make the value appear twice in the rich text.
    QString key;
    // The wording for people, used by the rich text and Markdown.
    QString label;
    // Empty when the fit has no such figure. Each format then shows its own sign for that: "n/a"
    // in rich text, null in JSON, an empty cell in CSV and Markdown.
    std::optional<double> value;
};

std::vector<Quantity> statistics(const fitting::FitResult &fit)
{
    // The order here is the order of the rows in CSV, Markdown and rich text. JSON does not follow
    // it, since QJsonObject keeps its keys sorted. A figure added here reaches all four formats.
    return {
        {QStringLiteral("r2"), fitting::r2Label(fit), fit.r2},
        {QStringLiteral("adjusted_r2"), Text::tr("adjusted r^2"), fit.adjusted_r2},
        {QStringLiteral("rmse"), Text::tr("RMSE"), fit.rmse},
        {QStringLiteral("residual_std_error"), Text::tr("residual standard error"), fit.residual_std_error},
        {QStringLiteral("sse"), Text::tr("sum of squared residuals"), fit.sse},
        {QStringLiteral("log_likelihood"), Text::tr("log-likelihood"), fit.log_likelihood},
        {QStringLiteral("aic"), Text::tr("AIC"), fit.aic},
        {QStringLiteral("aicc"), Text::tr("AICc"), fit.aicc},
        {QStringLiteral("bic"), Text::tr("BIC"), fit.bic},
    };
}

} // namespace

QString readableEquation(const fitting::FitResult &fit, std::optional<fitting::NumberStyle> style)
{
    // The machine form is made first and then rewritten for reading. If it cannot be rewritten,
    // the machine form itself is returned, so the caller always gets an equation.
    const QString machine = fitting::equationText(fit, style);
    const quenth::Expected<QString> readable = quenth::readable_expression(machine);
    return readable ? *readable : machine;
}

QString readableEquationHtml(const fitting::FitResult &fit, std::optional<fitting::NumberStyle> style)
{
    // On success the result is already markup and must be inserted unescaped. The fallback is
    // plain text and is escaped here, so the caller can treat both alike.
    const QString machine = fitting::equationText(fit, style);
    const quenth::Expected<QString> readable = quenth::readable_expression_html(machine);
    return readable ? *readable : machine.toHtmlEscaped();
}

// Splits the data into the points to fit and the ones the user set aside. The rows are table row
// numbers, not positions in the vectors, so they still match when skipped rows leave gaps. The
// data may be null only when rows is empty, because otherwise they are read.
SetAsidePoints setAside(std::shared_ptr<const dataio::DataSet> data, const std::set<qsizetype> &rows)
{
    SetAsidePoints points;
    const auto isAside = [&rows](qsizetype row) { return rows.count(row) > 0; };
    // If no point is affected, the same data set is handed on without copying. That includes rows
    // that hold no point: setting aside row 7 of data with rows 0, 1 and 2 returns the original
    // pointer and a count of zero.
    if (rows.empty() || std::none_of(data->rows.begin(), data->rows.end(), isAside)) {
        points.kept = std::move(data);
        return points;
    }
    // Copying the whole set first carries over the source file, the columns, the sigma mode and
    // the skipped rows. Only the vectors with one entry per point are then emptied and refilled; a
    // new vector of that kind in DataSet would need the same treatment here.
    auto kept = std::make_shared<dataio::DataSet>(*data);
    kept->x.clear();
    kept->y.clear();
    kept->sigma.clear();
    kept->rows.clear();
    // x, y, rows and, if present, sigma run in parallel, so a point is kept or dropped in all of
    // them at once. With rows {0, 1, 2}, x {5, 6, 7} and row 1 set aside, the kept x is {5, 7},
    // the kept rows are {0, 2}, and the count is 1.
    for (std::size_t i = 0; i < data->rows.size(); ++i) {
        if (isAside(data->rows[i])) {
            // The list stops at max_listed_rows so that a record of a huge table stays small; the
            // count below goes on. Reports compare the two to say that there are further rows.
            if (qsizetype(points.rows.size()) < FitRecord::max_listed_rows)
                points.rows.push_back({data->rows[i], data->x[i], data->y[i]});
            ++points.count;
            continue;
        }
        kept->x.push_back(data->x[i]);
        kept->y.push_back(data->y[i]);
        // Without a sigma column this vector is empty and must stay so; indexing it would read
        // past its end.
        if (!data->sigma.empty())
            kept->sigma.push_back(data->sigma[i]);
        kept->rows.push_back(data->rows[i]);
    }
    points.kept = std::move(kept);
    return points;
}

FitRecord makeFitRecord(const fitting::FitRequest &request, const SetAsidePoints &points, fitting::FitResult result)
{
    // Requires kept to be set, as setAside leaves it for non-null data. The result must come from
    // a fit of exactly these points, since the record describes both together.
    const dataio::DataSet &data = *points.kept;
    FitRecord record;
    record.set_aside = points.rows;
    record.set_aside_count = points.count;
    record.kind = request.kind;
    record.degree = request.degree;
    record.intercept = request.intercept;
    record.expression = request.expression;
    record.source_file = data.source_file;
    record.x_column = data.x_column;
    record.y_column = data.y_column;
    record.sigma_column = data.sigma_column;
    record.sigma_mode = data.sigma_mode;
    // Counts the points after the set-aside ones were removed; those appear only in
    // set_aside_count. Points outside the model's domain are still included here.
    record.data_points = data.size();
    record.skipped = data.skipped;
    record.skipped_count = data.skipped_count;
    // The fit's result carries no list of the rows that fell outside the domain, so they are found
    // again from the data for the models that need a positive x.
    if (needsPositiveX(request.kind)) {
        for (qsizetype i = 0; i < data.size(); ++i) {
            // Zero is excluded together with the negative values, since ln 0 is undefined. For x
            // {-1, 0, 2} the count is 2 and the third point passes.
            if (data.x[std::size_t(i)] > 0.0)
                continue;
            if (qsizetype(record.excluded.size()) < FitRecord::max_listed_rows)
                record.excluded.push_back({data.rows[std::size_t(i)], data.x[std::size_t(i)]});
            ++record.excluded_count;
        }
    }
    record.result = std::move(result);
    return record;
}

QString columnText(const dataio::DataColumn &column)
{
    // The header is added only when it says more than the letters. For column B, the header "time"
    // gives "B · time", while an empty header or " B " gives just "B", because the header is
    // trimmed before the comparison.
    const QString letters = dataio::columnLetters(column.index);
    const QString header = column.header.trimmed();
    return header.isEmpty() || header == letters ? letters : letters + QStringLiteral(" · ") + header;
}

QString modelDescription(const FitRecord &record)
{
    // The wording for people, in the user's language. It also stands under "description" in CSV
    // and JSON, where programs have modelKey for telling the kinds apart.
    switch (record.kind) {
    case fitting::ModelKind::Polynomial:
        return Text::tr("polynomial of degree %1").arg(count(record.degree));
    case fitting::ModelKind::Exponential:
        return Text::tr("exponential y = a·e^(bx)");
    case fitting::ModelKind::ExponentialBase:
        return Text::tr("exponential y = a·b^x");
    case fitting::ModelKind::Logarithmic:
        return Text::tr("logarithmic y = a + b·ln x");
    case fitting::ModelKind::Power:
        return Text::tr("power y = a·x^b");
    case fitting::ModelKind::Custom: {
        // A model of the library says which one it is.
        const fitting::Expected<fitting::ModelText> text = fitting::parseModelText(record.expression);
        // The library is searched by the expression alone, without the parameter settings that may
        // follow it, so a library model with changed starting values keeps its name. An expression
        // that cannot be parsed is described as custom. Both texts show the full input, settings
        // included.
        if (const LibraryModel *model = text ? findLibraryModel(text->expression) : nullptr)
            return Text::tr("%1 of the model library: y = %2").arg(model->name(), record.expression);
        return Text::tr("custom y = %1").arg(record.expression);
    }
    }
    return QString();
}

QString columnsDescription(const FitRecord &record)
{
    // The sigma part appears only when a sigma column was used. Its mode is named because absolute
    // and relative uncertainties are different ways of weighting.
    QString text = Text::tr("x = %1, y = %2").arg(columnText(record.x_column), columnText(record.y_column));
    if (record.sigma_column)
        text += record.sigma_mode == dataio::SigmaMode::Absolute
            ? Text::tr(", σ = %1 (absolute)").arg(columnText(*record.sigma_column))
            : Text::tr(", σ = %1 (relative)").arg(columnText(*record.sigma_column));
    return text;
}

namespace {

// What no longer holds comes first: the numbers below are those of the fit as it was made.
QString outdatedHtml(const ReportState &state)
{
    // Both reasons can hold at once and then share one paragraph. With neither, the result is
    // empty and the report gets no blank paragraph.
    QStringList outdated;
    if (state.stale)
        outdated << Text::tr("The fit settings have changed since this fit; they apply at the next fit.");
    if (state.data_changed)
        outdated << Text::tr("The data have changed since this fit (the table or the columns chosen); the report "
                             "shows them as they were at the press of the fit button.");
    if (outdated.isEmpty())
        return QString();
    return QLatin1String("<p><i>") + outdated.join(QLatin1Char(' ')).toHtmlEscaped() + QLatin1String("</i></p>");
}

// A doubtful fit says so before its numbers, so that they are never read as sound.
QString doubtHtml(const fitting::FitResult &fit)
{
    // Nothing is shown unless the fit counts itself as doubtful, even if the list of warnings is
    // not empty.
    if (!fit.doubtful())
        return QString();
    QString html = QLatin1String("<p style=\"color:#b9770e;\"><b>")
        + Text::tr("Doubtful fit: the result may not be the best fit, or its coefficients may mean less "
                   "than they seem.")
              .toHtmlEscaped()
        + QLatin1String("</b>");
    for (const fitting::Warning &warning : fit.warnings)
        html += QLatin1String("<br/>") + fitting::warningText(warning).toHtmlEscaped();
    html += QLatin1String("</p>");
    // Collected after all the warnings, so advice shared by several of them is given once, in a
    // paragraph of its own.
    const QStringList advice = adviceFor(fit.warnings);
    if (!advice.isEmpty()) {
        QStringList items{Text::tr("What to try:")};
        for (const QString &line : advice)
            items << QStringLiteral("• ") + line;
        html += lines(items);
    }
    return html;
}

QString optionalNumberText(std::optional<double> value, const fitting::NumberStyle &style)
{
    // The missing value is spelled out here because a blank in the rich text could be taken for a
    // display error.
    return value ? fitting::formatNumber(*value, style) : Text::tr("n/a");
}

QString coefficientTableHtml(const fitting::FitResult &fit, const fitting::NumberStyle &style)
{
    const auto number = [&style](double value) { return fitting::formatNumber(value, style); };
    QString html = QLatin1String("<table cellspacing=\"0\" cellpadding=\"2\"><tr>")
        + cell(Text::tr("coefficient"), true, false) + cell(Text::tr("value"), true)
        + cell(Text::tr("standard error"), true) + cell(Text::tr("95% confidence interval"), true)
        + QLatin1String("</tr>");
    for (const fitting::Coefficient &c : fit.coefficients) {
        // A coefficient held fixed was not estimated, so it has no error to show; the word
        // separates it from an error that could not be computed, which reads "n/a".
        const QString error = c.fixed ? Text::tr("fixed") : optionalNumberText(c.std_error, style);
        // Both bounds are needed; with only one the cell does not show an interval. The break tag
        // after the comma is markup, so the cell goes through cellHtml, and the words of the other
        // branch are escaped here. Bounds 1.2 and 1.4 become "[1.2," above "1.4]".
        const QString interval = c.ci_low && c.ci_high
            ? QLatin1Char('[') + number(*c.ci_low) + QLatin1String(",<br/>") + number(*c.ci_high) + QLatin1Char(']')
            : (c.fixed ? Text::tr("fixed") : Text::tr("n/a")).toHtmlEscaped();
        html += QLatin1String("<tr>") + cell(c.name) + cell(number(c.value)) + cell(error) + cellHtml(interval)
            + QLatin1String("</tr>");
    }
    return html + QLatin1String("</table>");
}

// The first few of `rows` as indented lines, and how many more there are of `total`.
template <typename Row, typename LineOf>
void appendListed(QStringList &about, const std::vector<Row> &rows, qsizetype total, LineOf lineOf,
                  const QString &moreText)
{
    // The remainder is taken from the total, not from the length of the list, which may itself be
    // cut. With a total of 12, five rows are listed and "7 more" is reported; with a total of 5 or
    // less there is no closing line.
    constexpr qsizetype listed = 5;
    for (qsizetype i = 0; i < qsizetype(rows.size()) && i < listed; ++i)
        about << QStringLiteral("  ") + lineOf(rows[std::size_t(i)]);
    if (total > listed)
        about << QStringLiteral("  ") + moreText.arg(count(total - listed));
}

// The model, how the fit ended, where the data came from and which rows it left out.
QStringList aboutLines(const FitRecord &record)
{
    const fitting::FitResult &fit = record.result;
    QStringList about;
    about << Text::tr("model: %1").arg(modelDescription(record));
    // A fit that reports no iterations was not found step by step, so the count is left out
    // instead of reading "after 0 iterations".
    about << (fit.iterations > 0 ? Text::tr("how the fit ended: %1, after %2 iterations")
                                       .arg(fitting::convergenceText(fit.convergence), count(fit.iterations))
                                 : Text::tr("how the fit ended: %1").arg(fitting::convergenceText(fit.convergence)));
    about << (record.source_file.isEmpty() ? Text::tr("data: typed into the table")
                                           : Text::tr("data file: %1").arg(record.source_file));
    about << Text::tr("columns: %1").arg(columnsDescription(record));
    about << Text::tr("points used: %1, outside the model's domain: %2, rows skipped: %3")
                 .arg(count(fit.used), count(record.excluded_count), count(record.skipped_count));
    appendListed(about, record.skipped, record.skipped_count, skippedLine, Text::tr("… and %1 more skipped rows"));
    appendListed(about, record.excluded, record.excluded_count, excludedLine,
                 Text::tr("… and %1 more rows outside the model's domain"));
    // Unlike the skipped and excluded rows, whose counts stand in the line above even when zero,
    // set-aside points are mentioned only if there are some.
    if (record.set_aside_count > 0)
        about << Text::tr("points set aside on the plot: %1").arg(count(record.set_aside_count));
    appendListed(about, record.set_aside, record.set_aside_count, setAsideLine,
                 Text::tr("… and %1 more points set aside"));
    if (fit.excluded_from_start > 0)
        about << Text::tr("points left out of the starting estimate (y of the other sign): %1")
                     .arg(count(fit.excluded_from_start));
    about << record.notes;
    return about;
}

QStringList figureLines(const FitRecord &record, const fitting::NumberStyle &style)
{
    QStringList figures;
    // Weighting changes the meaning of every figure below it, so the note comes first; without it
    // the RMSE would be read in units of y.
    if (record.sigma_column)
        figures << Text::tr("weighted by σ: the sums, RMSE, r² and the criteria are those of the weighted residuals "
                            "(y − f(x))/σ");
    for (const Quantity &q : statistics(record.result)) {
        // reportHtml prints r² in a line of its own near the equation, with a reason when it is
        // missing, so it is left out here.
        if (q.key == QLatin1String("r2"))
            continue;
        figures << q.label + QLatin1Char('=') + optionalNumberText(q.value, style);
    }
    return figures;
}

} // namespace

QString reportHtml(const FitRecord *record, const fitting::NumberStyle &style, const ReportState &state)
{
    QString html;
    // A failure belongs to the last attempt, while the record may be from an earlier one, so the
    // failure stands on top and a sentence tells that the rest is older.
    if (!state.failure.isEmpty()) {
        html += QLatin1String("<p style=\"color:#c0392b;\"><b>") + state.failure.toHtmlEscaped()
            + QLatin1String("</b></p>");
        if (record)
            html += paragraph(Text::tr("The table and the text below still show the previous fit."));
    }
    // Before the first fit the report is the failure alone, or empty if there is none. Everything
    // below may rely on the record.
    if (!record)
        return html;

    const fitting::FitResult &fit = record->result;
    html += outdatedHtml(state);
    html += doubtHtml(fit);
    html += QLatin1String("<p>") + readableEquationHtml(fit, style) + QLatin1String("</p>");
    // r² can be missing for two reasons. This warning tells that the sums overflowed or were lost;
    // without it, the remaining explanation is that every y equals the reference value.
    const bool sumsLost = std::any_of(fit.warnings.begin(), fit.warnings.end(), [](const fitting::Warning &w) {
        return w.doubt == fitting::Doubt::BeyondPrecision;
    });
    if (fit.r2)
        html += paragraph(fitting::r2Label(fit) + QLatin1Char('=') + fitting::formatNumber(*fit.r2, style));
    else if (sumsLost)
        html += paragraph(
            Text::tr("%1 is not shown: the sums of squares left the range of numbers.").arg(fitting::r2Label(fit)));
    else
        html +=
            paragraph(Text::tr("%1 is not defined: every y equals the reference value.").arg(fitting::r2Label(fit)));
    html += coefficientTableHtml(fit, style);
    html += lines(aboutLines(*record));
    html += lines(figureLines(*record, style));

    // With a single coefficient the correlation is just its 1 with itself, so the table is
    // omitted. Correlations lie between -1 and 1, so three decimals are used whatever the output
    // controls say.
    if (fit.correlation.size > 1)
        html += matrixHtml(Text::tr("correlations of the coefficients"), *record, fit.correlation,
                           fitting::NumberStyle{3, false});
    // Shown even for one coefficient, because its entry is a variance and carries information. The
    // decimals follow the user's setting, but the second style field is always set, whichever
    // notation was chosen.
    if (!fit.covariance.empty())
        html += matrixHtml(Text::tr("covariance of the coefficients"), *record, fit.covariance,
                           fitting::NumberStyle{style.decimals, true});
    return html;
}

namespace {

// The model: its kind, equation and, for a custom one, its expression and parameter settings.
QJsonObject jsonModel(const FitRecord &record)
{
    const fitting::FitResult &fit = record.result;
    // The equation is asked for without a number style, so the user's rounding does not reach the
    // file.
    QJsonObject model{{QStringLiteral("kind"), modelKey(record.kind)},
                      {QStringLiteral("description"), modelDescription(record)},
                      {QStringLiteral("equation"), fitting::equationText(fit)},
                      {QStringLiteral("equation_readable"), readableEquation(fit)}};
    if (record.kind == fitting::ModelKind::Polynomial)
        model.insert(QStringLiteral("degree"), record.degree);
    if (record.kind == fitting::ModelKind::Custom) {
        model.insert(QStringLiteral("expression"), record.expression);
        // The settings after the expression, read: what a program needs without our syntax.
        if (const fitting::Expected<fitting::ModelText> text = fitting::parseModelText(record.expression)) {
            // A start or bound that was not given is null. If the expression cannot be parsed,
            // both "formula" and "parameter_settings" are absent, while "expression" still holds
            // the input as typed.
            QJsonArray settings;
            for (const fitting::ParameterSetting &setting : text->parameters)
                settings.append(QJsonObject{{QStringLiteral("name"), setting.name},
                                            {QStringLiteral("start"), jsonNumber(setting.start)},
                                            {QStringLiteral("lower"), jsonNumber(setting.lower)},
                                            {QStringLiteral("upper"), jsonNumber(setting.upper)},
                                            {QStringLiteral("fixed"), setting.fixed}});
            model.insert(QStringLiteral("formula"), text->expression);
            model.insert(QStringLiteral("parameter_settings"), settings);
        }
    }
    // Written for each model kind: null means that the intercept was left free, which differs from
    // 0, an intercept held at zero.
    model.insert(QStringLiteral("fixed_intercept"), jsonNumber(record.intercept));
    return model;
}

// Where the points came from and which rows the fit left out.
QJsonObject jsonData(const FitRecord &record)
{
    const fitting::FitResult &fit = record.result;
    // The counts are full totals, whereas the lists added below may be shorter, since the record
    // caps them. A program that needs the number of rows must take the count, not the length of
    // the list.
    QJsonObject data{{QStringLiteral("file"), record.source_file},
                     {QStringLiteral("x_column"), jsonColumn(record.x_column)},
                     {QStringLiteral("y_column"), jsonColumn(record.y_column)},
                     {QStringLiteral("points"), qint64(record.data_points)},
                     {QStringLiteral("used"), fit.used},
                     {QStringLiteral("skipped_count"), qint64(record.skipped_count)},
                     {QStringLiteral("excluded_count"), qint64(record.excluded_count)}};
    // The column key is always present and null without weighting; the mode is added only when
    // there is a column for it to describe.
    data.insert(QStringLiteral("sigma_column"),
                record.sigma_column ? QJsonValue(jsonColumn(*record.sigma_column)) : QJsonValue(QJsonValue::Null));
    if (record.sigma_column)
        data.insert(QStringLiteral("sigma_mode"),
                    record.sigma_mode == dataio::SigmaMode::Absolute ? QStringLiteral("absolute")
                                                                     : QStringLiteral("relative"));
    QJsonArray skipped;
    for (const dataio::SkippedRow &skip : record.skipped)
        skipped.append(QJsonObject{{QStringLiteral("row"), qint64(skip.row + 1)},
                                   {QStringLiteral("column"), dataio::columnLetters(skip.column)},
                                   {QStringLiteral("reason"), dataio::skipReasonText(skip.reason)},
                                   {QStringLiteral("text"), skip.text}});
    data.insert(QStringLiteral("skipped"), skipped);
    QJsonArray excluded;
    for (const ExcludedRow &row : record.excluded)
        excluded.append(QJsonObject{{QStringLiteral("row"), qint64(row.row + 1)}, {QStringLiteral("x"), row.x}});
    data.insert(QStringLiteral("excluded"), excluded);
    QJsonArray setAsideRows;
    for (const SetAsideRow &row : record.set_aside)
        setAsideRows.append(QJsonObject{
            {QStringLiteral("row"), qint64(row.row + 1)}, {QStringLiteral("x"), row.x}, {QStringLiteral("y"), row.y}});
    data.insert(QStringLiteral("set_aside"), setAsideRows);
    data.insert(QStringLiteral("set_aside_count"), qint64(record.set_aside_count));
    return data;
}

QJsonArray jsonCoefficients(const fitting::FitResult &fit)
{
    QJsonArray coefficients;
    for (const fitting::Coefficient &c : fit.coefficients)
        coefficients.append(QJsonObject{{QStringLiteral("name"), c.name},
                                        {QStringLiteral("value"), c.value},
                                        {QStringLiteral("fixed"), c.fixed},
                                        {QStringLiteral("std_error"), jsonNumber(c.std_error)},
                                        {QStringLiteral("ci_low"), jsonNumber(c.ci_low)},
                                        {QStringLiteral("ci_high"), jsonNumber(c.ci_high)}});
    return coefficients;
}

QJsonObject jsonStatistics(const fitting::FitResult &fit)
{
    // Tells which definition the "r2" beside it follows, since the rich text expresses this only
    // through the label.
    QJsonObject statisticsObject{{QStringLiteral("r2_uncentered"), fit.uncentered_r2}};
    for (const Quantity &q : statistics(fit))
        statisticsObject.insert(q.key, jsonNumber(q.value));
    return statisticsObject;
}

QJsonObject jsonConvergence(const fitting::FitResult &fit)
{
    QJsonArray warnings;
    // The key is for programs, the text and advice for people in the current language. The
    // parameter names stay a separate array, so they need not be picked out of the sentence.
    for (const fitting::Warning &warning : fit.warnings)
        warnings.append(QJsonObject{{QStringLiteral("doubt"), doubtKey(warning.doubt)},
                                    {QStringLiteral("parameters"), QJsonArray::fromStringList(warning.parameters)},
                                    {QStringLiteral("text"), fitting::warningText(warning)},
                                    {QStringLiteral("advice"), fitting::adviceText(warning.doubt)}});
    return QJsonObject{{QStringLiteral("status"), convergenceKey(fit.convergence)},
                       {QStringLiteral("text"), fitting::convergenceText(fit.convergence)},
                       {QStringLiteral("iterations"), fit.iterations},
                       {QStringLiteral("doubtful"), fit.doubtful()},
                       {QStringLiteral("warnings"), warnings}};
}

} // namespace

QJsonObject reportJsonObject(const FitRecord &record)
{
    const fitting::FitResult &fit = record.result;
    // The format name and version let a reader recognise the file before relying on its keys. The
    // order written here does not reach the file, because QJsonObject sorts by key.
    const QJsonObject root{{QStringLiteral("format"), QStringLiteral("tamsel-fit-report")},
                           {QStringLiteral("version"), 1},
                           {QStringLiteral("model"), jsonModel(record)},
                           {QStringLiteral("data"), jsonData(record)},
                           {QStringLiteral("coefficients"), jsonCoefficients(fit)},
                           {QStringLiteral("statistics"), jsonStatistics(fit)},
                           {QStringLiteral("convergence"), jsonConvergence(fit)},
                           {QStringLiteral("covariance"), jsonMatrix(fit.covariance)},
                           {QStringLiteral("correlation"), jsonMatrix(fit.correlation)},
                           {QStringLiteral("notes"), QJsonArray::fromStringList(record.notes)}};
    return root;
}

QByteArray reportJson(const FitRecord &record)
{
    return QJsonDocument(reportJsonObject(record)).toJson(QJsonDocument::Indented);
}

namespace {

// The quantities block: the model, the data and the figures, one per row.
void appendCsvQuantities(QList<QStringList> &rows, const FitRecord &record)
{
    const fitting::FitResult &fit = record.result;
    const auto row = [&rows](QStringList cells) { rows.append(std::move(cells)); };
    // Block headers are untranslated, like the keys, so a program finds the blocks in any
    // language.
    row({QStringLiteral("quantity"), QStringLiteral("value")});
    row({QStringLiteral("model"), modelKey(record.kind)});
    row({QStringLiteral("description"), modelDescription(record)});
    row({QStringLiteral("equation"), fitting::equationText(fit)});
    if (record.kind == fitting::ModelKind::Polynomial)
        row({QStringLiteral("degree"), count(record.degree)});
    if (record.kind == fitting::ModelKind::Custom)
        row({QStringLiteral("expression"), record.expression});
    // An empty cell means a free intercept; a fitted line forced through the origin has a zero
    // here.
    row({QStringLiteral("fixed_intercept"), optionalExact(record.intercept)});
    row({QStringLiteral("data_file"), record.source_file});
    row({QStringLiteral("x_column"), columnText(record.x_column)});
    row({QStringLiteral("y_column"), columnText(record.y_column)});
    row({QStringLiteral("sigma_column"), record.sigma_column ? columnText(*record.sigma_column) : QString()});
    row({QStringLiteral("points"), count(record.data_points)});
    row({QStringLiteral("used"), count(fit.used)});
    row({QStringLiteral("skipped"), count(record.skipped_count)});
    row({QStringLiteral("excluded"), count(record.excluded_count)});
    row({QStringLiteral("set_aside"), count(record.set_aside_count)});
    for (const Quantity &q : statistics(fit))
        row({q.key, optionalExact(q.value)});
    row({QStringLiteral("convergence"), convergenceKey(fit.convergence)});
    row({QStringLiteral("iterations"), count(fit.iterations)});
    row({QStringLiteral("doubtful"), fit.doubtful() ? QStringLiteral("true") : QStringLiteral("false")});
    // Each warning gets its own row under the same name, so "warning" can occur several times in
    // this block and must not be read as a unique key.
    for (const fitting::Warning &warning : fit.warnings)
        row({QStringLiteral("warning"), fitting::warningText(warning)});
}

void appendCsvCoefficients(QList<QStringList> &rows, const fitting::FitResult &fit)
{
    const auto row = [&rows](QStringList cells) { rows.append(std::move(cells)); };
    row({QStringLiteral("coefficient"), QStringLiteral("value"), QStringLiteral("std_error"), QStringLiteral("ci_low"),
         QStringLiteral("ci_high"), QStringLiteral("fixed")});
    for (const fitting::Coefficient &c : fit.coefficients)
        row({c.name, exact(c.value), optionalExact(c.std_error), optionalExact(c.ci_low), optionalExact(c.ci_high),
             c.fixed ? QStringLiteral("true") : QStringLiteral("false")});
}

void appendCsvMatrix(QList<QStringList> &rows, const QString &title, const fitting::FitResult &fit,
                     const fitting::SquareMatrix &m)
{
    // Returning before the separator is added matters: otherwise a missing matrix would leave two
    // empty rows in a row, or one at the end.
    if (m.empty())
        return;
    rows.append(QStringList());
    // The top left cell holds the name of the matrix, which is how a reader tells the covariance
    // block from the correlation block.
    QStringList header{title};
    for (const fitting::Coefficient &c : fit.coefficients)
        header << c.name;
    rows.append(header);
    for (int r = 0; r < m.size; ++r) {
        QStringList cells{fit.coefficients[std::size_t(r)].name};
        // An entry that is not finite becomes an empty cell, so the column still reads as numbers.
        for (int c = 0; c < m.size; ++c)
            cells << (std::isfinite(m(r, c)) ? exact(m(r, c)) : QString());
        rows.append(cells);
    }
}

void appendCsvRowsLeftOut(QList<QStringList> &rows, const FitRecord &record)
{
    const auto row = [&rows](QStringList cells) { rows.append(std::move(cells)); };
    // The three lists share one block, and its separator and header are written only if at least
    // one list has a row.
    if (!record.skipped.empty() || !record.excluded.empty() || !record.set_aside.empty()) {
        row({});
        row({QStringLiteral("row"), QStringLiteral("column"), QStringLiteral("left out because"),
             QStringLiteral("text")});
        for (const dataio::SkippedRow &skip : record.skipped)
            row({count(skip.row + 1), dataio::columnLetters(skip.column), dataio::skipReasonText(skip.reason),
                 skip.text});
        // The x column is named because its value is what kept the row out, and the last cell
        // holds that value. A skipped row names the column of the cell at fault in the same place.
        for (const ExcludedRow &excluded : record.excluded)
            row({count(excluded.row + 1), dataio::columnLetters(record.x_column.index), Text::tr("x is not positive"),
                 exact(excluded.x)});
        // A set-aside row was the user's choice and no cell is to blame, so its column and text
        // cells stay empty.
        for (const SetAsideRow &aside : record.set_aside)
            row({count(aside.row + 1), QString(), Text::tr("set aside on the plot"), QString()});
    }
}

} // namespace

QByteArray reportCsv(const FitRecord &record)
{
    // Blocks of rows, each with its own header row and an empty row after it: a spreadsheet
    // shows each as a table, and a program splits them at the empty rows.
    QList<QStringList> rows;
    // The separator before the coefficients is added here; the blocks after them bring their own,
    // because each of those may be absent.
    appendCsvQuantities(rows, record);
    rows.append(QStringList());
    appendCsvCoefficients(rows, record.result);
    appendCsvMatrix(rows, QStringLiteral("covariance"), record.result, record.result.covariance);
    appendCsvMatrix(rows, QStringLiteral("correlation"), record.result, record.result.correlation);
    appendCsvRowsLeftOut(rows, record);
    dataio::DataTable table;
    // Going through a table leaves the quoting of separators, quotes and line breaks to dataio, so
    // texts such as warnings and headers can be passed as they are.
    table.rows = dataio::CellRows::fromList(rows);
    return dataio::writeText(table).toUtf8();
}

namespace {

// A pipe or a line break inside a cell would end it.
QString markdownEscaped(QString text)
{
    // The backslashes must be doubled first. "a|b" becomes "a\|b"; with the order reversed, the
    // backslash just added would be doubled too, and the pipe would end the cell after all.
    return text.replace(QLatin1Char('\\'), QLatin1String("\\\\"))
        .replace(QLatin1Char('|'), QLatin1String("\\|"))
        .replace(QLatin1Char('\n'), QLatin1Char(' '));
}

QString markdownRow(const QStringList &cells)
{
    // Builds a whole line with its newline: {"a", "b"} gives "| a | b |". The cells are escaped
    // here, so callers pass plain text.
    QString line = QStringLiteral("|");
    for (const QString &c : cells)
        line += QLatin1Char(' ') + markdownEscaped(c) + QLatin1String(" |");
    return line + QLatin1Char('\n');
}

QString markdownRule(qsizetype columns)
{
    // The line under a header that makes the rows a table. Its number of columns must equal that
    // of the header; for two it is "| --- | --- |".
    QString line = QStringLiteral("|");
    for (qsizetype i = 0; i < columns; ++i)
        line += QLatin1String(" --- |");
    return line + QLatin1Char('\n');
}

QString markdownNumber(std::optional<double> value, const fitting::NumberStyle &style)
{
    return value ? fitting::formatNumber(*value, style) : QString();
}

QString markdownDoubt(const fitting::FitResult &fit)
{
    if (!fit.doubtful())
        return QString();
    // Every line starts with "> " so that the warnings and the advice stay in one quotation. The
    // empty line at the end closes it; without that, the equation below would be drawn into the
    // quotation.
    QString md = QLatin1String("> **") + Text::tr("Doubtful fit") + QLatin1String("**\n");
    for (const fitting::Warning &warning : fit.warnings)
        md += QLatin1String("> - ") + fitting::warningText(warning) + QLatin1Char('\n');
    for (const QString &advice : adviceFor(fit.warnings))
        md += QLatin1String("> - ") + Text::tr("What to try:") + QLatin1Char(' ') + advice + QLatin1Char('\n');
    return md + QLatin1Char('\n');
}

QString markdownQuantities(const FitRecord &record, const fitting::NumberStyle &style)
{
    const fitting::FitResult &fit = record.result;
    QString md = markdownRow({Text::tr("quantity"), Text::tr("value")}) + markdownRule(2);
    md += markdownRow({Text::tr("model"), modelDescription(record)});
    // An empty source file means that the points were typed in, which is said in words here; CSV
    // and JSON leave the field empty.
    md += markdownRow(
        {Text::tr("data file"), record.source_file.isEmpty() ? Text::tr("typed into the table") : record.source_file});
    md += markdownRow({Text::tr("columns"), columnsDescription(record)});
    md += markdownRow({Text::tr("points used"), count(fit.used)});
    md += markdownRow({Text::tr("rows skipped"), count(record.skipped_count)});
    md += markdownRow({Text::tr("outside the model's domain"), count(record.excluded_count)});
    md += markdownRow({Text::tr("set aside on the plot"), count(record.set_aside_count)});
    md += markdownRow({Text::tr("how the fit ended"), fitting::convergenceText(fit.convergence)});
    md += markdownRow({Text::tr("iterations"), count(fit.iterations)});
    for (const Quantity &q : statistics(fit))
        md += markdownRow({q.label, markdownNumber(q.value, style)});
    // The empty line ends this table, so the coefficient table that follows starts as one of its
    // own.
    return md + QLatin1Char('\n');
}

QString markdownCoefficients(const fitting::FitResult &fit, const fitting::NumberStyle &style)
{
    QString md = markdownRow({Text::tr("coefficient"), Text::tr("value"), Text::tr("standard error"),
                              Text::tr("95% lower"), Text::tr("95% upper")})
        + markdownRule(5);
    // Five cells for each row, to match the header. "fixed" stands in the error column, and bounds
    // that do not exist are left empty.
    for (const fitting::Coefficient &c : fit.coefficients)
        md += markdownRow({c.name, fitting::formatNumber(c.value, style),
                           c.fixed ? Text::tr("fixed") : markdownNumber(c.std_error, style),
                           markdownNumber(c.ci_low, style), markdownNumber(c.ci_high, style)});
    return md;
}

QString markdownMatrix(const QString &title, const fitting::FitResult &fit, const fitting::SquareMatrix &m,
                       const fitting::NumberStyle &style)
{
    if (m.empty())
        return QString();
    QString md = QLatin1String("\n## ") + title + QLatin1String("\n\n");
    // The blank first cell sits above the column of row names, so the rule gets one column more
    // than there are coefficients: three for a straight line.
    QStringList header{QString()};
    for (const fitting::Coefficient &c : fit.coefficients)
        header << c.name;
    md += markdownRow(header) + markdownRule(header.size());
    for (int r = 0; r < m.size; ++r) {
        QStringList cells{fit.coefficients[std::size_t(r)].name};
        for (int c = 0; c < m.size; ++c)
            cells << (std::isfinite(m(r, c)) ? fitting::formatNumber(m(r, c), style) : QString());
        md += markdownRow(cells);
    }
    return md;
}

QString markdownRowsLeftOut(const FitRecord &record)
{
    if (record.skipped.empty() && record.excluded.empty() && record.set_aside.empty())
        return QString();
    QString md = QLatin1String("\n## ") + Text::tr("Rows left out") + QLatin1String("\n\n");
    for (const dataio::SkippedRow &skip : record.skipped)
        md += QLatin1String("- ") + skippedLine(skip) + QLatin1Char('\n');
    for (const ExcludedRow &excluded : record.excluded)
        md += QLatin1String("- ") + excludedLine(excluded) + QLatin1Char('\n');
    for (const SetAsideRow &aside : record.set_aside)
        md += QLatin1String("- ") + setAsideLine(aside) + QLatin1Char('\n');
    // One closing line covers all three lists, since each may have been cut by itself; the exact
    // totals are in the quantities table further up.
    if (record.skipped_count > qsizetype(record.skipped.size())
        || record.excluded_count > qsizetype(record.excluded.size())
        || record.set_aside_count > qsizetype(record.set_aside.size()))
        md += QLatin1String("- ") + Text::tr("… and further rows, counted above") + QLatin1Char('\n');
    return md;
}

} // namespace

QByteArray reportMarkdown(const FitRecord &record, const fitting::NumberStyle &style)
{
    const fitting::FitResult &fit = record.result;
    QString md = QLatin1String("# ") + Text::tr("Fit report") + QLatin1String("\n\n");
    // The doubt goes before the equation, as in the rich text, so that the numbers are read with
    // it in mind.
    md += markdownDoubt(fit);
    md += readableEquation(fit, style) + QLatin1String("\n\n");
    // The formula is given without a style, so it keeps its digits while the readable equation
    // above is rounded. The backticks stop Markdown from taking * or ^ as formatting.
    md += Text::tr("As a formula:") + QLatin1String(" `") + fitting::equationText(fit) + QLatin1String("`\n\n");
    md += markdownQuantities(record, style);
    md += markdownCoefficients(fit, style);
    // Uses the same number styles as the rich text. A matrix is left out only when it is empty, so
    // a single coefficient still gets its correlation table here.
    md += markdownMatrix(Text::tr("Correlations"), fit, fit.correlation, fitting::NumberStyle{3, false});
    md += markdownMatrix(Text::tr("Covariance"), fit, fit.covariance, fitting::NumberStyle{style.decimals, true});
    md += markdownRowsLeftOut(record);
    if (!record.notes.isEmpty()) {
        md += QLatin1Char('\n');
        for (const QString &note : record.notes)
            md += note + QLatin1Char('\n');
    }
    return md.toUtf8();
}

QString coefficientTableText(const FitRecord &record)
{
    // The headers are translated for the person who pastes them, while the numbers are exact and
    // ignore the output controls. Missing errors and bounds become empty cells, so the columns
    // stay aligned; whether a coefficient was fixed is not told.
    QList<QStringList> rows{{Text::tr("coefficient"), Text::tr("value"), Text::tr("standard error"),
                             Text::tr("95% lower"), Text::tr("95% upper")}};
    for (const fitting::Coefficient &c : record.result.coefficients)
        rows.append(
            {c.name, exact(c.value), optionalExact(c.std_error), optionalExact(c.ci_low), optionalExact(c.ci_high)});
    return dataio::clipboardText(rows);
}

} // namespace tamsel::app
