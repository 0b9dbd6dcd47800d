// Speed of the fitting engine against NumPy's polyfit and SciPy's curve_fit on the same data.
//
// The program generates the data, runs its own benchmarks, writes the data to a temporary
// folder and runs fit_reference.py (beside this file, or --reference_script=PATH) with
// /usr/bin/python3 on it, then prints the speed ratios and how far the optima differ.
// --no_reference skips the Python part; --keep_data leaves the data folder in place and names it,
// for trying the reference on its own.
//
// Fits measured: a cubic (10^6 points), a*exp(b*x) (10^5), a + b*ln(x) (10^6), the custom model
// a*exp(-b*x)+c from its automatic starts (10^3 and 10^6 points), and every problem of the hard-
// problem bank of the tests from its automatic starts; the references fit the same data, curve_fit
// from the generating parameters (the best start it could be given).

#include <fitting/fitting.h>

#include "benchsupport.h"
#include "hardproblems.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <random>
#include <string>
#include <vector>

namespace {

// Point i is (x[i], y[i]), so both vectors must have the same length.
struct Data {
    std::vector<double> x;
    std::vector<double> y;
};

// Generated on the first call and kept for the whole run, so the timed fit, the accuracy check and
// the files for Python all use the same points. The fixed seed repeats them from run to run with
// the same standard library.
const Data &cubicData()
{
    static const Data data = [] {
        Data d;
        std::mt19937_64 generator(20240601);
        std::uniform_real_distribution<double> position(-3.0, 7.0);
        std::normal_distribution<double> noise(0.0, 0.5);
        // Position and noise come from one generator in turn, so changing the order of the draws
        // changes the data set. Without noise, x = 2 gives 0.5 - 2.4 + 1.2 + 0.4 = -0.3.
        for (int i = 0; i < 1000000; ++i) {
            const double x = position(generator);
            d.x.push_back(x);
            d.y.push_back(0.5 - 1.2 * x + 0.3 * x * x + 0.05 * x * x * x + noise(generator));
        }
        return d;
    }();
    return data;
}

const Data &exponentialData()
{
    static const Data data = [] {
        Data d;
        std::mt19937_64 generator(20240602);
        std::normal_distribution<double> noise(0.0, 0.05);
        for (int i = 0; i < 100000; ++i) {
            // Evenly spaced with both ends included: i = 0 gives 0 and i = 99999 gives 5.
            const double x = 5.0 * i / 99999.0;
            d.x.push_back(x);
            d.y.push_back(2.5 * std::exp(0.3 * x) + noise(generator));
        }
        return d;
    }();
    return data;
}

const Data &logarithmicData()
{
    static const Data data = [] {
        Data d;
        std::mt19937_64 generator(20240603);
        // The range starts at 0.1, not 0, to keep the logarithm finite.
        std::uniform_real_distribution<double> position(0.1, 100.0);
        std::normal_distribution<double> noise(0.0, 0.1);
        for (int i = 0; i < 1000000; ++i) {
            const double x = position(generator);
            d.x.push_back(x);
            d.y.push_back(1.5 + 0.8 * std::log(x) + noise(generator));
        }
        return d;
    }();
    return data;
}

// y = 3 exp(-0.7 x) + 0.5 with noise 0.05, x evenly in [0, 10].
constexpr double decayTruth[] = {3.0, 0.7, 0.5};

// Needs n of at least 2, since the spacing divides by n - 1. With n = 1000 the last point, i =
// 999, lies exactly at x = 10.
Data makeDecay(int n)
{
    Data d;
    // The size is part of the seed, so the small and the large set have different noise: 1000
    // points use 20241604.
    std::mt19937_64 generator(20240604 + unsigned(n));
    std::normal_distribution<double> noise(0.0, 0.05);
    for (int i = 0; i < n; ++i) {
        const double x = 10.0 * i / (n - 1);
        d.x.push_back(x);
        d.y.push_back(decayTruth[0] * std::exp(-decayTruth[1] * x) + decayTruth[2] + noise(generator));
    }
    return d;
}

const Data &decay1k()
{
    static const Data data = makeDecay(1000);
    return data;
}

const Data &decay1M()
{
    static const Data data = makeDecay(1000000);
    return data;
}

// Kept in the order of hardproblems::bank(). The same index then selects the problem, its data,
// its request, the benchmark "BM_Bank/i", the files "bank<i>_x.bin" and "bank<i>_y.bin", and the
// entry in the reference's answer, so the order must not change between them.
const std::vector<Data> &bankData()
{
    static const std::vector<Data> data = [] {
        std::vector<Data> all;
        for (const hardproblems::Problem &p : hardproblems::bank()) {
            Data d;
            d.x = hardproblems::xValues(p);
            d.y = hardproblems::yValues(p, d.x);
            all.push_back(std::move(d));
        }
        return all;
    }();
    return data;
}

// Fills the same three fields for every kind of model. The exponential and logarithmic requests
// keep the default degree of 2, and the custom ones pass 0.
fitting::FitRequest requestOf(fitting::ModelKind kind, int degree = 2, QString expression = QString())
{
    fitting::FitRequest request;
    request.kind = kind;
    request.degree = degree;
    request.expression = std::move(expression);
    return request;
}

fitting::FitRequest cubicRequest()
{
    return requestOf(fitting::ModelKind::Polynomial, 3);
}

fitting::FitRequest exponentialRequest()
{
    return requestOf(fitting::ModelKind::Exponential);
}

fitting::FitRequest logarithmicRequest()
{
    return requestOf(fitting::ModelKind::Logarithmic);
}

// The form the decay data was made from, with a = 3, b = 0.7 and c = 0.5; the minus sign is in the
// expression, so b is positive.
fitting::FitRequest decayRequest()
{
    return requestOf(fitting::ModelKind::Custom, 0, QStringLiteral("a*exp(-b*x)+c"));
}

// `index` must be a valid position in the bank.
fitting::FitRequest bankRequest(std::size_t index)
{
    return requestOf(fitting::ModelKind::Custom, 0, QString::fromLatin1(hardproblems::bank()[index].expression));
}

// The caller has built the request and the data before the loop starts, so only the fit and the
// release of its result are timed. DoNotOptimize keeps the compiler from dropping a fit whose
// result is not used.
void runFit(benchmark::State &state, const fitting::FitRequest &request, const Data &data)
{
    for (auto _ : state) {
        auto result = fitting::fit(request, data.x, data.y);
        benchmark::DoNotOptimize(result);
    }
}

void BM_CubicFit1M(benchmark::State &state)
{
    runFit(state, cubicRequest(), cubicData());
}
// The library repeats the fit until about half a second has passed, five times over. The heading
// in compareWithReference states "best of 5 repetitions", so a change here needs one there.
BENCHMARK(BM_CubicFit1M)->Unit(benchmark::kMillisecond)->MinTime(0.5)->Repetitions(5);

void BM_ExponentialFit100k(benchmark::State &state)
{
    runFit(state, exponentialRequest(), exponentialData());
}
BENCHMARK(BM_ExponentialFit100k)->Unit(benchmark::kMillisecond)->MinTime(0.5)->Repetitions(5);

void BM_LogarithmicFit1M(benchmark::State &state)
{
    runFit(state, logarithmicRequest(), logarithmicData());
}
BENCHMARK(BM_LogarithmicFit1M)->Unit(benchmark::kMillisecond)->MinTime(0.5)->Repetitions(5);

void BM_CustomDecay1k(benchmark::State &state)
{
    runFit(state, decayRequest(), decay1k());
}
BENCHMARK(BM_CustomDecay1k)->Unit(benchmark::kMillisecond)->MinTime(0.5)->Repetitions(5);

void BM_CustomDecay1M(benchmark::State &state)
{
    runFit(state, decayRequest(), decay1M());
}
BENCHMARK(BM_CustomDecay1M)->Unit(benchmark::kMillisecond)->MinTime(0.5)->Repetitions(5);

// A console reporter that also keeps the best seconds per iteration of each benchmark.
class RecordingReporter : public benchmark::ConsoleReporter {
public:
    // Collects the times first, then lets the console reporter print the runs as usual.
    void ReportRuns(const std::vector<Run> &runs) override
    {
        for (const Run &run : runs) {
            // Skips the aggregate rows, such as mean and standard deviation, which are not
            // measured times, and runs without iterations, which would divide by zero.
            if (run.run_type != Run::RT_Iteration || run.iterations == 0)
                continue;
            // The accumulated time is the sum over all iterations, in seconds: 1.2 s over 40
            // iterations is 0.03 s per fit.
            const double seconds = run.real_accumulated_time / static_cast<double>(run.iterations);
            // emplace inserts only for a new name and otherwise returns the existing entry, which
            // then keeps the smaller value. Over the repetitions this leaves the fastest one.
            auto [entry, added] = best.emplace(run.run_name.function_name, seconds);
            if (!added)
                entry->second = std::min(entry->second, seconds);
        }
        ConsoleReporter::ReportRuns(runs);
    }

