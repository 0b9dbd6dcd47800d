// The data set builder: which rows become points, which are skipped and why, σ, and the names
// the data set carries. No QApplication: the builder must work on a plain thread.
#include <dataio/datafile.h>
#include <dataio/dataset.h>

#include <QTest>

using dataio::CellValue;
using dataio::SkipReason;

Q_DECLARE_METATYPE(dataio::SkipReason)
Q_DECLARE_METATYPE(dataio::ColumnChoice)

namespace {

// A small sheet written as texts: "=5" is a formula whose value is 5, "=!" a formula that
// failed, "" an empty position, anything else a plain cell holding that text.
CellValue cellFromSketch(const QString &sketch)
{
    CellValue cell;
    if (sketch.isEmpty())
        return cell;
    if (sketch == QLatin1String("=!")) {
        cell.kind = CellValue::Kind::Formula;
        cell.text = QStringLiteral("#ERR: division by zero");
        return cell;
    }
    if (sketch.startsWith(u'=')) {
        cell.kind = CellValue::Kind::Formula;
        cell.value = sketch.mid(1).toDouble();
        cell.text = sketch.mid(1);
        return cell;
    }
    cell.kind = CellValue::Kind::Plain;
    cell.text = sketch;
    return cell;
}

struct Sheet {
    QList<QStringList> rows;
    dataio::CellReader reader() const
    {
        return [this](qsizetype row, int column) {
            const QStringList &line = rows.at(row);
            return column < line.size() ? cellFromSketch(line.at(column)) : CellValue();
        };
    }
};

// "row:column:reason" for each skipped row, to compare whole lists at once.
QStringList skipList(const dataio::DataSet &data)
{
    QStringList list;
    for (const dataio::SkippedRow &skip : data.skipped)
        list.append(QStringLiteral("%1:%2:%3").arg(skip.row).arg(skip.column).arg(int(skip.reason)));
    return list;
}

QString skip(int row, int column, SkipReason reason)
{
    return QStringLiteral("%1:%2:%3").arg(row).arg(column).arg(int(reason));
}

} // namespace

class TestDataSet : public QObject {
    Q_OBJECT
private slots:
    void rowsAndSkips_data();
    void rowsAndSkips();
    void sigmaColumn_data();
    void sigmaColumn();
    void namesAndSource();
    void fileTableFollowsTheSameRules();
    void fileTableReadsAsItsCells_data();
    void fileTableReadsAsItsCells();
    void longSkipListIsCappedButCounted();
    void snapshotKeepsTheCellsAsTheyWere();
};

void TestDataSet::rowsAndSkips_data()
{
    QTest::addColumn<QList<QStringList>>("rows");
    QTest::addColumn<std::vector<double>>("x");
    QTest::addColumn<std::vector<double>>("y");
    QTest::addColumn<std::vector<qsizetype>>("pointRows");
    QTest::addColumn<QStringList>("skips");

    using L = QStringList;
    const auto s = [](const char *text) { return QString::fromUtf8(text); };
    QTest::newRow("plain numbers, blanks around, formula values")
        << QList<L>{{s(" 1 "), s("2")}, {s("=3"), s("1e1")}, {s("-0.5"), s("=-2")}} << std::vector<double>{1, 3, -0.5}
        << std::vector<double>{2, 10, -2} << std::vector<qsizetype>{0, 1, 2} << L{};
    QTest::newRow("every kind of unusable cell, first cell at fault named")
        << QList<L>{{s("1"), s("1")},  {s("abc"), s("2")}, {s("2"), s("")}, {s("inf"), s("nan")},
                    {s("=!"), s("x")}, {s("nan"), s("1")}, {s("3"), s("3")}}
        << std::vector<double>{1, 3} << std::vector<double>{1, 3} << std::vector<qsizetype>{0, 6}
        << L{skip(1, 0, SkipReason::NotANumber), skip(2, 1, SkipReason::Empty), skip(3, 0, SkipReason::NotFinite),
             skip(4, 0, SkipReason::FailedFormula), skip(5, 0, SkipReason::NotFinite)};
    // A blank row among the data is a gap the user should hear of; blank rows after the data are
    // the table's room to type in.
    QTest::newRow("blank row inside the data, blank rows after it")
        << QList<L>{{s("1"), s("2")}, {s(" "), s("")}, {s("3"), s("4")}, {s(""), s("  ")}, {}, {s(""), s("")}}
        << std::vector<double>{1, 3} << std::vector<double>{2, 4} << std::vector<qsizetype>{0, 2}
        << L{skip(1, 0, SkipReason::Empty)};
    QTest::newRow("a failed formula is data, not a blank")
        << QList<L>{{s("1"), s("2")}, {s("=!"), s("")}} << std::vector<double>{1} << std::vector<double>{2}
        << std::vector<qsizetype>{0} << L{skip(1, 0, SkipReason::FailedFormula)};
    QTest::newRow("nothing but blanks") << QList<L>{{s(""), s(" ")}, {}} << std::vector<double>{}
                                        << std::vector<double>{} << std::vector<qsizetype>{} << L{};
}

