#include <dataio/datafile.h>

#include <QFile>
#include <QIODevice>
#include <QSaveFile>

#include <algorithm>
#include <array>

namespace dataio {

namespace {

constexpr QChar tab = u'\t';
constexpr QChar quote = u'"';
// Tab first: a comma inside a cell is common in semicolon and tab files (decimal commas),
// while tabs and semicolons rarely appear inside the cells of a comma separated file.
constexpr std::array<QChar, 3> separator_candidates{u'\t', u';', u','};
// Records looked at when the separator is to be found from the text.
constexpr qsizetype separator_sample_records = 50;

bool isSeparatorCandidate(QChar c)
{
    return std::find(separator_candidates.begin(), separator_candidates.end(), c) != separator_candidates.end();
}

// Any character but the quote and line breaks can separate cells when the caller names it.
bool isUsableSeparator(QChar c)
{
    return !c.isNull() && c != quote && c != u'\n' && c != u'\r';
}

bool usesDecimalComma(QChar separator)
{
    return separator == u';' || separator == tab;
}

bool isDigit(QChar c)
{
    return c >= u'0' && c <= u'9';
}

bool isFormula(QStringView text)
{
    return text.trimmed().startsWith(u'=');
}

// ---------------------------------------------------------------------------------------------
// UTF-8

// Position of the first byte that does not belong to a well-formed UTF-8 sequence (no overlong
// forms, no surrogates, nothing above U+10FFFF), or nothing for valid text.
std::optional<qsizetype> firstInvalidUtf8(QByteArrayView bytes)
{
    const auto *data = reinterpret_cast<const unsigned char *>(bytes.data());
    const qsizetype size = bytes.size();
    qsizetype i = 0;
    while (i < size) {
        const unsigned char lead = data[i];
        if (lead < 0x80) {
            ++i;
            continue;
        }
        int length = 0;
        unsigned char second_min = 0x80, second_max = 0xBF;
        if (lead >= 0xC2 && lead <= 0xDF) {
            length = 2;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            length = 3;
            if (lead == 0xE0)
                second_min = 0xA0; // overlong
            if (lead == 0xED)
                second_max = 0x9F; // surrogates
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            length = 4;
            if (lead == 0xF0)
                second_min = 0x90; // overlong
            if (lead == 0xF4)
                second_max = 0x8F; // above U+10FFFF
        } else {
            return i;
        }
        if (i + length > size)
            return i;
        if (data[i + 1] < second_min || data[i + 1] > second_max)
            return i;
        for (int k = 2; k < length; ++k) {
            if (data[i + k] < 0x80 || data[i + k] > 0xBF)
                return i;
        }
        i += length;
    }
    return std::nullopt;
}

qsizetype lineOfOffset(QByteArrayView bytes, qsizetype offset)
{
    const QByteArrayView before = bytes.first(offset);
    // Lone CRs count as line breaks, as they do for the parser.
    qsizetype line = 1;
    for (qsizetype i = 0; i < before.size(); ++i) {
        if (before[i] == '\n')
            ++line;
        else if (before[i] == '\r' && (i + 1 >= bytes.size() || bytes[i + 1] != '\n'))
            ++line;
    }
    return line;
}

QString sizeText(qint64 bytes)
{
    constexpr qint64 mib = qint64(1024) * 1024;
    if (bytes >= mib && bytes % mib == 0)
        return QString::number(bytes / mib) + QLatin1String(" MiB");
    return QString::number(bytes) + QLatin1String(" bytes");
}

DataError tooLarge(qint64 limit)
{
    return DataError{std::nullopt,
                     QLatin1String("the file is larger than ") + sizeText(limit)
                         + QLatin1String(", the largest size that can be loaded")};
}

// ---------------------------------------------------------------------------------------------
// Parsing

struct Field {
    QString text;
    bool quoted = false;
};

using Fields = std::vector<Field>;

// A line with nothing on it (or only white space): no data.
bool isBlank(const Fields &fields)
{
    return fields.size() == 1 && !fields.front().quoted && fields.front().text.trimmed().isEmpty();
}

// Splits the text into records of fields and hands each record to a callback, so that the
// table is built without an intermediate copy of the whole file.
class Parser {
public:
    Parser(QStringView text, QChar separator) : m_text(text), m_separator(separator) {}

