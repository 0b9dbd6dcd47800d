/*
 * Lets the user edit the colours and sizes of a plot style in a dialog that works on its own copy.
 * The constructor copies the two colours into members and the two sizes into spin boxes, and
 * plotStyle() assembles a new style from them. The caller's style is never written, so the caller
 * has to fetch the result and apply it after the dialog is accepted.
 */
#include <plotview/plotstyledialog.h>

#include <QColorDialog>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QPixmap>
#include <QPushButton>
#include <QVBoxLayout>

namespace plotview {

namespace {

QDoubleSpinBox *sizeBox(double value, double minimum, double maximum, QWidget *parent)
{
    auto *box = new QDoubleSpinBox(parent);
    // Range and decimals must be set before the value, because setValue() clamps and rounds to
    // whatever is in force. With one decimal, 1.26 is stored as 1.3, so a size can change without
    // any user edit.
    box->setRange(minimum, maximum);
    box->setDecimals(1);
    box->setSingleStep(0.5);
    box->setSuffix(QStringLiteral(" px"));
    box->setValue(value);
    return box;
}

} // namespace

PlotStyleDialog::PlotStyleDialog(const PlotStyle &style, QWidget *parent)
    : QDialog(parent), m_point_color(style.point_color), m_curve_color(style.curve_color)
{
    setWindowTitle(tr("Plot style"));
    m_point_button = new QPushButton(this);
    m_curve_button = new QPushButton(this);
    m_point_button->setObjectName(QStringLiteral("pointColorButton"));
    m_curve_button->setObjectName(QStringLiteral("curveColorButton"));
    showColor(m_point_button, m_point_color);
    showColor(m_curve_button, m_curve_color);
    m_marker_box = sizeBox(style.marker_size, PlotStyle::min_marker_size, PlotStyle::max_marker_size, this);
    m_line_box = sizeBox(style.line_width, PlotStyle::min_line_width, PlotStyle::max_line_width, this);
    m_marker_box->setObjectName(QStringLiteral("markerSizeBox"));
    m_line_box->setObjectName(QStringLiteral("lineWidthBox"));

    auto *form = new QFormLayout;
    form->addRow(tr("Point colour"), m_point_button);
    form->addRow(tr("Marker size"), m_marker_box);
    form->addRow(tr("Curve colour"), m_curve_button);
    form->addRow(tr("Line width"), m_line_box);

    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(buttons);

    connect(m_point_button, &QPushButton::clicked, this, [this] { chooseColor(m_point_color, m_point_button); });
    connect(m_curve_button, &QPushButton::clicked, this, [this] { chooseColor(m_curve_color, m_curve_button); });
}

// Reads the current state whether the dialog was accepted, cancelled or is still open, so callers
// must check the dialog result themselves.
PlotStyle PlotStyleDialog::plotStyle() const
{
    PlotStyle style;
    style.point_color = m_point_color;
    style.curve_color = m_curve_color;
    style.marker_size = m_marker_box->value();
    style.line_width = m_line_box->value();
    return style;
}

void PlotStyleDialog::setPointColor(const QColor &color)
{
    // An invalid colour leaves both the member and its swatch as they were.
    if (!color.isValid())
        return;
    m_point_color = color;
    showColor(m_point_button, color);
}

void PlotStyleDialog::setCurveColor(const QColor &color)
{
    if (!color.isValid())
        return;
    m_curve_color = color;
    showColor(m_curve_button, color);
}

// The reference is bound to one of the colour members, so assigning to it updates what plotStyle()
// returns; button must be the one showing that same member.
void PlotStyleDialog::chooseColor(QColor &color, QPushButton *button)
{
    const QColor chosen = QColorDialog::getColor(color, this, tr("Choose a colour"));
    if (!chosen.isValid())
        return; // cancelled
    color = chosen;
    showColor(button, chosen);
}

void PlotStyleDialog::showColor(QPushButton *button, const QColor &color)
{
    QPixmap swatch(32, 16);
    swatch.fill(color);
    button->setIcon(QIcon(swatch));
    button->setIconSize(swatch.size());
    // name() gives the #rrggbb form, so pure red reads #ff0000 and any alpha is not shown.
    button->setText(color.name());
}

} // namespace plotview
