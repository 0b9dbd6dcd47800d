// Reading and writing a large CSV with dataio, against numpy.loadtxt and numpy.savetxt of the same
// file in the same run: the time and the peak memory each call adds to its process.
//
// BM_ReadFile is what the window's load waits for (open, decode, detect, parse into CellRows);
// BM_ReadText is the parse alone; BM_ReadFileToLists adds the copy into a QList<QStringList>, what
// a caller that wants one string object per cell pays on top; BM_WriteFile saves the table read.
// BM_DataSetOfFileTable is the data set of the table read (what the batch command fits), the
// builder reading the cells as views; BM_DataSetThroughCellReader the same through cellsOf, a
// string object per cell, the way the builder read a file's table before.
//
// --rows=N sets the size (default 10^6 rows of two columns, about 20 MB); --no_reference skips
// NumPy.
#include <dataio/datafile.h>
#include <dataio/dataset.h>

#include "benchprocess.h"
#include "benchsupport.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <malloc.h>
#include <iostream>
#include <random>
#include <string>

namespace {

// Set by --rows before the CSV is written. The benchmarks read it when they run and compare it
// with the rows they get back, so a short read is an error, not a fast time.
qsizetype g_rows = 1000000;
QString g_folder;
QString g_csv;

using benchsupport::resetPeak;
using benchsupport::statusMegabytes;

// One iteration per repetition keeps the memory counter tied to a single call. Only aggregates are
// reported, so the two added here carry the results: Reporter takes times from "min" and peaks
// from "max", and renaming either breaks its lookup.
void timedOnce(benchmark::internal::Benchmark *benchmark)
{
    benchmark->Unit(benchmark::kMillisecond)
        ->Iterations(1)
        ->Repetitions(5)
        ->ReportAggregatesOnly(true)
        ->ComputeStatistics(
            "min", [](const std::vector<double> &values) { return *std::min_element(values.begin(), values.end()); })
        ->ComputeStatistics(
            "max", [](const std::vector<double> &values) { return *std::max_element(values.begin(), values.end()); });
}

// Runs `work` once per iteration and reports the peak memory it added.
template <typename Work>
void measured(benchmark::State &state, Work &&work)
{
    // The peak must be reset before each call, or VmHWM would still hold the high-water mark of an
    // earlier benchmark. With 50 MB resident before the call and a mark of 130 MB after it, the
    // counter is 80.
    for (auto _ : state) {
        resetPeak();
        const double before = statusMegabytes("VmRSS");
        // SkipWithError does not leave the loop body, so the counter below is still set for a
        // failed call.
        if (!work())
            state.SkipWithError("the work failed");
        state.counters["peak_MB"] = statusMegabytes("VmHWM") - before;
    }
}

void BM_ReadFile(benchmark::State &state)
{
    // The result is destroyed when the lambda returns, so freeing it is part of the time, while
    // the high-water mark still includes its memory. ok() is tested first because the rows exist
    // only in a successful result.
    measured(state, [] {
        const dataio::ReadResult result = dataio::readFile(g_csv);
        return result.ok() && result->rows.size() == g_rows;
    });
}
BENCHMARK(BM_ReadFile)->Apply(timedOnce);

void BM_ReadText(benchmark::State &state)
{
    QFile file(g_csv);
    if (!file.open(QIODevice::ReadOnly)) {
        state.SkipWithError("cannot open the file");
        return;
    }
    // Decoded outside the measurement: the text is already resident when `before` is read, so
    // neither the decoding nor the text's own memory counts towards the parse.
    const QString text = QString::fromUtf8(file.readAll());
    measured(state, [&text] {
        const dataio::ReadResult result = dataio::readText(text);
        return result.ok() && result->rows.size() == g_rows;
    });
}
BENCHMARK(BM_ReadText)->Apply(timedOnce);

void BM_ReadFileToLists(benchmark::State &state)
{
    measured(state, [] {
        const dataio::ReadResult result = dataio::readFile(g_csv);
        if (!result)
            return false;
        // The lists are built while `result` is still alive, so the peak covers both copies of the
        // table.
        const QList<QStringList> rows = result->rows.toList();
        benchmark::DoNotOptimize(rows.data());
        return rows.size() == g_rows;
    });
}
BENCHMARK(BM_ReadFileToLists)->Apply(timedOnce);

void BM_WriteFile(benchmark::State &state)
{
    // The read is setup and stays outside measured(); only the save is timed. Each repetition
    // writes the same path again.
    const dataio::ReadResult table = dataio::readFile(g_csv);
    if (!table) {
        state.SkipWithError("the file did not read");
        return;
    }
    const QString out = g_folder + QStringLiteral("/saved.csv");
    measured(state, [&] { return dataio::writeFile(out, table.value()).ok(); });
}
BENCHMARK(BM_WriteFile)->Apply(timedOnce);

// No iteration count is fixed, unlike in timedOnce, so the library chooses one. There is no "max"
// statistic or memory counter either, which leaves these benchmarks out of Reporter::peaks.
void dataSetArguments(benchmark::internal::Benchmark *benchmark)
{
    benchmark->Unit(benchmark::kMillisecond)
        ->Repetitions(5)
        ->ReportAggregatesOnly(true)
        ->ComputeStatistics(
            "min", [](const std::vector<double> &values) { return *std::min_element(values.begin(), values.end()); });
}

// Reads the table once, then times `build` on it. Each iteration makes a new data set and destroys
// it at the end of the body, so the release is timed too.
template <typename Build>
void dataSetOfFile(benchmark::State &state, Build &&build)
{
    const dataio::ReadResult table = dataio::readFile(g_csv);
    if (!table) {
        state.SkipWithError("the file did not read");
        return;
    }
    for (auto _ : state) {
        const dataio::DataSet data = build(table.value());
        if (data.size() != g_rows)
            state.SkipWithError("the data set lost rows");
        benchmark::DoNotOptimize(data.x.data());
    }
}

void BM_DataSetOfFileTable(benchmark::State &state)
{
    dataSetOfFile(state, [](const dataio::DataTable &table) { return dataio::buildDataSet(table, {}); });
}
BENCHMARK(BM_DataSetOfFileTable)->Apply(dataSetArguments);

void BM_DataSetThroughCellReader(benchmark::State &state)
{
    // This overload gets a cell reader instead of the table, so the row count and the header have
    // to be passed beside it.
    dataSetOfFile(state, [](const dataio::DataTable &table) {
        return dataio::buildDataSet(dataio::cellsOf(table), table.rows.size(), {{}, table.header, {}});
    });
}
BENCHMARK(BM_DataSetThroughCellReader)->Apply(dataSetArguments);

class Reporter : public benchsupport::TimeReporter {
public:
    Reporter() : TimeReporter("min") {}
    // The base class handles the runs first; the loop then picks the peaks from the "max"
    // aggregates, which makes each the largest of the repetitions. The key is the bare function
    // name, without suffixes such as "/iterations:1", so lookups by "BM_ReadFile" work.
    void ReportRuns(const std::vector<Run> &runs) override
    {
        TimeReporter::ReportRuns(runs);
        for (const Run &run : runs) {
            if (run.run_type == Run::RT_Aggregate && run.aggregate_name == "max") {
                const auto found = run.counters.find("peak_MB");
                if (found != run.counters.end())
                    peaks[run.run_name.function_name] = found->second.value;
            }
        }
    }
    std::map<std::string, double> peaks;
};

std::string scriptBesideThisFile()
{
    // Not __FILE__: a compiler cache may have made it relative to the build folder.
    return (std::filesystem::path(TAMSEL_BENCH_SOURCE_DIR) / "dataio_reference.py").string();
}

// Runs the script on the CSV the benchmarks used, reads one JSON object from its standard output
// and prints a line per pair. Returns 1 if Python does not finish cleanly, which becomes the exit
// code of the program.
int compareWithNumpy(const std::string &script, const Reporter &reporter)
{
    QProcess python;
    // NumPy gets the machine's own OpenBLAS tuning, not the one set for this environment.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.remove(QStringLiteral("OPENBLAS_CORETYPE"));
    environment.remove(QStringLiteral("OPENBLAS_L2_SIZE"));
    python.setProcessEnvironment(environment);
    python.start(QStringLiteral("/usr/bin/python3"), {QString::fromStdString(script), g_csv, QStringLiteral("3")});
    // waitForFinished is also false when Python could not be started, so that case ends here too.
    // The limit is ten minutes, in milliseconds.
    if (!python.waitForFinished(600000) || python.exitStatus() != QProcess::NormalExit || python.exitCode() != 0) {
        std::cerr << "the reference did not run: " << python.readAllStandardError().toStdString() << '\n';
        return 1;
    }
    const QJsonObject reference = QJsonDocument::fromJson(python.readAllStandardOutput()).object();
    // A missing call or key yields 0, not an error.
    const auto numpy = [&reference](const char *call, const char *key) {
        return reference.value(QLatin1String(call)).toObject().value(QLatin1String(key)).toDouble();
    };
    using benchsupport::fixed;
    // Prints nothing for a benchmark that did not run, for example one filtered out on the command
    // line. The reference reports seconds, hence the factor 1e3. The ratio is ours over theirs:
    // 120 ms against 480 ms prints 0.250, and below 1 dataio is faster.
    const auto line = [&](const char *name, const char *call, const char *peer) {
        const auto time = reporter.times.find(name);
        if (time == reporter.times.end())
            return;
        const double ours = time->second;
        const double theirs = numpy(call, "best") * 1e3;
        std::cout << "  " << benchsupport::padded(name, 20) << benchsupport::padded(fixed(ours, 1), 8, true)
                  << " ms, peak " << benchsupport::padded(fixed(reporter.peaks.at(name), 1), 6, true) << " MB;  "
                  << peer << benchsupport::padded(fixed(theirs, 1), 8, true) << " ms, peak "
                  << benchsupport::padded(fixed(numpy(call, "peak_mb"), 1), 6, true) << " MB;  time ratio "
                  << fixed(ours / theirs, 3) << '\n';
    };
    std::cout << "\nSame run, best of 5 (dataio) and of 3 (NumPy "
              << reference.value(QLatin1String("numpy")).toString().toStdString() << "), " << g_rows << " rows, "
              << fixed(double(QFile(g_csv).size()) / 1e6, 1) << " MB:\n";
    line("BM_ReadFile", "loadtxt", "numpy.loadtxt");
    line("BM_ReadText", "loadtxt", "numpy.loadtxt");
    line("BM_ReadFileToLists", "loadtxt", "numpy.loadtxt");
    line("BM_WriteFile", "savetxt", "numpy.savetxt");
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication application(argc, argv);
    std::string script = scriptBesideThisFile();
    bool reference = true;
    std::vector<char *> remaining;
    // Starts at 0 to keep the program name, which Initialize expects in front. The program's own
    // options are taken out here because ReportUnrecognizedArguments would reject them.
    for (int i = 0; i < argc; ++i) {
        const std::string argument = argv[i];
        if (argument.rfind("--rows=", 0) == 0)
            g_rows = std::atoll(argument.c_str() + 7);
        else if (argument.rfind("--reference_script=", 0) == 0)
            script = argument.substr(std::string("--reference_script=").size());
        else if (argument == "--no_reference")
            reference = false;
        else
            remaining.push_back(argv[i]);
    }
    int count = int(remaining.size());
    benchmark::Initialize(&count, remaining.data());
    if (benchmark::ReportUnrecognizedArguments(count, remaining.data()))
        return 1;
    // Must live until main returns: the benchmarks and then NumPy read the CSV in it, and its
    // destructor deletes the folder.
    QTemporaryDir folder;
    if (!folder.isValid())
        return 1;
    g_folder = folder.path();
    g_csv = benchsupport::writeMeasurementCsv(g_folder, g_rows);
    Reporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    // Units of 1024 * 1024 bytes here, while the heading in compareWithNumpy divides by 1e6, so
    // the two sizes printed for the same file differ.
    const double file_mb = double(QFile(g_csv).size()) / (1024.0 * 1024.0);
    if (const auto peak = reporter.peaks.find("BM_ReadFile"); peak != reporter.peaks.end())
        std::cout << "\nBM_ReadFile: peak " << benchsupport::fixed(peak->second, 1) << " MB, "
                  << benchsupport::fixed(peak->second / file_mb, 2) << " x the file's "
                  << benchsupport::fixed(file_mb, 1) << " MB\n";
    // Both benchmarks must have run for the comparison; a filter may have dropped either.
    const auto views = reporter.times.find("BM_DataSetOfFileTable");
    const auto strings = reporter.times.find("BM_DataSetThroughCellReader");
    if (views != reporter.times.end() && strings != reporter.times.end())
        std::cout << "data set of the file's table: cells as views " << benchsupport::fixed(views->second, 1)
                  << " ms, a string object per cell " << benchsupport::fixed(strings->second, 1) << " ms (views "
                  << benchsupport::fixed(views->second / strings->second, 2) << " of it)\n";
    if (!reference)
        return 0;
    return compareWithNumpy(script, reporter);
}
