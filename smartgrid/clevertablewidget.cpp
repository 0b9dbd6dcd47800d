#include <smartgrid/clevertablewidget.h>

#include <smartgrid/cellheaderview.h>

#include "formulacelldelegate.h"

#include <quenth/quenth.h>
#include <tamsel/smartcell/clevertablewidgetitem.h>

#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QMetaMethod>
#include <QMimeData>
#include <QSignalBlocker>
#include <QUndoCommand>
#include <QUndoStack>

#include <algorithm>
#include <charconv>
#include <memory>
#include <optional>
#include <stdexcept>
#include <vector>

const QLatin1String CleverTableWidget::cellsMimeType("application/x-tamsel-cells");
const QLatin1String CleverTableWidget::circularReferenceText("#ERR: circular reference");

namespace {

// Cells the table makes itself: the clone of the item prototype. QTableWidget's model writes
// into an item with setData, the path a drop and a host's model()->setData take; such a write of
// the display or edit text goes through setText here, so the text is stored as the raw text and
// a formula is evaluated. CleverTableWidgetItem's own role writes call QTableWidgetItem::setData
// directly and so never come back through this override.
class TableMadeCell final : public CleverTableWidgetItem {
public:
    void setData(int role, const QVariant &value) override
    {
        if (role == Qt::DisplayRole || role == Qt::EditRole)
            setText(value.toString());
        else
            QTableWidgetItem::setData(role, value);
    }
    QTableWidgetItem *clone() const override { return new TableMadeCell; }
};

// The item prototype: QTableWidget clones it for every cell it creates on its own.
class FormulaCellPrototype final : public CleverTableWidgetItem {
public:
    QTableWidgetItem *clone() const override { return new TableMadeCell; }
};

// A formula is a text whose first character after leading white space is "=".
bool isFormulaText(QStringView text)
{
    for (const QChar c : text) {
        if (!c.isSpace())
            return c == u'=';
    }
    return false;
}

// Whether the expression of a formula text parses. A formula whose parse failed keeps the `args`
// of the formula it had before, which name cells the new text does not depend on.
bool formulaParses(const QString &text)
{
    QStringView expression = QStringView(text).trimmed();
    expression = expression.mid(1);
    return bool(quenth::parse_expression(expression, false));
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

// Tab-separated text as spreadsheets exchange it: a field holding a tab, a line break or a
// leading double quote is written in double quotes, with inner quotes doubled.
QString quotedField(const QString &text)
{
    const bool needsQuotes =
        text.contains(u'\t') || text.contains(u'\n') || text.contains(u'\r') || text.startsWith(u'"');
    if (!needsQuotes)
        return text;
    QString out = QStringLiteral("\"");
    for (const QChar c : text) {
        if (c == u'"')
            out += u'"';
        out += c;
    }
    out += u'"';
    return out;
}

// Reads a tab-separated block: rows end at LF, CRLF or CR, a line break at the very end ends the
// last row and starts none. A field that begins with a double quote and has a closing one is
// unquoted; one without a closing quote is taken as it stands.
QList<QStringList> parseBlock(QStringView text)
{
    QList<QStringList> rows;
    QStringList row;
    QString field;
    const qsizetype n = text.size();
    qsizetype i = 0;
    bool atFieldStart = true;
    bool rowOpen = false;
    while (i < n) {
        const QChar c = text[i];
        rowOpen = true;
        if (atFieldStart && c == u'"') {
            QString unquoted;
            qsizetype j = i + 1;
            bool closed = false;
            while (j < n) {
                if (text[j] == u'"') {
                    if (j + 1 < n && text[j + 1] == u'"') {
                        unquoted += u'"';
                        j += 2;
                        continue;
                    }
                    closed = true;
                    break;
                }
                unquoted += text[j];
                ++j;
            }
            atFieldStart = false;
            if (closed) {
                field = unquoted;
                i = j + 1;
                continue;
            }
        }
        atFieldStart = false;
        if (c == u'\t') {
            row.append(field);
            field.clear();
            atFieldStart = true;
            ++i;
        } else if (c == u'\n' || c == u'\r') {
            row.append(field);
            field.clear();
            rows.append(row);
            row.clear();
            atFieldStart = true;
            rowOpen = false;
            i += (c == u'\r' && i + 1 < n && text[i + 1] == u'\n') ? 2 : 1;
        } else {
            field += c;
            ++i;
        }
    }
    if (rowOpen) {
        row.append(field);
        rows.append(row);
    }
    return rows;
}

} // namespace

// Collects the cell changes of one operation and recalculates once, when the outermost batch
// ends.
class RecalcBatch {
public:
    explicit RecalcBatch(CleverTableWidget *table) : m_table(table) { m_table->beginBatch(); }
    ~RecalcBatch() { m_table->endBatch(); }
    RecalcBatch(const RecalcBatch &) = delete;
    RecalcBatch &operator=(const RecalcBatch &) = delete;

private:
    CleverTableWidget *m_table;
};

// One user action on cells: the states before and after of every cell it writes, and the table's
// size before and after.
class CellsCommand final : public QUndoCommand {
public:
    CellsCommand(CleverTableWidget *table, const QString &text, int rowsBefore, int columnsBefore, int rowsAfter,
                 int columnsAfter, QList<CleverTableWidget::CellWrite> writes)
        : QUndoCommand(text), m_table(table), m_rowsBefore(rowsBefore), m_columnsBefore(columnsBefore),
          m_rowsAfter(rowsAfter), m_columnsAfter(columnsAfter), m_writes(std::move(writes))
    {}

