/*
 * Checks dataio on data held in memory, on disk and on the clipboard: what separator, header,
 * cells, note or error a text reads to, what bytes a table is written as, and whether a table
 * written and read again comes back the same. Most slots come in pairs: a _data slot fills a table
 * of named inputs and expectations, and the slot of the same name runs once for each row of it.
 * The slots share no state, so they can run alone and in any order; those that need files make a
 * temporary folder of their own. Reading mostly leaves the separator to detection, and tests that
 * are not about headers often fix the header mode, so that a failure points at one rule. Writing
 * and reading are tested against each other: the quotes the writer adds are the signs by which the
 * reader tells titles, texts and numbers apart.
 */
#include <dataio/datafile.h>

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QStringEncoder>
#include <QTemporaryDir>
#include <QTest>

using dataio::CellRows;
using dataio::DataError;
using dataio::DataTable;
using dataio::HeaderMode;
using dataio::ReadOptions;
using dataio::WriteOptions;
using Rows = QList<QStringList>;

// Lets QTest::addColumn and QFETCH carry these two types; without it the columns that use them do
// not compile.
Q_DECLARE_METATYPE(dataio::HeaderMode)
Q_DECLARE_METATYPE(dataio::DataTable)

namespace dataio {
// Shown by QCOMPARE when two tables differ.
char *toString(const DataTable &table)
{
    // Gives, for example, "header x|y; rows [1|2] [3|4]". The brackets keep an empty row, [],
    // apart from no row at all, and show where a short row ends.
    QString text = QLatin1String("header ") + table.header.join(u'|') + QLatin1String("; rows");
    for (const QStringList &row : table.rows.toList())
        text += QLatin1String(" [") + row.join(u'|') + u']';
    // QCOMPARE frees the returned text with delete[], so it must be a copy made by qstrdup and not
    // a pointer into the temporary byte array.
    return qstrdup(text.toUtf8().constData());
}
} // namespace dataio

// Empty for a result that succeeded. Two results can therefore be compared by this text alone:
// equal texts mean that both succeeded or that both failed with the same message.
static QString failureText(const dataio::ReadResult &result)
{
    return result.ok() ? QString() : result.error().text();
}

// A refusal becomes part of the returned bytes, as "(refused: ...)", so a comparison with the
// expected bytes fails and shows the reason instead of asking a failed result for its value.
static QByteArray written(const DataTable &table, const WriteOptions &options = {})
{
    const auto bytes = dataio::writeData(table, options);
    return bytes ? bytes.value() : QByteArray("(refused: ") + bytes.error().text().toUtf8() + ')';
}

// Qt Test runs the private slots and pairs each with its _data slot by name. Renaming one of a
// pair without the other leaves QFETCH without its columns.
class TestDataFile : public QObject {
    Q_OBJECT

private slots:
    void readsGrid_data();
    void readsGrid();
    void givenSeparatorOverridesDetection();
    void headerModes_data();
    void headerModes();
    void missingValueKeepsTheHeader_data();
    void missingValueKeepsTheHeader();
    void refusesBrokenInput_data();
    void refusesBrokenInput();
    void decodesEncodings_data();
    void decodesEncodings();
    void refusesOversizedInput();
    void boundsCellCount();
    void reportsFilesThatCannotBeOpened();
    void largeFileReadsAsItsBytes_data();
    void largeFileReadsAsItsBytes();
    void roundTripKeepsEveryCell_data();
    void roundTripKeepsEveryCell();
    void headerChoiceSurvivesDetection_data();
    void headerChoiceSurvivesDetection();
    void writesPlainText_data();
    void writesPlainText();
    void refusesCellsTextCannotKeep_data();
    void refusesCellsTextCannotKeep();
    void writesAndReadsFiles();
    void failedWriteLeavesNoFile();
    void clipboardText_data();
    void clipboardText();
    void clipboardRoundTrip();
    void reportsProgressAndCancels();
    void separatorForPath_data();
    void separatorForPath();
};

