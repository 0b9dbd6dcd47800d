#include "fitpanel.h"

#include "xydata.h"

#include <quenth/quenth.h>
#include <tamsel/panelform/ui_widget.h>
#include <tamsel/smartcell/clevertablewidgetitem.h>

#include <QCoreApplication>
#include <QEvent>
#include <QHeaderView>
#include <QThread>
#include <QTimer>

#include <cmath>

namespace {

// The formula of each model, in the order of the function type chooser.
QString modelFormula(int modelIndex)
{
    switch (modelIndex) {
    case 0:
        return QStringLiteral("y = a<sub>0</sub> + a<sub>1</sub>x + … + a<sub>n</sub>x<sup>n</sup>");
    case 1:
        return QStringLiteral("y = a·e<sup>bx</sup>");
    case 2:
        return QStringLiteral("y = a·b<sup>x</sup>");
    case 3:
        return QStringLiteral("y = a + b·ln x");
    case 4:
        return QStringLiteral("y = a·x<sup>b</sup>");
    case 5:
        return QStringLiteral("y = f(x)");
    }
    return QString();
}

// What went wrong, in the user's words; the engine's message then gives the particulars.
QString failureCause(fitting::ErrorKind kind)
{
    switch (kind) {
    case fitting::ErrorKind::InvalidInput:
        return FitPanel::tr("the settings are not valid");
    case fitting::ErrorKind::TooFewPoints:
        return FitPanel::tr("too few points");
    case fitting::ErrorKind::RankDeficient:
        return FitPanel::tr("rank deficiency, the data cannot determine the coefficients");
    case fitting::ErrorKind::BadExpression:
        return FitPanel::tr("bad custom expression");
    case fitting::ErrorKind::NoConvergence:
        return FitPanel::tr("no convergence");
    case fitting::ErrorKind::NoSolution:
        return FitPanel::tr("no solution");
    }
    return QString();
}

// A number the user typed: the cell number syntax, finite values only.
std::optional<double> typedNumber(const QString &text)
{
    const std::optional<double> number = quenth::read_number(text);
    if (number && std::isfinite(*number))
        return number;
    return std::nullopt;
}

QString paragraph(const QString &text)
{
    return QLatin1String("<p>") + text.toHtmlEscaped() + QLatin1String("</p>");
}

// A cell of the report's coefficient table from its markup. A number is never broken across
// lines (an interval breaks only between its bounds); only the headers may wrap.
QString tableCellHtml(const QString &html, bool header = false, bool wrap = true)
{
    const QLatin1String open = !header ? QLatin1String("<td style=\"white-space:nowrap\">")
        : wrap                         ? QLatin1String("<th align=\"left\">")
                                       : QLatin1String("<th align=\"left\" style=\"white-space:nowrap\">");
    const QLatin1String close = header ? QLatin1String("</th>") : QLatin1String("</td>");
    return open + html + close;
}

QString tableCell(const QString &text, bool header = false, bool wrap = true)
{
    return tableCellHtml(text.toHtmlEscaped(), header, wrap);
}

} // namespace

FitPanel::FitPanel(Ui_Widget &form, QObject *parent) : QObject(parent), m_ui(form)
{
    clearExampleResult();
    // The full model names, not a truncated "Polyn": the chooser widens with its longest item.
    m_ui.comboBox->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    labelExponentialItems();
    // Coefficients are read whole, never as "-2.332821e+…".
    m_ui.outputTable->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    m_y_out_tooltip = m_ui.yOut->toolTip();
    m_x_out_tooltip = m_ui.xOut->toolTip();
    // The window's own handler retranslates the form before Qt hands the language change on to
    // the window's children, so a page of the form hears of it once the form's texts are new.
    m_ui.taOut->installEventFilter(this);

    connect(m_ui.fitBtn, &QToolButton::clicked, this, &FitPanel::startFit);
    connect(m_ui.comboBox, &QComboBox::currentIndexChanged, this, &FitPanel::showFormula);
    connect(m_ui.decimalOutBox, &QSpinBox::valueChanged, this, &FitPanel::applyOutputFormat);
    connect(m_ui.scientificOutCheck, &QCheckBox::toggled, this, &FitPanel::applyOutputFormat);
    // A changed setting applies at the next fit; until then the result says it is out of date.
    connect(m_ui.comboBox, &QComboBox::currentIndexChanged, this, &FitPanel::markStale);
    connect(m_ui.numberSpin, &QSpinBox::valueChanged, this, &FitPanel::markStale);
    connect(m_ui.interceptCheck, &QCheckBox::toggled, this, &FitPanel::markStale);
    connect(m_ui.interceptIn, &QLineEdit::textChanged, this, &FitPanel::markStale);
    connect(m_ui.funcInput, &QLineEdit::textChanged, this, &FitPanel::markStale);
    connect(m_ui.calcYOut, &QToolButton::clicked, this, &FitPanel::calculateY);
    connect(m_ui.calcXOut, &QToolButton::clicked, this, &FitPanel::calculateX);
    connect(m_ui.xIn, &QLineEdit::returnPressed, this, &FitPanel::calculateY);
    connect(m_ui.yIn, &QLineEdit::returnPressed, this, &FitPanel::calculateX);
    // A result belongs to the value it was computed from: editing the value takes it away.
    connect(m_ui.xIn, &QLineEdit::textEdited, this, [this] { showCalculation(*m_ui.yOut, QString()); });
    connect(m_ui.yIn, &QLineEdit::textEdited, this, [this] { showCalculation(*m_ui.xOut, QString()); });
    // The form's placeholder text stays until the first change of the function type: the formula
    // is wider, and showing it at once would widen the window the form was laid out for.
}

