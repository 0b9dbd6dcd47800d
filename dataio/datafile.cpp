#include <dataio/datafile.h>

#include <dataio/dataset.h>

#include "codec_p.h"

#include <QFile>
#include <QFileInfo>
#include <QIODevice>
#include <QSaveFile>
#include <QStringDecoder>
#include <QStringEncoder>
#include <QtGlobal>

#include <array>
#include <cerrno>
#include <cstring>
#include <new>
#include <optional>

#ifdef Q_OS_UNIX
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace dataio {

namespace {

constexpr QChar tab = u'\t';
constexpr qint64 read_chunk = qint64(1) << 20;

DataError fileError(const QString &message)
{
    return DataError{DataError::Kind::File, std::nullopt, message};
}

DataError contentError(qsizetype line, const QString &message)
{
    return DataError{DataError::Kind::Content, line, message};
}

QString sizeText(qint64 bytes)
{
    constexpr qint64 mib = qint64(1024) * 1024;
    if (bytes >= mib && bytes % mib == 0)
        return QCoreApplication::translate("dataio", "%1 MiB").arg(bytes / mib);
    return QCoreApplication::translate("dataio", "%1 bytes").arg(bytes);
}

DataError tooLarge(qint64 limit)
{
    return DataError{
        DataError::Kind::Limit, std::nullopt,
        QCoreApplication::translate("dataio", "the file is larger than %1, the largest size that can be loaded")
            .arg(sizeText(limit))};
}

// ---------------------------------------------------------------------------------------------
// Decoding

// 0x80..0x9F of Windows-1252; the five bytes it leaves undefined keep their C1 code points, as
// Windows itself decodes them. Qt Core decodes only the Unicode encodings and Latin-1 without ICU,
// and Latin-1 has no euro sign or typographic quotes.
constexpr std::array<char16_t, 32> windows1252_high{
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

QString fromWindows1252(QByteArrayView bytes)
{
    QString text(bytes.size(), Qt::Uninitialized);
    QChar *out = text.data();
    for (const char byte : bytes) {
        const auto b = static_cast<unsigned char>(byte);
        *out++ = QChar(b >= 0x80 && b < 0xA0 ? windows1252_high[b - 0x80] : char16_t(b));
    }
    return text;
}

struct Utf8Scan {
    std::optional<qsizetype> first_invalid; // offset of the first byte of no well-formed sequence
    bool has_multibyte = false; // a well-formed sequence of two or more bytes
};

// Well-formed UTF-8: no overlong forms, no surrogates, nothing above U+10FFFF.
Utf8Scan scanUtf8(QByteArrayView bytes)
{
    Utf8Scan scan;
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
        }
        bool valid = length > 0 && i + length <= size && data[i + 1] >= second_min && data[i + 1] <= second_max;
        for (int k = 2; valid && k < length; ++k)
            valid = data[i + k] >= 0x80 && data[i + k] <= 0xBF;
        if (valid) {
            scan.has_multibyte = true;
            i += length;
        } else {
            if (!scan.first_invalid)
                scan.first_invalid = i;
            ++i;
        }
        if (scan.first_invalid && scan.has_multibyte)
            break;
    }
    return scan;
}

// The 1-based line of a position; lone CRs count as line breaks, as they do for the parser.
template <typename View>
qsizetype lineOfOffset(View text, qsizetype offset)
{
    qsizetype line = 1;
    for (qsizetype i = 0; i < offset; ++i) {
        if (text[i] == u'\n')
            ++line;
        else if (text[i] == u'\r' && (i + 1 >= text.size() || text[i + 1] != u'\n'))
            ++line;
    }
    return line;
}

DataError binaryFile(qsizetype line)
{
    return contentError(line,
                        QCoreApplication::translate("dataio", "the file holds a NUL character, it is not a text file"));
}

std::optional<qsizetype> firstLoneSurrogate(QStringView text)
{
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate())
            ++i;
        else if (text[i].isSurrogate())
            return i;
    }
    return std::nullopt;
}

