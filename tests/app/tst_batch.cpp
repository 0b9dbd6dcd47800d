// The batch command line, `tamsel fit FILE... --x COL --y COL --model MODEL`: its options, the
// results it writes (each form read back by a parser of its own: QJsonDocument, dataio's CSV
// reader, the Markdown headings), its exit codes, and that many threads give the same bytes as
// one. The data files are made by the tests in a temporary folder; the numbers a result reports
// are checked against the engine's fit of the same points.
#include "batch.h"
#include "batchfile.h"
#include "batchoptions.h"

#include <dataio/datafile.h>
#include <dataio/delimitedtext.h>
#include <fitting/fitting.h>
#include <quenth/quenth.h>

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <cmath>
#include <random>

using tamsel::app::BatchExit;

namespace {

// Both vectors run in parallel: point i is x[i] with y[i]. The makers below push one value to each
// per step, and csvText takes its row count from x alone, so a change that lets the lengths differ
// would make it read past the end of y.
struct Points {
    std::vector<double> x;
    std::vector<double> y;
};

// y = 1 + 2x − 0.5x² + 0.1x³ with a little noise, x from 0 in steps of 0.05.
Points cubic(int n, unsigned seed)
{
    // A fixed seed gives the same engine numbers on each run, but the standard leaves it to the
    // library how uniform_real_distribution turns them into doubles. The tests therefore compare
    // with an engine fit of these same points, not with stored results.
    std::mt19937 generator(seed);
    std::uniform_real_distribution<double> noise(-0.01, 0.01);
    Points p;
    for (int i = 0; i < n; ++i) {
        // x is computed from i, not summed up, so rounding does not build up along the row.
        // cubic(60, …) runs from 0 to 2.95, where y rises from about 1 to about 5.1 and stays
        // positive all the way, which lets the exponential model be fitted to it too.
        const double x = 0.05 * i;
        p.x.push_back(x);
        p.y.push_back(1.0 + 2.0 * x - 0.5 * x * x + 0.1 * x * x * x + noise(generator));
    }
    return p;
}

// y = 3·e^(−0.7x) + 0.5 with a little noise.
Points decay(int n, unsigned seed)
{
    std::mt19937 generator(seed);
    std::uniform_real_distribution<double> noise(-0.005, 0.005);
    Points p;
    // With 40 points x reaches 3.9, where 3·e^(−2.73) is down to about 0.2 and y is near 0.7. The
    // curve has then flattened enough towards 0.5 for the fit to tell the offset from the
    // amplitude.
    for (int i = 0; i < n; ++i) {
        const double x = 0.1 * i;
        p.x.push_back(x);
        p.y.push_back(3.0 * std::exp(-0.7 * x) + 0.5 + noise(generator));
    }
    return p;
}

// Each double is written as the shortest text that gives it back exactly, so the file holds the
// very points that p holds. The bit-for-bit comparisons with an engine fit of the vectors in
// memory rest on this; rounding to a fixed number of digits here would break them. The default
// header is what the tests mean by --x time and --y signal.
QByteArray csvText(const Points &p, const QByteArray &header = "time,signal")
{
    QByteArray text = header + '\n';
    for (std::size_t i = 0; i < p.x.size(); ++i)
        text +=
            quenth::shortest_number_text(p.x[i]).toUtf8() + ',' + quenth::shortest_number_text(p.y[i]).toUtf8() + '\n';
    return text;
}

// What one run leaves behind. The two streams are kept apart because the tests check them
// separately: a usage error must leave standard output empty, and --out must do so even when some
// files were fitted.
struct Run {
    int exit = -1;
    QByteArray out;
    QByteArray err;
};

// The command run in this process.
Run runHere(const QStringList &arguments)
{
    Run run;
    // The lambdas write into run by reference, so streams must not outlive this function. The
    // output sink returns true to say that the bytes were taken; unwritableOutput passes one that
    // returns false. The error sink returns nothing, so a failure there cannot be reported.
    const tamsel::app::BatchStreams streams{[&run](QByteArrayView bytes) {
                                                run.out += bytes;
                                                return true;
                                            },
                                            [&run](QByteArrayView bytes) { run.err += bytes; }};
    // The arguments start after the word fit: runBatch gets files and options only, while
    // executableWithoutDisplay puts fit in front for the real program.
    run.exit = tamsel::app::runBatch(arguments, streams);
    return run;
}

// A number as its shortest exact text: equal texts are equal bits (QCOMPARE of doubles forgives
// the last digits).
QString bits(double value)
{
    // For example, 0.1 + 0.2 and 0.3 give different texts here, while QCOMPARE of the two doubles
    // would call them equal.
    return quenth::shortest_number_text(value);
}

// Reads standard output as one JSON object per line. A single line that does not parse, or is no
// object, empties the whole list, so callers compare the size with the number of files first; that
// check catches broken output and also guards the indexing after it.
QList<QJsonObject> jsonLines(const QByteArray &out)
{
    QList<QJsonObject> lines;
    for (const QByteArray &line : out.split('\n')) {
        // Output that ends in a line break splits into its lines plus one empty piece, which is no
        // result.
        if (line.isEmpty())
            continue;
        QJsonParseError error;
        const QJsonDocument document = QJsonDocument::fromJson(line, &error);
        if (error.error != QJsonParseError::NoError || !document.isObject())
            return {};
        lines << document.object();
    }
    return lines;
}

// Follows a dotted path of object keys, so "data.x_column" is object["data"]["x_column"]. A key
// that is absent or holds no object gives an empty object, and the walk goes on from there without
// failing; the caller's comparison then sees an empty string, 0 or false. The path must end at an
// object: a plain value is read with value() on the result, and arrays cannot be stepped into.
QJsonObject member(const QJsonObject &object, const char *path)
{
    QJsonObject current = object;
    for (const QByteArray &key : QByteArray(path).split('.'))
        current = current.value(QLatin1String(key)).toObject();
    return current;
}

} // namespace

// Qt Test runs the private slots in the order declared here, initTestCase before the others. A
// slot named like a test with _data added fills that test's table, and the test then runs once per
// row. All tests share one temporary folder, so a file name used by two of them would be
// overwritten by the later one.
class TestBatch : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void wrongCommandLines_data();
    void wrongCommandLines();
    void modelNames_data();
    void modelNames();
    void columnsByNameAndNumber_data();
    void columnsByNameAndNumber();
    void exitCodes_data();
    void exitCodes();
    void fileWithoutDataSaysSo_data();
    void fileWithoutDataSaysSo();
    void jsonLinesReadBack();
    void csvTableReadsBack();
    void markdownSectionsPerFile();
    void markdownHeadingIsOneLine();
    void markdownShowsEveryMagnitude_data();
    void markdownShowsEveryMagnitude();
    void outFolderHoldsTheWindowsExports();
    void unwritableOutput();
    void formulaCellsAreNamedNotEvaluated();
    void sigmaColumnWeighs_data();
    void sigmaColumnWeighs();
    void parameterSettings();
    void manyThreadsWriteWhatOneWrites();
    void executableWithoutDisplay_data();
    void executableWithoutDisplay();

