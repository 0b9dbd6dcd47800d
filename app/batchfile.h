#pragma once

// One file of the batch command: read, fitted and written out, as a plain function of the file
// and the options (no settings, no window), so that files can be fitted on many threads at once.
//
// The per-file results are the window's own exports (fitreport.h) of a FitRecord made the way the
// fit tab makes it; the forms that hold many files (a JSON object per line, a CSV table with a
// row per file, Markdown sections) are put together here from the same record and the same JSON
// object.

#include "batchoptions.h"
#include "fitreport.h"

#include <dataio/delimitedtext.h>

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <optional>
#include <variant>

namespace tamsel::app {

enum class FileStatus {
    Sound, // a fit without warnings
    Doubtful, // a fit the engine doubts (FitResult::warnings)
    Failed, // no fit: the file, its columns or the engine said why
};

struct FileOutcome {
    QString input; // the path as given on the command line
    FileStatus status = FileStatus::Failed;
    std::optional<FitRecord> record; // the fit, sound or doubtful

    // No fit: why, and the cell it is about when there is one (0-based table row and column).
    QString failure;
    std::optional<qsizetype> failure_row;
    std::optional<int> failure_column;

    // What the user should hear about a fit besides its numbers (rows that were skipped), one
    // sentence each.
    QStringList remarks;
};

// The 0-based column that `given` names in `table`: a whole number is a 1-based position, any
// other text the text of a header cell (exactly, or else ignoring letter case and surrounding
// blanks when only one cell matches). A message that names the file's columns when there is none.
std::variant<int, QString> findColumn(const QString &given, const dataio::DataTable &table);

// Fits `path` (read with dataio) or a table read from it.
FileOutcome fitFile(const QString &path, const BatchFit &fit);
FileOutcome fitTable(const QString &path, const dataio::DataTable &table, const BatchFit &fit);

// "ok", "doubtful", "failed": the status in the machine-readable forms.
QString statusKey(FileStatus status);

// The JSON line of a file, line break included:
//   {"format":"tamsel-batch-result","version":1,"input":PATH,"status":"ok|doubtful|failed",
//    "error":null|{"message":TEXT,"row":N|null,"column":"B"|null},"report":null|REPORT}
// REPORT is the object of the window's JSON export (reportJsonObject); rows count from 1.
QByteArray jsonLine(const FileOutcome &outcome);

// The CSV table of many files: the header for the coefficients of the model (their names, in the
// fit's order), and a file's row under it. Numbers are written exactly (shortest round trip),
// absent ones as empty cells; a failed file has its failure and empty cells for the fit.
QStringList coefficientNames(const FileOutcome &outcome);
QStringList csvTableHeader(const QStringList &coefficients);
QStringList csvTableRow(const FileOutcome &outcome, const QStringList &coefficients);

// A file's report in Markdown under a heading with the file's name (the report's own headings one
// level lower), or the failure.
QByteArray markdownSection(const FileOutcome &outcome);

// The report file of --out: the window's export in `format` (JSON, CSV or Markdown); nothing for
// a failed file.
QByteArray fileReport(const FileOutcome &outcome, BatchFormat format);
// Its name: the input's name without its last suffix, then ".fit.json", ".fit.csv" or ".fit.md".
QString reportFileName(const QString &input, BatchFormat format);

// The lines for standard error, each ending with a line break: the failure, the warnings of a
// doubtful fit, the remarks; empty for a sound fit without remarks.
QString messageText(const FileOutcome &outcome);

} // namespace tamsel::app
