/*
 * Turns one data file into a FileOutcome, either a fit or a failure with its place, and writes
 * that outcome out as JSON, CSV, Markdown or messages. fitFile() reads the file and hands the
 * table to fitTable(), which resolves the columns, builds the data set, runs the fit and makes the
 * record; a step that fails leaves through failed(). In the outcomes made here a failed status and
 * an absent record go together, and the writers rely on either one. Rows and columns count from
 * zero inside an outcome and are converted only where they are written for the user.
 */
#include "batchfile.h"

#include "modellibrary.h"

#include <dataio/datafile.h>
#include <quenth/quenth.h>

#include <QCoreApplication>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <charconv>
#include <memory>
#include <new>

namespace tamsel::app {

namespace {

// Gives tr() the context "Batch", the same one batch.cpp uses, so both share their translations.
class Text {
    Q_DECLARE_TR_FUNCTIONS(Batch)
};

// The number format the fit tab starts with (six decimals, scientific): a Markdown report reads
// as the tab's export does, and a coefficient of 2e-10 or 7e+306 shows as such instead of as
// 0.000000 or three hundred digits.
constexpr fitting::NumberStyle markdown_style{6, true};

// What went wrong, in the user's words; the engine's message then gives the particulars.
QString failureCause(fitting::ErrorKind kind)
{
    switch (kind) {
    case fitting::ErrorKind::InvalidInput:
        return Text::tr("the settings are not valid");
    case fitting::ErrorKind::TooFewPoints:
        return Text::tr("too few points");
    case fitting::ErrorKind::RankDeficient:
        return Text::tr("rank deficiency, the data cannot determine the coefficients");
    case fitting::ErrorKind::BadExpression:
        return Text::tr("bad custom expression");
    case fitting::ErrorKind::NoConvergence:
        return Text::tr("no convergence");
    case fitting::ErrorKind::NoSolution:
        return Text::tr("no solution");
    case fitting::ErrorKind::Cancelled:
        return Text::tr("cancelled");
    }
    return QString();
}

// Takes the outcome by value and returns it, so that the input name and the remarks gathered so
// far survive the failure. `row` and `column` count from zero.
FileOutcome failed(FileOutcome outcome, const QString &message, std::optional<qsizetype> row = std::nullopt,
                   std::optional<int> column = std::nullopt)
{
    outcome.status = FileStatus::Failed;
    // The writers take a present record for a finished fit, so a failure must not carry one.
    outcome.record.reset();
    outcome.failure = message;
    outcome.failure_row = row;
    outcome.failure_column = column;
    return outcome;
}

// The header cells of the file, for messages: "time, signal" or a word that there are none.
QString headerList(const dataio::DataTable &table)
{
    QStringList names;
    for (const QString &name : table.header)
        names << QLatin1Char('"') + name + QLatin1Char('"');
    return names.join(QLatin1String(", "));
}

QString noSuchColumn(const QString &given, const dataio::DataTable &table)
{
    if (table.header.isEmpty())
        return Text::tr("no column \"%1\": the file has no header row; give the column's position (1 to %2).")
            .arg(given, countText(table.columnCount()));
    return Text::tr("no column \"%1\"; the header is %2.").arg(given, headerList(table));
}

// Reads a column position made of the digits 0 to 9 only; "-1", "+2" or " 2" give nothing and are
// looked up as names. "0" does come back as a number, and findColumn() then rejects it as out of
// range.
std::optional<int> position(const QString &given)
{
    // Nine digits reach at most 999999999, which fits a 32-bit int, so the sum below cannot
    // overflow.
    if (given.isEmpty() || given.size() > 9)
        return std::nullopt;
    int value = 0;
    for (const QChar c : given) {
        if (c < u'0' || c > u'9')
            return std::nullopt;
        value = value * 10 + (c.unicode() - u'0');
    }
    return value;
}

// Which option named the column, for the messages.
std::variant<int, QString> optionColumn(const char *option, const QString &given, const dataio::DataTable &table)
{
    std::variant<int, QString> found = findColumn(given, table);
    // The pointer leads into `found` itself, so the option's name is put before the message in
    // place; a column index passes through untouched.
    if (QString *message = std::get_if<QString>(&found))
        *message = QLatin1String(option) + QLatin1String(": ") + *message;
    return found;
}

// A Markdown text with every heading one level lower, to go under a heading of its own.
QByteArray lowerHeadings(const QByteArray &markdown)
{
    QByteArray lowered;
    lowered.reserve(markdown.size() + 16);
    // Only a # that opens a line gets a second one: "## Fit" becomes "### Fit", while "a # b"
    // stays as it is.
    bool lineStart = true;
    for (const char c : markdown) {
        if (lineStart && c == '#')
            lowered += '#';
        lowered += c;
        lineStart = c == '\n';
    }
    return lowered;
}

// An absent value is written as null, so the key is present in the object either way.
QJsonValue jsonOptional(std::optional<qsizetype> value)
{
    return value ? QJsonValue(qint64(*value)) : QJsonValue(QJsonValue::Null);
}

QString jsonText(const QJsonValue &value)
{
    if (value.isDouble())
        return quenth::shortest_number_text(value.toDouble());
    if (value.isBool())
        return value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    // Null and missing values are not strings, so toString() gives an empty text and the table
    // gets an empty cell.
    return value.toString();
}

QString exactText(std::optional<double> value)
{
    // A value that was not computed leaves the cell empty, which cannot be mistaken for a zero.
    return value ? quenth::shortest_number_text(*value) : QString();
}

// The statistics of the report, in the order of the table's columns.
constexpr std::array<const char *, 10> statistic_keys{
    "r2", "r2_uncentered", "adjusted_r2", "rmse", "residual_std_error", "sse", "log_likelihood", "aic", "aicc", "bic"};

} // namespace

std::variant<int, QString> findColumn(const QString &given, const dataio::DataTable &table)
{
    const qsizetype columns = table.columnCount();
    // A text of digits is a position before it is a name, even if a header cell holds the same
    // digits. In a table of five columns "3" gives index 2, and "6" gives the message below
    // without a look at the header.
    if (const std::optional<int> number = position(given)) {
        if (*number >= 1 && *number <= columns)
            return *number - 1;
        return Text::tr("column %1 is not in the file, which has %2 columns.").arg(given, countText(columns));
    }
    QList<int> exact;
    QList<int> loose;
    for (int i = 0; i < int(table.header.size()); ++i) {
        const QString &header = table.header[i];
        if (header == given)
            exact << i;
        else if (header.trimmed().compare(given.trimmed(), Qt::CaseInsensitive) == 0)
            loose << i;
    }
    // An exact match hides the loose ones, which ignore case and outer spaces. With the header
    // "Time", "time", asking for "time" gives index 1, while "TIME" matches both loosely and ends
    // in the message that lists positions 1 and 2.
    const QList<int> &matches = exact.isEmpty() ? loose : exact;
    if (matches.size() == 1)
        return matches.first();
    if (matches.isEmpty())
        return noSuchColumn(given, table);
    QStringList positions;
    for (const int i : matches)
        positions << countText(i + 1);
    return Text::tr("%1 columns are named \"%2\" (columns %3); give the column's position.")
        .arg(countText(matches.size()), given, positions.join(QLatin1String(", ")));
}

// Checks in the order in which a message helps most: an empty table, then each column, then the
// rows, and only then the fit. `outcome` is moved from only in return statements, so it is whole
// at every later step.
FileOutcome fitTable(const QString &path, const dataio::DataTable &table, const BatchFit &fit)
{
    FileOutcome outcome;
    outcome.input = path;
    // Said as such: the columns' checks below would blame --x for a file of nothing.
    if (table.rows.size() == 0)
        return failed(std::move(outcome), Text::tr("the file holds no data rows."));

    const std::variant<int, QString> x = optionColumn("--x", fit.x_column, table);
    if (const QString *message = std::get_if<QString>(&x))
        return failed(std::move(outcome), *message);
    const std::variant<int, QString> y = optionColumn("--y", fit.y_column, table);
    if (const QString *message = std::get_if<QString>(&y))
        return failed(std::move(outcome), *message);
    dataio::DataSetRecipe recipe;
    recipe.columns.x = std::get<int>(x);
    recipe.columns.y = std::get<int>(y);
    if (recipe.columns.x == recipe.columns.y) {
        // A fit of a column against itself is y = x with r^2 = 1: a perfect fit of nothing.
        return failed(std::move(outcome),
                      Text::tr("--x %1 and --y %2 are the same column (%3) in this file.")
                          .arg(fit.x_column, fit.y_column, dataio::columnLetters(recipe.columns.x)),
                      std::nullopt, recipe.columns.x);
    }
    // Without a sigma column the recipe keeps its default and data.hasSigma() decides further down
    // whether the fit is weighted.
    if (fit.sigma_column) {
        const std::variant<int, QString> sigma = optionColumn("--sigma", *fit.sigma_column, table);
        if (const QString *message = std::get_if<QString>(&sigma))
            return failed(std::move(outcome), *message);
        recipe.columns.sigma = std::get<int>(sigma);
        recipe.columns.sigma_mode = fit.sigma_mode;
    }
    // The header and the path travel with the data set, beside the columns chosen from them.
    recipe.header = table.header;
    recipe.source_file = path;
    dataio::DataSet data = dataio::buildDataSet(table, recipe);

    if (data.hasSigma() && data.skippedFor(dataio::SkipReason::SigmaNotPositive) > 0) {
        // A weighted fit that dropped the points it cannot weigh would fit other data than the
        // file holds.
        for (const dataio::SkippedRow &skip : data.skipped) {
            // The first such row gives the failure its place; rows skipped for other reasons are
            // passed over.
            if (skip.reason == dataio::SkipReason::SigmaNotPositive)
                return failed(std::move(outcome), data.sigmaProblem(), skip.row, skip.column);
        }
        // Reached when the list of skipped rows has no entry for that reason: the fit is refused
        // all the same, only without a place.
        return failed(std::move(outcome), data.sigmaProblem());
    }
    if (data.isEmpty()) {
        QString message =
            Text::tr("no usable rows: no row holds numbers in both the x and the y column (%1 rows skipped).")
                .arg(countText(data.skipped_count));
        // The first skipped row is quoted below, so an empty list has to leave here.
        if (data.skipped.empty())
            return failed(std::move(outcome), message);
        const dataio::SkippedRow &first = data.skipped.front();
        message += QLatin1Char(' ') + data.skippedLines(1).constFirst();
        return failed(std::move(outcome), message, first.row, first.column);
    }

    QStringList notes;
    if (!table.note.isEmpty())
        notes << table.note;
    // Counts only the rows skipped for a formula, which are also part of the total in the remark
    // below.
    if (const qsizetype formulas = data.skippedFor(dataio::SkipReason::FailedFormula); formulas > 0)
        notes << Text::tr("The batch command does not evaluate formulas; rows skipped for a formula in a chosen "
                          "column: %1.")
                     .arg(countText(formulas));
    if (data.skipped_count > 0)
        outcome.remarks << Text::tr("rows skipped: %1; the first: %2")
                               .arg(countText(data.skipped_count), data.skippedLines(1).constFirst());
    // Copied before the note on estimated starts is added. The table's note and the formula note
    // therefore reach both the messages and the record, the starts only the record.
    outcome.remarks << notes;

    // A copy, because one BatchFit serves all files, on several threads at once, while the sigmas
    // and starts set here belong to this file.
    fitting::FitRequest request = fit.request;
    if (data.hasSigma()) {
        // data.sigma holds the values of the rows that were kept, in step with data.x and data.y.
        request.sigma = data.sigma;
        request.sigma_mode = data.sigma_mode == dataio::SigmaMode::Absolute ? fitting::SigmaMode::Absolute
                                                                            : fitting::SigmaMode::Relative;
    }
    // A model of the fit tab's library starts where the window starts it, so that the batch and
    // the window find the same fit.
    const std::vector<fitting::ParameterSetting> estimated = addEstimatedStarts(request, data.x, data.y);
    if (!estimated.empty()) {
        QStringList starts;
        for (const fitting::ParameterSetting &setting : estimated)
            starts << setting.name + QLatin1Char('=') + quenth::shortest_number_text(*setting.start);
        notes << Text::tr("Starts estimated from the data for this model of the library: %1 (the fit also searched "
                          "on its own and kept the better result).")
                     .arg(starts.join(QLatin1String(", ")));
    }
    fitting::Expected<fitting::FitResult> fitted = fitting::fit(request, data.x, data.y);
    if (!fitted) {
        const fitting::Error &error = fitted.error();
        QString message = failureCause(error.kind) + QLatin1String(": ") + error.message;
        std::optional<qsizetype> row;
        // The engine counts the points it was given, and data.rows leads from a point back to its
        // table row. If table row 1 was skipped, point 1 comes from row 2 and the message says
        // "row 3", while the outcome keeps the 2.
        if (error.point && *error.point >= 0 && *error.point < data.size()) {
            row = data.rows[std::size_t(*error.point)];
            message = Text::tr("row %1: %2").arg(countText(*row + 1), message);
        }
        return failed(std::move(outcome), message, row);
    }
    SetAsidePoints points;
    // The data set is given away here, so whatever needs `data` has to come before this line.
    points.kept = std::make_shared<const dataio::DataSet>(std::move(data));
    outcome.record = makeFitRecord(request, points, std::move(fitted).value());
    // Set after makeFitRecord(), whose result replaces the whole record.
    outcome.record->notes = notes;
    outcome.status = outcome.record->result.doubtful() ? FileStatus::Doubtful : FileStatus::Sound;
    return outcome;
}

// Turns what the reading or the fit throws into a failed outcome for this file, so that a batch
// goes on with the next one.
FileOutcome fitFile(const QString &path, const BatchFit &fit)
{
    // Made outside the try block, so that the handlers can still name the input.
    FileOutcome outcome;
    outcome.input = path;
    try {
        const dataio::ReadResult table = dataio::readFile(path);
        if (!table)
            return failed(std::move(outcome), table.error().text(), std::nullopt);
        return fitTable(path, *table, fit);
    } catch (const std::bad_alloc &) {
        return failed(std::move(outcome), Text::tr("not enough memory to fit this file."));
    } catch (const std::exception &error) {
        // Nothing in the reading or the engine is meant to throw anything else; if it does, the
        // file fails with what it said and the other files go on.
        return failed(std::move(outcome), Text::tr("the fit stopped: %1").arg(QString::fromLocal8Bit(error.what())));
    }
}

// These words are for programs that read the results and are therefore not translated.
QString statusKey(FileStatus status)
{
    switch (status) {
    case FileStatus::Sound:
        return QStringLiteral("ok");
    case FileStatus::Doubtful:
        return QStringLiteral("doubtful");
    case FileStatus::Failed:
        return QStringLiteral("failed");
    }
    return QString();
}

QByteArray jsonLine(const FileOutcome &outcome)
{
    QJsonValue error(QJsonValue::Null);
    if (outcome.status == FileStatus::Failed) {
        // The row is raised by one for the reader, so index 0 is written as 1; the column is
        // written as letters. Either is null when the failure has no such place.
        error =
            QJsonObject{{QStringLiteral("message"), outcome.failure},
                        {QStringLiteral("row"),
                         jsonOptional(outcome.failure_row ? std::optional(*outcome.failure_row + 1) : std::nullopt)},
                        {QStringLiteral("column"),
                         outcome.failure_column ? QJsonValue(dataio::columnLetters(*outcome.failure_column))
                                                : QJsonValue(QJsonValue::Null)}};
    }
    // QJsonObject keeps its keys sorted, so the line begins with "error" whatever the order here.
    const QJsonObject line{
        {QStringLiteral("format"), QStringLiteral("tamsel-batch-result")},
        {QStringLiteral("version"), 1},
        {QStringLiteral("input"), outcome.input},
        {QStringLiteral("status"), statusKey(outcome.status)},
        {QStringLiteral("error"), error},
        {QStringLiteral("report"),
         outcome.record ? QJsonValue(reportJsonObject(*outcome.record)) : QJsonValue(QJsonValue::Null)}};
    // The compact form holds no line break, as those inside strings are escaped, so the one added
    // here ends the line and each file takes exactly one.
    return QJsonDocument(line).toJson(QJsonDocument::Compact) + '\n';
}

// Empty for a failed file. CsvTable in batch.cpp goes by that: until some fit brings names, it
// holds such rows back.
QStringList coefficientNames(const FileOutcome &outcome)
{
    QStringList names;
    if (outcome.record) {
        for (const fitting::Coefficient &c : outcome.record->result.coefficients)
            names << c.name;
    }
    return names;
}

// There are 25 fixed columns and then four for each coefficient, so a straight line with two
// coefficients gives 33. CsvTable counts back from the end of a row in steps of four, so the
// coefficients must stay last and keep that width.
QStringList csvTableHeader(const QStringList &coefficients)
{
    QStringList header{QStringLiteral("input"),    QStringLiteral("status"),       QStringLiteral("error"),
                       QStringLiteral("model"),    QStringLiteral("equation"),     QStringLiteral("x_column"),
                       QStringLiteral("y_column"), QStringLiteral("sigma_column"), QStringLiteral("points"),
                       QStringLiteral("used"),     QStringLiteral("skipped"),      QStringLiteral("excluded")};
    for (const char *key : statistic_keys)
        header << QLatin1String(key);
    header << QStringLiteral("convergence") << QStringLiteral("iterations") << QStringLiteral("warnings");
    // Prefixed, so that no parameter of a custom model can take the name of another column.
    for (const QString &name : coefficients) {
        const QString column = QStringLiteral("coef_") + name;
        header << column << column + QLatin1String("_std_error") << column + QLatin1String("_ci_low")
               << column + QLatin1String("_ci_high");
    }
    return header;
}

// The cells must follow the order of csvTableHeader() one for one; nothing but the position ties a
// value to its name.
QStringList csvTableRow(const FileOutcome &outcome, const QStringList &coefficients)
{
    QStringList row{outcome.input, statusKey(outcome.status), outcome.failure};
    const qsizetype width = csvTableHeader(coefficients).size();
    if (!outcome.record) {
        // A failed file fills the first three cells and leaves the rest blank: 22 blanks when no
        // coefficients are known.
        while (row.size() < width)
            row << QString();
        return row;
    }
    const FitRecord &record = *outcome.record;
    const fitting::FitResult &fit = record.result;
    // The machine-readable keys and numbers come from the report's JSON object, so that the table
    // and the JSON export name and write them alike.
    const QJsonObject report = reportJsonObject(record);
    // An absent key gives an empty object here, and its cells then come out empty.
    const QJsonObject model = report.value(QLatin1String("model")).toObject();
    const QJsonObject statistics = report.value(QLatin1String("statistics")).toObject();
    const QJsonObject convergence = report.value(QLatin1String("convergence")).toObject();

    row << jsonText(model.value(QLatin1String("kind"))) << jsonText(model.value(QLatin1String("equation")))
        << columnText(record.x_column) << columnText(record.y_column)
        << (record.sigma_column ? columnText(*record.sigma_column) : QString()) << countText(record.data_points)
        << countText(fit.used) << countText(record.skipped_count) << countText(record.excluded_count);
    for (const char *key : statistic_keys)
        row << jsonText(statistics.value(QLatin1String(key)));
    QStringList warnings;
    for (const fitting::Warning &warning : fit.warnings)
        warnings << fitting::warningText(warning);
    row << jsonText(convergence.value(QLatin1String("status"))) << countText(fit.iterations)
        << warnings.join(QLatin1String("; "));
    for (const QString &name : coefficients) {
        // Every fit of one model has the same coefficients; a name is looked up all the same.
        const auto found = std::find_if(fit.coefficients.begin(), fit.coefficients.end(),
                                        [&name](const fitting::Coefficient &c) { return c.name == name; });
        if (found == fit.coefficients.end()) {
            // Four blanks keep the coefficients after this one under their own headings.
            row << QString() << QString() << QString() << QString();
            continue;
        }
        row << exactText(found->value) << exactText(found->std_error) << exactText(found->ci_low)
            << exactText(found->ci_high);
    }
    return row;
}

QByteArray markdownSection(const FileOutcome &outcome)
{
    // A heading is one line: a line break in the file's name would end it.
    QString name = outcome.input;
    // Each character is replaced on its own, so a carriage return with a line feed becomes two
    // spaces.
    name.replace(QLatin1Char('\r'), QLatin1Char(' ')).replace(QLatin1Char('\n'), QLatin1Char(' '));
    QByteArray section = "# " + name.toUtf8() + "\n\n";
    if (!outcome.record)
        return section + "**" + Text::tr("Fit failed:").toUtf8() + "** " + outcome.failure.toUtf8() + "\n\n";
    // The report's own top heading moves to the second level, below the file's name.
    return section + lowerHeadings(reportMarkdown(*outcome.record, markdown_style)) + '\n';
}

// Gives the report alone, without the input, status and error that jsonLine() wraps around it. A
// failed outcome gives no bytes; batch.cpp writes no report file for it.
QByteArray fileReport(const FileOutcome &outcome, BatchFormat format)
{
    if (!outcome.record)
        return QByteArray();
    switch (format) {
    case BatchFormat::JsonLines:
        return reportJson(*outcome.record);
    case BatchFormat::Csv:
        return reportCsv(*outcome.record);
    case BatchFormat::Markdown:
        return reportMarkdown(*outcome.record, markdown_style);
    }
    return QByteArray();
}

// Every name carries ".fit.", before which reportPaths() in batch.cpp puts "-2" and so on when two
// inputs would share a name.
QString reportFileName(const QString &input, BatchFormat format)
{
    const QFileInfo info(input);
    // Only the last suffix is dropped: "run.1.csv" gives "run.1.fit.json".
    QString name = info.completeBaseName();
    // A name such as ".csv" has nothing before its last dot, so the whole name is used and gives
    // ".csv.fit.json".
    if (name.isEmpty())
        name = info.fileName();
    switch (format) {
    case BatchFormat::JsonLines:
        return name + QLatin1String(".fit.json");
    case BatchFormat::Csv:
        return name + QLatin1String(".fit.csv");
    case BatchFormat::Markdown:
        return name + QLatin1String(".fit.md");
    }
    return name;
}

// Each message starts with the input's name, so that it can be told apart among many files. A
// sound fit without remarks gives an empty text, and nothing is then written to standard error.
QString messageText(const FileOutcome &outcome)
{
    const QString prefix = QStringLiteral("tamsel fit: ") + outcome.input + QLatin1String(": ");
    QString text;
    if (outcome.status == FileStatus::Failed)
        text += prefix + outcome.failure + u'\n';
    if (outcome.status == FileStatus::Doubtful) {
        QStringList warnings;
        // The record is read without a test: fitTable() sets the doubtful status only after it has
        // stored one.
        for (const fitting::Warning &warning : outcome.record->result.warnings)
            warnings << fitting::warningText(warning);
        text += prefix + Text::tr("doubtful fit: %1").arg(warnings.join(u' ')) + u'\n';
    }
    for (const QString &remark : outcome.remarks)
        text += prefix + remark + u'\n';
    return text;
}

} // namespace tamsel::app
