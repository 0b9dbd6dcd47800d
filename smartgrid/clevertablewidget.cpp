#include <smartgrid/clevertablewidget.h>

#include <smartgrid/cellheaderview.h>
#include <smartgrid/cellrecords.h>
#include <smartgrid/sheetgraph.h>

#include "formulacelldelegate.h"

#include <dataio/delimitedtext.h>
#include <quenth/formulatext.h>
#include <quenth/quenth.h>
#include <tamsel/smartcell/clevertablewidgetitem.h>

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMetaMethod>
#include <QMimeData>
#include <QSignalBlocker>
#include <QThread>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentMap>
#include <QUndoCommand>
#include <QUndoStack>
#include <QVarLengthArray>

#include <algorithm>
#include <array>
#include <charconv>
#include <limits>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string_view>
#include <typeinfo>
#include <variant>
#include <vector>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

using smartgrid::CellKey;
using smartgrid::cellKey;
using smartgrid::CellRecords;
using smartgrid::CellValue;
using smartgrid::keyColumn;
using smartgrid::keyRow;
using CellKind = CellRecords::Kind;

namespace {

// "#ERR: circular reference", built on the formula cell's own error prefix.
constexpr std::string_view circularReason = "circular reference";
constexpr auto circularChars = [] {
    constexpr std::string_view prefix(quenth::formula_error_prefix.data(),
                                      std::size_t(quenth::formula_error_prefix.size()));
    std::array<char, prefix.size() + circularReason.size() + 1> chars{};
    std::copy(prefix.begin(), prefix.end(), chars.begin());
    std::copy(circularReason.begin(), circularReason.end(), chars.begin() + prefix.size());
    return chars;
}();

} // namespace

const QLatin1String CleverTableWidget::cellsMimeType("application/x-tamsel-cells");
const QLatin1String CleverTableWidget::circularReferenceText(circularChars.data(), qsizetype(circularChars.size() - 1));

namespace {

// The item prototype: QTableWidget clones it for every cell it creates on its own (a drop,
// model()->setData on an empty position), which so becomes a formula cell. The clone is exactly
// a CleverTableWidgetItem, like every cell the table makes.
class FormulaCellPrototype final : public CleverTableWidgetItem {
public:
    QTableWidgetItem *clone() const override { return new CleverTableWidgetItem; }
};

// The formula cell behind an item, or null. Nearly every item in the table is exactly a
// CleverTableWidgetItem (the table makes them) or exactly a QTableWidgetItem (the form's and
// hosts' plain cells), which the type tells at once; only a host's own subclass needs the walk
// through the class hierarchy.
CleverTableWidgetItem *formulaCellOf(QTableWidgetItem *item)
{
    if (!item)
        return nullptr;
    const std::type_info &type = typeid(*item);
    if (type == typeid(CleverTableWidgetItem))
        return static_cast<CleverTableWidgetItem *>(item);
    if (type == typeid(QTableWidgetItem))
        return nullptr;
    return dynamic_cast<CleverTableWidgetItem *>(item);
}

const CleverTableWidgetItem *formulaCellOf(const QTableWidgetItem *item)
{
    return formulaCellOf(const_cast<QTableWidgetItem *>(item));
}

// What a formula reads from an item: a formula cell's text() (its unformatted result), any other
// item's text().
QString valueText(const QTableWidgetItem &item)
{
    if (const CleverTableWidgetItem *cell = formulaCellOf(&item))
        return cell->text();
    return item.text();
}

// Whether the expression of a formula text parses. A formula whose parse failed keeps the `args`
// of the formula it had before, which name cells the new text does not depend on.
bool formulaParses(const QString &text)
{
    QStringView expression = QStringView(text).trimmed();
    expression = expression.mid(1);
    return bool(quenth::parse_expression(expression, false));
}

// Where a write into a formula cell's display stands. The cell's own setText writes the raw text
// first, then the result (a formula's), then the formatted number (while a format is in force);
// only the last of these is the cell's final display. Anything else came from outside the cell's
// operations (model()->setData, a drop).
enum class DisplayWrite { Final, Unfinished, Outside };

DisplayWrite displayWriteOf(const CleverTableWidgetItem &cell, const QVariant &shown)
{
    if (shown.typeId() != QMetaType::QString)
        return DisplayWrite::Outside; // the cell writes text only
    const QString text = shown.toString();
    const QString raw = cell.rawText();
    const QString result = cell.is_formula ? cell.result.value_or(QString()) : raw;
    std::optional<double> number;
    if (cell.format && cell.dec && *cell.dec >= 0)
        number = cell.is_formula ? cell.value : quenth::read_number(raw);
    const QString final = number ? quenth::format_number(*number, *cell.dec, cell.sci) : result;
    if (text == final)
        return DisplayWrite::Final;
    if (text == raw || text == result)
        return DisplayWrite::Unfinished;
    return DisplayWrite::Outside;
}

// A display value as a cell's text: numbers a host stored as such in their shortest text.
QString displayValueText(const QVariant &value)
{
    switch (value.typeId()) {
    case QMetaType::Double:
    case QMetaType::Float:
        return quenth::shortest_number_text(value.toDouble());
    default:
        return value.toString();
    }
}

void appendDecimal(QString &out, int n)
{
    char buffer[16];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, n);
    out += QLatin1String(buffer, qsizetype(result.ptr - buffer));
}

std::optional<int> readDecimal(QStringView text)
{
    const QByteArray latin = text.toLatin1();
    int n = 0;
    const auto result = std::from_chars(latin.constData(), latin.constData() + latin.size(), n);
    if (result.ec != std::errc() || result.ptr != latin.constData() + latin.size() || n < 0)
        return std::nullopt;
    return n;
}

bool fitsTable(qint64 rows, qint64 columns)
{
    return rows >= 0 && columns >= 0 && rows <= std::numeric_limits<int>::max()
        && columns <= std::numeric_limits<int>::max() && rows * columns <= CleverTableWidget::maximumCellCount;
}

// Hands the heap's free pages back to the system after a large table went away: glibc keeps
// freed small blocks in its arenas, so without this the memory of undone loads stays resident.
// Walking the heap takes a while for a large table, so it runs on a worker thread.
void releaseFreeMemory()
{
#if defined(__GLIBC__)
    QThreadPool::globalInstance()->start([] { malloc_trim(0); });
#endif
}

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

} // namespace

// Where a write takes its cells from, in units that can be handed out in ranges: the rows of a
// load, or the records of an undo step. visit(begin, end, fn) calls fn(key, kind, text) for each
// cell of the units [begin, end).
struct RowsSource {
    const QList<QStringList> &rows;

    qsizetype size() const { return rows.size(); }

    template <typename Fn>
    void visit(qsizetype begin, qsizetype end, Fn &&fn) const
    {
        for (qsizetype r = begin; r < end; ++r) {
            const QStringList &line = rows[r];
            for (qsizetype c = 0; c < line.size(); ++c) {
                // A load makes formula cells of every text, and leaves empty texts empty.
                if (!line[c].isEmpty())
                    fn(cellKey(int(r), int(c)), CellKind::FormulaCell, line[c]);
            }
        }
    }
};

struct CellRowsSource {
    const dataio::CellRows &rows;

    qsizetype size() const { return rows.size(); }

    template <typename Fn>
    void visit(qsizetype begin, qsizetype end, Fn &&fn) const
    {
        for (qsizetype r = begin; r < end; ++r) {
            for (qsizetype c = 0; c < rows.rowLength(r); ++c) {
                const QStringView text = rows.cell(r, c);
                if (!text.isEmpty())
                    fn(cellKey(int(r), int(c)), CellKind::FormulaCell, text.toString());
            }
        }
    }
};

struct RecordsSource {
    const CellRecords &records;

    qsizetype size() const { return records.size(); }

    template <typename Fn>
    void visit(qsizetype begin, qsizetype end, Fn &&fn) const
    {
        for (qsizetype i = begin; i < end; ++i) {
            const CellRecords::Record record = records.at(i);
            fn(record.key, record.kind, record.text.toString());
        }
    }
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

    CellValue evaluate(CellKey key) override
    {
        CleverTableWidgetItem *cell = formulaCellOf(table.item(keyRow(key), keyColumn(key)));
        if (!cell || !cell->is_formula)
            return value(key); // moved away meanwhile (sorting): the next round sees it
        try {
            // The raw text itself, not a copy: setText stores it first, which leaves it as it is.
            cell->setText(cell->_raw_data);
        } catch (const std::exception &) {
            // A negative count of decimals a host gave setFormat: the cell holds its new result
            // and only its formatting failed. The other cells still need theirs.
        }
        return cell->text();
    }

