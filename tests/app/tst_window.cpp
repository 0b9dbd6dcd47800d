// The application window: how it renders, the slots behind its header buttons, its input table,
// the icon theme it falls back on outside a desktop session, and its desktop habits (closing with
// unsaved changes, file shortcuts, dropped files, what it remembers between runs).
#include "imagecheck.h"
#include "apptheme.h"
#include "screenshot.h"
#include "appsettings.h"
#include "datapanel.h"
#include "widget.h"

#include <smartgrid/clevertablewidget.h>

#include <tamsel/smartcell/clevertablewidgetitem.h>
#include <tamsel/version.h>

#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QMenu>
#include <QMimeData>
#include <QSignalSpy>
#include <QToolButton>
#include <QUndoStack>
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
    void keysEditTheSelectedCell_data();
    void keysEditTheSelectedCell();
    void chooseIconTheme_data();
    void chooseIconTheme();
    void iconThemeFoundOffscreen();
    void closingAsksAboutUnsavedChanges_data();
    void closingAsksAboutUnsavedChanges();
    void fileShortcuts();
    void droppedFileLoads();
    void remembersBetweenRuns();
    void titleNamesTheFile();
    void undoingALoadGivesBackTheFileBefore();
    void menuButtonsLeaveRoomForTheirArrow_data();
    void menuButtonsLeaveRoomForTheirArrow();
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

// As in a spreadsheet: typing on a selected cell replaces its text, F2 edits the text it holds
// (a formula as typed, not its result), Escape leaves it as it was. The form's example cells
// take formulas like any other.
void TestWindow::keysEditTheSelectedCell_data()
{
    QTest::addColumn<QString>("before"); // raw text given to cell (1, 1), or none: the form's 0.3; A2 holds 4
    QTest::addColumn<QList<int>>("keys"); // typed on the selected cell; plain characters as such
    QTest::addColumn<QString>("after"); // raw text then
    QTest::addColumn<QString>("shown");

    const QList<int> f2End{Qt::Key_F2, Qt::Key_End};
    QTest::newRow("typing replaces a number")
        << QString() << QList<int>{'7', '5', Qt::Key_Return} << QStringLiteral("75") << QStringLiteral("75");
    QTest::newRow("a formula typed on an example cell")
        << QString() << QList<int>{'=', 'A', '2', '*', '2', Qt::Key_Return} << QStringLiteral("=A2*2")
        << QStringLiteral("8.0");
    QTest::newRow("typing replaces a formula") << QStringLiteral("=A2*2") << QList<int>{'=', 'A', '2', Qt::Key_Return}
                                               << QStringLiteral("=A2") << QStringLiteral("4.0");
    QTest::newRow("F2 edits a number") << QString() << (f2End + QList<int>{'5', Qt::Key_Return})
                                       << QStringLiteral("0.35") << QStringLiteral("0.35");
    QTest::newRow("F2 edits the formula, not its result")
        << QStringLiteral("=A2*2") << (f2End + QList<int>{'+', '1', Qt::Key_Return}) << QStringLiteral("=A2*2+1")
        << QStringLiteral("9.0");
    QTest::newRow("Escape keeps the cell") << QStringLiteral("=A2*2") << QList<int>{'7', Qt::Key_Escape}
                                           << QStringLiteral("=A2*2") << QStringLiteral("8.0");
}

