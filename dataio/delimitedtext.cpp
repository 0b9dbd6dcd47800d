#include "codec_p.h"

#include <quenth/formulatext.h>

#include <QVarLengthArray>

#include <algorithm>
#include <array>
#include <new>
#include <stdexcept>
#include <vector>

namespace dataio {

namespace {

constexpr QChar tab = u'\t';
constexpr QChar quote = u'"';
// Tab first: a comma inside a cell is common in semicolon and tab files (decimal commas), while
// tabs and semicolons rarely appear inside the cells of a comma separated file. Blanks last: they
// also stand inside the texts of files with any other separator.
constexpr std::array<QChar, 4> separator_candidates{u'\t', u';', u',', blank_separator};
// Records looked at when the separator is to be found from the text.
constexpr qsizetype separator_sample_records = 50;

bool isBlank(QChar c)
{
    return c == u' ' || c == tab;
}

bool isLineBreak(QChar c)
{
    return c == u'\n' || c == u'\r';
}

bool isSeparatorCandidate(QChar c)
{
    return c == u'\t' || c == u';' || c == u',' || c == u' ';
}

// Any character but the quote and line breaks can separate cells when the caller names it.
bool isUsableSeparator(QChar c)
{
    return !c.isNull() && c != quote && !isLineBreak(c);
}

bool usesDecimalComma(QChar separator)
{
    return separator != u',';
}

bool isDigit(QChar c)
{
    return c >= u'0' && c <= u'9';
}

bool isFormula(QStringView text)
{
    return quenth::is_formula_text(text);
}

// ASCII digits with an optional sign, point and exponent: the common number cell, which the
// cells' number rule reads too, told apart without reading its value. Checked for every cell of a
// file while the header rule looks for text below the first row, hence the plain pointer loops.
bool isPlainDecimal(QStringView t)
{
    const char16_t *p = t.utf16();
    const char16_t *const end = p + t.size();
    const auto digitsFrom = [&p, end] {
        const char16_t *const start = p;
        while (p != end && *p >= u'0' && *p <= u'9')
            ++p;
        return p - start;
    };
    if (p != end && (*p == u'+' || *p == u'-'))
        ++p;
    qsizetype digits = digitsFrom();
    if (p != end && *p == u'.') {
        ++p;
        digits += digitsFrom();
    }
    if (digits == 0)
        return false;
    if (p != end && (*p == u'e' || *p == u'E')) {
        ++p;
        if (p != end && (*p == u'+' || *p == u'-'))
            ++p;
        if (digitsFrom() == 0)
            return false;
    }
    return p == end;
}

// A cell that holds data as the table reads it: nothing, a formula or a number by the cells'
// own number rule (so "nan" and "inf" are numbers here too).
bool isValueText(QStringView text)
{
    if (isPlainDecimal(text))
        return true;
    const QStringView trimmed = text.trimmed();
    return trimmed.isEmpty() || isFormula(trimmed) || quenth::read_number(trimmed).has_value();
}

// Optional sign, digits with one decimal comma, optional exponent; nothing else. "15" is no
// decimal comma number: it has no comma to rewrite.
bool isDecimalCommaNumber(QStringView t)
{
    qsizetype i = 0;
    if (i < t.size() && (t[i] == u'+' || t[i] == u'-'))
        ++i;
    qsizetype digits = 0;
    while (i < t.size() && isDigit(t[i])) {
        ++i;
        ++digits;
    }
    if (i >= t.size() || t[i] != u',')
        return false;
    ++i;
    while (i < t.size() && isDigit(t[i])) {
        ++i;
        ++digits;
    }
    if (digits == 0)
        return false;
    if (i < t.size() && (t[i] == u'e' || t[i] == u'E')) {
        ++i;
        if (i < t.size() && (t[i] == u'+' || t[i] == u'-'))
            ++i;
        qsizetype exponent_digits = 0;
        while (i < t.size() && isDigit(t[i])) {
            ++i;
            ++exponent_digits;
        }
        if (exponent_digits == 0)
            return false;
    }
    return i == t.size();
}

// Whether a cell must be quoted to be read back as it is. `lone`: the only cell of its row.
bool needsQuotes(QStringView cell, QChar separator, bool lone, bool for_detection)
{
    if (cell.isEmpty()) // a lone empty cell would be an empty line, which files drop at the end
        return (lone && for_detection) || separator == blank_separator;
    if (cell.front() == quote)
        return true;
    for (QChar c : cell) {
        if (isLineBreak(c) || c == separator || (separator == blank_separator && isBlank(c)))
            return true;
        // Every separator candidate is quoted, not only the one in use, so that finding the
        // separator from the text cannot pick a different one when the file is read back.
        if (for_detection && (c == quote || isSeparatorCandidate(c)))
            return true;
    }
    if (!for_detection)
        return false;
    if (cell.front().isSpace() || cell.back().isSpace())
        return true;
    return usesDecimalComma(separator) && !isFormula(cell) && isDecimalCommaNumber(cell.trimmed());
}

// ---------------------------------------------------------------------------------------------
// Parsing

struct Field {
    QStringView text;
    bool quoted = false;
    bool first = false; // the record's first field
    bool last = false; // the record's last field
};

// Splits text into fields, record by record. Unquoted fields and quoted ones without doubled
// quotes are views of the text; the others live in a scratch buffer until the next field.
class Parser {
public:
    Parser(QStringView text, QChar separator, bool strict)
        : m_text(text), m_separator(separator), m_blanks(separator == blank_separator), m_strict(strict)
    {}

