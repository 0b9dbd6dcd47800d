#pragma once

// The widget-free core of the sheet: which cells the formulas read, and which formulas must be
// evaluated again, in which order, when cells change. It knows cells only by their position and
// asks the sheet for values and evaluations through SheetCells, so it is tested without a
// QApplication and without any item.
//
// smartgrid/ builds two libraries. tamsel::sheetcore (sheetgraph.h, cellrecords.h) is plain C++
// on Qt Core: the dependency graph and the compact cell records of the undo history.
// tamsel::smartgrid is the table widget on top of it (CleverTableWidget, its header view and cell
// delegate), which keeps the cells, evaluates them through the formula cell, and owns the undo
// history, the clipboard (through dataio's text codec) and the keys.

#include <smartgrid/sheetcore_export.h>

#include <QHash>
#include <QString>

#include <optional>
#include <span>
#include <vector>

namespace smartgrid {

// A cell's position in one integer: the row in the high 32 bits, the column in the low ones, so
// that keys order as rows do, and cells of one row by column.
using CellKey = quint64;

constexpr CellKey cellKey(int row, int column) noexcept
{
    return (CellKey(quint32(row)) << 32) | quint32(column);
}

constexpr int keyRow(CellKey key) noexcept
{
    return int(quint32(key >> 32));
}

constexpr int keyColumn(CellKey key) noexcept
{
    return int(quint32(key));
}

// What a formula reads from a cell: its text, or nothing where the sheet has no cell at all
// (which a formula reports differently from a cell holding an empty text).
using CellValue = std::optional<QString>;

// What a recalculation needs from the sheet it runs on.
class SheetCells {
public:
    virtual ~SheetCells() = default;
    // The value of `cell` as formulas read it now.
    virtual CellValue value(CellKey cell) = 0;
    // Evaluates the formula at `cell` again; returns the value it has then.
    virtual CellValue evaluate(CellKey cell) = 0;
    // Makes `cell` show that it lies on a reference cycle; returns the value it has then.
    virtual CellValue showCycle(CellKey cell) = 0;
};

// The dependency graph of a sheet: one node per formula cell and per cell a formula reads.
//
// A formula cell evaluates one level deep (it reads the current values of the cells it names),
// so after a change the formulas that depend on it must be evaluated again, each after the
// formulas it reads. recalculate() finds them and their order: the strongly connected components
// of the part of the graph the change reaches (Tarjan's algorithm, iterative, so that a chain of
// a million cells cannot exhaust the stack), in topological order. A component of more than one
// cell is a reference cycle; its cells show that instead of being evaluated.
//
// Each node remembers the value it was last seen with. A change that leaves a cell's value as it
// was (the second of the two notifications a formula's setText makes, a host writing the same
// number again) reaches no formula, and a formula is evaluated only when a cell it reads changed
// its value in the same recalculation, when it was told to (placed), or when it just left a
// cycle.
//
// Edges are kept in both directions with the position of their counterpart, so removing a
// formula costs its own references, not the length of the lists it is in: a cell that 10^5
// formulas read loses one of them in constant time.
class SHEETCORE_EXPORT SheetGraph {
public:
    // What setFormula found.
    struct Recorded {
        bool rewired = false; // the set of precedents differs from the one recorded before
        bool newHolder = false; // the cell held no formula before, or one under another token
    };

    // Records that the formula at `cell` reads `precedents`. Repeated cells count once, and
    // `cell` itself is dropped: a formula that names its own cell reports that itself, it is no
    // cycle. `token` tells which object holds the formula (see token()).
    Recorded setFormula(CellKey cell, std::span<const CellKey> precedents, quintptr token = 0);
    // `cell` holds no formula any more; it stays a node while formulas read it. Returns whether
    // it held one.
    bool removeFormula(CellKey cell);
    void clear();
    // Room for `nodes` nodes, for a fill whose size is known.
    void reserve(qsizetype nodes);

    bool isFormula(CellKey cell) const;
    // The token the formula at `cell` was recorded with, 0 for a cell that holds no formula.
    quintptr token(CellKey cell) const;
    qsizetype nodeCount() const;
    qsizetype formulaCount() const;
    std::vector<CellKey> formulas() const;
    std::vector<CellKey> nodeKeys() const;
    // In no particular order.
    std::vector<CellKey> precedents(CellKey cell) const;
    std::vector<CellKey> dependents(CellKey cell) const;

