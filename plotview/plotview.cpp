/*
 * Holds the content, view and mouse state of a plot widget and renders it on screen or to raster,
 * SVG and PDF output through the same paintPlot call. The view is stored in axis coordinates, not
 * data values, so a change of scale rebuilds the cached axis points and then resets the view. New
 * ranges are checked for usability and reach the view members through changeView, which announces
 * them with viewChanged. A mouse press records the kind of drag, its area and its starting view;
 * moves and the release act on that record. Clicks and bands on points only emit exclusionToggled:
 * the exclusion marks change when setExcludedPoints is called.
 */
#include <plotview/plotview.h>

#include "plotview_p.h"

#include <QBuffer>
#include <QFileInfo>
#include <QImageWriter>
#include <QMarginsF>
#include <QMouseEvent>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QSaveFile>
#include <QSvgGenerator>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

namespace plotview {

namespace {

constexpr double zoom_step = 0.85; // span factor per wheel notch
constexpr double view_margin = 0.05; // of the data span on each side after resetView
constexpr int min_band_pixels = 4; // smaller rubber bands are clicks
constexpr double pick_slack = 3.0; // pixels beyond a marker's edge where a click still picks it
// The widest span a view may have: data of ±1e300 fits, and the margins, a few zoom steps and
// the transform's products stay far from overflowing.
constexpr double max_span = 1e306;
// Axis coordinates of a logarithmic axis whose powers of ten are normal, finite doubles.
constexpr double min_log = -307.0;
constexpr double max_log = 308.0;

// Rejects ranges that are reversed, empty, NaN or infinite, then checks that the width is neither
// too large nor too small for pixel mapping.
bool isUsable(AxisRange range, double widest = max_span)
{
    if (!std::isfinite(range.lower) || !std::isfinite(range.upper) || !(range.upper > range.lower))
        return false;
    // Two finite limits can still have an infinite span: -1e308 to 1e308 overflows a double, so
    // the span needs its own check.
    const double span = range.span();
    // The smallest width scales with the larger limit: near 1e6 a range must be at least 1e-6
    // wide, near 1 only 1e-12.
    const double magnitude = std::max(std::abs(range.lower), std::abs(range.upper));
    // Below this relative span neighbouring pixels map to the same double.
    return std::isfinite(span) && span <= widest && span >= magnitude * 1e-12;
}

// A range in axis coordinates that the view can show: usable itself and, on a logarithmic axis,
// also as data values.
bool isUsableOn(AxisRange axis, AxisScale scale)
{
    if (!isUsable(axis))
        return false;
    // A logarithmic range near axis coordinate 0 can pass the first check and still collapse as
    // data: 0 to 1e-13 becomes 1 to about 1 + 2.3e-13, which is narrower than 1e-12 of its size.
    if (scale == AxisScale::Linear)
        return true;
    // The data values of a logarithmic axis may span all the doubles; only their precision counts.
    return axis.lower >= min_log && axis.upper <= max_log
        && isUsable({fromAxis(axis.lower, scale), fromAxis(axis.upper, scale)}, INFINITY);
}

// Starts inverted, with the minimum at +infinity and the maximum at -infinity, so that the first
// point added sets both limits without a special case.
struct Bounds {
    double x_min = INFINITY, x_max = -INFINITY, y_min = INFINITY, y_max = -INFINITY;
    // Looks at x alone, so addY by itself never makes empty bounds count as filled. Callers use
    // addY to widen bounds that already hold a point.
    bool empty() const { return x_min > x_max; }
    void add(QPointF p)
    {
        x_min = std::min(x_min, p.x());
        x_max = std::max(x_max, p.x());
        addY(p.y());
    }
    void addY(double y)
    {
        y_min = std::min(y_min, y);
        y_max = std::max(y_max, y);
    }
};

// A point that fails isFinitePoint contributes neither of its coordinates; one infinite value
// would otherwise stretch the bounds until no usable range could be made from them. With no finite
// point the result is empty.
Bounds finiteBounds(std::span<const QPointF> points)
{
    Bounds bounds;
    for (const QPointF &p : points) {
        if (isFinitePoint(p))
            bounds.add(p);
    }
    return bounds;
}

// The range of the values with a margin; a single value gets a range around it, and values too
// close together for doubles to tell apart get the narrowest range that still can.
AxisRange paddedRange(double lower, double upper)
{
    const double span = upper - lower;
    // The NaN range is a signal, not a view: isUsableOn refuses it and resetView then keeps its
    // default for that axis.
    if (!std::isfinite(span))
        return {NAN, NAN}; // too wide for doubles: not usable
    // Data from 0 to 10 gets the range -0.5 to 10.5.
    AxisRange padded{lower - span * view_margin, upper + span * view_margin};
    if (span == 0.0) {
        // A single value of 5 gets 4.5 to 5.5. Zero has no size to take a tenth of, so it gets -1
        // to 1.
        const double half = lower == 0.0 ? 1.0 : std::abs(lower) * 0.1;
        padded = {lower - half, lower + half};
    }
    // Values 1 and 1 + 1e-14 end up here: the padded span is far below 1e-12 of their size, so the
    // range becomes 1e-11 to each side of the centre. Halving before adding keeps the centre from
    // overflowing.
    if (!isUsable(padded)) {
        const double centre = lower / 2 + upper / 2;
        const double half = std::max(std::abs(lower), std::abs(upper)) * 1e-11;
        padded = {centre - half, centre + half};
    }
    return padded;
}

// paddedRange on the axis coordinates of `scale`: on a logarithmic axis the margin stops at the
// powers of ten a double holds, so that data from 1e-300 to 1e300 still gets a view.
AxisRange paddedRangeOn(double lower, double upper, AxisScale scale)
{
    AxisRange padded = paddedRange(lower, upper);
    // Axis coordinates -300 to 300 get a margin of 30, and -330 to 330 is cut to -307 to 308. Data
    // that itself lies beyond the limits is not cut, so isUsableOn refuses the range instead of a
    // view that hides some of the data.
    if (scale == AxisScale::Logarithmic && lower >= min_log && upper <= max_log)
        padded = {std::max(padded.lower, min_log), std::min(padded.upper, max_log)};
    return padded;
}

// Filters standard deviations: zero, negative, infinite and NaN values fail, NaN because it
// compares false with everything.
bool isPositiveFinite(double value)
{
    return value > 0.0 && std::isfinite(value);
}

} // namespace

PlotView::PlotView(QWidget *parent)
    : QWidget(parent), m_residual_title(QStringLiteral("residual")), m_data_name(QStringLiteral("data")),
      m_excluded_name(QStringLiteral("excluded")), m_fit_name(QStringLiteral("fit")),
      m_confidence_name(QStringLiteral("confidence band")), m_prediction_name(QStringLiteral("prediction band"))
{
    // Qt does not clear the background before a paint event with this attribute, so paintPlot has
    // to cover the whole widget.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setCursor(Qt::CrossCursor);
    // Moves without a button pressed show, by the cursor, that the label can be dragged.
    setMouseTracking(true);
    setFocusPolicy(Qt::WheelFocus);
    setAdaptiveSize();
}

PlotView::~PlotView() = default;

// ---------------------------------------------------------------------------------------------
// Content and settings

void PlotView::setData(const QList<QPointF> &points)
{
    m_points = points;
    // Error bars, residuals and exclusion marks belong to points by index, so none of them may
    // outlive the old points. The curve and the bands are kept.
    m_sigma.clear();
    m_residuals.clear();
    m_excluded.clear();
    m_excluded_count = 0;
    // Must come before resetView, which reads the points through axisPoints and would otherwise
    // fit the view to the old cached ones.
    updateAxisPoints();
    resetView();
}

void PlotView::setCurve(const QList<QPointF> &points)
{
    // The view stays as it is; the curve influences it only in resetView, and there only when no
    // data point is finite.
    m_curve = points;
    updateAxisCurve();
    update();
}

void PlotView::clearCurve()
{
    m_curve.clear();
    m_axis_curve.clear();
    update();
}

bool PlotView::setErrorBars(const QList<double> &sigma)
{
    // A list of the wrong length leaves the old bars in place. Other methods index m_sigma with
    // point indices and rely on the two lengths being equal unless m_sigma is empty.
    if (sigma.size() != m_points.size())
        return false;
    m_sigma = sigma;
    // The bars widen the view that shows all the data, but never a view the user chose.
    if (m_view_is_reset)
        resetView();
    // Repaints when the user's own view was kept and resetView did not run.
    update();
    return true;
}

void PlotView::clearErrorBars()
{
    // The room made for the bars remains in the view until the next resetView.
    m_sigma.clear();
    update();
}

void PlotView::setExcludedPoints(const QList<int> &indices)
{
    // The new list replaces the old marks rather than adding to them.
    m_excluded.assign(std::size_t(m_points.size()), 0);
    m_excluded_count = 0;
    for (int index : indices) {
        // Indices out of range and repeats are skipped, so the count is that of distinct points:
        // with three points, the list 1, 1, 7 marks point 1 and counts 1.
        if (index < 0 || index >= m_points.size() || m_excluded[std::size_t(index)])
            continue;
        m_excluded[std::size_t(index)] = 1;
        ++m_excluded_count;
    }
    // No exclusions are stored as an empty vector, not as a vector of zeros; isExcluded and
    // excludedPoints both handle that form.
    if (m_excluded_count == 0)
        m_excluded.clear();
    update();
}

QList<int> PlotView::excludedPoints() const
{
    QList<int> indices;
    indices.reserve(m_excluded_count);
    // The result is in ascending order without repeats, whatever order setExcludedPoints was
    // given.
    for (std::size_t i = 0; i < m_excluded.size(); ++i) {
        if (m_excluded[i])
            indices.append(int(i));
    }
    return indices;
}

bool PlotView::isExcluded(int index) const
{
    // The size check also covers the empty vector, for which every index counts as not excluded.
    return index >= 0 && std::size_t(index) < m_excluded.size() && m_excluded[std::size_t(index)];
}

bool PlotView::setResiduals(const QList<double> &residuals)
{
    // residualPoints and residualRangeFor walk residuals and points by the same index, so a list
    // of another length is refused and the old residuals stay.
    if (residuals.size() != m_points.size())
        return false;
    m_residuals = residuals;
    update();
    return true;
}

void PlotView::clearResiduals()
{
    m_residuals.clear();
    update();
}

void PlotView::setResidualPanelVisible(bool visible)
{
    m_residuals_visible = visible;
    update();
}

void PlotView::setResidualAxisTitle(const QString &title)
{
    m_residual_title = title;
    update();
}

bool PlotView::setBand(Band &band, std::span<const double> x, std::span<const double> low, std::span<const double> high)
{
    // Checked before anything is assigned, so a mismatch leaves the previous band whole.
    if (x.size() != low.size() || x.size() != high.size())
        return false;
    // The spans only refer to the caller's memory, so the values are copied into the band.
    band.x.assign(x.begin(), x.end());
    band.low.assign(low.begin(), low.end());
    band.high.assign(high.begin(), high.end());
    update();
    return true;
}

bool PlotView::setConfidenceBand(std::span<const double> x, std::span<const double> low, std::span<const double> high)
{
    return setBand(m_confidence, x, low, high);
}

bool PlotView::setPredictionBand(std::span<const double> x, std::span<const double> low, std::span<const double> high)
{
    return setBand(m_prediction, x, low, high);
}

void PlotView::clearBands()
{
    m_confidence = {};
    m_prediction = {};
    update();
}

void PlotView::setXAxisScale(AxisScale scale)
{
    // Setting the scale already in use must not throw away a view the user chose.
    if (scale == m_x_scale)
        return;
    // The stored view is in coordinates of the old scale and would mean other data values under
    // the new one. The scale is therefore set first, then both caches are rebuilt with it, and the
    // view is fitted last.
    m_x_scale = scale;
    updateAxisPoints();
    updateAxisCurve();
    resetView();
}

void PlotView::setYAxisScale(AxisScale scale)
{
    if (scale == m_y_scale)
        return;
    m_y_scale = scale;
    updateAxisPoints();
    updateAxisCurve();
    resetView();
}

bool PlotView::hasLogAxis() const
{
    return m_x_scale == AxisScale::Logarithmic || m_y_scale == AxisScale::Logarithmic;
}

QPointF PlotView::toAxisPoint(QPointF value) const
{
    return {toAxis(value.x(), m_x_scale), toAxis(value.y(), m_y_scale)};
}

void PlotView::updateAxisPoints()
{
    // With two linear axes the cache stays empty, since axisPoints then hands out m_points
    // directly.
    m_axis_points.clear();
    m_left_out = 0;
    if (!hasLogAxis())
        return;
    m_axis_points.reserve(std::size_t(m_points.size()));
    for (const QPointF &point : m_points) {
        const QPointF axis = toAxisPoint(point);
        // Counts the points lost to the logarithm, such as one with a value of -1 on a logarithmic
        // axis. Points that were not finite as data are not counted.
        if (isFinitePoint(point) && !isFinitePoint(axis))
            ++m_left_out;
        // Points that cannot be shown are kept as non-finite entries, so that an index means the
        // same point here as in m_points, m_sigma and m_residuals.
        m_axis_points.push_back(axis);
    }
}

void PlotView::updateAxisCurve()
{
    m_axis_curve.clear();
    if (!hasLogAxis())
        return;
    m_axis_curve.reserve(std::size_t(m_curve.size()));
    for (const QPointF &point : m_curve)
        m_axis_curve.push_back(toAxisPoint(point));
}

std::span<const QPointF> PlotView::axisPoints() const
{
    // The result refers to member storage without copying it, so it must not be kept across
    // setData or a change of scale.
    if (!hasLogAxis())
        return {m_points.constData(), std::size_t(m_points.size())};
    return m_axis_points;
}

std::span<const QPointF> PlotView::axisCurve() const
{
    if (!hasLogAxis())
        return {m_curve.constData(), std::size_t(m_curve.size())};
    return m_axis_curve;
}

std::vector<QPointF> PlotView::residualPoints() const
{
    std::vector<QPointF> points;
    if (m_residuals.isEmpty())
        return points;
    // The positions combine the x axis coordinate with the residual as given, one entry per point,
    // so that hit tests in the panel yield indices of data points.
    const std::span<const QPointF> axis = axisPoints();
    points.reserve(axis.size());
    for (std::size_t i = 0; i < axis.size(); ++i) {
        // A point the plot cannot show has no place in the panel either.
        const double x = std::isfinite(axis[i].y()) ? axis[i].x() : NAN;
        points.emplace_back(x, m_residuals[qsizetype(i)]);
    }
    return points;
}

void PlotView::setFitLabel(const QString &text)
{
    m_label_text = text;
    update();
}

void PlotView::setFitLabelVisible(bool visible)
{
    m_label_visible = visible;
    update();
}

void PlotView::setFitLabelCorner(Qt::Corner corner)
{
    const bool right = corner == Qt::TopRightCorner || corner == Qt::BottomRightCorner;
    const bool bottom = corner == Qt::BottomLeftCorner || corner == Qt::BottomRightCorner;
    // The place is a fraction of the free room around the label, 0 at the left or top and 1 at the
    // right or bottom, as moveFitLabel stores it too. The bottom right corner is (1, 1).
    m_label_place = QPointF(right ? 1.0 : 0.0, bottom ? 1.0 : 0.0);
    update();
}

QRect PlotView::fitLabelRect() const
{
    // The null rectangle contains no pixel, so the mouse handlers find no label to grab when it is
    // hidden or empty.
    if (!m_label_visible || m_label_text.isEmpty())
        return {};
    const QRectF box = fitLabelBox(currentLayout());
    return box.isEmpty() ? QRect() : box.toAlignedRect();
}

void PlotView::setTitle(const QString &title)
{
    m_title = title;
    update();
}

void PlotView::setTitleVisible(bool visible)
{
    m_title_visible = visible;
    update();
}

void PlotView::setXAxisTitle(const QString &title)
{
    m_x_title = title;
    update();
}

void PlotView::setXAxisTitleVisible(bool visible)
{
    m_x_title_visible = visible;
    update();
}

void PlotView::setYAxisTitle(const QString &title)
{
    m_y_title = title;
    update();
}

void PlotView::setYAxisTitleVisible(bool visible)
{
    m_y_title_visible = visible;
    update();
}

void PlotView::setXAxisFormat(const AxisFormat &format)
{
    m_x_format = format;
    update();
}

void PlotView::setYAxisFormat(const AxisFormat &format)
{
    m_y_format = format;
    update();
}

void PlotView::setLegendVisible(bool visible)
{
    m_legend_visible = visible;
    update();
}

void PlotView::setLegendNames(const QString &data_name, const QString &fit_name)
{
    m_data_name = data_name;
    m_fit_name = fit_name;
    update();
}

void PlotView::setLegendName(Series series, const QString &name)
{
    switch (series) {
    case Series::Data:
        m_data_name = name;
        break;
    case Series::Excluded:
        m_excluded_name = name;
        break;
    case Series::Fit:
        m_fit_name = name;
        break;
    case Series::ConfidenceBand:
        m_confidence_name = name;
        break;
    case Series::PredictionBand:
        m_prediction_name = name;
        break;
    }
    update();
}

void PlotView::setPlotStyle(const PlotStyle &style)
{
    m_style = style;
    // std::clamp would pass NaN through, so non-finite sizes are replaced first. An infinite size
    // therefore becomes the default, not the maximum.
    const double marker = std::isfinite(style.marker_size) ? style.marker_size : PlotStyle().marker_size;
    const double line = std::isfinite(style.line_width) ? style.line_width : PlotStyle().line_width;
    m_style.marker_size = std::clamp(marker, PlotStyle::min_marker_size, PlotStyle::max_marker_size);
    m_style.line_width = std::clamp(line, PlotStyle::min_line_width, PlotStyle::max_line_width);
    update();
}

void PlotView::setPointColor(const QColor &color)
{
    // The setters of a single property change a copy and pass the whole style to setPlotStyle,
    // which keeps the limits in one place.
    PlotStyle style = m_style;
    style.point_color = color;
    setPlotStyle(style);
}

void PlotView::setCurveColor(const QColor &color)
{
    PlotStyle style = m_style;
    style.curve_color = color;
    setPlotStyle(style);
}

void PlotView::setMarkerSize(double size)
{
    PlotStyle style = m_style;
    style.marker_size = size;
    setPlotStyle(style);
}

void PlotView::setLineWidth(double width)
{
    PlotStyle style = m_style;
    style.line_width = width;
    setPlotStyle(style);
}

// ---------------------------------------------------------------------------------------------
// View

AxisRange PlotView::xRange() const
{
    return {fromAxis(m_x_view.lower, m_x_scale), fromAxis(m_x_view.upper, m_x_scale)};
}

AxisRange PlotView::yRange() const
{
    return {fromAxis(m_y_view.lower, m_y_scale), fromAxis(m_y_view.upper, m_y_scale)};
}

AxisRange PlotView::toAxisRange(AxisRange range, AxisScale scale) const
{
    return {toAxis(range.lower, scale), toAxis(range.upper, scale)};
}

bool PlotView::isUsableView(AxisRange x, AxisRange y) const
{
    return isUsableOn(x, m_x_scale) && isUsableOn(y, m_y_scale);
}

bool PlotView::setViewRange(AxisRange x, AxisRange y)
{
    // Limits arrive as data values. A lower limit of 0 on a logarithmic axis has no finite axis
    // coordinate, so showView refuses the range.
    return showView(toAxisRange(x, m_x_scale), toAxisRange(y, m_y_scale));
}

bool PlotView::showView(AxisRange x, AxisRange y)
{
    // Both axes must be usable; if one fails, neither changes.
    if (!isUsableView(x, y))
        return false;
    changeView(x, y);
    return true;
}

void PlotView::changeView(AxisRange x, AxisRange y)
{
    // Cleared even when the ranges turn out equal: a view that was asked for counts as chosen, and
    // setErrorBars then leaves it alone. resetView sets the flag again afterwards.
    m_view_is_reset = false;
    // An unchanged view emits nothing, so a slot that hands the same ranges back, as with two
    // linked plots, does not start an endless exchange.
    if (x == m_x_view && y == m_y_view)
        return;
    m_x_view = x;
    m_y_view = y;
    update();
    emit viewChanged();
}

void PlotView::resetView()
{
    const std::span<const QPointF> points = axisPoints();
    Bounds bounds = finiteBounds(points);
    if (!bounds.empty() && !m_sigma.isEmpty()) {
        // Room for the error bars: their ends that the y axis can show.
        for (std::size_t i = 0; i < points.size(); ++i) {
            const double sigma = m_sigma[qsizetype(i)];
            if (!isFinitePoint(points[i]) || !isPositiveFinite(sigma))
                continue;
            // Sigma is in data units, so the ends are computed there and then converted. On a
            // logarithmic axis y = 1 with sigma 2 has ends at -1 and 3: the lower one cannot be
            // shown and is skipped, the upper one extends the bounds to about 0.477.
            const double y = m_points[qsizetype(i)].y();
            for (double end : {toAxis(y - sigma, m_y_scale), toAxis(y + sigma, m_y_scale)}) {
                if (std::isfinite(end))
                    bounds.addY(end);
            }
        }
    }
    // The curve decides the view only when the data has no finite point.
    if (bounds.empty())
        bounds = finiteBounds(axisCurve());
    // These defaults are axis coordinates, so on a logarithmic axis they show the values 1 to 10.
    AxisRange x{0.0, 1.0}, y{0.0, 1.0};
    if (!bounds.empty()) {
        // Each axis on its own: data that one axis cannot show still shows along the other.
        if (const AxisRange fitted = paddedRangeOn(bounds.x_min, bounds.x_max, m_x_scale);
            isUsableOn(fitted, m_x_scale))
            x = fitted;
        if (const AxisRange fitted = paddedRangeOn(bounds.y_min, bounds.y_max, m_y_scale);
            isUsableOn(fitted, m_y_scale))
            y = fitted;
    }
    changeView(x, y);
    // Has to follow changeView, which clears the flag. A slot run directly by viewChanged still
    // sees it as false.
    m_view_is_reset = true;
    // changeView returns early when the ranges are the same, but setData may have brought new
    // points within the same ranges, and these need a repaint.
    update();
}

AxisRange PlotView::residualRangeFor(AxisRange x_view) const
{
    // The range is symmetric around zero and follows the farthest reach among the points inside
    // the x view. Excluded points count as well.
    double largest = 0.0;
    const std::span<const QPointF> axis = axisPoints();
    for (qsizetype i = 0; i < m_residuals.size(); ++i) {
        const double residual = m_residuals[i];
        const QPointF point = axis[std::size_t(i)];
        if (!std::isfinite(residual) || !isFinitePoint(point) || point.x() < x_view.lower || point.x() > x_view.upper)
            continue;
        // A residual of -2 with sigma 0.5 reaches 2.5, which leads to a range of -2.75 to 2.75.
        double reach = std::abs(residual);
        if (!m_sigma.isEmpty() && isPositiveFinite(m_sigma[i]))
            reach += m_sigma[i];
        largest = std::max(largest, reach);
    }
    // Nothing to show, or residuals so close to zero that a range around them would not map to
    // pixels: the panel shows -1 .. 1 around its zero line.
    if (!(largest > 1e-290) || !std::isfinite(largest))
        return {-1.0, 1.0};
    // Half of max_span is the cap because the full range is twice as wide as this value.
    const double half = std::min(largest * 1.1, max_span / 2);
    return {-half, half};
}

AxisRange PlotView::residualRange() const
{
    return residualRangeFor(m_x_view);
}

PlotView::Layout PlotView::currentLayout() const
{
    return layoutFor(rect(), font(), m_x_view, m_y_view);
}

QRect PlotView::plotArea() const
{
    return currentLayout().plot.toAlignedRect();
}

QRect PlotView::residualArea() const
{
    const Layout layout = currentLayout();
    return layout.hasResiduals() ? layout.residual.toAlignedRect() : QRect();
}

QPointF PlotView::mapToAxis(QPointF pixel) const
{
    return DataTransform(m_x_view, m_y_view, currentLayout().plot).unmap(pixel);
}

QPointF PlotView::mapToData(QPointF pixel) const
{
    const QPointF axis = mapToAxis(pixel);
    return {fromAxis(axis.x(), m_x_scale), fromAxis(axis.y(), m_y_scale)};
}

QPointF PlotView::mapFromData(QPointF value) const
{
    return DataTransform(m_x_view, m_y_view, currentLayout().plot).map(toAxisPoint(value));
}

bool PlotView::showAnchored(QPointF pixel, QPointF value, AxisRange x, AxisRange y, bool x_only)
{
    // The plot area depends on the width of the tick labels, which depends on the ranges: shift
    // until the value is under the pixel again. The labels settle after a step or two.
    for (int i = 0; i < 4; ++i) {
        // Lays the plot out with the trial ranges, reads which value falls under the pixel and
        // shifts by the difference: if 5 belongs there and 4.8 is found, the range moves up by
        // 0.2. With x_only the y range is left alone. After the last pass a small remainder is
        // accepted.
        const QPointF now = DataTransform(x, y, layoutFor(rect(), font(), x, y).plot).unmap(pixel);
        const double dx = value.x() - now.x(), dy = x_only ? 0.0 : value.y() - now.y();
        if (dx == 0.0 && dy == 0.0)
            break;
        x = {x.lower + dx, x.upper + dx};
        y = {y.lower + dy, y.upper + dy};
    }
    return showView(x, y);
}

bool PlotView::zoomAround(QPointF pixel, double factor, bool x_only)
{
    const QPointF centre = mapToAxis(pixel);
    // Both limits move towards the centre by the same factor: a view of 0 to 10 around 4 with
    // factor 0.85 becomes 0.6 to 9.1. A factor above 1 moves them apart.
    const AxisRange x{centre.x() + (m_x_view.lower - centre.x()) * factor,
                      centre.x() + (m_x_view.upper - centre.x()) * factor};
    const AxisRange y = x_only ? m_y_view
                               : AxisRange{centre.y() + (m_y_view.lower - centre.y()) * factor,
                                           centre.y() + (m_y_view.upper - centre.y()) * factor};
    // At the limits of precision or size the view stays as it is.
    return showAnchored(pixel, centre, x, y, x_only);
}

void PlotView::panTo(QPointF pixel)
{
    // Starts from the view at the press, not the current one, so that rounding and changes of
    // label width do not add up over many moves. A drag that began in the residual panel moves x
    // only.
    showAnchored(pixel, m_drag_value, m_drag_x_view, m_drag_y_view, m_drag_area == Area::Residuals);
}

// ---------------------------------------------------------------------------------------------
// Size modes

void PlotView::setFixedPlotSize(QSize size)
{
    // Raised to the smallest side first and then limited to the largest side that toImage accepts.
    const QSize bounded = size.expandedTo(QSize(layout::min_plot_side, layout::min_plot_side))
                              .boundedTo(QSize(max_export_side, max_export_side));
    m_fixed_size = bounded;
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setFixedSize(bounded);
    updateGeometry();
}

void PlotView::setAdaptiveSize()
{
    m_fixed_size.reset();
    // Lifts the limits that setFixedSize left on the widget; with them in place the expanding
    // policy would have no effect.
    setMinimumSize(0, 0);
    setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    updateGeometry();
}

QSize PlotView::exportSize() const
{
    // A fixed size takes precedence over the size the widget has at the moment. A widget without
    // any area falls back to sizeHint.
    QSize size = m_fixed_size.value_or(this->size());
    if (size.isEmpty())
        size = sizeHint();
    return size.boundedTo(QSize(max_export_side, max_export_side));
}

QSize PlotView::sizeHint() const
{
    return m_fixed_size.value_or(QSize(640, 480));
}

QSize PlotView::minimumSizeHint() const
{
    return m_fixed_size.value_or(QSize(200, 150));
}

// Export

QImage PlotView::toImage(QSize size) const
{
    // A size beyond the limit yields a null image rather than a scaled one.
    if (size.isEmpty() || size.width() > max_export_side || size.height() > max_export_side)
        return {};
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    if (image.isNull())
        return {};
    // A new QImage holds uninitialised pixels, so it needs a background before painting.
    image.fill(Qt::white);
    QPainter painter(&image);
    paintPlot(painter, QRect(QPoint(0, 0), size));
    painter.end();
    return image;
}

bool PlotView::writeAtomically(const QString &path, const QByteArray &bytes) const
{
    QSaveFile file(path);
    // The order matters: QSaveFile replaces the target only in commit, which is reached only when
    // all bytes were written. On failure an existing file at the path stays as it was.
    const bool written = file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() && file.commit();
    if (!written)
        m_save_error = file.errorString();
    return written;
}

bool PlotView::saveRaster(const QString &path, const char *format) const
{
    // Cleared first, so a failure to render or encode returns false with an empty error text,
    // while a file error leaves its text here.
    m_save_error.clear();
    const QImage image = toImage(exportSize());
    if (image.isNull())
        return false;
    // Encoding goes to memory, so a failed encoding never reaches the target file.
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    if (!image.save(&buffer, format))
        return false;
    return writeAtomically(path, buffer.data());
}

bool PlotView::savePng(const QString &path) const
{
    return saveRaster(path, "PNG");
}

bool PlotView::saveImage(const QString &path) const
{
    m_save_error.clear();
    // Only the part after the last dot counts, in any case: "fit.v2.PNG" is saved as png.
    const QByteArray suffix = QFileInfo(path).suffix().toLower().toLatin1();
    if (suffix == "svg")
        return saveSvg(path);
    if (suffix == "pdf")
        return savePdf(path);
    // A path without a suffix, or with one Qt cannot write, fails here without an error text.
    if (suffix.isEmpty() || !QImageWriter::supportedImageFormats().contains(suffix))
        return false;
    return saveRaster(path, suffix.constData());
}

bool PlotView::saveSvg(const QString &path) const
{
    m_save_error.clear();
    const QSize size = exportSize();
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    QSvgGenerator generator;
    generator.setOutputDevice(&buffer);
    // CSS pixels: viewers show the file at the plot's pixel size.
    generator.setResolution(96);
    generator.setSize(size);
    generator.setViewBox(QRect(QPoint(0, 0), size));
    // Qt 6.4 writes the document's title into the file as it is, so that a title with "<" or "&"
    // made the file unreadable, and later versions escape it: the generator gets a placeholder,
    // and the escaped title takes its place in the bytes.
    constexpr char title_placeholder[] = "tamsel-plot-title";
    generator.setTitle(QLatin1String(title_placeholder));
    QPainter painter;
    if (!painter.begin(&generator))
        return false;
    paintPlot(painter, QRect(QPoint(0, 0), size));
    // The document is complete in the buffer only once the painter has ended, so the bytes are
    // read after this.
    if (!painter.end())
        return false;
    QByteArray svg = buffer.data();
    const QByteArray placeholder = QByteArray("<title>") + title_placeholder + "</title>";
    // If the exact element is not found, the document is saved as the generator wrote it.
    if (const qsizetype at = svg.indexOf(placeholder); at >= 0)
        svg.replace(at, placeholder.size(), "<title>" + m_title.toHtmlEscaped().toUtf8() + "</title>");
    return writeAtomically(path, svg);
}

bool PlotView::savePdf(const QString &path) const
{
    m_save_error.clear();
    const QSize size = exportSize();
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    {
        // The writer lives in its own block so that it is gone before the buffer is read.
        QPdfWriter writer(&buffer);
        // One device unit per point: the page is the plot's pixel size in points.
        writer.setResolution(72);
        // ExactMatch keeps Qt from swapping in a standard page of nearly the same size. A plot of
        // 640 by 480 pixels gets a page of 640 by 480 points.
        writer.setPageSize(QPageSize(QSizeF(size), QPageSize::Point, QString(), QPageSize::ExactMatch));
        writer.setPageMargins(QMarginsF(0, 0, 0, 0));
        writer.setTitle(m_title);
        QPainter painter;
        if (!painter.begin(&writer))
            return false;
        paintPlot(painter, QRect(QPoint(0, 0), size));
        if (!painter.end())
            return false;
    }
    return writeAtomically(path, buffer.data());
}

// ---------------------------------------------------------------------------------------------
// Events

void PlotView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    paintPlot(painter, rect());
    // The rubber band is drawn here and not in paintPlot, so it does not appear in exports made
    // during a drag.
    if (m_drag != Drag::Zoom && m_drag != Drag::Exclude)
        return;
    const QRect band = dragBand();
    const bool exclude = m_drag == Drag::Exclude;
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setPen(QPen(exclude ? QColor(200, 30, 30) : layout::frame_color, 0, Qt::DashLine));
    painter.setBrush(exclude ? QColor(214, 39, 40, 40) : QColor(31, 119, 180, 40));
    painter.drawRect(band);
}

