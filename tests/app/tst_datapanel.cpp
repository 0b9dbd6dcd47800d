// The data tab driven through the window's own widgets: loading and saving files, the column
// choosers and the formula bar.
#include "datapanel.h"
#include "widget.h"

#include <smartgrid/cellheaderview.h>
#include <smartgrid/clevertablewidget.h>
#include <tamsel/smartcell/clevertablewidgetitem.h>

#include <QComboBox>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QMessageBox>
#include <QMimeData>
#include <QProgressDialog>
#include <QSignalSpy>
#include <QStyleOptionComboBox>
#include <QTemporaryDir>
#include <QTest>
#include <QTextEdit>
#include <QToolButton>
#include <QToolTip>
#include <QUndoStack>

class TestDataPanel : public QObject {
    Q_OBJECT
private slots:
    void loadsThroughTheButton_data();
    void loadsThroughTheButton();
    void badFileLeavesTableAlone_data();
    void badFileLeavesTableAlone();
    void saveAndReloadKeepsFormulas_data();
    void saveAndReloadKeepsFormulas();
    void saveReportsFailure();
    void refreshListsColumns_data();
    void refreshListsColumns();
    void cellPosition_data();
    void cellPosition();
    void formulaBarShowsAndCommits();
    void barFollowsChangesOfTheCurrentCell_data();
    void barFollowsChangesOfTheCurrentCell();
    void expandedEditorTakesLineBreaks();
    void loadAndCommitAreUndoSteps();
    void loadsLargeFile();
    void cancelledLoadLeavesTheTable();
    void dataSetOfTheChosenColumns();
    void changesAreSignalledOncePerTurn();
    void choicesFollowColumns_data();
    void choicesFollowColumns();
    void widerFileAfterOneColumnFileGivesTwoColumns();
    void readersNoteShowsInTheStatus();
    void statusFollowsAddedColumns();
    void sigmaColumn();
    void undoOfALoadGivesBackItsHeader();
    void tallLoadOfAnotherWidthReshapesWhileShort();
    void headerWiderThanItsRows();
    void numbersStayOnOneLine();
    void choosersShowTheNames();
};

namespace {

QString fixture(const char *name)
{
    return QStringLiteral(TAMSEL_TEST_DATA "/") + QLatin1String(name);
}

template <typename T>
T *child(QObject &window, const char *name)
{
    return window.findChild<T *>(QLatin1String(name));
}

QStringList items(const QComboBox &box)
{
    QStringList texts;
    for (int i = 0; i < box.count(); ++i)
        texts.append(box.itemText(i));
    return texts;
}

QString rawText(const QTableWidget &table, int row, int column)
{
    const QTableWidgetItem *item = table.item(row, column);
    if (const auto *cell = dynamic_cast<const CleverTableWidgetItem *>(item))
        return cell->rawText();
    return item ? item->text() : QString();
}

QList<QStringList> rawGrid(const QTableWidget &table)
{
    QList<QStringList> grid;
    for (int row = 0; row < table.rowCount(); ++row) {
        QStringList line;
        for (int column = 0; column < table.columnCount(); ++column)
            line.append(rawText(table, row, column));
        grid.append(line);
    }
    return grid;
}

std::optional<double> value(const QTableWidget &table, int row, int column)
{
    if (const auto *cell = dynamic_cast<const CleverTableWidgetItem *>(table.item(row, column))) {
        if (cell->is_formula)
            return cell->value;
        bool ok = false;
        const double number = cell->text().toDouble(&ok);
        return ok ? std::optional(number) : std::nullopt;
    }
    return std::nullopt;
}

// Accepts the window's open file dialog with `path`, as a user picking the file would.
bool pickFile(QWidget &window, const char *dialogName, const QString &path)
{
    auto *dialog = child<QFileDialog>(window, dialogName);
    if (!dialog || !dialog->isVisible())
        return false;
    dialog->selectFile(path);
    QMetaObject::invokeMethod(dialog, "accept");
    return true;
}

// Writes `text` into a file `name` of `dir` and gives its path (empty when it cannot be written).
QString writtenFile(const QTemporaryDir &dir, const char *name, const QByteArray &text)
{
    const QString path = dir.filePath(QLatin1String(name));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(text) != text.size())
        return QString();
    return path;
}

struct Window {
    Widget widget;
    DataPanel *data = nullptr;
    CleverTableWidget *table = nullptr;
    Window()
    {
        widget.show();
        data = widget.findChild<DataPanel *>();
        table = child<CleverTableWidget>(widget, "inputTable");
    }
};

} // namespace

void TestDataPanel::loadsThroughTheButton_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QStringList>("header");
    QTest::addColumn<QStringList>("firstRow"); // raw texts
    QTest::addColumn<int>("rows");
    QTest::addColumn<QStringList>("columns"); // the choosers' items

    QTest::newRow("csv with header and formulas")
        << fixture("points.csv")
        << QStringList{QStringLiteral("flow"), QStringLiteral("pressure"), QStringLiteral("twice")}
        << QStringList{QStringLiteral("1"), QStringLiteral("0.5"), QStringLiteral("=A1*2")} << 6
        << QStringList{QStringLiteral("1 · flow"), QStringLiteral("2 · pressure"), QStringLiteral("3 · twice")};
    QTest::newRow("semicolons and decimal commas")
        << fixture("semicolon.csv") << QStringList() << QStringList{QStringLiteral("1.5"), QStringLiteral("0.25")} << 3
        << QStringList{QStringLiteral("1"), QStringLiteral("2")};
    QTest::newRow("tab separated with header")
        << fixture("points.tsv") << QStringList{QStringLiteral("x"), QStringLiteral("y")}
        << QStringList{QStringLiteral("0.5"), QStringLiteral("-1e-3")} << 2
        << QStringList{QStringLiteral("1 · x"), QStringLiteral("2 · y")};
}

