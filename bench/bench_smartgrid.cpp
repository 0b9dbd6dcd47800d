// CleverTableWidget against a plain QTableWidget in the same run: filling a table with formulas,
// a chain of formulas brought up to date after one edit, a formula naming 10^5 cells, and a load
// of 10^6 x 2 numbers with the heap it takes and gives back on undo. After the usual table the
// program prints each figure as a ratio to its baseline; the goals are ratios, not times.
#include <dataio/delimitedtext.h>
#include <smartgrid/clevertablewidget.h>
#include <tamsel/smartcell/clevertablewidgetitem.h>

#include "benchsupport.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QFile>
#include <QLoggingCategory>
#include <QTableWidget>
#include <QThreadPool>
#include <QUndoStack>

#include <charconv>
#include <chrono>
#include <iostream>
#include <map>
#include <string>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace {

QString decimal(qint64 n)
{
    char buffer[24];
    const auto end = std::to_chars(buffer, buffer + sizeof buffer, n).ptr;
    return QString::fromLatin1(buffer, end - buffer);
}

// Bytes of the heap in use (glibc's count of allocated blocks, their headers included).
qint64 heapInUse()
{
#if defined(__GLIBC__)
    return qint64(mallinfo2().uordblks);
#else
    return 0;
#endif
}

// Resident memory of the process in bytes.
qint64 residentBytes()
{
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly))
        return 0;
    const QList<QByteArray> fields = statm.readAll().split(' ');
    if (fields.size() < 2)
        return 0;
    qint64 pages = 0;
    std::from_chars(fields[1].constData(), fields[1].constData() + fields[1].size(), pages);
    return pages * 4096;
}