    // After a separator at the very end one more (empty) field follows.
    bool atEnd() const { return m_at_record_start && m_pos >= m_text.size(); }
    qsizetype position() const { return m_pos; }
    qsizetype line() const { return m_line; }

    // Reads the next field; must not be called at the end of the text.
    std::optional<DataError> next(Field &field)
    {
        field.first = m_at_record_start;
        if (m_at_record_start && m_blanks)
            skipBlanks();
        m_at_record_start = false;
        const qsizetype start = m_pos;
        const qsizetype start_line = m_line;
        field.quoted = false;
        if (m_pos < m_text.size() && m_text[m_pos] == quote) {
            std::optional<DataError> error = readQuoted(field.text);
            if (!error && !finishField(field, true))
                error = DataError{
                    DataError::Kind::Content, m_line,
                    QCoreApplication::translate("dataio", "unexpected text after the closing quote of a field")};
            if (!error) {
                field.quoted = true;
                return std::nullopt;
            }
            if (m_strict)
                return error;
            // Lenient: the field is the characters as they stand, opening quote included.
            m_pos = start;
            m_line = start_line;
        }
        readUnquoted(field.text);
        finishField(field, false);
        return std::nullopt;
    }

private:
    void skipBlanks()
    {
        while (m_pos < m_text.size() && isBlank(m_text[m_pos]))
            ++m_pos;
    }

    bool atFieldEnd() const
    {
        if (m_pos >= m_text.size())
            return true;
        const QChar c = m_text[m_pos];
        return isLineBreak(c) || (m_blanks ? isBlank(c) : c == m_separator);
    }

    void skipLineBreak()
    {
        if (m_pos >= m_text.size())
            return;
        if (m_text[m_pos] == u'\r' && m_pos + 1 < m_text.size() && m_text[m_pos + 1] == u'\n')
            ++m_pos;
        ++m_pos;
        ++m_line;
    }

    // After a field's text: consumes the separator or the line break that follows. False when
    // something else follows (only possible after a closing quote).
    bool finishField(Field &field, bool after_quote)
    {
        if (m_blanks) {
            const qsizetype before = m_pos;
            skipBlanks();
            if (m_pos >= m_text.size() || isLineBreak(m_text[m_pos])) {
                field.last = true;
                skipLineBreak();
                m_at_record_start = true;
                return true;
            }
            field.last = false;
            return !after_quote || m_pos > before;
        }
        if (m_pos < m_text.size() && m_text[m_pos] == m_separator) {
            ++m_pos;
            field.last = false;
            return true;
        }
        if (m_pos < m_text.size() && !isLineBreak(m_text[m_pos]))
            return false;
        field.last = true;
        skipLineBreak();
        m_at_record_start = true;
        return true;
    }

    void readUnquoted(QStringView &out)
    {
        const char16_t *const begin = m_text.utf16();
        const char16_t *const end = begin + m_text.size();
        const char16_t *p = begin + m_pos;
        if (m_blanks) {
            while (p != end && *p != u' ' && *p != u'\t' && *p != u'\n' && *p != u'\r')
                ++p;
        } else {
            const char16_t separator = m_separator.unicode();
            while (p != end && *p != separator && *p != u'\n' && *p != u'\r')
                ++p;
        }
        const qsizetype start = m_pos;
        m_pos = p - begin;
        out = m_text.sliced(start, m_pos - start);
    }