void TestDataPanel::loadsThroughTheButton()
{
    QFETCH(QString, file);
    QFETCH(QStringList, header);
    QFETCH(QStringList, firstRow);
    QFETCH(int, rows);
    QFETCH(QStringList, columns);

    Window window;
    // Both columns still there after loading: the choice stays.
    child<QComboBox>(window.widget, "xDataBox")->setCurrentIndex(1);
    child<QComboBox>(window.widget, "yDataBox")->setCurrentIndex(0);
    child<QToolButton>(window.widget, "loadBtn")->click();
    QVERIFY(pickFile(window.widget, "loadDialog", file));
    QTRY_COMPARE(window.table->rowCount(), rows);

    QCOMPARE(window.table->columnCount(), firstRow.size());
    for (int column = 0; column < firstRow.size(); ++column)
        QCOMPARE(rawText(*window.table, 0, column), firstRow.at(column));
    QCOMPARE(window.data->header(), header);
    // The header keeps the letters that formulas use beside the file's names.
    auto *headerView = qobject_cast<CellHeaderView *>(window.table->horizontalHeader());
    QVERIFY(headerView);
    const QString firstHeader = headerView->sectionText(0);
    QCOMPARE(firstHeader, header.isEmpty() ? QStringLiteral("A") : QStringLiteral("A · ") + header.first());
    QVERIFY(!child<QMessageBox>(window.widget, "dataError"));
    const QString status = window.data->statusLabel()->text();
    QVERIFY2(status.contains(QStringLiteral("%1 rows, %2 columns").arg(rows).arg(firstRow.size())), qPrintable(status));

    const auto *x = child<QComboBox>(window.widget, "xDataBox");
    const auto *y = child<QComboBox>(window.widget, "yDataBox");
    QCOMPARE(items(*x), columns);
    QCOMPARE(items(*y), columns);
    QCOMPARE(x->currentText(), columns.at(1));
    QCOMPARE(y->currentText(), columns.at(0));
    QCOMPARE(window.data->columnChoice().x, 1);
    QCOMPARE(window.data->columnChoice().y, 0);
    if (firstRow.size() == 3) // formulas are evaluated once the cells they name are there
        QCOMPARE(value(*window.table, 5, 2), std::optional(12.0));
}

void TestDataPanel::badFileLeavesTableAlone_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("reason"); // part of the message

    QTest::newRow("unterminated quote") << fixture("unterminated.csv") << QStringLiteral("line 3");
    QTest::newRow("text after a quote") << fixture("textafterquote.csv") << QStringLiteral("line 2");
    QTest::newRow("empty file") << fixture("empty.csv") << QStringLiteral("no data rows");
    QTest::newRow("missing file") << fixture("no-such-file.csv") << QStringLiteral("no-such-file.csv");
}

void TestDataPanel::badFileLeavesTableAlone()
{
    QFETCH(QString, file);
    QFETCH(QString, reason);

    Window window;
    const QList<QStringList> before = rawGrid(*window.table);
    const auto error = window.data->loadFile(file);
    QVERIFY(error);
    QVERIFY2(error->contains(reason), qPrintable(*error));
    QCOMPARE(rawGrid(*window.table), before);

    // The same through the button: a message box that does not block the window.
    child<QToolButton>(window.widget, "loadBtn")->click();
    auto *dialog = child<QFileDialog>(window.widget, "loadDialog");
    QVERIFY(dialog);
    // The dialog only offers existing files; a vanished one is reported all the same.
    QMetaObject::invokeMethod(dialog, "fileSelected", Q_ARG(QString, file));
    QTRY_VERIFY(child<QMessageBox>(window.widget, "dataError"));
    auto *box = child<QMessageBox>(window.widget, "dataError");
    QVERIFY(box->isVisible());
    QVERIFY(box->text().contains(reason));
    QCOMPARE(box->windowModality(), Qt::WindowModal);
    QCOMPARE(rawGrid(*window.table), before);
}

void TestDataPanel::saveAndReloadKeepsFormulas_data()
{
    QTest::addColumn<QString>("source");
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("withText"); // a text cell with quotes and separators
    QTest::addColumn<double>("sum"); // the value of =B2+B3 after reloading

    // Headers are recognised as a first row of text over rows of numbers and formulas: a text
    // cell among the data would turn a header into data, a text cell in the first row of a file
    // without header would turn that row into one. So text goes into a later row of a file
    // without header.
    QTest::newRow("header, comma separated")
        << fixture("points.csv") << QStringLiteral("saved.csv") << false << 1.9 + 4.4;
    QTest::newRow("header, tab separated")
        << fixture("points.csv") << QStringLiteral("saved.tsv") << false << 1.9 + 4.4;
    QTest::newRow("text, comma separated")
        << fixture("semicolon.csv") << QStringLiteral("saved.csv") << true << 1.5 + 3.75;
    QTest::newRow("text, tab separated") << fixture("semicolon.csv") << QStringLiteral("saved.txt") << true
                                         << 1.5 + 3.75;
}

void TestDataPanel::saveAndReloadKeepsFormulas()
{
    QFETCH(QString, source);
    QFETCH(QString, name);
    QFETCH(bool, withText);
    QFETCH(double, sum);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(name);

    Window first;
    QCOMPARE(first.data->loadFile(source), std::nullopt);
    auto *edit = child<QTextEdit>(first.widget, "inputEdit");
    first.table->setCurrentCell(0, 1);
    edit->setPlainText(QStringLiteral("=B2+B3"));
    QTest::keyClick(edit, Qt::Key_Return);
    if (withText) {
        first.table->setCurrentCell(1, 0);
        edit->setPlainText(QStringLiteral("say \"a,b\"\tc;d"));
        QTest::keyClick(edit, Qt::Key_Return);
    }
    const QList<QStringList> saved = rawGrid(*first.table);

    child<QToolButton>(first.widget, "saveBtn")->click();
    QVERIFY(pickFile(first.widget, "saveDialog", path));
    QTRY_VERIFY(QFile::exists(path));

    Window second;
    QCOMPARE(second.data->loadFile(path), std::nullopt);
    QCOMPARE(rawGrid(*second.table), saved);
    QCOMPARE(second.data->header(), first.data->header());
    QCOMPARE(value(*second.table, 0, 1), std::optional(sum));
}

