#include "batch.h"

#include "batchfile.h"
#include "reportfile.h"

#include <dataio/delimitedtext.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QSet>
#include <QThread>

#include <algorithm>
#include <condition_variable>
#include <cstdio>
#include <exception>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

namespace tamsel::app {

namespace {

class Text {
    Q_DECLARE_TR_FUNCTIONS(Batch)
};

// What a worker hands back for one file: everything already written out, so that the thread that
// keeps the order only passes bytes on.
struct Done {
    FileStatus status = FileStatus::Failed;
    QByteArray out; // a JSON line or a Markdown section
    QStringList row; // a CSV row, for `names`
    QStringList names; // the coefficients of the fit
    QString messages; // for standard error
    bool unwritten = false; // --out: the report file could not be written
};

// The report files of --out, one per input: two inputs with the same name (a/data.csv and
// b/data.csv) get data.fit.json and data-2.fit.json, in the order given.
QStringList reportPaths(const BatchOptions &options)
{
    QStringList paths;
    QSet<QString> taken;
    const QDir dir(options.out_dir);
    for (const QString &input : options.files) {
        const QString name = reportFileName(input, options.format);
        QString unique = name;
        const qsizetype dot = name.indexOf(QLatin1String(".fit."));
        for (int k = 2; taken.contains(unique); ++k)
            unique = name.left(dot) + u'-' + countText(k) + name.mid(dot);
        taken.insert(unique);
        paths << dir.filePath(unique);
    }
    return paths;
}

// The results of one file in the form the options ask for.
Done rendered(const BatchOptions &options, const FileOutcome &outcome, const QString &reportPath)
{
    Done done;
    done.status = outcome.status;
    done.messages = messageText(outcome);
    if (!options.out_dir.isEmpty()) {
        if (outcome.status == FileStatus::Failed) {
            // The file's report from an earlier run would read as this run's.
            QFile::remove(reportPath);
        } else if (const std::optional<QString> error =
                       saveFileAtomically(reportPath, fileReport(outcome, options.format))) {
            done.unwritten = true;
            done.messages += QStringLiteral("tamsel fit: ") + outcome.input + QLatin1String(": ")
                + Text::tr("cannot write %1: %2").arg(reportPath, *error) + u'\n';
        }
        return done;
    }
    switch (options.format) {
    case BatchFormat::JsonLines:
        done.out = jsonLine(outcome);
        break;
    case BatchFormat::Csv:
        done.names = coefficientNames(outcome);
        done.row = csvTableRow(outcome, done.names);
        break;
    case BatchFormat::Markdown:
        done.out = markdownSection(outcome);
        break;
    }
    return done;
}

Done work(const BatchOptions &options, const QString &input, const QString &reportPath)
{
    const FileOutcome outcome = fitFile(input, options.fit);
    try {
        return rendered(options, outcome, reportPath);
    } catch (const std::bad_alloc &) {
        // Every file gets its result, a failure at least: a short one needs little memory.
        FileOutcome failure;
        failure.input = input;
        failure.failure = Text::tr("not enough memory to write the results of this file.");
        return rendered(options, failure, reportPath);
    }
}

// The CSV table, written as the rows come: the header needs the model's coefficient names, which
// the first fit gives, so rows of failed files before it wait for it.
class CsvTable {
public:
    explicit CsvTable(const BatchStreams &streams) : m_streams(streams) {}

    bool add(Done done)
    {
        if (!m_header && done.names.isEmpty()) {
            m_waiting.push_back(std::move(done.row));
            return true;
        }
        if (!m_header && !writeHeader(done.names))
            return false;
        return write(arranged(done));
    }

    bool finish() { return m_header || writeHeader({}); }

private:
    bool writeHeader(const QStringList &names)
    {
        m_names = names;
        m_header = csvTableHeader(names);
        bool written = write(*m_header);
        for (QStringList &row : m_waiting)
            written = write(widened(std::move(row))) && written;
        m_waiting.clear();
        return written;
    }

    // A row laid out for the coefficients of the header (every fit of one model has the same,
    // but the table goes by their names).
    QStringList arranged(const Done &done) const
    {
        if (done.names == m_names || done.names.isEmpty())
            return widened(done.row);
        const qsizetype fixed = done.row.size() - 4 * done.names.size();
        QStringList row = done.row.mid(0, fixed);
        for (const QString &name : m_names) {
            const qsizetype k = done.names.indexOf(name);
            for (int i = 0; i < 4; ++i)
                row << (k < 0 ? QString() : done.row[fixed + 4 * k + i]);
        }
        return row;
    }

    QStringList widened(QStringList row) const
    {
        while (row.size() < m_header->size())
            row << QString();
        return row;
    }

    bool write(const QStringList &cells) const
    {
        dataio::DataTable table;
        table.rows.appendRow(cells);
        // Quoted only where commas, quotes and line breaks need it: the table is read with a
        // header by anything that reads CSV.
        dataio::WriteOptions options;
        options.for_detection = false;
        return m_streams.out(dataio::writeText(table, options).toUtf8());
    }

    const BatchStreams &m_streams;
    std::optional<QStringList> m_header;
    QStringList m_names;
    std::vector<QStringList> m_waiting;
};

// Files are taken in order by `jobs` threads; the results are passed on in the same order, and a
// thread waits before it runs too far ahead of the writing.
class Pipeline {
public:
    Pipeline(qsizetype count, int jobs) : m_slots(std::size_t(count)), m_window(std::size_t(4 * jobs + 4)) {}

