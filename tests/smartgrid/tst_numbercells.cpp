// The table's own cells without a formula (lean cells): what formulas read from them, how they turn
// into formula cells and back, and loads and pastes that mix both kinds.
#include <dataio/delimitedtext.h>
#include <smartgrid/clevertablewidget.h>
#include <tamsel/smartcell/clevertablewidgetitem.h>

#include <QApplication>
#include <QClipboard>
#include <QDataStream>
#include <QLineEdit>
#include <QLoggingCategory>
#include <QSet>
#include <QSignalSpy>
#include <QTest>

#include <thread>
#include <QUndoStack>

using Cells = QList<QStringList>;

class TestNumberCells : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void leanCellKeepsAnyText_data();
    void leanCellKeepsAnyText();
    void headerLabelsOfTheTable();
    void formulasReadALeanCellAsAFormulaCell_data();
    void formulasReadALeanCellAsAFormulaCell();
    void formulaTurnsALeanCellIntoAFormulaCell_data();
    void formulaTurnsALeanCellIntoAFormulaCell();
    void pasteOfFormulasOverLeanCells();
    void loadOfMixedCells_data();
    void loadOfMixedCells();
    void loadOfCellsPreparedOnAWorker_data();
    void loadOfCellsPreparedOnAWorker();
    void appendedColumnsAreOneStep_data();
    void appendedColumnsAreOneStep();
};

namespace {

enum class Route { SetCellText, Typed, ModelSetData, Paste, HostSetText };

// A shown table loaded with `cells`, its undo history cleared.
struct ShownSheet {
    QWidget window;
    CleverTableWidget *table = new CleverTableWidget(&window);
    explicit ShownSheet(const Cells &cells)
    {
        table->setCells(cells);
        table->undoStack()->clear();
        window.resize(500, 300);
        table->resize(500, 300);
        window.show();
    }
};

bool isLean(const CleverTableWidget &table, int row, int column)
{
    return CleverTableWidget::isLeanCell(table.item(row, column));
}

// Writes `text` into the cell as `route` does; false when the route did not get through.
bool write(CleverTableWidget &table, Route route, int row, int column, const QString &text)
{
    const QModelIndex index = table.model()->index(row, column);
    switch (route) {
    case Route::SetCellText:
        return table.setCellText(row, column, text);
    case Route::Typed: {
        table.setCurrentIndex(index);
        table.edit(index);
        auto *editor = qobject_cast<QLineEdit *>(table.indexWidget(index));
        if (!editor)
            return false;
        editor->selectAll();
        QTest::keyClicks(editor, text);
        QTest::keyClick(editor, Qt::Key_Return);
        return QTest::qWaitFor([&] { return table.indexWidget(index) == nullptr; });
    }
    case Route::ModelSetData:
        return table.model()->setData(index, text);
    case Route::Paste:
        QApplication::clipboard()->setText(text);
        table.setCurrentCell(row, column);
        table.setFocus();
        QTest::keyClick(&table, Qt::Key_V, Qt::ControlModifier);
        return true;
    case Route::HostSetText:
        if (CleverTableWidgetItem *cell = table.formulaItem(row, column))
            cell->setText(text);
        else
            table.item(row, column)->setText(text);
        return true;
    }
    return false;
}

} // namespace

void TestNumberCells::initTestCase()
{
    // Formula evaluation traces every reference; thousands of lines would bury the results.
    QLoggingCategory::setFilterRules(QStringLiteral("default.debug=false"));
}

void TestNumberCells::leanCellKeepsAnyText_data()
{
    QTest::addColumn<QString>("text");

    QTest::newRow("number") << QStringLiteral("2.5");
    QTest::newRow("longest kept in place") << QStringLiteral("-2.2250738585072014e-30");
    QTest::newRow("one character longer") << QStringLiteral("-2.2250738585072014e-308");
    QTest::newRow("long") << QString(200, u'7');
    QTest::newRow("latin-1") << QStringLiteral("5 \u00b5s");
    QTest::newRow("chinese") << QStringLiteral("\u6570\u636e");
    QTest::newRow("blank") << QStringLiteral(" ");
}