private:
    QString write(const QString &name, const QByteArray &bytes) const;
    // Joins the name to the folder without touching the disk, so it also serves for files that
    // must not exist, such as nowhere.csv.
    QString path(const QString &name) const { return m_dir.filePath(name); }

    // Deleted with everything in it when the test object goes, so no test cleans up after itself.
    QTemporaryDir m_dir;
    // The points behind good.csv, kept so that tests can fit them directly and compare the result
    // with what the command reports.
    Points m_good;
    // The points behind weighted.csv, columns t and v.
    Points m_weighted;
    // The err column of weighted.csv: one σ per point of m_weighted, in the same order, as the
    // engine's request needs it.
    std::vector<double> m_sigma;
};

// Writes a file in the temporary folder and gives its full path, or an empty string if it could
// not be opened or not all bytes were taken; callers check with isEmpty(). An existing file is
// replaced, which lets each row of a table reuse one name. The file is closed on return, so its
// contents are on disk before a command reads it.
QString TestBatch::write(const QString &name, const QByteArray &bytes) const
{
    const QString file = path(name);
    // Names such as a/data.csv or parallel/3.csv need their folder first, as QFile does not create
    // it. mkpath also succeeds when the folder is already there.
    QDir().mkpath(QFileInfo(file).path());
    QFile out(file);
    if (!out.open(QIODevice::WriteOnly) || out.write(bytes) != bytes.size())
        return QString();
    return file;
}

// Makes the input files that several tests share. Qt Test runs it before the first test, and a
// failure here stops the tests from running at all, so they can count on these files being there.
void TestBatch::initTestCase()
{
    QVERIFY(m_dir.isValid());
    m_good = cubic(60, 1);
    QVERIFY(!write(QStringLiteral("good.csv"), csvText(m_good)).isEmpty());
    // A straight line through a symmetric parabola is flat: no better than a constant.
    QVERIFY(!write(QStringLiteral("square.csv"), "time,signal\n-2,4\n-1,1\n0,0\n1,1\n2,4\n").isEmpty());
    // One data row is too few for any model with two parameters: the file that fails because of
    // its points.
    QVERIFY(!write(QStringLiteral("short.csv"), "time,signal\n1,2\n").isEmpty());
    // Both rows have an x and an empty y, so no row can be used. The failure can then point at a
    // cell, the first empty one being row 1, column B.
    QVERIFY(!write(QStringLiteral("empty-y.csv"), "time,signal\n1,\n2,\n").isEmpty());

    // A decay measured with an error that grows with x, in a third column.
    QByteArray weighted = "t,v,err\n";
    for (int i = 0; i < 40; ++i) {
        const double x = 0.1 * i;
        const double sigma = 0.05 + 0.05 * x;
        // i % 3 − 1 runs through −1, 0, 1, so the points lie one σ below the curve, on it, and one
        // σ above, with no random numbers. At i = 0 that is 3.5 − 0.05 = 3.45; at i = 2 σ is 0.06
        // and y lies 0.06 above the curve.
        const double y = 3.0 * std::exp(-0.7 * x) + 0.5 + (i % 3 - 1) * sigma;
        m_weighted.x.push_back(x);
        m_weighted.y.push_back(y);
        m_sigma.push_back(sigma);
        weighted += quenth::shortest_number_text(x).toUtf8() + ',' + quenth::shortest_number_text(y).toUtf8() + ','
            + quenth::shortest_number_text(sigma).toUtf8() + '\n';
    }
    QVERIFY(!write(QStringLiteral("weighted.csv"), weighted).isEmpty());
    // Everything about this file is usable except the σ of row 2, so the failure it causes can
    // come from that cell alone.
    QVERIFY(!write(QStringLiteral("sigma-zero.csv"), "t,v,err\n1,2,0.1\n2,3.9,0\n3,6.1,0.1\n4,8,0.1\n").isEmpty());
}

// Each row breaks a command line in one way and is otherwise complete, so that the message looked
// for can come from that one mistake. The two help rows are no mistakes and end with Sound.
void TestBatch::wrongCommandLines_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("exit");
    QTest::addColumn<QString>("message"); // in standard error, or in standard output for the help

    const QString good = path(QStringLiteral("good.csv"));
    const QStringList columns{QStringLiteral("--x"), QStringLiteral("1"), QStringLiteral("--y"), QStringLiteral("2")};
    // Puts the file and both columns in front of what a row adds. A row that needs another file or
    // column setting builds its list by hand.
    const auto with = [&](QStringList more) { return QStringList{good} + columns + more; };
    const QStringList poly{QStringLiteral("--model"), QStringLiteral("poly:3")};

    QTest::newRow("help") << QStringList{QStringLiteral("--help")} << int(BatchExit::Sound)
                          << QStringLiteral("Usage: tamsel fit [options] FILE...");
    QTest::newRow("help names the exit codes") << QStringList{QStringLiteral("--help")} << int(BatchExit::Sound)
                                               << QStringLiteral("64  the command line is wrong");
    QTest::newRow("no file") << columns + poly << int(BatchExit::Usage) << QStringLiteral("no data file given");
    QTest::newRow("no model") << with({}) << int(BatchExit::Usage) << QStringLiteral("--model is missing");
    QTest::newRow("no y") << QStringList{good, QStringLiteral("--x"), QStringLiteral("1")} + poly
                          << int(BatchExit::Usage) << QStringLiteral("--y is missing");
    QTest::newRow("unknown option") << with(poly + QStringList{QStringLiteral("--colour")}) << int(BatchExit::Usage)
                                    << QStringLiteral("colour");
    // The column is given by its header for both, and the message repeats the name as typed.
    QTest::newRow("x is y") << QStringList{good, QStringLiteral("--x"), QStringLiteral("time"), QStringLiteral("--y"),
                                           QStringLiteral("time")}
            + poly << int(BatchExit::Usage)
                            << QStringLiteral("the same column (time)");
    QTest::newRow("degree 0") << with({QStringLiteral("--model"), QStringLiteral("poly:0")}) << int(BatchExit::Usage)
                              << QStringLiteral("degree from 1 to 100");
    QTest::newRow("degree missing") << with({QStringLiteral("--model"), QStringLiteral("poly")})
                                    << int(BatchExit::Usage) << QStringLiteral("e.g. poly:3");
    QTest::newRow("broken expression") << with({QStringLiteral("--model"), QStringLiteral("a*x+")})
                                       << int(BatchExit::Usage) << QStringLiteral("the model a*x+: The expression");
    QTest::newRow("expression without parameter") << with({QStringLiteral("--model"), QStringLiteral("2*x")})
                                                  << int(BatchExit::Usage) << QStringLiteral("no parameter");
    // A decimal comma is refused, not read as 1.5 or cut off to 1; the message quotes the text as
    // it was given.
    QTest::newRow("intercept not a number")
        << with(poly + QStringList{QStringLiteral("--intercept"), QStringLiteral("1,5")}) << int(BatchExit::Usage)
        << QStringLiteral("\"1,5\" is not a finite number");
    QTest::newRow("intercept of a custom model") << with(
        {QStringLiteral("--model"), QStringLiteral("a*x+b"), QStringLiteral("--intercept"), QStringLiteral("1")})
                                                 << int(BatchExit::Usage) << QStringLiteral("no fixed intercept");
    // Ends with --start, so each row below adds just the option's value. The expression has the
    // parameters a, b and c.
    const QStringList decay{QStringLiteral("--model"), QStringLiteral("a*exp(-b*x)+c"), QStringLiteral("--start")};
    QTest::newRow("setting of no parameter")
        << with(decay + QStringList{QStringLiteral("q=1")}) << int(BatchExit::Usage)
        << QStringLiteral("q is not a parameter of the expression");
    QTest::newRow("setting not a number") << with(decay + QStringList{QStringLiteral("b=abc")}) << int(BatchExit::Usage)
                                          << QStringLiteral("b: \"abc\" is not a number");
    // The double equals sign fixes a parameter, where a single one gives its starting value. With
    // a, b and c all fixed, no parameter is left free.
    QTest::newRow("every parameter fixed") << with(decay + QStringList{QStringLiteral("a==1, b==1, c==1")})
                                           << int(BatchExit::Usage) << QStringLiteral("nothing to fit");
    QTest::newRow("settings of a built-in model")
        << with(poly + QStringList{QStringLiteral("--start"), QStringLiteral("a0=1")}) << int(BatchExit::Usage)
        << QStringLiteral("custom expressions only");
    QTest::newRow("two formats") << with(poly + QStringList{QStringLiteral("--csv"), QStringLiteral("--json")})
                                 << int(BatchExit::Usage) << QStringLiteral("choose one of");
    QTest::newRow("no jobs") << with(poly + QStringList{QStringLiteral("--jobs"), QStringLiteral("0")})
                             << int(BatchExit::Usage) << QStringLiteral("--jobs: \"0\"");
    // The message has to quote \"-2\" as the value of --jobs, which also shows that it was not
    // taken for an option of its own because of its dash.
    QTest::newRow("jobs not a number") << with(poly + QStringList{QStringLiteral("--jobs"), QStringLiteral("-2")})
                                       << int(BatchExit::Usage) << QStringLiteral("--jobs: \"-2\"");
    QTest::newRow("relative without sigma") << with(poly + QStringList{QStringLiteral("--relative-sigma")})
                                            << int(BatchExit::Usage) << QStringLiteral("needs a σ column");
    QTest::newRow("unknown language") << with(poly + QStringList{QStringLiteral("--lang"), QStringLiteral("fr")})
                                      << int(BatchExit::Usage) << QStringLiteral("unknown language fr");
}