    // At the opening quote. Line breaks inside are kept as they are, "" is one quote.
    std::optional<DataError> readQuoted(QStringView &out)
    {
        const qsizetype start_line = m_line;
        ++m_pos;
        const qsizetype start = m_pos;
        bool escaped = false;
        for (;;) {
            const qsizetype next = m_text.indexOf(quote, m_pos);
            for (qsizetype i = m_pos; i < (next < 0 ? m_text.size() : next); ++i) {
                const QChar c = m_text[i];
                if (c == u'\n' || (c == u'\r' && !(i + 1 < m_text.size() && m_text[i + 1] == u'\n')))
                    ++m_line;
            }
            if (next < 0) {
                m_pos = m_text.size();
                return DataError{DataError::Kind::Content, start_line,
                                 QCoreApplication::translate("dataio", "unterminated quoted field")};
            }
            if (next + 1 < m_text.size() && m_text[next + 1] == quote) {
                escaped = true;
                m_pos = next + 2;
                continue;
            }
            m_pos = next + 1;
            break;
        }
        const QStringView inner = m_text.sliced(start, m_pos - 1 - start);
        if (!escaped) {
            out = inner;
            return std::nullopt;
        }
        m_scratch.clear();
        m_scratch.reserve(inner.size());
        for (qsizetype i = 0; i < inner.size(); ++i) {
            m_scratch.append(inner[i]);
            if (inner[i] == quote)
                ++i; // the second of a doubled quote
        }
        out = m_scratch;
        return std::nullopt;
    }

    QStringView m_text;
    QChar m_separator;
    bool m_blanks;
    bool m_strict;
    qsizetype m_pos = 0;
    qsizetype m_line = 1;
    bool m_at_record_start = true;
    QString m_scratch;
};

// A line with nothing on it but blanks: no data.
bool isBlankRecord(const Field &field)
{
    return field.first && field.last && !field.quoted && field.text.trimmed().isEmpty();
}

struct SeparatorSample {
    bool consistent = true; // every non-blank record has `width` fields
    qsizetype width = 0;
    qsizetype split = 0; // records with more than one field
    qsizetype numbers = 0; // unquoted number fields after the first record
    qsizetype inner_blanks = 0; // unquoted fields with blanks between other characters
    qsizetype stray_quotes = 0; // unquoted fields with a quote inside
    bool failed = false; // the sample ran into a parse error
};

SeparatorSample sampleWith(QStringView text, QChar separator)
{
    SeparatorSample out;
    std::optional<qsizetype> width;
    Parser parser(text, separator, true);
    Field field;
    qsizetype records = 0;
    qsizetype fields = 0;
    while (!parser.atEnd() && records < separator_sample_records) {
        if (parser.next(field)) {
            out.failed = true;
            break;
        }
        ++fields;
        if (!field.quoted) {
            const QStringView trimmed = field.text.trimmed();
            if (records > 0 && (quenth::read_number(trimmed) || isDecimalCommaNumber(trimmed)))
                ++out.numbers;
            if (std::any_of(trimmed.begin(), trimmed.end(), isBlank))
                ++out.inner_blanks;
            if (field.text.contains(quote))
                ++out.stray_quotes;
        }
        if (!field.last)
            continue;
        ++records;
        if (!isBlankRecord(field)) {
            if (fields > 1)
                ++out.split;
            if (!width)
                width = fields;
            else if (*width != fields)
                out.consistent = false;
        }
        fields = 0;
    }
    out.width = width.value_or(0);
    out.consistent = out.consistent && out.width > 1;
    return out;
}

// The separator whose sampled records have the same number of fields (more than one), preferring
// tab, then semicolon, then comma, then blanks; blanks only where numbers stand between them, so
// that a list of names with spaces stays one column. Blanks also win over commas that leave
// blanks inside their fields: "1,5 2,5" is two numbers with decimal commas. A separator whose
// fields hold stray quotes (a quote inside an unquoted field) splits inside quoted fields of the
// separator that was meant, and counts only after those without. A sample that runs into a parse
// error counts only when no other separator fits: the error is then most likely the text's own and
// reading must report it. Without a fitting separator, the one of tab, semicolon and comma that
// splits the most records (again those without stray quotes first); text of one column gets comma.
QChar detectSeparator(QStringView text)
{
    std::array<SeparatorSample, separator_candidates.size()> samples;
    for (std::size_t i = 0; i < samples.size(); ++i)
        samples[i] = sampleWith(text, separator_candidates[i]);
    const auto fits = [&](std::size_t i) {
        return samples[i].consistent && (separator_candidates[i] != blank_separator || samples[i].numbers > 0);
    };
    constexpr std::size_t comma = 2, blanks = 3;
    if (fits(comma) && fits(blanks) && !samples[comma].failed && !samples[blanks].failed
        && samples[comma].inner_blanks > 0)
        samples[comma].consistent = false;
    for (int pass = 0; pass < 3; ++pass) {
        for (std::size_t i = 0; i < samples.size(); ++i) {
            const bool clean = !samples[i].failed && (pass > 0 || samples[i].stray_quotes == 0);
            if (fits(i) && (clean || pass == 2))
                return separator_candidates[i];
        }
    }
    for (const bool without_stray_quotes : {true, false}) {
        std::optional<QChar> best;
        qsizetype best_split = 0;
        for (std::size_t i = 0; i < samples.size(); ++i) {
            const SeparatorSample &sample = samples[i];
            if (separator_candidates[i] == blank_separator || sample.failed
                || (without_stray_quotes && sample.stray_quotes > 0))
                continue;
            if (sample.split > best_split) {
                best = separator_candidates[i];
                best_split = sample.split;
            }
        }
        if (best)
            return *best;
    }
    return u',';
}

// A field as the header rule sees it.
enum class FieldKind { Empty, Value, Text };

// A field is text for the header rule when its content is no value, or when it is quoted although
// it need not be: quoting a number says it is a title (or, below the first row, a label).
bool countsAsText(QStringView content, bool quoted, bool lone, QChar separator)
{
    if (!isValueText(content))
        return true;
    return quoted && !needsQuotes(content, separator, lone, true);
}

FieldKind fieldKind(QStringView content, bool quoted, bool lone, QChar separator)
{
    if (countsAsText(content, quoted, lone, separator))
        return FieldKind::Text;
    return content.trimmed().isEmpty() ? FieldKind::Empty : FieldKind::Value;
}

// The fields below the first row in one column that are not empty.
struct ColumnTally {
    qsizetype values = 0;
    qsizetype texts = 0;
};

// What the header rule needs to know about the fields it has seen. The first row is a header
// when it holds a text field, is followed by at least one more row, and
//  - no field below it is text, or
//  - it is quoted throughout and some field below is not (R's and Python's csv headers), or
//  - it holds no value (only texts and empty fields) and in every column with fields below, the
//    values (numbers and formulas) outnumber the texts: a stray "NA" or "-" in the data does
//    not turn the titles into a row of data.
struct HeaderEvidence {
    bool first_blank = false;
    bool first_has_text = false;
    bool first_all_quoted = true;
    bool first_has_value = false;
    bool below_has_text = false;
    bool below_has_unquoted = false;
    // Kept while the first row holds no value, the only case the columns decide.
    std::vector<ColumnTally> below_columns;