// Whatever its length and script, a lean cell gives back the text it was given: to readers, the
// editor's role, a clone and QTableWidgetItem's stream format; a host's other roles stay with it.
// An unchanged text tells nobody, a changed one tells once.
void TestNumberCells::leanCellKeepsAnyText()
{
    QFETCH(QString, text);
    CleverTableWidget table;
    QVERIFY(table.setCellText(0, 0, QStringLiteral("1")));
    QTableWidgetItem *cell = table.item(0, 0);
    cell->setToolTip(QStringLiteral("tip"));
    QSignalSpy changes(&table, &QTableWidget::itemChanged);
    QVERIFY(table.setCellText(0, 0, text));
    QCOMPARE(table.item(0, 0), cell);
    QCOMPARE(changes.count(), 1);
    cell->setText(text);
    QCOMPARE(changes.count(), 1);

    QCOMPARE(cell->text(), text);
    QCOMPARE(cell->data(Qt::EditRole), QVariant(text));
    QCOMPARE(table.cellRawText(0, 0), text);
    QCOMPARE(table.rawCells(), Cells{{text}});
    const std::unique_ptr<QTableWidgetItem> copy(cell->clone());
    QVERIFY(CleverTableWidget::isLeanCell(copy.get()));
    QCOMPARE(copy->text(), text);
    QCOMPARE(copy->toolTip(), QStringLiteral("tip"));

    QByteArray bytes;
    {
        QDataStream out(&bytes, QIODevice::WriteOnly);
        out << *cell;
        QTableWidgetItem plain;
        QDataStream in(bytes);
        in >> plain;
        QCOMPARE(plain.text(), text);
        QCOMPARE(plain.toolTip(), QStringLiteral("tip"));
    }
    const std::unique_ptr<QTableWidgetItem> read(table.itemPrototype()->clone());
    QDataStream in(bytes);
    in >> *read;
    QCOMPARE(read->text(), text);
    QCOMPARE(read->toolTip(), QStringLiteral("tip"));

    // Undo and redo of the edit give each text back in the same cell.
    table.undoStack()->undo();
    QCOMPARE(cell->text(), QStringLiteral("1"));
    table.undoStack()->redo();
    QCOMPARE(cell->text(), text);
}

// QTableWidget makes header items from the table's prototype, a lean cell: they still name the
// header, and a later setText on one reaches the header.
void TestNumberCells::headerLabelsOfTheTable()
{
    CleverTableWidget table;
    table.setCells(Cells{{QStringLiteral("1"), QStringLiteral("2")}});
    table.setHorizontalHeaderLabels({QStringLiteral("x"), QStringLiteral("y")});
    table.setVerticalHeaderLabels({QStringLiteral("first")});
    QAbstractItemModel &model = *table.model();
    QCOMPARE(model.headerData(1, Qt::Horizontal).toString(), QStringLiteral("y"));
    QCOMPARE(model.headerData(0, Qt::Vertical).toString(), QStringLiteral("first"));

    QSignalSpy headerChanges(&model, &QAbstractItemModel::headerDataChanged);
    table.horizontalHeaderItem(0)->setText(QStringLiteral("time"));
    QCOMPARE(headerChanges.count(), 1);
    QCOMPARE(model.headerData(0, Qt::Horizontal).toString(), QStringLiteral("time"));
    QCOMPARE(table.rawCells(), (Cells{{QStringLiteral("1"), QStringLiteral("2")}}));
}

