// The table as people type into it: it grows at its edges, rows and columns are inserted and
// removed, columns carry names, keys edit cells, and cut-off texts show as tooltips.
#include <smartgrid/cellheaderview.h>
#include <smartgrid/clevertablewidget.h>
#include <tamsel/smartcell/clevertablewidgetitem.h>

#include <QAction>
#include <QApplication>
#include <QHelpEvent>
#include <QLineEdit>
#include <QLoggingCategory>
#include <QMenu>
#include <QTest>
#include <QTimer>
#include <QToolTip>
#include <QUndoStack>

using Cells = QList<QStringList>;

class TestSheetEditing : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void growsAtItsEdges_data();
    void growsAtItsEdges();
    void enterInTheEditorMovesDown();
    void typingReplacesAndF2Edits();
    void insertAndRemoveLines_data();
    void insertAndRemoveLines();
    void tallTableColumns();
    void columnNames();
    void contextMenuOffersTheEdits();
    void cutOffTextShowsAsTooltip();
};

namespace {

struct Window {
    QWidget window;
    CleverTableWidget *table = new CleverTableWidget(&window);
    explicit Window(const Cells &cells)
    {
        table->setCells(cells);
        table->undoStack()->clear();
        window.resize(500, 400);
        table->resize(500, 400);
        window.show();
        // Shortcuts reach a widget that has the focus in the active window.
        QApplication::setActiveWindow(&window);
        table->setFocus();
    }
};

CellHeaderView *header(CleverTableWidget &table)
{
    return qobject_cast<CellHeaderView *>(table.horizontalHeader());
}

// The cell editor open on the current cell, if any.
QLineEdit *currentEditor(CleverTableWidget &table)
{
    return qobject_cast<QLineEdit *>(table.indexWidget(table.currentIndex()));
}

// Types `text` on the current cell as a user does: the first key opens the editor (with the
// AnyKeyPressed trigger), the rest goes into it, Enter commits.
bool typeOnCurrentCell(CleverTableWidget &table, const QString &text)
{
    QTest::keyClick(&table, text.at(0).toLatin1());
    QLineEdit *editor = currentEditor(table);
    if (!editor)
        return false;
    QTest::keyClicks(editor, text.mid(1));
    QTest::keyClick(editor, Qt::Key_Return);
    return QTest::qWaitFor([&] { return !currentEditor(table); });
}

} // namespace

void TestSheetEditing::initTestCase()
{
    QLoggingCategory::setFilterRules(QStringLiteral("default.debug=false"));
}

void TestSheetEditing::growsAtItsEdges_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("presses");
    QTest::addColumn<int>("rows"); // after the presses
    QTest::addColumn<int>("columns");

    // From the bottom-right cell of a 2 x 2 table.
    QTest::newRow("down") << int(Qt::Key_Down) << 3 << 5 << 2;
    QTest::newRow("enter") << int(Qt::Key_Return) << 2 << 4 << 2;
    QTest::newRow("right") << int(Qt::Key_Right) << 2 << 2 << 4;
    QTest::newRow("tab") << int(Qt::Key_Tab) << 1 << 2 << 3;
    QTest::newRow("up adds nothing") << int(Qt::Key_Up) << 1 << 2 << 2;
}

// Moving past the last row or column adds one, and a run of such moves is one undo step.
void TestSheetEditing::growsAtItsEdges()
{
    QFETCH(int, key);
    QFETCH(int, presses);
    QFETCH(int, rows);
    QFETCH(int, columns);

    Window window({{"1", "2"}, {"3", "=A2*2"}});
    CleverTableWidget &table = *window.table;
    table.setCurrentCell(1, 1);
    for (int i = 0; i < presses; ++i)
        QTest::keyClick(&table, Qt::Key(key));
    QCOMPARE(table.rowCount(), rows);
    QCOMPARE(table.columnCount(), columns);
    if (rows != 2 || columns != 2) {
        QCOMPARE(table.currentRow(), rows == 2 ? 1 : rows - 1);
        QCOMPARE(table.currentColumn(), columns == 2 ? 1 : columns - 1);
        QCOMPARE(table.undoStack()->count(), 1);
        table.undoStack()->undo();
        QCOMPARE(table.rowCount(), 2);
        QCOMPARE(table.columnCount(), 2);
    } else {
        QCOMPARE(table.undoStack()->count(), 0);
    }
    QCOMPARE(table.rawCells(), (Cells{{"1", "2"}, {"3", "=A2*2"}}));
}