PlotView::Area PlotView::areaAt(QPoint pixel) const
{
    const Layout layout = currentLayout();
    if (layout.plot.contains(QPointF(pixel)))
        return Area::Plot;
    if (layout.hasResiduals() && layout.residual.contains(QPointF(pixel)))
        return Area::Residuals;
    return Area::None;
}

QRect PlotView::dragBand() const
{
    // The band is cut to the area where the drag began, so a drag may leave the panel or the
    // widget. normalized() lets it run up or left.
    const QRect area = m_drag_area == Area::Residuals ? residualArea() : plotArea();
    return QRect(m_drag_start, m_drag_now).normalized() & area;
}

void PlotView::wheelEvent(QWheelEvent *event)
{
    const QPoint delta = event->angleDelta();
    // Holds the raw angle, 120 per notch on a common wheel, and falls back to horizontal scrolling
    // when there is no vertical part.
    const int notches = delta.y() != 0 ? delta.y() : delta.x();
    if (notches == 0) {
        event->ignore();
        return;
    }
    // Over the residual panel only x zooms: its y range follows the residuals in view.
    const bool residuals = areaAt(event->position().toPoint()) == Area::Residuals;
    const QRectF area = residuals ? QRectF(residualArea()) : QRectF(plotArea());
    // With the pointer over the tick labels or titles, the zoom is centred on the nearest edge of
    // the plot.
    const QPointF at(std::clamp(event->position().x(), area.left(), area.right()),
                     std::clamp(event->position().y(), area.top(), area.bottom()));
    // One notch forward gives 0.85, one back about 1.18, and a half step of 60 from a fine wheel
    // about 0.92.
    zoomAround(at, std::pow(zoom_step, notches / 120.0), residuals);
    event->accept();
}

