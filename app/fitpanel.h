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

class QThread;
class Ui_Widget;

// Behind the fit controls of the window: connects to the form's widgets explicitly and keeps
// the state those controls work on.
//
// The fit button fits the chosen model to the X and Y columns of the input table and writes the
// coefficients into the output table and the report into the result text; the two calculation
// buttons evaluate the fit at a given X and solve it for a given Y. Failures are written into the
// window (never a modal box), with the cause.
//
// For the plot tab: curve() and fitChanged().
class FitPanel : public QObject {
    Q_OBJECT
public:
    FitPanel(Ui_Widget &ui, QObject *parent);
    ~FitPanel() override;

    // The fitted function, for drawing; an empty function when nothing has been fitted yet.
    std::function<double(double)> curve() const;

    // Tables with more rows than this are fitted on a worker thread while the window stays
    // responsive; smaller ones at once. Lowering it lets a test drive the worker path with few rows.
    void setWorkerThreshold(qsizetype rows) { workerThreshold = rows; }
    // True from the press of the fit button until a fit of a large table has delivered its result.
    bool isFitting() const { return copying.has_value() || worker != nullptr; }

signals:
    // A fit succeeded and replaced the previous one: curve() now gives the new function.
    void fitChanged();

private:
    // What one fit needs, copied out of the widgets so that it can run on another thread: the
    // points already read (small tables) or a copy of the cells to read on the worker.
    struct FitJob {
        fitting::FitRequest request;
        XYData points;
        std::optional<ColumnCopy> cells;
        QString note;
    };
    struct FitOutcome {
        std::optional<fitting::FitResult> result;
        QString failure; // why there is no result
        int skipped = 0;
        QString note;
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

    void fillOutputTable();
    void applyOutputFormat();
    void writeReport();

    void showFormula(int modelIndex);
    void markStale();
    void calculateY();
    void calculateX();

    fitting::NumberStyle outputStyle() const;

    Ui_Widget &ui;
    // The fit on show; shared with the functions that curve() hands out.
    std::shared_ptr<const fitting::FitResult> current;
    // Table rows left out of the current fit because a cell was empty or not a number.
    int currentSkipped = 0;
    // A note on the settings of the current fit that the user should know about.
    QString currentNote;
    // A fit setting changed after the current fit was made.
    bool stale = false;
    // The failure of the last attempt, shown above the current fit's report until the next fit.
    QString lastFailure;

    qsizetype workerThreshold = 200000;
    // A large table's cells being copied, between the window's events, before the worker starts.
    std::optional<FitJob> copying;
    QThread *worker = nullptr;
    std::shared_ptr<std::optional<FitOutcome>> workerOutcome;
    QString fitButtonText;
};
