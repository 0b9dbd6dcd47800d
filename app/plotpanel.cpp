#include "plotpanel.h"

#include "xydata.h"

#include <plotview/plotstyledialog.h>
#include <plotview/plotview.h>
#include <smartgrid/clevertablewidget.h>
#include <tamsel/panelform/ui_widget.h>

#include <QClipboard>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QGuiApplication>
#include <QLabel>
#include <QMessageBox>
#include <QSpinBox>

#include <algorithm>
#include <charconv>
#include <cmath>

namespace {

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

} // namespace

PlotPanel::PlotPanel(Ui_Widget &ui, QObject *parent) : QObject(parent), ui(ui)
{
    m_view = new plotview::PlotView(ui.scontents);
    m_view->setObjectName(QStringLiteral("plotView"));
    ui.sbox->addWidget(m_view, 1);
    m_status = new QLabel(ui.scontents);
    m_status->setObjectName(QStringLiteral("plotStatus"));
    // No word wrap: a height-for-width label would make the scroll area size the plot by its
    // preferred height instead of the space there is.
    ui.sbox->addWidget(m_status);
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
}

QWidget *PlotPanel::window() const
{
    return qobject_cast<QWidget *>(parent());
}

void PlotPanel::applySettings()
{
    m_view->setXAxisTitle(ui.xLabelIn->text());
    m_view->setXAxisTitleVisible(ui.xLabelCheck->isChecked());
    m_view->setYAxisTitle(ui.yLabelIn->text());
    m_view->setYAxisTitleVisible(ui.yLabelCheck->isChecked());
    m_view->setXAxisFormat(axisFormat(ui.decimalXBox, ui.scientificXCheck));
    m_view->setYAxisFormat(axisFormat(ui.decimalYBox, ui.scientificYCheck));
    m_view->setTitle(ui.titleIn->text());
    m_view->setTitleVisible(ui.titleDisplayCheck->isChecked());
    m_view->setLegendVisible(ui.legendShowCheck->isChecked());
}

void PlotPanel::setStatus(const QString &text)
{
    m_status->setText(text);
}

bool PlotPanel::readData()
{
    const auto xColumn = chosenColumn(*ui.xDataBox);
    const auto yColumn = chosenColumn(*ui.yDataBox);
    if (!xColumn || !yColumn) {
        setStatus(tr("Choose the X and Y columns on the data tab first."));
        return false;
    }
    const XYData data = readXYColumns(*ui.inputTable, *xColumn, *yColumn);
    if (data.x.empty()) {
        setStatus(tr("Columns %1 and %2 hold no pair of numbers to plot.")
                      .arg(numberText(*xColumn + 1), numberText(*yColumn + 1)));
        return false;
    }
    QList<QPointF> points;
    points.reserve(qsizetype(data.x.size()));
    for (std::size_t i = 0; i < data.x.size(); ++i)
        points.append({data.x[i], data.y[i]});
    m_view->setData(points);
    m_view->clearCurve();
    m_shows_curve = false;
    applySettings();
    setStatus(data.skipped == 0 ? tr("%1 points.").arg(numberText(qsizetype(data.x.size())))
                                : tr("%1 points; %2 rows without two numbers were left out.")
                                      .arg(numberText(qsizetype(data.x.size())), numberText(data.skipped)));
    return true;
}

void PlotPanel::plotData()
{
    readData();
}

PlotPanel::Steps PlotPanel::curveSteps() const
{
    if (!ui.refineCB->isChecked())
        return {};
    // 10^n grows past the cap at n = 7; compare exponents rather than computing huge powers.
    const int exponent = ui.refineSP->value();
    if (exponent < 0)
        return {};
    long long steps = 1;
    for (int i = 0; i < exponent; ++i) {
        steps *= 10;
        if (steps > max_curve_steps)
            return {max_curve_steps, true};
    }
    return {int(steps), false};
}

QList<QPointF> PlotPanel::sampleCurve(const Curve &curve, double lower, double upper, int steps)
{
    QList<QPointF> points;
    if (!curve || steps < 1)
        return points;
    points.reserve(steps + 1);
    const double span = upper - lower;
    for (int i = 0; i <= steps; ++i) {
        // The last sample lands exactly on the upper end.
        const double x = i == steps ? upper : lower + span * (double(i) / steps);
        points.append({x, curve(x)});
    }
    return points;
}

bool PlotPanel::drawCurve()
{
    const Curve curve = m_curve_source ? m_curve_source() : Curve();
    if (!curve) {
        m_view->clearCurve();
        m_shows_curve = false;
        setStatus(tr("There is no fitted curve yet: compute the coefficients on the fit tab first."));
        return false;
    }
    const QList<QPointF> points = m_view->data();
    const auto [lowest, highest] =
        std::minmax_element(points.cbegin(), points.cend(), [](QPointF a, QPointF b) { return a.x() < b.x(); });
    if (lowest == points.cend() || !(lowest->x() < highest->x())) {
        m_view->clearCurve();
        m_shows_curve = false;
        setStatus(tr("The curve needs data with at least two different X values."));
        return false;
    }
    const Steps steps = curveSteps();
    m_view->setCurve(sampleCurve(curve, lowest->x(), highest->x(), steps.count));
    m_shows_curve = true;
    setStatus(steps.capped ? tr("Curve drawn in %1 steps, the most that are drawn.").arg(numberText(steps.count))
                           : tr("Curve drawn in %1 steps.").arg(numberText(steps.count)));
    return true;
}

void PlotPanel::plotWithCurve()
{
    ui.tabWidget->setCurrentWidget(ui.tabPlot);
    if (readData())
        drawCurve();
}

void PlotPanel::updateCurve()
{
    if (m_shows_curve)
        drawCurve();
}

std::optional<QString> PlotPanel::savePlot(const QString &path) const
{
    const QString shownPath = QDir::toNativeSeparators(path);
    if (QFileInfo(path).suffix().isEmpty())
        return tr("Cannot save %1: give the file a suffix (.png, .svg or .pdf).").arg(shownPath);
    if (!m_view->saveImage(path))
        return tr("Cannot save %1: unknown image type or the file cannot be written.").arg(shownPath);
    return std::nullopt;
}

void PlotPanel::copyPlot() const
{
    const QImage image = m_view->toImage(m_view->exportSize());
    if (image.isNull())
        return;
    QGuiApplication::clipboard()->setImage(image);
}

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
    connect(dialog, &QDialog::accepted, this, [this, dialog] { m_view->setPlotStyle(dialog->plotStyle()); });
    dialog->open();
}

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
    dialog->setDefaultSuffix(QStringLiteral("png"));
    connect(dialog, &QFileDialog::filterSelected, dialog, [dialog](const QString &filter) {
        // The suffix added to a bare name follows the chosen type.
        const qsizetype star = filter.indexOf(QLatin1String("*."));
        if (star >= 0)
            dialog->setDefaultSuffix(filter.mid(star + 2, 3));
    });
    connect(dialog, &QFileDialog::fileSelected, this, [this](const QString &path) {
        if (const auto error = savePlot(path))
            showError(*error);
        else
            setStatus(tr("Saved %1.").arg(QDir::toNativeSeparators(path)));
    });
    dialog->open();
}