struct Decoded {
    QString text;
    QString note;
};

Expected<Decoded> decodeUtf16(QByteArrayView bytes, QStringConverter::Encoding encoding)
{
    if (bytes.size() % 2 != 0)
        return contentError(lineOfOffset(bytes, bytes.size() - 1),
                            QCoreApplication::translate("dataio", "the file ends in the middle of a UTF-16 character"));
    QStringDecoder decoder(encoding, QStringConverter::Flag::ConvertInitialBom | QStringConverter::Flag::Stateless);
    Decoded out{decoder(bytes), {}};
    // The decoder passes surrogates without their partner through; they are no characters.
    if (const auto bad = firstLoneSurrogate(out.text))
        return contentError(lineOfOffset(QStringView(out.text), *bad),
                            QCoreApplication::translate("dataio", "cannot read the file as UTF-16"));
    if (const qsizetype nul = out.text.indexOf(QChar(u'\0')); nul >= 0)
        return binaryFile(lineOfOffset(QStringView(out.text), nul));
    return out;
}

Expected<Decoded> decode(QByteArrayView bytes)
{
    if (bytes.startsWith("\xFF\xFE"))
        return decodeUtf16(bytes.sliced(2), QStringConverter::Utf16LE);
    if (bytes.startsWith("\xFE\xFF"))
        return decodeUtf16(bytes.sliced(2), QStringConverter::Utf16BE);
    const bool bom = bytes.startsWith("\xEF\xBB\xBF");
    if (bom)
        bytes = bytes.sliced(3);
    if (const qsizetype nul = bytes.indexOf('\0'); nul >= 0)
        return binaryFile(lineOfOffset(bytes, nul));

    QStringDecoder decoder(QStringConverter::Utf8,
                           QStringConverter::Flag::ConvertInitialBom | QStringConverter::Flag::Stateless);
    QString text = decoder(bytes);
    if (!decoder.hasError())
        return Decoded{std::move(text), {}};
    text = QString();
    // Not UTF-8. Text that also holds well-formed UTF-8 sequences is UTF-8 with damage, which a
    // guess would only hide; text without any is an 8-bit encoding, most likely Windows-1252.
    const Utf8Scan scan = scanUtf8(bytes);
    if (bom || scan.has_multibyte)
        return contentError(lineOfOffset(bytes, scan.first_invalid.value_or(0)),
                            QCoreApplication::translate("dataio", "cannot read the file as UTF-8"));
    return Decoded{fromWindows1252(bytes),
                   QCoreApplication::translate("dataio", "The file is not UTF-8; it was read as Windows-1252.")};
}

// Parses a decoded text, which becomes the cells' buffer. `byte_count`: the bytes it was decoded
// from, for the progress.
ReadResult parseDecoded(QString &&text, const QString &note, qint64 byte_count, const ReadOptions &options, qint64 base,
                        qint64 total)
{
    const double scale = text.isEmpty() ? 1.0 : double(byte_count) / double(text.size());
    ReadResult result =
        detail::readText(std::move(text), options, detail::ProgressMeter(options.progress, base, scale, total));
    if (!result)
        return result;
    DataTable table = std::move(result).value();
    table.note = note;
    return table;
}

// Decodes and parses. `owner`, when given, holds the bytes and is emptied once they are decoded,
// so that the file's bytes, its text and the cells are never all in memory at once.
ReadResult readDecoded(QByteArrayView bytes, QByteArray *owner, const ReadOptions &options, qint64 base, qint64 total)
{
    Expected<Decoded> decoded = decode(bytes);
    const qsizetype byte_count = bytes.size();
    if (owner)
        *owner = QByteArray();
    if (!decoded)
        return decoded.error();
    Decoded text = std::move(decoded).value();
    return parseDecoded(std::move(text.text), text.note, byte_count, options, base, total);
}