FitPanel::~FitPanel()
{
    // The thread object is a child of this panel and must not be destroyed while it runs; the
    // job owns copies of its data, so waiting is all it takes.
    if (m_worker)
        m_worker->wait();
}

std::function<double(double)> FitPanel::curve() const
{
    if (!m_current)
        return {};
    return [fit = m_current](double x) { return fitting::evaluate(*fit, x); };
}

fitting::NumberStyle FitPanel::outputStyle() const
{
    return fitting::NumberStyle{m_ui.decimalOutBox->value(), m_ui.scientificOutCheck->isChecked()};
}

QString FitPanel::columnText(int column) const
{
    // The letters that formulas use, and the header of a loaded file when there is one.
    QString letters;
    for (int rest = column + 1; rest > 0; rest = (rest - 1) / 26)
        letters.prepend(QChar(u'A' + (rest - 1) % 26));
    const QTableWidgetItem *header = m_ui.inputTable->horizontalHeaderItem(column);
    const QString name = header ? header->text().trimmed() : QString();
    return name.isEmpty() || name == letters ? letters : letters + QStringLiteral(" · ") + name;
}

void FitPanel::showFormula(int modelIndex)
{
    m_ui.funcLabel->setText(modelFormula(modelIndex));
}

QString FitPanel::exponentialItemText(fitting::ModelKind kind)
{
    // The form's own text of the item, in the language in force, then the formula in the
    // superscript letters that need no rich text (a combo box item is plain text).
    const QString name = QCoreApplication::translate("Widget", "指数");
    return kind == fitting::ModelKind::Exponential ? name + QStringLiteral(" a·eᵇˣ") : name + QStringLiteral(" a·bˣ");
}

void FitPanel::labelExponentialItems()
{
    m_ui.comboBox->setItemText(int(fitting::ModelKind::Exponential),
                               exponentialItemText(fitting::ModelKind::Exponential));
    m_ui.comboBox->setItemText(int(fitting::ModelKind::ExponentialBase),
                               exponentialItemText(fitting::ModelKind::ExponentialBase));
}

bool FitPanel::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_ui.taOut && event->type() == QEvent::LanguageChange)
        retranslate();
    return QObject::eventFilter(watched, event);
}

void FitPanel::retranslate()
{
    labelExponentialItems();
    m_y_out_tooltip = m_ui.yOut->toolTip();
    m_x_out_tooltip = m_ui.xOut->toolTip();
    // Everything this panel wrote is said again in the new language.
    writeReport();
    recalculate();
}

void FitPanel::clearExampleResult()
{
    // The form shows an example fit; until there is a real one, there is no result to show.
    m_ui.outputTable->setRowCount(0);
    m_ui.outputEdit->clear();
}

void FitPanel::markStale()
{
    if (!m_current || m_stale)
        return;
    m_stale = true;
    writeReport();
}

// ---- fitting -------------------------------------------------------------------------------

void FitPanel::startFit()
{
    if (isFitting())
        return;
    std::optional<FitJob> job = prepareJob();
    if (!job)
        return;
    if (!job->cells) {
        deliver(runJob(std::move(*job)));
        return;
    }
    setBusy(true);
    m_copying = std::move(job);
    copySlice();
}

