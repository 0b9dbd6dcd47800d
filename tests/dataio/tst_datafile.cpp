#include <dataio/datafile.h>

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using dataio::DataTable;
using dataio::HeaderMode;
using dataio::ReadOptions;
using Rows = QList<QStringList>;

Q_DECLARE_METATYPE(dataio::HeaderMode)
Q_DECLARE_METATYPE(dataio::DataTable)

static QString failureText(const dataio::ReadResult &result)
{
    return result.ok() ? QString() : result.error().text();
}

class TestDataFile : public QObject {
    Q_OBJECT

private slots:
    void readsGrid_data();
    void readsGrid();
    void givenSeparatorOverridesDetection();
    void headerModes_data();
    void headerModes();
    void refusesBrokenInput_data();
    void refusesBrokenInput();
    void refusesOversizedInput();
    void reportsFilesThatCannotBeOpened();
    void roundTripKeepsEveryCell_data();
    void roundTripKeepsEveryCell();
    void writesPlainText_data();
    void writesPlainText();
    void writesAndReadsFiles();
    void failedWriteLeavesNoFile();
    void numberSyntax_data();
    void numberSyntax();
    void separatorForPath_data();
    void separatorForPath();
};

void TestDataFile::readsGrid_data()
{
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<QChar>("separator");
    QTest::addColumn<QStringList>("header");
    QTest::addColumn<Rows>("rows");

    QTest::newRow("comma with header") << QByteArray("x,y\n1,2\n3,4\n") << QChar(u',') << QStringList{"x", "y"}
                                       << Rows{{"1", "2"}, {"3", "4"}};
    QTest::newRow("numbers only: no header")
        << QByteArray("1,2\n3,4") << QChar(u',') << QStringList{} << Rows{{"1", "2"}, {"3", "4"}};
    QTest::newRow("CRLF") << QByteArray("x,y\r\n1,2\r\n3,4\r\n") << QChar(u',') << QStringList{"x", "y"}
                          << Rows{{"1", "2"}, {"3", "4"}};
    QTest::newRow("lone CR") << QByteArray("1,2\r3,4\r") << QChar(u',') << QStringList{}
                             << Rows{{"1", "2"}, {"3", "4"}};
    QTest::newRow("BOM") << QByteArray("\xEF\xBB\xBFx,y\n1,2\n") << QChar(u',') << QStringList{"x", "y"}
                         << Rows{{"1", "2"}};
    QTest::newRow("UTF-8 text") << QByteArray("T/\xC2\xB0"
                                              "C;\xC2\xB5"
                                              "m\n1;2\n")
                                << QChar(u';') << QStringList{"T/°C", "µm"} << Rows{{"1", "2"}};

    QTest::newRow("semicolon with decimal commas") << QByteArray("x;y\n1,5;2\n-0,25;3,5e2\n") << QChar(u';')
                                                   << QStringList{"x", "y"} << Rows{{"1.5", "2"}, {"-0.25", "3.5e2"}};
    QTest::newRow("tab with decimal commas")
        << QByteArray("1,5\t2,5\n3\t4,75\n") << QChar(u'\t') << QStringList{} << Rows{{"1.5", "2.5"}, {"3", "4.75"}};
    QTest::newRow("decimal comma cell padded by spaces")
        << QByteArray("1; 2,5 \n") << QChar(u';') << QStringList{} << Rows{{"1", "2.5"}};
    QTest::newRow("comma file: comma separates, never a decimal mark")
        << QByteArray("1,5\n2,5\n") << QChar(u',') << QStringList{} << Rows{{"1", "5"}, {"2", "5"}};
    QTest::newRow("formulas kept verbatim") << QByteArray("=pow(A1,2);=A1*1,5;1,5\n") << QChar(u';') << QStringList{}
                                            << Rows{{"=pow(A1,2)", "=A1*1,5", "1.5"}};
    QTest::newRow("quoted decimal comma is text")
        << QByteArray("\"1,5\";2\n") << QChar(u';') << QStringList{} << Rows{{"1,5", "2"}};
    QTest::newRow("commas that are no decimal commas stay") << QByteArray("1,234.5;a,b;1,2,3;,5\n") << QChar(u';')
                                                            << QStringList{} << Rows{{"1,234.5", "a,b", "1,2,3", ".5"}};

    QTest::newRow("quoted separators and escaped quotes")
        << QByteArray("\"a,b\",\"say \"\"hi\"\"\",\"\"\n") << QChar(u',') << QStringList{}
        << Rows{{"a,b", "say \"hi\"", ""}};
    QTest::newRow("quoted line breaks") << QByteArray("\"two\nlines\",1\r\n\"crlf\r\nkept\",2\n") << QChar(u',')
                                        << QStringList{} << Rows{{"two\nlines", "1"}, {"crlf\r\nkept", "2"}};
    QTest::newRow("quote inside an unquoted field is a character")
        << QByteArray("5\"3,1\n") << QChar(u',') << QStringList{} << Rows{{"5\"3", "1"}};
    QTest::newRow("spaces of unquoted fields kept")
        << QByteArray(" a , b \n") << QChar(u',') << QStringList{} << Rows{{" a ", " b "}};

    QTest::newRow("trailing empty lines ignored")
        << QByteArray("1,2\n3,4\n\n\r\n  \n") << QChar(u',') << QStringList{} << Rows{{"1", "2"}, {"3", "4"}};
    QTest::newRow("empty line inside is an empty row")
        << QByteArray("1,2\n\n3,4\n") << QChar(u',') << QStringList{} << Rows{{"1", "2"}, {"", ""}, {"3", "4"}};
    QTest::newRow("short rows padded") << QByteArray("1,2,3\n4\n5,6\n") << QChar(u',') << QStringList{}
                                       << Rows{{"1", "2", "3"}, {"4", "", ""}, {"5", "6", ""}};
    QTest::newRow("one column") << QByteArray("1\n2.5\n-3\n") << QChar(u',') << QStringList{}
                                << Rows{{"1"}, {"2.5"}, {"-3"}};
    QTest::newRow("empty input") << QByteArray() << QChar(u',') << QStringList{} << Rows{};
    QTest::newRow("only a BOM") << QByteArray("\xEF\xBB\xBF") << QChar(u',') << QStringList{} << Rows{};

    QTest::newRow("consistent semicolons beat more commas")
        << QByteArray("1,5;2,5\n3,5;4,5\n") << QChar(u';') << QStringList{} << Rows{{"1.5", "2.5"}, {"3.5", "4.5"}};
    QTest::newRow("tab file with commas in texts")
        << QByteArray("name\tvalue\na, b\t1\nc\t2\n") << QChar(u'\t') << QStringList{}
        << Rows{{"name", "value"}, {"a, b", "1"}, {"c", "2"}};
    QTest::newRow("ragged file: separator that splits most lines")
        << QByteArray("1;2;3\n4;5\n6\n") << QChar(u';') << QStringList{}
        << Rows{{"1", "2", "3"}, {"4", "5", ""}, {"6", "", ""}};
}

