// Replays every seed input and every kept fuzz finding through the invariants of its fuzz target,
// so that a finding, once fixed, stays fixed in the ordinary test run.

#include "checks.h"

#include <QDir>
#include <QFile>
#include <QTableWidget>
#include <QTest>

#include <memory>

// Turns each file in the fuzz folders into one test row and runs it through the check that belongs
// to its target. replay_data() lists the files as pairs of target and path; replay() reads one
// file and treats an empty string from the check as success. The table made in initTestCase() is
// shared by all rows of the cell target, so it has to outlive them.
class HardeningReplay : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        hardening::silenceDebugOutput();
        m_table = std::make_unique<QTableWidget>(3, 3);
    }
    void cleanupTestCase() { m_table.reset(); }

    void replay_data()
    {
        QTest::addColumn<QString>("target");
        QTest::addColumn<QString>("path");
        const QDir fuzz(QStringLiteral(TAMSEL_FUZZ_DIR));
        for (const QString kind : {QStringLiteral("regressions"), QStringLiteral("corpus")}) {
            for (const QString target :
                 {QStringLiteral("expression"), QStringLiteral("cell"), QStringLiteral("labels")}) {
                const QDir dir(fuzz.filePath(kind + QLatin1Char('/') + target));
                // A folder that is missing or empty gives an empty list and so adds no rows.
                const QStringList files = dir.entryList(QDir::Files, QDir::Name);
                for (const QString &file : files) {
                    const QString name = kind + QLatin1Char('/') + target + QLatin1Char('/') + file;
                    QTest::newRow(qPrintable(name)) << target << dir.filePath(file);
                }
            }
        }
    }
    void replay()
    {
        QFETCH(QString, target);
        QFETCH(QString, path);
        QFile file(path);
        QVERIFY2(file.open(QIODevice::ReadOnly), qPrintable(path));
        const QByteArray data = file.readAll();
        QString failure;
        // Whatever is neither expression nor cell goes to the label check, so a target added to
        // replay_data() needs its own branch here.
        if (target == QLatin1String("expression"))
            failure = hardening::checkExpressionInput(data);
        else if (target == QLatin1String("cell"))
            failure = hardening::checkCellInput(*m_table, data);
        else
            failure = hardening::checkLabelInput(data);
        QVERIFY2(failure.isEmpty(), qPrintable(failure));
    }

private:
    std::unique_ptr<QTableWidget> m_table;
};

QTEST_MAIN(HardeningReplay)
#include "tst_hardening_replay.moc"
