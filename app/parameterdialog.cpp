/*
 * Lets the user edit the settings of a custom model's parameters in a table, and checks them
 * before they are handed back. The constructor merges the names with the current settings and
 * setRows() writes the result into the cells; from then on the cells hold the input, and rows()
 * parses them back on demand. accept() runs rows() and then rowsProblem(), so the dialog closes as
 * accepted only when the cells parse and the settings agree with each other. Clearing and
 * estimating change the cells but leave the dialog open, and their messages share one label under
 * the table.
 */
#include "parameterdialog.h"

#include <fitting/fitting.h>
#include <quenth/quenth.h>

#include <QCoreApplication>
#include <QEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include <cmath>

namespace tamsel::app {

namespace {

// Gives the free functions below a tr() in the ParameterDialog context, so their messages are
// looked up beside the dialog's own.
class Text {
    Q_DECLARE_TR_FUNCTIONS(ParameterDialog)
};

QString exact(double value)
{
    return quenth::shortest_number_text(value);
}

} // namespace

std::optional<QStringList> expressionParameters(const QString &expression)
{
    const auto parsed = quenth::parse_expression(expression, true);
    if (!parsed)
        return std::nullopt;
    // Works on a copy of the parsed names. The match is case-sensitive: from a, x, b it leaves a,
    // b, while an X would stay as a parameter.
    QStringList names = parsed->args;
    names.removeAll(QStringLiteral("x"));
    return names;
}

// Goes through the rows in order and returns the first problem found, so the user sees one message
// at a time. Within a row the bounds are compared first, so the start is then tested against an
// ordered interval.
std::optional<QString> rowsProblem(const std::vector<ParameterRow> &rows)
{
    bool anyFree = false;
    for (const ParameterRow &row : rows) {
        // The negated comparison also rejects equal bounds: 2 and 2 fail, 1 and 2 pass. A row with
        // one bound or none skips the test.
        if (row.lower && row.upper && !(*row.lower < *row.upper))
            return Text::tr("%1: the lower bound %2 is not below the upper bound %3.")
                .arg(row.name, exact(*row.lower), exact(*row.upper));
        // A start exactly on a bound is allowed: with a lower bound of 0, a start of 0 passes and
        // -0.1 does not.
        if (row.start && ((row.lower && *row.start < *row.lower) || (row.upper && *row.start > *row.upper)))
            return Text::tr("%1: the start %2 lies outside its bounds [%3, %4].")
                .arg(row.name, exact(*row.start), row.lower ? exact(*row.lower) : QStringLiteral("-inf"),
                     row.upper ? exact(*row.upper) : QStringLiteral("inf"));
        if (row.fixed && !row.start)
            return Text::tr("%1: a fixed parameter needs its value in the start column.").arg(row.name);
        anyFree = anyFree || !row.fixed;
    }
    // An empty list passes, because an expression without parameters has nothing that could be
    // fixed.
    if (!rows.empty() && !anyFree)
        return Text::tr("Every parameter is fixed: nothing is left to fit.");
    return std::nullopt;
}

} // namespace tamsel::app

using tamsel::app::ParameterRow;

namespace {

// The values are the column indices of the table, and ColumnCount, kept last, gives their number.
// The header labels in retranslate() are listed in this same order.
enum Column { Name, Start, Lower, Upper, Fixed, ColumnCount };

// A missing value becomes an empty cell, which rows() reads back as missing.
QString cellText(std::optional<double> value)
{
    return value ? quenth::shortest_number_text(*value) : QString();
}

} // namespace

