// libFuzzer target: label2index / index2label round trips on arbitrary labels and indexes.
#include "checks.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    hardening::silenceDebugOutput();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QString failure =
        hardening::checkLabelInput(QByteArrayView(reinterpret_cast<const char *>(data), qsizetype(size)));
    // An empty string means that the invariants held.
    if (!failure.isEmpty()) {
        std::fprintf(stderr, "invariant broken: %s\n", qPrintable(failure));
        // Aborting makes libFuzzer report a crash and save the input; returning normally would let
        // the failure pass unnoticed.
        std::abort();
    }
    return 0;
}
