// The window's one way of running long work: the outcome comes back to the GUI thread, the
// progress dialog appears only after its delay and cancels the work, and an exception (above all
// an allocation failure) on the worker comes back as a failure instead of ending the program.
#include "longjob.h"

#include <QPointer>
#include <QProgressDialog>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QThread>
#include <QWidget>

#include <atomic>
#include <chrono>
#include <new>
#include <stdexcept>

using tamsel::app::JobControl;
using tamsel::app::JobOptions;
using tamsel::app::JobOutcome;
using tamsel::app::LongJob;

class TestLongJob : public QObject {
    Q_OBJECT
private slots:
    void deliversOnTheGuiThread();
    void failuresComeBack_data();
    void failuresComeBack();
    void dialogAppearsLateAndCancels();
    void silentWorkShowsABusyBar();
    void cancelWhileDeliveringComesTooLate_data();
    void cancelWhileDeliveringComesTooLate();
    void destroyedOwnerStopsTheWork();
};

namespace {

// Runs until cancelled (or for ten seconds at most), reporting progress as it goes.
int spinUntilCanceled(JobControl &control, std::atomic<bool> *started = nullptr)
{
    if (started)
        *started = true;
    int steps = 0;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!control.isCanceled() && std::chrono::steady_clock::now() < deadline) {
        control.setProgress(++steps % 100, 100);
        QThread::msleep(1);
    }
    return steps;
}

} // namespace

void TestLongJob::deliversOnTheGuiThread()
{
    QWidget window;
    std::optional<JobOutcome<QString>> outcome;
    QThread *workThread = nullptr;
    QThread *doneThread = nullptr;
    JobOptions options;
    options.delay_ms = 60000; // no dialog for a short job
    LongJob::start(
        &window, &window, options,
        [&workThread](JobControl &control) {
            workThread = QThread::currentThread();
            control.setProgress(1, 2);
            return QStringLiteral("done");
        },
        [&](JobOutcome<QString> result) {
            doneThread = QThread::currentThread();
            outcome = std::move(result);
        });
    QTRY_VERIFY(outcome.has_value());
    QVERIFY(outcome->ok());
    QCOMPARE(*outcome->value, QStringLiteral("done"));
    QVERIFY(!outcome->canceled);
    QVERIFY(workThread && workThread != QThread::currentThread());
    QCOMPARE(doneThread, QThread::currentThread());
    QVERIFY(!window.findChild<QProgressDialog *>());
    QTRY_VERIFY(!window.findChild<LongJob *>()); // the job object goes once it has delivered
}

void TestLongJob::failuresComeBack_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("message");
    QTest::newRow("allocation failure") << 0 << LongJob::outOfMemoryText();
    QTest::newRow("standard exception") << 1 << QStringLiteral("the work stopped with an error: broken");
    QTest::newRow("anything else") << 2 << QStringLiteral("the work stopped with an error.");
}

void TestLongJob::failuresComeBack()
{
    QFETCH(int, kind);
    QFETCH(QString, message);
    QWidget window;
    std::optional<JobOutcome<int>> outcome;
    LongJob::start(
        &window, &window, {},
        [kind](JobControl &) -> int {
            if (kind == 0)
                throw std::bad_alloc();
            if (kind == 1)
                throw std::runtime_error("broken");
            throw 42;
        },
        [&](JobOutcome<int> result) { outcome = std::move(result); });
    QTRY_VERIFY(outcome.has_value());
    QVERIFY(!outcome->ok());
    QVERIFY(!outcome->canceled);
    QCOMPARE(outcome->out_of_memory, kind == 0);
    QCOMPARE(outcome->failure, message);
}

void TestLongJob::dialogAppearsLateAndCancels()
{
    QWidget window;
    window.show();
    std::optional<JobOutcome<int>> outcome;
    JobOptions options;
    options.label = QStringLiteral("Working");
    options.delay_ms = 150;
    QElapsedTimer clock;
    clock.start();
    LongJob *job = LongJob::start(
        &window, &window, options, [](JobControl &control) { return spinUntilCanceled(control); },
        [&](JobOutcome<int> result) { outcome = std::move(result); });
    QSignalSpy progress(job, &LongJob::progressChanged);
    QVERIFY(!window.findChild<QProgressDialog *>(LongJob::dialog_name));
    QTRY_VERIFY(job->progressDialog());
    QVERIFY(clock.elapsed() >= 150);
    QProgressDialog *dialog = job->progressDialog();
    QCOMPARE(dialog->parentWidget(), &window);
    QVERIFY(dialog->isVisible());
    QCOMPARE(dialog->windowModality(), Qt::WindowModal);
    QCOMPARE(dialog->labelText(), QStringLiteral("Working"));
    QTRY_VERIFY(!progress.isEmpty());
    QTRY_VERIFY(dialog->value() > 0);

    const QPointer<QProgressDialog> guard(dialog);
    dialog->findChild<QPushButton *>()->click();
    QTRY_VERIFY(outcome.has_value());
    QVERIFY(outcome->canceled);
    QVERIFY(!outcome->ok());
    QVERIFY(guard.isNull());
}

