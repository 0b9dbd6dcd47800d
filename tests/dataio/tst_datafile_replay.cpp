// Replays every seed input and every kept finding of fuzz_datafile through its invariants, so that
// a finding, once fixed, stays fixed in the ordinary test run.

#include "datachecks.h"

#include <QDir>
#include <QFile>
#include <QTest>

class DataFileReplay : public QObject {
    Q_OBJECT

private slots:
    void replay_data()
    {
        QTest::addColumn<QString>("path");
        const QDir fuzz(QStringLiteral(TAMSEL_FUZZ_DIR));
        for (const QString kind : {QStringLiteral("regressions"), QStringLiteral("corpus")}) {
            const QDir dir(fuzz.filePath(kind + QLatin1String("/datafile")));
            for (const QString &file : dir.entryList(QDir::Files, QDir::Name))
                QTest::newRow(qPrintable(kind + QLatin1Char('/') + file)) << dir.filePath(file);
        }
    }

    void replay()
    {
        QFETCH(QString, path);
        QFile file(path);
        QVERIFY2(file.open(QIODevice::ReadOnly), qPrintable(path));
        const QString failure = hardening::checkDataFileInput(file.readAll());
        QVERIFY2(failure.isEmpty(), qPrintable(failure));
    }
};

QTEST_GUILESS_MAIN(DataFileReplay)
#include "tst_datafile_replay.moc"
