#include "longjob.h"

#include <QCoreApplication>
#include <QProgressDialog>
#include <QPushButton>
#include <QTimer>
#include <QWidget>

namespace tamsel::app {

LongJob::LongJob(QObject *owner, QWidget *window, const JobOptions &options)
    : QObject(owner), m_window(window), m_options(options)
{
    m_delay = new QTimer(this);
    m_delay->setSingleShot(true);
    connect(m_delay, &QTimer::timeout, this, &LongJob::showDialog);
    m_delay->start(std::max(0, options.delay_ms));
}

LongJob::~LongJob()
{
    // The work owns its data, so it only has to be told to stop and be waited for; its outcome
    // then goes nowhere.
    if (m_watcher) {
        m_watcher->disconnect(this);
        m_watcher->cancel();
        m_watcher->waitForFinished();
    }
    delete m_dialog.data();
}

void LongJob::watch(QFutureWatcherBase *watcher)
{
    m_watcher = watcher;
    connect(watcher, &QFutureWatcherBase::progressValueChanged, this, [this](int value) {
        m_permille = value;
        // The promise starts at 0; a bar that stays at 0 % (a solve that cannot say how far it
        // is) looks stuck, so the busy bar stays until the work has done some of it.
        if (m_dialog && value > 0) {
            m_dialog->setMaximum(1000);
            m_dialog->setValue(value);
        }
        emit progressChanged(value);
    });
}

void LongJob::cancel()
{
    if (m_canceled || m_delivering)
        return;
    m_canceled = true;
    if (m_watcher)
        m_watcher->cancel();
    if (m_dialog) {
        m_dialog->setLabelText(QCoreApplication::translate("tamsel::app::LongJob", "Cancelling…"));
        if (auto *button = m_dialog->findChild<QPushButton *>())
            button->setEnabled(false);
    }
}

bool LongJob::isCanceled() const
{
    return m_canceled;
}

void LongJob::showDialog()
{
    if (m_dialog || !m_window)
        return;
    // A busy bar until the work says how far it is.
    const bool busy = m_permille <= 0;
    auto *dialog = new QProgressDialog(m_options.label, QCoreApplication::translate("tamsel::app::LongJob", "Cancel"),
                                       0, busy ? 0 : 1000, m_window);
    dialog->setObjectName(dialog_name);
    dialog->setWindowModality(m_options.modality);
    dialog->setAutoClose(false);
    dialog->setAutoReset(false);
    dialog->setMinimumDuration(0);
    if (!busy)
        dialog->setValue(m_permille);
    // QProgressDialog cancels itself (and hides) on Escape or the button; the job decides when
    // the dialog goes, so the signal only passes the request on.
    connect(dialog, &QProgressDialog::canceled, this, &LongJob::cancel);
    m_dialog = dialog;
    dialog->show();
}

void LongJob::showFinalStep(const QString &label)
{
    if (!m_dialog)
        return;
    m_dialog->setLabelText(label);
    m_dialog->setRange(0, 0);
    if (auto *button = m_dialog->findChild<QPushButton *>())
        button->setEnabled(false);
    m_dialog->repaint();
}

void LongJob::beginDelivery()
{
    m_delivering = true;
    m_delay->stop();
    if (m_dialog) {
        // The dialog's Cancel (its button, Escape, closing it) has nothing left to stop.
        disconnect(m_dialog, &QProgressDialog::canceled, this, &LongJob::cancel);
        if (auto *button = m_dialog->findChild<QPushButton *>())
            button->setEnabled(false);
    }
}

void LongJob::end()
{
    m_delay->stop();
    m_watcher = nullptr; // finished: nothing left to wait for
    delete m_dialog.data();
    deleteLater();
}

QString LongJob::outOfMemoryText()
{
    return QCoreApplication::translate("tamsel::app::LongJob", "there is not enough memory for this.");
}

QString LongJob::exceptionText(const char *what)
{
    const QString detail = what ? QString::fromUtf8(what) : QString();
    return detail.isEmpty()
        ? QCoreApplication::translate("tamsel::app::LongJob", "the work stopped with an error.")
        : QCoreApplication::translate("tamsel::app::LongJob", "the work stopped with an error: %1").arg(detail);
}

} // namespace tamsel::app