void TestWindow::keysEditTheSelectedCell()
{
    QFETCH(QString, before);
    QFETCH(QList<int>, keys);
    QFETCH(QString, after);
    QFETCH(QString, shown);
    Widget window;
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    auto *table = child<CleverTableWidget>(window, "inputTable");
    if (!before.isEmpty())
        QVERIFY(table->setCellText(1, 1, before));
    window.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    table->setFocus();
    table->setCurrentCell(1, 1);

    for (const int key : keys) {
        // Once an editor is open the keys go to it, as the focus does.
        QWidget *target = QApplication::focusWidget() ? QApplication::focusWidget() : table;
        if (key < 0x80)
            QTest::keyClick(target, char(key));
        else
            QTest::keyClick(target, Qt::Key(key));
    }
    QTRY_COMPARE(QApplication::focusWidget(), table); // the editor closed
    QCOMPARE(table->cellRawText(1, 1), after);
    QCOMPARE(table->item(1, 1)->text(), shown);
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

namespace {

QString writeFile(const QTemporaryDir &dir, const char *name, const QByteArray &text)
{
    const QString path = dir.filePath(QLatin1String(name));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(text) != text.size())
        return QString();
    return path;
}

QByteArray contents(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Accepts the window's open file dialog with `path`, as a user picking the file would.
bool pickFile(QWidget &window, const char *dialogName, const QString &path)
{
    // A dialog closed before goes on the next turn of the event loop: take the open one.
    QFileDialog *dialog = nullptr;
    for (QFileDialog *candidate : window.findChildren<QFileDialog *>(QLatin1String(dialogName)))
        if (candidate->isVisible())
            dialog = candidate;
    if (!dialog)
        return false;
    dialog->selectFile(path);
    QMetaObject::invokeMethod(dialog, "accept");
    return true;
}

} // namespace

void TestWindow::closingAsksAboutUnsavedChanges_data()
{
    QTest::addColumn<bool>("edited");
    QTest::addColumn<int>("answer"); // the button of the question, when it is asked
    QTest::addColumn<bool>("closed");
    QTest::addColumn<bool>("saved"); // the file holds the edit

    QTest::newRow("nothing changed: no question") << false << 0 << true << false;
    QTest::newRow("discard") << true << int(QMessageBox::Discard) << true << false;
    QTest::newRow("cancel") << true << int(QMessageBox::Cancel) << false << false;
    QTest::newRow("save into the loaded file") << true << int(QMessageBox::Save) << true << true;
}

void TestWindow::closingAsksAboutUnsavedChanges()
{
    QFETCH(bool, edited);
    QFETCH(int, answer);
    QFETCH(bool, closed);
    QFETCH(bool, saved);
    QTemporaryDir dir;
    const QString path = writeFile(dir, "data.csv", "1,2\n3,4\n");
    Widget window;
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    auto *data = window.findChild<DataPanel *>();
    QCOMPARE(data->loadFile(path), std::nullopt);
    QVERIFY(!data->isModified());
    if (edited)
        child<CleverTableWidget>(window, "inputTable")->setCellText(0, 0, QStringLiteral("=2*5"));
    QCOMPARE(data->isModified(), edited);

    window.close();
    auto *box = window.findChild<QMessageBox *>(QStringLiteral("unsavedBox"));
    QCOMPARE(box != nullptr, edited);
    if (box) {
        QVERIFY(window.isVisible());
        QVERIFY(box->isVisible());
        QCOMPARE(box->windowModality(), Qt::WindowModal);
        box->button(QMessageBox::StandardButton(answer))->click();
    }
    QTRY_COMPARE(window.isVisible(), !closed);
    QCOMPARE(contents(path).startsWith("=2*5"), saved);
    QCOMPARE(data->isModified(), edited && !saved);
}

// Ctrl+O and Ctrl+Shift+S open the file dialogs; Ctrl+S writes the current file at once, or
// asks for one when the table came from no file.
void TestWindow::fileShortcuts()
{
    QTemporaryDir dir;
    const QString path = writeFile(dir, "data.tsv", "1\t2\n3\t4\n");
    Widget window;
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    window.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&window));

    QTest::keyClick(&window, Qt::Key_S, Qt::ControlModifier);
    auto *saveDialog = child<QFileDialog>(window, "saveDialog");
    QVERIFY(saveDialog && saveDialog->isVisible());
    saveDialog->reject();

    QTest::keyClick(&window, Qt::Key_O, Qt::ControlModifier);
    QVERIFY(pickFile(window, "loadDialog", path));
    auto *data = window.findChild<DataPanel *>();
    QTRY_COMPARE(data->currentFile(), path);
    window.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&window));

    child<CleverTableWidget>(window, "inputTable")->setCellText(1, 1, QStringLiteral("=A2*2"));
    QTest::keyClick(&window, Qt::Key_S, Qt::ControlModifier);
    QCOMPARE(contents(path), QByteArray("1\t2\n3\t=A2*2\n")); // in place, with its own separator
    QVERIFY(!data->isModified());
    QTRY_VERIFY(!child<QFileDialog>(window, "saveDialog"));

    QTest::keyClick(&window, Qt::Key_S, Qt::ControlModifier | Qt::ShiftModifier);
    QVERIFY(pickFile(window, "saveDialog", dir.filePath(QStringLiteral("copy.csv"))));
    QTRY_COMPARE(data->currentFile(), dir.filePath(QStringLiteral("copy.csv")));
    QCOMPARE(contents(data->currentFile()), QByteArray("1,2\n3,=A2*2\n"));
}