void TestLongJob::silentWorkShowsABusyBar()
{
    // Work that never says how far it is (an exact solve of a million points) shows a busy bar,
    // not a bar stuck at 0 % until it is done.
    QWidget window;
    window.show();
    JobOptions options;
    options.delay_ms = 0;
    std::atomic<bool> release = false;
    bool delivered = false;
    LongJob *job = LongJob::start(
        &window, &window, options,
        [&release](JobControl &control) {
            while (!release.load() && !control.isCanceled()) // a failed check cancels it
                QThread::msleep(1);
            return 1;
        },
        [&delivered](JobOutcome<int>) { delivered = true; });
    QTRY_VERIFY(job->progressDialog());
    QTest::qWait(50); // the promise's first progress value has arrived
    QProgressDialog *dialog = job->progressDialog();
    QCOMPARE(dialog->minimum(), 0);
    QCOMPARE(dialog->maximum(), 0);
    release = true;
    QTRY_VERIFY(delivered);
}

void TestLongJob::cancelWhileDeliveringComesTooLate_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("the dialog's button") << QStringLiteral("button");
    QTest::newRow("closing the dialog") << QStringLiteral("close");
    QTest::newRow("the caller") << QStringLiteral("cancel");
}

void TestLongJob::cancelWhileDeliveringComesTooLate()
{
    // The dialog is still up while `done` runs: a Cancel then must not turn the value `done` was
    // given into a cancelled job, nor say "Cancelling…" over a result.
    QFETCH(QString, how);
    QWidget window;
    window.show();
    JobOptions options;
    options.delay_ms = 0;
    std::atomic<bool> release = false;
    int calls = 0;
    std::optional<JobOutcome<int>> outcome;
    bool canceledInDone = false;
    QString labelInDone;
    QPointer<LongJob> job;
    job = LongJob::start(
        &window, &window, options,
        [&release](JobControl &control) {
            while (!release.load() && !control.isCanceled()) // a failed check cancels it
                QThread::msleep(1);
            return 7;
        },
        [&](JobOutcome<int> result) {
            ++calls;
            outcome = std::move(result);
            QProgressDialog *dialog = job->progressDialog();
            QVERIFY(dialog);
            if (how == QLatin1String("button"))
                dialog->findChild<QPushButton *>()->click();
            else if (how == QLatin1String("close"))
                dialog->close();
            else
                job->cancel();
            canceledInDone = job->isCanceled();
            labelInDone = dialog->labelText();
        });
    QTRY_VERIFY(job->progressDialog());
    release = true;
    QTRY_VERIFY(outcome.has_value());
    QTRY_VERIFY(job.isNull());
    QCOMPARE(calls, 1);
    QVERIFY(outcome->ok());
    QCOMPARE(*outcome->value, 7);
    QVERIFY(!canceledInDone);
    QVERIFY2(!labelInDone.startsWith(QStringLiteral("Cancel")), qPrintable(labelInDone));
}

void TestLongJob::destroyedOwnerStopsTheWork()
{
    std::atomic<bool> started = false;
    bool delivered = false;
    auto *owner = new QObject;
    LongJob::start(
        owner, nullptr, {}, [&started](JobControl &control) { return spinUntilCanceled(control, &started); },
        [&delivered](JobOutcome<int>) { delivered = true; });
    QTRY_VERIFY(started.load());
    QElapsedTimer clock;
    clock.start();
    delete owner; // cancels and waits for the work, which owns nothing of the owner
    QVERIFY(clock.elapsed() < 5000);
    QCoreApplication::processEvents();
    QVERIFY(!delivered);
}

QTEST_MAIN(TestLongJob)
#include "tst_longjob.moc"