    CellValue showCycle(CellKey key) override
    {
        CleverTableWidgetItem *cell = formulaCellOf(table.item(keyRow(key), keyColumn(key)));
        if (!cell || !cell->is_formula)
            return value(key);
        cell->result = QString(circularReferenceText);
        cell->value.reset();
        cell->setDisplayText(*cell->result);
        return cell->text();
    }

    CellValue valueAt(int row, int column) const
    {
        const QTableWidgetItem *item = table.item(row, column);
        if (!item)
            return std::nullopt;
        return valueText(*item);
    }

    // --- The graph ------------------------------------------------------------------------------
    // The cells a formula cell reads: the cell labels of its last parse, as the graph wants them.
    using Precedents = QVarLengthArray<CellKey, 4>;
    Precedents precedentsOf(const CleverTableWidgetItem &cell) const
    {
        Precedents keys;
        if (!cell.is_formula || !cell.args)
            return keys;
        if (cell.result && quenth::is_formula_error_text(*cell.result) && !formulaParses(cell.rawText()))
            return keys;
        keys.reserve(cell.args->size());
        for (const QString &arg : std::as_const(*cell.args)) {
            const std::optional<CleverTableWidgetItem::CellIndex> index = cell.label2index(arg);
            if (index && index->first >= 0 && index->second >= 0)
                keys.append(cellKey(index->first, index->second));
        }
        return keys;
    }

    // Brings the node of `key` in line with the item there. A formula cell the graph did not know
    // under this item was evaluated outside the table, unless `evaluatedHere`, and is placed.
    // Returns whether the cell's formula came, went or reads other cells now.
    bool updateNode(CellKey key, bool evaluatedHere)
    {
        CleverTableWidgetItem *cell = formulaCellOf(table.item(keyRow(key), keyColumn(key)));
        if (cell && cell->is_formula) {
            const Precedents precedents = precedentsOf(*cell);
            const smartgrid::SheetGraph::Recorded recorded = graph.setFormula(key, precedents, quintptr(cell));
            if (recorded.newHolder && !evaluatedHere)
                placed.push_back(key);
            return recorded.rewired || recorded.newHolder;
        }
        return graph.removeFormula(key);
    }

    void rebuildGraph()
    {
        graph.clear();
        for (int r = 0; r < table.rowCount(); ++r) {
            for (int c = 0; c < table.columnCount(); ++c) {
                const CleverTableWidgetItem *cell = formulaCellOf(table.item(r, c));
                if (cell && cell->is_formula) {
                    const Precedents precedents = precedentsOf(*cell);
                    graph.setFormula(cellKey(r, c), precedents, quintptr(cell));
                }
            }
        }
    }

    // --- Recalculation --------------------------------------------------------------------------
    std::vector<CellKey> run(const smartgrid::SheetGraph::Changes &changes)
    {
        // Each setText notifies the model twice; with many cells those notifications cost more
        // than the evaluation. They are held back and the view is updated once afterwards. With
        // sorting on, a change may move rows and the model must be heard.
        const QSignalBlocker blocker(table.isSortingEnabled() ? nullptr : table.model());
        const ScopedCount<int> evaluating(recalculating);
        return graph.recalculate(changes, *this);
    }

    void flush()
    {
        if (flushing || recalculating)
            return; // the running flush picks the change up
        const ScopedCount<int> running(flushing);
        // Each round handles what changed in the previous one (a host slot reacting to a change
        // may edit cells); the bound keeps hosts that keep editing from turning this into a hang.
        for (int round = 0; round < 64 && (structureDirty || !pending.empty()); ++round) {
            smartgrid::SheetGraph::Changes changes;
            std::vector<CellKey> changed;
            std::vector<CellKey> rewired;
            if (structureDirty) {
                // Rows or columns moved: every formula now stands elsewhere and may read other
                // cells.
                structureDirty = false;
                pending.clear();
                placed.clear();
                rebuildGraph();
                changes.everything = true;
            } else {
                changed = std::exchange(pending, {});
                std::sort(changed.begin(), changed.end());
                changed.erase(std::unique(changed.begin(), changed.end()), changed.end());
                for (const CellKey key : changed) {
                    if (updateNode(key, false))
                        rewired.push_back(key);
                }
                changes.changed = changed;
                changes.rewired = rewired;
                changes.placed = placed;
            }
            std::vector<CellKey> written = run(changes);
            placed.clear();
            // With sorting on, the model was heard and the table told its listeners itself.
            if (!table.isSortingEnabled())
                report(std::move(written));
        }
    }

    // Tells the view and the hosts about cells whose notifications were held back: `cells`, and
    // the ones of `more` that are not among them. The model announces each run of changed cells
    // down a column with one dataChanged (so a host that listens to the model hears a load or a
    // recalculated chain as one change), upon which QTableWidget reports the run's first cell with
    // itemChanged and cellChanged; the others are reported here, for hosts that listen.
    void report(std::vector<CellKey> cells, std::vector<CellKey> more = {})
    {
        if (!more.empty()) {
            cells.insert(cells.end(), more.begin(), more.end());
            more.clear();
        }
        if (cells.empty())
            return;
        const auto byColumn = [](CellKey a, CellKey b) {
            return keyColumn(a) != keyColumn(b) ? keyColumn(a) < keyColumn(b) : keyRow(a) < keyRow(b);
        };
        if (!std::is_sorted(cells.begin(), cells.end(), byColumn))
            std::sort(cells.begin(), cells.end(), byColumn);
        cells.erase(std::unique(cells.begin(), cells.end()), cells.end());

        const bool itemListeners = table.isSignalConnected(QMetaMethod::fromSignal(&QTableWidget::itemChanged));
        const bool cellListeners = table.isSignalConnected(QMetaMethod::fromSignal(&QTableWidget::cellChanged));
        const QList<int> roles{Qt::DisplayRole, Qt::EditRole};
        QAbstractItemModel *model = table.model();
        for (std::size_t begin = 0; begin < cells.size();) {
            std::size_t end = begin + 1;
            while (end < cells.size() && keyColumn(cells[end]) == keyColumn(cells[begin])
                   && keyRow(cells[end]) == keyRow(cells[end - 1]) + 1)
                ++end;
            const int column = keyColumn(cells[begin]);
            {
                const ScopedCount<int> ours(quiet);
                emit model->dataChanged(model->index(keyRow(cells[begin]), column),
                                        model->index(keyRow(cells[end - 1]), column), roles);
            }
            if (itemListeners || cellListeners) {
                for (std::size_t i = begin + 1; i < end; ++i) {
                    const int r = keyRow(cells[i]);
                    if (itemListeners) {
                        if (QTableWidgetItem *item = table.item(r, column))
                            emit table.itemChanged(item);
                    }
                    if (cellListeners)
                        emit table.cellChanged(r, column);
                }
            }
            begin = end;
        }
    }

    // The same after the whole table was replaced: the model announces all of it with one
    // dataChanged, QTableWidget reports its top-left cell, and the written cells are reported here.
    void reportTable(const std::vector<CellKey> &written)
    {
        table.viewport()->update();
        QAbstractItemModel *model = table.model();
        if (table.rowCount() > 0 && table.columnCount() > 0) {
            const ScopedCount<int> ours(quiet);
            emit model->dataChanged(model->index(0, 0), model->index(table.rowCount() - 1, table.columnCount() - 1),
                                    {Qt::DisplayRole, Qt::EditRole});
        }
        const bool itemListeners = table.isSignalConnected(QMetaMethod::fromSignal(&QTableWidget::itemChanged));
        const bool cellListeners = table.isSignalConnected(QMetaMethod::fromSignal(&QTableWidget::cellChanged));
        for (const CellKey key : written) {
            if (key == cellKey(0, 0))
                continue;
            const int r = keyRow(key);
            const int c = keyColumn(key);
            if (itemListeners) {
                if (QTableWidgetItem *item = table.item(r, c))
                    emit table.itemChanged(item);
            }
            if (cellListeners)
                emit table.cellChanged(r, c);
        }
    }

