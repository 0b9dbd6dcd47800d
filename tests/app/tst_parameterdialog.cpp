// The parameter table of a custom model: one row per parameter of the expression, every bad cell
// or contradiction named with its parameter before anything reaches the fit, and the library's
// estimated starts filled in where the user has not fixed a value.
#include "parameterdialog.h"

#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>

#include <limits>

using tamsel::app::ParameterRow;
using Rows = std::vector<ParameterRow>;

// Checks the dialog from the bottom up. First the free functions that pull parameters out of an
// expression and look for contradictions between rows, then the widget built on rows of the same
// type. The dialog tests find its table, buttons and label by object name, type into cells as a
// user would and read the outcome back through rows(). Columns 1 to 4 of the table hold start,
// lower bound, upper bound and the fixed check box.
class TestParameterDialog : public QObject {
    Q_OBJECT
private slots:
    void parametersOfTheExpression();
    void contradictionsAreNamed_data();
    void contradictionsAreNamed();
    void tableReadsWhatWasTyped();
    void estimatedStartsSpareFixedValues();
};

void TestParameterDialog::parametersOfTheExpression()
{
    // The variable x and the function exp are not parameters. The comparison covers the order of
    // the names too.
    QCOMPARE(tamsel::app::expressionParameters(QStringLiteral("A/(1+exp(-k*(x-xc)))")),
             std::optional(QStringList{QStringLiteral("A"), QStringLiteral("k"), QStringLiteral("xc")}));
    // An unclosed bracket gives nullopt, not an empty list, so a broken expression differs from
    // one without parameters.
    QCOMPARE(tamsel::app::expressionParameters(QStringLiteral("a*(x")), std::optional<QStringList>());
}

void TestParameterDialog::contradictionsAreNamed_data()
{
    QTest::addColumn<Rows>("rows");
    QTest::addColumn<QString>("problem"); // empty: none
    // Each built row is named b, which is why the expected messages start with "b:".
    const auto row = [](std::optional<double> start, std::optional<double> lower, std::optional<double> upper,
                        bool fixed) {
        return ParameterRow{QStringLiteral("b"), start, lower, upper, fixed};
    };
    // Stays unfixed, so that a fixed b alone does not count as "every parameter is fixed"; the
    // last case leaves it out for that reason.
    const ParameterRow free{QStringLiteral("a"), {}, {}, {}, false};
    QTest::newRow("nothing set") << Rows{free, row({}, {}, {}, false)} << QString();
    QTest::newRow("start within bounds") << Rows{free, row(0.5, 0, 1, false)} << QString();
    QTest::newRow("one bound") << Rows{free, row(-3, {}, 0, false)} << QString();
    QTest::newRow("fixed") << Rows{free, row(2, {}, {}, true)} << QString();
    QTest::newRow("bounds crossed") << Rows{free, row({}, 2, 1, false)}
                                    << QStringLiteral("b: the lower bound 2.0 is not below the upper bound 1.0.");
    // The bounds must differ: lower == upper is refused like crossed bounds.
    QTest::newRow("bounds equal") << Rows{free, row({}, 1, 1, false)}
                                  << QStringLiteral("b: the lower bound 1.0 is not below the upper bound 1.0.");
    QTest::newRow("start below") << Rows{free, row(-1, 0, {}, false)}
                                 << QStringLiteral("b: the start -1.0 lies outside its bounds [0.0, inf].");
    QTest::newRow("fixed without value") << Rows{free, row({}, {}, {}, true)}
                                         << QStringLiteral("b: a fixed parameter needs its value in the start column.");
    QTest::newRow("all fixed") << Rows{row(1, {}, {}, true)}
                               << QStringLiteral("Every parameter is fixed: nothing is left to fit.");
}

void TestParameterDialog::contradictionsAreNamed()
{
    QFETCH(Rows, rows);
    QFETCH(QString, problem);
    QCOMPARE(tamsel::app::rowsProblem(rows).value_or(QString()), problem);
}

void TestParameterDialog::tableReadsWhatWasTyped()
{
    const QStringList names{QStringLiteral("A"), QStringLiteral("k")};
    // The given row is matched by name: k comes first in this list but lands in table row 1, and A
    // starts out empty. No estimator is passed, so the estimate button is disabled.
    ParameterDialog dialog(names, {ParameterRow{QStringLiteral("k"), 0.5, 0, {}, false}}, {}, nullptr);
    auto *table = dialog.findChild<QTableWidget *>(QStringLiteral("parameterTable"));
    QCOMPARE(table->rowCount(), 2);
    QCOMPARE(table->item(1, 1)->text(), QStringLiteral("0.5"));
    QVERIFY(!dialog.findChild<QPushButton *>(QStringLiteral("estimateStartsBtn"))->isEnabled());

    table->item(0, 3)->setText(QStringLiteral(" 1e3 "));
    table->item(1, 3)->setText(QStringLiteral("inf")); // no bound
    table->item(0, 4)->setCheckState(Qt::Checked);
    table->item(0, 1)->setText(QStringLiteral("7"));
    QCOMPARE(dialog.rows(),
             std::optional(Rows{ParameterRow{QStringLiteral("A"), 7, {}, 1000, true},
                                ParameterRow{QStringLiteral("k"), 0.5, 0, {}, false}}));

    // A cell that holds no number is named, and OK does not close the dialog.
    table->item(1, 2)->setText(QStringLiteral("zero"));
    // One unreadable cell makes the whole result nullopt; no partial rows come back.
    QVERIFY(!dialog.rows());
    dialog.accept();
    QVERIFY(dialog.result() != QDialog::Accepted);
    QCOMPARE(dialog.findChild<QLabel *>(QStringLiteral("parameterProblem"))->text(),
             QStringLiteral("k: the lower bound \"zero\" is not a finite number."));
    table->item(1, 2)->setText(QStringLiteral("0"));
    dialog.accept();
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
}

void TestParameterDialog::estimatedStartsSpareFixedValues()
{
    const QStringList names{QStringLiteral("A"), QStringLiteral("k"), QStringLiteral("xc")};
    bool asked = false;
    ParameterDialog dialog(
        names, {ParameterRow{QStringLiteral("A"), 2, {}, {}, true}},
        [&asked] {
            // Shows that the click really called the estimator.
            asked = true;
            // One value per parameter in the order of the names. The 1.5 for A has to be dropped,
            // since A is fixed at 2.
            return std::optional(std::vector<double>{1.5, 0.25, 10});
        },
        nullptr);
    dialog.findChild<QPushButton *>(QStringLiteral("estimateStartsBtn"))->click();
    QVERIFY(asked);
    const auto rows = dialog.rows();
    QVERIFY(rows);
    QCOMPARE((*rows)[0].start, std::optional(2.0)); // fixed: kept
    QCOMPARE((*rows)[1].start, std::optional(0.25));
    QCOMPARE((*rows)[2].start, std::optional(10.0));
}

// The moc include below is needed because the Q_OBJECT class lives in a .cpp file.
QTEST_MAIN(TestParameterDialog)
#include "tst_parameterdialog.moc"