    bool tallies() const { return first_has_text && !first_has_value; }

    void addFirst(FieldKind kind, bool quoted)
    {
        first_all_quoted = first_all_quoted && quoted;
        first_has_text = first_has_text || kind == FieldKind::Text;
        first_has_value = first_has_value || kind == FieldKind::Value;
    }

    // Only needed once the first row is complete and holds text (see isHeader).
    void addBelow(qsizetype column, FieldKind kind, bool quoted)
    {
        if (!quoted)
            below_has_unquoted = true;
        if (kind == FieldKind::Text)
            below_has_text = true;
        if (kind == FieldKind::Empty || !tallies())
            return;
        if (std::size_t(column) >= below_columns.size())
            below_columns.resize(std::size_t(column) + 1);
        ColumnTally &tally = below_columns[std::size_t(column)];
        ++(kind == FieldKind::Text ? tally.texts : tally.values);
    }

    bool columnsMostlyValues() const
    {
        return std::all_of(below_columns.begin(), below_columns.end(),
                           [](const ColumnTally &t) { return t.values > t.texts || t.values + t.texts == 0; });
    }

    bool isHeader(qsizetype rows) const
    {
        if (rows < 2 || first_blank || !first_has_text)
            return false;
        if (!below_has_text || (first_all_quoted && below_has_unquoted))
            return true;
        return tallies() && columnsMostlyValues();
    }
};

class TableReader {
public:
    // `owned`, when given, is the text itself, which the reader may take as the cells' buffer.
    TableReader(QStringView text, const ReadOptions &options, detail::ProgressMeter meter, QString *owned = nullptr)
        : m_text(text), m_options(options), m_meter(meter), m_owned(owned)
    {
        m_separator =
            options.separator && isUsableSeparator(*options.separator) ? *options.separator : detectSeparator(text);
        m_rewrite_decimal_commas = options.decimal_comma && usesDecimalComma(m_separator);
    }

