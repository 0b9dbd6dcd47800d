#pragma once

#include <smartgrid/smartgrid_export.h>

#include <QList>
#include <QStringList>
#include <QTableWidget>

#include <memory>

class CleverTableWidgetItem;
class QAction;
namespace dataio {
class CellRows;
}
class QMimeData;
class QUndoStack;

// A QTableWidget whose cells the user edits as formula cells (CleverTableWidgetItem), with the
// behaviour of a small spreadsheet. It is the view, the undo history and the keys; which cells
// depend on which and in which order formulas are evaluated again is decided by the widget-free
// core (smartgrid/sheetgraph.h), and each formula is evaluated by its cell, which reads the cells
// it names through this table.
//
// - The table's own cells come in two kinds. A cell the user fills in by editing, pasting or
//   loading, or one the table adds as it grows, holds its raw text as a lean cell: a
//   QTableWidgetItem of type leanCellType whose display and edit data is that text (a number cell
//   of a loaded file costs less than a plain QTableWidgetItem: it keeps a short text in place,
//   outside QTableWidgetItem's list of roles, so the model's itemData() lists no text for it). The moment such a cell receives a
//   formula (an edit, a paste, setCellText, undo or redo, model()->setData, a drop, or a host's
//   QTableWidgetItem::setText on it), the table replaces it by a CleverTableWidgetItem, in the same
//   undo step, so typing "=A1*2" stores the formula and shows its result; the replacement keeps the
//   lean cell's other data (colours, tooltips) and flags. Undo gives the lean cell back. A formula
//   cell that then receives a plain text stays a formula cell, plain until its next formula: the
//   table replaces an item only where it made a lean one, never a formula cell a host may hold.
//   Cells the model creates on its own (a drop, or model()->setData on an empty position) follow
//   the same rule.
// - Formulas read a lean cell through its text(), as they read a plain item: its raw text.
// - The cell editor opens on a cell's raw text (a formula itself, not its result), and a
//   committed edit goes through CleverTableWidgetItem::setText, which re-evaluates it. A text
//   written into a formula cell's display or edit role from outside the cell's own operations
//   (model()->setData, a drop, setDisplayText) is taken as the cell's new text and goes through
//   setText too, so that the raw text and the cells reading it agree with what is shown; a value
//   of another type written into a lean cell (a number) is kept as its shortest text.
// - Plain QTableWidgetItems that a host puts into the table stay plain; edits, pastes and undo
//   change their text and keep them plain. Whatever a host puts in with setItem stays exactly
//   what the host gave.
// - Recalculation: whenever a cell changes (an edit, setText on a formula cell, setItem, takeItem,
//   a paste, an undo, rows or columns added or removed), every formula that depends on it,
//   directly or through other formulas, is evaluated again in dependency order, once. A formula
//   cell evaluates one level deep (it reads the current result of the cells it names), so the
//   order is what makes chains correct. Cells on a reference cycle show "#ERR: circular
//   reference". The table's own writes (edits, pastes, loads, undo) and the recalculated cells
//   hold back their model notifications (unless sorting is on, when a change may move rows);
//   afterwards the view repaints once and itemChanged and cellChanged are emitted for each
//   written or recalculated cell. Host slots that change cells in response are handled in a
//   further round, never by nested recalculation.
// - A load (setCells) writes the plain cells first and then evaluates the formulas in row order,
//   each once; only a formula that read a formula further down is evaluated again.
// - Ctrl+C copies the selection as tab-separated raw texts, Ctrl+X cuts it, Ctrl+V pastes such a
//   block at the current cell (formulas copied from this table have their references moved by
//   the distance between source and target), Delete clears the selected cells; Ctrl+Z undoes and
//   Ctrl+Shift+Z or Ctrl+Y redoes edits, pastes, clears, loads, inserted and removed rows and
//   columns and column names.
// - The table grows as the user moves: Down or Enter on the last row adds a row, Right or Tab on
//   the last column adds a column (one undo step for a run of them). Ctrl++ (or Ctrl+=) inserts
//   rows above the selected ones, Ctrl+- removes the selected rows; with Alt the same for columns.
//   The context menu offers these and the clipboard operations. Typing on a selected cell
//   replaces it and F2 edits it (the table's edit triggers start as DoubleClicked,
//   EditKeyPressed and AnyKeyPressed; a host that narrows them narrows this); Delete clears
//   whatever the triggers.
// - Columns are headed A, B, C … (AA after Z), or "A · name" once the host names them
//   (setColumnNames, setCells with names); rows 1, 2, 3 …. A header item the host sets wins.
// - A text too wide for its cell shows in full as the cell's tooltip.
//
// The table starts with no rows and no columns; hosts raise the counts as they need. It never
// grows beyond maximumCellCount cells by itself: an edit, paste or load beyond that is refused.
class SMARTGRID_EXPORT CleverTableWidget : public QTableWidget {
    Q_OBJECT
public:
    // The MIME type of a copied block: "row\tcolumn\n" (the block's top-left cell, ASCII digits)
    // followed by the same tab-separated text as text/plain.
    static const QLatin1String cellsMimeType;