void TestDataSet::rowsAndSkips()
{
    QFETCH(QList<QStringList>, rows);
    QFETCH(std::vector<double>, x);
    QFETCH(std::vector<double>, y);
    QFETCH(std::vector<qsizetype>, pointRows);
    QFETCH(QStringList, skips);

    const Sheet sheet{rows};
    const dataio::DataSet data = dataio::buildDataSet(sheet.reader(), rows.size(), {});
    QCOMPARE(data.x, x);
    QCOMPARE(data.y, y);
    QCOMPARE(data.rows, pointRows);
    QVERIFY(data.sigma.empty());
    QCOMPARE(skipList(data), skips);
    QCOMPARE(data.skipped_count, skips.size());
    qsizetype byReason = 0;
    for (qsizetype count : data.skipped_by_reason)
        byReason += count;
    QCOMPARE(byReason, data.skipped_count);
}

void TestDataSet::sigmaColumn_data()
{
    QTest::addColumn<QString>("sigma"); // the σ cell of the second of three rows
    QTest::addColumn<bool>("kept");
    QTest::addColumn<int>("reason"); // when not kept

    QTest::newRow("positive") << QStringLiteral("0.25") << true << -1;
    QTest::newRow("positive formula") << QStringLiteral("=0.25") << true << -1;
    QTest::newRow("zero") << QStringLiteral("0") << false << int(SkipReason::SigmaNotPositive);
    QTest::newRow("negative zero") << QStringLiteral("-0.0") << false << int(SkipReason::SigmaNotPositive);
    QTest::newRow("negative") << QStringLiteral("-1") << false << int(SkipReason::SigmaNotPositive);
    QTest::newRow("empty") << QString() << false << int(SkipReason::Empty);
    QTest::newRow("text") << QStringLiteral("n/a") << false << int(SkipReason::NotANumber);
}

void TestDataSet::sigmaColumn()
{
    QFETCH(QString, sigma);
    QFETCH(bool, kept);
    QFETCH(int, reason);

    const Sheet sheet{{{QStringLiteral("1"), QStringLiteral("10"), QStringLiteral("0.5")},
                       {QStringLiteral("2"), QStringLiteral("20"), sigma},
                       {QStringLiteral("3"), QStringLiteral("30"), QStringLiteral("1.5")}}};
    dataio::DataSetRecipe recipe;
    recipe.columns.sigma = 2;
    recipe.columns.sigma_mode = dataio::SigmaMode::Relative;
    const dataio::DataSet data = dataio::buildDataSet(sheet.reader(), 3, recipe);
    QVERIFY(data.hasSigma());
    QCOMPARE(data.sigma_mode, dataio::SigmaMode::Relative);
    QCOMPARE(data.sigma.size(), data.x.size());
    if (kept) {
        QCOMPARE(data.size(), 3);
        QCOMPARE(data.sigma, (std::vector<double>{0.5, 0.25, 1.5}));
        QVERIFY(data.sigmaProblem().isEmpty());
        return;
    }
    QCOMPARE(data.size(), 2);
    QCOMPARE(data.sigma, (std::vector<double>{0.5, 1.5}));
    QCOMPARE(skipList(data), QStringList{skip(1, 2, SkipReason(reason))});
    // A weighted fit must not drop a bad σ silently: the problem names the row and the value.
    if (SkipReason(reason) == SkipReason::SigmaNotPositive) {
        const QString problem = data.sigmaProblem();
        QVERIFY2(problem.contains(QLatin1String("row 2")), qPrintable(problem));
        QVERIFY2(problem.contains(sigma), qPrintable(problem));
    } else {
        QVERIFY(data.sigmaProblem().isEmpty());
    }
}