void TestDataPanel::saveReportsFailure()
{
    QTemporaryDir dir;
    Window window;
    const QString path = dir.filePath(QStringLiteral("no/such/folder/data.csv"));
    const auto error = window.data->saveFile(path);
    QVERIFY(error);
    QVERIFY2(error->contains(QLatin1String("data.csv")), qPrintable(*error));
    QVERIFY(!QFile::exists(path));
}

void TestDataPanel::refreshListsColumns_data()
{
    QTest::addColumn<int>("columns");
    QTest::addColumn<int>("chosenX"); // index chosen before the table changes
    QTest::addColumn<int>("chosenY");
    QTest::addColumn<int>("newColumns");
    QTest::addColumn<QString>("x"); // choices after the refresh
    QTest::addColumn<QString>("y");

    QTest::newRow("choices kept") << 4 << 2 << 3 << 5 << QStringLiteral("3") << QStringLiteral("4");
    QTest::newRow("vanished Y column") << 4 << 0 << 3 << 2 << QStringLiteral("1") << QStringLiteral("2");
    QTest::newRow("both vanished") << 6 << 4 << 5 << 3 << QStringLiteral("1") << QStringLiteral("2");
    QTest::newRow("single column") << 3 << 0 << 2 << 1 << QStringLiteral("1") << QStringLiteral("1");
}

void TestDataPanel::refreshListsColumns()
{
    QFETCH(int, columns);
    QFETCH(int, chosenX);
    QFETCH(int, chosenY);
    QFETCH(int, newColumns);
    QFETCH(QString, x);
    QFETCH(QString, y);

    Window window;
    auto *xBox = child<QComboBox>(window.widget, "xDataBox");
    auto *yBox = child<QComboBox>(window.widget, "yDataBox");
    auto *refresh = child<QToolButton>(window.widget, "refreshBtn");
    window.table->setColumnCount(columns);
    refresh->click();
    QCOMPARE(xBox->count(), columns);
    xBox->setCurrentIndex(chosenX);
    yBox->setCurrentIndex(chosenY);

    window.table->setColumnCount(newColumns);
    refresh->click();
    QStringList expected;
    for (int column = 1; column <= newColumns; ++column)
        expected.append(QString::number(column));
    QCOMPARE(items(*xBox), expected);
    QCOMPARE(items(*yBox), expected);
    QCOMPARE(xBox->currentText(), x);
    QCOMPARE(yBox->currentText(), y);
}

void TestDataPanel::cellPosition_data()
{
    QTest::addColumn<int>("row");
    QTest::addColumn<int>("column");
    QTest::addColumn<QString>("expected");

    QTest::newRow("first cell") << 0 << 0 << QStringLiteral("(A, 1)");
    QTest::newRow("last single letter") << 2 << 25 << QStringLiteral("(Z, 3)");
    QTest::newRow("first double letter") << 9 << 26 << QStringLiteral("(AA, 10)");
    QTest::newRow("last double letter") << 0 << 701 << QStringLiteral("(ZZ, 1)");
    QTest::newRow("first triple letter") << 99999 << 702 << QStringLiteral("(AAA, 100000)");
}

void TestDataPanel::cellPosition()
{
    QFETCH(int, row);
    QFETCH(int, column);
    QFETCH(QString, expected);
    QCOMPARE(DataPanel::cellPosition(row, column), expected);
}

void TestDataPanel::formulaBarShowsAndCommits()
{
    Window window;
    auto *label = child<QLabel>(window.widget, "inputLabel");
    auto *edit = child<QTextEdit>(window.widget, "inputEdit");

    // A plain example cell of the form: shown, then replaced by a formula over its neighbours.
    window.table->setCurrentCell(2, 0);
    QCOMPARE(label->text(), QStringLiteral("(A, 3)"));
    QCOMPARE(edit->toPlainText(), QStringLiteral("6"));
    edit->setFocus();
    edit->selectAll();
    QTest::keyClicks(edit, QStringLiteral("=A1+A2"));
    QTest::keyClick(edit, Qt::Key_Return);
    QCOMPARE(rawText(*window.table, 2, 0), QStringLiteral("=A1+A2"));
    QCOMPARE(value(*window.table, 2, 0), std::optional(6.0));
    QCOMPARE(edit->toPlainText(), QStringLiteral("=A1+A2")); // the raw text, not the result

    // An empty cell past the data is created by the commit.
    window.table->setRowCount(window.table->rowCount() + 1);
    window.table->setCurrentCell(5, 1);
    QCOMPARE(label->text(), QStringLiteral("(B, 6)"));
    QCOMPARE(edit->toPlainText(), QString());
    QTest::keyClicks(edit, QStringLiteral("=B1*10"));
    QTest::keyClick(edit, Qt::Key_Enter); // the keypad's Enter commits too
    QVERIFY(window.table->formulaItem(5, 1));
    QCOMPARE(value(*window.table, 5, 1), std::optional(1.0));

    // Moving away and back shows the cell's formula again; an edit in the table shows up.
    window.table->setCurrentCell(0, 0);
    QCOMPARE(edit->toPlainText(), QStringLiteral("2"));
    window.table->item(0, 0)->setText(QStringLiteral("5"));
    window.table->setFocus();
    window.table->item(0, 0)->setText(QStringLiteral("7"));
    QTRY_COMPARE(edit->toPlainText(), QStringLiteral("7"));
}