template <typename Work>
double timed(Work &&work)
{
    const auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Rows of (number, "=A<row>*2"): the formula fill.
QList<QStringList> formulaRows(int rows)
{
    QList<QStringList> cells;
    cells.reserve(rows);
    for (int r = 0; r < rows; ++r)
        cells.append({decimal(r) + QStringLiteral(".5"), QStringLiteral("=A") + decimal(r + 1) + QStringLiteral("*2")});
    return cells;
}

// A1 = 1, A2 = =A1+1, ...: the chain.
QList<QStringList> chainRows(int rows)
{
    QList<QStringList> cells{{QStringLiteral("1")}};
    for (int r = 1; r < rows; ++r)
        cells.append({QStringLiteral("=A") + decimal(r) + QStringLiteral("+1")});
    return cells;
}

// Two columns of numbers as a data file gives them.
QList<QStringList> numberRows(int rows)
{
    QList<QStringList> cells;
    cells.reserve(rows);
    for (int r = 0; r < rows; ++r)
        cells.append({decimal(r) + QStringLiteral(".25"), decimal(qint64(r) * 7 % 1000003)});
    return cells;
}

// Baseline of the fills: the same texts as plain items in a plain QTableWidget, formulas as text.
void plainFill(QTableWidget &table, const QList<QStringList> &cells)
{
    table.setRowCount(int(cells.size()));
    table.setColumnCount(int(cells.value(0).size()));
    for (int r = 0; r < cells.size(); ++r) {
        for (int c = 0; c < cells[r].size(); ++c)
            table.setItem(r, c, new QTableWidgetItem(cells[r][c]));
    }
}

void BM_PlainFill(benchmark::State &state)
{
    const QList<QStringList> cells = formulaRows(int(state.range(0)));
    for (auto _ : state) {
        QTableWidget table;
        state.SetIterationTime(timed([&] { plainFill(table, cells); }));
    }
}

// setCells with numbers in A and =A<row>*2 in B: each formula evaluated once.
void BM_FormulaFill(benchmark::State &state)
{
    const int rows = int(state.range(0));
    const QList<QStringList> cells = formulaRows(rows);
    for (auto _ : state) {
        CleverTableWidget table;
        state.SetIterationTime(timed([&] { table.setCells(cells); }));
        if (table.cellText(rows - 1, 1) != decimal(2 * qint64(rows - 1) + 1) + QStringLiteral(".0"))
            state.SkipWithError("the formulas were not evaluated");
    }
}

// Baseline of the chain: plain setText on each of the same number of plain cells.
void BM_PlainSetText(benchmark::State &state)
{
    const int rows = int(state.range(0));
    QTableWidget table(rows, 1);
    for (int r = 0; r < rows; ++r)
        table.setItem(r, 0, new QTableWidgetItem(decimal(r)));
    const QString a = QStringLiteral("1.5"), b = QStringLiteral("2.5");
    bool flip = false;
    for (auto _ : state) {
        flip = !flip;
        state.SetIterationTime(timed([&] {
            for (int r = 0; r < rows; ++r)
                table.item(r, 0)->setText(flip ? a : b);
        }));
    }
}

// The user's edit of A1 (one undoable step) and the whole chain brought up to date.
void BM_ChainEdit(benchmark::State &state)
{
    const int rows = int(state.range(0));
    CleverTableWidget table;
    table.setCells(chainRows(rows));
    int first = 1;
    for (auto _ : state) {
        first = first == 1 ? 2 : 1;
        state.SetIterationTime(timed([&] { table.setCellText(0, 0, decimal(first)); }));
        if (table.undoStack()->count() > 100) {
            state.PauseTiming();
            table.undoStack()->clear();
            state.ResumeTiming();
        }
    }
    if (table.cellText(rows - 1, 0) != decimal(first + rows - 1) + QStringLiteral(".0"))
        state.SkipWithError("the chain was not recalculated");
}

// "=A1+A2+...+A<n>" over a column of n numbers: entered in a plain QTableWidget as a formula
// cell's setText (the evaluation alone), and as the user's edit in the table, which also records
// the formula's n references in the dependency graph.
QString longSum(int terms)
{
    QString formula = QStringLiteral("=A1");
    for (int r = 2; r <= terms; ++r)
        formula += QStringLiteral("+A") + decimal(r);
    return formula;
}

void BM_ManyReferencesPlain(benchmark::State &state)
{
    const int terms = int(state.range(0));
    QTableWidget table(terms, 2);
    for (int r = 0; r < terms; ++r)
        table.setItem(r, 0, new CleverTableWidgetItem(QStringLiteral("1")));
    const QString formula = longSum(terms);
    for (auto _ : state) {
        auto *cell = new CleverTableWidgetItem;
        table.setItem(0, 1, cell);
        state.SetIterationTime(timed([&] { cell->setText(formula); }));
    }
}

void BM_ManyReferences(benchmark::State &state)
{
    const int terms = int(state.range(0));
    QList<QStringList> cells;
    for (int r = 0; r < terms; ++r)
        cells.append({QStringLiteral("1")});
    const QString formula = longSum(terms);
    for (auto _ : state) {
        CleverTableWidget table;
        table.setCells(cells);
        state.SetIterationTime(timed([&] { table.setCellText(0, 1, formula); }));
        if (table.cellText(0, 1) != decimal(terms) + QStringLiteral(".0"))
            state.SkipWithError("the sum is wrong");
    }
}

// 10^6 x 2 numbers: the heap per cell after the fill, in a plain QTableWidget and through
// setCells (the load path); the table's heap after undoing the load, and the resident memory.
void BM_PlainFillNumbers(benchmark::State &state)
{
    const QList<QStringList> cells = numberRows(int(state.range(0)));
    const double count = double(cells.size()) * 2;
    for (auto _ : state) {
        const qint64 before = heapInUse();
        QTableWidget table;
        state.SetIterationTime(timed([&] { plainFill(table, cells); }));
        state.counters["heap_per_cell"] = double(heapInUse() - before) / count;
    }
}

void BM_LoadNumbers(benchmark::State &state)
{
    const QList<QStringList> cells = numberRows(int(state.range(0)));
    const double count = double(cells.size()) * 2;
    for (auto _ : state) {
        const qint64 before = heapInUse();
        const qint64 residentBefore = residentBytes();
        auto table = std::make_unique<CleverTableWidget>();
        state.SetIterationTime(timed([&] { table->setCells(cells); }));
        state.counters["heap_per_cell"] = double(heapInUse() - before) / count;
        state.counters["resident_MB"] = double(residentBytes() - residentBefore) / 1e6;
        state.PauseTiming();
        const double undoSeconds = timed([&] { table->undoStack()->undo(); });
        state.counters["undo_s"] = undoSeconds;
        // The heap is trimmed on a worker after the undo.
        QThreadPool::globalInstance()->waitForDone();
        state.counters["heap_after_undo_per_cell"] = double(heapInUse() - before) / count;
        state.counters["resident_after_undo_MB"] = double(residentBytes() - residentBefore) / 1e6;
        state.counters["redo_s"] = timed([&] { table->undoStack()->redo(); });
        if (table->cellText(int(cells.size()) - 1, 1) != cells.last()[1])
            state.SkipWithError("the redone load lost cells");
        table.reset();
        state.ResumeTiming();
    }
}

// The same load from the rows a data file is read into (dataio::CellRows), the window's path.
void BM_LoadNumberRows(benchmark::State &state)
{
    const dataio::CellRows rows = dataio::CellRows::fromList(numberRows(int(state.range(0))));
    const double count = double(rows.size()) * 2;
    for (auto _ : state) {
        const qint64 before = heapInUse();
        auto table = std::make_unique<CleverTableWidget>();
        state.SetIterationTime(timed([&] { table->setCells(rows); }));
        state.counters["heap_per_cell"] = double(heapInUse() - before) / count;
        state.PauseTiming();
        table.reset();
        QThreadPool::globalInstance()->waitForDone();
        state.ResumeTiming();
    }
}

BENCHMARK(BM_PlainFill)->Arg(100000)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FormulaFill)->Arg(100000)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainSetText)->Arg(100000)->Arg(200000)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ChainEdit)->Arg(100000)->Arg(200000)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ManyReferencesPlain)->Arg(100000)->Arg(200000)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ManyReferences)->Arg(100000)->Arg(200000)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainFillNumbers)
    ->Arg(1000000)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Repetitions(3);