// Enter commits the cell editor and moves down, adding a row at the bottom; typing goes on there.
void TestSheetEditing::enterInTheEditorMovesDown()
{
    Window window(Cells{{"1"}, {"2"}});
    CleverTableWidget &table = *window.table;
    table.setCurrentCell(1, 0);
    QVERIFY(typeOnCurrentCell(table, QStringLiteral("=A1+A2")));
    QCOMPARE(table.rowCount(), 3);
    QCOMPARE(table.currentRow(), 2);
    QCOMPARE(table.cellText(1, 0), QStringLiteral("#ERR: A2 is self-referencing"));
    QVERIFY(typeOnCurrentCell(table, QStringLiteral("=A1*10")));
    QCOMPARE(table.cellText(2, 0), QStringLiteral("10.0"));
    QCOMPARE(table.rowCount(), 4);
}

// Typing on a selected cell replaces its text and F2 opens it on its raw text, with the table's
// own edit triggers; Delete clears it whatever the triggers.
void TestSheetEditing::typingReplacesAndF2Edits()
{
    Window window(Cells{{"12", "=A1*2"}});
    CleverTableWidget &table = *window.table;
    table.setCurrentCell(0, 0);
    QTest::keyClick(&table, '5');
    QLineEdit *editor = currentEditor(table);
    QVERIFY(editor);
    QCOMPARE(editor->text(), QStringLiteral("5"));
    QTest::keyClick(editor, Qt::Key_Escape);
    QTRY_VERIFY(!currentEditor(table));
    QCOMPARE(table.cellRawText(0, 0), QStringLiteral("12"));

    table.setCurrentCell(0, 1);
    QTest::keyClick(&table, Qt::Key_F2);
    editor = currentEditor(table);
    QVERIFY(editor);
    QCOMPARE(editor->text(), QStringLiteral("=A1*2"));
    QTest::keyClick(editor, Qt::Key_End);
    QTest::keyClicks(editor, QStringLiteral("+1"));
    QTest::keyClick(editor, Qt::Key_Return);
    QTRY_COMPARE(table.cellText(0, 1), QStringLiteral("25.0"));

    table.setEditTriggers(QAbstractItemView::DoubleClicked);
    table.setCurrentCell(0, 0);
    QTest::keyClick(&table, Qt::Key_Delete);
    QCOMPARE(table.item(0, 0), nullptr);
    QCOMPARE(table.cellText(0, 1), QStringLiteral("#ERR: A1 is empty"));
}

void TestSheetEditing::insertAndRemoveLines_data()
{
    QTest::addColumn<QKeySequence>("keys");
    QTest::addColumn<bool>("columns"); // whole columns selected instead of rows
    QTest::addColumn<Cells>("after");

    // The table before: 1 | =A1*2 / 3 | 4 / 5 | =A3+B2, with row 2 (or column B) selected.
    QTest::newRow("insert row") << QKeySequence(Qt::CTRL | Qt::Key_Plus) << false
                                << Cells{{"1", "=A1*2"}, {"", ""}, {"3", "4"}, {"5", "=A3+B2"}};
    QTest::newRow("insert row, ctrl =") << QKeySequence(Qt::CTRL | Qt::Key_Equal) << false
                                        << Cells{{"1", "=A1*2"}, {"", ""}, {"3", "4"}, {"5", "=A3+B2"}};
    QTest::newRow("remove row") << QKeySequence(Qt::CTRL | Qt::Key_Minus) << false
                                << Cells{{"1", "=A1*2"}, {"5", "=A3+B2"}};
    QTest::newRow("insert column") << QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_Plus) << true
                                   << Cells{{"1", "", "=A1*2"}, {"3", "", "4"}, {"5", "", "=A3+B2"}};
    QTest::newRow("remove column") << QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_Minus) << true
                                   << Cells{{"1"}, {"3"}, {"5"}};
}