void PlotView::mousePressEvent(QMouseEvent *event)
{
    const QPoint at = event->position().toPoint();
    const Area area = areaAt(at);
    const bool left = event->button() == Qt::LeftButton;
    const bool pan = event->button() == Qt::RightButton || event->button() == Qt::MiddleButton
        || (left && (event->modifiers() & Qt::ControlModifier));
    const bool shift = event->modifiers() & Qt::ShiftModifier;
    // Forgets the toggle of an earlier click, so that a double click can take back only the one
    // made by its own first click.
    m_click_toggled.clear();
    if (pan) {
        m_drag = Drag::Pan;
        // A pan may start outside both areas, over the labels for example, and then moves the plot
        // itself.
        m_drag_area = area == Area::Residuals ? Area::Residuals : Area::Plot;
        m_drag_x_view = m_x_view;
        m_drag_y_view = m_y_view;
        // The value under the pointer at the press, which panTo keeps under the pointer for the
        // whole drag.
        m_drag_value = mapToAxis(event->position());
        setCursor(Qt::ClosedHandCursor);
    } else if (left && area != Area::None) {
        const QRect label = fitLabelRect();
        if (area == Area::Plot && !shift && label.contains(at)) {
            m_drag = Drag::Label;
            // The distance from the label's corner to the pointer, so the label does not jump to
            // the pointer when it starts to move.
            m_label_grab = QPointF(at - label.topLeft());
            setCursor(Qt::ClosedHandCursor);
        } else {
            // Shift selects exclusion whatever the drag mode is, and because of the test above it
            // also works on points beneath the label.
            m_drag = shift || m_drag_mode == DragMode::Exclude ? Drag::Exclude : Drag::Zoom;
        }
        m_drag_area = area;
    } else {
        event->ignore();
        return;
    }
    m_drag_start = at;
    m_drag_now = at;
    event->accept();
}

