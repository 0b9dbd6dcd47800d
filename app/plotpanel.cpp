/*
 * Turns the chosen table columns into points on a PlotView and lays the fitted curve, residuals,
 * bands, error bars, label and exclusions over them. readData() copies the data into m_data;
 * drawCurve() needs that copy and a curve from m_curve_source, and applyFitLayers() then derives
 * the other fit layers from both. m_has_data and m_shows_curve record how far this has gone, so a
 * change of a setting or a new fit refreshes just what is already on show. Excluded rows are kept
 * in PointExclusion with their undo history. The status line is put together from the last action,
 * the current counts and a note about the layers.
 */
#include "plotpanel.h"

#include "datapanel.h"
#include "fitpanel.h"
#include "pointexclusion.h"

#include <plotview/plotstyledialog.h>
#include <plotview/plotview.h>
#include <quenth/quenth.h>
#include <tamsel/panelform/ui_widget.h>

#include <QTableWidget>

#include <QAbstractItemModel>
#include <QActionGroup>
#include <QClipboard>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDir>
#include <QEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QShortcut>
#include <QSpinBox>
#include <QUndoStack>

#include <algorithm>
#include <charconv>
#include <cmath>

namespace {

// std::to_chars ignores the locale and writes no group separators, so 12000 stays "12000". The
// buffer holds the longest long long, 20 characters with its sign, which is why the error is not
// examined.
QString numberText(long long value)
{
    char buffer[24];
    const auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, value);
    return QString::fromLatin1(buffer, end - buffer);
}

plotview::AxisFormat axisFormat(const QSpinBox *decimals, const QCheckBox *scientific)
{
    return {decimals->value(), scientific->isChecked()};
}

plotview::AxisScale scaleOf(const QCheckBox *logarithmic)
{
    return logarithmic->isChecked() ? plotview::AxisScale::Logarithmic : plotview::AxisScale::Linear;
}

int decimalExponent(double value)
{
    return int(std::floor(std::log10(std::abs(value))));
}

// "e+06", "e-07": the exponent as the number texts write it.
QString exponentText(int exponent)
{
    QString text = quenth::format_number(std::pow(10.0, exponent), 0, true);
    return text.mid(text.indexOf(u'e'));
}

QToolButton *toolButton(QWidget *parent, const char *name)
{
    auto *button = new QToolButton(parent);
    button->setObjectName(QLatin1String(name));
    return button;
}

QCheckBox *checkBox(QWidget *parent, const char *name)
{
    auto *box = new QCheckBox(parent);
    box->setObjectName(QLatin1String(name));
    return box;
}

} // namespace

PlotPanel::PlotPanel(Ui_Widget &ui, QObject *parent) : QObject(parent), m_ui(ui)
{
    // The view comes first because retranslate() and applySettings() below write to it.
    m_view = new plotview::PlotView(ui.scontents);
    m_view->setObjectName(QStringLiteral("plotView"));
    ui.sbox->addWidget(m_view, 1);
    m_status = new QLabel(ui.scontents);
    m_status->setObjectName(QStringLiteral("plotStatus"));
    // No word wrap: a height-for-width label would make the scroll area size the plot by its
    // preferred height instead of the space there is.
    ui.sbox->addWidget(m_status);
    // Must exist before createLayerControls(), which connects buttons to its undo stack and to
    // includeAll().
    m_exclusion = new PointExclusion(this);
    createLayerControls();
    // Needs the view, the status label and the layer controls, all made above, because it sets
    // texts on each of them.
    retranslate();
    applySettings();

    connect(ui.plotBtn, &QAbstractButton::clicked, this, &PlotPanel::plotData);
    connect(ui.curveBtn, &QAbstractButton::clicked, this, &PlotPanel::plotWithCurve);
    connect(ui.setPlotBtn, &QAbstractButton::clicked, this, &PlotPanel::chooseStyle);
    connect(ui.setPlotSizeBtn, &QAbstractButton::clicked, this, &PlotPanel::chooseSize);
    connect(ui.adjustPlotBtn, &QAbstractButton::clicked, m_view, &plotview::PlotView::setAdaptiveSize);
    connect(ui.savePlotBtn, &QAbstractButton::clicked, this, &PlotPanel::choosePlotFile);
    connect(ui.copyPlotBtn, &QAbstractButton::clicked, this, &PlotPanel::copyPlot);

    // Every setting shows at once on the plot.
    for (QCheckBox *check : {ui.xLabelCheck, ui.yLabelCheck, ui.scientificXCheck, ui.scientificYCheck,
                             ui.titleDisplayCheck, ui.legendShowCheck})
        connect(check, &QAbstractButton::toggled, this, &PlotPanel::applySettings);
    for (QLineEdit *edit : {ui.xLabelIn, ui.yLabelIn, ui.titleIn})
        connect(edit, &QLineEdit::textChanged, this, &PlotPanel::applySettings);
    for (QSpinBox *box : {ui.decimalXBox, ui.decimalYBox})
        connect(box, &QSpinBox::valueChanged, this, &PlotPanel::applySettings);
    // A title typed by the user is theirs; emptied, it follows the columns again.
    connect(ui.xLabelIn, &QLineEdit::textEdited, this,
            [this](const QString &text) { m_x_title_follows = text.isEmpty(); });
    // For both titles, textEdited is used because setText() does not emit it: a title written by
    // followColumns() leaves the follow flag on, while typing turns it off.
    connect(ui.yLabelIn, &QLineEdit::textEdited, this,
            [this](const QString &text) { m_y_title_follows = text.isEmpty(); });

    connect(m_view, &plotview::PlotView::exclusionToggled, this, &PlotPanel::toggleExclusion);
    connect(m_exclusion, &PointExclusion::changed, this, &PlotPanel::showExclusion);
    // Rows put in or taken out of the table move the excluded rows with their points.
    QAbstractItemModel *table = ui.inputTable->model();
    // The model reports an inclusive range, hence the + 1: first 3 and last 5 are three rows.
    connect(table, &QAbstractItemModel::rowsInserted, m_exclusion,
            [this](const QModelIndex &, int first, int last) { m_exclusion->insertRows(first, last - first + 1); });
    connect(table, &QAbstractItemModel::rowsRemoved, m_exclusion,
            [this](const QModelIndex &, int first, int last) { m_exclusion->removeRows(first, last - first + 1); });
    // The panel is a QObject and gets no change events of its own, so it watches the tab page to
    // learn of a new language.
    ui.tabPlot->installEventFilter(this);
}