void TestNumberCells::formulasReadALeanCellAsAFormulaCell_data()
{
    QTest::addColumn<QString>("text");

    QTest::newRow("whole") << QStringLiteral("3");
    QTest::newRow("negative decimal") << QStringLiteral("-2.5");
    QTest::newRow("exponent") << QStringLiteral("1e3");
    QTest::newRow("blanks around") << QStringLiteral(" 4 ");
    QTest::newRow("decimal comma") << QStringLiteral("3,5");
    QTest::newRow("word") << QStringLiteral("abc");
    QTest::newRow("beyond double") << QStringLiteral("1e400");
    QTest::newRow("nan") << QStringLiteral("nan");
    QTest::newRow("equals inside") << QStringLiteral("A1=B1");
}

// A formula reads a lean cell's text exactly as it reads a formula cell holding the same text:
// the same values and the same error texts, after a load and after an edit of the lean cell.
void TestNumberCells::formulasReadALeanCellAsAFormulaCell()
{
    QFETCH(QString, text);
    const QStringList readers{QStringLiteral("=A1*2"), QStringLiteral("=A1"), QStringLiteral("=-A1+B1")};

    CleverTableWidget reference;
    reference.setCells(Cells{QStringList{QString()} + readers});
    reference.setItem(0, 0, new CleverTableWidgetItem(text));

    CleverTableWidget loaded;
    loaded.setCells(Cells{QStringList{text} + readers});
    QVERIFY(isLean(loaded, 0, 0));

    CleverTableWidget edited;
    edited.setCells(Cells{QStringList{QStringLiteral("0")} + readers});
    QVERIFY(edited.setCellText(0, 0, text));
    QVERIFY(isLean(edited, 0, 0));

    for (int column = 0; column <= int(readers.size()); ++column) {
        QCOMPARE(loaded.cellText(0, column), reference.cellText(0, column));
        QCOMPARE(edited.cellText(0, column), reference.cellText(0, column));
    }
}

void TestNumberCells::formulaTurnsALeanCellIntoAFormulaCell_data()
{
    QTest::addColumn<Route>("route");
    QTest::addColumn<bool>("undoable");

    QTest::newRow("setCellText") << Route::SetCellText << true;
    QTest::newRow("typed") << Route::Typed << true;
    QTest::newRow("paste") << Route::Paste << true;
    QTest::newRow("model setData") << Route::ModelSetData << false;
    QTest::newRow("host setText") << Route::HostSetText << false;
}

// A formula written into a lean cell makes it a formula cell that keeps the host's colours and
// tooltip, and its readers follow; undo gives the lean cell back. A plain text written into the
// formula cell keeps it a formula cell.
void TestNumberCells::formulaTurnsALeanCellIntoAFormulaCell()
{
    QFETCH(Route, route);
    QFETCH(bool, undoable);
    // A second row, so that Enter after typing moves down instead of adding a row.
    ShownSheet sheet({{QStringLiteral("2"), QStringLiteral("=A1+1")}, {QStringLiteral("0")}});
    CleverTableWidget &table = *sheet.table;
    QTableWidgetItem *lean = table.item(0, 0);
    QVERIFY(CleverTableWidget::isLeanCell(lean));
    QVERIFY(!table.formulaItem(0, 0));
    lean->setBackground(Qt::yellow);
    lean->setToolTip(QStringLiteral("tip"));
    QUndoStack &undo = *table.undoStack();
    undo.clear();

    QVERIFY(write(table, route, 0, 0, QStringLiteral("=5*2")));
    const CleverTableWidgetItem *cell = table.formulaItem(0, 0);
    QVERIFY(cell);
    QCOMPARE(cell->rawText(), QStringLiteral("=5*2"));
    QCOMPARE(cell->text(), QStringLiteral("10.0"));
    QCOMPARE(table.model()->index(0, 0).data().toString(), QStringLiteral("10.0"));
    QCOMPARE(cell->background().color(), QColor(Qt::yellow));
    QCOMPARE(cell->toolTip(), QStringLiteral("tip"));
    QCOMPARE(table.cellText(0, 1), QStringLiteral("11.0"));
    if (route == Route::HostSetText) {
        // The host's pointer stays usable until control is back in the event loop.
        QCOMPARE(lean->tableWidget(), nullptr);
        QCOMPARE(lean->text(), QStringLiteral("=5*2"));
    }
    QCOMPARE(undo.count(), undoable ? 1 : 0);
    if (undoable) {
        undo.undo();
        QVERIFY(isLean(table, 0, 0));
        QCOMPARE(table.item(0, 0)->text(), QStringLiteral("2"));
        QCOMPARE(table.item(0, 0)->background().color(), QColor(Qt::yellow));
        QCOMPARE(table.item(0, 0)->toolTip(), QStringLiteral("tip"));
        QCOMPARE(table.cellText(0, 1), QStringLiteral("3.0"));
        undo.redo();
        QVERIFY(table.formulaItem(0, 0));
        QCOMPARE(table.cellText(0, 1), QStringLiteral("11.0"));
    }
    QCoreApplication::processEvents(); // the retired lean cell goes

    QVERIFY(write(table, route, 0, 0, QStringLiteral("7")));
    QVERIFY(table.formulaItem(0, 0));
    QCOMPARE(table.cellRawText(0, 0), QStringLiteral("7"));
    QCOMPARE(table.cellText(0, 1), QStringLiteral("8.0"));
    if (undoable) {
        undo.undo();
        QCOMPARE(table.cellRawText(0, 0), QStringLiteral("=5*2"));
        QCOMPARE(table.cellText(0, 1), QStringLiteral("11.0"));
    }
}

