#pragma once

// What the plot view's interaction and drawing share: the layout of one target rectangle, the
// spacing constants and the colours.

#include <plotview/plotview.h>

#include <QColor>
#include <QFont>
#include <QPaintEngine>
#include <QPainter>
#include <QRectF>
#include <QStringList>

#include <cmath>

namespace plotview {

namespace layout {

inline constexpr double padding = 8.0;
inline constexpr double tick_length = 5.0;
inline constexpr double label_gap = 3.0;
inline constexpr double x_tick_spacing = 90.0; // pixels per tick wanted along x
inline constexpr double y_tick_spacing = 50.0;
inline constexpr double panel_gap = 10.0; // between the plot and the residual panel
inline constexpr double residual_share = 0.28; // of the height both panels have
inline constexpr double label_inset = 8.0; // of the label and the legend from the plot's frame
inline constexpr int min_plot_side = 16;

inline const QColor grid_color(225, 225, 225);
inline const QColor frame_color(90, 90, 90);
inline const QColor text_color(30, 30, 30);
inline const QColor zero_line_color(150, 150, 150);
inline const QColor box_color(255, 255, 255, 230);

} // namespace layout

// Where everything goes for one target rectangle and font. Ranges are in axis coordinates; the
// tick values are data values.
struct PlotView::Layout {
    QRectF target;
    QRectF plot;
    QRectF residual; // empty while the residual panel is hidden
    QFont tick_font;
    QFont axis_title_font;
    QFont title_font;
    AxisRange x_view;
    AxisRange y_view;
    AxisRange r_view;
    Ticks x_ticks;
    Ticks y_ticks;
    Ticks r_ticks;
    QStringList x_labels;
    QStringList y_labels;
    QStringList r_labels;
    bool title_shown = false;
    bool x_title_shown = false;
    bool y_title_shown = false;
    bool residual_title_shown = false;

    bool hasResiduals() const { return !residual.isEmpty(); }
    // The panel the x tick labels and the x title go under.
    const QRectF &bottomPanel() const { return hasResiduals() ? residual : plot; }
};

inline bool isFinitePoint(QPointF p)
{
    return std::isfinite(p.x()) && std::isfinite(p.y());
}

inline bool isRasterPainter(const QPainter &painter)
{
    const QPaintEngine *engine = painter.paintEngine();
    return engine && engine->type() == QPaintEngine::Raster;
}

} // namespace plotview
