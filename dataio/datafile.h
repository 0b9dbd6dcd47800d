#pragma once

// dataio: reading and writing the data table as delimited text (CSV, semicolon or tab separated).
//
// Cells travel as raw texts: a formula such as "=A1*2" is written and read back as it was typed,
// numbers keep the digits the user gave. The only rewrite on reading is the decimal comma of
// semicolon and tab separated files ("1,5" becomes "1.5"), so that the table always holds
// numbers with a decimal point.
//
// Reading is all or nothing: a file that cannot be read gives a DataError with the line it
// failed on, never a partly filled table.

#include <dataio/dataio_export.h>

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <optional>
#include <variant>

QT_BEGIN_NAMESPACE
class QIODevice;
QT_END_NAMESPACE

namespace dataio {

// Largest input accepted, in bytes. Larger files are refused with a message instead of
// exhausting memory: the table widget could not show such a table anyway.
inline constexpr qint64 max_input_size = qint64(256) * 1024 * 1024;

// A grid of raw cell texts. Every row of `rows` has `header.size()` cells when there is a
// header, otherwise as many as the widest row of the file: short rows are padded with
// empty cells.
struct DATAIO_EXPORT DataTable {
    QStringList header; // empty when the file has no header row
    QList<QStringList> rows;
    QChar separator = u','; // the separator that was found (or given) when reading

    qsizetype columnCount() const;
    friend bool operator==(const DataTable &, const DataTable &) = default;
};

// Why a file could not be read or written. `line` is the 1-based line of the file where the
// problem was found; it is absent for problems of the file as a whole (cannot open, too large).
struct DATAIO_EXPORT DataError {
    std::optional<qsizetype> line;
    QString message;

    // "line 7: unterminated quoted field", or the bare message without a line.
    QString text() const;
};

// The outcome of reading: a table or an error, never both.
class DATAIO_EXPORT ReadResult {
public:
    ReadResult(DataTable table) : m_value(std::move(table)) {}
    ReadResult(DataError error) : m_value(std::move(error)) {}

    bool ok() const noexcept { return m_value.index() == 0; }
    explicit operator bool() const noexcept { return ok(); }
    // Only valid when ok() / !ok() respectively.
    const DataTable &table() const { return std::get<DataTable>(m_value); }
    DataTable &table() { return std::get<DataTable>(m_value); }
    const DataError &error() const { return std::get<DataError>(m_value); }

private:
    std::variant<DataTable, DataError> m_value;
};

enum class HeaderMode {
    Detect, // a first row with text over rows of numbers is a header
    Present, // the first row is a header
    Absent, // every row is data
};

struct ReadOptions {
    // Found among comma, semicolon and tab when absent. Any other character but the quote and
    // line breaks may be given; unusable ones are ignored.
    std::optional<QChar> separator;
    HeaderMode header = HeaderMode::Detect;
    qint64 max_size = max_input_size;
};

DATAIO_EXPORT ReadResult readData(QByteArrayView bytes, const ReadOptions &options = {});
DATAIO_EXPORT ReadResult readData(QIODevice &device, const ReadOptions &options = {});
DATAIO_EXPORT ReadResult readFile(const QString &path, const ReadOptions &options = {});

// The separator that suits a file name: tab for .tsv and .txt, comma otherwise (.csv).
DATAIO_EXPORT QChar separatorForPath(QStringView path);

// The table as UTF-8 text with LF line ends, header row first when `table.header` is not empty,
// cells separated by `separator` (comma when it is a quote or a line break) and quoted where
// reading them back would otherwise change them. Rows are padded to the widest row.
DATAIO_EXPORT QByteArray writeData(const DataTable &table, QChar separator);

// Writes the file atomically: on failure the previous file, if any, is left untouched.
// Gives the error, or nothing when the file was written.
DATAIO_EXPORT std::optional<DataError> writeFile(const QString &path, const DataTable &table, QChar separator);

// True for texts that read as a plain decimal number: optional sign, digits with at most one
// decimal point, optional exponent; white space around is allowed. Locale-free.
DATAIO_EXPORT bool readsAsNumber(QStringView text);

} // namespace dataio
