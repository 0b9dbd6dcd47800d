#pragma once

// The state behind a CleverTableWidget, private to smartgrid: the sheet (the dependency graph,
// the changes not yet recalculated, the column names, and the writes, notifications and
// recalculations that keep them in step with the items), the helpers it shares with the undo
// steps and the widget, and where writes take their cells from. The widget itself
// (clevertablewidget.cpp) is the view, the keys and the public operations; the undo steps are in
// tablecommands_p.h.

#include <smartgrid/cellrecords.h>
#include <smartgrid/clevertablewidget.h>
#include <smartgrid/sheetgraph.h>

#include <dataio/delimitedtext.h>

#include "leancell_p.h"

#include <quenth/formulatext.h>
#include <tamsel/smartcell/clevertablewidgetitem.h>

#include <QStringList>
#include <QVarLengthArray>

#include <functional>
#include <memory>
#include <limits>
#include <typeinfo>
#include <utility>
#include <vector>

using smartgrid::CellKey;
using smartgrid::cellKey;
using smartgrid::CellRecords;
using smartgrid::CellValue;
using smartgrid::keyColumn;
using smartgrid::keyRow;
using CellKind = CellRecords::Kind;

inline bool isLeanCell(const QTableWidgetItem *item)
{
    return item && item->type() == CleverTableWidget::leanCellType;
}

// The formula cell behind an item, or null. A CleverTableWidgetItem has the default type (its
// constructor gives its base no other), so an item of any other type, a lean cell above all, is
// none. Nearly every other item in the table is exactly a CleverTableWidgetItem (the table makes
// them) or exactly a QTableWidgetItem (the form's and hosts' plain cells), which the type tells at
// once; only a host's own subclass needs the walk through the class hierarchy.
inline CleverTableWidgetItem *formulaCellOf(QTableWidgetItem *item)
{
    if (!item || item->type() != QTableWidgetItem::Type)
        return nullptr;
    const std::type_info &type = typeid(*item);
    if (type == typeid(CleverTableWidgetItem))
        return static_cast<CleverTableWidgetItem *>(item);
    if (type == typeid(QTableWidgetItem))
        return nullptr;
    return dynamic_cast<CleverTableWidgetItem *>(item);
}

inline const CleverTableWidgetItem *formulaCellOf(const QTableWidgetItem *item)
{
    return formulaCellOf(const_cast<QTableWidgetItem *>(item));
}

// What kind of cell an item is, as the undo records keep it.
inline CellKind kindOf(const QTableWidgetItem *item)
{
    if (!item)
        return CellKind::Empty;
    if (isLeanCell(item))
        return CellKind::LeanCell;
    return formulaCellOf(item) ? CellKind::FormulaCell : CellKind::PlainItem;
}

// Appends the record of a cell that holds `item`: its kind and raw text (a lean cell's without a
// string made for it).
inline void appendRecord(CellRecords &records, CellKey key, const QTableWidgetItem &item)
{
    if (isLeanCell(&item)) {
        LeanCell::TextBuffer buffer;
        records.append(key, CellKind::LeanCell, static_cast<const LeanCell &>(item).textView(buffer));
    } else if (const CleverTableWidgetItem *cell = formulaCellOf(&item)) {
        records.append(key, CellKind::FormulaCell, cell->rawText());
    } else {
        records.append(key, CellKind::PlainItem, item.text());
    }
}

// The kind of a cell the table makes for `text`: a formula cell for a formula, a lean cell
// otherwise.
inline CellKind tableCellKind(QStringView text)
{
    return quenth::is_formula_text(text) ? CellKind::FormulaCell : CellKind::LeanCell;
}

// The kind a cell of `before` has once an edit or a paste gave it `text`: an empty or lean cell
// becomes what the text needs (an edit that empties an empty cell leaves it empty), a formula cell
// stays one (a host may hold it) and a host's plain item stays plain.
inline CellKind kindAfterWrite(CellKind before, QStringView text)
{
    switch (before) {
    case CellKind::Empty:
        return text.isEmpty() ? CellKind::Empty : tableCellKind(text);
    case CellKind::LeanCell:
        return tableCellKind(text);
    case CellKind::PlainItem:
    case CellKind::FormulaCell:
        break;
    }
    return before;
}

