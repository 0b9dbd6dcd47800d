// Saving and loading when the machine fails: a full disk, a size limit, a read-only file system,
// files that are no files. Each case ends with the old file as it was.
//
// The full and read-only file systems are small tmpfs mounts, which need root (CI runs as root);
// elsewhere those cases are skipped and the file size limit, which any user can set, shows the
// same checks.

#include <dataio/datafile.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <chrono>
#include <csignal>
#include <future>

#include <fcntl.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

using dataio::CellRows;
using dataio::DataError;
using dataio::DataTable;

namespace {

// A table of `rows` rows of three numbers, about 20 bytes a row.
DataTable numbers(int rows, int seed = 0)
{
    DataTable table;
    table.header = {"x", "y", "z"};
    for (int r = 0; r < rows; ++r) {
        const QString n = QString::number(r + seed);
        table.rows.appendRow({n, n + QLatin1String(".25"), n + QLatin1String("e-3")});
    }
    return table;
}

QByteArray contents(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(cannot read)");
}

bool writeBytes(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

QStringList filesIn(const QString &path)
{
    return QDir(path).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
}

// A tmpfs of a few pages on a temporary folder, for as long as the object lives.
class SmallFileSystem {
public:
    explicit SmallFileSystem(qint64 bytes)
    {
        if (!m_dir.isValid()) {
            m_why_not = QLatin1String("no temporary folder");
            return;
        }
        if (::geteuid() != 0) {
            m_why_not = QLatin1String("mounting a small file system needs root");
            return;
        }
        const QByteArray options = "size=" + QByteArray::number(bytes) + ",mode=0700";
        if (::mount("tamsel-test", m_dir.path().toLocal8Bit().constData(), "tmpfs", MS_NOSUID | MS_NODEV,
                    options.constData())
            != 0) {
            m_why_not = QLatin1String("cannot mount a tmpfs here: ") + QString::fromLocal8Bit(std::strerror(errno));
            return;
        }
        m_mounted = true;
    }
    ~SmallFileSystem()
    {
        if (m_mounted)
            ::umount2(m_dir.path().toLocal8Bit().constData(), MNT_DETACH);
    }
    SmallFileSystem(const SmallFileSystem &) = delete;
    SmallFileSystem &operator=(const SmallFileSystem &) = delete;

    bool mounted() const { return m_mounted; }
    const QString &whyNot() const { return m_why_not; }
    QString filePath(const QString &name) const { return m_dir.filePath(name); }
    QString path() const { return m_dir.path(); }

    bool makeReadOnly()
    {
        return ::mount(nullptr, m_dir.path().toLocal8Bit().constData(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr) == 0;
    }

private:
    QTemporaryDir m_dir;
    bool m_mounted = false;
    QString m_why_not;
};

// Runs `read` on another thread and gives its result, or nothing when it did not return within a
// few seconds (a FIFO read that blocks): then `release` unblocks it so the test can end.
template <typename Read, typename Release>
std::optional<dataio::ReadResult> readWithin(Read read, Release release)
{
    auto future = std::async(std::launch::async, read);
    if (future.wait_for(std::chrono::seconds(5)) == std::future_status::ready)
        return future.get();
    release();
    future.wait();
    return std::nullopt;
}

} // namespace

class TestDataFaults : public QObject {
    Q_OBJECT

private slots:
    void refusesWhatIsNoRegularFile_data();
    void refusesWhatIsNoRegularFile();
    void doesNotSaveOverAFifo();
    void fullDiskKeepsTheOldFile_data();
    void fullDiskKeepsTheOldFile();
    void fileSizeLimitKeepsTheOldFile();
    void readOnlyFileSystemKeepsTheOldFile_data();
    void readOnlyFileSystemKeepsTheOldFile();
    void cancelsReadingAFile();
    void memoryRunningOutIsAnError();
};

void TestDataFaults::refusesWhatIsNoRegularFile_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("reason");
    QTest::newRow("FIFO without a writer") << "fifo"
                                           << "it is a FIFO (named pipe), not a regular file";
    QTest::newRow("folder") << "folder"
                            << "it is a folder, not a file";
    QTest::newRow("character device") << "device"
                                      << "it is a device, not a regular file";
}

// Loading a FIFO used to wait forever for a writer; nothing that is no regular file is opened.
void TestDataFaults::refusesWhatIsNoRegularFile()
{
    QFETCH(QString, kind);
    QFETCH(QString, reason);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QString path = dir.filePath("data.csv");
    if (kind == QLatin1String("fifo"))
        QVERIFY(::mkfifo(path.toLocal8Bit().constData(), 0600) == 0);
    else if (kind == QLatin1String("folder"))
        QVERIFY(QDir(dir.path()).mkdir("data.csv"));
    else
        path = QStringLiteral("/dev/null");

    const auto result = readWithin([path] { return dataio::readFile(path); },
                                   [path] {
                                       // A writer that comes and goes lets a blocked open return.
                                       const int fd = ::open(path.toLocal8Bit().constData(), O_WRONLY | O_NONBLOCK);
                                       if (fd >= 0)
                                           ::close(fd);
                                   });
    QVERIFY2(result.has_value(), "reading did not return within 5 s");
    QVERIFY(!result->ok());
    QCOMPARE(result->error().kind, DataError::Kind::File);
    QCOMPARE(result->error().text(), QLatin1String("cannot open the file: ") + reason);
}

void TestDataFaults::doesNotSaveOverAFifo()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath("data.csv");
    QVERIFY(::mkfifo(path.toLocal8Bit().constData(), 0600) == 0);
    const auto saved = dataio::writeFile(path, numbers(3));
    QVERIFY(!saved.ok());
    QCOMPARE(saved.error().text(), "cannot write the file: it is a FIFO (named pipe), not a regular file");
    struct stat info {};
    QVERIFY(::stat(path.toLocal8Bit().constData(), &info) == 0);
    QVERIFY(S_ISFIFO(info.st_mode));
    QCOMPARE(filesIn(dir.path()), QStringList{"data.csv"});
}

