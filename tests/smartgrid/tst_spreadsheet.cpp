// The table as a spreadsheet: recalculation, clipboard, undo and headers.
#include <dataio/delimitedtext.h>
#include <smartgrid/cellheaderview.h>
#include <smartgrid/clevertablewidget.h>
#include <tamsel/panelform/ui_widget.h>
#include <tamsel/smartcell/clevertablewidgetitem.h>

#include <QApplication>
#include <QClipboard>
#include <QLoggingCategory>
#include <QMimeData>
#include <QTest>
#include <QUndoStack>

using Cells = QList<QStringList>;

class TestSpreadsheet : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void recalculation_data();
    void recalculation();
    void longChainAndLongCycle();
    void cycles_data();
    void cycles();
    void failedParseMakesNoCycle();
    void removedOrMovedCells_data();
    void removedOrMovedCells();
    void recalculatedCellsAreReported();
    void sortingMovesFormulaCells();
    void copySelection();
    void paste_data();
    void paste();
    void undoRedo_data();
    void undoRedo();
    void plainHostItemsKeepWorking();
    void modelMadeCellsAreFormulaCells();
    void eachFormulaEvaluatedOnce_data();
    void eachFormulaEvaluatedOnce();
    void loadUndoRedo();
    void loadFromFileRows();
    void formulaWithManyReferences();
    void badNumberFormatStaysInsideTheUndoStack();
    void positionsBeyondTheLimitAreRefused();
    void modelWritesGoThroughTheFormulaCell_data();
    void modelWritesGoThroughTheFormulaCell();
    void headers();
    void headersArePaintedWithLetters();
    void formInputTableHasNoHeaderItems();
};

namespace {

// The text a cell shows to a reader of values: a formula's result, another cell's raw text.
QString shown(const CleverTableWidget &table, int row, int column)
{
    if (const CleverTableWidgetItem *cell = table.formulaItem(row, column))
        return cell->text();
    const QTableWidgetItem *item = table.item(row, column);
    return item ? item->text() : QString();
}

std::pair<int, int> cellOf(const QString &label)
{
    const CleverTableWidgetItem probe;
    const auto index = probe.label2index(label);
    Q_ASSERT(index);
    return *index;
}

QString shown(const CleverTableWidget &table, const QString &label)
{
    const auto [row, column] = cellOf(label);
    return shown(table, row, column);
}

// A table loaded with `cells` and its undo history cleared, so that each test sees only its own steps.
struct Sheet {
    QWidget window;
    CleverTableWidget *table = new CleverTableWidget(&window);
    explicit Sheet(const Cells &cells)
    {
        table->setCells(cells);
        table->undoStack()->clear();
        window.resize(500, 400);
        table->resize(500, 400);
    }
};

enum class Route { UserEdit, HostSetText, HostSetItem, ModelSetData };

// A host's setText on the item in the cell: a formula cell's own, or QTableWidgetItem's on a lean
// cell or a plain item.
void hostSetText(CleverTableWidget &table, int row, int column, const QString &text)
{
    if (CleverTableWidgetItem *cell = table.formulaItem(row, column))
        cell->setText(text);
    else
        table.item(row, column)->setText(text);
}

void changeCell(CleverTableWidget &table, const QString &label, const QString &text, Route route)
{
    const auto [row, column] = cellOf(label);
    switch (route) {
    case Route::UserEdit:
        table.setCellText(row, column, text);
        break;
    case Route::HostSetText:
        hostSetText(table, row, column, text);
        break;
    case Route::HostSetItem: {
        auto *cell = new CleverTableWidgetItem;
        table.setItem(row, column, cell);
        cell->setText(text);
        break;
    }
    case Route::ModelSetData:
        table.model()->setData(table.model()->index(row, column), text);
        break;
    }
}

void selectBlock(CleverTableWidget &table, int top, int left, int bottom, int right)
{
    table.clearSelection();
    table.setRangeSelected(QTableWidgetSelectionRange(top, left, bottom, right), true);
}

} // namespace

void TestSpreadsheet::initTestCase()
{
    // Formula evaluation traces every reference; thousands of lines would bury the results.
    QLoggingCategory::setFilterRules(QStringLiteral("default.debug=false"));
}

