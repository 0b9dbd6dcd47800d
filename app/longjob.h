#pragma once

#include <QFutureWatcher>
#include <QObject>
#include <QPointer>
#include <QPromise>
#include <QString>
#include <QtConcurrent/QtConcurrentRun>

#include <new>
#include <optional>
#include <type_traits>

#include <QProgressDialog>
class QTimer;
class QWidget;

namespace tamsel::app {

// What a job running on a worker thread sees of its run: whether the user has cancelled it, and
// where its progress goes. Jobs check isCanceled() often (every few milliseconds of work) and
// return early once it is true; what they return then is thrown away.
class JobControl {
public:
    virtual ~JobControl() = default;
    virtual bool isCanceled() const = 0;
    // `done` of `total` units (bytes, rows, iterations); the bar shows the fraction.
    virtual void setProgress(qint64 done, qint64 total) = 0;
};

// How a job ended: with its value, cancelled by the user, or failed (an exception, above all an
// allocation failure, caught on the worker so that it never reaches the event loop).
template <typename T>
struct JobOutcome {
    std::optional<T> value;
    bool canceled = false;
    QString failure; // why there is no value when the job neither finished nor was cancelled
    bool out_of_memory = false; // the failure was an allocation failure

    bool ok() const { return value.has_value(); }
};

struct JobOptions {
    QString label; // what the progress dialog says is going on
    // Window-modal keeps the user from changing what the job works on; a job that works on a
    // snapshot may leave the window usable.
    Qt::WindowModality modality = Qt::WindowModal;
    // The progress dialog appears only when the job takes longer, so short jobs do not flash.
    int delay_ms = 400;
};

// The one way the window runs anything long: the work runs on Qt's thread pool
// (QtConcurrent::run with a QPromise), a QFutureWatcher brings the outcome back to the GUI
// thread, and a progress dialog with a Cancel button appears after a short delay.
//
// The work must own everything it touches (copies, snapshots): it never reads widgets. The job
// object is a child of `owner`; destroying it (with the window) cancels the work and waits for
// it, and the completion callback is then not called.
class LongJob : public QObject {
    Q_OBJECT
public:
    static constexpr QLatin1String dialog_name{"jobProgress"};

    // Starts `work(JobControl &)` on a worker and calls `done(JobOutcome<T>)` on the owner's
    // thread when it has ended; T is what `work` returns. `window` parents the progress dialog.
    template <typename Work, typename Done>
    static LongJob *start(QObject *owner, QWidget *window, const JobOptions &options, Work work, Done done);

    ~LongJob() override;

    // Asks the work to stop; `done` then receives a cancelled outcome. Once the outcome has
    // been decided (while `done` runs, and after) there is nothing left to cancel: the request is
    // ignored, and isCanceled() keeps saying what `done` was given.
    void cancel();
    bool isCanceled() const;
    // The progress dialog, once it is shown; null before the delay has passed.
    QProgressDialog *progressDialog() const { return m_dialog; }
    // For the completion callback's own long step on the GUI thread: the dialog, if it is
    // shown, says `label` with a busy bar and is painted at once, since the event loop will not
    // run until the step is done.
    void showFinalStep(const QString &label);

    // What the user reads when a job ran out of memory, or threw anything else.
    static QString outOfMemoryText();
    static QString exceptionText(const char *what);

signals:
    // 0 .. 1000, or -1 while the work has not said how far it is.
    void progressChanged(int permille);

private:
    LongJob(QObject *owner, QWidget *window, const JobOptions &options);
    void watch(QFutureWatcherBase *watcher);
    void showDialog();
    void beginDelivery();
    void end();

    template <typename T>
    class PromiseControl;

    QPointer<QWidget> m_window;
    JobOptions m_options;
    QFutureWatcherBase *m_watcher = nullptr;
    QTimer *m_delay = nullptr;
    QPointer<QProgressDialog> m_dialog;
    int m_permille = -1;
    bool m_canceled = false;
    bool m_delivering = false; // the outcome is decided and on its way to `done`
};

template <typename T>
class LongJob::PromiseControl final : public JobControl {
public:
    explicit PromiseControl(QPromise<T> &promise) : m_promise(promise) { m_promise.setProgressRange(0, 1000); }
    bool isCanceled() const override { return m_promise.isCanceled(); }
    void setProgress(qint64 done, qint64 total) override
    {
        if (total <= 0)
            return;
        const int permille = int(std::clamp<qint64>(done, 0, total) * 1000 / total);
        if (permille != m_last) { // the promise takes a lock for every report
            m_last = permille;
            m_promise.setProgressValue(permille);
        }
    }

private:
    QPromise<T> &m_promise;
    int m_last = -1;
};

template <typename Work, typename Done>
LongJob *LongJob::start(QObject *owner, QWidget *window, const JobOptions &options, Work work, Done done)
{
    using T = std::invoke_result_t<Work &, JobControl &>;
    using Outcome = JobOutcome<T>;
    auto *job = new LongJob(owner, window, options);
    auto *watcher = new QFutureWatcher<Outcome>(job);
    connect(watcher, &QFutureWatcherBase::finished, job, [job, watcher, done = std::move(done)]() mutable {
        Outcome outcome;
        QFuture<Outcome> future = watcher->future();
        if (future.isCanceled() || job->m_canceled || future.resultCount() == 0)
            outcome.canceled = true;
        else
            outcome = future.takeResult();
        if (outcome.out_of_memory)
            outcome.failure = outOfMemoryText();
        // From here the outcome is decided: a Cancel that arrives while `done` runs (the dialog
        // stays up meanwhile, since what `done` does on this thread, filling a table say, may
        // take a while too and may say so in the dialog) comes too late to change it.
        job->beginDelivery();
        done(std::move(outcome));
        job->end();
    });
    job->watch(watcher);
    watcher->setFuture(QtConcurrent::run([work = std::move(work)](QPromise<Outcome> &promise) mutable {
        PromiseControl<Outcome> control(promise);
        Outcome outcome;
        try {
            outcome.value.emplace(work(control));
        } catch (const std::bad_alloc &) {
            // Nothing that allocates here, the memory may still be short: the message is made on
            // the GUI thread once the work's memory is given back.
            outcome.value.reset();
            outcome.out_of_memory = true;
        } catch (const std::exception &error) {
            outcome.value.reset();
            outcome.failure = exceptionText(error.what());
        } catch (...) {
            outcome.value.reset();
            outcome.failure = exceptionText(nullptr);
        }
        promise.addResult(std::move(outcome));
    }));
    return job;
}

} // namespace tamsel::app
