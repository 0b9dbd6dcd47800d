#pragma once

#include <smartgrid/smartgrid_export.h>

#include <QHash>
#include <QList>
#include <QSet>
#include <QStringList>
#include <QTableWidget>

class CleverTableWidgetItem;
class QMimeData;
class QUndoStack;

// A QTableWidget whose cells the user edits as formula cells (CleverTableWidgetItem), with the
// behaviour of a small spreadsheet.
//
// - A cell the user fills in by editing, pasting or loading becomes a CleverTableWidgetItem, so
//   typing "=A1*2" stores the formula and shows its result. So does a cell the model creates on
//   its own (a drop, or model()->setData on an empty position): its text goes through setText.
// - The cell editor opens on a formula cell's raw text (the formula itself, not its result), and
//   a committed edit goes through CleverTableWidgetItem::setText, which re-evaluates it.
// - Plain QTableWidgetItems that a host puts into the table stay plain; edits, pastes and undo
//   change their text and keep them plain.
// - Recalculation: whenever a cell changes (an edit, setText on a formula cell, setItem, takeItem,
//   a paste, an undo, rows or columns added or removed), every formula that depends on it,
//   directly or through other formulas, is evaluated again in dependency order. A formula cell
//   evaluates one level deep (it reads the current result of the cells it names), so the order is
//   what makes chains correct. Cells on a reference cycle show "#ERR: circular reference".
//   While the recalculated cells are evaluated their model notifications are held back (unless
//   sorting is on, when a change may move rows); afterwards the view repaints once and
//   itemChanged and cellChanged are emitted for each recalculated cell. Host slots that change
//   cells in response are handled in a further round, never by nested recalculation.
// - Ctrl+C copies the selection as tab-separated raw texts, Ctrl+V pastes such a block at the
//   current cell (formulas copied from this table have their references moved by the distance
//   between source and target), Delete clears the selected cells; Ctrl+Z undoes and
//   Ctrl+Shift+Z or Ctrl+Y redoes edits, pastes, clears and loads.
// - Columns are headed A, B, C … (AA after Z) and rows 1, 2, 3 … unless the host sets a header
//   item, which then wins.
//
// The table starts with no rows and no columns; hosts raise the counts as they need.
class SMARTGRID_EXPORT CleverTableWidget : public QTableWidget {
    Q_OBJECT
public:
    // The MIME type of a copied block: "row\tcolumn\n" (the block's top-left cell, ASCII digits)
    // followed by the same tab-separated text as text/plain.
    static const QLatin1String cellsMimeType;

    // The text a cell on a reference cycle shows.
    static const QLatin1String circularReferenceText;

    explicit CleverTableWidget(QWidget *parent = nullptr);
    ~CleverTableWidget() override;

    // The formula cell at (row, column), or null when the cell is empty or holds a plain item.
    CleverTableWidgetItem *formulaItem(int row, int column) const;

    // The table's undo history: cell edits, pastes, clears and loads, one step per user action.
    QUndoStack *undoStack() const;

    // Sets the text of one cell as one undoable step, as a user edit does: an empty cell becomes
    // a formula cell, a plain item keeps being plain. Grows the table when the cell lies outside.
    void setCellText(int row, int column, const QString &text);

    // Replaces the whole table by `rawTexts` (one list per row; the table gets as many rows as
    // the list and as many columns as its longest row), as one undoable step. Non-empty texts
    // become formula cells; empty texts leave the cell empty.
    void setCells(const QList<QStringList> &rawTexts);

    // The raw text of every cell, row by row (formulas as typed, plain items' texts, "" for
    // empty cells), rowCount() lists of columnCount() texts.
    QList<QStringList> rawCells() const;

    // The raw text of the cell: a formula cell's rawText(), a plain item's text(), or "".
    QString cellRawText(int row, int column) const;

    // Clipboard operations, also bound to the standard keys.
    void copySelection() const;
    void paste();
    void clearSelectedCells();

    // The clipboard contents copySelection() produces, and what paste() does with given contents;
    // pasting puts the block with its top-left cell at (row, column).
    QMimeData *selectionMimeData() const;
    void pasteMimeData(const QMimeData *data, int row, int column);

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    friend class CellsCommand;
    friend class RecalcBatch;

    enum class CellKind { Empty, Plain, Formula };
    struct CellState {
        CellKind kind = CellKind::Empty;
        QString text;
        bool operator==(const CellState &) const = default;
    };
    struct CellWrite {
        int row;
        int column;
        CellState before;
        CellState after;
    };
    using Key = quint64; // (row << 32) | column

    static Key keyOf(int row, int column);
    static int rowOf(Key key);
    static int columnOf(Key key);

    CellState cellState(int row, int column) const;
    void applyState(int row, int column, const CellState &state);
    void applyCells(int rows, int columns, const QList<CellWrite> &writes, bool forward);
    void pushWrites(const QString &actionText, int rows, int columns, QList<CellWrite> writes);

    // Recalculation.
    void onDataChanged(const QModelIndex &topLeft, const QModelIndex &bottomRight, const QList<int> &roles);
    void onStructureChanged();
    void onLinesInserted(Qt::Orientation orientation, int first, int last);
    void onLinesRemoved(Qt::Orientation orientation, int first);
    void noteChanged(Key key);
    void flush();
    void updateNode(Key key);
    QList<Key> precedentsOf(const CleverTableWidgetItem &cell, Key self) const;
    void rebuildGraph();
    void recalculate(const QList<Key> &changed, bool evaluateAll);
    void beginBatch();
    void endBatch();

    QUndoStack *m_undoStack;

    // The dependency graph, one node per formula cell and per cell a formula names.
    struct Node {
        QList<Key> precedents; // of a formula: the cells it names
        // The formula cells naming this cell. Short lists: iterating a small QSet walks all its
        // buckets, and this walk is the inner loop of every recalculation.
        QList<Key> dependents;
        const QTableWidgetItem *item = nullptr; // of a formula: the item last seen (compared only)
        bool formula = false;
        quint32 mark = 0; // the recalculation pass that last reached it, and its number there
        int local = 0;
    };
    QHash<Key, Node> m_nodes;
    quint32 m_generation = 0;
    // The formula cells newly placed since the last recalculation.
    QSet<Key> m_placed;

    QSet<Key> m_pending;
    bool m_structureDirty = false;
    int m_batchDepth = 0;
    bool m_flushing = false;
    bool m_recalculating = false;
};