// Input bytes, then what detection must make of them: the separator, the titles (empty when the
// first row is data) and the rows. Decimal commas are expected as points, since the reader
// rewrites them where the comma does not separate.
void TestDataFile::readsGrid_data()
{
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<QChar>("separator");
    QTest::addColumn<QStringList>("header");
    QTest::addColumn<Rows>("rows");

    QTest::newRow("comma with header") << QByteArray("x,y\n1,2\n3,4\n") << QChar(u',') << QStringList{"x", "y"}
                                       << Rows{{"1", "2"}, {"3", "4"}};
    // There is no line break at the end; the last row counts all the same.
    QTest::newRow("numbers only: no header")
        << QByteArray("1,2\n3,4") << QChar(u',') << QStringList{} << Rows{{"1", "2"}, {"3", "4"}};
    QTest::newRow("CRLF") << QByteArray("x,y\r\n1,2\r\n3,4\r\n") << QChar(u',') << QStringList{"x", "y"}
                          << Rows{{"1", "2"}, {"3", "4"}};
    QTest::newRow("lone CR") << QByteArray("1,2\r3,4\r") << QChar(u',') << QStringList{}
                             << Rows{{"1", "2"}, {"3", "4"}};
    // The mark has to go before the cells are split, or the first title would be U+FEFF followed
    // by x.
    QTest::newRow("BOM") << QByteArray("\xEF\xBB\xBFx,y\n1,2\n") << QChar(u',') << QStringList{"x", "y"}
                         << Rows{{"1", "2"}};
    // The literal is cut in two before the C because a hex escape takes each hex digit that
    // follows: \xB0C would be one escape.
    QTest::newRow("UTF-8 text") << QByteArray("T/\xC2\xB0"
                                              "C;\xC2\xB5"
                                              "m\n1;2\n")
                                << QChar(u';') << QStringList{"T/°C", "µm"} << Rows{{"1", "2"}};

    // Where the semicolon separates, an unquoted 1,5 is a number and reads as 1.5. Sign and
    // exponent stay: -0,25 gives -0.25 and 3,5e2 gives 3.5e2.
    QTest::newRow("semicolon with decimal commas") << QByteArray("x;y\n1,5;2\n-0,25;3,5e2\n") << QChar(u';')
                                                   << QStringList{"x", "y"} << Rows{{"1.5", "2"}, {"-0.25", "3.5e2"}};
    QTest::newRow("tab with decimal commas")
        << QByteArray("1,5\t2,5\n3\t4,75\n") << QChar(u'\t') << QStringList{} << Rows{{"1.5", "2.5"}, {"3", "4.75"}};
    // The blanks around the number go when its comma is rewritten. Other unquoted cells keep
    // theirs, as the row with " a , b " below shows.
    QTest::newRow("decimal comma cell padded by spaces")
        << QByteArray("1; 2,5 \n") << QChar(u';') << QStringList{} << Rows{{"1", "2.5"}};
    // The same text 1,5 as above, but here nothing else could separate, so the comma does and each
    // line gives two cells.
    QTest::newRow("comma file: comma separates, never a decimal mark")
        << QByteArray("1,5\n2,5\n") << QChar(u',') << QStringList{} << Rows{{"1", "5"}, {"2", "5"}};
    // Only the last cell is a plain number. The commas of a formula may part its arguments, so
    // even the 1,5 inside =A1*1,5 is left alone.
    QTest::newRow("formulas kept verbatim") << QByteArray("=pow(A1,2);=A1*1,5;1,5\n") << QChar(u';') << QStringList{}
                                            << Rows{{"=pow(A1,2)", "=A1*1,5", "1.5"}};
    // Quotes are how a file says that a comma is meant as text. The writer relies on this to bring
    // such a cell back unchanged.
    QTest::newRow("quoted decimal comma is text")
        << QByteArray("\"1,5\";2\n") << QChar(u';') << QStringList{} << Rows{{"1,5", "2"}};
    // A rewrite needs exactly one comma in what is otherwise a number: 1,234.5 has a point too,
    // a,b has letters and 1,2,3 has two commas. The cell ,5 qualifies and becomes .5, with no zero
    // put in front.
    QTest::newRow("commas that are no decimal commas stay") << QByteArray("1,234.5;a,b;1,2,3;,5\n") << QChar(u';')
                                                            << QStringList{} << Rows{{"1,234.5", "a,b", "1,2,3", ".5"}};

    // The last field is a pair of quotes with nothing between them: an empty cell, not a cell
    // holding a quote.
    QTest::newRow("quoted separators and escaped quotes")
        << QByteArray("\"a,b\",\"say \"\"hi\"\"\",\"\"\n") << QChar(u',') << QStringList{}
        << Rows{{"a,b", "say \"hi\"", ""}};
    // Line breaks within quotes belong to the cell and are not made uniform: the CRLF inside stays
    // CRLF although the CRLF after the first row only ends it.
    QTest::newRow("quoted line breaks") << QByteArray("\"two\nlines\",1\r\n\"crlf\r\nkept\",2\n") << QChar(u',')
                                        << QStringList{} << Rows{{"two\nlines", "1"}, {"crlf\r\nkept", "2"}};
    // Quotes have a meaning only at the start of a field, so 5"3 needs no closing quote.
    QTest::newRow("quote inside an unquoted field is a character")
        << QByteArray("5\"3,1\n") << QChar(u',') << QStringList{} << Rows{{"5\"3", "1"}};
    QTest::newRow("spaces of unquoted fields kept")
        << QByteArray(" a , b \n") << QChar(u',') << QStringList{} << Rows{{" a ", " b "}};
    // Two commas make three cells even at the end of the text, where nothing follows the last one.
    QTest::newRow("separator at the very end: one more empty cell")
        << QByteArray("1,2,") << QChar(u',') << QStringList{} << Rows{{"1", "2", ""}};

    // A line of blanks alone counts as empty here. Such lines are dropped only at the end; between
    // rows they keep their place, as the next row shows.
    QTest::newRow("trailing empty lines ignored")
        << QByteArray("1,2\n3,4\n\n\r\n  \n") << QChar(u',') << QStringList{} << Rows{{"1", "2"}, {"3", "4"}};
    // Rows keep the length the file gives them: no padding to the widest row.
    QTest::newRow("empty line inside is an empty row")
        << QByteArray("1,2\n\n3,4\n") << QChar(u',') << QStringList{} << Rows{{"1", "2"}, {}, {"3", "4"}};
    QTest::newRow("short rows stay short")
        << QByteArray("1,2,3\n4\n5,6\n") << QChar(u',') << QStringList{} << Rows{{"1", "2", "3"}, {"4"}, {"5", "6"}};
    // Nothing in the text separates; the comma is reported then, as it is for empty input.
    QTest::newRow("one column") << QByteArray("1\n2.5\n-3\n") << QChar(u',') << QStringList{}
                                << Rows{{"1"}, {"2.5"}, {"-3"}};
    QTest::newRow("empty input") << QByteArray() << QChar(u',') << QStringList{} << Rows{};
    QTest::newRow("only a BOM") << QByteArray("\xEF\xBB\xBF") << QChar(u',') << QStringList{} << Rows{};

    // Each line has two commas and one semicolon, so counting characters would pick the comma and
    // tear 1,5 apart.
    QTest::newRow("consistent semicolons beat more commas")
        << QByteArray("1,5;2,5\n3,5;4,5\n") << QChar(u';') << QStringList{} << Rows{{"1.5", "2.5"}, {"3.5", "4.5"}};
    // The commas stand in one line of three, the tab in each of them. The titles stay data because
    // the column under "name" holds labels.
    QTest::newRow("tab file with commas in texts")
        << QByteArray("name\tvalue\na, b\t1\nc\t2\n") << QChar(u'\t') << QStringList{}
        << Rows{{"name", "value"}, {"a, b", "1"}, {"c", "2"}};
    // The semicolon splits two lines of three; the last line, 6, has none and becomes a row of one
    // cell.
    QTest::newRow("ragged file: separator that splits most lines")
        << QByteArray("1;2;3\n4;5\n6\n") << QChar(u';') << QStringList{} << Rows{{"1", "2", "3"}, {"4", "5"}, {"6"}};

    // Blank separated, the layout of classic .dat data sets.
    QTest::newRow("blanks: aligned columns with a title row")
        << QByteArray("   x      y\n  1.0   2.5\n 10.0  -3.25\n") << QChar(u' ') << QStringList{"x", "y"}
        << Rows{{"1.0", "2.5"}, {"10.0", "-3.25"}};
    // A run of blanks, tabs or both is one separator, and blanks at the ends of a line make no
    // empty cells. An empty cell in such a file therefore has to be written as a pair of quotes.
    QTest::newRow("blanks: tabs and spaces mixed, blanks at the ends")
        << QByteArray("1 \t 2\t\n\t3  4 \n") << QChar(u' ') << QStringList{} << Rows{{"1", "2"}, {"3", "4"}};
    QTest::newRow("blanks: decimal commas")
        << QByteArray("1,5 2,5\n3,5 4\n") << QChar(u' ') << QStringList{} << Rows{{"1.5", "2.5"}, {"3.5", "4"}};
    // The blank inside the quotes does not separate, so both lines have two cells.
    QTest::newRow("blanks: quoted names") << QByteArray("\"New York\" 8.3\n\"Oslo\" 0.7\n") << QChar(u' ')
                                          << QStringList{} << Rows{{"New York", "8.3"}, {"Oslo", "0.7"}};
    // Both lines would split into two words, yet two words a line are not enough to make columns:
    // there are no numbers here.
    QTest::newRow("blanks: a list of names stays one column")
        << QByteArray("New York\nLos Angeles\n") << QChar(u',') << QStringList{} << Rows{{"New York"}, {"Los Angeles"}};
    // With a comma in each line the blank after it is part of the cell, so the second cell is "
    // 2".
    QTest::newRow("blanks after commas: still comma separated")
        << QByteArray("1, 2\n3, 4\n") << QChar(u',') << QStringList{} << Rows{{"1", " 2"}, {"3", " 4"}};
}

// Reads with the default options, so the separator and the header are both found by detection.
void TestDataFile::readsGrid()
{
    QFETCH(QByteArray, input);
    QFETCH(QChar, separator);
    QFETCH(QStringList, header);
    QFETCH(Rows, rows);

    const dataio::ReadResult result = dataio::readData(input);
    QVERIFY2(result.ok(), qPrintable(failureText(result)));
    QCOMPARE(result->separator, separator);
    QCOMPARE(result->header, header);
    // Compared as lists of lists, so the length of a row counts too: {"4"} is not the same as
    // {"4", "", ""}.
    QCOMPARE(result->rows.toList(), rows);
    // A note would mean that the text was read in a fallback encoding, which no input of this
    // table calls for.
    QVERIFY(result->note.isEmpty());
}