inline bool fitsTable(qint64 rows, qint64 columns)
{
    return rows >= 0 && columns >= 0 && rows <= std::numeric_limits<int>::max()
        && columns <= std::numeric_limits<int>::max() && rows * columns <= CleverTableWidget::maximumCellCount;
}

// Hands the heap's free pages back to the system after a large table (`cells` items) went away:
// glibc keeps freed small blocks in its arenas, so without this the memory of undone loads stays
// resident. Walking the heap takes a while for a large table, so it runs on a worker thread, one
// walk at a time; a small table leaves too little to be worth it.
void releaseFreeMemory(qsizetype cells);

// Sets a flag or counter for the lifetime of the guard, also when an exception leaves early.
template <typename T>
class ScopedCount {
public:
    explicit ScopedCount(T &value) : m_value(value), m_old(value) { ++m_value; }
    ~ScopedCount() { m_value = m_old; }
    ScopedCount(const ScopedCount &) = delete;
    ScopedCount &operator=(const ScopedCount &) = delete;

private:
    T &m_value;
    T m_old;
};

struct TableSize {
    int rows = 0;
    int columns = 0;
    bool operator==(const TableSize &) const = default;
};

// Where a write takes its cells from, in units that can be handed out in ranges: the rows of a
// load, or the records of an undo step. visit(begin, end, fn) calls fn(key, kind, text) for each
// cell of the units [begin, end), also from several threads at once for disjoint ranges.
using CellVisitor = std::function<void(CellKey, CellKind, QString)>;

// Items of a range of a load, made (on any thread) before they are placed, and the formulas of
// the range, which are placed and evaluated only in the table. Owns its items until they are
// placed.
struct ItemChunk {
    qsizetype begin = 0;
    qsizetype end = 0;
    std::vector<std::pair<CellKey, QTableWidgetItem *>> items;
    std::vector<std::pair<CellKey, QString>> formulas;
    bool failed = false;

    ItemChunk() = default;
    ItemChunk(ItemChunk &&other) noexcept
        : begin(other.begin), end(other.end), items(std::exchange(other.items, {})),
          formulas(std::move(other.formulas)), failed(other.failed)
    {}
    ItemChunk &operator=(ItemChunk &&other) noexcept
    {
        std::swap(items, other.items);
        begin = other.begin;
        end = other.end;
        formulas = std::move(other.formulas);
        failed = other.failed;
        return *this;
    }
    ~ItemChunk()
    {
        for (const auto &[key, item] : items)
            delete item;
    }
};

class CellSource {
public:
    virtual ~CellSource() = default;
    virtual qsizetype size() const = 0;
    virtual void visit(qsizetype begin, qsizetype end, const CellVisitor &fn) const = 0;
    // The items made ahead for this source, which a load may take (and so empty), or null.
    virtual std::vector<ItemChunk> *madeItems() const { return nullptr; }
};

// Makes the items of `source` within `size` on all cores, in ranges of its units. Throws
// std::bad_alloc, with nothing made, when memory runs out.
std::vector<ItemChunk> makeItems(const CellSource &source, TableSize size);

struct RowsSource final : CellSource {
    explicit RowsSource(const QList<QStringList> &rows) : rows(rows) {}
    const QList<QStringList> &rows;

    qsizetype size() const override { return rows.size(); }

    void visit(qsizetype begin, qsizetype end, const CellVisitor &fn) const override;
};

struct CellRowsSource final : CellSource {
    explicit CellRowsSource(const dataio::CellRows &rows) : rows(rows) {}
    const dataio::CellRows &rows;

    qsizetype size() const override { return rows.size(); }

    void visit(qsizetype begin, qsizetype end, const CellVisitor &fn) const override;
};

// The items made ahead for a load (CleverTableWidget::prepareCells), in `rows` units. A load
// places the items themselves; a load that writes cell by cell (sorting on) visits their texts.
struct PreparedSource final : CellSource {
    PreparedSource(std::vector<ItemChunk> &chunks, qsizetype rows) : chunks(chunks), rows(rows) {}
    std::vector<ItemChunk> &chunks;
    qsizetype rows;