PlotPanel::~PlotPanel() = default;

// Builds the row of layer controls in code and connects it. Default states are set before the
// signals are connected, so no handler runs while some of the buttons do not exist yet.
void PlotPanel::createLayerControls()
{
    QWidget *page = m_ui.tabPlot;
    m_layer_row = new QHBoxLayout();
    m_layer_row->setObjectName(QStringLiteral("plotLayerRow"));
    // Aligned to the right like the form's rows above it.
    m_layer_row->addStretch(1);
    m_residuals_check = checkBox(page, "residualsCheck");
    m_error_bars_check = checkBox(page, "errorBarsCheck");
    m_error_bars_check->setChecked(true);
    m_label_check = checkBox(page, "fitLabelCheck");
    m_log_x_check = checkBox(page, "logXCheck");
    m_log_y_check = checkBox(page, "logYCheck");

    createBandsButton(page);
    createExcludeButton(page);
    createExclusionHistory(page);

    for (QWidget *widget : std::initializer_list<QWidget *>{m_residuals_check, m_error_bars_check, m_label_check,
                                                            m_log_x_check, m_log_y_check, m_bands_button,
                                                            m_exclude_button, m_undo_button, m_redo_button})
        m_layer_row->addWidget(widget);
    // Between the form's button row and the plot.
    m_ui.verticalLayout_5->insertLayout(m_ui.verticalLayout_5->indexOf(m_ui.sarea), m_layer_row);

    // Both calls are needed. applyFitLayers() returns early when no curve is shown, and the error
    // bars, the residual panel and their note must still follow the check boxes then.
    for (QCheckBox *check : {m_residuals_check, m_error_bars_check, m_label_check})
        connect(check, &QAbstractButton::toggled, this, [this] {
            applyDataLayers();
            applyFitLayers();
        });
    for (QCheckBox *check : {m_log_x_check, m_log_y_check})
        connect(check, &QAbstractButton::toggled, this, &PlotPanel::applyScales);
    // Changing the level toggles two actions, one off and one on, so the layers are rebuilt twice;
    // each run starts from cleared bands, so the second one replaces the first.
    for (QAction *action : {m_confidence_action, m_prediction_action, m_one_sigma_action, m_ninety_five_action})
        connect(action, &QAction::toggled, this, &PlotPanel::applyFitLayers);
    connect(m_exclude_button, &QAbstractButton::toggled, this,
            [this](bool on) { m_view->setDragMode(on ? plotview::DragMode::Exclude : plotview::DragMode::Zoom); });
    connect(m_include_all_action, &QAction::triggered, m_exclusion, &PointExclusion::includeAll);
}

void PlotPanel::createBandsButton(QWidget *page)
{
    m_bands_button = toolButton(page, "bandsBtn");
    // The button has no action of its own: a click opens the menu at once.
    m_bands_button->setPopupMode(QToolButton::InstantPopup);
    auto *bands = new QMenu(m_bands_button);
    bands->setObjectName(QStringLiteral("bandsMenu"));
    // The actions start without text; retranslate() names them, so the wording is kept in one
    // place.
    m_confidence_action = bands->addAction(QString());
    m_confidence_action->setObjectName(QStringLiteral("confidenceBandAction"));
    m_confidence_action->setCheckable(true);
    m_prediction_action = bands->addAction(QString());
    m_prediction_action->setObjectName(QStringLiteral("predictionBandAction"));
    m_prediction_action->setCheckable(true);
    bands->addSeparator();
    // An action group is exclusive by default, so one of the two levels is checked at a time.
    // applyFitLayers() relies on this and asks only whether the 95 % action is checked.
    auto *levels = new QActionGroup(bands);
    m_one_sigma_action = bands->addAction(QString());
    m_one_sigma_action->setObjectName(QStringLiteral("oneSigmaBandAction"));
    m_ninety_five_action = bands->addAction(QString());
    m_ninety_five_action->setObjectName(QStringLiteral("ninetyFiveBandAction"));
    for (QAction *level : {m_one_sigma_action, m_ninety_five_action}) {
        level->setCheckable(true);
        levels->addAction(level);
    }
    m_ninety_five_action->setChecked(true);
    m_bands_button->setMenu(bands);
}

void PlotPanel::createExcludeButton(QWidget *page)
{
    m_exclude_button = toolButton(page, "excludeModeBtn");
    m_exclude_button->setCheckable(true);
    // Splits the button: its main part switches the exclude mode on and off, the arrow beside it
    // opens the menu.
    m_exclude_button->setPopupMode(QToolButton::MenuButtonPopup);
    auto *exclude = new QMenu(m_exclude_button);
    m_include_all_action = exclude->addAction(QString());
    m_include_all_action->setObjectName(QStringLiteral("includeAllAction"));
    m_exclude_button->setMenu(exclude);
}

