// The tamsel executable's command line, run as a user or a script would run it.
#include <tamsel/version.h>

#include <QFile>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

// Runs the built executable as a child process and judges it by exit code, output streams and the
// PNG files it writes. The test methods go through run(), which sets up the child's environment
// and returns a Run; the _data functions supply the arguments and expected results for the
// table-driven tests. Pictures are written below one temporary folder shared by the whole class,
// so tests must keep their file names apart or remove old files first. Most runs use Qt's
// offscreen platform, while withoutDisplay() strips the display settings to see what the program
// does on its own.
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
    void withoutDisplay_data();
    void withoutDisplay();
    void traceLinesOnlyWhenVerbose();

private:
    // The -1 stands for a run that did not start, crashed or timed out. No row expects it, so such
    // a run fails a comparison with an expected exit code.
    struct Run {
        int exitCode = -1;
        QString out;
        QString err;
    };
    // `headless`: as on a machine without a display, with no platform chosen either.
    Run run(const QStringList &arguments, bool headless = false) const;

    // Created before initTestCase() and deleted with its contents when the test object goes away.
    // The _data functions build paths from it too, which works because Qt Test calls them after
    // initTestCase().
    QTemporaryDir dir;
};

// Starts from the machine's own environment, so library paths and the like reach the child, and
// overrides just what would make results vary. It blocks until the child ends.
TestCommandLine::Run TestCommandLine::run(const QStringList &arguments, bool headless) const
{
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    if (headless) {
        // All three have to go: a display variable left over from the developer's session would
        // let the window open, and a chosen platform would spare the program its own choice.
        for (const char *name : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY"})
            environment.remove(QLatin1String(name));
    } else {
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    }
    // English unless a test asks for Chinese, whatever the machine's locale.
    environment.insert(QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8"));
    process.setProcessEnvironment(environment);
    process.start(QStringLiteral(TAMSEL_EXECUTABLE), arguments);
    // Waits up to 60 seconds. A failed start, a timeout or a crash all give the default Run with
    // empty output, so a caller that accepts any non-zero code must also check the text.
    if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit)
        return {};
    return {process.exitCode(), QString::fromUtf8(process.readAllStandardOutput()),
            QString::fromUtf8(process.readAllStandardError())};
}

void TestCommandLine::initTestCase()
{
    // A failure here makes Qt Test skip the test functions, none of which could write their files.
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
    // The help and the errors of the options speak the language asked for.
    QTest::newRow("help in Chinese") << QStringList{QStringLiteral("--lang"), QStringLiteral("zh"),
                                                    QStringLiteral("--help")}
                                     << 0 << QStringLiteral("根据散点数据拟合函数曲线。");
    // The empty last argument is passed on as a real, empty value, unlike the row above where
    // --screenshot has no value at all. This row also covers the joined form --lang=zh.
    QTest::newRow("option error in Chinese")
        << QStringList{QStringLiteral("--lang=zh"), QStringLiteral("--screenshot"), QString()} << 1
        << QStringLiteral("tamsel：--screenshot 需要文件名");
    QTest::newRow("batch help in Chinese")
        << QStringList{QStringLiteral("fit"), QStringLiteral("--lang"), QStringLiteral("zh"), QStringLiteral("--help")}
        << 0 << QStringLiteral("tamsel fit [");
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
    // The exit code has already matched, so it picks the stream: 0 looks in standard output, 1 in
    // standard error. Both are printed on failure, which shows text that went to the wrong one.
    QVERIFY2((exitCode == 0 ? result.out : result.err).contains(expected), qPrintable(result.out + result.err));
}

void TestCommandLine::screenshot()
{
    const QString file = dir.filePath(QStringLiteral("shot.png"));
    const Run result = run({QStringLiteral("--screenshot"), file});
    QVERIFY2(result.exitCode == 0, qPrintable(result.err));
    const QImage image(file, "PNG");
    QVERIFY(!image.isNull());
    // Has to come before the pixel checks, which read fixed positions up to (400, 300).
    QCOMPARE(image.size(), QSize(800, 600));
    // Guards against a blank picture: it fails only if (30, 55) and (400, 300) both have the
    // colour of (5, 5).
    QVERIFY(image.pixel(5, 5) != image.pixel(30, 55) || image.pixel(400, 300) != image.pixel(5, 5));
}

void TestCommandLine::screenshotFailures_data()
{
    QTest::addColumn<QString>("file");
    // No test creates the folder "absent", so the file has nowhere to go. The next row names an
    // existing folder as the file.
    QTest::newRow("missing folder") << dir.filePath(QStringLiteral("absent/shot.png"));
    QTest::newRow("a folder") << dir.path();
}

// A screenshot that cannot be written is a failure the caller sees, never a silent success.
void TestCommandLine::screenshotFailures()
{
    QFETCH(QString, file);
    const Run result = run({QStringLiteral("--screenshot"), file});
    // A crash or timeout passes this line with -1; the message check below tells a reported
    // failure from those.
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
    // One folder per language, so pictures from the English row cannot satisfy the Chinese one.
    // The test does not create it; the run has to.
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
    // Neighbouring tabs must differ, which catches a run that saves the same tab under several
    // names. The loop returns early on a bad picture, so three entries exist here.
    QVERIFY(shots.at(0) != shots.at(1));
    QVERIFY(shots.at(1) != shots.at(2));
}

void TestCommandLine::withoutDisplay_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("expected"); // in standard output, or standard error on failure
    QTest::addColumn<QString>("picture"); // a file the run must have written

    const QString shot = dir.filePath(QStringLiteral("headless.png"));
    const QString tabs = dir.filePath(QStringLiteral("headless-tabs"));
    QTest::newRow("help") << QStringList{QStringLiteral("--help")} << 0 << QStringLiteral("--screenshot-tabs")
                          << QString();
    QTest::newRow("help with Qt's options")
        << QStringList{QStringLiteral("--help-all")} << 0 << QStringLiteral("--lang") << QString();
    QTest::newRow("version") << QStringList{QStringLiteral("--version")} << 0
                             << QStringLiteral("tamsel " TAMSEL_VERSION) << QString();
    // Expects no text: an empty string is contained in any output, so this row rests on its exit
    // code and picture.
    QTest::newRow("screenshot") << QStringList{QStringLiteral("--screenshot"), shot} << 0 << QString() << shot;
    QTest::newRow("tab screenshots") << QStringList{QStringLiteral("--screenshot-tabs"), tabs} << 0 << QString()
                                     << tabs + QStringLiteral("/tab-output.png");
    // The window itself cannot start; the user hears why instead of a crash.
    QTest::newRow("window") << QStringList() << 1 << QStringLiteral("no display") << QString();
    // Qt's own options still reach the application object.
    QTest::newRow("platform option") << QStringList{QStringLiteral("-platform"), QStringLiteral("offscreen"),
                                                    QStringLiteral("--screenshot"), shot}
                                     << 0 << QString() << shot;
}