    qsizetype size() const override { return rows; }
    void visit(qsizetype begin, qsizetype end, const CellVisitor &fn) const override;
    std::vector<ItemChunk> *madeItems() const override { return chunks.empty() ? nullptr : &chunks; }
};

struct CleverTableWidget::PreparedCells::Data {
    QStringList names;
    TableSize size;
    std::vector<ItemChunk> chunks;
};

// Another source's cells `columns` columns further right (a block of new columns).
struct ShiftedSource final : CellSource {
    ShiftedSource(const CellSource &source, int columns) : source(source), columns(columns) {}
    const CellSource &source;
    int columns;

    qsizetype size() const override { return source.size(); }
    void visit(qsizetype begin, qsizetype end, const CellVisitor &fn) const override;
};

struct RecordsSource final : CellSource {
    explicit RecordsSource(const CellRecords &records) : records(records) {}
    const CellRecords &records;

    qsizetype size() const override { return records.size(); }

    void visit(qsizetype begin, qsizetype end, const CellVisitor &fn) const override;
};

// A write of more units than this makes its items on all cores.
constexpr qsizetype parallelUnits = 8192;

// The table's sheet state: the dependency graph, the changes not yet recalculated, the column
// names, and the writes and recalculations that keep them in step with the items.
struct CleverTableWidget::Sheet final : smartgrid::SheetCells {
    explicit Sheet(CleverTableWidget &table) : table(table) {}

    CleverTableWidget &table;
    smartgrid::SheetGraph graph;
    std::vector<CellKey> pending; // changed since the last recalculation, in the order heard
    std::vector<CellKey> placed; // formula cells that arrived already evaluated
    QStringList columnNames;
    bool structureDirty = false;
    int batchDepth = 0;
    int flushing = 0;
    int recalculating = 0;
    int quiet = 0; // writes of our own under way: their notifications are accounted for
    int restructuring = 0; // the model is rebuilt at another width: no cell moves or changes

    // --- SheetCells ---------------------------------------------------------------------------
    CellValue value(CellKey key) override { return valueAt(keyRow(key), keyColumn(key)); }

    CellValue evaluate(CellKey key) override;
    CellValue showCycle(CellKey key) override;
    CellValue valueAt(int row, int column) const;

    // --- The graph ------------------------------------------------------------------------------
    // The cells a formula cell reads: the cell labels of its last parse, as the graph wants them.
    using Precedents = QVarLengthArray<CellKey, 4>;
    Precedents precedentsOf(const CleverTableWidgetItem &cell) const;

    // Brings the node of `key` in line with the item there. A formula cell the graph did not know
    // under this item was evaluated outside the table, unless `evaluatedHere`, and is placed.
    // Returns whether the cell's formula came, went or reads other cells now.
    bool updateNode(CellKey key, bool evaluatedHere);
    void rebuildGraph();

    // --- Recalculation --------------------------------------------------------------------------
    std::vector<CellKey> run(const smartgrid::SheetGraph::Changes &changes);
    void flush();

    // Tells the view and the hosts about cells whose notifications were held back: `cells`, and
    // the ones of `more` that are not among them. The model announces each run of changed cells
    // down a column with one dataChanged (so a host that listens to the model hears a load or a
    // recalculated chain as one change), upon which QTableWidget reports the run's first cell with
    // itemChanged and cellChanged; the others are reported here, for hosts that listen.
    void report(std::vector<CellKey> cells, std::vector<CellKey> more = {});

    // The same after the whole table was replaced: the model announces all of it with one
    // dataChanged, QTableWidget reports its top-left cell, and the written cells are reported here.
    void reportTable(const std::vector<CellKey> &written);

    // Takes note of a change heard from the model at (row, column). A write into a formula cell's
    // display that none of the cell's own operations made becomes the cell's text, through
    // setText. Returns false while the cell's own setText is still under way: its last write
    // follows, and only then is the change complete.
    bool hear(int row, int column);

    // A write heard in a lean cell: a formula makes it a formula cell (the lean cell is retired,
    // a host may still hold it), a value of another type than text becomes its text.
    void takeLeanCellWrite(int row, int column, QTableWidgetItem &lean);