    // Takes note of a change heard from the model at (row, column). A write into a formula cell's
    // display that none of the cell's own operations made becomes the cell's text, through
    // setText. Returns false while the cell's own setText is still under way: its last write
    // follows, and only then is the change complete.
    bool hear(int row, int column)
    {
        pending.push_back(cellKey(row, column));
        CleverTableWidgetItem *cell = formulaCellOf(table.item(row, column));
        if (!cell)
            return true;
        const QVariant shown = cell->displayText();
        switch (displayWriteOf(*cell, shown)) {
        case DisplayWrite::Final:
            return true;
        case DisplayWrite::Unfinished:
            return false;
        case DisplayWrite::Outside:
            break;
        }
        const ScopedCount<int> batch(batchDepth);
        try {
            cell->setText(displayValueText(shown));
        } catch (const std::exception &) {
            // The text is in; only a host's invalid number format failed.
        }
        return true;
    }

    // --- The table's size ---------------------------------------------------------------------
    // QTableModel inserts and removes columns row by row, each time moving the rest of the table:
    // on a table of many rows that costs the square of its size (a column added to 10^5 rows
    // moves 40 GB). Above this many rows the model is rebuilt at the new width instead.
    static constexpr int tallTableRows = 2048;

    void resize(TableSize size)
    {
        if (size.columns != table.columnCount() && std::min(table.rowCount(), size.rows) > tallTableRows) {
            if (size.rows < table.rowCount())
                table.setRowCount(size.rows);
            reshapeColumns(size.columns, [&size](int column) { return column < size.columns ? column : -1; });
            table.setRowCount(size.rows);
            return;
        }
        table.setRowCount(size.rows);
        table.setColumnCount(size.columns);
    }

    // Gives the table `columns` columns, the old column c becoming newColumnOf(c) (-1: dropped),
    // in time linear in the table's size: the items and header items are taken out, the model is
    // emptied, set to the new width and refilled. The current cell follows its column; the
    // selection is cleared. Dropped cells count as changed.
    template <typename Map>
    void reshapeColumns(int columns, Map &&newColumnOf)
    {
        const int rows = table.rowCount();
        const int oldColumns = table.columnCount();
        const QModelIndex current = table.currentIndex();
        std::vector<QTableWidgetItem *> items(std::size_t(rows) * std::size_t(columns), nullptr);
        std::vector<QTableWidgetItem *> rowHeaders(std::size_t(rows), nullptr);
        std::vector<QTableWidgetItem *> columnHeaders(std::size_t(columns), nullptr);
        {
            const QSignalBlocker blocker(table.model());
            for (int r = 0; r < rows; ++r) {
                rowHeaders[std::size_t(r)] = table.takeVerticalHeaderItem(r);
                for (int c = 0; c < oldColumns; ++c) {
                    QTableWidgetItem *item = table.takeItem(r, c);
                    if (!item)
                        continue;
                    const int to = newColumnOf(c);
                    if (to < 0 || to >= columns) {
                        pending.push_back(cellKey(r, c));
                        delete item;
                    } else {
                        items[std::size_t(r) * std::size_t(columns) + std::size_t(to)] = item;
                    }
                }
            }
            for (int c = 0; c < oldColumns; ++c) {
                QTableWidgetItem *header = table.takeHorizontalHeaderItem(c);
                const int to = newColumnOf(c);
                if (to < 0 || to >= columns)
                    delete header;
                else
                    columnHeaders[std::size_t(to)] = header;
            }
        }
        {
            const ScopedCount<int> rebuilding(restructuring);
            table.setRowCount(0);
            table.setColumnCount(columns);
            table.setRowCount(rows);
        }
        {
            const QSignalBlocker blocker(table.model());
            for (int c = 0; c < columns; ++c) {
                if (columnHeaders[std::size_t(c)])
                    table.setHorizontalHeaderItem(c, columnHeaders[std::size_t(c)]);
            }
            for (int r = 0; r < rows; ++r) {
                if (rowHeaders[std::size_t(r)])
                    table.setVerticalHeaderItem(r, rowHeaders[std::size_t(r)]);
                for (int c = 0; c < columns; ++c) {
                    if (QTableWidgetItem *item = items[std::size_t(r) * std::size_t(columns) + std::size_t(c)])
                        table.setItem(r, c, item);
                }
            }
        }
        table.viewport()->update();
        if (current.isValid() && table.selectionModel()) {
            const int to = newColumnOf(current.column());
            if (to >= 0 && to < columns)
                table.selectionModel()->setCurrentIndex(table.model()->index(current.row(), to),
                                                        QItemSelectionModel::NoUpdate);
        }
    }

    // Inserts or removes columns as the user asks for it; a tall table is reshaped in one pass.
    // The names follow their columns, and the names of removed columns go with them.
    void insertColumnsAt(int first, int count)
    {
        const int oldColumns = table.columnCount();
        if (table.rowCount() <= tallTableRows) {
            for (int i = 0; i < count; ++i)
                table.insertColumn(first);
            return;
        }
        reshapeColumns(oldColumns + count, [&](int column) { return column < first ? column : column + count; });
        if (first < oldColumns) {
            QStringList names = columnNames;
            for (int i = 0; i < count && first < names.size(); ++i)
                names.insert(first, QString());
            setNames(names);
            structureDirty = true;
        }
    }

    void removeColumnsAt(int first, int count)
    {
        const int oldColumns = table.columnCount();
        if (table.rowCount() <= tallTableRows) {
            for (int i = 0; i < count; ++i)
                table.removeColumn(first);
        } else {
            reshapeColumns(oldColumns - count, [&](int column) {
                return column < first ? column : (column < first + count ? -1 : column - count);
            });
            if (first + count < oldColumns)
                structureDirty = true;
        }
        // Removing columns in the middle shifted the names already (or nothing was heard while
        // reshaping); what remains to drop is the names of the removed columns.
        QStringList names = columnNames;
        const bool shifted = table.rowCount() <= tallTableRows && first + count < oldColumns;
        if (!shifted && first < names.size())
            names.remove(first, std::min<qsizetype>(count, names.size() - first));
        setNames(names);
    }

    // --- Writes of our own ------------------------------------------------------------------
    CellRecords::Kind kindAt(int row, int column) const
    {
        const QTableWidgetItem *item = table.item(row, column);
        if (!item)
            return CellKind::Empty;
        return formulaCellOf(item) ? CellKind::FormulaCell : CellKind::PlainItem;
    }

    QString rawTextAt(int row, int column) const
    {
        const QTableWidgetItem *item = table.item(row, column);
        if (!item)
            return QString();
        if (const CleverTableWidgetItem *cell = formulaCellOf(item))
            return cell->rawText();
        return item->text();
    }

    void record(CellRecords &records, int row, int column) const
    {
        const QTableWidgetItem *item = table.item(row, column);
        if (!item) {
            records.append(cellKey(row, column), CellKind::Empty, {});
            return;
        }
        if (const CleverTableWidgetItem *cell = formulaCellOf(item))
            records.append(cellKey(row, column), CellKind::FormulaCell, cell->rawText());
        else
            records.append(cellKey(row, column), CellKind::PlainItem, item->text());
    }

    // Every item of the table, row by row. A large table is read on all cores: the items are
    // gathered here, and read (never changed) meanwhile by the workers.
    CellRecords snapshot() const
    {
        std::vector<std::pair<CellKey, const QTableWidgetItem *>> items;
        for (int r = 0; r < table.rowCount(); ++r) {
            for (int c = 0; c < table.columnCount(); ++c) {
                if (const QTableWidgetItem *item = table.item(r, c))
                    items.emplace_back(cellKey(r, c), item);
            }
        }
        const auto recordRange = [&items](std::size_t begin, std::size_t end) {
            CellRecords records;
            for (std::size_t i = begin; i < end; ++i) {
                const auto [key, item] = items[i];
                if (const CleverTableWidgetItem *cell = formulaCellOf(item))
                    records.append(key, CellKind::FormulaCell, cell->rawText());
                else
                    records.append(key, CellKind::PlainItem, item->text());
            }
            return records;
        };
        CellRecords records;
        if (qsizetype(items.size()) <= parallelUnits) {
            records = recordRange(0, items.size());
        } else {
            const std::size_t count = std::size_t(std::max(1, QThread::idealThreadCount()));
            std::vector<std::pair<std::size_t, std::size_t>> ranges;
            for (std::size_t i = 0; i < count; ++i)
                ranges.emplace_back(items.size() * i / count, items.size() * (i + 1) / count);
            const QList<CellRecords> parts = QtConcurrent::blockingMapped<QList<CellRecords>>(
                ranges, [&recordRange](const std::pair<std::size_t, std::size_t> &range) {
                    return recordRange(range.first, range.second);
                });
            for (const CellRecords &part : parts)
                records.append(part);
        }
        records.squeeze();
        return records;
    }

