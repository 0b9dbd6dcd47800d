// The application window: how it renders, the slots behind its header buttons, its input table
// and the icon theme it falls back on outside a desktop session.
#include "imagecheck.h"
#include "apptheme.h"
#include "screenshot.h"
#include "widget.h"

#include <tamsel/smartcell/clevertablewidgetitem.h>
#include <tamsel/version.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QIcon>
#include <QImage>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QSet>
#include <QStandardPaths>
#include <QStyle>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>

class TestWindow : public QObject {
    Q_OBJECT
private slots:
    void rendersLaidOut();
    void aboutButtonOpensAboutBox();
    void themeButtonFlipsThePalette();
    void inputTableTakesFormulas();
    void chooseIconTheme_data();
    void chooseIconTheme();
    void iconThemeFoundOffscreen();
};

namespace {

template <typename T>
T *child(QWidget &window, const char *name)
{
    return window.findChild<T *>(QLatin1String(name));
}

} // namespace

void TestWindow::rendersLaidOut()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString file = dir.filePath(QStringLiteral("window.png"));

    Widget window;
    QCOMPARE(tamsel::app::saveScreenshot(window, file), std::nullopt);
    const QImage image(file);
    QVERIFY(!image.isNull());
    QCOMPARE(image.size() / image.devicePixelRatio(), QSize(800, 600));
    QVERIFY2(distinctColours(image) > 20, "the window rendered (nearly) uniform");

    const auto *tabs = child<QTabWidget>(window, "tabWidget");
    QVERIFY(tabs);
    QCOMPARE(tabs->count(), 3);
    // Laid out: the tab widget fills the window below the header row rather than sitting at 0,0
    // in its size hint.
    QVERIFY(tabs->geometry().top() > 0);
    QVERIFY(tabs->width() > 700);
    QVERIFY(tabs->height() > 450);
}

void TestWindow::aboutButtonOpensAboutBox()
{
    Widget window;
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    auto *aboutBtn = child<QPushButton>(window, "aboutBtn");
    QVERIFY(aboutBtn);

    QTest::mouseClick(aboutBtn, Qt::LeftButton);
    auto *box = window.findChild<QMessageBox *>(QStringLiteral("aboutBox"));
    QVERIFY(box);
    QVERIFY(box->isVisible());
    const QString text = box->text();
    QVERIFY(text.contains(QLatin1String("tamsel")));
    QVERIFY(text.contains(QStringLiteral(TAMSEL_VERSION)));
    QVERIFY(text.contains(QString::fromLatin1(qVersion())));
    QVERIFY(text.contains(QLatin1String("MIT licence")));

    // A second click while the box is open does not stack another one.
    aboutBtn->click();
    QCOMPARE(window.findChildren<QMessageBox *>().size(), 1);

    const QPointer<QMessageBox> guard(box);
    box->button(QMessageBox::Ok)->click();
    QTRY_VERIFY(guard.isNull());

    aboutBtn->click();
    QTRY_VERIFY(window.findChild<QMessageBox *>(QStringLiteral("aboutBox")));
    window.findChild<QMessageBox *>(QStringLiteral("aboutBox"))->close();
}

void TestWindow::themeButtonFlipsThePalette()
{
    Widget window;
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    auto *themeBtn = child<QPushButton>(window, "themeBtn");
    QVERIFY(themeBtn);
    const bool darkAtStart = tamsel::app::isDark(QApplication::palette());

    themeBtn->click();
    QCOMPARE(tamsel::app::isDark(QApplication::palette()), !darkAtStart);
    QTRY_COMPARE(tamsel::app::isDark(window.palette()), !darkAtStart);
    QCOMPARE(QApplication::style()->name().toLower(), QStringLiteral("fusion"));
    // Text stays readable: it is on the other side of the lightness scale from the window.
    const QPalette palette = QApplication::palette();
    QCOMPARE(palette.color(QPalette::WindowText).lightness() > 128, !darkAtStart);
    QCOMPARE(palette.color(QPalette::Text).lightness() > 128, palette.color(QPalette::Base).lightness() < 128);

    themeBtn->click();
    QCOMPARE(tamsel::app::isDark(QApplication::palette()), darkAtStart);
    QTRY_COMPARE(tamsel::app::isDark(window.palette()), darkAtStart);
}

