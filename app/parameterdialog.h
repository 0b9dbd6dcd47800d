#pragma once

#include <QDialog>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <vector>

class QLabel;
class QPushButton;
class QTableWidget;

namespace tamsel::app {

// The settings of one parameter of a custom model, as the parameter table shows them.
struct ParameterRow {
    QString name;
    std::optional<double> start;
    std::optional<double> lower;
    std::optional<double> upper;
    bool fixed = false;

    friend bool operator==(const ParameterRow &, const ParameterRow &) = default;
};

// The parameters of a custom expression: its names other than x, in order of first appearance;
// nothing when the expression does not parse.
std::optional<QStringList> expressionParameters(const QString &expression);

// Why the rows cannot be fitted, naming the parameter ("b: the lower bound 2 lies above the upper
// bound 1"); nothing when they can.
std::optional<QString> rowsProblem(const std::vector<ParameterRow> &rows);

} // namespace tamsel::app

// The parameter table of a custom model: name, start, lower and upper bound, fixed, one row per
// parameter of the expression. The fit tab opens it on the expression in funcInput and writes
// what it gives back after the expression, in the settings syntax the fit reads.
class ParameterDialog : public QDialog {
    Q_OBJECT
public:
    // Estimates starts from the data for the parameters in order, or nothing.
    using StartEstimator = std::function<std::optional<std::vector<double>>()>;

    ParameterDialog(const QStringList &names, const std::vector<tamsel::app::ParameterRow> &current,
                    StartEstimator estimator, QWidget *parent);

    // The rows as the user left them; nothing (and a message in the dialog) when a cell holds no
    // number.
    std::optional<std::vector<tamsel::app::ParameterRow>> rows() const;

    // A word above the table, e.g. that the settings in the text could not be read.
    void showNote(const QString &text);

    void accept() override;

protected:
    void changeEvent(QEvent *event) override;

private:
    void retranslate();
    void setRows(const std::vector<tamsel::app::ParameterRow> &rows);
    void estimateStarts();
    void showProblem(const QString &text) const;

    QStringList m_names;
    StartEstimator m_estimator;
    QLabel *m_intro = nullptr;
    QTableWidget *m_table = nullptr;
    QLabel *m_problem = nullptr;
    QPushButton *m_estimate = nullptr;
    QPushButton *m_clear = nullptr;
    QPushButton *m_ok = nullptr;
    QPushButton *m_cancel = nullptr;
};
