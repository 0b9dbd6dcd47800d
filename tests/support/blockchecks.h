#pragma once

// The invariants of block evaluation that the fuzz target fuzz_block enforces, shared with the
// block suite that replays its seeds and kept findings (tests/quenth). Empty when every invariant
// holds for the input, otherwise a description of the first one that broke.

#include <QByteArrayView>
#include <QString>

namespace hardening {

// The input is a model expression; its names other than x become parameters, with values taken
// from the input's bytes. The expression and its derivative by every variable compile together
// into one BlockProgram (programs over the same variables always do), evaluated over more than
// one block of points with the special values among them. Every output of every point is
// written, an output that does not depend on x is the same at every point, and the expression x
// alone gives x and its derivative 1.
QString checkBlockInput(QByteArrayView data);

} // namespace hardening