void PlotPanel::createExclusionHistory(QWidget *page)
{
    // Undo and redo of exclusions. The actions' texts name the change ("Undo exclude row 3"): the
    // buttons show them as tooltips and keep a short text of their own where there is no icon.
    // The stack's own actions would keep the words "Undo" and "Redo" of the language they were
    // made in; these are named again when the language changes.
    QUndoStack *history = m_exclusion->undoStack();
    m_undo_action = new QAction(this);
    m_undo_action->setObjectName(QStringLiteral("undoExclusionAction"));
    // The stack's signals report later changes only, so the state at this moment is set by hand.
    m_undo_action->setEnabled(history->canUndo());
    connect(m_undo_action, &QAction::triggered, history, &QUndoStack::undo);
    connect(history, &QUndoStack::canUndoChanged, m_undo_action, &QAction::setEnabled);
    connect(history, &QUndoStack::undoTextChanged, this, &PlotPanel::nameHistorySteps);
    m_redo_action = new QAction(this);
    m_redo_action->setObjectName(QStringLiteral("redoExclusionAction"));
    m_redo_action->setEnabled(history->canRedo());
    connect(m_redo_action, &QAction::triggered, history, &QUndoStack::redo);
    connect(history, &QUndoStack::canRedoChanged, m_redo_action, &QAction::setEnabled);
    connect(history, &QUndoStack::redoTextChanged, this, &PlotPanel::nameHistorySteps);
    nameHistorySteps();
    m_undo_button = toolButton(page, "undoExclusionBtn");
    m_undo_button->setIcon(QIcon::fromTheme(QStringLiteral("edit-undo")));
    m_redo_button = toolButton(page, "redoExclusionBtn");
    m_redo_button->setIcon(QIcon::fromTheme(QStringLiteral("edit-redo")));
    // Each button mirrors its action instead of the stack, so button, shortcut and tooltip go
    // through one object.
    for (auto [button, action] : {std::pair{m_undo_button, m_undo_action}, std::pair{m_redo_button, m_redo_action}}) {
        // A theme may lack the icon; the button then shows its text instead of staying blank.
        button->setToolButtonStyle(button->icon().isNull() ? Qt::ToolButtonTextOnly : Qt::ToolButtonIconOnly);
        // The closure outlives this turn of the loop, so it takes copies of the two pointers.
        const auto follow = [button = button, action = action] {
            button->setEnabled(action->isEnabled());
            button->setToolTip(action->text());
        };
        // Called once for the initial state. After that QAction::changed covers both a new text
        // and a new enabled state.
        follow();
        connect(action, &QAction::changed, button, follow);
        connect(button, &QAbstractButton::clicked, action, &QAction::trigger);
    }
    // Ctrl+Z on the plot tab undoes an exclusion; on the data tab the table's own undo has it.
    for (auto [action, key] :
         {std::pair{m_undo_action, QKeySequence::Undo}, std::pair{m_redo_action, QKeySequence::Redo}}) {
        auto *shortcut = new QShortcut(key, page);
        // The shortcut fires only while the tab page or one of its children has the focus, which
        // keeps this history apart from the table's.
        shortcut->setContext(Qt::WidgetWithChildrenShortcut);
        connect(shortcut, &QShortcut::activated, action, &QAction::trigger);
    }
}

// Composes "Undo" or "Redo" with the text of the step it would act on, and falls back to the bare
// word when there is no such step. Setting the text emits QAction::changed, which updates the
// button's tooltip.
void PlotPanel::nameHistorySteps()
{
    const QUndoStack *history = m_exclusion->undoStack();
    const QString undo = history->undoText();
    const QString redo = history->redoText();
    m_undo_action->setText(undo.isEmpty() ? tr("Undo") : tr("Undo %1").arg(undo));
    m_redo_action->setText(redo.isEmpty() ? tr("Redo") : tr("Redo %1").arg(redo));
}

// Called once during construction and again for each language change, so it sets texts and leaves
// check states and data alone.
void PlotPanel::retranslate()
{
    m_residuals_check->setText(tr("Residuals"));
    m_residuals_check->setToolTip(tr("Show the residuals y - f(x) in a panel under the plot"));
    m_error_bars_check->setText(tr("Error bars"));
    m_error_bars_check->setToolTip(tr("Show y ± σ for each point when a σ column is chosen"));
    m_label_check->setText(tr("Fit label"));
    m_label_check->setToolTip(
        tr("Show the fitted coefficients with their errors and r² on the plot; drag it to move it"));
    m_log_x_check->setText(tr("Log X"));
    m_log_x_check->setToolTip(tr("Logarithmic X axis; points with X ≤ 0 are left out"));
    m_log_y_check->setText(tr("Log Y"));
    m_log_y_check->setToolTip(tr("Logarithmic Y axis; points with Y ≤ 0 are left out"));
    m_bands_button->setText(tr("Bands"));
    m_bands_button->setToolTip(tr("Confidence band of the fitted curve and prediction band of new points"));
    m_confidence_action->setText(tr("Confidence band"));
    m_prediction_action->setText(tr("Prediction band"));
    m_one_sigma_action->setText(tr("±1σ"));
    m_ninety_five_action->setText(tr("95 %"));
    m_exclude_button->setText(tr("Exclude points"));
    m_exclude_button->setToolTip(tr("Drag across points to exclude them from the next fit, or include them again. "
                                    "A click on a point, or Shift and drag, does the same in any mode."));
    m_include_all_action->setText(tr("Include all points"));
    m_undo_button->setText(tr("Undo"));
    m_redo_button->setText(tr("Redo"));
    nameHistorySteps();
    // The view is handed finished texts for its legend, so they have to be given again for a new
    // language.
    m_view->setLegendName(plotview::Series::Data, tr("data"));
    m_view->setLegendName(plotview::Series::Excluded, tr("excluded"));
    m_view->setLegendName(plotview::Series::Fit, tr("fit"));
    m_view->setLegendName(plotview::Series::ConfidenceBand, tr("confidence band"));
    m_view->setLegendName(plotview::Series::PredictionBand, tr("prediction band"));
    m_view->setResidualAxisTitle(tr("residual"));
    // The counts in the status line are composed on each call, so this brings them into the new
    // language.
    showStatus();
}