ParameterDialog::ParameterDialog(const QStringList &names, const std::vector<ParameterRow> &current,
                                 StartEstimator estimator, QWidget *parent)
    : QDialog(parent), m_names(names), m_estimator(std::move(estimator))
{
    setObjectName(QStringLiteral("parameterDialog"));
    auto *layout = new QVBoxLayout(this);
    m_intro = new QLabel(this);
    m_intro->setWordWrap(true);
    layout->addWidget(m_intro);

    m_table = new QTableWidget(int(names.size()), ColumnCount, this);
    m_table->setObjectName(QStringLiteral("parameterTable"));
    m_table->verticalHeader()->setVisible(false);
    m_table->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    m_table->horizontalHeader()->setSectionResizeMode(Name, QHeaderView::ResizeToContents);
    m_table->horizontalHeader()->setSectionResizeMode(Fixed, QHeaderView::ResizeToContents);
    layout->addWidget(m_table, 1);

    m_problem = new QLabel(this);
    m_problem->setObjectName(QStringLiteral("parameterProblem"));
    m_problem->setWordWrap(true);
    m_problem->setStyleSheet(QStringLiteral("color: #c0392b;"));
    layout->addWidget(m_problem);

    auto *buttons = new QHBoxLayout;
    m_estimate = new QPushButton(this);
    m_estimate->setObjectName(QStringLiteral("estimateStartsBtn"));
    // An empty estimator converts to false, which leaves the button disabled.
    m_estimate->setEnabled(bool(m_estimator));
    m_clear = new QPushButton(this);
    m_clear->setObjectName(QStringLiteral("clearParametersBtn"));
    m_ok = new QPushButton(this);
    m_ok->setObjectName(QStringLiteral("okBtn"));
    m_ok->setDefault(true);
    m_cancel = new QPushButton(this);
    m_cancel->setObjectName(QStringLiteral("cancelBtn"));
    buttons->addWidget(m_estimate);
    buttons->addWidget(m_clear);
    buttons->addStretch(1);
    buttons->addWidget(m_ok);
    buttons->addWidget(m_cancel);
    layout->addLayout(buttons);

    connect(m_estimate, &QPushButton::clicked, this, &ParameterDialog::estimateStarts);
    // Builds one blank row per name instead of passing an empty list: setRows() writes only the
    // rows it is given and would leave the old cells standing.
    connect(m_clear, &QPushButton::clicked, this, [this] {
        std::vector<ParameterRow> empty;
        for (const QString &name : m_names)
            empty.push_back(ParameterRow{name, {}, {}, {}, false});
        setRows(empty);
    });
    connect(m_ok, &QPushButton::clicked, this, &ParameterDialog::accept);
    connect(m_cancel, &QPushButton::clicked, this, &ParameterDialog::reject);

    // The current settings by name; parameters without any start empty.
    std::vector<ParameterRow> rows;
    // The names decide which rows exist and in what order. A setting whose name is not among them
    // is dropped, and of two settings with the same name the later one wins.
    for (const QString &name : names) {
        ParameterRow row{name, {}, {}, {}, false};
        for (const ParameterRow &set : current)
            if (set.name == name)
                row = set;
        rows.push_back(row);
    }
    setRows(rows);
    // The widgets were created without texts, so this must come after the last of them is made.
    retranslate();
    resize(600, 190 + 34 * int(names.size()));
}

// Replaces the items of each given row; the table deletes the items that were there before. The
// row count stays as the constructor set it, so callers pass one row per name.
void ParameterDialog::setRows(const std::vector<ParameterRow> &rows)
{
    for (int r = 0; r < int(rows.size()); ++r) {
        const ParameterRow &row = rows[std::size_t(r)];
        auto *name = new QTableWidgetItem(row.name);
        // Without the editable flag the name cannot be changed in the table, which keeps it in
        // step with m_names, where rows() takes it from.
        name->setFlags(Qt::ItemIsEnabled);
        m_table->setItem(r, Name, name);
        m_table->setItem(r, Start, new QTableWidgetItem(cellText(row.start)));
        m_table->setItem(r, Lower, new QTableWidgetItem(cellText(row.lower)));
        m_table->setItem(r, Upper, new QTableWidgetItem(cellText(row.upper)));
        auto *fixed = new QTableWidgetItem;
        // Checkable but not editable: the cell offers a check box and no text field.
        fixed->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
        fixed->setCheckState(row.fixed ? Qt::Checked : Qt::Unchecked);
        m_table->setItem(r, Fixed, fixed);
    }
    m_problem->clear();
}

