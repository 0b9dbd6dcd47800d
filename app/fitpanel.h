#pragma once

#include "fitreport.h"
#include "longjob.h"
#include "modelcomparison.h"

#include <fitting/fitting.h>

#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <set>

class DataPanel;
class ModelComparisonDialog;
class ParameterDialog;
class PointExclusion;
class QAction;
class QLabel;
class QLineEdit;
class QMenu;
class QPoint;
class QToolButton;
class Ui_Widget;

// Behind the fit controls of the window: connects to the form's widgets explicitly and keeps
// the state those controls work on.
//
// The fit button fits the chosen model to the data panel's data set and writes the coefficients
// into the output table and the report into the result text; the two calculation buttons (or
// Enter in their input fields) evaluate the fit at a given X and solve it for a given Y. Failures
// are written into the window (never a modal box), with the cause. Nothing shown outlives what it
// was computed from: the form's example result is cleared at the start, the X and Y results
// follow a new fit, and the report says when the settings or the table changed after the fit.
//
// The data are taken at the press of the fit button (a snapshot of the table's cells), so an
// edit or undo while a long fit runs cannot reach the fit. Long fits run on a LongJob with
// progress and Cancel.
//
// For the plot tab: curve() and fitChanged().
class FitPanel : public QObject {
    Q_OBJECT
public:
    FitPanel(Ui_Widget &form, QObject *parent);
    ~FitPanel() override;

    // Where the points come from, and which of them the user set aside on the plot; the window
    // sets both once.
    void setDataSource(const DataPanel *data);
    void setExclusion(const PointExclusion *exclusion);

    // The fitted function, for drawing; an empty function when nothing has been fitted yet.
    std::function<double(double)> curve() const;
    // The fit on show, with its data's provenance; null before the first fit.
    std::shared_ptr<const tamsel::app::FitRecord> record() const { return m_record; }

    // Tables with more rows than this, and every custom model (whose iteration may take long at
    // any size), are fitted on a worker while the window stays responsive; the rest at once.
    // Lowering it lets a test drive the worker path with few rows.
    void setWorkerThreshold(qsizetype rows) { m_worker_threshold = rows; }
    // True from the press of the fit button until a fit on the worker has delivered its result.
    bool isFitting() const { return m_job != nullptr; }
    // Stops a fit on the worker; the fit on show stays.
    void cancelFit();

    // The report of the fit on show as a file: CSV and JSON for programs (every number exact),
    // Markdown for people (numbers as the output controls show them). Gives the reason when there
    // is no fit or the file cannot be written; an old file of that name then stays as it was.
    enum class ReportFormat { Csv, Markdown, Json };
    std::optional<QString> exportReport(const QString &path, ReportFormat format) const;
    // The clipboard: the coefficient table as tab-separated rows that a spreadsheet pastes as a
    // table, and the equation in its machine form, which reads back as a formula or an expression.
    void copyCoefficientTable() const;
    void copyEquation() const;
    // Writes the fitted values f(x) and the residuals y − f(x) of the fit on show into two new
    // columns of the input table, after its last one, as numbers under their names, as one undo
    // step; rows without a point stay empty. Gives the reason when it cannot: no fit yet, or a
    // table that changed since the fit (the values would land on other rows).
    std::optional<QString> addFittedColumns();

    // The function type chooser's text of the two exponential models, which the form labels
    // alike: the form's text followed by the model's formula.
    static QString exponentialItemText(fitting::ModelKind kind);

signals:
    // A fit succeeded and replaced the previous one: curve() now gives the new function.
    void fitChanged();
    // A press of the fit button has been answered: a new fit, a failure or a cancellation.
    void fitFinished();
    // A comparison of models asked for in the comparison dialog has been answered.
    void comparisonFinished();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // The fit settings read from the widgets, with a note on any the fit will not use.
    struct Settings {
        fitting::FitRequest request;
        QStringList notes;
        std::set<qsizetype> set_aside; // table rows, copied at the press
    };
    // What a fit gives back: the record, or why there is none.
    struct Outcome {
        std::optional<tamsel::app::FitRecord> record;
        // Every point of the table the fit was asked of (set aside or not), for writing the
        // fitted values back into the table.
        std::shared_ptr<const dataio::DataSet> points;
        QString failure;
    };
    static Outcome fitData(Settings settings, dataio::DataSet table, tamsel::app::JobControl *control);