    // Puts a cell of `kind` with `text` at (row, column). A formula cell keeps its item where it
    // has one; a new one is placed before it gets its text, so that a formula finds the cells it
    // names.
    void applyCell(int row, int column, CellKind kind, const QString &text)
    {
        QTableWidgetItem *current = table.item(row, column);
        CleverTableWidgetItem *cell = formulaCellOf(current);
        switch (kind) {
        case CellKind::Empty:
            if (current)
                delete table.takeItem(row, column);
            return;
        case CellKind::PlainItem:
            if (current && !cell)
                current->setText(text);
            else
                table.setItem(row, column, new QTableWidgetItem(text));
            return;
        case CellKind::FormulaCell:
            if (!cell) {
                if (!quenth::is_formula_text(text)) {
                    table.setItem(row, column, new CleverTableWidgetItem(text));
                    return;
                }
                cell = new CleverTableWidgetItem;
                table.setItem(row, column, cell);
            }
            try {
                cell->setText(text);
            } catch (const std::exception &) {
                // A host's invalid number format on this cell: the text is in, unformatted.
            }
            return;
        }
    }

    // Writes cells as one operation of the table: the size first, then every cell of `source`
    // inside the new size, the plain ones before the formulas, which are evaluated in row order,
    // once each, with the model's notifications held back; then the graph learns the new formulas
    // and what depends on the written cells is brought up to date. With `replaceAll` every item
    // the table held goes first.
    template <typename Source>
    void writeCells(TableSize size, const Source &source, bool replaceAll)
    {
        flush();
        std::vector<CellKey> written;
        std::vector<CellKey> recalculated;
        {
            const ScopedCount<int> batch(batchDepth);
            if (!writeAndRecalculate(size, source, replaceAll, written, recalculated))
                return;
        }
        if (replaceAll)
            reportTable(written);
        else
            report(std::move(written), std::move(recalculated));
        flush();
    }

    // The body of writeCells; false when the table's own notifications already told everything
    // (sorting on) or the recalculation is left to a running flush.
    template <typename Source>
    bool writeAndRecalculate(TableSize size, const Source &source, bool replaceAll, std::vector<CellKey> &written,
                             std::vector<CellKey> &recalculated)
    {
        if (replaceAll)
            empty(size);
        resize(size);

        const bool sorted = table.isSortingEnabled();
        // A load tells its cells one by one only to hosts that listen for them.
        const bool keepWritten = !replaceAll || listensToCells();
        std::vector<CellKey> order;
        {
            // With sorting on, every write may move rows: the cells are written one by one and
            // heard as any change is.
            const QSignalBlocker blocker(sorted ? nullptr : table.model());
            std::optional<ScopedCount<int>> ours;
            if (!sorted)
                ours.emplace(quiet);
            std::vector<std::pair<CellKey, QString>> formulas;
            if (replaceAll && !sorted && source.size() > parallelUnits) {
                placeInParallel(source, size, formulas, keepWritten ? &written : nullptr);
            } else {
                source.visit(0, source.size(), [&](CellKey key, CellKind kind, QString text) {
                    const int r = keyRow(key);
                    const int c = keyColumn(key);
                    if (r >= size.rows || c >= size.columns)
                        return;
                    if (keepWritten)
                        written.push_back(key);
                    if (kind == CellKind::FormulaCell && quenth::is_formula_text(text))
                        formulas.emplace_back(key, std::move(text));
                    else
                        applyCell(r, c, kind, text);
                });
            }
            const auto byKey = [](const auto &a, const auto &b) { return a.first < b.first; };
            if (!std::is_sorted(formulas.begin(), formulas.end(), byKey))
                std::sort(formulas.begin(), formulas.end(), byKey);
            order.reserve(formulas.size());
            for (const auto &[key, text] : formulas) {
                applyCell(keyRow(key), keyColumn(key), CellKind::FormulaCell, text);
                order.push_back(key);
            }
        }
        if (sorted)
            return false;

        // The graph, and whatever reads the written cells. What was heard meanwhile (cells cut off
        // by the new size, a host's change while a flush was running) is a change of its own.
        std::vector<CellKey> rewired;
        std::vector<CellKey> changed = std::exchange(pending, {});
        for (const CellKey key : changed) {
            if (updateNode(key, false))
                rewired.push_back(key);
        }
        if (replaceAll) {
            // A fresh graph: only the new formulas are nodes, each evaluated after every plain
            // cell was written; what is left to find is a formula that read a later one.
            graph.reserve(2 * qsizetype(order.size()));
            for (const CellKey key : order)
                updateNode(key, true);
        } else {
            for (const CellKey key : written) {
                if (updateNode(key, true))
                    rewired.push_back(key);
            }
            changed.insert(changed.end(), written.begin(), written.end());
        }
        std::sort(changed.begin(), changed.end());
        changed.erase(std::unique(changed.begin(), changed.end()), changed.end());
        if (recalculating) {
            // Written from a host's slot while a recalculation runs (with sorting on, the model is
            // heard then): the running flush takes these up in its next round.
            pending.insert(pending.end(), changed.begin(), changed.end());
            pending.insert(pending.end(), order.begin(), order.end());
            return false;
        }
        smartgrid::SheetGraph::Changes changes;
        changes.changed = changed;
        changes.evaluated = order;
        changes.rewired = rewired;
        changes.placed = placed;
        recalculated = run(changes);
        placed.clear();
        return true;
    }

    void writeRecords(const CellRecords &records, TableSize size, bool replaceAll)
    {
        writeCells(size, RecordsSource{records}, replaceAll);
    }

    bool listensToCells() const
    {
        return table.isSignalConnected(QMetaMethod::fromSignal(&QTableWidget::itemChanged))
            || table.isSignalConnected(QMetaMethod::fromSignal(&QTableWidget::cellChanged));
    }

    // Takes every item out of the table, which is then empty at its old size (or, where that is
    // cheaper, at its new one). Many items are deleted on all cores: out of their table they
    // belong to no one.
    void empty(TableSize size)
    {
        std::vector<QTableWidgetItem *> items;
        {
            const QSignalBlocker blocker(table.model());
            for (int r = 0; r < table.rowCount(); ++r) {
                for (int c = 0; c < table.columnCount(); ++c) {
                    if (QTableWidgetItem *item = table.takeItem(r, c))
                        items.push_back(item);
                }
            }
        }
        graph.clear();
        pending.clear();
        placed.clear();
        if (qsizetype(items.size()) > parallelUnits) {
            const std::size_t chunks = std::size_t(std::max(1, QThread::idealThreadCount()));
            std::vector<std::pair<std::size_t, std::size_t>> ranges;
            for (std::size_t i = 0; i < chunks; ++i)
                ranges.emplace_back(items.size() * i / chunks, items.size() * (i + 1) / chunks);
            QtConcurrent::blockingMap(ranges, [&items](const std::pair<std::size_t, std::size_t> &range) {
                for (std::size_t i = range.first; i < range.second; ++i)
                    delete items[i];
            });
        } else {
            for (QTableWidgetItem *item : items)
                delete item;
        }
        // Emptied, the model takes any width at once; the current cell stays where it was.
        if (size.columns != table.columnCount() && std::min(table.rowCount(), size.rows) > tallTableRows) {
            const QModelIndex current = table.currentIndex();
            {
                const ScopedCount<int> rebuilding(restructuring);
                table.setRowCount(0);
            }
            table.setColumnCount(size.columns);
            table.setRowCount(size.rows);
            if (current.isValid() && current.column() < size.columns && current.row() < size.rows)
                table.selectionModel()->setCurrentIndex(table.model()->index(current.row(), current.column()),
                                                        QItemSelectionModel::NoUpdate);
        }
        table.viewport()->update();
    }

