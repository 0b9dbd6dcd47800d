// The batch command line against SciPy: `tamsel fit` over many files of measurements, against a
// Python loop that reads each file with numpy.loadtxt and fits it with one curve_fit call, the
// same files in the same run. Both sides are timed as whole runs (tamsel from the start of its
// process to its exit, writing every JSON line; Python over the loop), and the time per file is
// compared, for the cubic and for a·e^(bx), with tamsel on one thread and on several.
//
// --files=N and --points=N set the size (default 10 000 files of 1 000 points); --jobs=N the
// threads of the parallel run (default 6); --no_reference skips SciPy.
#include "benchsupport.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <random>
#include <string>
#include <vector>

namespace {

int g_files = 10000;
int g_points = 1000;
int g_jobs = 6;
QString g_folder;
QStringList g_paths;
QString g_list; // the file names, one per line, for Python

// Measurements as an instrument writes them: x on a grid of 0.002, y with 7 significant digits;
// y = a·e^(bx) with a little noise, a and b different from file to file.
void writeFiles()
{
    std::filesystem::create_directories((g_folder + QStringLiteral("/data")).toStdString());
    std::mt19937_64 generator(20240612);
    std::normal_distribution<double> noise(0.0, 0.01);
    std::ofstream list(g_list.toStdString());
    char buffer[64];
    for (int k = 0; k < g_files; ++k) {
        const QString path = g_folder + QStringLiteral("/data/run%1.csv").arg(k, 5, 10, QLatin1Char('0'));
        g_paths << path;
        list << path.toStdString() << '\n';
        std::ofstream out(path.toStdString(), std::ios::binary);
        out << "x,y\n";
        const double a = 1.0 + double(k % 17) / 8.0;
        const double b = 0.5 + double(k % 13) / 24.0;
        for (int i = 0; i < g_points; ++i) {
            const double x = 0.002 * i;
            const double y = a * std::exp(b * x) * (1.0 + noise(generator));
            char *end = std::to_chars(buffer, buffer + 24, x, std::chars_format::general, 6).ptr;
            *end++ = ',';
            end = std::to_chars(end, buffer + sizeof buffer - 1, y, std::chars_format::general, 7).ptr;
            *end++ = '\n';
            out.write(buffer, end - buffer);
        }
    }
}

QString outputPath(const std::string &model, int jobs)
{
    return g_folder + QStringLiteral("/%1-%2.jsonl").arg(QString::fromStdString(model)).arg(jobs);
}

// One whole run of the command over every file.
void BM_TamselFit(benchmark::State &state, const std::string &model, const std::string &option)
{
    const int jobs = int(state.range(0));
    const QStringList arguments = QStringList{QStringLiteral("fit")} + g_paths
        + QStringList{QStringLiteral("--x"),    QStringLiteral("1"),       QStringLiteral("--y"),
                      QStringLiteral("2"),      QStringLiteral("--model"), QString::fromStdString(option),
                      QStringLiteral("--jobs"), QString::number(jobs)};
    for (auto _ : state) {
        QProcess process;
        process.setStandardOutputFile(outputPath(model, jobs));
        process.setStandardErrorFile(g_folder + QStringLiteral("/stderr.txt"));
        process.start(QStringLiteral(TAMSEL_EXECUTABLE), arguments);
        if (!process.waitForFinished(-1) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
            QFile err(g_folder + QStringLiteral("/stderr.txt"));
            err.open(QIODevice::ReadOnly);
            state.SkipWithError(("tamsel fit failed: " + err.read(400).toStdString()).c_str());
            return;
        }
    }
    state.counters["files"] = g_files;
}

void timedRuns(benchmark::internal::Benchmark *benchmark)
{
    benchmark->Unit(benchmark::kMillisecond)
        ->UseRealTime()
        ->Iterations(1)
        ->Repetitions(3)
        ->ReportAggregatesOnly(true)
        ->ComputeStatistics(
            "min", [](const std::vector<double> &values) { return *std::min_element(values.begin(), values.end()); });
}

std::string scriptBesideThisFile()
{
    // Not __FILE__: a compiler cache may have made it relative to the build folder.
    return (std::filesystem::path(TAMSEL_BENCH_SOURCE_DIR) / "batch_reference.py").string();
}

// The coefficients of the first `count` JSON lines of a run.
std::vector<std::vector<double>> tamselCoefficients(const QString &path, qsizetype count)
{
    std::vector<std::vector<double>> all;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return all;
    while (qsizetype(all.size()) < count && !file.atEnd()) {
        const QJsonObject line = QJsonDocument::fromJson(file.readLine()).object();
        std::vector<double> values;
        for (const QJsonValue &c :
             line.value(QLatin1String("report")).toObject().value(QLatin1String("coefficients")).toArray())
            values.push_back(c.toObject().value(QLatin1String("value")).toDouble());
        all.push_back(values);
    }
    return all;
}

// The largest relative difference between two sets of coefficients, scaled by each file's
// largest coefficient (a cubic's small terms are compared in the units of its large ones).
double largestDifference(const std::vector<std::vector<double>> &ours, const QJsonArray &theirs)
{
    double largest = 0.0;
    if (ours.size() != std::size_t(theirs.size()))
        return INFINITY;
    for (std::size_t k = 0; k < ours.size(); ++k) {
        const QJsonArray values = theirs[qsizetype(k)].toArray();
        if (ours[k].size() != std::size_t(values.size()))
            return INFINITY;
        double scale = 0.0;
        for (const double v : ours[k])
            scale = std::max(scale, std::abs(v));
        for (std::size_t i = 0; i < ours[k].size(); ++i)
            largest = std::max(largest, std::abs(ours[k][i] - values[qsizetype(i)].toDouble()) / scale);
    }
    return largest;
}

int compareWithScipy(const std::string &script, const benchsupport::TimeReporter &reporter)
{
    using benchsupport::fixed;
    using benchsupport::scientific;
    std::cout << "\nSame run, " << g_files << " files of " << g_points
              << " points, whole runs (tamsel: best of 3, process start to exit, every JSON line written; "
                 "SciPy: one loop of numpy.loadtxt and curve_fit per file):\n";
    int status = 0;
    for (const auto &[model, python] :
         {std::pair{std::string("cubic"), "cubic"}, std::pair{std::string("exp"), "exp"}}) {
        QProcess process;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // SciPy gets the machine's own OpenBLAS tuning, and one thread, as a plain loop has.
        environment.remove(QStringLiteral("OPENBLAS_CORETYPE"));
        environment.remove(QStringLiteral("OPENBLAS_L2_SIZE"));
        environment.insert(QStringLiteral("OPENBLAS_NUM_THREADS"), QStringLiteral("1"));
        process.setProcessEnvironment(environment);
        process.start(QStringLiteral("/usr/bin/python3"),
                      {QString::fromStdString(script), g_list, QLatin1String(python), QStringLiteral("20")});
        if (!process.waitForFinished(-1) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
            std::cerr << "the SciPy reference did not run: " << process.readAllStandardError().toStdString() << '\n';
            return 1;
        }
        const QJsonObject reference = QJsonDocument::fromJson(process.readAllStandardOutput()).object();
        const double theirs = reference.value(QLatin1String("seconds")).toDouble() * 1e3 / g_files;
        std::cout << "  " << benchsupport::padded(model, 6) << "SciPy curve_fit loop " << fixed(theirs, 3)
                  << " ms per file\n";
        for (const int jobs : {1, g_jobs}) {
            const std::string name = "BM_TamselFit/" + model + "/" + std::to_string(jobs);
            const auto found = reporter.times.find(name);
            if (found == reporter.times.end())
                continue;
            const double ours = found->second / g_files;
            const double difference = largestDifference(tamselCoefficients(outputPath(model, jobs), 20),
                                                        reference.value(QLatin1String("coefficients")).toArray());
            std::cout << "        tamsel fit --jobs " << benchsupport::padded(std::to_string(jobs), 2) << "       "
                      << fixed(ours, 3) << " ms per file;  time ratio " << fixed(ours / theirs, 3)
                      << ";  coefficients of the first 20 files agree to " << scientific(difference, 1) << '\n';
            if (!(difference < 1e-6))
                status = 1;
        }
    }
    return status;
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
        if (argument.rfind("--files=", 0) == 0)
            g_files = std::max(1, std::atoi(argument.c_str() + 8));
        else if (argument.rfind("--points=", 0) == 0)
            g_points = std::max(8, std::atoi(argument.c_str() + 9));
        else if (argument.rfind("--jobs=", 0) == 0)
            g_jobs = std::max(1, std::atoi(argument.c_str() + 7));
        else if (argument == "--no_reference")
            reference = false;
        else
            remaining.push_back(argv[i]);
    }
    int count = int(remaining.size());
    benchmark::Initialize(&count, remaining.data());
    if (benchmark::ReportUnrecognizedArguments(count, remaining.data()))
        return 1;
    QTemporaryDir folder;
    if (!folder.isValid())
        return 1;
    g_folder = folder.path();
    g_list = g_folder + QStringLiteral("/files.txt");
    writeFiles();

    for (const auto &[model, option] : {std::pair{"cubic", "poly:3"}, std::pair{"exp", "exp"}}) {
        benchmark::RegisterBenchmark((std::string("BM_TamselFit/") + model).c_str(), BM_TamselFit, std::string(model),
                                     std::string(option))
            ->Arg(1)
            ->Arg(g_jobs)
            ->Apply(timedRuns);
    }
    benchsupport::TimeReporter reporter("min");
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    if (!reference)
        return 0;
    return compareWithScipy(script, reporter);
}
