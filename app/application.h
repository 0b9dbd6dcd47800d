#pragma once

#include <QApplication>
#include <QPointer>
#include <QString>

class QMessageBox;

namespace tamsel::app {

// tamsel's application object: QApplication with a last line of defence against exceptions.
//
// Long work runs on LongJob, which catches what its work throws; the table, the panels and Qt
// itself run on the GUI thread and may still throw, above all std::bad_alloc when a huge table
// meets a full memory. An exception that left an event handler would end the program (Qt cannot
// carry it through its event loop) and lose the user's table. notify() catches it instead: the
// event counts as not handled, the user is told that the last action did not complete, and the
// window goes on.
class Application : public QApplication {
    Q_OBJECT
public:
    Application(int &argc, char **argv);

    bool notify(QObject *receiver, QEvent *event) override;

    // The message shown for an exception that notify() caught.
    static QString failureText(bool outOfMemory, const QString &detail);

signals:
    // An event handler threw; `message` is what the user is shown.
    void exceptionCaught(const QString &message);

private:
    void report(bool outOfMemory, const QString &detail);
    void showReport();

    QString m_pending_report;
    QPointer<QMessageBox> m_box;
};

} // namespace tamsel::app
