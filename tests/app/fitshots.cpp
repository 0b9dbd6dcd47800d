// Renders the fit tab and its dialogs, and the data tab with a σ column at the form's size, off
// screen, with data made here, into PNG files for docs/screenshots:  fitshots DIRECTORY [en|zh]
#include "apptheme.h"
#include "comparedialog.h"
#include "datapanel.h"
#include "fitpanel.h"
#include "language.h"
#include "parameterdialog.h"
#include "widget.h"

#include <iconres/iconres.h>
#include <quenth/quenth.h>

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTextStream>
#include <QTimer>
#include <QToolButton>

#include <cmath>
#include <random>

namespace {

// A growth curve with a little noise: the optical density of a culture over a day.
QByteArray growthData()
{
    std::mt19937 random(42);
    std::normal_distribution<double> noise(0.0, 0.02);
    QByteArray csv = "hours,OD600\n";
    for (int i = 0; i < 49; ++i) {
        const double x = 0.5 * i;
        const double y = 1.8 / (1.0 + std::exp(-0.6 * (x - 10.0))) + noise(random);
        csv += quenth::shortest_number_text(x).toUtf8() + ',' + quenth::shortest_number_text(y).toUtf8() + '\n';
    }
    return csv;
}

// Pressure readings at full precision, with the standard deviation of each.
QByteArray pressureData()
{
    std::mt19937 random(7);
    std::uniform_real_distribution<double> noise(-0.05, 0.05);
    QByteArray csv = "time,pressure,sigma pressure\n";
    for (int i = 0; i < 30; ++i) {
        const double t = 0.25 * i;
        const double p = 101.325 * std::exp(-0.12 * t) + noise(random);
        const double sigma = double(20 + i) / 1000.0;
        csv += quenth::shortest_number_text(t).toUtf8() + ',' + quenth::shortest_number_text(p).toUtf8() + ','
            + quenth::shortest_number_text(sigma).toUtf8() + '\n';
    }
    return csv;
}

template <typename Signal, typename Sender>
void waitFor(Sender *sender, Signal signal)
{
    QEventLoop loop;
    QObject::connect(sender, signal, &loop, &QEventLoop::quit);
    QTimer::singleShot(30000, &loop, &QEventLoop::quit);
    loop.exec();
}

bool save(QWidget &widget, const QString &path)
{
    // A chooser that changed posts a layout request, which posts the next one up the tree.
    for (int turn = 0; turn < 4; ++turn)
        QCoreApplication::processEvents();
    return widget.grab().save(path, "PNG");
}

} // namespace

int main(int argc, char *argv[])
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QStringList arguments = app.arguments();
    if (arguments.size() < 2) {
        QTextStream(stderr) << "usage: fitshots DIRECTORY [en|zh]\n";
        return 2;
    }
    const QDir out(arguments[1]);
    QDir().mkpath(out.path());
    const bool chinese = arguments.value(2) == QLatin1String("zh");
    const QString suffix = chinese ? QStringLiteral("-zh") : QString();
    tamsel::app::setLanguage(app, chinese ? tamsel::app::Language::Chinese : tamsel::app::Language::English);
    tamsel::iconres::ensureLoaded();
    tamsel::app::ensureIconTheme();

    QTemporaryDir dir;
    const QString data = dir.filePath(QStringLiteral("growth.csv"));
    QFile file(data);
    if (!file.open(QIODevice::WriteOnly))
        return 1;
    file.write(growthData());
    file.close();

    const QString pressure = dir.filePath(QStringLiteral("pressure.csv"));
    QFile pressureFile(pressure);
    if (!pressureFile.open(QIODevice::WriteOnly))
        return 1;
    pressureFile.write(pressureData());
    pressureFile.close();
    {
        // The data tab at the window's first size, with σ chosen: the tool row at its fullest.
        Widget window;
        window.setAttribute(Qt::WA_DontShowOnScreen);
        window.show();
        if (const auto error = window.findChild<DataPanel *>()->loadFile(pressure)) {
            QTextStream(stderr) << *error << '\n';
            return 1;
        }
        window.findChild<QComboBox *>(QStringLiteral("sigmaDataBox"))->setCurrentIndex(3);
        if (!save(window, out.filePath(QStringLiteral("input-sigma%1.png").arg(suffix))))
            return 1;
    }

    Widget window;
    window.resize(1100, 700);
    window.setAttribute(Qt::WA_DontShowOnScreen);
    window.show();
    if (const auto error = window.findChild<DataPanel *>()->loadFile(data)) {
        QTextStream(stderr) << *error << '\n';
        return 1;
    }
    window.findChild<QTabWidget *>(QStringLiteral("tabWidget"))->setCurrentIndex(2);
    // The logistic model of the library, fitted.
    window.findChild<QComboBox *>(QStringLiteral("comboBox"))->setCurrentIndex(5);
    window.findChild<QLineEdit *>(QStringLiteral("funcInput"))->setText(QStringLiteral("A/(1+exp(-k*(x-xc)))"));
    auto *fit = window.findChild<FitPanel *>();
    window.findChild<QToolButton *>(QStringLiteral("fitBtn"))->click();
    if (fit->isFitting())
        waitFor(fit, &FitPanel::fitFinished);
    if (!save(window, out.filePath(QStringLiteral("fit-tab%1.png").arg(suffix))))
        return 1;

    // The parameter table of the same model, with starts estimated from the data and a bound.
    window.findChild<QToolButton *>(QStringLiteral("parametersBtn"))->click();
    auto *parameters = window.findChild<ParameterDialog *>();
    parameters->setAttribute(Qt::WA_DontShowOnScreen);
    parameters->findChild<QPushButton *>(QStringLiteral("estimateStartsBtn"))->click();
    auto *table = parameters->findChild<QTableWidget *>(QStringLiteral("parameterTable"));
    table->item(0, 2)->setText(QStringLiteral("0"));
    table->item(1, 2)->setText(QStringLiteral("0"));
    if (!save(*parameters, out.filePath(QStringLiteral("parameter-dialog%1.png").arg(suffix))))
        return 1;
    parameters->findChild<QPushButton *>(QStringLiteral("cancelBtn"))->click();

    window.findChild<QToolButton *>(QStringLiteral("compareModelsBtn"))->click();
    auto *compare = window.findChild<ModelComparisonDialog *>();
    compare->setAttribute(Qt::WA_DontShowOnScreen);
    compare->findChild<QPushButton *>(QStringLiteral("compareBtn"))->click();
    waitFor(fit, &FitPanel::comparisonFinished);
    if (!save(*compare, out.filePath(QStringLiteral("compare-models%1.png").arg(suffix))))
        return 1;
    return 0;
}
