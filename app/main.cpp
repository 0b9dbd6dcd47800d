#include "apptheme.h"
#include "screenshot.h"
#include "widget.h"

#include <iconres/iconres.h>

#include <QApplication>
#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QIcon>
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
        QApplication::translate("tamsel", "Render the window off screen at its initial size, save it as PNG to <file> and exit."),
        QApplication::translate("tamsel", "file"));
    parser.addOption(screenshotOption);
    parser.process(app); // answers --help and --version, rejects unknown options

    tamsel::iconres::ensureLoaded();
    tamsel::app::ensureIconTheme();
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/image/curve.png")));

    Widget window;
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
