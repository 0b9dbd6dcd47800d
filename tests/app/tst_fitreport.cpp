// The fit report's exports, each read back by a parser of its format: JSON through QJsonDocument,
// CSV through dataio's reader, Markdown by its pipe tables. Every number a program reads must be
// the engine's to the last bit, every row left out must be named with its reason, and a failed
// save must leave the old file as it was.
#include "fitreport.h"
#include "reportfile.h"

#include <dataio/datafile.h>
#include <dataio/dataset.h>
#include <dataio/delimitedtext.h>
#include <fitting/fitting.h>
#include <quenth/quenth.h>

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>

#include <cmath>

#ifdef Q_OS_UNIX
#include <sys/stat.h>
#endif

using tamsel::app::FitRecord;

// Qt Test finds the private slots through the meta-object and runs them one by one. The tests
// share no members: each builds its own record through recordOf, so a failure in one leaves the
// others unaffected.
class TestFitReport : public QObject {
    Q_OBJECT
private slots:
    // A slot named after a test with _data appended is not a test itself: Qt Test calls it first,
    // then runs the test once for each row it added.
    void jsonReadsBackExactly_data();
    void jsonReadsBackExactly();
    void csvReadsBackInBlocks();
    void markdownTablesReadBack();
    void leftOutRowsAreNamed();
    void missingR2SaysWhy_data();
    void missingR2SaysWhy();
    void failedSaveKeepsTheOldFile();
};