// The shortcuts act on the selected rows or columns as one undoable step. Formulas keep their
// text (a reference names the same label) and are evaluated where they now stand.
void TestSheetEditing::insertAndRemoveLines()
{
    QFETCH(QKeySequence, keys);
    QFETCH(bool, columns);
    QFETCH(Cells, after);

    const Cells before{{"1", "=A1*2"}, {"3", "4"}, {"5", "=A3+B2"}};
    Window window(before);
    CleverTableWidget &table = *window.table;
    table.setColumnNames({QStringLiteral("x"), QStringLiteral("y")});
    table.undoStack()->clear();
    if (columns)
        table.selectColumn(1);
    else
        table.selectRow(1);
    QTest::keySequence(&table, keys);
    QCOMPARE(table.rawCells(), after);
    QCOMPARE(table.undoStack()->count(), 1);
    if (columns && after[0].size() == 3)
        QCOMPARE(table.columnNames(), (QStringList{"x", "", "y"}));
    if (columns && after[0].size() == 1)
        QCOMPARE(table.columnNames(), QStringList{"x"});
    // Every formula shows what a fresh evaluation where it stands gives.
    for (int r = 0; r < table.rowCount(); ++r) {
        for (int c = 0; c < table.columnCount(); ++c) {
            CleverTableWidgetItem *cell = table.formulaItem(r, c);
            if (!cell || !cell->is_formula)
                continue;
            const QString shown = cell->text();
            cell->setText(cell->rawText());
            QCOMPARE(cell->text(), shown);
        }
    }

    table.undoStack()->undo();
    QCOMPARE(table.rawCells(), before);
    QCOMPARE(table.cellText(2, 1), QStringLiteral("9.0"));
    QCOMPARE(table.columnNames(), (QStringList{"x", "y"}));
    table.undoStack()->redo();
    QCOMPARE(table.rawCells(), after);
}

// A table of many rows takes a new column (at the edge, or inside) without the model's row-by-row
// inserts; the cells, formulas, header items and current cell stay where they belong.
void TestSheetEditing::tallTableColumns()
{
    constexpr int rows = 3000;
    Cells cells;
    for (int r = 0; r < rows; ++r)
        cells.append({QString::number(r), QStringLiteral("=A%1+1").arg(r + 1)});
    Window window(cells);
    CleverTableWidget &table = *window.table;
    table.setVerticalHeaderItem(5, new QTableWidgetItem(QStringLiteral("row six")));
    table.setCurrentCell(rows - 1, 1);

    QTest::keyClick(&table, Qt::Key_Right);
    QCOMPARE(table.columnCount(), 3);
    QCOMPARE(table.currentRow(), rows - 1);
    QCOMPARE(table.currentColumn(), 2);
    QCOMPARE(table.cellRawText(rows - 1, 1), QStringLiteral("=A%1+1").arg(rows));
    QCOMPARE(table.verticalHeaderItem(5)->text(), QStringLiteral("row six"));

    QVERIFY(table.insertColumns(0));
    QCOMPARE(table.columnCount(), 4);
    QCOMPARE(table.cellRawText(7, 1), QStringLiteral("7"));
    QCOMPARE(table.cellRawText(7, 2), QStringLiteral("=A8+1"));
    // Column A is empty now.
    QCOMPARE(table.cellText(7, 2), QStringLiteral("#ERR: A8 is empty"));
    table.setCellText(7, 0, QStringLiteral("41"));
    QCOMPARE(table.cellText(7, 2), QStringLiteral("42.0"));

    table.undoStack()->undo();
    table.undoStack()->undo();
    QCOMPARE(table.columnCount(), 3);
    QCOMPARE(table.cellText(7, 1), QStringLiteral("8.0"));
    table.undoStack()->undo();
    QCOMPARE(table.columnCount(), 2);
    QCOMPARE(table.rawCells(), cells);
}

