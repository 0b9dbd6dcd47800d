#include "tablesheet_p.h"

#include <smartgrid/cellheaderview.h>

#include <dataio/delimitedtext.h>
#include <quenth/formulatext.h>
#include <quenth/quenth.h>

#include <QMetaMethod>
#include <QSignalBlocker>
#include <QThread>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentMap>

#include <algorithm>
#include <numeric>
#include <atomic>
#include <memory>
#include <optional>
#include <stdexcept>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace {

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

} // namespace

void releaseFreeMemory(qsizetype cells)
{
#if defined(__GLIBC__)
    constexpr qsizetype worthIt = 65536;
    static std::atomic<bool> walking{false};
    if (cells < worthIt || walking.exchange(true))
        return;
    QThreadPool::globalInstance()->start([] {
        malloc_trim(0);
        walking = false;
    });
#else
    Q_UNUSED(cells);
#endif
}

void RowsSource::visit(qsizetype begin, qsizetype end, const CellVisitor &fn) const
{
    for (qsizetype r = begin; r < end; ++r) {
        const QStringList &line = rows[r];
        for (qsizetype c = 0; c < line.size(); ++c) {
            // A load makes formula cells of formulas and lean cells of other texts, and leaves
            // empty texts empty.
            if (!line[c].isEmpty())
                fn(cellKey(int(r), int(c)), tableCellKind(line[c]), line[c]);
        }
    }
}

void CellRowsSource::visit(qsizetype begin, qsizetype end, const CellVisitor &fn) const
{
    for (qsizetype r = begin; r < end; ++r) {
        for (qsizetype c = 0; c < rows.rowLength(r); ++c) {
            const QStringView text = rows.cell(r, c);
            if (!text.isEmpty())
                fn(cellKey(int(r), int(c)), tableCellKind(text), text.toString());
        }
    }
}

void ShiftedSource::visit(qsizetype begin, qsizetype end, const CellVisitor &fn) const
{
    source.visit(begin, end, [&](CellKey key, CellKind kind, QString text) {
        fn(cellKey(keyRow(key), keyColumn(key) + columns), kind, std::move(text));
    });
}

void RecordsSource::visit(qsizetype begin, qsizetype end, const CellVisitor &fn) const
{
    for (qsizetype i = begin; i < end; ++i) {
        const CellRecords::Record record = records.at(i);
        fn(record.key, record.kind, record.text.toString());
    }
}

CellValue CleverTableWidget::Sheet::evaluate(CellKey key)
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

CellValue CleverTableWidget::Sheet::showCycle(CellKey key)
{
    CleverTableWidgetItem *cell = formulaCellOf(table.item(keyRow(key), keyColumn(key)));
    if (!cell || !cell->is_formula)
        return value(key);
    cell->result = QString(circularReferenceText);
    cell->value.reset();
    cell->setDisplayText(*cell->result);
    return cell->text();
}

CellValue CleverTableWidget::Sheet::valueAt(int row, int column) const
{
    const QTableWidgetItem *item = table.item(row, column);
    if (!item)
        return std::nullopt;
    return valueText(*item);
}

CleverTableWidget::Sheet::Precedents CleverTableWidget::Sheet::precedentsOf(const CleverTableWidgetItem &cell) const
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

bool CleverTableWidget::Sheet::updateNode(CellKey key, bool evaluatedHere)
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

void CleverTableWidget::Sheet::rebuildGraph()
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

std::vector<CellKey> CleverTableWidget::Sheet::run(const smartgrid::SheetGraph::Changes &changes)
{
    // Each setText notifies the model twice; with many cells those notifications cost more
    // than the evaluation. They are held back and the view is updated once afterwards. With
    // sorting on, a change may move rows and the model must be heard.
    const QSignalBlocker blocker(table.isSortingEnabled() ? nullptr : table.model());
    const ScopedCount<int> evaluating(recalculating);
    return graph.recalculate(changes, *this);
}

void CleverTableWidget::Sheet::flush()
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

