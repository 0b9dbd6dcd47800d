#pragma once

// `tamsel fit FILE... --x COL --y COL --model MODEL [...]`: the fit tab's engine over many files,
// with no window. The results come out in the order of the files whatever order the threads
// finish them in, so a run gives the same bytes on one core or on many.
//
// Each thread reads, fits and writes out its own files: dataio, the engine (its compiled
// programs of custom expressions included) and the report share nothing mutable between fits
// (run under ThreadSanitizer with built-in, custom and library models, weights and translations;
// tst_batch compares many threads with one).

#include "batchoptions.h"

#include <QByteArrayView>
#include <QStringList>

#include <functional>

namespace tamsel::app {

// Where the command writes: its results (standard output) and its messages (standard error).
struct BatchStreams {
    std::function<bool(QByteArrayView)> out; // false when the bytes could not be written
    std::function<void(QByteArrayView)> err;
};

// Fits every file of `options` on options.jobs threads and writes the results; gives the exit
// code (BatchExit). Needs no application object; messages are in the language of the installed
// translators.
int runBatch(const BatchOptions &options, const BatchStreams &streams);

// Reads the arguments after "fit" and runs them; help and usage errors go to the streams.
int runBatch(const QStringList &arguments, const BatchStreams &streams);

// The command as main() hands it over (argv[1] is "fit"): makes the core application object
// (there is no display to need), installs the language and writes to the process's streams.
int runBatchCommand(int argc, char *argv[]);

} // namespace tamsel::app