    // The text a cell on a reference cycle shows.
    static const QLatin1String circularReferenceText;

    // The most cells (rows × columns) that an edit, a paste, a load or a key makes the table
    // hold; a write that would need more is refused and changes nothing.
    static constexpr qint64 maximumCellCount = 100'000'000;

    // The type() of the table's lean cells, reserved for them: a host's own item of this type would
    // be taken for one. A lean cell is a QTableWidgetItem whose text() is its raw text; it is no
    // CleverTableWidgetItem, so formulaItem() gives null for it.
    static constexpr int leanCellType = QTableWidgetItem::UserType + 0x5ce1;

    explicit CleverTableWidget(QWidget *parent = nullptr);
    ~CleverTableWidget() override;

    // The formula cell at (row, column), or null when the cell is empty, holds a plain item or is
    // a lean cell (the table's own cell without a formula, see above: a loaded number, say). Read
    // any cell's raw text with cellRawText() and its value with cellText().
    CleverTableWidgetItem *formulaItem(int row, int column) const;

    // Whether `item` is one of the table's lean cells (its type() is leanCellType).
    static bool isLeanCell(const QTableWidgetItem *item);

    // The table's undo history: one step per user action.
    QUndoStack *undoStack() const;

    // Sets the text of one cell as one undoable step, as a user edit does: an empty cell or a lean
    // cell becomes a formula cell for a formula and a lean cell otherwise, a formula cell stays one,
    // a plain item keeps being plain. Grows the table when the cell lies outside.
    // Returns false, changing nothing, for a negative position or one beyond maximumCellCount.
    bool setCellText(int row, int column, const QString &text);

    // Replaces the whole table by `rawTexts` (one list per row; the table gets as many rows as
    // the list and as many columns as its longest row, or as there are names when they are
    // more) and the column names by `columnNames`, as one undoable step. Formulas become formula
    // cells, other non-empty texts lean cells; empty texts leave the cell empty.
    // Undo gives back the cells, the size and the names of before; the step keeps only the state
    // that is not in the table, compactly. Returns false, changing nothing, for a table beyond
    // maximumCellCount.
    bool setCells(const QList<QStringList> &rawTexts, const QStringList &columnNames = {});
    // The same from the rows a data file was read into, without a list of strings in between:
    // the load path of a large file.
    bool setCells(const dataio::CellRows &rawTexts, const QStringList &columnNames = {});

    // The cells of a load made ahead, on any thread (a load's worker): setCells(PreparedCells)
    // then only places them, so that the GUI thread does not wait while a large table's cells are
    // made. Empty when the table would be beyond maximumCellCount. Throws std::bad_alloc, making
    // nothing, when memory runs out.
    class SMARTGRID_EXPORT PreparedCells {
    public:
        PreparedCells();
        PreparedCells(PreparedCells &&other) noexcept;
        PreparedCells &operator=(PreparedCells &&other) noexcept;
        ~PreparedCells();
        bool isEmpty() const;
        struct Data; // the table's own