    std::optional<QString> chosenColumnsProblem() const;
    std::set<qsizetype> setAsideRows() const;
    void startFit();
    std::optional<Settings> readSettings();
    void runOnWorker(Settings settings, dataio::CellSnapshot cells);
    void setBusy(bool busy);
    void deliver(Outcome outcome);
    void showFailure(const QString &message);
    void noteDataChange();
    static dataio::ColumnChoice columnsOf(const tamsel::app::FitRecord &record);

    void addModelControls();
    void retranslateModelControls();
    void useLibraryModel(const tamsel::app::LibraryModel &model);
    void useCandidate(const tamsel::app::CandidateModel &model);
    void openComparison();
    void openParameters();
    // Starts estimated from the chosen data for a model of the library; none for another expression.
    std::function<std::optional<std::vector<double>>()> startEstimator(const QString &expression) const;
    void runComparison(const std::vector<tamsel::app::CandidateModel> &candidates);

    void addResultControls();
    void retranslateResultControls();
    void updateResultControls();
    void chooseExportFile(ReportFormat format);
    void showResultStatus(const QString &text);
    void showReportMenu(const QPoint &position);

    void clearExampleResult();
    void fillOutputTable();
    void applyOutputFormat();
    void writeReport();

    void showFormula(int modelIndex);
    void labelExponentialItems();
    void retranslate();
    void markStale();
    void calculateY();
    void calculateX();
    void recalculate();
    // Writes a calculation result or message into yOut / xOut, with the full text as tooltip so
    // a message wider than the field can still be read.
    void showCalculation(QLineEdit &field, const QString &text);

    fitting::NumberStyle outputStyle() const;

    Ui_Widget &m_ui;
    const DataPanel *m_data = nullptr;
    const PointExclusion *m_exclusion = nullptr;
    // The fit on show; shared with the functions that curve() hands out.
    std::shared_ptr<const tamsel::app::FitRecord> m_record;
    std::shared_ptr<const dataio::DataSet> m_points;
    // The fit panel itself is writing into the table: that is no change of the fit's data.
    bool m_writing_table = false;
    // A fit setting changed after the fit on show was made.
    bool m_stale = false;
    // The table changed after the data of the fit on show were taken.
    bool m_data_changed = false;
    // The table changed while a fit on the worker ran, and the columns chosen at its press.
    bool m_changed_while_fitting = false;
    dataio::ColumnChoice m_press_choice;
    quint64 m_fit_serial = 0; // which press the running job belongs to
    // The failure of the last attempt, shown above the current fit's report until the next fit.
    QString m_last_failure;
    // The form's own tooltips of the two result fields, shown while they hold no result.
    QString m_y_out_tooltip;
    QString m_x_out_tooltip;

    // The host's controls under the output table: other models.
    QToolButton *m_library_button = nullptr;
    QToolButton *m_parameters_button = nullptr;
    QPointer<ParameterDialog> m_parameter_dialog;
    QToolButton *m_compare_button = nullptr;
    QPointer<ModelComparisonDialog> m_comparison_dialog;
    QPointer<tamsel::app::LongJob> m_comparison_job;
    // The host's controls under the report: what can be done with the result.
    QToolButton *m_copy_button = nullptr;
    QToolButton *m_export_button = nullptr;
    QToolButton *m_write_back_button = nullptr;
    QLabel *m_result_status = nullptr;
    QAction *m_copy_table_action = nullptr;
    QAction *m_copy_equation_action = nullptr;
    QAction *m_export_csv_action = nullptr;
    QAction *m_export_markdown_action = nullptr;
    QAction *m_export_json_action = nullptr;

    qsizetype m_worker_threshold = 200000;
    QPointer<tamsel::app::LongJob> m_job;
    QString m_fit_button_text;
};
