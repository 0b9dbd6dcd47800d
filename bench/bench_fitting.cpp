// Speed of the fitting engine against NumPy's polyfit and SciPy's curve_fit on the same data.
//
// The program generates the data, runs its own benchmarks, writes the data to a temporary
// folder and runs fit_reference.py (beside this file, or --reference_script=PATH) with
// /usr/bin/python3 on it, then prints the speed ratios and how far the optima differ.
// --no_reference skips the Python part.

#include <fitting/fitting.h>

#include "benchsupport.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>

#include <iostream>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <string>
#include <vector>

namespace {

struct Data {
    std::vector<double> x;
    std::vector<double> y;
};

const Data &cubicData()
{
    static const Data data = [] {
        Data d;
        std::mt19937_64 generator(20240601);
        std::uniform_real_distribution<double> position(-3.0, 7.0);
        std::normal_distribution<double> noise(0.0, 0.5);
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
            const double x = 5.0 * i / 99999.0;
            d.x.push_back(x);
            d.y.push_back(2.5 * std::exp(0.3 * x) + noise(generator));
        }
        return d;
    }();
    return data;
}

fitting::FitRequest cubicRequest()
{
    fitting::FitRequest request;
    request.kind = fitting::ModelKind::Polynomial;
    request.degree = 3;
    return request;
}

fitting::FitRequest exponentialRequest()
{
    fitting::FitRequest request;
    request.kind = fitting::ModelKind::Exponential;
    return request;
}

void BM_CubicFit1M(benchmark::State &state)
{
    const Data &data = cubicData();
    for (auto _ : state) {
        auto result = fitting::fit(cubicRequest(), data.x, data.y);
        benchmark::DoNotOptimize(result);
    }
}
BENCHMARK(BM_CubicFit1M)->Unit(benchmark::kMillisecond)->MinTime(0.5)->Repetitions(5);

void BM_ExponentialFit100k(benchmark::State &state)
{
    const Data &data = exponentialData();
    for (auto _ : state) {
        auto result = fitting::fit(exponentialRequest(), data.x, data.y);
        benchmark::DoNotOptimize(result);
    }
}
BENCHMARK(BM_ExponentialFit100k)->Unit(benchmark::kMillisecond)->MinTime(0.5)->Repetitions(5);

// A console reporter that also keeps the best seconds per iteration of each benchmark.
class RecordingReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run> &runs) override
    {
        for (const Run &run : runs) {
            if (run.run_type != Run::RT_Iteration || run.iterations == 0)
                continue;
            const double seconds = run.real_accumulated_time / static_cast<double>(run.iterations);
            auto [entry, added] = best.emplace(run.run_name.function_name, seconds);
            if (!added)
                entry->second = std::min(entry->second, seconds);
        }
        ConsoleReporter::ReportRuns(runs);
    }

    std::map<std::string, double> best;
};

bool writeDoubles(const std::filesystem::path &path, const std::vector<double> &values)
{
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char *>(values.data()),
              static_cast<std::streamsize>(values.size() * sizeof(double)));
    return static_cast<bool>(out);
}

double worstRelativeDifference(const std::vector<double> &ours, const QJsonArray &theirs)
{
    double worst = 0.0;
    for (std::size_t k = 0; k < ours.size() && k < static_cast<std::size_t>(theirs.size()); ++k) {
        const double other = theirs[static_cast<qsizetype>(k)].toDouble();
        worst = std::max(worst, std::abs(ours[k] - other) / std::max(std::abs(other), 1e-300));
    }
    return worst;
}

std::vector<double> coefficientsOf(const fitting::FitRequest &request, const Data &data)
{
    std::vector<double> values;
    const auto result = fitting::fit(request, data.x, data.y);
    if (result) {
        for (const auto &coefficient : result->coefficients)
            values.push_back(coefficient.value);
    }
    return values;
}

std::string scriptBesideThisFile()
{
    return (std::filesystem::path(__FILE__).parent_path() / "fit_reference.py").string();
}

