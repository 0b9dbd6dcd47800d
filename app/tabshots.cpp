/*
 * Drives the window through its own buttons, found by object name, and grabs one picture per tab.
 * The steps build on each other: the data must be loaded before the fit, and the fit finished
 * before the curve is drawn. Panels and buttons are looked up in the widget tree, so renaming a
 * form object breaks the lookup at run time, not at compile time.
 */
#include "tabshots.h"

#include "datapanel.h"
#include "fitpanel.h"
#include "plotpanel.h"

#include <plotview/plotview.h>

#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QTableWidget>
#include <QTimer>
#include <QLayout>
#include <QPixmap>
#include <QTabWidget>
#include <QToolButton>
#include <QWidget>

namespace tamsel::app {

namespace {

void click(QWidget &window, const char *button)
{
    // A missing button is skipped silently; the pictures then show the window without its effect.
    if (auto *found = window.findChild<QToolButton *>(QLatin1String(button)))
        found->click();
    QCoreApplication::processEvents();
}

// Large fits run on a worker thread: wait for the result, but not forever.
void waitForFit(const FitPanel &fit)
{
    // With no fit running, fitFinished might never come and the loop would sit out its full 30
    // seconds.
    if (!fit.isFitting())
        return;
    QEventLoop loop;
    // Answered either way: a failed fit is pictured with its message, not after the timeout.
    QObject::connect(&fit, &FitPanel::fitFinished, &loop, &QEventLoop::quit);
    // The loop is the timer's context, so a timeout still pending when the fit ends first dies
    // with it.
    QTimer::singleShot(30000, &loop, &QEventLoop::quit);
    loop.exec();
}

} // namespace

std::optional<QString> saveTabScreenshots(QWidget &window, const QString &directory, const QString &data_file)
{
    auto *tabs = window.findChild<QTabWidget *>(QStringLiteral("tabWidget"));
    auto *data = window.findChild<DataPanel *>();
    auto *plot = window.findChild<PlotPanel *>();
    if (!tabs || !data || !plot)
        return QCoreApplication::translate("tamsel", "the window has no tabs to render");
    if (!QDir().mkpath(directory))
        return QCoreApplication::translate("tamsel", "cannot create %1").arg(QDir::toNativeSeparators(directory));

    window.setAttribute(Qt::WA_DontShowOnScreen);
    window.show();
    if (!data_file.isEmpty()) {
        // A file that fails to load ends the run before any picture is written.
        if (const auto error = data->loadFile(data_file))
            return *error;
    }
    if (auto *table = window.findChild<QTableWidget *>(QStringLiteral("inputTable")); table && table->columnCount() > 0)
        table->setCurrentCell(0, table->columnCount() - 1); // the formula bar shows that cell
    click(window, "fitBtn");
    if (const auto *fit = window.findChild<FitPanel *>())
        waitForFit(*fit);
    click(window, "curveBtn"); // plots data and curve when there is a fit
    if (plot->view()->data().isEmpty())
        click(window, "plotBtn");

    // The numbers are page positions in tabWidget: reordering the tabs would put pictures under
    // the wrong names.
    const struct {
        int tab;
        const char *file;
    } shots[] = {{0, "tab-input.png"}, {1, "tab-plot.png"}, {2, "tab-output.png"}};
    for (const auto &shot : shots) {
        tabs->setCurrentIndex(shot.tab);
        if (QLayout *layout = window.layout())
            layout->activate();
        QCoreApplication::processEvents();
        const QString file = QDir(directory).filePath(QLatin1String(shot.file));
        const QPixmap picture = window.grab();
        // Stops at the first failure; pictures already written stay in the directory.
        if (picture.isNull() || !picture.save(file, "PNG"))
            return QCoreApplication::translate("tamsel", "cannot write %1").arg(QDir::toNativeSeparators(file));
    }
    return std::nullopt;
}

} // namespace tamsel::app