// A separator set in the options wins over what the text suggests, for reading and for writing.
void TestDataFile::givenSeparatorOverridesDetection()
{
    ReadOptions options;
    options.separator = u';';
    // Detection would split these lines at the comma into 1 and 5. With the semicolon given each
    // line is one cell, and its comma becomes a decimal mark.
    const auto semicolon = dataio::readData(QByteArray("1,5\n2,5\n"), options);
    QVERIFY(semicolon.ok());
    QCOMPARE(semicolon->rows.toList(), (Rows{{"1.5"}, {"2.5"}}));

    options.separator = u'|';
    options.header = HeaderMode::Absent;
    const DataTable piped{{}, {{"a|b", "1,5"}, {"2", ""}}, u'|'};
    const QByteArray bytes = written(piped, {u'|'});
    // The first row would read as titles over numbers: needless quotes below say it is data.
    // Its cells all need quotes, so every cell below is quoted: a quoted first row over unquoted
    // fields would be a header.
    QCOMPARE(bytes, QByteArray("\"a|b\"|\"1,5\"\n\"2\"|\"\"\n"));
    // Read with the header mode set to Absent, so this shows that the cells survive the quoting,
    // not how the header is detected.
    const auto read_back = dataio::readData(bytes, options);
    QVERIFY(read_back.ok());
    QCOMPARE(read_back.value(), piped);

    // A quote cannot separate: detection takes over on reading, comma on writing.
    options.separator = u'"';
    const auto detected = dataio::readData(QByteArray("1;2\n"), options);
    QVERIFY(detected.ok());
    QCOMPARE(detected->separator, QChar(u';'));
    QCOMPARE(written(DataTable{{}, {{"1", "2"}}, u','}, {u'"'}), QByteArray("1,2\n"));
}

// What the first row becomes in each mode. In Detect the rows below it decide: they are judged
// column by column as values or texts, and a cell quoted without need counts as a text.
void TestDataFile::headerModes_data()
{
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<HeaderMode>("mode");
    QTest::addColumn<QStringList>("header");
    QTest::addColumn<Rows>("rows");

    QTest::newRow("detect: text over numbers")
        << QByteArray("t,v\n1,2\n") << HeaderMode::Detect << QStringList{"t", "v"} << Rows{{"1", "2"}};
    // A 2 among the titles does not matter as long as the cells below are values without
    // exception. The row "a value in the first row and a text below" shows the limit.
    QTest::newRow("detect: one text cell is enough")
        << QByteArray("time,2\n1,2\n") << HeaderMode::Detect << QStringList{"time", "2"} << Rows{{"1", "2"}};
    // An empty cell and a formula speak for a header as a number does; neither is a label.
    QTest::newRow("detect: formulas and empty cells are values")
        << QByteArray("x,y\n1,=A1*2\n,3\n") << HeaderMode::Detect << QStringList{"x", "y"}
        << Rows{{"1", "=A1*2"}, {"", "3"}};
    QTest::newRow("detect: decimal commas below are numbers")
        << QByteArray("x;y\n1,5;2\n") << HeaderMode::Detect << QStringList{"x", "y"} << Rows{{"1.5", "2"}};
    // The cells' own number rule: nan, inf, digit groups and digits of other scripts are numbers.
    QTest::newRow("detect: nan and inf below are numbers")
        << QByteArray("x,y\n1,nan\nINF,-Infinity\n") << HeaderMode::Detect << QStringList{"x", "y"}
        << Rows{{"1", "nan"}, {"INF", "-Infinity"}};
    // The two bytes \xD9\xA3 are U+0663, a digit three. The cell keeps its characters: it is
    // recognised as a number, not rewritten.
    QTest::newRow("detect: digit groups and Arabic-Indic digits are numbers")
        << QByteArray("x,y\n1_000,\xD9\xA3\n") << HeaderMode::Detect << QStringList{"x", "y"}
        << Rows{{"1_000", "\u0663"}};
    // The number rule holds for the first row as well: nan is a value there, so this row has no
    // text that could be a title.
    QTest::newRow("detect: nan in the first row is no title")
        << QByteArray("nan,1\n1,2\n") << HeaderMode::Detect << QStringList{} << Rows{{"nan", "1"}, {"1", "2"}};
    // The first column has one cell below, the text c, and no value, so it is not mostly values.
    QTest::newRow("detect: text below means no header")
        << QByteArray("a,b\nc,1\n") << HeaderMode::Detect << QStringList{} << Rows{{"a", "b"}, {"c", "1"}};
    // A first row of texts over columns of mostly values is a header whatever texts stand among
    // the values; a column that is not mostly values, or a value in the first row, leaves it data.
    QTest::newRow("detect: nan and inf outnumber a text below")
        << QByteArray("x,y\nnan,NA\ninf,2\n-inf,3\n") << HeaderMode::Detect << QStringList{"x", "y"}
        << Rows{{"nan", "NA"}, {"inf", "2"}, {"-inf", "3"}};
    // Column s has one text, NA, and one value, 3. A tie is not "mostly values", so one value more
    // would turn the first row into a header.
    QTest::newRow("detect: as many texts as values below means no header")
        << QByteArray("t,s\n1,NA\n2,3\n") << HeaderMode::Detect << QStringList{}
        << Rows{{"t", "s"}, {"1", "NA"}, {"2", "3"}};
    // Column v alone would pass with three values, but one column of labels is enough to leave the
    // first row data.
    QTest::newRow("detect: a column of labels below means no header")
        << QByteArray("name,v\na,1\nb,2\nc,3\n") << HeaderMode::Detect << QStringList{}
        << Rows{{"name", "v"}, {"a", "1"}, {"b", "2"}, {"c", "3"}};
    // Column two has two values against one text and would pass by number. The 2 in the first row
    // prevents it: with a text below, the first row must consist of texts only.
    QTest::newRow("detect: a value in the first row and a text below means no header")
        << QByteArray("time,2\n1,NA\n2,3\n4,5\n") << HeaderMode::Detect << QStringList{}
        << Rows{{"time", "2"}, {"1", "NA"}, {"2", "3"}, {"4", "5"}};
    // The quoted 1 is a text and the 3 a value: a tie in the first column, so no header.
    QTest::newRow("detect: a needlessly quoted number is a text")
        << QByteArray("x,y\n\"1\",2\n3,4\n") << HeaderMode::Detect << QStringList{}
        << Rows{{"x", "y"}, {"1", "2"}, {"3", "4"}};
    // With no row below there is nothing to judge by, and the cells must not vanish into titles.
    QTest::newRow("detect: a lone row is data")
        << QByteArray("x,y\n") << HeaderMode::Detect << QStringList{} << Rows{{"x", "y"}};
    // Quoting speaks: a quoted number in the first row is a title, a needlessly quoted cell below
    // is a label (and so no title row above it), a row quoted throughout over unquoted fields is a
    // header as R and Python's csv module write it. Quotes a cell needs say nothing.
    QTest::newRow("detect: quoted numbers are titles") << QByteArray("\"2019\",\"2020\"\n1,2\n") << HeaderMode::Detect
                                                       << QStringList{"2019", "2020"} << Rows{{"1", "2"}};
    // Unlike the quoted numbers in a first row, this one stands below and so turns its column into
    // labels.
    QTest::newRow("detect: a needlessly quoted cell below marks data")
        << QByteArray("x,y\n\"1\",2\n") << HeaderMode::Detect << QStringList{} << Rows{{"x", "y"}, {"1", "2"}};
    // The formula holds a comma and could not be written without quotes in a comma file, so they
    // do not make it a label.
    QTest::newRow("detect: quotes a formula needs say nothing")
        << QByteArray("x\n\"=pow(A1,2)\"\n") << HeaderMode::Detect << QStringList{"x"} << Rows{{"=pow(A1,2)"}};
    // The column of labels would speak against a header. The first row quoted throughout, over an
    // unquoted 1, decides for it; the writer uses the same sign for its own titles.
    QTest::newRow("detect: header quoted R style over texts")
        << QByteArray("\"name\",\"v\"\n\"a\",1\n") << HeaderMode::Detect << QStringList{"name", "v"}
        << Rows{{"a", "1"}};
    // Without an unquoted field below, the quotes tell nothing about the first row; such a file
    // simply quotes each cell.
    QTest::newRow("detect: quoted throughout is no R style header")
        << QByteArray("\"name\",\"v\"\n\"a\",\"1\"\n") << HeaderMode::Detect << QStringList{}
        << Rows{{"name", "v"}, {"a", "1"}};
    // Titles are not numbers to calculate with, so 1,5 keeps its comma although the semicolon
    // separates.
    QTest::newRow("present: numbers taken as titles verbatim")
        << QByteArray("1,5;2\n3;4\n") << HeaderMode::Present << QStringList{"1,5", "2"} << Rows{{"3", "4"}};
    QTest::newRow("present: header wider than rows")
        << QByteArray("a,b,c\n1,2\n") << HeaderMode::Present << QStringList{"a", "b", "c"} << Rows{{"1", "2"}};
    // The same kind of text as the lone row above: when the caller says there is a header, a table
    // with titles and no rows is a valid result.
    QTest::newRow("present: only a header")
        << QByteArray("a,b\n") << HeaderMode::Present << QStringList{"a", "b"} << Rows{};
    QTest::newRow("absent: text row stays data")
        << QByteArray("x,y\n1,2\n") << HeaderMode::Absent << QStringList{} << Rows{{"x", "y"}, {"1", "2"}};
}