namespace {

// The input of one fit as recordOf takes it. Rows hold text, not numbers, so that unreadable and
// empty cells go through the same reading as a user's table.
struct Case {
    fitting::FitRequest request;
    QList<QStringList> rows; // the table, header first
    QString file;
    // Counted from 0 without the header, so 5 means the row that the reports call row 6.
    std::set<qsizetype> aside; // table rows set aside on the plot
};

// A record as the fit tab makes it: a table through the data set builder, the engine's fit.
FitRecord recordOf(const Case &c)
{
    dataio::DataTable table;
    table.header = c.rows.first();
    // Dropping the header here makes index 0 the first data row. The rows list must therefore hold
    // at least a header, or first() above has nothing to return.
    table.rows = dataio::CellRows::fromList(c.rows.mid(1));
    dataio::DataSetRecipe recipe;
    recipe.header = table.header;
    recipe.source_file = c.file;
    // The points are set aside before the fit, and the fit gets the kept x and y. The same points
    // object goes to makeFitRecord below, so the record and the fit speak of the same data.
    const tamsel::app::SetAsidePoints points =
        tamsel::app::setAside(std::make_shared<const dataio::DataSet>(dataio::buildDataSet(table, recipe)), c.aside);
    auto fitted = fitting::fit(c.request, points.kept->x, points.kept->y);
    // QVERIFY cannot be used here, because on failure it returns without a value and this function
    // must return a record. qFatal ends the whole run instead, with the engine's message.
    if (!fitted)
        qFatal("the fit failed: %s", qPrintable(fitted.error().message));
    // The result is moved out of fitted, which must not be read after this line.
    return tamsel::app::makeFitRecord(c.request, points, std::move(fitted).value());
}

// Eight data rows, two of them unusable: "abc" in row 3, column A, and an empty cell in row 5,
// column B. Six points remain. The tests check these row numbers and counts literally, so adding,
// removing or reordering rows here means changing them too.
QList<QStringList> quadraticRows()
{
    return {{QStringLiteral("dose"), QStringLiteral("response")}, {QStringLiteral("1"), QStringLiteral("2.1")},
            {QStringLiteral("2"), QStringLiteral("3.9")},         {QStringLiteral("abc"), QStringLiteral("1")},
            {QStringLiteral("3"), QStringLiteral("7.2")},         {QStringLiteral("4"), QString()},
            {QStringLiteral("5"), QStringLiteral("11.8")},        {QStringLiteral("6"), QStringLiteral("17.1")},
            {QStringLiteral("7"), QStringLiteral("22.3")}};
}

// The well-behaved case that several tests start from. Six usable points for the three
// coefficients of a quadratic leave three degrees of freedom, so standard errors and intervals
// exist.
Case quadratic()
{
    Case c;
    c.request.degree = 2;
    c.rows = quadraticRows();
    c.file = QStringLiteral("/data/dose, response.csv");
    return c;
}

// A custom model whose product is all the data fix: a doubtful fit with a warning.
Case doubtful()
{
    Case c;
    c.request.kind = fitting::ModelKind::Custom;
    // a = 1, b = 3 and a = 3, b = 1 give the same curve, so no data can tell the two coefficients
    // apart.
    c.request.expression = QStringLiteral("a*b*x");
    c.rows = {{QStringLiteral("x"), QStringLiteral("y")}};
    // The slope is 3 with a small repeating offset: 3.01, 6.02, 9, 12.01 and so on. The offset
    // keeps the sum of squared errors above zero, which the logarithm in the criteria check needs.
    for (int i = 1; i <= 8; ++i)
        c.rows.append({quenth::shortest_number_text(i), quenth::shortest_number_text(3.0 * i + 0.01 * (i % 3))});
    return c;
}

// A decay with a start, a bound and a fixed offset written after the expression.
Case withSettings()
{
    Case c;
    c.request.kind = fitting::ModelKind::Custom;
    // The part before the semicolon is the formula; the settings follow it. b starts at 0.5 and
    // stays within 0 to 2, while c is held at 0.25 and not fitted.
    c.request.expression = QStringLiteral("a*exp(-b*x)+c; b=0.5 [0, 2], c==0.25");
    c.rows = {{QStringLiteral("t"), QStringLiteral("signal")}};
    for (int i = 0; i < 12; ++i) {
        const double x = 0.5 * i;
        // The data come from a = 2, b = 0.8 and c = 0.25, so the true b lies inside its bounds and
        // the fixed offset is the right one. The sine of 0.002 leaves a small residual.
        c.rows.append({quenth::shortest_number_text(x),
                       quenth::shortest_number_text(2 * std::exp(-0.8 * x) + 0.25 + 0.002 * std::sin(5.0 * i))});
    }
    return c;
}

// A power law over x that includes values the model cannot take.
Case power()
{
    Case c;
    c.request.kind = fitting::ModelKind::Power;
    // Both column names are empty on purpose: the exports must cope with a table that has no
    // headers.
    c.rows = {{QString(), QString()}};
    // The first two values, -1 and 0, are outside the domain. Their y is a plain 1, since pow(-1,
    // 1.5) would be NaN and the row would then have a bad y as well as a bad x. The other five
    // follow 3x^1.5 within one percent.
    for (const double x : {-1.0, 0.0, 0.5, 1.0, 2.0, 4.0, 8.0})
        c.rows.append({quenth::shortest_number_text(x),
                       quenth::shortest_number_text(x > 0 ? 3 * std::pow(x, 1.5) * (1 + 0.01 * std::sin(7 * x)) : 1)});
    return c;
}

// Turns a JSON null into an empty optional. A missing key is undefined rather than null, so it
// comes back as 0 and does not pass for a value that was deliberately left empty.
std::optional<double> jsonNumber(const QJsonValue &value)
{
    if (value.isNull())
        return std::nullopt;
    return value.toDouble();
}

// The CSV export's blocks: split at the empty rows, each with its header row first.
QList<QList<QStringList>> csvBlocks(const QByteArray &csv)
{
    // With the header mode absent, the header row of the first block arrives as an ordinary row
    // like those of later blocks. Blank lines must be kept as rows, since they are what separates
    // the blocks.
    dataio::ReadOptions options;
    options.header = dataio::HeaderMode::Absent;
    options.blank_lines_are_empty_rows = true;
    const dataio::ReadResult read = dataio::readData(csv, options);
    if (!read)
        qFatal("the CSV does not read back: %s", qPrintable(read.error().text()));
    // Starts with one empty block, so that blocks.last() is valid for the first row.
    QList<QList<QStringList>> blocks{{}};
    for (const QStringList &row : read->rows.toList()) {
        QStringList cells = row;
        // Trailing empty cells are dropped, so a row made of empty cells counts as a separator
        // whatever its width. Empty cells in the middle stay. A row may come back shorter than it
        // was written, so read cells that can be empty with value(), not by index.
        while (!cells.isEmpty() && cells.last().isEmpty())
            cells.removeLast();
        if (cells.isEmpty())
            blocks.append(QList<QStringList>());
        else
            blocks.last().append(cells);
    }
    return blocks;
}

// The pipe tables of a Markdown text, each as rows of trimmed cells, the rule row dropped.
QList<QList<QStringList>> markdownTables(const QString &markdown)
{
    QList<QList<QStringList>> tables;
    bool inTable = false;
    for (const QString &line : markdown.split(QLatin1Char('\n'))) {
        // A line that does not begin with a pipe ends the current table, and the next pipe line
        // opens a new one.
        if (!line.startsWith(QLatin1Char('|'))) {
            inTable = false;
            continue;
        }
        if (!inTable)
            tables.append(QList<QStringList>());
        inTable = true;
        // Cells end at pipes that are not escaped.
        QStringList cells;
        QString cell;
        // Begins at 1 to step over the opening pipe. A cell is stored when its closing pipe is
        // met, so text after the last pipe is dropped.
        for (qsizetype i = 1; i < line.size(); ++i) {
            if (line[i] == QLatin1Char('\\') && i + 1 < line.size()) {
                // The character after a backslash is taken as it is: a\|b becomes a|b in one cell.
                cell += line[++i];
            } else if (line[i] == QLatin1Char('|')) {
                cells << cell.trimmed();
                cell.clear();
            } else {
                cell += line[i];
            }
        }
        // The rule row is known by its first cell being exactly three dashes. first() needs a
        // cell, so a table line must hold a second, unescaped pipe.
        if (cells.first() != QLatin1String("---"))
            tables.last().append(cells);
    }
    return tables;
}

} // namespace

