// The table as the user meets it: typing into cells, formulas and plain host items.
#include <smartgrid/clevertablewidget.h>
#include <tamsel/smartcell/clevertablewidgetitem.h>

#include <QLineEdit>
#include <QTest>

class TestCleverTableWidget : public QObject {
    Q_OBJECT
private slots:
    void startsEmpty();
    void createdCellsAreTableCells();
    void userEdit_data();
    void userEdit();
    void editorOpensOnTheFormula();
    void editingAFormulaCellReevaluates();
    void emptyCommitOnEmptyCellCreatesNothing();
    void hostPlainItemStaysPlain();
};

namespace {

// A shown 3x3 table, so the view lays out and opens editors as it does for a user.
struct ShownTable {
    QWidget window;
    CleverTableWidget *table = new CleverTableWidget(&window);
    ShownTable()
    {
        table->setRowCount(3);
        table->setColumnCount(3);
        window.resize(400, 300);
        table->resize(400, 300);
        window.show();
    }
};

QLineEdit *openEditor(CleverTableWidget *table, int row, int column)
{
    const QModelIndex index = table->model()->index(row, column);
    table->setCurrentIndex(index);
    table->edit(index);
    return qobject_cast<QLineEdit *>(table->indexWidget(index));
}

// Opens the cell editor, types `text` over whatever it shows and commits with Enter; false when
// the editor did not open or did not close.
bool typeIntoCell(CleverTableWidget *table, int row, int column, const QString &text)
{
    QLineEdit *editor = openEditor(table, row, column);
    if (!editor)
        return false;
    editor->selectAll();
    if (text.isEmpty())
        QTest::keyClick(editor, Qt::Key_Delete);
    else
        QTest::keyClicks(editor, text);
    QTest::keyClick(editor, Qt::Key_Return);
    // The delegate commits and closes the editor from the event loop.
    const QModelIndex index = table->model()->index(row, column);
    return QTest::qWaitFor([&] { return table->indexWidget(index) == nullptr; });
}

} // namespace

void TestCleverTableWidget::startsEmpty()
{
    QWidget parent;
    auto *table = new CleverTableWidget(&parent);
    QCOMPARE(table->parent(), &parent);
    QCOMPARE(table->rowCount(), 0);
    QCOMPARE(table->columnCount(), 0);
}

// QTableWidget clones the prototype whenever it makes a cell itself; a plain clone would make
// every such cell blind to formulas. The clone is a lean cell, which a formula turns into a
// formula cell.
void TestCleverTableWidget::createdCellsAreTableCells()
{
    CleverTableWidget table;
    table.setRowCount(1);
    table.setColumnCount(2);
    const std::unique_ptr<QTableWidgetItem> clone(table.itemPrototype()->clone());
    QCOMPARE(clone->type(), CleverTableWidget::leanCellType);

    QVERIFY(table.model()->setData(table.model()->index(0, 0), QStringLiteral("x")));
    QVERIFY(CleverTableWidget::isLeanCell(table.item(0, 0)));
    QVERIFY(table.model()->setData(table.model()->index(0, 1), QStringLiteral("=1+1")));
    QVERIFY(table.formulaItem(0, 1));
    QCOMPARE(table.cellText(0, 1), QStringLiteral("2.0"));
}

void TestCleverTableWidget::userEdit_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<bool>("formula"); // a formula cell, else a lean cell

    QTest::newRow("formula") << QStringLiteral("=A1*2") << QStringLiteral("6.0") << true;
    QTest::newRow("formula with blanks") << QStringLiteral("  =A1*2") << QStringLiteral("6.0") << true;
    QTest::newRow("number") << QStringLiteral("2.5") << QStringLiteral("2.5") << false;
    QTest::newRow("text") << QStringLiteral("abc") << QStringLiteral("abc") << false;
    QTest::newRow("equals inside") << QStringLiteral("A1=B1") << QStringLiteral("A1=B1") << false;
}

