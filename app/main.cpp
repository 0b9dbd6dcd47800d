#include "apptheme.h"
#include "datapanel.h"
#include "language.h"
#include "screenshot.h"
#include "tabshots.h"
#include "widget.h"

#include <iconres/iconres.h>
#include <tamsel/version.h>

#include <QApplication>
#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QIcon>
#include <QLocale>
#include <QTextStream>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("tamsel"));
    QApplication::setApplicationVersion(QStringLiteral(TAMSEL_VERSION));

    QCommandLineParser parser;
    parser.setApplicationDescription(QApplication::translate("tamsel", "Fits function curves to scatter data."));
    parser.addHelpOption();
    parser.addVersionOption();
    const QCommandLineOption screenshotOption(
        QStringLiteral("screenshot"),
        QApplication::translate("tamsel",
                                "Render the window off screen at its initial size, save it as PNG to <file> and exit."),
        QApplication::translate("tamsel", "file"));
    parser.addOption(screenshotOption);
    const QCommandLineOption languageOption(
        QStringLiteral("lang"),
        QApplication::translate("tamsel",
                                "Interface language: en (English) or zh (Chinese); the system's language by default."),
        QApplication::translate("tamsel", "language"));
    parser.addOption(languageOption);
    const QCommandLineOption loadOption(
        QStringLiteral("load"), QApplication::translate("tamsel", "Load the data file <file> into the input table."),
        QApplication::translate("tamsel", "file"));
    parser.addOption(loadOption);
    const QCommandLineOption tabsOption(
        QStringLiteral("screenshot-tabs"),
        QApplication::translate(
            "tamsel", "Fit and plot the loaded data, save a PNG picture of each tab into <directory> and exit."),
        QApplication::translate("tamsel", "directory"));
    parser.addOption(tabsOption);
    parser.process(app); // answers --help and --version, rejects unknown options

    auto language = tamsel::app::languageForLocale(QLocale::system());
    if (parser.isSet(languageOption)) {
        const auto chosen = tamsel::app::languageFromName(parser.value(languageOption));
        if (!chosen) {
            QTextStream(stderr) << QApplication::translate("tamsel", "tamsel: unknown language %1 (use en or zh)")
                                       .arg(parser.value(languageOption))
                                << Qt::endl;
            return 1;
        }
        language = *chosen;
    }
    tamsel::app::setLanguage(app, language);

    tamsel::iconres::ensureLoaded();
    tamsel::app::ensureIconTheme();
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/image/curve.png")));

    Widget window;
    if (parser.isSet(tabsOption)) {
        if (const auto failure =
                tamsel::app::saveTabScreenshots(window, parser.value(tabsOption), parser.value(loadOption))) {
            QTextStream(stderr) << QApplication::translate("tamsel", "tamsel: screenshots failed: %1").arg(*failure)
                                << Qt::endl;
            return 1;
        }
        return 0;
    }
    if (parser.isSet(loadOption)) {
        if (const auto failure = window.findChild<DataPanel *>()->loadFile(parser.value(loadOption))) {
            QTextStream(stderr) << QApplication::translate("tamsel", "tamsel: %1").arg(*failure) << Qt::endl;
            return 1;
        }
    }
    if (parser.isSet(screenshotOption)) {
        if (const auto failure = tamsel::app::saveScreenshot(window, parser.value(screenshotOption))) {
            QTextStream(stderr) << QApplication::translate("tamsel", "tamsel: screenshot failed: %1").arg(*failure)
                                << Qt::endl;
            return 1;
        }
        return 0;
    }
    window.show();
    return app.exec();
}