// Pasted formulas turn the lean cells they land on into formula cells and pasted numbers stay
// lean, in one undoable step that gives the lean cells and the values reading them back.
void TestNumberCells::pasteOfFormulasOverLeanCells()
{
    ShownSheet sheet({{QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("=B1+B2")},
                      {QStringLiteral("3"), QStringLiteral("4")}});
    CleverTableWidget &table = *sheet.table;
    QVERIFY(write(table, Route::Paste, 0, 1, QStringLiteral("=A1*10\r\n5\r\n=B2+A2\r\n")));

    QVERIFY(table.formulaItem(0, 1));
    QVERIFY(isLean(table, 1, 1));
    QVERIFY(table.formulaItem(2, 1));
    QCOMPARE(table.cellText(0, 1), QStringLiteral("10.0"));
    QCOMPARE(table.cellText(2, 1), QStringLiteral("8.0"));
    QCOMPARE(table.cellText(0, 2), QStringLiteral("15.0"));
    QCOMPARE(table.undoStack()->count(), 1);

    table.undoStack()->undo();
    QCOMPARE(table.rowCount(), 2);
    for (int row = 0; row < 2; ++row)
        QVERIFY(isLean(table, row, 1));
    QCOMPARE(table.cellRawText(0, 1), QStringLiteral("2"));
    QCOMPARE(table.cellRawText(1, 1), QStringLiteral("4"));
    QCOMPARE(table.cellText(0, 2), QStringLiteral("6.0"));

    table.undoStack()->redo();
    QVERIFY(table.formulaItem(0, 1));
    QCOMPARE(table.cellText(0, 2), QStringLiteral("15.0"));
}

void TestNumberCells::loadOfMixedCells_data()
{
    QTest::addColumn<int>("rows");

    QTest::newRow("few rows") << 3;
    QTest::newRow("rows placed on all cores") << 9000;
}

