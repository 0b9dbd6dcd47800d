#include "reportfile.h"

#include <QCoreApplication>
#include <QFile>
#include <QSaveFile>

#ifdef Q_OS_UNIX
#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace tamsel::app {

namespace {

class Text {
    Q_DECLARE_TR_FUNCTIONS(ReportFile)
};

} // namespace

std::optional<QString> saveFileAtomically(const QString &path, QByteArrayView bytes)
{
#ifdef Q_OS_UNIX
    const QByteArray native = QFile::encodeName(path);
    struct stat info {};
    if (::stat(native.constData(), &info) == 0 && !S_ISREG(info.st_mode))
        // Saving "over" a FIFO or a device would replace it with a file.
        return Text::tr("%1 is not a regular file").arg(path);
#endif
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        return file.errorString();
    std::optional<QString> failure;
#ifdef Q_OS_UNIX
    // Straight to the descriptor: the save file's own write reports a full disk as "Unknown
    // error", and a buffer would meet the full disk only at the commit.
    const int fd = file.handle();
    qsizetype done = 0;
    while (!failure && done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, std::size_t(bytes.size() - done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            failure = n < 0 ? qt_error_string(errno) : Text::tr("the file system took no more bytes");
        else
            done += n;
    }
    // On the disk before the rename makes it the file; some file systems say "full" only here.
    if (!failure && ::fsync(fd) != 0)
        failure = qt_error_string(errno);
    struct stat written {};
    if (!failure && ::fstat(fd, &written) != 0)
        failure = qt_error_string(errno);
    else if (!failure && qint64(written.st_size) != qint64(bytes.size()))
        failure = Text::tr("the file system kept only part of the file");
#else
    if (file.write(bytes.data(), bytes.size()) != bytes.size() || !file.flush())
        failure = file.errorString();
#endif
    if (failure) {
        file.cancelWriting();
        return failure;
    }
    if (!file.commit())
        return file.errorString();
    return std::nullopt;
}

} // namespace tamsel::app
