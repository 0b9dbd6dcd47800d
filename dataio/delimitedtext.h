#pragma once

// dataio's delimited-text codec: cells as comma, semicolon, tab or blank separated text, for data
// files and for the clipboard alike.
//
// Cells travel as raw texts: a formula such as "=A1*2" is written and read back as it was typed,
// numbers keep the digits the user gave. The only rewrite on reading is the decimal comma of files
// that do not separate with commas ("1,5" becomes "1.5"), so that the table always holds numbers
// with a decimal point.
//
// Reading is all or nothing: text that cannot be read gives a DataError with the line it failed
// on, never a partly filled table.

#include <dataio/dataio_export.h>

#include <quenth/quenth.h>

#include <QList>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

namespace dataio {

// The largest table a read accepts, counted as rows times the widest row: the table the cells go
// into is rectangular, so one long row over many short ones costs as much as a full grid.
inline constexpr qint64 max_cell_count = 20'000'000;

// The largest file or byte array read, in bytes. Larger ones are refused with a message instead of
// exhausting memory: the table could not show what they hold anyway.
inline constexpr qint64 max_input_size = qint64(256) * 1024 * 1024;

// The separator of blank separated text: cells are divided by runs of spaces and tabs, and blanks
// at the start and end of a line are no cells (the layout of classic .dat data sets).
inline constexpr QChar blank_separator = u' ';

// Why text or a file could not be read or written.
struct DATAIO_EXPORT DataError {
    enum class Kind {
        Content, // the text itself: a broken quote, a binary file, a cell a file cannot hold
        File, // the file system: cannot open, read or write, not a regular file
        Limit, // too large, too many cells, not enough memory
        Cancelled, // the caller's progress callback asked to stop
    };
    Kind kind = Kind::Content;
    // The 1-based line of the text where the problem was found; absent for problems of the text
    // or file as a whole.
    std::optional<qsizetype> line;
    QString message;

    // "line 7: unterminated quoted field", or the bare message without a line.
    QString text() const;
};

// Either a value or the DataError that kept it from being made.
template <typename T>
using Expected = quenth::Expected<T, DataError>;

namespace detail {
struct CellRowsInPlace;
}

// Rows of cell texts, each row as long as the text made it (no padding to the widest row). All
// texts live in one buffer, so a million short cells cost their characters and an offset each
// instead of a string object each.
class DATAIO_EXPORT CellRows {
public:
    CellRows() = default;
    CellRows(std::initializer_list<QStringList> rows);
    static CellRows fromList(const QList<QStringList> &rows);
    QList<QStringList> toList() const;

    qsizetype size() const noexcept { return qsizetype(m_row_starts.size()); }
    bool isEmpty() const noexcept { return m_row_starts.empty(); }
    // The number of cells of `row`, and the widest row's.
    qsizetype rowLength(qsizetype row) const;
    qsizetype columnCount() const noexcept { return m_widest; }
    // The text of a cell; empty for a cell beyond the end of its row. Valid until the rows change.
    QStringView cell(qsizetype row, qsizetype column) const;
    QStringList row(qsizetype row) const;

    // Building: a row is appended empty and filled cell by cell.
    void appendRow();
    void appendCell(QStringView text); // to the last row, which must exist
    void appendRow(const QStringList &cells);
    // Appends `count` rows without cells.
    void appendEmptyRows(qsizetype count);
    void removeFirstRow();
    // Space for `characters` more characters of cell text.
    void reserveText(qsizetype characters);

    friend DATAIO_EXPORT bool operator==(const CellRows &a, const CellRows &b);

private:
    friend struct detail::CellRowsInPlace;

    qsizetype cellIndex(qsizetype row, qsizetype column) const;
    qsizetype rowEnd(qsizetype row) const;

    QString m_text;
    std::vector<std::uint32_t> m_cell_ends; // end of each cell's text in m_text
    std::vector<std::uint32_t> m_row_starts; // index of each row's first cell in m_cell_ends
    qsizetype m_widest = 0;
};

// A read table or one to write.
struct DATAIO_EXPORT DataTable {
    QStringList header; // empty when the text has no header row
    CellRows rows;
    QChar separator = u','; // the separator that was found (or given) when reading
    // Something the user should know about how the file was read (that it was decoded as
    // Windows-1252, for instance); empty when nothing is worth saying.
    QString note;