    ReadResult read()
    {
        DataTable table;
        table.separator = m_separator;
        if (m_owned) {
            detail::CellRowsInPlace::begin(table.rows, std::move(*m_owned));
            reserveOffsets(table.rows);
        } else
            table.rows.reserveText(m_text.size());
        Parser parser(m_text, m_separator, m_options.strict_quotes);
        Field field;
        qsizetype record = 0;
        qsizetype pending_blank_rows = 0; // kept only if data follows: trailing empty lines are dropped
        bool row_open = false;
        while (!parser.atEnd()) {
            if (auto error = parser.next(field))
                return *std::move(error);
            if (field.first && m_options.blank_lines_are_empty_rows && isBlankRecord(field)) {
                if (record == 0)
                    m_evidence.first_blank = true;
                ++pending_blank_rows;
                ++record;
                if (auto error = checkProgress(parser.position()))
                    return *std::move(error);
                continue;
            }
            if (field.first) {
                table.rows.appendEmptyRows(pending_blank_rows);
                pending_blank_rows = 0;
                table.rows.appendRow();
                row_open = true;
            }
            appendCell(table.rows, field, record == 0);
            if (field.last) {
                row_open = false;
                ++record;
                if (auto error = checkSize(table.rows))
                    return *std::move(error);
                if (auto error = checkProgress(parser.position()))
                    return *std::move(error);
            }
        }
        Q_ASSERT(!row_open);
        if (m_owned)
            detail::CellRowsInPlace::finish(table.rows);

        const bool header = m_options.header == HeaderMode::Present
            || (m_options.header == HeaderMode::Detect && m_evidence.isHeader(table.rows.size()));
        if (header && !table.rows.isEmpty()) {
            if (!m_evidence.first_blank)
                table.header = m_first_texts;
            table.rows.removeFirstRow();
        }
        return table;
    }

private:
    // Room for the offsets of the cells of a large text, estimated from its beginning (line breaks
    // and separators, a little more), so that the offset arrays are not grown, and so for a moment
    // held twice, while the text is read.
    void reserveOffsets(CellRows &rows) const
    {
        constexpr qsizetype sample_size = qsizetype(1) << 16;
        if (m_text.size() <= 4 * sample_size)
            return;
        const QStringView sample = m_text.first(sample_size);
        const qsizetype line_feeds = sample.count(u'\n');
        const qsizetype breaks = line_feeds > 0 ? line_feeds : sample.count(u'\r');
        const qsizetype separators =
            m_separator == blank_separator ? sample.count(u' ') + sample.count(tab) : sample.count(m_separator);
        const double scale = 1.05 * double(m_text.size()) / double(sample_size);
        detail::CellRowsInPlace::reserve(rows, qsizetype(double(breaks) * scale) + 1,
                                         qsizetype(double(breaks + separators) * scale) + 1);
    }

    std::optional<DataError> checkProgress(qsizetype position)
    {
        if (!m_meter.report(position))
            return detail::cancelled();
        return std::nullopt;
    }

    std::optional<DataError> checkSize(const CellRows &rows) const
    {
        const qint64 cells = qint64(rows.size()) * qint64(rows.columnCount());
        if (cells <= m_options.max_cells)
            return std::nullopt;
        return DataError{DataError::Kind::Limit, std::nullopt,
                         QCoreApplication::translate(
                             "dataio", "too many cells: %1 rows by %2 columns exceed the %3 cells a table can take")
                             .arg(rows.size())
                             .arg(rows.columnCount())
                             .arg(m_options.max_cells)};
    }

    void appendCell(CellRows &rows, const Field &field, bool first_record)
    {
        if (first_record)
            m_first_texts.append(field.text.toString());
        const QStringView stored = storedText(field);
        const bool lone = field.first && field.last;
        if (field.first)
            m_column = 0;
        if (first_record) {
            m_evidence.addFirst(fieldKind(stored, field.quoted, lone, m_separator), field.quoted);
        } else if (m_options.header == HeaderMode::Detect && m_evidence.first_has_text) {
            // The rows below only count for a first row that holds text (HeaderEvidence::isHeader):
            // a file of numbers alone is not looked at cell by cell.
            if (m_evidence.tallies() || !m_evidence.below_has_text)
                m_evidence.addBelow(m_column, fieldKind(stored, field.quoted, lone, m_separator), field.quoted);
            else if (!field.quoted)
                m_evidence.below_has_unquoted = true;
        }
        ++m_column;
        // Last: filled in place, the cell may move over the characters it was read from.
        if (m_owned)
            detail::CellRowsInPlace::appendCell(rows, stored);
        else
            rows.appendCell(stored);
    }

    // "1,5" read as 1.5 (blanks around dropped) where commas do not separate. Quoted cells and
    // formulas are texts as written.
    QStringView storedText(const Field &field)
    {
        if (!m_rewrite_decimal_commas || field.quoted)
            return field.text;
        const QStringView trimmed = field.text.trimmed();
        if (!isDecimalCommaNumber(trimmed))
            return field.text;
        m_number.resize(trimmed.size());
        std::copy(trimmed.begin(), trimmed.end(), m_number.begin());
        std::replace(m_number.begin(), m_number.end(), QChar(u','), QChar(u'.'));
        return QStringView(m_number.constData(), m_number.size());
    }