void TestWindow::droppedFileLoads()
{
    QTemporaryDir dir;
    const QString path = writeFile(dir, "dropped.csv", "x,y\n1,2\n3,4\n5,6\n");
    Widget window;
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));

    QMimeData twoFiles;
    twoFiles.setUrls({QUrl::fromLocalFile(path), QUrl::fromLocalFile(path)});
    QMimeData folder;
    folder.setUrls({QUrl::fromLocalFile(dir.path())});
    QMimeData text;
    text.setText(path);
    for (const QMimeData *refused : {&twoFiles, &folder, &text}) {
        QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, refused, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(&window, &enter);
        QVERIFY(!enter.isAccepted());
    }

    QMimeData file;
    file.setUrls({QUrl::fromLocalFile(path)});
    QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &file, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&window, &enter);
    QVERIFY(enter.isAccepted());
    QDropEvent drop(QPointF(10, 10), Qt::CopyAction, &file, Qt::LeftButton, Qt::NoModifier);
    QSignalSpy finished(window.findChild<DataPanel *>(), &DataPanel::loadFinished);
    QCoreApplication::sendEvent(&window, &drop);
    QVERIFY(finished.wait(10000));
    QCOMPARE(child<CleverTableWidget>(window, "inputTable")->rowCount(), 3);
    QCOMPARE(window.findChild<DataPanel *>()->header(), (QStringList{QStringLiteral("x"), QStringLiteral("y")}));
}

// Size, last folder and recent files survive a restart, kept in the settings the window is given
// (never the user's own in a test).
void TestWindow::remembersBetweenRuns()
{
    QTemporaryDir dir;
    const QString first = writeFile(dir, "first.csv", "1,2\n");
    const QString second = writeFile(dir, "second.csv", "3,4\n");
    const QString settingsFile = dir.filePath(QStringLiteral("settings.ini"));
    {
        const auto settings = tamsel::app::AppSettings::atFile(settingsFile);
        Widget window;
        window.useSettings(settings.get());
        window.resize(731, 517); // within the offscreen screen, which restoreGeometry fits windows into
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        auto *data = window.findChild<DataPanel *>();
        QSignalSpy finished(data, &DataPanel::loadFinished);
        for (const QString &path : {first, second, first}) {
            child<QToolButton>(window, "loadBtn")->click();
            QVERIFY(pickFile(window, "loadDialog", path));
            QVERIFY(finished.wait(10000));
        }
        window.close();
    }
    const auto settings = tamsel::app::AppSettings::atFile(settingsFile);
    QCOMPARE(settings->recentFiles(), (QStringList{first, second}));
    QCOMPARE(settings->lastFolder(), QFileInfo(first).absolutePath());
    Widget window;
    window.useSettings(settings.get());
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QCOMPARE(window.size(), QSize(731, 517));

    // The recent files' menu loads them; a file gone since is said and dropped from the list.
    auto *recent = child<QToolButton>(window, "recentBtn");
    QVERIFY(recent->isEnabled());
    const QList<QAction *> actions = recent->menu()->actions();
    QCOMPARE(actions.at(0)->data().toString(), first);
    QCOMPARE(actions.at(1)->data().toString(), second);
    auto *data = window.findChild<DataPanel *>();
    QSignalSpy finished(data, &DataPanel::loadFinished);
    actions.at(1)->trigger();
    QVERIFY(finished.wait(10000));
    QCOMPARE(data->currentFile(), second);
    QCOMPARE(settings->recentFiles().first(), second);

    QVERIFY(QFile::remove(first));
    recent->menu()->actions().at(1)->trigger();
    QTRY_VERIFY(window.findChild<QMessageBox *>(QStringLiteral("dataError")));
    QVERIFY(window.findChild<QMessageBox *>(QStringLiteral("dataError"))->text().contains(QLatin1String("first.csv")));
    QCOMPARE(settings->recentFiles(), QStringList{second});
    QCOMPARE(data->currentFile(), second);

    // A file dialog starts in the folder of the current file.
    child<QToolButton>(window, "loadBtn")->click();
    auto *dialog = child<QFileDialog>(window, "loadDialog");
    QVERIFY(dialog);
    QCOMPARE(QFileInfo(dialog->directory().absolutePath()), QFileInfo(dir.path()));
    dialog->reject();
}

void TestWindow::titleNamesTheFile()
{
    QTemporaryDir dir;
    const QString path = writeFile(dir, "pressure.csv", "1,2\n");
    Widget window;
    QCOMPARE(window.windowTitle(), QStringLiteral("tamsel — curve fitting[*]"));
    QVERIFY(!window.isWindowModified());
    auto *data = window.findChild<DataPanel *>();
    QCOMPARE(data->loadFile(path), std::nullopt);
    QCOMPARE(window.windowTitle(), QStringLiteral("pressure.csv[*] — tamsel"));
    QVERIFY(!window.isWindowModified());
    child<CleverTableWidget>(window, "inputTable")->setCellText(0, 0, QStringLiteral("5"));
    QVERIFY(window.isWindowModified());
    child<CleverTableWidget>(window, "inputTable")->undoStack()->undo();
    QVERIFY(!window.isWindowModified());
}

