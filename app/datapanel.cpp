#include "datapanel.h"

#include "appsettings.h"
#include "longjob.h"
#include "menubutton.h"
#include "tabledata.h"
#include "tablelook.h"

#include <dataio/datafile.h>
#include <smartgrid/clevertablewidget.h>
#include <tamsel/panelform/ui_widget.h>
#include <tamsel/smartcell/clevertablewidgetitem.h>

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QIcon>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QSignalBlocker>
#include <QStyleOptionComboBox>
#include <QTimer>
#include <QUndoCommand>
#include <QUndoStack>

#include <algorithm>
#include <charconv>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace {

// What the load's worker hands over: the file as read, and the table's cells made of it.
struct FileOnWorker {
    dataio::ReadResult read;
    CleverTableWidget::PreparedCells cells;
};

// The 0-based column a chooser names: its item data, or for the form's own items ("1", "2") the
// number of its text.
std::optional<int> chosenColumn(const QComboBox &chooser)
{
    if (const QVariant data = chooser.currentData(); data.typeId() == QMetaType::Int)
        return data.toInt() >= 0 ? std::optional(data.toInt()) : std::nullopt;
    const QByteArray text = chooser.currentText().trimmed().toLatin1();
    int column = 0;
    const auto [end, error] = std::from_chars(text.constData(), text.constData() + text.size(), column);
    if (error != std::errc() || end != text.constData() + text.size() || column < 1)
        return std::nullopt;
    return column - 1;
}

bool samePath(const QString &a, const QString &b)
{
    return !a.isEmpty() && !b.isEmpty() && QFileInfo(a).absoluteFilePath() == QFileInfo(b).absoluteFilePath();
}

QString numberText(qint64 value)
{
    char buffer[24];
    const auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, value);
    return QString::fromLatin1(buffer, end - buffer);
}

// The smallest top-left block holding every non-empty cell: trailing empty rows and columns are
// the table's spare room, not data.
QList<QStringList> trimmedToData(QList<QStringList> cells)
{
    qsizetype width = 0;
    qsizetype height = 0;
    for (qsizetype row = 0; row < cells.size(); ++row) {
        const QStringList &line = cells.at(row);
        for (qsizetype column = line.size(); column > 0; --column) {
            if (!line.at(column - 1).isEmpty()) {
                width = std::max(width, column);
                height = row + 1;
                break;
            }
        }
    }
    cells.resize(height);
    for (QStringList &line : cells)
        line.resize(width);
    return cells;
}

// Places a formula cell with `text` at (row, column); the plain item there before is put back.
void placeFormulaCell(QTableWidget &table, int row, int column, const QString &text)
{
    // Placed before it gets its text so that a formula finds the cells it names.
    auto *cell = new CleverTableWidgetItem;
    table.setItem(row, column, cell);
    cell->setText(text);
}

// Turns a plain cell (such as the form's example values) into a formula cell, as one step of the
// table's undo history; undoing brings the plain cell and its text back.
class PlainToFormulaCommand final : public QUndoCommand {
public:
    PlainToFormulaCommand(QTableWidget &table, int row, int column, QString before, QString after)
        : QUndoCommand(DataPanel::tr("Edit cell")), m_table(&table), m_row(row), m_column(column),
          m_before(std::move(before)), m_after(std::move(after))
    {}
    void redo() override
    {
        if (m_table)
            placeFormulaCell(*m_table, m_row, m_column, m_after);
    }
    void undo() override
    {
        if (m_table)
            m_table->setItem(m_row, m_column, new QTableWidgetItem(m_before));
    }

private:
    QPointer<QTableWidget> m_table;
    int m_row;
    int m_column;
    QString m_before;
    QString m_after;
};

void writeCell(CleverTableWidget &table, int row, int column, const QString &text)
{
    const QTableWidgetItem *item = table.item(row, column);
    if (!item || table.formulaItem(row, column) || CleverTableWidget::isLeanCell(item)) {
        // The table's own cells (formula cells, and the lean cells of loaded or typed values) and
        // empty cells change as one undoable step, as an edit in the table does.
        table.setCellText(row, column, text);
    } else if (text != item->text()) {
        table.undoStack()->push(new PlainToFormulaCommand(table, row, column, item->text(), text));
    }
}

} // namespace

// The file the table belongs to, as a part of the undo step of a load: undoing the load gives
// back the file of before (with its separator and the status line that went with it), so that
// Save writes the table into the file it came from and never over the file whose load was
// undone. Redo gives back whatever the file was when the load was undone (a Save As since).
class DataPanel::FileStepCommand final : public QUndoCommand {
public:
    FileStepCommand(DataPanel &panel, FileState before, FileState after, QUndoCommand *parent = nullptr)
        : QUndoCommand(parent), m_panel(&panel), m_before(std::move(before)), m_after(std::move(after))
    {}
    void redo() override
    {
        if (m_panel)
            m_panel->applyFileState(m_after);
    }
    void undo() override
    {
        if (!m_panel)
            return;
        m_after = m_panel->fileState();
        m_panel->applyFileState(m_before);
    }

private:
    QPointer<DataPanel> m_panel;
    FileState m_before;
    FileState m_after;
};