int compareWithReference(const std::string &script, const RecordingReporter &reporter)
{
    QTemporaryDir folder;
    const std::filesystem::path base = folder.path().toStdString();
    if (!folder.isValid() || !writeDoubles(base / "poly_x.bin", cubicData().x)
        || !writeDoubles(base / "poly_y.bin", cubicData().y) || !writeDoubles(base / "exp_x.bin", exponentialData().x)
        || !writeDoubles(base / "exp_y.bin", exponentialData().y)) {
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
    if (!python.waitForFinished(600000) || python.exitStatus() != QProcess::NormalExit || python.exitCode() != 0) {
        std::cerr << "the reference did not run: " << python.readAllStandardError().toStdString() << '\n';
        return 1;
    }
    const QJsonObject reference = QJsonDocument::fromJson(python.readAllStandardOutput()).object();

    const double cubic = reporter.best.at("BM_CubicFit1M");
    const double exponential = reporter.best.at("BM_ExponentialFit100k");
    const std::vector<double> ourCubic = coefficientsOf(cubicRequest(), cubicData());
    const std::vector<double> ourExponential = coefficientsOf(exponentialRequest(), exponentialData());

    using benchsupport::fixed;
    using benchsupport::padded;
    using benchsupport::scientific;
    const auto number = [&reference](const char *key) { return reference.value(QLatin1String(key)).toDouble(); };
    const auto difference = [&reference](const std::vector<double> &ours, const char *key) {
        return scientific(worstRelativeDifference(ours, reference.value(QLatin1String(key)).toArray()), 2);
    };
    const auto milliseconds = [](double seconds) { return padded(fixed(seconds * 1e3, 3), 8, true); };
    const auto ratio = [](double value) { return padded(fixed(value, 2), 5, true); };

    std::cout << "\nSame run, wall time per fit: tamsel the best of 5 repetitions (each the mean of its iterations),\n"
              << "the reference the best of 20 calls (NumPy "
              << reference.value(QLatin1String("numpy")).toString().toStdString() << ")\n";
    std::cout << "cubic, 1e6 points:       tamsel " << milliseconds(cubic) << " ms   numpy.polyfit "
              << milliseconds(number("polyfit_best")) << " ms   ratio " << ratio(number("polyfit_best") / cubic)
              << "x   max rel. diff " << difference(ourCubic, "poly_coefficients") << '\n';
    std::cout << "exponential, 1e5 points: tamsel " << milliseconds(exponential) << " ms   curve_fit     "
              << milliseconds(number("curve_fit_best")) << " ms   ratio "
              << ratio(number("curve_fit_best") / exponential) << "x   max rel. diff "
              << difference(ourExponential, "exp_coefficients") << '\n';
    std::cout << "  curve_fit with the analytic Jacobian " << milliseconds(number("curve_fit_jac_best"))
              << " ms   ratio " << ratio(number("curve_fit_jac_best") / exponential) << "x   max rel. diff "
              << difference(ourExponential, "exp_jac_coefficients") << '\n';
    std::cout << "  against the optimum converged to 1e-15:                   max rel. diff "
              << difference(ourExponential, "exp_tight_coefficients") << '\n';
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication application(argc, argv);
    std::string script = scriptBesideThisFile();
    bool reference = true;
    std::vector<char *> remaining;
    for (int i = 0; i < argc; ++i) {
        const std::string argument = argv[i];
        if (argument.rfind("--reference_script=", 0) == 0)
            script = argument.substr(std::string("--reference_script=").size());
        else if (argument == "--no_reference")
            reference = false;
        else
            remaining.push_back(argv[i]);
    }
    int count = static_cast<int>(remaining.size());
    benchmark::Initialize(&count, remaining.data());
    if (benchmark::ReportUnrecognizedArguments(count, remaining.data()))
        return 1;
    // Generate the data before timing anything.
    cubicData();
    exponentialData();
    RecordingReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    const bool bothRan = reporter.best.count("BM_CubicFit1M") && reporter.best.count("BM_ExponentialFit100k");
    if (!reference || !bothRan)
        return 0;
    return compareWithReference(script, reporter);
}