// The file a table belongs to is part of the load's undo step: after undoing a load, Ctrl+S
// must not write the table of before over the file that was loaded.
void TestWindow::undoingALoadGivesBackTheFileBefore()
{
    QTemporaryDir dir;
    const QString before = writeFile(dir, "before.tsv", "u\tv\n1\t2\n");
    const QString loaded = writeFile(dir, "data.csv", "x,y\n10,20\n30,40\n");
    Widget window;
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    window.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    auto *data = window.findChild<DataPanel *>();
    auto *table = child<CleverTableWidget>(window, "inputTable");
    auto *xBox = child<QComboBox>(window, "xDataBox");
    auto *status = child<QLabel>(window, "dataStatus");
    const QString untitled = window.windowTitle();

    // From the example table: undoing the load leaves no file, and Ctrl+S asks for one.
    QCOMPARE(data->loadFile(loaded), std::nullopt);
    const QString loadedStatus = status->text();
    table->undoStack()->undo();
    QCOMPARE(table->cellRawText(0, 0), QStringLiteral("2"));
    QCOMPARE(data->currentFile(), QString());
    QCOMPARE(window.windowTitle(), untitled);
    QCOMPARE(status->text(), QString());
    QTRY_COMPARE(xBox->itemText(0), QStringLiteral("1"));
    QTest::keyClick(&window, Qt::Key_S, Qt::ControlModifier);
    QCOMPARE(contents(loaded), QByteArray("x,y\n10,20\n30,40\n"));
    auto *saveDialog = child<QFileDialog>(window, "saveDialog");
    QVERIFY(saveDialog && saveDialog->isVisible());
    saveDialog->reject();
    QTRY_VERIFY(!child<QFileDialog>(window, "saveDialog"));

    // Redoing it brings the file back.
    table->undoStack()->redo();
    QCOMPARE(data->currentFile(), loaded);
    QCOMPARE(window.windowTitle(), QStringLiteral("data.csv[*] — tamsel"));
    QVERIFY(!window.isWindowModified());
    QCOMPARE(status->text(), loadedStatus);
    QTRY_COMPARE(xBox->itemText(0), QStringLiteral("1 · x"));

    // From another file, loaded as the load button does (on a worker): undoing gives that file
    // back with its separator.
    table->undoStack()->undo();
    QCOMPARE(data->loadFile(before), std::nullopt);
    const QString beforeStatus = status->text();
    QSignalSpy finished(data, &DataPanel::loadFinished);
    data->openFile(loaded);
    QVERIFY(finished.wait(10000));
    QCOMPARE(finished.first().first().toString(), QString());
    QCOMPARE(data->currentFile(), loaded);
    table->undoStack()->undo();
    QCOMPARE(data->currentFile(), before);
    QCOMPARE(status->text(), beforeStatus);
    QTRY_COMPARE(xBox->itemText(0), QStringLiteral("1 · u"));
    window.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    QTest::keyClick(&window, Qt::Key_S, Qt::ControlModifier);
    QCOMPARE(contents(before), QByteArray("u\tv\n1\t2\n"));
    QCOMPARE(contents(loaded), QByteArray("x,y\n10,20\n30,40\n"));
    QVERIFY(!data->isModified());
}

void TestWindow::menuButtonsLeaveRoomForTheirArrow_data()
{
    QTest::addColumn<QString>("name");
    for (const char *name : {"recentBtn", "modelLibraryBtn", "copyResultBtn", "exportReportBtn"})
        QTest::newRow(name) << QString::fromLatin1(name);
}

void TestWindow::menuButtonsLeaveRoomForTheirArrow()
{
    // A button whose face opens a menu has its arrow drawn inside it: laid out only as wide as
    // its text, the arrow covered the last letter ("Recen⌄").
    QFETCH(QString, name);
    Widget window;
    window.resize(800, 600);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    auto *button = window.findChild<QToolButton *>(name);
    QVERIFY(button);
    QToolButton plain;
    plain.setFont(button->font());
    plain.setText(button->text());
    plain.setIcon(button->icon());
    plain.setToolButtonStyle(button->toolButtonStyle());
    plain.setPopupMode(button->popupMode());
    plain.setMenu(button->menu());
    const int arrow = button->style()->pixelMetric(QStyle::PM_MenuButtonIndicator, nullptr, button);
    QVERIFY(arrow > 0);
    QVERIFY2(
        button->width() >= plain.sizeHint().width() + arrow,
        qPrintable(QStringLiteral("%1 px for %2 + %3").arg(button->width()).arg(plain.sizeHint().width()).arg(arrow)));
}

QTEST_MAIN(TestWindow)
#include "tst_window.moc"