DataPanel::DataPanel(Ui_Widget &ui, QObject *parent) : QObject(parent), m_ui(ui)
{
    editLikeASpreadsheet();
    connect(m_ui.loadBtn, &QAbstractButton::clicked, this, &DataPanel::chooseFileToLoad);
    connect(m_ui.saveBtn, &QAbstractButton::clicked, this, &DataPanel::chooseFileToSave);
    connect(m_ui.refreshBtn, &QAbstractButton::clicked, this, &DataPanel::refresh);
    connect(m_ui.inputBtn, &QAbstractButton::toggled, this, &DataPanel::setInputExpanded);
    followTheTable();
    for (QComboBox *chooser : {m_ui.xDataBox, m_ui.yDataBox}) {
        connect(chooser, &QComboBox::currentIndexChanged, this, &DataPanel::noteDataChange);
        connect(chooser, &QComboBox::currentIndexChanged, this, &DataPanel::warnSameColumn);
    }
    addRecentButton();
    updateRecentMenu();
    addSigmaChooser();
    letChoosersShowNames();
    followTheHistory();

    // The status line under the table: what the last load or save did.
    m_status = new QLabel(m_ui.tabIn);
    m_status->setObjectName(QStringLiteral("dataStatus"));
    m_status->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_ui.verticalLayout_3->addWidget(m_status);
    retranslateHostTexts();
    fillColumnChoosers(false, header());
    m_ui.inputEdit->installEventFilter(this);
    // The window's LanguageChange event retranslates the form (see eventFilter).
    if (QWidget *top = window())
        top->installEventFilter(this);
}

void DataPanel::followTheTable()
{
    connect(m_ui.inputTable, &QTableWidget::currentCellChanged, this, [this] { showCurrentCell(); });
    // The model's ranges, not itemChanged or cellChanged: a cleared cell (Delete, cut) has no item
    // left to tell of, and a host listening cell by cell makes the table report each of a
    // million loaded cells one by one.
    connect(m_ui.inputTable->model(), &QAbstractItemModel::dataChanged, this,
            [this](const QModelIndex &topLeft, const QModelIndex &bottomRight) {
                const int row = m_ui.inputTable->currentRow();
                const int column = m_ui.inputTable->currentColumn();
                if (row >= topLeft.row() && row <= bottomRight.row() && column >= topLeft.column()
                    && column <= bottomRight.column())
                    followCellChange(row, column);
            });
    // Any change of a cell, a header or the chosen columns makes a data set taken before out of
    // date.
    const QAbstractItemModel *model = m_ui.inputTable->model();
    connect(model, &QAbstractItemModel::dataChanged, this, &DataPanel::noteDataChange);
    connect(model, &QAbstractItemModel::headerDataChanged, this, &DataPanel::noteDataChange);
    connect(model, &QAbstractItemModel::rowsRemoved, this, &DataPanel::noteDataChange);
    connect(model, &QAbstractItemModel::columnsRemoved, this, &DataPanel::noteDataChange);
    connect(model, &QAbstractItemModel::modelReset, this, &DataPanel::noteDataChange);
    connect(model, &QAbstractItemModel::headerDataChanged, this, &DataPanel::noteColumnChange);
    connect(model, &QAbstractItemModel::columnsInserted, this, &DataPanel::noteColumnChange);
    connect(model, &QAbstractItemModel::columnsRemoved, this, &DataPanel::noteColumnChange);
    connect(model, &QAbstractItemModel::modelReset, this, &DataPanel::noteColumnChange);
}

void DataPanel::addRecentButton()
{
    // Files opened or saved lately, on a button of the host's next to the save button.
    m_recent_button = new tamsel::app::MenuToolButton(m_ui.tabIn);
    m_recent_button->setObjectName(QStringLiteral("recentBtn"));
    m_recent_button->setIcon(QIcon::fromTheme(QStringLiteral("document-open-recent")));
    m_recent_menu = new QMenu(m_recent_button);
    m_recent_menu->setObjectName(QStringLiteral("recentMenu"));
    m_recent_button->setMenu(m_recent_menu);
    m_ui.hhbox->insertWidget(m_ui.hhbox->indexOf(m_ui.saveBtn) + 1, m_recent_button);
}