void TestFitReport::jsonReadsBackExactly_data()
{
    // The number selects the case in the test body, so the rows here and the chain of conditions
    // there must be changed together. Any number other than 0, 1 or 2 gives withSettings.
    QTest::addColumn<int>("which");
    QTest::newRow("quadratic with skipped rows") << 0;
    QTest::newRow("doubtful custom model") << 1;
    QTest::newRow("power law with x outside its domain") << 2;
    QTest::newRow("custom model with settings") << 3;
}

void TestFitReport::jsonReadsBackExactly()
{
    QFETCH(int, which);
    const Case c = which == 0 ? quadratic() : which == 1 ? doubtful() : which == 2 ? power() : withSettings();
    const FitRecord record = recordOf(c);
    const fitting::FitResult &fit = record.result;

    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(tamsel::app::reportJson(record), &error);
    // Checked first, because a failed parse gives an empty document and every lookup below would
    // then fail with a less useful message.
    QCOMPARE(error.error, QJsonParseError::NoError);
    const QJsonObject root = document.object();
    QCOMPARE(root[QLatin1String("format")].toString(), QStringLiteral("tamsel-fit-report"));
    QCOMPARE(root[QLatin1String("version")].toInt(), 1);

    const QJsonObject model = root[QLatin1String("model")].toObject();
    QCOMPARE(model[QLatin1String("equation")].toString(), fit.equation);
    if (c.request.kind == fitting::ModelKind::Custom) {
        QCOMPARE(model[QLatin1String("expression")].toString(), c.request.expression);
        // The expected settings come from the engine's own parser. The expression in the report is
        // the whole text as typed, while the formula is the part without the settings.
        const auto text = fitting::parseModelText(c.request.expression);
        QVERIFY(text.ok());
        QCOMPARE(model[QLatin1String("formula")].toString(), text->expression);
        const QJsonArray settings = model[QLatin1String("parameter_settings")].toArray();
        // A failed QCOMPARE leaves the test, so the loop below cannot index past the parsed
        // parameters. The size checks on coefficients and covariance serve the same purpose.
        QCOMPARE(settings.size(), qsizetype(text->parameters.size()));
        for (qsizetype i = 0; i < settings.size(); ++i) {
            const fitting::ParameterSetting &setting = text->parameters[std::size_t(i)];
            QCOMPARE(settings[i][QLatin1String("name")].toString(), setting.name);
            QCOMPARE(jsonNumber(settings[i][QLatin1String("start")]), setting.start);
            QCOMPARE(settings[i][QLatin1String("fixed")].toBool(), setting.fixed);
            // An open bound is null.
            QCOMPARE(jsonNumber(settings[i][QLatin1String("upper")]),
                     std::isfinite(setting.upper) ? std::optional(setting.upper) : std::nullopt);
        }
    }

    const QJsonArray coefficients = root[QLatin1String("coefficients")].toArray();
    QCOMPARE(coefficients.size(), qsizetype(fit.coefficients.size()));
    for (qsizetype i = 0; i < coefficients.size(); ++i) {
        const QJsonObject o = coefficients[i].toObject();
        const fitting::Coefficient &k = fit.coefficients[std::size_t(i)];
        QCOMPARE(o[QLatin1String("name")].toString(), k.name);
        QCOMPARE(o[QLatin1String("value")].toDouble(), k.value);
        // Comparing optionals checks two things at once: that the value is present or null on both
        // sides, and that the numbers are equal.
        QCOMPARE(jsonNumber(o[QLatin1String("std_error")]), k.std_error);
        QCOMPARE(jsonNumber(o[QLatin1String("ci_low")]), k.ci_low);
        QCOMPARE(jsonNumber(o[QLatin1String("ci_high")]), k.ci_high);
    }

    const QJsonObject statistics = root[QLatin1String("statistics")].toObject();
    QCOMPARE(jsonNumber(statistics[QLatin1String("r2")]), fit.r2);
    // The sum of squares is a plain number in the result. Wrapping it gives both sides one type
    // and makes a null in the JSON fail.
    QCOMPARE(jsonNumber(statistics[QLatin1String("sse")]), std::optional(fit.sse));
    QCOMPARE(jsonNumber(statistics[QLatin1String("aicc")]), fit.aicc);
    // The criteria under their own names, by their definitions with k = free coefficients + 1.
    const double n = fit.used;
    const double k = fit.free_coefficients + 1;
    // Minus twice the log-likelihood at its maximum for normal errors, whose variance is sse / n;
    // that variance is the extra 1 in k. With n = 6 and three free coefficients, k is 4, so AIC
    // adds 8 and BIC adds 4 ln 6, about 7.17.
    const double minusTwiceLog = n * (std::log(2 * M_PI * fit.sse / n) + 1);
    QVERIFY(fit.aic && fit.bic);
    // Recomputed here from the formula, so rounding may differ in the last digits; hence a
    // tolerance instead of equality.
    QVERIFY(std::abs(*jsonNumber(statistics[QLatin1String("aic")]) - (minusTwiceLog + 2 * k)) <= 1e-9);
    QVERIFY(std::abs(*jsonNumber(statistics[QLatin1String("bic")]) - (minusTwiceLog + k * std::log(n))) <= 1e-9);

    const QJsonObject convergence = root[QLatin1String("convergence")].toObject();
    QCOMPARE(convergence[QLatin1String("doubtful")].toBool(), fit.doubtful());
    QCOMPARE(convergence[QLatin1String("iterations")].toInt(), fit.iterations);
    QCOMPARE(convergence[QLatin1String("warnings")].toArray().size(), qsizetype(fit.warnings.size()));
    // front() needs a warning to exist, so the text is compared just for a doubtful fit.
    if (fit.doubtful())
        QCOMPARE(convergence[QLatin1String("warnings")][0][QLatin1String("text")].toString(),
                 fitting::warningText(fit.warnings.front()));

    const QJsonArray covariance = root[QLatin1String("covariance")].toArray();
    QCOMPARE(covariance.size(), qsizetype(fit.covariance.size));
    // The matrix is an array of rows in the JSON, and the indices follow the order of the engine's
    // covariance(r, col).
    for (int r = 0; r < fit.covariance.size; ++r)
        for (int col = 0; col < fit.covariance.size; ++col)
            QCOMPARE(covariance[r][col].toDouble(), fit.covariance(r, col));

    const QJsonObject data = root[QLatin1String("data")].toObject();
    QCOMPARE(data[QLatin1String("file")].toString(), c.file);
    QCOMPARE(data[QLatin1String("x_column")][QLatin1String("header")].toString(), c.rows.first().first());
    QCOMPARE(data[QLatin1String("y_column")][QLatin1String("letters")].toString(), QStringLiteral("B"));
    QCOMPARE(data[QLatin1String("used")].toInt(), fit.used);
    // The lists are compared by length here; leftOutRowsAreNamed looks at what the entries say.
    QCOMPARE(data[QLatin1String("skipped")].toArray().size(), qsizetype(record.skipped.size()));
    QCOMPARE(data[QLatin1String("excluded")].toArray().size(), qsizetype(record.excluded.size()));
}

