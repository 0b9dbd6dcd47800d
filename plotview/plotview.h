#pragma once

// PlotView: the plot canvas of the plot tab. It draws the data points as markers and the fitted
// curve as a line, with axes, nice-number ticks, optional axis titles, chart title and legend,
// lets the user zoom and pan, and exports the plot as PNG, SVG, PDF or an image for the clipboard.
// On top of that, each optional: error bars of the points, the confidence and prediction bands of
// the fit as shaded areas, a residual panel under the plot that shares its x axis, logarithmic
// axes, a movable label (the fitted equation), and points marked as excluded, drawn hollow.
//
// The canvas only draws what it is given: the host computes the residuals and bands and keeps the
// set of excluded points. A click on a point or a rubber band drawn with Shift (or in the
// exclusion drag mode) does not change that set; the canvas says which points the user toggled
// (exclusionToggled) and the host decides, so that it can undo the change.
//
// Why a canvas of our own: the usual Qt plotting widget of the Debian 12 archive is built for
// Qt 5 only, and what the tab needs is small enough to own: one scatter series, one curve, two
// axes. Owning it also lets the drawing stay fast for large data (see paintPlot).

#include <plotview/axisticks.h>
#include <plotview/plotgeometry.h>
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
#include <span>
#include <vector>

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

// The series a legend entry names.
enum class Series { Data, Excluded, Fit, ConfidenceBand, PredictionBand };

// What a plain left drag across the plot does: zoom into the rectangle, or toggle the exclusion of
// the points in it. With Shift held a drag always toggles exclusion.
enum class DragMode { Zoom, Exclude };

class PLOTVIEW_EXPORT PlotView : public QWidget {
    Q_OBJECT

public:
    // Largest side of the plot in fixed size mode and of any exported image, in pixels: a larger
    // image would need gigabytes of memory.
    static constexpr int max_export_side = 16384;

    explicit PlotView(QWidget *parent = nullptr);
    ~PlotView() override;

    // The data points; points with a value that is not finite are not drawn. Resets the view and
    // clears what belongs to the old points: error bars, residuals and exclusion marks.
    void setData(const QList<QPointF> &points);
    QList<QPointF> data() const { return m_points; }
    // The fitted curve as a polyline in the given order; it is broken where a point is not finite.
    // Keeps the view.
    void setCurve(const QList<QPointF> &points);
    void clearCurve();
    QList<QPointF> curve() const { return m_curve; }

    // Error bars y - sigma .. y + sigma, one sigma per data point; a sigma that is not a positive
    // finite number draws no bar. False, and nothing changes, when the count is not the data's.
    bool setErrorBars(const QList<double> &sigma);
    void clearErrorBars();
    QList<double> errorBars() const { return m_sigma; }

    // Data points marked as excluded, by their index in data(); they are drawn hollow, in the
    // residual panel too. Indices outside the data are ignored.
    void setExcludedPoints(const QList<int> &indices);
    QList<int> excludedPoints() const; // ascending
    bool isExcluded(int index) const;

    // Residuals, one per data point (NaN: none), drawn in the residual panel at the point's x.
    // False, and nothing changes, when the count is not the data's.
    bool setResiduals(const QList<double> &residuals);
    void clearResiduals();
    QList<double> residuals() const { return m_residuals; }
    // The residual panel: under the plot, with the same x axis and a y range around zero that
    // fits the residuals in view. Hidden until shown; shown, it is drawn even without residuals.
    void setResidualPanelVisible(bool visible);
    bool isResidualPanelVisible() const { return m_residuals_visible; }
    void setResidualAxisTitle(const QString &title); // "residual" until set
    // Where the residual panel is in the widget; empty while hidden.
    QRect residualArea() const;
    // The residual panel's y range, for the current x range.
    AxisRange residualRange() const;

    // The confidence band of the fitted curve and the prediction band of new points: low and high
    // ends at the values of x (ascending), drawn as shaded areas in the curve's colour, broken
    // where a value is not finite. False, and nothing changes, when the arrays differ in length.
    bool setConfidenceBand(std::span<const double> x, std::span<const double> low, std::span<const double> high);
    bool setPredictionBand(std::span<const double> x, std::span<const double> low, std::span<const double> high);
    void clearBands();
    bool hasConfidenceBand() const { return !m_confidence.x.empty(); }
    bool hasPredictionBand() const { return !m_prediction.x.empty(); }