// Whatever changes the current cell, the bar shows the cell as it is now: Enter in the bar
// would otherwise write the old text back.
void TestDataPanel::barFollowsChangesOfTheCurrentCell_data()
{
    QTest::addColumn<QString>("change");
    QTest::addColumn<QString>("shown"); // in the bar afterwards, on B3 (0.6 at first)

    QTest::newRow("Delete") << QStringLiteral("delete") << QString();
    QTest::newRow("cut") << QStringLiteral("cut") << QString();
    QTest::newRow("undo of an edit") << QStringLiteral("undo") << QStringLiteral("0.6");
    QTest::newRow("paste") << QStringLiteral("paste") << QStringLiteral("=A1");
    QTest::newRow("load") << QStringLiteral("load") << QStringLiteral("8");
}

void TestDataPanel::barFollowsChangesOfTheCurrentCell()
{
    QFETCH(QString, change);
    QFETCH(QString, shown);
    Window window;
    QVERIFY(QTest::qWaitForWindowExposed(&window.widget));
    auto *bar = child<QTextEdit>(window.widget, "inputEdit");
    window.table->setFocus();
    window.table->setCurrentCell(2, 1);
    QCOMPARE(bar->toPlainText(), QStringLiteral("0.6"));

    if (change == QLatin1String("delete")) {
        QTest::keyClick(window.table, Qt::Key_Delete);
    } else if (change == QLatin1String("cut")) {
        window.table->cutSelection();
    } else if (change == QLatin1String("undo")) {
        QVERIFY(window.table->setCellText(2, 1, QStringLiteral("5")));
        QTRY_COMPARE(bar->toPlainText(), QStringLiteral("5"));
        window.table->undoStack()->undo();
    } else if (change == QLatin1String("paste")) {
        QMimeData block;
        block.setText(QStringLiteral("=A1"));
        window.table->pasteMimeData(&block, 2, 1);
    } else if (change == QLatin1String("load")) {
        QTemporaryDir dir;
        const QString path = writtenFile(dir, "three.csv", "1,2\n3,4\n5,8\n");
        QVERIFY(!path.isEmpty());
        QCOMPARE(window.data->loadFile(path), std::nullopt);
    }
    QCOMPARE(window.table->cellRawText(2, 1), shown);
    QTRY_COMPARE(bar->toPlainText(), shown);
}

void TestDataPanel::expandedEditorTakesLineBreaks()
{
    Window window;
    auto *edit = child<QTextEdit>(window.widget, "inputEdit");
    auto *expand = child<QToolButton>(window.widget, "inputBtn");
    window.table->setCurrentCell(0, 1);
    edit->setFocus();
    edit->clear();

    // Collapsed: Shift+Enter commits like Enter, no line break.
    QTest::keyClicks(edit, QStringLiteral("one"));
    QTest::keyClick(edit, Qt::Key_Return, Qt::ShiftModifier);
    QCOMPARE(rawText(*window.table, 0, 1), QStringLiteral("one"));

    expand->click();
    QVERIFY(expand->isChecked());
    QCOMPARE(edit->maximumHeight(), DataPanel::expanded_input_height);
    edit->clear();
    QTest::keyClicks(edit, QStringLiteral("two"));
    QTest::keyClick(edit, Qt::Key_Return, Qt::ShiftModifier);
    QTest::keyClicks(edit, QStringLiteral("lines"));
    QCOMPARE(rawText(*window.table, 0, 1), QStringLiteral("one")); // not committed yet
    QTest::keyClick(edit, Qt::Key_Return);
    QCOMPARE(rawText(*window.table, 0, 1), QStringLiteral("two\nlines"));

    expand->click();
    QCOMPARE(edit->maximumHeight(), DataPanel::collapsed_input_height);
}

void TestDataPanel::loadAndCommitAreUndoSteps()
{
    Window window;
    const QList<QStringList> before = rawGrid(*window.table);
    QCOMPARE(window.data->loadFile(fixture("points.csv")), std::nullopt);
    const QList<QStringList> loaded = rawGrid(*window.table);

    auto *edit = child<QTextEdit>(window.widget, "inputEdit");
    window.table->setCurrentCell(0, 2);
    QCOMPARE(edit->toPlainText(), QStringLiteral("=A1*2"));
    edit->setPlainText(QStringLiteral("=A1*3"));
    QTest::keyClick(edit, Qt::Key_Return);
    QCOMPARE(value(*window.table, 0, 2), std::optional(3.0));

    // A loaded number turned into a formula is undone to the table's own cell, which takes a
    // formula again as any cell of the table does.
    window.table->setCurrentCell(1, 0);
    edit->setPlainText(QStringLiteral("=A1+5"));
    QTest::keyClick(edit, Qt::Key_Return);
    QCOMPARE(value(*window.table, 1, 0), std::optional(6.0));
    window.table->undoStack()->undo();
    QCOMPARE(window.table->cellRawText(1, 0), QStringLiteral("2"));
    QVERIFY(window.table->setCellText(1, 0, QStringLiteral("=A1+6")));
    QCOMPARE(value(*window.table, 1, 0), std::optional(7.0));
    window.table->undoStack()->undo();
    QCOMPARE(rawGrid(*window.table).mid(1), loaded.mid(1));

    // A plain cell of the form's kind turned into a formula is undone to the plain cell.
    window.table->setItem(1, 1, new QTableWidgetItem(QStringLiteral("1.9")));
    window.table->setCurrentCell(1, 1);
    edit->setPlainText(QStringLiteral("=B1*2"));
    QTest::keyClick(edit, Qt::Key_Return);
    QVERIFY(window.table->formulaItem(1, 1));
    QCOMPARE(value(*window.table, 1, 1), std::optional(1.0));

    QUndoStack *undo = window.table->undoStack();
    undo->undo();
    QVERIFY(!window.table->formulaItem(1, 1));
    QCOMPARE(window.table->item(1, 1)->text(), QStringLiteral("1.9"));
    undo->redo();
    QCOMPARE(value(*window.table, 1, 1), std::optional(1.0));
    undo->undo();
    window.table->setCurrentCell(0, 2);

    undo->undo();
    QCOMPARE(rawGrid(*window.table), loaded);
    QCOMPARE(edit->toPlainText(), QStringLiteral("=A1*2")); // the bar follows the undo
    undo->undo();
    QCOMPARE(rawGrid(*window.table), before);
    undo->redo();
    QCOMPARE(rawGrid(*window.table), loaded);
}

