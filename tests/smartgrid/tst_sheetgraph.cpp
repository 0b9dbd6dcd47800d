// The sheet's dependency graph without any widget: what is evaluated after a change, in which
// order, and how cycles show.
#include <smartgrid/sheetgraph.h>

#include <QTest>

#include <map>

using smartgrid::cellKey;
using smartgrid::CellKey;
using smartgrid::CellValue;
using smartgrid::SheetGraph;

namespace {

// A sheet of column A only, as the graph sees it: a cell holds a number or a formula that adds
// the cells it reads plus one. Evaluation reads the current values, one level deep, as the
// formula cell does; every evaluation is logged.
class FakeSheet final : public smartgrid::SheetCells {
public:
    struct Cell {
        QString number; // a plain cell's text
        std::vector<int> reads; // a formula's rows; empty for a plain cell
        QString shown; // a formula's result
    };

    void setNumber(int row, int value)
    {
        m_cells[row] = Cell{QString::number(value), {}, {}};
        if (m_graph->isFormula(key(row)))
            m_rewired.push_back(key(row));
        m_graph->removeFormula(key(row));
    }

    // Places a formula, evaluates it as its setText would and records it in the graph.
    void setFormula(int row, std::vector<int> reads, bool evaluateNow = true)
    {
        m_cells[row] = Cell{{}, reads, {}};
        std::vector<CellKey> precedents;
        for (const int read : reads)
            precedents.push_back(key(read));
        if (m_graph->setFormula(key(row), precedents).rewired)
            m_rewired.push_back(key(row));
        if (evaluateNow)
            evaluate(key(row));
    }

    void clear(int row)
    {
        m_cells.erase(row);
        if (m_graph->isFormula(key(row)))
            m_rewired.push_back(key(row));
        m_graph->removeFormula(key(row));
    }

    CellValue value(CellKey cell) override
    {
        const auto found = m_cells.find(smartgrid::keyRow(cell));
        if (found == m_cells.end())
            return std::nullopt;
        return found->second.reads.empty() ? found->second.number : found->second.shown;
    }

    CellValue evaluate(CellKey cell) override
    {
        const int row = smartgrid::keyRow(cell);
        log.push_back(row);
        Cell &self = m_cells[row];
        double sum = 1;
        QString shown;
        for (const int read : self.reads) {
            bool ok = false;
            const CellValue operand = value(key(read));
            const double number = operand ? operand->toDouble(&ok) : 0;
            if (!ok) {
                shown = QStringLiteral("err");
                break;
            }
            sum += number;
        }
        self.shown = shown.isEmpty() ? QString::number(sum) : shown;
        return self.shown;
    }

    CellValue showCycle(CellKey cell) override
    {
        const int row = smartgrid::keyRow(cell);
        cycleLog.push_back(row);
        m_cells[row].shown = QStringLiteral("cycle");
        return m_cells[row].shown;
    }

    QString shown(int row) { return value(key(row)).value_or(QStringLiteral("<none>")); }

    // One recalculation after `changedRows` changed; with `evaluated`, the formulas among them
    // were evaluated after all changes, in this order.
    void recalculate(std::vector<int> changedRows, std::vector<int> evaluatedRows = {})
    {
        std::vector<CellKey> changed, evaluated;
        for (const int row : changedRows)
            changed.push_back(key(row));
        for (const int row : evaluatedRows)
            evaluated.push_back(key(row));
        SheetGraph::Changes changes;
        changes.changed = changed;
        changes.evaluated = evaluated;
        changes.rewired = m_rewired;
        written = m_graph->recalculate(changes, *this);
        m_rewired.clear();
    }

    // Forgets what the fill rewired, as a fill that hands over only the evaluation order does.
    void forgetRewired() { m_rewired.clear(); }

    static CellKey key(int row) { return cellKey(row, 0); }

    explicit FakeSheet(SheetGraph &graph) : m_graph(&graph) {}