void TestDataSet::namesAndSource()
{
    const Sheet sheet{{{QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3"), QStringLiteral("4")}}};
    dataio::DataSetRecipe recipe;
    recipe.columns = {3, 1, 0, dataio::SigmaMode::Absolute};
    recipe.header = {QStringLiteral(" CRIM"), QString(), QStringLiteral("RM")}; // none for column D
    recipe.source_file = QStringLiteral("/data/housing.csv");
    const dataio::DataSet data = dataio::buildDataSet(sheet.reader(), 1, recipe);
    QCOMPARE(data.x_column.index, 3);
    QCOMPARE(data.x_column.name(), QStringLiteral("D"));
    QCOMPARE(data.y_column.name(), QStringLiteral("B"));
    QCOMPARE(data.sigma_column->name(), QStringLiteral("CRIM"));
    QCOMPARE(data.source_file, recipe.source_file);
    QCOMPARE(data.x, std::vector<double>{4});
    QCOMPARE(data.sigma, std::vector<double>{1});

    QCOMPARE(dataio::columnLetters(0), QStringLiteral("A"));
    QCOMPARE(dataio::columnLetters(25), QStringLiteral("Z"));
    QCOMPARE(dataio::columnLetters(26), QStringLiteral("AA"));
    QCOMPARE(dataio::columnLetters(701), QStringLiteral("ZZ"));
    QCOMPARE(dataio::columnLetters(702), QStringLiteral("AAA"));
}

// A file read by dataio gives the same points as the same cells in a table; its formulas have
// no value until a sheet evaluates them, and say so.
void TestDataSet::fileTableFollowsTheSameRules()
{
    dataio::ReadOptions options;
    options.header = dataio::HeaderMode::Present;
    const dataio::ReadResult read = dataio::readData("x,y\n1,2\n2,abc\n=A1*2,4\n\n3, 6 \n,\n,\n", options);
    QVERIFY(read.ok());
    const dataio::DataSet data = dataio::buildDataSet(read.value(), {});
    QCOMPARE(data.x, (std::vector<double>{1, 3}));
    QCOMPARE(data.y, (std::vector<double>{2, 6}));
    QCOMPARE(data.rows, (std::vector<qsizetype>{0, 4}));
    QCOMPARE(data.x_column.name(), QStringLiteral("x"));
    QCOMPARE(skipList(data),
             (QStringList{skip(1, 1, SkipReason::NotANumber), skip(2, 0, SkipReason::FailedFormula),
                          skip(3, 0, SkipReason::Empty)}));
    const QStringList lines = data.skippedLines();
    QCOMPARE(lines.size(), 3);
    QCOMPARE(lines.at(0), QStringLiteral("row 2: column B is not a number: \"abc\""));
}

// The builder reads a file's table as views of its cells; through cellsOf, one text object per
// cell, it must see exactly the same: ragged rows, blanks, formulas, σ, choices outside the rows.
void TestDataSet::fileTableReadsAsItsCells_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<dataio::ColumnChoice>("columns");

    const QString text = QStringLiteral("t,v,s\n1,2,0.5\n2, abc ,1\n=A1*2,4,2\n\n3, 6 ,0\n4,5\n5,=B2,-1\n"
                                        " ,,\n6,7,8,9\n,\n");
    QTest::newRow("x, y") << text << dataio::ColumnChoice{0, 1, std::nullopt, dataio::SigmaMode::Absolute};
    QTest::newRow("with σ") << text << dataio::ColumnChoice{0, 1, 2, dataio::SigmaMode::Relative};
    QTest::newRow("y = x, σ beyond most rows") << text << dataio::ColumnChoice{1, 1, 3, dataio::SigmaMode::Absolute};
    QTest::newRow("a column left of the table") << text << dataio::ColumnChoice{-1, 1, 2, dataio::SigmaMode::Absolute};
}

void TestDataSet::fileTableReadsAsItsCells()
{
    QFETCH(QString, text);
    QFETCH(dataio::ColumnChoice, columns);
    dataio::ReadOptions options;
    options.header = dataio::HeaderMode::Present;
    const dataio::ReadResult read = dataio::readText(text, options);
    QVERIFY(read.ok());
    dataio::DataSetRecipe recipe;
    recipe.columns = columns;
    recipe.source_file = QStringLiteral("data.csv");
    const dataio::DataSet direct = dataio::buildDataSet(read.value(), recipe);
    recipe.header = read->header;
    QCOMPARE(direct, dataio::buildDataSet(dataio::cellsOf(read.value()), read->rows.size(), recipe));
    QVERIFY(direct.skipped_count > 0);
}

void TestDataSet::longSkipListIsCappedButCounted()
{
    const qsizetype rows = dataio::DataSet::max_listed_skips + 500;
    const dataio::CellReader reader = [](qsizetype row, int column) {
        CellValue cell;
        cell.kind = CellValue::Kind::Plain;
        cell.text = column == 0 || row % 2 == 0 ? QStringLiteral("1") : QStringLiteral("-");
        return cell;
    };
    const dataio::DataSet data = dataio::buildDataSet(reader, rows, {});
    QCOMPARE(data.size(), rows / 2);
    QCOMPARE(data.skipped_count, rows / 2);
    QCOMPARE(qsizetype(data.skipped.size()), std::min(rows / 2, dataio::DataSet::max_listed_skips));
    QCOMPARE(data.skippedFor(SkipReason::NotANumber), rows / 2);
    QCOMPARE(data.skipped.back().row, 2 * qsizetype(data.skipped.size()) - 1);
}

// What a fit works on is fixed when it is asked for: changes of the table after the snapshot
// (an edit, an undo, removed rows) do not reach the data set built from it.
void TestDataSet::snapshotKeepsTheCellsAsTheyWere()
{
    Sheet sheet{{{QStringLiteral("1"), QStringLiteral("x"), QStringLiteral("10"), QStringLiteral("0.5")},
                 {QStringLiteral("2"), QStringLiteral("x"), QStringLiteral("=20"), QStringLiteral("1")},
                 {QStringLiteral("3"), QStringLiteral("x"), QStringLiteral("abc"), QStringLiteral("2")}}};
    dataio::DataSetRecipe recipe;
    recipe.columns = {0, 2, 3, dataio::SigmaMode::Absolute};
    recipe.header = {QStringLiteral("t"), QString(), QStringLiteral("v")};
    const dataio::DataSet direct = dataio::buildDataSet(sheet.reader(), 3, recipe);
    const dataio::CellSnapshot snapshot(sheet.reader(), 3, recipe);
    sheet.rows[0][2] = QStringLiteral("99");
    sheet.rows.removeLast();
    QCOMPARE(snapshot.rowCount(), 3);
    QCOMPARE(snapshot.build(), direct);
    QCOMPARE(direct.size(), 2);

    // The same column twice (X = Y) is copied once and read twice.
    recipe.columns = {2, 2, std::nullopt, dataio::SigmaMode::Absolute};
    const dataio::CellSnapshot same(sheet.reader(), 2, recipe);
    QCOMPARE(same.build().y, (std::vector<double>{99, 20}));
}

QTEST_APPLESS_MAIN(TestDataSet)
#include "tst_dataset.moc"
