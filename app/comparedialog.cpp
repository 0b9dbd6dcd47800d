/*
 * Offers candidate models as a ticked list, sends the ticked ones out through a signal and turns
 * the Comparison handed back into a ranking table. List rows share their index with m_candidates,
 * and table rows share theirs with m_comparison.ranked, so neither widget may be sorted or
 * reordered on its own. showComparison stores the result before drawing it; rankingRow and
 * comparisonStatus supply its words, and updateButtons derives what can be clicked from the stored
 * state. A language change redraws everything from that stored copy without fitting again.
 */
#include "comparedialog.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QRegularExpression>
#include <QSplitter>
#include <QTableWidget>
#include <QVBoxLayout>

#include <charconv>

using tamsel::app::CandidateModel;
using tamsel::app::ComparedModel;
using tamsel::app::Comparison;
using tamsel::app::Criterion;

namespace {

// Plain digits without group separators. The longest qint64 takes 20 characters, sign included, so
// the buffer of 24 suffices and the error needs no check; to_chars writes no terminating zero,
// hence the explicit length.
QString count(qint64 value)
{
    char buffer[24];
    const auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, value);
    return QString::fromLatin1(buffer, end - buffer);
}

// Fixed notation with the given decimals; a missing value shows as a dash, which keeps it distinct
// from a zero.
QString number(std::optional<double> value, int decimals)
{
    return value ? fitting::formatNumber(*value, fitting::NumberStyle{decimals, false}) : QStringLiteral("–");
}

// Small values in scientific notation, so that an RMSE of 1e-7 does not read as 0.0000.
QString magnitude(std::optional<double> value)
{
    if (!value)
        return QStringLiteral("–");
    // Zero is excluded first because it would otherwise pass the "smaller than 1e-3" test. So
    // 0.0005 and 1e6 come out scientific with 3 decimals, while 0, 0.001 and 999999 stay fixed
    // with 4.
    const bool scientific = *value != 0.0 && (std::abs(*value) < 1e-3 || std::abs(*value) >= 1e6);
    return fitting::formatNumber(*value, fitting::NumberStyle{scientific ? 3 : 4, scientific});
}

// Indexes both the cells of a RankingRow and the table's columns. The header labels in
// retranslate() are listed in the same order and must change along with it; ColumnCount stays last
// so that it equals the number of columns.
enum Column { Rank, Model, CriterionValue, Delta, Weight, R2, Rmse, Parameters, Ended, ColumnCount };

} // namespace