// Hands the event on to the base class after reacting, so the tab page still receives its language
// change.
bool PlotPanel::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_ui.tabPlot && event->type() == QEvent::LanguageChange)
        retranslate();
    return QObject::eventFilter(watched, event);
}

// Connects the panel to a fit tab by callbacks instead of stored results: curve and record are
// fetched at each use and so belong to the latest fit. The lambdas hold a plain pointer, so the
// fit panel must live as long as these sources are in use.
void PlotPanel::followFit(const FitPanel *fit)
{
    setCurveSource([fit] { return Curve(fit->curve()); });
    setFitSource([fit]() -> std::shared_ptr<const fitting::FitResult> {
        const std::shared_ptr<const tamsel::app::FitRecord> record = fit->record();
        if (!record)
            return nullptr;
        // The fit result shares the record's lifetime.
        return std::shared_ptr<const fitting::FitResult>(record, &record->result);
    });
    // A new fit redraws a curve that is on show; if none is shown, updateCurve() does nothing.
    connect(fit, &FitPanel::fitChanged, this, &PlotPanel::updateCurve);
}

// The panel does not own the source, which must stay alive while it is set. A null pointer is
// accepted and makes readData() ask for columns.
void PlotPanel::setDataSource(const DataPanel *data)
{
    m_data_source = data;
    if (!data)
        return;
    // The titles follow a change of columns, not the form's example table they start with.
    m_named_choice = data->columnChoice();
    // Records the present columns without renaming the axes, so that followColumns() has something
    // to compare the next change with.
    m_named_header = data->header();
    connect(data, &DataPanel::dataChanged, this, &PlotPanel::followColumns);
    // The rows of a new table are other points.
    connect(data, &DataPanel::dataLoaded, m_exclusion, &PointExclusion::reset);
}

// Gives null when the parent is not a widget; the dialogs then open without a parent.
QWidget *PlotPanel::window() const
{
    return qobject_cast<QWidget *>(parent());
}

// Copies the form's settings to the view in one go. Running it again with the same settings gives
// the same result, so any of the controls can trigger it without saying which one changed.
void PlotPanel::applySettings()
{
    m_view->setXAxisTitle(m_ui.xLabelIn->text());
    m_view->setXAxisTitleVisible(m_ui.xLabelCheck->isChecked());
    m_view->setYAxisTitle(m_ui.yLabelIn->text());
    m_view->setYAxisTitleVisible(m_ui.yLabelCheck->isChecked());
    m_view->setXAxisFormat(axisFormat(m_ui.decimalXBox, m_ui.scientificXCheck));
    m_view->setYAxisFormat(axisFormat(m_ui.decimalYBox, m_ui.scientificYCheck));
    m_view->setTitle(m_ui.titleIn->text());
    m_view->setTitleVisible(m_ui.titleDisplayCheck->isChecked());
    m_view->setLegendVisible(m_ui.legendShowCheck->isChecked());
}

// Compares the current columns with those noted last time and renames an axis only if its column
// changed. Data edits that leave the columns alone therefore do not touch the titles.
void PlotPanel::followColumns()
{
    if (!m_data_source)
        return;
    const dataio::ColumnChoice choice = m_data_source->columnChoice();
    const QStringList header = m_data_source->header();
    // The header may be shorter than the table, and no choice is a negative index; both give an
    // empty name here.
    const auto headerOf = [](const QStringList &names, int column) {
        return column >= 0 && column < names.size() ? names[column] : QString();
    };
    const auto nameOf = [&](int column) { return dataio::DataColumn{column, headerOf(header, column)}.name(); };
    // A column counts as changed when its index differs, say 0 to 2, or when the same index now
    // carries another header text.
    const bool x_changed = !m_named_choice || m_named_choice->x != choice.x
        || headerOf(m_named_header, choice.x) != headerOf(header, choice.x);
    const bool y_changed = !m_named_choice || m_named_choice->y != choice.y
        || headerOf(m_named_header, choice.y) != headerOf(header, choice.y);
    // Noted even when the titles do not follow, so that the next comparison is with the latest
    // columns and not with older ones.
    m_named_choice = choice;
    m_named_header = header;
    // Setting the form's text is enough: its textChanged signal runs applySettings(), which passes
    // the title to the view.
    if (x_changed && m_x_title_follows && choice.x >= 0)
        m_ui.xLabelIn->setText(nameOf(choice.x));
    if (y_changed && m_y_title_follows && choice.y >= 0)
        m_ui.yLabelIn->setText(nameOf(choice.y));
}

// Replaces only the part about the last action; the counts and the layer note are added again by
// showStatus().
void PlotPanel::setStatus(const QString &text)
{
    m_action_status = text;
    showStatus();
}

void PlotPanel::showStatus()
{
    QStringList parts;
    if (!m_action_status.isEmpty())
        parts << m_action_status;
    if (m_has_data && !m_exclusion->isEmpty()) {
        // Counts the excluded rows that are among the plotted points, which can be fewer than the
        // rows excluded in the table.
        const qsizetype shown = m_exclusion->indicesIn(m_data).size();
        parts << (shown == 1 ? tr("1 point excluded from the next fit.")
                             : tr("%1 points excluded from the next fit.").arg(numberText(shown)));
    }
    if (const int left_out = m_view->pointsLeftOut(); m_has_data && left_out > 0)
        parts << (left_out == 1
                      ? tr("1 point with a value ≤ 0 is not on the logarithmic axes.")
                      : tr("%1 points with values ≤ 0 are not on the logarithmic axes.").arg(numberText(left_out)));
    if (!m_layer_note.isEmpty())
        parts << m_layer_note;
    m_status->setText(parts.join(u' '));
}