void DataPanel::followTheHistory()
{
    connect(m_ui.inputTable->undoStack(), &QUndoStack::cleanChanged, this,
            [this](bool clean) { emit modifiedChanged(!clean); });
    connect(m_ui.inputTable->undoStack(), &QUndoStack::indexChanged, this, &DataPanel::giveMemoryBackIfShrunk);
    // Column names change through the history (a load, setColumnNames, their undo) without a
    // signal of the model's: the choosers look at each step.
    connect(m_ui.inputTable->undoStack(), &QUndoStack::indexChanged, this, &DataPanel::noteColumnChange);
}

void DataPanel::editLikeASpreadsheet()
{
    // The form lets only a double click open a cell's editor; people who work in tables expect
    // typing on a selected cell to replace it and F2 to edit it.
    CleverTableWidget &table = *m_ui.inputTable;
    table.setEditTriggers(table.editTriggers() | QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed
                          | QAbstractItemView::AnyKeyPressed);
    // The form's example values are plain items, which the table keeps plain: a formula typed
    // over one would show as text. As the table's own cells they take formulas like every other
    // cell. This is the table the window starts with, not a step to undo.
    table.setCells(table.rawCells());
    table.undoStack()->clear();
    // Numbers on one line, never broken after the point; columns as wide as their numbers (new
    // ones too: the fit tab's written-back columns), within a cap.
    tamsel::app::OneLineCells::install(table);
    tamsel::app::fitColumnsToContent(table, 0, table.columnCount() - 1);
    connect(table.model(), &QAbstractItemModel::columnsInserted, this,
            [this](const QModelIndex &, int first, int last) { fitColumnsLater(first, last); });
}

void DataPanel::fitColumnsLater(int first, int last)
{
    // Columns are inserted empty and filled afterwards: measured once the step is complete.
    const bool pending = m_columns_to_fit.first >= 0;
    m_columns_to_fit = pending
        ? std::pair(std::min(first, m_columns_to_fit.first), std::max(last, m_columns_to_fit.second))
        : std::pair(first, last);
    if (pending)
        return;
    QTimer::singleShot(0, this, [this] {
        const auto [from, to] = std::exchange(m_columns_to_fit, std::pair(-1, -1));
        tamsel::app::fitColumnsToContent(*m_ui.inputTable, from, to);
    });
}

QWidget *DataPanel::window() const
{
    return qobject_cast<QWidget *>(parent());
}

QString DataPanel::cellPosition(int row, int column)
{
    return u'(' + dataio::columnLetters(column) + QLatin1String(", ") + numberText(row + 1) + u')';
}

std::optional<QString> DataPanel::loadFile(const QString &path)
{
    if (isLoading())
        return tr("Another file is being loaded.");
    return applyLoaded(path, dataio::readFile(path));
}

void DataPanel::openFile(const QString &path)
{
    if (isLoading()) {
        showError(tr("Load data"), tr("Another file is being loaded."));
        return;
    }
    setLoading(true);
    tamsel::app::JobOptions options;
    options.label = tr("Reading %1 …").arg(QDir::toNativeSeparators(path));
    m_load_job = tamsel::app::LongJob::start(
        this, window(), options,
        [path](tamsel::app::JobControl &control) {
            dataio::ReadOptions read;
            read.progress = [&control](qint64 done, qint64 total) {
                control.setProgress(done, total);
                return !control.isCanceled();
            };
            FileOnWorker file{dataio::readFile(path, read), {}};
            // The table's cells are made here too, so that the GUI thread only places them.
            if (file.read && !control.isCanceled())
                file.cells = CleverTableWidget::prepareCells(file.read.value().rows, file.read.value().header);
            if (control.isCanceled())
                file.cells = {}; // deleted on the worker
            return file;
        },
        [this, path](tamsel::app::JobOutcome<FileOnWorker> outcome) {
            const QPointer<tamsel::app::LongJob> job = std::exchange(m_load_job, nullptr);
            if (job && outcome.value && outcome.value->read)
                job->showFinalStep(tr("Filling the table …"));
            setLoading(false);
            if (outcome.value && !outcome.value->read
                && outcome.value->read.error().kind == dataio::DataError::Kind::Cancelled)
                outcome.canceled = true;
            QString error;
            if (outcome.canceled) {
                error = tr("Loading %1 was cancelled; the table is as it was.").arg(QDir::toNativeSeparators(path));
                setStatus(error);
            } else if (!outcome.value) {
                error = tr("Cannot load %1: %2").arg(QDir::toNativeSeparators(path), outcome.failure);
            } else if (const auto failure =
                           applyLoaded(path, std::move(outcome.value->read), std::move(outcome.value->cells))) {
                error = *failure;
            }
            if (!error.isEmpty() && !outcome.canceled)
                showError(tr("Load data"), error);
            emit loadFinished(error);
        });
}

void DataPanel::cancelLoad()
{
    if (m_load_job)
        m_load_job->cancel();
}

