#include "fitpanel.h"

#include "xydata.h"

#include <quenth/quenth.h>
#include <tamsel/panelform/ui_widget.h>
#include <tamsel/smartcell/clevertablewidgetitem.h>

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

QString tableCell(const QString &text, bool header = false)
{
    const QLatin1String open = header ? QLatin1String("<th align=\"left\">") : QLatin1String("<td>");
    const QLatin1String close = header ? QLatin1String("</th>") : QLatin1String("</td>");
    return open + text.toHtmlEscaped() + close;
}

} // namespace

FitPanel::FitPanel(Ui_Widget &ui, QObject *parent) : QObject(parent), ui(ui)
{
    connect(ui.fitBtn, &QToolButton::clicked, this, &FitPanel::startFit);
    connect(ui.comboBox, &QComboBox::currentIndexChanged, this, &FitPanel::showFormula);
    connect(ui.decimalOutBox, &QSpinBox::valueChanged, this, &FitPanel::applyOutputFormat);
    connect(ui.scientificOutCheck, &QCheckBox::toggled, this, &FitPanel::applyOutputFormat);
    // A changed setting applies at the next fit; until then the result says it is out of date.
    connect(ui.comboBox, &QComboBox::currentIndexChanged, this, &FitPanel::markStale);
    connect(ui.numberSpin, &QSpinBox::valueChanged, this, &FitPanel::markStale);
    connect(ui.interceptCheck, &QCheckBox::toggled, this, &FitPanel::markStale);
    connect(ui.interceptIn, &QLineEdit::textChanged, this, &FitPanel::markStale);
    connect(ui.funcInput, &QLineEdit::textChanged, this, &FitPanel::markStale);
    connect(ui.calcYOut, &QToolButton::clicked, this, &FitPanel::calculateY);
    connect(ui.calcXOut, &QToolButton::clicked, this, &FitPanel::calculateX);
    // The form's placeholder text stays until the first change of the function type: the formula
    // is wider, and showing it at once would widen the window the form was laid out for.
}

FitPanel::~FitPanel()
{
    // The thread object is a child of this panel and must not be destroyed while it runs; the
    // job owns copies of its data, so waiting is all it takes.
    if (worker)
        worker->wait();
}

std::function<double(double)> FitPanel::curve() const
{
    if (!current)
        return {};
    return [fit = current](double x) { return fitting::evaluate(*fit, x); };
}

fitting::NumberStyle FitPanel::outputStyle() const
{
    return fitting::NumberStyle{ui.decimalOutBox->value(), ui.scientificOutCheck->isChecked()};
}

void FitPanel::showFormula(int modelIndex)
{
    ui.funcLabel->setText(modelFormula(modelIndex));
}

void FitPanel::markStale()
{
    if (!current || stale)
        return;
    stale = true;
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
    copying = std::move(job);
    copySlice();
}

void FitPanel::copySlice()
{
    using namespace std::chrono_literals;
    if (!copying->cells->copyMore(*ui.inputTable, 15ms)) {
        QTimer::singleShot(0, this, &FitPanel::copySlice);
        return;
    }
    FitJob job = std::move(*copying);
    copying.reset();
    runInWorker(std::move(job));
}

std::optional<FitPanel::FitJob> FitPanel::prepareJob()
{
    FitJob job;
    const std::optional<fitting::ModelKind> kind = fitting::modelKindFromIndex(ui.comboBox->currentIndex());
    if (!kind) {
        showFailure(tr("choose a function type."));
        return std::nullopt;
    }
    job.request.kind = *kind;
    job.request.degree = ui.numberSpin->value();

    if (*kind == fitting::ModelKind::Custom) {
        job.request.expression = ui.funcInput->text().trimmed();
        if (job.request.expression.isEmpty()) {
            showFailure(tr("bad custom expression: enter an expression in x, e.g. a1*x+exp(b*x)-c^x."));
            return std::nullopt;
        }
        if (ui.interceptCheck->isChecked())
            job.note = tr("A custom expression has no fixed intercept: the intercept setting was not used.");
    } else if (ui.interceptCheck->isChecked()) {
        const QString text = ui.interceptIn->text();
        job.request.intercept = typedNumber(text);
        if (!job.request.intercept) {
            showFailure(tr("bad intercept: \"%1\" is not a finite number.").arg(text.trimmed()));
            return std::nullopt;
        }
    }

    const std::optional<int> xColumn = chosenColumn(*ui.xDataBox);
    const std::optional<int> yColumn = chosenColumn(*ui.yDataBox);
    const int columns = ui.inputTable->columnCount();
    if (!xColumn || !yColumn || *xColumn < 0 || *yColumn < 0 || *xColumn >= columns || *yColumn >= columns) {
        showFailure(tr("no usable rows: the chosen X or Y column is not in the table."));
        return std::nullopt;
    }
    if (ui.inputTable->rowCount() > workerThreshold)
        job.cells.emplace(*xColumn, *yColumn);
    else
        job.points = readXYColumns(*ui.inputTable, *xColumn, *yColumn);
    return job;
}