// Reads the device to its end (a sequential one: as far as it has data now), at most
// options.max_size bytes.
Expected<QByteArray> readAll(QIODevice &device, const ReadOptions &options, qint64 expected_size)
{
    QByteArray bytes;
    if (expected_size > 0)
        bytes.reserve(std::min(expected_size, options.max_size) + 1);
    const qint64 total = 2 * std::max<qint64>(expected_size, 1);
    detail::ProgressMeter meter(options.progress, 0, 1, total);
    for (;;) {
        const qint64 room = std::min(read_chunk, options.max_size + 1 - bytes.size());
        const qsizetype old_size = bytes.size();
        bytes.resize(old_size + room);
        const qint64 got = device.read(bytes.data() + old_size, room);
        if (got < 0)
            return fileError(
                QCoreApplication::translate("dataio", "cannot read the file: %1").arg(device.errorString()));
        bytes.resize(old_size + got);
        if (bytes.size() > options.max_size)
            return tooLarge(options.max_size);
        if (got == 0)
            return bytes;
        if (!meter.report(bytes.size()))
            return detail::cancelled();
    }
}

// A text decoded from a device slice by slice, and the bytes it came from.
struct SlicedText {
    QString text;
    qint64 bytes = 0;
};

// The length of the longest prefix of `bytes` that ends at a boundary between UTF-8 sequences: a
// sequence whose first bytes end the slice waits for the next slice.
qsizetype completeUtf8Prefix(QByteArrayView bytes)
{
    const auto *data = reinterpret_cast<const unsigned char *>(bytes.data());
    qsizetype lead = bytes.size() - 1;
    for (int continuation = 0; lead >= 0 && continuation < 3 && (data[lead] & 0xC0) == 0x80; ++continuation)
        --lead;
    if (lead < 0)
        return bytes.size();
    const unsigned char first = data[lead];
    const qsizetype length = first >= 0xF0 ? 4 : first >= 0xE0 ? 3 : first >= 0xC0 ? 2 : 1;
    return lead + length > bytes.size() ? lead : bytes.size();
}

// Reads and decodes a large file of plain UTF-8 (with or without a byte order mark) slice by slice,
// so that its bytes and its text are never both whole in memory. Nothing (and the device where it
// was) when the file is anything else (UTF-16, a NUL character, bytes that are no UTF-8): the
// whole-file path then reads it again and says what it is.
std::optional<Expected<SlicedText>> readUtf8Slices(QIODevice &device, qint64 size, const ReadOptions &options)
{
    const qint64 start = device.pos();
    const auto giveUp = [&]() -> std::optional<Expected<SlicedText>> {
        if (!device.seek(start))
            return Expected<SlicedText>(
                fileError(QCoreApplication::translate("dataio", "cannot read the file: %1").arg(device.errorString())));
        return std::nullopt;
    };
    SlicedText out;
    // A byte gives at most one UTF-16 unit; the decoder asks for a little room beyond that.
    out.text.reserve(size + 16);
    detail::ProgressMeter meter(options.progress, 0, 1, 2 * std::max<qint64>(size, 1));
    QStringDecoder decoder(QStringConverter::Utf8,
                           QStringConverter::Flag::ConvertInitialBom | QStringConverter::Flag::Stateless);
    QByteArray slice(read_chunk + 4, Qt::Uninitialized);
    qsizetype carried = 0; // the start of a sequence that the last slice cut
    bool first = true;
    for (;;) {
        const qint64 got = device.read(slice.data() + carried, read_chunk);
        if (got < 0)
            return Expected<SlicedText>(
                fileError(QCoreApplication::translate("dataio", "cannot read the file: %1").arg(device.errorString())));
        out.bytes += got;
        if (out.bytes > options.max_size)
            return Expected<SlicedText>(tooLarge(options.max_size));
        QByteArrayView bytes(slice.constData(), carried + got);
        if (got == 0) {
            if (carried > 0) // the file ends inside a sequence
                return giveUp();
            return Expected<SlicedText>(std::move(out));
        }
        if (first) {
            first = false;
            if (bytes.startsWith("\xFF\xFE") || bytes.startsWith("\xFE\xFF"))
                return giveUp();
            if (bytes.startsWith("\xEF\xBB\xBF"))
                bytes = bytes.sliced(3);
        }
        if (bytes.contains('\0'))
            return giveUp();
        const qsizetype complete = completeUtf8Prefix(bytes);
        const qsizetype old_size = out.text.size();
        out.text.resize(old_size + decoder.requiredSpace(complete));
        QChar *end = decoder.appendToBuffer(out.text.data() + old_size, bytes.first(complete));
        if (decoder.hasError())
            return giveUp();
        out.text.resize(end - out.text.constData());
        carried = bytes.size() - complete;
        std::memmove(slice.data(), bytes.data() + complete, std::size_t(carried));
        if (!meter.report(out.bytes))
            return Expected<SlicedText>(detail::cancelled());
    }
}

