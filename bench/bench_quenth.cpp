// Speed of the expression language, each figure next to a baseline of the same run:
// - a formula edit (parse_expression, then evaluate of the text with the numbers written in)
//   against copying and trimming the formula text, the least work a cell does on every edit;
// - a 1 MB expression and a deeply nested one against a linear scan of the same text;
// - a compiled fit model, unchecked and checked, and its derivative, against the same model
//   written in C++;
// - a range of 1000 cells against the same 1000 cells typed out, and the readable form of a
//   fitted equation against parsing it;
// - read_number on the number texts of data files (a measurement's 17 digits, short decimals,
//   whole numbers, exponents) against std::from_chars on the same texts, and against the reader
//   as it was before its quick path for plain ASCII numerals (kept in tests/support).

#include <quenth/quenth.h>

#include "benchsupport.h"
#include "numberreference.h"

#include <benchmark/benchmark.h>

#include <charconv>
#include <cmath>
#include <iostream>
#include <random>
#include <string>
#include <vector>

namespace {

const QString formula = QStringLiteral(" A1*2+sqrt(B2)/C3-1.5e-3 ");
const QString calculated = QStringLiteral("3.0*2+np.sqrt(16.0)/0.25-1.5e-3");

void baselineTrimFormula(benchmark::State &state)
{
    for (auto _ : state) {
        QString copy = formula;
        benchmark::DoNotOptimize(copy.trimmed());
    }
}
BENCHMARK(baselineTrimFormula);

void parseFormula(benchmark::State &state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(quenth::parse_expression(formula));
}
BENCHMARK(parseFormula);

void evaluateFormula(benchmark::State &state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(quenth::evaluate(calculated));
}
BENCHMARK(evaluateFormula);

void failingFormula(benchmark::State &state)
{
    const QString broken = QStringLiteral("A1*(2+");
    for (auto _ : state)
        benchmark::DoNotOptimize(quenth::parse_expression(broken));
}
BENCHMARK(failingFormula);

// Large input: a 1 MB sum and 100 000 nested parentheses, against one linear scan of the text.
QString megabyteSum()
{
    QString text;
    for (int i = 0; i < (1 << 19); ++i)
        text += QLatin1String("1+");
    return text + u'1';
}

QString deepParentheses()
{
    return QString(100'000, u'(') + u'1' + QString(100'000, u')');
}

void baselineScanMegabyte(benchmark::State &state)
{
    const QString text = megabyteSum();
    for (auto _ : state)
        benchmark::DoNotOptimize(text.count(u'+'));
}
BENCHMARK(baselineScanMegabyte)->Unit(benchmark::kMicrosecond);

void evaluateMegabyte(benchmark::State &state)
{
    const QString text = megabyteSum();
    for (auto _ : state)
        benchmark::DoNotOptimize(quenth::evaluate(text));
}
BENCHMARK(evaluateMegabyte)->Unit(benchmark::kMicrosecond);

void parseMegabyte(benchmark::State &state)
{
    const QString text = megabyteSum();
    for (auto _ : state)
        benchmark::DoNotOptimize(quenth::parse_expression(text));
}
BENCHMARK(parseMegabyte)->Unit(benchmark::kMicrosecond);

void rejectDeepNesting(benchmark::State &state)
{
    const QString text = deepParentheses();
    for (auto _ : state)
        benchmark::DoNotOptimize(quenth::evaluate(text));
}
BENCHMARK(rejectDeepNesting)->Unit(benchmark::kMicrosecond);

// A range expands into the argument list; the typed list is what it saves the user from writing.
void parseTypedCells(benchmark::State &state)
{
    QString text = QStringLiteral("sum(A1");
    for (int row = 2; row <= 1000; ++row)
        text += QStringLiteral(",A") + QString::number(row);
    text += u')';
    for (auto _ : state)
        benchmark::DoNotOptimize(quenth::parse_expression(text));
}
BENCHMARK(parseTypedCells)->Unit(benchmark::kMicrosecond);

void parseRange(benchmark::State &state)
{
    const QString text = QStringLiteral("sum(A1:A1000)");
    for (auto _ : state)
        benchmark::DoNotOptimize(quenth::parse_expression(text));
}
BENCHMARK(parseRange)->Unit(benchmark::kMicrosecond);

const QString equation = QStringLiteral("y=1.250000e-01-1.120000e+00*x+3.220000e-01*pow(x,2)+2.5*exp(-0.3*x)");

void parseEquation(benchmark::State &state)
{
    const QString expression = equation.mid(2);
    for (auto _ : state)
        benchmark::DoNotOptimize(quenth::parse_expression(expression, true));
}
BENCHMARK(parseEquation);

void readableEquation(benchmark::State &state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(quenth::readable_expression(equation));
}
BENCHMARK(readableEquation);

void readableEquationHtml(benchmark::State &state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(quenth::readable_expression_html(equation));
}
BENCHMARK(readableEquationHtml);

const QStringList variables{QStringLiteral("x"), QStringLiteral("a1"), QStringLiteral("b"), QStringLiteral("c")};
const QString model = QStringLiteral("a1*x+exp(b*x)-c^x");

double modelInCpp(const std::vector<double> &v)
{
    return v[1] * v[0] + std::exp(v[2] * v[0]) - std::pow(v[3], v[0]);
}

void baselineModelInCpp(benchmark::State &state)
{
    std::vector<double> values{0.5, 2.0, 0.3, 1.7};
    for (auto _ : state) {
        values[0] += 1e-9;
        benchmark::DoNotOptimize(modelInCpp(values));
    }
}
BENCHMARK(baselineModelInCpp);

void modelUnchecked(benchmark::State &state)
{
    const quenth::Program program = quenth::Program::compile(model, variables).value();
    std::vector<double> values{0.5, 2.0, 0.3, 1.7};
    for (auto _ : state) {
        values[0] += 1e-9;
        benchmark::DoNotOptimize(program.evaluateUnchecked(values));
    }
}
BENCHMARK(modelUnchecked);

void modelChecked(benchmark::State &state)
{
    const quenth::Program program = quenth::Program::compile(model, variables).value();
    std::vector<double> values{0.5, 2.0, 0.3, 1.7};
    for (auto _ : state) {
        values[0] += 1e-9;
        benchmark::DoNotOptimize(program.evaluate(values));
    }
}
BENCHMARK(modelChecked);

void modelDerivativeUnchecked(benchmark::State &state)
{
    const quenth::Program derivative = quenth::Program::compile(model, variables).value().derivative(0);
    std::vector<double> values{0.5, 2.0, 0.3, 1.7};
    for (auto _ : state) {
        values[0] += 1e-9;
        benchmark::DoNotOptimize(derivative.evaluateUnchecked(values));
    }
}
BENCHMARK(modelDerivativeUnchecked);

// --- number texts ---------------------------------------------------------------------------

constexpr int number_texts = 4096;

enum class NumberKind { Measurements, ShortDecimals, WholeNumbers, Exponents };

// The texts of one kind, as a data file holds them. Measurements are the columns of the large
// file of the window's benchmark: x on a grid of 0.001 and a noisy y, shortest round-trip digits
// (up to 17 significant ones).
std::vector<std::string> numberTexts(NumberKind kind)
{
    std::mt19937_64 generator(20240611);
    std::normal_distribution<double> noise(0.0, 0.1);
    std::uniform_int_distribution<int> small(-99999, 99999);
    std::vector<std::string> texts;
    char buffer[64];
    for (int i = 0; texts.size() < std::size_t(number_texts); ++i) {
        char *end = buffer;
        switch (kind) {
        case NumberKind::Measurements: {
            const double x = double(i) * 0.001;
            end = std::to_chars(buffer, buffer + sizeof buffer, x).ptr;
            texts.emplace_back(buffer, end);
            end = std::to_chars(buffer, buffer + sizeof buffer, 2.0 + 0.5 * x + noise(generator)).ptr;
            break;
        }
        case NumberKind::ShortDecimals:
            end = std::to_chars(buffer, buffer + sizeof buffer, double(small(generator)) / 100.0,
                                std::chars_format::fixed, 2)
                      .ptr;
            break;
        case NumberKind::WholeNumbers:
            end = std::to_chars(buffer, buffer + sizeof buffer, small(generator)).ptr;
            break;
        case NumberKind::Exponents:
            end =
                std::to_chars(buffer, buffer + sizeof buffer, noise(generator) * 1e-7, std::chars_format::scientific, 6)
                    .ptr;
            break;
        }
        texts.emplace_back(buffer, end);
    }
    texts.resize(std::size_t(number_texts));
    return texts;
}

std::vector<QString> asQStrings(const std::vector<std::string> &texts)
{
    std::vector<QString> out;
    for (const std::string &text : texts)
        out.push_back(QString::fromLatin1(text.data(), qsizetype(text.size())));
    return out;
}

void numberArguments(benchmark::internal::Benchmark *benchmark)
{
    benchmark->ArgName("kind")->DenseRange(0, 3)->Unit(benchmark::kMicrosecond);
}

void BM_FromChars(benchmark::State &state)
{
    const std::vector<std::string> texts = numberTexts(NumberKind(state.range(0)));
    for (auto _ : state) {
        for (const std::string &text : texts) {
            double value = 0;
            std::from_chars(text.data(), text.data() + text.size(), value);
            benchmark::DoNotOptimize(value);
        }
    }
    state.SetItemsProcessed(state.iterations() * number_texts);
}
BENCHMARK(BM_FromChars)->Apply(numberArguments);

void BM_ReadNumber(benchmark::State &state)
{
    const std::vector<QString> texts = asQStrings(numberTexts(NumberKind(state.range(0))));
    for (auto _ : state) {
        for (const QString &text : texts)
            benchmark::DoNotOptimize(quenth::read_number(text));
    }
    state.SetItemsProcessed(state.iterations() * number_texts);
}
BENCHMARK(BM_ReadNumber)->Apply(numberArguments);

void BM_ReadNumberBefore(benchmark::State &state)
{
    const std::vector<QString> texts = asQStrings(numberTexts(NumberKind(state.range(0))));
    for (auto _ : state) {
        for (const QString &text : texts)
            benchmark::DoNotOptimize(hardening::referenceReadNumber(text));
    }
    state.SetItemsProcessed(state.iterations() * number_texts);
}
BENCHMARK(BM_ReadNumberBefore)->Apply(numberArguments);

} // namespace

int main(int argc, char **argv)
{
    benchsupport::TimeReporter reporter("median");
    if (const int status = benchsupport::runBenchmarks(argc, argv, reporter))
        return status;
    const auto time = [&reporter](const std::string &name) {
        const auto found = reporter.times.find(name);
        return found == reporter.times.end() ? 0.0 : found->second;
    };
    static const char *const kinds[] = {"measurements (17 digits)", "short decimals", "whole numbers", "exponents"};
    std::cout << "\nread_number per text, medians of the run (ns), and against std::from_chars on the same texts:\n";
    for (int kind = 0; kind < 4; ++kind) {
        const std::string argument = "/kind:" + std::to_string(kind);
        const double from_chars = time("BM_FromChars" + argument);
        const double now = time("BM_ReadNumber" + argument);
        const double before = time("BM_ReadNumberBefore" + argument);
        if (from_chars <= 0 || now <= 0 || before <= 0)
            continue;
        const auto perText = [](double microseconds) {
            return benchsupport::fixed(microseconds * 1e3 / number_texts, 1);
        };
        std::cout << "  " << benchsupport::padded(kinds[kind], 26) << " from_chars " << perText(from_chars)
                  << ", read_number " << perText(now) << " (" << benchsupport::fixed(now / from_chars, 2)
                  << " x from_chars), before " << perText(before) << " (" << benchsupport::fixed(before / from_chars, 2)
                  << " x from_chars; now " << benchsupport::fixed(now / before, 2) << " of it)\n";
    }
    return 0;
}
