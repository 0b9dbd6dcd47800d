#pragma once

// The options of the batch command line, `tamsel fit FILE... --x COL --y COL --model MODEL ...`,
// read into plain values before any file is touched, so that a wrong option stops the command
// before it has fitted anything.

#include "language.h"

#include <dataio/dataset.h>
#include <fitting/fitting.h>

#include <QString>
#include <QStringList>

#include <optional>
#include <variant>

namespace tamsel::app {

// The exit codes of `tamsel fit`, from the best outcome to the worst.
enum class BatchExit : int {
    Sound = 0, // every file gave a sound fit
    Doubtful = 1, // every file gave a fit, at least one of them doubtful
    Failed = 2, // at least one file gave no fit (unreadable, no such column, too few points, ...)
    Usage = 64, // the command line is wrong: nothing was fitted
    CannotWrite = 73, // the results could not be written (the --out folder, standard output)
};

// Where and how the results go.
enum class BatchFormat {
    JsonLines, // one JSON object per line and file
    Csv, // one table, a row per file
    Markdown, // the report of each file
};

// Everything one fit of a file needs besides the file.
struct BatchFit {
    // The columns as given: a 1-based position when the text is a whole number, else a header.
    QString x_column;
    QString y_column;
    std::optional<QString> sigma_column;
    dataio::SigmaMode sigma_mode = dataio::SigmaMode::Absolute;
    // The model; a custom expression with the settings of --start after it, as the fit tab
    // keeps them ("a*exp(-b*x)+c; b=0.5 [0, inf]").
    fitting::FitRequest request;
    // The model as the user wrote it on the command line ("poly:3", "a*exp(-b*x)+c").
    QString model;
};

struct BatchOptions {
    QStringList files; // in the order given
    BatchFit fit;
    BatchFormat format = BatchFormat::JsonLines;
    QString out_dir; // empty: the results go to standard output
    int jobs = 1; // files fitted at the same time
    std::optional<Language> language; // English when absent
};

// The command does not run: print `text` (to standard output for the help, else to standard
// error) and exit with `exit`.
struct BatchStop {
    BatchExit exit = BatchExit::Usage;
    QString text;
};

// Reads the arguments after "fit" (the program's own name and "fit" not included). `cores` is the
// default of --jobs.
std::variant<BatchOptions, BatchStop> readBatchArguments(const QStringList &arguments, int cores);

// The model of --model: poly:N (or linear), exp, expbase, log, power, or a custom expression in x.
// Fills kind, degree and expression of `request`; a message for the user when the text is none
// of these. A custom expression is only read here; the engine judges it (checkModel).
std::optional<QString> readModel(const QString &text, fitting::FitRequest &request);

// Asks the engine whether it can fit the model of `fit` at all (a custom expression that does not
// parse, has no parameter or uses y; parameter settings that do not read or name no parameter),
// so that such a model stops the command once instead of failing every file; a message for the
// user when it cannot.
std::optional<QString> checkModel(const BatchFit &fit);

// A whole number for messages and file names, written without any locale.
QString countText(qint64 value);

} // namespace tamsel::app