// The form's input table is a formula table: a formula typed into a new row shows its result.
void TestWindow::inputTableTakesFormulas()
{
    Widget window;
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    auto *table = child<CleverTableWidget>(window, "inputTable");
    QVERIFY(table);
    QVERIFY(table->item(0, 0));
    const QString a1 = table->item(0, 0)->text();

    const int row = table->rowCount();
    table->setRowCount(row + 1);
    const QModelIndex index = table->model()->index(row, 0);
    table->setCurrentIndex(index);
    table->edit(index);
    auto *editor = qobject_cast<QLineEdit *>(table->indexWidget(index));
    QVERIFY(editor);
    QTest::keyClicks(editor, QStringLiteral("=A1*2"));
    QTest::keyClick(editor, Qt::Key_Return);
    QTRY_VERIFY(table->formulaItem(row, 0));

    CleverTableWidgetItem *cell = table->formulaItem(row, 0);
    QVERIFY(cell->value);
    QCOMPARE(*cell->value, a1.toDouble() * 2);
    QCOMPARE(table->item(row, 0)->data(Qt::DisplayRole).toString(), cell->text());
}

void TestWindow::chooseIconTheme_data()
{
    QTest::addColumn<QStringList>("folders"); // theme folders; a trailing '-' means no index.theme
    QTest::addColumn<QString>("chosen"); // empty: none

    QTest::newRow("nothing installed") << QStringList() << QString();
    QTest::newRow("Adwaita preferred") << QStringList{QStringLiteral("Aardvark"), QStringLiteral("Adwaita"),
                                                      QStringLiteral("hicolor")}
                                       << QStringLiteral("Adwaita");
    QTest::newRow("another full theme") << QStringList{QStringLiteral("hicolor"), QStringLiteral("default"),
                                                       QStringLiteral("Zeta")}
                                        << QStringLiteral("Zeta");
    QTest::newRow("hicolor as a last resort")
        << QStringList{QStringLiteral("hicolor"), QStringLiteral("locolor")} << QStringLiteral("hicolor");
    QTest::newRow("folder without index.theme")
        << QStringList{QStringLiteral("Adwaita-"), QStringLiteral("cursors-")} << QString();
}

void TestWindow::chooseIconTheme()
{
    QFETCH(QStringList, folders);
    QFETCH(QString, chosen);
    QTemporaryDir root;
    QVERIFY(root.isValid());
    const QDir dir(root.path());
    for (QString folder : folders) {
        const bool isTheme = !folder.endsWith(u'-');
        if (!isTheme)
            folder.chop(1);
        QVERIFY(dir.mkpath(folder));
        if (isTheme) {
            QFile index(dir.filePath(folder + QStringLiteral("/index.theme")));
            QVERIFY(index.open(QIODevice::WriteOnly));
        }
    }
    // A missing search folder is skipped, not fatal.
    const QStringList searchPaths{dir.filePath(QStringLiteral("absent")), root.path()};
    QCOMPARE(tamsel::app::chooseIconTheme(searchPaths).value_or(QString()), chosen);
}

void TestWindow::iconThemeFoundOffscreen()
{
    const QStringList systemIcons = QStandardPaths::locateAll(QStandardPaths::GenericDataLocation,
                                                              QStringLiteral("icons"), QStandardPaths::LocateDirectory);
    if (!tamsel::app::chooseIconTheme(systemIcons))
        QSKIP("no icon theme is installed on this machine");

    tamsel::app::ensureIconTheme();
    QVERIFY(!QIcon::themeName().isEmpty());
    // Tool buttons of the form use icons every full theme has.
    QVERIFY(!QIcon::fromTheme(QStringLiteral("folder-open")).isNull());
    QVERIFY(!QIcon::fromTheme(QStringLiteral("edit-copy")).isNull());
}

QTEST_MAIN(TestWindow)
#include "tst_window.moc"
