// A formula of about 1 MB over 100 000 distinct cells evaluates to the right value, and ends.
// Its own suite, so that a hang here shows as this suite's timeout and nothing else's.

#include "checks.h"

#include <tamsel/smartcell/clevertablewidgetitem.h>

#include <QTableWidget>
#include <QTest>

class HardeningEvaluationLimits : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { hardening::silenceDebugOutput(); }

    void manyDistinctReferences_data()
    {
        QTest::addColumn<int>("rows");
        QTest::newRow("10000 cells") << 10000;
        QTest::newRow("100000 cells") << 100000;
    }
    void manyDistinctReferences()
    {
        QFETCH(int, rows);
        // Column A holds 1 .. rows; the formula in B1 adds them all.
        QTableWidget table(rows, 2);
        QString formula = QStringLiteral("=A1");
        for (int row = 0; row < rows; ++row) {
            table.setItem(row, 0, new QTableWidgetItem(QString::number(row + 1)));
            if (row > 0)
                formula += QStringLiteral("+A%1").arg(row + 1);
        }
        auto *cell = new CleverTableWidgetItem;
        table.setItem(0, 1, cell);
        cell->setText(formula);
        const double sum = double(rows) * (rows + 1) / 2;
        QVERIFY2(cell->value, qPrintable(cell->text().left(100)));
        QCOMPARE(*cell->value, sum);
        QCOMPARE(cell->args->size(), rows);
    }
};

QTEST_MAIN(HardeningEvaluationLimits)
#include "tst_hardening_evaluationlimits.moc"