void DataPanel::setLoading(bool loading)
{
    m_ui.loadBtn->setEnabled(!loading);
    m_ui.saveBtn->setEnabled(!loading);
    m_recent_button->setEnabled(!loading && !m_recent_menu->isEmpty());
}

DataPanel::FileState DataPanel::fileState() const
{
    return {m_file, m_separator, m_last_status, m_status_columns};
}

void DataPanel::applyFileState(const FileState &state)
{
    setFile(state.path, state.separator);
    setStatus(state.status, state.status_columns);
}

void DataPanel::setFile(const QString &path, QChar separator)
{
    m_separator = separator;
    if (m_file == path)
        return;
    m_file = path;
    emit fileChanged(path);
}

std::optional<QString> DataPanel::applyLoaded(const QString &path, dataio::ReadResult result,
                                              CleverTableWidget::PreparedCells cells)
{
    const QString shownPath = QDir::toNativeSeparators(path);
    if (!result)
        return tr("Cannot load %1: %2").arg(shownPath, result.error().text());
    dataio::DataTable table = std::move(result).value();
    if (table.rows.isEmpty())
        return tr("Cannot load %1: the file holds no data rows.").arg(shownPath);

    const qsizetype columns = std::max(table.columnCount(), qsizetype(1));
    const qsizetype rowCount = table.rows.size();
    const QStringList oldNames = header();
    m_cells_before_load = qint64(m_ui.inputTable->rowCount()) * m_ui.inputTable->columnCount();
    const QString tooLarge = tr("Cannot load %1: the table holds at most %2 cells.")
                                 .arg(shownPath, numberText(CleverTableWidget::maximumCellCount));
    // Refused before it becomes a step of the history, which would be an empty one.
    if (qint64(rowCount) * columns > CleverTableWidget::maximumCellCount)
        return tooLarge;
    const FileState before = fileState();
    // The reader's note (a file decoded as Windows-1252, say) is worth the user's eye.
    const QString loaded =
        tr("Loaded %1: %2 rows, %3 columns.").arg(shownPath, numberText(rowCount), numberText(columns));
    QUndoStack &history = *m_ui.inputTable->undoStack();
    // The cells, the column names and the file are one step of the table's history.
    history.beginMacro(tr("Load %1").arg(QFileInfo(path).fileName()));
    std::optional<QString> failure;
    try {
        // The file's header names the table's columns ("A · LSTAT") in the same undo step as the
        // cells, so that undoing the load gives back the names of before too. The reader's rows
        // go in as they are; a header wider than every row widens the table.
        const bool placed = cells.isEmpty() ? m_ui.inputTable->setCells(table.rows, table.header)
                                            : m_ui.inputTable->setCells(std::move(cells));
        if (!placed)
            failure = tooLarge;
        table.rows = {};
    } catch (const std::bad_alloc &) {
        failure = tr("Cannot load %1: there is not enough memory for a table of this size.").arg(shownPath);
    }
    if (!failure)
        history.push(
            new FileStepCommand(*this, before,
                                {path, table.separator, table.note.isEmpty() ? loaded : loaded + u' ' + table.note,
                                 m_ui.inputTable->columnCount()}));
    history.endMacro();
    if (failure) {
        // Nothing changed; the empty step is taken back (and goes with the next edit).
        history.undo();
        return failure;
    }
    history.setClean();
    tamsel::app::fitColumnsToContent(*m_ui.inputTable, 0, m_ui.inputTable->columnCount() - 1);
    noteRecentFile(path);
    fillColumnChoosers(true, oldNames);
    showCurrentCell();
    // The table before may have been the larger one.
    m_cells_seen = std::max(m_cells_seen, m_cells_before_load);
    giveMemoryBackIfShrunk();
    emit dataLoaded();
    return std::nullopt;
}

std::optional<QString> DataPanel::saveFile(const QString &path)
{
    QList<QStringList> rows = trimmedToData(m_ui.inputTable->rawCells());
    dataio::DataTable table;
    // A header row is written only when the table has names, so that the file loads back to
    // the same cells.
    const QStringList names = header();
    if (!names.isEmpty()) {
        qsizetype width = names.size();
        for (const QStringList &line : rows)
            width = std::max(width, line.size());
        table.header = names;
        table.header.resize(width);
        for (QStringList &line : rows)
            line.resize(width);
    }
    table.rows = dataio::CellRows::fromList(rows);
    // Saved back into the file it came from, a table keeps that file's separator (a blank
    // separated .dat file stays one); a new file is separated as its name suggests.
    const QChar separator = samePath(path, m_file) ? m_separator : dataio::separatorForPath(path);
    const auto saved = dataio::writeFile(path, table, {separator});
    if (!saved)
        return tr("Cannot save %1: %2").arg(QDir::toNativeSeparators(path), saved.error().text());
    setFile(path, separator);
    m_ui.inputTable->undoStack()->setClean();
    noteRecentFile(path);
    setStatus(tr("Saved %1.").arg(QDir::toNativeSeparators(path)));
    return std::nullopt;
}

