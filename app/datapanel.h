#pragma once

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <optional>

class QKeyEvent;
class QMessageBox;
class QTableWidget;
class QWidget;
class Ui_Widget;

// Behind the data controls of the window: loading and saving the input table, the column
// choosers and the formula bar (inputLabel, inputEdit, inputBtn) over the table's current cell.
class DataPanel : public QObject {
    Q_OBJECT
public:
    // Heights of the formula bar's editor: the form's single line, and the expanded editor.
    static constexpr int collapsed_input_height = 24;
    static constexpr int expanded_input_height = 120;

    DataPanel(Ui_Widget &ui, QObject *parent);

    // Replaces the table with the file's cells (one undo step) and refreshes the column choosers.
    // Gives the reason, with the file's line number where there is one, when the file cannot be
    // read; the table is then left as it was.
    std::optional<QString> loadFile(const QString &path);
    // Writes the table's raw texts (formulas as typed), separated as the file name suggests.
    std::optional<QString> saveFile(const QString &path) const;

    // Re-evaluates the table's formulas and lists its columns in the X and Y choosers, keeping
    // the current choices where those columns still exist.
    void refresh();

    // The header row of the last loaded file, empty when it had none.
    QStringList header() const { return m_header; }

    // "(A, 3)": the column letters and the 1-based row of a cell.
    static QString cellPosition(int row, int column);

signals:
    void dataLoaded();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QWidget *window() const;
    void chooseFileToLoad();
    void chooseFileToSave();
    void loadAndReport(const QString &path);
    void saveAndReport(const QString &path);
    void showError(const QString &title, const QString &text);
    void fillColumnChoosers();
    void showCurrentCell();
    void followCellChange(int row, int column);
    bool handleInputKey(QKeyEvent *event);
    void commitInput();
    void setInputExpanded(bool expanded);
    void retranslate();

    Ui_Widget &ui;
    QStringList m_header;
    QPointer<QMessageBox> m_error_box;
    bool m_busy = false;
};