    private:
        friend class CleverTableWidget;
        std::unique_ptr<Data> m_data;
    };
    static PreparedCells prepareCells(const dataio::CellRows &rawTexts, const QStringList &columnNames = {});
    // The load of prepared cells, as setCells(rawTexts, columnNames) of the texts they were made
    // from. Returns false, changing nothing, for empty `cells`.
    bool setCells(PreparedCells &&cells);

    // Adds the columns of `columns` after the last column (its first row in the table's first row;
    // the table grows taller for more rows) and gives them `names`, as one undoable step, in one
    // pass over the cells as a load makes them: the write-back of a large block of computed
    // columns, which would otherwise place the whole table again. Formulas become formula cells,
    // other non-empty texts lean cells, and whatever reads the new columns is brought up to date.
    // Undo takes the columns (and the rows they added) away again. Returns false, changing
    // nothing, for no columns or for a table beyond maximumCellCount.
    bool appendColumns(const dataio::CellRows &columns, const QStringList &names = {});

    // The raw text of every cell, row by row (formulas as typed, plain items' texts, "" for
    // empty cells), rowCount() lists of columnCount() texts.
    QList<QStringList> rawCells() const;

    // The raw text of the cell: a formula cell's rawText(), a lean cell's or a plain item's
    // text(), or "".
    QString cellRawText(int row, int column) const;

    // The cell's value as formulas read it: a formula cell's text() (a formula's result), a lean
    // cell's or a plain item's text(), or "".
    QString cellText(int row, int column) const;

    // The names of the columns, which the header shows after the letters ("A · LSTAT"), as one
    // undoable step. Names beyond the last column are kept for columns added later; an empty
    // name shows the letters alone. Names move with inserted and removed columns.
    void setColumnNames(const QStringList &names);
    QStringList columnNames() const;
    // The name of `column`, or "" when it has none.
    QString columnName(int column) const;

    // Inserts `count` empty rows before `row` (0 ..= rowCount()), or removes `count` rows from
    // `row` on, as one undoable step; the same for columns. Formulas keep their text, so a
    // reference names the same label as before. Returns false, changing nothing, for a range
    // outside the table or beyond maximumCellCount.
    bool insertRows(int row, int count = 1);
    bool removeRows(int row, int count = 1);
    bool insertColumns(int column, int count = 1);
    bool removeColumns(int column, int count = 1);

    // Evaluates every formula again, in dependency order.
    void recalculate();

    // Clipboard operations, also bound to the standard keys.
    void copySelection() const;
    void cutSelection();
    void paste();
    void clearSelectedCells();

    // The clipboard contents copySelection() produces, and what paste() does with given contents;
    // pasting puts the block with its top-left cell at (row, column).
    QMimeData *selectionMimeData() const;
    void pasteMimeData(const QMimeData *data, int row, int column);

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;
    QModelIndex moveCursor(CursorAction cursorAction, Qt::KeyboardModifiers modifiers) override;
    void closeEditor(QWidget *editor, QAbstractItemDelegate::EndEditHint hint) override;
    void changeEvent(QEvent *event) override;

private:
    struct Sheet;
    friend class CellsCommand;
    friend class LoadCommand;
    friend class AppendColumnsCommand;
    friend class LinesCommand;

    void retranslateActions();
    void insertSelectedLines(Qt::Orientation orientation);
    void removeSelectedLines(Qt::Orientation orientation);
    bool growToward(CursorAction cursorAction);
    void moveCurrentDown();

    std::unique_ptr<Sheet> m_sheet;
    QUndoStack *m_undo_stack;
    QAction *m_insert_rows;
    QAction *m_remove_rows;
    QAction *m_insert_columns;
    QAction *m_remove_columns;
};