    // The items of a load made on all cores, then placed in order on this thread: an item is no
    // QObject, and until it is placed it belongs to no table. Formulas are only collected; they
    // are evaluated in the table, in order, afterwards.
    template <typename Source>
    void placeInParallel(const Source &source, TableSize size, std::vector<std::pair<CellKey, QString>> &formulas,
                         std::vector<CellKey> *written)
    {
        struct Chunk {
            qsizetype begin = 0;
            qsizetype end = 0;
            std::vector<std::pair<CellKey, QTableWidgetItem *>> items;
            std::vector<std::pair<CellKey, QString>> formulas;
            bool failed = false;
        };
        const qsizetype units = source.size();
        const qsizetype count =
            std::clamp<qsizetype>(units / parallelUnits, 1, 4 * std::max(1, QThread::idealThreadCount()));
        std::vector<Chunk> chunks(static_cast<std::size_t>(count));
        for (qsizetype i = 0; i < count; ++i) {
            chunks[std::size_t(i)].begin = units * i / count;
            chunks[std::size_t(i)].end = units * (i + 1) / count;
        }
        QtConcurrent::blockingMap(chunks, [&source, size](Chunk &chunk) {
            try {
                source.visit(chunk.begin, chunk.end, [&](CellKey key, CellKind kind, QString text) {
                    if (keyRow(key) >= size.rows || keyColumn(key) >= size.columns || kind == CellKind::Empty)
                        return;
                    if (kind == CellKind::FormulaCell && quenth::is_formula_text(text)) {
                        chunk.formulas.emplace_back(key, std::move(text));
                        return;
                    }
                    std::unique_ptr<QTableWidgetItem> item;
                    if (kind == CellKind::FormulaCell)
                        item = std::make_unique<CleverTableWidgetItem>(text);
                    else
                        item = std::make_unique<QTableWidgetItem>(text);
                    chunk.items.emplace_back(key, item.get());
                    item.release();
                });
            } catch (const std::bad_alloc &) {
                chunk.failed = true;
            }
        });
        if (std::any_of(chunks.begin(), chunks.end(), [](const Chunk &chunk) { return chunk.failed; })) {
            for (const Chunk &chunk : chunks) {
                for (const auto &[key, item] : chunk.items)
                    delete item;
            }
            throw std::bad_alloc();
        }
        for (Chunk &chunk : chunks) {
            for (const auto &[key, item] : chunk.items) {
                table.setItem(keyRow(key), keyColumn(key), item);
                if (written)
                    written->push_back(key);
            }
            for (auto &formula : chunk.formulas) {
                if (written)
                    written->push_back(formula.first);
                formulas.push_back(std::move(formula));
            }
            chunk = Chunk();
        }
    }

    void setNames(const QStringList &names)
    {
        columnNames = names;
        if (auto *header = qobject_cast<CellHeaderView *>(table.horizontalHeader()))
            header->setColumnNames(names);
    }

    TableSize size() const { return {table.rowCount(), table.columnCount()}; }
};

// --- Undo steps --------------------------------------------------------------------------------

// One user action on some cells: their records before and after, the table's size and the column
// names before and after.
class CellsCommand final : public QUndoCommand {
public:
    // A run of steps that only grow the table (moving past its edge) merges into one.
    static constexpr int growthId = 1;

    CellsCommand(CleverTableWidget *table, const QString &text, TableSize before, TableSize after,
                 CellRecords cellsBefore, CellRecords cellsAfter)
        : QUndoCommand(text), m_table(table), m_size_before(before), m_size_after(after),
          m_cells_before(std::move(cellsBefore)), m_cells_after(std::move(cellsAfter)),
          m_names_before(table->m_sheet->columnNames), m_names_after(m_names_before)
    {
        m_cells_before.squeeze();
        m_cells_after.squeeze();
    }

    void setNamesAfter(const QStringList &names) { m_names_after = names; }
    void markAsGrowth() { m_growth = true; }

    int id() const override { return m_growth ? growthId : -1; }

    bool mergeWith(const QUndoCommand *other) override
    {
        const auto *next = static_cast<const CellsCommand *>(other);
        if (!next->m_growth || next->m_size_before != m_size_after)
            return false;
        m_size_after = next->m_size_after;
        return true;
    }

    void redo() override { apply(m_cells_after, m_size_after, m_names_after); }
    void undo() override { apply(m_cells_before, m_size_before, m_names_before); }

private:
    void apply(const CellRecords &cells, TableSize size, const QStringList &names)
    {
        CleverTableWidget::Sheet &sheet = *m_table->m_sheet;
        // Room for every written cell first, the final size last: growing adds the cells' rows and
        // columns, shrinking drops them only after the cells are written.
        const TableSize room{std::max(sheet.size().rows, size.rows), std::max(sheet.size().columns, size.columns)};
        {
            const ScopedCount<int> batch(sheet.batchDepth);
            sheet.writeRecords(cells, room, false);
            sheet.resize(size);
            sheet.setNames(names);
        }
        sheet.flush();
    }

    CleverTableWidget *m_table;
    TableSize m_size_before;
    TableSize m_size_after;
    CellRecords m_cells_before;
    CellRecords m_cells_after;
    QStringList m_names_before;
    QStringList m_names_after;
    bool m_growth = false;
};

// A load: the whole table replaced. The step keeps only the side that is not in the table: the
// table before while the load is done, the loaded table while it is undone, each as compact
// records, so that undoing a load gives the memory of its cells back.
class LoadCommand final : public QUndoCommand {
public:
    using Loaded = std::variant<std::monostate, QList<QStringList>, dataio::CellRows>;

    LoadCommand(CleverTableWidget *table, const QString &text, Loaded loaded, TableSize size, QStringList names)
        : QUndoCommand(text), m_table(table), m_loaded(std::move(loaded)), m_size_loaded(size),
          m_names_loaded(std::move(names))
    {}

    void redo() override
    {
        CleverTableWidget::Sheet &sheet = *m_table->m_sheet;
        keepTable(m_other, m_size_other, m_names_other);
        // The first time from what the caller handed over, which goes once the cells hold it;
        // afterwards from the records undo kept.
        Loaded loaded = std::exchange(m_loaded, std::monostate());
        if (const auto *rows = std::get_if<QList<QStringList>>(&loaded)) {
            sheet.writeCells(m_size_loaded, RowsSource{*rows}, true);
        } else if (const auto *cellRows = std::get_if<dataio::CellRows>(&loaded)) {
            sheet.writeCells(m_size_loaded, CellRowsSource{*cellRows}, true);
        } else {
            sheet.writeRecords(m_loaded_records, m_size_loaded, true);
            m_loaded_records = CellRecords();
        }
        loaded = std::monostate();
        sheet.setNames(m_names_loaded);
        releaseFreeMemory();
    }

    void undo() override
    {
        CleverTableWidget::Sheet &sheet = *m_table->m_sheet;
        keepTable(m_loaded_records, m_size_loaded, m_names_loaded);
        sheet.writeRecords(m_other, m_size_other, true);
        sheet.setNames(m_names_other);
        m_other = CellRecords();
        releaseFreeMemory();
    }

private:
    void keepTable(CellRecords &records, TableSize &size, QStringList &names)
    {
        const CleverTableWidget::Sheet &sheet = *m_table->m_sheet;
        records = sheet.snapshot();
        size = sheet.size();
        names = sheet.columnNames;
    }

    CleverTableWidget *m_table;
    Loaded m_loaded; // until the first redo
    CellRecords m_loaded_records;
    TableSize m_size_loaded;
    QStringList m_names_loaded;
    CellRecords m_other;
    TableSize m_size_other;
    QStringList m_names_other;
};

// Rows or columns inserted or removed; a removal keeps the removed cells and names.
class LinesCommand final : public QUndoCommand {
public:
    LinesCommand(CleverTableWidget *table, const QString &text, Qt::Orientation orientation, int first, int count,
                 bool insert)
        : QUndoCommand(text), m_table(table), m_orientation(orientation), m_first(first), m_count(count),
          m_insert(insert)
    {}

    void redo() override
    {
        if (m_insert)
            insertLines();
        else
            removeLines();
    }

    void undo() override
    {
        if (m_insert) {
            removeLines();
            m_removed = CellRecords();
            m_removed_names.clear();
            return;
        }
        insertLines();
        CleverTableWidget::Sheet &sheet = *m_table->m_sheet;
        sheet.writeRecords(m_removed, sheet.size(), false);
        QStringList names = sheet.columnNames;
        for (qsizetype i = 0; i < m_removed_names.size(); ++i) {
            const qsizetype at = m_first + i;
            while (names.size() <= at)
                names.append(QString());
            names[at] = m_removed_names[i];
        }
        while (!names.isEmpty() && names.last().isEmpty())
            names.removeLast();
        sheet.setNames(names);
        m_removed = CellRecords();
        m_removed_names.clear();
    }

private:
    bool vertical() const { return m_orientation == Qt::Vertical; }

    void insertLines()
    {
        CleverTableWidget::Sheet &sheet = *m_table->m_sheet;
        {
            const ScopedCount<int> batch(sheet.batchDepth);
            if (vertical()) {
                for (int i = 0; i < m_count; ++i)
                    m_table->insertRow(m_first);
            } else {
                sheet.insertColumnsAt(m_first, m_count);
            }
        }
        sheet.flush();
    }