ModelComparisonDialog::ModelComparisonDialog(std::vector<CandidateModel> candidates, QWidget *parent)
    : QDialog(parent), m_candidates(std::move(candidates))
{
    setObjectName(QStringLiteral("modelComparisonDialog"));
    auto *layout = new QVBoxLayout(this);
    m_intro = new QLabel(this);
    m_intro->setWordWrap(true);
    layout->addWidget(m_intro);

    auto *splitter = new QSplitter(Qt::Horizontal, this);
    m_list = new QListWidget(splitter);
    m_list->setObjectName(QStringLiteral("candidateList"));
    for (const CandidateModel &candidate : m_candidates) {
        // Constructing the item with the list as parent appends it, which is what makes list row i
        // stand for m_candidates[i].
        auto *item = new QListWidgetItem(candidate.label, m_list);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(Qt::Checked);
        if (candidate.library)
            item->setToolTip(candidate.library->formula);
        else if (candidate.request.kind == fitting::ModelKind::Custom)
            item->setToolTip(candidate.request.expression);
    }
    m_table = new QTableWidget(0, ColumnCount, splitter);
    m_table->setObjectName(QStringLiteral("comparisonTable"));
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_table->setSelectionMode(QAbstractItemView::SingleSelection);
    m_table->verticalHeader()->setVisible(false);
    m_table->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    m_table->horizontalHeader()->setStretchLastSection(true);
    splitter->setStretchFactor(0, 0);
    splitter->setStretchFactor(1, 1);
    // The ranking needs the room; the list of names little.
    splitter->setSizes({220, 740});
    m_table->setWordWrap(false);
    layout->addWidget(splitter, 1);

    m_status = new QLabel(this);
    m_status->setObjectName(QStringLiteral("comparisonStatus"));
    m_status->setWordWrap(true);
    m_status->setTextInteractionFlags(Qt::TextSelectableByMouse);
    layout->addWidget(m_status);

    auto *buttons = new QHBoxLayout;
    m_compare = new QPushButton(this);
    m_compare->setObjectName(QStringLiteral("compareBtn"));
    m_compare->setDefault(true);
    m_use = new QPushButton(this);
    m_use->setObjectName(QStringLiteral("useModelBtn"));
    m_close = new QPushButton(this);
    m_close->setObjectName(QStringLiteral("closeBtn"));
    buttons->addWidget(m_compare);
    buttons->addWidget(m_use);
    buttons->addStretch(1);
    buttons->addWidget(m_close);
    layout->addLayout(buttons);

    connect(m_compare, &QPushButton::clicked, this, [this] { emit compareRequested(chosenCandidates()); });
    // The row is checked again here, as in updateButtons(), because it is used directly as an
    // index into the ranking; currentRow() is -1 when no cell is current.
    connect(m_use, &QPushButton::clicked, this, [this] {
        const int row = m_table->currentRow();
        if (m_has_comparison && row >= 0 && row < int(m_comparison.ranked.size()))
            emit modelChosen(m_comparison.ranked[std::size_t(row)].model);
    });
    connect(m_close, &QPushButton::clicked, this, &QDialog::close);
    // Connected only now that the buttons and the table exist: ticking the items above would
    // otherwise have called updateButtons() while those pointers were still null.
    connect(m_list, &QListWidget::itemChanged, this, &ModelComparisonDialog::updateButtons);
    connect(m_table, &QTableWidget::currentCellChanged, this, &ModelComparisonDialog::updateButtons);
    retranslate();
    updateButtons();
    resize(960, 520);
}

// Copies in list order, whatever order the user ticked them in; empty when nothing is ticked,
// which is how updateButtons() knows to disable Compare.
std::vector<CandidateModel> ModelComparisonDialog::chosenCandidates() const
{
    std::vector<CandidateModel> chosen;
    for (int i = 0; i < m_list->count(); ++i)
        if (m_list->item(i)->checkState() == Qt::Checked)
            chosen.push_back(m_candidates[std::size_t(i)]);
    return chosen;
}

// Matches the labels as currently shown, so after a language change the new wording counts.
// Unknown labels are ignored, an empty list unticks everything, and candidates sharing a label are
// ticked together.
void ModelComparisonDialog::choose(const QStringList &labels)
{
    for (int i = 0; i < m_list->count(); ++i)
        m_list->item(i)->setCheckState(labels.contains(m_candidates[std::size_t(i)].label) ? Qt::Checked
                                                                                           : Qt::Unchecked);
}

// Ending a run leaves the "Fitting" text in place; showComparison() or showFailure() replaces it
// with the outcome.
void ModelComparisonDialog::setRunning(bool running)
{
    m_running = running;
    if (running)
        m_status->setText(tr("Fitting the models…"));
    updateButtons();
}

// To be called after any change of m_running, m_has_comparison or the ranking; ticks and the
// current cell reach it through signals. Both actions are blocked during a run.
void ModelComparisonDialog::updateButtons()
{
    m_compare->setEnabled(!m_running && !chosenCandidates().empty());
    const int row = m_table->currentRow();
    m_use->setEnabled(!m_running && m_has_comparison && row >= 0 && row < int(m_comparison.ranked.size()));
}

// Only the status line changes: an earlier ranking stays in the table and can still be used.
void ModelComparisonDialog::showFailure(const QString &message)
{
    m_status->setText(message);
}