// Read on a worker behind a progress dialog: the whole file arrives, the dialog goes away.
void TestDataPanel::loadsLargeFile()
{
    constexpr int rows = 50000;
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("large.tsv"));
    QByteArray text = "x\ty\n";
    for (int row = 0; row < rows; ++row)
        text += QByteArray::number(row) + "\t" + QByteArray::number(row % 97) + ",5\n";
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(text);
    file.close();

    Window window;
    QCOMPARE(window.data->loadFile(path), std::nullopt);
    QCOMPARE(window.table->rowCount(), rows);
    QCOMPARE(rawText(*window.table, rows - 1, 0), QString::number(rows - 1));
    QCOMPARE(rawText(*window.table, rows - 1, 1), QString::number((rows - 1) % 97) + QLatin1String(".5"));
    QVERIFY(!window.widget.findChild<QProgressDialog *>());
    QVERIFY(child<QToolButton>(window.widget, "loadBtn")->isEnabled());
}

namespace {

QString writeLargeFile(const QTemporaryDir &dir, int rows)
{
    const QString path = dir.filePath(QStringLiteral("large.csv"));
    QByteArray text = "x,y\n";
    for (int row = 0; row < rows; ++row)
        text += QByteArray::number(row) + "," + QByteArray::number(row % 97) + "\n";
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(text) != text.size())
        return QString();
    return path;
}

} // namespace

// Cancelling a load started from the window gives the table back as it was, says so in the
// status line and leaves the buttons usable; no error box.
void TestDataPanel::cancelledLoadLeavesTheTable()
{
    QTemporaryDir dir;
    const QString path = writeLargeFile(dir, 20000);
    QVERIFY(!path.isEmpty());
    Window window;
    const QList<QStringList> before = rawGrid(*window.table);
    QSignalSpy finished(window.data, &DataPanel::loadFinished);

    window.data->openFile(path);
    QVERIFY(window.data->isLoading());
    QVERIFY(!child<QToolButton>(window.widget, "loadBtn")->isEnabled());
    window.data->cancelLoad();
    QVERIFY(finished.wait(10000));
    QVERIFY2(finished.at(0).at(0).toString().contains(QLatin1String("cancelled")),
             qPrintable(finished.at(0).at(0).toString()));
    QVERIFY(!window.data->isLoading());
    QCOMPARE(rawGrid(*window.table), before);
    QVERIFY(child<QToolButton>(window.widget, "loadBtn")->isEnabled());
    QVERIFY(child<QToolButton>(window.widget, "saveBtn")->isEnabled());
    QVERIFY(window.data->statusLabel()->text().contains(QLatin1String("cancelled")));
    QVERIFY(!child<QMessageBox>(window.widget, "dataError"));

    // Not cancelled, the same file arrives whole.
    window.data->openFile(path);
    QVERIFY(finished.wait(10000));
    QCOMPARE(finished.at(1).at(0).toString(), QString());
    QCOMPARE(window.table->rowCount(), 20000);
    QCOMPARE(window.data->currentFile(), path);
}

// The data set names its columns (by header once a file gave one) and its file, follows the
// choosers, and the snapshot for a worker gives the same points.
void TestDataPanel::dataSetOfTheChosenColumns()
{
    Window window;
    dataio::DataSet data = window.data->dataSet();
    QCOMPARE(data.x, (std::vector<double>{2, 4, 6, 8, 10}));
    QCOMPARE(data.y, (std::vector<double>{0.1, 0.3, 0.6, 1.1, 1.7}));
    QCOMPARE(data.x_column.name(), QStringLiteral("A"));
    QCOMPARE(data.y_column.name(), QStringLiteral("B"));
    QCOMPARE(data.source_file, QString());

    QCOMPARE(window.data->loadFile(fixture("points.csv")), std::nullopt);
    child<QComboBox>(window.widget, "yDataBox")->setCurrentIndex(2);
    data = window.data->dataSet();
    QCOMPARE(data.y, (std::vector<double>{2, 4, 6, 8, 10, 12})); // the formulas' values
    QCOMPARE(data.x_column.name(), QStringLiteral("flow"));
    QCOMPARE(data.y_column.name(), QStringLiteral("twice"));
    QCOMPARE(data.source_file, fixture("points.csv"));
    QCOMPARE(window.data->snapshot().build(), data);

    // A cell that turns into text is skipped and named.
    window.table->setCellText(3, 2, QStringLiteral("n/a"));
    data = window.data->dataSet();
    QCOMPARE(data.size(), 5);
    QCOMPARE(data.skippedLines(), QStringList{QStringLiteral("row 4: column C is not a number: \"n/a\"")});
}

// A load changes thousands of cells but tells the other panels once; so does an edit.
void TestDataPanel::changesAreSignalledOncePerTurn()
{
    Window window;
    QSignalSpy changed(window.data, &DataPanel::dataChanged);
    QCOMPARE(window.data->loadFile(fixture("points.csv")), std::nullopt);
    QTRY_COMPARE(changed.count(), 1);
    QTest::qWait(20);
    QCOMPARE(changed.count(), 1);

    window.table->setCellText(0, 0, QStringLiteral("7"));
    QTRY_COMPARE(changed.count(), 2);
    child<QComboBox>(window.widget, "xDataBox")->setCurrentIndex(2);
    QTRY_COMPARE(changed.count(), 3);
}

Q_DECLARE_METATYPE(DataPanel::ColumnPick)

