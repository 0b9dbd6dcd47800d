/*
 * Turns keys, menu choices, clipboard contents and calls from a host into undo commands, and keeps
 * formula results current when the model changes. An edit checks the size it needs, gathers the
 * state before and after, and pushes a command; QUndoStack runs a command as it is pushed, so the
 * push is what applies the change. In the other direction, the model's signals, connected in the
 * constructor, reach the Sheet, which collects changed cells and works them off in flush(). The
 * Sheet's flags for its own writes, restructuring and open batches decide which signals are acted
 * on, so a command that writes cells must have them set first.
 */
#include <smartgrid/clevertablewidget.h>

#include "formulacelldelegate.h"
#include "tablecommands_p.h"
#include "tablesheet_p.h"

#include <smartgrid/cellheaderview.h>

#include <dataio/delimitedtext.h>
#include <quenth/formulatext.h>
#include <quenth/quenth.h>

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>
#include <QUndoStack>

#include <algorithm>
#include <array>
#include <charconv>
#include <limits>
#include <memory>
#include <optional>
#include <string_view>

namespace {

// "#ERR: circular reference", built on the formula cell's own error prefix.
constexpr std::string_view circularReason = "circular reference";
// Joined at compile time so that the characters lie in static storage: the QLatin1String made from
// them is only a view and needs them for the whole run of the program.
constexpr auto circularChars = [] {
    constexpr std::string_view prefix(quenth::formula_error_prefix.data(),
                                      std::size_t(quenth::formula_error_prefix.size()));
    // One element more than the two texts, zeroed by the braces and not overwritten below, so the
    // text ends with a terminator.
    std::array<char, prefix.size() + circularReason.size() + 1> chars{};
    std::copy(prefix.begin(), prefix.end(), chars.begin());
    std::copy(circularReason.begin(), circularReason.end(), chars.begin() + prefix.size());
    return chars;
}();

} // namespace

const QLatin1String CleverTableWidget::cellsMimeType("application/x-tamsel-cells");
// The length leaves out the terminating zero, which would otherwise count as a character when a
// cell's text is compared with this one.
const QLatin1String CleverTableWidget::circularReferenceText(circularChars.data(), qsizetype(circularChars.size() - 1));

namespace {

// The item prototype: QTableWidget clones it for every cell it creates on its own (a drop,
// model()->setData on an empty position), which so becomes one of the table's own cells: a lean
// cell, which the table turns into a formula cell when the text written into it is a formula.
class LeanCellPrototype final : public QTableWidgetItem {
public:
    // Returns a fresh lean cell instead of a copy of this object, so nothing set on the prototype
    // reaches the cells made from it.
    QTableWidgetItem *clone() const override { return new LeanCell; }
};

// Appends ASCII digits whatever the locale is, which is the form readDecimal takes back.
void appendDecimal(QString &out, int n)
{
    // The longest 32-bit int, -2147483648, takes 11 characters, so the conversion cannot run out
    // of room and its error code needs no check.
    char buffer[16];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, n);
    out += QLatin1String(buffer, qsizetype(result.ptr - buffer));
}

// Reads a whole non-negative decimal number and gives nullopt for everything else, so the caller
// can take a malformed header as no header.
std::optional<int> readDecimal(QStringView text)
{
    // A character outside Latin-1 becomes a question mark here, which from_chars then refuses.
    const QByteArray latin = text.toLatin1();
    int n = 0;
    const auto result = std::from_chars(latin.constData(), latin.constData() + latin.size(), n);
    // The whole text must be used up: "12x" stops at the x and is refused. An empty text and a
    // number too large for int fail through the error code, and "-3" parses but is refused as
    // negative.
    if (result.ec != std::errc() || result.ptr != latin.constData() + latin.size() || n < 0)
        return std::nullopt;
    return n;
}

} // namespace