void TestSpreadsheet::recalculation_data()
{
    QTest::addColumn<Cells>("cells");
    QTest::addColumn<QString>("edited");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("last");
    QTest::addColumn<QString>("expected");

    const Cells chain = {{QStringLiteral("1")},
                         {QStringLiteral("=A1+1")},
                         {QStringLiteral("=A2+1")},
                         {QStringLiteral("=A3+1")},
                         {QStringLiteral("=A4+1")}};
    // The same chain running upwards, so that position order is the wrong order.
    const Cells upwardChain = {
        {QStringLiteral("=A2*2")}, {QStringLiteral("=A3*2")}, {QStringLiteral("=A4*2")}, {QStringLiteral("1")}};
    // D1 needs both B1 and C1 evaluated before it.
    const Cells diamond = {
        {QStringLiteral("1"), QStringLiteral("=A1*2"), QStringLiteral("=A1+1"), QStringLiteral("=B1+C1")}};
    // The edited cell is a formula itself.
    const Cells formulaHead = {{QStringLiteral("2"), QStringLiteral("=A1"), QStringLiteral("=B1*10")}};

    const auto addRoutes = [](const char *name, const Cells &cells, const char *edited, const char *text,
                              const char *last, const char *expected) {
        QTest::addRow("%s", name) << cells << QString::fromLatin1(edited) << QString::fromLatin1(text)
                                  << QString::fromLatin1(last) << QString::fromLatin1(expected);
    };
    addRoutes("chain", chain, "A1", "10", "A5", "14.0");
    addRoutes("upward chain", upwardChain, "A4", "3", "A1", "24.0");
    addRoutes("diamond", diamond, "A1", "5", "D1", "16.0");
    addRoutes("edited formula", formulaHead, "B1", "=A1+1", "C1", "30.0");
    addRoutes("edited to text", chain, "A1", "abc", "A2", "#ERR: A1 is not a value");
}

// Every formula depending on the edited cell shows the new value, whichever way the change
// reaches the table.
void TestSpreadsheet::recalculation()
{
    QFETCH(Cells, cells);
    QFETCH(QString, edited);
    QFETCH(QString, text);
    QFETCH(QString, last);
    QFETCH(QString, expected);

    for (const Route route : {Route::UserEdit, Route::HostSetText, Route::HostSetItem, Route::ModelSetData}) {
        Sheet sheet(cells);
        changeCell(*sheet.table, edited, text, route);
        QVERIFY2(shown(*sheet.table, last) == expected,
                 qPrintable(QStringLiteral("route %1: %2").arg(int(route)).arg(shown(*sheet.table, last))));
    }
}

// Long dependency paths are walked without recursion: a chain through 10 000 cells is fully
// recalculated, and a cycle through all of them is reported, not followed.
void TestSpreadsheet::longChainAndLongCycle()
{
    constexpr int length = 10000;
    Cells cells{{QStringLiteral("1")}};
    for (int r = 1; r < length; ++r)
        cells.append({QStringLiteral("=A%1+1").arg(r)});
    Sheet sheet(cells);
    QCOMPARE(shown(*sheet.table, length - 1, 0), QStringLiteral("10000.0"));

    sheet.table->setCellText(0, 0, QStringLiteral("5"));
    QCOMPARE(shown(*sheet.table, length - 1, 0), QStringLiteral("10004.0"));

    sheet.table->setCellText(0, 0, QStringLiteral("=A%1+1").arg(length));
    for (const int row : {0, length / 2, length - 1})
        QCOMPARE(shown(*sheet.table, row, 0), CleverTableWidget::circularReferenceText);
}

void TestSpreadsheet::cycles_data()
{
    QTest::addColumn<Cells>("cells");
    QTest::addColumn<QStringList>("cycle");
    QTest::addColumn<QString>("breaker");
    QTest::addColumn<QStringList>("afterBreak"); // the values of `cycle` once broken

    QTest::newRow("two cells") << Cells{{QStringLiteral("=B1+1"), QStringLiteral("=A1+1"), QStringLiteral("=B1*2")}}
                               << QStringList{QStringLiteral("A1"), QStringLiteral("B1")} << QStringLiteral("A1")
                               << QStringList{QStringLiteral("5"), QStringLiteral("6.0")};
    QTest::newRow("three cells") << Cells{{QStringLiteral("=C1+1"), QStringLiteral("=A1+1"), QStringLiteral("=B1+1")}}
                                 << QStringList{QStringLiteral("A1"), QStringLiteral("B1"), QStringLiteral("C1")}
                                 << QStringLiteral("C1")
                                 << QStringList{QStringLiteral("6.0"), QStringLiteral("7.0"), QStringLiteral("5")};
}

// Each cell on a cycle shows the error; a cell that only reads the cycle reports the cell it reads.
// Breaking the cycle anywhere brings every cell back.
void TestSpreadsheet::cycles()
{
    QFETCH(Cells, cells);
    QFETCH(QStringList, cycle);
    QFETCH(QString, breaker);
    QFETCH(QStringList, afterBreak);

    Sheet sheet(cells);
    CleverTableWidget &table = *sheet.table;
    table.setCellText(1, 0, QStringLiteral("=") + cycle.last() + QStringLiteral("*2"));
    for (const QString &label : cycle)
        QCOMPARE(shown(table, label), CleverTableWidget::circularReferenceText);
    QCOMPARE(shown(table, QStringLiteral("A2")),
             QStringLiteral("#ERR: ") + cycle.last() + QStringLiteral(" is not a value"));

    const auto [row, column] = cellOf(breaker);
    table.setCellText(row, column, QStringLiteral("5"));
    for (qsizetype i = 0; i < cycle.size(); ++i)
        QCOMPARE(shown(table, cycle[i]), afterBreak[i]);
    QVERIFY(!shown(table, QStringLiteral("A2")).startsWith(QLatin1String("#ERR")));

    // Closing the cycle again by a host's setText is caught too.
    table.formulaItem(row, column)->setText(cells[row][column]);
    for (const QString &label : cycle)
        QCOMPARE(shown(table, label), CleverTableWidget::circularReferenceText);
}