void TestDataPanel::choicesFollowColumns_data()
{
    using Pick = DataPanel::ColumnPick;
    QTest::addColumn<Pick>("before");
    QTest::addColumn<QStringList>("oldNames");
    QTest::addColumn<QStringList>("newNames");
    QTest::addColumn<int>("columns");
    QTest::addColumn<bool>("loaded");
    QTest::addColumn<Pick>("after");

    const QStringList none;
    const QStringList housing{QStringLiteral("CRIM"), QStringLiteral("RM"), QStringLiteral("LSTAT")};
    const QStringList reordered{QStringLiteral("LSTAT"), QStringLiteral("MEDV"), QStringLiteral("CRIM")};
    QTest::newRow("both kept") << Pick{2, 0} << none << none << 3 << true << Pick{2, 0};
    QTest::newRow("X vanished") << Pick{3, 1} << none << none << 2 << true << Pick{0, 1};
    QTest::newRow("Y vanished, X would meet it") << Pick{1, 4} << none << none << 2 << false << Pick{0, 1};
    QTest::newRow("one column for both") << Pick{0, 1} << none << none << 1 << true << Pick{0, 0};
    QTest::newRow("one column, then two") << Pick{0, 0} << none << none << 2 << true << Pick{0, 1};
    QTest::newRow("same column kept on a refresh") << Pick{1, 1} << none << none << 3 << false << Pick{1, 1};
    QTest::newRow("headers followed to their new place")
        << Pick{2, 0} << housing << reordered << 3 << true << Pick{0, 2};
    QTest::newRow("a named column gone") << Pick{1, 2} << housing << reordered << 3 << true << Pick{0, 1};
    QTest::newRow("names only before: by position") << Pick{2, 1} << housing << none << 3 << true << Pick{2, 1};
    QTest::newRow("no columns") << Pick{0, 1} << none << none << 0 << false << Pick{-1, -1, -1};
    QTest::newRow("sigma follows its header") << Pick{0, 1, 2} << housing << reordered << 3 << true << Pick{2, 1, 0};
    QTest::newRow("sigma gone with its header") << Pick{2, 0, 1} << housing << reordered << 3 << true << Pick{0, 2, -1};
    QTest::newRow("sigma beyond the new columns") << Pick{0, 1, 3} << none << none << 3 << true << Pick{0, 1, -1};
    QTest::newRow("no sigma stays none") << Pick{0, 1, -1} << none << none << 5 << true << Pick{0, 1, -1};
}

void TestDataPanel::choicesFollowColumns()
{
    QFETCH(DataPanel::ColumnPick, before);
    QFETCH(QStringList, oldNames);
    QFETCH(QStringList, newNames);
    QFETCH(int, columns);
    QFETCH(bool, loaded);
    QFETCH(DataPanel::ColumnPick, after);
    const DataPanel::ColumnPick pick = DataPanel::followColumns(before, oldNames, newNames, columns, loaded);
    QCOMPARE(pick.x, after.x);
    QCOMPARE(pick.y, after.y);
    QCOMPARE(pick.sigma, after.sigma);
}

// The reproducer of a silent y = x fit: a one-column file, then a two-column file. The second
// load must choose two different columns, and one column for both is said in the window.
void TestDataPanel::widerFileAfterOneColumnFileGivesTwoColumns()
{
    QTemporaryDir dir;
    const QString single = dir.filePath(QStringLiteral("single.csv"));
    const QString pair = dir.filePath(QStringLiteral("pair.csv"));
    for (const auto &[path, text] :
         {std::pair{single, QByteArray("1\n2\n3\n")}, std::pair{pair, QByteArray("1,10\n2,20\n3,31\n")}}) {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(text);
    }
    Window window;
    QCOMPARE(window.data->loadFile(single), std::nullopt);
    QCOMPARE(window.data->columnChoice().x, 0);
    QCOMPARE(window.data->columnChoice().y, 0);
    QVERIFY2(window.data->statusLabel()->text().contains(QLatin1String("same column")),
             qPrintable(window.data->statusLabel()->text()));

    QCOMPARE(window.data->loadFile(pair), std::nullopt);
    QCOMPARE(window.data->columnChoice().x, 0);
    QCOMPARE(window.data->columnChoice().y, 1);
    QCOMPARE(window.data->dataSet().y, (std::vector<double>{10, 20, 31}));
    QVERIFY(window.data->statusLabel()->text().startsWith(QLatin1String("Loaded")));

    // Chosen by hand, the warning comes and goes with the choice.
    auto *y = child<QComboBox>(window.widget, "yDataBox");
    y->setCurrentIndex(0);
    QVERIFY(window.data->statusLabel()->text().contains(QLatin1String("same column")));
    y->setCurrentIndex(1);
    QVERIFY(window.data->statusLabel()->text().startsWith(QLatin1String("Loaded")));
}

// A file that is not UTF-8 loads all the same, and the status line says how it was read.
void TestDataPanel::readersNoteShowsInTheStatus()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("latin.csv"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("temp\xe9rature,y\n1,2\n3,4\n");
    file.close();
    Window window;
    QSignalSpy finished(window.data, &DataPanel::loadFinished);
    window.data->openFile(path);
    QVERIFY(finished.wait(10000));
    QCOMPARE(finished.at(0).at(0).toString(), QString());
    QCOMPARE(window.data->header().value(0), QStringLiteral("température"));
    QVERIFY2(window.data->statusLabel()->text().contains(QLatin1String("Windows-1252")),
             qPrintable(window.data->statusLabel()->text()));
}

