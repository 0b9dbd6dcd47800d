// Oversized and extreme input ends in a clear outcome: an error text, no result, or a reference
// left unchanged; never a crash, a wrong value or a different cell. A hang shows as the CTest
// timeout of this suite.

#include "checks.h"
#include "oracles.h"

#include <quenth/quenth.h>
#include <tamsel/smartcell/clevertablewidgetitem.h>

#include <QTableWidget>
#include <QTest>

#include <algorithm>
#include <climits>
#include <cmath>
#include <limits>
#include <memory>
#include <optional>

using CellIndex = CleverTableWidgetItem::CellIndex;
using OptionalIndex = std::optional<CellIndex>;
// Lets a test column hold an optional index; an empty one stands for a label that must be refused.
Q_DECLARE_METATYPE(OptionalIndex)

namespace {

constexpr int deep = 100000;
// Marks rows that must end in an error. NaN is not equal to itself, so the tests ask std::isnan
// instead of comparing.
constexpr double mustFail = std::numeric_limits<double>::quiet_NaN();

QString repeated(const char *piece, int count)
{
    return QString::fromLatin1(piece).repeated(count);
}

// A 3 x 3 table: A1 = 2, B1 = 3, C1 = 7, the rest empty formula cells; the cell under test at C3.
class Fixture {
public:
    // The table owns the items given to setItem(). The cell under test is placed in the table
    // before a test sets its text, so its formula can find the other cells.
    Fixture() : table(3, 3)
    {
        const char *const texts[] = {"2", "3", "7"};
        for (int col = 0; col < 3; ++col) {
            auto *item = new CleverTableWidgetItem(QString::fromLatin1(texts[col]));
            table.setItem(0, col, item);
        }
        cell = new CleverTableWidgetItem;
        table.setItem(2, 2, cell);
    }
    QTableWidget table;
    // Owned by the table, so it is valid only as long as the fixture lives.
    CleverTableWidgetItem *cell = nullptr;
};

} // namespace