void TestCommandLine::withoutDisplay()
{
    QFETCH(QStringList, arguments);
    QFETCH(int, exitCode);
    QFETCH(QString, expected);
    QFETCH(QString, picture);
    // Two rows share headless.png. Without the removal, the "platform option" row could pass on
    // the picture left by "screenshot". Nothing to remove is fine, so the result is ignored.
    if (!picture.isEmpty())
        QFile::remove(picture);
    const Run result = run(arguments, true);
    QVERIFY2(result.exitCode == exitCode, qPrintable(result.err));
    QVERIFY2((exitCode == 0 ? result.out : result.err).contains(expected), qPrintable(result.out + result.err));
    if (!picture.isEmpty())
        QVERIFY(!QImage(picture, "PNG").isNull());
}

// The formula cells write a trace line for every evaluation; a load must not flood the terminal
// with them unless asked to.
void TestCommandLine::traceLinesOnlyWhenVerbose()
{
    const QString shot = dir.filePath(QStringLiteral("trace.png"));
    // Both runs share these arguments and differ only in --verbose, so the trace lines can be put
    // down to that option.
    const QStringList arguments{QStringLiteral("--load"), QStringLiteral(TAMSEL_TEST_DATA "/points.csv"),
                                QStringLiteral("--screenshot"), shot};
    const Run quiet = run(arguments);
    QCOMPARE(quiet.exitCode, 0);
    // Looks for the bare prefix, so a trace of any formula fails the quiet run; the verbose run
    // must show one particular formula, A1*2.
    QVERIFY2(!quiet.err.contains(QLatin1String("Parsed formula")), qPrintable(quiet.err));
    const Run verbose = run(QStringList{QStringLiteral("--verbose")} + arguments);
    QCOMPARE(verbose.exitCode, 0);
    QVERIFY2(verbose.err.contains(QLatin1String("Parsed formula: A1*2")), qPrintable(verbose.err));
    QVERIFY(verbose.err.contains(QLatin1String("label2index(")));
}

// The test itself needs no display: it runs without a GUI application object, and QImage can load
// and compare pictures without one.
QTEST_GUILESS_MAIN(TestCommandLine)
#include "tst_cli.moc"