namespace {

// What a row of the ranking shows: its cells, how the fit ended in full (the cell says it in a
// word), and the fitted equation for the other cells' tooltips.
struct RankingRow {
    // Starts with one empty string per column, so cells can be assigned by index and those left
    // unset show blank.
    QStringList cells = QStringList(ColumnCount);
    QString ended;
    QString tip;
};

// `rank` is 1-based, and `points` is the size of the whole data set, named when a model was fitted
// to fewer.
RankingRow rankingRow(const ComparedModel &m, int rank, qsizetype points)
{
    RankingRow row;
    QStringList &cells = row.cells;
    // A model without a criterion keeps its place in the table but gets no rank number.
    cells[Rank] = m.criterion ? count(rank) : QString();
    cells[Model] = m.model.label;
    cells[CriterionValue] = number(m.criterion, 2);
    cells[Delta] = number(m.delta, 2);
    cells[Weight] = number(m.weight, 3);
    // Without a result there is nothing to read below: the r², RMSE and parameter cells stay
    // blank, and the equation tooltip stays empty.
    if (!m.result) {
        row.ended = ModelComparisonDialog::tr("failed: %1").arg(m.failure);
        cells[Ended] = ModelComparisonDialog::tr("failed");
        return row;
    }
    const fitting::FitResult &fit = *m.result;
    cells[R2] = number(fit.r2, 6);
    cells[Rmse] = magnitude(fit.rmse);
    cells[Parameters] = count(fit.free_coefficients);
    QStringList doubts;
    for (const fitting::Warning &warning : fit.warnings)
        doubts << fitting::warningText(warning);
    // The cell further down takes the part before the first colon, ASCII or full-width as
    // translations may use; a text without a colon is shown whole.
    const QString convergence = fitting::convergenceText(fit.convergence);
    row.ended =
        fit.doubtful() ? ModelComparisonDialog::tr("doubtful: %1").arg(doubts.join(QLatin1Char(' '))) : convergence;
    // Wraps the text built just above, so it has to come after it. With 18 of 20 points used, the
    // tooltip reads "not comparable: fitted to 18 of 20 points;" followed by the convergence or
    // the doubts.
    if (!m.comparable)
        row.ended = ModelComparisonDialog::tr("not comparable: fitted to %1 of %2 points; %3")
                        .arg(count(fit.used), count(points), row.ended);
    // The cell says how in a word ("converged"); the tooltip says all.
    cells[Ended] = fit.doubtful() ? ModelComparisonDialog::tr("doubtful")
                                  : convergence.section(QRegularExpression(QStringLiteral("[:：]")), 0, 0);
    // Takes precedence over "doubtful" in the cell; the tooltip and the row's colour still tell of
    // the doubt.
    if (!m.comparable)
        cells[Ended] = ModelComparisonDialog::tr("not comparable");
    row.tip = fit.equation;
    return row;
}

QString comparisonStatus(const Comparison &comparison)
{
    QString status;
    if (comparison.criterion == Criterion::None)
        status = ModelComparisonDialog::tr(
            "No model has a likelihood to rank by (each passes through every point); they are listed by RMSE.");
    else
        status =
            ModelComparisonDialog::tr(
                "Fitted to %1 points and ranked by %2: lower is better; a difference of more than about 2 is worth "
                "noting, more than 10 is strong. The weight is each model's share of the evidence.")
                .arg(count(comparison.points),
                     comparison.criterion == Criterion::Aicc ? QStringLiteral("AICc") : QStringLiteral("AIC"));
    // Added to the ranking text above, to explain why the column is headed AIC instead of the
    // usual AICc.
    if (comparison.criterion == Criterion::Aic)
        status += QLatin1Char(' ')
            + ModelComparisonDialog::tr("AIC rather than AICc: some model leaves too few points for the correction.");
    return status;
}

} // namespace

