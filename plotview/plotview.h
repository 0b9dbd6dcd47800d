#pragma once

// PlotView: the plot canvas of the plot tab. It draws the data points as markers and the fitted
// curve as a line, with axes, nice-number ticks, optional axis titles, chart title and legend,
// lets the user zoom and pan, and exports the plot as PNG, SVG, PDF or an image for the clipboard.
//
// Why a canvas of our own: the usual Qt plotting widget of the Debian 12 archive is built for
// Qt 5 only, and what the tab needs is small enough to own: one scatter series, one curve, two
// linear axes. Owning it also lets the drawing stay fast for large data (see paintPlot).

#include <plotview/axisticks.h>
#include <plotview/plotview_export.h>

#include <QColor>
#include <QImage>
#include <QList>
#include <QPointF>
#include <QRect>
#include <QSize>
#include <QString>
#include <QWidget>

#include <optional>

QT_BEGIN_NAMESPACE
class QPainter;
QT_END_NAMESPACE

namespace plotview {

// Colours and sizes of the two series. Sizes are in pixels.
struct PlotStyle {
    QColor point_color = QColor(31, 119, 180);
    QColor curve_color = QColor(214, 39, 40);
    double marker_size = 6.0; // diameter of a data marker
    double line_width = 2.0; // width of the fitted curve

    static constexpr double min_marker_size = 1.0;
    static constexpr double max_marker_size = 50.0;
    static constexpr double min_line_width = 0.5;
    static constexpr double max_line_width = 20.0;

    friend bool operator==(const PlotStyle &, const PlotStyle &) = default;
};

class PLOTVIEW_EXPORT PlotView : public QWidget {
    Q_OBJECT

public:
    // Largest side of the plot in fixed size mode and of any exported image, in pixels: a larger
    // image would need gigabytes of memory.
    static constexpr int max_export_side = 16384;

    explicit PlotView(QWidget *parent = nullptr);
    ~PlotView() override;

    // The data points; points with a value that is not finite are not drawn. Resets the view.
    void setData(const QList<QPointF> &points);
    QList<QPointF> data() const { return m_points; }
    // The fitted curve as a polyline in the given order; it is broken where a point is not finite.
    // Keeps the view.
    void setCurve(const QList<QPointF> &points);
    void clearCurve();
    QList<QPointF> curve() const { return m_curve; }

    void setTitle(const QString &title);
    void setTitleVisible(bool visible);
    void setXAxisTitle(const QString &title);
    void setXAxisTitleVisible(bool visible);
    void setYAxisTitle(const QString &title);
    void setYAxisTitleVisible(bool visible);
    void setXAxisFormat(const AxisFormat &format);
    void setYAxisFormat(const AxisFormat &format);
    AxisFormat xAxisFormat() const { return m_x_format; }
    AxisFormat yAxisFormat() const { return m_y_format; }
    void setLegendVisible(bool visible);
    // Legend texts of the two series; "data" and "fit" until set.
    void setLegendNames(const QString &data_name, const QString &fit_name);

    void setPlotStyle(const PlotStyle &style); // sizes are clamped to the limits of PlotStyle
    PlotStyle plotStyle() const { return m_style; }
    void setPointColor(const QColor &color);
    void setCurveColor(const QColor &color);
    void setMarkerSize(double size);
    void setLineWidth(double width);

    // The visible data ranges.
    AxisRange xRange() const { return m_x_range; }
    AxisRange yRange() const { return m_y_range; }
    // Shows the given ranges; a range that is empty, reversed or not finite is refused.
    bool setViewRange(AxisRange x, AxisRange y);
    // Fits the view to the data points (the curve when there are none) with a small margin.
    void resetView();

    // The rectangle of the widget inside the axes, where data and curve are drawn.
    QRect plotArea() const;
    // Widget pixel positions to data values and back, for the current view and size.
    QPointF mapToData(QPointF pixel) const;
    QPointF mapFromData(QPointF value) const;

    // Fixed pixel size: the widget keeps `size` (bounded to 16 .. max_export_side per side) and
    // the exports have that size; inside a scroll area a larger plot scrolls.
    void setFixedPlotSize(QSize size);
    // Adaptive size: the widget follows the space its layout gives it.
    void setAdaptiveSize();
    std::optional<QSize> fixedPlotSize() const { return m_fixed_size; }
    // The size the exports have: the fixed size, else the widget's size.
    QSize exportSize() const;

    // Exports at exportSize(). They write atomically and give false when the file cannot be
    // written; an existing file is then left as it was.
    bool savePng(const QString &path) const;
    bool saveSvg(const QString &path) const;
    bool savePdf(const QString &path) const;
    // By the file name's suffix: .svg, .pdf, or a raster format Qt can write (.png, .jpg, .bmp
    // and others). False for an unknown suffix.
    bool saveImage(const QString &path) const;
    // The plot drawn on white at `size`; a null image for an empty or too large size.
    QImage toImage(QSize size) const;

    // Draws the whole plot into `target` of any paint device: the widget's paint event, the
    // exports and the benchmarks all come here. On raster devices markers are blitted from a
    // pre-rendered sprite, at most once per device pixel; on vector devices they are ellipses.
    void paintPlot(QPainter &painter, const QRect &target) const;

signals:
    void viewChanged();

protected:
    void paintEvent(QPaintEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

private:
    struct Layout;
    Layout layoutFor(const QRect &target, const QFont &base, AxisRange x_range, AxisRange y_range) const;
    QRectF plotAreaFor(AxisRange x, AxisRange y) const;
    void drawFrameAndTicks(QPainter &painter, const Layout &layout) const;
    void drawTitles(QPainter &painter, const Layout &layout) const;
    void drawCurve(QPainter &painter, const Layout &layout) const;
    void drawMarkers(QPainter &painter, const Layout &layout) const;
    void drawLegend(QPainter &painter, const Layout &layout) const;
    const QImage &markerSprite(double device_pixel_ratio) const;
    bool zoomAround(QPointF pixel, double factor);
    void panTo(QPointF pixel);
    // Shows ranges of the given spans placed so that `value` lies under `pixel`.
    bool showAnchored(QPointF pixel, QPointF value, AxisRange x, AxisRange y);
    void changeView(AxisRange x, AxisRange y);
    bool writeAtomically(const QString &path, const QByteArray &bytes) const;
    bool saveRaster(const QString &path, const char *format) const;

    enum class Drag { None, Band, Pan };

    QList<QPointF> m_points;
    QList<QPointF> m_curve;
    QString m_title;
    QString m_x_title;
    QString m_y_title;
    QString m_data_name;
    QString m_fit_name;
    bool m_title_visible = false;
    bool m_x_title_visible = true;
    bool m_y_title_visible = true;
    bool m_legend_visible = false;
    AxisFormat m_x_format;
    AxisFormat m_y_format;
    PlotStyle m_style;
    AxisRange m_x_range;
    AxisRange m_y_range;
    std::optional<QSize> m_fixed_size;

    Drag m_drag = Drag::None;
    QPoint m_drag_start;
    QPoint m_drag_now;
    AxisRange m_drag_x_range;
    AxisRange m_drag_y_range;
    QPointF m_drag_value; // the data value grabbed when a pan started

    mutable QImage m_sprite; // marker of the current style, keyed by m_sprite_key
    mutable QString m_sprite_key;
};

} // namespace plotview