    std::vector<int> log;
    std::vector<int> cycleLog;
    std::vector<CellKey> written;

private:
    SheetGraph *m_graph;
    std::map<int, Cell> m_cells;
    std::vector<CellKey> m_rewired;
};

// Whether every formula in `log` comes after each formula it reads that is in `log` too.
bool inDependencyOrder(const std::vector<int> &log, const std::map<int, std::vector<int>> &reads)
{
    std::map<int, std::size_t> position;
    for (std::size_t i = 0; i < log.size(); ++i)
        position[log[i]] = i;
    for (const auto &[row, from] : reads) {
        for (const int read : from) {
            if (position.count(row) && position.count(read) && position[read] > position[row])
                return false;
        }
    }
    return true;
}

} // namespace

class TestSheetGraph : public QObject {
    Q_OBJECT
private slots:
    void keys();
    void editReachesDependentsInOrder_data();
    void editReachesDependentsInOrder();
    void unchangedValueReachesNothing();
    void cycles_data();
    void cycles();
    void placedAndEverything();
    void longChainAndCycle();
    void manyReferencesStayLinear();
    void nodesComeAndGo();
    void fillEvaluatesOnce_data();
    void fillEvaluatesOnce();
    void fillNextToOldFormulas();
};

void TestSheetGraph::keys()
{
    for (const auto &[row, column] : {std::pair(0, 0), std::pair(7, 3), std::pair(INT_MAX, INT_MAX)}) {
        QCOMPARE(smartgrid::keyRow(cellKey(row, column)), row);
        QCOMPARE(smartgrid::keyColumn(cellKey(row, column)), column);
    }
    // Keys order as positions do, row first.
    QVERIFY(cellKey(0, 5) < cellKey(1, 0));
    QVERIFY(cellKey(1, 0) < cellKey(1, 1));
}

void TestSheetGraph::editReachesDependentsInOrder_data()
{
    QTest::addColumn<int>("rows");
    QTest::addColumn<std::vector<std::vector<int>>>("formulas"); // per row; {} is the number 1
    QTest::addColumn<int>("last"); // the end of the chain
    QTest::addColumn<QString>("lastShown"); // after row 0 becomes 10
    QTest::addColumn<int>("evaluations");

    // 0 <- 1 <- 2 <- 3
    QTest::newRow("chain") << 4 << std::vector<std::vector<int>>{{}, {0}, {1}, {2}} << 3 << QStringLiteral("13") << 3;
    // The same chain with the formulas above the cells they read: position order is wrong.
    QTest::newRow("upward chain") << 4 << std::vector<std::vector<int>>{{}, {2}, {3}, {0}} << 1 << QStringLiteral("13")
                                  << 3;
    // 3 reads 1 and 2, which both read 0; each is evaluated once.
    QTest::newRow("diamond") << 4 << std::vector<std::vector<int>>{{}, {0}, {0}, {1, 2}} << 3 << QStringLiteral("23")
                             << 3;
    // Row 2 reads row 0 three times.
    QTest::newRow("repeated reference") << 3 << std::vector<std::vector<int>>{{}, {}, {0, 0, 0}} << 2
                                        << QStringLiteral("31") << 1;
}

void TestSheetGraph::editReachesDependentsInOrder()
{
    QFETCH(int, rows);
    using Formulas = std::vector<std::vector<int>>;
    QFETCH(Formulas, formulas);
    QFETCH(int, last);
    QFETCH(QString, lastShown);
    QFETCH(int, evaluations);

    SheetGraph graph;
    FakeSheet sheet(graph);
    std::map<int, std::vector<int>> reads;
    for (int row = 0; row < rows; ++row) {
        if (formulas[std::size_t(row)].empty())
            sheet.setNumber(row, 1);
    }
    for (int row = 0; row < rows; ++row) {
        if (!formulas[std::size_t(row)].empty()) {
            sheet.setFormula(row, formulas[std::size_t(row)]);
            reads[row] = formulas[std::size_t(row)];
        }
    }
    // Bring the formulas placed in position order up to date first.
    sheet.recalculate({0});
    sheet.log.clear();

    sheet.setNumber(0, 10);
    sheet.recalculate({0});
    QCOMPARE(sheet.shown(last), lastShown);
    QCOMPARE(int(sheet.log.size()), evaluations);
    QVERIFY(inDependencyOrder(sheet.log, reads));
    QCOMPARE(sheet.written.size(), sheet.log.size());
}