CleverTableWidget::CleverTableWidget(QWidget *parent)
    : QTableWidget(parent), m_sheet(std::make_unique<Sheet>(*this)), m_undo_stack(new QUndoStack(this))
{
    setItemPrototype(new LeanCellPrototype); // owned by the table
    // Typing on a selected cell replaces it and the edit key (F2) opens it, as in a spreadsheet.
    setEditTriggers(DoubleClicked | EditKeyPressed | AnyKeyPressed);
    // The delegate is handed the table as its parent and is destroyed with it; setItemDelegate
    // itself takes no ownership.
    setItemDelegate(new FormulaCellDelegate(this));
    setHorizontalHeader(new CellHeaderView(Qt::Horizontal, this));

    // The shortcuts work only while the table itself has the focus, so they do not fire from an
    // open cell editor or compete with a second table in the same window. Adding the action to the
    // widget is what makes its shortcuts live; the returned pointer lets the context menu show the
    // same action.
    const auto lineAction = [this](QList<QKeySequence> keys, auto slot) {
        auto *action = new QAction(this);
        action->setShortcuts(keys);
        action->setShortcutContext(Qt::WidgetShortcut);
        connect(action, &QAction::triggered, this, slot);
        addAction(action);
        return action;
    };
    // Ctrl+= stands beside Ctrl++ because on many keyboards the plus sign needs Shift.
    m_insert_rows = lineAction({QKeySequence(Qt::CTRL | Qt::Key_Plus), QKeySequence(Qt::CTRL | Qt::Key_Equal)},
                               [this] { insertSelectedLines(Qt::Vertical); });
    m_remove_rows = lineAction({QKeySequence(Qt::CTRL | Qt::Key_Minus)}, [this] { removeSelectedLines(Qt::Vertical); });
    m_insert_columns =
        lineAction({QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_Plus), QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_Equal)},
                   [this] { insertSelectedLines(Qt::Horizontal); });
    m_remove_columns =
        lineAction({QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_Minus)}, [this] { removeSelectedLines(Qt::Horizontal); });
    // Sets the text of all four actions, so it has to come after the last of them is made.
    retranslateActions();

    Sheet &sheet = *m_sheet;
    QAbstractItemModel *itemModel = model();
    connect(itemModel, &QAbstractItemModel::dataChanged, this,
            [&sheet](const QModelIndex &topLeft, const QModelIndex &bottomRight, const QList<int> &roles) {
                // Qt sends an empty role list when anything may have changed, so an empty list
                // counts as a change of text.
                if (!roles.isEmpty() && !roles.contains(Qt::DisplayRole) && !roles.contains(Qt::EditRole))
                    return; // a colour or a tooltip changes no value
                if (!topLeft.isValid() || !bottomRight.isValid() || sheet.recalculating || sheet.quiet)
                    return; // our own writes are accounted for
                // The call to hear() stands before the && so that it runs for every cell of the
                // range, even after one has returned false. With the results true, false, true all
                // three cells are heard, but complete ends as false and no flush follows here.
                bool complete = true;
                for (int r = topLeft.row(); r <= bottomRight.row(); ++r) {
                    for (int c = topLeft.column(); c <= bottomRight.column(); ++c)
                        complete = sheet.hear(r, c) && complete;
                }
                // Inside a batch the flush is left out, so that many changes can be worked off
                // together.
                if (complete && sheet.batchDepth == 0)
                    sheet.flush();
            });
    const auto structureChanged = [&sheet] {
        // Rows or columns moved. With no formula in the table there is nothing to redo.
        if (sheet.graph.nodeCount() == 0 && sheet.pending.empty())
            return;
        // Set before the batch is looked at, so that a change made within a batch is still known
        // to the flush that comes later.
        sheet.structureDirty = true;
        if (sheet.batchDepth == 0)
            sheet.flush();
    };
    // Runs after the model has grown, so the counts already include the new lines. A restructuring
    // in progress is passed over, names included; whoever sets that flag has to bring both names
    // and formulas up to date.
    const auto linesInserted = [this, &sheet, structureChanged](Qt::Orientation orientation, int first, int last) {
        if (sheet.restructuring)
            return;
        // Lines added at the end move no cell; the new cells are empty and change nothing.
        const int count = orientation == Qt::Vertical ? rowCount() : columnCount();
        // Appending two rows to five gives first 5, last 6 and count 7, so the test holds.
        // Inserting the two at row 3 gives last 4, and the cells below have moved.
        if (last == count - 1)
            return;
        // Names follow their columns.
        if (orientation == Qt::Horizontal && first < sheet.columnNames.size()) {
            // Each empty name pushes the later ones one place on: names x, y, z with columns 1 to
            // 2 inserted become x, "", "", y, z. A list that ends before the first new column has
            // nothing to shift and is left alone.
            for (int i = first; i <= last; ++i)
                sheet.columnNames.insert(i, QString());
            sheet.setNames(sheet.columnNames);
        }
        structureChanged();
    };
    const auto linesRemoved = [this, &sheet, structureChanged](Qt::Orientation orientation, int first, int last) {
        if (sheet.restructuring)
            return;
        // The lines are already gone, so this is the count that remains. Cutting rows 7 to 9 from
        // ten leaves 7, equal to first, which marks a cut at the end; removing rows 2 to 4 also
        // leaves 7, but first is 2 and the cells below have moved up.
        const int count = orientation == Qt::Vertical ? rowCount() : columnCount();
        // Only a removal before the end takes names out. After a cut at the end the names stay in
        // the list and serve columns added there later.
        if (first != count) {
            if (orientation == Qt::Horizontal && first < sheet.columnNames.size()) {
                // The list of names can be shorter than the table, so the range is clamped to it:
                // with four names and columns 2 to 6 removed, the count is min(6, 3) - 2 + 1 = 2.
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
    // Moving lines, sorting, which arrives as layoutChanged, and a reset can put cells anywhere,
    // so the whole structure counts as changed. Unlike the insert and remove handlers, these
    // connections do not look at the restructuring flag.
    connect(itemModel, &QAbstractItemModel::rowsMoved, this, structureChanged);
    connect(itemModel, &QAbstractItemModel::columnsMoved, this, structureChanged);
    connect(itemModel, &QAbstractItemModel::layoutChanged, this, structureChanged);
    connect(itemModel, &QAbstractItemModel::modelReset, this, structureChanged);
}

// The handlers hold a reference to the Sheet, which is destroyed as a member before the base class
// takes down the model, so they must be cut off first. The undo stack is a child object and goes
// later still, so a command's destructor runs when the Sheet no longer exists.
CleverTableWidget::~CleverTableWidget()
{
    // The items die with the model after this destructor; nothing must be recalculated then.
    disconnect(model(), nullptr, this, nullptr);
}

CleverTableWidgetItem *CleverTableWidget::formulaItem(int row, int column) const
{
    return formulaCellOf(item(row, column));
}

bool CleverTableWidget::isLeanCell(const QTableWidgetItem *item)
{
    // The leading colons select the free function; without them the name would find this member
    // and call itself without end.
    return ::isLeanCell(item);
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
    // A cell for which the Sheet has no value reads as an empty text.
    return m_sheet->valueAt(row, column).value_or(QString());
}

// Builds a full rectangle with one string for every position, empty cells included, so the cost
// follows rows times columns and not the number of filled cells.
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

// Describes the one cell before and after the write and leaves the write itself, with any growth
// of the table, to the command.
bool CleverTableWidget::setCellText(int row, int column, const QString &text)
{
    if (row < 0 || column < 0)
        return false;
    const TableSize before = m_sheet->size();
    // Widened to 64 bits before adding, so the largest int cannot overflow. Writing to row 5,
    // column 1 of a 3 by 3 table asks for 6 rows and 3 columns; the narrowing to int below comes
    // after the size has been accepted.
    const qint64 rows = std::max<qint64>(before.rows, qint64(row) + 1);
    const qint64 columns = std::max<qint64>(before.columns, qint64(column) + 1);
    if (!fitsTable(rows, columns))
        return false;
    const TableSize after{int(rows), int(columns)};
    CellRecords cellsBefore;
    CellRecords cellsAfter;
    // The old state has to be recorded before the push, which already overwrites the cell.
    m_sheet->record(cellsBefore, row, column);
    const CellKind kind = kindAfterWrite(m_sheet->kindAt(row, column), text);
    cellsAfter.append(cellKey(row, column), kind, text);
    // The sizes are part of the test because writing an empty text outside the table still makes
    // it grow, and that growth must be undoable.
    if (cellsBefore.at(0).kind == kind && cellsBefore.at(0).text == text && before == after)
        return true; // nothing changes: no step
    // The label counts rows from 1, as the row header does: row index 4 is shown as 5. The stack
    // owns the command from here on.
    m_undo_stack->push(new CellsCommand(this, tr("Edit %1%2").arg(CellHeaderView::columnLabel(column)).arg(row + 1),
                                        before, after, std::move(cellsBefore), std::move(cellsAfter)));
    return true;
}

namespace {

// Empty names in front or in the middle stay, since a name's position is its column: "a", "", ""
// becomes "a", while "", "b" is kept whole. Without the trimming, blank names at the end would
// widen a loaded table and make equal lists compare as different.
QStringList withoutTrailingEmptyNames(QStringList names)
{
    while (!names.isEmpty() && names.last().isEmpty())
        names.removeLast();
    return names;
}

} // namespace

// The width is that of the longest row or of the trimmed names, whichever is more: rows of 3, 5
// and 0 texts with seven names give seven columns.
bool CleverTableWidget::setCells(const QList<QStringList> &rawTexts, const QStringList &columnNames)
{
    QStringList names = withoutTrailingEmptyNames(columnNames);
    qint64 columns = names.size();
    for (const QStringList &row : rawTexts)
        columns = std::max<qint64>(columns, row.size());
    if (!fitsTable(rawTexts.size(), columns))
        return false;
    // A load is one step even when it changes nothing, so that the user sees it in the history.
    m_undo_stack->push(
        new LoadCommand(this, tr("Load"), rawTexts, TableSize{int(rawTexts.size()), int(columns)}, std::move(names)));
    return true;
}

bool CleverTableWidget::setCells(const dataio::CellRows &rawTexts, const QStringList &columnNames)
{
    QStringList names = withoutTrailingEmptyNames(columnNames);
    const qint64 columns = std::max<qint64>(rawTexts.columnCount(), names.size());
    if (!fitsTable(rawTexts.size(), columns))
        return false;
    // The names are moved into the command, which is why the width was taken from them beforehand.
    m_undo_stack->push(
        new LoadCommand(this, tr("Load"), rawTexts, TableSize{int(rawTexts.size()), int(columns)}, std::move(names)));
    return true;
}

// Defaulted here and not in the class, because the unique_ptr needs the complete Data type to
// destroy it, and the header only declares that type.
CleverTableWidget::PreparedCells::PreparedCells() = default;
CleverTableWidget::PreparedCells::PreparedCells(PreparedCells &&other) noexcept = default;
CleverTableWidget::PreparedCells &CleverTableWidget::PreparedCells::operator=(PreparedCells &&other) noexcept = default;
CleverTableWidget::PreparedCells::~PreparedCells() = default;

bool CleverTableWidget::PreparedCells::isEmpty() const
{
    // True for a default-made object, for one whose load was refused as too large, and for one
    // that has been moved from or already placed.
    return !m_data;
}

// A static function that works on its arguments alone and reaches no widget, which is what lets a
// worker thread run it. A refused size comes back as an empty object.
CleverTableWidget::PreparedCells CleverTableWidget::prepareCells(const dataio::CellRows &rawTexts,
                                                                 const QStringList &columnNames)
{
    PreparedCells prepared;
    QStringList names = withoutTrailingEmptyNames(columnNames);
    const qint64 columns = std::max<qint64>(rawTexts.columnCount(), names.size());
    if (!fitsTable(rawTexts.size(), columns))
        return prepared;
    auto data = std::make_unique<PreparedCells::Data>();
    data->names = std::move(names);
    data->size = TableSize{int(rawTexts.size()), int(columns)};
    // Takes the size stored just above, so that assignment has to come first.
    data->chunks = makeItems(CellRowsSource{rawTexts}, data->size);
    prepared.m_data = std::move(data);
    return prepared;
}

bool CleverTableWidget::setCells(PreparedCells &&cells)
{
    if (!cells.m_data)
        return false;
    const TableSize size = cells.m_data->size;
    // Size and names are copied out beforehand because m_data is moved away in the call below,
    // where the order in which arguments are evaluated is not fixed. Afterwards the caller's
    // object is empty, and placing it a second time returns false.
    QStringList names = cells.m_data->names;
    m_undo_stack->push(new LoadCommand(this, tr("Load"), std::move(cells.m_data), size, std::move(names)));
    return true;
}

bool CleverTableWidget::appendColumns(const dataio::CellRows &columns, const QStringList &names)
{
    const int first = columnCount();
    // Names can ask for more columns than the data has: four columns now, two of data and three
    // names give a width of 7, the last column having a name and no cells. A width equal to the
    // present one means there is nothing to add.
    const qint64 width = qint64(first) + std::max<qint64>(columns.columnCount(), names.size());
    const qint64 height = std::max<qint64>(rowCount(), columns.size());
    if (width == first || !fitsTable(height, width))
        return false;
    // The new names take the places of the new columns; names kept beyond them stay.
    QStringList namesAfter = m_sheet->columnNames;
    // Pads the list so that each new name lands on its own column. With four columns, the single
    // name a and the new names x and y, it becomes a, "", "", "", x, y. A list that is already
    // longer is overwritten only at the new columns' places.
    while (namesAfter.size() < first + names.size())
        namesAfter.append(QString());
    for (qsizetype i = 0; i < names.size(); ++i)
        namesAfter[first + i] = names[i];
    m_undo_stack->push(new AppendColumnsCommand(this, tr("Add %n columns", nullptr, int(width - first)), columns,
                                                TableSize{int(height), int(width)},
                                                withoutTrailingEmptyNames(std::move(namesAfter))));
    return true;
}

void CleverTableWidget::setColumnNames(const QStringList &names)
{
    const QStringList trimmed = withoutTrailingEmptyNames(names);
    if (trimmed == m_sheet->columnNames)
        return;
    // A command without cell records and with the same size on both sides changes the names alone.
    // The unique_ptr holds it until the stack takes over.
    auto command = std::make_unique<CellsCommand>(this, tr("Name columns"), m_sheet->size(), m_sheet->size(),
                                                  CellRecords(), CellRecords());
    // Must come before the push, since the push already applies the names.
    command->setNamesAfter(trimmed);
    m_undo_stack->push(command.release());
}

QStringList CleverTableWidget::columnNames() const
{
    return m_sheet->columnNames;
}

QString CleverTableWidget::columnName(int column) const
{
    // value() gives an empty name for an index outside the list, so columns beyond the last name
    // need no check.
    return m_sheet->columnNames.value(column);
}

bool CleverTableWidget::insertRows(int row, int count)
{
    // A row equal to rowCount() is allowed and appends at the end. The sum is made in 64 bits so
    // that a huge count is refused instead of wrapping around.
    if (row < 0 || count <= 0 || row > rowCount() || !fitsTable(qint64(rowCount()) + count, columnCount()))
        return false;
    // The last argument tells the command to insert; the remove functions pass false for the same
    // kind of command.
    m_undo_stack->push(new LinesCommand(this, count == 1 ? tr("Insert row") : tr("Insert %n rows", nullptr, count),
                                        Qt::Vertical, row, count, true));
    return true;
}

bool CleverTableWidget::removeRows(int row, int count)
{
    // In 64 bits again: row 1 with the largest int as count would otherwise wrap to a negative sum
    // and pass the test.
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

// Flagging the structure makes the flush treat the formulas as after moved lines, not just the
// cells heard as changed. It runs at once, without regard to an open batch.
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
    // The bounds start inverted, so the first index replaces all four; the early return above
    // ensures that there is one.
    int top = rowCount(), left = columnCount(), bottom = -1, right = -1;
    for (const QModelIndex &index : selected) {
        top = std::min(top, index.row());
        bottom = std::max(bottom, index.row());
        left = std::min(left, index.column());
        right = std::max(right, index.column());
    }
    // The bounding block of the selection; cells inside it that are not selected copy as empty.
    QList<QStringList> block(bottom - top + 1, QStringList(right - left + 1));
    // Selecting B2 and D3 gives top 1, left 1 and a block of two rows by three columns, with the
    // texts at [0][0] and [1][2] and four empty places.
    for (const QModelIndex &index : selected)
        block[index.row() - top][index.column() - left] = cellRawText(index.row(), index.column());
    const QString text = dataio::clipboardText(block);

    // For a block whose top-left cell is B2 this makes "1", a tab, "1" and a line end, counted
    // from zero. pasteMimeData takes the header apart again, so the two must change together.
    QString origin;
    appendDecimal(origin, top);
    origin += u'\t';
    appendDecimal(origin, left);
    origin += u'\n';

    auto data = std::make_unique<QMimeData>();
    // The plain text carries no origin and is what other programs read. The second format repeats
    // it behind the header, so a paste into a table like this one needs that format alone.
    data->setText(text);
    data->setData(cellsMimeType, (origin + text).toUtf8());
    // The caller owns the result until it hands it to the clipboard.
    return data.release();
}

void CleverTableWidget::copySelection() const
{
    if (QMimeData *data = selectionMimeData())
        QApplication::clipboard()->setMimeData(data); // the clipboard takes it
}

// The clipboard gets its contents before the command is pushed, because the texts are read from
// the cells that the command then empties. Without a selection both the clipboard and the table
// stay as they are.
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

// Works in three stages: find the text and perhaps its origin, parse it into a block and check the
// size, then gather the cells that would differ and push them as one step. Every early return
// comes before the push, so a refused paste leaves the table untouched.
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
        // A missing line end or tab, or a part that is no plain number, leaves the origin unset,
        // and the paste falls back to the ordinary text below.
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
    // Lines can differ in length. The widest decides the size needed, while cells to the right of
    // a shorter line keep their contents, since the loop below stops at that line's own end.
    int blockColumns = 0;
    for (const QStringList &line : block)
        blockColumns = std::max(blockColumns, int(line.size()));

    // One past the last row, and so the row count needed: three lines pasted at row 2 end at 5.
    const qint64 lastRow = qint64(row) + block.size();
    const qint64 lastColumn = qint64(column) + blockColumns;
    const TableSize before = m_sheet->size();
    const qint64 rows = std::max<qint64>(before.rows, lastRow);
    const qint64 columns = std::max<qint64>(before.columns, lastColumn);
    if (!fitsTable(rows, columns))
        return;
    // A block copied from B2, at (1, 1), and pasted at C4, at (3, 2), moves by 2 rows and 1
    // column, so a relative reference to A1 becomes B3. Without an origin nothing is moved.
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
                // When no moved formula can be made, the text is pasted as it was copied.
                cellText = probe.formulaOffset(rowOffset, columnOffset).value_or(cellText);
            }
            const CellKind kindBefore = m_sheet->kindAt(targetRow, targetColumn);
            // An empty text takes the cell away instead of leaving one that holds an empty text,
            // and so replaces a formula cell too.
            const CellKind kind = cellText.isEmpty() ? CellKind::Empty : kindAfterWrite(kindBefore, cellText);
            // Cells that already hold the same kind and text stay out of the step, which keeps the
            // undo record small.
            if (kind == kindBefore && m_sheet->rawTextAt(targetRow, targetColumn) == cellText)
                continue;
            // Both lists are extended together and in the same order, so each old state has its
            // new state at the same place.
            m_sheet->record(cellsBefore, targetRow, targetColumn);
            cellsAfter.append(cellKey(targetRow, targetColumn), kind, cellText);
        }
    }
    const TableSize after{int(rows), int(columns)};
    // A block that changes no cell but reaches beyond the edge still makes a step, because the
    // table grows.
    if (cellsAfter.isEmpty() && before == after)
        return;
    m_undo_stack->push(
        new CellsCommand(this, tr("Paste"), before, after, std::move(cellsBefore), std::move(cellsAfter)));
}

