// A small command for the fault-injection run of CI (.ci/faults): saves and loads data files
// through dataio, so that a shell script can fill disks, make them read-only or kill the process
// in the middle of a save around it.
//
//   datafault_tool save PATH ROWS [SEED]   writes a table of ROWS rows (the same for the same
//                                          ROWS and SEED); exit 0 when it was saved
//   datafault_tool load PATH               reads the file; prints its size, exit 0 when it read
//   datafault_tool read-in MB CELLS        reads a text of CELLS cells in one row with only MB
//                                          megabytes of address space to spare; exit 0 when the
//                                          read says that memory ran out, 1 when it succeeded
// Errors go to stderr as dataio words them, with exit status 1; 2 for a wrong command line.

#include <dataio/datafile.h>

#include <QCoreApplication>
#include <QFile>
#include <QStringList>

#include <cstdio>

#include <sys/resource.h>

namespace {

dataio::DataTable table(qsizetype rows, qsizetype seed)
{
    dataio::DataTable out;
    out.header = {QStringLiteral("x"), QStringLiteral("y"), QStringLiteral("z")};
    for (qsizetype r = 0; r < rows; ++r) {
        const QString n = QString::number(r + seed);
        out.rows.appendRow({n, n + QStringLiteral(".25"), n + QStringLiteral("e-3")});
    }
    return out;
}

qint64 addressSpaceKilobytes()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmSize:"))
            return line.mid(7).trimmed().split(' ').value(0).toLongLong();
    }
    return 0;
}

int fail(const QString &message)
{
    std::fprintf(stderr, "%s\n", message.toLocal8Bit().constData());
    return 1;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication application(argc, argv);
    const QStringList arguments = application.arguments();
    const QString command = arguments.value(1);
    if (command == QLatin1String("save") && (arguments.size() == 4 || arguments.size() == 5)) {
        const auto saved =
            dataio::writeFile(arguments[2], table(arguments[3].toLongLong(), arguments.value(4).toLongLong()));
        if (!saved)
            return fail(saved.error().text());
        std::printf("saved %lld bytes\n", static_cast<long long>(saved->bytes));
        return 0;
    }
    if (command == QLatin1String("load") && arguments.size() == 3) {
        const auto read = dataio::readFile(arguments[2]);
        if (!read)
            return fail(read.error().text());
        std::printf("read %lld rows of up to %lld cells\n", static_cast<long long>(read->rows.size()),
                    static_cast<long long>(read->columnCount()));
        return 0;
    }
    if (command == QLatin1String("read-in") && arguments.size() == 4) {
        const QString text = QStringLiteral("1,").repeated(arguments[3].toLongLong()) + u'1';
        rlimit limit{};
        const qint64 used = addressSpaceKilobytes();
        if (used == 0 || ::getrlimit(RLIMIT_AS, &limit) != 0)
            return fail(QStringLiteral("cannot limit the address space"));
        limit.rlim_cur = rlim_t(used + arguments[2].toLongLong() * 1024) * 1024;
        if (::setrlimit(RLIMIT_AS, &limit) != 0)
            return fail(QStringLiteral("cannot limit the address space"));
        const auto read = dataio::readText(text);
        if (read) {
            std::printf("read %lld cells\n", static_cast<long long>(read->rows.rowLength(0)));
            return 1;
        }
        std::printf("%s\n", read.error().text().toLocal8Bit().constData());
        return read.error().kind == dataio::DataError::Kind::Limit ? 0 : 2;
    }
    std::fprintf(stderr, "usage: %s save PATH ROWS [SEED] | load PATH | read-in MB CELLS\n", argv[0]);
    return 2;
}