    void redo() override { m_table->applyCells(m_rowsAfter, m_columnsAfter, m_writes, true); }
    void undo() override { m_table->applyCells(m_rowsBefore, m_columnsBefore, m_writes, false); }

private:
    CleverTableWidget *m_table;
    int m_rowsBefore;
    int m_columnsBefore;
    int m_rowsAfter;
    int m_columnsAfter;
    QList<CleverTableWidget::CellWrite> m_writes;
};

CleverTableWidget::CleverTableWidget(QWidget *parent) : QTableWidget(parent), m_undoStack(new QUndoStack(this))
{
    setItemPrototype(new FormulaCellPrototype); // owned by the table
    setItemDelegate(new FormulaCellDelegate(this));
    setHorizontalHeader(new CellHeaderView(Qt::Horizontal, this));

    QAbstractItemModel *itemModel = model();
    connect(itemModel, &QAbstractItemModel::dataChanged, this, &CleverTableWidget::onDataChanged);
    connect(itemModel, &QAbstractItemModel::rowsInserted, this,
            [this](const QModelIndex &, int first, int last) { onLinesInserted(Qt::Vertical, first, last); });
    connect(itemModel, &QAbstractItemModel::columnsInserted, this,
            [this](const QModelIndex &, int first, int last) { onLinesInserted(Qt::Horizontal, first, last); });
    connect(itemModel, &QAbstractItemModel::rowsRemoved, this,
            [this](const QModelIndex &, int first, int) { onLinesRemoved(Qt::Vertical, first); });
    connect(itemModel, &QAbstractItemModel::columnsRemoved, this,
            [this](const QModelIndex &, int first, int) { onLinesRemoved(Qt::Horizontal, first); });
    connect(itemModel, &QAbstractItemModel::rowsMoved, this, &CleverTableWidget::onStructureChanged);
    connect(itemModel, &QAbstractItemModel::columnsMoved, this, &CleverTableWidget::onStructureChanged);
    connect(itemModel, &QAbstractItemModel::layoutChanged, this, &CleverTableWidget::onStructureChanged);
    connect(itemModel, &QAbstractItemModel::modelReset, this, &CleverTableWidget::onStructureChanged);
}

CleverTableWidget::~CleverTableWidget()
{
    // The items die with the model after this destructor; nothing must be recalculated then.
    disconnect(model(), nullptr, this, nullptr);
}

CleverTableWidgetItem *CleverTableWidget::formulaItem(int row, int column) const
{
    return dynamic_cast<CleverTableWidgetItem *>(item(row, column));
}

QUndoStack *CleverTableWidget::undoStack() const
{
    return m_undoStack;
}

// --- Cell states and undoable writes ---------------------------------------------------------

CleverTableWidget::Key CleverTableWidget::keyOf(int row, int column)
{
    return (Key(quint32(row)) << 32) | quint32(column);
}

int CleverTableWidget::rowOf(Key key)
{
    return int(quint32(key >> 32));
}

int CleverTableWidget::columnOf(Key key)
{
    return int(quint32(key));
}

CleverTableWidget::CellState CleverTableWidget::cellState(int row, int column) const
{
    const QTableWidgetItem *cell = item(row, column);
    if (!cell)
        return {};
    if (const auto *clever = dynamic_cast<const CleverTableWidgetItem *>(cell))
        return {CellKind::Formula, clever->rawText()};
    return {CellKind::Plain, cell->text()};
}

QString CleverTableWidget::cellRawText(int row, int column) const
{
    return cellState(row, column).text;
}

void CleverTableWidget::applyState(int row, int column, const CellState &state)
{
    QTableWidgetItem *current = item(row, column);
    auto *clever = dynamic_cast<CleverTableWidgetItem *>(current);
    switch (state.kind) {
    case CellKind::Empty:
        if (current)
            delete takeItem(row, column);
        return;
    case CellKind::Plain:
        if (current && !clever) {
            current->setText(state.text);
        } else {
            auto plain = std::make_unique<QTableWidgetItem>(state.text);
            setItem(row, column, plain.release());
        }
        return;
    case CellKind::Formula:
        if (!clever) {
            // Placed before it gets its text: a formula is evaluated at once and needs the table
            // to look up the cells it refers to.
            std::unique_ptr<QTableWidgetItem> created(itemPrototype()->clone());
            clever = static_cast<CleverTableWidgetItem *>(created.get());
            setItem(row, column, created.release());
        }
        clever->setText(state.text);
        return;
    }
}

void CleverTableWidget::applyCells(int rows, int columns, const QList<CellWrite> &writes, bool forward)
{
    RecalcBatch batch(this);
    // Room for every written cell first, the final size last: growing adds the cells' rows and
    // columns, shrinking drops them only after the cells are written.
    setRowCount(std::max(rowCount(), rows));
    setColumnCount(std::max(columnCount(), columns));
    for (const CellWrite &write : writes) {
        if (write.row < rows && write.column < columns)
            applyState(write.row, write.column, forward ? write.after : write.before);
    }
    setRowCount(rows);
    setColumnCount(columns);
}

void CleverTableWidget::pushWrites(const QString &actionText, int rows, int columns, QList<CellWrite> writes)
{
    writes.erase(std::remove_if(writes.begin(), writes.end(), [](const CellWrite &w) { return w.before == w.after; }),
                 writes.end());
    if (writes.isEmpty() && rows == rowCount() && columns == columnCount())
        return;
    m_undoStack->push(new CellsCommand(this, actionText, rowCount(), columnCount(), rows, columns, std::move(writes)));
}

void CleverTableWidget::setCellText(int row, int column, const QString &text)
{
    if (row < 0 || column < 0)
        return;
    const CellState before = cellState(row, column);
    CellState after;
    if (before.kind == CellKind::Empty)
        after = text.isEmpty() ? CellState{} : CellState{CellKind::Formula, text};
    else
        after = {before.kind, text};
    pushWrites(tr("Edit %1%2").arg(CellHeaderView::columnLabel(column)).arg(row + 1), std::max(rowCount(), row + 1),
               std::max(columnCount(), column + 1), {{row, column, before, after}});
}

void CleverTableWidget::setCells(const QList<QStringList> &rawTexts)
{
    const int rows = int(rawTexts.size());
    int columns = 0;
    for (const QStringList &row : rawTexts)
        columns = std::max(columns, int(row.size()));

    QList<CellWrite> writes;
    const int spanRows = std::max(rows, rowCount());
    const int spanColumns = std::max(columns, columnCount());
    for (int r = 0; r < spanRows; ++r) {
        for (int c = 0; c < spanColumns; ++c) {
            CellState after;
            if (r < rows && c < rawTexts[r].size() && !rawTexts[r][c].isEmpty())
                after = {CellKind::Formula, rawTexts[r][c]};
            const CellState before = (r < rowCount() && c < columnCount()) ? cellState(r, c) : CellState{};
            if (before.kind != CellKind::Empty || after.kind != CellKind::Empty)
                writes.append({r, c, before, after});
        }
    }
    // A load is one step even when it changes nothing, so that the user sees it in the history.
    m_undoStack->push(new CellsCommand(this, tr("Load"), rowCount(), columnCount(), rows, columns, std::move(writes)));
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
    QSet<Key> isSelected;
    for (const QModelIndex &index : selected)
        isSelected.insert(keyOf(index.row(), index.column()));

    // The bounding block of the selection; cells inside it that are not selected copy as empty.
    QString text;
    for (int r = top; r <= bottom; ++r) {
        if (r > top)
            text += u'\n';
        for (int c = left; c <= right; ++c) {
            if (c > left)
                text += u'\t';
            if (isSelected.contains(keyOf(r, c)))
                text += quotedField(cellRawText(r, c));
        }
    }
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

    const QList<QStringList> block = parseBlock(text);
    if (block.isEmpty())
        return;
    int blockColumns = 0;
    for (const QStringList &line : block)
        blockColumns = std::max(blockColumns, int(line.size()));

    const qint64 lastRow = qint64(row) + block.size();
    const qint64 lastColumn = qint64(column) + blockColumns;
    if (lastRow > std::numeric_limits<int>::max() || lastColumn > std::numeric_limits<int>::max())
        return;
    const int rowOffset = origin ? row - origin->first : 0;
    const int columnOffset = origin ? column - origin->second : 0;

    QList<CellWrite> writes;
    for (int r = 0; r < block.size(); ++r) {
        for (int c = 0; c < block[r].size(); ++c) {
            const int targetRow = row + r;
            const int targetColumn = column + c;
            QString cellText = block[r][c];
            if (origin && (rowOffset != 0 || columnOffset != 0) && isFormulaText(cellText)) {
                // The offset is computed from the references the formula's own parse lists.
                const CleverTableWidgetItem probe(cellText);
                cellText = probe.formulaOffset(rowOffset, columnOffset).value_or(cellText);
            }
            const CellState before = cellState(targetRow, targetColumn);
            CellState after;
            if (!cellText.isEmpty())
                after = {before.kind == CellKind::Plain ? CellKind::Plain : CellKind::Formula, cellText};
            writes.append({targetRow, targetColumn, before, after});
        }
    }
    pushWrites(tr("Paste"), std::max(rowCount(), int(lastRow)), std::max(columnCount(), int(lastColumn)),
               std::move(writes));
}

void CleverTableWidget::paste()
{
    const QModelIndex current = currentIndex();
    pasteMimeData(QApplication::clipboard()->mimeData(), current.isValid() ? current.row() : 0,
                  current.isValid() ? current.column() : 0);
}

void CleverTableWidget::clearSelectedCells()
{
    QList<CellWrite> writes;
    for (const QModelIndex &index : selectedIndexes())
        writes.append({index.row(), index.column(), cellState(index.row(), index.column()), CellState{}});
    pushWrites(tr("Clear"), rowCount(), columnCount(), std::move(writes));
}

void CleverTableWidget::keyPressEvent(QKeyEvent *event)
{
    if (event == QKeySequence::Copy) {
        copySelection();
    } else if (event == QKeySequence::Paste) {
        paste();
    } else if (event == QKeySequence::Undo) {
        m_undoStack->undo();
    } else if (event == QKeySequence::Redo || (event->key() == Qt::Key_Y && event->modifiers() == Qt::ControlModifier)
               || (event->key() == Qt::Key_Z && event->modifiers() == (Qt::ControlModifier | Qt::ShiftModifier))) {
        m_undoStack->redo();
    } else if (event == QKeySequence::Delete
               || (event->key() == Qt::Key_Delete && event->modifiers() == Qt::NoModifier)) {
        clearSelectedCells();
    } else {
        QTableWidget::keyPressEvent(event);
        return;
    }
    event->accept();
}

// --- Recalculation -----------------------------------------------------------------------------

void CleverTableWidget::beginBatch()
{
    ++m_batchDepth;
}

void CleverTableWidget::endBatch()
{
    if (--m_batchDepth == 0)
        flush();
}

void CleverTableWidget::onDataChanged(const QModelIndex &topLeft, const QModelIndex &bottomRight,
                                      const QList<int> &roles)
{
    if (!roles.isEmpty() && !roles.contains(Qt::DisplayRole) && !roles.contains(Qt::EditRole))
        return; // a colour or a tooltip changes no value
    if (!topLeft.isValid() || !bottomRight.isValid() || m_recalculating)
        return; // our own evaluations are accounted for
    for (int r = topLeft.row(); r <= bottomRight.row(); ++r) {
        for (int c = topLeft.column(); c <= bottomRight.column(); ++c)
            noteChanged(keyOf(r, c));
    }
    if (m_batchDepth == 0)
        flush();
}

void CleverTableWidget::onStructureChanged()
{
    // Rows or columns moved: every formula now stands elsewhere and may read other cells. With
    // no formula in the table there is nothing to redo.
    if (m_nodes.isEmpty() && m_pending.isEmpty())
        return;
    m_structureDirty = true;
    if (m_batchDepth == 0)
        flush();
}

void CleverTableWidget::onLinesInserted(Qt::Orientation orientation, int /*first*/, int last)
{
    // Lines added at the end move no cell; the new cells are empty and change nothing.
    const int count = orientation == Qt::Vertical ? rowCount() : columnCount();
    if (last == count - 1)
        return;
    onStructureChanged();
}

void CleverTableWidget::onLinesRemoved(Qt::Orientation orientation, int first)
{
    const int count = orientation == Qt::Vertical ? rowCount() : columnCount();
    if (first != count) {
        onStructureChanged();
        return;
    }
    // Lines cut off at the end move no cell, but their items are gone without a data change:
    // the formulas there leave the graph, and the formulas that named cells there read again.
    auto wasCut = [&](Key key) { return (orientation == Qt::Vertical ? rowOf(key) : columnOf(key)) >= first; };
    for (auto it = m_nodes.cbegin(); it != m_nodes.cend(); ++it) {
        if (wasCut(it.key()))
            noteChanged(it.key());
    }
    if (m_batchDepth == 0)
        flush();
}

void CleverTableWidget::noteChanged(Key key)
{
    m_pending.insert(key);
}

void CleverTableWidget::flush()
{
    if (m_flushing || m_recalculating)
        return; // the running flush picks the change up
    m_flushing = true;
    // Each round handles what changed in the previous one (a host slot reacting to a change may
    // edit cells); the bound keeps hosts that keep editing from turning this into a hang.
    for (int round = 0; round < 64 && (m_structureDirty || !m_pending.isEmpty()); ++round) {
        if (m_structureDirty) {
            m_structureDirty = false;
            m_pending.clear();
            rebuildGraph();
            QList<Key> formulas;
            for (auto it = m_nodes.cbegin(); it != m_nodes.cend(); ++it) {
                if (it->formula)
                    formulas.append(it.key());
            }
            recalculate(formulas, true);
            continue;
        }
        const QList<Key> changed = m_pending.values();
        m_pending.clear();
        for (const Key key : changed)
            updateNode(key);
        recalculate(changed, false);
    }
    m_flushing = false;
}

QList<CleverTableWidget::Key> CleverTableWidget::precedentsOf(const CleverTableWidgetItem &cell, Key self) const
{
    QList<Key> precedents;
    if (!cell.is_formula || !cell.args)
        return precedents;
    if (cell.result && cell.result->startsWith(QLatin1String("#ERR: ")) && !formulaParses(cell.rawText()))
        return precedents;
    for (const QString &arg : std::as_const(*cell.args)) {
        const std::optional<CleverTableWidgetItem::CellIndex> index = cell.label2index(arg);
        if (!index || index->first < 0 || index->second < 0)
            continue;
        const Key key = keyOf(index->first, index->second);
        // A formula that names its own cell reports that itself.
        if (key != self && !precedents.contains(key))
            precedents.append(key);
    }
    return precedents;
}

void CleverTableWidget::updateNode(Key key)
{
    const auto *cell = dynamic_cast<const CleverTableWidgetItem *>(item(rowOf(key), columnOf(key)));
    const bool isFormula = cell && cell->is_formula;
    QList<Key> oldPrecedents;
    QList<Key> newPrecedents;
    auto node = m_nodes.find(key);
    if (isFormula) {
        newPrecedents = precedentsOf(*cell, key);
        if (node == m_nodes.end())
            node = m_nodes.insert(key, Node());
        // A formula cell that arrived with its text already set (a host's setItem, a cell the
        // model filled before placing it) was evaluated outside the table and must read again.
        if (!node->formula || node->item != cell) {
            m_placed.insert(key);
            node->item = cell;
        }
        node->formula = true;
        if (node->precedents == newPrecedents)
            return;
        oldPrecedents = std::exchange(node->precedents, newPrecedents);
    } else {
        if (node == m_nodes.end() || !node->formula)
            return;
        oldPrecedents = std::exchange(node->precedents, {});
        node->formula = false;
        node->item = nullptr;
        if (node->dependents.isEmpty())
            m_nodes.erase(node);
    }
    // No iterator into m_nodes is held from here on: inserting may rehash it.
    for (const Key from : std::as_const(oldPrecedents)) {
        const auto precedent = m_nodes.find(from);
        if (precedent == m_nodes.end())
            continue;
        precedent->dependents.removeOne(key);
        if (precedent->dependents.isEmpty() && !precedent->formula)
            m_nodes.erase(precedent);
    }
    for (const Key from : std::as_const(newPrecedents))
        m_nodes[from].dependents.append(key);
}

void CleverTableWidget::rebuildGraph()
{
    m_nodes.clear();
    for (int r = 0; r < rowCount(); ++r) {
        for (int c = 0; c < columnCount(); ++c) {
            const auto *cell = dynamic_cast<const CleverTableWidgetItem *>(item(r, c));
            if (!cell || !cell->is_formula)
                continue;
            const Key key = keyOf(r, c);
            const QList<Key> precedents = precedentsOf(*cell, key);
            Node &node = m_nodes[key];
            node.formula = true;
            node.item = cell;
            node.precedents = precedents;
            for (const Key from : precedents)
                m_nodes[from].dependents.append(key);
        }
    }
}

// Evaluates again, in dependency order, every formula that depends on a cell in `changed`
// (directly or through other formulas). A formula whose named cells all lie outside that set was
// either not touched or already evaluated by its own setText, with current inputs; `evaluateAll`
// evaluates every formula reached all the same, for when cells have moved.
//
// The order comes from the strongly connected components of the reached part of the graph
// (Tarjan's algorithm, iterative, so a long chain cannot exhaust the stack): they come out with
// every component after those that depend on it, so the reversed list is a topological order. A
// component of more than one cell is a reference cycle.
void CleverTableWidget::recalculate(const QList<Key> &changed, bool evaluateAll)
{
    // The reached cells, numbered in the order found, and the edges among them as index lists.
    // A node is marked with the number of this pass, so reaching needs one lookup, and none for
    // cells found before. Nothing inserts into m_nodes during the pass: the pointers stay valid.
    if (++m_generation == 0) {
        for (Node &node : m_nodes)
            node.mark = 0;
        m_generation = 1;
    }
    std::vector<Key> nodes;
    std::vector<Node *> reached;
    const auto reach = [&](Key key) {
        const auto found = m_nodes.find(key);
        if (found == m_nodes.end())
            return -1; // neither a formula nor named by one
        Node &node = *found;
        if (node.mark != m_generation) {
            node.mark = m_generation;
            node.local = int(nodes.size());
            nodes.push_back(key);
            reached.push_back(&node);
        }
        return node.local;
    };
    for (const Key key : changed)
        reach(key);
    std::vector<int> edgeStart;
    std::vector<int> edges;
    for (size_t i = 0; i < nodes.size(); ++i) {
        edgeStart.push_back(int(edges.size()));
        for (const Key dependent : std::as_const(reached[i]->dependents))
            edges.push_back(reach(dependent));
    }
    const int count = int(nodes.size());
    edgeStart.push_back(int(edges.size()));
    // A cell with an edge into it names a reached cell, whose value may have changed.
    std::vector<char> readsReached(count, 0);
    for (const int to : std::as_const(edges))
        readsReached[to] = 1;

    // Tarjan's strongly connected components. Each component is a run of `order`; the runs
    // come out with every component after those that depend on it.
    std::vector<int> index(count, -1), low(count, 0);
    std::vector<char> onStack(count, 0);
    std::vector<int> stack, order, componentEnd;
    order.reserve(count);
    struct Frame {
        int node;
        int nextEdge;
    };
    std::vector<Frame> frames;
    int counter = 0;
    for (int start = 0; start < count; ++start) {
        if (index[start] >= 0)
            continue;
        frames.push_back({start, edgeStart[start]});
        index[start] = low[start] = counter++;
        stack.push_back(start);
        onStack[start] = 1;
        while (!frames.empty()) {
            Frame &frame = frames.back();
            const int v = frame.node;
            if (frame.nextEdge < edgeStart[v + 1]) {
                const int w = edges[frame.nextEdge++];
                if (index[w] < 0) {
                    index[w] = low[w] = counter++;
                    stack.push_back(w);
                    onStack[w] = 1;
                    frames.push_back({w, edgeStart[w]}); // `frame` is not used after this
                } else if (onStack[w]) {
                    low[v] = std::min(low[v], index[w]);
                }
                continue;
            }
            if (low[v] == index[v]) {
                int w;
                do {
                    w = stack.back();
                    stack.pop_back();
                    onStack[w] = 0;
                    order.push_back(w);
                } while (w != v);
                componentEnd.push_back(int(order.size()));
            }
            frames.pop_back();
            if (!frames.empty()) {
                const int parent = frames.back().node;
                low[parent] = std::min(low[parent], low[v]);
            }
        }
    }

    // In topological order: a cycle shows its error in each of its cells; any other formula is
    // evaluated when it names a reached cell (or was just placed, or everything is redone).
    const bool blockModel = !isSortingEnabled();
    QList<QTableWidgetItem *> evaluated;
    QList<Key> evaluatedKeys;
    {
        // Each setText notifies the model twice; with many cells those notifications cost more
        // than the evaluation. They are held back and the view is updated once afterwards.
        // With sorting on, a change may move rows and the model must be heard.
        const QSignalBlocker blocker(blockModel ? model() : nullptr);
        m_recalculating = true;
        for (qsizetype c = qsizetype(componentEnd.size()) - 1; c >= 0; --c) {
            const int begin = c > 0 ? componentEnd[c - 1] : 0;
            const int end = componentEnd[c];
            if (end - begin > 1) {
                for (int i = begin; i < end; ++i) {
                    const Key key = nodes[order[i]];
                    auto *cell = dynamic_cast<CleverTableWidgetItem *>(item(rowOf(key), columnOf(key)));
                    if (!cell || !cell->is_formula)
                        continue;
                    cell->result = QString(circularReferenceText);
                    cell->value.reset();
                    cell->setDisplayText(*cell->result);
                    evaluated.append(cell);
                    evaluatedKeys.append(key);
                }
                continue;
            }
            const int v = order[begin];
            const Key key = nodes[v];
            if (!(readsReached[v] || evaluateAll || m_placed.contains(key)))
                continue;
            auto *cell = dynamic_cast<CleverTableWidgetItem *>(item(rowOf(key), columnOf(key)));
            if (!cell || !cell->is_formula)
                continue;
            try {
                cell->setText(cell->rawText());
            } catch (const std::invalid_argument &) {
                // A negative count of decimals a host gave setFormat: the cell holds its new
                // result and only its formatting failed. The other cells still need theirs.
            }
            evaluated.append(cell);
            evaluatedKeys.append(key);
        }
        m_recalculating = false;
    }
    m_placed.clear();
    if (evaluated.isEmpty())
        return;
    if (blockModel) {
        viewport()->update();
        // The held-back notifications, for hosts that listen; the positions are known here,
        // which spares asking each item for its row and column.
        const bool itemListeners = isSignalConnected(QMetaMethod::fromSignal(&QTableWidget::itemChanged));
        const bool cellListeners = isSignalConnected(QMetaMethod::fromSignal(&QTableWidget::cellChanged));
        if (!itemListeners && !cellListeners)
            return;
        for (qsizetype i = 0; i < evaluated.size(); ++i) {
            if (itemListeners)
                emit itemChanged(evaluated[i]);
            if (cellListeners)
                emit cellChanged(rowOf(evaluatedKeys[i]), columnOf(evaluatedKeys[i]));
        }
    }
}