void TestFitReport::csvReadsBackInBlocks()
{
    const FitRecord record = recordOf(quadratic());
    const fitting::FitResult &fit = record.result;
    const QList<QList<QStringList>> blocks = csvBlocks(tamsel::app::reportCsv(record));
    // The first three blocks are quantities, coefficients and covariance, read by position. The
    // rows left out are taken as the last block, so other blocks may come between.
    QVERIFY(blocks.size() >= 4);

    // The quantities by name; the file name with its comma survives the quoting.
    QHash<QString, QString> quantities;
    // mid(1) skips the block's header row. value(1) gives an empty string where csvBlocks trimmed
    // an empty second cell.
    for (const QStringList &row : blocks[0].mid(1))
        quantities.insert(row.value(0), row.value(1));
    QCOMPARE(quantities.value(QStringLiteral("data_file")), QStringLiteral("/data/dose, response.csv"));
    QCOMPARE(quantities.value(QStringLiteral("x_column")), QStringLiteral("A · dose"));
    QCOMPARE(quantities.value(QStringLiteral("equation")), fit.equation);
    QCOMPARE(quenth::read_number(quantities.value(QStringLiteral("r2"))), fit.r2);
    QCOMPARE(quenth::read_number(quantities.value(QStringLiteral("aic"))), fit.aic);
    QCOMPARE(quantities.value(QStringLiteral("skipped")), QStringLiteral("2"));
    QCOMPARE(quantities.value(QStringLiteral("convergence")), QStringLiteral("exact"));

    // The coefficients, exact.
    QCOMPARE(blocks[1].first().first(), QStringLiteral("coefficient"));
    QCOMPARE(blocks[1].size(), qsizetype(1 + fit.coefficients.size()));
    for (std::size_t i = 0; i < fit.coefficients.size(); ++i) {
        const QStringList &row = blocks[1][qsizetype(i) + 1];
        QCOMPARE(row[0], fit.coefficients[i].name);
        QCOMPARE(quenth::read_number(row[1]), std::optional(fit.coefficients[i].value));
        QCOMPARE(quenth::read_number(row[2]), fit.coefficients[i].std_error);
    }
    // The covariance matrix, then the rows left out.
    QCOMPARE(blocks[2].first().first(), QStringLiteral("covariance"));
    // Row 0 and column 0 hold labels, so cell [2][2] is the second coefficient's variance,
    // covariance(1, 1).
    QCOMPARE(quenth::read_number(blocks[2][2][2]), std::optional(fit.covariance(1, 1)));
    const QList<QStringList> &leftOut = blocks.last();
    // A header and the two skipped rows.
    QCOMPARE(leftOut.size(), 3);
    // "abc" is at index 2 and is reported as row 3, because reports count data rows from 1. Just
    // the first three cells are compared: row, column and reason.
    QCOMPARE(leftOut[1].mid(0, 3),
             (QStringList{QStringLiteral("3"), QStringLiteral("A"), QStringLiteral("not a number")}));
    QCOMPARE(leftOut[2].mid(0, 3), (QStringList{QStringLiteral("5"), QStringLiteral("B"), QStringLiteral("empty")}));
}