    QStringView m_text;
    const ReadOptions &m_options;
    detail::ProgressMeter m_meter;
    QChar m_separator;
    bool m_rewrite_decimal_commas = false;
    HeaderEvidence m_evidence;
    qsizetype m_column = 0; // of the field being read within its record
    QStringList m_first_texts; // the first record as written, for a header
    QVarLengthArray<QChar, 64> m_number;
    QString *m_owned = nullptr;
};

// ---------------------------------------------------------------------------------------------
// Writing

// How the writer marks the header choice: which cells it quotes beyond what they need.
struct HeaderMarking {
    bool quote_header = false; // every header cell
    // Quote the cells of column `marked_column` in rows marked_first_row to marked_last_row of
    // table.rows.
    qsizetype marked_column = -1;
    qsizetype marked_first_row = -1;
    qsizetype marked_last_row = -1;
    bool quote_all_below = false; // every cell of the rows that needs no quotes
    bool survives = true;

    bool marks(qsizetype row, qsizetype column) const
    {
        return column == marked_column && row >= marked_first_row && row <= marked_last_row;
    }
};

qsizetype writtenRecords(const DataTable &table)
{
    // Rows without cells are empty lines; those at the end are dropped by reading.
    qsizetype last = table.rows.size();
    while (last > 0 && table.rows.rowLength(last - 1) == 0)
        --last;
    return last + (table.header.isEmpty() ? 0 : 1);
}

// The header rule's view of a table as written: `quoted(row, column, cell, lone)` tells whether
// a cell is written in quotes (row -1 is the header).
class WrittenEvidence {
public:
    WrittenEvidence(const DataTable &table, QChar separator) : m_table(table), m_separator(separator) {}

    // The first row below the first written one, as a row of table.rows.
    qsizetype firstRowBelow() const { return m_table.header.isEmpty() ? 1 : 0; }

    bool quotedAsNeeded(QStringView cell, bool lone) const { return needsQuotes(cell, m_separator, lone, true); }

    FieldKind kind(QStringView cell, bool quoted, bool lone) const
    {
        return fieldKind(cell, quoted, lone, m_separator);
    }

    template <typename Quoted>
    HeaderEvidence withQuoting(Quoted &&quoted) const
    {
        const CellRows &rows = m_table.rows;
        HeaderEvidence evidence;
        if (!m_table.header.isEmpty()) {
            const qsizetype width = m_table.header.size();
            for (qsizetype c = 0; c < width; ++c) {
                const QStringView cell = m_table.header[c];
                const bool q = quoted(-1, c, cell, width == 1);
                evidence.addFirst(kind(cell, q, width == 1), q);
            }
        } else if (rows.isEmpty() || rows.rowLength(0) == 0) {
            evidence.first_blank = true;
        } else {
            const qsizetype width = rows.rowLength(0);
            for (qsizetype c = 0; c < width; ++c) {
                const QStringView cell = rows.cell(0, c);
                const bool q = quoted(0, c, cell, width == 1);
                evidence.addFirst(kind(cell, q, width == 1), q);
            }
        }
        for (qsizetype r = firstRowBelow(); r < rows.size(); ++r) {
            const qsizetype width = rows.rowLength(r);
            for (qsizetype c = 0; c < width; ++c) {
                const QStringView cell = rows.cell(r, c);
                const bool q = quoted(r, c, cell, width == 1);
                evidence.addBelow(c, kind(cell, q, width == 1), q);
            }
        }
        return evidence;
    }