// Takes a fresh copy of the chosen columns and starts a new plot from it. Returns false, with the
// reason in the status line, when there is nothing to plot.
bool PlotPanel::readData()
{
    if (!m_data_source) {
        setStatus(tr("Choose the X and Y columns on the data tab first."));
        return false;
    }
    const dataio::ColumnChoice choice = m_data_source->columnChoice();
    if (choice.x < 0 || choice.y < 0) {
        setStatus(tr("Choose the X and Y columns on the data tab first."));
        return false;
    }
    dataio::DataSet data = m_data_source->dataSet();
    if (data.isEmpty()) {
        // Column indices start at 0, while the user counts from 1: index 0 is shown as column 1.
        setStatus(tr("Columns %1 and %2 hold no pair of numbers to plot.")
                      .arg(numberText(choice.x + 1), numberText(choice.y + 1)));
        return false;
    }
    // Replaced only after the checks have passed, so a failed read leaves the earlier plot and its
    // data in agreement.
    m_data = std::move(data);
    m_has_data = true;
    QList<QPointF> points;
    points.reserve(m_data.size());
    for (std::size_t i = 0; i < m_data.x.size(); ++i)
        points.append({m_data.x[i], m_data.y[i]});
    m_view->setData(points);
    // A curve drawn before belongs to the earlier points and their range, so it goes together with
    // its layers. plotWithCurve() draws it anew afterwards.
    m_view->clearCurve();
    m_shows_curve = false;
    clearFitLayers();
    applySettings();
    // Sets error bars and exclusions for the new points; it also resets the layer note, so a note
    // about the earlier data does not survive.
    applyDataLayers();
    const qsizetype count = m_data.size();
    setStatus(m_data.skipped_count == 0 ? tr("%1 points.").arg(numberText(count))
                                        : tr("%1 points; %2 rows without two numbers were left out.")
                                              .arg(numberText(count), numberText(m_data.skipped_count)));
    return true;
}

// Refreshes what depends on the data and not on a fit. It starts the layer note over, so
// applyFitLayers() must add its own notes after calling this.
void PlotPanel::applyDataLayers()
{
    m_layer_note.clear();
    if (m_has_data) {
        // Relative σ are weights: their size in y's units is unknown, so no bars.
        const bool bars = m_error_bars_check->isChecked() && !m_data.sigma.empty()
            && m_data.sigma_mode == dataio::SigmaMode::Absolute;
        if (bars)
            m_view->setErrorBars(QList<double>(m_data.sigma.begin(), m_data.sigma.end()));
        else
            m_view->clearErrorBars();
        if (m_error_bars_check->isChecked() && !m_data.sigma.empty() && !bars)
            m_layer_note = tr("The σ column holds relative weights: no error bars.");
        // Exclusions are stored as table rows, and the view wants positions among the points, so
        // they are translated for the present data.
        m_view->setExcludedPoints(m_exclusion->indicesIn(m_data));
    }
    m_view->setResidualPanelVisible(m_residuals_check->isChecked());
    showStatus();
}

void PlotPanel::applyScales()
{
    m_view->setXAxisScale(scaleOf(m_log_x_check));
    m_view->setYAxisScale(scaleOf(m_log_y_check));
    // Curve and bands are sampled evenly on the x axis as it is now.
    if (m_shows_curve)
        drawCurve();
    // The scales decide how many points are left out, so the status is refreshed even when no
    // curve was redrawn.
    showStatus();
}

void PlotPanel::plotData()
{
    readData();
}

// Turns the refinement exponent n into 10^n steps and reports whether the cap cut it short: n = 3
// gives 1000 steps, n = 0 gives one. Without refinement, or with a negative exponent, the default
// of Steps applies.
PlotPanel::Steps PlotPanel::curveSteps() const
{
    if (!m_ui.refineCB->isChecked())
        return {};
    // 10^n grows past the cap at n = 7; compare exponents rather than computing huge powers.
    const int exponent = m_ui.refineSP->value();
    if (exponent < 0)
        return {};
    long long steps = 1;
    for (int i = 0; i < exponent; ++i) {
        steps *= 10;
        // Leaving at the first product past the cap also keeps the multiplication from
        // overflowing, however large the exponent.
        if (steps > max_curve_steps)
            return {max_curve_steps, true};
    }
    return {int(steps), false};
}

// Gives steps + 1 values from lower to upper, evenly spaced on the axis as it is drawn. From 1 to
// 100 in 2 steps the linear axis gets 1, 50.5, 100 and the logarithmic one 1, 10, 100. Fewer than
// one step gives an empty list.
std::vector<double> PlotPanel::sampleRange(double lower, double upper, int steps, bool logarithmic)
{
    std::vector<double> values;
    if (steps < 1)
        return values;
    values.reserve(std::size_t(steps) + 1);
    // A logarithm needs both ends above zero; otherwise the spacing falls back to linear.
    const bool geometric = logarithmic && lower > 0.0 && upper > 0.0;
    const double span = geometric ? std::log(upper / lower) : upper - lower;
    for (int i = 0; i < steps; ++i) {
        const double t = double(i) / steps;
        values.push_back(geometric ? lower * std::exp(span * t) : lower + span * t);
    }
    // The last sample lands exactly on the upper end.
    values.push_back(upper);
    return values;
}