void TestFitReport::markdownTablesReadBack()
{
    // A pipe in a file name must not split its cell.
    Case c = quadratic();
    c.file = QStringLiteral("/data/a|b.csv");
    const FitRecord record = recordOf(c);
    // The same style goes to the export and to formatNumber for the expected text, so the test
    // follows the formatter and does not fix any digits itself.
    const fitting::NumberStyle style{4, true};
    const QString markdown = QString::fromUtf8(tamsel::app::reportMarkdown(record, style));
    QVERIFY(markdown.startsWith(QLatin1String("# Fit report\n")));
    QVERIFY(markdown.contains(QLatin1Char('`') + record.result.equation + QLatin1Char('`')));

    const QList<QList<QStringList>> tables = markdownTables(markdown);
    QVERIFY(tables.size() >= 3);
    QHash<QString, QString> quantities;
    for (const QStringList &row : tables[0].mid(1))
        quantities.insert(row.value(0), row.value(1));
    QCOMPARE(quantities.value(QStringLiteral("data file")), c.file);
    // Eight rows less the two skipped.
    QCOMPARE(quantities.value(QStringLiteral("points used")), QStringLiteral("6"));
    QCOMPARE(quantities.value(QStringLiteral("r^2")), fitting::formatNumber(*record.result.r2, style));

    // The coefficients in the chosen style, for people.
    const QList<QStringList> &coefficients = tables[1];
    QCOMPARE(coefficients.size(), qsizetype(1 + record.result.coefficients.size()));
    for (std::size_t i = 0; i < record.result.coefficients.size(); ++i) {
        const fitting::Coefficient &k = record.result.coefficients[i];
        // The whole row is compared, so an extra or missing column fails too. The optionals may be
        // dereferenced because the quadratic case has degrees of freedom to spare.
        QCOMPARE(coefficients[qsizetype(i) + 1],
                 (QStringList{k.name, fitting::formatNumber(k.value, style), fitting::formatNumber(*k.std_error, style),
                              fitting::formatNumber(*k.ci_low, style), fitting::formatNumber(*k.ci_high, style)}));
    }
}

