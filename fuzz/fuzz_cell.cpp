// libFuzzer target: a formula cell in a 3 x 3 table fed with fuzzed cell texts, formula, number
// format and reference offsets. Input layout: see decodeCell() in tests/support/checks.cpp.
#include "checks.h"

#include <QApplication>
#include <QTableWidget>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {
QTableWidget *fuzzTable = nullptr;
}

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    hardening::silenceDebugOutput();
    // Created once and kept for the whole run; the table is destroyed before the application.
    static QApplication app(*argc, *argv);
    static QTableWidget table(3, 3);
    fuzzTable = &table;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QString failure =
        hardening::checkCellInput(*fuzzTable, QByteArrayView(reinterpret_cast<const char *>(data), qsizetype(size)));
    if (!failure.isEmpty()) {
        std::fprintf(stderr, "invariant broken: %s\n", qPrintable(failure));
        std::abort();
    }
    return 0;
}
