// Moving the references of a formula of about 1 MB ends, and moves every reference exactly once.
// Its own suite, so that a hang here shows as this suite's timeout and nothing else's.

#include "checks.h"
#include "oracles.h"

#include <tamsel/smartcell/clevertablewidgetitem.h>

#include <QTableWidget>
#include <QTest>

#include <functional>

namespace {

QString sumOf(int count, const std::function<QString(int)> &term)
{
    QString text = QStringLiteral("=");
    for (int i = 0; i < count; ++i)
        text += (i ? QStringLiteral("+") : QString()) + term(i);
    return text;
}

} // namespace

class HardeningOffsetLimits : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { hardening::silenceDebugOutput(); }

    void offsetOfHugeFormula_data()
    {
        QTest::addColumn<QString>("formula");
        QTest::newRow("one reference 250000 times") << sumOf(250000, [](int) { return QStringLiteral("A1"); });
        QTest::newRow("1000 references 250 times each")
            << sumOf(250000, [](int i) { return QStringLiteral("B%1").arg(i % 1000 + 1); });
        QTest::newRow("100000 distinct references")
            << sumOf(100000, [](int i) { return QStringLiteral("A%1").arg(i + 1); });
    }
    void offsetOfHugeFormula()
    {
        QFETCH(QString, formula);
        QTableWidget table(1, 1);
        auto *cell = new CleverTableWidgetItem;
        table.setItem(0, 0, cell);
        cell->setText(formula);
        QVERIFY(cell->args);
        const auto moved = cell->formulaOffset(1, 1);
        QCOMPARE(moved, hardening::expectedOffset(true, cell->args, formula, 1, 1).text);
    }
};

QTEST_MAIN(HardeningOffsetLimits)
#include "tst_hardening_offsetlimits.moc"
