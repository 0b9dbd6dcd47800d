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
#include <QVarLengthArray>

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
    // Records that the formula at `cell` reads `precedents`. Repeated cells count once, and
    // `cell` itself is dropped: a formula that names its own cell reports that itself, it is no
    // cycle. `token` tells which object holds the formula (see token()). Returns whether the set
    // of precedents differs from the one recorded before.
    bool setFormula(CellKey cell, std::span<const CellKey> precedents, quintptr token = 0);
    // `cell` holds no formula any more; it stays a node while formulas read it.
    void removeFormula(CellKey cell);
    void clear();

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
        // Formulas of `changed` that were evaluated after every change of `changed` had been
        // made, one after another in this order (a fill that writes the plain cells first and
        // then evaluates its formulas). Such a formula is evaluated again only when it read a
        // formula that came after it in this order (or itself on a cycle), or when a formula it
        // reads changes its value in this recalculation: a fill in an order that follows the
        // references evaluates each formula once.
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
    struct Node {
        CellKey key = 0;
        QVarLengthArray<Edge, 1> precedents; // of a formula: the nodes it reads
        QVarLengthArray<Edge, 1> dependents; // the formulas reading this node
        quintptr token = 0;
        CellValue seen; // the value last seen, if seenKnown
        quint32 reachedIn = 0; // the pass that reached the node; `local` is its number there
        quint32 changedIn = 0; // the pass whose changes gave it a new value
        quint32 dirtyIn = 0; // the pass whose evaluations gave it a new value
        quint32 forcedIn = 0; // the pass that must evaluate it
        quint32 freshIn = 0; // the pass whose changes it was evaluated after
        qint32 freshAt = 0; // its place among those
        quint32 stamp = 0; // scratch mark of setFormula
        qint32 local = 0;
        bool formula = false;
        bool onCycle = false; // shown as a cycle by the last pass that reached it
        bool seenKnown = false;
        bool live = false;
    };

    qint32 find(CellKey cell) const;
    qint32 acquire(CellKey cell);
    void releaseIfUnused(qint32 id);
    void dropPrecedents(qint32 id, std::vector<qint32> &unlinked);
    void link(qint32 formula, qint32 precedent);
    std::vector<CellKey> evaluateInOrder(const std::vector<qint32> &reached, quint32 pass, SheetCells &cells);
    quint32 nextPass();
    quint32 nextStamp();

    std::vector<Node> m_nodes;
    std::vector<qint32> m_free;
    QHash<CellKey, qint32> m_index;
    qsizetype m_formulaCount = 0;
    quint32 m_pass = 0;
    quint32 m_stamp = 0;
};

} // namespace smartgrid
