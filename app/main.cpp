#include "application.h"
#include "batch.h"
#include "appsettings.h"
#include "apptheme.h"
#include "datapanel.h"
#include "language.h"
#include "screenshot.h"
#include "tabshots.h"
#include "widget.h"

#include <iconres/iconres.h>
#include <tamsel/version.h>

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QIcon>
#include <QLocale>
#include <QLoggingCategory>
#include <QTextStream>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <variant>

namespace {

// The options, read before the application object exists: --help and --version must answer,
// and the screenshot options work, on a machine without a display.
struct CommandLine {
    QString screenshot;
    QString screenshot_tabs;
    QString load;
    QString language;
    bool verbose = false;
    bool rendersOffscreen() const { return !screenshot.isEmpty() || !screenshot_tabs.isEmpty(); }
};

// The options of QGuiApplication and QApplication (-platform, -style, ...), accepted so that the
// application object gets them, and kept out of the help.
void addQtOptions(QCommandLineParser &parser)
{
    for (const char *name :
         {"platform", "platformpluginpath", "platformtheme", "plugin", "qwindowgeometry", "qwindowicon", "qwindowtitle",
          "style", "stylesheet", "display", "geometry", "session", "title"}) {
        QCommandLineOption option(QString::fromLatin1(name), QString(), QStringLiteral("value"));
        option.setFlags(QCommandLineOption::HiddenFromHelp);
        parser.addOption(option);
    }
    for (const char *name : {"reverse", "widgetcount", "nograb", "dograb", "sync"}) {
        QCommandLineOption option(QString::fromLatin1(name));
        option.setFlags(QCommandLineOption::HiddenFromHelp);
        parser.addOption(option);
    }
}

void print(FILE *stream, const QString &text)
{
    const QByteArray bytes = text.toLocal8Bit();
    std::fwrite(bytes.constData(), 1, std::size_t(bytes.size()), stream);
    std::fflush(stream);
}

// Reads the options; answers --help, --version and wrong options itself and gives the exit code
// then.
std::variant<CommandLine, int> readCommandLine(int argc, char *argv[])
{
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments.append(QString::fromLocal8Bit(argv[i]));

    QCommandLineParser parser;
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    parser.setApplicationDescription(QCoreApplication::translate("tamsel", "Fits function curves to scatter data."));
    // The value names (<file>, ...) stay as they are in every language: the descriptions name
    // them, and the help lines up its columns by characters, which a Chinese name would upset.
    const QCommandLineOption help = parser.addHelpOption();
    const QCommandLineOption version = parser.addVersionOption();
    const QCommandLineOption screenshot(
        QStringLiteral("screenshot"),
        QCoreApplication::translate(
            "tamsel", "Render the window off screen at its initial size, save it as PNG to <file> and exit."),
        QStringLiteral("file"));
    const QCommandLineOption language(
        QStringLiteral("lang"),
        QCoreApplication::translate(
            "tamsel", "Interface language: en (English) or zh (Chinese); the system's language by default."),
        QStringLiteral("language"));
    const QCommandLineOption load(
        QStringLiteral("load"),
        QCoreApplication::translate("tamsel", "Load the data file <file> into the input table."),
        QStringLiteral("file"));
    const QCommandLineOption tabs(
        QStringLiteral("screenshot-tabs"),
        QCoreApplication::translate(
            "tamsel", "Fit and plot the loaded data, save a PNG picture of each tab into <directory> and exit."),
        QStringLiteral("directory"));
    const QCommandLineOption verbose(
        QStringLiteral("verbose"),
        QCoreApplication::translate("tamsel", "Write the formula cells' trace lines to standard error."));
    parser.addOptions({screenshot, language, load, tabs, verbose});
    addQtOptions(parser);

    if (!parser.parse(arguments)) {
        print(stderr, QStringLiteral("tamsel: ") + parser.errorText() + u'\n');
        return 1;
    }
    if (parser.isSet(help) || parser.isSet(QStringLiteral("help-all"))) {
        // Without an application object the parser cannot know the program's name.
        QString text = parser.helpText();
        text.replace(QLatin1String("<executable_name>"), arguments.value(0, QStringLiteral("tamsel")));
        print(stdout, text);
        return 0;
    }
    if (parser.isSet(version)) {
        print(stdout, QCoreApplication::applicationName() + u' ' + QCoreApplication::applicationVersion() + u'\n');
        return 0;
    }
    CommandLine line;
    line.screenshot = parser.value(screenshot);
    line.screenshot_tabs = parser.value(tabs);
    line.load = parser.value(load);
    line.language = parser.value(language);
    line.verbose = parser.isSet(verbose);
    if (parser.isSet(screenshot) && line.screenshot.isEmpty()) {
        print(stderr, QCoreApplication::translate("tamsel", "tamsel: --screenshot needs a file name") + u'\n');
        return 1;
    }
    return line;
}

bool hasDisplay()
{
#if defined(Q_OS_UNIX) && !defined(Q_OS_MACOS)
    return !qEnvironmentVariableIsEmpty("DISPLAY") || !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY");
#else
    return true;
#endif
}

bool platformChosen(int argc, char *argv[])
{
    if (!qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        return true;
    for (int i = 1; i < argc; ++i) {
        const QByteArray argument(argv[i]);
        if (argument == "-platform" || argument == "--platform" || argument.startsWith("-platform=")
            || argument.startsWith("--platform="))
            return true;
    }
    return false;
}

} // namespace

namespace {

// The options, read with a translator of the interface language: the help and the errors of the
// options are in that language. A translator needs an application object, and the window's own
// comes only after the options (it needs a display): a plain one, which needs none, serves
// meanwhile. Gives the exit code instead where the program ends here.
std::variant<CommandLine, int> readOptions(int argc, char *argv[])
{
    QCoreApplication reader(argc, argv);
    QStringList arguments;
    for (int i = 1; i < argc; ++i)
        arguments.append(QString::fromLocal8Bit(argv[i]));
    tamsel::app::setLanguage(
        reader, tamsel::app::languageArgument(arguments).value_or(tamsel::app::languageForLocale(QLocale::system())));
    std::variant<CommandLine, int> read = readCommandLine(argc, argv);
    const auto *line = std::get_if<CommandLine>(&read);
    if (line && !line->rendersOffscreen() && !hasDisplay() && !platformChosen(argc, argv)) {
        print(
            stderr,
            QCoreApplication::translate("tamsel",
                                        "tamsel: no display found (neither DISPLAY nor WAYLAND_DISPLAY is set). Start "
                                        "tamsel in a desktop session, or render it with --screenshot FILE.")
                + u'\n');
        return 1;
    }
    return read;
}

// The language of --lang, or the system's; nothing (said on standard error) for a name that is
// none of ours.
std::optional<tamsel::app::Language> windowLanguage(const CommandLine &line)
{
    if (line.language.isEmpty())
        return tamsel::app::languageForLocale(QLocale::system());
    const auto chosen = tamsel::app::languageFromName(line.language);
    if (!chosen)
        QTextStream(stderr)
            << QCoreApplication::translate("tamsel", "tamsel: unknown language %1 (use en or zh)").arg(line.language)
            << Qt::endl;
    return chosen;
}

// Renders the pictures the options ask for, or shows the window and runs it.
int runWindow(tamsel::app::Application &app, const CommandLine &line)
{
    // Declared before the window, which keeps a pointer to them until it is gone.
    std::unique_ptr<tamsel::app::AppSettings> settings;
    Widget window;
    if (!line.screenshot_tabs.isEmpty()) {
        if (const auto failure = tamsel::app::saveTabScreenshots(window, line.screenshot_tabs, line.load)) {
            QTextStream(stderr) << QCoreApplication::translate("tamsel", "tamsel: screenshots failed: %1").arg(*failure)
                                << Qt::endl;
            return 1;
        }
        return 0;
    }
    if (!line.load.isEmpty()) {
        if (const auto failure = window.findChild<DataPanel *>()->loadFile(line.load)) {
            QTextStream(stderr) << QCoreApplication::translate("tamsel", "tamsel: %1").arg(*failure) << Qt::endl;
            return 1;
        }
    }
    if (!line.screenshot.isEmpty()) {
        if (const auto failure = tamsel::app::saveScreenshot(window, line.screenshot)) {
            QTextStream(stderr) << QCoreApplication::translate("tamsel", "tamsel: screenshot failed: %1").arg(*failure)
                                << Qt::endl;
            return 1;
        }
        return 0;
    }
    // Only the window a user works in remembers its size, folder and files; pictures are made at
    // the form's own size.
    settings = tamsel::app::AppSettings::forUser();
    window.useSettings(settings.get());
    window.show();
    return app.exec();
}

} // namespace

int main(int argc, char *argv[])
{
    // `tamsel fit ...` is the batch command line: no window, so no display (app/batch.h).
    if (argc > 1 && std::strcmp(argv[1], "fit") == 0)
        return tamsel::app::runBatchCommand(argc, argv);

    QCoreApplication::setApplicationName(QStringLiteral("tamsel"));
    QCoreApplication::setApplicationVersion(QStringLiteral(TAMSEL_VERSION));
    QCoreApplication::setOrganizationName(QStringLiteral("tamsel"));

    const std::variant<CommandLine, int> read = readOptions(argc, argv);
    if (const int *exitCode = std::get_if<int>(&read))
        return *exitCode;
    const CommandLine &line = std::get<CommandLine>(read);

    // A picture of the window needs no screen.
    if (!hasDisplay() && !platformChosen(argc, argv))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // The formula cell traces every evaluation on the debug channel, which would flood the
    // terminal on every load; it is kept for --verbose.
    if (!line.verbose)
        QLoggingCategory::setFilterRules(QStringLiteral("default.debug=false"));

    tamsel::app::Application app(argc, argv);
    const auto language = windowLanguage(line);
    if (!language)
        return 1;
    tamsel::app::setLanguage(app, *language);

    tamsel::iconres::ensureLoaded();
    tamsel::app::ensureIconTheme();
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/image/curve.png")));
    return runWindow(app, line);
}