// Only the header mode is set; the separator is still detected from the text.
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
    QCOMPARE(result->header, header);
    QCOMPARE(result->rows.toList(), rows);
}

// One missing value written as instruments, R and hand-edited sheets write it used to turn the
// titles into the first row of data.
void TestDataFile::missingValueKeepsTheHeader_data()
{
    QTest::addColumn<QString>("missing");
    // An empty string would give the row no name in the test's output, hence the name "empty
    // cell".
    for (const char *missing : {"NA", "n/a", "-", "missing", ""})
        QTest::newRow(*missing ? missing : "empty cell") << QString::fromUtf8(missing);
}

void TestDataFile::missingValueKeepsTheHeader()
{
    QFETCH(QString, missing);
    // The marker lands in the second row of column two, which then has three values, 2, 4 and 5,
    // against at most one text: still mostly values.
    const QString text = QStringLiteral("time,signal\n1,2\n2,%1\n3,4\n4,5\n").arg(missing);
    const auto read = dataio::readText(text);
    QVERIFY(read);
    QCOMPARE(read->header, (QStringList{QStringLiteral("time"), QStringLiteral("signal")}));
    // Five rows here would mean that the titles had been counted as data.
    QCOMPARE(read->rows.size(), qsizetype(4));
    // Indices start at 0 and leave the header out: (1, 1) is the cell after "2,". The marker is
    // kept as text and not turned into an empty cell.
    QCOMPARE(read->rows.cell(1, 1), missing);
}

// Text that would have to be guessed at is refused, and the message names the line, counted from 1
// as an editor shows it.
void TestDataFile::refusesBrokenInput_data()
{
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<QString>("error");

    // The open field runs on to the end of the text, but the line to look at is the one with the
    // opening quote.
    QTest::newRow("unterminated quote: line where it opened")
        << QByteArray("1,2\n3,\"abc\n4,5\n") << "line 2: unterminated quoted field";
    QTest::newRow("unterminated quote after a good multi-line cell")
        << QByteArray("\"a\nb\",1\n2,\"x") << "line 3: unterminated quoted field";
    QTest::newRow("unterminated quote decides nothing about the separator")
        << QByteArray("a;b\n1;\"x\n2;3\n") << "line 2: unterminated quoted field";
    // A field that starts with a quote has to end at its closing quote. The clipboard reader is
    // more lenient and keeps such a field as it stands.
    QTest::newRow("text after the closing quote")
        << QByteArray("a,b\n\"x\"y,2\n") << "line 2: unexpected text after the closing quote of a field";
    // UTF-8 with a broken sequence somewhere: a guess at another encoding would only hide it.
    QTest::newRow("UTF-8 with an invalid byte")
        << QByteArray("\xC2\xB5,b\n1,2\n\xFF,3\n") << "line 3: cannot read the file as UTF-8";
    QTest::newRow("UTF-8 sequence cut at the end")
        << QByteArray("\xE2\x82\xAC\n1,2\n\xE2\x82") << "line 3: cannot read the file as UTF-8";
    // The mark states the encoding, so the lone \xB0 is an error here. Without a mark and without
    // a good sequence it would be read as a degree sign.
    QTest::newRow("BOM over bytes that are no UTF-8") << QByteArray("\xEF\xBB\xBF"
                                                                    "1\n\xB0\n")
                                                      << "line 2: cannot read the file as UTF-8";
    // The length is passed because the constructor would otherwise stop at the NUL and test a
    // shorter, valid text.
    QTest::newRow("NUL byte") << QByteArray("1,2\n3\0,4\n", 9)
                              << "line 2: the file holds a NUL character, it is not a text file";
    QTest::newRow("binary: PNG signature") << QByteArray("\x89PNG\r\n\x1A\n\0\0\0\rIHDR", 16)
                                           << "line 3: the file holds a NUL character, it is not a text file";
    // Each character has a zero byte beside it, so without a mark the second byte already stops
    // the reading.
    QTest::newRow("UTF-16 without BOM reads as binary")
        << QByteArray("x\0,\0y\0", 6) << "line 1: the file holds a NUL character, it is not a text file";
    QTest::newRow("UTF-16 cut in a character")
        << QByteArray("\xFF\xFEx\0\n\0y", 7) << "line 2: the file ends in the middle of a UTF-16 character";
    // The bytes 00 D8 are the high surrogate U+D800, which needs a low surrogate after it; here
    // the character 2 follows.
    QTest::newRow("UTF-16 lone surrogate") << QByteArray("\xFF\xFE"
                                                         "1\0\n\0\x00\xD8"
                                                         "2\0",
                                                         10)
                                           << "line 2: cannot read the file as UTF-16";
}

void TestDataFile::refusesBrokenInput()
{
    QFETCH(QByteArray, input);
    QFETCH(QString, error);

    const auto result = dataio::readData(input);
    QVERIFY(!result.ok());
    QCOMPARE(result.error().text(), error);
    // Content, as opposed to File, Limit or Cancelled: the bytes were there, but they do not make
    // a table.
    QCOMPARE(result.error().kind, DataError::Kind::Content);
}