void DataPanel::giveMemoryBackIfShrunk()
{
    // glibc keeps the memory a program frees for its next allocations instead of giving it back
    // to the system; after a large table has gone (an undone load, a load in place of a large
    // table) the window would go on holding its size. The trim waits for the next turn of the
    // event loop, when the step has finished freeing.
    const qint64 cells = qint64(m_ui.inputTable->rowCount()) * m_ui.inputTable->columnCount();
    const bool shrunk = m_cells_seen - cells >= memory_trim_cells;
    m_cells_seen = cells;
    if (!shrunk || m_trim_pending)
        return;
    m_trim_pending = true;
    QTimer::singleShot(0, this, [this] {
        m_trim_pending = false;
#if defined(__GLIBC__)
        malloc_trim(0);
#endif
    });
}

void DataPanel::noteDataChange()
{
    // A load changes a million cells: one signal for all the changes of one turn of the event
    // loop.
    if (m_change_pending)
        return;
    m_change_pending = true;
    QTimer::singleShot(0, this, [this] {
        m_change_pending = false;
        emit dataChanged();
    });
}

QStringList DataPanel::header() const
{
    // The names of the table's columns, as far as there are columns; none at all when no column
    // has a name.
    QStringList names = m_ui.inputTable->columnNames();
    names.resize(std::min<qsizetype>(names.size(), m_ui.inputTable->columnCount()));
    while (!names.isEmpty() && names.last().trimmed().isEmpty())
        names.removeLast();
    return names;
}

void DataPanel::noteColumnChange()
{
    // Columns added or removed, or named differently (an undo of a load, an inserted column):
    // the choosers list what is there now, once the change is complete.
    if (m_columns_pending)
        return;
    m_columns_pending = true;
    QTimer::singleShot(0, this, [this] {
        m_columns_pending = false;
        if (m_ui.inputTable->columnCount() != m_chooser_columns || header() != m_chooser_names)
            fillColumnChoosers(header() != m_chooser_names, m_chooser_names);
        if (!m_warned_same_column)
            m_status->setText(shownStatus());
    });
}

dataio::ColumnChoice DataPanel::columnChoice() const
{
    dataio::ColumnChoice choice;
    choice.x = chosenColumn(*m_ui.xDataBox).value_or(-1);
    choice.y = chosenColumn(*m_ui.yDataBox).value_or(-1);
    if (const int sigma = m_sigma_box->currentData().toInt(); m_sigma_box->currentIndex() > 0 && sigma >= 0)
        choice.sigma = sigma;
    choice.sigma_mode =
        m_sigma_mode_box->currentIndex() == 1 ? dataio::SigmaMode::Relative : dataio::SigmaMode::Absolute;
    return choice;
}

dataio::DataSetRecipe DataPanel::dataSetRecipe() const
{
    dataio::DataSetRecipe recipe;
    recipe.columns = columnChoice();
    recipe.header = header();
    recipe.source_file = m_file;
    return recipe;
}

dataio::DataSet DataPanel::dataSet() const
{
    return tamsel::app::tableDataSet(*m_ui.inputTable, dataSetRecipe());
}

dataio::CellSnapshot DataPanel::snapshot() const
{
    return dataio::CellSnapshot(tamsel::app::tableCells(*m_ui.inputTable), m_ui.inputTable->rowCount(),
                                dataSetRecipe());
}

void DataPanel::refresh()
{
    m_ui.inputTable->recalculate();
    fillColumnChoosers(false, m_chooser_names);
    showCurrentCell();
}

DataPanel::ColumnPick DataPanel::followColumns(ColumnPick before, const QStringList &oldNames,
                                               const QStringList &newNames, int columns, bool loaded)
{
    const auto nameOf = [](const QStringList &names, int column) {
        return column >= 0 && column < names.size() ? names.at(column).trimmed() : QString();
    };
    // A column chosen by its header follows that header to wherever the new file has it; a
    // named column the new file lacks is gone.
    const auto follow = [&](int column) -> std::optional<int> {
        const QString name = loaded ? nameOf(oldNames, column) : QString();
        if (!name.isEmpty() && !newNames.isEmpty()) {
            for (int index = 0; index < newNames.size() && index < columns; ++index)
                if (newNames.at(index).trimmed() == name)
                    return index;
            return std::nullopt;
        }
        if (column >= 0 && column < columns)
            return column;
        return std::nullopt;
    };
    if (columns <= 0)
        return {-1, -1, -1};
    const std::optional<int> x = follow(before.x);
    const std::optional<int> y = follow(before.y);
    ColumnPick pick{std::min(x.value_or(0), columns - 1), std::min(y.value_or(1), columns - 1), -1};
    // One column for both is never the outcome of a change: it is what gave a silent y = x fit
    // after a one-column file was followed by a wider one.
    if ((loaded || !x || !y) && pick.x == pick.y && columns >= 2) {
        pick.x = 0;
        pick.y = 1;
    }
    // σ only ever stays on a column it was on: weights from a column nobody chose would change
    // the fit behind the user's back.
    if (before.sigma >= 0)
        pick.sigma = follow(before.sigma).value_or(-1);
    return pick;
}