    // Puts `fresh` at (row, column) in place of the table's own cell `current` (a lean cell and a
    // formula cell turning into each other), with current's data other than its text and its
    // flags, so that a host's colours and tooltip stay with the cell. Gives back the item taken
    // out; fresh shows the empty text until the caller gives it its own.
    std::unique_ptr<QTableWidgetItem> replaceItem(int row, int column, QTableWidgetItem &current,
                                                  QTableWidgetItem *fresh);

    // Items taken out of the table while a host may still hold them: deleted once control is back
    // in the event loop (or with the table).
    std::vector<std::unique_ptr<QTableWidgetItem>> retired;
    void retire(std::unique_ptr<QTableWidgetItem> item);

    // --- The table's size ---------------------------------------------------------------------
    // QTableModel inserts and removes columns row by row, each time moving the rest of the table:
    // on a table of many rows that costs the square of its size (a column added to 10^5 rows
    // moves 40 GB). Above this many rows the model is rebuilt at the new width instead.
    static constexpr int tallTableRows = 2048;
    void resize(TableSize size);

    // Gives the table `columns` columns, the old column c becoming newColumnOf(c) (-1: dropped),
    // in time linear in the table's size: the items and header items are taken out, the model is
    // emptied, set to the new width and refilled. The current cell follows its column; the
    // selection is cleared. Dropped cells count as changed.
    void reshapeColumns(int columns, const std::function<int(int)> &newColumnOf);

    // Inserts or removes columns as the user asks for it; a tall table is reshaped in one pass.
    // The names follow their columns, and the names of removed columns go with them.
    void insertColumnsAt(int first, int count);
    void removeColumnsAt(int first, int count);

    // --- Writes of our own ------------------------------------------------------------------
    CellRecords::Kind kindAt(int row, int column) const;
    QString rawTextAt(int row, int column) const;
    void record(CellRecords &records, int row, int column) const;

    // Every item of the table, row by row. A large table is read on all cores: the items are
    // gathered here, and read (never changed) meanwhile by the workers.
    CellRecords snapshot() const;

    // Puts a cell of `kind` with `text` at (row, column). A formula cell or a lean cell keeps its
    // item where it has one; a new formula cell is placed before it gets its text, so that a
    // formula finds the cells it names. A lean cell and a formula cell replace each other with the
    // other data of the cell kept.
    void applyCell(int row, int column, CellKind kind, const QString &text);

    // Writes cells as one operation of the table: the size first, then every cell of `source`
    // inside the new size, the plain ones before the formulas, which are evaluated in row order,
    // once each, with the model's notifications held back; then the graph learns the new formulas
    // and what depends on the written cells is brought up to date. With `replaceAll` every item
    // the table held goes first. `intoEmptyCells` promises that every cell `source` names is
    // empty (columns just added), so that a large write places items made on all cores there
    // as a load does.
    void writeCells(TableSize size, const CellSource &source, bool replaceAll, bool intoEmptyCells = false);

    // The body of writeCells; false when the table's own notifications already told everything
    // (sorting on) or the recalculation is left to a running flush.
    bool writeAndRecalculate(TableSize size, const CellSource &source, bool replaceAll, bool intoEmptyCells,
                             std::vector<CellKey> &written, std::vector<CellKey> &recalculated);
    void writeRecords(const CellRecords &records, TableSize size, bool replaceAll, bool intoEmptyCells = false);
    bool listensToCells() const;

    // Takes every item out of the table, which is then empty at its old size (or, where that is
    // cheaper, at its new one). Many items are deleted on all cores: out of their table they
    // belong to no one.
    void empty(TableSize size);

    // The items of a load made on all cores, then placed in order on this thread: an item is no
    // QObject, and until it is placed it belongs to no table. Formulas are only collected; they
    // are evaluated in the table, in order, afterwards.
    void placeInParallel(const CellSource &source, TableSize size, std::vector<std::pair<CellKey, QString>> &formulas,
                         std::vector<CellKey> *written);
    void setNames(const QStringList &names);
    TableSize size() const { return {table.rowCount(), table.columnCount()}; }
};
