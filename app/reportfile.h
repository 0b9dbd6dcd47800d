#pragma once

#include <QByteArrayView>
#include <QString>

#include <optional>

namespace tamsel::app {

// Writes `bytes` to `path` atomically: every write, the flush to the disk and the final size are
// checked before the new file replaces the old one, so on any failure (a full disk, a read-only
// file system) the previous file stays as it was. Gives the system's reason on failure.
//
// Our own because dataio's careful writer takes tables, and a report in Markdown or JSON is none.
std::optional<QString> saveFileAtomically(const QString &path, QByteArrayView bytes);

} // namespace tamsel::app