QString DataPanel::chooserText(int column, const QString &name)
{
    const QString number = numberText(column + 1);
    const QString trimmed = name.trimmed();
    return trimmed.isEmpty() ? number : number + QStringLiteral(" · ") + trimmed;
}

void DataPanel::fillColumnChoosers(bool loaded, const QStringList &oldNames)
{
    const int columns = m_ui.inputTable->columnCount();
    const QStringList names = header();
    m_chooser_names = names;
    m_chooser_columns = columns;
    const dataio::ColumnChoice choice = columnChoice();
    const ColumnPick pick =
        followColumns({choice.x, choice.y, choice.sigma.value_or(-1)}, oldNames, names, columns, loaded);
    const auto refill = [&](QComboBox *chooser, int chosen, bool withNone) {
        const QSignalBlocker blocker(chooser);
        chooser->clear();
        if (withNone)
            chooser->addItem(tr("none"), -1);
        for (int column = 0; column < columns; ++column)
            chooser->addItem(chooserText(column, names.value(column)), column);
        chooser->setCurrentIndex(withNone ? chosen + 1 : chosen);
    };
    refill(m_ui.xDataBox, pick.x, false);
    refill(m_ui.yDataBox, pick.y, false);
    refill(m_sigma_box, pick.sigma, true);
    showSigmaMode();
    noteDataChange();
    warnSameColumn();
}

void DataPanel::warnSameColumn()
{
    const dataio::ColumnChoice choice = columnChoice();
    const bool same = choice.x >= 0 && choice.x == choice.y;
    const bool sigmaShared = choice.sigma && (*choice.sigma == choice.x || *choice.sigma == choice.y);
    if (same) {
        m_status->setText(tr("X and Y are the same column (%1): choose two different columns to fit or plot.")
                              .arg(m_ui.xDataBox->currentText()));
    } else if (sigmaShared) {
        m_status->setText(tr("σ is taken from the X or Y column (%1): choose the column of the standard deviations.")
                              .arg(m_sigma_box->currentText()));
    } else if (m_warned_same_column) {
        m_status->setText(shownStatus());
    }
    m_warned_same_column = same || sigmaShared;
}

void DataPanel::setStatus(const QString &text, int columns)
{
    m_last_status = text;
    m_status_columns = columns;
    m_status->setText(shownStatus());
    m_warned_same_column = false;
    warnSameColumn();
}

QString DataPanel::shownStatus() const
{
    // "Loaded …: 2 columns" stays true after columns were added or removed (the fit's values
    // written into the table, say): the line then says what the table holds now.
    const int columns = m_ui.inputTable->columnCount();
    if (m_status_columns < 0 || columns == m_status_columns)
        return m_last_status;
    return m_last_status + u' ' + tr("The table now has %1 columns.").arg(numberText(columns));
}

QString DataPanel::startFolder() const
{
    if (!m_file.isEmpty())
        return QFileInfo(m_file).absolutePath();
    if (m_settings && !m_settings->lastFolder().isEmpty())
        return m_settings->lastFolder();
    return QString();
}

void DataPanel::rememberFolder(const QString &path)
{
    if (m_settings)
        m_settings->setLastFolder(QFileInfo(path).absolutePath());
}

QFileDialog *DataPanel::chooseFileToLoad()
{
    auto *dialog = new QFileDialog(window(), tr("Load data"), startFolder());
    dialog->setObjectName(QStringLiteral("loadDialog"));
    dialog->setOption(QFileDialog::DontUseNativeDialog);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setAcceptMode(QFileDialog::AcceptOpen);
    dialog->setFileMode(QFileDialog::ExistingFile);
    dialog->setNameFilters({tr("Data files (*.csv *.tsv *.txt *.dat)"), tr("All files (*)")});
    connect(dialog, &QFileDialog::fileSelected, this, [this](const QString &path) {
        rememberFolder(path);
        openFile(path);
    });
    dialog->open();
    return dialog;
}

QFileDialog *DataPanel::chooseFileToSave()
{
    auto *dialog = new QFileDialog(window(), tr("Save data"), startFolder());
    dialog->setObjectName(QStringLiteral("saveDialog"));
    dialog->setOption(QFileDialog::DontUseNativeDialog);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setAcceptMode(QFileDialog::AcceptSave);
    dialog->setNameFilters({tr("Comma separated (*.csv)"), tr("Tab separated (*.tsv *.txt)")});
    dialog->setDefaultSuffix(QStringLiteral("csv"));
    if (!m_file.isEmpty())
        dialog->selectFile(QFileInfo(m_file).fileName());
    connect(dialog, &QFileDialog::fileSelected, this, [this](const QString &path) {
        rememberFolder(path);
        saveAndReport(path);
    });
    dialog->open();
    return dialog;
}