// A formula the parser rejects names no cells, even though the cell still lists the names of the
// formula it had before: its own message stays, no cycle is made up.
void TestSpreadsheet::failedParseMakesNoCycle()
{
    Sheet sheet({{QStringLiteral("=B1"), QStringLiteral("1")}});
    CleverTableWidget &table = *sheet.table;
    table.setCellText(0, 0, QStringLiteral("=B1+"));
    table.setCellText(0, 1, QStringLiteral("=A1"));
    const QString a1 = shown(table, QStringLiteral("A1"));
    QVERIFY(a1.startsWith(QLatin1String("#ERR: ")));
    QVERIFY(a1 != CleverTableWidget::circularReferenceText);
    QCOMPARE(shown(table, QStringLiteral("B1")), QStringLiteral("#ERR: A1 is not a value"));
}

void TestSpreadsheet::removedOrMovedCells_data()
{
    QTest::addColumn<int>("how");
    QTest::addColumn<QString>("reader");
    QTest::addColumn<QString>("expected");

    // A1 = 2, B1 = 3, C1 = A1*10, A2 = B1+1.
    QTest::newRow("takeItem") << 0 << QStringLiteral("C1") << QStringLiteral("#ERR: A1 is empty");
    QTest::newRow("setItem null") << 1 << QStringLiteral("C1") << QStringLiteral("#ERR: A1 is empty");
    QTest::newRow("Delete key") << 2 << QStringLiteral("C1") << QStringLiteral("#ERR: A1 is empty");
    QTest::newRow("delete item") << 3 << QStringLiteral("C1") << QStringLiteral("#ERR: A1 is empty");
    QTest::newRow("last column removed") << 4 << QStringLiteral("A2") << QStringLiteral("#ERR: B1 is empty");
    // The references stay as written: after a row is inserted on top, C2 (was C1) still reads A1.
    QTest::newRow("row inserted above") << 5 << QStringLiteral("C2") << QStringLiteral("#ERR: A1 is empty");
    QTest::newRow("first column removed") << 6 << QStringLiteral("B1") << QStringLiteral("30.0");
}

void TestSpreadsheet::removedOrMovedCells()
{
    QFETCH(int, how);
    QFETCH(QString, reader);
    QFETCH(QString, expected);

    Sheet sheet({{QStringLiteral("2"), QStringLiteral("3"), QStringLiteral("=A1*10")}, {QStringLiteral("=B1+1")}});
    CleverTableWidget &table = *sheet.table;
    switch (how) {
    case 0:
        delete table.takeItem(0, 0);
        break;
    case 1:
        table.setItem(0, 0, nullptr);
        break;
    case 2:
        table.setCurrentCell(0, 0);
        QTest::keyClick(&table, Qt::Key_Delete);
        break;
    case 3:
        delete table.item(0, 0);
        break;
    case 4:
        table.setColumnCount(2);
        table.setColumnCount(1);
        break;
    case 5:
        table.insertRow(0);
        break;
    case 6:
        table.removeColumn(0);
        break;
    }
    QCOMPARE(shown(table, reader), expected);
}

// Recalculated cells reach hosts through itemChanged, and the view shows their new results.
void TestSpreadsheet::recalculatedCellsAreReported()
{
    Sheet sheet({{QStringLiteral("1"), QStringLiteral("=A1+1"), QStringLiteral("=B1+1")}});
    CleverTableWidget &table = *sheet.table;
    QSet<QTableWidgetItem *> reported;
    connect(&table, &QTableWidget::itemChanged, &table, [&](QTableWidgetItem *item) { reported.insert(item); });
    table.setCellText(0, 0, QStringLiteral("7"));
    QVERIFY(reported.contains(table.item(0, 1)));
    QVERIFY(reported.contains(table.item(0, 2)));
    QCOMPARE(table.model()->index(0, 2).data().toString(), QStringLiteral("9.0"));
}

// Sorting moves formula cells to other rows; their formulas stay as written and read the cells
// they now name, also when an edit makes the table sort again during the recalculation.
void TestSpreadsheet::sortingMovesFormulaCells()
{
    Sheet sheet({{QStringLiteral("3"), QStringLiteral("=A1*2")},
                 {QStringLiteral("1"), QStringLiteral("=A2*2")},
                 {QStringLiteral("2"), QStringLiteral("=A1+A2+A3")}});
    CleverTableWidget &table = *sheet.table;
    table.setSortingEnabled(true);
    table.sortItems(0);
    QCOMPARE(table.rawCells(), (Cells{{"1", "=A2*2"}, {"2", "=A1+A2+A3"}, {"3", "=A1*2"}}));
    QCOMPARE(shown(table, QStringLiteral("B1")), QStringLiteral("4.0"));
    QCOMPARE(shown(table, QStringLiteral("B2")), QStringLiteral("6.0"));
    QCOMPARE(shown(table, QStringLiteral("B3")), QStringLiteral("2.0"));

    // "10" sorts before "2" as text.
    table.setCellText(0, 0, QStringLiteral("10"));
    QCOMPARE(table.rawCells(), (Cells{{"10", "=A2*2"}, {"2", "=A1+A2+A3"}, {"3", "=A1*2"}}));
    QCOMPARE(shown(table, QStringLiteral("B1")), QStringLiteral("4.0"));
    QCOMPARE(shown(table, QStringLiteral("B2")), QStringLiteral("15.0"));
    QCOMPARE(shown(table, QStringLiteral("B3")), QStringLiteral("20.0"));
}