// The second notification of one edit, or a cell written with the value it had, changes nothing
// a formula reads.
void TestSheetGraph::unchangedValueReachesNothing()
{
    SheetGraph graph;
    FakeSheet sheet(graph);
    sheet.setNumber(0, 1);
    sheet.setFormula(1, {0});
    sheet.setFormula(2, {1});
    sheet.recalculate({0});
    sheet.log.clear();

    sheet.setNumber(0, 5);
    sheet.recalculate({0});
    QCOMPARE(sheet.log, (std::vector<int>{1, 2}));
    sheet.recalculate({0});
    sheet.setNumber(0, 5);
    sheet.recalculate({0});
    QCOMPARE(sheet.log.size(), std::size_t(2));

    // A formula re-evaluated by its own edit with the same result reaches nothing either.
    sheet.log.clear();
    sheet.setFormula(1, {0});
    sheet.recalculate({1});
    QCOMPARE(sheet.log, std::vector<int>{1});
    QCOMPARE(sheet.shown(2), QStringLiteral("7"));
}

void TestSheetGraph::cycles_data()
{
    QTest::addColumn<std::vector<std::vector<int>>>("formulas"); // rows 1..n; row 0 is a number
    QTest::addColumn<std::vector<int>>("cycle");
    QTest::addColumn<int>("breaker"); // set to a number to break the cycle

    QTest::newRow("two cells") << std::vector<std::vector<int>>{{2}, {1}, {2}} << std::vector<int>{1, 2} << 1;
    QTest::newRow("three cells") << std::vector<std::vector<int>>{{3}, {1}, {2}, {3, 0}} << std::vector<int>{1, 2, 3}
                                 << 2;
    // Two cycles that share a cell are one component.
    QTest::newRow("figure eight") << std::vector<std::vector<int>>{{2, 3}, {1}, {1}, {}} << std::vector<int>{1, 2, 3}
                                  << 1;
}

// Every cell on a cycle shows it, a cell that only reads the cycle is evaluated after it, and
// breaking the cycle anywhere evaluates every cell again.
void TestSheetGraph::cycles()
{
    using Formulas = std::vector<std::vector<int>>;
    QFETCH(Formulas, formulas);
    QFETCH(std::vector<int>, cycle);
    QFETCH(int, breaker);

    SheetGraph graph;
    FakeSheet sheet(graph);
    sheet.setNumber(0, 1);
    for (std::size_t i = 0; i < formulas.size(); ++i) {
        if (!formulas[i].empty())
            sheet.setFormula(int(i) + 1, formulas[i]);
    }
    std::vector<int> all;
    for (std::size_t i = 0; i < formulas.size(); ++i)
        all.push_back(int(i) + 1);
    sheet.recalculate(all);
    for (const int row : cycle)
        QCOMPARE(sheet.shown(row), QStringLiteral("cycle"));
    const int reader = int(formulas.size());
    if (std::find(cycle.begin(), cycle.end(), reader) == cycle.end() && !formulas.back().empty())
        QCOMPARE(sheet.shown(reader), QStringLiteral("err"));

    sheet.setNumber(breaker, 5);
    sheet.recalculate({breaker});
    for (const int row : cycle) {
        QVERIFY(sheet.shown(row) != QLatin1String("cycle"));
        QVERIFY(sheet.shown(row) != QLatin1String("err"));
    }
}

void TestSheetGraph::placedAndEverything()
{
    SheetGraph graph;
    FakeSheet sheet(graph);
    sheet.setNumber(0, 1);
    sheet.setFormula(1, {0}, false);
    sheet.setFormula(2, {1}, false);
    sheet.setFormula(3, {}, false);

    // A placed formula is evaluated, and what reads it after it.
    const std::vector<CellKey> placed{FakeSheet::key(1)};
    SheetGraph::Changes changes;
    changes.placed = placed;
    graph.recalculate(changes, sheet);
    QCOMPARE(sheet.log, (std::vector<int>{1, 2}));
    QCOMPARE(sheet.shown(2), QStringLiteral("3"));

    sheet.log.clear();
    SheetGraph::Changes everything;
    everything.everything = true;
    graph.recalculate(everything, sheet);
    QCOMPARE(sheet.log.size(), std::size_t(3));
    QVERIFY(inDependencyOrder(sheet.log, {{1, {0}}, {2, {1}}}));
}