    struct Changes {
        // Cells whose content changed since the last recalculation, formulas included.
        std::span<const CellKey> changed;
        // Formulas that were evaluated after every change of `changed` had been made, one after
        // another in this order (a fill that writes the plain cells first and then evaluates its
        // formulas). Such a formula is evaluated again only when it read a formula that came
        // after it in this order (or itself on a cycle), or when a formula it reads changes its
        // value in this recalculation: a fill in an order that follows the references evaluates
        // each formula once. List them in `changed` as well where formulas outside the list may
        // read them; a fill of a fresh graph need not.
        std::span<const CellKey> evaluated;
        // Cells whose formula came, went or changed the cells it reads: a cycle may have formed
        // or broken there. (Formulas of `evaluated` need not be listed.)
        std::span<const CellKey> rewired;
        // Formulas to evaluate whatever the cells they read did: cells that arrived with their
        // text already evaluated elsewhere.
        std::span<const CellKey> placed;
        // Evaluate every formula (after cells moved).
        bool everything = false;
    };

    // Brings every formula that depends on the changes up to date, through `cells`. Returns the
    // cells evaluated or shown as cycles, in the order this happened.
    std::vector<CellKey> recalculate(const Changes &changes, SheetCells &cells);

private:
    struct Edge {
        qint32 node;
        qint32 back; // where the counterpart of this edge stands in the other node's list
    };

    // The edges of one node: the first one inline, since most cells read one cell or are read by
    // one formula; more on the heap. Sixteen bytes where a QVarLengthArray takes thirty-two,
    // which a graph of a million nodes feels twice.
    class EdgeList {
    public:
        EdgeList() = default;
        EdgeList(EdgeList &&other) noexcept;
        EdgeList &operator=(EdgeList &&other) noexcept;
        EdgeList(const EdgeList &) = delete;
        EdgeList &operator=(const EdgeList &) = delete;
        ~EdgeList();

        qint32 size() const noexcept { return m_size; }
        bool isEmpty() const noexcept { return m_size == 0; }
        Edge *begin() noexcept { return data(); }
        Edge *end() noexcept { return data() + m_size; }
        const Edge *begin() const noexcept { return data(); }
        const Edge *end() const noexcept { return data() + m_size; }
        Edge &operator[](qint32 i) noexcept { return data()[i]; }
        const Edge &operator[](qint32 i) const noexcept { return data()[i]; }
        const Edge &back() const noexcept { return data()[m_size - 1]; }
        void append(Edge edge);
        void removeLast() noexcept { --m_size; }

    private:
        bool isInline() const noexcept { return m_capacity == 1; }
        Edge *data() noexcept { return isInline() ? &m_one : m_many; }
        const Edge *data() const noexcept { return isInline() ? &m_one : m_many; }

        union {
            Edge m_one;
            Edge *m_many;
        };
        qint32 m_size = 0;
        qint32 m_capacity = 1;
    };

    // Marks a pass leaves on the nodes it touches; they hold while `pass` is that pass's number.
    enum Mark : quint8 {
        Reached = 1, // `local` is its number among the reached nodes
        Changed = 2, // the pass's changes gave it a new value
        Dirty = 4, // the pass's evaluations gave it a new value
        Forced = 8, // the pass must evaluate it
        Fresh = 16, // it was evaluated after the pass's changes; `local` is its place then
    };

    struct Node {
        CellKey key = 0;
        EdgeList precedents; // of a formula: the nodes it reads
        EdgeList dependents; // the formulas reading this node
        quintptr token = 0;
        QString seen; // the value last seen, if seenKnown (and seenPresent: a cell was there)
        quint32 pass = 0; // the pass whose marks `marks` are
        quint32 stamp = 0; // scratch mark of setFormula
        qint32 local = 0;
        qint32 freshAt = 0;
        quint8 marks = 0;
        bool formula = false;
        bool onCycle = false; // shown as a cycle by the last pass that reached it
        bool seenKnown = false;
        bool seenPresent = false;
        bool live = false;
    };

    bool marked(const Node &node, Mark mark) const noexcept { return node.pass == m_pass && (node.marks & mark); }
    void setMark(Node &node, Mark mark) noexcept;
    // Compares `now` with the value the node was last seen with, and remembers it.
    static bool seeAgain(Node &node, CellValue now);

    qint32 find(CellKey cell) const;
    qint32 acquire(CellKey cell);
    void releaseIfUnused(qint32 id);
    template <typename List>
    void dropPrecedents(qint32 id, List &unlinked);
    void link(qint32 formula, qint32 precedent);
    std::vector<CellKey> evaluateInOrder(const std::vector<qint32> &reached, SheetCells &cells);
    void nextPass();
    quint32 nextStamp();

    std::vector<Node> m_nodes;
    std::vector<qint32> m_free;
    QHash<CellKey, qint32> m_index;
    qsizetype m_formulaCount = 0;
    quint32 m_pass = 0;
    quint32 m_stamp = 0;
};

} // namespace smartgrid
