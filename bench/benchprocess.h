#pragma once

// What the memory-measuring benchmark programs share: this process's resident memory and heap,
// a fresh high-water mark before each measured call, and the measurement file they load.

#include <QString>

#include <charconv>
#include <fstream>
#include <malloc.h>
#include <random>
#include <string>

namespace benchsupport {

// A field of /proc/self/status ("VmRSS", "VmHWM"), given there in kB, in MB.
inline double statusMegabytes(const char *field)
{
    std::ifstream status("/proc/self/status");
    std::string line;
    const std::string key = std::string(field) + ":";
    while (std::getline(status, line)) {
        if (line.rfind(key, 0) != 0)
            continue;
        const char *first = line.c_str() + key.size();
        const char *last = line.c_str() + line.size();
        while (first != last && (*first == ' ' || *first == '\t'))
            ++first;
        long long kilobytes = 0;
        std::from_chars(first, last, kilobytes);
        return double(kilobytes) / 1024.0;
    }
    return 0;
}

inline double residentMegabytes()
{
    return statusMegabytes("VmRSS");
}

inline double peakMegabytes()
{
    return statusMegabytes("VmHWM");
}

// The heap in use: what the program holds, without what the allocator keeps free.
inline double heapMegabytes()
{
    const struct mallinfo2 info = mallinfo2();
    return double(info.uordblks + info.hblkhd) / (1024.0 * 1024.0);
}

// Starts a new peak: the allocator gives its free memory back to the system (so that an earlier
// benchmark's freed memory does not hide what the next one takes), and the kernel sets the
// high-water mark back to the current resident size.
inline void resetPeak()
{
    malloc_trim(0);
    std::ofstream("/proc/self/clear_refs") << "5";
}

// Rows of two numbers as a measurement program writes them: a header, then x and a noisy y with
// up to 17 significant digits. The same seed everywhere, so that every program loads the same file.
inline QString writeMeasurementCsv(const QString &folder, long long rows)
{
    const QString path = folder + QStringLiteral("/large.csv");
    std::ofstream out(path.toStdString(), std::ios::binary);
    out << "time,signal\n";
    std::mt19937_64 generator(20240611);
    std::normal_distribution<double> noise(0.0, 0.1);
    char buffer[64];
    for (long long row = 0; row < rows; ++row) {
        const double x = double(row) * 0.001;
        const double y = 2.0 + 0.5 * x + noise(generator);
        char *end = std::to_chars(buffer, buffer + 32, x).ptr;
        *end++ = ',';
        end = std::to_chars(end, buffer + sizeof buffer - 1, y).ptr;
        *end++ = '\n';
        out.write(buffer, end - buffer);
    }
    return path;
}

} // namespace benchsupport