FitPanel::FitOutcome FitPanel::runJob(FitJob job)
{
    FitOutcome outcome;
    outcome.note = std::move(job.note);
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
    workerOutcome = std::make_shared<std::optional<FitOutcome>>();
    worker = QThread::create(
        [job = std::move(job), outcome = workerOutcome]() mutable { *outcome = runJob(std::move(job)); });
    worker->setParent(this);
    connect(worker, &QThread::finished, this, &FitPanel::finishWorker);
    worker->start();
}

void FitPanel::setBusy(bool busy)
{
    if (busy) {
        fitButtonText = ui.fitBtn->text();
        ui.fitBtn->setText(tr("Fitting…"));
    } else if (ui.fitBtn->text() == tr("Fitting…")) {
        // A language change during the fit has already given the button its new text otherwise.
        ui.fitBtn->setText(fitButtonText);
    }
    ui.fitBtn->setEnabled(!busy);
}

void FitPanel::finishWorker()
{
    worker->deleteLater();
    worker = nullptr;
    setBusy(false);
    std::optional<FitOutcome> outcome = std::move(*workerOutcome);
    workerOutcome.reset();
    if (outcome)
        deliver(std::move(*outcome));
}

void FitPanel::deliver(FitOutcome outcome)
{
    if (!outcome.result) {
        showFailure(outcome.failure);
        return;
    }
    current = std::make_shared<const fitting::FitResult>(std::move(*outcome.result));
    currentSkipped = outcome.skipped;
    currentNote = outcome.note;
    lastFailure.clear();
    stale = false;
    fillOutputTable();
    writeReport();
    emit fitChanged();
}

void FitPanel::showFailure(const QString &message)
{
    lastFailure = tr("Fit failed: %1").arg(message);
    writeReport();
}

// ---- output --------------------------------------------------------------------------------

void FitPanel::fillOutputTable()
{
    QTableWidget &table = *ui.outputTable;
    const fitting::FitResult &fit = *current;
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
    if (!current)
        return;
    const fitting::NumberStyle style = outputStyle();
    QTableWidget &table = *ui.outputTable;
    for (int row = 0; row < table.rowCount(); ++row)
        if (auto *cell = dynamic_cast<CleverTableWidgetItem *>(table.item(row, 0)))
            cell->setFormat(style.decimals, style.scientific);
    writeReport();
}