void TestDataFile::readsGrid()
{
    QFETCH(QByteArray, input);
    QFETCH(QChar, separator);
    QFETCH(QStringList, header);
    QFETCH(Rows, rows);

    const dataio::ReadResult result = dataio::readData(input);
    QVERIFY2(result.ok(), qPrintable(failureText(result)));
    QCOMPARE(result.table().separator, separator);
    QCOMPARE(result.table().header, header);
    QCOMPARE(result.table().rows, rows);
}

void TestDataFile::givenSeparatorOverridesDetection()
{
    ReadOptions options;
    options.separator = u';';
    const auto semicolon = dataio::readData(QByteArray("1,5\n2,5\n"), options);
    QVERIFY(semicolon.ok());
    QCOMPARE(semicolon.table().rows, (Rows{{"1.5"}, {"2.5"}}));

    options.separator = u'|';
    options.header = HeaderMode::Absent;
    const DataTable piped{{}, {{"a|b", "1,5"}, {"2", ""}}, u'|'};
    const QByteArray bytes = dataio::writeData(piped, u'|');
    QCOMPARE(bytes, QByteArray("\"a|b\"|\"1,5\"\n2|\n"));
    const auto read_back = dataio::readData(bytes, options);
    QVERIFY(read_back.ok());
    QCOMPARE(read_back.table(), piped);

    // A quote cannot separate: detection takes over on reading, comma on writing.
    options.separator = u'"';
    const auto detected = dataio::readData(QByteArray("1;2\n"), options);
    QVERIFY(detected.ok());
    QCOMPARE(detected.table().separator, QChar(u';'));
    QCOMPARE(dataio::writeData(DataTable{{}, {{"1", "2"}}, u','}, u'"'), QByteArray("1,2\n"));
}