ReadResult readDevice(QIODevice &device, const ReadOptions &options)
{
    if (!device.isReadable())
        return fileError(QCoreApplication::translate("dataio", "the file is not open for reading"));
    const qint64 size = device.isSequential() ? 0 : device.size() - device.pos();
    if (size > options.max_size)
        return tooLarge(options.max_size);
    if (size > read_chunk) {
        if (std::optional<Expected<SlicedText>> sliced = readUtf8Slices(device, size, options)) {
            if (!*sliced)
                return sliced->error();
            SlicedText read = std::move(*sliced).value();
            const qint64 total = 2 * std::max<qint64>(size, read.bytes);
            return parseDecoded(std::move(read.text), QString(), read.bytes, options, read.bytes,
                                std::max<qint64>(total, 1));
        }
    }
    Expected<QByteArray> bytes = readAll(device, options, size);
    if (!bytes)
        return bytes.error();
    QByteArray data = std::move(bytes).value();
    const qint64 total = 2 * std::max<qint64>(size, data.size());
    return readDecoded(data, &data, options, data.size(), std::max<qint64>(total, 1));
}

// ---------------------------------------------------------------------------------------------
// Files

QString systemError(int error)
{
    return qt_error_string(error);
}

#ifdef Q_OS_UNIX
// Why a file of this kind is no data file, or nothing for a regular file.
std::optional<QString> notRegular(mode_t mode)
{
    if (S_ISREG(mode))
        return std::nullopt;
    if (S_ISDIR(mode))
        return QCoreApplication::translate("dataio", "it is a folder, not a file");
    if (S_ISFIFO(mode))
        return QCoreApplication::translate("dataio", "it is a FIFO (named pipe), not a regular file");
    if (S_ISSOCK(mode))
        return QCoreApplication::translate("dataio", "it is a socket, not a regular file");
    if (S_ISCHR(mode) || S_ISBLK(mode))
        return QCoreApplication::translate("dataio", "it is a device, not a regular file");
    return QCoreApplication::translate("dataio", "it is not a regular file");
}

// Opens a regular file for reading without ever blocking: the kind of file is checked before the
// open, and the open itself does not wait (for the writer of a FIFO that took the file's place
// in the meantime, say), after which the descriptor is checked once more.
Expected<int> openRegularFile(const QString &path)
{
    const QByteArray native = QFile::encodeName(path);
    struct stat info {};
    if (::stat(native.constData(), &info) != 0)
        return fileError(QCoreApplication::translate("dataio", "cannot open the file: %1").arg(systemError(errno)));
    if (auto reason = notRegular(info.st_mode))
        return fileError(QCoreApplication::translate("dataio", "cannot open the file: %1").arg(*reason));
    const int fd = ::open(native.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0)
        return fileError(QCoreApplication::translate("dataio", "cannot open the file: %1").arg(systemError(errno)));
    std::optional<QString> reason;
    if (::fstat(fd, &info) != 0)
        reason = systemError(errno);
    else
        reason = notRegular(info.st_mode);
    const int flags = ::fcntl(fd, F_GETFL);
    if (!reason && (flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0))
        reason = systemError(errno);
    if (reason) {
        ::close(fd);
        return fileError(QCoreApplication::translate("dataio", "cannot open the file: %1").arg(*reason));
    }
    return fd;
}
#endif

