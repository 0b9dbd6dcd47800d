#include "fitpanel.h"

#include "comparedialog.h"
#include "datapanel.h"
#include "parameterdialog.h"
#include "pointexclusion.h"
#include "reportfile.h"

#include <quenth/quenth.h>
#include <smartgrid/clevertablewidget.h>
#include <tamsel/panelform/ui_widget.h>
#include <tamsel/smartcell/clevertablewidgetitem.h>

#include <QAbstractItemModel>
#include <QAction>
#include <QBrush>
#include <QClipboard>
#include <QColor>
#include <QCoreApplication>
#include <QDir>
#include <QEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QScopeGuard>
#include <QScopedValueRollback>
#include <QTimer>
#include <QToolButton>
#include <QtConcurrent/QtConcurrentMap>
#include <QUndoStack>

#include <algorithm>
#include <cmath>

using tamsel::app::FitRecord;
using tamsel::app::JobControl;
using tamsel::app::JobOutcome;
using tamsel::app::LongJob;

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
    case fitting::ErrorKind::Cancelled:
        return FitPanel::tr("cancelled");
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

} // namespace

FitPanel::FitPanel(Ui_Widget &form, QObject *parent) : QObject(parent), m_ui(form)
{
    clearExampleResult();
    addModelControls();
    addResultControls();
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
    // Whether the table changed after the press is told by the table's own signals, at once: the
    // data panel's dataChanged() comes a turn of the event loop later, after a press that may
    // already have taken the change.
    const QAbstractItemModel *table = m_ui.inputTable->model();
    connect(table, &QAbstractItemModel::dataChanged, this, &FitPanel::noteDataChange);
    connect(table, &QAbstractItemModel::headerDataChanged, this, &FitPanel::noteDataChange);
    connect(table, &QAbstractItemModel::rowsInserted, this, &FitPanel::noteDataChange);
    connect(table, &QAbstractItemModel::rowsRemoved, this, &FitPanel::noteDataChange);
    connect(table, &QAbstractItemModel::columnsInserted, this, &FitPanel::noteDataChange);
    connect(table, &QAbstractItemModel::columnsRemoved, this, &FitPanel::noteDataChange);
    connect(table, &QAbstractItemModel::modelReset, this, &FitPanel::noteDataChange);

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

// The job is a child of this panel: destroying it cancels the fit and waits for it.
FitPanel::~FitPanel() = default;

void FitPanel::setDataSource(const DataPanel *data)
{
    m_data = data;
    // Another choice of columns is another data set; the table's own signals tell of its cells.
    connect(data, &DataPanel::dataChanged, this, [this] {
        const dataio::ColumnChoice choice = m_data->columnChoice();
        if (isFitting() && !(choice == m_press_choice))
            m_changed_while_fitting = true;
        if (m_record && !(choice == columnsOf(*m_record)))
            noteDataChange();
    });
}

dataio::ColumnChoice FitPanel::columnsOf(const FitRecord &record)
{
    dataio::ColumnChoice choice;
    choice.x = record.x_column.index;
    choice.y = record.y_column.index;
    if (record.sigma_column) {
        choice.sigma = record.sigma_column->index;
        choice.sigma_mode = record.sigma_mode;
    }
    return choice;
}

void FitPanel::setExclusion(const PointExclusion *exclusion)
{
    m_exclusion = exclusion;
    // Points set aside or taken back apply at the next fit, like any other setting.
    connect(exclusion, &PointExclusion::changed, this, &FitPanel::markStale);
}

std::function<double(double)> FitPanel::curve() const
{
    if (!m_record)
        return {};
    return [record = m_record](double x) { return fitting::evaluate(record->result, x); };
}

fitting::NumberStyle FitPanel::outputStyle() const
{
    return fitting::NumberStyle{m_ui.decimalOutBox->value(), m_ui.scientificOutCheck->isChecked()};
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
    retranslateModelControls();
    retranslateResultControls();
    m_y_out_tooltip = m_ui.yOut->toolTip();
    m_x_out_tooltip = m_ui.xOut->toolTip();
    // Everything this panel wrote is said again in the new language.
    writeReport();
    recalculate();
}

// ---- other models: the library and the comparison -----------------------------------------

void FitPanel::addModelControls()
{
    auto *row = new QHBoxLayout;
    row->setObjectName(QStringLiteral("fitModelRow"));
    m_library_button = new QToolButton(m_ui.layoutWidget);
    m_library_button->setObjectName(QStringLiteral("modelLibraryBtn"));
    m_library_button->setPopupMode(QToolButton::InstantPopup);
    m_library_button->setToolButtonStyle(Qt::ToolButtonTextOnly);
    auto *menu = new QMenu(m_library_button);
    menu->setObjectName(QStringLiteral("modelLibraryMenu"));
    for (const tamsel::app::LibraryModel &model : tamsel::app::modelLibrary()) {
        QAction *action = menu->addAction(QString());
        action->setData(int(model.id));
        connect(action, &QAction::triggered, this, [this, &model] { useLibraryModel(model); });
    }
    m_library_button->setMenu(menu);
    row->addWidget(m_library_button);
    m_parameters_button = new QToolButton(m_ui.layoutWidget);
    m_parameters_button->setObjectName(QStringLiteral("parametersBtn"));
    m_parameters_button->setToolButtonStyle(Qt::ToolButtonTextOnly);
    connect(m_parameters_button, &QToolButton::clicked, this, &FitPanel::openParameters);
    row->addWidget(m_parameters_button);
    // The parameter table is that of a custom model.
    const auto followKind = [this](int index) {
        m_parameters_button->setEnabled(index == int(fitting::ModelKind::Custom));
    };
    connect(m_ui.comboBox, &QComboBox::currentIndexChanged, this, followKind);
    followKind(m_ui.comboBox->currentIndex());
    m_compare_button = new QToolButton(m_ui.layoutWidget);
    m_compare_button->setObjectName(QStringLiteral("compareModelsBtn"));
    m_compare_button->setToolButtonStyle(Qt::ToolButtonTextOnly);
    connect(m_compare_button, &QToolButton::clicked, this, &FitPanel::openComparison);
    row->addWidget(m_compare_button);
    row->addStretch(1);
    // Under the output table, above the X-to-Y row.
    m_ui.vl1->insertLayout(m_ui.vl1->indexOf(m_ui.outputTable) + 1, row);
    retranslateModelControls();
}

void FitPanel::retranslateModelControls()
{
    m_library_button->setText(tr("Models"));
    m_library_button->setToolTip(tr("Fill in a common model as a custom expression"));
    const std::vector<tamsel::app::LibraryModel> &models = tamsel::app::modelLibrary();
    const QList<QAction *> actions = m_library_button->menu()->actions();
    for (qsizetype i = 0; i < actions.size() && i < qsizetype(models.size()); ++i)
        actions[i]->setText(models[std::size_t(i)].name() + QStringLiteral("   ") + models[std::size_t(i)].formula);
    m_parameters_button->setText(tr("Parameters…"));
    m_parameters_button->setToolTip(tr("Start values, bounds and fixed parameters of the custom model"));
    m_compare_button->setText(tr("Compare models…"));
    m_compare_button->setToolTip(tr("Fit several models to the same data and rank them by AICc"));
}

namespace {

// The rows of the parameter table for the settings written after an expression.
std::vector<tamsel::app::ParameterRow> parameterRows(const std::vector<fitting::ParameterSetting> &settings)
{
    std::vector<tamsel::app::ParameterRow> rows;
    for (const fitting::ParameterSetting &setting : settings) {
        tamsel::app::ParameterRow row{setting.name, setting.start, {}, {}, setting.fixed};
        if (std::isfinite(setting.lower))
            row.lower = setting.lower;
        if (std::isfinite(setting.upper))
            row.upper = setting.upper;
        rows.push_back(row);
    }
    return rows;
}

// The settings the parameter table's rows give, to be written after the expression.
std::vector<fitting::ParameterSetting> parameterSettings(const std::vector<tamsel::app::ParameterRow> &rows)
{
    std::vector<fitting::ParameterSetting> settings;
    for (const tamsel::app::ParameterRow &row : rows) {
        fitting::ParameterSetting setting;
        setting.name = row.name;
        setting.start = row.start;
        if (row.lower)
            setting.lower = *row.lower;
        if (row.upper)
            setting.upper = *row.upper;
        setting.fixed = row.fixed;
        settings.push_back(setting);
    }
    return settings;
}

} // namespace

std::function<std::optional<std::vector<double>>()> FitPanel::startEstimator(const QString &expression) const
{
    const tamsel::app::LibraryModel *model = tamsel::app::findLibraryModel(expression);
    if (!model || !m_data)
        return {};
    return [this, model]() -> std::optional<std::vector<double>> {
        if (!m_data || chosenColumnsProblem())
            return std::nullopt;
        const auto points =
            tamsel::app::setAside(std::make_shared<const dataio::DataSet>(m_data->dataSet()), setAsideRows());
        std::optional<std::vector<double>> starts = tamsel::app::estimateStarts(*model, points.kept->x, points.kept->y);
        if (starts)
            for (double &start : *starts)
                start = tamsel::app::roundedStart(start);
        return starts;
    };
}

void FitPanel::openParameters()
{
    if (m_parameter_dialog) {
        m_parameter_dialog->raise();
        m_parameter_dialog->activateWindow();
        return;
    }
    const QString text = m_ui.funcInput->text().trimmed();
    QString expression = text.section(QLatin1Char(';'), 0, 0).trimmed();
    std::vector<tamsel::app::ParameterRow> rows;
    QString unread;
    if (const fitting::Expected<fitting::ModelText> parsed = fitting::parseModelText(text)) {
        expression = parsed->expression;
        rows = parameterRows(parsed->parameters);
    } else {
        unread = parsed.error().message;
    }
    const std::optional<QStringList> names = tamsel::app::expressionParameters(expression);
    if (expression.isEmpty() || !names || names->isEmpty()) {
        showResultStatus(tr("Enter a custom expression with parameters first, e.g. a*exp(-b*x)+c."));
        return;
    }
    m_parameter_dialog = new ParameterDialog(*names, rows, startEstimator(expression), m_ui.tabWidget->window());
    m_parameter_dialog->setAttribute(Qt::WA_DeleteOnClose);
    if (!unread.isEmpty())
        m_parameter_dialog->showNote(
            tr("The settings after the expression could not be read (%1); OK replaces them.").arg(unread));
    connect(m_parameter_dialog, &QDialog::accepted, this, [this, expression] {
        if (const std::optional<std::vector<tamsel::app::ParameterRow>> rows = m_parameter_dialog->rows())
            m_ui.funcInput->setText(fitting::modelText(expression, parameterSettings(*rows)));
    });
    m_parameter_dialog->open();
}

void FitPanel::useLibraryModel(const tamsel::app::LibraryModel &model)
{
    m_ui.comboBox->setCurrentIndex(int(fitting::ModelKind::Custom));
    m_ui.funcInput->setText(model.expression);
}

void FitPanel::useCandidate(const tamsel::app::CandidateModel &model)
{
    m_ui.comboBox->setCurrentIndex(int(model.request.kind));
    if (model.request.kind == fitting::ModelKind::Polynomial)
        m_ui.numberSpin->setValue(model.request.degree);
    if (model.request.kind == fitting::ModelKind::Custom)
        m_ui.funcInput->setText(model.request.expression);
}

void FitPanel::openComparison()
{
    if (m_comparison_dialog) {
        m_comparison_dialog->raise();
        m_comparison_dialog->activateWindow();
        return;
    }
    std::vector<tamsel::app::CandidateModel> candidates = tamsel::app::standardCandidates();
    // The custom expression of the fit tab comes first, unless it is one of the library's as it
    // stands there (without settings of its own).
    const QString expression = m_ui.funcInput->text().trimmed();
    const fitting::Expected<fitting::ModelText> parsed = fitting::parseModelText(expression);
    const bool fromLibrary =
        parsed && parsed->parameters.empty() && tamsel::app::findLibraryModel(parsed->expression) != nullptr;
    if (!expression.isEmpty() && !fromLibrary) {
        tamsel::app::CandidateModel own;
        own.request.kind = fitting::ModelKind::Custom;
        own.request.expression = expression;
        own.label = tamsel::app::candidateLabel(own);
        candidates.insert(candidates.begin(), std::move(own));
    }
    m_comparison_dialog = new ModelComparisonDialog(std::move(candidates), m_ui.tabWidget->window());
    m_comparison_dialog->setAttribute(Qt::WA_DeleteOnClose);
    connect(m_comparison_dialog, &ModelComparisonDialog::compareRequested, this, &FitPanel::runComparison);
    connect(m_comparison_dialog, &ModelComparisonDialog::modelChosen, this, &FitPanel::useCandidate);
    m_comparison_dialog->show();
}

void FitPanel::runComparison(const std::vector<tamsel::app::CandidateModel> &candidates)
{
    if (m_comparison_job || !m_comparison_dialog)
        return;
    if (const std::optional<QString> problem = chosenColumnsProblem()) {
        m_comparison_dialog->showFailure(*problem);
        return;
    }
    // The same points a fit would take, taken now.
    dataio::CellSnapshot cells = m_data->snapshot();
    std::set<qsizetype> aside = setAsideRows();
    tamsel::app::JobOptions options;
    options.label = tr("Comparing models…");
    options.modality = Qt::NonModal;
    m_comparison_dialog->setRunning(true);
    m_comparison_job = LongJob::start(
        this, m_comparison_dialog, options,
        [candidates, cells = std::move(cells), aside = std::move(aside)](JobControl &control) {
            const auto points = tamsel::app::setAside(std::make_shared<const dataio::DataSet>(cells.build()), aside);
            return tamsel::app::compareModels(candidates, *points.kept, &control);
        },
        [this](JobOutcome<tamsel::app::Comparison> outcome) {
            m_comparison_job = nullptr;
            if (!m_comparison_dialog)
                return;
            m_comparison_dialog->setRunning(false);
            if (outcome.ok())
                m_comparison_dialog->showComparison(*outcome.value);
            else
                m_comparison_dialog->showFailure(outcome.canceled ? tr("The comparison was cancelled.")
                                                                  : outcome.failure);
            emit comparisonFinished();
        });
}

// ---- what can be done with the result ------------------------------------------------------

void FitPanel::addResultControls()
{
    auto *row = new QHBoxLayout;
    row->setObjectName(QStringLiteral("fitResultRow"));
    const auto menuButton = [this, row](const char *name) {
        auto *button = new QToolButton(m_ui.verticalLayoutWidget);
        button->setObjectName(QLatin1String(name));
        button->setPopupMode(QToolButton::InstantPopup);
        button->setToolButtonStyle(Qt::ToolButtonTextOnly);
        button->setMenu(new QMenu(button));
        row->addWidget(button);
        return button;
    };
    const auto action = [this](QToolButton *button, const char *name, auto slot) {
        QAction *a = button->menu()->addAction(QString());
        a->setObjectName(QLatin1String(name));
        connect(a, &QAction::triggered, this, slot);
        return a;
    };
    m_copy_button = menuButton("copyResultBtn");
    m_copy_table_action = action(m_copy_button, "copyTableAction", &FitPanel::copyCoefficientTable);
    m_copy_equation_action = action(m_copy_button, "copyEquationAction", &FitPanel::copyEquation);
    m_export_button = menuButton("exportReportBtn");
    m_export_csv_action = action(m_export_button, "exportCsvAction", [this] { chooseExportFile(ReportFormat::Csv); });
    m_export_markdown_action =
        action(m_export_button, "exportMarkdownAction", [this] { chooseExportFile(ReportFormat::Markdown); });
    m_export_json_action =
        action(m_export_button, "exportJsonAction", [this] { chooseExportFile(ReportFormat::Json); });
    m_write_back_button = new QToolButton(m_ui.verticalLayoutWidget);
    m_write_back_button->setObjectName(QStringLiteral("addFittedColumnsBtn"));
    m_write_back_button->setToolButtonStyle(Qt::ToolButtonTextOnly);
    connect(m_write_back_button, &QToolButton::clicked, this, [this] {
        // A million rows take a second on this thread: the cursor says the window is busy.
        QGuiApplication::setOverrideCursor(Qt::WaitCursor);
        const auto restore = qScopeGuard([] { QGuiApplication::restoreOverrideCursor(); });
        const std::optional<QString> failure = addFittedColumns();
        if (failure)
            showResultStatus(*failure);
    });
    row->addWidget(m_write_back_button);
    m_result_status = new QLabel(m_ui.verticalLayoutWidget);
    m_result_status->setObjectName(QStringLiteral("fitResultStatus"));
    m_result_status->setTextInteractionFlags(Qt::TextSelectableByMouse);
    // A long path or reason must not widen the pane: the label may shrink; its tooltip holds it all.
    m_result_status->setMinimumWidth(0);
    m_result_status->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    row->addWidget(m_result_status, 1);
    // Under the report, above the Y-to-X row.
    m_ui.vl2->insertLayout(m_ui.vl2->indexOf(m_ui.outputEdit) + 1, row);

    // The report's own context menu offers the same copies.
    m_ui.outputEdit->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(m_ui.outputEdit, &QWidget::customContextMenuRequested, this, &FitPanel::showReportMenu);
    retranslateResultControls();
    updateResultControls();
}

void FitPanel::retranslateResultControls()
{
    m_copy_button->setText(tr("Copy"));
    m_copy_button->setToolTip(tr("Copy the coefficient table or the equation"));
    m_copy_table_action->setText(tr("Coefficient table (tab-separated, for spreadsheets)"));
    m_copy_equation_action->setText(tr("Equation as a formula"));
    m_export_button->setText(tr("Export"));
    m_export_button->setToolTip(tr("Save the report as a file"));
    m_export_csv_action->setText(tr("CSV…"));
    m_export_markdown_action->setText(tr("Markdown…"));
    m_export_json_action->setText(tr("JSON…"));
    m_write_back_button->setText(tr("To table"));
    m_write_back_button->setToolTip(
        tr("Add the fitted values and the residuals as two new columns of the input table"));
}

void FitPanel::updateResultControls()
{
    m_copy_button->setEnabled(m_record != nullptr);
    m_export_button->setEnabled(m_record != nullptr);
    m_write_back_button->setEnabled(m_record != nullptr);
}

namespace {

// The two columns to go after the last one of `table`: the fitted values and the residuals of
// `points`, at the rows the points came from ("" where a row has no point or the model no value).
// The numbers' texts are made on every core, a batch of rows at a time, so that a million rows
// neither wait for one core nor hold their texts twice.
dataio::CellRows fittedColumns(const CleverTableWidget &table, const dataio::DataSet &points,
                               const std::vector<double> &fitted)
{
    qsizetype height = table.rowCount();
    for (const qsizetype row : points.rows)
        height = std::max(height, row + 1);
    std::vector<qsizetype> pointOfRow(std::size_t(height), -1);
    for (std::size_t i = 0; i < points.rows.size(); ++i)
        pointOfRow[std::size_t(points.rows[i])] = qsizetype(i);

    // Each slice's texts go into one buffer of its own instead of a string per cell, so that the
    // rows are filled from memory read in order.
    struct SliceTexts {
        QString text;
        std::vector<qsizetype> ends; // of each cell, two per row
    };
    constexpr qsizetype batch = 1 << 16;
    constexpr qsizetype slice = 1 << 12;
    std::vector<SliceTexts> texts(std::size_t((std::min(batch, height) + slice - 1) / slice));
    dataio::CellRows cells;
    for (qsizetype first = 0; first < height; first += batch) {
        const qsizetype count = std::min(batch, height - first);
        QList<qsizetype> slices;
        for (qsizetype start = 0; start < count; start += slice)
            slices.append(start);
        QtConcurrent::blockingMap(slices, [&](qsizetype start) {
            SliceTexts &out = texts[std::size_t(start / slice)];
            out.text.clear();
            out.ends.clear();
            for (qsizetype k = start; k < std::min(start + slice, count); ++k) {
                const qsizetype i = pointOfRow[std::size_t(first + k)];
                if (i >= 0 && std::isfinite(fitted[std::size_t(i)])) {
                    out.text += quenth::shortest_number_text(fitted[std::size_t(i)]);
                    out.ends.push_back(out.text.size());
                    out.text += quenth::shortest_number_text(points.y[std::size_t(i)] - fitted[std::size_t(i)]);
                    out.ends.push_back(out.text.size());
                } else {
                    out.ends.insert(out.ends.end(), 2, out.text.size());
                }
            }
        });
        for (const qsizetype start : std::as_const(slices)) {
            const SliceTexts &in = texts[std::size_t(start / slice)];
            const QStringView text(in.text);
            for (std::size_t cell = 0, from = 0; cell < in.ends.size(); ++cell) {
                if (cell % 2 == 0)
                    cells.appendRow();
                const std::size_t to = std::size_t(in.ends[cell]);
                cells.appendCell(text.sliced(qsizetype(from), qsizetype(to - from)));
                from = to;
            }
        }
        // Room for the rest at the first batch's length a row: a buffer grown step by step
        // through 70 MB of texts costs more than filling it.
        if (first == 0 && count < height) {
            qsizetype characters = 0;
            for (const qsizetype start : std::as_const(slices))
                characters += texts[std::size_t(start / slice)].text.size();
            cells.reserveText(characters / count * (height - count) * 9 / 8);
        }
    }
    return cells;
}

} // namespace

std::optional<QString> FitPanel::addFittedColumns()
{
    CleverTableWidget *table = m_ui.inputTable;
    if (!m_record || !m_points)
        return tr("There is no fit to add to the table yet.");
    if (m_data_changed)
        return tr("The table has changed since this fit, so its values could land on other rows: fit again, then "
                  "add them.");
    const fitting::FitResult &fit = m_record->result;
    const dataio::DataSet &points = *m_points;
    const std::vector<double> fitted = fitting::evaluate(fit, points.x);
    if (std::none_of(fitted.begin(), fitted.end(), [](double v) { return std::isfinite(v); }))
        return tr("The fitted function has no finite value at the data's x.");
    const int column = table->columnCount();
    const QString yName = points.y_column.name();
    const QStringList names{tr("fitted %1").arg(yName), tr("residual %1").arg(yName)};

    // The two columns go after the last one in one step of the history, their cells in one
    // compact block; the table's other cells stay where they are.
    if (qint64(table->rowCount()) * (column + 2) > CleverTableWidget::maximumCellCount)
        return tr("The table could not take two more columns.");
    const dataio::CellRows cells = fittedColumns(*table, points, fitted);
    const QScopedValueRollback<bool> writing(m_writing_table, true);
    table->undoStack()->beginMacro(tr("Add fitted values and residuals"));
    const bool placed = table->appendColumns(cells, names);
    table->undoStack()->endMacro();
    if (!placed) {
        // The empty step goes too.
        table->undoStack()->undo();
        return tr("The table could not take two more columns.");
    }
    showResultStatus(tr("Added columns %1 (fitted values) and %2 (residuals).")
                         .arg(dataio::columnLetters(column), dataio::columnLetters(column + 1)));
    return std::nullopt;
}

void FitPanel::showResultStatus(const QString &text)
{
    m_result_status->setText(text);
    m_result_status->setToolTip(text);
}

void FitPanel::showReportMenu(const QPoint &position)
{
    QMenu *menu = m_ui.outputEdit->createStandardContextMenu(position);
    menu->addSeparator();
    menu->addAction(m_copy_table_action);
    menu->addAction(m_copy_equation_action);
    m_copy_table_action->setEnabled(m_record != nullptr);
    m_copy_equation_action->setEnabled(m_record != nullptr);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(m_ui.outputEdit->viewport()->mapToGlobal(position));
}

void FitPanel::copyCoefficientTable() const
{
    if (m_record)
        QGuiApplication::clipboard()->setText(tamsel::app::coefficientTableText(*m_record));
}

void FitPanel::copyEquation() const
{
    if (m_record)
        QGuiApplication::clipboard()->setText(fitting::equationText(m_record->result));
}

std::optional<QString> FitPanel::exportReport(const QString &path, ReportFormat format) const
{
    if (!m_record)
        return tr("There is no fit to export yet.");
    QByteArray bytes;
    switch (format) {
    case ReportFormat::Csv:
        bytes = tamsel::app::reportCsv(*m_record);
        break;
    case ReportFormat::Markdown:
        bytes = tamsel::app::reportMarkdown(*m_record, outputStyle());
        break;
    case ReportFormat::Json:
        bytes = tamsel::app::reportJson(*m_record);
        break;
    }
    if (const std::optional<QString> failure = tamsel::app::saveFileAtomically(path, bytes))
        return tr("Cannot save %1: %2").arg(QDir::toNativeSeparators(path), *failure);
    return std::nullopt;
}

void FitPanel::chooseExportFile(ReportFormat format)
{
    QString suffix = QStringLiteral("json");
    QString filter = tr("JSON files (*.json)");
    if (format == ReportFormat::Csv) {
        suffix = QStringLiteral("csv");
        filter = tr("CSV files (*.csv)");
    } else if (format == ReportFormat::Markdown) {
        suffix = QStringLiteral("md");
        filter = tr("Markdown files (*.md)");
    }
    // Next to the data file, named after it, when the data came from one.
    const QString source = m_data ? m_data->currentFile() : QString();
    const QFileInfo data(source);
    const QString suggestion = source.isEmpty()
        ? QDir::home().filePath(QStringLiteral("fit-report.") + suffix)
        : data.dir().filePath(data.completeBaseName() + QStringLiteral("-fit.") + suffix);
    const QString path =
        QFileDialog::getSaveFileName(m_ui.tabWidget->window(), tr("Export the fit report"), suggestion, filter);
    if (path.isEmpty())
        return;
    const std::optional<QString> failure = exportReport(path, format);
    showResultStatus(failure ? *failure : tr("Saved %1.").arg(QDir::toNativeSeparators(path)));
}

void FitPanel::clearExampleResult()
{
    // The form shows an example fit; until there is a real one, there is no result to show.
    m_ui.outputTable->setRowCount(0);
    m_ui.outputEdit->clear();
}

void FitPanel::markStale()
{
    if (!m_record || m_stale)
        return;
    m_stale = true;
    writeReport();
}

// ---- fitting -------------------------------------------------------------------------------

std::optional<QString> FitPanel::chosenColumnsProblem() const
{
    if (!m_data)
        return tr("there is no data to fit.");
    const dataio::ColumnChoice columns = m_data->columnChoice();
    if (columns.x < 0 || columns.y < 0)
        return tr("no usable rows: the chosen X or Y column is not in the table.");
    if (columns.x == columns.y)
        // A fit of a column against itself is y = x with r^2 = 1: a perfect fit of nothing.
        return tr("X and Y are the same column (%1): choose two different columns on the data tab.")
            .arg(dataio::columnLetters(columns.x));
    return std::nullopt;
}

std::set<qsizetype> FitPanel::setAsideRows() const
{
    return m_exclusion ? m_exclusion->rows() : std::set<qsizetype>{};
}

void FitPanel::startFit()
{
    if (isFitting())
        return;
    std::optional<Settings> settings = readSettings();
    if (!settings)
        return;
    if (const std::optional<QString> problem = chosenColumnsProblem()) {
        showFailure(*problem);
        return;
    }
    // The cells are copied now, at the press, and so are the points set aside: whatever happens
    // to the table or the plot from here on does not reach this fit.
    dataio::CellSnapshot cells = m_data->snapshot();
    m_press_choice = m_data->columnChoice();
    settings->set_aside = setAsideRows();
    if (cells.rowCount() > m_worker_threshold || settings->request.kind == fitting::ModelKind::Custom) {
        runOnWorker(std::move(*settings), std::move(cells));
        return;
    }
    deliver(fitData(std::move(*settings), cells.build(), nullptr));
}

std::optional<FitPanel::Settings> FitPanel::readSettings()
{
    Settings settings;
    fitting::FitRequest &request = settings.request;
    const std::optional<fitting::ModelKind> kind = fitting::modelKindFromIndex(m_ui.comboBox->currentIndex());
    if (!kind) {
        showFailure(tr("choose a function type."));
        return std::nullopt;
    }
    request.kind = *kind;
    request.degree = m_ui.numberSpin->value();

    if (*kind == fitting::ModelKind::Custom) {
        request.expression = m_ui.funcInput->text().trimmed();
        if (request.expression.isEmpty()) {
            showFailure(tr("bad custom expression: enter an expression in x, e.g. a1*x+exp(b*x)-c^x."));
            return std::nullopt;
        }
        if (m_ui.interceptCheck->isChecked())
            settings.notes << tr("A custom expression has no fixed intercept: the intercept setting was not used.");
    } else if (m_ui.interceptCheck->isChecked()) {
        const QString text = m_ui.interceptIn->text();
        request.intercept = typedNumber(text);
        if (!request.intercept) {
            showFailure(tr("bad intercept: \"%1\" is not a finite number.").arg(text.trimmed()));
            return std::nullopt;
        }
    }
    return settings;
}

FitPanel::Outcome FitPanel::fitData(Settings settings, dataio::DataSet table, JobControl *control)
{
    Outcome outcome;
    // A σ that is zero or negative is no weight: a weighted fit that silently dropped the row
    // would fit other data than the table shows.
    if (const QString problem = table.sigmaProblem(); !problem.isEmpty()) {
        outcome.failure = problem;
        return outcome;
    }
    auto full = std::make_shared<const dataio::DataSet>(std::move(table));
    const tamsel::app::SetAsidePoints points = tamsel::app::setAside(full, settings.set_aside);
    const dataio::DataSet &data = *points.kept;
    if (data.isEmpty() && points.count > 0) {
        outcome.failure = tr("no points left: all %1 points are set aside on the plot.").arg(points.count);
        return outcome;
    }
    if (data.isEmpty()) {
        outcome.failure = tr("no usable rows: no row holds numbers in both the X and the Y column (%1 rows skipped).")
                              .arg(data.skipped_count);
        if (!data.skipped.empty())
            outcome.failure += QLatin1Char(' ') + data.skippedLines(1).constFirst();
        return outcome;
    }
    if (control) {
        settings.request.progress = [control](double done) {
            control->setProgress(qint64(done * 1000.0), 1000);
            return !control->isCanceled();
        };
    }
    if (data.hasSigma()) {
        settings.request.sigma = data.sigma;
        settings.request.sigma_mode = data.sigma_mode == dataio::SigmaMode::Absolute ? fitting::SigmaMode::Absolute
                                                                                     : fitting::SigmaMode::Relative;
    }
    const std::vector<fitting::ParameterSetting> estimated =
        tamsel::app::addEstimatedStarts(settings.request, data.x, data.y);
    if (!estimated.empty()) {
        QStringList starts;
        for (const fitting::ParameterSetting &setting : estimated)
            starts << setting.name + QLatin1Char('=') + quenth::shortest_number_text(*setting.start);
        settings.notes << tr("Starts estimated from the data for this model of the library: %1 (the fit also "
                             "searched on its own and kept the better result).")
                              .arg(starts.join(QLatin1String(", ")));
    }
    fitting::Expected<fitting::FitResult> fitted = fitting::fit(settings.request, data.x, data.y);
    if (!fitted) {
        outcome.failure = tr("%1: %2", "a failed fit's cause, then the engine's message")
                              .arg(failureCause(fitted.error().kind), fitted.error().message);
        return outcome;
    }
    settings.request.progress = nullptr;
    outcome.record = tamsel::app::makeFitRecord(settings.request, points, std::move(fitted).value());
    outcome.points = std::move(full);
    outcome.record->notes = settings.notes;
    return outcome;
}

void FitPanel::runOnWorker(Settings settings, dataio::CellSnapshot cells)
{
    tamsel::app::JobOptions options;
    options.label = tr("Fitting…");
    // The fit works on its own copy of the cells, so the window may stay usable meanwhile.
    options.modality = Qt::NonModal;
    m_changed_while_fitting = false;
    setBusy(true);
    const quint64 serial = ++m_fit_serial;
    m_job = LongJob::start(
        this, m_ui.tabWidget->window(), options,
        [settings = std::move(settings), cells = std::move(cells)](JobControl &control) mutable {
            return fitData(std::move(settings), cells.build(), &control);
        },
        [this, serial](JobOutcome<Outcome> outcome) {
            // One outcome per press: anything else that would reach here (a job of an earlier
            // press, a second answer of this one) would put a cancellation over the result shown.
            if (!m_job || serial != m_fit_serial)
                return;
            m_job = nullptr;
            setBusy(false);
            if (outcome.canceled)
                showFailure(tr("the fit was cancelled."));
            else if (!outcome.ok())
                showFailure(outcome.failure);
            else
                deliver(std::move(*outcome.value));
        });
}

void FitPanel::cancelFit()
{
    if (m_job)
        m_job->cancel();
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

void FitPanel::noteDataChange()
{
    if (m_writing_table)
        return;
    if (isFitting())
        m_changed_while_fitting = true;
    if (!m_record || m_data_changed)
        return;
    m_data_changed = true;
    // Said in the report a turn later: a load changes a million cells, and the window may be
    // closing (its tables empty themselves while the report is already gone).
    QTimer::singleShot(0, this, &FitPanel::writeReport);
}

void FitPanel::deliver(Outcome outcome)
{
    if (!outcome.record) {
        showFailure(outcome.failure);
        return;
    }
    m_record = std::make_shared<const FitRecord>(std::move(*outcome.record));
    m_points = std::move(outcome.points);
    m_last_failure.clear();
    m_stale = false;
    m_data_changed = m_changed_while_fitting;
    m_changed_while_fitting = false;
    fillOutputTable();
    writeReport();
    recalculate();
    updateResultControls();
    showResultStatus(QString());
    emit fitChanged();
    emit fitFinished();
}

void FitPanel::showFailure(const QString &message)
{
    m_last_failure = tr("Fit failed: %1").arg(message);
    writeReport();
    emit fitFinished();
}

// ---- output --------------------------------------------------------------------------------

void FitPanel::fillOutputTable()
{
    QTableWidget &table = *m_ui.outputTable;
    const fitting::FitResult &fit = m_record->result;
    const int rows = 1 + int(fit.coefficients.size());
    table.setRowCount(rows);

    // A doubtful fit's numbers are never shown as if they were sound: tinted, with the doubt as
    // tooltip.
    QStringList doubts;
    for (const fitting::Warning &warning : fit.warnings)
        doubts << fitting::warningText(warning);
    const QString doubt = doubts.join(QLatin1Char('\n'));
    auto setRow = [&](int row, const QString &header, std::optional<double> value) {
        table.setVerticalHeaderItem(row, new QTableWidgetItem(header));
        // The cell keeps the shortest exact text, so copying it loses nothing; the format only
        // changes what is shown.
        auto *cell = new CleverTableWidgetItem(value ? quenth::shortest_number_text(*value) : tr("n/a"));
        if (fit.doubtful()) {
            cell->setBackground(QColor(0xfd, 0xeb, 0xd0));
            cell->setForeground(QColor(0x6e, 0x2c, 0x00));
            cell->setToolTip(doubt);
        }
        table.setItem(row, 0, cell);
    };
    setRow(0, fitting::r2Label(fit), fit.r2);
    for (int i = 0; i < int(fit.coefficients.size()); ++i)
        setRow(i + 1, fit.coefficients[std::size_t(i)].name, fit.coefficients[std::size_t(i)].value);
    applyOutputFormat();
}

void FitPanel::applyOutputFormat()
{
    if (!m_record)
        return;
    const fitting::NumberStyle style = outputStyle();
    const CleverTableWidget &table = *m_ui.outputTable;
    for (int row = 0; row < table.rowCount(); ++row)
        if (CleverTableWidgetItem *cell = table.formulaItem(row, 0))
            cell->setFormat(style.decimals, style.scientific);
    writeReport();
    recalculate();
}

void FitPanel::writeReport()
{
    const tamsel::app::ReportState state{m_last_failure, m_stale, m_data_changed};
    const QString html = tamsel::app::reportHtml(m_record.get(), outputStyle(), state);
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
    if (!m_record) {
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
    const double y = fitting::evaluate(m_record->result, *x);
    if (!std::isfinite(y)) {
        showCalculation(out, tr("The fitted function has no finite value at x=%1.").arg(fitting::formatNumber(*x)));
        return;
    }
    showCalculation(out, fitting::formatNumber(y, outputStyle()));
}

void FitPanel::calculateX()
{
    QLineEdit &out = *m_ui.xOut;
    if (!m_record) {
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
    const fitting::Expected<std::vector<double>> roots = fitting::solveForX(m_record->result, *y);
    if (!roots) {
        const fitting::FitResult &fit = m_record->result;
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
