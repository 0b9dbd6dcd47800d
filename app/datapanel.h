#pragma once

#include "longjob.h"

namespace tamsel::app {
class AppSettings;
}

#include <dataio/dataset.h>
#include <dataio/delimitedtext.h>
#include <smartgrid/clevertablewidget.h>

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <optional>
#include <utility>

class QComboBox;
class QFileDialog;
class QKeyEvent;
class QLabel;
class QMenu;
class QToolButton;
class QMessageBox;
class QTableWidget;
class QWidget;
class Ui_Widget;

// Behind the data controls of the window: loading and saving the input table, the column
// choosers and the formula bar (inputLabel, inputEdit, inputBtn) over the table's current cell.
//
// For the other panels it is the source of the data: dataSet() gives the points of the chosen
// columns as they are now (a snapshot: later edits of the table do not reach it), and
// dataChanged() says when the table or the choice of columns changed.
class DataPanel : public QObject {
    Q_OBJECT
public:
    // Heights of the formula bar's editor: the form's single line, and the expanded editor.
    static constexpr int collapsed_input_height = 24;
    static constexpr int expanded_input_height = 120;

    DataPanel(Ui_Widget &ui, QObject *parent);

    // Reads the file on this thread and replaces the table with its cells (one undo step), then
    // refreshes the column choosers: for the command line and scripts, which have nothing else
    // to do meanwhile. Gives the reason, with the file's line number where there is one, when
    // the file cannot be read; the table is then left as it was.
    std::optional<QString> loadFile(const QString &path);
    // The same for the window: the file is read on a worker behind a progress dialog with
    // Cancel, and loadFinished() reports the outcome; a failure is also shown in a message box.
    void openFile(const QString &path);
    bool isLoading() const { return m_load_job != nullptr; }
    // Stops a load started by openFile; the table stays as it was.
    void cancelLoad();

    // Writes the table's raw texts (formulas as typed), separated as the file name suggests
    // (saved into the file it was loaded from: as that file was). The table then counts as
    // saved.
    std::optional<QString> saveFile(const QString &path);

    // The window's file commands: the open and save dialogs (they start in the current file's
    // folder, or the last folder chosen), and Save, which writes the current file or asks for
    // one. Each gives the dialog it opened, if any.
    QFileDialog *chooseFileToLoad();
    QFileDialog *chooseFileToSave();
    QFileDialog *save();

    // True when the table changed since it was last loaded or saved (or since the start).
    bool isModified() const;

    // Where the recent files and the last folder are kept; none (the default) keeps nothing.
    void useSettings(tamsel::app::AppSettings *settings);

    // Re-evaluates the table's formulas and lists its columns in the X and Y choosers, keeping
    // the current choices where those columns still exist.
    void refresh();

    // The names of the table's columns, the one source of column names for the choosers, the
    // data set, saves and the report: a loaded file's header, the fit tab's written-back columns,
    // whatever an undo gives back. Empty when no column has a name.
    QStringList header() const;
    // The file last loaded or saved, empty while the table holds what was typed in.
    QString currentFile() const { return m_file; }

    // The columns chosen for x, y and σ.
    dataio::ColumnChoice columnChoice() const;
    // The points of the chosen columns, read from the table now, with the column names, the
    // source file and the rows skipped. Take it when the user asks for a fit or a plot: it is a
    // copy, so an edit or undo while a long fit runs cannot change what the fit works on.
    dataio::DataSet dataSet() const;
    // The cells behind dataSet(), copied now in one pass; build() turns them into the data set
    // and may run on a worker. For large tables: a million rows copy in a small part of the time
    // their numbers take to read.
    dataio::CellSnapshot snapshot() const;

    // The line under the table that says what the last load or save did.
    QLabel *statusLabel() const { return m_status; }

    // "(A, 3)": the column letters and the 1-based row of a cell.
    static QString cellPosition(int row, int column);