// ---------------------------------------------------------------------------------------------
// Writing

// What a text file cannot keep: a NUL (the reader takes it for a binary file) and a surrogate
// without its partner (UTF-8 has no form for it).
std::optional<QString> unwritable(QStringView cell)
{
    for (qsizetype i = 0; i < cell.size(); ++i) {
        const QChar c = cell[i];
        if (c.isNull())
            return QCoreApplication::translate("dataio", "a NUL character");
        if (c.isHighSurrogate() && i + 1 < cell.size() && cell[i + 1].isLowSurrogate()) {
            ++i;
            continue;
        }
        if (c.isSurrogate())
            return QCoreApplication::translate("dataio", "a broken character (a lone UTF-16 surrogate)");
    }
    return std::nullopt;
}

std::optional<DataError> findUnwritableCell(const DataTable &table)
{
    for (qsizetype c = 0; c < table.header.size(); ++c) {
        if (auto what = unwritable(table.header[c]))
            return DataError{
                DataError::Kind::Content, std::nullopt,
                QCoreApplication::translate("dataio", "the title of column %1 holds %2, which a text file cannot keep")
                    .arg(columnLetters(int(c)), *what)};
    }
    for (qsizetype r = 0; r < table.rows.size(); ++r) {
        for (qsizetype c = 0; c < table.rows.rowLength(r); ++c) {
            if (auto what = unwritable(table.rows.cell(r, c)))
                return DataError{
                    DataError::Kind::Content, std::nullopt,
                    QCoreApplication::translate("dataio", "cell %1%2 holds %3, which a text file cannot keep")
                        .arg(columnLetters(int(c)), QString::number(r + 1), *what)};
        }
    }
    return std::nullopt;
}

// The written text in UTF-8, piece by piece. Text that begins with U+FEFF gets a byte order mark
// before it, or reading would take that character for the mark and drop it.
class Utf8Pieces {
public:
    QByteArray operator()(QStringView piece)
    {
        QByteArray out;
        if (m_first && !piece.isEmpty()) {
            m_first = false;
            if (piece.front() == QChar(0xFEFF))
                out = QByteArrayLiteral("\xEF\xBB\xBF");
        }
        out += QByteArray(m_encoder(piece));
        return out;
    }

private:
    QStringEncoder m_encoder{QStringConverter::Utf8};
    bool m_first = true;
};

// Writes all of `bytes` or gives the system's reason why not. On Unix straight to the descriptor:
// the save file's own write reports a full disk as "Unknown error", and its buffer would only
// meet the full disk at the commit.
std::optional<QString> writeAll(QSaveFile &file, QByteArrayView bytes)
{
#ifdef Q_OS_UNIX
    const int fd = file.handle();
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, std::size_t(bytes.size() - done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return n < 0 ? systemError(errno)
                         : QCoreApplication::translate("dataio", "the file system took no more bytes");
        done += n;
    }
    return std::nullopt;
#else
    if (file.write(bytes.data(), bytes.size()) != bytes.size())
        return file.errorString();
    return std::nullopt;
#endif
}

DataError writeError(const QString &reason)
{
    return fileError(QCoreApplication::translate("dataio", "cannot write the file: %1").arg(reason));
}

} // namespace

ReadResult readData(QByteArrayView bytes, const ReadOptions &options)
{
    if (bytes.size() > options.max_size)
        return tooLarge(options.max_size);
    try {
        return readDecoded(bytes, nullptr, options, bytes.size(), std::max<qint64>(2 * bytes.size(), 1));
    } catch (const std::bad_alloc &) {
        return detail::outOfMemory();
    }
}