QFileDialog *DataPanel::save()
{
    if (m_file.isEmpty())
        return chooseFileToSave();
    saveAndReport(m_file);
    return nullptr;
}

void DataPanel::saveAndReport(const QString &path)
{
    if (const auto error = saveFile(path))
        showError(tr("Save data"), *error);
}

bool DataPanel::isModified() const
{
    return !m_ui.inputTable->undoStack()->isClean();
}

void DataPanel::useSettings(tamsel::app::AppSettings *settings)
{
    m_settings = settings;
    updateRecentMenu();
}

void DataPanel::noteRecentFile(const QString &path)
{
    if (!m_settings)
        return;
    m_settings->noteRecentFile(path);
    updateRecentMenu();
}

void DataPanel::updateRecentMenu()
{
    m_recent_menu->clear();
    const QStringList files = m_settings ? m_settings->recentFiles() : QStringList();
    for (const QString &file : files) {
        // The name first, where the eye looks; the folder to tell files of one name apart.
        const QFileInfo info(file);
        QAction *action =
            m_recent_menu->addAction(tr("%1 — %2").arg(info.fileName(), QDir::toNativeSeparators(info.absolutePath())));
        action->setData(file);
        action->setToolTip(QDir::toNativeSeparators(file));
        connect(action, &QAction::triggered, this, [this, file] { openRecentFile(file); });
    }
    if (!files.isEmpty()) {
        m_recent_menu->addSeparator();
        QAction *clear = m_recent_menu->addAction(tr("Clear the list"));
        clear->setObjectName(QStringLiteral("clearRecentAction"));
        connect(clear, &QAction::triggered, this, [this] {
            if (m_settings)
                m_settings->clearRecentFiles();
            updateRecentMenu();
        });
    }
    m_recent_button->setEnabled(!files.isEmpty() && !isLoading());
}

void DataPanel::openRecentFile(const QString &path)
{
    if (!QFileInfo::exists(path)) {
        // A file moved or deleted since: say so and drop it from the list.
        if (m_settings)
            m_settings->forgetRecentFile(path);
        updateRecentMenu();
        showError(tr("Load data"), tr("%1 no longer exists.").arg(QDir::toNativeSeparators(path)));
        return;
    }
    openFile(path);
}

void DataPanel::showError(const QString &title, const QString &text)
{
    // One message at a time: a new failure replaces the text of the box still open.
    if (!m_error_box) {
        m_error_box = new QMessageBox(QMessageBox::Warning, title, text, QMessageBox::Ok, window());
        m_error_box->setObjectName(QStringLiteral("dataError"));
        m_error_box->setAttribute(Qt::WA_DeleteOnClose);
    } else {
        m_error_box->setWindowTitle(title);
        m_error_box->setText(text);
    }
    m_error_box->open();
}

void DataPanel::showCurrentCell()
{
    const int row = m_ui.inputTable->currentRow();
    const int column = m_ui.inputTable->currentColumn();
    if (row < 0 || column < 0) {
        m_ui.inputLabel->setText(QStringLiteral("(Col, Row)"));
        m_ui.inputEdit->clear();
        return;
    }
    m_ui.inputLabel->setText(cellPosition(row, column));
    m_ui.inputEdit->setPlainText(m_ui.inputTable->cellRawText(row, column));
}

void DataPanel::followCellChange(int row, int column)
{
    if (row != m_ui.inputTable->currentRow() || column != m_ui.inputTable->currentColumn())
        return;
    showCurrentCellUnlessTyping();
    // A text written into a formula cell from outside the table's edits (model()->setData) is
    // told of before the cell has taken it as its raw text: look again once the write is done.
    if (m_bar_refresh_pending)
        return;
    m_bar_refresh_pending = true;
    QTimer::singleShot(0, this, [this] {
        m_bar_refresh_pending = false;
        showCurrentCellUnlessTyping();
    });
}

void DataPanel::showCurrentCellUnlessTyping()
{
    // A change made in the table shows in the bar, unless the user is typing there.
    if (!m_ui.inputEdit->hasFocus())
        showCurrentCell();
}

bool DataPanel::handleInputKey(QKeyEvent *event)
{
    if (event->key() != Qt::Key_Return && event->key() != Qt::Key_Enter)
        return false;
    if ((event->modifiers() & Qt::ShiftModifier) && m_ui.inputBtn->isChecked()) {
        m_ui.inputEdit->textCursor().insertText(QStringLiteral("\n"));
        return true;
    }
    commitInput();
    return true;
}