// The formula tests build a new Fixture for each row, set the text of its cell and read the
// outcome from the cell. verifyOutcome() judges the value and text for nesting and huge formulas;
// labels and offsets are compared directly.
class HardeningLimits : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { hardening::silenceDebugOutput(); }

    void deepNesting_data()
    {
        QTest::addColumn<QString>("expression");
        QTest::addColumn<double>("expected"); // NaN: must fail
        QTest::newRow("parentheses") << repeated("(", deep) + QStringLiteral("1") + repeated(")", deep) << mustFail;
        QTest::newRow("unclosed parentheses") << repeated("(", deep) << mustFail;
        QTest::newRow("unary minus") << repeated("-", deep) + QStringLiteral("1") << mustFail;
        QTest::newRow("unary plus") << repeated("+", deep) + QStringLiteral("1") << mustFail;
        QTest::newRow("powers") << repeated("2^", deep) + QStringLiteral("1") << mustFail;
        QTest::newRow("calls") << repeated("sin(", deep) + QStringLiteral("0") + repeated(")", deep) << mustFail;
        QTest::newRow("references") << repeated("(A1*", deep) + QStringLiteral("1") + repeated(")", deep) << mustFail;
        // Within the stated depth nesting still works.
        QTest::newRow("half the limit") << repeated("(", quenth::max_depth / 2) + QStringLiteral("1")
                + repeated(")", quenth::max_depth / 2)
                                        << 1.0;
    }
    // The expression is evaluated directly first, then as a cell formula, so both ways in have to
    // cope with the depth.
    void deepNesting()
    {
        QFETCH(QString, expression);
        QFETCH(double, expected);
        // A capital A marks an expression with cell references, which can only be evaluated in a
        // table; the lower-case "sin" does not match. For the others only success or failure is
        // checked here, the value below through the cell.
        if (!expression.contains(QLatin1Char('A'))) {
            const auto direct = quenth::evaluate(expression);
            QCOMPARE(direct.ok(), !std::isnan(expected));
            if (!direct)
                QVERIFY(!direct.error().message.isEmpty());
        }
        Fixture f;
        f.cell->setText(QLatin1Char('=') + expression);
        verifyOutcome(*f.cell, expected);
    }

    void hugeFormula_data()
    {
        QTest::addColumn<QString>("formula");
        QTest::addColumn<double>("expected"); // NaN: must fail
        constexpr int terms = 250000; // about 1 MB of formula text
        // 500000 repeats of "1+" and a final 1 make 1000001 characters with the value 500001.
        QTest::newRow("sum of numbers") << QLatin1Char('=') + repeated("1+", 2 * terms) + QStringLiteral("1")
                                        << double(2 * terms + 1);
        // Each repeat adds 2 + 3, so 125000 repeats and C1 = 7 give 625007.
        QTest::newRow("sum of references")
            << QLatin1Char('=') + repeated("A1+B1+", terms / 2) + QStringLiteral("C1") << double(terms / 2 * 5 + 7);
        QTest::newRow("blanks") << QLatin1Char('=') + repeated(" ", 1 << 20) + QStringLiteral("C1")
                + repeated(" ", 1 << 20)
                                << 7.0;
        QTest::newRow("one long name") << QLatin1Char('=') + repeated("A", 1 << 20) << mustFail;
        // More than a million nines is far beyond the largest double, about 1.8e308, so this must
        // be an error and not infinity.
        QTest::newRow("one long number") << QLatin1Char('=') + repeated("9", 1 << 20) << mustFail;
        QTest::newRow("many distinct references") << [] {
            QString text = QStringLiteral("=C1");
            for (int row = 1; row <= 100000; ++row)
                text += QStringLiteral("+A%1").arg(row);
            return text;
        }() << mustFail; // A4 is empty
    }
    void hugeFormula()
    {
        QFETCH(QString, formula);
        QFETCH(double, expected);
        Fixture f;
        f.cell->setText(formula);
        verifyOutcome(*f.cell, expected);
        // The text as entered must survive whole, also when the formula ended in an error.
        QCOMPARE(f.cell->rawText(), formula);
    }

    void longLabels_data()
    {
        QTest::addColumn<QString>("label");
        QTest::addColumn<OptionalIndex>("expected");
        // The column is widened to 64 bits before 1 is added, as INT_MAX + 1 would overflow an
        // int.
        const QString colIntMax = *hardening::labelOf(0, INT_MAX);
        const QString colPastIntMax = *hardening::labelOf(0, qint64(INT_MAX) + 1);
        QTest::newRow("10000-digit row") << QLatin1Char('A') + repeated("1", 10000) << OptionalIndex();
        // Length alone is no reason to refuse a label: 9999 zeros and a 1 still mean row 1, index
        // 0. The next row does the same with the digits U+0660 and U+0661.
        QTest::newRow("10000-digit row 1")
            << QLatin1Char('A') + repeated("0", 9999) + QLatin1Char('1') << OptionalIndex(CellIndex(0, 0));
        QTest::newRow("10000 arabic-indic digits")
            << QLatin1Char('A') + QString(9999, QChar(0x0660)) + QChar(0x0661) << OptionalIndex(CellIndex(0, 0));
        QTest::newRow("10000 letters") << repeated("A", 10000) + QLatin1Char('1') << OptionalIndex();
        // Labels count rows from 1 and indexes from 0, so row 2147483648 is index INT_MAX, the
        // last one allowed. CellIndex takes the row first: column B is 1.
        QTest::newRow("largest row") << QStringLiteral("B2147483648") << OptionalIndex(CellIndex(INT_MAX, 1));
        QTest::newRow("row past the range") << QStringLiteral("B2147483649") << OptionalIndex();
        // 4294967297 is 2^32 + 1 and 18446744073709551617 is 2^64 + 1. Arithmetic that wrapped
        // would turn both into row 1 and silently read A1.
        QTest::newRow("row wrapping 32 bits to 1") << QStringLiteral("A4294967297") << OptionalIndex();
        QTest::newRow("row wrapping 64 bits to 1") << QStringLiteral("A18446744073709551617") << OptionalIndex();
        QTest::newRow("largest column") << colIntMax << OptionalIndex(CellIndex(0, INT_MAX));
        QTest::newRow("column past the range") << colPastIntMax << OptionalIndex();
        // Fourteen Zs stand for a column number of about 6.7e19, above 2^64 (about 1.8e19);
        // thirteen would still fit in 64 bits.
        QTest::newRow("column wrapping 64 bits") << repeated("Z", 14) + QLatin1Char('1') << OptionalIndex();
    }
    void longLabels()
    {
        QFETCH(QString, label);
        QFETCH(OptionalIndex, expected);
        const CleverTableWidgetItem item;
        QCOMPARE(item.label2index(label), expected);
        // In a formula the label names that cell or is refused as invalid, never another cell.
        // (Formula names are ASCII: other digits end at the parser.)
        if (std::any_of(label.cbegin(), label.cend(), [](QChar c) { return c.unicode() > 127; }))
            return;
        Fixture f;
        f.cell->setText(QLatin1Char('=') + label);
        // There are three outcomes: a refused label is named as invalid, A1 shows its value 2, and
        // a valid label outside the 3 x 3 table, such as B2147483648, is reported as empty.
        if (!expected)
            QCOMPARE(f.cell->text(), QStringLiteral("#ERR: ") + label + QStringLiteral(" is invalid"));
        else if (*expected == CellIndex(0, 0))
            QCOMPARE(f.cell->text(), QStringLiteral("2.0"));
        else
            QCOMPARE(f.cell->text(), QStringLiteral("#ERR: ") + label + QStringLiteral(" is empty"));
    }

    // Each reference is moved on its own: one that would leave the range keeps its old label while
    // the others in the same formula still move.
    void extremeOffsets_data()
    {
        QTest::addColumn<QString>("formula");
        QTest::addColumn<int>("row");
        QTest::addColumn<int>("col");
        QTest::addColumn<QString>("expected"); // references that would leave the range stay unchanged
        const QString corner = *hardening::labelOf(INT_MAX, INT_MAX);
        // The label ends in the row digit 1; cutting it off leaves the letters of the last column.
        const QString lastColumn = hardening::labelOf(0, INT_MAX)->chopped(1);
        // A1 has index (0, 0) and lands exactly on the last row and column. B2 would end one past
        // both, so it stays.
        QTest::newRow("max, max") << QStringLiteral("=A1+B2") << INT_MAX << INT_MAX
                                  << QStringLiteral("=") + corner + QStringLiteral("+B2");
        QTest::newRow("min rows") << QStringLiteral("=A1+B2") << INT_MIN << 0 << QStringLiteral("=A1+B2");
        QTest::newRow("min columns") << QStringLiteral("=A1+B2") << 0 << INT_MIN << QStringLiteral("=A1+B2");
        QTest::newRow("min, min") << QStringLiteral("=A1+B2") << INT_MIN << INT_MIN << QStringLiteral("=A1+B2");
        QTest::newRow("max rows") << QStringLiteral("=A1*2") << INT_MAX << 0 << QStringLiteral("=A2147483648*2");
        QTest::newRow("past the last row")
            << QStringLiteral("=A2147483648+B1") << 1 << 0 << QStringLiteral("=A2147483648+B2");
        // The last row has index 2147483647; adding INT_MIN gives -1, so the reference stays. In
        // the next row -INT_MAX gives exactly 0, which is A1.
        QTest::newRow("last row to -1") << QStringLiteral("=A2147483648") << INT_MIN << 0
                                        << QStringLiteral("=A2147483648");
        QTest::newRow("last row to 0") << QStringLiteral("=A2147483648") << -INT_MAX << 0 << QStringLiteral("=A1");
        QTest::newRow("past the last column") << QLatin1Char('=') + lastColumn + QStringLiteral("1+A1") << 0 << 1
                                              << QLatin1Char('=') + lastColumn + QStringLiteral("1+B1");
        // This row number is beyond the range from the start, so the label is carried over as it
        // is while A1 moves to A2.
        QTest::newRow("far beyond the last row")
            << QStringLiteral("=A99999999999+A1") << 1 << 0 << QStringLiteral("=A99999999999+A2");
    }
    void extremeOffsets()
    {
        QFETCH(QString, formula);
        QFETCH(int, row);
        QFETCH(int, col);
        QFETCH(QString, expected);
        Fixture f;
        f.cell->setText(formula);
        // References can be moved even if the formula has no value: =A2147483648 names an empty
        // cell and must still have its args.
        QVERIFY(f.cell->args);
        const auto moved = f.cell->formulaOffset(row, col);
        QVERIFY(moved);
        QCOMPARE(*moved, expected);
        // formulaOffset() returns the moved text and must leave the cell's own formula alone.
        QCOMPARE(f.cell->rawText(), formula);
    }

private:
    // Not a slot, so Qt Test does not run it as a test. A failure here returns only from this
    // helper, and the calling test goes on with its next line.
    static void verifyOutcome(const CleverTableWidgetItem &cell, double expected)
    {
        QVERIFY(cell.is_formula);
        QVERIFY(cell.result);
        if (std::isnan(expected)) {
            // Only the first 100 characters go into the failure message, as the text can be very
            // long.
            QVERIFY2(!cell.value, qPrintable(cell.result->left(100)));
            QVERIFY2(cell.result->startsWith(QStringLiteral("#ERR: ")), qPrintable(cell.result->left(100)));
        } else {
            QVERIFY2(cell.value, qPrintable(cell.result->left(100)));
            // QCOMPARE on doubles allows a relative difference of about 1e-12; the comparison of
            // the displayed text that follows is stricter.
            QCOMPARE(*cell.value, expected);
            QCOMPARE(*cell.result, quenth::shortest_number_text(expected));
        }
    }
};

// Table widgets need a full QApplication, which this macro creates.
QTEST_MAIN(HardeningLimits)
#include "tst_hardening_limits.moc"