    void removeLines()
    {
        CleverTableWidget::Sheet &sheet = *m_table->m_sheet;
        // What goes, kept for undo, with positions as they are now.
        m_removed = CellRecords();
        const int rows = vertical() ? m_first + m_count : m_table->rowCount();
        const int columns = vertical() ? m_table->columnCount() : m_first + m_count;
        for (int r = vertical() ? m_first : 0; r < rows; ++r) {
            for (int c = vertical() ? 0 : m_first; c < columns; ++c) {
                if (m_table->item(r, c))
                    sheet.record(m_removed, r, c);
            }
        }
        m_removed.squeeze();
        m_removed_names.clear();
        if (!vertical())
            m_removed_names = sheet.columnNames.mid(m_first, m_count);
        {
            const ScopedCount<int> batch(sheet.batchDepth);
            if (vertical()) {
                for (int i = 0; i < m_count; ++i)
                    m_table->removeRow(m_first);
            } else {
                sheet.removeColumnsAt(m_first, m_count);
            }
        }
        sheet.flush();
    }

    CleverTableWidget *m_table;
    Qt::Orientation m_orientation;
    int m_first;
    int m_count;
    bool m_insert;
    CellRecords m_removed;
    QStringList m_removed_names;
};

// --- The table ---------------------------------------------------------------------------------

CleverTableWidget::CleverTableWidget(QWidget *parent)
    : QTableWidget(parent), m_sheet(std::make_unique<Sheet>(*this)), m_undo_stack(new QUndoStack(this))
{
    setItemPrototype(new FormulaCellPrototype); // owned by the table
    setItemDelegate(new FormulaCellDelegate(this));
    setHorizontalHeader(new CellHeaderView(Qt::Horizontal, this));

    const auto lineAction = [this](const QString &text, QList<QKeySequence> keys, auto slot) {
        auto *action = new QAction(text, this);
        action->setShortcuts(keys);
        action->setShortcutContext(Qt::WidgetShortcut);
        connect(action, &QAction::triggered, this, slot);
        addAction(action);
        return action;
    };
    m_insert_rows = lineAction(tr("Insert rows above"),
                               {QKeySequence(Qt::CTRL | Qt::Key_Plus), QKeySequence(Qt::CTRL | Qt::Key_Equal)},
                               [this] { insertSelectedLines(Qt::Vertical); });
    m_remove_rows = lineAction(tr("Remove rows"), {QKeySequence(Qt::CTRL | Qt::Key_Minus)},
                               [this] { removeSelectedLines(Qt::Vertical); });
    m_insert_columns =
        lineAction(tr("Insert columns left"),
                   {QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_Plus), QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_Equal)},
                   [this] { insertSelectedLines(Qt::Horizontal); });
    m_remove_columns = lineAction(tr("Remove columns"), {QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_Minus)},
                                  [this] { removeSelectedLines(Qt::Horizontal); });

    Sheet &sheet = *m_sheet;
    QAbstractItemModel *itemModel = model();
    connect(itemModel, &QAbstractItemModel::dataChanged, this,
            [&sheet](const QModelIndex &topLeft, const QModelIndex &bottomRight, const QList<int> &roles) {
                if (!roles.isEmpty() && !roles.contains(Qt::DisplayRole) && !roles.contains(Qt::EditRole))
                    return; // a colour or a tooltip changes no value
                if (!topLeft.isValid() || !bottomRight.isValid() || sheet.recalculating || sheet.quiet)
                    return; // our own writes are accounted for
                bool complete = true;
                for (int r = topLeft.row(); r <= bottomRight.row(); ++r) {
                    for (int c = topLeft.column(); c <= bottomRight.column(); ++c)
                        complete = sheet.hear(r, c) && complete;
                }
                if (complete && sheet.batchDepth == 0)
                    sheet.flush();
            });
    const auto structureChanged = [&sheet] {
        // Rows or columns moved. With no formula in the table there is nothing to redo.
        if (sheet.graph.nodeCount() == 0 && sheet.pending.empty())
            return;
        sheet.structureDirty = true;
        if (sheet.batchDepth == 0)
            sheet.flush();
    };
    const auto linesInserted = [this, &sheet, structureChanged](Qt::Orientation orientation, int first, int last) {
        if (sheet.restructuring)
            return;
        // Lines added at the end move no cell; the new cells are empty and change nothing.
        const int count = orientation == Qt::Vertical ? rowCount() : columnCount();
        if (last == count - 1)
            return;
        // Names follow their columns.
        if (orientation == Qt::Horizontal && first < sheet.columnNames.size()) {
            for (int i = first; i <= last; ++i)
                sheet.columnNames.insert(i, QString());
            sheet.setNames(sheet.columnNames);
        }
        structureChanged();
    };
    const auto linesRemoved = [this, &sheet, structureChanged](Qt::Orientation orientation, int first, int last) {
        if (sheet.restructuring)
            return;
        const int count = orientation == Qt::Vertical ? rowCount() : columnCount();
        if (first != count) {
            if (orientation == Qt::Horizontal && first < sheet.columnNames.size()) {
                sheet.columnNames.remove(first, std::min<qsizetype>(last, sheet.columnNames.size() - 1) - first + 1);
                sheet.setNames(sheet.columnNames);
            }
            structureChanged();
            return;
        }
        // Lines cut off at the end move no cell, but their items are gone without a data change:
        // the formulas there leave the graph, and the formulas that read cells there read again.
        for (const CellKey key : sheet.graph.nodeKeys()) {
            if ((orientation == Qt::Vertical ? keyRow(key) : keyColumn(key)) >= first)
                sheet.pending.push_back(key);
        }
        if (sheet.batchDepth == 0)
            sheet.flush();
    };
    connect(itemModel, &QAbstractItemModel::rowsInserted, this,
            [linesInserted](const QModelIndex &, int first, int last) { linesInserted(Qt::Vertical, first, last); });
    connect(itemModel, &QAbstractItemModel::columnsInserted, this,
            [linesInserted](const QModelIndex &, int first, int last) { linesInserted(Qt::Horizontal, first, last); });
    connect(itemModel, &QAbstractItemModel::rowsRemoved, this,
            [linesRemoved](const QModelIndex &, int first, int last) { linesRemoved(Qt::Vertical, first, last); });
    connect(itemModel, &QAbstractItemModel::columnsRemoved, this,
            [linesRemoved](const QModelIndex &, int first, int last) { linesRemoved(Qt::Horizontal, first, last); });
    connect(itemModel, &QAbstractItemModel::rowsMoved, this, structureChanged);
    connect(itemModel, &QAbstractItemModel::columnsMoved, this, structureChanged);
    connect(itemModel, &QAbstractItemModel::layoutChanged, this, structureChanged);
    connect(itemModel, &QAbstractItemModel::modelReset, this, structureChanged);
}

CleverTableWidget::~CleverTableWidget()
{
    // The items die with the model after this destructor; nothing must be recalculated then.
    disconnect(model(), nullptr, this, nullptr);
}

CleverTableWidgetItem *CleverTableWidget::formulaItem(int row, int column) const
{
    return formulaCellOf(item(row, column));
}

QUndoStack *CleverTableWidget::undoStack() const
{
    return m_undo_stack;
}

QString CleverTableWidget::cellRawText(int row, int column) const
{
    return m_sheet->rawTextAt(row, column);
}

QString CleverTableWidget::cellText(int row, int column) const
{
    return m_sheet->valueAt(row, column).value_or(QString());
}

QList<QStringList> CleverTableWidget::rawCells() const
{
    QList<QStringList> cells;
    cells.reserve(rowCount());
    for (int r = 0; r < rowCount(); ++r) {
        QStringList row;
        row.reserve(columnCount());
        for (int c = 0; c < columnCount(); ++c)
            row.append(cellRawText(r, c));
        cells.append(row);
    }
    return cells;
}

bool CleverTableWidget::setCellText(int row, int column, const QString &text)
{
    if (row < 0 || column < 0)
        return false;
    const TableSize before = m_sheet->size();
    const qint64 rows = std::max<qint64>(before.rows, qint64(row) + 1);
    const qint64 columns = std::max<qint64>(before.columns, qint64(column) + 1);
    if (!fitsTable(rows, columns))
        return false;
    const TableSize after{int(rows), int(columns)};
    CellRecords cellsBefore;
    CellRecords cellsAfter;
    m_sheet->record(cellsBefore, row, column);
    CellKind kind = m_sheet->kindAt(row, column);
    if (kind == CellKind::Empty && !text.isEmpty())
        kind = CellKind::FormulaCell;
    cellsAfter.append(cellKey(row, column), kind, text);
    if (cellsBefore.at(0).kind == kind && cellsBefore.at(0).text == text && before == after)
        return true; // nothing changes: no step
    m_undo_stack->push(new CellsCommand(this, tr("Edit %1%2").arg(CellHeaderView::columnLabel(column)).arg(row + 1),
                                        before, after, std::move(cellsBefore), std::move(cellsAfter)));
    return true;
}

