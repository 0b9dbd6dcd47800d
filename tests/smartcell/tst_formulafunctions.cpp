// Formula functions and ranges as the formula cell uses them: results over a real table, the
// error texts of the cells a range names, moving a range with formulaOffset, and recalculation
// when a cell inside a range changes.

#include <smartgrid/clevertablewidget.h>
#include <tamsel/smartcell/clevertablewidgetitem.h>

#include <quenth/quenth.h>

#include <QLoggingCategory>
#include <QTableWidget>
#include <QTest>

namespace {

// A1:A4 hold 1..4, A5 an empty text, A6 no item; B1:B3 hold 10, -20, 30.5 and B4 a word. The
// formula under test goes into D1.
struct Sheet {
    QTableWidget table{8, 4};
    CleverTableWidgetItem *formula = new CleverTableWidgetItem;

    Sheet()
    {
        const char *a[] = {"1", "2", "3", "4", ""};
        for (int row = 0; row < 5; ++row)
            table.setItem(row, 0, new CleverTableWidgetItem(QString::fromLatin1(a[row])));
        const char *b[] = {"10", "-20", "30.5", "abc"};
        for (int row = 0; row < 4; ++row)
            table.setItem(row, 1, new CleverTableWidgetItem(QString::fromLatin1(b[row])));
        table.setItem(0, 3, formula);
    }
};

} // namespace

class TestFormulaFunctions : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void results_data();
    void results();
    void formulaOffsetMovesRanges_data();
    void formulaOffsetMovesRanges();
    void rangeFollowsItsCells();
};

void TestFormulaFunctions::initTestCase()
{
    QLoggingCategory::setFilterRules(QStringLiteral("default.debug=false"));
}

void TestFormulaFunctions::results_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("result");

    auto row = [](const char *text, const char *result) {
        QTest::newRow(text) << QString::fromUtf8(text) << QString::fromUtf8(result);
    };
    // ranges, in any letter case and either direction
    row("=SUM(A1:A4)", "10.0");
    row("=sum(a1:a4)", "10.0");
    row("=Sum(A4:A1)", "10.0");
    row("=SUM(A1:B2)", "-7.0");
    row("=MAX(A1:A4, B1:B3)", "30.5");
    row("=MIN(B3:B1)", "-20.0");
    row("=AVERAGE(A1:A4)", "2.5");
    row("=np.mean(A1:A4)*2", "5.0");
    row("=PRODUCT(A1:A4)", "24.0");
    row("=COUNT(A1:B3)", "6.0");
    row("=SUM(A1:A3, A1, 100)", "107.0");
    row("=SUM(A2:A2)", "2.0");
    // the common functions
    row("=ROUND(B3/3, 2)", "10.17");
    row("=round(2.5)+ROUND(-2.5)", "0.0");
    row("=LN(A1)", "0.0");
    row("=np.power(A2, 10)", "1024.0");
    row("=ABS(B2)+FLOOR(B3)+CEIL(B3)", "81.0");
    row("=max(1, 2)", "2.0");
    row("=HYPOT(A3, A4)", "5.0");
    row("=MOD(B2, A3)", "1.0");
    row("=SIGN(B2)*TRUNC(B3)", "-30.0");
    // every cell of a range is read like a single reference
    row("=SUM(A1:A5)", "#ERR: A5 is not a value");
    row("=COUNT(A1:A6)", "#ERR: A5 is not a value");
    row("=COUNT(A6:A6)", "#ERR: A6 is empty");
    row("=sum(a6:a9)", "#ERR: A6 is empty");
    row("=SUM(B1:B4)", "#ERR: B4 is not a value");
    row("=SUM(C1:D2)", "#ERR: C1 is empty");
    row("=SUM(D2:D1)", "#ERR: D1 is self-referencing");
    // what the parser refuses
    row("=SUM(A1:A1000000)", "#ERR: the range 'A1:A1000000' has 1000000 cells, more than the 10000 a formula may use");
    row("=A1:A3", "#ERR: the range 'A1:A3' must be an argument of min, max, sum, prod, mean or count");
    row("=MAX()", "#ERR: function 'max' takes at least 1 argument");
    row("=ROUND(A1, 0.5)", "#ERR: round to a non-integer number of decimals");
}