// Evaluates the curve at each sample and passes on whatever it returns, including values that are
// not finite.
QList<QPointF> PlotPanel::sampleCurve(const Curve &curve, double lower, double upper, int steps, bool logarithmic)
{
    QList<QPointF> points;
    if (!curve || steps < 1)
        return points;
    const std::vector<double> xs = sampleRange(lower, upper, steps, logarithmic);
    points.reserve(qsizetype(xs.size()));
    for (double x : xs)
        points.append({x, curve(x)});
    return points;
}

bool PlotPanel::logarithmicX() const
{
    return m_log_x_check->isChecked();
}

// Gives the smallest and largest X that the axis can show. With X values -1, 2 and 5 the range is
// -1 to 5 on a linear axis and 2 to 5 on a logarithmic one.
std::optional<std::pair<double, double>> PlotPanel::curveRange() const
{
    double lowest = INFINITY, highest = -INFINITY;
    for (double x : m_data.x) {
        // Written as a negation so that a NaN is skipped along with zero and negative values.
        if (logarithmicX() && !(x > 0.0))
            continue;
        lowest = std::min(lowest, x);
        highest = std::max(highest, x);
    }
    // The strict comparison fails for a single X value and also when no value was accepted,
    // because the limits then still stand at +inf and -inf.
    if (!(lowest < highest))
        return std::nullopt;
    return std::pair{lowest, highest};
}

// Draws the curve over the data last read. If there is no curve or no usable range, it removes
// what an earlier call drew, so that no outdated curve stays beside a message saying there is
// none.
bool PlotPanel::drawCurve()
{
    const Curve curve = m_curve_source ? m_curve_source() : Curve();
    if (!curve) {
        m_view->clearCurve();
        m_shows_curve = false;
        clearFitLayers();
        setStatus(tr("There is no fitted curve yet: compute the coefficients on the fit tab first."));
        return false;
    }
    const auto range = curveRange();
    if (!range) {
        m_view->clearCurve();
        m_shows_curve = false;
        clearFitLayers();
        setStatus(tr("The curve needs data with at least two different X values."));
        return false;
    }
    const Steps steps = curveSteps();
    m_view->setCurve(sampleCurve(curve, range->first, range->second, steps.count, logarithmicX()));
    // Must be set before applyFitLayers(), which treats the curve as absent while the flag is
    // false.
    m_shows_curve = true;
    applyFitLayers();
    setStatus(steps.capped ? tr("Curve drawn in %1 steps, the most that are drawn.").arg(numberText(steps.count))
                           : tr("Curve drawn in %1 steps.").arg(numberText(steps.count)));
    return true;
}

// Removes what is derived from the curve but neither the curve itself nor m_shows_curve; callers
// deal with those.
void PlotPanel::clearFitLayers()
{
    m_view->clearResiduals();
    m_view->clearBands();
    m_view->setFitLabel(QString());
    m_view->setFitLabelVisible(false);
}

// Rebuilds residuals, bands and label from the current fit. The curve function is enough for the
// residuals; bands and label also need the fit result, and when that is missing a note says so
// while the residuals stay.
void PlotPanel::applyFitLayers()
{
    const Curve curve = m_shows_curve && m_curve_source ? m_curve_source() : Curve();
    if (!curve || !m_has_data) {
        clearFitLayers();
        return;
    }
    // One residual per point in the order of m_data, so the list lines up with the points given to
    // setData(). Excluded points get one too.
    QList<double> residuals;
    residuals.reserve(m_data.size());
    for (std::size_t i = 0; i < m_data.x.size(); ++i)
        residuals.append(m_data.y[i] - curve(m_data.x[i]));
    m_view->setResiduals(residuals);

    const std::shared_ptr<const fitting::FitResult> fit = m_fit_source ? m_fit_source() : nullptr;
    QStringList notes;
    // Cleared first, so a band whose action was switched off disappears and the ones still wanted
    // are drawn again.
    m_view->clearBands();
    const bool confidence = m_confidence_action->isChecked(), prediction = m_prediction_action->isChecked();
    const auto range = curveRange();
    if ((confidence || prediction) && range) {
        if (!fit) {
            notes << tr("The bands need the fit's coefficients: fit again on the fit tab.");
        } else {
            // Leaving the level empty selects the ±1σ choice; the two actions exclude each other,
            // so no third case arises.
            const std::optional<double> level =
                m_ninety_five_action->isChecked() ? std::optional<double>(0.95) : std::nullopt;
            // Bands take the curve's step count up to a limit of their own, so with a fine
            // refinement they are sampled more coarsely than the curve.
            const std::vector<double> x =
                sampleRange(range->first, range->second, std::min(curveSteps().count, max_band_steps), logarithmicX());
            for (auto [wanted, kind] : {std::pair{confidence, fitting::BandKind::Confidence},
                                        std::pair{prediction, fitting::BandKind::Prediction}}) {
                if (!wanted)
                    continue;
                const auto band = fitting::band(*fit, x, kind, level);
                if (!band) {
                    notes << tr("No bands: %1").arg(band.error().message);
                    // Stops after the first failure, so one message is shown instead of one for
                    // each kind.
                    break;
                }
                if (kind == fitting::BandKind::Confidence)
                    m_view->setConfidenceBand(x, band->lower, band->upper);
                else
                    m_view->setPredictionBand(x, band->lower, band->upper);
            }
        }
    }
    if (m_label_check->isChecked() && fit) {
        m_view->setFitLabel(fitLabelText(*fit));
        m_view->setFitLabelVisible(true);
    } else {
        if (m_label_check->isChecked())
            notes << tr("The fit label needs the fit's coefficients: fit again on the fit tab.");
        m_view->setFitLabelVisible(false);
    }
    // Asks the view what is really shown, so the warning does not appear when no band or label
    // reached the plot. It has to follow the steps above.
    if (fit && fit->doubtful()
        && (m_view->hasConfidenceBand() || m_view->hasPredictionBand() || m_view->isFitLabelVisible()))
        notes << tr("The fit is doubtful: its bands and label may mislead; the report says why.");
    // Resets m_layer_note, which is why the notes were collected in a local list until here. The
    // data's own note is then put in front of them.
    applyDataLayers();
    if (!notes.isEmpty()) {
        if (!m_layer_note.isEmpty())
            notes.prepend(m_layer_note);
        m_layer_note = notes.join(u' ');
    }
    // applyDataLayers() has already refreshed the status, but without the notes just added.
    showStatus();
}

