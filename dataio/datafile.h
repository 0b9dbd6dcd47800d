#pragma once

// dataio's byte and file API: data files in the text forms people have, read whole or not at all,
// written so that a failure leaves the old file as it was.
//
// Reading decodes UTF-8 (with or without a byte order mark) and UTF-16 with a byte order mark; a
// file that is no UTF-8 and holds no UTF-8 sequence at all is read as Windows-1252, with a note in
// DataTable::note. A NUL character marks a binary file, which is refused. Only regular files are
// opened, and never in a way that blocks: a FIFO or a device is refused before anything is read.
//
// Writing gives UTF-8 without a byte order mark, LF line ends. Cells a text file cannot hold (a NUL
// character, a lone UTF-16 surrogate) are refused with the cell named, before anything is written.

#include <dataio/delimitedtext.h>

#include <QByteArray>
#include <QByteArrayView>

QT_BEGIN_NAMESPACE
class QIODevice;
QT_END_NAMESPACE

namespace dataio {

DATAIO_EXPORT ReadResult readData(QByteArrayView bytes, const ReadOptions &options = {});
DATAIO_EXPORT ReadResult readData(QIODevice &device, const ReadOptions &options = {});
DATAIO_EXPORT ReadResult readFile(const QString &path, const ReadOptions &options = {});

// The separator that suits a file name: tab for .tsv, .tab, .txt and .dat, comma otherwise (.csv).
DATAIO_EXPORT QChar separatorForPath(QStringView path);

// The table as a file's bytes (writeText's text in UTF-8).
DATAIO_EXPORT Expected<QByteArray> writeData(const DataTable &table, const WriteOptions &options = {});

struct SaveReport {
    qint64 bytes = 0; // the size of the file written
    // False when the file may read back with a header where the table has none or the other way
    // round (see headerSurvivesDetection): worth a word to the user.
    bool header_survives = true;
};

// Writes the file atomically: every write, the flush to the disk and the final size are checked
// before the new file replaces the old one, so on any failure (a full disk, a read-only file
// system) the previous file is left byte for byte as it was and the error names the system's
// reason ("No space left on device").
DATAIO_EXPORT Expected<SaveReport> writeFile(const QString &path, const DataTable &table,
                                             const WriteOptions &options = {});

} // namespace dataio
