// Uses the installed libraries the way a host application does: builds the window form on its
// own widget, and places formula cells in a table that it reaches through QTableWidgetItem.
#include <tamsel/panelform/ui_widget.h>
#include <tamsel/smartcell/clevertablewidgetitem.h>
#include <tamsel/smartgrid/clevertablewidget.h>
#include <tamsel/version.h>

#include <QApplication>
#include <QFile>
#include <QTableWidget>
#include <QWidget>

#include <cstdio>

namespace {

// Runs the installed form and formula cells through a series of checks and turns the outcome into
// the exit code. check() prints a line for each result and counts failures in this shared counter
// without stopping, so one run reports them all. main() creates the QApplication first, because
// checkForm() and checkCells() both build widgets, and reads the counter last.
int failures = 0;

void check(bool ok, const char *what)
{
    std::fprintf(ok ? stdout : stderr, "%s: %s\n", ok ? "ok" : "FAIL", what);
    if (!ok)
        ++failures;
}

void checkForm()
{
    QWidget window;
    Ui_Widget ui;
    ui.setupUi(&window);
    check(ui.tabWidget && ui.tabWidget->count() == 3, "setupUi builds the tab widget with its three pages");
    check(ui.inputTable && window.isAncestorOf(ui.inputTable), "the input table belongs to the host's window");
    check(qobject_cast<CleverTableWidget *>(ui.inputTable) != nullptr,
          "the form's tables are the installed smartgrid's CleverTableWidget");
    check(QFile::exists(QStringLiteral(":/image/curve.png")), "the window icon resource is registered for the host");
    ui.retranslateUi(&window);
    check(!window.windowTitle().isEmpty(), "retranslateUi sets the window title");
}

void checkCells()
{
    QTableWidget table(1, 3);
    // The table owns every item it is given.
    table.setItem(0, 0, new CleverTableWidgetItem(QStringLiteral("3")));
    table.setItem(0, 1, new CleverTableWidgetItem());
    table.setItem(0, 2, new QTableWidgetItem(QStringLiteral("plain")));

    QTableWidgetItem *held = table.item(0, 1);
    auto *cell = dynamic_cast<CleverTableWidgetItem *>(held);
    check(cell != nullptr, "dynamic_cast finds the formula cell behind a QTableWidgetItem pointer");
    check(dynamic_cast<CleverTableWidgetItem *>(table.item(0, 2)) == nullptr,
          "dynamic_cast rejects a plain QTableWidgetItem");
    // The failed cast is already counted, and the checks below need the pointer.
    if (!cell)
        return;

    cell->setText(QStringLiteral("=A1*2"));
    check(cell->rawText() == QLatin1String("=A1*2"), "the formula cell keeps its raw text");
    // The result and its second member are each tested before the number is read. A1 holds 3, so
    // =A1*2 gives 6, which a double stores exactly; == needs no tolerance.
    const auto result = cell->formulaResult();
    check(result && result->second && *result->second == 6.0, "the formula reads the other cell of its table");
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    check(QLatin1String(TAMSEL_VERSION) == QLatin1String(PACKAGE_VERSION),
          "the installed version header matches the package's version");
    checkForm();
    checkCells();
    std::printf("package host: %d checks failed\n", failures);
    // Returns 1 for any number of failures, as an exit status cut to eight bits would show 256 as
    // 0.
    return failures == 0 ? 0 : 1;
}