void TestFormulaFunctions::results()
{
    QFETCH(QString, text);
    QFETCH(QString, result);
    Sheet sheet;
    sheet.formula->setText(text);
    QCOMPARE(sheet.formula->text(), result);
    QCOMPARE(sheet.formula->data(Qt::DisplayRole).toString(), result);
    QCOMPARE(sheet.formula->formulaResult()->second.has_value(), !result.startsWith(QLatin1String("#ERR: ")));
}

void TestFormulaFunctions::formulaOffsetMovesRanges_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("rows");
    QTest::addColumn<int>("columns");
    QTest::addColumn<QString>("moved");

    auto row = [](const char *name, const char *text, int rows, int columns, const char *moved) {
        QTest::newRow(name) << QString::fromUtf8(text) << rows << columns << QString::fromUtf8(moved);
    };
    row("down one row", "=SUM(A1:A3)", 1, 0, "=SUM(A2:A4)");
    row("lower case", "=sum(a1:a3)", 1, 0, "=sum(A2:A4)");
    row("reversed stays reversed", "=SUM(A3:A1)", 1, 0, "=SUM(A4:A2)");
    row("block", "=SUM(A1:B2)", 1, 1, "=SUM(B2:C3)");
    row("from the bottom-left corner", "=MAX(A2:B1)", 0, 1, "=MAX(B2:C1)");
    row("range and a single reference", "=SUM(A1:A3)+A1", 2, 0, "=SUM(A3:A5)+A3");
    row("corners of mixed case", "=SUM(a1:A3)", 1, 0, "=SUM(A2:A4)");
    row("more digits", "=SUM(A9:A10)", 1, 0, "=SUM(A10:A11)");
    row("past Z", "=SUM(Z1:AB1)", 0, 1, "=SUM(AA1:AC1)");
    row("spaces kept", "=sum( A1 : A3 )", 1, 0, "=sum( A2 : A4 )");
    // as for single references, a corner that cannot move stays
    row("top corner at the edge", "=SUM(A1:A3)", -1, 0, "=SUM(A1:A2)");
}

void TestFormulaFunctions::formulaOffsetMovesRanges()
{
    QFETCH(QString, text);
    QFETCH(int, rows);
    QFETCH(int, columns);
    QFETCH(QString, moved);
    CleverTableWidgetItem cell;
    cell.setText(text);
    QCOMPARE(cell.formulaOffset(rows, columns), std::optional<QString>(moved));
}

// The table's recalculation follows the cells that the formula names, and a range names all of
// them, the cells between its corners included.
void TestFormulaFunctions::rangeFollowsItsCells()
{
    CleverTableWidget table;
    table.setCells({{QStringLiteral("1"), QStringLiteral("=SUM(A1:A3)")},
                    {QStringLiteral("2"), QStringLiteral("=MAX(A3:A1)")},
                    {QStringLiteral("3")}});
    QCOMPARE(table.formulaItem(0, 1)->text(), QStringLiteral("6.0"));
    table.setCellText(1, 0, QStringLiteral("20"));
    QCOMPARE(table.formulaItem(0, 1)->text(), QStringLiteral("24.0"));
    QCOMPARE(table.formulaItem(1, 1)->text(), QStringLiteral("20.0"));
    table.setCellText(1, 0, QStringLiteral("x"));
    QCOMPARE(table.formulaItem(0, 1)->text(), QStringLiteral("#ERR: A2 is not a value"));
}

QTEST_MAIN(TestFormulaFunctions)
#include "tst_formulafunctions.moc"