void PlotView::moveFitLabel(QPoint pixel)
{
    const Layout layout = currentLayout();
    const QRectF box = fitLabelBox(layout);
    const QRectF inner = labelRoom(layout);
    const QPointF corner = QPointF(pixel) - m_label_grab;
    const double room_x = inner.width() - box.width(), room_y = inner.height() - box.height();
    // With 300 pixels of free width, a corner 150 pixels from the inner edge gives 0.5. A box as
    // large as the room or larger gets 0, which also avoids a division by zero.
    const double place_x = room_x > 0 ? (corner.x() - inner.left()) / room_x : 0.0;
    const double place_y = room_y > 0 ? (corner.y() - inner.top()) / room_y : 0.0;
    m_label_place = QPointF(std::clamp(place_x, 0.0, 1.0), std::clamp(place_y, 0.0, 1.0));
    update();
}

void PlotView::mouseMoveEvent(QMouseEvent *event)
{
    if (m_drag == Drag::None) {
        const bool on_label = fitLabelRect().contains(event->position().toPoint());
        // No drag is running, so only the cursor changes, and the ignored event can go on to the
        // parent widget.
        setCursor(on_label ? Qt::OpenHandCursor : Qt::CrossCursor);
        event->ignore();
        return;
    }
    m_drag_now = event->position().toPoint();
    if (m_drag == Drag::Pan)
        panTo(event->position());
    else if (m_drag == Drag::Label)
        moveFitLabel(m_drag_now);
    else
        update();
    event->accept();
}

