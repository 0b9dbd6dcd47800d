#include "application.h"

#include <QMessageBox>
#include <QTimer>

#include <cstdio>
#include <new>

namespace tamsel::app {

Application::Application(int &argc, char **argv) : QApplication(argc, argv)
{}

bool Application::notify(QObject *receiver, QEvent *event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::bad_alloc &) {
        report(true, QString());
    } catch (const std::exception &error) {
        report(false, QString::fromUtf8(error.what()));
    } catch (...) {
        report(false, QString());
    }
    return false;
}

QString Application::failureText(bool outOfMemory, const QString &detail)
{
    if (outOfMemory)
        return tr("There was not enough memory to complete the last action. It was stopped; the window and its "
                  "data are still there. Closing other programs or working on a smaller table may help.");
    if (detail.isEmpty())
        return tr("The last action stopped with an unexpected error and did not complete.");
    return tr("The last action stopped with an unexpected error and did not complete: %1").arg(detail);
}

void Application::report(bool outOfMemory, const QString &detail)
{
    // Whatever allocates here may fail again while memory is short: the trace line is written
    // without Qt's text machinery, the message box waits for the next turn of the event loop,
    // when the failed action's memory has been given back.
    std::fputs(outOfMemory ? "tamsel: not enough memory for the last action; it was stopped\n"
                           : "tamsel: the last action stopped with an unexpected error\n",
               stderr);
    try {
        const bool waiting = !m_pending_report.isEmpty();
        m_pending_report = failureText(outOfMemory, detail);
        emit exceptionCaught(m_pending_report);
        if (!waiting)
            QTimer::singleShot(0, this, &Application::showReport);
    } catch (...) {
        // Nothing more can be done now; the trace line above has told what happened.
    }
}

void Application::showReport()
{
    const QString text = std::exchange(m_pending_report, QString());
    if (text.isEmpty())
        return;
    QWidget *window = activeWindow();
    if (m_box) {
        m_box->setText(text);
        m_box->raise();
        return;
    }
    m_box = new QMessageBox(QMessageBox::Critical, applicationName(), text, QMessageBox::Ok, window);
    m_box->setObjectName(QStringLiteral("failureBox"));
    m_box->setAttribute(Qt::WA_DeleteOnClose);
    if (window)
        m_box->setWindowModality(Qt::WindowModal);
    m_box->show();
}

} // namespace tamsel::app