namespace {

QStringList withoutTrailingEmptyNames(QStringList names)
{
    while (!names.isEmpty() && names.last().isEmpty())
        names.removeLast();
    return names;
}

} // namespace

bool CleverTableWidget::setCells(const QList<QStringList> &rawTexts, const QStringList &columnNames)
{
    qint64 columns = 0;
    for (const QStringList &row : rawTexts)
        columns = std::max<qint64>(columns, row.size());
    if (!fitsTable(rawTexts.size(), columns))
        return false;
    // A load is one step even when it changes nothing, so that the user sees it in the history.
    m_undo_stack->push(new LoadCommand(this, tr("Load"), rawTexts, TableSize{int(rawTexts.size()), int(columns)},
                                       withoutTrailingEmptyNames(columnNames)));
    return true;
}

bool CleverTableWidget::setCells(const dataio::CellRows &rawTexts, const QStringList &columnNames)
{
    if (!fitsTable(rawTexts.size(), rawTexts.columnCount()))
        return false;
    m_undo_stack->push(new LoadCommand(this, tr("Load"), rawTexts,
                                       TableSize{int(rawTexts.size()), int(rawTexts.columnCount())},
                                       withoutTrailingEmptyNames(columnNames)));
    return true;
}

void CleverTableWidget::setColumnNames(const QStringList &names)
{
    const QStringList trimmed = withoutTrailingEmptyNames(names);
    if (trimmed == m_sheet->columnNames)
        return;
    auto command = std::make_unique<CellsCommand>(this, tr("Name columns"), m_sheet->size(), m_sheet->size(),
                                                  CellRecords(), CellRecords());
    command->setNamesAfter(trimmed);
    m_undo_stack->push(command.release());
}

QStringList CleverTableWidget::columnNames() const
{
    return m_sheet->columnNames;
}

QString CleverTableWidget::columnName(int column) const
{
    return m_sheet->columnNames.value(column);
}

bool CleverTableWidget::insertRows(int row, int count)
{
    if (row < 0 || count <= 0 || row > rowCount() || !fitsTable(qint64(rowCount()) + count, columnCount()))
        return false;
    m_undo_stack->push(new LinesCommand(this, count == 1 ? tr("Insert row") : tr("Insert %n rows", nullptr, count),
                                        Qt::Vertical, row, count, true));
    return true;
}

bool CleverTableWidget::removeRows(int row, int count)
{
    if (row < 0 || count <= 0 || qint64(row) + count > rowCount())
        return false;
    m_undo_stack->push(new LinesCommand(this, count == 1 ? tr("Remove row") : tr("Remove %n rows", nullptr, count),
                                        Qt::Vertical, row, count, false));
    return true;
}

bool CleverTableWidget::insertColumns(int column, int count)
{
    if (column < 0 || count <= 0 || column > columnCount() || !fitsTable(rowCount(), qint64(columnCount()) + count))
        return false;
    m_undo_stack->push(new LinesCommand(this,
                                        count == 1 ? tr("Insert column") : tr("Insert %n columns", nullptr, count),
                                        Qt::Horizontal, column, count, true));
    return true;
}

bool CleverTableWidget::removeColumns(int column, int count)
{
    if (column < 0 || count <= 0 || qint64(column) + count > columnCount())
        return false;
    m_undo_stack->push(new LinesCommand(this,
                                        count == 1 ? tr("Remove column") : tr("Remove %n columns", nullptr, count),
                                        Qt::Horizontal, column, count, false));
    return true;
}

void CleverTableWidget::recalculate()
{
    m_sheet->structureDirty = true;
    m_sheet->flush();
}

// --- Clipboard ---------------------------------------------------------------------------------

QMimeData *CleverTableWidget::selectionMimeData() const
{
    const QModelIndexList selected = selectedIndexes();
    if (selected.isEmpty())
        return nullptr;
    int top = rowCount(), left = columnCount(), bottom = -1, right = -1;
    for (const QModelIndex &index : selected) {
        top = std::min(top, index.row());
        bottom = std::max(bottom, index.row());
        left = std::min(left, index.column());
        right = std::max(right, index.column());
    }
    // The bounding block of the selection; cells inside it that are not selected copy as empty.
    QList<QStringList> block(bottom - top + 1, QStringList(right - left + 1));
    for (const QModelIndex &index : selected)
        block[index.row() - top][index.column() - left] = cellRawText(index.row(), index.column());
    const QString text = dataio::clipboardText(block);

    QString origin;
    appendDecimal(origin, top);
    origin += u'\t';
    appendDecimal(origin, left);
    origin += u'\n';

    auto data = std::make_unique<QMimeData>();
    data->setText(text);
    data->setData(cellsMimeType, (origin + text).toUtf8());
    return data.release();
}

void CleverTableWidget::copySelection() const
{
    if (QMimeData *data = selectionMimeData())
        QApplication::clipboard()->setMimeData(data); // the clipboard takes it
}

void CleverTableWidget::cutSelection()
{
    QMimeData *data = selectionMimeData();
    if (!data)
        return;
    QApplication::clipboard()->setMimeData(data);
    CellRecords before;
    CellRecords after;
    for (const QModelIndex &index : selectedIndexes()) {
        m_sheet->record(before, index.row(), index.column());
        after.append(cellKey(index.row(), index.column()), CellKind::Empty, {});
    }
    m_undo_stack->push(
        new CellsCommand(this, tr("Cut"), m_sheet->size(), m_sheet->size(), std::move(before), std::move(after)));
}

void CleverTableWidget::pasteMimeData(const QMimeData *data, int row, int column)
{
    if (!data || row < 0 || column < 0)
        return;

    // A block copied from a table of ours carries its origin; the formulas in it move by the
    // distance from there to here. Anything else is pasted as it is.
    std::optional<std::pair<int, int>> origin;
    QString text;
    if (data->hasFormat(cellsMimeType)) {
        const QString payload = QString::fromUtf8(data->data(cellsMimeType));
        const qsizetype lineEnd = payload.indexOf(u'\n');
        const QStringView header = QStringView(payload).left(lineEnd);
        const qsizetype tab = header.indexOf(u'\t');
        if (lineEnd >= 0 && tab >= 0) {
            const std::optional<int> originRow = readDecimal(header.left(tab));
            const std::optional<int> originColumn = readDecimal(header.mid(tab + 1));
            if (originRow && originColumn) {
                origin = std::pair(*originRow, *originColumn);
                text = payload.mid(lineEnd + 1);
            }
        }
    }
    if (!origin) {
        if (!data->hasText())
            return;
        text = data->text();
    }

    // The clipboard's text is read by the same codec as data files, with the clipboard's rules.
    const dataio::Expected<QList<QStringList>> read = dataio::clipboardRows(text);
    if (!read || read->isEmpty())
        return;
    const QList<QStringList> &block = *read;
    int blockColumns = 0;
    for (const QStringList &line : block)
        blockColumns = std::max(blockColumns, int(line.size()));

    const qint64 lastRow = qint64(row) + block.size();
    const qint64 lastColumn = qint64(column) + blockColumns;
    const TableSize before = m_sheet->size();
    const qint64 rows = std::max<qint64>(before.rows, lastRow);
    const qint64 columns = std::max<qint64>(before.columns, lastColumn);
    if (!fitsTable(rows, columns))
        return;
    const int rowOffset = origin ? row - origin->first : 0;
    const int columnOffset = origin ? column - origin->second : 0;

    CellRecords cellsBefore;
    CellRecords cellsAfter;
    for (int r = 0; r < block.size(); ++r) {
        for (int c = 0; c < block[r].size(); ++c) {
            const int targetRow = row + r;
            const int targetColumn = column + c;
            QString cellText = block[r][c];
            if (origin && (rowOffset != 0 || columnOffset != 0) && quenth::is_formula_text(cellText)) {
                // The offset is computed from the references the formula's own parse lists.
                const CleverTableWidgetItem probe(cellText);
                cellText = probe.formulaOffset(rowOffset, columnOffset).value_or(cellText);
            }
            const CellKind kindBefore = m_sheet->kindAt(targetRow, targetColumn);
            CellKind kind = CellKind::Empty;
            if (!cellText.isEmpty())
                kind = kindBefore == CellKind::PlainItem ? CellKind::PlainItem : CellKind::FormulaCell;
            if (kind == kindBefore && m_sheet->rawTextAt(targetRow, targetColumn) == cellText)
                continue;
            m_sheet->record(cellsBefore, targetRow, targetColumn);
            cellsAfter.append(cellKey(targetRow, targetColumn), kind, cellText);
        }
    }
    const TableSize after{int(rows), int(columns)};
    if (cellsAfter.isEmpty() && before == after)
        return;
    m_undo_stack->push(
        new CellsCommand(this, tr("Paste"), before, after, std::move(cellsBefore), std::move(cellsAfter)));
}