void TestSpreadsheet::copySelection()
{
    Sheet sheet({{QStringLiteral("1"), QStringLiteral("=A1*2"), QStringLiteral("x")},
                 {QStringLiteral("a\tb"), QString(), QStringLiteral("=B1")}});
    CleverTableWidget &table = *sheet.table;
    selectBlock(table, 0, 1, 1, 2);
    table.setFocus();
    QTest::keyClick(&table, Qt::Key_C, Qt::ControlModifier);
    const QMimeData *data = QApplication::clipboard()->mimeData();
    QVERIFY(data);
    QCOMPARE(data->text(), QStringLiteral("=A1*2\tx\n\t=B1"));
    QCOMPARE(QString::fromUtf8(data->data(CleverTableWidget::cellsMimeType)), QStringLiteral("0\t1\n=A1*2\tx\n\t=B1"));

    // A text holding a tab is quoted, so that it pastes back as one cell.
    selectBlock(table, 1, 0, 1, 0);
    table.copySelection();
    QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("\"a\tb\""));
}

void TestSpreadsheet::paste_data()
{
    QTest::addColumn<QString>("clipboard"); // "copy" takes B1:C2 from the table itself
    QTest::addColumn<int>("row");
    QTest::addColumn<int>("column");
    QTest::addColumn<Cells>("expected");

    // The table before: A1 = 1, B1 = =A1*2, C1 = =B1+A1, A2 = 3, B2 = 4, C2 = =A2+B2.
    const QString copy = QStringLiteral("copy");
    QTest::newRow("own block, moved down")
        << copy << 1 << 1 << Cells{{"1", "=A1*2", "=B1+A1"}, {"3", "=A2*2", "=B2+A2"}, {"", "4", "=A3+B3"}};
    // A reference that would leave the table on the left stays as it is.
    QTest::newRow("own block, moved left")
        << copy << 0 << 0 << Cells{{"=A1*2", "=A1+A1", "=B1+A1"}, {"4", "=A2+A2", "=A2+B2"}};
    QTest::newRow("outside text verbatim")
        << QStringLiteral("=A1\t7\r\n8\t\r\n") << 1 << 2
        << Cells{{"1", "=A1*2", "=B1+A1", ""}, {"3", "4", "=A1", "7"}, {"", "", "8", ""}};
    QTest::newRow("quoted field") << QStringLiteral("\"a\tb\"\tc") << 0 << 0
                                  << Cells{{"a\tb", "c", "=B1+A1"}, {"3", "4", "=A2+B2"}};
}

// Pasting puts the block at the given cell, grows the table as needed and moves the references
// of formulas that come from this table.
void TestSpreadsheet::paste()
{
    QFETCH(QString, clipboard);
    QFETCH(int, row);
    QFETCH(int, column);
    QFETCH(Cells, expected);

    Sheet sheet({{QStringLiteral("1"), QStringLiteral("=A1*2"), QStringLiteral("=B1+A1")},
                 {QStringLiteral("3"), QStringLiteral("4"), QStringLiteral("=A2+B2")}});
    CleverTableWidget &table = *sheet.table;
    if (clipboard == QLatin1String("copy")) {
        selectBlock(table, 0, 1, 1, 2);
        table.copySelection();
    } else {
        QApplication::clipboard()->setText(clipboard);
    }
    table.setCurrentCell(row, column);
    table.setFocus();
    QTest::keyClick(&table, Qt::Key_V, Qt::ControlModifier);

    // Rows of `expected` shorter than the table are compared only as far as they go.
    const Cells raw = table.rawCells();
    QCOMPARE(raw.size(), std::max(expected.size(), qsizetype(2)));
    for (qsizetype r = 0; r < expected.size(); ++r) {
        for (qsizetype c = 0; c < expected[r].size(); ++c)
            QCOMPARE(raw[r][c], expected[r][c]);
    }
    QCOMPARE(table.undoStack()->count(), 1);
    // Pasted formulas are evaluated against their new neighbours.
    if (QTest::currentDataTag() == QLatin1String("own block, moved down")) {
        QCOMPARE(shown(table, QStringLiteral("B2")), QStringLiteral("6.0"));
        QCOMPARE(shown(table, QStringLiteral("C2")), QStringLiteral("9.0"));
        QCOMPARE(shown(table, QStringLiteral("C3")), QStringLiteral("#ERR: A3 is empty"));
    }
}