    HeaderEvidence of(const HeaderMarking &marking) const
    {
        return withQuoting([&](qsizetype r, qsizetype c, QStringView cell, bool lone) {
            return (r < 0 && marking.quote_header) || (r > 0 && marking.quote_all_below) || marking.marks(r, c)
                || quotedAsNeeded(cell, lone);
        });
    }

private:
    const DataTable &m_table;
    QChar m_separator;
};

// For a first row of data that would read as a header because its columns hold mostly values:
// the rows of `column` from the top whose cells, quoted, leave it as many texts as values. -1
// when quoting the whole column cannot.
qsizetype rowsToQuoteInColumn(const DataTable &table, const WrittenEvidence &written, qsizetype column,
                              ColumnTally tally)
{
    const CellRows &rows = table.rows;
    for (qsizetype r = written.firstRowBelow(); r < rows.size(); ++r) {
        if (column >= rows.rowLength(r))
            continue;
        const bool lone = rows.rowLength(r) == 1;
        const QStringView cell = rows.cell(r, column);
        const FieldKind before = written.kind(cell, written.quotedAsNeeded(cell, lone), lone);
        const FieldKind after = written.kind(cell, true, lone);
        if (before == after)
            continue;
        if (before == FieldKind::Value)
            --tally.values;
        if (after == FieldKind::Text)
            ++tally.texts;
        if (tally.texts >= tally.values && tally.texts > 0)
            return r;
    }
    return -1;
}

// Decides the quoting that makes HeaderMode::Detect read the table's header choice back.
HeaderMarking markHeader(const DataTable &table, const WriteOptions &options)
{
    HeaderMarking marking;
    if (!options.for_detection)
        return marking;
    const qsizetype records = writtenRecords(table);
    const bool has_header = !table.header.isEmpty();
    const WrittenEvidence written(table, options.separator);
    const HeaderEvidence minimal = written.of(marking);
    if (minimal.isHeader(records) == has_header)
        return marking;

    if (has_header) {
        // Quoting the whole header row: its cells that need no quotes turn into text, and a
        // quoted row over unquoted fields is a header even with texts below.
        marking.quote_header = true;
        marking.survives = written.of(marking).isHeader(records);
        return marking;
    }
    // A first row that is no header: needlessly quoted cells below say so. One is enough unless
    // the first row holds no value, when the column with the fewest values to spare gets as many
    // texts as values. When the first row is quoted throughout, every unquoted cell below is
    // quoted, or the row would read as R's header.
    if (!minimal.first_all_quoted) {
        if (minimal.tallies()) {
            std::optional<qsizetype> column;
            for (std::size_t c = 0; c < minimal.below_columns.size(); ++c) {
                const ColumnTally &t = minimal.below_columns[c];
                if (t.values > t.texts
                    && (!column
                        || t.values - t.texts < minimal.below_columns[std::size_t(*column)].values
                                - minimal.below_columns[std::size_t(*column)].texts))
                    column = qsizetype(c);
            }
            if (column) {
                const qsizetype last =
                    rowsToQuoteInColumn(table, written, *column, minimal.below_columns[std::size_t(*column)]);
                if (last >= 0) {
                    marking.marked_column = *column;
                    marking.marked_first_row = written.firstRowBelow();
                    marking.marked_last_row = last;
                }
            }
        } else {
            // The first cell that needs no quotes turns into text once quoted.
            for (qsizetype r = written.firstRowBelow(); r < table.rows.size() && marking.marked_column < 0; ++r) {
                const qsizetype width = table.rows.rowLength(r);
                for (qsizetype c = 0; c < width; ++c) {
                    if (!written.quotedAsNeeded(table.rows.cell(r, c), width == 1)) {
                        marking.marked_column = c;
                        marking.marked_first_row = marking.marked_last_row = r;
                        break;
                    }
                }
            }
        }
        if (marking.marked_column >= 0 && !written.of(marking).isHeader(records))
            return marking;
        marking.marked_column = marking.marked_first_row = marking.marked_last_row = -1;
    }
    marking.quote_all_below = true;
    marking.survives = !written.of(marking).isHeader(records);
    return marking;
}

class TextWriter {
public:
    TextWriter(const WriteOptions &options, const std::function<bool(QStringView)> &sink)
        : m_separator(isUsableSeparator(options.separator) ? options.separator : QChar(u',')),
          m_for_detection(options.for_detection), m_sink(sink)
    {
        m_buffer.reserve(buffer_size + 1024);
    }

    QChar separator() const { return m_separator; }

    // `force_quotes(column)` tells whether a cell is quoted although it needs no quotes.
    template <typename Cells, typename Force>
    bool writeRow(qsizetype length, Cells &&cellAt, Force &&force_quotes, bool line_break)
    {
        for (qsizetype c = 0; c < length; ++c) {
            if (c > 0)
                m_buffer.append(m_separator);
            const QStringView cell = cellAt(c);
            appendCell(cell, force_quotes(c) || needsQuotes(cell, m_separator, length == 1, m_for_detection));
            if (m_buffer.size() >= buffer_size && !flush())
                return false;
        }
        if (line_break)
            m_buffer.append(u'\n');
        return m_buffer.size() < buffer_size || flush();
    }

    bool flush()
    {
        if (m_buffer.isEmpty())
            return true;
        const bool ok = m_sink(m_buffer);
        m_buffer.clear();
        return ok;
    }

private:
    void appendCell(QStringView cell, bool quoted)
    {
        if (!quoted) {
            m_buffer.append(cell);
            return;
        }
        m_buffer.append(quote);
        qsizetype from = 0;
        for (qsizetype at = cell.indexOf(quote); at >= 0; at = cell.indexOf(quote, from)) {
            m_buffer.append(cell.sliced(from, at + 1 - from));
            m_buffer.append(quote);
            from = at + 1;
        }
        m_buffer.append(cell.sliced(from));
        m_buffer.append(quote);
    }