void TestDataFile::headerModes_data()
{
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<HeaderMode>("mode");
    QTest::addColumn<QStringList>("header");
    QTest::addColumn<Rows>("rows");

    QTest::newRow("detect: text over numbers")
        << QByteArray("t,v\n1,2\n") << HeaderMode::Detect << QStringList{"t", "v"} << Rows{{"1", "2"}};
    QTest::newRow("detect: one text cell is enough")
        << QByteArray("time,2\n1,2\n") << HeaderMode::Detect << QStringList{"time", "2"} << Rows{{"1", "2"}};
    QTest::newRow("detect: formulas and empty cells are values")
        << QByteArray("x,y\n1,=A1*2\n,3\n") << HeaderMode::Detect << QStringList{"x", "y"}
        << Rows{{"1", "=A1*2"}, {"", "3"}};
    QTest::newRow("detect: decimal commas below are numbers")
        << QByteArray("x;y\n1,5;2\n") << HeaderMode::Detect << QStringList{"x", "y"} << Rows{{"1.5", "2"}};
    QTest::newRow("detect: text below means no header")
        << QByteArray("a,b\nc,1\n") << HeaderMode::Detect << QStringList{} << Rows{{"a", "b"}, {"c", "1"}};
    QTest::newRow("detect: a lone row is data")
        << QByteArray("x,y\n") << HeaderMode::Detect << QStringList{} << Rows{{"x", "y"}};
    QTest::newRow("present: numbers taken as titles verbatim")
        << QByteArray("1,5;2\n3;4\n") << HeaderMode::Present << QStringList{"1,5", "2"} << Rows{{"3", "4"}};
    QTest::newRow("present: header wider than rows")
        << QByteArray("a,b,c\n1,2\n") << HeaderMode::Present << QStringList{"a", "b", "c"} << Rows{{"1", "2", ""}};
    QTest::newRow("present: only a header")
        << QByteArray("a,b\n") << HeaderMode::Present << QStringList{"a", "b"} << Rows{};
    QTest::newRow("absent: text row stays data")
        << QByteArray("x,y\n1,2\n") << HeaderMode::Absent << QStringList{} << Rows{{"x", "y"}, {"1", "2"}};
}

void TestDataFile::headerModes()
{
    QFETCH(QByteArray, input);
    QFETCH(HeaderMode, mode);
    QFETCH(QStringList, header);
    QFETCH(Rows, rows);

    ReadOptions options;
    options.header = mode;
    const auto result = dataio::readData(input, options);
    QVERIFY2(result.ok(), qPrintable(failureText(result)));
    QCOMPARE(result.table().header, header);
    QCOMPARE(result.table().rows, rows);
}

void TestDataFile::refusesBrokenInput_data()
{
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<QString>("error");

    QTest::newRow("unterminated quote: line where it opened")
        << QByteArray("1,2\n3,\"abc\n4,5\n") << "line 2: unterminated quoted field";
    QTest::newRow("unterminated quote after a good multi-line cell")
        << QByteArray("\"a\nb\",1\n2,\"x") << "line 3: unterminated quoted field";
    QTest::newRow("unterminated quote decides nothing about the separator")
        << QByteArray("a;b\n1;\"x\n2;3\n") << "line 2: unterminated quoted field";
    QTest::newRow("text after the closing quote")
        << QByteArray("a,b\n\"x\"y,2\n") << "line 2: unexpected text after the closing quote of a field";
    QTest::newRow("invalid byte") << QByteArray("a,b\n1,2\n\xFF,3\n") << "line 3: cannot read the file as UTF-8";
    QTest::newRow("Latin-1 text") << QByteArray("T/\xB0"
                                                "C,1\n")
                                  << "line 1: cannot read the file as UTF-8";
    QTest::newRow("UTF-16 file") << QByteArray("\xFF\xFEx\0,\0", 6) << "line 1: cannot read the file as UTF-8";
    QTest::newRow("overlong form") << QByteArray("1\n\xC0\xAF\n") << "line 2: cannot read the file as UTF-8";
    QTest::newRow("encoded surrogate") << QByteArray("1\r\n2\r\n\xED\xA0\x80\n")
                                       << "line 3: cannot read the file as UTF-8";
    QTest::newRow("sequence cut at the end") << QByteArray("1,2\n\xE2\x82") << "line 2: cannot read the file as UTF-8";
    QTest::newRow("NUL byte") << QByteArray("1,2\n3\0,4\n", 9)
                              << "line 2: the file holds a NUL character, it is not a text file";
}

