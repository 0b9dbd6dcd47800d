#pragma once

#include "fitinput.h"
#include "xydata.h"

#include <fitting/fitting.h>

#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

#include <vector>

class QLineEdit;
class QThread;
class Ui_Widget;

// Behind the fit controls of the window: connects to the form's widgets explicitly and keeps
// the state those controls work on.
//
// The fit button fits the chosen model to the X and Y columns of the input table and writes the
// coefficients into the output table and the report into the result text; the two calculation
// buttons (or Enter in their input fields) evaluate the fit at a given X and solve it for a given
// Y. Failures are written into the window (never a modal box), with the cause. Nothing shown
// outlives what it was computed from: the form's example result is cleared at the start, and the
// X and Y results follow a new fit.
//
// For the plot tab: curve() and fitChanged().
class FitPanel : public QObject {
    Q_OBJECT
public:
    FitPanel(Ui_Widget &form, QObject *parent);
    ~FitPanel() override;

    // The fitted function, for drawing; an empty function when nothing has been fitted yet.
    std::function<double(double)> curve() const;

    // Tables with more rows than this are fitted on a worker thread while the window stays
    // responsive; smaller ones at once. Lowering it lets a test drive the worker path with few rows.
    void setWorkerThreshold(qsizetype rows) { m_worker_threshold = rows; }
    // True from the press of the fit button until a fit of a large table has delivered its result.
    bool isFitting() const { return m_copying.has_value() || m_worker != nullptr; }

    // The function type chooser's text of the two exponential models, which the form labels
    // alike: the form's text followed by the model's formula.
    static QString exponentialItemText(fitting::ModelKind kind);

signals:
    // A fit succeeded and replaced the previous one: curve() now gives the new function.
    void fitChanged();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // What one fit needs, copied out of the widgets so that it can run on another thread: the
    // points already read (small tables) or a copy of the cells to read on the worker.
    struct FitJob {
        fitting::FitRequest request;
        XYData points;
        std::optional<ColumnCopy> cells;
        QString note;
        QString columns; // which table columns the points come from, for the report
    };
    struct FitOutcome {
        std::optional<fitting::FitResult> result;
        QString failure; // why there is no result
        int skipped = 0;
        QString note;
        QString columns;
    };
    static FitOutcome runJob(FitJob job);

    void startFit();
    std::optional<FitJob> prepareJob();
    void copySlice();
    void runInWorker(FitJob job);
    void setBusy(bool busy);
    void finishWorker();
    void deliver(FitOutcome outcome);
    void showFailure(const QString &message);

    void clearExampleResult();
    void fillOutputTable();
    void applyOutputFormat();
    void writeReport();
    QString columnText(int column) const;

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
    // The fit on show; shared with the functions that curve() hands out.
    std::shared_ptr<const fitting::FitResult> m_current;
    // Table rows left out of the current fit because a cell was empty or not a number.
    int m_current_skipped = 0;
    // A note on the settings of the current fit that the user should know about.
    QString m_current_note;
    // The table columns of the current fit, as the report names them.
    QString m_current_columns;
    // A fit setting changed after the current fit was made.
    bool m_stale = false;
    // The failure of the last attempt, shown above the current fit's report until the next fit.
    QString m_last_failure;
    // The form's own tooltips of the two result fields, shown while they hold no result.
    QString m_y_out_tooltip;
    QString m_x_out_tooltip;

    qsizetype m_worker_threshold = 200000;
    // A large table's cells being copied, between the window's events, before the worker starts.
    std::optional<FitJob> m_copying;
    QThread *m_worker = nullptr;
    std::shared_ptr<std::optional<FitOutcome>> m_worker_outcome;
    QString m_fit_button_text;
};