// Without a current cell the block goes to the top left, which also lets a paste fill a table that
// has no cells yet.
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
        // Positions without an item have nothing to clear. If the selection holds no others, the
        // list stays empty and no step enters the history.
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
    // These keys are taken before the base class sees them, since with AnyKeyPressed among the
    // edit triggers it may answer a key by opening an editor. Comparing with a standard key
    // follows the platform's own bindings.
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
        // A platform may bind redo to just one of Ctrl+Y and Ctrl+Shift+Z, so both are tested by
        // hand as well.
        m_undo_stack->redo();
    } else if (event == QKeySequence::Delete
               || (event->key() == Qt::Key_Delete && event->modifiers() == Qt::NoModifier)) {
        clearSelectedCells();
    } else if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)
               && (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier && state() != EditingState) {
        // Enter moves on to the next row, as in a spreadsheet.
        moveCurrentDown();
    } else {
        // Returns without accepting the event, so the base class decides whether an unused key
        // travels on to the parent.
        QTableWidget::keyPressEvent(event);
        return;
    }
    event->accept();
}

// Goes through the overridden moveCursor with no modifier, so Enter on the last row first adds a
// row and then steps into it.
void CleverTableWidget::moveCurrentDown()
{
    const QModelIndex next = moveCursor(MoveDown, Qt::NoModifier);
    if (next.isValid() && selectionModel())
        selectionModel()->setCurrentIndex(next, QItemSelectionModel::ClearAndSelect);
}