    // The widest of the header and the rows.
    qsizetype columnCount() const;
    // Header, rows and separator; the note is no part of the table.
    friend DATAIO_EXPORT bool operator==(const DataTable &a, const DataTable &b);
};

using ReadResult = Expected<DataTable>;

enum class HeaderMode {
    // The first row is a header when it holds a text cell (one that is neither empty, a formula
    // nor a number the cells read, "nan" and "inf" included) and no cell below does; a quoted
    // field counts as text unless its quotes are needed. A first row whose every field is quoted
    // over rows with unquoted fields is a header too, the way R and Python's csv module write
    // headers. So is a first row of only texts and empty cells when, in every column with cells
    // below, the values (numbers and formulas) outnumber the texts: a missing value written "NA"
    // or "-" among the numbers leaves the titles a header.
    Detect,
    Present, // the first row is a header
    Absent, // every row is data
};

// Called now and then from the reading thread with the work done so far out of `total` (units
// are bytes and characters; only the ratio means something). Returning false stops the read,
// which then fails with DataError::Kind::Cancelled.
using Progress = std::function<bool(qint64 done, qint64 total)>;

struct ReadOptions {
    // Found among tab, semicolon, comma and blanks when absent. Any other character but the quote
    // and line breaks may be given; unusable ones are ignored. blank_separator reads blank
    // separated text.
    std::optional<QChar> separator;
    HeaderMode header = HeaderMode::Detect;
    // "1,5" reads as 1.5 when the separator is not a comma (quoted fields and formulas stay).
    bool decimal_comma = true;
    // Strict: a quote left open or text after a closing quote fails the read. Lenient: such a
    // field is taken as the characters it consists of, opening quote included.
    bool strict_quotes = true;
    // Lines of nothing but blanks are empty rows, and those at the end are dropped. Off: every
    // line is a row of the cells on it, an empty line a row of one empty cell.
    bool blank_lines_are_empty_rows = true;
    // Refused beyond this many cells (rows times the widest row).
    qint64 max_cells = max_cell_count;
    Progress progress;
    qint64 max_size = max_input_size; // bytes; for reading files and byte arrays
};

struct WriteOptions {
    // Separates the cells; comma when it is a quote or a line break. blank_separator writes one
    // space between cells (and quotes empty cells, which blanks could not show).
    QChar separator = u',';
    // For text that is read back by detection (files): also quote cells that would mislead the
    // separator detection or the decimal comma rule, and say by quoting whether the first row is
    // a header (see HeaderMode::Detect). Off (the clipboard, where the separator is known): only
    // what the separator and line breaks require is quoted.
    bool for_detection = true;
    // A line break after the last row too (files) or only between rows (the clipboard).
    bool final_line_break = true;
};

// Reads delimited text. The text API fails only on malformed quotes (strict_quotes), limits and
// cancellation; byte level checks (encodings, NUL characters) belong to the byte and file API.
DATAIO_EXPORT ReadResult readText(QStringView text, const ReadOptions &options = {});

// The table as text: header row first when `table.header` is not empty, then every row with as
// many cells as it has, LF line ends, quotes only where options.for_detection asks for them.
DATAIO_EXPORT QString writeText(const DataTable &table, const WriteOptions &options = {});

// True when the text writeText gives for `table` reads back (HeaderMode::Detect) with the header
// choice of the table. Writing marks it by quoting; a table made only of cells that need quotes
// anyway (formulas with commas under a title, say) leaves nothing to mark.
DATAIO_EXPORT bool headerSurvivesDetection(const DataTable &table, const WriteOptions &options = {});

// The clipboard form of a block of cells: tab separated, quotes only around cells holding a tab, a
// line break or a leading quote, rows joined by LF without a final one.
DATAIO_EXPORT QString clipboardText(const QList<QStringList> &rows);
// Reads a block of cells from clipboard text the way spreadsheets write it: tab separated, every
// line a row (an empty line a row of one empty cell; a final line break ends the last row), quoted
// fields unquoted, a quote that does not close read as it stands, no decimal comma rewrite. Fails
// only beyond max_cell_count or when memory runs out.
DATAIO_EXPORT Expected<QList<QStringList>> clipboardRows(QStringView text);

} // namespace dataio