void FitPanel::copySlice()
{
    using namespace std::chrono_literals;
    if (!m_copying->cells->copyMore(*m_ui.inputTable, 15ms)) {
        QTimer::singleShot(0, this, &FitPanel::copySlice);
        return;
    }
    FitJob job = std::move(*m_copying);
    m_copying.reset();
    runInWorker(std::move(job));
}

std::optional<FitPanel::FitJob> FitPanel::prepareJob()
{
    FitJob job;
    const std::optional<fitting::ModelKind> kind = fitting::modelKindFromIndex(m_ui.comboBox->currentIndex());
    if (!kind) {
        showFailure(tr("choose a function type."));
        return std::nullopt;
    }
    job.request.kind = *kind;
    job.request.degree = m_ui.numberSpin->value();

    if (*kind == fitting::ModelKind::Custom) {
        job.request.expression = m_ui.funcInput->text().trimmed();
        if (job.request.expression.isEmpty()) {
            showFailure(tr("bad custom expression: enter an expression in x, e.g. a1*x+exp(b*x)-c^x."));
            return std::nullopt;
        }
        if (m_ui.interceptCheck->isChecked())
            job.note = tr("A custom expression has no fixed intercept: the intercept setting was not used.");
    } else if (m_ui.interceptCheck->isChecked()) {
        const QString text = m_ui.interceptIn->text();
        job.request.intercept = typedNumber(text);
        if (!job.request.intercept) {
            showFailure(tr("bad intercept: \"%1\" is not a finite number.").arg(text.trimmed()));
            return std::nullopt;
        }
    }

    const std::optional<int> xColumn = chosenColumn(*m_ui.xDataBox);
    const std::optional<int> yColumn = chosenColumn(*m_ui.yDataBox);
    const int columns = m_ui.inputTable->columnCount();
    if (!xColumn || !yColumn || *xColumn < 0 || *yColumn < 0 || *xColumn >= columns || *yColumn >= columns) {
        showFailure(tr("no usable rows: the chosen X or Y column is not in the table."));
        return std::nullopt;
    }
    if (*xColumn == *yColumn) {
        // A fit of a column against itself is y = x with r^2 = 1: a perfect fit of nothing.
        showFailure(tr("X and Y are the same column (%1): choose two different columns on the data tab.")
                        .arg(columnText(*xColumn)));
        return std::nullopt;
    }
    job.columns = tr("columns: x = %1, y = %2").arg(columnText(*xColumn), columnText(*yColumn));
    if (m_ui.inputTable->rowCount() > m_worker_threshold)
        job.cells.emplace(*xColumn, *yColumn);
    else
        job.points = readXYColumns(*m_ui.inputTable, *xColumn, *yColumn);
    return job;
}

FitPanel::FitOutcome FitPanel::runJob(FitJob job)
{
    FitOutcome outcome;
    outcome.note = std::move(job.note);
    outcome.columns = std::move(job.columns);
    XYData points = job.cells ? job.cells->read() : std::move(job.points);
    job.cells.reset();
    outcome.skipped = points.skipped;
    if (points.x.empty()) {
        outcome.failure = tr("no usable rows: no row holds numbers in both the X and the Y column (%1 rows skipped).")
                              .arg(points.skipped);
        return outcome;
    }
    fitting::Expected<fitting::FitResult> fitted = fitting::fit(job.request, points.x, points.y);
    if (fitted)
        outcome.result = std::move(fitted).value();
    else
        outcome.failure = failureCause(fitted.error().kind) + QLatin1String(": ") + fitted.error().message;
    return outcome;
}

void FitPanel::runInWorker(FitJob job)
{
    // The outcome is written by the worker and read on this thread once it has finished.
    m_worker_outcome = std::make_shared<std::optional<FitOutcome>>();
    m_worker = QThread::create(
        [job = std::move(job), outcome = m_worker_outcome]() mutable { *outcome = runJob(std::move(job)); });
    m_worker->setParent(this);
    connect(m_worker, &QThread::finished, this, &FitPanel::finishWorker);
    m_worker->start();
}

void FitPanel::setBusy(bool busy)
{
    if (busy) {
        m_fit_button_text = m_ui.fitBtn->text();
        m_ui.fitBtn->setText(tr("Fitting…"));
    } else if (m_ui.fitBtn->text() == tr("Fitting…")) {
        // A language change during the fit has already given the button its new text otherwise.
        m_ui.fitBtn->setText(m_fit_button_text);
    }
    m_ui.fitBtn->setEnabled(!busy);
}