// Adds one row or column when the move would leave the table, and returns whether it did. A table
// without a current cell does not grow this way.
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
    // One cursor action cannot go down and right at once, so at most one of the two counts rises,
    // and the label below can rely on that.
    const TableSize after{before.rows + (down ? 1 : 0), before.columns + (right ? 1 : 0)};
    if (!fitsTable(after.rows, after.columns))
        return false;
    auto command = std::make_unique<CellsCommand>(this, down ? tr("Add row") : tr("Add column"), before, after,
                                                  CellRecords(), CellRecords());
    // Set before the push, because the stack tries to merge a command with the one before it
    // during the push; a run of such steps is meant to undo as one.
    command->markAsGrowth();
    m_undo_stack->push(command.release());
    return true;
}

QModelIndex CleverTableWidget::moveCursor(CursorAction cursorAction, Qt::KeyboardModifiers modifiers)
{
    // Growth comes before the base class looks for the target, which then finds the new line. A
    // move with Shift or Ctrl does not grow the table; the keypad flag is ignored, so its arrow
    // keys count as plain ones.
    if ((modifiers & ~Qt::KeypadModifier) == Qt::NoModifier)
        growToward(cursorAction);
    return QTableWidget::moveCursor(cursorAction, modifiers);
}

void CleverTableWidget::closeEditor(QWidget *editor, QAbstractItemDelegate::EndEditHint hint)
{
    // Enter in the cell editor commits (the delegate's SubmitModelCache) and, as in a
    // spreadsheet, moves on to the next row.
    QTableWidget::closeEditor(editor, hint);
    // The editor is closed first, so that the move starts from a table no longer being edited.
    // Other hints, such as the one for a cancelled edit, are left to the base class.
    if (hint == QAbstractItemDelegate::SubmitModelCache)
        moveCurrentDown();
}