// Parses the cells row by row and gives up at the first one that cannot be used, after showing
// why. The result covers single cells only; whether the values fit together is left to
// rowsProblem().
std::optional<std::vector<ParameterRow>> ParameterDialog::rows() const
{
    std::vector<ParameterRow> rows;
    for (int r = 0; r < m_table->rowCount(); ++r) {
        ParameterRow row;
        row.name = m_names.value(r);
        // Returns true when the cell is usable. An empty cell counts as usable and leaves the
        // value unset; a start that is infinite or not a number is refused.
        const auto read = [&](int column, std::optional<double> &value, const QString &what) {
            // The item is used without a null check because setRows() has put one into each cell.
            const QString text = m_table->item(r, column)->text().trimmed();
            if (text.isEmpty())
                return true;
            value = quenth::read_number(text);
            // An infinite bound is no bound.
            if (value && std::isinf(*value) && column != Start)
                value.reset();
            else if (!value || !std::isfinite(*value)) {
                showProblem(tr("%1: the %2 \"%3\" is not a finite number.").arg(row.name, what, text));
                return false;
            }
            return true;
        };
        // The short-circuit stops at the first bad cell, so its message is not overwritten by one
        // about a later column.
        if (!read(Start, row.start, tr("start")) || !read(Lower, row.lower, tr("lower bound"))
            || !read(Upper, row.upper, tr("upper bound")))
            return std::nullopt;
        row.fixed = m_table->item(r, Fixed)->checkState() == Qt::Checked;
        rows.push_back(row);
    }
    return rows;
}

// Returning without calling the base class keeps the dialog open, with the message visible and the
// input untouched.
void ParameterDialog::accept()
{
    const std::optional<std::vector<ParameterRow>> current = rows();
    if (!current)
        return;
    if (const std::optional<QString> problem = tamsel::app::rowsProblem(*current)) {
        showProblem(*problem);
        return;
    }
    QDialog::accept();
}

void ParameterDialog::estimateStarts()
{
    // Calling an empty std::function would throw, so the estimator is tested here as well as when
    // the button is set up.
    const std::optional<std::vector<double>> starts = m_estimator ? m_estimator() : std::nullopt;
    // The starts are matched to the rows by position alone, so a result of another length cannot
    // be assigned and is refused whole.
    if (!starts || starts->size() != std::size_t(m_table->rowCount())) {
        showProblem(tr("The starts cannot be estimated from the data of the fit tab."));
        return;
    }
    // A fixed parameter keeps its start, since that is the value it is held at. Bounds are not
    // consulted here; accept() compares the new starts with them.
    for (int r = 0; r < m_table->rowCount(); ++r)
        if (m_table->item(r, Fixed)->checkState() != Qt::Checked)
            m_table->item(r, Start)->setText(quenth::shortest_number_text((*starts)[std::size_t(r)]));
    m_problem->clear();
}

// Writes to the label that also shows problems, so the note lasts until the next message, estimate
// or clearing. Call it after construction, which ends with that label empty.
void ParameterDialog::showNote(const QString &text)
{
    m_problem->setText(text);
}

// Const so that rows() can call it: the label pointer stays the same and only the label's text
// changes.
void ParameterDialog::showProblem(const QString &text) const
{
    m_problem->setText(text);
}

void ParameterDialog::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::LanguageChange)
        retranslate();
    QDialog::changeEvent(event);
}

void ParameterDialog::retranslate()
{
    setWindowTitle(tr("Parameters of the custom model"));
    m_intro->setText(tr("Give a start for any parameter, bounds it must stay within, or fix it at its start. Empty "
                        "cells leave the choice to the fit."));
    // The labels are assigned by position and must keep the order of Column.
    m_table->setHorizontalHeaderLabels(
        {tr("parameter"), tr("start"), tr("lower bound"), tr("upper bound"), tr("fixed")});
    m_estimate->setText(tr("Estimate starts"));
    m_estimate->setToolTip(m_estimator ? tr("Starts estimated from the data, for this model of the library")
                                       : tr("Only for the models of the library"));
    m_clear->setText(tr("Clear"));
    m_ok->setText(tr("OK"));
    m_cancel->setText(tr("Cancel"));
}