    template <typename Work>
    void runWorker(const Work &work)
    {
        for (;;) {
            std::size_t index = 0;
            {
                std::unique_lock lock(m_mutex);
                m_room.wait(lock, [this] { return m_next >= m_slots.size() || m_next < m_passed + m_window; });
                if (m_next >= m_slots.size())
                    return;
                index = m_next++;
            }
            Done done = work(index);
            {
                std::lock_guard lock(m_mutex);
                m_slots[index] = std::move(done);
            }
            m_ready.notify_one();
        }
    }

    Done take(std::size_t index)
    {
        std::unique_lock lock(m_mutex);
        m_ready.wait(lock, [&] { return m_slots[index].has_value(); });
        Done done = std::move(*m_slots[index]);
        m_slots[index].reset();
        m_passed = index + 1;
        lock.unlock();
        m_room.notify_all();
        return done;
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_ready;
    std::condition_variable m_room;
    std::vector<std::optional<Done>> m_slots;
    std::size_t m_window;
    std::size_t m_next = 0;
    std::size_t m_passed = 0;
};

void writeStream(FILE *stream, QByteArrayView bytes, bool &failed)
{
    if (bytes.isEmpty())
        return;
    if (std::fwrite(bytes.data(), 1, std::size_t(bytes.size()), stream) != std::size_t(bytes.size()))
        failed = true;
}

} // namespace

int runBatch(const BatchOptions &options, const BatchStreams &streams)
{
    if (!options.out_dir.isEmpty() && !QDir().mkpath(options.out_dir)) {
        streams.err(QString(QStringLiteral("tamsel fit: ") + Text::tr("cannot make the folder %1.").arg(options.out_dir)
                            + u'\n')
                        .toUtf8());
        return int(BatchExit::CannotWrite);
    }
    const QStringList paths = options.out_dir.isEmpty() ? QStringList() : reportPaths(options);
    const qsizetype count = options.files.size();
    const auto workOn = [&](std::size_t index) {
        return work(options, options.files[qsizetype(index)], paths.value(qsizetype(index)));
    };

    bool anyDoubtful = false;
    bool anyFailed = false;
    bool unwritten = false;
    CsvTable table(streams);
    const auto pass = [&](Done done) {
        anyDoubtful = anyDoubtful || done.status == FileStatus::Doubtful;
        anyFailed = anyFailed || done.status == FileStatus::Failed;
        unwritten = unwritten || done.unwritten;
        if (!done.messages.isEmpty())
            streams.err(done.messages.toUtf8());
        if (!options.out_dir.isEmpty())
            return;
        const bool written = options.format == BatchFormat::Csv ? table.add(std::move(done)) : streams.out(done.out);
        unwritten = unwritten || !written;
    };

    const int jobs = int(std::clamp<qsizetype>(options.jobs, 1, std::max<qsizetype>(count, 1)));
    if (jobs == 1) {
        for (qsizetype i = 0; i < count; ++i)
            pass(workOn(std::size_t(i)));
    } else {
        Pipeline pipeline(count, jobs);
        std::vector<std::thread> threads;
        threads.reserve(std::size_t(jobs));
        for (int k = 0; k < jobs; ++k)
            threads.emplace_back([&] { pipeline.runWorker(workOn); });
        for (qsizetype i = 0; i < count; ++i)
            pass(pipeline.take(std::size_t(i)));
        for (std::thread &thread : threads)
            thread.join();
    }
    if (options.out_dir.isEmpty() && options.format == BatchFormat::Csv && !table.finish())
        unwritten = true;

    if (unwritten)
        return int(BatchExit::CannotWrite);
    if (anyFailed)
        return int(BatchExit::Failed);
    if (anyDoubtful)
        return int(BatchExit::Doubtful);
    return int(BatchExit::Sound);
}

int runBatch(const QStringList &arguments, const BatchStreams &streams)
{
    std::variant<BatchOptions, BatchStop> read = readBatchArguments(arguments, QThread::idealThreadCount());
    if (const BatchStop *stop = std::get_if<BatchStop>(&read)) {
        if (stop->exit == BatchExit::Sound)
            streams.out(stop->text.toUtf8());
        else
            streams.err(stop->text.toUtf8());
        return int(stop->exit);
    }
    return runBatch(std::get<BatchOptions>(read), streams);
}

int runBatchCommand(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QStringList arguments;
    for (int i = 2; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    // The same results on every machine: English unless asked otherwise, whatever the locale.
    // --lang is read before the other options so that the help and the messages about them are
    // in its language too.
    setLanguage(app, languageArgument(arguments).value_or(Language::English));

    bool outFailed = false;
    bool errFailed = false;
    const BatchStreams streams{[&outFailed](QByteArrayView bytes) {
                                   writeStream(stdout, bytes, outFailed);
                                   return !outFailed;
                               },
                               [&errFailed](QByteArrayView bytes) {
                                   writeStream(stderr, bytes, errFailed);
                                   std::fflush(stderr);
                               }};
    int exit = runBatch(arguments, streams);
    if (std::fflush(stdout) != 0 || std::ferror(stdout))
        outFailed = true;
    if (outFailed && exit != int(BatchExit::Usage)) {
        std::fputs("tamsel fit: ", stderr);
        std::fputs(Text::tr("standard output could not be written.").toLocal8Bit().constData(), stderr);
        std::fputc('\n', stderr);
        exit = int(BatchExit::CannotWrite);
    }
    return exit;
}

} // namespace tamsel::app