void TestFitReport::leftOutRowsAreNamed()
{
    // Rows the data set skipped, rows outside the power law's domain and points set aside on the
    // plot, each with row and reason, in the window's report and in every export.
    Case aside = quadratic();
    aside.aside = {5, 40}; // a row of the data, and one the table does not have
    const FitRecord quadraticRecord = recordOf(aside);
    // Eight rows, less two skipped and one set aside. The count of 1 below shows that index 40,
    // beyond the table, is ignored and not counted.
    QCOMPARE(quadraticRecord.result.used, 5);
    QCOMPARE(quadraticRecord.set_aside_count, 1);
    const QString quadraticHtml = tamsel::app::reportHtml(&quadraticRecord, fitting::NumberStyle{}, {});
    QVERIFY2(quadraticHtml.contains(QLatin1String("row 6: (5.0, 11.8) set aside")), qPrintable(quadraticHtml));
    QVERIFY(quadraticHtml.contains(QLatin1String("points set aside on the plot: 1")));
    const QJsonObject asideData =
        QJsonDocument::fromJson(tamsel::app::reportJson(quadraticRecord)).object()[QLatin1String("data")].toObject();
    QCOMPARE(asideData[QLatin1String("set_aside")][0][QLatin1String("row")].toInt(), 6);
    QCOMPARE(asideData[QLatin1String("set_aside")][0][QLatin1String("y")].toDouble(), 11.8);
    const QList<QStringList> leftOut = csvBlocks(tamsel::app::reportCsv(quadraticRecord)).last();
    // The column cell is empty because the point as a whole was set aside, not one of its cells.
    // The entry is expected after the skipped rows, at the end of the block.
    QCOMPARE(leftOut.last().mid(0, 3),
             (QStringList{QStringLiteral("6"), QString(), QStringLiteral("set aside on the plot")}));

    const FitRecord record = recordOf(power());
    QCOMPARE(record.excluded_count, 2);
    // The record counts rows from 0 while the reports count from 1, so this is the row that the
    // HTML below calls row 1.
    QCOMPARE(record.excluded[0].row, 0);
    QCOMPARE(record.excluded[1].x, 0.0);
    const QString html = tamsel::app::reportHtml(&record, fitting::NumberStyle{}, {});
    QVERIFY2(html.contains(QLatin1String("row 1: x = -1.0 is not positive")), qPrintable(html));
    QVERIFY(html.contains(QLatin1String("row 2: x = 0.0 is not positive")));
    // Both spellings of the apostrophe are accepted, so the check does not depend on whether the
    // HTML escapes it.
    QVERIFY(html.contains(QLatin1String("outside the model&#x27;s domain: 2"))
            || html.contains(QLatin1String("outside the model's domain: 2")));
    const QString markdown = QString::fromUtf8(tamsel::app::reportMarkdown(record, fitting::NumberStyle{}));
    QVERIFY(markdown.contains(QLatin1String("- row 2: x = 0.0 is not positive")));
    const QJsonObject data =
        QJsonDocument::fromJson(tamsel::app::reportJson(record)).object()[QLatin1String("data")].toObject();
    QCOMPARE(data[QLatin1String("excluded")][1][QLatin1String("row")].toInt(), 2);
    QCOMPARE(data[QLatin1String("excluded_count")].toInt(), 2);
}