void TestDataFile::decodesEncodings_data()
{
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<Rows>("rows");
    QTest::addColumn<bool>("noted");

    // Encodes with the byte order mark in front, since UTF-16 without one is refused as binary.
    const auto utf16 = [](QStringConverter::Encoding encoding, const QString &text) {
        QStringEncoder encoder(encoding, QStringConverter::Flag::WriteBom);
        // The encoder gives back an object that converts only when it is turned into a byte array,
        // so that has to happen here, while the encoder still exists.
        return QByteArray(encoder(text));
    };
    // U+10437 takes two UTF-16 units; they have to come back as one character and not as two
    // broken ones.
    QTest::newRow("UTF-16LE with BOM") << utf16(QStringConverter::Utf16LE, QStringLiteral("µ;\U00010437\n1;2"))
                                       << Rows{{"µ", "\U00010437"}, {"1", "2"}} << false;
    QTest::newRow("UTF-16BE with BOM") << utf16(QStringConverter::Utf16BE, QStringLiteral("x\ty\r\n1\t2"))
                                       << Rows{{"x", "y"}, {"1", "2"}} << false;
    // Not one good UTF-8 sequence stands in these bytes, so they are read as Windows-1252, where
    // 80 is the euro sign and 93 and 94 are the curved quotes. Those are ordinary characters and
    // do not quote the cell.
    QTest::newRow("Windows-1252: degree, euro, typographic quotes") << QByteArray("T/\xB0"
                                                                                  "C;\x80;\x93"
                                                                                  "a\x94\n")
                                                                    << Rows{{"T/°C", "€", "“a”"}} << true;
    // Both groups have the shape of UTF-8 but are forbidden in it. Taken for good sequences they
    // would make the file broken UTF-8 and refused; counted as single bytes they leave it
    // Windows-1252.
    QTest::newRow("Windows-1252: overlong and surrogate forms are single bytes")
        << QByteArray("\xC0\xAF;\xED\xA0\x80\n") << Rows{{"À¯", "í\u00A0€"}} << true;
}

void TestDataFile::decodesEncodings()
{
    QFETCH(QByteArray, input);
    QFETCH(Rows, rows);
    QFETCH(bool, noted);

    ReadOptions options;
    // Keeps a first row such as x and y over 1 and 2 among the rows, where the expected lists have
    // it.
    options.header = HeaderMode::Absent;
    const auto result = dataio::readData(input, options);
    QVERIFY2(result.ok(), qPrintable(failureText(result)));
    QCOMPARE(result->rows.toList(), rows);
    // The change of encoding is a guess, so the user is told of it; text in a stated or proven
    // encoding comes without a note.
    QCOMPARE(result->note, noted ? QString("The file is not UTF-8; it was read as Windows-1252.") : QString());
}

void TestDataFile::refusesOversizedInput()
{
    ReadOptions options;
    options.max_size = 1024 * 1024;
    // One cell of 1 048 576 digits, exactly the limit, which is still allowed.
    const QByteArray at_limit(options.max_size, '1');
    QVERIFY(dataio::readData(at_limit, options).ok());

    // A single byte more is refused, even when it is only a line break that adds no cell.
    const QByteArray over = at_limit + '\n';
    const QString message = "the file is larger than 1 MiB, the largest size that can be loaded";
    const auto from_bytes = dataio::readData(over, options);
    QVERIFY(!from_bytes.ok());
    QCOMPARE(from_bytes.error().text(), message);

    // The same bytes through the overload that reads from a device: it must come to the same
    // refusal as the one that is handed the bytes.
    QBuffer buffer;
    buffer.setData(over);
    QVERIFY(buffer.open(QIODevice::ReadOnly));
    const auto from_device = dataio::readData(buffer, options);
    QVERIFY(!from_device.ok());
    QCOMPARE(from_device.error().text(), message);
    QCOMPARE(from_device.error().kind, DataError::Kind::Limit);
    // The size concerns the file as a whole, so the error points at no line.
    QVERIFY(!from_device.error().line.has_value());

    QCOMPARE(dataio::max_input_size, qint64(256) * 1024 * 1024);
}