// Switches to the plot tab before reading, so that a message about missing data appears where the
// user is looking.
void PlotPanel::plotWithCurve()
{
    m_ui.tabWidget->setCurrentWidget(m_ui.tabPlot);
    if (readData())
        drawCurve();
}

// Redraws over the points last read; it does not read the table again.
void PlotPanel::updateCurve()
{
    if (m_shows_curve)
        drawCurve();
}

// Writes a value so that its digits match its error. For 3.14159 with error 0.0234 the error's
// exponent is -2, which gives 3 decimals and "3.142 ± 0.023". Without a usable error the value
// gets about six significant digits, and outside the readable range both numbers share one power
// of ten.
QString PlotPanel::valueWithError(double value, std::optional<double> error)
{
    if (!std::isfinite(value))
        return quenth::shortest_number_text(value);
    const auto readable = [](double v) { return v == 0.0 || (std::abs(v) >= 1e-4 && std::abs(v) < 1e6); };
    // A missing, zero, negative, NaN or infinite error cannot set the number of decimals, so the
    // value is written alone.
    if (!error || !(*error > 0.0) || !std::isfinite(*error)) {
        if (value == 0.0)
            return QStringLiteral("0");
        // Five minus the exponent gives six significant digits: 12.3456789 has exponent 1, hence 4
        // decimals and 12.3457.
        if (readable(value))
            return quenth::format_number(value, std::clamp(5 - decimalExponent(value), 0, 10), false);
        return quenth::format_number(value, 5, true);
    }
    // The error to two digits, the value to the same decimal place.
    const int error_exponent = decimalExponent(*error);
    if (readable(value) && readable(*error) && error_exponent < 6) {
        // An error of 250 has exponent 2 and would ask for -1 decimals; the lower limit makes that
        // 0, so whole numbers are shown.
        const int decimals = std::max(0, 1 - error_exponent);
        return quenth::format_number(value, decimals, false) + QStringLiteral(" ± ")
            + quenth::format_number(*error, decimals, false);
    }
    // For 1.234e-7 with error 5e-9 the exponents are -7 and -9, which gives 3 decimals and "(1.234
    // ± 0.050)e-07". A value of zero has no exponent, so the error's is taken. The limits on the
    // decimals cover errors far larger or far smaller than the value.
    const int exponent = value == 0.0 ? error_exponent : decimalExponent(value);
    const double scale = std::pow(10.0, exponent);
    const int decimals = std::clamp(exponent - error_exponent + 1, 0, 15);
    return u'(' + quenth::format_number(value / scale, decimals, false) + QStringLiteral(" ± ")
        + quenth::format_number(*error / scale, decimals, false) + u')' + exponentText(exponent);
}

// Finds one number style for the whole equation. The smallest coefficient decides the decimals,
// and a single one outside 1e-4 to 1e6 turns them all scientific.
QString PlotPanel::equationLine(const fitting::FitResult &fit)
{
    // Four significant digits for the coefficients: the lines below give them exactly enough.
    int decimals = 0;
    bool scientific = false;
    for (const fitting::Coefficient &coefficient : fit.coefficients) {
        const double magnitude = std::abs(coefficient.value);
        // decimalExponent() cannot take these values, and they say nothing about the digits
        // needed.
        if (magnitude == 0.0 || !std::isfinite(magnitude))
            continue;
        if (magnitude >= 1e6 || magnitude < 1e-4)
            scientific = true;
        // Three minus the exponent keeps four digits: 0.0123 has exponent -2 and asks for 5
        // decimals, while 250000 asks for a negative number and leaves the maximum as it was.
        decimals = std::max(decimals, 3 - decimalExponent(magnitude));
    }
    const fitting::NumberStyle style{scientific ? 3 : std::clamp(decimals, 0, 8), scientific};
    const QString machine = fitting::equationText(fit, style);
    const auto readable = quenth::readable_expression(machine);
    // If the expression cannot be rewritten for reading, the plain form is shown instead of no
    // equation.
    return readable ? *readable : machine;
}

// Puts the label together line by line: equation, coefficients with errors, r², and a warning if
// the fit is doubtful. A part the fit does not provide is left out and leaves no blank line.
QString PlotPanel::fitLabelText(const fitting::FitResult &fit)
{
    QStringList lines;
    if (const QString equation = equationLine(fit); !equation.isEmpty())
        lines << equation;
    for (const fitting::Coefficient &coefficient : fit.coefficients)
        lines << coefficient.name + QStringLiteral(" = ") + valueWithError(coefficient.value, coefficient.std_error);
    if (fit.r2)
        lines << (fit.uncentered_r2 ? tr("r² (uncentered) = %1") : QStringLiteral("r² = %1"))
                     .arg(quenth::format_number(*fit.r2, 5, false));
    // The picture may be shown without the report: it says so itself.
    if (fit.doubtful())
        lines << tr("doubtful fit: see the report");
    return lines.join(u'\n');
}

