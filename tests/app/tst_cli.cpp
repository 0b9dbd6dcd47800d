// The tamsel executable's command line, run as a user or a script would run it.
#include <tamsel/version.h>

#include <QImage>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

class TestCommandLine : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void informationOptions_data();
    void informationOptions();
    void screenshot();
    void screenshotFailures_data();
    void screenshotFailures();
    void tabScreenshots_data();
    void tabScreenshots();

private:
    struct Run {
        int exitCode = -1;
        QString out;
        QString err;
    };
    Run run(const QStringList &arguments) const;

    QTemporaryDir dir;
};

TestCommandLine::Run TestCommandLine::run(const QStringList &arguments) const
{
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    process.setProcessEnvironment(environment);
    process.start(QStringLiteral(TAMSEL_EXECUTABLE), arguments);
    if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit)
        return {};
    return {process.exitCode(), QString::fromUtf8(process.readAllStandardOutput()),
            QString::fromUtf8(process.readAllStandardError())};
}

void TestCommandLine::initTestCase()
{
    QVERIFY(dir.isValid());
}

void TestCommandLine::informationOptions_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("expected"); // in standard output, or standard error on failure

    QTest::newRow("version") << QStringList{QStringLiteral("--version")} << 0
                             << QStringLiteral("tamsel " TAMSEL_VERSION);
    QTest::newRow("help") << QStringList{QStringLiteral("--help")} << 0 << QStringLiteral("--screenshot <file>");
    QTest::newRow("unknown option") << QStringList{QStringLiteral("--no-such-option")} << 1
                                    << QStringLiteral("no-such-option");
    QTest::newRow("screenshot without a file")
        << QStringList{QStringLiteral("--screenshot")} << 1 << QStringLiteral("screenshot");
    QTest::newRow("unknown language") << QStringList{QStringLiteral("--lang"), QStringLiteral("fr")} << 1
                                      << QStringLiteral("unknown language fr");
    QTest::newRow("help names the language option")
        << QStringList{QStringLiteral("--help")} << 0 << QStringLiteral("--lang <language>");
    QTest::newRow("broken data file") << QStringList{QStringLiteral("--load"),
                                                     QStringLiteral(TAMSEL_TEST_DATA "/unterminated.csv")}
                                      << 1 << QStringLiteral("line 3");
}

void TestCommandLine::informationOptions()
{
    QFETCH(QStringList, arguments);
    QFETCH(int, exitCode);
    QFETCH(QString, expected);
    const Run result = run(arguments);
    QCOMPARE(result.exitCode, exitCode);
    QVERIFY2((exitCode == 0 ? result.out : result.err).contains(expected), qPrintable(result.out + result.err));
}

void TestCommandLine::screenshot()
{
    const QString file = dir.filePath(QStringLiteral("shot.png"));
    const Run result = run({QStringLiteral("--screenshot"), file});
    QVERIFY2(result.exitCode == 0, qPrintable(result.err));
    const QImage image(file, "PNG");
    QVERIFY(!image.isNull());
    QCOMPARE(image.size(), QSize(800, 600));
    QVERIFY(image.pixel(5, 5) != image.pixel(30, 55) || image.pixel(400, 300) != image.pixel(5, 5));
}

void TestCommandLine::screenshotFailures_data()
{
    QTest::addColumn<QString>("file");
    QTest::newRow("missing folder") << dir.filePath(QStringLiteral("absent/shot.png"));
    QTest::newRow("a folder") << dir.path();
}

// A screenshot that cannot be written is a failure the caller sees, never a silent success.
void TestCommandLine::screenshotFailures()
{
    QFETCH(QString, file);
    const Run result = run({QStringLiteral("--screenshot"), file});
    QVERIFY(result.exitCode != 0);
    QVERIFY2(result.err.contains(QLatin1String("screenshot failed")), qPrintable(result.err));
}

void TestCommandLine::tabScreenshots_data()
{
    QTest::addColumn<QString>("language");
    QTest::newRow("English") << QStringLiteral("en");
    QTest::newRow("Chinese") << QStringLiteral("zh");
}

// Each tab rendered with the loaded data, in either language.
void TestCommandLine::tabScreenshots()
{
    QFETCH(QString, language);
    const QString folder = dir.filePath(QStringLiteral("tabs-") + language);
    const Run result =
        run({QStringLiteral("--lang"), language, QStringLiteral("--load"),
             QStringLiteral(TAMSEL_TEST_DATA "/points.csv"), QStringLiteral("--screenshot-tabs"), folder});
    QVERIFY2(result.exitCode == 0, qPrintable(result.err));
    QList<QImage> shots;
    for (const char *name : {"tab-input.png", "tab-plot.png", "tab-output.png"}) {
        const QImage image(folder + u'/' + QLatin1String(name), "PNG");
        QVERIFY2(!image.isNull(), name);
        QCOMPARE(image.size(), QSize(800, 600));
        shots.append(image);
    }
    QVERIFY(shots.at(0) != shots.at(1));
    QVERIFY(shots.at(1) != shots.at(2));
}

QTEST_GUILESS_MAIN(TestCommandLine)
#include "tst_cli.moc"