namespace {

// Cells in row order put in column order, each column's in row order: one pass that counts the
// cells of each column and one that places them, instead of sorting a block of millions of
// written cells.
std::vector<CellKey> byColumnOfRowOrder(const std::vector<CellKey> &cells, int columns)
{
    std::vector<std::size_t> starts(std::size_t(columns) + 1, 0);
    for (const CellKey key : cells)
        ++starts[std::size_t(keyColumn(key)) + 1];
    std::partial_sum(starts.begin(), starts.end(), starts.begin());
    std::vector<CellKey> sorted(cells.size());
    for (const CellKey key : cells)
        sorted[starts[std::size_t(keyColumn(key))]++] = key;
    return sorted;
}

} // namespace

void CleverTableWidget::Sheet::report(std::vector<CellKey> cells, std::vector<CellKey> more)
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
    if (!std::is_sorted(cells.begin(), cells.end(), byColumn)) {
        if (std::is_sorted(cells.begin(), cells.end()))
            cells = byColumnOfRowOrder(cells, table.columnCount());
        else
            std::sort(cells.begin(), cells.end(), byColumn);
    }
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

void CleverTableWidget::Sheet::reportTable(const std::vector<CellKey> &written)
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

bool CleverTableWidget::Sheet::hear(int row, int column)
{
    pending.push_back(cellKey(row, column));
    QTableWidgetItem *item = table.item(row, column);
    if (isLeanCell(item)) {
        takeLeanCellWrite(row, column, *item);
        return true;
    }
    CleverTableWidgetItem *cell = formulaCellOf(item);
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

void CleverTableWidget::Sheet::takeLeanCellWrite(int row, int column, QTableWidgetItem &lean)
{
    const QVariant shown = lean.data(Qt::DisplayRole);
    if (shown.typeId() == QMetaType::QString
        && !quenth::is_formula_text(*static_cast<const QString *>(shown.constData())))
        return; // a text as the lean cell keeps it
    const QString text = displayValueText(shown);
    const ScopedCount<int> batch(batchDepth);
    if (!quenth::is_formula_text(text)) {
        lean.setText(text);
        return;
    }
    // The host's item may still be in its hands (QTableWidgetItem::setText on it is under way):
    // it leaves the table now and is deleted once control is back in the event loop.
    auto *cell = new CleverTableWidgetItem;
    retire(replaceItem(row, column, lean, cell));
    try {
        cell->setText(text);
    } catch (const std::exception &) {
        // Only a host's invalid number format can fail, and a new cell has none.
    }
}

std::unique_ptr<QTableWidgetItem> CleverTableWidget::Sheet::replaceItem(int row, int column, QTableWidgetItem &current,
                                                                        QTableWidgetItem *fresh)
{
    fresh->QTableWidgetItem::operator=(current);
    // Until the caller gives it its text, the new item shows the empty text it holds.
    fresh->QTableWidgetItem::setData(Qt::DisplayRole, QString());
    std::unique_ptr<QTableWidgetItem> old(table.takeItem(row, column));
    table.setItem(row, column, fresh);
    return old;
}

void CleverTableWidget::Sheet::retire(std::unique_ptr<QTableWidgetItem> item)
{
    if (!item)
        return;
    retired.push_back(std::move(item));
    if (retired.size() == 1)
        QMetaObject::invokeMethod(
            &table, [this] { retired.clear(); }, Qt::QueuedConnection);
}

void CleverTableWidget::Sheet::resize(TableSize size)
{
    if (size.columns != table.columnCount() && std::min(table.rowCount(), size.rows) > tallTableRows) {
        if (size.rows < table.rowCount())
            table.setRowCount(size.rows);
        reshapeColumns(size.columns, [&size](int column) { return column < size.columns ? column : -1; });
        table.setRowCount(size.rows);
        return;
    }
    // A short table changes its width before it grows taller: QTableWidget moves its item array
    // once per row when the column count changes, which on the rows just added (a narrower file
    // of 10^6 rows loaded after a wide example) never ends.
    if (size.rows > table.rowCount()) {
        table.setColumnCount(size.columns);
        table.setRowCount(size.rows);
    } else {
        table.setRowCount(size.rows);
        table.setColumnCount(size.columns);
    }
}

void CleverTableWidget::Sheet::reshapeColumns(int columns, const std::function<int(int)> &newColumnOf)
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

void CleverTableWidget::Sheet::insertColumnsAt(int first, int count)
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

void CleverTableWidget::Sheet::removeColumnsAt(int first, int count)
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

CellRecords::Kind CleverTableWidget::Sheet::kindAt(int row, int column) const
{
    return kindOf(table.item(row, column));
}

QString CleverTableWidget::Sheet::rawTextAt(int row, int column) const
{
    const QTableWidgetItem *item = table.item(row, column);
    if (!item)
        return QString();
    if (const CleverTableWidgetItem *cell = formulaCellOf(item))
        return cell->rawText();
    return item->text();
}

void CleverTableWidget::Sheet::record(CellRecords &records, int row, int column) const
{
    const QTableWidgetItem *item = table.item(row, column);
    if (!item) {
        records.append(cellKey(row, column), CellKind::Empty, {});
        return;
    }
    appendRecord(records, cellKey(row, column), *item);
}

CellRecords CleverTableWidget::Sheet::snapshot() const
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
            appendRecord(records, key, *item);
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

void CleverTableWidget::Sheet::applyCell(int row, int column, CellKind kind, const QString &text)
{
    QTableWidgetItem *current = table.item(row, column);
    const CellKind now = kindOf(current);
    if (kind == CellKind::LeanCell && quenth::is_formula_text(text))
        kind = CellKind::FormulaCell; // a lean cell never holds a formula
    switch (kind) {
    case CellKind::Empty:
        if (current)
            delete table.takeItem(row, column);
        return;
    case CellKind::PlainItem:
        if (now == CellKind::PlainItem)
            current->setText(text);
        else
            table.setItem(row, column, new QTableWidgetItem(text));
        return;
    case CellKind::LeanCell:
        if (now == CellKind::LeanCell) {
            current->setText(text);
        } else if (now == CellKind::FormulaCell) {
            // Back from a formula cell (an undo): the cell keeps its colours, tooltip and flags.
            auto *lean = new LeanCell;
            const std::unique_ptr<QTableWidgetItem> old = replaceItem(row, column, *current, lean);
            lean->setText(text);
        } else {
            table.setItem(row, column, new LeanCell(text));
        }
        return;
    case CellKind::FormulaCell: {
        CleverTableWidgetItem *cell = formulaCellOf(current);
        if (!cell) {
            if (now != CellKind::LeanCell && !quenth::is_formula_text(text)) {
                table.setItem(row, column, new CleverTableWidgetItem(text));
                return;
            }
            cell = new CleverTableWidgetItem;
            if (now == CellKind::LeanCell)
                replaceItem(row, column, *current, cell); // the lean cell goes at once
            else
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
}

void CleverTableWidget::Sheet::writeCells(TableSize size, const CellSource &source, bool replaceAll,
                                          bool intoEmptyCells)
{
    flush();
    std::vector<CellKey> written;
    std::vector<CellKey> recalculated;
    {
        const ScopedCount<int> batch(batchDepth);
        if (!writeAndRecalculate(size, source, replaceAll, intoEmptyCells, written, recalculated))
            return;
    }
    if (replaceAll)
        reportTable(written);
    else
        report(std::move(written), std::move(recalculated));
    flush();
}

bool CleverTableWidget::Sheet::writeAndRecalculate(TableSize size, const CellSource &source, bool replaceAll,
                                                   bool intoEmptyCells, std::vector<CellKey> &written,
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
        // Items made ahead may only go where no item stands (one would be replaced unseen).
        if ((replaceAll || intoEmptyCells) && !sorted && (source.size() > parallelUnits || source.madeItems())) {
            placeInParallel(source, size, formulas, keepWritten ? &written : nullptr);
        } else {
            source.visit(0, source.size(), [&](CellKey key, CellKind kind, QString text) {
                const int r = keyRow(key);
                const int c = keyColumn(key);
                if (r >= size.rows || c >= size.columns)
                    return;
                if (keepWritten)
                    written.push_back(key);
                if ((kind == CellKind::FormulaCell || kind == CellKind::LeanCell) && quenth::is_formula_text(text))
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
    } else if (intoEmptyCells) {
        // The cells held no formula before: only the new formulas are new nodes.
        for (const CellKey key : order) {
            if (updateNode(key, true))
                rewired.push_back(key);
        }
        changed.insert(changed.end(), written.begin(), written.end());
    } else {
        for (const CellKey key : written) {
            if (updateNode(key, true))
                rewired.push_back(key);
        }
        changed.insert(changed.end(), written.begin(), written.end());
    }
    if (!std::is_sorted(changed.begin(), changed.end()))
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

void CleverTableWidget::Sheet::writeRecords(const CellRecords &records, TableSize size, bool replaceAll,
                                            bool intoEmptyCells)
{
    writeCells(size, RecordsSource{records}, replaceAll, intoEmptyCells);
}

bool CleverTableWidget::Sheet::listensToCells() const
{
    return table.isSignalConnected(QMetaMethod::fromSignal(&QTableWidget::itemChanged))
        || table.isSignalConnected(QMetaMethod::fromSignal(&QTableWidget::cellChanged));
}

void CleverTableWidget::Sheet::empty(TableSize size)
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

std::vector<ItemChunk> makeItems(const CellSource &source, TableSize size)
{
    const qsizetype units = source.size();
    const qsizetype count =
        std::clamp<qsizetype>(units / parallelUnits, 1, 4 * std::max(1, QThread::idealThreadCount()));
    std::vector<ItemChunk> chunks(static_cast<std::size_t>(count));
    for (qsizetype i = 0; i < count; ++i) {
        chunks[std::size_t(i)].begin = units * i / count;
        chunks[std::size_t(i)].end = units * (i + 1) / count;
    }
    QtConcurrent::blockingMap(chunks, [&source, size](ItemChunk &chunk) {
        try {
            source.visit(chunk.begin, chunk.end, [&](CellKey key, CellKind kind, QString text) {
                if (keyRow(key) >= size.rows || keyColumn(key) >= size.columns || kind == CellKind::Empty)
                    return;
                if ((kind == CellKind::FormulaCell || kind == CellKind::LeanCell) && quenth::is_formula_text(text)) {
                    chunk.formulas.emplace_back(key, std::move(text));
                    return;
                }
                std::unique_ptr<QTableWidgetItem> item;
                if (kind == CellKind::LeanCell)
                    item = std::make_unique<LeanCell>(text);
                else if (kind == CellKind::FormulaCell)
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
    if (std::any_of(chunks.begin(), chunks.end(), [](const ItemChunk &chunk) { return chunk.failed; }))
        throw std::bad_alloc(); // the chunks delete what they made
    return chunks;
}

void PreparedSource::visit(qsizetype begin, qsizetype end, const CellVisitor &fn) const
{
    for (const ItemChunk &chunk : chunks) {
        if (chunk.end <= begin || chunk.begin >= end)
            continue;
        const auto inRange = [&](CellKey key) { return keyRow(key) >= begin && keyRow(key) < end; };
        for (const auto &[key, item] : chunk.items) {
            if (item && inRange(key)) {
                const auto *cell = formulaCellOf(item);
                fn(key, kindOf(item), cell ? cell->rawText() : item->text());
            }
        }
        for (const auto &[key, text] : chunk.formulas) {
            if (inRange(key))
                fn(key, CellKind::FormulaCell, text);
        }
    }
}

void CleverTableWidget::Sheet::placeInParallel(const CellSource &source, TableSize size,
                                               std::vector<std::pair<CellKey, QString>> &formulas,
                                               std::vector<CellKey> *written)
{
    std::vector<ItemChunk> chunks;
    if (std::vector<ItemChunk> *made = source.madeItems())
        chunks = std::exchange(*made, {});
    else
        chunks = makeItems(source, size);
    for (ItemChunk &chunk : chunks) {
        for (auto &[key, item] : chunk.items) {
            table.setItem(keyRow(key), keyColumn(key), std::exchange(item, nullptr)); // the table's now
            if (written)
                written->push_back(key);
        }
        for (auto &formula : chunk.formulas) {
            if (written)
                written->push_back(formula.first);
            formulas.push_back(std::move(formula));
        }
        chunk = ItemChunk();
    }
}

void CleverTableWidget::Sheet::setNames(const QStringList &names)
{
    columnNames = names;
    if (auto *header = qobject_cast<CellHeaderView *>(table.horizontalHeader()))
        header->setColumnNames(names);
}