void TestBatch::wrongCommandLines()
{
    QFETCH(QStringList, arguments);
    QFETCH(int, exit);
    QFETCH(QString, message);
    const Run run = runHere(arguments);
    QCOMPARE(run.exit, exit);
    // Help is an answer and goes to standard output; usage errors go to standard error. The table
    // holds no exit codes but 0 and Usage, so this choice covers each row.
    const QString text = QString::fromUtf8(exit == 0 ? run.out : run.err);
    QVERIFY2(text.contains(message), qPrintable(text));
    if (exit == int(BatchExit::Usage)) {
        // Nothing was fitted: no result for any file.
        QVERIFY(run.out.isEmpty());
        QVERIFY(text.contains(QLatin1String("tamsel fit --help")));
    }
}

void TestBatch::modelNames_data()
{
    // The column names and types here must match the QFETCH lines of modelNames; Qt Test looks
    // them up by name when the test runs.
    QTest::addColumn<QString>("model");
    QTest::addColumn<int>("kind");
    QTest::addColumn<int>("degree");
    QTest::addColumn<QString>("expression");

    const auto kind = [](fitting::ModelKind k) { return int(k); };
    QTest::newRow("poly:3") << QStringLiteral("poly:3") << kind(fitting::ModelKind::Polynomial) << 3 << QString();
    // Names are found whatever their letter case, and with spaces around them, as the rows
    // Polynomial:12, EXP and \" log \" show. The long form polynomial and a degree of two digits
    // are covered here as well.
    QTest::newRow("polynomial:12") << QStringLiteral("Polynomial:12") << kind(fitting::ModelKind::Polynomial) << 12
                                   << QString();
    QTest::newRow("linear") << QStringLiteral("linear") << kind(fitting::ModelKind::Polynomial) << 1 << QString();
    // For the models that take no degree, the table expects 2 in the request's degree. A change to
    // that value shows up in these rows though the fit kind is right.
    QTest::newRow("exp") << QStringLiteral("EXP") << kind(fitting::ModelKind::Exponential) << 2 << QString();
    QTest::newRow("expbase") << QStringLiteral("expbase") << kind(fitting::ModelKind::ExponentialBase) << 2
                             << QString();
    QTest::newRow("log") << QStringLiteral(" log ") << kind(fitting::ModelKind::Logarithmic) << 2 << QString();
    QTest::newRow("power") << QStringLiteral("power") << kind(fitting::ModelKind::Power) << 2 << QString();
    // A word that is no model name is an expression, even one that starts like a name.
    QTest::newRow("exp expression") << QStringLiteral("a*exp(b*x)") << kind(fitting::ModelKind::Custom) << 2
                                    << QStringLiteral("a*exp(b*x)");
    QTest::newRow("poly-like expression")
        << QStringLiteral("polya*x") << kind(fitting::ModelKind::Custom) << 2 << QStringLiteral("polya*x");
}

void TestBatch::modelNames()
{
    QFETCH(QString, model);
    QFETCH(int, kind);
    QFETCH(int, degree);
    QFETCH(QString, expression);
    fitting::FitRequest request;
    // readModel gives something that tests as true when it has an error to report, hence the
    // negation. What it understood is written into request, which starts out fresh for each row,
    // so nothing carries over from the model before.
    QVERIFY(!tamsel::app::readModel(model, request));
    QCOMPARE(int(request.kind), kind);
    QCOMPARE(request.degree, degree);
    QCOMPARE(request.expression, expression);
}

void TestBatch::columnsByNameAndNumber_data()
{
    QTest::addColumn<QStringList>("header");
    QTest::addColumn<QString>("given");
    // Counted from 0, as the table's cells are, while the command line counts from 1: a given
    // \"2\" must come back as 1.
    QTest::addColumn<int>("column"); // -1: not found
    QTest::addColumn<QString>("message");

    // The third header differs from the second only in its capital and the space at its end.
    // \"signal\" equals the second header exactly and gives index 1, though the third would match
    // loosely. \"SIGNAL\" equals neither and matches both loosely, so it is refused with both
    // positions named instead of taking the first.
    const QStringList header{QStringLiteral("time"), QStringLiteral("signal"), QStringLiteral("Signal ")};
    QTest::newRow("number") << header << QStringLiteral("2") << 1 << QString();
    QTest::newRow("header") << header << QStringLiteral("time") << 0 << QString();
    QTest::newRow("exact header before a loose match") << header << QStringLiteral("signal") << 1 << QString();
    QTest::newRow("letter case") << header << QStringLiteral("TIME") << 0 << QString();
    QTest::newRow("two loose matches") << header << QStringLiteral("SIGNAL") << -1
                                       << QStringLiteral("2 columns are named \"SIGNAL\" (columns 2, 3)");
    QTest::newRow("beyond the columns") << header << QStringLiteral("4") << -1
                                        << QStringLiteral("column 4 is not in the file, which has 3 columns");
    QTest::newRow("zero") << header << QStringLiteral("0") << -1 << QStringLiteral("column 0 is not in the file");
    QTest::newRow("no such header") << header << QStringLiteral("temp") << -1
                                    << QStringLiteral("no column \"temp\"; the header is \"time\", \"signal\"");
    // An empty header list stands for a file without a header row. Names cannot be looked up then,
    // and the range offered in the message comes from the width of the data.
    QTest::newRow("no header row") << QStringList() << QStringLiteral("time") << -1
                                   << QStringLiteral("the file has no header row; give the column's position (1 to 3)");
    // A header that reads as a number is still reached by position only.
    QTest::newRow("numeric header") << QStringList{QStringLiteral("3"), QStringLiteral("y"), QStringLiteral("z")}
                                    << QStringLiteral("3") << 2 << QString();
}

