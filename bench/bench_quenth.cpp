// Speed of the expression language, each figure next to a baseline of the same run:
// - a formula edit (parse_expression, then evaluate of the text with the numbers written in)
//   against copying and trimming the formula text, the least work a cell does on every edit;
// - a 1 MB expression and a deeply nested one against a linear scan of the same text;
// - a compiled fit model, unchecked and checked, and its derivative, against the same model
//   written in C++;
// - a range of 1000 cells against the same 1000 cells typed out, and the readable form of a
//   fitted equation against parsing it.

#include <quenth/quenth.h>

#include <benchmark/benchmark.h>

#include <cmath>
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

} // namespace

BENCHMARK_MAIN();