// The view reports positions among the plotted points, while exclusions are kept by table row. The
// two differ once a row without two numbers has been skipped, so each position is looked up in
// m_data.rows, and positions outside it are dropped.
void PlotPanel::toggleExclusion(const QList<int> &indices)
{
    QList<qsizetype> rows;
    rows.reserve(indices.size());
    for (int index : indices) {
        if (index >= 0 && std::size_t(index) < m_data.rows.size())
            rows.append(m_data.rows[std::size_t(index)]);
    }
    m_exclusion->toggle(rows);
}

// Runs after each change of the exclusions, whether by mouse, menu, undo or a change of the
// table's rows. It marks the points but starts no new fit.
void PlotPanel::showExclusion()
{
    if (m_has_data)
        m_view->setExcludedPoints(m_exclusion->indicesIn(m_data));
    m_include_all_action->setEnabled(!m_exclusion->isEmpty());
    showStatus();
}

// Returns the message to show, or nothing on success. It displays nothing itself, so the caller
// chooses between the error box and the status line.
std::optional<QString> PlotPanel::savePlot(const QString &path) const
{
    const QString shownPath = QDir::toNativeSeparators(path);
    if (QFileInfo(path).suffix().isEmpty())
        return tr("Cannot save %1: give the file a suffix (.png, .svg or .pdf).").arg(shownPath);
    if (!m_view->saveImage(path)) {
        // The system's reason when there is one (a missing folder, a full disk, no permission).
        if (const QString reason = m_view->saveError(); !reason.isEmpty())
            return tr("Cannot save %1: %2").arg(shownPath, reason);
        return tr("Cannot save %1: unknown image type or the file cannot be written.").arg(shownPath);
    }
    return std::nullopt;
}

void PlotPanel::copyPlot() const
{
    const QImage image = m_view->toImage(m_view->exportSize());
    // An empty image must not replace what the clipboard already holds.
    if (image.isNull())
        return;
    QGuiApplication::clipboard()->setImage(image);
}

// Reuses a box that is still open instead of stacking a second one on it. The box deletes itself
// when closed, so this depends on m_error_box turning null at that moment.
void PlotPanel::showError(const QString &text)
{
    if (!m_error_box) {
        m_error_box = new QMessageBox(QMessageBox::Warning, tr("Save plot"), text, QMessageBox::Ok, window());
        m_error_box->setObjectName(QStringLiteral("plotError"));
        m_error_box->setAttribute(Qt::WA_DeleteOnClose);
    } else {
        m_error_box->setText(text);
    }
    m_error_box->open();
}

void PlotPanel::chooseStyle()
{
    auto *dialog = new plotview::PlotStyleDialog(m_view->plotStyle(), window());
    dialog->setObjectName(QStringLiteral("plotStyleDialog"));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    // open() returns at once, so the choice arrives through this signal. The dialog's deletion is
    // deferred, so its style can still be read here; cancelling leaves the plot unchanged.
    connect(dialog, &QDialog::accepted, this, [this, dialog] { m_view->setPlotStyle(dialog->plotStyle()); });
    dialog->open();
}

// Asks for a width and height in pixels, starting from the present export size, and fixes the plot
// at them once accepted.
void PlotPanel::chooseSize()
{
    auto *dialog = new QDialog(window());
    dialog->setObjectName(QStringLiteral("plotSizeDialog"));
    dialog->setWindowTitle(tr("Plot size"));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    auto *form = new QFormLayout(dialog);
    const QSize current = m_view->exportSize();
    const auto sideBox = [dialog](const char *name, int value) {
        auto *box = new QSpinBox(dialog);
        box->setObjectName(QLatin1String(name));
        // The range is set before the value, because a spin box would otherwise cut the value to
        // its default maximum of 99.
        box->setRange(16, plotview::PlotView::max_export_side);
        box->setSuffix(QStringLiteral(" px"));
        box->setValue(value);
        return box;
    };
    QSpinBox *width = sideBox("plotWidth", current.width());
    QSpinBox *height = sideBox("plotHeight", current.height());
    form->addRow(tr("Width"), width);
    form->addRow(tr("Height"), height);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, dialog);
    form->addRow(buttons);
    connect(buttons, &QDialogButtonBox::accepted, dialog, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
    // The two boxes are children of the dialog and are read while it still exists.
    connect(dialog, &QDialog::accepted, this, [this, width, height] {
        m_view->setFixedPlotSize({width->value(), height->value()});
    });
    dialog->open();
}

void PlotPanel::choosePlotFile()
{
    auto *dialog = new QFileDialog(window(), tr("Save plot"));
    dialog->setObjectName(QStringLiteral("savePlotDialog"));
    dialog->setOption(QFileDialog::DontUseNativeDialog);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setAcceptMode(QFileDialog::AcceptSave);
    dialog->setNameFilters({tr("PNG image (*.png)"), tr("SVG drawing (*.svg)"), tr("PDF document (*.pdf)")});
    // Matches the first name filter, the one selected when the dialog opens; later choices are
    // followed by the handler below.
    dialog->setDefaultSuffix(QStringLiteral("png"));
    connect(dialog, &QFileDialog::filterSelected, dialog, [dialog](const QString &filter) {
        // The suffix added to a bare name follows the chosen type.
        const qsizetype star = filter.indexOf(QLatin1String("*."));
        // Takes the three characters after "*.", so "SVG drawing (*.svg)" gives svg. Each filter,
        // in translation too, must keep that pattern with a suffix of three letters.
        if (star >= 0)
            dialog->setDefaultSuffix(filter.mid(star + 2, 3));
    });
    // Reports the outcome where it fits: a failure in a box the user has to close, a success in
    // the status line.
    connect(dialog, &QFileDialog::fileSelected, this, [this](const QString &path) {
        if (const auto error = savePlot(path))
            showError(*error);
        else
            setStatus(tr("Saved %1.").arg(QDir::toNativeSeparators(path)));
    });
    dialog->open();
}