void FitPanel::finishWorker()
{
    m_worker->deleteLater();
    m_worker = nullptr;
    setBusy(false);
    std::optional<FitOutcome> outcome = std::move(*m_worker_outcome);
    m_worker_outcome.reset();
    if (outcome)
        deliver(std::move(*outcome));
}

void FitPanel::deliver(FitOutcome outcome)
{
    if (!outcome.result) {
        showFailure(outcome.failure);
        return;
    }
    m_current = std::make_shared<const fitting::FitResult>(std::move(*outcome.result));
    m_current_skipped = outcome.skipped;
    m_current_note = outcome.note;
    m_current_columns = outcome.columns;
    m_last_failure.clear();
    m_stale = false;
    fillOutputTable();
    writeReport();
    recalculate();
    emit fitChanged();
}

void FitPanel::showFailure(const QString &message)
{
    m_last_failure = tr("Fit failed: %1").arg(message);
    writeReport();
}

// ---- output --------------------------------------------------------------------------------

void FitPanel::fillOutputTable()
{
    QTableWidget &table = *m_ui.outputTable;
    const fitting::FitResult &fit = *m_current;
    const int rows = 1 + int(fit.coefficients.size());
    table.setRowCount(rows);

    auto setRow = [&table](int row, const QString &header, std::optional<double> value) {
        table.setVerticalHeaderItem(row, new QTableWidgetItem(header));
        // The cell keeps the shortest exact text, so copying it loses nothing; the format only
        // changes what is shown.
        table.setItem(row, 0, new CleverTableWidgetItem(value ? quenth::shortest_number_text(*value) : tr("n/a")));
    };
    setRow(0, fitting::r2Label(fit), fit.r2);
    for (int i = 0; i < int(fit.coefficients.size()); ++i)
        setRow(i + 1, fit.coefficients[std::size_t(i)].name, fit.coefficients[std::size_t(i)].value);
    applyOutputFormat();
}

void FitPanel::applyOutputFormat()
{
    if (!m_current)
        return;
    const fitting::NumberStyle style = outputStyle();
    QTableWidget &table = *m_ui.outputTable;
    for (int row = 0; row < table.rowCount(); ++row)
        if (auto *cell = dynamic_cast<CleverTableWidgetItem *>(table.item(row, 0)))
            cell->setFormat(style.decimals, style.scientific);
    writeReport();
    recalculate();
}

void FitPanel::writeReport()
{
    QString html;
    if (!m_last_failure.isEmpty()) {
        html += QLatin1String("<p style=\"color:#c0392b;\"><b>") + m_last_failure.toHtmlEscaped()
            + QLatin1String("</b></p>");
        if (m_current)
            html += paragraph(tr("The table and the text below still show the previous fit."));
    }
    if (m_current) {
        const fitting::FitResult &fit = *m_current;
        const fitting::NumberStyle style = outputStyle();
        const auto number = [&style](double value) { return fitting::formatNumber(value, style); };
        const auto optionalNumber = [&number](std::optional<double> value) {
            return value ? number(*value) : tr("n/a");
        };

        html += paragraph(fitting::equationText(fit, style));
        if (fit.r2)
            html += paragraph(fitting::r2Label(fit) + QLatin1Char('=') + number(*fit.r2));
        else
            html += paragraph(tr("%1 is not defined: every y equals the reference value.").arg(fitting::r2Label(fit)));

        QStringList lines;
        lines << m_current_columns;
        lines << tr("adjusted r^2=%1").arg(optionalNumber(fit.adjusted_r2));
        lines << tr("RMSE=%1").arg(number(fit.rmse));
        lines << tr("residual standard error=%1").arg(optionalNumber(fit.residual_std_error));
        lines << tr("points used: %1, excluded (outside the model's domain): %2, skipped (empty or not a number): %3")
                     .arg(fit.used)
                     .arg(fit.excluded)
                     .arg(m_current_skipped);
        if (fit.excluded_from_start > 0)
            lines << tr("points left out of the starting estimate (y of the other sign): %1")
                         .arg(fit.excluded_from_start);
        if (!m_current_note.isEmpty())
            lines << m_current_note;
        if (m_stale)
            lines << tr("The fit settings have changed since this fit; they apply at the next fit.");
        html += QLatin1String("<p>");
        for (int i = 0; i < lines.size(); ++i) {
            if (i > 0)
                html += QLatin1String("<br/>");
            html += lines[i].toHtmlEscaped();
        }
        html += QLatin1String("</p>");

        html += QLatin1String("<table cellspacing=\"0\" cellpadding=\"3\"><tr>")
            + tableCell(tr("coefficient"), true, false) + tableCell(tr("value"), true)
            + tableCell(tr("standard error"), true) + tableCell(tr("95% confidence interval"), true)
            + QLatin1String("</tr>");
        for (const fitting::Coefficient &c : fit.coefficients) {
            QString error = c.fixed ? tr("fixed") : optionalNumber(c.std_error);
            QString interval = c.ci_low && c.ci_high
                ? QLatin1Char('[') + number(*c.ci_low) + QLatin1String(",<br/>") + number(*c.ci_high) + QLatin1Char(']')
                : (c.fixed ? tr("fixed") : tr("n/a")).toHtmlEscaped();
            html += QLatin1String("<tr>") + tableCell(c.name) + tableCell(number(c.value)) + tableCell(error)
                + tableCellHtml(interval) + QLatin1String("</tr>");
        }
        html += QLatin1String("</table>");
    }
    if (!html.isEmpty())
        m_ui.outputEdit->setHtml(html);
}