// One row of 40 001 fields over 20 000 short rows, 120 KB of text: a rectangular table of 800
// million cells. The rows are kept as long as they are, and the table they ask for is refused.
void TestDataFile::boundsCellCount()
{
    // 40 000 times "1," and a last 1 make 40 001 fields. With the 20 000 short rows the rectangle
    // is 40 001 x 20 001 = 800 060 001 cells, although the text holds only 60 001.
    QByteArray text = QByteArray("1,").repeated(40'000) + "1\n";
    text += QByteArray("1\n").repeated(20'000);

    // The default limit applies here. It has to count the widest row times the number of rows,
    // since the cells actually present are few.
    const auto refused = dataio::readData(text);
    QVERIFY(!refused.ok());
    QCOMPARE(refused.error().kind, DataError::Kind::Limit);
    QVERIFY2(refused.error().text().startsWith("too many cells: "), qPrintable(refused.error().text()));

    ReadOptions options;
    // Exactly the size of the rectangle: the limit itself is still allowed, and one cell less,
    // tried at the end, is not.
    options.max_cells = qint64(40'001) * 20'001;
    const auto ragged = dataio::readData(text, options);
    QVERIFY2(ragged.ok(), qPrintable(failureText(ragged)));
    QCOMPARE(ragged->rows.size(), 20'001);
    QCOMPARE(ragged->rows.rowLength(0), 40'001);
    QCOMPARE(ragged->rows.rowLength(20'000), 1);
    QCOMPARE(ragged->columnCount(), 40'001);
    QCOMPARE(ragged->rows.cell(5, 7), QStringView()); // beyond a short row: empty

    options.max_cells = qint64(40'001) * 20'001 - 1;
    QVERIFY(!dataio::readData(text, options).ok());
}

void TestDataFile::reportsFilesThatCannotBeOpened()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // A file that does not exist and a folder. Both must be told as File errors with the same
    // opening words; the reason after the colon differs and is not compared.
    for (const QString &path : {dir.filePath("missing.csv"), dir.path()}) {
        const auto result = dataio::readFile(path);
        QVERIFY2(!result.ok(), qPrintable(path));
        QVERIFY(!result.error().line.has_value());
        QCOMPARE(result.error().kind, DataError::Kind::File);
        QVERIFY2(result.error().text().startsWith("cannot open the file: "), qPrintable(result.error().text()));
    }
}

// A file of `size` bytes of rows of long numbers under a header (few cells, so that the test
// stays quick under the sanitizers), with `piece` in a cell of its own that starts at byte `at`,
// after `prefix` (a byte order mark, say).
static QByteArray fileWithPieceAt(const QByteArray &prefix, const QByteArray &piece, qsizetype at, qsizetype size)
{
    QByteArray bytes = prefix + "x,y\n";
    const QByteArray row = QByteArray("0.").append(QByteArray("0123456789").repeated(10)) + ",2.5\n";
    // The row is 107 bytes long, and 2 bytes are kept back for "1,". For at = 1 048 575 without a
    // prefix: (1 048 575 - 4 - 2) / 107 gives 9 799 rows. The division rounds down, so what is
    // left for the padding is never negative, provided that `at` leaves room for the prefix, the
    // header and "1,".
    bytes += row.repeated((at - bytes.size() - 2) / row.size());
    bytes += "1,";
    // Fills the gap up to `at`. In the same example 1 048 499 bytes are written by now, so 76
    // letters follow and the piece starts at byte 1 048 575.
    bytes += QByteArray(at - bytes.size(), 'a');
    bytes += piece + "\n";
    // Whole rows only, so the file may end up to 106 bytes short of `size`.
    if (bytes.size() < size)
        bytes += row.repeated((size - bytes.size()) / row.size());
    return bytes;
}

// Files larger than a read slice are read and decoded slice by slice; they must read exactly as
// their bytes do in one piece: characters cut by a slice's end, byte order marks, and the files
// that are no plain UTF-8 (found past the first slice), which are read again as a whole.
void TestDataFile::largeFileReadsAsItsBytes_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("readable");

    // The cases aim at this byte offset, 1 048 576. They test a cut character only as long as the
    // reader's slices end there, so the two sizes have to change together.
    constexpr qsizetype slice = qsizetype(1) << 20;
    constexpr qsizetype size = slice + slice / 2;
    const QByteArray bom = "\xEF\xBB\xBF";
    // With 1, 2 and 3 bytes before the cut, a character of four bytes is split in each possible
    // way. One of three bytes is split twice and ends exactly at the cut the third time.
    for (const qsizetype before : {1, 2, 3}) {
        const QByteArray tag = QByteArray::number(before) + " bytes before the slice's end";
        QTest::newRow("€ " + tag) << fileWithPieceAt({}, "\xE2\x82\xAC", slice - before, size) << true;
        QTest::newRow("U+10437 " + tag) << fileWithPieceAt({}, "\xF0\x90\x90\xB7", slice - before, size) << true;
        QTest::newRow("byte order mark, µ " + tag) << fileWithPieceAt(bom, "\xC2\xB5", slice - before, size) << true;
        // The bytes of the mark within the text. Whatever reading in one piece makes of them,
        // reading in slices has to make the same.
        QTest::newRow("U+FEFF inside the text " + tag) << fileWithPieceAt({}, bom, slice - before, size) << true;
    }
    // Built from a count and a character, because a literal would end at its NUL and the piece
    // would be empty.
    QTest::newRow("NUL past the first slice") << fileWithPieceAt({}, QByteArray(1, '\0'), slice + 100, size) << false;
    // The first slice is plain ASCII and gives no hint. The lone \xB0 turns up in the second, and
    // then the text before it has to be read as Windows-1252 too.
    QTest::newRow("Windows-1252 past the first slice") << fileWithPieceAt({}, "\xB0", slice + 100, size) << true;
    // The same byte as in the row above, but with a good µ before it: the file is UTF-8 with an
    // error, and so it is refused.
    QTest::newRow("broken UTF-8 past a good sequence")
        << fileWithPieceAt({}, "\xC2\xB5;\xB0", slice + 100, size) << false;
    QTest::newRow("ends inside a sequence, after a good one")
        << fileWithPieceAt({}, "\xC2\xB5", slice / 2, size) + "1,\xE2\x82" << false;
    // Differs from the row above only in having no good sequence: the two bytes at the end are
    // then Windows-1252 characters and the file reads.
    QTest::newRow("ends inside a sequence, the only one")
        << fileWithPieceAt({}, "b", slice / 2, size) + "1,\xE2\x82" << true;
    QStringEncoder utf16(QStringConverter::Utf16LE, QStringConverter::Flag::WriteBom);
    // Two bytes a character make this file about 3 MiB, so it too spans several slices.
    QTest::newRow("UTF-16LE") << QByteArray(utf16(QString::fromUtf8(fileWithPieceAt({}, "\xC2\xB5", slice / 2, size))))
                              << true;
}

void TestDataFile::largeFileReadsAsItsBytes()
{
    QFETCH(QByteArray, bytes);
    QFETCH(bool, readable);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath("large.csv");
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write(bytes), bytes.size());
    file.close();

    // The reading in one piece is the reference; the smaller tests of this class check that it is
    // right.
    const auto whole = dataio::readData(bytes);
    const auto sliced = dataio::readFile(path);
    QCOMPARE(whole.ok(), readable);
    // Compares success as well as the message, since the text is empty on success. It comes before
    // the values are asked for, which a failed result does not have.
    QCOMPARE(failureText(sliced), failureText(whole));
    if (readable) {
        QCOMPARE(sliced.value(), whole.value());
        QCOMPARE(sliced->note, whole->note);
        // Keeps two equal but nearly empty tables from passing: 1.5 MiB at 107 bytes a row is
        // about 14 700 rows.
        QVERIFY(sliced->rows.size() > 10'000);
    }
}

void TestDataFile::roundTripKeepsEveryCell_data()
{
    QTest::addColumn<QChar>("separator");
    QTest::addColumn<DataTable>("table");

    // Cells that reading would change if they were written bare: separators and line breaks within
    // them, blanks at their ends, quotes, a decimal comma, and a last row of empty cells, which
    // could pass for the blank end of a file.
    DataTable awkward;
    awkward.header = {"x [m]", " padded ", "say \"y\""};
    awkward.rows = {{"=A1+B2", "=pow(A1,2)", "=SUM(A1;A2)"},
                    {"a,b", "c;d", "e\tf"},
                    {"two\nlines", "cr\r\nlf", "\"quoted\""},
                    {"", " ", "1,5"},
                    {"µ°C 中文", "1e-3", "-0.25"},
                    {"", "", ""}};
    // Each separator makes other cells the awkward ones: "a,b" needs quotes for the comma, "c;d"
    // for the semicolon. The row names show the character's code, since a tab or a blank would not
    // be seen.
    for (QChar separator : {QChar(u','), QChar(u';'), QChar(u'\t'), QChar(u' ')}) {
        awkward.separator = separator;
        QTest::addRow("awkward cells, separator %d", separator.unicode()) << separator << awkward;
    }

    DataTable one_column;
    // An empty cell in a single column is an empty line, and the reader drops those at the end of
    // a file. The last cell survives only if the writer marks it.
    one_column.rows = {{"1,5"}, {""}, {"a;b"}, {""}};
    for (QChar separator : {QChar(u','), QChar(u'\t')}) {
        one_column.separator = separator;
        QTest::addRow("one column ending in empty cells, separator %d", separator.unicode()) << separator << one_column;
    }

    DataTable ragged;
    // The empty row {} must stay a row without cells, and the blanks in "a b" and "x y z" must not
    // make the reader take the blank for the separator.
    ragged.rows = {{"1", "a b"}, {"2"}, {}, {"3", "4", "x y z"}};
    // (Blank separated text is found only when its rows have the same number of cells.)
    for (QChar separator : {QChar(u','), QChar(u';')}) {
        ragged.separator = separator;
        QTest::addRow("ragged rows with blanks in cells, separator %d", separator.unicode()) << separator << ragged;
    }

    // No titles and no rows: the writer must give a text that reads as nothing, not as a row with
    // an empty cell.
    DataTable empty;
    QTest::newRow("empty table") << QChar(u',') << empty;
}

void TestDataFile::roundTripKeepsEveryCell()
{
    QFETCH(QChar, separator);
    QFETCH(DataTable, table);

    const QByteArray bytes = written(table, {separator});
    ReadOptions options;
    // The mode is told and not detected, so that only the cells and the separator are on trial;
    // the next test covers detected headers.
    options.header = table.header.isEmpty() ? HeaderMode::Absent : HeaderMode::Present;
    const auto detected = dataio::readData(bytes, options);
    QVERIFY2(detected.ok(), qPrintable(failureText(detected)));
    // The separator of a one-column file cannot be told from its text; the cells must survive.
    QCOMPARE(detected->header, table.header);
    QCOMPARE(detected->rows, table.rows);
    if (table.columnCount() > 1)
        QCOMPARE(detected->separator, separator);
}

// A file we write loads back (header detected, as the application loads) to the same header and
// cells, whether the table has a header or only a first row that looks like one.
void TestDataFile::headerChoiceSurvivesDetection_data()
{
    QTest::addColumn<DataTable>("table");
    QTest::addColumn<bool>("survives");

    QTest::newRow("typed title row above numbers and formulas, no header")
        << DataTable{{}, {{"Title", ""}, {"1", "=A2*2"}, {"2", "=A3*2"}}} << true;
    // The cells below are numbers by the reader's rule, so x and y would be taken for titles if
    // the writer did not mark a cell below as text.
    QTest::newRow("title row over nan and inf, no header") << DataTable{{}, {{"x", "y"}, {"nan", "inf"}}} << true;
    QTest::newRow("title row over values and a missing one, no header")
        << DataTable{{}, {{"time", "signal"}, {"1", "2"}, {"2", "NA"}, {"3", "4"}, {"4", "5"}}} << true;
    QTest::newRow("title row and an empty title over a column of values, no header")
        << DataTable{{}, {{"x", ""}, {"1"}, {"2"}, {"3"}, {"4"}, {"5"}}} << true;
    QTest::newRow("header over values and a missing one")
        << DataTable{{"time", "signal"}, {{"1", "2"}, {"2", "NA"}, {"3", "4"}}} << true;
    // Both cells of the first row need quotes of their own. Over an unquoted 1 and 2 that looks
    // like a header quoted throughout, so the rows below have to carry a sign against it.
    QTest::newRow("title row quoted throughout, no header")
        << DataTable{{}, {{"a,b", "c d"}, {"1", "2"}, {"3", "4"}}} << true;
    // Unquoted, 2019 and 2020 would be one more row of numbers. Quotes make them titles.
    QTest::newRow("numbers as titles") << DataTable{{"2019", "2020"}, {{"1", "2"}}} << true;
    // The labels a and b speak against a header, so the titles must be quoted throughout to stay
    // titles.
    QTest::newRow("header over rows with texts") << DataTable{{"name", "value"}, {{"a", "1"}, {"b", "2"}}} << true;
    QTest::newRow("header over a formula that needs quotes")
        << DataTable{{"x [m]"}, {{"=pow(2,3)"}, {"=A1 * 2"}}} << true;
    QTest::newRow("header over empty rows and numbers") << DataTable{{"x"}, {{}, {"1"}}} << true;
    QTest::newRow("plain numbers") << DataTable{{}, {{"1", "2"}, {"3", "4"}}} << true;
    // Cells that need quotes anyway leave nothing to mark: reported, not promised.
    QTest::newRow("title over formulas that all need quotes")
        << DataTable{{}, {{"Title"}, {"=pow(A1,2)"}, {"=pow(A2,2)"}}} << false;
}

void TestDataFile::headerChoiceSurvivesDetection()
{
    QFETCH(DataTable, table);
    QFETCH(bool, survives);

    // The forecast made from the table alone; the application can warn with it before a file is
    // written. It is then held against what reading really does.
    QCOMPARE(dataio::headerSurvivesDetection(table), survives);
    const auto result = dataio::readData(written(table));
    QVERIFY2(result.ok(), qPrintable(failureText(result)));
    // A forecast of failure has to be right as well: the header must be missing where the table
    // had one, or be there where it had none. For "Title" over the formulas this means that the
    // title came back as a header.
    if (survives)
        QCOMPARE(result.value(), table);
    else
        QVERIFY(result->header.isEmpty() == !table.header.isEmpty());
}

void TestDataFile::writesPlainText_data()
{
    QTest::addColumn<DataTable>("table");
    QTest::addColumn<QChar>("separator");
    QTest::addColumn<QByteArray>("bytes");

    QTest::newRow("header, LF") << DataTable{{"x", "y"}, {{"1", "2"}, {"3", "4"}}, u','} << QChar(u',')
                                << QByteArray("x,y\n1,2\n3,4\n");
    // The separator in the options decides, not the one stored in the table, which is a comma
    // here. The short row gets no tab to fill it up.
    QTest::newRow("tab, ragged rows as they are")
        << DataTable{{}, {{"1", "2"}, {"3"}}, u','} << QChar(u'\t') << QByteArray("1\t2\n3\n");
    // Blanks, even inside a cell, and quotes call for quoting. A formula without a comma does not,
    // which matters because needless quotes would mark it as a text.
    QTest::newRow("quoting only where needed")
        << DataTable{{}, {{"plain", " lead", "trail ", "a\"b", "=A1", "a b"}}, u','} << QChar(u',')
        << QByteArray("plain,\" lead\",\"trail \",\"a\"\"b\",=A1,\"a b\"\n");
    // Bare, the text 1,5 would come back as the number 1.5 from a semicolon file.
    QTest::newRow("decimal comma protected in semicolon files")
        << DataTable{{}, {{"1,5", "1.5"}}, u','} << QChar(u';') << QByteArray("\"1,5\";1.5\n");
    // Two blanks in a row would read as one separator and the empty cell would be lost, moving the
    // 2 one column to the left.
    QTest::newRow("blanks: one space, empty cells quoted")
        << DataTable{{}, {{"1", "", "2"}}, u','} << QChar(u' ') << QByteArray("1 \"\" 2\n");
    // The label a below would make the titles data. Quoting them throughout over unquoted cells
    // settles it.
    QTest::newRow("header quoted where the rows would hide it")
        << DataTable{{"2019", "name"}, {{"1", "a"}}, u','} << QChar(u',') << QByteArray("\"2019\",\"name\"\n1,a\n");
    // Unmarked, column s has two values, 2 and 4, against one text, and t and s would become
    // titles. The quotes turn the 2 into a text: now two texts stand against one value, and the
    // first row stays data.
    QTest::newRow("title row of data over mostly values: one column marked from the top")
        << DataTable{{}, {{"t", "s"}, {"1", "2"}, {"2", "NA"}, {"3", "4"}}, u','} << QChar(u',')
        << QByteArray("t,s\n1,\"2\"\n2,NA\n3,4\n");
    QTest::newRow("UTF-8 without BOM") << DataTable{{}, {{"µ"}}, u','} << QChar(u',') << QByteArray("\xC2\xB5\n");
}

void TestDataFile::writesPlainText()
{
    QFETCH(DataTable, table);
    QFETCH(QChar, separator);
    QFETCH(QByteArray, bytes);
    // A refused table would show up here as the text "(refused: ...)" in place of the bytes.
    QCOMPARE(written(table, {separator}), bytes);
}

// What reading would refuse is refused when writing, with the cell named, and the old file stays.
void TestDataFile::refusesCellsTextCannotKeep_data()
{
    QTest::addColumn<DataTable>("table");
    QTest::addColumn<QString>("error");

    // The length 3 carries the NUL into the string. Cells are named as in a spreadsheet, column
    // letter and row from 1: the second cell of the second row is B2.
    QTest::newRow("NUL in a cell") << DataTable{{}, {{"1", "2"}, {"3", QString::fromUtf8("a\0b", 3)}}}
                                   << "cell B2 holds a NUL character, which a text file cannot keep";
    QTest::newRow("lone high surrogate") << DataTable{{}, {{"1"}, {"2"}, {QString(QChar(0xD800))}}}
                                         << "cell A3 holds a broken character (a lone UTF-16 surrogate), which a "
                                            "text file cannot keep";
    // A title has no row number, so the message names its column only.
    QTest::newRow("lone low surrogate in a title")
        << DataTable{{"x", QString(QChar(0xDC00)) + "y"}, {{"1"}}}
        << "the title of column B holds a broken character (a lone UTF-16 surrogate), which a text file cannot keep";
}

void TestDataFile::refusesCellsTextCannotKeep()
{
    QFETCH(DataTable, table);
    QFETCH(QString, error);

    // First in memory, then to a file: both ways must refuse with the same words.
    const auto bytes = dataio::writeData(table);
    QVERIFY(!bytes.ok());
    QCOMPARE(bytes.error().text(), error);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath("kept.csv");
    // An earlier file under the same name shows whether a refused save touches what is there.
    QFile old(path);
    QVERIFY(old.open(QIODevice::WriteOnly));
    old.write("old,file\n");
    old.close();
    const auto saved = dataio::writeFile(path, table);
    QVERIFY(!saved.ok());
    QCOMPARE(saved.error().text(), error);
    QVERIFY(old.open(QIODevice::ReadOnly));
    QCOMPARE(old.readAll(), QByteArray("old,file\n"));
    // The folder lists the old file and nothing beside it.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{"kept.csv"});
}

void TestDataFile::writesAndReadsFiles()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const DataTable table{{"x", "y"}, {{"2", "0.1"}, {"4", "=A1*2"}}, u'\t'};
    const QString path = dir.filePath("data.tsv");
    // The name ends in .tsv, so the tab is chosen from the path, as the table's own separator says
    // too.
    const auto saved = dataio::writeFile(path, table, {dataio::separatorForPath(path)});
    QVERIFY2(saved.ok(), saved ? "" : qPrintable(saved.error().text()));
    // The size reported to the caller must be that of the finished file on disk.
    QCOMPARE(saved->bytes, QFileInfo(path).size());
    QVERIFY(saved->header_survives);

    const auto result = dataio::readFile(path);
    QVERIFY2(result.ok(), qPrintable(failureText(result)));
    QCOMPARE(result.value(), table);
}

void TestDataFile::failedWriteLeavesNoFile()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // The folders on the way do not exist, and saving must report that instead of creating them.
    const QString path = dir.filePath("no/such/dir/data.csv");
    const auto saved = dataio::writeFile(path, DataTable{{}, {{"1"}}, u','});
    QVERIFY(!saved.ok());
    QCOMPARE(saved.error().kind, DataError::Kind::File);
    // Only the opening words are compared; what follows is the reason and may differ between
    // systems.
    QVERIFY(saved.error().text().startsWith("cannot write the file"));
    QVERIFY(!QFile::exists(path));
}

// The clipboard's form, as spreadsheets copy and paste it.
void TestDataFile::clipboardText_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<Rows>("rows");
    // A null string stands for "written exactly as it was read". A text is given where reading
    // accepts a form that writing does not use.
    QTest::addColumn<QString>("written"); // clipboardText(rows), when it differs from text

    QTest::newRow("block without final line break")
        << "=A1*2\tx\n\t=B1" << Rows{{"=A1*2", "x"}, {"", "=B1"}} << QString();
    // The last CRLF ends the row and starts no other. Writing uses LF and puts none at the end, so
    // the text differs from the one read.
    QTest::newRow("a final line break ends the last row") << "=A1\t7\r\n8\t\r\n"
                                                          << Rows{{"=A1", "7"}, {"8", ""}} << "=A1\t7\n8\t";
    // Unlike in a file, empty lines count and blanks are kept: a pasted block must not lose rows.
    QTest::newRow("empty line: a row of one empty cell")
        << "1\n\n  \n2" << Rows{{"1"}, {""}, {"  "}, {"2"}} << QString();
    QTest::newRow("quoted tab and line break")
        << "\"a\tb\"\tc\n\"two\nlines\"" << Rows{{"a\tb", "c"}, {"two\nlines"}} << QString();
    QTest::newRow("quote at the start is quoted, inside it is a character")
        << "\"\"\"q\"\"\"\ta\"b" << Rows{{"\"q\"", "a\"b"}} << QString();
    // In a file this is an error; on the clipboard the quote is simply a character and the tab
    // after abc still separates. Written back, the cell is quoted and its quote doubled, which
    // makes it unambiguous.
    QTest::newRow("quote that never closes is a character")
        << "\"abc\tdef\n1" << Rows{{"\"abc", "def"}, {"1"}} << "\"\"\"abc\"\tdef\n1";
    // The field does not end at its closing quote, so its quotes are taken as characters and
    // nothing is stripped.
    QTest::newRow("text after a closing quote: the field as it stands")
        << "\"ab\"c\td" << Rows{{"\"ab\"c", "d"}} << "\"\"\"ab\"\"c\"\td";
    // Pasted cells are taken as typed: 1,5 keeps its comma although the tab separates, and x and y
    // stay a row.
    QTest::newRow("no decimal comma rewrite, no header")
        << "x\ty\n1,5\t2" << Rows{{"x", "y"}, {"1,5", "2"}} << QString();
}

void TestDataFile::clipboardText()
{
    QFETCH(QString, text);
    QFETCH(Rows, rows);
    QFETCH(QString, written);

    const auto read = dataio::clipboardRows(text);
    QVERIFY(read.ok());
    QCOMPARE(read.value(), rows);
    // Tested for null and not for empty, since null is the sign for "same as text". The fetched
    // variable hides the helper function `written` within this slot.
    QCOMPARE(dataio::clipboardText(rows), written.isNull() ? text : written);
}

void TestDataFile::clipboardRoundTrip()
{
    const Rows awkward{{"\"", "\"\"", "a\tb", "\t"}, {"", "", ""}, {""}, {"\r", "x\r\ny", " "}, {"=A1,B2", "1,5"}};
    // Blocks that end in a row with one empty cell are the hard ones: that row must not be lost as
    // a mere final line break, even when it is the whole block.
    for (const Rows &block : {awkward, awkward + Rows{{""}}, Rows{{""}}}) {
        const auto read = dataio::clipboardRows(dataio::clipboardText(block));
        QVERIFY(read.ok());
        QCOMPARE(read.value(), block);
    }
}

void TestDataFile::reportsProgressAndCancels()
{
    const QByteArray bytes = QByteArray("1.25,2.5\n").repeated(200'000);
    QList<qint64> seen;
    qint64 seen_total = 0;
    ReadOptions options;
    // Returning true lets the reading go on; false, below, cancels it.
    options.progress = [&](qint64 done, qint64 total) {
        seen.append(done);
        seen_total = total;
        return true;
    };
    const auto whole = dataio::readData(bytes, options);
    QVERIFY(whole.ok());
    QCOMPARE(whole->rows.size(), 200'000);
    // The cancelling below needs a third call to happen, so fewer would make that part
    // meaningless.
    QVERIFY2(seen.size() >= 3, qPrintable(QString::number(seen.size())));
    QVERIFY(std::is_sorted(seen.begin(), seen.end()));
    // The counts never go back, checked above, and never pass the total, so a progress bar can
    // show them as they are.
    QVERIFY(seen.back() <= seen_total);
    QVERIFY(seen.back() >= seen_total / 2); // reading the text is the second half of the work

    for (const int calls_before_cancel : {1, 3}) {
        int calls = 0;
        // False on the call with the given number: for 3 the calls answer 1 < 3, 2 < 3 and then 3
        // < 3, which is false.
        options.progress = [&](qint64, qint64) { return ++calls < calls_before_cancel; };
        const auto cancelled = dataio::readData(bytes, options);
        QVERIFY(!cancelled.ok());
        QCOMPARE(cancelled.error().kind, DataError::Kind::Cancelled);
        // The exact count shows that the reader stops at the first false and does not ask again.
        QCOMPARE(calls, calls_before_cancel);
    }
}

void TestDataFile::separatorForPath_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QChar>("separator");
    QTest::newRow("csv") << "/a/data.csv" << QChar(u',');
    QTest::newRow("tsv") << "/a/data.tsv" << QChar(u'\t');
    // The suffix is compared without regard to case.
    QTest::newRow("TXT") << "/a/DATA.TXT" << QChar(u'\t');
    QTest::newRow("dat") << "/a/faithful.dat" << QChar(u'\t');
    // Without a suffix to go by, the comma is the choice.
    QTest::newRow("no suffix") << "/a/data" << QChar(u',');
}

void TestDataFile::separatorForPath()
{
    QFETCH(QString, path);
    QFETCH(QChar, separator);
    QCOMPARE(dataio::separatorForPath(path), separator);
}

// Makes a main with a QCoreApplication only, so the test runs without a display. The moc file is
// included after it because the class with Q_OBJECT is declared in this source file and not in a
// header.
QTEST_GUILESS_MAIN(TestDataFile)
#include "tst_datafile.moc"