    // Seconds per iteration, keyed by the name without the library's suffixes. A benchmark
    // registered as "BM_Bank/3" is found under exactly that name.
    std::map<std::string, double> best;
};

// Writes the values as raw doubles in the machine's own byte order, without a header or count, so
// the reader has to take the length from the file size: 10^6 values make 8,000,000 bytes. A file
// that could not be opened also gives false, because writing to a failed stream leaves it failed.
bool writeDoubles(const std::filesystem::path &path, const std::vector<double> &values)
{
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char *>(values.data()),
              static_cast<std::streamsize>(values.size() * sizeof(double)));
    return static_cast<bool>(out);
}

bool writeData(const std::filesystem::path &base, const std::string &name, const Data &data)
{
    return writeDoubles(base / (name + "_x.bin"), data.x) && writeDoubles(base / (name + "_y.bin"), data.y);
}

// The largest relative deviation over coefficients compared by position, so both sides must list
// them in the same order. For {2.02, 3} against {2, 3} it is 0.02 / 2 = 0.01. A failed fit arrives
// as an empty vector and gives NaN, as do unequal counts, so neither can pass for a perfect match.
double worstRelativeDifference(const std::vector<double> &ours, const QJsonArray &theirs)
{
    if (ours.empty() || theirs.size() != qsizetype(ours.size()))
        return std::numeric_limits<double>::quiet_NaN();
    double worst = 0.0;
    for (std::size_t k = 0; k < ours.size(); ++k) {
        const double other = theirs[static_cast<qsizetype>(k)].toDouble();
        // The floor of 1e-300 avoids 0 / 0 when both values are zero, while a nonzero value
        // against a reference of zero still shows as a huge difference.
        worst = std::max(worst, std::abs(ours[k] - other) / std::max(std::abs(other), 1e-300));
    }
    return worst;
}