    // Linear or logarithmic axes. A logarithmic axis shows positive values only: points with a
    // value <= 0 on it are left out (and counted), the curve breaks there, bands and error bars
    // reaching zero or below run to the edge of the view. Changing a scale resets the view.
    void setXAxisScale(AxisScale scale);
    void setYAxisScale(AxisScale scale);
    AxisScale xAxisScale() const { return m_x_scale; }
    AxisScale yAxisScale() const { return m_y_scale; }
    // Data points with finite values that a logarithmic axis cannot show.
    int pointsLeftOut() const { return m_left_out; }

    // A text box on the plot, e.g. the fitted equation with its errors and r^2; lines separated by
    // '\n'. It starts in the top left corner; the user can drag it, and it keeps its place relative
    // to the plot area when the plot is resized or exported at another size.
    void setFitLabel(const QString &text);
    QString fitLabel() const { return m_label_text; }
    void setFitLabelVisible(bool visible);
    bool isFitLabelVisible() const { return m_label_visible; }
    void setFitLabelCorner(Qt::Corner corner);
    // Where the label is in the widget; empty when it is not shown.
    QRect fitLabelRect() const;

    void setDragMode(DragMode mode) { m_drag_mode = mode; }
    DragMode dragMode() const { return m_drag_mode; }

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
    // The legend text of any series; each entry shows only when its series is drawn.
    void setLegendName(Series series, const QString &name);

    void setPlotStyle(const PlotStyle &style); // sizes are clamped to the limits of PlotStyle
    PlotStyle plotStyle() const { return m_style; }
    void setPointColor(const QColor &color);
    void setCurveColor(const QColor &color);
    void setMarkerSize(double size);
    void setLineWidth(double width);

    // The visible data ranges (data values, also on a logarithmic axis).
    AxisRange xRange() const;
    AxisRange yRange() const;
    // Shows the given ranges; a range that is empty, reversed or not finite is refused, and so is
    // a range reaching zero or below on a logarithmic axis.
    bool setViewRange(AxisRange x, AxisRange y);
    // Fits the view to the data points and their error bars (the curve when there are no points)
    // with a small margin.
    void resetView();

    // The rectangle of the widget inside the axes, where data and curve are drawn.
    QRect plotArea() const;
    // Widget pixel positions to data values and back in the plot area, for the current view and
    // size.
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
    // Why the last export that gave false could not write its file: the system's reason ("No such
    // file or directory", "No space left on device"). Empty when it wrote the file, or when it
    // failed before writing (an unknown suffix, an image too large to draw).
    QString saveError() const { return m_save_error; }
    // The plot drawn on white at `size`; a null image for an empty or too large size.
    QImage toImage(QSize size) const;

    // Draws the whole plot into `target` of any paint device: the widget's paint event, the
    // exports and the benchmarks all come here. On raster devices markers are blitted from a
    // pre-rendered sprite, at most once per device pixel; on vector devices they are ellipses.
    void paintPlot(QPainter &painter, const QRect &target) const;

signals:
    void viewChanged();
    // The user clicked a point (in the plot or the residual panel) or drew an exclusion band:
    // these data indices should change between excluded and included. A band toggles the points
    // in it that are still included; when all of them are excluded already, it toggles them all.
    void exclusionToggled(const QList<int> &indices);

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
    struct Band {
        std::vector<double> x, low, high;
    };
    enum class Area { None, Plot, Residuals };
    enum class Drag { None, Zoom, Exclude, Pan, Label };

    Layout layoutFor(const QRect &target, const QFont &base, AxisRange x_view, AxisRange y_view) const;
    Layout currentLayout() const;
    AxisRange residualRangeFor(AxisRange x_view) const;
    QRectF fitLabelBox(const Layout &layout) const;
    // The part of the plot area the label and the legend may take.
    static QRectF labelRoom(const Layout &layout);
    void drawFrameAndTicks(QPainter &painter, const Layout &layout) const;
    void drawResiduals(QPainter &painter, const Layout &layout) const;
    void drawTitles(QPainter &painter, const Layout &layout) const;
    void drawBand(QPainter &painter, const Layout &layout, const Band &band, const QColor &color) const;
    void drawCurve(QPainter &painter, const Layout &layout) const;
    void drawErrorBars(QPainter &painter, const QRectF &area, const DataTransform &transform,
                       std::span<const QPointF> centres, std::span<const double> low,
                       std::span<const double> high) const;
    void drawMarkers(QPainter &painter, const QRectF &area, const DataTransform &transform,
                     std::span<const QPointF> points) const;
    void drawFitLabel(QPainter &painter, const Layout &layout) const;
    void drawLegend(QPainter &painter, const Layout &layout) const;
    const QImage &markerSprite(double device_pixel_ratio, bool hollow) const;