void PlotView::mouseReleaseEvent(QMouseEvent *event)
{
    if (m_drag == Drag::None) {
        event->ignore();
        return;
    }
    m_drag_now = event->position().toPoint();
    const Drag finished = m_drag;
    // Ended before any signal goes out, so slots and repaints no longer see a drag. dragBand still
    // works, as it uses only the area and the two positions.
    m_drag = Drag::None;
    setCursor(finished == Drag::Label ? Qt::OpenHandCursor : Qt::CrossCursor);
    if (finished == Drag::Zoom || finished == Drag::Exclude) {
        const QRect band = dragBand();
        const QPoint moved = m_drag_now - m_drag_start;
        // Both sides must be short for a click, which toggles a point in zoom mode too. A drag of
        // 40 by 2 pixels is neither a click nor a band and does nothing.
        if (std::abs(moved.x()) < min_band_pixels && std::abs(moved.y()) < min_band_pixels)
            toggleByClick(m_drag_start);
        else if (band.width() >= min_band_pixels && band.height() >= min_band_pixels)
            finished == Drag::Zoom ? finishZoomBand(band) : toggleByBand(band);
        // Takes the band off the screen even when neither the view nor the exclusions changed.
        update();
    }
    event->accept();
}

void PlotView::mouseDoubleClickEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    // The release that follows the double click finds no drag and is ignored, so it cannot toggle
    // a point again.
    m_drag = Drag::None;
    // The first click of the double click toggled a point: a double click means reset, so it
    // takes the toggle back.
    if (!m_click_toggled.isEmpty())
        emit exclusionToggled(std::exchange(m_click_toggled, {}));
    resetView();
    event->accept();
}

