// Recalculation in CleverTableWidget: a chain of 10 000 formula cells (A1 = 1, A2 = =A1+1, …,
// A10000 = =A9999+1) brought up to date after one edit of A1. The goal is 20 ms per edit; the
// baseline of the same run evaluates the same 10 000 formulas once each, in order, in a plain
// QTableWidget with nothing around them, which is the least any recalculation has to do.
#include <smartgrid/clevertablewidget.h>
#include <tamsel/smartcell/clevertablewidgetitem.h>

#include "benchsupport.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QLoggingCategory>
#include <QSignalBlocker>
#include <QTableWidget>
#include <QUndoStack>

#include <charconv>
#include <chrono>
#include <iostream>
#include <map>
#include <string>

namespace {

constexpr int chainLength = 10000;
constexpr double goalSeconds = 0.020;

QString decimal(int n)
{
    char buffer[16];
    const auto end = std::to_chars(buffer, buffer + sizeof buffer, n).ptr;
    return QString::fromLatin1(buffer, end - buffer);
}

QList<QStringList> chainCells()
{
    QList<QStringList> cells{{QStringLiteral("1")}};
    for (int r = 1; r < chainLength; ++r)
        cells.append({QStringLiteral("=A") + decimal(r) + QStringLiteral("+1")});
    return cells;
}

// The text the last cell must show when A1 holds `first`.
QString expectedLast(int first)
{
    return decimal(first + chainLength - 1) + QStringLiteral(".0");
}

void setGoalCounter(benchmark::State &state, double secondsTotal)
{
    state.counters["of_goal"] = benchmark::Counter(secondsTotal / goalSeconds, benchmark::Counter::kAvgIterations);
}

// Baseline: each formula of the chain evaluated once, in order, by setText on the cell. With
// `quiet`, the model's notifications are blocked as the table's recalculation blocks them: the
// floor of what evaluating 10 000 formulas costs.
void evaluateChainOnce(benchmark::State &state, bool quiet)
{
    QTableWidget table(chainLength, 1);
    table.setItem(0, 0, new CleverTableWidgetItem(QStringLiteral("1")));
    for (int r = 1; r < chainLength; ++r)
        table.setItem(r, 0, new CleverTableWidgetItem);
    std::vector<CleverTableWidgetItem *> cells;
    for (int r = 0; r < chainLength; ++r)
        cells.push_back(static_cast<CleverTableWidgetItem *>(table.item(r, 0)));
    const QList<QStringList> texts = chainCells();
    const QSignalBlocker blocker(quiet ? table.model() : nullptr);

    double total = 0;
    int first = 1;
    for (auto _ : state) {
        first = first == 1 ? 2 : 1;
        const auto start = std::chrono::steady_clock::now();
        cells[0]->setText(decimal(first));
        for (int r = 1; r < chainLength; ++r)
            cells[r]->setText(texts[r][0]);
        const auto stop = std::chrono::steady_clock::now();
        const double seconds = std::chrono::duration<double>(stop - start).count();
        total += seconds;
        state.SetIterationTime(seconds);
    }
    if (cells.back()->text() != expectedLast(first))
        state.SkipWithError("the chain was not evaluated");
    setGoalCounter(state, total);
}

void BM_EvaluateChainOnce(benchmark::State &state)
{
    evaluateChainOnce(state, false);
}

void BM_EvaluateChainOnceQuiet(benchmark::State &state)
{
    evaluateChainOnce(state, true);
}

// A host's setText on A1.
void BM_ChainAfterHostSetText(benchmark::State &state)
{
    CleverTableWidget table;
    table.setCells(chainCells());
    CleverTableWidgetItem *head = table.formulaItem(0, 0);
    double total = 0;
    int first = 1;
    for (auto _ : state) {
        first = first == 1 ? 2 : 1;
        const auto start = std::chrono::steady_clock::now();
        head->setText(decimal(first));
        const auto stop = std::chrono::steady_clock::now();
        const double seconds = std::chrono::duration<double>(stop - start).count();
        total += seconds;
        state.SetIterationTime(seconds);
    }
    if (table.formulaItem(chainLength - 1, 0)->text() != expectedLast(first))
        state.SkipWithError("the chain was not recalculated");
    setGoalCounter(state, total);
}

// The user's edit of A1: one undoable step, as the cell editor commits it.
void BM_ChainAfterUserEdit(benchmark::State &state)
{
    CleverTableWidget table;
    table.setCells(chainCells());
    double total = 0;
    int first = 1;
    for (auto _ : state) {
        first = first == 1 ? 2 : 1;
        const auto start = std::chrono::steady_clock::now();
        table.setCellText(0, 0, decimal(first));
        const auto stop = std::chrono::steady_clock::now();
        const double seconds = std::chrono::duration<double>(stop - start).count();
        total += seconds;
        state.SetIterationTime(seconds);
        if (table.undoStack()->count() > 1000) {
            state.PauseTiming();
            table.undoStack()->clear();
            state.ResumeTiming();
        }
    }
    if (table.formulaItem(chainLength - 1, 0)->text() != expectedLast(first))
        state.SkipWithError("the chain was not recalculated");
    setGoalCounter(state, total);
}

// Undoing the user's edit (one step back and forth per iteration: two recalculations).
void BM_ChainUndoRedo(benchmark::State &state)
{
    CleverTableWidget table;
    table.setCells(chainCells());
    table.setCellText(0, 0, QStringLiteral("2"));
    double total = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        table.undoStack()->undo();
        table.undoStack()->redo();
        const auto stop = std::chrono::steady_clock::now();
        const double seconds = std::chrono::duration<double>(stop - start).count();
        total += seconds;
        state.SetIterationTime(seconds);
    }
    if (table.formulaItem(chainLength - 1, 0)->text() != expectedLast(2))
        state.SkipWithError("the chain was not recalculated");
    setGoalCounter(state, total);
}

BENCHMARK(BM_EvaluateChainOnce)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EvaluateChainOnceQuiet)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ChainAfterHostSetText)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ChainAfterUserEdit)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ChainUndoRedo)->UseManualTime()->Unit(benchmark::kMillisecond);

// Each benchmark's median against the baseline's.
void printRatios(const std::map<std::string, double> &milliseconds)
{
    const auto baseline = milliseconds.find("BM_EvaluateChainOnce");
    if (baseline == milliseconds.end() || baseline->second <= 0)
        return;
    std::cout << "\nRatio to BM_EvaluateChainOnce (medians of this run):\n";
    for (const auto &[name, time] : milliseconds)
        std::cout << "  " << benchsupport::padded(name, 28) << ' '
                  << benchsupport::padded(benchsupport::fixed(time, 3), 6, true) << " ms  "
                  << benchsupport::fixed(time / baseline->second, 2) << " x\n";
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
    printRatios(reporter.times);
    return 0;
}