void TestDataPanel::statusFollowsAddedColumns()
{
    // Two columns written after the load (the fit's values and residuals) must not leave
    // "…, 3 columns." standing alone; undoing them makes the load's line true again.
    Window window;
    QCOMPARE(window.data->loadFile(fixture("points.csv")), std::nullopt);
    QLabel *status = window.data->statusLabel();
    const QString loaded = status->text();
    QVERIFY2(loaded.startsWith(QLatin1String("Loaded ")) && loaded.endsWith(QLatin1String(", 3 columns.")),
             qPrintable(loaded));

    const int rows = window.table->rowCount();
    dataio::CellRows cells;
    for (int row = 0; row < rows; ++row)
        cells.appendRow(QStringList{QStringLiteral("1"), QStringLiteral("2")});
    QVERIFY(window.table->appendColumns(cells, {QStringLiteral("fitted"), QStringLiteral("residual")}));
    QTRY_COMPARE(status->text(), loaded + QStringLiteral(" The table now has 5 columns."));

    window.table->undoStack()->undo();
    QTRY_COMPARE(status->text(), loaded);
    window.table->undoStack()->redo();
    QTRY_COMPARE(status->text(), loaded + QStringLiteral(" The table now has 5 columns."));
    // Undoing the load gives back the status of before, which spoke of no table.
    window.table->undoStack()->setIndex(0);
    QTRY_VERIFY(!status->text().contains(QLatin1String("now has")));
}

// The σ chooser beside the X and Y choosers: the data set carries σ and its meaning, a σ that is
// not positive is named by its row, and a σ column a new file lacks is dropped, not guessed.
void TestDataPanel::sigmaColumn()
{
    QTemporaryDir dir;
    const QString withSigma = dir.filePath(QStringLiteral("sigma.csv"));
    const QString without = dir.filePath(QStringLiteral("plain.csv"));
    for (const auto &[path, text] : {std::pair{withSigma, QByteArray("t,v,dv\n1,10,0.5\n2,20,0\n3,30,1.5\n")},
                                     std::pair{without, QByteArray("t,v,w\n1,2,3\n")}}) {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(text);
    }
    Window window;
    auto *sigma = child<QComboBox>(window.widget, "sigmaDataBox");
    auto *mode = child<QComboBox>(window.widget, "sigmaModeBox");
    QVERIFY(sigma && mode);
    QCOMPARE(sigma->currentIndex(), 0); // none
    QVERIFY(!mode->isEnabled());
    QVERIFY(!mode->isVisible());
    QVERIFY(!window.data->dataSet().hasSigma());

    QCOMPARE(window.data->loadFile(withSigma), std::nullopt);
    QCOMPARE(items(*sigma),
             (QStringList{QStringLiteral("none"), QStringLiteral("1 · t"), QStringLiteral("2 · v"),
                          QStringLiteral("3 · dv")}));
    sigma->setCurrentIndex(3);
    QVERIFY(mode->isEnabled());
    QVERIFY(mode->isVisible());
    mode->setCurrentIndex(1);
    dataio::DataSet data = window.data->dataSet();
    QCOMPARE(data.sigma_column->name(), QStringLiteral("dv"));
    QCOMPARE(data.sigma_mode, dataio::SigmaMode::Relative);
    QCOMPARE(data.sigma, (std::vector<double>{0.5, 1.5}));
    QCOMPARE(data.x, (std::vector<double>{1, 3}));
    QVERIFY2(data.sigmaProblem().contains(QLatin1String("row 2")), qPrintable(data.sigmaProblem()));

    // σ on the Y column is warned of.
    sigma->setCurrentIndex(2);
    QVERIFY(window.data->statusLabel()->text().contains(QLatin1String("X or Y column")));
    sigma->setCurrentIndex(3);

    QCOMPARE(window.data->loadFile(without), std::nullopt);
    QCOMPARE(sigma->currentIndex(), 0);
    QVERIFY(!mode->isEnabled());
    QVERIFY(!window.data->dataSet().hasSigma());
}

// Undoing a load gives back the names of the columns with the cells, so the choosers and a save
// afterwards name the columns of the table on show, not those of the file undone.
void TestDataPanel::undoOfALoadGivesBackItsHeader()
{
    QTemporaryDir dir;
    const QString saved = dir.filePath(QStringLiteral("saved.csv"));
    const auto firstLine = [&saved] {
        QFile file(saved);
        return file.open(QIODevice::ReadOnly) ? file.readLine().trimmed() : QByteArray();
    };
    const QStringList names{QStringLiteral("flow"), QStringLiteral("pressure"), QStringLiteral("twice")};
    Window window;
    auto *x = child<QComboBox>(window.widget, "xDataBox");
    QCOMPARE(window.data->loadFile(fixture("points.csv")), std::nullopt);
    QCOMPARE(window.data->loadFile(fixture("semicolon.csv")), std::nullopt);
    QCOMPARE(window.data->header(), QStringList());

    window.table->undoStack()->undo();
    QCOMPARE(window.data->header(), names);
    QTRY_COMPARE(x->itemText(0), QStringLiteral("1 · flow"));
    QCOMPARE(x->count(), 3);
    QCOMPARE(window.data->saveFile(saved), std::nullopt);
    QCOMPARE(firstLine(), QByteArray("flow,pressure,twice"));

    window.table->undoStack()->redo();
    QCOMPARE(window.data->header(), QStringList());
    QTRY_COMPARE(x->itemText(0), QStringLiteral("1"));
    QCOMPARE(window.data->saveFile(saved), std::nullopt);
    QCOMPARE(firstLine(), QByteArray("1.5,0.25"));
}

