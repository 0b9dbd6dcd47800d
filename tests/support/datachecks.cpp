/*
 * Turns one fuzz input into a read of a data file and checks what must hold afterwards, giving
 * back a text that is empty on success. The first byte becomes the read options and the remaining
 * bytes become the file. The same bytes are first read a second way and the two outcomes compared.
 * A failed read then only has its error checked, while a table goes on through limits, writing,
 * reading back and separator detection, and last the bytes pass through the clipboard form. Each
 * step returns at the first mismatch, so later steps can rely on what earlier ones established.
 */
#include "datachecks.h"

#include <dataio/datafile.h>

#include <QStringDecoder>
#include <QStringList>

#include <array>

namespace hardening {

namespace {

// Given to the reader as its limit and then used again to test the table it returns.
constexpr qint64 fuzz_max_cells = 100'000;

// For failure messages only: cells are not escaped, so a cell holding "a|b" looks like two cells.
// Comparisons use the values themselves.
QString describe(const QList<QStringList> &rows)
{
    QStringList lines;
    for (const QStringList &row : rows)
        lines.append(QLatin1Char('[') + row.join(QLatin1String("|")) + QLatin1Char(']'));
    return lines.join(QLatin1Char(' '));
}

QString describe(const dataio::DataTable &table)
{
    return QLatin1String("header [") + table.header.join(QLatin1String("|")) + QLatin1String("] rows ")
        + describe(table.rows.toList());
}

// False for a null character or a surrogate without its partner. D83D followed by DE00 passes as
// one pair, while DE00 alone fails.
bool keepable(QStringView cell)
{
    for (qsizetype i = 0; i < cell.size(); ++i) {
        if (cell[i].isNull())
            return false;
        // Steps over the low half as well; otherwise the next round would take it for a lone
        // surrogate.
        if (cell[i].isHighSurrogate() && i + 1 < cell.size() && cell[i + 1].isLowSurrogate())
            ++i;
        else if (cell[i].isSurrogate())
            return false;
    }
    return true;
}

// The remainder by 3 uses the whole byte, so the header mode is not independent of the other bits.
// For 44: 44 % 3 = 2 gives Absent, bit 4 is set so quotes are lenient, and (44 >> 3) & 7 = 5 gives
// the semicolon.
dataio::ReadOptions optionsFrom(unsigned char choice)
{
    dataio::ReadOptions options;
    options.header =
        std::array{dataio::HeaderMode::Detect, dataio::HeaderMode::Present, dataio::HeaderMode::Absent}[choice % 3];
    options.strict_quotes = (choice & 4) == 0;
    switch ((choice >> 3) & 7) {
    case 4:
        options.separator = u',';
        break;
    case 5:
        options.separator = u';';
        break;
    case 6:
        options.separator = u'\t';
        break;
    case 7:
        options.separator = dataio::blank_separator;
        break;
    default:
        break; // detected
    }
    options.max_cells = fuzz_max_cells;
    return options;
}

// The reader fills the cells in place over the text it decoded; from a text it must not take, it
// copies them. For bytes that are plain UTF-8 both ways must give the same table or error.
QString checkInPlaceRead(QByteArrayView bytes, const dataio::ReadOptions &options, const dataio::ReadResult &read)
{
    // A byte order mark or a null byte means the input may not be plain UTF-8, so the two ways
    // need not agree.
    if (bytes.startsWith("\xEF\xBB\xBF") || bytes.startsWith("\xFF\xFE") || bytes.startsWith("\xFE\xFF")
        || bytes.contains('\0'))
        return {};
    // Stateless makes a sequence cut off at the end an error instead of being held back for more
    // input.
    QStringDecoder decoder(QStringConverter::Utf8,
                           QStringConverter::Flag::ConvertInitialBom | QStringConverter::Flag::Stateless);
    // The decoder works only on conversion to QString, so this must come before hasError() is
    // asked.
    const QString text = decoder(bytes);
    if (decoder.hasError())
        return {};
    const dataio::ReadResult copied = dataio::readText(text, options);
    if (read.ok() != copied.ok())
        return QLatin1String("read in place ") + (read ? describe(read.value()) : read.error().text())
            + QLatin1String(", from the text ") + (copied ? describe(copied.value()) : copied.error().text());
    // Both reads failed here, and they must agree on the kind of error as well as its text.
    if (!read)
        return read.error().text() == copied.error().text() && read.error().kind == copied.error().kind
            ? QString()
            : QLatin1String("failed in place with ") + read.error().text() + QLatin1String(", from the text with ")
                + copied.error().text();
    if (read.value() != copied.value())
        return QLatin1String("read in place as ") + describe(read.value()) + QLatin1String(", from the text as ")
            + describe(copied.value());
    return {};
}

} // namespace

QString checkDataFileInput(QByteArrayView data)
{
    if (data.isEmpty())
        return {};
    const dataio::ReadOptions options = optionsFrom(static_cast<unsigned char>(data.front()));
    const QByteArrayView bytes = data.sliced(1);

    const dataio::ReadResult read = dataio::readData(bytes, options);
    // Runs before the failure branch so that errors are compared too, not just tables.
    if (QString failure = checkInPlaceRead(bytes, options, read); !failure.isEmpty())
        return failure;
    if (!read) {
        const dataio::DataError &error = read.error();
        if (error.message.isEmpty())
            return QLatin1String("a failed read without a message");
        // Lines count from 1, and n bytes hold at most n + 1 lines: two line feeds make three.
        if (error.line && (*error.line < 1 || *error.line > bytes.size() + 1))
            return QLatin1String("an error on line ") + QString::number(*error.line) + QLatin1String(" of ")
                + QString::number(bytes.size()) + QLatin1String(" bytes");
        return {};
    }
    const dataio::DataTable &table = read.value();
    const dataio::CellRows &rows = table.rows;
    // Counts every row at the full column count, in 64 bits so that the product cannot wrap.
    if (qint64(rows.size()) * rows.columnCount() > fuzz_max_cells)
        return QLatin1String("a table beyond the cell limit");
    if (!rows.isEmpty() && rows.rowLength(rows.size() - 1) == 0)
        return QLatin1String("an empty row at the end: ") + describe(table);
    for (const QString &title : table.header) {
        if (!keepable(title))
            return QLatin1String("a title a file cannot keep");
    }
    for (qsizetype r = 0; r < rows.size(); ++r) {
        for (qsizetype c = 0; c < rows.rowLength(r); ++c) {
            if (!keepable(rows.cell(r, c)))
                return QLatin1String("a cell a file cannot keep");
        }
    }

    // Written and read back with the separator it was read with.
    const dataio::WriteOptions write{table.separator};
    const auto written = dataio::writeData(table, write);
    if (!written)
        return QLatin1String("a table read cannot be written: ") + written.error().text();
    dataio::ReadOptions again;
    again.separator = table.separator;
    const dataio::ReadResult back = dataio::readData(written.value(), again);
    if (!back)
        return QLatin1String("the written table does not read: ") + back.error().text();
    // When the header choice survives, header and rows must each match exactly.
    if (dataio::headerSurvivesDetection(table, write)) {
        if (back->header != table.header || back->rows != table.rows)
            return QLatin1String("read back as ") + describe(back.value()) + QLatin1String(" instead of ")
                + describe(table);
    } else {
        // Otherwise the header may come back as a first row, or the reverse. Both sides are
        // flattened first: header [a|b] with row [c|d] equals rows [a|b] [c|d] without a header.
        QList<QStringList> before = table.rows.toList(), after = back->rows.toList();
        if (!table.header.isEmpty())
            before.prepend(table.header);
        if (!back->header.isEmpty())
            after.prepend(back->header);
        if (before != after)
            return QLatin1String("read back (header unmarked) as ") + describe(after) + QLatin1String(" instead of ")
                + describe(before);
    }

    // Rows all as wide: detection finds the separator again (blanks need numbers to be found).
    const qsizetype width = rows.columnCount();
    // A single column has no separator to find, and a header of another width would make the
    // written lines uneven.
    bool uniform = width > 1 && table.separator != dataio::blank_separator
        && (table.header.isEmpty() || table.header.size() == width);
    for (qsizetype r = 0; uniform && r < rows.size(); ++r)
        uniform = rows.rowLength(r) == width;
    if (uniform) {
        dataio::ReadOptions detect;
        detect.header = dataio::HeaderMode::Absent;
        const dataio::ReadResult found = dataio::readData(written.value(), detect);
        // Only the separator is compared, since the cells were checked above.
        if (!found || found->separator != table.separator)
            return QLatin1String("detection did not find the separator of ") + describe(table);
    }

    // The same bytes as UTF-16 text through the clipboard form.
    const QString text(reinterpret_cast<const QChar *>(bytes.data()), bytes.size() / 2);
    // An odd last byte is dropped, so 5 bytes give 2 units. The units are arbitrary, yet unlike a
    // file read, a failure here counts as a broken invariant.
    const auto block = dataio::clipboardRows(text);
    if (!block)
        return QLatin1String("clipboard text did not read: ") + block.error().text();
    // Compares the parsed blocks, not the texts, because the written form may differ from the
    // input that gave the same cells.
    const auto block_back = dataio::clipboardRows(dataio::clipboardText(block.value()));
    if (!block_back || block_back.value() != block.value())
        return QLatin1String("clipboard block ") + describe(block.value()) + QLatin1String(" came back as ")
            + (block_back ? describe(block_back.value()) : block_back.error().text());
    return {};
}

} // namespace hardening
