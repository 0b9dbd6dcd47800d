#include <plotview/plotview.h>

#include <plotview/plotgeometry.h>

#include <QBuffer>
#include <QFileInfo>
#include <QFontInfo>
#include <QImageWriter>
#include <QFontMetricsF>
#include <QMarginsF>
#include <QMouseEvent>
#include <QPageSize>
#include <QPaintEngine>
#include <QPainter>
#include <QPainterPath>
#include <QPdfWriter>
#include <QSaveFile>
#include <QSvgGenerator>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>
#include <vector>

namespace plotview {

namespace {

constexpr double padding = 8.0;
constexpr double tick_length = 5.0;
constexpr double label_gap = 3.0;
constexpr double x_tick_spacing = 90.0; // pixels per tick wanted along x
constexpr double y_tick_spacing = 50.0;
constexpr double zoom_step = 0.85; // span factor per wheel notch
constexpr double view_margin = 0.05; // of the data span on each side after resetView
constexpr int min_band_pixels = 4; // smaller rubber bands are clicks
constexpr double max_span = 1e300;
constexpr int min_plot_side = 16;

const QColor grid_color(225, 225, 225);
const QColor frame_color(90, 90, 90);
const QColor text_color(30, 30, 30);

bool isUsable(AxisRange range)
{
    if (!std::isfinite(range.lower) || !std::isfinite(range.upper) || !(range.upper > range.lower))
        return false;
    const double span = range.span();
    const double magnitude = std::max(std::abs(range.lower), std::abs(range.upper));
    // Below this relative span neighbouring pixels map to the same double.
    return std::isfinite(span) && span <= max_span && span >= magnitude * 1e-12;
}

bool isFinite(QPointF p)
{
    return std::isfinite(p.x()) && std::isfinite(p.y());
}

struct Bounds {
    double x_min = INFINITY, x_max = -INFINITY, y_min = INFINITY, y_max = -INFINITY;
    bool empty() const { return x_min > x_max; }
    void add(QPointF p)
    {
        x_min = std::min(x_min, p.x());
        x_max = std::max(x_max, p.x());
        y_min = std::min(y_min, p.y());
        y_max = std::max(y_max, p.y());
    }
};

Bounds finiteBounds(const QList<QPointF> &points)
{
    Bounds bounds;
    for (const QPointF &p : points) {
        if (isFinite(p))
            bounds.add(p);
    }
    return bounds;
}

// The range of the values with a margin; a single value gets a range around it, and values too
// close together for doubles to tell apart get the narrowest range that still can.
AxisRange paddedRange(double lower, double upper)
{
    const double span = upper - lower;
    if (!std::isfinite(span))
        return {NAN, NAN}; // too wide for doubles: not usable
    AxisRange padded{lower - span * view_margin, upper + span * view_margin};
    if (span == 0.0) {
        const double half = lower == 0.0 ? 1.0 : std::abs(lower) * 0.1;
        padded = {lower - half, lower + half};
    }
    if (!isUsable(padded)) {
        const double centre = lower / 2 + upper / 2;
        const double half = std::max(std::abs(lower), std::abs(upper)) * 1e-11;
        padded = {centre - half, centre + half};
    }
    return padded;
}

bool isRaster(const QPainter &painter)
{
    const QPaintEngine *engine = painter.paintEngine();
    return engine && engine->type() == QPaintEngine::Raster;
}

} // namespace

// Where everything goes for one target rectangle and font.
struct PlotView::Layout {
    QRectF target;
    QRectF plot;
    QFont tick_font;
    QFont axis_title_font;
    QFont title_font;
    Ticks x_ticks;
    Ticks y_ticks;
    QStringList x_labels;
    QStringList y_labels;
    bool title_shown = false;
    bool x_title_shown = false;
    bool y_title_shown = false;
};

PlotView::PlotView(QWidget *parent)
    : QWidget(parent), m_data_name(QStringLiteral("data")), m_fit_name(QStringLiteral("fit"))
{
    setAttribute(Qt::WA_OpaquePaintEvent);
    setCursor(Qt::CrossCursor);
    setFocusPolicy(Qt::WheelFocus);
    setAdaptiveSize();
}

PlotView::~PlotView() = default;

// ---------------------------------------------------------------------------------------------
// Content and settings

void PlotView::setData(const QList<QPointF> &points)
{
    m_points = points;
    resetView();
}

void PlotView::setCurve(const QList<QPointF> &points)
{
    m_curve = points;
    update();
}

void PlotView::clearCurve()
{
    m_curve.clear();
    update();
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

void PlotView::setPlotStyle(const PlotStyle &style)
{
    m_style = style;
    const double marker = std::isfinite(style.marker_size) ? style.marker_size : PlotStyle().marker_size;
    const double line = std::isfinite(style.line_width) ? style.line_width : PlotStyle().line_width;
    m_style.marker_size = std::clamp(marker, PlotStyle::min_marker_size, PlotStyle::max_marker_size);
    m_style.line_width = std::clamp(line, PlotStyle::min_line_width, PlotStyle::max_line_width);
    update();
}

void PlotView::setPointColor(const QColor &color)
{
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

bool PlotView::setViewRange(AxisRange x, AxisRange y)
{
    if (!isUsable(x) || !isUsable(y))
        return false;
    changeView(x, y);
    return true;
}

void PlotView::changeView(AxisRange x, AxisRange y)
{
    if (x == m_x_range && y == m_y_range)
        return;
    m_x_range = x;
    m_y_range = y;
    update();
    emit viewChanged();
}

void PlotView::resetView()
{
    Bounds bounds = finiteBounds(m_points);
    if (bounds.empty())
        bounds = finiteBounds(m_curve);
    AxisRange x{0.0, 1.0}, y{0.0, 1.0};
    if (!bounds.empty()) {
        // Each axis on its own: data that one axis cannot show still shows along the other.
        if (const AxisRange fitted = paddedRange(bounds.x_min, bounds.x_max); isUsable(fitted))
            x = fitted;
        if (const AxisRange fitted = paddedRange(bounds.y_min, bounds.y_max); isUsable(fitted))
            y = fitted;
    }
    changeView(x, y);
    update();
}

QRectF PlotView::plotAreaFor(AxisRange x, AxisRange y) const
{
    return layoutFor(rect(), font(), x, y).plot;
}

QRect PlotView::plotArea() const
{
    return plotAreaFor(m_x_range, m_y_range).toAlignedRect();
}

QPointF PlotView::mapToData(QPointF pixel) const
{
    return DataTransform(m_x_range, m_y_range, plotAreaFor(m_x_range, m_y_range)).unmap(pixel);
}

QPointF PlotView::mapFromData(QPointF value) const
{
    return DataTransform(m_x_range, m_y_range, plotAreaFor(m_x_range, m_y_range)).map(value);
}

bool PlotView::showAnchored(QPointF pixel, QPointF value, AxisRange x, AxisRange y)
{
    // The plot area depends on the width of the tick labels, which depends on the ranges: shift
    // until the value is under the pixel again. The labels settle after a step or two.
    for (int i = 0; i < 4; ++i) {
        const QPointF now = DataTransform(x, y, plotAreaFor(x, y)).unmap(pixel);
        const double dx = value.x() - now.x(), dy = value.y() - now.y();
        if (dx == 0.0 && dy == 0.0)
            break;
        x = {x.lower + dx, x.upper + dx};
        y = {y.lower + dy, y.upper + dy};
    }
    return setViewRange(x, y);
}

bool PlotView::zoomAround(QPointF pixel, double factor)
{
    const QPointF centre = mapToData(pixel);
    const AxisRange x{centre.x() + (m_x_range.lower - centre.x()) * factor,
                      centre.x() + (m_x_range.upper - centre.x()) * factor};
    const AxisRange y{centre.y() + (m_y_range.lower - centre.y()) * factor,
                      centre.y() + (m_y_range.upper - centre.y()) * factor};
    // At the limits of precision or size the view stays as it is.
    return showAnchored(pixel, centre, x, y);
}

void PlotView::panTo(QPointF pixel)
{
    showAnchored(pixel, m_drag_value, m_drag_x_range, m_drag_y_range);
}

// ---------------------------------------------------------------------------------------------
// Size modes

void PlotView::setFixedPlotSize(QSize size)
{
    const QSize bounded =
        size.expandedTo(QSize(min_plot_side, min_plot_side)).boundedTo(QSize(max_export_side, max_export_side));
    m_fixed_size = bounded;
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setFixedSize(bounded);
    updateGeometry();
}

void PlotView::setAdaptiveSize()
{
    m_fixed_size.reset();
    setMinimumSize(0, 0);
    setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    updateGeometry();
}

QSize PlotView::exportSize() const
{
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

// ---------------------------------------------------------------------------------------------
// Export

QImage PlotView::toImage(QSize size) const
{
    if (size.isEmpty() || size.width() > max_export_side || size.height() > max_export_side)
        return {};
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    if (image.isNull())
        return {};
    image.fill(Qt::white);
    QPainter painter(&image);
    paintPlot(painter, QRect(QPoint(0, 0), size));
    painter.end();
    return image;
}

bool PlotView::writeAtomically(const QString &path, const QByteArray &bytes) const
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    if (file.write(bytes) != bytes.size())
        return false;
    return file.commit();
}

bool PlotView::saveRaster(const QString &path, const char *format) const
{
    const QImage image = toImage(exportSize());
    if (image.isNull())
        return false;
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
    const QByteArray suffix = QFileInfo(path).suffix().toLower().toLatin1();
    if (suffix == "svg")
        return saveSvg(path);
    if (suffix == "pdf")
        return savePdf(path);
    if (suffix.isEmpty() || !QImageWriter::supportedImageFormats().contains(suffix))
        return false;
    return saveRaster(path, suffix.constData());
}

bool PlotView::saveSvg(const QString &path) const
{
    const QSize size = exportSize();
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    QSvgGenerator generator;
    generator.setOutputDevice(&buffer);
    // CSS pixels: viewers show the file at the plot's pixel size.
    generator.setResolution(96);
    generator.setSize(size);
    generator.setViewBox(QRect(QPoint(0, 0), size));
    generator.setTitle(m_title);
    QPainter painter;
    if (!painter.begin(&generator))
        return false;
    paintPlot(painter, QRect(QPoint(0, 0), size));
    if (!painter.end())
        return false;
    return writeAtomically(path, buffer.data());
}

bool PlotView::savePdf(const QString &path) const
{
    const QSize size = exportSize();
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    {
        QPdfWriter writer(&buffer);
        // One device unit per point: the page is the plot's pixel size in points.
        writer.setResolution(72);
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
// Drawing

PlotView::Layout PlotView::layoutFor(const QRect &target, const QFont &base, AxisRange x_range, AxisRange y_range) const
{
    Layout layout;
    layout.target = QRectF(target);
    // Pixel sizes make the layout the same on the screen and in every export.
    const int pixels = std::max(8, QFontInfo(base).pixelSize());
    layout.tick_font = base;
    layout.tick_font.setPixelSize(pixels);
    layout.axis_title_font = base;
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

    double top = padding + tick_height / 2;
    if (layout.title_shown)
        top = padding + QFontMetricsF(layout.title_font).height() + padding;
    double bottom = padding + tick_length + label_gap + tick_height;
    if (layout.x_title_shown)
        bottom += 2 * label_gap + axis_title_height;
    const double plot_height = std::max<double>(min_plot_side, layout.target.height() - top - bottom);

    const int y_count = std::max(2, int(plot_height / y_tick_spacing));
    layout.y_ticks = niceTicks(y_range, y_count);
    layout.y_labels = tickLabels(layout.y_ticks, m_y_format);
    double label_width = 0.0;
    for (const QString &label : layout.y_labels)
        label_width = std::max(label_width, tick_metrics.horizontalAdvance(label));

    double left = padding + label_width + label_gap + tick_length;
    if (layout.y_title_shown)
        left += axis_title_height + 2 * label_gap;
    const double right = padding + tick_metrics.horizontalAdvance(QStringLiteral("00000")) / 2;
    const double plot_width = std::max<double>(min_plot_side, layout.target.width() - left - right);
    layout.plot = QRectF(layout.target.left() + left, layout.target.top() + top, plot_width, plot_height);

    const int x_count = std::max(2, int(plot_width / x_tick_spacing));
    layout.x_ticks = niceTicks(x_range, x_count);
    layout.x_labels = tickLabels(layout.x_ticks, m_x_format);
    return layout;
}

void PlotView::paintPlot(QPainter &painter, const QRect &target) const
{
    const Layout layout = layoutFor(target, font(), m_x_range, m_y_range);
    painter.save();
    painter.fillRect(layout.target, Qt::white);
    drawFrameAndTicks(painter, layout);
    painter.save();
    painter.setClipRect(layout.plot);
    drawMarkers(painter, layout);
    drawCurve(painter, layout);
    painter.restore();
    drawLegend(painter, layout);
    drawTitles(painter, layout);
    painter.restore();
}

void PlotView::drawFrameAndTicks(QPainter &painter, const Layout &layout) const
{
    const QRectF &plot = layout.plot;
    const DataTransform transform(m_x_range, m_y_range, plot);
    painter.setRenderHint(QPainter::Antialiasing, false);

    painter.setPen(QPen(grid_color, 0));
    for (double x : layout.x_ticks.values) {
        const double px = transform.map(QPointF(x, 0)).x();
        painter.drawLine(QPointF(px, plot.top()), QPointF(px, plot.bottom()));
    }
    for (double y : layout.y_ticks.values) {
        const double py = transform.map(QPointF(0, y)).y();
        painter.drawLine(QPointF(plot.left(), py), QPointF(plot.right(), py));
    }

    painter.setPen(QPen(frame_color, 0));
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(plot);

    painter.setFont(layout.tick_font);
    const QFontMetricsF metrics(layout.tick_font);
    for (std::size_t i = 0; i < layout.x_ticks.values.size(); ++i) {
        const double px = transform.map(QPointF(layout.x_ticks.values[i], 0)).x();
        painter.setPen(QPen(frame_color, 0));
        painter.drawLine(QPointF(px, plot.bottom()), QPointF(px, plot.bottom() + tick_length));
        const QString &label = layout.x_labels[qsizetype(i)];
        const double width = metrics.horizontalAdvance(label);
        painter.setPen(text_color);
        painter.drawText(QPointF(px - width / 2, plot.bottom() + tick_length + label_gap + metrics.ascent()), label);
    }
    for (std::size_t i = 0; i < layout.y_ticks.values.size(); ++i) {
        const double py = transform.map(QPointF(0, layout.y_ticks.values[i])).y();
        painter.setPen(QPen(frame_color, 0));
        painter.drawLine(QPointF(plot.left() - tick_length, py), QPointF(plot.left(), py));
        const QString &label = layout.y_labels[qsizetype(i)];
        const double width = metrics.horizontalAdvance(label);
        painter.setPen(text_color);
        painter.drawText(
            QPointF(plot.left() - tick_length - label_gap - width, py + (metrics.ascent() - metrics.descent()) / 2),
            label);
    }
}

void PlotView::drawTitles(QPainter &painter, const Layout &layout) const
{
    painter.setPen(text_color);
    if (layout.title_shown) {
        painter.setFont(layout.title_font);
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
    if (layout.y_title_shown) {
        painter.save();
        painter.translate(layout.target.left() + padding + height / 2, layout.plot.center().y());
        painter.rotate(-90);
        painter.drawText(QRectF(-layout.plot.height() / 2, -height / 2, layout.plot.height(), height), Qt::AlignCenter,
                         m_y_title);
        painter.restore();
    }
}

void PlotView::drawCurve(QPainter &painter, const Layout &layout) const
{
    if (m_curve.isEmpty())
        return;
    const DataTransform transform(m_x_range, m_y_range, layout.plot);
    // On raster devices clip a little outside the area so that the cut ends of the line are
    // hidden by the painter's clip. Vector files may ignore that clip: there the line stops half
    // its width inside the frame, so that its round caps end at the frame.
    const double guard = isRaster(painter) ? m_style.line_width + 2 : -m_style.line_width / 2;
    const QRectF clip = layout.plot.adjusted(-guard, -guard, guard, guard);
    const auto polylines =
        curvePolylines(std::span<const QPointF>(m_curve.constData(), m_curve.size()), transform, clip);
    QPen pen(m_style.curve_color, m_style.line_width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    painter.setRenderHint(QPainter::Antialiasing, true);
    for (const QPolygonF &polyline : polylines) {
        if (polyline.size() == 1)
            painter.drawPoint(polyline.front());
        else
            painter.drawPolyline(polyline);
    }
}

const QImage &PlotView::markerSprite(double device_pixel_ratio) const
{
    const QString key = m_style.point_color.name(QColor::HexArgb) + u' '
        + QString::number(qint64(std::lround(m_style.marker_size * 1000))) + u' '
        + QString::number(qint64(std::lround(device_pixel_ratio * 1000)));
    if (key == m_sprite_key && !m_sprite.isNull())
        return m_sprite;
    const double diameter = m_style.marker_size * device_pixel_ratio;
    const int side = int(std::ceil(diameter)) + 2;
    QImage sprite(side, side, QImage::Format_ARGB32_Premultiplied);
    sprite.fill(Qt::transparent);
    {
        QPainter painter(&sprite);
        painter.setRenderHint(QPainter::Antialiasing, true);
        painter.setPen(Qt::NoPen);
        painter.setBrush(m_style.point_color);
        painter.drawEllipse(QPointF(side / 2.0, side / 2.0), diameter / 2, diameter / 2);
    }
    sprite.setDevicePixelRatio(device_pixel_ratio);
    m_sprite = sprite;
    m_sprite_key = key;
    return m_sprite;
}

void PlotView::drawMarkers(QPainter &painter, const Layout &layout) const
{
    if (m_points.isEmpty())
        return;
    const QRectF &plot = layout.plot;
    const DataTransform transform(m_x_range, m_y_range, plot);
    const double radius = m_style.marker_size / 2;
    const bool raster = isRaster(painter);
    // Markers cut by the frame need the painter's clip, which vector files may ignore.
    const double reach = raster ? radius : 0.0;
    const QRectF visible = plot.adjusted(-reach, -reach, reach, reach);
    const double ratio = raster && painter.device() ? painter.device()->devicePixelRatio() : 1.0;

    // One marker per device pixel: points that land on a pixel already drawn add nothing.
    const qint64 grid_width = qint64(std::ceil(visible.width() * ratio)) + 1;
    const qint64 grid_height = qint64(std::ceil(visible.height() * ratio)) + 1;
    std::vector<unsigned char> drawn(std::size_t(grid_width * grid_height), 0);
    std::vector<QPointF> centres;
    centres.reserve(std::size_t(m_points.size()));
    for (const QPointF &point : m_points) {
        const QPointF pixel = transform.map(point);
        if (!(pixel.x() >= visible.left() && pixel.x() <= visible.right() && pixel.y() >= visible.top()
              && pixel.y() <= visible.bottom()))
            continue; // outside the view, or not finite
        const qint64 gx = qint64((pixel.x() - visible.left()) * ratio);
        const qint64 gy = qint64((pixel.y() - visible.top()) * ratio);
        unsigned char &cell =
            drawn[std::size_t(std::min(gy, grid_height - 1) * grid_width + std::min(gx, grid_width - 1))];
        if (cell)
            continue;
        cell = 1;
        centres.push_back(pixel);
    }

    if (raster) {
        const QImage &sprite = markerSprite(ratio);
        const double half = sprite.width() / 2.0;
        for (const QPointF &centre : centres) {
            // Snap to device pixels so that every marker looks the same.
            const QPointF corner(std::round(centre.x() * ratio - half) / ratio,
                                 std::round(centre.y() * ratio - half) / ratio);
            painter.drawImage(corner, sprite);
        }
        return;
    }
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setPen(Qt::NoPen);
    painter.setBrush(m_style.point_color);
    const QRectF inner = plot.adjusted(radius, radius, -radius, -radius);
    QPainterPath frame;
    frame.addRect(plot);
    for (const QPointF &centre : centres) {
        if (inner.contains(centre)) {
            painter.drawEllipse(centre, radius, radius);
            continue;
        }
        // Cut at the frame by hand: vector files may ignore the painter's clip.
        QPainterPath marker;
        marker.addEllipse(centre, radius, radius);
        painter.drawPath(marker.intersected(frame));
    }
}

void PlotView::drawLegend(QPainter &painter, const Layout &layout) const
{
    if (!m_legend_visible)
        return;
    const bool has_data = !m_points.isEmpty();
    const bool has_fit = !m_curve.isEmpty();
    if (!has_data && !has_fit)
        return;
    const QFontMetricsF metrics(layout.tick_font);
    const double sample_width = 24.0;
    const double row_height = std::max(metrics.height(), m_style.marker_size) + 4;
    double text_width = 0.0;
    if (has_data)
        text_width = std::max(text_width, metrics.horizontalAdvance(m_data_name));
    if (has_fit)
        text_width = std::max(text_width, metrics.horizontalAdvance(m_fit_name));
    const int rows = int(has_data) + int(has_fit);
    const QSizeF box_size(6 + sample_width + 6 + text_width + 8, rows * row_height + 6);
    const QRectF box(QPointF(layout.plot.right() - 8 - box_size.width(), layout.plot.top() + 8), box_size);

    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setPen(QPen(frame_color, 0));
    painter.setBrush(QColor(255, 255, 255, 230));
    painter.drawRect(box);
    painter.setFont(layout.tick_font);
    painter.setRenderHint(QPainter::Antialiasing, true);

    double y = box.top() + 3 + row_height / 2;
    const double sample_left = box.left() + 6;
    const double text_left = sample_left + sample_width + 6;
    const double baseline_shift = (metrics.ascent() - metrics.descent()) / 2;
    if (has_data) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(m_style.point_color);
        const double r = m_style.marker_size / 2;
        painter.drawEllipse(QPointF(sample_left + sample_width / 2, y), r, r);
        painter.setPen(text_color);
        painter.drawText(QPointF(text_left, y + baseline_shift), m_data_name);
        y += row_height;
    }
    if (has_fit) {
        painter.setPen(QPen(m_style.curve_color, m_style.line_width, Qt::SolidLine, Qt::RoundCap));
        painter.drawLine(QPointF(sample_left, y), QPointF(sample_left + sample_width, y));
        painter.setPen(text_color);
        painter.drawText(QPointF(text_left, y + baseline_shift), m_fit_name);
    }
}

// ---------------------------------------------------------------------------------------------
// Events

void PlotView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    paintPlot(painter, rect());
    if (m_drag == Drag::Band) {
        const QRect band = QRect(m_drag_start, m_drag_now).normalized() & plotArea();
        painter.setRenderHint(QPainter::Antialiasing, false);
        painter.setPen(QPen(frame_color, 0, Qt::DashLine));
        painter.setBrush(QColor(31, 119, 180, 40));
        painter.drawRect(band);
    }
}

void PlotView::wheelEvent(QWheelEvent *event)
{
    const QPoint delta = event->angleDelta();
    const int notches = delta.y() != 0 ? delta.y() : delta.x();
    if (notches == 0) {
        event->ignore();
        return;
    }
    const QRectF area = plotArea();
    const QPointF at(std::clamp(event->position().x(), area.left(), area.right()),
                     std::clamp(event->position().y(), area.top(), area.bottom()));
    zoomAround(at, std::pow(zoom_step, notches / 120.0));
    event->accept();
}

void PlotView::mousePressEvent(QMouseEvent *event)
{
    const bool pan = event->button() == Qt::RightButton || event->button() == Qt::MiddleButton
        || (event->button() == Qt::LeftButton && (event->modifiers() & Qt::ControlModifier));
    if (pan) {
        m_drag = Drag::Pan;
        m_drag_x_range = m_x_range;
        m_drag_y_range = m_y_range;
        m_drag_value = mapToData(event->position());
        setCursor(Qt::ClosedHandCursor);
    } else if (event->button() == Qt::LeftButton && plotArea().contains(event->position().toPoint())) {
        m_drag = Drag::Band;
    } else {
        event->ignore();
        return;
    }
    m_drag_start = event->position().toPoint();
    m_drag_now = m_drag_start;
    event->accept();
}

void PlotView::mouseMoveEvent(QMouseEvent *event)
{
    if (m_drag == Drag::None) {
        event->ignore();
        return;
    }
    m_drag_now = event->position().toPoint();
    if (m_drag == Drag::Pan)
        panTo(event->position());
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
    m_drag = Drag::None;
    setCursor(Qt::CrossCursor);
    if (finished == Drag::Band) {
        const QRect band = QRect(m_drag_start, m_drag_now).normalized() & plotArea();
        if (band.width() >= min_band_pixels && band.height() >= min_band_pixels) {
            const QPointF low = mapToData(QPointF(band.left(), band.bottom() + 1));
            const QPointF high = mapToData(QPointF(band.right() + 1, band.top()));
            setViewRange({low.x(), high.x()}, {low.y(), high.y()});
        }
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
    m_drag = Drag::None;
    resetView();
    event->accept();
}

} // namespace plotview