// A load makes formula cells of formulas and lean cells of other texts, leaves empty texts empty,
// reads back as it was given, and undo brings back the host's plain item of before.
void TestNumberCells::loadOfMixedCells()
{
    QFETCH(int, rows);
    Cells cells;
    for (int row = 0; row < rows; ++row) {
        const QString number = QString::number(row);
        cells.append({number, QStringLiteral("=A%1*2").arg(row + 1), QString(), QStringLiteral("t") + number});
    }
    CleverTableWidget table;
    table.setRowCount(1);
    table.setColumnCount(1);
    table.setItem(0, 0, new QTableWidgetItem(QStringLiteral("host")));

    const auto checkLoaded = [&] {
        QCOMPARE(table.rawCells(), cells);
        for (const int row : {0, rows / 2, rows - 1}) {
            QVERIFY(isLean(table, row, 0));
            QVERIFY(table.formulaItem(row, 1));
            QCOMPARE(table.item(row, 2), nullptr);
            QVERIFY(isLean(table, row, 3));
            QCOMPARE(table.cellText(row, 1), QString::number(row * 2) + QStringLiteral(".0"));
            QCOMPARE(table.cellText(row, 3), cells[row][3]);
        }
    };
    QVERIFY(table.setCells(cells));
    checkLoaded();

    table.undoStack()->undo();
    QCOMPARE(table.rowCount(), 1);
    QCOMPARE(table.columnCount(), 1);
    const QTableWidgetItem *host = table.item(0, 0);
    QVERIFY(host && host->type() == QTableWidgetItem::Type && !table.formulaItem(0, 0));
    QCOMPARE(host->text(), QStringLiteral("host"));

    table.undoStack()->redo();
    checkLoaded();
}

void TestNumberCells::loadOfCellsPreparedOnAWorker_data()
{
    QTest::addColumn<int>("rows");
    QTest::addColumn<bool>("sorting");

    QTest::newRow("few rows") << 3 << false;
    QTest::newRow("many rows") << 9000 << false;
    QTest::newRow("many rows, sorting on") << 9000 << true;
}

// Cells prepared on a worker load as the same texts loaded at once do: the same cells, kinds,
// values, names and undo step. With sorting on the table writes the texts one by one instead,
// and the prepared items go unused (and are deleted).
void TestNumberCells::loadOfCellsPreparedOnAWorker()
{
    QFETCH(int, rows);
    QFETCH(bool, sorting);
    Cells cells;
    for (int row = 0; row < rows; ++row) {
        const QString number = QString::number(rows - row);
        cells.append({number, QStringLiteral("=A%1*2").arg(row + 1), row % 2 ? QStringLiteral("t") : QString()});
    }
    const QStringList names{QStringLiteral("x"), QStringLiteral("y")};
    const dataio::CellRows fileRows = dataio::CellRows::fromList(cells);

    CleverTableWidget direct;
    direct.setSortingEnabled(sorting);
    QVERIFY(direct.setCells(fileRows, names));

    CleverTableWidget prepared;
    prepared.setSortingEnabled(sorting);
    QVERIFY(prepared.setCellText(0, 0, QStringLiteral("before")));
    CleverTableWidget::PreparedCells made;
    std::thread worker([&] { made = CleverTableWidget::prepareCells(fileRows, names); });
    worker.join();
    QVERIFY(!made.isEmpty());
    QVERIFY(prepared.setCells(std::move(made)));
    QVERIFY(made.isEmpty());
    QVERIFY(!prepared.setCells(std::move(made)));

    QCOMPARE(prepared.rawCells(), direct.rawCells());
    QCOMPARE(prepared.columnNames(), names);
    for (const int row : {0, rows - 1}) {
        for (int column = 0; column < 3; ++column) {
            QCOMPARE(prepared.cellText(row, column), direct.cellText(row, column));
            QCOMPARE(bool(prepared.formulaItem(row, column)), bool(direct.formulaItem(row, column)));
            QCOMPARE(isLean(prepared, row, column), isLean(direct, row, column));
        }
    }
    const Cells loaded = prepared.rawCells();
    prepared.undoStack()->undo();
    QCOMPARE(prepared.rawCells(), Cells{{QStringLiteral("before")}});
    prepared.undoStack()->redo();
    QCOMPARE(prepared.rawCells(), loaded);

    // Prepared and never loaded: the cells go with it.
    QVERIFY(!CleverTableWidget::prepareCells(fileRows).isEmpty());
}