    // Parses up to `limit` records (all when absent); `on_record(Fields &)` may move the texts out.
    template <typename OnRecord>
    std::optional<DataError> run(std::optional<qsizetype> limit, OnRecord &&on_record)
    {
        Fields fields;
        qsizetype records = 0;
        while (m_pos < m_text.size() && (!limit || records < *limit)) {
            fields.clear();
            for (;;) {
                Field &field = fields.emplace_back();
                if (m_pos < m_text.size() && m_text[m_pos] == quote) {
                    if (auto error = readQuoted(field.text))
                        return error;
                    field.quoted = true;
                } else {
                    readUnquoted(field.text);
                }
                if (m_pos < m_text.size() && m_text[m_pos] == m_separator) {
                    ++m_pos;
                    continue;
                }
                skipLineBreak();
                break;
            }
            ++records;
            on_record(fields);
        }
        return std::nullopt;
    }

private:
    bool atLineBreak() const { return m_pos < m_text.size() && (m_text[m_pos] == u'\n' || m_text[m_pos] == u'\r'); }

    void skipLineBreak()
    {
        if (!atLineBreak())
            return;
        if (m_text[m_pos] == u'\r' && m_pos + 1 < m_text.size() && m_text[m_pos + 1] == u'\n')
            ++m_pos;
        ++m_pos;
        ++m_line;
    }

    void readUnquoted(QString &out)
    {
        const qsizetype start = m_pos;
        while (m_pos < m_text.size() && m_text[m_pos] != m_separator && !atLineBreak())
            ++m_pos;
        out = m_text.sliced(start, m_pos - start).toString();
    }

    // At the opening quote. Line breaks inside are kept as they are, "" is one quote.
    std::optional<DataError> readQuoted(QString &out)
    {
        const qsizetype start_line = m_line;
        ++m_pos;
        for (;;) {
            if (m_pos >= m_text.size())
                return DataError{start_line, QLatin1String("unterminated quoted field")};
            const QChar c = m_text[m_pos];
            if (c == quote) {
                if (m_pos + 1 < m_text.size() && m_text[m_pos + 1] == quote) {
                    out.append(quote);
                    m_pos += 2;
                    continue;
                }
                ++m_pos;
                break;
            }
            if (c == u'\r') {
                if (!(m_pos + 1 < m_text.size() && m_text[m_pos + 1] == u'\n'))
                    ++m_line;
            } else if (c == u'\n') {
                ++m_line;
            }
            out.append(c);
            ++m_pos;
        }
        if (m_pos < m_text.size() && m_text[m_pos] != m_separator && !atLineBreak())
            return DataError{m_line, QLatin1String("unexpected text after the closing quote of a field")};
        return std::nullopt;
    }