// Qt's table model moves its whole item array once per row when its column count changes: a
// load that made the short table tall first and then changed its width cost the square of its
// size, so a 10^6-row two-column file loaded after a three-column one did not end. The width
// must change while the table is short.
void TestDataPanel::tallLoadOfAnotherWidthReshapesWhileShort()
{
    QTemporaryDir dir;
    const QString wide = dir.filePath(QStringLiteral("wide.csv"));
    QFile file(wide);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("a,b,c\n1,2,3\n");
    file.close();
    const QString tall = writeLargeFile(dir, 5000);
    Window window;
    QCOMPARE(window.data->loadFile(wide), std::nullopt);
    qsizetype rowsAtWidthChange = -1;
    const auto note = [&] { rowsAtWidthChange = std::max<qsizetype>(rowsAtWidthChange, window.table->rowCount()); };
    connect(window.table->model(), &QAbstractItemModel::columnsRemoved, this, note);
    connect(window.table->model(), &QAbstractItemModel::columnsInserted, this, note);
    QCOMPARE(window.data->loadFile(tall), std::nullopt);
    QCOMPARE(window.table->rowCount(), 5000);
    QCOMPARE(window.table->columnCount(), 2);
    QVERIFY(rowsAtWidthChange >= 0);
    QVERIFY2(rowsAtWidthChange <= 1, qPrintable(QString::number(rowsAtWidthChange)));
    QCOMPARE(window.table->cellRawText(4999, 1), QString::number(4999 % 97));
}

// A header naming more columns than any row fills: the table is as wide as the header, so that
// every name has its column.
void TestDataPanel::headerWiderThanItsRows()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("wide-header.csv"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("t,v,note\n1,2\n3,4\n");
    file.close();
    Window window;
    QCOMPARE(window.data->loadFile(path), std::nullopt);
    QCOMPARE(window.table->rowCount(), 2);
    QCOMPARE(window.table->columnCount(), 3);
    QCOMPARE(window.data->header(), (QStringList{QStringLiteral("t"), QStringLiteral("v"), QStringLiteral("note")}));
    QCOMPARE(rawGrid(*window.table),
             (QList<QStringList>{{QStringLiteral("1"), QStringLiteral("2"), QString()},
                                 {QStringLiteral("3"), QStringLiteral("4"), QString()}}));
}

// A full-precision number is never broken after its point: word wrap is off, and a column is
// as wide as its numbers and its header, up to a cap past which the text is elided.
void TestDataPanel::numbersStayOnOneLine()
{
    QTemporaryDir dir;
    const QByteArray longText(200, '7');
    const QString path =
        writtenFile(dir, "precise.csv", "x,Temperatur °C,note\n2.5586816249039400,1," + longText + "\n3,4,5\n");
    QVERIFY(!path.isEmpty());
    Window window;
    QVERIFY(QTest::qWaitForWindowExposed(&window.widget));
    QCOMPARE(window.data->loadFile(path), std::nullopt);
    CleverTableWidget &table = *window.table;
    QVERIFY(!table.wordWrap());
    const auto textFits = [&](int row, int column) {
        return table.fontMetrics().horizontalAdvance(table.item(row, column)->text()) < table.columnWidth(column);
    };
    QVERIFY(textFits(0, 0));
    auto *header = qobject_cast<CellHeaderView *>(table.horizontalHeader());
    QFont bold = header->font();
    bold.setBold(true); // the current column's header
    QVERIFY(QFontMetrics(bold).horizontalAdvance(header->sectionText(1)) < table.columnWidth(1));
    QVERIFY(!textFits(0, 2));
    QVERIFY(table.columnWidth(2) < table.fontMetrics().horizontalAdvance(QString::fromLatin1(longText)) / 2);
    QVERIFY(table.columnWidth(2) >= table.columnWidth(0));

    // A header cut by a narrowed column shows in full as its tooltip.
    table.setColumnWidth(1, 30);
    const QPoint inSection(header->sectionViewportPosition(1) + 10, header->height() / 2);
    QHelpEvent help(QEvent::ToolTip, inSection, header->viewport()->mapToGlobal(inSection));
    QCoreApplication::sendEvent(header->viewport(), &help);
    QTRY_COMPARE(QToolTip::text(), QStringLiteral("B · Temperatur °C"));

    // A column that appears later (the fit tab's written-back values) is measured too.
    QVERIFY(table.setCellText(0, 3, QStringLiteral("-1.2345678901234567e-100")));
    QTRY_VERIFY(textFits(0, 3));
}

// The choosers show the columns' names where the tool row has room, and keep more than the
// number when the σ mode chooser takes its share at the window's first size.
void TestDataPanel::choosersShowTheNames()
{
    QTemporaryDir dir;
    const QString path = writtenFile(dir, "named.csv", "time,pressure,sigma pressure\n1,2,0.1\n2,3,0.1\n");
    QVERIFY(!path.isEmpty());
    Window window;
    QVERIFY(QTest::qWaitForWindowExposed(&window.widget));
    QCOMPARE(window.data->loadFile(path), std::nullopt);
    auto *xBox = child<QComboBox>(window.widget, "xDataBox");
    auto *yBox = child<QComboBox>(window.widget, "yDataBox");
    auto *sigmaBox = child<QComboBox>(window.widget, "sigmaDataBox");
    const auto shown = [](const QComboBox *box) {
        // The width the text has inside the frame and the arrow.
        QStyleOptionComboBox option;
        option.initFrom(box);
        return box->style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, box).width();
    };
    const auto fits = [&](const QComboBox *box, const QString &text) {
        return box->fontMetrics().horizontalAdvance(text) <= shown(box);
    };

    window.widget.resize(1100, 600);
    QTRY_VERIFY(fits(yBox, QStringLiteral("2 · pressure")));
    QVERIFY(fits(xBox, QStringLiteral("1 · time")));

    window.widget.resize(800, 600);
    sigmaBox->setCurrentIndex(3);
    QVERIFY(child<QComboBox>(window.widget, "sigmaModeBox")->isVisible());
    QTRY_COMPARE(window.widget.width(), 800);
    QTRY_VERIFY(fits(yBox, QStringLiteral("2 · pres")));
    for (const QComboBox *box : {xBox, sigmaBox})
        QVERIFY2(fits(box, QStringLiteral("0 · pres")), qPrintable(box->objectName()));
}

QTEST_MAIN(TestDataPanel)
#include "tst_datapanel.moc"