    static constexpr qsizetype buffer_size = qsizetype(1) << 16;
    QChar m_separator;
    bool m_for_detection;
    const std::function<bool(QStringView)> &m_sink;
    QString m_buffer;
};

} // namespace

// ---------------------------------------------------------------------------------------------

QString DataError::text() const
{
    if (!line)
        return message;
    return QCoreApplication::translate("dataio", "line %1: %2").arg(QString::number(*line), message);
}

qsizetype DataTable::columnCount() const
{
    return std::max(header.size(), rows.columnCount());
}

bool operator==(const DataTable &a, const DataTable &b)
{
    return a.header == b.header && a.rows == b.rows && a.separator == b.separator;
}

namespace detail {

DataError cancelled()
{
    return DataError{DataError::Kind::Cancelled, std::nullopt,
                     QCoreApplication::translate("dataio", "reading was cancelled")};
}

DataError outOfMemory()
{
    return DataError{DataError::Kind::Limit, std::nullopt,
                     QCoreApplication::translate("dataio", "there is not enough memory to read the text")};
}

ReadResult readText(QStringView text, const ReadOptions &options, ProgressMeter meter)
{
    try {
        return TableReader(text, options, meter).read();
    } catch (const std::bad_alloc &) {
        return outOfMemory();
    } catch (const std::length_error &) {
        return outOfMemory();
    }
}

ReadResult readText(QString &&text, const ReadOptions &options, ProgressMeter meter)
{
    try {
        QString owned = std::move(text);
        return TableReader(owned, options, meter, &owned).read();
    } catch (const std::bad_alloc &) {
        return outOfMemory();
    } catch (const std::length_error &) {
        return outOfMemory();
    }
}

void encodeTable(const DataTable &table, const WriteOptions &options, const std::function<bool(QStringView)> &sink)
{
    WriteOptions used = options;
    if (!isUsableSeparator(used.separator))
        used.separator = u',';
    const HeaderMarking marking = markHeader(table, used);
    TextWriter writer(used, sink);
    const CellRows &rows = table.rows;
    const bool has_header = !table.header.isEmpty();
    const qsizetype records = rows.size() + (has_header ? 1 : 0);
    const auto lineBreakAfter = [&](qsizetype record) { return options.final_line_break || record + 1 < records; };
    qsizetype record = 0;
    if (has_header) {
        const auto cellAt = [&](qsizetype c) { return QStringView(table.header[c]); };
        const auto force = [&](qsizetype) { return marking.quote_header; };
        if (!writer.writeRow(table.header.size(), cellAt, force, lineBreakAfter(record)))
            return;
        ++record;
    }
    for (qsizetype r = 0; r < rows.size(); ++r, ++record) {
        const auto cellAt = [&](qsizetype c) { return rows.cell(r, c); };
        // Without a final line break, a last row of one empty cell would be no line at all.
        const bool lone_empty_last =
            !options.final_line_break && r + 1 == rows.size() && rows.rowLength(r) == 1 && rows.cell(r, 0).isEmpty();
        const auto force = [&](qsizetype c) {
            if (lone_empty_last || (marking.quote_all_below && r > 0))
                return true;
            return marking.marks(r, c);
        };
        if (!writer.writeRow(rows.rowLength(r), cellAt, force, lineBreakAfter(record)))
            return;
    }
    writer.flush();
}

} // namespace detail

ReadResult readText(QStringView text, const ReadOptions &options)
{
    return detail::readText(text, options, detail::ProgressMeter(options.progress, 0, 1, text.size()));
}

QString writeText(const DataTable &table, const WriteOptions &options)
{
    QString out;
    detail::encodeTable(table, options, [&out](QStringView piece) {
        out.append(piece);
        return true;
    });
    return out;
}

bool headerSurvivesDetection(const DataTable &table, const WriteOptions &options)
{
    WriteOptions used = options;
    used.for_detection = true;
    if (!isUsableSeparator(used.separator))
        used.separator = u',';
    return markHeader(table, used).survives;
}

QString clipboardText(const QList<QStringList> &rows)
{
    DataTable table;
    table.rows = CellRows::fromList(rows);
    WriteOptions options;
    options.separator = tab;
    options.for_detection = false;
    options.final_line_break = false;
    return writeText(table, options);
}

Expected<QList<QStringList>> clipboardRows(QStringView text)
{
    ReadOptions options;
    options.separator = tab;
    options.header = HeaderMode::Absent;
    options.decimal_comma = false;
    options.strict_quotes = false;
    options.blank_lines_are_empty_rows = false;
    ReadResult result = readText(text, options);
    if (!result)
        return result.error();
    try {
        return result->rows.toList();
    } catch (const std::bad_alloc &) {
        return detail::outOfMemory();
    }
}

} // namespace dataio