    QStringView m_text;
    QChar m_separator;
    qsizetype m_pos = 0;
    qsizetype m_line = 1;
};

struct SeparatorSample {
    bool consistent = true; // every non-blank record has `width` fields
    qsizetype width = 0;
    qsizetype split = 0; // records with more than one field
    bool failed = false; // the sample ran into a parse error
};

SeparatorSample sampleWith(QStringView text, QChar separator)
{
    SeparatorSample out;
    std::optional<qsizetype> width;
    const auto error = Parser(text, separator).run(separator_sample_records, [&](const Fields &fields) {
        if (isBlank(fields))
            return;
        const auto count = qsizetype(fields.size());
        if (count > 1)
            ++out.split;
        if (!width)
            width = count;
        else if (*width != count)
            out.consistent = false;
    });
    out.failed = error.has_value();
    out.width = width.value_or(0);
    out.consistent = out.consistent && out.width > 1;
    return out;
}

// The separator whose sampled records have the same number of fields (more than one), preferring
// tab, then semicolon, then comma. A sample that runs into a parse error counts only when no other
// separator fits: the error is then most likely the file's own and reading must report it. Without
// a fitting separator, the one that splits the most records; a file of one column gets comma.
QChar detectSeparator(QStringView text)
{
    std::array<SeparatorSample, separator_candidates.size()> samples;
    for (std::size_t i = 0; i < samples.size(); ++i)
        samples[i] = sampleWith(text, separator_candidates[i]);
    for (std::size_t i = 0; i < samples.size(); ++i) {
        if (samples[i].consistent && !samples[i].failed)
            return separator_candidates[i];
    }
    for (std::size_t i = 0; i < samples.size(); ++i) {
        if (samples[i].consistent)
            return separator_candidates[i];
    }
    std::optional<QChar> best;
    qsizetype best_split = 0;
    for (std::size_t i = 0; i < samples.size(); ++i) {
        if (!samples[i].failed && samples[i].split > best_split) {
            best = separator_candidates[i];
            best_split = samples[i].split;
        }
    }
    return best.value_or(QChar(u','));
}

// Optional sign, digits with at most one decimal mark, optional exponent; nothing else.
// A decimal comma number must have its comma: "15" is already a plain number.
bool numberSyntax(QStringView t, QChar decimal_mark)
{
    qsizetype i = 0;
    if (i < t.size() && (t[i] == u'+' || t[i] == u'-'))
        ++i;
    qsizetype digits = 0;
    while (i < t.size() && isDigit(t[i])) {
        ++i;
        ++digits;
    }
    const bool has_mark = i < t.size() && t[i] == decimal_mark;
    if (has_mark) {
        ++i;
        while (i < t.size() && isDigit(t[i])) {
            ++i;
            ++digits;
        }
    }
    if (digits == 0 || (decimal_mark != u'.' && !has_mark))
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

// "1,5" read as 1.5 in files that separate with semicolons or tabs. Quoted cells and formulas
// are texts as written.
std::optional<QString> decimalCommaNumber(QStringView text)
{
    const QStringView trimmed = text.trimmed();
    if (!numberSyntax(trimmed, u','))
        return std::nullopt;
    QString number = trimmed.toString();
    number.replace(u',', u'.');
    return number;
}

QString cellText(Field &field, QChar separator)
{
    if (!field.quoted && usesDecimalComma(separator) && !isFormula(field.text)) {
        if (auto number = decimalCommaNumber(field.text))
            return *std::move(number);
    }
    return std::move(field.text);
}

// A cell that holds data as the table reads it: a number, a formula, or nothing.
bool isValueCell(QStringView text)
{
    return text.trimmed().isEmpty() || isFormula(text) || readsAsNumber(text);
}

bool hasTextCell(const QStringList &row)
{
    return std::any_of(row.begin(), row.end(), [](const QString &cell) { return !isValueCell(cell); });
}

bool allValueCells(const QStringList &row)
{
    return std::all_of(row.begin(), row.end(), [](const QString &cell) { return isValueCell(cell); });
}

bool looksLikeHeader(const QList<QStringList> &rows)
{
    if (rows.size() < 2 || !hasTextCell(rows.front()))
        return false;
    return std::all_of(rows.begin() + 1, rows.end(), allValueCells);
}

void padTo(QStringList &row, qsizetype width)
{
    while (row.size() < width)
        row.append(QString());
}

ReadResult parseText(QStringView text, const ReadOptions &options)
{
    const QChar used =
        options.separator && isUsableSeparator(*options.separator) ? *options.separator : detectSeparator(text);
    DataTable table;
    table.separator = used;
    QStringList first_texts; // the first record as written, for a header
    qsizetype record_index = 0;
    qsizetype pending_blank_rows = 0; // kept only if data follows: trailing empty lines are dropped
    const auto error = Parser(text, used).run(std::nullopt, [&](Fields &fields) {
        const bool first = record_index++ == 0;
        if (isBlank(fields)) {
            ++pending_blank_rows;
            return;
        }
        for (; pending_blank_rows > 0; --pending_blank_rows)
            table.rows.append(QStringList());
        QStringList row;
        row.reserve(qsizetype(fields.size()));
        for (Field &field : fields) {
            if (first)
                first_texts.append(field.text);
            row.append(cellText(field, used));
        }
        table.rows.append(std::move(row));
    });
    if (error)
        return *error;

    const bool header =
        options.header == HeaderMode::Present || (options.header == HeaderMode::Detect && looksLikeHeader(table.rows));
    if (header && !table.rows.isEmpty()) {
        // The header keeps the texts of the file: titles are not numbers to rewrite.
        table.header = table.rows.front().isEmpty() ? QStringList() : first_texts;
        table.rows.removeFirst();
    }

    const qsizetype width = table.columnCount();
    if (!table.header.isEmpty())
        padTo(table.header, width);
    for (QStringList &row : table.rows)
        padTo(row, width);
    return table;
}

// ---------------------------------------------------------------------------------------------
// Writing

bool needsQuotes(QStringView cell, QChar separator, bool only_cell)
{
    if (cell.isEmpty())
        return only_cell; // a lone empty cell would be an empty line, which reading drops
    for (QChar c : cell) {
        // Every separator candidate is quoted, not only the one in use, so that finding the
        // separator from the text cannot pick a different one when the file is read back.
        if (c == quote || c == u'\n' || c == u'\r' || c == separator || isSeparatorCandidate(c))
            return true;
    }
    if (cell.front().isSpace() || cell.back().isSpace())
        return true;
    return usesDecimalComma(separator) && !isFormula(cell) && decimalCommaNumber(cell).has_value();
}

void appendCell(QString &out, QStringView cell, QChar separator, bool only_cell)
{
    if (!needsQuotes(cell, separator, only_cell)) {
        out.append(cell);
        return;
    }
    out.append(quote);
    for (QChar c : cell) {
        if (c == quote)
            out.append(quote);
        out.append(c);
    }
    out.append(quote);
}

void appendRow(QString &out, const QStringList &row, qsizetype width, QChar separator)
{
    const qsizetype cells = std::max<qsizetype>(width, 1);
    for (qsizetype i = 0; i < cells; ++i) {
        if (i > 0)
            out.append(separator);
        const QStringView cell = i < row.size() ? QStringView(row[i]) : QStringView();
        appendCell(out, cell, separator, cells == 1);
    }
    out.append(u'\n');
}

} // namespace

// ---------------------------------------------------------------------------------------------

qsizetype DataTable::columnCount() const
{
    qsizetype width = header.size();
    for (const QStringList &row : rows)
        width = std::max(width, row.size());
    return width;
}

QString DataError::text() const
{
    if (!line)
        return message;
    return QLatin1String("line ") + QString::number(*line) + QLatin1String(": ") + message;
}

bool readsAsNumber(QStringView text)
{
    return numberSyntax(text.trimmed(), u'.');
}

ReadResult readData(QByteArrayView bytes, const ReadOptions &options)
{
    if (bytes.size() > options.max_size)
        return tooLarge(options.max_size);
    if (bytes.startsWith("\xEF\xBB\xBF"))
        bytes = bytes.sliced(3);
    if (const auto bad = firstInvalidUtf8(bytes))
        return DataError{lineOfOffset(bytes, *bad), QLatin1String("cannot read the file as UTF-8")};
    if (const qsizetype nul = bytes.indexOf('\0'); nul >= 0)
        return DataError{lineOfOffset(bytes, nul),
                         QLatin1String("the file holds a NUL character, it is not a text file")};
    const QString text = QString::fromUtf8(bytes);
    return parseText(text, options);
}

ReadResult readData(QIODevice &device, const ReadOptions &options)
{
    if (!device.isReadable())
        return DataError{std::nullopt, QLatin1String("the file is not open for reading")};
    if (!device.isSequential() && device.size() - device.pos() > options.max_size)
        return tooLarge(options.max_size);
    QByteArray bytes;
    constexpr qint64 chunk = qint64(1) << 20;
    for (;;) {
        const qint64 room = std::min(chunk, options.max_size + 1 - bytes.size());
        const qsizetype old_size = bytes.size();
        bytes.resize(old_size + room);
        const qint64 got = device.read(bytes.data() + old_size, room);
        if (got < 0)
            return DataError{std::nullopt, QLatin1String("cannot read the file: ") + device.errorString()};
        bytes.resize(old_size + got);
        if (bytes.size() > options.max_size)
            return tooLarge(options.max_size);
        if (got == 0)
            break;
    }
    return readData(QByteArrayView(bytes), options);
}

ReadResult readFile(const QString &path, const ReadOptions &options)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return DataError{std::nullopt, QLatin1String("cannot open the file: ") + file.errorString()};
    return readData(file, options);
}

QChar separatorForPath(QStringView path)
{
    if (path.endsWith(u".tsv", Qt::CaseInsensitive) || path.endsWith(u".txt", Qt::CaseInsensitive))
        return tab;
    return u',';
}

QByteArray writeData(const DataTable &table, QChar separator)
{
    if (!isUsableSeparator(separator))
        separator = u',';
    const qsizetype width = table.columnCount();
    QString out;
    if (!table.header.isEmpty())
        appendRow(out, table.header, width, separator);
    for (const QStringList &row : table.rows)
        appendRow(out, row, width, separator);
    return out.toUtf8();
}

std::optional<DataError> writeFile(const QString &path, const DataTable &table, QChar separator)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return DataError{std::nullopt, QLatin1String("cannot write the file: ") + file.errorString()};
    const QByteArray bytes = writeData(table, separator);
    if (file.write(bytes) != bytes.size() || !file.commit())
        return DataError{std::nullopt, QLatin1String("cannot write the file: ") + file.errorString()};
    return std::nullopt;
}

} // namespace dataio
