// Loading a large CSV into the window, the whole path a user waits for: reading the file (dataio),
// filling the input table (smartgrid) and the data panel's own steps, against numpy.loadtxt of the
// same file and a plain QTableWidget filled with the same texts, in the same run. Also the data
// set the fit and plot panels take of the loaded table, and the memory: resident after the load,
// the peak during it, and what is left after undoing the load.
//
// The fit tab's write-back of fitted values and residuals into two new columns of the loaded
// table, timed against the load of the same number of cells (the table's own bulk path).
//
// --rows=N sets the size (default 10^6 rows of two columns); --no_reference skips NumPy.
#include "datapanel.h"
#include "fitpanel.h"
#include "widget.h"

#include <dataio/datafile.h>
#include <smartgrid/clevertablewidget.h>

#include "benchprocess.h"
#include "benchsupport.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>
#include <QToolButton>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLoggingCategory>
#include <QProcess>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QUndoStack>

#include <algorithm>
#include <chrono>
#include <malloc.h>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <random>
#include <string>

namespace {

qsizetype g_rows = 1000000;
QString g_csv;

using benchsupport::heapMegabytes;
using benchsupport::peakMegabytes;
using benchsupport::resetPeak;
using benchsupport::residentMegabytes;

// Each of these runs for a good part of a second: one iteration per repetition, and the fastest
// repetition as the figure (on a shared machine the others measure the neighbours).
void timedOnce(benchmark::internal::Benchmark *benchmark)
{
    benchmark->Unit(benchmark::kMillisecond)
        ->Iterations(1)
        ->Repetitions(3)
        ->ComputeStatistics(
            "min", [](const std::vector<double> &values) { return *std::min_element(values.begin(), values.end()); });
}

void BM_ReadFile(benchmark::State &state)
{
    for (auto _ : state) {
        resetPeak();
        const double before = residentMegabytes();
        dataio::ReadResult result = dataio::readFile(g_csv);
        if (!result)
            state.SkipWithError("the file did not read");
        state.counters["peak_MB"] = peakMegabytes() - before;
        benchmark::DoNotOptimize(result);
    }
}
BENCHMARK(BM_ReadFile)->Apply(timedOnce);

// The baseline of the table fill: a plain QTableWidget given the same texts as plain items.
void BM_PlainTableFill(benchmark::State &state)
{
    const dataio::ReadResult read = dataio::readFile(g_csv);
    const QList<QStringList> rows = read.value().rows.toList();
    for (auto _ : state) {
        resetPeak();
        const double before = residentMegabytes();
        const double heapBefore = heapMegabytes();
        auto table = std::make_unique<QTableWidget>();
        table->setRowCount(int(rows.size()));
        table->setColumnCount(2);
        for (int row = 0; row < rows.size(); ++row)
            for (int column = 0; column < 2; ++column)
                table->setItem(row, column, new QTableWidgetItem(rows.at(row).at(column)));
        state.counters["added_MB"] = residentMegabytes() - before;
        state.counters["heap_MB"] = heapMegabytes() - heapBefore;
        state.counters["peak_MB"] = peakMegabytes() - before;
        state.PauseTiming();
        table.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_PlainTableFill)->Apply(timedOnce);

// Undoes the last step and forgets it, and gives the freed memory back: the next iteration starts
// from the table of before.
void undoAndForget(CleverTableWidget &table)
{
    table.undoStack()->undo();
    table.undoStack()->clear();
    QCoreApplication::processEvents();
    malloc_trim(0);
}

struct LoadedWindow {
    Widget window;
    DataPanel *panel = window.findChild<DataPanel *>();
    CleverTableWidget *table = window.findChild<CleverTableWidget *>(QStringLiteral("inputTable"));
};

// The user's path: the data panel reads the file and fills the window's table. Each iteration
// undoes its load afterwards, and the resident size after the undo says whether the memory came
// back.
void BM_WindowLoad(benchmark::State &state)
{
    LoadedWindow loaded;
    loaded.window.show();
    QCoreApplication::processEvents();
    malloc_trim(0);
    const double start = residentMegabytes();
    for (auto _ : state) {
        resetPeak();
        const double before = residentMegabytes();
        const double heapBefore = heapMegabytes();
        if (const auto error = loaded.panel->loadFile(g_csv))
            state.SkipWithError(error->toStdString().c_str());
        QCoreApplication::processEvents();
        state.PauseTiming();
        state.counters["added_MB"] = residentMegabytes() - before;
        state.counters["heap_MB"] = heapMegabytes() - heapBefore;
        state.counters["peak_MB"] = peakMegabytes() - before;
        loaded.table->undoStack()->undo();
        QCoreApplication::processEvents();
        state.counters["after_undo_MB"] = residentMegabytes() - start;
        // What the allocator keeps for itself once the memory is free, against what the undone
        // load still holds (its redo step).
        malloc_trim(0);
        state.counters["after_undo_trim_MB"] = residentMegabytes() - start;
        loaded.table->undoStack()->clear();
        malloc_trim(0);
        state.counters["after_clear_MB"] = residentMegabytes() - start;
        state.ResumeTiming();
    }
}
BENCHMARK(BM_WindowLoad)->Apply(timedOnce);

// The load as the window's load button runs it: the read and the making of the table's cells on
// a worker behind the progress dialog, their placing on the GUI thread. Counter: the longest
// time the event loop did not run (the window's longest freeze), against the whole load.
void BM_WindowOpenFile(benchmark::State &state)
{
    LoadedWindow loaded;
    loaded.window.show();
    QCoreApplication::processEvents();
    for (auto _ : state) {
        QElapsedTimer clock;
        clock.start();
        qint64 lastTurn = 0;
        qint64 longest = 0;
        QTimer turns;
        turns.setInterval(5);
        QObject::connect(&turns, &QTimer::timeout, [&] {
            longest = std::max(longest, clock.elapsed() - lastTurn);
            lastTurn = clock.elapsed();
        });
        bool finished = false;
        QString error;
        const QMetaObject::Connection connection =
            QObject::connect(loaded.panel, &DataPanel::loadFinished, [&](const QString &text) {
                finished = true;
                error = text;
            });
        turns.start();
        loaded.panel->openFile(g_csv);
        while (!finished)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 20);
        longest = std::max(longest, clock.elapsed() - lastTurn);
        QObject::disconnect(connection);
        turns.stop();
        if (!error.isEmpty())
            state.SkipWithError(error.toStdString().c_str());
        state.counters["longest_freeze_ms"] = double(longest);
        state.PauseTiming();
        undoAndForget(*loaded.table);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_WindowOpenFile)->Apply(timedOnce);

// The same load after a table of another width (a three-column file): the table changes its
// width and its height in one load.
void BM_WindowLoadAfterWiderTable(benchmark::State &state)
{
    LoadedWindow loaded;
    QTemporaryDir folder;
    const QString wide = folder.filePath(QStringLiteral("wide.csv"));
    std::ofstream(wide.toStdString()) << "a,b,c\n1,2,3\n4,5,6\n";
    for (auto _ : state) {
        state.PauseTiming();
        if (loaded.panel->loadFile(wide))
            state.SkipWithError("the small file did not load");
        state.ResumeTiming();
        if (const auto error = loaded.panel->loadFile(g_csv))
            state.SkipWithError(error->toStdString().c_str());
        state.PauseTiming();
        loaded.table->undoStack()->clear();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_WindowLoadAfterWiderTable)->Apply(timedOnce);

// The data set of a loaded table, as a fit or plot takes it at the press of its button.
void BM_DataSetOfLoadedTable(benchmark::State &state)
{
    LoadedWindow loaded;
    if (loaded.panel->loadFile(g_csv))
        state.SkipWithError("the file did not load");
    for (auto _ : state) {
        dataio::DataSet data = loaded.panel->dataSet();
        if (data.size() != g_rows)
            state.SkipWithError("not every row became a point");
        benchmark::DoNotOptimize(data);
    }
}
BENCHMARK(BM_DataSetOfLoadedTable)->Apply(timedOnce);

// The two halves of the same for large tables: the copy of the cells on the GUI thread at the
// press, and the numbers read from the copy on the worker.
void BM_SnapshotOfLoadedTable(benchmark::State &state)
{
    LoadedWindow loaded;
    if (loaded.panel->loadFile(g_csv))
        state.SkipWithError("the file did not load");
    for (auto _ : state) {
        dataio::CellSnapshot snapshot = loaded.panel->snapshot();
        benchmark::DoNotOptimize(snapshot);
    }
}
BENCHMARK(BM_SnapshotOfLoadedTable)->Apply(timedOnce);

void BM_DataSetOfSnapshot(benchmark::State &state)
{
    LoadedWindow loaded;
    if (loaded.panel->loadFile(g_csv))
        state.SkipWithError("the file did not load");
    const dataio::CellSnapshot snapshot = loaded.panel->snapshot();
    for (auto _ : state) {
        dataio::DataSet data = snapshot.build();
        if (data.size() != g_rows)
            state.SkipWithError("not every row became a point");
        benchmark::DoNotOptimize(data);
    }
}
BENCHMARK(BM_DataSetOfSnapshot)->Apply(timedOnce);

// The fit tab's "To table" after a straight-line fit of the loaded table: two columns of a
// million numbers each, as one undo step. Each iteration undoes it afterwards.
void BM_WriteBackFittedColumns(benchmark::State &state)
{
    LoadedWindow loaded;
    if (loaded.panel->loadFile(g_csv))
        state.SkipWithError("the file did not load");
    auto *fit = loaded.window.findChild<FitPanel *>();
    loaded.window.findChild<QToolButton *>(QStringLiteral("fitBtn"))->click();
    if (fit->isFitting()) {
        QEventLoop loop;
        QObject::connect(fit, &FitPanel::fitFinished, &loop, &QEventLoop::quit);
        QTimer::singleShot(120000, &loop, &QEventLoop::quit);
        loop.exec();
    }
    if (!fit->record())
        state.SkipWithError("the fit did not finish");
    loaded.table->undoStack()->clear();
    malloc_trim(0);
    for (auto _ : state) {
        resetPeak();
        const double before = residentMegabytes();
        if (const auto error = fit->addFittedColumns())
            state.SkipWithError(error->toStdString().c_str());
        QCoreApplication::processEvents();
        state.PauseTiming();
        state.counters["peak_MB"] = peakMegabytes() - before;
        state.counters["added_MB"] = residentMegabytes() - before;
        if (loaded.table->columnCount() != 4)
            state.SkipWithError("the columns were not added");
        undoAndForget(*loaded.table);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_WriteBackFittedColumns)->Apply(timedOnce);

std::string scriptBesideThisFile()
{
    // Not __FILE__: a compiler cache may have made it relative to the build folder.
    return (std::filesystem::path(TAMSEL_BENCH_SOURCE_DIR) / "load_reference.py").string();
}

std::optional<double> numpySeconds(const std::string &script)
{
    QProcess python;
    python.start(QStringLiteral("/usr/bin/python3"), {QString::fromStdString(script), g_csv, QStringLiteral("3")});
    if (!python.waitForFinished(600000) || python.exitStatus() != QProcess::NormalExit || python.exitCode() != 0) {
        std::cerr << "the reference did not run: " << python.readAllStandardError().toStdString() << '\n';
        return std::nullopt;
    }
    return QJsonDocument::fromJson(python.readAllStandardOutput()).object().value(QLatin1String("best")).toDouble();
}

} // namespace

int main(int argc, char **argv)
{
    // The formula cell traces every evaluation on the debug channel; the application filters it.
    QLoggingCategory::setFilterRules(QStringLiteral("default.debug=false"));
    QApplication application(argc, argv);
    std::string script = scriptBesideThisFile();
    bool reference = true;
    std::vector<char *> remaining;
    for (int i = 0; i < argc; ++i) {
        const std::string argument = argv[i];
        if (argument.rfind("--rows=", 0) == 0)
            g_rows = std::stoll(argument.substr(7));
        else if (argument.rfind("--reference_script=", 0) == 0)
            script = argument.substr(std::string("--reference_script=").size());
        else if (argument == "--no_reference")
            reference = false;
        else
            remaining.push_back(argv[i]);
    }
    QTemporaryDir folder;
    if (!folder.isValid())
        return 1;
    g_csv = benchsupport::writeMeasurementCsv(folder.path(), g_rows);

    int count = int(remaining.size());
    benchmark::Initialize(&count, remaining.data());
    if (benchmark::ReportUnrecognizedArguments(count, remaining.data()))
        return 1;
    benchsupport::TimeReporter reporter("min");
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();

    using benchsupport::fixed;
    const auto time = [&reporter](const char *name) {
        const auto found = reporter.times.find(name);
        return found == reporter.times.end() ? 0.0 : found->second / 1e3; // milliseconds to seconds
    };
    const double load = time("BM_WindowLoad");
    std::cout << "\n" << g_rows << " rows x 2, fastest of the repetitions:\n";
    if (load > 0 && time("BM_PlainTableFill") > 0)
        std::cout << "  window load / plain QTableWidget fill: " << fixed(load / time("BM_PlainTableFill"), 2) << "\n";
    if (load > 0 && time("BM_ReadFile") > 0)
        std::cout << "  file read alone: " << fixed(time("BM_ReadFile") / load * 100, 1) << " % of the window load\n";
    if (load > 0 && time("BM_WriteBackFittedColumns") > 0)
        std::cout << "  write-back of two fitted columns / window load of two columns: "
                  << fixed(time("BM_WriteBackFittedColumns") / load, 2) << "\n";
    const auto freeze = reporter.counters.find("BM_WindowOpenFile");
    if (load > 0 && freeze != reporter.counters.end() && freeze->second.count("longest_freeze_ms"))
        std::cout << "  load button: longest freeze " << fixed(freeze->second.at("longest_freeze_ms"), 0) << " ms of a "
                  << fixed(time("BM_WindowOpenFile") * 1e3, 0)
                  << " ms load; / window load: " << fixed(freeze->second.at("longest_freeze_ms") / (load * 1e3), 2)
                  << "\n";
    if (reference && load > 0) {
        if (const auto numpy = numpySeconds(script))
            std::cout << "  numpy.loadtxt " << fixed(*numpy * 1e3, 1)
                      << " ms; window load / numpy.loadtxt: " << fixed(load / *numpy, 2) << "\n";
    }
    return 0;
}