void FitPanel::writeReport()
{
    QString html;
    if (!lastFailure.isEmpty()) {
        html +=
            QLatin1String("<p style=\"color:#c0392b;\"><b>") + lastFailure.toHtmlEscaped() + QLatin1String("</b></p>");
        if (current)
            html += paragraph(tr("The table and the text below still show the previous fit."));
    }
    if (current) {
        const fitting::FitResult &fit = *current;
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
        lines << tr("adjusted r^2=%1").arg(optionalNumber(fit.adjusted_r2));
        lines << tr("RMSE=%1").arg(number(fit.rmse));
        lines << tr("residual standard error=%1").arg(optionalNumber(fit.residual_std_error));
        lines << tr("points used: %1, excluded (outside the model's domain): %2, skipped (empty or not a number): %3")
                     .arg(fit.used)
                     .arg(fit.excluded)
                     .arg(currentSkipped);
        if (fit.excluded_from_start > 0)
            lines << tr("points left out of the starting estimate (y of the other sign): %1")
                         .arg(fit.excluded_from_start);
        if (!currentNote.isEmpty())
            lines << currentNote;
        if (stale)
            lines << tr("The fit settings have changed since this fit; they apply at the next fit.");
        html += QLatin1String("<p>");
        for (int i = 0; i < lines.size(); ++i) {
            if (i > 0)
                html += QLatin1String("<br/>");
            html += lines[i].toHtmlEscaped();
        }
        html += QLatin1String("</p>");

        html += QLatin1String("<table cellspacing=\"0\" cellpadding=\"3\"><tr>") + tableCell(tr("coefficient"), true)
            + tableCell(tr("value"), true) + tableCell(tr("standard error"), true)
            + tableCell(tr("95% confidence interval"), true) + QLatin1String("</tr>");
        for (const fitting::Coefficient &c : fit.coefficients) {
            QString error = c.fixed ? tr("fixed") : optionalNumber(c.std_error);
            QString interval = c.ci_low && c.ci_high
                ? QLatin1Char('[') + number(*c.ci_low) + QLatin1String(", ") + number(*c.ci_high) + QLatin1Char(']')
                : (c.fixed ? tr("fixed") : tr("n/a"));
            html += QLatin1String("<tr>") + tableCell(c.name) + tableCell(number(c.value)) + tableCell(error)
                + tableCell(interval) + QLatin1String("</tr>");
        }
        html += QLatin1String("</table>");
    }
    if (!html.isEmpty())
        ui.outputEdit->setHtml(html);
}

// ---- evaluation ----------------------------------------------------------------------------

void FitPanel::calculateY()
{
    if (!current) {
        ui.yOut->setText(tr("No fit yet: compute the coefficients first."));
        return;
    }
    const QString text = ui.xIn->text().trimmed();
    if (text.isEmpty()) {
        ui.yOut->setText(tr("Enter an X value."));
        return;
    }
    const std::optional<double> x = typedNumber(text);
    if (!x) {
        ui.yOut->setText(tr("\"%1\" is not a finite number.").arg(text));
        return;
    }
    const double y = fitting::evaluate(*current, *x);
    if (!std::isfinite(y)) {
        ui.yOut->setText(tr("The fitted function has no finite value at x=%1.").arg(fitting::formatNumber(*x)));
        return;
    }
    ui.yOut->setText(fitting::formatNumber(y, outputStyle()));
}

void FitPanel::calculateX()
{
    if (!current) {
        ui.xOut->setText(tr("No fit yet: compute the coefficients first."));
        return;
    }
    const QString text = ui.yIn->text().trimmed();
    if (text.isEmpty()) {
        ui.xOut->setText(tr("Enter a Y value."));
        return;
    }
    const std::optional<double> y = typedNumber(text);
    if (!y) {
        ui.xOut->setText(tr("\"%1\" is not a finite number.").arg(text));
        return;
    }
    const fitting::Expected<std::vector<double>> roots = fitting::solveForX(*current, *y);
    if (!roots) {
        const bool everywhere =
            fitting::evaluate(*current, current->x_min) == *y && fitting::evaluate(*current, current->x_max) == *y;
        if (roots.error().kind == fitting::ErrorKind::NoSolution && everywhere)
            ui.xOut->setText(tr("The fitted function is constant: every x in the data range gives y=%1.")
                                 .arg(fitting::formatNumber(*y)));
        else if (roots.error().kind == fitting::ErrorKind::NoSolution)
            ui.xOut->setText(tr("No x in the data range [%1, %2] gives y=%3.")
                                 .arg(fitting::formatNumber(current->x_min), fitting::formatNumber(current->x_max),
                                      fitting::formatNumber(*y)));
        else
            ui.xOut->setText(roots.error().message);
        return;
    }
    const fitting::NumberStyle style = outputStyle();
    QStringList texts;
    for (const double x : *roots)
        texts << fitting::formatNumber(x, style);
    ui.xOut->setText(texts.join(QLatin1String("; ")));
}
