// The application object's last line of defence: an exception thrown by an event handler on
// the GUI thread (a bad_alloc above all) ends the event, not the program, and the user is told.
#include "application.h"

#include <QMessageBox>
#include <QPushButton>
#include <QPointer>
#include <QSignalSpy>
#include <QTest>
#include <QWidget>

#include <new>
#include <stdexcept>

namespace {

// Throws from its event handler, as a table asked for a billion cells would.
class ThrowingWidget : public QWidget {
public:
    int kind = 0;
    int handled = 0;

protected:
    bool event(QEvent *event) override
    {
        if (event->type() != QEvent::User)
            return QWidget::event(event);
        if (kind == 0)
            throw std::bad_alloc();
        if (kind == 1)
            throw std::runtime_error("table too large");
        ++handled;
        return true;
    }
};

} // namespace

class TestApplication : public QObject {
    Q_OBJECT
private slots:
    void exceptionsEndTheEventNotTheProgram_data();
    void exceptionsEndTheEventNotTheProgram();
};

void TestApplication::exceptionsEndTheEventNotTheProgram_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("message");
    QTest::newRow("allocation failure") << 0 << tamsel::app::Application::failureText(true, QString());
    QTest::newRow("other exception") << 1
                                     << tamsel::app::Application::failureText(false, QStringLiteral("table too large"));
}

void TestApplication::exceptionsEndTheEventNotTheProgram()
{
    QFETCH(int, kind);
    QFETCH(QString, message);
    auto *app = qobject_cast<tamsel::app::Application *>(qApp);
    QVERIFY(app);
    QSignalSpy caught(app, &tamsel::app::Application::exceptionCaught);

    ThrowingWidget window;
    window.kind = kind;
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    window.activateWindow();
    QEvent posted(QEvent::User);
    QVERIFY(!QCoreApplication::sendEvent(&window, &posted));
    QCOMPARE(caught.count(), 1);
    QCOMPARE(caught.at(0).at(0).toString(), message);
    // Events posted through the event loop are guarded the same way.
    QCoreApplication::postEvent(&window, new QEvent(QEvent::User));
    QTRY_COMPARE(caught.count(), 2);

    // One box for both, shown once the event loop runs again, and the window still works.
    QTRY_VERIFY(window.findChild<QMessageBox *>(QStringLiteral("failureBox")));
    QCOMPARE(window.findChildren<QMessageBox *>().size(), 1);
    auto *box = window.findChild<QMessageBox *>(QStringLiteral("failureBox"));
    QCOMPARE(box->text(), message);
    const QPointer<QMessageBox> guard(box);
    box->button(QMessageBox::Ok)->click();
    QTRY_VERIFY(guard.isNull());
    window.kind = 2;
    QEvent fine(QEvent::User);
    QVERIFY(QCoreApplication::sendEvent(&window, &fine));
    QCOMPARE(window.handled, 1);
}

int main(int argc, char **argv)
{
    tamsel::app::Application app(argc, argv);
    TestApplication test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_application.moc"