void CleverTableWidget::paste()
{
    const QModelIndex current = currentIndex();
    pasteMimeData(QApplication::clipboard()->mimeData(), current.isValid() ? current.row() : 0,
                  current.isValid() ? current.column() : 0);
}

void CleverTableWidget::clearSelectedCells()
{
    CellRecords before;
    CellRecords after;
    for (const QModelIndex &index : selectedIndexes()) {
        if (!item(index.row(), index.column()))
            continue;
        m_sheet->record(before, index.row(), index.column());
        after.append(cellKey(index.row(), index.column()), CellKind::Empty, {});
    }
    if (after.isEmpty())
        return;
    m_undo_stack->push(
        new CellsCommand(this, tr("Clear"), m_sheet->size(), m_sheet->size(), std::move(before), std::move(after)));
}

// --- Keys, menu and growth ---------------------------------------------------------------------

void CleverTableWidget::keyPressEvent(QKeyEvent *event)
{
    if (event == QKeySequence::Copy) {
        copySelection();
    } else if (event == QKeySequence::Cut) {
        cutSelection();
    } else if (event == QKeySequence::Paste) {
        paste();
    } else if (event == QKeySequence::Undo) {
        m_undo_stack->undo();
    } else if (event == QKeySequence::Redo || (event->key() == Qt::Key_Y && event->modifiers() == Qt::ControlModifier)
               || (event->key() == Qt::Key_Z && event->modifiers() == (Qt::ControlModifier | Qt::ShiftModifier))) {
        m_undo_stack->redo();
    } else if (event == QKeySequence::Delete
               || (event->key() == Qt::Key_Delete && event->modifiers() == Qt::NoModifier)) {
        clearSelectedCells();
    } else if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)
               && (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier && state() != EditingState) {
        // Enter moves on to the next row, as in a spreadsheet.
        moveCurrentDown();
    } else {
        QTableWidget::keyPressEvent(event);
        return;
    }
    event->accept();
}

void CleverTableWidget::moveCurrentDown()
{
    const QModelIndex next = moveCursor(MoveDown, Qt::NoModifier);
    if (next.isValid() && selectionModel())
        selectionModel()->setCurrentIndex(next, QItemSelectionModel::ClearAndSelect);
}

bool CleverTableWidget::growToward(CursorAction cursorAction)
{
    const QModelIndex current = currentIndex();
    if (!current.isValid())
        return false;
    const bool down = cursorAction == MoveDown && current.row() == rowCount() - 1;
    const bool right = (cursorAction == MoveRight || cursorAction == MoveNext) && current.column() == columnCount() - 1;
    if (!down && !right)
        return false;
    const TableSize before = m_sheet->size();
    const TableSize after{before.rows + (down ? 1 : 0), before.columns + (right ? 1 : 0)};
    if (!fitsTable(after.rows, after.columns))
        return false;
    auto command = std::make_unique<CellsCommand>(this, down ? tr("Add row") : tr("Add column"), before, after,
                                                  CellRecords(), CellRecords());
    command->markAsGrowth();
    m_undo_stack->push(command.release());
    return true;
}

QModelIndex CleverTableWidget::moveCursor(CursorAction cursorAction, Qt::KeyboardModifiers modifiers)
{
    if ((modifiers & ~Qt::KeypadModifier) == Qt::NoModifier)
        growToward(cursorAction);
    return QTableWidget::moveCursor(cursorAction, modifiers);
}

void CleverTableWidget::closeEditor(QWidget *editor, QAbstractItemDelegate::EndEditHint hint)
{
    // Enter in the cell editor commits (the delegate's SubmitModelCache) and, as in a
    // spreadsheet, moves on to the next row.
    QTableWidget::closeEditor(editor, hint);
    if (hint == QAbstractItemDelegate::SubmitModelCache)
        moveCurrentDown();
}

void CleverTableWidget::insertSelectedLines(Qt::Orientation orientation)
{
    const QModelIndex current = currentIndex();
    const QModelIndexList selected = selectedIndexes();
    const bool vertical = orientation == Qt::Vertical;
    int first = std::numeric_limits<int>::max();
    int last = -1;
    for (const QModelIndex &index : selected) {
        first = std::min(first, vertical ? index.row() : index.column());
        last = std::max(last, vertical ? index.row() : index.column());
    }
    if (last < 0) {
        if (!current.isValid()) {
            // An empty table, or nothing chosen: at the end.
            first = vertical ? rowCount() : columnCount();
            last = first;
        } else {
            first = last = vertical ? current.row() : current.column();
        }
    }
    if (vertical)
        insertRows(first, last - first + 1);
    else
        insertColumns(first, last - first + 1);
}

void CleverTableWidget::removeSelectedLines(Qt::Orientation orientation)
{
    const bool vertical = orientation == Qt::Vertical;
    QList<int> lines;
    for (const QModelIndex &index : selectedIndexes())
        lines.append(vertical ? index.row() : index.column());
    if (lines.isEmpty() && currentIndex().isValid())
        lines.append(vertical ? currentIndex().row() : currentIndex().column());
    if (lines.isEmpty())
        return;
    std::sort(lines.begin(), lines.end());
    lines.erase(std::unique(lines.begin(), lines.end()), lines.end());
    // Runs of adjacent lines, removed from the bottom up as one step.
    m_undo_stack->beginMacro(vertical ? tr("Remove rows") : tr("Remove columns"));
    for (qsizetype end = lines.size(); end > 0;) {
        qsizetype begin = end - 1;
        while (begin > 0 && lines[begin - 1] == lines[begin] - 1)
            --begin;
        if (vertical)
            removeRows(lines[begin], int(end - begin));
        else
            removeColumns(lines[begin], int(end - begin));
        end = begin;
    }
    m_undo_stack->endMacro();
}

void CleverTableWidget::contextMenuEvent(QContextMenuEvent *event)
{
    QMenu menu(this);
    const auto add = [&menu](const QString &text, const QKeySequence &key, bool enabled, auto slot) {
        QAction *action = menu.addAction(text);
        action->setShortcut(key);
        action->setEnabled(enabled);
        QObject::connect(action, &QAction::triggered, slot);
    };
    const bool hasSelection = !selectedIndexes().isEmpty();
    add(tr("Cut"), QKeySequence::Cut, hasSelection, [this] { cutSelection(); });
    add(tr("Copy"), QKeySequence::Copy, hasSelection, [this] { copySelection(); });
    add(tr("Paste"), QKeySequence::Paste, true, [this] { paste(); });
    add(tr("Clear"), QKeySequence::Delete, hasSelection, [this] { clearSelectedCells(); });
    menu.addSeparator();
    const QModelIndex current = currentIndex();
    menu.addAction(m_insert_rows);
    add(tr("Insert rows below"), QKeySequence(), true, [this, current] {
        const QModelIndexList selected = selectedIndexes();
        int last = current.isValid() ? current.row() : rowCount() - 1;
        for (const QModelIndex &index : selected)
            last = std::max(last, index.row());
        insertRows(last + 1, 1);
    });
    menu.addAction(m_remove_rows);
    menu.addSeparator();
    menu.addAction(m_insert_columns);
    add(tr("Insert columns right"), QKeySequence(), true, [this, current] {
        const QModelIndexList selected = selectedIndexes();
        int last = current.isValid() ? current.column() : columnCount() - 1;
        for (const QModelIndex &index : selected)
            last = std::max(last, index.column());
        insertColumns(last + 1, 1);
    });
    menu.addAction(m_remove_columns);
    m_remove_rows->setEnabled(rowCount() > 0);
    m_remove_columns->setEnabled(columnCount() > 0);
    menu.exec(event->globalPos());
    m_remove_rows->setEnabled(true);
    m_remove_columns->setEnabled(true);
    event->accept();
}