void TestDataFaults::fullDiskKeepsTheOldFile_data()
{
    QTest::addColumn<int>("rows");
    QTest::addColumn<qint64>("free"); // bytes left free before saving
    // A table larger than the whole disk, and one under 16 KB on a disk with a few bytes left:
    // there the buffered file used to fail only at the commit, which reported success anyway.
    QTest::newRow("table larger than the disk") << 20'000 << qint64(-1);
    QTest::newRow("small table, nearly full disk") << 600 << qint64(3000);
}

void TestDataFaults::fullDiskKeepsTheOldFile()
{
    QFETCH(int, rows);
    QFETCH(qint64, free);

    SmallFileSystem disk(256 * 1024);
    if (!disk.mounted())
        QSKIP(qPrintable(disk.whyNot()));
    const QString path = disk.filePath("data.csv");
    const QByteArray old = dataio::writeData(numbers(40, 7)).value();
    QVERIFY(writeBytes(path, old));
    if (free >= 0) {
        // Fill the disk up to `free` bytes with a file of its own.
        QFile filler(disk.filePath("filler"));
        QVERIFY(filler.open(QIODevice::WriteOnly | QIODevice::Unbuffered));
        const QByteArray block(4096, 'f');
        while (filler.write(block) == block.size()) {}
        filler.close();
        QVERIFY(filler.resize(filler.size() - free));
    }
    const QStringList before = filesIn(disk.path());

    const auto saved = dataio::writeFile(path, numbers(rows));
    QVERIFY2(!saved.ok(), "a save on a full disk reported success");
    QCOMPARE(saved.error().kind, DataError::Kind::File);
    QCOMPARE(saved.error().text(), "cannot write the file: No space left on device");
    QCOMPARE(contents(path), old);
    QCOMPARE(filesIn(disk.path()), before);
}

