#pragma once

#include "modelcomparison.h"

#include <QDialog>

#include <vector>

class QLabel;
class QListWidget;
class QPushButton;
class QTableWidget;

// "Compare models": the user ticks the models to try; the fit panel fits them all to the same
// points (on the worker) and the dialog shows them ranked by AICc, with r², RMSE and how each fit
// ended side by side. A row can be taken over into the fit tab.
//
// A view only: it says what the user asked for through its signals and shows what it is given.
class ModelComparisonDialog : public QDialog {
    Q_OBJECT
public:
    // `candidates` are offered in this order, all ticked.
    ModelComparisonDialog(std::vector<tamsel::app::CandidateModel> candidates, QWidget *parent);

    std::vector<tamsel::app::CandidateModel> chosenCandidates() const;
    // Ticks exactly the candidates whose labels are given (for a test or a later session).
    void choose(const QStringList &labels);

    void setRunning(bool running);
    void showComparison(const tamsel::app::Comparison &comparison);
    void showFailure(const QString &message);

signals:
    void compareRequested(const std::vector<tamsel::app::CandidateModel> &candidates);
    void modelChosen(const tamsel::app::CandidateModel &model);

protected:
    void changeEvent(QEvent *event) override;

private:
    void retranslate();
    void relabelCandidates();
    void updateButtons();

    std::vector<tamsel::app::CandidateModel> m_candidates;
    tamsel::app::Comparison m_comparison;
    QLabel *m_intro = nullptr;
    QListWidget *m_list = nullptr;
    QPushButton *m_compare = nullptr;
    QTableWidget *m_table = nullptr;
    QLabel *m_status = nullptr;
    QPushButton *m_use = nullptr;
    QPushButton *m_close = nullptr;
    bool m_running = false;
    bool m_has_comparison = false;
};