void DataPanel::commitInput()
{
    const int row = m_ui.inputTable->currentRow();
    const int column = m_ui.inputTable->currentColumn();
    if (row < 0 || column < 0)
        return;
    const QString text = m_ui.inputEdit->toPlainText();
    writeCell(*m_ui.inputTable, row, column, text);
    showCurrentCell();
}

void DataPanel::setInputExpanded(bool expanded)
{
    m_ui.inputEdit->setMaximumHeight(expanded ? expanded_input_height : collapsed_input_height);
    m_ui.inputEdit->setMinimumHeight(expanded ? expanded_input_height / 2 : 0);
}

void DataPanel::addSigmaChooser()
{
    // Next to the X and Y choosers: the column of the standard deviations of y (weights of the
    // fit, error bars of the plot), and whether they are absolute or only relative.
    m_sigma_label = new QLabel(m_ui.tabIn);
    m_sigma_label->setObjectName(QStringLiteral("sigmaLabel"));
    m_sigma_box = new QComboBox(m_ui.tabIn);
    m_sigma_box->setObjectName(QStringLiteral("sigmaDataBox"));
    m_sigma_box->addItem(QString(), -1);
    m_sigma_mode_box = new QComboBox(m_ui.tabIn);
    m_sigma_mode_box->setObjectName(QStringLiteral("sigmaModeBox"));
    m_sigma_mode_box->addItems({QString(), QString()});
    m_ui.hhbox->addWidget(m_sigma_label);
    m_ui.hhbox->addWidget(m_sigma_box);
    m_ui.hhbox->addWidget(m_sigma_mode_box);
    showSigmaMode();
    connect(m_sigma_box, &QComboBox::currentIndexChanged, this, [this] {
        showSigmaMode();
        noteDataChange();
        warnSameColumn();
    });
    connect(m_sigma_mode_box, &QComboBox::currentIndexChanged, this, &DataPanel::noteDataChange);
}

void DataPanel::letChoosersShowNames()
{
    // The form's choosers keep the width of their first items ("1", "2"); a column's name
    // ("2 · pressure") must show where the row has room, and give way only down to the number
    // and the start of the name where it has none (the σ mode chooser appearing), never to the
    // number alone.
    for (QComboBox *chooser : {m_ui.xDataBox, m_ui.yDataBox, m_sigma_box}) {
        chooser->setSizeAdjustPolicy(QComboBox::AdjustToContents);
        QStyleOptionComboBox option;
        option.initFrom(chooser);
        const QSize text(chooser->fontMetrics().horizontalAdvance(QStringLiteral("0 · na")),
                         chooser->fontMetrics().height());
        chooser->setMinimumWidth(
            chooser->style()->sizeFromContents(QStyle::CT_ComboBox, &option, text, chooser).width());
    }
}

void DataPanel::showSigmaMode()
{
    // Shown only with a σ column: the tool row has no room to spare at the window's first size.
    const bool chosen = m_sigma_box->currentIndex() > 0;
    m_sigma_mode_box->setEnabled(chosen);
    m_sigma_mode_box->setVisible(chosen);
}

void DataPanel::retranslateHostTexts()
{
    m_recent_button->setText(tr("Recent"));
    m_recent_button->setToolTip(tr("Load a file opened or saved lately"));
    updateRecentMenu();
    // "σ" alone: at the window's first size the tool row has no room for "(column)" once the σ
    // mode chooser shows; the choosers' names need it more.
    m_sigma_label->setText(tr("σ"));
    m_sigma_label->setToolTip(tr("The column of the standard deviations of Y"));
    m_sigma_box->setItemText(0, tr("none"));
    m_sigma_box->setToolTip(tr("The column of the standard deviations of Y: weights of the fit, error bars of "
                               "the plot. Every σ must be positive."));
    m_sigma_mode_box->setItemText(0, tr("absolute"));
    m_sigma_mode_box->setItemText(1, tr("relative"));
    m_sigma_mode_box->setToolTip(tr("Absolute: σ in the units of Y; the parameter errors follow from σ alone. "
                                    "Relative: only the ratios of σ count; the errors are scaled by the "
                                    "scatter of the fit."));
}

void DataPanel::retranslate()
{
    // retranslateUi empties the custom expression; the user's text must survive a language change.
    const QString expression = m_ui.funcInput->text();
    m_ui.retranslateUi(window());
    m_ui.funcInput->setText(expression);
    retranslateHostTexts();
}

bool DataPanel::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_ui.inputEdit && event->type() == QEvent::KeyPress)
        return handleInputKey(static_cast<QKeyEvent *>(event));
    if (watched == window() && event->type() == QEvent::LanguageChange)
        retranslate();
    return QObject::eventFilter(watched, event);
}