// Named columns show the letters formulas need and the name; the names are one undo step, move
// with their columns and come back with an undone load.
void TestSheetEditing::columnNames()
{
    Window window(Cells{{"1", "2", "3"}});
    CleverTableWidget &table = *window.table;
    table.setColumnNames({QStringLiteral("LSTAT"), QString(), QStringLiteral("MEDV")});
    QCOMPARE(header(table)->sectionText(0), QStringLiteral("A \u00B7 LSTAT"));
    QCOMPARE(header(table)->sectionText(1), QStringLiteral("B"));
    QCOMPARE(header(table)->sectionText(2), QStringLiteral("C \u00B7 MEDV"));
    QCOMPARE(table.columnName(2), QStringLiteral("MEDV"));
    QCOMPARE(table.undoStack()->count(), 1);
    // A host's header item still wins.
    table.setHorizontalHeaderItem(2, new QTableWidgetItem(QStringLiteral("mine")));
    QCOMPARE(header(table)->sectionText(2), QStringLiteral("mine"));
    delete table.takeHorizontalHeaderItem(2);

    table.setCells({{"4", "5"}}, {QStringLiteral("x"), QStringLiteral("y")});
    QCOMPARE(header(table)->sectionText(1), QStringLiteral("B \u00B7 y"));
    table.undoStack()->undo();
    QCOMPARE(table.columnNames(), (QStringList{"LSTAT", "", "MEDV"}));
    QCOMPARE(header(table)->sectionText(0), QStringLiteral("A \u00B7 LSTAT"));
    QCOMPARE(table.rawCells(), (Cells{{"1", "2", "3"}}));
    table.undoStack()->undo();
    QCOMPARE(table.columnNames(), QStringList());
    QCOMPARE(header(table)->sectionText(0), QStringLiteral("A"));
}

void TestSheetEditing::contextMenuOffersTheEdits()
{
    Window window({{"1", "2"}, {"3", "4"}});
    CleverTableWidget &table = *window.table;
    table.setCurrentCell(0, 0);
    QStringList texts;
    QTimer::singleShot(0, [&] {
        auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
        if (!menu)
            return;
        for (QAction *action : menu->actions()) {
            if (!action->isSeparator())
                texts.append(action->text());
        }
        // Choose "Insert rows below".
        for (QAction *action : menu->actions()) {
            if (action->text() == QLatin1String("Insert rows below"))
                action->trigger();
        }
        menu->close();
    });
    const QPoint at = table.visualRect(table.model()->index(0, 0)).center();
    QContextMenuEvent event(QContextMenuEvent::Mouse, at, table.viewport()->mapToGlobal(at));
    QApplication::sendEvent(table.viewport(), &event);
    QCOMPARE(texts,
             (QStringList{"Cut", "Copy", "Paste", "Clear", "Insert rows above", "Insert rows below", "Remove rows",
                          "Insert columns left", "Insert columns right", "Remove columns"}));
    QCOMPARE(table.rawCells(), (Cells{{"1", "2"}, {"", ""}, {"3", "4"}}));
}

// A formula error too long for its column shows in full as its tooltip; a text that fits has none.
void TestSheetEditing::cutOffTextShowsAsTooltip()
{
    Window window(Cells{{"x", "=A1*2", "1"}});
    CleverTableWidget &table = *window.table;
    table.setColumnWidth(1, 30);
    const QString error = table.cellText(0, 1);
    QCOMPARE(error, QStringLiteral("#ERR: A1 is not a value"));

    const auto tooltipAt = [&](int column) {
        const QRect rect = table.visualRect(table.model()->index(0, column));
        QHelpEvent event(QEvent::ToolTip, rect.center(), table.viewport()->mapToGlobal(rect.center()));
        QApplication::sendEvent(table.viewport(), &event);
        return QToolTip::isVisible() ? QToolTip::text() : QString();
    };
    QCOMPARE(tooltipAt(2), QString());
    QCOMPARE(tooltipAt(1), error);
}

QTEST_MAIN(TestSheetEditing)
#include "tst_sheetediting.moc"