void TestBatch::columnsByNameAndNumber()
{
    QFETCH(QStringList, header);
    QFETCH(QString, given);
    QFETCH(int, column);
    QFETCH(QString, message);
    dataio::DataTable table;
    table.header = header;
    // One row of three cells gives the table its width. The row without a header depends on it:
    // the \"1 to 3\" of its message has no other source.
    table.rows.appendRow({QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3")});
    // Holds either the index or the message, never both, so the test first checks which of the two
    // it got before reading it; std::get of the wrong one would throw.
    const std::variant<int, QString> found = tamsel::app::findColumn(given, table);
    if (column >= 0) {
        QVERIFY(std::holds_alternative<int>(found));
        QCOMPARE(std::get<int>(found), column);
    } else {
        QVERIFY(std::holds_alternative<QString>(found));
        QVERIFY2(std::get<QString>(found).contains(message), qPrintable(std::get<QString>(found)));
    }
}

// The worst file decides the exit code: failed outranks doubtful, and doubtful outranks sound. The
// third row puts the failed file between the other two, so that neither the first nor the last
// file can decide by its place.
void TestBatch::exitCodes_data()
{
    QTest::addColumn<QStringList>("files");
    QTest::addColumn<int>("exit");

    QTest::newRow("sound") << QStringList{QStringLiteral("good.csv")} << int(BatchExit::Sound);
    QTest::newRow("doubtful") << QStringList{QStringLiteral("good.csv"), QStringLiteral("square.csv")}
                              << int(BatchExit::Doubtful);
    QTest::newRow("failed over doubtful")
        << QStringList{QStringLiteral("square.csv"), QStringLiteral("short.csv"), QStringLiteral("good.csv")}
        << int(BatchExit::Failed);
    QTest::newRow("missing file") << QStringList{QStringLiteral("good.csv"), QStringLiteral("nowhere.csv")}
                                  << int(BatchExit::Failed);
}

void TestBatch::exitCodes()
{
    QFETCH(QStringList, files);
    QFETCH(int, exit);
    QStringList arguments;
    for (const QString &file : files)
        arguments << path(file);
    // No output form is asked for, so this also checks that the default is one JSON object per
    // line, which jsonLines can read.
    const Run run = runHere(arguments
                            + QStringList{QStringLiteral("--x"), QStringLiteral("1"), QStringLiteral("--y"),
                                          QStringLiteral("2"), QStringLiteral("--model"), QStringLiteral("linear")});
    QCOMPARE(run.exit, exit);
    // One result per file, whatever became of it; a message on standard error for each file that
    // is not sound, naming it.
    QCOMPARE(jsonLines(run.out).size(), files.size());
    const QString err = QString::fromUtf8(run.err);
    for (const QString &file : files) {
        // Of the files in this table good.csv is the one that is sound. The comparison below works
        // both ways: the others must be named in standard error, and good.csv must not be.
        const bool sound = file == QLatin1String("good.csv");
        QCOMPARE(err.contains(QStringLiteral("tamsel fit: ") + path(file) + QLatin1String(": ")), !sound);
    }
}

void TestBatch::fileWithoutDataSaysSo_data()
{
    QTest::addColumn<QByteArray>("contents");
    QTest::newRow("empty") << QByteArray();
    QTest::newRow("blank lines") << QByteArray("\n\n  \n");
}

// A file of nothing fails as such, not as a column that --x names and the file lacks.
void TestBatch::fileWithoutDataSaysSo()
{
    QFETCH(QByteArray, contents);
    const QString file = write(QStringLiteral("nothing.csv"), contents);
    const Run run = runHere({file, QStringLiteral("--x"), QStringLiteral("1"), QStringLiteral("--y"),
                             QStringLiteral("2"), QStringLiteral("--model"), QStringLiteral("linear")});
    QCOMPARE(run.exit, int(BatchExit::Failed));
    // The whole of standard error is compared, not searched, so a second message about a column
    // the file lacks would fail the test.
    QCOMPARE(QString::fromUtf8(run.err),
             QStringLiteral("tamsel fit: ") + file + QLatin1String(": the file holds no data rows.\n"));
}

void TestBatch::jsonLinesReadBack()
{
    // The order of the files matters: lines[0] to lines[3] below are the sound, the short, the
    // doubtful and the empty-y file. One column is given by header and the other by position, so
    // both ways are used in one command.
    const Run run = runHere({path(QStringLiteral("good.csv")), path(QStringLiteral("short.csv")),
                             path(QStringLiteral("square.csv")), path(QStringLiteral("empty-y.csv")),
                             QStringLiteral("--x"), QStringLiteral("time"), QStringLiteral("--y"), QStringLiteral("2"),
                             QStringLiteral("--model"), QStringLiteral("linear"), QStringLiteral("--json")});
    QCOMPARE(run.exit, int(BatchExit::Failed));
    const QList<QJsonObject> lines = jsonLines(run.out);
    // Must come before any lines[…]: it leaves the test when output is missing or broken, where
    // indexing would run past the end of the list.
    QCOMPARE(lines.size(), 4);
    for (const QJsonObject &line : lines) {
        QCOMPARE(line.value(QLatin1String("format")).toString(), QStringLiteral("tamsel-batch-result"));
        QCOMPARE(line.value(QLatin1String("version")).toInt(), 1);
    }

    // The sound file: the engine's fit of the same points, every number to the last bit.
    const QJsonObject &good = lines[0];
    QCOMPARE(good.value(QLatin1String("input")).toString(), path(QStringLiteral("good.csv")));
    QCOMPARE(good.value(QLatin1String("status")).toString(), QStringLiteral("ok"));
    // isNull() is true for a JSON null and false for a key that is absent, so this also requires
    // the key error to be written for a sound file. The same holds for the null report and the
    // null row further down.
    QVERIFY(good.value(QLatin1String("error")).isNull());
    const QJsonObject report = good.value(QLatin1String("report")).toObject();
    QCOMPARE(report.value(QLatin1String("format")).toString(), QStringLiteral("tamsel-fit-report"));
    QCOMPARE(member(report, "model").value(QLatin1String("kind")).toString(), QStringLiteral("polynomial"));
    QCOMPARE(member(report, "model").value(QLatin1String("degree")).toInt(), 1);
    QCOMPARE(member(report, "data").value(QLatin1String("file")).toString(), path(QStringLiteral("good.csv")));
    QCOMPARE(member(report, "data.x_column").value(QLatin1String("header")).toString(), QStringLiteral("time"));
    QCOMPARE(member(report, "data.y_column").value(QLatin1String("header")).toString(), QStringLiteral("signal"));
    QCOMPARE(member(report, "data").value(QLatin1String("used")).toInt(), 60);

    fitting::FitRequest request;
    request.degree = 1;
    // Fits the points in memory, not the file. Equal bits below therefore show that writing the
    // CSV, reading it, fitting and writing JSON lost nothing on the way.
    const fitting::Expected<fitting::FitResult> fit = fitting::fit(request, m_good.x, m_good.y);
    QVERIFY(fit.ok());
    const QJsonArray coefficients = report.value(QLatin1String("coefficients")).toArray();
    // Checked before the loop because the engine's coefficients are indexed by the position in the
    // JSON array; more of them in the JSON would read past the end of the vector.
    QCOMPARE(coefficients.size(), qsizetype(fit->coefficients.size()));
    for (qsizetype i = 0; i < coefficients.size(); ++i) {
        const fitting::Coefficient &c = fit->coefficients[std::size_t(i)];
        const QJsonObject json = coefficients[i].toObject();
        QCOMPARE(json.value(QLatin1String("name")).toString(), c.name);
        QCOMPARE(bits(json.value(QLatin1String("value")).toDouble()), bits(c.value));
        QCOMPARE(bits(json.value(QLatin1String("std_error")).toDouble()), bits(*c.std_error));
    }
    QCOMPARE(bits(member(report, "statistics").value(QLatin1String("r2")).toDouble()), bits(*fit->r2));
    QCOMPARE(member(report, "convergence").value(QLatin1String("doubtful")).toBool(), false);

    // The failed file: why, and no report.
    const QJsonObject &failed = lines[1];
    QCOMPARE(failed.value(QLatin1String("status")).toString(), QStringLiteral("failed"));
    QVERIFY(failed.value(QLatin1String("report")).isNull());
    QVERIFY(
        member(failed, "error").value(QLatin1String("message")).toString().startsWith(QLatin1String("too few points")));

    // The doubtful one says so in the line and in its report, with the engine's reason.
    const QJsonObject &doubtful = lines[2];
    QCOMPARE(doubtful.value(QLatin1String("status")).toString(), QStringLiteral("doubtful"));
    const QJsonObject convergence = member(doubtful, "report.convergence");
    QCOMPARE(convergence.value(QLatin1String("doubtful")).toBool(), true);
    // The exit code and the status say that the fit is doubtful; the warnings say why, so an empty
    // list here would leave the user without a reason.
    QVERIFY(!convergence.value(QLatin1String("warnings")).toArray().isEmpty());

    // A failure about a cell names it: rows from 1 below the header, columns by letter.
    const QJsonObject error = member(lines[3], "error");
    QVERIFY(error.value(QLatin1String("message")).toString().startsWith(QLatin1String("no usable rows")));
    // Row 1 is the first line below the header, the second line of the file. Column B is the y
    // column, which --y 2 chose.
    QCOMPARE(error.value(QLatin1String("row")).toInt(), 1);
    QCOMPARE(error.value(QLatin1String("column")).toString(), QStringLiteral("B"));
    // The short file fails because of its number of points, not because of one cell, so its row is
    // there but null.
    QVERIFY(member(lines[1], "error").value(QLatin1String("row")).isNull());
}

void TestBatch::csvTableReadsBack()
{
    // The failed file first: its row waits for the header, which the first fit gives.
    const QStringList files{path(QStringLiteral("short.csv")), path(QStringLiteral("good.csv")),
                            path(QStringLiteral("square.csv"))};
    const Run run =
        runHere(files
                + QStringList{QStringLiteral("--x"), QStringLiteral("1"), QStringLiteral("--y"), QStringLiteral("2"),
                              QStringLiteral("--model"), QStringLiteral("linear"), QStringLiteral("--csv")});
    QCOMPARE(run.exit, int(BatchExit::Failed));
    // Header and separator are set, not left to be detected, so the test fails on output of
    // another shape and not on the reader's guess.
    dataio::ReadOptions options;
    options.header = dataio::HeaderMode::Present;
    options.separator = u',';
    const dataio::ReadResult table = dataio::readText(QString::fromUtf8(run.out), options);
    QVERIFY2(table.ok(), qPrintable(QString::fromUtf8(run.out)));
    QCOMPARE(table->rows.size(), 3);
    const QStringList &header = table->header;
    // Finds a cell by its column's header, so the order of the columns is free to change. A header
    // that is missing gives \"<no column>\" and not an empty string; otherwise the check that the
    // failed file's coef_a1 is empty would pass even if there were no such column.
    const auto cell = [&](qsizetype row, const char *column) {
        const qsizetype index = header.indexOf(QLatin1String(column));
        return index < 0 ? QStringLiteral("<no column>") : table->rows.cell(row, index).toString();
    };
    for (qsizetype row = 0; row < 3; ++row) {
        // The failed file's row must be as long as the header too, with its empty cells written
        // out, or the columns after them would shift for whoever reads the table.
        QCOMPARE(table->rows.rowLength(row), header.size());
        QCOMPARE(cell(row, "input"), files[row]);
    }
    QCOMPARE(cell(0, "status"), QStringLiteral("failed"));
    QVERIFY(cell(0, "error").startsWith(QLatin1String("too few points")));
    QCOMPARE(cell(0, "coef_a1"), QString());
    QCOMPARE(cell(1, "status"), QStringLiteral("ok"));
    QCOMPARE(cell(2, "status"), QStringLiteral("doubtful"));
    QVERIFY(cell(2, "warnings").contains(QLatin1String("no better than a constant")));

    fitting::FitRequest request;
    request.degree = 1;
    const fitting::Expected<fitting::FitResult> fit = fitting::fit(request, m_good.x, m_good.y);
    QVERIFY(fit.ok());
    // The column letter and the header together, though the command gave the column as 1.
    QCOMPARE(cell(1, "x_column"), QStringLiteral("A · time"));
    QCOMPARE(cell(1, "points"), QStringLiteral("60"));
    // read_number gives an optional, as does the engine for ci_high and aicc, so the two sides
    // compare as they are; the plain value is wrapped to match. Optionals compare with ==, without
    // the leeway QCOMPARE gives to doubles, and a cell that is no number cannot equal one that is.
    QCOMPARE(quenth::read_number(cell(1, "coef_a1")), std::optional(fit->coefficients[1].value));
    QCOMPARE(quenth::read_number(cell(1, "coef_a1_ci_high")), fit->coefficients[1].ci_high);
    QCOMPARE(quenth::read_number(cell(1, "aicc")), fit->aicc);
    QCOMPARE(cell(1, "convergence"), QStringLiteral("exact"));
}

void TestBatch::markdownSectionsPerFile()
{
    const Run run = runHere({path(QStringLiteral("good.csv")), path(QStringLiteral("short.csv")), QStringLiteral("--x"),
                             QStringLiteral("1"), QStringLiteral("--y"), QStringLiteral("2"), QStringLiteral("--model"),
                             QStringLiteral("exp"), QStringLiteral("--markdown")});
    QCOMPARE(run.exit, int(BatchExit::Failed));
    QStringList headings;
    for (const QByteArray &line : run.out.split('\n')) {
        if (line.startsWith('#'))
            headings << QString::fromUtf8(line);
    }
    // Each file under its own heading, the report's headings below it.
    QCOMPARE(headings.value(0), QStringLiteral("# ") + path(QStringLiteral("good.csv")));
    QCOMPARE(headings.value(1), QStringLiteral("## Fit report"));
    QVERIFY(headings.contains(QStringLiteral("### Correlations")));
    // The last heading of all is the failed file's own: its section has a message in place of a
    // report, and so no headings below it.
    QCOMPARE(headings.constLast(), QStringLiteral("# ") + path(QStringLiteral("short.csv")));
    // The whole end of the output is fixed, down to the blank line that keeps a following section
    // apart. The 2 in the text is the number of parameters of the exponential model, the 1 is the
    // single row of short.csv.
    QVERIFY(run.out.endsWith("**Fit failed:** too few points: The fit needs at least 2 usable points; the data has "
                             "only 1.\n\n"));
}

// A file name with a line break still gives one heading line, and the report's own headings
// stay below it.
void TestBatch::markdownHeadingIsOneLine()
{
    const QString file = write(QStringLiteral("two\nlines.csv"), csvText(m_good));
    const Run run =
        runHere({file, QStringLiteral("--x"), QStringLiteral("1"), QStringLiteral("--y"), QStringLiteral("2"),
                 QStringLiteral("--model"), QStringLiteral("linear"), QStringLiteral("--markdown")});
    QCOMPARE(run.exit, int(BatchExit::Sound));
    const QList<QByteArray> lines = run.out.split('\n');
    // The line break in the name has become a space. Left as it is, it would end the heading after
    // \"two\" and turn the rest into ordinary text, and the lines checked next would be in other
    // places.
    QCOMPARE(QString::fromUtf8(lines.value(0)), QStringLiteral("# ") + path(QStringLiteral("two lines.csv")));
    QCOMPARE(lines.value(1), QByteArray());
    QCOMPARE(lines.value(2), QByteArray("## Fit report"));
}

void TestBatch::markdownShowsEveryMagnitude_data()
{
    QTest::addColumn<double>("scale"); // of the y values

    QTest::newRow("tiny") << 1e-10;
    QTest::newRow("ordinary") << 1.0;
    QTest::newRow("huge") << 1e150;
}

// The Markdown report writes numbers as the fit tab first shows them, whatever their size: a
// coefficient of 1e-10 is no 0.000000, one of 1e150 no row of 150 digits.
void TestBatch::markdownShowsEveryMagnitude()
{
    QFETCH(double, scale);
    // At most about 2.5 before scaling. Even at the scale 1e150 the squares of the values stay
    // near 1e301, below the largest double of about 1.8e308, so the sums of squares in a fit
    // remain finite.
    Points p = cubic(20, 3);
    for (double &y : p.y)
        y *= scale;
    const QString file = write(QStringLiteral("scaled.csv"), csvText(p));
    const QStringList arguments{file,
                                QStringLiteral("--x"),
                                QStringLiteral("1"),
                                QStringLiteral("--y"),
                                QStringLiteral("2"),
                                QStringLiteral("--model"),
                                QStringLiteral("poly:1")};
    // The JSON holds each number in full, so it gives the values from which the expected Markdown
    // texts are made. Both runs read the same file and differ in the output form alone.
    const Run json = runHere(arguments);
    const Run markdown = runHere(arguments + QStringList{QStringLiteral("--markdown")});
    QCOMPARE(markdown.exit, int(BatchExit::Sound));
    const QString text = QString::fromUtf8(markdown.out);
    const QList<QJsonObject> lines = jsonLines(json.out);
    QCOMPARE(lines.size(), 1);
    for (const QJsonValue &value : member(lines[0], "report").value(QLatin1String("coefficients")).toArray()) {
        const QJsonObject c = value.toObject();
        for (const char *key : {"value", "std_error"}) {
            const QString shown = fitting::formatNumber(c.value(QLatin1String(key)).toDouble(), {{6, true}});
            // The bars around the number make it match a whole table cell; without them 1.5 would
            // also be found inside 21.5.
            QVERIFY2(text.contains(QLatin1String(" | ") + shown + QLatin1String(" |")), qPrintable(shown));
        }
    }
}

void TestBatch::outFolderHoldsTheWindowsExports()
{
    const QString out = path(QStringLiteral("out"));
    // The two inputs share the name data.csv and so compete for one output name. Their lengths, 60
    // and 40 points, tell further down which of them a report belongs to.
    QVERIFY(!write(QStringLiteral("a/data.csv"), csvText(m_good)).isEmpty());
    QVERIFY(!write(QStringLiteral("b/data.csv"), csvText(cubic(40, 7))).isEmpty());
    // A report left by an earlier run for a file that fails now must not stay behind.
    QVERIFY(!write(QStringLiteral("out/short.fit.json"), "{}").isEmpty());

    // The options that the two runs below share, with --out among them: both write into the same
    // folder.
    const QStringList common{
        QStringLiteral("--x"),     QStringLiteral("time"),   QStringLiteral("--y"),   QStringLiteral("signal"),
        QStringLiteral("--model"), QStringLiteral("poly:2"), QStringLiteral("--out"), out};
    const Run run = runHere(QStringList{path(QStringLiteral("a/data.csv")), path(QStringLiteral("b/data.csv")),
                                        path(QStringLiteral("short.csv"))}
                            + common);
    QCOMPARE(run.exit, int(BatchExit::Failed));
    // With --out the results go to files and nothing to standard output, while messages about
    // failed files still go to standard error.
    QVERIFY(run.out.isEmpty());
    QVERIFY(QString::fromUtf8(run.err).contains(path(QStringLiteral("short.csv")) + QLatin1String(": too few points")));
    // The complete list of files, so it covers three things at once: the second data.csv got a
    // number instead of overwriting the first, the failed file wrote no report, and its old one is
    // gone. data-2 sorts first because '-' comes before '.' in the character order.
    QCOMPARE(QDir(out).entryList(QDir::Files, QDir::Name),
             (QStringList{QStringLiteral("data-2.fit.json"), QStringLiteral("data.fit.json")}));

    // Each file is the window's JSON export of its own input.
    const QList<std::pair<QString, int>> expected{{QStringLiteral("data.fit.json"), 60},
                                                  {QStringLiteral("data-2.fit.json"), 40}};
    // The plain name goes to the input given first and the number to the later one, which the
    // count of points proves.
    for (const auto &[name, points] : expected) {
        QFile file(QDir(out).filePath(name));
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QJsonObject report = QJsonDocument::fromJson(file.readAll()).object();
        QCOMPARE(report.value(QLatin1String("format")).toString(), QStringLiteral("tamsel-fit-report"));
        QCOMPARE(member(report, "data").value(QLatin1String("points")).toInt(), points);
    }

    // The CSV form of --out is the window's CSV export, blocks and all.
    const Run csv =
        runHere(QStringList{path(QStringLiteral("good.csv"))} + common + QStringList{QStringLiteral("--csv")});
    QCOMPARE(csv.exit, int(BatchExit::Sound));
    QFile file(QDir(out).filePath(QStringLiteral("good.fit.csv")));
    QVERIFY(file.open(QIODevice::ReadOnly));
    // A report with one quantity per line, unlike --csv on standard output, which
    // csvTableReadsBack reads as a table with one row per file.
    QVERIFY(file.readAll().startsWith("quantity,value\nmodel,polynomial\n"));
}

void TestBatch::unwritableOutput()
{
    // An ordinary file where --out needs a folder: nothing can be created below it, whatever
    // rights the user running the tests has. Taking away write permission would not stop an
    // administrator.
    const QString blocker = write(QStringLiteral("not-a-folder"), "x");
    QVERIFY(!blocker.isEmpty());
    const Run run = runHere({path(QStringLiteral("good.csv")), QStringLiteral("--x"), QStringLiteral("1"),
                             QStringLiteral("--y"), QStringLiteral("2"), QStringLiteral("--model"),
                             QStringLiteral("linear"), QStringLiteral("--out"), blocker + QLatin1String("/sub")});
    QCOMPARE(run.exit, int(BatchExit::CannotWrite));
    QVERIFY(QString::fromUtf8(run.err).contains(blocker));

    // Standard output that takes nothing (a full disk, a closed pipe) is no success either.
    QByteArray err;
    // Refuses all bytes of the output but still collects the messages.
    const tamsel::app::BatchStreams refusing{[](QByteArrayView) { return false; },
                                             [&err](QByteArrayView bytes) { err += bytes; }};
    for (const char *format : {"--json", "--csv"}) {
        // good.csv fits soundly with this model, so the exit code can come from nothing but the
        // refused output. A command that ignored the sink's answer would return Sound here.
        const int exit = tamsel::app::runBatch(QStringList{path(QStringLiteral("good.csv")), QStringLiteral("--x"),
                                                           QStringLiteral("1"), QStringLiteral("--y"),
                                                           QStringLiteral("2"), QStringLiteral("--model"),
                                                           QStringLiteral("linear"), QLatin1String(format)},
                                               refusing);
        QCOMPARE(exit, int(BatchExit::CannotWrite));
    }
}

void TestBatch::formulaCellsAreNamedNotEvaluated()
{
    // The formula sits in row 2, column B. The other four rows lie close to y = 2x, so the fit of
    // what remains is sound.
    const QString file = write(QStringLiteral("formula.csv"), "x,y\n1,2.1\n2,=A2*2\n3,5.9\n4,8.1\n5,9.9\n");
    const Run run = runHere({file, QStringLiteral("--x"), QStringLiteral("x"), QStringLiteral("--y"),
                             QStringLiteral("y"), QStringLiteral("--model"), QStringLiteral("linear")});
    // The rows without formulas are fitted; the formula's row is named, not guessed at.
    QCOMPARE(run.exit, int(BatchExit::Sound));
    const QList<QJsonObject> lines = jsonLines(run.out);
    QCOMPARE(lines.size(), 1);
    const QJsonObject data = member(lines[0], "report.data");
    // Four of the five rows: had the formula been evaluated or read as some number, this would be
    // 5.
    QCOMPARE(data.value(QLatin1String("used")).toInt(), 4);
    // at(0) of an empty array gives an undefined value and not a crash, so a missing entry shows
    // up as a failed comparison below. The same goes for the notes.
    const QJsonObject skipped = data.value(QLatin1String("skipped")).toArray().at(0).toObject();
    QCOMPARE(skipped.value(QLatin1String("row")).toInt(), 2);
    QCOMPARE(skipped.value(QLatin1String("column")).toString(), QStringLiteral("B"));
    QCOMPARE(skipped.value(QLatin1String("text")).toString(), QStringLiteral("=A2*2"));
    const QString notes = member(lines[0], "report").value(QLatin1String("notes")).toArray().at(0).toString();
    QVERIFY2(notes.contains(QLatin1String("does not evaluate formulas")), qPrintable(notes));
    const QString err = QString::fromUtf8(run.err);
    // A skipped row is told on standard error even though the file is sound and the exit code
    // stays Sound, so someone who reads only the messages still learns that data was left out.
    QVERIFY2(err.contains(file + QLatin1String(": rows skipped: 1; the first: row 2: the formula in column B")),
             qPrintable(err));
}

void TestBatch::sigmaColumnWeighs_data()
{
    QTest::addColumn<bool>("relative");
    QTest::newRow("absolute") << false;
    QTest::newRow("relative") << true;
}

void TestBatch::sigmaColumnWeighs()
{
    QFETCH(bool, relative);
    // Two files in one command: the first must fit with its weights and the second must fail on
    // its σ, so the exit code is Failed while the first result is still complete.
    QStringList arguments{path(QStringLiteral("weighted.csv")),
                          path(QStringLiteral("sigma-zero.csv")),
                          QStringLiteral("--x"),
                          QStringLiteral("t"),
                          QStringLiteral("--y"),
                          QStringLiteral("v"),
                          QStringLiteral("--sigma"),
                          QStringLiteral("err"),
                          QStringLiteral("--model"),
                          QStringLiteral("a*exp(-b*x)+c")};
    if (relative)
        arguments << QStringLiteral("--relative-sigma");
    const Run run = runHere(arguments);
    const QList<QJsonObject> lines = jsonLines(run.out);
    QCOMPARE(lines.size(), 2);

    // The engine's weighted fit of the same points, to the last bit.
    fitting::FitRequest request;
    request.kind = fitting::ModelKind::Custom;
    request.expression = QStringLiteral("a*exp(-b*x)+c");
    request.sigma = m_sigma;
    // Absolute takes σ as the real size of the errors, relative only as their proportion to each
    // other. A common factor on all σ does not move the least-squares coefficients, so it is the
    // standard errors compared below that tell whether the option reached the engine.
    request.sigma_mode = relative ? fitting::SigmaMode::Relative : fitting::SigmaMode::Absolute;
    const fitting::Expected<fitting::FitResult> fit = fitting::fit(request, m_weighted.x, m_weighted.y);
    QVERIFY(fit.ok());
    const QJsonObject report = lines[0].value(QLatin1String("report")).toObject();
    QCOMPARE(member(report, "data.sigma_column").value(QLatin1String("header")).toString(), QStringLiteral("err"));
    QCOMPARE(member(report, "data").value(QLatin1String("sigma_mode")).toString(),
             relative ? QStringLiteral("relative") : QStringLiteral("absolute"));
    const QJsonArray coefficients = report.value(QLatin1String("coefficients")).toArray();
    QCOMPARE(coefficients.size(), 3);
    for (qsizetype i = 0; i < 3; ++i) {
        const QJsonObject c = coefficients[i].toObject();
        QCOMPARE(bits(c.value(QLatin1String("value")).toDouble()), bits(fit->coefficients[std::size_t(i)].value));
        QCOMPARE(bits(c.value(QLatin1String("std_error")).toDouble()),
                 bits(*fit->coefficients[std::size_t(i)].std_error));
    }

    // A σ of zero is no weight: the file fails and names the cell rather than fit without the row.
    QCOMPARE(run.exit, int(BatchExit::Failed));
    // Row 2, column C is the cell with the 0 in sigma-zero.csv. The formula test skips its
    // unusable row and goes on; here the whole file fails.
    const QJsonObject error = member(lines[1], "error");
    QCOMPARE(error.value(QLatin1String("row")).toInt(), 2);
    QCOMPARE(error.value(QLatin1String("column")).toString(), QStringLiteral("C"));
    QVERIFY(error.value(QLatin1String("message")).toString().contains(QStringLiteral("σ must be positive")));
}

void TestBatch::parameterSettings()
{
    // Settings from --start join those written after the expression, as the fit tab keeps them.
    const Run run = runHere({path(QStringLiteral("weighted.csv")), QStringLiteral("--x"), QStringLiteral("1"),
                             QStringLiteral("--y"), QStringLiteral("2"), QStringLiteral("--model"),
                             QStringLiteral("a*exp(-b*x)+c; a=2"), QStringLiteral("--start"),
                             QStringLiteral("b=0.5 [0, 2], c==0.5")});
    // The data were made with the offset 0.5, so fixing c there agrees with them, and the limits 0
    // to 2 for b include its true 0.7.
    QCOMPARE(run.exit, int(BatchExit::Sound));
    const QList<QJsonObject> lines = jsonLines(run.out);
    QCOMPARE(lines.size(), 1);
    const QJsonObject model = member(lines[0], "report.model");
    // The setting from the expression comes first and those from --start follow after a comma,
    // making one text that could be given to --model as it stands. formula below is the part
    // before the semicolon.
    QCOMPARE(model.value(QLatin1String("expression")).toString(),
             QStringLiteral("a*exp(-b*x)+c; a=2, b=0.5 [0, 2], c==0.5"));
    QCOMPARE(model.value(QLatin1String("formula")).toString(), QStringLiteral("a*exp(-b*x)+c"));
    const QJsonArray settings = model.value(QLatin1String("parameter_settings")).toArray();
    QCOMPARE(settings.size(), 3);
    // The settings keep the order in which they were given: a, then b with its upper limit of 2,
    // then the fixed c.
    QCOMPARE(settings[1].toObject().value(QLatin1String("upper")).toDouble(), 2.0);
    QCOMPARE(settings[2].toObject().value(QLatin1String("fixed")).toBool(), true);
    // A fixed parameter is still listed among the coefficients, marked as fixed and with the value
    // it was given. That value, 0.5, has an exact binary form, so the comparison needs no
    // tolerance.
    const QJsonObject c = member(lines[0], "report").value(QLatin1String("coefficients")).toArray().at(2).toObject();
    QCOMPARE(c.value(QLatin1String("name")).toString(), QStringLiteral("c"));
    QCOMPARE(c.value(QLatin1String("fixed")).toBool(), true);
    QCOMPARE(c.value(QLatin1String("value")).toDouble(), 0.5);
}

void TestBatch::manyThreadsWriteWhatOneWrites()
{
    // Custom fits (the expression engine's programs) and failures in between, on many threads at
    // once: the same bytes in the same order as on one.
    QStringList files;
    for (int k = 0; k < 24; ++k) {
        const QString name = QStringLiteral("parallel/%1.csv").arg(k);
        // k % 7 == 3 holds for 3, 10 and 17, so three of the 24 files have a single row and fail
        // between good ones. The others differ in length and noise, so a result written in the
        // wrong place changes the output.
        const QByteArray text = k % 7 == 3 ? QByteArray("time,signal\n1,2\n") : csvText(decay(40 + k, unsigned(k)));
        files << write(name, text);
        QVERIFY(!files.constLast().isEmpty());
    }
    const QStringList options{QStringLiteral("--x"), QStringLiteral("1"),       QStringLiteral("--y"),
                              QStringLiteral("2"),   QStringLiteral("--model"), QStringLiteral("a*exp(-b*x)+c")};
    const Run one = runHere(files + options + QStringList{QStringLiteral("--jobs"), QStringLiteral("1")});
    // The same command but for the number of jobs. Standard error is compared as well as standard
    // output, so the messages about the three failed files must also come in the order of the
    // files and not in the order in which threads finish.
    const Run many = runHere(files + options + QStringList{QStringLiteral("--jobs"), QStringLiteral("8")});
    QCOMPARE(one.exit, int(BatchExit::Failed));
    QCOMPARE(many.exit, one.exit);
    QCOMPARE(many.out, one.out);
    QCOMPARE(many.err, one.err);
    const QList<QJsonObject> lines = jsonLines(many.out);
    QCOMPARE(lines.size(), files.size());
    // Equal output alone would not show that the order is right, as both runs could be wrong in
    // the same way; here each line is tied to its input by name and by the status that its k leads
    // to.
    for (qsizetype k = 0; k < lines.size(); ++k) {
        QCOMPARE(lines[k].value(QLatin1String("input")).toString(), files[k]);
        QCOMPARE(lines[k].value(QLatin1String("status")).toString(),
                 k % 7 == 3 ? QStringLiteral("failed") : QStringLiteral("ok"));
    }
    // And the fits are right: b of 3·e^(−0.7x) + 0.5.
    const QJsonArray coefficients = member(lines[0], "report").value(QLatin1String("coefficients")).toArray();
    QCOMPARE(coefficients.at(1).toObject().value(QLatin1String("name")).toString(), QStringLiteral("b"));
    // Equal bytes would also come from fits that are equally wrong. With noise of at most 0.005 on
    // 40 points, b has to come out within 0.01 of 0.7.
    QVERIFY(std::abs(coefficients.at(1).toObject().value(QLatin1String("value")).toDouble() - 0.7) < 0.01);
}

void TestBatch::executableWithoutDisplay_data()
{
    QTest::addColumn<QStringList>("arguments");
    // Written as plain numbers in the rows below, where the other tests use BatchExit: scripts see
    // these numbers, so renumbering the enum has to fail here.
    QTest::addColumn<int>("exit");
    QTest::addColumn<QString>("message"); // in standard error; empty: nothing there

    const QStringList linear{QStringLiteral("--x"), QStringLiteral("1"),       QStringLiteral("--y"),
                             QStringLiteral("2"),   QStringLiteral("--model"), QStringLiteral("linear")};
    // The empty message makes the test demand an empty standard error, so any warning the program
    // prints on a machine without a display fails this row.
    QTest::newRow("sound") << QStringList{path(QStringLiteral("good.csv"))} + linear << 0 << QString();
    QTest::newRow("doubtful") << QStringList{path(QStringLiteral("square.csv"))} + linear << 1
                              << path(QStringLiteral("square.csv")) + QLatin1String(": doubtful fit");
    QTest::newRow("failed") << QStringList{path(QStringLiteral("short.csv"))} + linear << 2
                            << path(QStringLiteral("short.csv")) + QLatin1String(": too few points");
    QTest::newRow("usage") << linear << 64 << QStringLiteral("no data file given");
}

// Starts the built program itself, which the other tests do not: it covers the way from its main
// function to the batch command, the exit code as the system reports it, and starting without a
// display.
void TestBatch::executableWithoutDisplay()
{
    QFETCH(QStringList, arguments);
    QFETCH(int, exit);
    QFETCH(QString, message);
    // As a scheduler starts it on a machine without a display.
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // QT_QPA_PLATFORM goes as well as the two display variables. A test machine often sets it to
    // offscreen, and that setting would hide a program that needs a window system.
    for (const char *name : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY"})
        environment.remove(QLatin1String(name));
    process.setProcessEnvironment(environment);
    // TAMSEL_EXECUTABLE is a macro that the build has to define as a string literal, the path of
    // the program.
    process.start(QStringLiteral(TAMSEL_EXECUTABLE), QStringList{QStringLiteral("fit")} + arguments);
    // False when the program could not be started or is still running after 60 seconds, so a hang
    // becomes a failed test.
    QVERIFY(process.waitForFinished(60000));
    // Comes before the exit code, which means nothing after a crash.
    QCOMPARE(process.exitStatus(), QProcess::NormalExit);
    QCOMPARE(process.exitCode(), exit);
    const QString err = QString::fromUtf8(process.readAllStandardError());
    if (message.isEmpty())
        QVERIFY2(err.isEmpty(), qPrintable(err));
    else
        QVERIFY2(err.contains(message), qPrintable(err));
    // Codes below 64 in this table come from runs that had one file, and even a failed file has
    // its line of JSON. A usage error stops before any file and writes no result.
    if (exit < 64)
        QCOMPARE(jsonLines(process.readAllStandardOutput()).size(), 1);
}

// Makes a main function with a QCoreApplication, so the tests themselves run without a display
// too. The .moc file after it is needed because the class with Q_OBJECT is declared in this source
// file and not in a header.
QTEST_GUILESS_MAIN(TestBatch)
#include "tst_batch.moc"