void PlotView::finishZoomBand(const QRect &band)
{
    if (m_drag_area == Area::Residuals) {
        // The residual panel shares the plot's x axis and pixel columns.
        const QPointF low = mapToAxis(QPointF(band.left(), 0));
        // QRect::right() is the last pixel inside, so the outer edge is one further: a band from
        // 100 with width 50 has right() 149 and ends at 150. The y of 0 is unused.
        const QPointF high = mapToAxis(QPointF(band.right() + 1, 0));
        showView({low.x(), high.x()}, m_y_view);
        return;
    }
    // Pixel rows count downwards, so the lower y limit comes from the bottom of the band. A band
    // too narrow for doubles is refused by showView and the view stays.
    const QPointF low = mapToAxis(QPointF(band.left(), band.bottom() + 1));
    const QPointF high = mapToAxis(QPointF(band.right() + 1, band.top()));
    showView({low.x(), high.x()}, {low.y(), high.y()});
}

std::vector<QPointF> PlotView::pixelPositions(Area area) const
{
    // Each position has the index of its data point, and points that cannot be shown stay in the
    // list as non-finite positions. Without a visible residual panel its list is empty.
    const Layout layout = currentLayout();
    std::vector<QPointF> pixels;
    if (area == Area::Plot) {
        const DataTransform transform(layout.x_view, layout.y_view, layout.plot);
        const std::span<const QPointF> points = axisPoints();
        pixels.reserve(points.size());
        for (const QPointF &point : points)
            pixels.push_back(transform.map(point));
    } else if (area == Area::Residuals && layout.hasResiduals()) {
        const DataTransform transform(layout.x_view, layout.r_view, layout.residual);
        pixels = residualPoints();
        for (QPointF &point : pixels)
            point = transform.map(point);
    }
    return pixels;
}