// The coefficients of the fit (in the canonical form of a bank problem when one is given).
std::vector<double> coefficientsOf(const fitting::FitRequest &request, const Data &data,
                                   const hardproblems::Problem *problem = nullptr)
{
    // Runs the fit once more, outside any timing, to get at the numbers the benchmark loop throws
    // away. The vector stays empty when the fit fails, and the callers' comparisons turn that into
    // NaN.
    std::vector<double> values;
    const auto result = fitting::fit(request, data.x, data.y);
    if (result) {
        for (const auto &coefficient : result->coefficients)
            values.push_back(coefficient.value);
    }
    if (problem && !values.empty())
        values = hardproblems::canonical(*problem, values);
    return values;
}

// The bank problem's parameters against a reference, over the exchanges of parameter groups.
double bankDifference(const hardproblems::Problem &problem, const std::vector<double> &ours,
                      const QJsonArray &reference)
{
    std::vector<double> theirs;
    for (const QJsonValue &v : reference)
        theirs.push_back(v.toDouble());
    // Checked before the comparison so that a failed fit or a missing reference entry gives NaN,
    // which fails every threshold test later on.
    if (ours.size() != theirs.size() || ours.empty())
        return std::numeric_limits<double>::quiet_NaN();
    return hardproblems::difference(problem, ours, theirs);
}

// The sum of squares of a bank problem's data at the given parameters.
double bankSquares(const hardproblems::Problem &problem, const Data &data, const std::vector<double> &parameters)
{
    if (parameters.size() != problem.truth.size())
        return std::numeric_limits<double>::quiet_NaN();
    const quenth::Program f = hardproblems::program(problem);
    // Slot 0 holds x and the parameters follow from slot 1, so three parameters need four slots.
    // Only slot 0 changes from point to point.
    std::vector<double> values(parameters.size() + 1);
    std::copy(parameters.begin(), parameters.end(), values.begin() + 1);
    // Accumulated in long double and rounded once at the end: the caller compares two sums that
    // may be nearly equal, and where that type is wider than double, less of their difference is
    // lost to rounding.
    long double sum = 0.0L;
    for (std::size_t i = 0; i < data.x.size(); ++i) {
        values[0] = data.x[i];
        const long double r = f.evaluateUnchecked(values) - data.y[i];
        sum += r * r;
    }
    return double(sum);
}