// ---- evaluation ----------------------------------------------------------------------------

void FitPanel::showCalculation(QLineEdit &field, const QString &text)
{
    field.setText(text);
    field.setCursorPosition(0);
    const QString &formTip = &field == m_ui.yOut ? m_y_out_tooltip : m_x_out_tooltip;
    field.setToolTip(text.isEmpty() ? formTip : text);
}

void FitPanel::recalculate()
{
    // A result on show is computed again from the same input, for the fit (or language) now in
    // force; an empty field stays empty.
    if (!m_ui.yOut->text().isEmpty())
        calculateY();
    if (!m_ui.xOut->text().isEmpty())
        calculateX();
}

void FitPanel::calculateY()
{
    QLineEdit &out = *m_ui.yOut;
    if (!m_current) {
        showCalculation(out, tr("No fit yet: compute the coefficients first."));
        return;
    }
    const QString text = m_ui.xIn->text().trimmed();
    if (text.isEmpty()) {
        showCalculation(out, tr("Enter an X value."));
        return;
    }
    const std::optional<double> x = typedNumber(text);
    if (!x) {
        showCalculation(out, tr("\"%1\" is not a finite number.").arg(text));
        return;
    }
    const double y = fitting::evaluate(*m_current, *x);
    if (!std::isfinite(y)) {
        showCalculation(out, tr("The fitted function has no finite value at x=%1.").arg(fitting::formatNumber(*x)));
        return;
    }
    showCalculation(out, fitting::formatNumber(y, outputStyle()));
}

void FitPanel::calculateX()
{
    QLineEdit &out = *m_ui.xOut;
    if (!m_current) {
        showCalculation(out, tr("No fit yet: compute the coefficients first."));
        return;
    }
    const QString text = m_ui.yIn->text().trimmed();
    if (text.isEmpty()) {
        showCalculation(out, tr("Enter a Y value."));
        return;
    }
    const std::optional<double> y = typedNumber(text);
    if (!y) {
        showCalculation(out, tr("\"%1\" is not a finite number.").arg(text));
        return;
    }
    const fitting::Expected<std::vector<double>> roots = fitting::solveForX(*m_current, *y);
    if (!roots) {
        const fitting::FitResult &fit = *m_current;
        const bool everywhere = fitting::evaluate(fit, fit.x_min) == *y && fitting::evaluate(fit, fit.x_max) == *y;
        if (roots.error().kind == fitting::ErrorKind::NoSolution && everywhere)
            showCalculation(out,
                            tr("The fitted function is constant: every x in the data range gives y=%1.")
                                .arg(fitting::formatNumber(*y)));
        else if (roots.error().kind == fitting::ErrorKind::NoSolution)
            showCalculation(out,
                            tr("No x in the data range [%1, %2] gives y=%3.")
                                .arg(fitting::formatNumber(fit.x_min), fitting::formatNumber(fit.x_max),
                                     fitting::formatNumber(*y)));
        else
            showCalculation(out, roots.error().message);
        return;
    }
    const fitting::NumberStyle style = outputStyle();
    QStringList texts;
    for (const double x : *roots)
        texts << fitting::formatNumber(x, style);
    showCalculation(out, texts.join(QLatin1String("; ")));
}
