#pragma once

// What the benchmark programs share: repetitions that suit a busy machine, a reporter that keeps
// each benchmark's time for ratios, and number texts that no locale can change (QApplication sets
// the user's locale, which printf's %f would follow).

#include <benchmark/benchmark.h>

#include <charconv>
#include <map>
#include <string>
#include <vector>

namespace benchsupport {

// The Run field that marks a failed or skipped benchmark was renamed between Google Benchmark
// 1.7 (Debian 12: error_occurred) and 1.8 (Debian 13: skipped).
template <typename Run>
bool failed(const Run &run)
{
    if constexpr (requires { run.skipped; })
        return static_cast<int>(run.skipped) != 0;
    else
        return run.error_occurred;
}

// `value` with `decimals` digits after the point, or in scientific notation.
inline std::string fixed(double value, int decimals)
{
    char buffer[64];
    const auto end = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, decimals).ptr;
    return std::string(buffer, end);
}

inline std::string scientific(double value, int decimals)
{
    char buffer[64];
    const auto end = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific, decimals).ptr;
    return std::string(buffer, end);
}

// `text` padded with blanks to `width` characters (on the left when `right` is true).
inline std::string padded(const std::string &text, std::size_t width, bool right = false)
{
    if (text.size() >= width)
        return text;
    const std::string blanks(width - text.size(), ' ');
    return right ? blanks + text : text + blanks;
}

// Prints the usual table and keeps, per benchmark function and arguments, the real time of one
// iteration and the user counters (in the benchmark's unit): the aggregate named `aggregate` ("min" or "median") when repetitions
// ran, otherwise the single run.
class TimeReporter : public benchmark::ConsoleReporter {
public:
    explicit TimeReporter(std::string aggregate) : m_aggregate(std::move(aggregate)) {}

    void ReportRuns(const std::vector<Run> &runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run &run : runs) {
            if (failed(run))
                continue;
            const bool chosen = run.run_type == Run::RT_Aggregate && run.aggregate_name == m_aggregate;
            const bool single = run.run_type == Run::RT_Iteration && run.repetitions <= 1;
            if (chosen || single) {
                // A benchmark run with arguments is kept as "name/arguments".
                std::string name = run.run_name.function_name;
                if (!run.run_name.args.empty())
                    name += '/' + run.run_name.args;
                times[name] = run.GetAdjustedRealTime();
                for (const auto &[counter, value] : run.counters)
                    counters[name][counter] = value.value;
            }
        }
    }

    std::map<std::string, double> times;
    // The user counters of the same runs, by benchmark and counter name.
    std::map<std::string, std::map<std::string, double>> counters;

private:
    std::string m_aggregate;
};

// Runs the registered benchmarks. Without arguments each is repeated seven times, interleaved
// in random order, and only the aggregates are reported: on a shared machine single runs scatter.
inline int runBenchmarks(int argc, char **argv, benchmark::BenchmarkReporter &reporter)
{
    std::vector<char *> arguments(argv, argv + argc);
    char repetitions[] = "--benchmark_repetitions=7";
    char interleaving[] = "--benchmark_enable_random_interleaving=true";
    char aggregatesOnly[] = "--benchmark_report_aggregates_only=true";
    if (argc == 1)
        arguments.insert(arguments.end(), {repetitions, interleaving, aggregatesOnly});
    int count = int(arguments.size());
    benchmark::Initialize(&count, arguments.data());
    if (benchmark::ReportUnrecognizedArguments(count, arguments.data()))
        return 1;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}

} // namespace benchsupport