void TestNumberCells::appendedColumnsAreOneStep_data()
{
    QTest::addColumn<int>("rows");
    QTest::addColumn<int>("added");

    QTest::newRow("few rows") << 3 << 3;
    QTest::newRow("more rows than the table") << 3 << 5;
    QTest::newRow("many rows") << 9000 << 9000;
    QTest::newRow("many rows, more than the table") << 9000 << 9100;
}

// Columns appended in one pass hold what a load of the whole wider table holds: the same cells,
// kinds and values, a formula of the table reading a new column brought up to date, formulas in
// the new columns reading the old ones; one undo step that gives the table of before back.
void TestNumberCells::appendedColumnsAreOneStep()
{
    QFETCH(int, rows);
    QFETCH(int, added);
    Cells before;
    for (int row = 0; row < rows; ++row)
        before.append({QString::number(row + 1), row % 64 ? QString() : QStringLiteral("=C%1+1").arg(row + 1)});
    Cells block;
    Cells wider;
    for (int row = 0; row < added; ++row) {
        block.append({QString::number(row) + QStringLiteral(".5"),
                      row % 48 ? QString() : QStringLiteral("=A%1*2").arg(row + 1)});
        wider.append(row < rows ? before[row] : QStringList{QString(), QString()});
        wider.last().append(block.last());
    }
    const QStringList names{QStringLiteral("x"), QString(), QStringLiteral("fit"), QStringLiteral("residual")};

    CleverTableWidget table;
    table.setCells(before, {names[0]});
    table.undoStack()->clear();
    const Cells shownBefore = table.rawCells();
    const QString readBefore = table.cellText(0, 1);
    QVERIFY(!table.appendColumns(dataio::CellRows()));
    QCOMPARE(table.undoStack()->count(), 0);

    const QSignalSpy changed(&table, &QTableWidget::cellChanged);
    QVERIFY(table.appendColumns(dataio::CellRows::fromList(block), names.mid(2)));
    // Listeners hear of every new cell and of every formula that reads one, each once.
    QSet<std::pair<int, int>> heard;
    for (const QList<QVariant> &signal : changed)
        heard.insert({signal.at(0).toInt(), signal.at(1).toInt()});
    QSet<std::pair<int, int>> expected;
    for (int row = 0; row < added; ++row) {
        expected.insert({row, 2});
        if (row % 48 == 0)
            expected.insert({row, 3});
        if (row < rows && row % 64 == 0)
            expected.insert({row, 1});
    }
    QCOMPARE(heard, expected);
    QCOMPARE(changed.size(), expected.size());
    CleverTableWidget direct;
    direct.setCells(wider, names);
    QCOMPARE(table.rowCount(), std::max(rows, added));
    QCOMPARE(table.columnCount(), 4);
    QCOMPARE(table.rawCells(), direct.rawCells());
    QCOMPARE(table.columnNames(), names);
    QCOMPARE(table.undoStack()->count(), 1);
    const auto sameAsDirect = [&] {
        for (const int row : {0, 1, rows - 1, added - 1}) {
            for (int column = 0; column < 4; ++column) {
                if (table.cellText(row, column) != direct.cellText(row, column)
                    || bool(table.formulaItem(row, column)) != bool(direct.formulaItem(row, column))
                    || isLean(table, row, column) != isLean(direct, row, column))
                    return false;
            }
        }
        return true;
    };
    QVERIFY(sameAsDirect());
    QCOMPARE(table.cellText(0, 1), QStringLiteral("1.5"));

    table.undoStack()->undo();
    QCOMPARE(table.rawCells(), shownBefore);
    QCOMPARE(table.columnNames(), names.mid(0, 1));
    QCOMPARE(table.cellText(0, 1), readBefore);
    table.undoStack()->redo();
    QCOMPARE(table.rawCells(), direct.rawCells());
    QCOMPARE(table.columnNames(), names);
    QVERIFY(sameAsDirect());
}

QTEST_MAIN(TestNumberCells)
#include "tst_numbercells.moc"