    // The data points in axis coordinates (the logarithms on a logarithmic axis).
    std::span<const QPointF> axisPoints() const;
    std::span<const QPointF> axisCurve() const;
    // The residual panel's points in its axis coordinates: (axis x, residual).
    std::vector<QPointF> residualPoints() const;
    bool hasLogAxis() const;
    QPointF toAxisPoint(QPointF value) const;
    void updateAxisPoints();
    void updateAxisCurve();
    AxisRange toAxisRange(AxisRange range, AxisScale scale) const;
    bool isUsableView(AxisRange x, AxisRange y) const;
    bool setBand(Band &band, std::span<const double> x, std::span<const double> low, std::span<const double> high);

    Area areaAt(QPoint pixel) const;
    QPointF mapToAxis(QPointF pixel) const;
    bool zoomAround(QPointF pixel, double factor, bool x_only);
    void panTo(QPointF pixel);
    // Shows ranges (axis coordinates) of the given spans placed so that `value` lies under
    // `pixel`; with x_only the y range stays as it is.
    bool showAnchored(QPointF pixel, QPointF value, AxisRange x, AxisRange y, bool x_only);
    bool showView(AxisRange x, AxisRange y); // axis coordinates; false for an unusable view
    void changeView(AxisRange x, AxisRange y);
    void moveFitLabel(QPoint pixel);
    void finishZoomBand(const QRect &band);
    // Where the points of the plot or the residual panel are in the widget (NaN: not shown).
    std::vector<QPointF> pixelPositions(Area area) const;
    QList<int> pointsIn(const QRectF &rect, Area area) const;
    std::optional<int> pointAt(QPointF pixel, Area area) const;
    void toggleByBand(const QRect &band);
    bool toggleByClick(QPoint pixel);
    QRect dragBand() const;
    bool writeAtomically(const QString &path, const QByteArray &bytes) const;
    bool saveRaster(const QString &path, const char *format) const;

    QList<QPointF> m_points;
    QList<QPointF> m_curve;
    QList<double> m_sigma; // empty, or one per point
    QList<double> m_residuals; // empty, or one per point
    std::vector<unsigned char> m_excluded; // empty, or one flag per point
    int m_excluded_count = 0;
    Band m_confidence;
    Band m_prediction;
    // The points and the curve in axis coordinates, kept while an axis is logarithmic.
    std::vector<QPointF> m_axis_points;
    std::vector<QPointF> m_axis_curve;
    int m_left_out = 0;

    QString m_title;
    QString m_x_title;
    QString m_y_title;
    QString m_residual_title;
    QString m_data_name;
    QString m_excluded_name;
    QString m_fit_name;
    QString m_confidence_name;
    QString m_prediction_name;
    QString m_label_text;
    bool m_title_visible = false;
    bool m_x_title_visible = true;
    bool m_y_title_visible = true;
    bool m_legend_visible = false;
    bool m_residuals_visible = false;
    bool m_label_visible = false;
    // Where the label is: 0 .. 1 across the room it has inside the plot area, per direction.
    QPointF m_label_place;
    AxisFormat m_x_format;
    AxisFormat m_y_format;
    AxisScale m_x_scale = AxisScale::Linear;
    AxisScale m_y_scale = AxisScale::Linear;
    PlotStyle m_style;
    // The view in axis coordinates.
    AxisRange m_x_view;
    AxisRange m_y_view;
    bool m_view_is_reset = true; // the view is the one resetView chose
    std::optional<QSize> m_fixed_size;

    DragMode m_drag_mode = DragMode::Zoom;
    Drag m_drag = Drag::None;
    Area m_drag_area = Area::None;
    QPoint m_drag_start;
    QPoint m_drag_now;
    AxisRange m_drag_x_view;
    AxisRange m_drag_y_view;
    QPointF m_drag_value; // the axis coordinates grabbed when a pan started
    QPointF m_label_grab; // where in the label box a label drag grabbed it
    QList<int> m_click_toggled; // what the last click toggled, for a double click to take back

    mutable QString m_save_error; // see saveError()
    mutable QImage m_sprite; // marker of the current style, keyed by m_sprite_key
    mutable QString m_sprite_key;
    mutable QImage m_hollow_sprite;
    mutable QString m_hollow_sprite_key;
};

} // namespace plotview