void TestSpreadsheet::undoRedo_data()
{
    QTest::addColumn<int>("action");
    QTest::addColumn<Cells>("after");

    // The table before: A1 = 2, B1 = =A1*3, A2 = x.
    QTest::newRow("edit") << 0 << Cells{{"=1+1+1", "=A1*3"}, {"x", ""}};
    QTest::newRow("paste") << 1 << Cells{{"2", "=A1*3", ""}, {"x", "=A1*3", "5"}};
    QTest::newRow("clear") << 2 << Cells{{"", ""}, {"x", ""}};
    QTest::newRow("load") << 3 << Cells{{"7", "=A1+1", "=B1+1"}};
}

// One step per action; undo gives back the exact raw texts (formulas included) with their
// results, redo the action's.
void TestSpreadsheet::undoRedo()
{
    QFETCH(int, action);
    QFETCH(Cells, after);

    const Cells before = {{"2", "=A1*3"}, {"x", ""}};
    Sheet sheet(before);
    CleverTableWidget &table = *sheet.table;
    table.setFocus();
    switch (action) {
    case 0:
        table.setCellText(0, 0, QStringLiteral("=1+1+1"));
        break;
    case 1:
        table.pasteMimeData(std::unique_ptr<QMimeData>([] {
                                auto *data = new QMimeData;
                                data->setText(QStringLiteral("=A1*3\t5"));
                                return data;
                            }())
                                .get(),
                            1, 1);
        break;
    case 2:
        selectBlock(table, 0, 0, 0, 1);
        QTest::keyClick(&table, Qt::Key_Delete);
        break;
    case 3:
        table.setCells(after);
        break;
    }
    QCOMPARE(table.undoStack()->count(), 1);
    QCOMPARE(table.rawCells(), after);
    const QString resultAfter = shown(table, QStringLiteral("B1"));

    QTest::keyClick(&table, Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(table.rawCells(), before);
    QCOMPARE(shown(table, QStringLiteral("B1")), QStringLiteral("6.0"));
    QVERIFY(!table.formulaItem(1, 0) || !table.formulaItem(1, 0)->is_formula);

    QTest::keyClick(&table, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    QCOMPARE(table.rawCells(), after);
    QCOMPARE(shown(table, QStringLiteral("B1")), resultAfter);
    table.undoStack()->undo();
    QTest::keyClick(&table, Qt::Key_Y, Qt::ControlModifier);
    QCOMPARE(table.rawCells(), after);
}

// Plain items a host places are read by formulas, changed by the host or the user, pasted over
// and restored by undo, and stay plain all the while.
void TestSpreadsheet::plainHostItemsKeepWorking()
{
    Sheet sheet({{QString(), QStringLiteral("=A1*2")}});
    CleverTableWidget &table = *sheet.table;
    auto *plain = new QTableWidgetItem(QStringLiteral("4"));
    table.setItem(0, 0, plain);
    QCOMPARE(shown(table, QStringLiteral("B1")), QStringLiteral("8.0"));

    plain->setText(QStringLiteral("5"));
    QCOMPARE(shown(table, QStringLiteral("B1")), QStringLiteral("10.0"));

    table.setCellText(0, 0, QStringLiteral("=1"));
    QCOMPARE(table.item(0, 0), plain);
    QCOMPARE(plain->text(), QStringLiteral("=1"));
    QCOMPARE(shown(table, QStringLiteral("B1")), QStringLiteral("#ERR: A1 is not a value"));

    QApplication::clipboard()->setText(QStringLiteral("6"));
    table.setCurrentCell(0, 0);
    table.paste();
    QCOMPARE(table.item(0, 0), plain);
    QCOMPARE(shown(table, QStringLiteral("B1")), QStringLiteral("12.0"));

    table.undoStack()->undo();
    table.undoStack()->undo();
    QVERIFY(!table.formulaItem(0, 0));
    QCOMPARE(table.item(0, 0)->text(), QStringLiteral("5"));
    QCOMPARE(shown(table, QStringLiteral("B1")), QStringLiteral("10.0"));
}

// Cells the model makes on its own take their text through setText, so a formula set through
// the model is stored as the raw text and evaluated, and stays so when set again.
void TestSpreadsheet::modelMadeCellsAreFormulaCells()
{
    Sheet sheet({{QStringLiteral("3"), QString()}});
    CleverTableWidget &table = *sheet.table;
    QAbstractItemModel *model = table.model();
    QVERIFY(model->setData(model->index(0, 1), QStringLiteral("=A1*2")));
    CleverTableWidgetItem *cell = table.formulaItem(0, 1);
    QVERIFY(cell);
    QCOMPARE(cell->rawText(), QStringLiteral("=A1*2"));
    QCOMPARE(model->index(0, 1).data().toString(), QStringLiteral("6.0"));

    QVERIFY(model->setData(model->index(0, 1), QStringLiteral("=A1+1"), Qt::EditRole));
    QCOMPARE(table.formulaItem(0, 1), cell);
    QCOMPARE(cell->rawText(), QStringLiteral("=A1+1"));
    QCOMPARE(cell->text(), QStringLiteral("4.0"));

    // Roles other than the text pass through untouched.
    QVERIFY(model->setData(model->index(0, 1), QStringLiteral("tip"), Qt::ToolTipRole));
    QCOMPARE(cell->rawText(), QStringLiteral("=A1+1"));
    QCOMPARE(cell->toolTip(), QStringLiteral("tip"));
}

// Counts the formula evaluations of `work` by the trace line each one writes.
template <typename Work>
int evaluations(Work &&work)
{
    static int parsed = 0;
    parsed = 0;
    QLoggingCategory::setFilterRules(QStringLiteral("default.debug=true"));
    const QtMessageHandler previous =
        qInstallMessageHandler([](QtMsgType, const QMessageLogContext &, const QString &text) {
            if (text.startsWith(QLatin1String("Parsed formula: ")))
                ++parsed;
        });
    work();
    qInstallMessageHandler(previous);
    QLoggingCategory::setFilterRules(QStringLiteral("default.debug=false"));
    return parsed;
}

void TestSpreadsheet::eachFormulaEvaluatedOnce_data()
{
    QTest::addColumn<Cells>("cells");
    QTest::addColumn<int>("onLoad");
    QTest::addColumn<int>("onEdit"); // after A1 becomes 7
    QTest::addColumn<QString>("last"); // the last cell of column B after the edit
    QTest::addColumn<int>("onSameText"); // A2 set again to the text it holds

    Cells fill, down, up;
    for (int r = 1; r <= 50; ++r) {
        fill.append({QString::number(r), QStringLiteral("=A%1*2").arg(r)});
        down.append(
            {r == 1 ? QStringLiteral("1") : QStringLiteral("=A%1+1").arg(r - 1), QStringLiteral("=A%1").arg(r)});
        // Each formula reads the row below it: the fill meets them in the wrong order.
        up.append({r == 1 ? QStringLiteral("1") : QStringLiteral("=B%1+1").arg(r), QStringLiteral("=A%1").arg(r + 1)});
    }
    up.last()[1] = QStringLiteral("=A1");
    QTest::newRow("B = A*2") << fill << 50 << 1 << QStringLiteral("100.0") << 0;
    QTest::newRow("chain down") << down << 99 << 99 << QStringLiteral("56.0") << 1;
    // B50 reads A1, A50 reads B50, B49 reads A50, ...: one path through both columns, upwards,
    // so that every formula but B50 reads one evaluated after it.
    QTest::newRow("chain up") << up << 99 + 98 << 99 << QStringLiteral("7.0") << 1;
}

// A load evaluates each formula once when the references follow the rows, and again only what
// read a formula further down; an edit evaluates each dependent formula once.
void TestSpreadsheet::eachFormulaEvaluatedOnce()
{
    QFETCH(Cells, cells);
    QFETCH(int, onLoad);
    QFETCH(int, onEdit);
    QFETCH(QString, last);
    QFETCH(int, onSameText);

    QWidget window;
    auto *table = new CleverTableWidget(&window);
    QCOMPARE(evaluations([&] { table->setCells(cells); }), onLoad);
    QCOMPARE(evaluations([&] { table->setCellText(0, 0, QStringLiteral("7")); }), onEdit);
    QCOMPARE(shown(*table, int(cells.size()) - 1, 1), last);
    // A host's setText with the text a cell holds evaluates that cell alone: its value stays.
    QCOMPARE(evaluations([&] { hostSetText(*table, 1, 0, table->cellRawText(1, 0)); }), onSameText);
}

// A load is one step that undo takes back with the cells, the size and the plain items of before,
// as often as the user goes back and forth.
void TestSpreadsheet::loadUndoRedo()
{
    Sheet sheet({{QStringLiteral("1"), QStringLiteral("=A1*2")}});
    CleverTableWidget &table = *sheet.table;
    table.setColumnCount(3);
    table.setItem(0, 2, new QTableWidgetItem(QStringLiteral("p")));
    const Cells before = table.rawCells();
    const Cells loaded{{"10"}, {"=A1+1"}, {"=A2+1"}};
    table.setCells(loaded);
    for (int round = 0; round < 2; ++round) {
        QCOMPARE(table.rawCells(), loaded);
        QCOMPARE(shown(table, QStringLiteral("A3")), QStringLiteral("12.0"));
        table.undoStack()->undo();
        QCOMPARE(table.rawCells(), before);
        QCOMPARE(shown(table, QStringLiteral("B1")), QStringLiteral("2.0"));
        QVERIFY(table.item(0, 2));
        QVERIFY(!table.formulaItem(0, 2));
        table.undoStack()->redo();
    }
    // An edit after the load is undone first, then the load.
    table.setCellText(0, 0, QStringLiteral("20"));
    QCOMPARE(shown(table, QStringLiteral("A3")), QStringLiteral("22.0"));
    table.undoStack()->undo();
    QCOMPARE(shown(table, QStringLiteral("A3")), QStringLiteral("12.0"));
    table.undoStack()->undo();
    QCOMPARE(table.rawCells(), before);
}

// A load from the rows a data file was read into, ragged and wider than any row of the table
// before, gives the same table as one from a list of strings; undo brings back the names too.
void TestSpreadsheet::loadFromFileRows()
{
    Sheet sheet({{QStringLiteral("1"), QStringLiteral("=A1*2")}});
    CleverTableWidget &table = *sheet.table;
    const dataio::CellRows rows{{"3", "=A1+C1", "4"}, {"=A1*2"}, {}, {"", "x"}};
    QVERIFY(table.setCells(rows, {QStringLiteral("a"), QStringLiteral("b")}));
    QCOMPARE(table.rawCells(), (Cells{{"3", "=A1+C1", "4"}, {"=A1*2", "", ""}, {"", "", ""}, {"", "x", ""}}));
    QCOMPARE(shown(table, QStringLiteral("B1")), QStringLiteral("7.0"));
    QCOMPARE(shown(table, QStringLiteral("A2")), QStringLiteral("6.0"));
    QCOMPARE(table.columnNames(), (QStringList{"a", "b"}));
    QCOMPARE(table.item(2, 0), nullptr);
    table.undoStack()->undo();
    QCOMPARE(table.rawCells(), (Cells{{"1", "=A1*2"}}));
    QCOMPARE(table.columnNames(), QStringList());
    table.undoStack()->redo();
    QCOMPARE(shown(table, QStringLiteral("B1")), QStringLiteral("7.0"));

    // A header wider than every row gives the table a column for each name.
    QVERIFY(table.setCells(dataio::CellRows{{"1"}, {"2"}}, {QStringLiteral("x"), QStringLiteral("y"), QString()}));
    QCOMPARE(table.columnCount(), 2);
    QCOMPARE(table.rawCells(), (Cells{{"1", ""}, {"2", ""}}));
    QCOMPARE(table.columnNames(), (QStringList{"x", "y"}));
}

// A formula naming 20 000 cells is entered, summed, and follows an edit of any cell it names.
void TestSpreadsheet::formulaWithManyReferences()
{
    constexpr int count = 20000;
    Cells cells;
    QString formula = QStringLiteral("=A1");
    for (int r = 0; r < count; ++r) {
        cells.append({QStringLiteral("1")});
        if (r > 0)
            formula += QStringLiteral("+A%1").arg(r + 1);
    }
    Sheet sheet(cells);
    CleverTableWidget &table = *sheet.table;
    table.setCellText(0, 1, formula + QStringLiteral("+A1"));
    QCOMPARE(shown(table, 0, 1), QStringLiteral("20001.0"));
    table.setCellText(count / 2, 0, QStringLiteral("3"));
    QCOMPARE(shown(table, 0, 1), QStringLiteral("20003.0"));
    table.setCellText(0, 0, QStringLiteral("2"));
    QCOMPARE(shown(table, 0, 1), QStringLiteral("20005.0"));
}

// A cell whose number format cannot be applied (a negative count of decimals) still takes edits
// and undo as steps of the history; nothing is thrown through the undo stack.
void TestSpreadsheet::badNumberFormatStaysInsideTheUndoStack()
{
    Sheet sheet({{QString(), QStringLiteral("=A1*2")}});
    CleverTableWidget &table = *sheet.table;
    auto *cell = new CleverTableWidgetItem(QStringLiteral("1")); // a number cell has no format of its own
    table.setItem(0, 0, cell);
    QVERIFY_THROWS_EXCEPTION(std::invalid_argument, cell->setFormat(-1));

    table.setCellText(0, 0, QStringLiteral("5"));
    QCOMPARE(table.undoStack()->count(), 1);
    QCOMPARE(cell->rawText(), QStringLiteral("5"));
    QCOMPARE(shown(table, QStringLiteral("B1")), QStringLiteral("10.0"));
    table.undoStack()->undo();
    QCOMPARE(cell->rawText(), QStringLiteral("1"));
    QCOMPARE(shown(table, QStringLiteral("B1")), QStringLiteral("2.0"));
    table.undoStack()->redo();
    QCOMPARE(shown(table, QStringLiteral("B1")), QStringLiteral("10.0"));
}

// Positions whose row or column count would not fit an int, or a table beyond the cell limit,
// are refused and change nothing.
void TestSpreadsheet::positionsBeyondTheLimitAreRefused()
{
    Sheet sheet({{QStringLiteral("1")}});
    CleverTableWidget &table = *sheet.table;
    constexpr int last = std::numeric_limits<int>::max();
    QVERIFY(!table.setCellText(last, 0, QStringLiteral("x")));
    QVERIFY(!table.setCellText(0, last, QStringLiteral("x")));
    QVERIFY(!table.setCellText(last - 1, 0, QStringLiteral("x"))); // INT_MAX rows: beyond the cell limit
    QVERIFY(!table.setCellText(-1, 0, QStringLiteral("x")));
    QVERIFY(!table.insertRows(1, last));
    QVERIFY(!table.insertColumns(0, last));
    auto data = std::make_unique<QMimeData>();
    data->setText(QStringLiteral("1\n2"));
    table.pasteMimeData(data.get(), last - 1, 0);
    QCOMPARE(table.rowCount(), 1);
    QCOMPARE(table.columnCount(), 1);
    QCOMPARE(table.undoStack()->count(), 0);
    QVERIFY(table.setCellText(2, 3, QStringLiteral("x")));
    QCOMPARE(table.rowCount(), 3);
    QCOMPARE(table.columnCount(), 4);
}

void TestSpreadsheet::modelWritesGoThroughTheFormulaCell_data()
{
    QTest::addColumn<QVariant>("written");
    QTest::addColumn<int>("role");
    QTest::addColumn<QString>("raw");
    QTest::addColumn<QString>("reader"); // B1 = A1*2

    QTest::newRow("number text") << QVariant(QStringLiteral("5")) << int(Qt::EditRole) << QStringLiteral("5")
                                 << QStringLiteral("10.0");
    QTest::newRow("display role") << QVariant(QStringLiteral("6")) << int(Qt::DisplayRole) << QStringLiteral("6")
                                  << QStringLiteral("12.0");
    QTest::newRow("a double") << QVariant(2.5) << int(Qt::EditRole) << QStringLiteral("2.5") << QStringLiteral("5.0");
    QTest::newRow("formula") << QVariant(QStringLiteral("=4*2")) << int(Qt::EditRole) << QStringLiteral("=4*2")
                             << QStringLiteral("16.0");
}

// A text written through the model into a formula cell, the host's own or one the table made (a
// lean cell until the text is a formula), becomes its raw text through setText: the cell, its
// display and the cells reading it agree.
void TestSpreadsheet::modelWritesGoThroughTheFormulaCell()
{
    QFETCH(QVariant, written);
    QFETCH(int, role);
    QFETCH(QString, raw);
    QFETCH(QString, reader);

    for (const bool hostsOwn : {true, false}) {
        Sheet sheet({{QStringLiteral("3"), QStringLiteral("=A1*2")}});
        CleverTableWidget &table = *sheet.table;
        if (hostsOwn)
            table.setItem(0, 0, new CleverTableWidgetItem(QStringLiteral("3")));
        QCOMPARE(shown(table, QStringLiteral("B1")), QStringLiteral("6.0"));
        QVERIFY(table.model()->setData(table.model()->index(0, 0), written, role));
        QCOMPARE(bool(table.formulaItem(0, 0)), hostsOwn || raw.startsWith(u'='));
        QCOMPARE(table.cellRawText(0, 0), raw);
        QCOMPARE(table.model()->index(0, 0).data().toString(), table.cellText(0, 0));
        QCOMPARE(shown(table, QStringLiteral("B1")), reader);
    }
}

void TestSpreadsheet::headers()
{
    CleverTableWidget table;
    table.setRowCount(3);
    table.setColumnCount(800);
    auto *header = qobject_cast<CellHeaderView *>(table.horizontalHeader());
    QVERIFY(header);
    const QList<std::pair<int, const char *>> labels = {{0, "A"},   {1, "B"},    {25, "Z"},   {26, "AA"},
                                                        {27, "AB"}, {701, "ZZ"}, {702, "AAA"}};
    for (const auto &[column, label] : labels)
        QCOMPARE(header->sectionText(column), QString::fromLatin1(label));
    QCOMPARE(table.model()->headerData(2, Qt::Vertical).toString(), QStringLiteral("3"));

    // A host's header item wins, and no header item is created for the letters.
    table.setHorizontalHeaderItem(1, new QTableWidgetItem(QStringLiteral("x")));
    QCOMPARE(header->sectionText(1), QStringLiteral("x"));
    QCOMPARE(header->sectionText(2), QStringLiteral("C"));
    QCOMPARE(table.horizontalHeaderItem(2), nullptr);
    table.setHorizontalHeaderLabels({QStringLiteral("1")});
    QCOMPARE(header->sectionText(0), QStringLiteral("1"));
}

// The letters are what is painted: a table with default headers looks exactly like one whose
// host set the letters as header items.
void TestSpreadsheet::headersArePaintedWithLetters()
{
    const auto headerImage = [](bool hostLabels) {
        CleverTableWidget table;
        table.setRowCount(2);
        table.setColumnCount(3);
        if (hostLabels)
            table.setHorizontalHeaderLabels({QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")});
        table.resize(400, 200);
        table.show();
        return table.horizontalHeader()->grab().toImage();
    };
    const QImage letters = headerImage(false);
    QVERIFY(!letters.isNull());
    QCOMPARE(letters, headerImage(true));
}

void TestSpreadsheet::formInputTableHasNoHeaderItems()
{
    QWidget window;
    Ui_Widget ui;
    ui.setupUi(&window);
    for (int c = 0; c < ui.inputTable->columnCount(); ++c)
        QCOMPARE(ui.inputTable->horizontalHeaderItem(c), nullptr);
    for (int r = 0; r < ui.inputTable->rowCount(); ++r)
        QCOMPARE(ui.inputTable->verticalHeaderItem(r), nullptr);
    auto *header = qobject_cast<CellHeaderView *>(ui.inputTable->horizontalHeader());
    QVERIFY(header);
    QCOMPARE(header->sectionText(1), QStringLiteral("B"));
    // The form's own header item on the output table is shown as it is.
    QCOMPARE(qobject_cast<CellHeaderView *>(ui.outputTable->horizontalHeader())->sectionText(0), QStringLiteral("x"));
}

QTEST_MAIN(TestSpreadsheet)
#include "tst_spreadsheet.moc"