// The same checks where the system stops a write at a size limit; any user can set one.
void TestDataFaults::fileSizeLimitKeepsTheOldFile()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath("data.csv");
    const QByteArray old = dataio::writeData(numbers(40, 7)).value();
    QVERIFY(writeBytes(path, old));

    rlimit saved_limit{};
    QVERIFY(::getrlimit(RLIMIT_FSIZE, &saved_limit) == 0);
    const auto old_handler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = saved_limit;
    small.rlim_cur = 64 * 1024;
    QVERIFY(::setrlimit(RLIMIT_FSIZE, &small) == 0);
    const auto saved = dataio::writeFile(path, numbers(20'000));
    ::setrlimit(RLIMIT_FSIZE, &saved_limit);
    std::signal(SIGXFSZ, old_handler);

    QVERIFY2(!saved.ok(), "a save cut at the size limit reported success");
    QCOMPARE(saved.error().text(), "cannot write the file: File too large");
    QCOMPARE(contents(path), old);
    QCOMPARE(filesIn(dir.path()), QStringList{"data.csv"});
}

void TestDataFaults::readOnlyFileSystemKeepsTheOldFile_data()
{
    QTest::addColumn<bool>("existing");
    QTest::newRow("over an existing file") << true;
    QTest::newRow("a new file") << false;
}

void TestDataFaults::readOnlyFileSystemKeepsTheOldFile()
{
    QFETCH(bool, existing);

    SmallFileSystem disk(64 * 1024);
    if (!disk.mounted())
        QSKIP(qPrintable(disk.whyNot()));
    const QString path = disk.filePath("data.csv");
    const QByteArray old = dataio::writeData(numbers(40, 7)).value();
    if (existing)
        QVERIFY(writeBytes(path, old));
    QVERIFY(disk.makeReadOnly());

    const auto saved = dataio::writeFile(path, numbers(10));
    QVERIFY(!saved.ok());
    QCOMPARE(saved.error().kind, DataError::Kind::File);
    QCOMPARE(saved.error().text(), "cannot write the file: Read-only file system");
    if (existing)
        QCOMPARE(contents(path), old);
    QCOMPARE(filesIn(disk.path()), existing ? QStringList{"data.csv"} : QStringList{});
}

void TestDataFaults::cancelsReadingAFile()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath("large.csv");
    QVERIFY(dataio::writeFile(path, numbers(200'000)).ok());

    dataio::ReadOptions options;
    int calls = 0;
    options.progress = [&calls](qint64, qint64) { return ++calls < 2; };
    const auto result = dataio::readFile(path, options);
    QVERIFY(!result.ok());
    QCOMPARE(result.error().kind, DataError::Kind::Cancelled);
    QCOMPARE(calls, 2);
}

// Memory that runs out while reading gives an error, not an exception out of the reader: the
// fault command reads four million cells (16 MB of text, as much again for their offsets) with 24
// MB of address space to spare, and with plenty.
void TestDataFaults::memoryRunningOutIsAnError()
{
#if defined(__SANITIZE_ADDRESS__)
    QSKIP("AddressSanitizer needs more address space than the limit leaves");
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
    QSKIP("AddressSanitizer needs more address space than the limit leaves");
#endif
#endif
    for (const auto &[megabytes, exit_code] : {std::pair(24, 0), std::pair(4096, 1)}) {
        QProcess tool;
        tool.start(QStringLiteral(TAMSEL_DATAFAULT_TOOL),
                   {QStringLiteral("read-in"), QString::number(megabytes), QStringLiteral("4000000")});
        QVERIFY(tool.waitForFinished(60'000));
        const QByteArray said = tool.readAllStandardOutput() + tool.readAllStandardError();
        QVERIFY2(tool.exitStatus() == QProcess::NormalExit, "the reader died instead of failing");
        QVERIFY2(tool.exitCode() == exit_code, said.constData());
        if (exit_code == 0)
            QCOMPARE(said, QByteArray("there is not enough memory to read the text\n"));
    }
}

QTEST_GUILESS_MAIN(TestDataFaults)
#include "tst_datafaults.moc"