void TestDataFile::refusesBrokenInput()
{
    QFETCH(QByteArray, input);
    QFETCH(QString, error);

    const auto result = dataio::readData(input);
    QVERIFY(!result.ok());
    QCOMPARE(result.error().text(), error);
}

void TestDataFile::refusesOversizedInput()
{
    ReadOptions options;
    options.max_size = 1024 * 1024;
    const QByteArray at_limit(options.max_size, '1');
    QVERIFY(dataio::readData(at_limit, options).ok());

    const QByteArray over = at_limit + '\n';
    const QString message = "the file is larger than 1 MiB, the largest size that can be loaded";
    const auto from_bytes = dataio::readData(over, options);
    QVERIFY(!from_bytes.ok());
    QCOMPARE(from_bytes.error().text(), message);

    QBuffer buffer;
    buffer.setData(over);
    QVERIFY(buffer.open(QIODevice::ReadOnly));
    const auto from_device = dataio::readData(buffer, options);
    QVERIFY(!from_device.ok());
    QCOMPARE(from_device.error().text(), message);
    QVERIFY(!from_device.error().line.has_value());

    QCOMPARE(dataio::max_input_size, qint64(256) * 1024 * 1024);
}

void TestDataFile::reportsFilesThatCannotBeOpened()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    for (const QString &path : {dir.filePath("missing.csv"), dir.path()}) {
        const auto result = dataio::readFile(path);
        QVERIFY2(!result.ok(), qPrintable(path));
        QVERIFY(!result.error().line.has_value());
        QVERIFY2(result.error().text().startsWith("cannot "), qPrintable(result.error().text()));
    }
}

void TestDataFile::roundTripKeepsEveryCell_data()
{
    QTest::addColumn<QChar>("separator");
    QTest::addColumn<DataTable>("table");

    DataTable awkward;
    awkward.header = {"x [m]", " padded ", "say \"y\""};
    awkward.rows = {{"=A1+B2", "=pow(A1,2)", "=SUM(A1;A2)"},
                    {"a,b", "c;d", "e\tf"},
                    {"two\nlines", "cr\r\nlf", "\"quoted\""},
                    {"", " ", "1,5"},
                    {"µ°C 中文", "1e-3", "-0.25"},
                    {"", "", ""}};
    for (QChar separator : {QChar(u','), QChar(u';'), QChar(u'\t')}) {
        awkward.separator = separator;
        QTest::addRow("awkward cells, separator %d", separator.unicode()) << separator << awkward;
    }

    DataTable one_column;
    one_column.rows = {{"1,5"}, {""}, {"a;b"}, {""}};
    for (QChar separator : {QChar(u','), QChar(u'\t')}) {
        one_column.separator = separator;
        QTest::addRow("one column ending in empty cells, separator %d", separator.unicode()) << separator << one_column;
    }

    DataTable empty;
    QTest::newRow("empty table") << QChar(u',') << empty;
}

void TestDataFile::roundTripKeepsEveryCell()
{
    QFETCH(QChar, separator);
    QFETCH(DataTable, table);

    const QByteArray bytes = dataio::writeData(table, separator);
    ReadOptions options;
    options.header = table.header.isEmpty() ? HeaderMode::Absent : HeaderMode::Present;
    const auto detected = dataio::readData(bytes, options);
    QVERIFY2(detected.ok(), qPrintable(failureText(detected)));
    // The separator of a one-column file cannot be told from its text; the cells must survive.
    QCOMPARE(detected.table().header, table.header);
    QCOMPARE(detected.table().rows, table.rows);
    if (table.columnCount() > 1)
        QCOMPARE(detected.table().separator, separator);
}