void ModelComparisonDialog::showComparison(const Comparison &comparison)
{
    // Stored before retranslate(), which reads the criterion from the members to title the
    // columns.
    m_comparison = comparison;
    m_has_comparison = true;
    retranslate(); // the criterion's column title
    m_table->setRowCount(int(comparison.ranked.size()));
    const QColor doubtful(0xfd, 0xeb, 0xd0);
    const QColor failed(0xf5, 0xd5, 0xd0);
    for (int row = 0; row < int(comparison.ranked.size()); ++row) {
        const ComparedModel &m = comparison.ranked[std::size_t(row)];
        const RankingRow shown = rankingRow(m, row + 1, comparison.points);
        for (int column = 0; column < ColumnCount; ++column) {
            auto *item = new QTableWidgetItem(shown.cells[column]);
            if (column != Model && column != Ended)
                item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            item->setToolTip(column == Ended ? shown.ended : shown.tip);
            // The missing result is tested first, since doubtful() can only be asked of a fit that
            // exists.
            if (!m.result)
                item->setBackground(failed);
            else if (m.result->doubtful())
                item->setBackground(doubtful);
            // The table takes ownership and deletes the item that was in this cell, so showing a
            // new ranking over an old one leaks nothing.
            m_table->setItem(row, column, item);
        }
    }
    // Makes the first row current, so that "Use this model" applies to the top of the ranking at
    // once.
    if (!comparison.ranked.empty())
        m_table->setCurrentCell(0, Model);
    m_status->setText(comparisonStatus(comparison));
    // Needed although the current cell has a signal of its own: if the first row was already
    // current, nothing is emitted, and an empty ranking sets no cell at all.
    updateButtons();
}

void ModelComparisonDialog::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::LanguageChange) {
        retranslate();
        // Before the ranking is redrawn, because its model column is filled from the labels
        // renewed here.
        relabelCandidates();
        // The ranking's words (how each fit ended, the status line) in the new language too.
        if (m_has_comparison) {
            // A copy, so that showComparison() does not get its own member as the argument it
            // assigns from. The row is remembered as well, since showing a ranking moves the
            // selection to the top.
            const Comparison comparison = m_comparison;
            const int row = m_table->currentRow();
            showComparison(comparison);
            m_table->setCurrentCell(row, Model);
        }
    }
    QDialog::changeEvent(event);
}

void ModelComparisonDialog::relabelCandidates()
{
    // The models' names are the fit tab's words for them, in the language they were made in.
    for (std::size_t i = 0; i < m_candidates.size(); ++i) {
        m_candidates[i].label = tamsel::app::candidateLabel(m_candidates[i]);
        // Label and list text change together; choose() compares against the label, the user sees
        // the text.
        m_list->item(int(i))->setText(m_candidates[i].label);
    }
    // The ranking holds its own copies of the models, so renaming the candidates does not reach
    // them.
    for (ComparedModel &compared : m_comparison.ranked)
        compared.model.label = tamsel::app::candidateLabel(compared.model);
}

// Sets every fixed text, and also runs for each new comparison because the criterion is part of
// the column titles.
void ModelComparisonDialog::retranslate()
{
    setWindowTitle(tr("Compare models"));
    m_intro->setText(tr("Tick the models to fit to the data of the fit tab (the same points, with the points set aside "
                        "on the plot left out), then compare them."));
    m_compare->setText(tr("Compare"));
    m_use->setText(tr("Use this model"));
    m_use->setToolTip(tr("Set the fit tab to the selected model"));
    m_close->setText(tr("Close"));
    // AICc is the title before the first comparison and also when there is no criterion to rank
    // by; only a ranking by AIC changes it.
    const QString criterion =
        m_has_comparison && m_comparison.criterion == Criterion::Aic ? QStringLiteral("AIC") : QStringLiteral("AICc");
    m_table->setHorizontalHeaderLabels({tr("rank"), tr("model"), criterion, QStringLiteral("Δ") + criterion,
                                        tr("weight"), QStringLiteral("r²"), QStringLiteral("RMSE"), tr("parameters"),
                                        tr("how the fit ended")});
}