// Long paths are walked without recursion.
void TestSheetGraph::longChainAndCycle()
{
    constexpr int length = 100000;
    SheetGraph graph;
    FakeSheet sheet(graph);
    sheet.setNumber(0, 0);
    for (int row = 1; row < length; ++row)
        sheet.setFormula(row, {row - 1});
    sheet.log.clear();
    sheet.setNumber(0, 1);
    sheet.recalculate({0});
    QCOMPARE(sheet.log.size(), std::size_t(length - 1));
    QCOMPARE(sheet.shown(length - 1), QString::number(length));

    sheet.setFormula(0, {length - 1});
    sheet.recalculate({0});
    QCOMPARE(sheet.cycleLog.size(), std::size_t(length));
    QCOMPARE(sheet.shown(length / 2), QStringLiteral("cycle"));
}

// A formula naming one cell 10^5 times, and 10^5 formulas reading one cell, each removed again:
// the graph keeps one edge per pair and removes edges without searching the lists.
void TestSheetGraph::manyReferencesStayLinear()
{
    constexpr int count = 100000;
    SheetGraph graph;
    std::vector<CellKey> repeated(count, cellKey(0, 0));
    repeated.push_back(cellKey(1, 0));
    QVERIFY(graph.setFormula(cellKey(0, 1), repeated).rewired);
    QCOMPARE(graph.precedents(cellKey(0, 1)).size(), std::size_t(2));
    QVERIFY(!graph.setFormula(cellKey(0, 1), std::vector<CellKey>{cellKey(1, 0), cellKey(0, 0)}).rewired);

    for (int row = 0; row < count; ++row)
        graph.setFormula(cellKey(row, 2), std::vector<CellKey>{cellKey(0, 0)});
    QCOMPARE(graph.dependents(cellKey(0, 0)).size(), std::size_t(count + 1));
    // Removed from the middle outwards, so that entries move within the long list.
    for (int step = 0; step < count; ++step) {
        const int row = step % 2 == 0 ? count / 2 + step / 2 : count / 2 - 1 - step / 2;
        graph.removeFormula(cellKey(row, 2));
    }
    QCOMPARE(graph.dependents(cellKey(0, 0)), std::vector<CellKey>{cellKey(0, 1)});
    QCOMPARE(graph.formulaCount(), qsizetype(1));
}

// Nodes exist for formulas and for what formulas read, and go when neither holds.
void TestSheetGraph::nodesComeAndGo()
{
    SheetGraph graph;
    const CellKey a1 = cellKey(0, 0), b1 = cellKey(0, 1), c1 = cellKey(0, 2);
    const SheetGraph::Recorded first = graph.setFormula(b1, std::vector<CellKey>{a1, b1}, 42);
    QVERIFY(first.rewired && first.newHolder);
    QCOMPARE(graph.precedents(b1), std::vector<CellKey>{a1}); // its own cell dropped
    QCOMPARE(graph.token(b1), quintptr(42));
    QCOMPARE(graph.nodeCount(), qsizetype(2));
    QVERIFY(graph.setFormula(c1, std::vector<CellKey>{b1}).rewired);
    const SheetGraph::Recorded again = graph.setFormula(b1, std::vector<CellKey>{c1}, 42);
    QVERIFY(again.rewired && !again.newHolder);
    QVERIFY(graph.setFormula(b1, std::vector<CellKey>{c1}, 43).newHolder);
    QCOMPARE(graph.nodeCount(), qsizetype(2)); // A1 is read by nothing any more
    QCOMPARE(graph.dependents(c1), std::vector<CellKey>{b1});

    QVERIFY(graph.removeFormula(b1));
    QVERIFY(!graph.removeFormula(b1));
    QVERIFY(!graph.isFormula(b1));
    QCOMPARE(graph.token(b1), quintptr(0));
    QCOMPARE(graph.nodeCount(), qsizetype(2)); // C1 still reads B1
    graph.removeFormula(c1);
    QCOMPARE(graph.nodeCount(), qsizetype(0));
    QVERIFY(graph.formulas().empty());
}