ReadResult readData(QIODevice &device, const ReadOptions &options)
{
    try {
        return readDevice(device, options);
    } catch (const std::bad_alloc &) {
        return detail::outOfMemory();
    }
}

ReadResult readFile(const QString &path, const ReadOptions &options)
{
    QFile file;
#ifdef Q_OS_UNIX
    Expected<int> fd = openRegularFile(path);
    if (!fd)
        return fd.error();
    if (!file.open(*fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(*fd);
        return fileError(QCoreApplication::translate("dataio", "cannot open the file: %1").arg(file.errorString()));
    }
#else
    const QFileInfo info(path);
    if (info.exists() && !info.isFile())
        return fileError(QCoreApplication::translate("dataio", "cannot open the file: %1")
                             .arg(QCoreApplication::translate("dataio", "it is not a regular file")));
    file.setFileName(path);
    if (!file.open(QIODevice::ReadOnly))
        return fileError(QCoreApplication::translate("dataio", "cannot open the file: %1").arg(file.errorString()));
#endif
    return readData(file, options);
}

QChar separatorForPath(QStringView path)
{
    for (const char16_t *suffix : {u".tsv", u".tab", u".txt", u".dat"}) {
        if (path.endsWith(QStringView(suffix), Qt::CaseInsensitive))
            return tab;
    }
    return u',';
}

Expected<QByteArray> writeData(const DataTable &table, const WriteOptions &options)
{
    if (auto error = findUnwritableCell(table))
        return *std::move(error);
    try {
        QByteArray out;
        Utf8Pieces encode;
        detail::encodeTable(table, options, [&](QStringView piece) {
            out.append(encode(piece));
            return true;
        });
        return out;
    } catch (const std::bad_alloc &) {
        return DataError{DataError::Kind::Limit, std::nullopt,
                         QCoreApplication::translate("dataio", "there is not enough memory to write the table")};
    }
}

Expected<SaveReport> writeFile(const QString &path, const DataTable &table, const WriteOptions &options)
{
    if (auto error = findUnwritableCell(table))
        return *std::move(error);
#ifdef Q_OS_UNIX
    const QByteArray native = QFile::encodeName(path);
    struct stat info {};
    if (::stat(native.constData(), &info) == 0) {
        // Saving "over" a FIFO or a device would replace it with a file; refuse instead.
        if (auto reason = notRegular(info.st_mode))
            return writeError(*reason);
        // The system's reason ("Read-only file system") rather than the save file's own words.
        if (::access(native.constData(), W_OK) != 0)
            return writeError(systemError(errno));
    }
#endif
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        return writeError(file.errorString());

    qint64 written = 0;
    std::optional<QString> failure;
    try {
        Utf8Pieces encode;
        detail::encodeTable(table, options, [&](QStringView piece) {
            const QByteArray bytes = encode(piece);
            failure = writeAll(file, bytes);
            written += bytes.size();
            return !failure;
        });
    } catch (const std::bad_alloc &) {
        failure = QCoreApplication::translate("dataio", "there is not enough memory to write the table");
    }
#ifdef Q_OS_UNIX
    // The data must be on the disk before the rename makes it the file: some file systems report
    // a full disk only here. Then the size on disk must be what was written.
    if (!failure && ::fsync(file.handle()) != 0)
        failure = systemError(errno);
    if (!failure) {
        struct stat written_info {};
        if (::fstat(file.handle(), &written_info) != 0)
            failure = systemError(errno);
        else if (qint64(written_info.st_size) != written)
            failure = QCoreApplication::translate("dataio", "the file system kept %1 of the %2 bytes written")
                          .arg(written_info.st_size)
                          .arg(written);
    }
#else
    if (!failure && !file.flush())
        failure = file.errorString();
#endif
    if (failure) {
        file.cancelWriting();
        return writeError(*failure);
    }
    if (!file.commit())
        return writeError(file.errorString());
    return SaveReport{written, headerSurvivesDetection(table, options)};
}

} // namespace dataio