std::optional<int> PlotView::pointAt(QPointF pixel, Area area) const
{
    const std::vector<QPointF> pixels = pixelPositions(area);
    // A marker of 6 pixels can be picked within 3 + 3 = 6 pixels of its centre; the comparison
    // below uses squares, here 36, and needs no root.
    const double radius = m_style.marker_size / 2 + pick_slack;
    std::optional<int> nearest;
    double best = radius * radius;
    for (std::size_t i = 0; i < pixels.size(); ++i) {
        const QPointF d = pixels[i] - pixel;
        const double distance = d.x() * d.x() + d.y() * d.y();
        // At equal distance the later point wins.
        if (distance <= best) { // NaN positions never compare
            best = distance;
            nearest = int(i);
        }
    }
    return nearest;
}

QList<int> PlotView::pointsIn(const QRectF &rect, Area area) const
{
    const std::vector<QPointF> pixels = pixelPositions(area);
    QList<int> inside;
    for (std::size_t i = 0; i < pixels.size(); ++i) {
        const QPointF p = pixels[i];
        // All four edges count as inside. Positions with a NaN coordinate fail the comparisons and
        // are left out.
        if (p.x() >= rect.left() && p.x() <= rect.right() && p.y() >= rect.top() && p.y() <= rect.bottom())
            inside.append(int(i));
    }
    return inside;
}

bool PlotView::toggleByClick(QPoint pixel)
{
    const std::optional<int> index = pointAt(QPointF(pixel), m_drag_area);
    if (!index)
        return false;
    // Remembered before the signal goes out, so that mouseDoubleClickEvent can send the same index
    // again and undo the toggle.
    m_click_toggled = {*index};
    emit exclusionToggled(m_click_toggled);
    return true;
}

void PlotView::toggleByBand(const QRect &band)
{
    // The band covers its edge pixels.
    const QList<int> inside = pointsIn(QRectF(band).adjusted(0, 0, 1, 1), m_drag_area);
    if (inside.isEmpty())
        return;
    // A mixed band excludes the rest: with points 2, 3 and 4 inside and 3 already excluded, only 2
    // and 4 are sent. Once all three are excluded, the same band sends all of them and so brings
    // them back.
    QList<int> included;
    for (int index : inside) {
        if (!isExcluded(index))
            included.append(index);
    }
    emit exclusionToggled(included.isEmpty() ? inside : included);
}

} // namespace plotview