void TestSheetGraph::fillEvaluatesOnce_data()
{
    QTest::addColumn<std::vector<std::vector<int>>>("formulas"); // per row; {} is the number 1
    QTest::addColumn<int>("again"); // evaluations after the fill's own
    QTest::addColumn<int>("cycleCells");

    QTest::newRow("references run down") << std::vector<std::vector<int>>{{}, {0}, {1}, {2}} << 0 << 0;
    QTest::newRow("references run up") << std::vector<std::vector<int>>{{}, {2}, {3}, {0}} << 2 << 0;
    QTest::newRow("only numbers read") << std::vector<std::vector<int>>{{}, {}, {0}, {1}} << 0 << 0;
    QTest::newRow("cycle") << std::vector<std::vector<int>>{{}, {2}, {1}, {2}} << 1 << 2;
}

// A fill writes the plain cells, then evaluates the formulas in position order; only what read a
// formula not yet evaluated is evaluated again.
void TestSheetGraph::fillEvaluatesOnce()
{
    using Formulas = std::vector<std::vector<int>>;
    QFETCH(Formulas, formulas);
    QFETCH(int, again);
    QFETCH(int, cycleCells);

    SheetGraph graph;
    FakeSheet sheet(graph);
    std::vector<int> order;
    std::map<int, std::vector<int>> reads;
    for (std::size_t row = 0; row < formulas.size(); ++row) {
        if (formulas[row].empty())
            sheet.setNumber(int(row), 1);
    }
    for (std::size_t row = 0; row < formulas.size(); ++row) {
        if (!formulas[row].empty()) {
            sheet.setFormula(int(row), formulas[row]);
            order.push_back(int(row));
            reads[int(row)] = formulas[row];
        }
    }
    sheet.log.clear();
    sheet.forgetRewired();
    sheet.recalculate(order, order);
    QCOMPARE(int(sheet.log.size()), again);
    QCOMPARE(int(sheet.cycleLog.size()), cycleCells);
    QVERIFY(inDependencyOrder(sheet.log, reads));
    if (cycleCells == 0) {
        // Every formula shows what a fresh evaluation in dependency order gives.
        for (const auto &[row, from] : reads) {
            const QString before = sheet.shown(row);
            sheet.evaluate(FakeSheet::key(row));
            QCOMPARE(sheet.shown(row), before);
        }
    }
}

// A fill among formulas that were there before: those reading filled cells are evaluated after
// the fill, and a cycle through old and new formulas is found.
void TestSheetGraph::fillNextToOldFormulas()
{
    SheetGraph graph;
    FakeSheet sheet(graph);
    sheet.setNumber(0, 1);
    sheet.setFormula(5, {1}); // old: reads what the fill writes
    sheet.setFormula(6, {3}); // old: read by the fill, reads what the fill writes
    sheet.recalculate({0, 5, 6});
    sheet.log.clear();

    // The fill: row 1 a number, row 2 reads row 1, row 3 reads row 6 (a cycle 3 -> 6 -> 3).
    sheet.setNumber(1, 4);
    sheet.setFormula(2, {1});
    sheet.setFormula(3, {6});
    sheet.forgetRewired();
    sheet.log.clear();
    sheet.recalculate({1, 2, 3}, {2, 3});
    QVERIFY(std::find(sheet.log.begin(), sheet.log.end(), 5) != sheet.log.end());
    QCOMPARE(sheet.shown(5), QStringLiteral("5"));
    QCOMPARE(std::count(sheet.log.begin(), sheet.log.end(), 2), 0);
    QCOMPARE(sheet.shown(3), QStringLiteral("cycle"));
    QCOMPARE(sheet.shown(6), QStringLiteral("cycle"));
}

QTEST_APPLESS_MAIN(TestSheetGraph)
#include "tst_sheetgraph.moc"