void TestDataFile::writesPlainText_data()
{
    QTest::addColumn<DataTable>("table");
    QTest::addColumn<QChar>("separator");
    QTest::addColumn<QByteArray>("bytes");

    QTest::newRow("header, LF") << DataTable{{"x", "y"}, {{"1", "2"}, {"3", "4"}}, u','} << QChar(u',')
                                << QByteArray("x,y\n1,2\n3,4\n");
    QTest::newRow("tab, ragged rows padded")
        << DataTable{{}, {{"1", "2"}, {"3"}}, u','} << QChar(u'\t') << QByteArray("1\t2\n3\t\n");
    QTest::newRow("quoting only where needed")
        << DataTable{{}, {{"plain", " lead", "trail ", "a\"b", "=A1"}}, u','} << QChar(u',')
        << QByteArray("plain,\" lead\",\"trail \",\"a\"\"b\",=A1\n");
    QTest::newRow("decimal comma protected in semicolon files")
        << DataTable{{}, {{"1,5", "1.5"}}, u','} << QChar(u';') << QByteArray("\"1,5\";1.5\n");
    QTest::newRow("UTF-8 without BOM") << DataTable{{}, {{"µ"}}, u','} << QChar(u',') << QByteArray("\xC2\xB5\n");
}

void TestDataFile::writesPlainText()
{
    QFETCH(DataTable, table);
    QFETCH(QChar, separator);
    QFETCH(QByteArray, bytes);
    QCOMPARE(dataio::writeData(table, separator), bytes);
}

void TestDataFile::writesAndReadsFiles()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const DataTable table{{"x", "y"}, {{"2", "0.1"}, {"4", "=A1*2"}}, u'\t'};
    const QString path = dir.filePath("data.tsv");
    const auto error = dataio::writeFile(path, table, dataio::separatorForPath(path));
    QVERIFY2(!error, error ? qPrintable(error->text()) : "");

    const auto result = dataio::readFile(path);
    QVERIFY2(result.ok(), qPrintable(failureText(result)));
    QCOMPARE(result.table(), table);
}

void TestDataFile::failedWriteLeavesNoFile()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath("no/such/dir/data.csv");
    const auto error = dataio::writeFile(path, DataTable{{}, {{"1"}}, u','}, u',');
    QVERIFY(error.has_value());
    QVERIFY(error->text().startsWith("cannot write the file"));
    QVERIFY(!QFile::exists(path));
}

void TestDataFile::numberSyntax_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("number");

    const std::pair<const char *, bool> cases[] = {
        {"1", true},    {"-1.5", true},   {"+.5", true},  {"5.", true},    {"1e3", true},
        {"1E-3", true}, {" 2 ", true},    {"", false},    {".", false},    {"e3", false},
        {"1e", false},  {"1e+", false},   {"1,5", false}, {"0x10", false}, {"inf", false},
        {"nan", false}, {"1.2.3", false}, {"--1", false}, {"1 2", false},  {"\u0661", false},
    };
    for (const auto &[text, number] : cases)
        QTest::newRow(text[0] ? text : "(empty)") << QString::fromUtf8(text) << number;
}

void TestDataFile::numberSyntax()
{
    QFETCH(QString, text);
    QFETCH(bool, number);
    QCOMPARE(dataio::readsAsNumber(text), number);
}

void TestDataFile::separatorForPath_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QChar>("separator");
    QTest::newRow("csv") << "/a/data.csv" << QChar(u',');
    QTest::newRow("tsv") << "/a/data.tsv" << QChar(u'\t');
    QTest::newRow("TXT") << "/a/DATA.TXT" << QChar(u'\t');
    QTest::newRow("no suffix") << "/a/data" << QChar(u',');
}

void TestDataFile::separatorForPath()
{
    QFETCH(QString, path);
    QFETCH(QChar, separator);
    QCOMPARE(dataio::separatorForPath(path), separator);
}

QTEST_GUILESS_MAIN(TestDataFile)
#include "tst_datafile.moc"
