// Speed of the formula cell, measured against QTableWidgetItem::setText in the same table and the
// same run. After the usual table, the program prints each figure as a ratio to its baseline.

#include <tamsel/smartcell/clevertablewidgetitem.h>

#include <quenth/quenth.h>

#include <QApplication>
#include <QLoggingCategory>
#include <QTableWidget>

#include "benchsupport.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <iostream>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

// On a machine shared with other work, the fastest repetition is the best estimate of the cost
// itself; the ratios are taken between these.
double fastest(const std::vector<double> &times)
{
    return *std::min_element(times.begin(), times.end());
}

const QString numberA = QStringLiteral("1.5");
const QString numberB = QStringLiteral("2.5");

// A table as the application has it: some rows of numbers in two columns.
std::unique_ptr<QTableWidget> makeTable()
{
    auto table = std::make_unique<QTableWidget>(50, 6);
    for (int row = 0; row < 50; ++row) {
        for (int col = 0; col < 2; ++col)
            table->setItem(row, col, new CleverTableWidgetItem(QString::number(row * 2 + col)));
    }
    return table;
}

void BM_QTableWidgetItemSetText(benchmark::State &state)
{
    const auto table = makeTable();
    auto *item = new QTableWidgetItem();
    table->setItem(10, 4, item);
    bool flip = false;
    for (auto _ : state) {
        item->setText(flip ? numberA : numberB);
        flip = !flip;
    }
}
BENCHMARK(BM_QTableWidgetItemSetText)->ComputeStatistics("min", fastest);

// The two notifying role writes that a formula's setText makes (formula text, then result), on
// a plain item: the floor under BM_SetTextFormula that no evaluation can remove.
void BM_TwoRoleWrites(benchmark::State &state)
{
    const auto table = makeTable();
    auto *item = new QTableWidgetItem();
    table->setItem(10, 4, item);
    const QString formula = QStringLiteral("=A1+B2");
    const QString result = QStringLiteral("3.0");
    for (auto _ : state) {
        item->setData(Qt::EditRole, formula);
        item->setData(Qt::DisplayRole, result);
    }
}
BENCHMARK(BM_TwoRoleWrites)->ComputeStatistics("min", fastest);

void BM_SetTextNumber(benchmark::State &state)
{
    const auto table = makeTable();
    auto *item = new CleverTableWidgetItem();
    table->setItem(10, 4, item);
    bool flip = false;
    for (auto _ : state) {
        item->setText(flip ? numberA : numberB);
        flip = !flip;
    }
}
BENCHMARK(BM_SetTextNumber)->ComputeStatistics("min", fastest);

void BM_SetTextFormula(benchmark::State &state)
{
    const auto table = makeTable();
    auto *item = new CleverTableWidgetItem();
    table->setItem(10, 4, item);
    const QString formula = QStringLiteral("=A1+B2");
    for (auto _ : state)
        item->setText(formula);
    if (item->text() != QLatin1String("3.0"))
        state.SkipWithError("the formula gave a wrong result");
}
BENCHMARK(BM_SetTextFormula)->ComputeStatistics("min", fastest);

// The parts of a formula's setText that belong to the expression component, for the breakdown.
void BM_ParseExpression(benchmark::State &state)
{
    const QString expression = QStringLiteral("A1+B2");
    for (auto _ : state)
        benchmark::DoNotOptimize(quenth::parse_expression(expression, false));
}
BENCHMARK(BM_ParseExpression)->ComputeStatistics("min", fastest);

void BM_Evaluate(benchmark::State &state)
{
    const QString expression = QStringLiteral("0.0+3.0");
    for (auto _ : state)
        benchmark::DoNotOptimize(quenth::evaluate(expression));
}
BENCHMARK(BM_Evaluate)->ComputeStatistics("min", fastest);

void BM_SetFormat(benchmark::State &state)
{
    const auto table = makeTable();
    auto *item = new CleverTableWidgetItem(QStringLiteral("3.14159"));
    table->setItem(10, 4, item);
    for (auto _ : state)
        item->setFormat(2);
}
BENCHMARK(BM_SetFormat)->ComputeStatistics("min", fastest);

void BM_Label2Index(benchmark::State &state)
{
    const CleverTableWidgetItem item;
    const QString label = QStringLiteral("AB12");
    for (auto _ : state)
        benchmark::DoNotOptimize(item.label2index(label));
}
BENCHMARK(BM_Label2Index)->ComputeStatistics("min", fastest);

void BM_FormulaOffset(benchmark::State &state)
{
    CleverTableWidgetItem item(QStringLiteral("=A1+B2*C3"));
    for (auto _ : state)
        benchmark::DoNotOptimize(item.formulaOffset(1, 1));
    if (item.formulaOffset(1, 1) != QStringLiteral("=B2+C3*D4"))
        state.SkipWithError("the offset gave a wrong text");
}
BENCHMARK(BM_FormulaOffset)->ComputeStatistics("min", fastest);

// The ratios of the fastest repetitions to the plain item's setText.
void printRatios(const std::map<std::string, double> &nanoseconds)
{
    const auto baseline = nanoseconds.find("BM_QTableWidgetItemSetText");
    if (baseline == nanoseconds.end() || baseline->second <= 0)
        return;
    std::cout << "\nRatios to BM_QTableWidgetItemSetText (" << benchsupport::fixed(baseline->second, 1) << " ns):\n";
    for (const char *name : {"BM_SetTextNumber", "BM_SetTextFormula", "BM_TwoRoleWrites", "BM_ParseExpression",
                             "BM_Evaluate", "BM_SetFormat"}) {
        const auto it = nanoseconds.find(name);
        if (it != nanoseconds.end())
            std::cout << "  " << benchsupport::padded(name, 20) << ' '
                      << benchsupport::padded(benchsupport::fixed(it->second / baseline->second, 2), 6, true) << "x\n";
    }
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // Trace lines are built only when debug output is on; measure the usual, filtered case.
    QLoggingCategory::setFilterRules(QStringLiteral("default.debug=false"));

    // The machine may be busy: compare the fastest repetitions.
    benchsupport::TimeReporter reporter("min");
    if (const int failure = benchsupport::runBenchmarks(argc, argv, reporter))
        return failure;
    printRatios(reporter.times);
    return 0;
}
