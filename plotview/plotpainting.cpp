// The plot view's drawing: the layout of the panels, and every layer from the grid to the legend.

#include <plotview/plotview.h>

#include "plotview_p.h"

#include <QFontInfo>
#include <QFontMetricsF>
#include <QPainterPath>
#include <QPainterPathStroker>

#include <algorithm>
#include <cmath>
#include <vector>

namespace plotview {

using namespace layout;

namespace {

// The view is in axis coordinates while logTicks takes data values: a logarithmic view of -1 to 3
// is passed on as 0.1 to 1000. The resulting ticks are data values on either scale, so whoever
// places them must apply toAxis again.
Ticks ticksFor(AxisRange view, AxisScale scale, int count)
{
    if (scale == AxisScale::Linear)
        return niceTicks(view, count);
    return logTicks({fromAxis(view.lower, scale), fromAxis(view.upper, scale)}, count);
}

QStringList labelsFor(const Ticks &ticks, AxisScale scale, const AxisFormat &format)
{
    return scale == AxisScale::Linear ? tickLabels(ticks, format) : logTickLabels(ticks, format);
}

double widestLabel(const QFontMetricsF &metrics, const QStringList &labels)
{
    double width = 0.0;
    for (const QString &label : labels)
        width = std::max(width, metrics.horizontalAdvance(label));
    return width;
}

// Comparing neighbours is enough, because tick values ascend and values that round to the same
// text therefore stand next to each other.
bool hasNeighbourRepeats(const QStringList &labels)
{
    return std::adjacent_find(labels.begin(), labels.end()) != labels.end();
}

// The labels in `format`, with as many decimals as the ticks' step needs when its own cannot tell
// neighbouring ticks apart: three decimals on ticks 1e-5 apart read 0.000 all the way up.
QStringList distinctLabels(const Ticks &ticks, AxisScale scale, const AxisFormat &format)
{
    QStringList labels = labelsFor(ticks, scale, format);
    // Without a fixed count, the label functions choose the digits themselves. The notation stays
    // as the format asks.
    if (format.decimals && hasNeighbourRepeats(labels))
        labels = labelsFor(ticks, scale, AxisFormat{std::nullopt, format.scientific});
    return labels;
}

// The labels in the axis's format (see distinctLabels), or in scientific notation when fixed-point
// ones would be wider than `room` pixels: an axis at 1e300 with three decimals has labels of three
// hundred digits, which would leave no room for the plot.
QStringList labelsWithin(const Ticks &ticks, AxisScale scale, const AxisFormat &format, const QFontMetricsF &metrics,
                         double room)
{
    QStringList labels = distinctLabels(ticks, scale, format);
    // The fixed decimals are carried over, and distinctLabels may drop them again if the mantissas
    // repeat. The result is used even if it is still wider than `room`.
    if (!format.scientific && widestLabel(metrics, labels) > room)
        labels = distinctLabels(ticks, scale, AxisFormat{format.decimals, true});
    return labels;
}

// Whether the x tick labels, centred under their ticks on an axis `width` pixels long, leave at
// least the width of two spaces between neighbours.
bool labelsFit(const QFontMetricsF &metrics, const Ticks &ticks, const QStringList &labels, AxisRange view,
               AxisScale scale, double width)
{
    // `labels` must hold one text per tick, in the same order. With a gap of 8, a label centred at
    // 100 and 30 wide ends at 115, so the next one must start at 123 or later.
    const double gap = 2 * metrics.horizontalAdvance(u' ');
    const double pixels_per_unit = width / view.span();
    // Minus infinity lets the first label pass whatever its width, even if it sticks out to the
    // left of the axis.
    double previous_right = -INFINITY;
    for (std::size_t i = 0; i < ticks.values.size(); ++i) {
        const double centre = (toAxis(ticks.values[i], scale) - view.lower) * pixels_per_unit;
        const double half = metrics.horizontalAdvance(labels[qsizetype(i)]) / 2;
        if (centre - half < previous_right + gap)
            return false;
        previous_right = centre + half;
    }
    return true;
}

// Grid, frame and y ticks of one panel, the x tick marks, and the x tick labels when asked.
void drawPanelFrame(QPainter &painter, const QRectF &area, const QFont &font, const DataTransform &transform,
                    AxisScale x_scale, const Ticks &x_ticks, const QStringList *x_labels, AxisScale y_scale,
                    const Ticks &y_ticks, const QStringList &y_labels)
{
    painter.setRenderHint(QPainter::Antialiasing, false);
    // Each lambda passes 0 for the other coordinate, which is harmless because DataTransform maps
    // x and y independently.
    const auto xPixel = [&](double value) { return transform.map(QPointF(toAxis(value, x_scale), 0)).x(); };
    const auto yPixel = [&](double value) { return transform.map(QPointF(0, toAxis(value, y_scale))).y(); };

    // A pen of width 0 is cosmetic in Qt: one device pixel wide at any scale. The grid goes first
    // so that the frame covers grid lines that fall on its edges.
    painter.setPen(QPen(grid_color, 0));
    for (double x : x_ticks.values) {
        const double px = xPixel(x);
        painter.drawLine(QPointF(px, area.top()), QPointF(px, area.bottom()));
    }
    for (double y : y_ticks.values) {
        const double py = yPixel(y);
        painter.drawLine(QPointF(area.left(), py), QPointF(area.right(), py));
    }

    painter.setPen(QPen(frame_color, 0));
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(area);

    painter.setFont(font);
    const QFontMetricsF metrics(font);
    for (std::size_t i = 0; i < x_ticks.values.size(); ++i) {
        const double px = xPixel(x_ticks.values[i]);
        painter.setPen(QPen(frame_color, 0));
        painter.drawLine(QPointF(px, area.bottom()), QPointF(px, area.bottom() + tick_length));
        // Without labels the panel still gets its tick marks.
        if (!x_labels)
            continue;
        const QString &label = (*x_labels)[qsizetype(i)];
        const double width = metrics.horizontalAdvance(label);
        painter.setPen(text_color);
        // drawText takes the baseline, so the ascent is added to put the top of the text below the
        // gap.
        painter.drawText(QPointF(px - width / 2, area.bottom() + tick_length + label_gap + metrics.ascent()), label);
    }
    for (std::size_t i = 0; i < y_ticks.values.size(); ++i) {
        const double py = yPixel(y_ticks.values[i]);
        painter.setPen(QPen(frame_color, 0));
        painter.drawLine(QPointF(area.left() - tick_length, py), QPointF(area.left(), py));
        const QString &label = y_labels[qsizetype(i)];
        const double width = metrics.horizontalAdvance(label);
        painter.setPen(text_color);
        // Right-aligned against the tick mark and centred on it vertically: with an ascent of 12
        // and a descent of 4 the baseline lies 4 below the tick, and the text reaches 8 above and
        // 8 below it.
        painter.drawText(
            QPointF(area.left() - tick_length - label_gap - width, py + (metrics.ascent() - metrics.descent()) / 2),
            label);
    }
}

// Scales the colour's own alpha instead of replacing it, so a translucent curve colour gives a
// fainter band: 90 applied to an alpha of 128 gives 45.
QColor withAlpha(QColor color, int alpha)
{
    color.setAlpha(alpha * color.alpha() / 255);
    return color;
}

QColor confidenceColor(const PlotStyle &style)
{
    return withAlpha(style.curve_color, 90);
}

// Fainter than the confidence band, which paintPlot lays over it.
QColor predictionColor(const PlotStyle &style)
{
    return withAlpha(style.curve_color, 40);
}

// A fifth of the marker size but at least 1: a marker of size 10 gets a ring 2 wide, one of size 4
// a ring 1 wide. Markers and the legend share this, so that their rings match.
double hollowPenWidth(double marker_size)
{
    return std::max(1.0, marker_size * 0.2);
}

} // namespace

// Sizes are settled in the order they depend on each other: fonts give the margins above and
// below, these give the panel heights, the heights give the y ticks, their labels give the left
// margin, and only then is the plot width known from which the x ticks are chosen. Moving a step
// forward would use a size not yet computed.
PlotView::Layout PlotView::layoutFor(const QRect &target, const QFont &base, AxisRange x_view, AxisRange y_view) const
{
    Layout layout;
    layout.target = QRectF(target);
    layout.x_view = x_view;
    layout.y_view = y_view;
    // Pixel sizes make the layout the same on the screen and in every export.
    const int pixels = std::max(8, QFontInfo(base).pixelSize());
    layout.tick_font = base;
    layout.tick_font.setPixelSize(pixels);
    layout.axis_title_font = base;
    // The title sizes follow the tick font: at 12 pixels the axis titles get 13 and the main title
    // 16.
    layout.axis_title_font.setPixelSize(int(std::lround(pixels * 1.1)));
    layout.title_font = base;
    layout.title_font.setPixelSize(int(std::lround(pixels * 1.3)));
    layout.title_font.setBold(true);

    const QFontMetricsF tick_metrics(layout.tick_font);
    const double tick_height = tick_metrics.height();
    const double axis_title_height = QFontMetricsF(layout.axis_title_font).height();
    layout.title_shown = m_title_visible && !m_title.isEmpty();
    layout.x_title_shown = m_x_title_visible && !m_x_title.isEmpty();
    layout.y_title_shown = m_y_title_visible && !m_y_title.isEmpty();
    // The residual title has no switch of its own here; hiding the y title hides it too.
    layout.residual_title_shown = m_residuals_visible && m_y_title_visible && !m_residual_title.isEmpty();

    // With no title, half a label height is kept free, because the label of a tick at the top edge
    // is centred on it and sticks out above the plot.
    double top = padding + tick_height / 2;
    if (layout.title_shown)
        top = padding + QFontMetricsF(layout.title_font).height() + padding;
    double bottom = padding + tick_length + label_gap + tick_height;
    if (layout.x_title_shown)
        bottom += 2 * label_gap + axis_title_height;
    // On a small target the margins may use up all the height. The lower bound then holds, and the
    // panels can extend past the target.
    const double height = std::max<double>(min_plot_side, layout.target.height() - top - bottom);
    double plot_height = height, residual_height = 0.0;
    if (m_residuals_visible) {
        // The residual panel takes a rounded share of the height left after the gap, and the main
        // panel gets the rest. The bound applies to each separately, so the two together can
        // exceed `height`.
        residual_height = std::max<double>(min_plot_side, std::round((height - panel_gap) * residual_share));
        plot_height = std::max<double>(min_plot_side, height - panel_gap - residual_height);
    }

    // The count comes from the panel's height, so taller panels get more ticks, with at least two
    // asked for. It is a target: the nice step may give a few more or fewer.
    layout.y_ticks = ticksFor(y_view, m_y_scale, std::max(2, int(plot_height / y_tick_spacing)));
    // At most this share of the width for the y labels.
    const double y_label_room = layout.target.width() * 0.4;
    layout.y_labels = labelsWithin(layout.y_ticks, m_y_scale, m_y_format, tick_metrics, y_label_room);
    double label_width = widestLabel(tick_metrics, layout.y_labels);
    if (m_residuals_visible) {
        // The residual range is found from the visible x range, so it is worked out anew for each
        // layout.
        layout.r_view = residualRangeFor(x_view);
        layout.r_ticks = niceTicks(layout.r_view, std::max(3, int(residual_height / y_tick_spacing)));
        // Residuals are small next to the data: their labels choose their own decimals.
        layout.r_labels = labelsWithin(layout.r_ticks, AxisScale::Linear,
                                       AxisFormat{std::nullopt, m_y_format.scientific}, tick_metrics, y_label_room);
        // Both panels share one left edge, so the wider set of labels decides the margin.
        label_width = std::max(label_width, widestLabel(tick_metrics, layout.r_labels));
    }

    double left = padding + label_width + label_gap + tick_length;
    // One strip serves both vertical titles, since each stands beside its own panel. It is
    // reserved as soon as either is shown.
    if (layout.y_title_shown || layout.residual_title_shown)
        left += axis_title_height + 2 * label_gap;
    // Room for the right half of a label of about five digits centred on a tick at the right edge.
    const double right = padding + tick_metrics.horizontalAdvance(QStringLiteral("00000")) / 2;
    const double plot_width = std::max<double>(min_plot_side, layout.target.width() - left - right);
    layout.plot = QRectF(layout.target.left() + left, layout.target.top() + top, plot_width, plot_height);
    if (m_residuals_visible)
        layout.residual = QRectF(layout.plot.left(), layout.plot.bottom() + panel_gap, plot_width, residual_height);

    // Wide labels (a count of seconds, a fixed-point 1e20) need more room than the usual tick
    // spacing gives them: fewer ticks until neighbouring labels no longer run into each other.
    int x_count = std::max(2, int(plot_width / x_tick_spacing));
    for (;;) {
        layout.x_ticks = ticksFor(x_view, m_x_scale, x_count);
        layout.x_labels = labelsWithin(layout.x_ticks, m_x_scale, m_x_format, tick_metrics, plot_width / 2);
        if (x_count == 1 || labelsFit(tick_metrics, layout.x_ticks, layout.x_labels, x_view, m_x_scale, plot_width))
            break;
        // Neighbouring counts often yield the same nice step, so the next request goes below the
        // number of ticks received as well as below the last request: if 8 gave 6 ticks, 5 is
        // tried next. The count falls on every pass, so the loop ends at 1 at the latest.
        x_count = std::max(1, std::min(x_count - 1, int(layout.x_ticks.values.size()) - 1));
    }
    // Labels wider than half the axis: every second (third, ...) tick of the fewest there are.
    const Ticks all = layout.x_ticks;
    const QStringList all_labels = layout.x_labels;
    // The stride stays below the number of ticks, so at least two remain, the first of them
    // included. If even those do not fit, the last attempt is used.
    for (std::size_t stride = 2; stride < all.values.size()
         && !labelsFit(tick_metrics, layout.x_ticks, layout.x_labels, x_view, m_x_scale, plot_width);
         ++stride) {
        layout.x_ticks.values.clear();
        layout.x_labels.clear();
        for (std::size_t i = 0; i < all.values.size(); i += stride) {
            layout.x_ticks.values.push_back(all.values[i]);
            layout.x_labels.append(all_labels[qsizetype(i)]);
        }
        // Keeps the step true to the remaining ticks. The step of 0 that marks uneven ticks stays
        // 0.
        layout.x_ticks.step = all.step * double(stride);
    }
    return layout;
}

// Paints back to front: background, grid and frame, bands, error bars, markers, curve, then the
// residual panel, and the label, legend and titles on top. All of them read the same Layout, so
// positions agree between the layers. The outer save and restore hand the painter back as it came.
void PlotView::paintPlot(QPainter &painter, const QRect &target) const
{
    const Layout layout = layoutFor(target, font(), m_x_view, m_y_view);
    painter.save();
    painter.fillRect(layout.target, Qt::white);
    drawFrameAndTicks(painter, layout);

    // The clip to the plot must end before the residual panel and the titles, which lie outside
    // it.
    painter.save();
    painter.setClipRect(layout.plot);
    drawBand(painter, layout, m_prediction, predictionColor(m_style));
    drawBand(painter, layout, m_confidence, confidenceColor(m_style));
    const DataTransform transform(layout.x_view, layout.y_view, layout.plot);
    const std::span<const QPointF> points = axisPoints();
    if (!m_sigma.isEmpty()) {
        // The bar ends are computed from the data values and only then converted, because a bar
        // symmetric in the data is not symmetric on a logarithmic axis: 10 with a sigma of 9 ends
        // at 1 and 19, that is at 0 and about 1.28. Index i must mean the same sample in points,
        // m_points and m_sigma.
        std::vector<double> low(points.size()), high(points.size());
        for (std::size_t i = 0; i < points.size(); ++i) {
            const double y = m_points[qsizetype(i)].y(), sigma = m_sigma[qsizetype(i)];
            // A sigma that is zero, negative or not finite gives no bar; NaN at both ends tells
            // drawErrorBars to skip it.
            const bool bar = sigma > 0.0 && std::isfinite(sigma);
            low[i] = bar ? toAxis(y - sigma, m_y_scale) : NAN;
            high[i] = bar ? toAxis(y + sigma, m_y_scale) : NAN;
            // On a logarithmic axis a bar reaching zero or below runs out of the view.
            if (bar && std::isnan(low[i]))
                low[i] = -INFINITY;
        }
        drawErrorBars(painter, layout.plot, transform, points, low, high);
    }
    drawMarkers(painter, layout.plot, transform, points);
    drawCurve(painter, layout);
    painter.restore();

    if (layout.hasResiduals())
        drawResiduals(painter, layout);
    drawFitLabel(painter, layout);
    drawLegend(painter, layout);
    drawTitles(painter, layout);
    painter.restore();
}

void PlotView::drawFrameAndTicks(QPainter &painter, const Layout &layout) const
{
    const DataTransform transform(layout.x_view, layout.y_view, layout.plot);
    // With the residual panel the x labels go under it: both panels share the axis.
    drawPanelFrame(painter, layout.plot, layout.tick_font, transform, m_x_scale, layout.x_ticks,
                   layout.hasResiduals() ? nullptr : &layout.x_labels, m_y_scale, layout.y_ticks, layout.y_labels);
}

// This panel shares the x view and x ticks with the plot above, so points line up vertically, but
// has its own y range and is linear in y even when the plot is logarithmic.
void PlotView::drawResiduals(QPainter &painter, const Layout &layout) const
{
    const QRectF &area = layout.residual;
    const DataTransform transform(layout.x_view, layout.r_view, area);
    drawPanelFrame(painter, area, layout.tick_font, transform, m_x_scale, layout.x_ticks, &layout.x_labels,
                   AxisScale::Linear, layout.r_ticks, layout.r_labels);
    painter.save();
    painter.setClipRect(area);
    // Only the y of the mapped point is used, so the 0 given for x need not lie in the view.
    const double zero = transform.map(QPointF(0, 0)).y();
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setPen(QPen(zero_line_color, 0));
    painter.drawLine(QPointF(area.left(), zero), QPointF(area.right(), zero));
    const std::vector<QPointF> points = residualPoints();
    if (!m_sigma.isEmpty() && !points.empty()) {
        // The same NaN convention as in paintPlot, but without toAxis, because the residual axis
        // is linear. The residual points must keep the order of m_sigma, as they are matched by
        // index.
        std::vector<double> low(points.size()), high(points.size());
        for (std::size_t i = 0; i < points.size(); ++i) {
            const double sigma = m_sigma[qsizetype(i)];
            const bool bar = sigma > 0.0 && std::isfinite(sigma);
            low[i] = bar ? points[i].y() - sigma : NAN;
            high[i] = bar ? points[i].y() + sigma : NAN;
        }
        drawErrorBars(painter, area, transform, points, low, high);
    }
    drawMarkers(painter, area, transform, points);
    painter.restore();
}

void PlotView::drawTitles(QPainter &painter, const Layout &layout) const
{
    painter.setPen(text_color);
    if (layout.title_shown) {
        painter.setFont(layout.title_font);
        // The main title is centred on the whole target, while the axis title below is centred on
        // the plot alone, whose left margin is usually wider than its right.
        const QRectF band(layout.target.left(), layout.target.top() + padding, layout.target.width(),
                          QFontMetricsF(layout.title_font).height());
        painter.drawText(band, Qt::AlignCenter, m_title);
    }
    painter.setFont(layout.axis_title_font);
    const double height = QFontMetricsF(layout.axis_title_font).height();
    if (layout.x_title_shown) {
        const QRectF band(layout.plot.left(), layout.target.bottom() - padding - height, layout.plot.width(), height);
        painter.drawText(band, Qt::AlignCenter, m_x_title);
    }
    const auto drawVertical = [&](const QRectF &beside, const QString &text) {
        painter.save();
        // The origin moves to the middle of the title strip beside the panel, and the turn by -90
        // degrees makes the text read upwards. In the turned system the panel's height is the
        // width available to the text.
        painter.translate(layout.target.left() + padding + height / 2, beside.center().y());
        painter.rotate(-90);
        painter.drawText(QRectF(-beside.height() / 2, -height / 2, beside.height(), height), Qt::AlignCenter, text);
        painter.restore();
    };
    if (layout.y_title_shown)
        drawVertical(layout.plot, m_y_title);
    if (layout.residual_title_shown)
        drawVertical(layout.residual, m_residual_title);
}

void PlotView::drawBand(QPainter &painter, const Layout &layout, const Band &band, const QColor &color) const
{
    if (band.x.empty())
        return;
    const DataTransform transform(layout.x_view, layout.y_view, layout.plot);
    // An end at or below zero on a logarithmic axis: somewhere under the view.
    const double below = layout.y_view.lower - layout.y_view.span();
    const auto yAxis = [&](double value) {
        if (m_y_scale == AxisScale::Logarithmic && value <= 0.0)
            return below;
        return toAxis(value, m_y_scale);
    };
    std::vector<QPointF> upper(band.x.size()), lower(band.x.size());
    for (std::size_t i = 0; i < band.x.size(); ++i) {
        // An x that a logarithmic axis cannot show becomes NaN here and does break the band.
        const double x = toAxis(band.x[i], m_x_scale);
        upper[i] = transform.map(QPointF(x, yAxis(band.high[i])));
        lower[i] = transform.map(QPointF(x, yAxis(band.low[i])));
    }
    // Vector files may ignore the painter's clip: there the polygons end at the frame.
    const double guard = isRasterPainter(painter) ? 2.0 : 0.0;
    // On raster devices the polygon is cut 2 pixels outside the frame, where the painter's clip
    // hides its antialiased cut edge.
    const auto polygons = bandPolygons(upper, lower, layout.plot.adjusted(-guard, -guard, guard, guard));
    painter.setPen(Qt::NoPen);
    painter.setBrush(color);
    painter.setRenderHint(QPainter::Antialiasing, true);
    for (const QPolygonF &polygon : polygons)
        painter.drawPolygon(polygon);
}

void PlotView::drawCurve(QPainter &painter, const Layout &layout) const
{
    const std::span<const QPointF> curve = axisCurve();
    if (curve.empty())
        return;
    const DataTransform transform(layout.x_view, layout.y_view, layout.plot);
    // On raster devices clip a little outside the area so that the cut ends of the line are
    // hidden by the painter's clip. Vector files may ignore that clip: there the line stops half
    // its width inside the frame, so that its round caps end at the frame.
    const double guard = isRasterPainter(painter) ? m_style.line_width + 2 : -m_style.line_width / 2;
    const QRectF clip = layout.plot.adjusted(-guard, -guard, guard, guard);
    const auto polylines = curvePolylines(curve, transform, clip);
    QPen pen(m_style.curve_color, m_style.line_width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    painter.setRenderHint(QPainter::Antialiasing, true);
    for (const QPolygonF &polyline : polylines) {
        // A polyline of one point has no segment to draw. Drawn as a point, the round cap makes it
        // a dot as wide as the line.
        if (polyline.size() == 1)
            painter.drawPoint(polyline.front());
        else
            painter.drawPolyline(polyline);
    }
}

// Takes centres and bar ends in axis coordinates, matched by index. NaN in `low` means no bar;
// minus infinity means a bar that runs out at the bottom. Each visible bar is packed into one
// integer key, and the keys are then either painted into a pixel mask or written as lines.
void PlotView::drawErrorBars(QPainter &painter, const QRectF &area, const DataTransform &transform,
                             std::span<const QPointF> centres, std::span<const double> low,
                             std::span<const double> high) const
{
    const bool raster = isRasterPainter(painter);
    // For vector output the ratio is 1, so the keys count units of the painter instead of device
    // pixels.
    const double ratio = raster && painter.device() ? painter.device()->devicePixelRatio() : 1.0;
    // Each bar as one key of device pixels counted from the area's corner: column, top, bottom,
    // and which ends have caps (an end outside the area has none).
    std::vector<quint64> keys;
    keys.reserve(centres.size());
    const double device_width = std::ceil(area.width() * ratio), device_height = std::ceil(area.height() * ratio);
    const auto devicePixel = [&](double y) {
        // Clamped before the conversion: a bar's end may be infinite or far outside the area, and
        // converting such a value to an integer is undefined.
        return quint64(std::clamp(std::floor((y - area.top()) * ratio), 0.0, device_height));
    };
    for (std::size_t i = 0; i < centres.size(); ++i) {
        const QPointF centre = centres[i];
        if (!isFinitePoint(centre) || std::isnan(low[i]) || !std::isfinite(high[i]))
            continue;
        const double px = transform.map(centre).x();
        // Written as a negated test so that a NaN position is rejected too.
        if (!(px >= area.left() && px <= area.right()))
            continue;
        const double top = transform.map(QPointF(centre.x(), high[i])).y();
        // Minus infinity in data becomes plus infinity in pixels, because y points down. The bar
        // then reaches the bottom of the area and gets no cap there.
        const double bottom = std::isfinite(low[i]) ? transform.map(QPointF(centre.x(), low[i])).y() : INFINITY;
        if (bottom < area.top() || top > area.bottom())
            continue;
        const quint64 top_cap = top >= area.top() ? 1 : 0, bottom_cap = bottom <= area.bottom() ? 1 : 0;
        const quint64 column = quint64(std::clamp(std::floor((px - area.left()) * ratio), 0.0, device_width));
        // From the high end: column, 21 bits of top, 21 bits of bottom, top cap, bottom cap.
        // Column 5 from 10 to 30 with both caps is 5 << 44 | 10 << 23 | 30 << 2 | 3. The fields
        // stay apart as long as the area is less than 2^20 device pixels wide and 2^21 high.
        // Anyone changing a shift must change the unpacking in both branches below.
        keys.push_back(column << 44 | devicePixel(top) << 23 | devicePixel(bottom) << 2 | top_cap << 1 | bottom_cap);
    }
    if (keys.empty())
        return;
    constexpr quint64 pixel_mask = (quint64(1) << 21) - 1;
    // The length of a cap to each side of the bar: 6 for a marker of size 10, and at least 2 for
    // small ones.
    const double cap = std::max(2.0, m_style.marker_size * 0.6);

    if (raster) {
        // Dense data give more bars than the area has pixels: paint them into a mask of the area's
        // device pixels and draw that once, so the cost is bounded by the pixels.
        QImage mask(int(device_width) + 1, int(device_height) + 1, QImage::Format_ARGB32_Premultiplied);
        if (mask.isNull())
            return;
        mask.fill(Qt::transparent);
        // Pixels are written straight into the mask, so the colour must already be in its
        // premultiplied form. They are overwritten and not blended, so overlapping bars in a
        // translucent colour do not add up.
        const QRgb colour = qPremultiply(m_style.point_color.rgba());
        const int width = mask.width(), height = mask.height();
        const int stroke = std::max(1, int(std::lround(ratio)));
        const int cap_reach = int(std::lround(cap * ratio));
        uchar *const bits = mask.bits();
        const qsizetype stride = mask.bytesPerLine();
        const auto row = [&](int y) { return reinterpret_cast<QRgb *>(bits + y * stride); };
        const auto fillRow = [&](int y, int from, int to) {
            QRgb *const line = row(std::clamp(y, 0, height - 1));
            // `to` is inclusive, hence the + 1. Clamping both ends cuts the caps at the sides of
            // the mask.
            std::fill(line + std::clamp(from, 0, width), line + std::clamp(to + 1, 0, width), colour);
        };
        // The row pointer counts pixels while bytesPerLine counts bytes.
        const qsizetype step = stride / qsizetype(sizeof(QRgb));
        for (quint64 key : keys) {
            const int x = int(key >> 44), top = int(key >> 23 & pixel_mask), bottom = int(key >> 2 & pixel_mask);
            const int right = std::min(x + stroke, width);
            QRgb *line = row(std::min(top, height - 1));
            for (int y = top; y <= std::min(bottom, height - 1); ++y, line += step)
                std::fill(line + x, line + right, colour);
            // At higher ratios the caps grow inwards, the top one down and the bottom one up, so a
            // bar keeps its exact ends. With a stroke of 2 and a reach of 4, column 10 gives a cap
            // from 6 to 15, which leaves 4 pixels on each side of the stroke.
            for (int t = 0; t < stroke; ++t) {
                if (key & 2)
                    fillRow(top + t, x - cap_reach, x + cap_reach + stroke - 1);
                if (key & 1)
                    fillRow(bottom - t, x - cap_reach, x + cap_reach + stroke - 1);
            }
        }
        // Gives the mask the area's logical size again, so that its pixels map one to one onto the
        // device.
        mask.setDevicePixelRatio(ratio);
        painter.drawImage(area.topLeft(), mask);
        return;
    }

    // Vector files: one line per distinct bar, so that thousands of bars on the same pixels are
    // written once.
    std::sort(keys.begin(), keys.end());
    keys.erase(std::unique(keys.begin(), keys.end()), keys.end());
    QList<QLineF> lines;
    lines.reserve(qsizetype(keys.size() * 2));
    for (quint64 key : keys) {
        // Half a pixel is added to draw through the middle of the pixel the key stands for: column
        // 5 at ratio 1 lies at left + 5.5.
        const double x = area.left() + (double(key >> 44) + 0.5) / ratio;
        const double top = area.top() + (double(key >> 23 & pixel_mask) + 0.5) / ratio;
        const double bottom = area.top() + (double(key >> 2 & pixel_mask) + 0.5) / ratio;
        lines.append(QLineF(x, top, x, bottom));
        // Caps end at the frame: vector files may ignore the painter's clip.
        const double cap_left = std::max(x - cap, area.left()), cap_right = std::min(x + cap, area.right());
        if (key & 2)
            lines.append(QLineF(cap_left, top, cap_right, top));
        if (key & 1)
            lines.append(QLineF(cap_left, bottom, cap_right, bottom));
    }
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setPen(QPen(m_style.point_color, 1.0));
    painter.drawLines(lines);
}

// Keeps one finished image for each kind of marker and paints it again only when its key changes.
// The method is const but updates that cache, and the returned reference shows a new image once a
// later call for the same kind brings another key.
const QImage &PlotView::markerSprite(double device_pixel_ratio, bool hollow) const
{
    QImage &sprite = hollow ? m_hollow_sprite : m_sprite;
    QString &sprite_key = hollow ? m_hollow_sprite_key : m_sprite_key;
    // Everything the picture depends on must be in the key, or a stale marker would be drawn. Size
    // and ratio are rounded to thousandths to give a stable text.
    const QString key = m_style.point_color.name(QColor::HexArgb) + u' '
        + QString::number(qint64(std::lround(m_style.marker_size * 1000))) + u' '
        + QString::number(qint64(std::lround(device_pixel_ratio * 1000)));
    if (key == sprite_key && !sprite.isNull())
        return sprite;
    const double diameter = m_style.marker_size * device_pixel_ratio;
    // The two extra pixels leave a margin for the antialiased rim: size 7 at ratio 1.5 is 10.5
    // across and gets a side of 13.
    const int side = int(std::ceil(diameter)) + 2;
    QImage image(side, side, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
        // The inner block ends this painter before the image is changed and copied below.
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing, true);
        const QPointF centre(side / 2.0, side / 2.0);
        if (hollow) {
            // A ring filled white: the point reads as set aside, and what lies under it is hidden
            // as under a filled marker.
            const double pen = hollowPenWidth(m_style.marker_size) * device_pixel_ratio;
            painter.setPen(QPen(m_style.point_color, pen));
            painter.setBrush(Qt::white);
            // The pen straddles the circle, so the radius gives up half of it: a diameter of 10
            // and a pen of 2 give radius 4, and the ring's outer edge lies at 5 like that of a
            // filled marker.
            painter.drawEllipse(centre, (diameter - pen) / 2, (diameter - pen) / 2);
        } else {
            painter.setPen(Qt::NoPen);
            painter.setBrush(m_style.point_color);
            painter.drawEllipse(centre, diameter / 2, diameter / 2);
        }
    }
    // Set after painting, so that the drawing above works in device pixels.
    image.setDevicePixelRatio(device_pixel_ratio);
    sprite = image;
    sprite_key = key;
    return sprite;
}

void PlotView::drawMarkers(QPainter &painter, const QRectF &area, const DataTransform &transform,
                           std::span<const QPointF> points) const
{
    if (points.empty())
        return;
    const double radius = m_style.marker_size / 2;
    const bool raster = isRasterPainter(painter);
    // Markers cut by the frame need the painter's clip, which vector files may ignore.
    const double reach = raster ? radius : 0.0;
    const QRectF visible = area.adjusted(-reach, -reach, reach, reach);
    const double ratio = raster && painter.device() ? painter.device()->devicePixelRatio() : 1.0;
    const bool marks = !m_excluded.empty();

    // One marker of each kind per device pixel: points that land on a pixel already drawn add
    // nothing.
    const qint64 grid_width = qint64(std::ceil(visible.width() * ratio)) + 1;
    const qint64 grid_height = qint64(std::ceil(visible.height() * ratio)) + 1;
    // One byte per device pixel, in which bit 1 stands for a filled and bit 2 for a hollow marker,
    // so one of each can share a pixel. A visible area of 400 by 300 at ratio 2 takes 801 by 601
    // bytes, however many points there are.
    std::vector<unsigned char> drawn(std::size_t(grid_width * grid_height), 0);
    std::vector<QPointF> filled, hollow;
    filled.reserve(points.size());
    for (std::size_t i = 0; i < points.size(); ++i) {
        const QPointF pixel = transform.map(points[i]);
        if (!(pixel.x() >= visible.left() && pixel.x() <= visible.right() && pixel.y() >= visible.top()
              && pixel.y() <= visible.bottom()))
            continue; // outside the view, or not finite
        const qint64 gx = qint64((pixel.x() - visible.left()) * ratio);
        const qint64 gy = qint64((pixel.y() - visible.top()) * ratio);
        // A centre exactly on the right or bottom edge could index one past the grid by rounding;
        // the minimum keeps it in the last cell.
        unsigned char &cell =
            drawn[std::size_t(std::min(gy, grid_height - 1) * grid_width + std::min(gx, grid_width - 1))];
        // Points beyond the end of m_excluded count as not excluded.
        const bool excluded = marks && i < m_excluded.size() && m_excluded[i];
        const unsigned char kind = excluded ? 2 : 1;
        if (cell & kind)
            continue;
        cell |= kind;
        (excluded ? hollow : filled).push_back(pixel);
    }

    if (raster) {
        // Filled markers go first, so a hollow one on the same spot stays visible.
        for (bool is_hollow : {false, true}) {
            const QImage &sprite = markerSprite(ratio, is_hollow);
            // QImage::width counts device pixels whatever the ratio, so half of it is subtracted
            // before dividing by the ratio. At ratio 1 a sprite 9 wide centred on 20.3 starts at
            // 16.
            const double half = sprite.width() / 2.0;
            for (const QPointF &centre : is_hollow ? hollow : filled) {
                // Snap to device pixels so that every marker looks the same.
                const QPointF corner(std::round(centre.x() * ratio - half) / ratio,
                                     std::round(centre.y() * ratio - half) / ratio);
                painter.drawImage(corner, sprite);
            }
        }
        return;
    }
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setPen(Qt::NoPen);
    // A marker centred in this smaller rectangle lies wholly inside the frame and needs no
    // cutting.
    const QRectF inner = area.adjusted(radius, radius, -radius, -radius);
    QPainterPath frame;
    frame.addRect(area);
    // Cut at the frame by hand: vector files may ignore the painter's clip.
    const auto fill = [&](const QPainterPath &path, QPointF centre, const QColor &color) {
        painter.setBrush(color);
        // Intersecting paths is costly, so it is done just for markers that may touch the frame.
        painter.drawPath(inner.contains(centre) ? path : path.intersected(frame));
    };
    for (const QPointF &centre : filled) {
        // The usual case is drawn as a plain ellipse, without building a path.
        if (inner.contains(centre)) {
            painter.setBrush(m_style.point_color);
            painter.drawEllipse(centre, radius, radius);
            continue;
        }
        QPainterPath marker;
        marker.addEllipse(centre, radius, radius);
        fill(marker, centre, m_style.point_color);
    }
    const double pen = hollowPenWidth(m_style.marker_size);
    QPainterPathStroker stroker;
    stroker.setWidth(pen);
    for (const QPointF &centre : hollow) {
        QPainterPath circle;
        circle.addEllipse(centre, radius - pen / 2, radius - pen / 2);
        fill(circle, centre, Qt::white);
        // The ring is turned into a filled shape so that it can be cut at the frame like the disc.
        // Stroking the cut circle with a pen would also draw a line along the frame. It follows
        // the white disc because it covers that disc's edge.
        fill(stroker.createStroke(circle), centre, m_style.point_color);
    }
}

QRectF PlotView::labelRoom(const Layout &layout)
{
    return layout.plot.adjusted(label_inset, label_inset, -label_inset, -label_inset);
}

// An empty rectangle means that no label is shown; drawFitLabel and drawLegend both test for that.
// Both take the box from here, so the legend avoids the place where the label is really drawn.
QRectF PlotView::fitLabelBox(const Layout &layout) const
{
    if (!m_label_visible || m_label_text.isEmpty())
        return {};
    const QFontMetricsF metrics(layout.tick_font);
    const QStringList lines = m_label_text.split(u'\n');
    // The 12 and the 8 are the padding on both sides together: drawFitLabel starts the text 6 from
    // the left and 4 from the top.
    const double width = widestLabel(metrics, lines) + 12;
    const double height = lines.size() * metrics.lineSpacing() + 8;
    const QRectF room = labelRoom(layout);
    // m_label_place is a fraction of the free space, not a pixel position: a label 100 wide in a
    // room of 400 at 0.5 starts 150 from the left. It therefore keeps its relative place when the
    // view is resized, and a label larger than the room starts at its top left.
    const double left = room.left() + std::max(0.0, room.width() - width) * m_label_place.x();
    const double top = room.top() + std::max(0.0, room.height() - height) * m_label_place.y();
    return QRectF(left, top, width, height);
}

void PlotView::drawFitLabel(QPainter &painter, const Layout &layout) const
{
    const QRectF box = fitLabelBox(layout);
    if (box.isEmpty())
        return;
    painter.save();
    // A label larger than the plot is cut at the frame instead of covering the axis labels.
    painter.setClipRect(layout.plot);
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setPen(QPen(frame_color, 0));
    painter.setBrush(box_color);
    painter.drawRect(box);
    painter.setFont(layout.tick_font);
    painter.setPen(text_color);
    const QFontMetricsF metrics(layout.tick_font);
    double baseline = box.top() + 4 + metrics.ascent();
    for (const QString &line : m_label_text.split(u'\n')) {
        painter.drawText(QPointF(box.left() + 6, baseline), line);
        baseline += metrics.lineSpacing();
    }
    painter.restore();
}

// Lists just the layers that have something to show, and draws nothing when there are none. The
// samples use the same colours, sizes and ring width as the layers themselves, so a change to how
// a layer looks has to be repeated here.
void PlotView::drawLegend(QPainter &painter, const Layout &layout) const
{
    if (!m_legend_visible)
        return;
    enum class Sample { Marker, Hollow, Line, Confidence, Prediction };
    struct Entry {
        Sample sample;
        // Points at a member of the view, which outlives this call, so no text is copied.
        const QString *name;
    };
    std::vector<Entry> entries;
    if (!m_points.isEmpty())
        entries.push_back({Sample::Marker, &m_data_name});
    if (m_excluded_count > 0)
        entries.push_back({Sample::Hollow, &m_excluded_name});
    if (!m_curve.isEmpty())
        entries.push_back({Sample::Line, &m_fit_name});
    if (hasConfidenceBand())
        entries.push_back({Sample::Confidence, &m_confidence_name});
    if (hasPredictionBand())
        entries.push_back({Sample::Prediction, &m_prediction_name});
    if (entries.empty())
        return;

    const QFontMetricsF metrics(layout.tick_font);
    const double sample_width = 24.0;
    // Large markers make the rows higher so that samples in neighbouring rows do not overlap.
    const double row_height = std::max(metrics.height(), m_style.marker_size) + 4;
    double text_width = 0.0;
    for (const Entry &entry : entries)
        text_width = std::max(text_width, metrics.horizontalAdvance(*entry.name));
    // Across: margin 6, sample 24, gap 6, text, margin 8, so a text 60 wide makes a box of 104.
    // The 6 added to the height is split into 3 above and 3 below the rows.
    const QSizeF box_size(6 + sample_width + 6 + text_width + 8, double(entries.size()) * row_height + 6);
    const QRectF room = labelRoom(layout);
    QRectF box(QPointF(room.right() - box_size.width(), room.top()), box_size);
    // Out of the fit label's way: under it when there is room, else in the bottom corner.
    const QRectF label = fitLabelBox(layout);
    // The box starts in the top right corner and moves only when the label is in its way. In a low
    // plot the move to the bottom may still leave the two overlapping.
    if (!label.isEmpty() && box.intersects(label)) {
        box.moveTop(label.bottom() + label_inset);
        if (box.bottom() > room.bottom())
            box.moveBottom(room.bottom());
    }

    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setPen(QPen(frame_color, 0));
    painter.setBrush(box_color);
    painter.drawRect(box);
    painter.setFont(layout.tick_font);
    painter.setRenderHint(QPainter::Antialiasing, true);

    // y is the middle of the current row; samples and text are placed around it.
    double y = box.top() + 3 + row_height / 2;
    const double sample_left = box.left() + 6;
    const double text_left = sample_left + sample_width + 6;
    const double baseline_shift = (metrics.ascent() - metrics.descent()) / 2;
    const double r = m_style.marker_size / 2;
    const QPointF centre_offset(sample_width / 2, 0);
    for (const Entry &entry : entries) {
        const QPointF sample_centre = QPointF(sample_left, y) + centre_offset;
        switch (entry.sample) {
        case Sample::Marker:
            // With error bars in the plot, the sample shows a short bar through its marker, drawn
            // first so that the marker covers it.
            if (!m_sigma.isEmpty()) {
                painter.setPen(QPen(m_style.point_color, 1));
                painter.drawLine(sample_centre - QPointF(0, row_height / 2 - 1),
                                 sample_centre + QPointF(0, row_height / 2 - 1));
            }
            painter.setPen(Qt::NoPen);
            painter.setBrush(m_style.point_color);
            painter.drawEllipse(sample_centre, r, r);
            break;
        case Sample::Hollow: {
            const double pen = hollowPenWidth(m_style.marker_size);
            painter.setPen(QPen(m_style.point_color, pen));
            painter.setBrush(Qt::white);
            painter.drawEllipse(sample_centre, r - pen / 2, r - pen / 2);
            break;
        }
        case Sample::Line:
            painter.setPen(QPen(m_style.curve_color, m_style.line_width, Qt::SolidLine, Qt::RoundCap));
            painter.drawLine(QPointF(sample_left, y), QPointF(sample_left + sample_width, y));
            break;
        case Sample::Confidence:
        case Sample::Prediction:
            painter.setPen(Qt::NoPen);
            painter.setBrush(entry.sample == Sample::Confidence ? confidenceColor(m_style) : predictionColor(m_style));
            // The swatch stays 2 short of the row at top and bottom, so that the two bands'
            // swatches do not touch.
            painter.drawRect(QRectF(sample_left, y - row_height / 2 + 2, sample_width, row_height - 4));
            break;
        }
        painter.setPen(text_color);
        painter.drawText(QPointF(text_left, y + baseline_shift), *entry.name);
        y += row_height;
    }
}

} // namespace plotview