void TestFitReport::missingR2SaysWhy_data()
{
    QTest::addColumn<double>("scale");
    QTest::addColumn<double>("ripple");
    QTest::addColumn<QString>("said");

    // With no ripple every y is 3. The sum of squares about the mean is 0, and r^2 would divide by
    // it.
    QTest::newRow("every y equal") << 1.0 << 0.0 << QStringLiteral("every y equals the reference value");
    // The y values do differ, by about 1e-162, but the square of that is about 1e-324, less than
    // half the smallest double, and becomes 0. The reason given must therefore be another one than
    // for equal values.
    QTest::newRow("y at 1e-160") << 1e-160 << 0.01 << QStringLiteral("left the range of numbers");
}

// The window's report says why r^2 is missing: a reference that explains everything, or sums of
// squares the numbers cannot hold.
void TestFitReport::missingR2SaysWhy()
{
    QFETCH(double, scale);
    QFETCH(double, ripple);
    QFETCH(QString, said);

    Case c;
    c.request.degree = 2;
    c.rows = {{QStringLiteral("x"), QStringLiteral("y")}};
    // Twenty points at x = 0.1 to 2.0. The ripple is applied before the scale, so its size
    // relative to y stays the same at any scale.
    for (int i = 1; i <= 20; ++i)
        c.rows.append({quenth::shortest_number_text(0.1 * i),
                       quenth::shortest_number_text((3.0 + ripple * std::sin(5.0 * i)) * scale)});
    const FitRecord record = recordOf(c);
    QVERIFY(!record.result.r2);
    const QString html = tamsel::app::reportHtml(&record, fitting::NumberStyle{}, {});
    QVERIFY2(html.contains(said), qPrintable(html));
}

void TestFitReport::failedSaveKeepsTheOldFile()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("report.json"));
    QFile old(path);
    QVERIFY(old.open(QIODevice::WriteOnly));
    old.write("old report");
    // Closed before the save, so the old text is on disk and no handle is open on the file about
    // to be replaced.
    old.close();

    // saveFileAtomically returns the reason for a failure, so an empty optional means success. The
    // two calls further down expect a reason and are therefore checked without the negation.
    QVERIFY(!tamsel::app::saveFileAtomically(path, "new report"));
    QFile back(path);
    QVERIFY(back.open(QIODevice::ReadOnly));
    QCOMPARE(back.readAll(), QByteArray("new report"));
    back.close();

    // Into a folder that is not there: refused with the reason, nothing written.
    const QString missing = dir.filePath(QStringLiteral("no/such/folder/report.json"));
    QVERIFY(tamsel::app::saveFileAtomically(missing, "x"));
    QVERIFY(!QFile::exists(missing));
#ifdef Q_OS_UNIX
    // Over a FIFO: refused without opening it (which would block), and the FIFO stays.
    const QString fifo = dir.filePath(QStringLiteral("pipe.md"));
    // Opening a FIFO for writing blocks until a reader appears, so a save that opened it would
    // hang this test instead of failing it.
    QCOMPARE(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    const std::optional<QString> refused = tamsel::app::saveFileAtomically(fifo, "x");
    QVERIFY(refused);
    QVERIFY2(refused->contains(QLatin1String("not a regular file")), qPrintable(*refused));
    // The word struct is needed because the function stat has the same name as the type.
    struct stat info {};
    QCOMPARE(::stat(QFile::encodeName(fifo).constData(), &info), 0);
    // stat succeeding shows that something is still at the path; this check shows that it was not
    // replaced by a regular file.
    QVERIFY(S_ISFIFO(info.st_mode));
#endif
}

// Runs the tests under a QCoreApplication, so no display is needed. The moc file is included below
// because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(TestFitReport)
#include "tst_fitreport.moc"