    // The X and Y columns (0-based) the choosers show after the table's columns changed, from
    // `before` over `oldNames` to `columns` columns named `newNames` ("" or missing where a
    // column has no header). A choice is kept where its column still exists (after a load: the
    // column of the same header when both files have headers, else the same position);
    // otherwise the first two columns are taken, and so they are when a change would leave X
    // and Y on one column. A σ column is kept by the same rule, and otherwise dropped.
    struct ColumnPick {
        int x = 0;
        int y = 1;
        int sigma = -1; // none
        friend bool operator==(const ColumnPick &, const ColumnPick &) = default;
    };
    static ColumnPick followColumns(ColumnPick before, const QStringList &oldNames, const QStringList &newNames,
                                    int columns, bool loaded);
    // A chooser's item: "1", or "1 · LSTAT" for a column with a header.
    static QString chooserText(int column, const QString &name);

signals:
    // The table was replaced by a file's cells.
    void dataLoaded();
    // A load started by openFile ended: `error` is empty on success, and says why otherwise
    // (also when it was cancelled).
    void loadFinished(const QString &error);
    // The cells of the table or the choice of columns changed: a data set taken before is out
    // of date.
    void dataChanged();
    // The table was loaded from or saved to another file.
    void fileChanged(const QString &path);
    // isModified() changed.
    void modifiedChanged(bool modified);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // What a load changes besides the cells: the file, its separator and the status line.
    struct FileState {
        QString path;
        QChar separator = u',';
        QString status;
        int status_columns = -1; // the table's column count the status speaks of; -1: none
    };
    class FileStepCommand;
    FileState fileState() const;
    void applyFileState(const FileState &state);
    void editLikeASpreadsheet();
    void followTheTable();
    void addRecentButton();
    void followTheHistory();
    void fitColumnsLater(int first, int last);
    QWidget *window() const;
    void saveAndReport(const QString &path);
    QString startFolder() const;
    void rememberFolder(const QString &path);
    void setFile(const QString &path, QChar separator);
    void noteRecentFile(const QString &path);
    void updateRecentMenu();
    void openRecentFile(const QString &path);
    void retranslateHostTexts();
    void addSigmaChooser();
    void showSigmaMode();
    void letChoosersShowNames();
    void showError(const QString &title, const QString &text);
    void setLoading(bool loading);
    // `cells`, when given, are the table's cells made on the load's worker from `result`.
    std::optional<QString> applyLoaded(const QString &path, dataio::ReadResult result,
                                       CleverTableWidget::PreparedCells cells = {});
    dataio::DataSetRecipe dataSetRecipe() const;
    void noteDataChange();
    void noteColumnChange();
    void giveMemoryBackIfShrunk();
    void fillColumnChoosers(bool loaded, const QStringList &oldNames);
    void warnSameColumn();
    void setStatus(const QString &text, int columns = -1);
    QString shownStatus() const;
    void showCurrentCell();
    void followCellChange(int row, int column);
    void showCurrentCellUnlessTyping();
    bool handleInputKey(QKeyEvent *event);
    void commitInput();
    void setInputExpanded(bool expanded);
    void retranslate();

    Ui_Widget &m_ui;
    // What the column choosers were last filled from.
    QStringList m_chooser_names;
    int m_chooser_columns = -1;
    bool m_columns_pending = false;
    // Cells the table had at the last undo step or load; a drop by this many gives memory back.
    static constexpr qint64 memory_trim_cells = 100000;
    qint64 m_cells_seen = 0;
    qint64 m_cells_before_load = 0;
    bool m_trim_pending = false;
    QString m_file;
    QChar m_separator = u',';
    tamsel::app::AppSettings *m_settings = nullptr;
    QToolButton *m_recent_button = nullptr;
    QMenu *m_recent_menu = nullptr;
    QLabel *m_sigma_label = nullptr;
    QComboBox *m_sigma_box = nullptr;
    QComboBox *m_sigma_mode_box = nullptr;
    QLabel *m_status = nullptr;
    QPointer<QMessageBox> m_error_box;
    QPointer<tamsel::app::LongJob> m_load_job;
    bool m_change_pending = false;
    std::pair<int, int> m_columns_to_fit{-1, -1}; // first, last; none pending

    bool m_bar_refresh_pending = false;
    QString m_last_status; // the status without the X = Y warning
    int m_status_columns = -1; // as FileState::status_columns
    bool m_warned_same_column = false;
};
