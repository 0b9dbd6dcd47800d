#pragma once

// PlotStyleDialog: edits a PlotStyle. Colour buttons open a QColorDialog and show the chosen
// colour; spin boxes hold the marker size and the line width within the limits of PlotStyle.

#include <plotview/plotview.h>
#include <plotview/plotview_export.h>

#include <QDialog>

QT_BEGIN_NAMESPACE
class QDoubleSpinBox;
class QPushButton;
QT_END_NAMESPACE

namespace plotview {

class PLOTVIEW_EXPORT PlotStyleDialog : public QDialog {
    Q_OBJECT

public:
    explicit PlotStyleDialog(const PlotStyle &style, QWidget *parent = nullptr);

    PlotStyle plotStyle() const;
    void setPointColor(const QColor &color);
    void setCurveColor(const QColor &color);

    QPushButton *pointColorButton() const { return m_point_button; }
    QPushButton *curveColorButton() const { return m_curve_button; }
    QDoubleSpinBox *markerSizeBox() const { return m_marker_box; }
    QDoubleSpinBox *lineWidthBox() const { return m_line_box; }

private:
    void chooseColor(QColor &color, QPushButton *button);
    static void showColor(QPushButton *button, const QColor &color);

    QColor m_point_color;
    QColor m_curve_color;
    QPushButton *m_point_button = nullptr;
    QPushButton *m_curve_button = nullptr;
    QDoubleSpinBox *m_marker_box = nullptr;
    QDoubleSpinBox *m_line_box = nullptr;
};

} // namespace plotview