// The user types 3 into A1 and then `typed` into the empty cell B2.
void TestCleverTableWidget::userEdit()
{
    QFETCH(QString, typed);
    QFETCH(QString, shown);
    QFETCH(bool, formula);
    ShownTable shownTable;
    CleverTableWidget *table = shownTable.table;

    QVERIFY(typeIntoCell(table, 0, 0, QStringLiteral("3")));
    QVERIFY(typeIntoCell(table, 1, 1, typed));

    QCOMPARE(bool(table->formulaItem(1, 1)), formula);
    QCOMPARE(CleverTableWidget::isLeanCell(table->item(1, 1)), !formula);
    QCOMPARE(table->cellRawText(1, 1), typed);
    QCOMPARE(table->item(1, 1)->data(Qt::DisplayRole).toString(), shown);
    QCOMPARE(table->cellText(1, 1), shown);
}

void TestCleverTableWidget::editorOpensOnTheFormula()
{
    ShownTable shownTable;
    CleverTableWidget *table = shownTable.table;
    QVERIFY(typeIntoCell(table, 0, 0, QStringLiteral("3")));
    QVERIFY(typeIntoCell(table, 0, 1, QStringLiteral("=A1*2")));
    QCOMPARE(table->item(0, 1)->text(), QStringLiteral("6.0"));

    // A lean cell opens on its text.
    QLineEdit *editor = openEditor(table, 0, 0);
    QVERIFY(editor);
    QCOMPARE(editor->text(), QStringLiteral("3"));
    QTest::keyClick(editor, Qt::Key_Escape);

    editor = openEditor(table, 0, 1);
    QVERIFY(editor);
    QCOMPARE(editor->text(), QStringLiteral("=A1*2"));

    // Leaving the editor without a change keeps the formula and its result.
    QTest::keyClick(editor, Qt::Key_Escape);
    QCOMPARE(table->formulaItem(0, 1)->rawText(), QStringLiteral("=A1*2"));
    QCOMPARE(table->item(0, 1)->data(Qt::DisplayRole).toString(), QStringLiteral("6.0"));
}

void TestCleverTableWidget::editingAFormulaCellReevaluates()
{
    ShownTable shownTable;
    CleverTableWidget *table = shownTable.table;
    QVERIFY(typeIntoCell(table, 0, 0, QStringLiteral("3")));
    QVERIFY(typeIntoCell(table, 0, 1, QStringLiteral("=A1*2")));
    CleverTableWidgetItem *cell = table->formulaItem(0, 1);

    // A new formula, then plain text, in the same cell object.
    QVERIFY(typeIntoCell(table, 0, 1, QStringLiteral("=A1+1")));
    QCOMPARE(table->formulaItem(0, 1), cell);
    QCOMPARE(cell->text(), QStringLiteral("4.0"));
    QVERIFY(typeIntoCell(table, 0, 1, QStringLiteral("plain")));
    QVERIFY(!cell->is_formula);
    QCOMPARE(table->item(0, 1)->data(Qt::DisplayRole).toString(), QStringLiteral("plain"));

    // A formula that cannot be evaluated shows its error text, not a stale result.
    QVERIFY(typeIntoCell(table, 0, 1, QStringLiteral("=C3*2")));
    QVERIFY(cell->text().startsWith(QLatin1String("#ERR: ")));
    QVERIFY(!cell->value);
}

void TestCleverTableWidget::emptyCommitOnEmptyCellCreatesNothing()
{
    ShownTable shownTable;
    CleverTableWidget *table = shownTable.table;
    QVERIFY(typeIntoCell(table, 2, 2, QString()));
    QCOMPARE(table->item(2, 2), nullptr);
}

void TestCleverTableWidget::hostPlainItemStaysPlain()
{
    ShownTable shownTable;
    CleverTableWidget *table = shownTable.table;
    auto *plain = new QTableWidgetItem(QStringLiteral("12"));
    table->setItem(0, 0, plain);

    QLineEdit *editor = openEditor(table, 0, 0);
    QVERIFY(editor);
    QCOMPARE(editor->text(), QStringLiteral("12"));
    QTest::keyClick(editor, Qt::Key_Escape);

    // A plain item takes what is typed as it is, formula-looking text included.
    QVERIFY(typeIntoCell(table, 0, 0, QStringLiteral("=1+1")));
    QCOMPARE(table->item(0, 0), plain);
    QVERIFY(!table->formulaItem(0, 0));
    QCOMPARE(plain->text(), QStringLiteral("=1+1"));
}

QTEST_MAIN(TestCleverTableWidget)
#include "tst_clevertablewidget.moc"