// Inserts as many lines as the selection spans, gaps included: with rows 2 and 5 selected, first
// is 2, last is 5, and four rows go in above row 2.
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
    // A last of -1 means that nothing is selected; then one line is inserted at the current cell,
    // or at the end when there is none.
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
    // Leaves before the macro is opened, since an empty macro would still appear as a step in the
    // history.
    if (lines.isEmpty())
        return;
    // Every selected cell contributes its line, so a row selected across three columns is listed
    // three times. The search for runs below needs the lines sorted and without repeats.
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

void CleverTableWidget::retranslateActions()
{
    m_insert_rows->setText(tr("Insert rows above"));
    m_remove_rows->setText(tr("Remove rows"));
    m_insert_columns->setText(tr("Insert columns left"));
    m_remove_columns->setText(tr("Remove columns"));
}

void CleverTableWidget::changeEvent(QEvent *event)
{
    // The actions keep their texts; the context menu's others are made when it opens.
    if (event->type() == QEvent::LanguageChange)
        retranslateActions();
    QTableWidget::changeEvent(event);
}

void CleverTableWidget::contextMenuEvent(QContextMenuEvent *event)
{
    QMenu menu(this);
    // Makes an entry that lives as long as this menu, unlike the four line actions, which belong
    // to the table and are merely shown in it.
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
    // Adds a single row below the lowest selected one, however many are selected. In a table
    // without rows and without a current cell, last starts at -1 and the row goes in at 0.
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
        // The selection is read when the entry is chosen, while the current cell was noted when
        // the menu was built.
        const QModelIndexList selected = selectedIndexes();
        int last = current.isValid() ? current.column() : columnCount() - 1;
        for (const QModelIndex &index : selected)
            last = std::max(last, index.column());
        insertColumns(last + 1, 1);
    });
    menu.addAction(m_remove_columns);
    // Disabled only while the menu is open. The shortcuts use the same action objects, and a
    // disabled action ignores its shortcut, so both are enabled again once exec() returns.
    m_remove_rows->setEnabled(rowCount() > 0);
    m_remove_columns->setEnabled(columnCount() > 0);
    menu.exec(event->globalPos());
    m_remove_rows->setEnabled(true);
    m_remove_columns->setEnabled(true);
    event->accept();
}