std::string scriptBesideThisFile()
{
    return (std::filesystem::path(__FILE__).parent_path() / "fit_reference.py").string();
}

QJsonArray numbers(const double *values, std::size_t count)
{
    QJsonArray array;
    for (std::size_t k = 0; k < count; ++k)
        array.append(values[k]);
    return array;
}

// Writes all data sets and a manifest into a temporary folder, runs the script on it, reads one
// JSON object from its standard output and prints the comparison. Returns 1 if the files cannot be
// written or Python does not finish cleanly; a large difference or a poor ratio does not change
// the exit code.
int compareWithReference(const std::string &script, const RecordingReporter &reporter, bool keepData)
{
    QTemporaryDir folder;
    // By default the folder is deleted when this function returns, which is after Python has
    // finished with it.
    if (keepData) {
        folder.setAutoRemove(false);
        std::cout << "data kept in " << folder.path().toStdString() << '\n';
    }
    const std::filesystem::path base = folder.path().toStdString();
    // The validity test comes first, so nothing is written when the folder could not be created,
    // and the first failure stops the remaining writes.
    bool written = folder.isValid() && writeData(base, "poly", cubicData()) && writeData(base, "exp", exponentialData())
        && writeData(base, "log", logarithmicData()) && writeData(base, "decay1k", decay1k())
        && writeData(base, "decay1m", decay1M());
    QJsonArray problems;
    for (std::size_t i = 0; i < hardproblems::bank().size(); ++i) {
        const hardproblems::Problem &p = hardproblems::bank()[i];
        // The number in the file name is the position of the entry in the manifest's "bank" array,
        // which ties the two together.
        written = written && writeData(base, "bank" + std::to_string(i), bankData()[i]);
        QJsonObject entry;
        entry.insert(QStringLiteral("name"), QString::fromLatin1(p.name));
        entry.insert(QStringLiteral("expression"), QString::fromLatin1(p.expression));
        entry.insert(QStringLiteral("parameters"), QJsonArray::fromStringList(hardproblems::parameterNames(p)));
        entry.insert(QStringLiteral("truth"), numbers(p.truth.data(), p.truth.size()));
        problems.append(entry);
    }
    QJsonObject manifest;
    manifest.insert(QStringLiteral("bank"), problems);
    manifest.insert(QStringLiteral("decay_truth"), numbers(decayTruth, 3));
    {
        // The inner scope closes the stream, so the manifest is completely on disk before Python
        // starts.
        std::ofstream out(base / "manifest.json");
        out << QJsonDocument(manifest).toJson().toStdString();
        written = written && bool(out);
    }
    if (!written) {
        std::cerr << "cannot write the data for the reference\n";
        return 1;
    }
    QProcess python;
    // NumPy gets the machine's own OpenBLAS tuning, not the one set for this environment.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.remove(QStringLiteral("OPENBLAS_CORETYPE"));
    environment.remove(QStringLiteral("OPENBLAS_L2_SIZE"));
    python.setProcessEnvironment(environment);
    python.start(QStringLiteral("/usr/bin/python3"),
                 {QString::fromStdString(script), folder.path(), QStringLiteral("20")});
    // waitForFinished is also false when Python could not be started. The limit is 30 minutes, in
    // milliseconds.
    if (!python.waitForFinished(1800000) || python.exitStatus() != QProcess::NormalExit || python.exitCode() != 0) {
        std::cerr << "the reference did not run: " << python.readAllStandardError().toStdString() << '\n';
        return 1;
    }
    const QJsonObject reference = QJsonDocument::fromJson(python.readAllStandardOutput()).object();

    using benchsupport::fixed;
    using benchsupport::padded;
    using benchsupport::scientific;
    // A key absent from the answer reads as 0, and in the next lambda as an empty array, which the
    // difference functions turn into NaN.
    const auto number = [&reference](const char *key) { return reference.value(QLatin1String(key)).toDouble(); };
    const auto array = [&reference](const char *key) { return reference.value(QLatin1String(key)).toArray(); };
    const auto milliseconds = [](double seconds) { return padded(fixed(seconds * 1e3, 3), 9, true); };
    const auto ratio = [](double value) { return padded(fixed(value, 2), 6, true); };
    // NaN for a benchmark that did not run, for example after a filter, so its line shows no false
    // time.
    const auto ours = [&reporter](const std::string &name) {
        const auto found = reporter.best.find(name);
        return found == reporter.best.end() ? std::numeric_limits<double>::quiet_NaN() : found->second;
    };

    std::cout << "\nSame run, wall time per fit: tamsel the best of 5 repetitions (each the mean of its iterations),\n"
              << "the reference the best of its calls (NumPy "
              << reference.value(QLatin1String("numpy")).toString().toStdString() << ", SciPy "
              << reference.value(QLatin1String("scipy")).toString().toStdString() << "); ratio = reference / tamsel\n";
    // Takes both times in seconds. The ratio is theirs over ours, the reverse of the one in
    // bench_dataio.cpp: 12 ms against 4 ms prints 3.00x, and above 1 tamsel is faster.
    const auto line = [&](const char *what, double tamsel, const char *peer, double theirs, double difference) {
        std::cout << padded(what, 34) << " tamsel " << milliseconds(tamsel) << " ms   " << padded(peer, 14)
                  << milliseconds(theirs) << " ms   ratio " << ratio(theirs / tamsel) << "x   max rel. diff "
                  << scientific(difference, 2) << '\n';
    };
    line("cubic, 1e6 points", ours("BM_CubicFit1M"), "polyfit", number("polyfit_best"),
         worstRelativeDifference(coefficientsOf(cubicRequest(), cubicData()), array("poly_coefficients")));
    line("a*exp(b*x), 1e5 points", ours("BM_ExponentialFit100k"), "curve_fit", number("curve_fit_best"),
         worstRelativeDifference(coefficientsOf(exponentialRequest(), exponentialData()), array("exp_coefficients")));
    line("a+b*ln(x), 1e6 points", ours("BM_LogarithmicFit1M"), "polyfit(ln x)", number("log_best"),
         worstRelativeDifference(coefficientsOf(logarithmicRequest(), logarithmicData()), array("log_coefficients")));
    // The custom decay against curve_fit from the generating parameters; the difference is to
    // the optimum converged to 1e-15 and polished by Gauss-Newton steps in extended precision.
    line("a*exp(-b*x)+c, 1e3 points", ours("BM_CustomDecay1k"), "curve_fit", number("decay1k_best"),
         worstRelativeDifference(coefficientsOf(decayRequest(), decay1k()), array("decay1k_tight")));
    line("a*exp(-b*x)+c, 1e6 points", ours("BM_CustomDecay1M"), "curve_fit", number("decay1m_best"),
         worstRelativeDifference(coefficientsOf(decayRequest(), decay1M()), array("decay1m_tight")));

    // The bank: each problem from tamsel's automatic starts against curve_fit from the generating
    // parameters, and how far each lands from the optimum the reference converges to from there.
    std::cout << "\nHard-problem bank: tamsel from its automatic starts, curve_fit from the generating parameters\n"
              << "(median of its calls) and from starts a factor of 10 away; digits against the reference optimum\n"
              << "(curve_fit at 1e-15, polished by Gauss-Newton steps in extended precision), SSE relative to that\n"
              << "optimum's (negative: tamsel's optimum is the lower)\n";
    const QJsonArray bank = array("bank");
    std::vector<double> ratios;
    int ourCorrect = 0;
    int theirsFromFar = 0;
    // Stops at the shorter of the two lists, so an answer with fewer problems than the bank is not
    // read past its end.
    for (std::size_t i = 0; i < hardproblems::bank().size() && qsizetype(i) < bank.size(); ++i) {
        const hardproblems::Problem &p = hardproblems::bank()[i];
        const QJsonObject entry = bank[qsizetype(i)].toObject();
        const double tamsel = ours("BM_Bank/" + std::to_string(i));
        const double theirs = entry.value(QLatin1String("median")).toDouble();
        const QJsonArray optimum = entry.value(QLatin1String("tight")).toArray();
        // Kept as the fit returned it. The canonical form is made only for the parameter
        // comparison below, while the sum of squares evaluates the problem's program at the values
        // as found.
        const std::vector<double> found = coefficientsOf(bankRequest(i), bankData()[i]);
        const double difference = bankDifference(p, hardproblems::canonical(p, found), optimum);
        std::vector<double> optimumValues;
        for (const QJsonValue &v : optimum)
            optimumValues.push_back(v.toDouble());
        const double referenceSquares = bankSquares(p, bankData()[i], optimumValues);
        // Relative to the reference's sum: 9.99 against 10 gives -0.001, a slightly better fit
        // than the reference.
        const double squaresDifference = (bankSquares(p, bankData()[i], found) - referenceSquares) / referenceSquares;
        std::vector<double> far;
        for (const QJsonValue &v : entry.value(QLatin1String("from_far")).toArray())
            far.push_back(v.toDouble());
        const double farDifference =
            far.empty() ? std::numeric_limits<double>::quiet_NaN() : bankDifference(p, far, optimum);
        // Adds 1 or 0. A NaN difference compares false, so a problem without a usable answer
        // counts as not solved on either side.
        ourCorrect += difference <= 1e-6;
        theirsFromFar += farDifference <= 1e-6;
        ratios.push_back(theirs / tamsel);
        // The digits are the negative decimal logarithm of the difference: 1e-7 prints 7.0. The
        // floor of 1e-16 caps an exact match at 16.0 instead of infinity.
        std::cout << padded(p.name, 50) << " tamsel " << milliseconds(tamsel) << " ms   curve_fit "
                  << milliseconds(theirs) << " ms   ratio " << ratio(theirs / tamsel) << "x   tamsel digits "
                  << padded(fixed(-std::log10(std::max(difference, 1e-16)), 1), 5, true) << "   SSE "
                  << padded(scientific(squaresDifference, 1), 8, true) << "   curve_fit from far "
                  << (farDifference <= 1e-6 ? "reaches it" : "misses it") << '\n';
    }
    std::sort(ratios.begin(), ratios.end());
    // Empty when the reference returned no bank entries, and there is no median to print then. For
    // an even count the index takes the upper of the two middle values: of four ratios, the third.
    if (!ratios.empty()) {
        std::cout << "bank: " << ourCorrect << " of " << ratios.size()
                  << " with 6 or more correct digits; median ratio " << fixed(ratios[ratios.size() / 2], 2)
                  << "x (curve_fit / tamsel); curve_fit reaches " << theirsFromFar << " of " << ratios.size()
                  << " optima from starts a factor of 10 away\n";
    }
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication application(argc, argv);
    std::string script = scriptBesideThisFile();
    bool reference = true;
    bool keepData = false;
    std::vector<char *> remaining;
    // Starts at 0 to keep the program name for Initialize. The program's own options are removed
    // here because ReportUnrecognizedArguments would reject them.
    for (int i = 0; i < argc; ++i) {
        const std::string argument = argv[i];
        if (argument.rfind("--reference_script=", 0) == 0)
            script = argument.substr(std::string("--reference_script=").size());
        else if (argument == "--no_reference")
            reference = false;
        else if (argument == "--keep_data")
            keepData = true;
        else
            remaining.push_back(argv[i]);
    }
    // Registered at run time, one benchmark per bank problem, and before RunSpecifiedBenchmarks so
    // that they take part and can be filtered. The lambda captures i by value because it runs long
    // after this loop has ended.
    for (std::size_t i = 0; i < hardproblems::bank().size(); ++i) {
        benchmark::RegisterBenchmark(("BM_Bank/" + std::to_string(i)).c_str(),
                                     [i](benchmark::State &state) { runFit(state, bankRequest(i), bankData()[i]); })
            ->Unit(benchmark::kMillisecond)
            ->MinTime(0.2)
            ->Repetitions(3);
    }
    int count = static_cast<int>(remaining.size());
    benchmark::Initialize(&count, remaining.data());
    if (benchmark::ReportUnrecognizedArguments(count, remaining.data()))
        return 1;
    // Generate the data before timing anything.
    cubicData();
    exponentialData();
    logarithmicData();
    decay1k();
    decay1M();
    bankData();
    RecordingReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    // Tests two of the benchmarks, the cubic and the large decay. A filter that leaves out either
    // skips the Python comparison, and the program still exits with 0.
    const bool allRan = reporter.best.count("BM_CubicFit1M") && reporter.best.count("BM_CustomDecay1M");
    if (!reference || !allRan)
        return 0;
    return compareWithReference(script, reporter, keepData);
}
