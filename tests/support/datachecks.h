#pragma once

// The invariants of dataio's reader and writer that the fuzz target fuzz_datafile enforces,
// shared with the suite that replays its seeds and kept findings (tests/dataio). Empty when every
// invariant holds for the input, otherwise a description of the first one that broke.

#include <QByteArrayView>
#include <QString>

namespace hardening {

// The input's first byte picks the read options (header mode, strict or lenient quotes, a given
// or detected separator); the rest is read as a data file. A read fails with a message or gives a
// table within its limits and without characters a file cannot keep; that table written and read
// back gives the same cells (and the same header choice, unless the writer said it could not
// mark it), and the same separator found by detection when its rows are all as wide. The same
// bytes as UTF-16 go through the clipboard form and back unchanged.
QString checkDataFileInput(QByteArrayView data);

} // namespace hardening