BENCHMARK(BM_LoadNumbers)->Arg(1000000)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3);
BENCHMARK(BM_LoadNumberRows)
    ->Arg(1000000)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Repetitions(3);

// Each figure against its baseline, medians of this run.
void printRatios(const std::map<std::string, double> &milliseconds,
                 const std::map<std::string, std::map<std::string, double>> &counters)
{
    const auto ratio = [&](const char *name, const char *baseline) {
        const auto a = milliseconds.find(name);
        const auto b = milliseconds.find(baseline);
        if (a == milliseconds.end() || b == milliseconds.end() || b->second <= 0)
            return;
        std::cout << "  " << benchsupport::padded(name, 32) << " / " << benchsupport::padded(baseline, 32) << ' '
                  << benchsupport::padded(benchsupport::fixed(a->second / b->second, 2), 6, true) << " x\n";
    };
    std::cout << "\nRatios (medians of this run):\n";
    ratio("BM_FormulaFill/100000", "BM_PlainFill/100000");
    ratio("BM_ChainEdit/100000", "BM_PlainSetText/100000");
    ratio("BM_ChainEdit/200000", "BM_PlainSetText/200000");
    ratio("BM_ChainEdit/200000", "BM_ChainEdit/100000");
    ratio("BM_ManyReferences/100000", "BM_ManyReferencesPlain/100000");
    ratio("BM_ManyReferences/200000", "BM_ManyReferencesPlain/200000");
    ratio("BM_ManyReferences/200000", "BM_ManyReferences/100000");
    ratio("BM_LoadNumbers/1000000", "BM_PlainFillNumbers/1000000");
    ratio("BM_LoadNumberRows/1000000", "BM_PlainFillNumbers/1000000");

    const auto heapRatio = [&](const char *name, const char *baseline) {
        const auto a = counters.find(name);
        const auto b = counters.find(baseline);
        if (a == counters.end() || b == counters.end())
            return;
        const auto heap = a->second.find("heap_per_cell");
        const auto plainHeap = b->second.find("heap_per_cell");
        if (heap == a->second.end() || plainHeap == b->second.end() || plainHeap->second <= 0)
            return;
        std::cout << "  heap per cell " << benchsupport::padded(name, 32) << " / "
                  << benchsupport::padded(baseline, 32) << ' '
                  << benchsupport::padded(benchsupport::fixed(heap->second / plainHeap->second, 2), 6, true)
                  << " x  (" << benchsupport::fixed(heap->second, 1) << " / "
                  << benchsupport::fixed(plainHeap->second, 1) << " bytes)\n";
    };
    heapRatio("BM_LoadNumbers/1000000", "BM_PlainFillNumbers/1000000");
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // Trace lines are built only when debug output is on; measure the usual, filtered case.
    QLoggingCategory::setFilterRules(QStringLiteral("default.debug=false"));

    // The machine may be busy: compare the medians.
    benchsupport::TimeReporter reporter("median");
    if (const int failure = benchsupport::runBenchmarks(argc, argv, reporter))
        return failure;
    printRatios(reporter.times, reporter.counters);
    return 0;
}
