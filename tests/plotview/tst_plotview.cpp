/*
 * Exercises the plot widget from outside: each test builds its own view or dialog, feeds it data,
 * styles, mouse or wheel events, and judges the result by ranges, signals, rendered pixels or
 * exported files. A slot whose name ends in _data fills a table, and Qt Test runs the slot of the
 * same name once per row, which QFETCH reads column by column. Pixel checks turn data into pixels
 * with the view's own mapping and look there in an image of the export size, so the image and the
 * mapping must come from the same view range, size and panel layout. The fixtures supply a
 * decorated five-point plot, with or without residuals, and no state passes from one test to the
 * next.
 */
#include "imagecheck.h"
#include <plotview/plotstyledialog.h>
#include <plotview/plotview.h>

#include <QApplication>
#include <QDoubleSpinBox>
#include <QFile>
#include <QFontInfo>
#include <QFontMetricsF>
#include <QImage>
#include <QPainter>
#include <QSet>
#include <QSignalSpy>
#include <QSvgRenderer>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <QXmlStreamReader>

#include <cmath>
#include <limits>

using plotview::AxisRange;
using plotview::PlotStyle;
using plotview::PlotView;

// Registers the types with Qt's meta-type system so that a QVariant can hold them; the test tables
// store their columns that way.
Q_DECLARE_METATYPE(plotview::AxisRange)
Q_DECLARE_METATYPE(Qt::MouseButton)
Q_DECLARE_METATYPE(Qt::KeyboardModifiers)

namespace {

// Marks a missing value: a break in a curve or band, a point that is not drawn, a sigma without a
// bar.
constexpr double not_a_number = std::numeric_limits<double>::quiet_NaN();
constexpr double infinity = std::numeric_limits<double>::infinity();

// Searches a square of side 2 * radius + 1 around the pixel, 9 pixels by default, for an exact
// match. The margin absorbs the rounding of a mapped position to whole pixels; positions off the
// image are skipped, so a point near the border is fine.
bool hasColourNear(const QImage &image, QPoint at, QColor colour, int radius = 1)
{
    for (int dy = -radius; dy <= radius; ++dy) {
        for (int dx = -radius; dx <= radius; ++dx) {
            const QPoint p = at + QPoint(dx, dy);
            if (image.rect().contains(p) && image.pixelColor(p) == colour)
                return true;
        }
    }
    return false;
}

// Counts exact matches only: antialiased edge pixels blend with the background and are left out,
// so the count of a drawn shape is a little below its area.
int countColour(const QImage &image, QColor colour)
{
    int count = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x)
            count += image.pixelColor(x, y) == colour;
    }
    return count;
}

// The tolerance grows with the span of b, the expected range, but never drops below the plain
// tolerance. For a span of 100 the ends may differ by 1e-7, for a span of 0.01 by 1e-9.
bool sameRange(AxisRange a, AxisRange b, double tolerance = 1e-9)
{
    const double scale = std::max(1.0, b.span());
    return std::abs(a.lower - b.lower) <= tolerance * scale && std::abs(a.upper - b.upper) <= tolerance * scale;
}

// Seventeen significant digits tell any two doubles apart, so a failure message shows even a
// difference in the last bit.
QString rangeText(AxisRange r)
{
    return QStringLiteral("[%1, %2]").arg(r.lower, 0, 'g', 17).arg(r.upper, 0, 'g', 17);
}

// Delivers a wheel turn with the cursor at the given widget position. Qt counts 120 for one notch
// of a common mouse wheel; in these tests a positive delta zooms in and a negative one zooms out.
void sendWheel(QWidget &widget, QPointF at, int delta)
{
    QWheelEvent event(at, widget.mapToGlobal(at), QPoint(), QPoint(0, delta), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    // Sent, not posted: the widget has handled the event when this returns, so callers can read
    // the new ranges at once.
    QApplication::sendEvent(&widget, &event);
}

// A plot of 400 x 300 with a few points and a straight fitted line, fully decorated.
struct Fixture {
    PlotView view;
    Fixture()
    {
        view.setFixedPlotSize(QSize(400, 300));
        // Point i stands at x = 2 * i. The tests for clicks, exclusion and residuals name points
        // by these indices 0 to 4, so a change of order or number here changes what they expect.
        view.setData({{0, 0.1}, {2, 0.3}, {4, 0.6}, {6, 1.1}, {8, 1.7}});
        view.setCurve({{0, 0}, {8, 1.8}});
        view.setTitle(QStringLiteral("Flow-PressureDrop"));
        view.setTitleVisible(true);
        view.setXAxisTitle(QStringLiteral("L/min"));
        view.setYAxisTitle(QStringLiteral("kPa"));
        view.setLegendVisible(true);
        // Opaque, distinct colours so that pixels can be recognised.
        PlotStyle style;
        // Fully saturated blue and red are matched exactly by the pixel helpers; a translucent
        // colour would mix with what lies under it.
        style.point_color = QColor(0, 0, 255);
        style.curve_color = QColor(255, 0, 0);
        view.setPlotStyle(style);
    }
};

// A colour of the curve's band over white: red, but light.
bool isBandColour(QColor c)
{
    // Red laid over white with opacity a keeps red at 255 and brings green and blue alike to 255 *
    // (1 - a). Green between 100 and 235 thus means an opacity of about 8% to 61%: white, grey
    // grid lines and the solid curve all fall outside.
    return c.red() > 240 && c.green() < 235 && c.green() > 100 && std::abs(c.green() - c.blue()) < 8;
}

void press(QWidget &widget, Qt::MouseButton button, Qt::KeyboardModifiers modifiers, QPoint at)
{
    QTest::mousePress(&widget, button, modifiers, at);
}

// A drag as a user makes it: press, a move with the button held, release.
void drag(QWidget &widget, QPoint from, QPoint to, Qt::MouseButton button = Qt::LeftButton,
          Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    QTest::mousePress(&widget, button, modifiers, from);
    // The first button argument names the button that caused the event, which a move does not
    // have; the second holds the buttons that are down, by which a widget can tell a drag from
    // hovering.
    QMouseEvent move(QEvent::MouseMove, QPointF(to), widget.mapToGlobal(QPointF(to)), Qt::NoButton, button, modifiers);
    QApplication::sendEvent(&widget, &move);
    QTest::mouseRelease(&widget, button, modifiers, to);
}

// Returns one inner list of point indices per emission, in order. No emission gives an empty outer
// list, which differs from one emission with an empty list.
QList<QList<int>> toggles(const QSignalSpy &spy)
{
    QList<QList<int>> all;
    for (const QList<QVariant> &arguments : spy)
        all.append(arguments.at(0).value<QList<int>>());
    return all;
}

// The fixture with residuals, one per point, and the residual panel shown.
struct ResidualFixture : Fixture {
    ResidualFixture()
    {
        // One value for each of the five points, as the view demands. The largest in size, 0.3,
        // belongs to point 3 at x = 6, and the residual range test depends on that.
        view.setResiduals({0.1, -0.2, 0.05, 0.3, -0.1});
        view.setResidualPanelVisible(true);
    }
    // The pixel of point i's residual.
    QPointF residualPixel(int i) const
    {
        // The x comes from the main plot's mapping, since both panels share that axis. The y is
        // worked out here from the range, whose upper end lies at the top: in a range of -1 to 1,
        // a residual of 0.5 lies a quarter of the height down.
        const QRect area = view.residualArea();
        const AxisRange r = view.residualRange();
        const double y = view.residuals().at(i);
        return {view.mapFromData(view.data().at(i)).x(), area.top() + area.height() * (r.upper - y) / r.span()};
    }
};

} // namespace

// Qt Test finds the private slots through the meta-object and runs them in the order of
// declaration. A slot without its own _data partner runs once.
class TestPlotView : public QObject {
    Q_OBJECT

private slots:
    void exportsPngSvgAndPdf();
    void saveImageChoosesFormatBySuffix_data();
    void saveImageChoosesFormatBySuffix();
    void vectorExportStaysInsideFrame_data();
    void vectorExportStaysInsideFrame();
    void failedExportLeavesNoFile();
    void toImageSizes();
    void drawsMarkersWhereTheDataIs_data();
    void drawsMarkersWhereTheDataIs();
    void drawsLongCurvesAndItsBreaks();
    void wheelZoomKeepsPointUnderCursor();
    void zoomStopsAtPrecisionLimit();
    void rubberBandZoom_data();
    void rubberBandZoom();
    void pan_data();
    void pan();
    void resetViewFitsFiniteData_data();
    void resetViewFitsFiniteData();
    void refusesUnusableRanges_data();
    void refusesUnusableRanges();
    void fixedAndAdaptiveSize();
    void styleSizesAreBounded();
    void styleDialogEditsStyle();
    void residualPanelSharesTheXAxis();
    void residualPanelZoomsAndPansXOnly_data();
    void residualPanelZoomsAndPansXOnly();
    void residualRangeFollowsTheResidualsInView();
    void perPointLayersNeedOneValuePerPoint();
    void bandsShadeBetweenTheirEnds();
    void bandsOnALogarithmicAxis();
    void errorBarsSpanSigma();
    void errorBarsWidenOnlyTheResetView();
    void logarithmicAxes();
    void viewHoldsExtremeData_data();
    void viewHoldsExtremeData();
    void logarithmicAxisRefusesNonPositiveRanges_data();
    void logarithmicAxisRefusesNonPositiveRanges();
    void xTickLabelsKeepApart_data();
    void xTickLabelsKeepApart();
    void tickLabelsTellTicksApart_data();
    void tickLabelsTellTicksApart();
    void yLabelsLeaveRoomForThePlot_data();
    void yLabelsLeaveRoomForThePlot();
    void svgTitleKeepsTheFileWellFormed_data();
    void svgTitleKeepsTheFileWellFormed();
    void fitLabelIsDrawnMovedAndExported();
    void clickTogglesThePointUnderIt_data();
    void clickTogglesThePointUnderIt();
    void exclusionBandTogglesThePointsInIt_data();
    void exclusionBandTogglesThePointsInIt();
    void doubleClickTakesItsFirstClickBack();
    void excludedPointsAreHollow();
    void newDataClearsThePerPointLayers();
};

void TestPlotView::exportsPngSvgAndPdf()
{
    Fixture f;
    QTemporaryDir dir;
    QVERIFY(dir.isValid());

    const QString png = dir.filePath("plot.png");
    QVERIFY(f.view.savePng(png));
    const QImage image(png);
    QCOMPARE(image.size(), QSize(400, 300));
    // A blank page, or one with a single ink colour, would stop at two colours; the two counts
    // after this look for the points and the curve themselves.
    QVERIFY(distinctColours(image) > 2);
    QVERIFY(countColour(image, QColor(0, 0, 255)) > 0);
    QVERIFY(countColour(image, QColor(255, 0, 0)) > 0);

    const QString svg = dir.filePath("plot.svg");
    QVERIFY(f.view.saveSvg(svg));
    QSvgRenderer renderer(svg);
    QVERIFY(renderer.isValid());
    // A view box of the plot's pixel size makes one SVG unit one pixel. The tests that render an
    // SVG into an image of the export size need this to find data at the mapped positions.
    QCOMPARE(renderer.viewBox(), QRect(0, 0, 400, 300));
    QImage rendered(400, 300, QImage::Format_ARGB32);
    // A new QImage has undefined contents, so it must be filled before anything is drawn on it or
    // counted in it.
    rendered.fill(Qt::transparent);
    QPainter painter(&rendered);
    renderer.render(&painter);
    painter.end();
    QVERIFY(distinctColours(rendered) > 2);

    const QString pdf = dir.filePath("plot.pdf");
    QVERIFY(f.view.savePdf(pdf));
    QFile file(pdf);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    QVERIFY(bytes.startsWith("%PDF-"));
    // The signature alone would also pass for a file that broke off after its header; the size
    // asks for some content.
    QVERIFY(bytes.size() > 1000);
}

void TestPlotView::saveImageChoosesFormatBySuffix_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("magic"); // empty: refused
    // The hex escape ends at the P, which is no hex digit, so the literal is one byte followed by
    // the letters PNG.
    QTest::newRow("png") << "plot.png" << QByteArray("\x89PNG");
    QTest::newRow("upper-case svg") << "plot.SVG" << QByteArray("<?xml");
    QTest::newRow("pdf") << "plot.pdf" << QByteArray("%PDF-");
    QTest::newRow("bmp") << "plot.bmp" << QByteArray("BM");
    QTest::newRow("unknown suffix") << "plot.docx" << QByteArray();
    QTest::newRow("no suffix") << "plot" << QByteArray();
}

void TestPlotView::saveImageChoosesFormatBySuffix()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, magic);
    Fixture f;
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(name);
    // The expected result follows from the table: a row with a signature must save, and a row
    // without one must be refused.
    QCOMPARE(f.view.saveImage(path), !magic.isEmpty());
    if (magic.isEmpty()) {
        QVERIFY(!QFile::exists(path));
        return;
    }
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QVERIFY(file.readAll().startsWith(magic));
}

void TestPlotView::vectorExportStaysInsideFrame_data()
{
    QTest::addColumn<bool>("layers");
    QTest::newRow("points and curve") << false;
    QTest::newRow("every layer") << true;
}

void TestPlotView::vectorExportStaysInsideFrame()
{
    // A thick line and big markers running far beyond the view, and error bars, bands, hollow
    // markers and residuals as well: nothing may spill over the frames even where the file format
    // has no clipping.
    QFETCH(bool, layers);
    PlotView view;
    view.setFixedPlotSize(QSize(400, 300));
    PlotStyle style;
    style.point_color = QColor(0, 0, 255);
    style.curve_color = QColor(255, 0, 0);
    style.line_width = 8;
    style.marker_size = 20;
    view.setPlotStyle(style);
    // The points sit on the four corners of the view set below, so most of each 20-pixel marker
    // would lie outside the frame if it were not cut off.
    view.setData({{0, 0}, {1, 1}, {0, 1}, {1, 0}});
    // The line runs ten units past the view on either side, through two corners, where its 8-pixel
    // width would spill over both edges.
    view.setCurve({{-10, -10}, {10, 10}});
    if (layers) {
        // With a sigma of 5 the bars reach from -5 to 6 while the view shows 0 to 1, so each of
        // them would cross the frame.
        QVERIFY(view.setErrorBars({5, 5, 5, 5}));
        view.setExcludedPoints({1, 2});
        QVERIFY(view.setResiduals({3, -3, 0, 1}));
        view.setResidualPanelVisible(true);
        // Over this x range the band covers 40 units of y, far more than the view; unclipped, it
        // would tint the whole page.
        const std::vector<double> x{-10, 10}, low{-20, -20}, high{20, 20};
        QVERIFY(view.setConfidenceBand(x, low, high));
    }
    QVERIFY(view.setViewRange({0, 1}, {0, 1}));

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString svg = dir.filePath("plot.svg");
    QVERIFY(view.saveSvg(svg));
    QSvgRenderer renderer(svg);
    QImage image(400, 300, QImage::Format_ARGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    renderer.render(&painter);
    painter.end();

    // One pixel of slack on each side allows for antialiasing along the frame.
    const QRect inside = view.plotArea().adjusted(-1, -1, 1, 1);
    // Without the panel this area is empty, but growing an empty rectangle can give it pixels, so
    // the check below asks for layers before it uses it.
    const QRect residuals = view.residualArea().adjusted(-1, -1, 1, 1);
    int coloured_inside = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            // Thresholds instead of exact colours, because a spilled edge is antialiased. Solid
            // red, solid blue and the light band count as data; grey and black decorations do not.
            const bool series = (c.red() > 200 && c.green() < 120 && c.blue() < 120)
                || (c.blue() > 200 && c.red() < 120 && c.green() < 120) || isBandColour(c);
            if (!series)
                continue;
            QVERIFY2(inside.contains(x, y) || (layers && residuals.contains(x, y)),
                     qPrintable(QStringLiteral("series pixel at %1,%2").arg(x).arg(y)));
            ++coloured_inside;
        }
    }
    // Without this an export with no data at all would pass, as it has no pixel outside the frame.
    QVERIFY(coloured_inside > 0);
}

void TestPlotView::failedExportLeavesNoFile()
{
    Fixture f;
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // None of the parent directories exist, and saving is expected to fail instead of creating
    // them.
    const QString missing_dir = dir.filePath("no/such/dir/plot");
    QVERIFY(!f.view.savePng(missing_dir + ".png"));
    QVERIFY(!f.view.saveSvg(missing_dir + ".svg"));
    QVERIFY(!f.view.savePdf(missing_dir + ".pdf"));
    QVERIFY(!QFile::exists(missing_dir + ".png"));
}

void TestPlotView::toImageSizes()
{
    Fixture f;
    const QImage image = f.view.toImage(QSize(640, 200));
    QCOMPARE(image.size(), QSize(640, 200));
    QVERIFY(distinctColours(image) > 2);
    // Sizes that make no image, one side zero or one pixel over the limit, give a null image,
    // which a caller must check for.
    QVERIFY(f.view.toImage(QSize(0, 100)).isNull());
    QVERIFY(f.view.toImage(QSize(PlotView::max_export_side + 1, 10)).isNull());
}

void TestPlotView::drawsMarkersWhereTheDataIs_data()
{
    QTest::addColumn<int>("ratio"); // device pixels per pixel, as on a high-density screen
    QTest::newRow("1x") << 1;
    QTest::newRow("2x") << 2;
}

void TestPlotView::drawsMarkersWhereTheDataIs()
{
    QFETCH(int, ratio);
    PlotView view;
    view.setFixedPlotSize(QSize(300, 200));
    PlotStyle style;
    style.point_color = QColor(0, 0, 255);
    view.setPlotStyle(style);
    view.setData({{1, 1}, {5, 5}});
    QVERIFY(view.setViewRange({0, 2}, {0, 2})); // (5, 5) is outside

    // Paints the view as it is at the moment of the call, so the second call below shows the
    // widened range. The image has ratio times as many device pixels each way, while the painter
    // goes on working in logical pixels.
    const auto render = [&] {
        QImage image(view.exportSize() * ratio, QImage::Format_ARGB32_Premultiplied);
        image.setDevicePixelRatio(ratio);
        image.fill(Qt::white);
        QPainter painter(&image);
        view.paintPlot(painter, QRect(QPoint(0, 0), view.exportSize()));
        return image;
    };
    const QImage image = render();
    const QPoint centre = view.mapFromData(QPointF(1, 1)).toPoint();
    QVERIFY(view.plotArea().contains(centre));
    // The mapping gives logical pixels but pixels are read in device pixels, so both the position
    // and the search radius are multiplied by the ratio.
    QVERIFY(hasColourNear(image, centre * ratio, style.point_color, ratio));
    // One marker only: the point outside the view is not drawn at the border either.
    const int one_marker = countColour(image, style.point_color);
    QVERIFY(one_marker > 0);
    QVERIFY(view.setViewRange({0, 6}, {0, 6}));
    // Both points are now in view. The allowance covers antialiased edges that fall differently on
    // the pixel grid: if one marker had 50 pure pixels at 2x, the two would need at least 2 * 50 -
    // 4 = 96.
    QVERIFY(countColour(render(), style.point_color) >= 2 * one_marker - 2 * ratio);
}

void TestPlotView::drawsLongCurvesAndItsBreaks()
{
    PlotView view;
    view.setFixedPlotSize(QSize(400, 300));
    PlotStyle style;
    style.curve_color = QColor(255, 0, 0);
    style.line_width = 3;
    view.setPlotStyle(style);
    // y = x sampled 200 000 times, with no value between 0.4 and 0.6.
    QList<QPointF> curve;
    // On a plot less than 400 pixels wide this is more than 500 samples per pixel column, so it
    // also covers any thinning of dense curves while painting.
    for (int i = 0; i <= 200000; ++i) {
        const double x = i / 200000.0;
        // A NaN y has to break the line. If it were merely skipped, a straight stroke would join
        // 0.4 to 0.6 and run through the point probed at the end.
        curve.append({x, x > 0.4 && x < 0.6 ? not_a_number : x});
    }
    view.setCurve(curve);
    QVERIFY(view.setViewRange({0, 1}, {0, 1}));
    const QImage image = view.toImage(view.exportSize());
    for (double x : {0.1, 0.3, 0.7, 0.9})
        QVERIFY2(hasColourNear(image, view.mapFromData({x, x}).toPoint(), style.curve_color),
                 qPrintable(QString::number(x)));
    // The wider radius of 3 makes sure that no part of the 3-pixel line comes near the middle of
    // the gap.
    QVERIFY(!hasColourNear(image, view.mapFromData({0.5, 0.5}).toPoint(), style.curve_color, 3));
}

void TestPlotView::wheelZoomKeepsPointUnderCursor()
{
    Fixture f;
    const AxisRange x0 = f.view.xRange(), y0 = f.view.yRange();
    const QRect area = f.view.plotArea();
    // Off centre in both directions on purpose: a zoom about the middle of the plot would move the
    // point under this cursor and fail.
    const QPointF cursor(area.left() + area.width() * 0.25, area.top() + area.height() * 0.7);
    const QPointF under = f.view.mapToData(cursor);

    sendWheel(f.view, cursor, 120);
    QVERIFY(f.view.xRange().span() < x0.span());
    QVERIFY(f.view.yRange().span() < y0.span());
    const QPointF still = f.view.mapToData(cursor);
    QVERIFY(std::abs(still.x() - under.x()) < 1e-9 * x0.span());
    QVERIFY(std::abs(still.y() - under.y()) < 1e-9 * y0.span());

    // One notch out must undo one notch in, so the two zoom factors have to be each other's
    // inverse.
    sendWheel(f.view, cursor, -120);
    QVERIFY2(sameRange(f.view.xRange(), x0), qPrintable(rangeText(f.view.xRange())));

    // Three notches in one event take the view well away from the start; the reset must then bring
    // back exactly the ranges fitted to the data.
    sendWheel(f.view, cursor, 360);
    f.view.resetView();
    QCOMPARE(f.view.xRange(), x0);
    QCOMPARE(f.view.yRange(), y0);
}

void TestPlotView::zoomStopsAtPrecisionLimit()
{
    Fixture f;
    const QPointF cursor = f.view.plotArea().center();
    // Far more notches than doubles can follow. The view must stop while its span is still
    // positive, since a span of zero would leave the mapping to divide by zero.
    for (int i = 0; i < 400; ++i)
        sendWheel(f.view, cursor, 120);
    const AxisRange x = f.view.xRange();
    QVERIFY(x.span() > 0);
    QVERIFY(!f.view.toImage(QSize(200, 150)).isNull());
    // Ten notches out per event: far enough to reach the largest span a view may have.
    for (int i = 0; i < 500; ++i)
        sendWheel(f.view, cursor, -1200);
    // Zooming out has to stop before the span overflows to infinity, and the next check shows that
    // it did get close to the end of the doubles' range.
    QVERIFY(std::isfinite(f.view.xRange().span()));
    QVERIFY(f.view.xRange().span() > 1e290);
}

void TestPlotView::rubberBandZoom_data()
{
    QTest::addColumn<QPointF>("from"); // fractions of the plot area
    QTest::addColumn<QPointF>("to");
    QTest::addColumn<bool>("zooms");
    QTest::newRow("drag down right") << QPointF(0.2, 0.3) << QPointF(0.6, 0.8) << true;
    QTest::newRow("drag up left") << QPointF(0.6, 0.8) << QPointF(0.2, 0.3) << true;
    // Half a percent of a plot under 400 pixels wide is two pixels at most, too little to count as
    // a drag.
    QTest::newRow("a click is no band") << QPointF(0.5, 0.5) << QPointF(0.505, 0.505) << false;
    // Wide enough, but 0.2% of the height is at most one pixel. Both sides of a band must be long
    // enough, or the view would collapse to a sliver.
    QTest::newRow("flat band") << QPointF(0.2, 0.5) << QPointF(0.8, 0.502) << false;
}

void TestPlotView::rubberBandZoom()
{
    QFETCH(QPointF, from);
    QFETCH(QPointF, to);
    QFETCH(bool, zooms);

    Fixture f;
    const AxisRange x0 = f.view.xRange(), y0 = f.view.yRange();
    const QRect area = f.view.plotArea();
    const auto at = [&](QPointF fraction) {
        return QPoint(area.left() + int(area.width() * fraction.x()), area.top() + int(area.height() * fraction.y()));
    };
    const QPoint start = at(from), end = at(to);
    // The corners are converted before the drag, because the zoom changes the mapping.
    const QPointF corner_a = f.view.mapToData(start), corner_b = f.view.mapToData(end);

    QTest::mousePress(&f.view, Qt::LeftButton, Qt::NoModifier, start);
    QTest::mouseMove(&f.view, end);
    QTest::mouseRelease(&f.view, Qt::LeftButton, Qt::NoModifier, end);

    if (!zooms) {
        QCOMPARE(f.view.xRange(), x0);
        QCOMPARE(f.view.yRange(), y0);
        return;
    }
    // The band becomes the view, to within a pixel.
    const double pixel_x = x0.span() / area.width(), pixel_y = y0.span() / area.height();
    // The smaller of the two corners becomes the lower end whichever way the mouse went. In y the
    // order is swapped even for a drag down and right, as data grow upwards and pixels downwards.
    QVERIFY(std::abs(f.view.xRange().lower - std::min(corner_a.x(), corner_b.x())) <= 1.5 * pixel_x);
    QVERIFY(std::abs(f.view.xRange().upper - std::max(corner_a.x(), corner_b.x())) <= 1.5 * pixel_x);
    QVERIFY(std::abs(f.view.yRange().lower - std::min(corner_a.y(), corner_b.y())) <= 1.5 * pixel_y);
    QVERIFY(std::abs(f.view.yRange().upper - std::max(corner_a.y(), corner_b.y())) <= 1.5 * pixel_y);

    // A double click gives up the zoom and returns to the ranges fitted to the data.
    QTest::mouseDClick(&f.view, Qt::LeftButton, Qt::NoModifier, at(QPointF(0.5, 0.5)));
    QCOMPARE(f.view.xRange(), x0);
    QCOMPARE(f.view.yRange(), y0);
}

void TestPlotView::pan_data()
{
    QTest::addColumn<Qt::MouseButton>("button");
    QTest::addColumn<Qt::KeyboardModifiers>("modifiers");
    QTest::newRow("right button") << Qt::RightButton << Qt::KeyboardModifiers();
    QTest::newRow("middle button") << Qt::MiddleButton << Qt::KeyboardModifiers();
    QTest::newRow("left with Ctrl") << Qt::LeftButton << Qt::KeyboardModifiers(Qt::ControlModifier);
}

void TestPlotView::pan()
{
    QFETCH(Qt::MouseButton, button);
    QFETCH(Qt::KeyboardModifiers, modifiers);

    Fixture f;
    const AxisRange x0 = f.view.xRange(), y0 = f.view.yRange();
    const QPoint start = f.view.plotArea().center();
    // Unequal offsets of opposite sign, so that a swapped axis or a wrong direction would show.
    const QPoint end = start + QPoint(40, -30);
    // Taken before the press, while the mapping is still the old one; the same data point is
    // mapped again after the drag.
    const QPointF grabbed = f.view.mapToData(start);

    QTest::mousePress(&f.view, button, modifiers, start);
    // QTest::mouseMove carries no buttons; a real drag does.
    QMouseEvent move(QEvent::MouseMove, QPointF(end), f.view.mapToGlobal(QPointF(end)), Qt::NoButton, button,
                     modifiers);
    QApplication::sendEvent(&f.view, &move);
    QTest::mouseRelease(&f.view, button, modifiers, end);

    // The data point that was grabbed is now under the cursor; the spans did not change.
    const QPointF moved = f.view.mapFromData(grabbed);
    QVERIFY2(std::abs(moved.x() - end.x()) < 1e-6 && std::abs(moved.y() - end.y()) < 1e-6,
             qPrintable(QStringLiteral("%1 %2").arg(moved.x()).arg(moved.y())));
    QVERIFY(std::abs(f.view.xRange().span() - x0.span()) < 1e-9 * x0.span());
    QVERIFY(std::abs(f.view.yRange().span() - y0.span()) < 1e-9 * y0.span());
}

void TestPlotView::resetViewFitsFiniteData_data()
{
    QTest::addColumn<QList<QPointF>>("points");
    QTest::addColumn<QList<QPointF>>("curve");
    QTest::addColumn<AxisRange>("x");
    QTest::addColumn<AxisRange>("y");

    // The margin is 5% of the span on each side: x spans 10 and gains 0.5, y spans 20 and gains 1,
    // which gives 9 to 31.
    QTest::newRow("data with a 5% margin")
        << QList<QPointF>{{0, 10}, {10, 30}} << QList<QPointF>{} << AxisRange{-0.5, 10.5} << AxisRange{9, 31};
    // One bad coordinate drops the whole point: the 1e9 beside the NaN must not stretch the y
    // axis, nor may the infinite y.
    QTest::newRow("non-finite points ignored") << QList<QPointF>{{0, 10}, {not_a_number, 1e9}, {10, 30}, {5, infinity}}
                                               << QList<QPointF>{} << AxisRange{-0.5, 10.5} << AxisRange{9, 31};
    QTest::newRow("the curve does not widen the view")
        << QList<QPointF>{{0, 10}, {10, 30}} << QList<QPointF>{{-100, -1e6}, {100, 1e6}} << AxisRange{-0.5, 10.5}
        << AxisRange{9, 31};
    // Without points the curve decides, with the same margin: 5% of 20 is 1 and 5% of 2 is 0.1.
    QTest::newRow("only a curve") << QList<QPointF>{} << QList<QPointF>{{0, 0}, {20, 2}} << AxisRange{-1, 21}
                                  << AxisRange{-0.1, 2.1};
    // A single point has no span to take a margin from, so the view is opened around it: half a
    // unit either side of 5, one unit either side of 0.
    QTest::newRow("one point") << QList<QPointF>{{5, 0}} << QList<QPointF>{} << AxisRange{4.5, 5.5} << AxisRange{-1, 1};
    QTest::newRow("nothing") << QList<QPointF>{} << QList<QPointF>{} << AxisRange{0, 1} << AxisRange{0, 1};
    // Both ends are finite but their difference, 3.4e308, overflows to infinity. The x axis falls
    // back to 0 to 1 while the y axis is still fitted.
    QTest::newRow("x span too large for doubles")
        << QList<QPointF>{{-1.7e308, 0}, {1.7e308, 1}} << QList<QPointF>{} << AxisRange{0, 1} << AxisRange{-0.05, 1.05};
    // The x values lie 1e-7 apart, too close for a usable view at 1e6. The range is widened to
    // 1e-5 on each side of their midpoint, 1e6 + 5e-8.
    QTest::newRow("values closer than doubles can show")
        << QList<QPointF>{{1e6, 0}, {1e6 + 1e-7, 1}} << QList<QPointF>{}
        << AxisRange{1e6 + 5e-8 - 1e-5, 1e6 + 5e-8 + 1e-5} << AxisRange{-0.05, 1.05};
}

void TestPlotView::resetViewFitsFiniteData()
{
    QFETCH(QList<QPointF>, points);
    QFETCH(QList<QPointF>, curve);
    QFETCH(AxisRange, x);
    QFETCH(AxisRange, y);

    PlotView view;
    // The curve goes in first, so the view may already fit it when the points arrive and take
    // over.
    view.setCurve(curve);
    view.setData(points);
    QVERIFY2(sameRange(view.xRange(), x), qPrintable(rangeText(view.xRange())));
    QVERIFY2(sameRange(view.yRange(), y), qPrintable(rangeText(view.yRange())));
    QVERIFY(!view.toImage(QSize(200, 150)).isNull());
}

void TestPlotView::refusesUnusableRanges_data()
{
    QTest::addColumn<AxisRange>("range");
    QTest::newRow("reversed") << AxisRange{2, 1};
    QTest::newRow("empty") << AxisRange{1, 1};
    QTest::newRow("NaN") << AxisRange{not_a_number, 1};
    QTest::newRow("infinite") << AxisRange{0, infinity};
    // Finite and in order, but a span of 1e-7 at 1e6 is too small to place ticks and pixels
    // reliably, so it is refused like the others.
    QTest::newRow("below double precision") << AxisRange{1e6, 1e6 + 1e-7};
}

void TestPlotView::refusesUnusableRanges()
{
    QFETCH(AxisRange, range);
    PlotView view;
    QVERIFY(view.setViewRange({-1, 1}, {-2, 2}));
    // The bad range is tried on each axis in turn next to a good one. A refusal must leave both
    // axes alone and not apply the good half.
    QVERIFY(!view.setViewRange(range, {0, 1}));
    QVERIFY(!view.setViewRange({0, 1}, range));
    // The extra parentheses keep the preprocessor from taking the comma inside the braces as a
    // separator between macro arguments.
    QCOMPARE(view.xRange(), (AxisRange{-1, 1}));
    QCOMPARE(view.yRange(), (AxisRange{-2, 2}));
}

void TestPlotView::fixedAndAdaptiveSize()
{
    QWidget window;
    auto *layout = new QVBoxLayout(&window);
    // The window is its parent and deletes it, so the view needs no delete here.
    auto *view = new PlotView(&window);
    layout->addWidget(view);
    window.resize(900, 700);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));

    view->setFixedPlotSize(QSize(500, 350));
    // The layout answers a changed size hint through posted events; until these are handled the
    // widget still has its old size.
    QApplication::processEvents();
    QCOMPARE(view->size(), QSize(500, 350));
    QCOMPARE(view->exportSize(), QSize(500, 350));
    QCOMPARE(view->fixedPlotSize(), std::optional<QSize>(QSize(500, 350)));

    view->setAdaptiveSize();
    QApplication::processEvents();
    QVERIFY(!view->fixedPlotSize());
    // The layout gives the view the whole 900 x 700 window less its margins, whose width depends
    // on the platform style; hence bounds instead of exact numbers.
    QVERIFY2(view->width() > 800 && view->height() > 600,
             qPrintable(QStringLiteral("%1x%2").arg(view->width()).arg(view->height())));
    QCOMPARE(view->exportSize(), view->size());

    view->setFixedPlotSize(QSize(100000, 100000));
    // An oversized request is cut to the limit on each side, not refused.
    QCOMPARE(view->fixedPlotSize(), std::optional<QSize>(QSize(PlotView::max_export_side, PlotView::max_export_side)));
}

void TestPlotView::styleSizesAreBounded()
{
    PlotView view;
    view.setMarkerSize(1000);
    QCOMPARE(view.plotStyle().marker_size, PlotStyle::max_marker_size);
    // A NaN cannot be cut to a limit, so it brings back the default size; the maximum set just
    // before is not kept.
    view.setMarkerSize(not_a_number);
    QCOMPARE(view.plotStyle().marker_size, PlotStyle().marker_size);
    view.setLineWidth(0);
    QCOMPARE(view.plotStyle().line_width, PlotStyle::min_line_width);
    QVERIFY(!view.toImage(QSize(100, 100)).isNull());
}

void TestPlotView::styleDialogEditsStyle()
{
    PlotStyle style;
    style.point_color = QColor(10, 20, 30);
    style.marker_size = 9;
    plotview::PlotStyleDialog dialog(style);
    QCOMPARE(dialog.plotStyle(), style);

    // The spin box itself enforces the range and turns 200 into its maximum. The dialog is never
    // shown; its values can be edited and read without that.
    dialog.markerSizeBox()->setValue(200); // beyond the limit
    dialog.lineWidthBox()->setValue(4.5);
    dialog.setCurveColor(QColor(1, 2, 3));
    dialog.setPointColor(QColor()); // invalid: ignored
    const PlotStyle edited = dialog.plotStyle();
    QCOMPARE(edited.marker_size, PlotStyle::max_marker_size);
    QCOMPARE(edited.line_width, 4.5);
    QCOMPARE(edited.curve_color, QColor(1, 2, 3));
    QCOMPARE(edited.point_color, style.point_color);
}

void TestPlotView::residualPanelSharesTheXAxis()
{
    ResidualFixture f;
    const QRect plot = f.view.plotArea(), residuals = f.view.residualArea();
    QVERIFY(!residuals.isEmpty());
    QVERIFY(residuals.top() > plot.bottom());
    QCOMPARE(residuals.left(), plot.left());
    QCOMPARE(residuals.right(), plot.right());
    // The panel stays the smaller part, so showing residuals never takes most of the height from
    // the data.
    QVERIFY(residuals.height() < plot.height());

    // The residuals are drawn under their points, and the picture (and its exports) has them.
    const QImage image = f.view.toImage(f.view.exportSize());
    // Each residual must appear under its own point, at the shared x and at the y worked out from
    // the panel's range.
    for (int i = 0; i < 5; ++i)
        QVERIFY2(hasColourNear(image, f.residualPixel(i).toPoint(), QColor(0, 0, 255)), qPrintable(QString::number(i)));
    f.view.setResidualPanelVisible(false);
    QVERIFY(f.view.residualArea().isEmpty());
    // Hiding the panel hands its height back to the main plot, so positions mapped before the
    // switch no longer hold.
    QVERIFY(f.view.plotArea().height() > plot.height());
    QVERIFY(f.view.toImage(f.view.exportSize()) != image);
}

void TestPlotView::residualPanelZoomsAndPansXOnly_data()
{
    QTest::addColumn<QString>("gesture");
    QTest::newRow("wheel") << "wheel";
    QTest::newRow("rubber band") << "band";
    QTest::newRow("pan") << "pan";
}

void TestPlotView::residualPanelZoomsAndPansXOnly()
{
    QFETCH(QString, gesture);
    ResidualFixture f;
    const AxisRange x0 = f.view.xRange(), y0 = f.view.yRange();
    const QRect area = f.view.residualArea();
    const QPoint centre = area.center();
    // The position lies below the main plot, yet its x converts as usual because both panels have
    // the same horizontal mapping. Only the x is used.
    const double grabbed_x = f.view.mapToData(centre).x();
    if (gesture == "wheel") {
        sendWheel(f.view, centre, 240);
        QVERIFY(f.view.xRange().span() < x0.span());
        QVERIFY(std::abs(f.view.mapToData(centre).x() - grabbed_x) < 1e-9 * x0.span());
    } else if (gesture == "band") {
        // The band is 100 pixels wide, which becomes the full width. In a panel more than 200
        // pixels wide that leaves less than half of the former x span.
        drag(f.view, QPoint(area.left() + 20, area.top() + 5), QPoint(area.left() + 120, area.bottom() - 5));
        QVERIFY(f.view.xRange().span() < x0.span() / 2);
    } else {
        // The drag also goes 20 pixels down, which must have no effect; the y range is compared
        // exactly below.
        drag(f.view, centre, centre + QPoint(50, 20), Qt::RightButton);
        QVERIFY(std::abs(f.view.mapToData(centre + QPoint(50, 20)).x() - grabbed_x) < 1e-9 * x0.span());
    }
    QVERIFY(f.view.xRange() != x0);
    QCOMPARE(f.view.yRange(), y0);
    // The two panels still share the x axis.
    QCOMPARE(f.view.residualArea().left(), f.view.plotArea().left());
    QCOMPARE(f.view.residualArea().right(), f.view.plotArea().right());
}

void TestPlotView::residualRangeFollowsTheResidualsInView()
{
    ResidualFixture f;
    // Symmetric around zero and wide enough for the largest residual, 0.3 at x = 6.
    AxisRange r = f.view.residualRange();
    QCOMPARE(r.lower, -r.upper);
    QVERIFY(r.upper >= 0.3 && r.upper < 0.4);
    // In a view without that point it narrows to the residuals left; error bars count with it.
    QVERIFY(f.view.setViewRange({-1, 3}, f.view.yRange()));
    r = f.view.residualRange();
    QVERIFY(r.upper >= 0.2 && r.upper < 0.25);
    // The bars add to the residuals in size: 0.2 plus a sigma of 0.5 makes at least 0.7.
    QVERIFY(f.view.setErrorBars({0.5, 0.5, 0.5, 0.5, 0.5}));
    QVERIFY(f.view.residualRange().upper >= 0.7);
    // Nothing in view, or no residuals: around zero all the same.
    QVERIFY(f.view.setViewRange({100, 101}, f.view.yRange()));
    // With nothing to fit, the range still has a span, so drawing the panel never divides by zero.
    QCOMPARE(f.view.residualRange(), (AxisRange{-1, 1}));
    f.view.clearResiduals();
    f.view.resetView();
    QCOMPARE(f.view.residualRange(), (AxisRange{-1, 1}));
    QVERIFY(!f.view.toImage(QSize(300, 200)).isNull());
}

void TestPlotView::perPointLayersNeedOneValuePerPoint()
{
    Fixture f;
    // The plot has five points. A list that is too short or too long is refused as a whole, and
    // the getters below show that nothing of it was kept.
    QVERIFY(!f.view.setResiduals({1, 2, 3}));
    QVERIFY(!f.view.setErrorBars({1, 2, 3, 4, 5, 6}));
    QVERIFY(f.view.residuals().isEmpty());
    QVERIFY(f.view.errorBars().isEmpty());
    // A band needs x, low and high of equal length. The short list is tried once as the low end
    // and once as the high end.
    const std::vector<double> x{0, 1, 2}, two{0, 1};
    QVERIFY(!f.view.setConfidenceBand(x, two, x));
    QVERIFY(!f.view.setPredictionBand(x, x, two));
    QVERIFY(!f.view.hasConfidenceBand() && !f.view.hasPredictionBand());
    // Unlike the value lists, indices are filtered: -1, 5 and 99 name none of the points 0 to 4
    // and are dropped, and 2 stays.
    f.view.setExcludedPoints({-1, 2, 5, 99});
    QCOMPARE(f.view.excludedPoints(), QList<int>{2});
}

void TestPlotView::bandsShadeBetweenTheirEnds()
{
    PlotView view;
    view.setFixedPlotSize(QSize(400, 300));
    PlotStyle style;
    style.curve_color = QColor(255, 0, 0);
    view.setPlotStyle(style);
    QVERIFY(view.setViewRange({0, 10}, {0, 10}));
    // A confidence band 4 .. 6 inside a prediction band 2 .. 8, with no value at x = 5.
    std::vector<double> x, low, high, wide_low, wide_high;
    for (int i = 0; i <= 100; ++i) {
        x.push_back(i / 10.0);
        // The samples from x = 4.6 to 5.4 lose their low end only. One missing end is enough to
        // interrupt the band there.
        const bool gap = i > 45 && i < 55;
        low.push_back(gap ? not_a_number : 4.0);
        high.push_back(6.0);
        wide_low.push_back(2.0);
        wide_high.push_back(8.0);
    }
    QVERIFY(view.setConfidenceBand(x, low, high));
    QVERIFY(view.setPredictionBand(x, wide_low, wide_high));

    // Run on the bitmap and on the rendered SVG, so both must agree with the same mapping. A
    // failing QVERIFY inside a lambda returns from the lambda only; the failure is recorded all
    // the same.
    const auto check = [&](const QImage &image) {
        const auto at = [&](double vx, double vy) { return image.pixelColor(view.mapFromData({vx, vy}).toPoint()); };
        // Away from the grid lines, which show through.
        QVERIFY(isBandColour(at(2.3, 5.1)));
        QVERIFY(isBandColour(at(2.3, 7.1)));
        // Where the bands overlap, two translucent layers let less white through, so green drops
        // by more than 20 compared with the prediction band alone.
        QVERIFY2(at(2.3, 5.1).green() < at(2.3, 7.1).green() - 20, "the confidence band is not darker");
        QVERIFY(!isBandColour(at(2.3, 9.1)));
        QVERIFY(!isBandColour(at(2.3, 1.1)));
        QCOMPARE(at(5.03, 5.1), at(2.3, 7.1)); // the gap in the confidence band shows the prediction band
    };
    check(view.toImage(view.exportSize()));

    // The bands are in the vector export too.
    QTemporaryDir dir;
    // Read back at the view's own size on white, the file gives pixels that can be probed like
    // those of the image.
    QVERIFY(view.saveSvg(dir.filePath("bands.svg")));
    QSvgRenderer renderer(dir.filePath("bands.svg"));
    QImage rendered(view.exportSize(), QImage::Format_ARGB32);
    rendered.fill(Qt::white);
    QPainter painter(&rendered);
    renderer.render(&painter);
    painter.end();
    check(rendered);

    // Clears both bands at once; the point probed next lay inside both of them.
    view.clearBands();
    QVERIFY(!isBandColour(view.toImage(view.exportSize()).pixelColor(view.mapFromData({2, 5}).toPoint())));
}

void TestPlotView::bandsOnALogarithmicAxis()
{
    // A band reaching zero runs out of the bottom of a logarithmic axis instead of vanishing.
    PlotView view;
    view.setFixedPlotSize(QSize(400, 300));
    PlotStyle style;
    style.curve_color = QColor(255, 0, 0);
    view.setPlotStyle(style);
    view.setYAxisScale(plotview::AxisScale::Logarithmic);
    QVERIFY(view.setViewRange({0, 10}, {1, 1000}));
    // The low end is 0 and then -5, neither of which has a logarithm. It must be treated as lying
    // below the view instead of making the band invalid.
    const std::vector<double> x{0, 10}, low{0, -5}, high{100, 100};
    QVERIFY(view.setConfidenceBand(x, low, high));
    const QImage image = view.toImage(view.exportSize());
    const QRect area = view.plotArea();
    // Two pixels above the lower edge, clear of the frame line, the band must still be there.
    QVERIFY(isBandColour(image.pixelColor(area.center().x(), area.bottom() - 2)));
    QVERIFY(isBandColour(image.pixelColor(view.mapFromData({5, 50}).toPoint())));
    QVERIFY(!isBandColour(image.pixelColor(view.mapFromData({5, 500}).toPoint())));
}

void TestPlotView::errorBarsSpanSigma()
{
    PlotView view;
    view.setFixedPlotSize(QSize(400, 300));
    PlotStyle style;
    style.point_color = QColor(0, 0, 255);
    // Small markers keep out of the way of the probes, so that blue found at y = 3.2 or 6.8 can
    // come only from the bar.
    style.marker_size = 4;
    view.setPlotStyle(style);
    view.setData({{2, 5}, {5, 5}, {8, 5}});
    // The call succeeds although two values are unusable: the number of values matters, and a NaN
    // or negative sigma merely leaves its point without a bar. A sigma of 2 at y = 5 gives a bar
    // from 3 to 7.
    QVERIFY(view.setErrorBars({2, not_a_number, -1}));
    QVERIFY(view.setViewRange({0, 10}, {0, 10}));
    const QColor blue(0, 0, 255);
    // The mapping is read at each call, so the image passed in must have been rendered after the
    // last change of scale or range.
    const auto has = [&](const QImage &image, double x, double y) {
        return hasColourNear(image, view.mapFromData({x, y}).toPoint(), blue);
    };
    QImage image = view.toImage(view.exportSize());
    QVERIFY(has(image, 2, 3.2) && has(image, 2, 6.8)); // along the bar
    QVERIFY(has(image, 2, 3) && has(image, 2, 7)); // its ends
    QVERIFY(!has(image, 2, 2.5) && !has(image, 2, 7.5));
    QVERIFY(!has(image, 5, 6.5) && !has(image, 8, 6.5)); // no bar for NaN or a negative sigma

    // On a logarithmic axis a bar reaching below zero runs to the bottom of the view.
    view.setYAxisScale(plotview::AxisScale::Logarithmic);
    // The bar runs from 5 - 6 = -1, which has no logarithm, up to 5 + 6 = 11.
    QVERIFY(view.setErrorBars({6, 0, 0}));
    QVERIFY(view.setViewRange({0, 10}, {0.1, 100}));
    image = view.toImage(view.exportSize());
    QVERIFY(has(image, 2, 11));
    QVERIFY(has(image, 2, 0.2));
    QVERIFY(hasColourNear(image, QPoint(view.mapFromData({2, 1}).toPoint().x(), view.plotArea().bottom() - 1), blue));
}

void TestPlotView::errorBarsWidenOnlyTheResetView()
{
    PlotView view;
    view.setData({{0, 0}, {10, 10}});
    QVERIFY(view.setErrorBars({5, 5}));
    // The bars reach from 0 - 5 to 10 + 5, and the view fits them although they were set after the
    // data.
    QVERIFY(view.yRange().lower <= -5 && view.yRange().upper >= 15);
    // A view the user chose stays.
    QVERIFY(view.setViewRange({2, 3}, {2, 3}));
    QVERIFY(view.setErrorBars({1, 1}));
    QCOMPARE(view.yRange(), (AxisRange{2, 3}));
    view.resetView();
    // With the new sigma of 1 the lowest bar ends at -1. A lower end at or below -5 would mean
    // that the old bars were still being fitted.
    QVERIFY(view.yRange().lower <= -1 && view.yRange().lower > -5);
}

void TestPlotView::logarithmicAxes()
{
    PlotView view;
    view.setFixedPlotSize(QSize(400, 300));
    // Four points lie on whole decades of both axes. The other four cannot all be drawn on
    // logarithmic axes: x of 0 and -3, y of -1, and a NaN.
    view.setData({{0.1, 1}, {1, 10}, {10, 100}, {100, 1000}, {0, 5}, {-3, 5}, {5, -1}, {not_a_number, 2}});
    QCOMPARE(view.pointsLeftOut(), 0);
    view.setXAxisScale(plotview::AxisScale::Logarithmic);
    QCOMPARE(view.pointsLeftOut(), 2); // x = 0 and x = -3; NaN is never drawn and not counted
    view.setYAxisScale(plotview::AxisScale::Logarithmic);
    // The point (5, -1) joins the two that x already leaves out. A point is counted once,
    // whichever axis rejects it.
    QCOMPARE(view.pointsLeftOut(), 3);

    // The view fits the positive values; decades lie evenly spaced.
    QVERIFY(view.xRange().lower > 0.05 && view.xRange().lower < 0.1);
    QVERIFY(view.xRange().upper > 100 && view.xRange().upper < 200);
    const double decade = view.mapFromData({1, 1}).x() - view.mapFromData({0.1, 1}).x();
    QVERIFY(decade > 10);
    QVERIFY(std::abs(view.mapFromData({100, 1}).x() - view.mapFromData({10, 1}).x() - decade) < 1e-6);
    // Pixel y grows downwards, so the smaller value is the minuend here; the decade from 1 to 10
    // must be as tall as the one from 10 to 100.
    QVERIFY(std::abs(view.mapFromData({1, 1}).y() - view.mapFromData({1, 10}).y()
                     - (view.mapFromData({1, 10}).y() - view.mapFromData({1, 100}).y()))
            < 1e-6);
    const QPointF round_trip = view.mapToData(view.mapFromData({3, 30}));
    QVERIFY(std::abs(round_trip.x() - 3) < 1e-9 && std::abs(round_trip.y() - 30) < 1e-9);

    // Zooming is multiplicative: the value under the cursor stays, and the ends stay positive.
    const QPoint cursor = view.mapFromData({10, 100}).toPoint();
    const QPointF under = view.mapToData(cursor);
    // Ten notches out in all. Zooming that added equal amounts at both ends would soon push the
    // lower end below zero.
    for (int i = 0; i < 5; ++i)
        sendWheel(view, cursor, -240);
    QVERIFY(view.xRange().lower > 0 && view.xRange().upper > 1e3);
    // Compared as a ratio, since on a logarithmic axis an error in pixels corresponds to a
    // relative error in the value.
    QVERIFY(std::abs(view.mapToData(cursor).x() / under.x() - 1) < 1e-9);

    // Back to linear: the view fits all the finite data again.
    view.setXAxisScale(plotview::AxisScale::Linear);
    view.setYAxisScale(plotview::AxisScale::Linear);
    QCOMPARE(view.pointsLeftOut(), 0);
    // The zero and negative values count again, so the ranges must reach below -3 and -1.
    QVERIFY(view.xRange().lower < -3 && view.yRange().lower < -1);
    QVERIFY(!view.toImage(QSize(300, 200)).isNull());
}

void TestPlotView::viewHoldsExtremeData_data()
{
    QTest::addColumn<QList<QPointF>>("data");
    QTest::addColumn<bool>("logarithmic"); // both axes

    // The span of 2e300 is still a finite double, but products formed from it while scaling can
    // overflow.
    QTest::newRow("y from -1e300 to 1e300") << QList<QPointF>{{0, 1e300}, {1, -1e300}} << false;
    QTest::newRow("x and y from -1e305 to 1e305") << QList<QPointF>{{-1e305, 1e305}, {1e305, -1e305}} << false;
    QTest::newRow("logarithmic, 1e-300 to 1e300") << QList<QPointF>{{1e-300, 1e300}, {1e300, 1e-300}} << true;
    // The ends lie 615 decades apart and close to the limits of normal doubles. A 5% margin would
    // be about 30 decades and pass both, so the view must be cut to what a double can hold.
    QTest::newRow("logarithmic, 1e-307 to 1e308") << QList<QPointF>{{1e-307, 1}, {1e308, 2}} << true;
}

// Data at the ends of the doubles' range still gets a view that shows every point (and paints).
void TestPlotView::viewHoldsExtremeData()
{
    QFETCH(QList<QPointF>, data);
    QFETCH(bool, logarithmic);
    PlotView view;
    view.setFixedPlotSize(QSize(400, 300));
    if (logarithmic) {
        // The scales are set before the data, so the first fit already works in logarithms.
        view.setXAxisScale(plotview::AxisScale::Logarithmic);
        view.setYAxisScale(plotview::AxisScale::Logarithmic);
    }
    view.setData(data);
    for (const QPointF &p : data) {
        QVERIFY2(view.xRange().lower <= p.x() && p.x() <= view.xRange().upper, qPrintable(rangeText(view.xRange())));
        QVERIFY2(view.yRange().lower <= p.y() && p.y() <= view.yRange().upper, qPrintable(rangeText(view.yRange())));
    }
    QVERIFY(!view.toImage(QSize(300, 200)).isNull());
}

void TestPlotView::logarithmicAxisRefusesNonPositiveRanges_data()
{
    QTest::addColumn<AxisRange>("range");
    QTest::newRow("zero") << AxisRange{0, 10};
    QTest::newRow("negative") << AxisRange{-1, 10};
    // 1e-320 is positive but lies below the smallest normal double, about 2.2e-308, where
    // precision falls away.
    QTest::newRow("beyond the doubles") << AxisRange{1e-320, 10};
    QTest::newRow("below precision") << AxisRange{1, 1 + 1e-14};
}

void TestPlotView::logarithmicAxisRefusesNonPositiveRanges()
{
    QFETCH(AxisRange, range);
    PlotView view;
    view.setXAxisScale(plotview::AxisScale::Logarithmic);
    QVERIFY(view.setViewRange({1, 100}, {0, 1}));
    QVERIFY(!view.setViewRange(range, {0, 1}));
    // Compared with a tolerance, as the ends may have passed through a logarithm and back.
    QVERIFY(sameRange(view.xRange(), {1, 100}));
}

void TestPlotView::xTickLabelsKeepApart_data()
{
    QTest::addColumn<AxisRange>("data"); // two points at these x
    QTest::addColumn<bool>("logarithmic");
    QTest::addColumn<int>("decimals");
    QTest::addColumn<bool>("scientific");
    QTest::addColumn<QString>("widest"); // the widest label the axis can have

    // Half a day is not enough to pass this label, but a full day plus the 5% margin is: 1.7e9 +
    // 86400 + 4320 = 1700090720, so a tick can stand at 1700090000.
    QTest::newRow("seconds since 1970") << AxisRange{1.7e9, 1.7e9 + 86400} << false << 1 << false << "1700090000.0";
    QTest::newRow("fixed-point 1e20") << AxisRange{1e20, 2e20} << false << 0 << false << "200000000000000000000";
    QTest::newRow("scientific, 16 decimals") << AxisRange{-1, 1} << false << 16 << true << "-1.0000000000000000e+00";
    QTest::newRow("logarithmic, 16 decimals") << AxisRange{1e-5, 1e5} << true << 16 << true << "1.0000000000000000e+05";
    // Fixed-point labels of three hundred digits turn scientific with their decimals.
    QTest::newRow("fixed-point 1e300") << AxisRange{1e300, 2e300} << false << 1 << false << "2.0e+300";
}

// Labels wider than the usual tick spacing get fewer ticks (down to one): in the row of x labels
// every run of text (runs apart by five blank pixel columns or more) is one label, not several run
// together.
void TestPlotView::xTickLabelsKeepApart()
{
    QFETCH(AxisRange, data);
    QFETCH(bool, logarithmic);
    QFETCH(int, decimals);
    QFETCH(bool, scientific);
    QFETCH(QString, widest);

    PlotView view;
    view.setFixedPlotSize(QSize(400, 300));
    view.setData({{data.lower, 1}, {data.upper, 2}});
    // The title would stand near the tick labels and could be taken for one of them in the rows
    // scanned below.
    view.setXAxisTitleVisible(false);
    if (logarithmic)
        view.setXAxisScale(plotview::AxisScale::Logarithmic);
    view.setXAxisFormat({decimals, scientific});
    const QImage image = view.toImage(view.exportSize());
    QFont font = view.font();
    // The widest label is measured in the size the ticks are expected to use, that of the widget's
    // font but at least 8 pixels.
    font.setPixelSize(std::max(8, QFontInfo(view.font()).pixelSize()));
    const QFontMetricsF metrics(font);
    const double widest_label = metrics.horizontalAdvance(widest);

    // The label row: under the tick marks, one line of the tick font high.
    const QRect plot = view.plotArea();
    const int top = plot.bottom() + 8, bottom = top + int(metrics.height());
    QList<int> runs; // widths of the runs of text
    int run_start = -1, blank = 0;
    // Goes one column past the image on purpose. That column counts as blank and closes a run that
    // reaches the right edge.
    for (int x = 0; x <= image.width(); ++x) {
        bool ink = false;
        for (int y = top; x < image.width() && y <= bottom && !ink; ++y)
            ink = qGray(image.pixel(x, y)) < 160;
        if (ink) {
            if (run_start < 0)
                run_start = x;
            blank = 0;
        } else if (run_start >= 0 && (++blank >= 5 || x == image.width())) {
            // The last ink column is x - blank. Ink in columns 10 to 19 is closed at x = 24 with
            // blank = 5, giving 24 - 5 + 1 - 10 = 10 pixels.
            runs.append(x - blank + 1 - run_start);
            run_start = -1;
        }
    }
    QVERIFY(!runs.isEmpty());
    // Two labels run together would be wider than the widest single one. The two extra pixels
    // allow for antialiasing and fractional glyph positions.
    for (const int width : runs)
        QVERIFY2(width <= widest_label + 2,
                 qPrintable(QStringLiteral("a run of %1 px, the widest label %2 px").arg(width).arg(widest_label)));
}

void TestPlotView::tickLabelsTellTicksApart_data()
{
    QTest::addColumn<QList<QPointF>>("data");
    QTest::addColumn<int>("decimals"); // of both axes
    QTest::addColumn<bool>("scientific");

    // With three decimals every y tick would read 0.000.
    QTest::newRow("y 1e-5 to 5e-5, three decimals") << QList<QPointF>{{0, 1e-5}, {1, 5e-5}} << 3 << false;
    QTest::newRow("y 1000.0001 to 1000.0005, three decimals")
        << QList<QPointF>{{0, 1000.0001}, {1, 1000.0005}} << 3 << false;
    QTest::newRow("x 0.01 to 0.05, one decimal") << QList<QPointF>{{0.01, 1}, {0.05, 2}} << 1 << false;
    // In scientific notation with one decimal all y ticks would read 1.0e+03, as they differ only
    // from the seventh decimal on.
    QTest::newRow("y 1000.0001 to 1000.0005, scientific, one decimal")
        << QList<QPointF>{{0, 1000.0001}, {1, 1000.0005}} << 1 << true;
}

// Decimals too few for the ticks' step give way to as many as it needs: no two tick labels of the
// exported plot read the same.
void TestPlotView::tickLabelsTellTicksApart()
{
    QFETCH(QList<QPointF>, data);
    QFETCH(int, decimals);
    QFETCH(bool, scientific);
    PlotView view;
    view.setFixedPlotSize(QSize(400, 300));
    // With both axis titles hidden, the text elements left in the file are expected to be the tick
    // labels.
    view.setXAxisTitleVisible(false);
    view.setYAxisTitleVisible(false);
    view.setXAxisFormat({decimals, scientific});
    view.setYAxisFormat({decimals, scientific});
    view.setData(data);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QVERIFY(view.saveSvg(dir.filePath("plot.svg")));
    QFile file(dir.filePath("plot.svg"));
    QVERIFY(file.open(QIODevice::ReadOnly));
    QXmlStreamReader xml(&file);
    QStringList labels;
    while (!xml.atEnd()) {
        // Qt reports an error if such an element has child elements, so the check after the loop
        // also covers labels that are not plain text.
        if (xml.readNext() == QXmlStreamReader::StartElement && xml.name() == QLatin1String("text"))
            labels << xml.readElementText().trimmed();
    }
    QVERIFY(!xml.hasError());
    // Makes sure there is something to compare; an export without labels would otherwise have no
    // duplicates.
    QVERIFY(labels.size() >= 6);
    // The set holds the labels of both axes together, so a row of the table also needs x and y
    // labels that differ from each other.
    QCOMPARE(QSet<QString>(labels.begin(), labels.end()).size(), labels.size());
}

void TestPlotView::yLabelsLeaveRoomForThePlot_data()
{
    QTest::addColumn<AxisRange>("data"); // y of two points
    QTest::addColumn<bool>("residuals");
    QTest::newRow("±1e300") << AxisRange{-1e300, 1e300} << false;
    QTest::newRow("1e200 to 3e200, residuals of 1e199") << AxisRange{1e200, 3e200} << true;
}

// Fixed-point y labels too wide for the plot (three decimals at 1e300) turn scientific instead of
// squeezing the plot to nothing.
void TestPlotView::yLabelsLeaveRoomForThePlot()
{
    QFETCH(AxisRange, data);
    QFETCH(bool, residuals);
    PlotView view;
    view.setFixedPlotSize(QSize(400, 300));
    view.setYAxisFormat({3, false});
    view.setData({{0, data.lower}, {1, data.upper}});
    if (residuals) {
        view.setResidualPanelVisible(true);
        QVERIFY(view.setResiduals({data.lower / 10, -data.lower / 10}));
    }
    // A fixed-point label for 1e300 has 301 digits before the point and could fill the 400 pixels
    // several times over; more than half the width must remain for the plot.
    QVERIFY2(view.plotArea().width() > 200, qPrintable(QString::number(view.plotArea().width())));
    QVERIFY(!view.toImage(view.exportSize()).isNull());
}

void TestPlotView::svgTitleKeepsTheFileWellFormed_data()
{
    QTest::addColumn<QString>("title");
    QTest::newRow("comparison") << QStringLiteral("p < 0.05 & r > 0.9");
    // The title already contains an entity. Its ampersand must be escaped once more, or it would
    // read back as a bare &.
    QTest::newRow("markup") << QStringLiteral("<b>bold</b> &amp; ]]>");
    QTest::newRow("quotes and Chinese") << QStringLiteral("\"流量\" 'Δp'");
}

// The SVG file is XML whatever the plot's title holds, and its title element reads back as the
// title.
void TestPlotView::svgTitleKeepsTheFileWellFormed()
{
    QFETCH(QString, title);
    Fixture f;
    f.view.setTitle(title);
    f.view.setTitleVisible(true);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QVERIFY(f.view.saveSvg(dir.filePath("plot.svg")));
    QFile file(dir.filePath("plot.svg"));
    QVERIFY(file.open(QIODevice::ReadOnly));
    QXmlStreamReader xml(&file);
    QString read_title;
    while (!xml.atEnd()) {
        // Takes the first title element only, but reads on to the end, so a mistake anywhere in
        // the file still shows up as an error.
        if (xml.readNext() == QXmlStreamReader::StartElement && xml.name() == QLatin1String("title")
            && read_title.isEmpty())
            read_title = xml.readElementText();
    }
    QVERIFY2(!xml.hasError(), qPrintable(xml.errorString()));
    QCOMPARE(read_title, title);
}

void TestPlotView::fitLabelIsDrawnMovedAndExported()
{
    Fixture f;
    f.view.setLegendVisible(false);
    QVERIFY(f.view.fitLabelRect().isEmpty());
    f.view.setFitLabel(QStringLiteral("y = 0.2 ± 0.01·x\nr² = 0.99"));
    QVERIFY(f.view.fitLabelRect().isEmpty()); // not shown yet
    const QImage before = f.view.toImage(f.view.exportSize());
    f.view.setFitLabelVisible(true);
    const QRect label = f.view.fitLabelRect();
    const QRect area = f.view.plotArea();
    QVERIFY(area.contains(label));
    QVERIFY(label.left() - area.left() < 12 && label.top() - area.top() < 12); // top left
    QVERIFY(label.height() > 2 * QFontMetrics(f.view.font()).height() - 4); // two lines
    QVERIFY(f.view.toImage(f.view.exportSize()) != before);

    // Dragged, it follows the mouse and stays inside the plot however far it is dragged.
    const QPoint grab = label.center();
    drag(f.view, grab, grab + QPoint(60, 40));
    // The label moves by the exact drag vector, so it keeps its offset from the cursor and does
    // not jump to it.
    QCOMPARE(f.view.fitLabelRect().topLeft(), label.topLeft() + QPoint(60, 40));
    QCOMPARE(f.view.xRange(), (Fixture().view.xRange())); // a label drag is no zoom
    // The target lies far outside the widget. The label must stop at the edges of the plot instead
    // of leaving it or ignoring the drag.
    drag(f.view, f.view.fitLabelRect().center(), QPoint(2000, 2000));
    QVERIFY(area.contains(f.view.fitLabelRect()));
    QVERIFY(area.bottomRight().x() - f.view.fitLabelRect().right() < 12);

    // It keeps its corner in an export of another size, and the vector files carry the text.
    const QImage large = f.view.toImage(QSize(800, 600));
    QVERIFY(distinctColours(large) > 2);
    QTemporaryDir dir;
    QVERIFY(f.view.saveSvg(dir.filePath("label.svg")));
    QFile svg(dir.filePath("label.svg"));
    QVERIFY(svg.open(QIODevice::ReadOnly));
    // Found as one piece, the text was written as characters and not as outlines, and the second
    // line was not split up.
    QVERIFY(QString::fromUtf8(svg.readAll()).contains(QStringLiteral("r² = 0.99")));

    // Choosing a corner replaces the position left by the drags above.
    f.view.setFitLabelCorner(Qt::BottomLeftCorner);
    QVERIFY(f.view.plotArea().bottom() - f.view.fitLabelRect().bottom() < 12);
    QVERIFY(f.view.fitLabelRect().left() - f.view.plotArea().left() < 12);
}

void TestPlotView::clickTogglesThePointUnderIt_data()
{
    QTest::addColumn<bool>("residualPanel");
    QTest::addColumn<QPoint>("offset"); // from point 2
    QTest::addColumn<QList<int>>("toggled");
    QTest::newRow("on the point") << false << QPoint(0, 0) << QList<int>{2};
    // Five pixels from the centre, since 3 and 4 are the legs of a right triangle with hypotenuse
    // 5; such a near miss still counts as a hit.
    QTest::newRow("at its edge") << false << QPoint(4, 3) << QList<int>{2};
    QTest::newRow("beside it") << false << QPoint(20, 0) << QList<int>{};
    QTest::newRow("its residual") << true << QPoint(1, -1) << QList<int>{2};
}

void TestPlotView::clickTogglesThePointUnderIt()
{
    QFETCH(bool, residualPanel);
    QFETCH(QPoint, offset);
    QFETCH(QList<int>, toggled);
    ResidualFixture f;
    // Must come before the pixel is worked out, because showing or hiding the panel changes the
    // height of the plot.
    f.view.setResidualPanelVisible(residualPanel);
    QSignalSpy spy(&f.view, &PlotView::exclusionToggled);
    const QPoint point = (residualPanel ? f.residualPixel(2) : f.view.mapFromData(f.view.data().at(2))).toPoint();
    const AxisRange x0 = f.view.xRange();
    QTest::mouseClick(&f.view, Qt::LeftButton, Qt::NoModifier, point + offset);
    // Exactly one signal with the one index, or no signal at all; a signal with an empty list
    // would fail.
    QCOMPARE(toggles(spy), toggled.isEmpty() ? QList<QList<int>>{} : QList<QList<int>>{toggled});
    QCOMPARE(f.view.xRange(), x0);
    QVERIFY(f.view.excludedPoints().isEmpty()); // the host decides
}

void TestPlotView::exclusionBandTogglesThePointsInIt_data()
{
    QTest::addColumn<bool>("shift");
    QTest::addColumn<bool>("excludeMode");
    QTest::addColumn<QList<int>>("excluded");
    QTest::addColumn<QList<int>>("toggled");
    QTest::newRow("Shift-drag") << true << false << QList<int>{} << QList<int>{1, 2, 3};
    QTest::newRow("exclusion mode") << false << true << QList<int>{} << QList<int>{1, 2, 3};
    // The band covers points 1, 2 and 3. As 1 and 3 are still included, only these are reported; 2
    // is excluded already, and 4 lies outside the band.
    QTest::newRow("the included ones first") << true << false << QList<int>{2, 4} << QList<int>{1, 3};
    QTest::newRow("all excluded: all back") << true << false << QList<int>{1, 2, 3} << QList<int>{1, 2, 3};
    QTest::newRow("zoom mode zooms") << false << false << QList<int>{} << QList<int>{};
}

void TestPlotView::exclusionBandTogglesThePointsInIt()
{
    QFETCH(bool, shift);
    QFETCH(bool, excludeMode);
    QFETCH(QList<int>, excluded);
    QFETCH(QList<int>, toggled);
    Fixture f;
    f.view.setExcludedPoints(excluded);
    f.view.setDragMode(excludeMode ? plotview::DragMode::Exclude : plotview::DragMode::Zoom);
    QSignalSpy spy(&f.view, &PlotView::exclusionToggled);
    const AxisRange x0 = f.view.xRange();
    // Around the points at x = 2, 4 and 6, and not those at 0 and 8.
    const QRect area = f.view.plotArea();
    // The band runs from x = 1 to x = 7 and over almost the full height, so the y values of the
    // points do not matter.
    const QPoint from(f.view.mapFromData({1, 0}).toPoint().x(), area.top() + 2);
    const QPoint to(f.view.mapFromData({7, 0}).toPoint().x(), area.bottom() - 2);
    drag(f.view, from, to, Qt::LeftButton, shift ? Qt::ShiftModifier : Qt::NoModifier);
    // An empty expectation stands for zoom mode: the same drag must then narrow the view and send
    // no signal.
    if (toggled.isEmpty()) {
        QCOMPARE(spy.count(), 0);
        QVERIFY(f.view.xRange().span() < x0.span());
        return;
    }
    // All the points in the band come in a single signal, so a receiver can treat them as one
    // change, and the view is not zoomed.
    QCOMPARE(toggles(spy), QList<QList<int>>{toggled});
    QCOMPARE(f.view.xRange(), x0);
}

void TestPlotView::doubleClickTakesItsFirstClickBack()
{
    Fixture f;
    QSignalSpy spy(&f.view, &PlotView::exclusionToggled);
    // Moves the view off the fitted range first, so that the reset by the double click can be
    // seen. Point 2, at (4, 0.6), stays visible.
    QVERIFY(f.view.setViewRange({1, 5}, {0, 1}));
    const QPoint point = f.view.mapFromData(f.view.data().at(2)).toPoint();
    // What a window system sends for a double click.
    QTest::mouseClick(&f.view, Qt::LeftButton, Qt::NoModifier, point);
    QTest::mouseDClick(&f.view, Qt::LeftButton, Qt::NoModifier, point);
    QTest::mouseRelease(&f.view, Qt::LeftButton, Qt::NoModifier, point);
    // The first click reports the point and the double click reports it again. A receiver that
    // flips the point on each signal ends where it began.
    QCOMPARE(toggles(spy), (QList<QList<int>>{{2}, {2}}));
    QCOMPARE(f.view.xRange(), (Fixture().view.xRange()));
}

void TestPlotView::excludedPointsAreHollow()
{
    PlotView view;
    view.setFixedPlotSize(QSize(300, 200));
    PlotStyle style;
    style.point_color = QColor(0, 0, 255);
    // A radius of about 7 pixels leaves room for a blank centre and puts the outline close to the
    // probe 6 pixels from the centre.
    style.marker_size = 14;
    view.setPlotStyle(style);
    view.setData({{1, 1}, {2, 2}});
    view.setResiduals({0.5, -0.5});
    view.setResidualPanelVisible(true);
    QVERIFY(view.setViewRange({0, 3}, {0, 3}));
    view.setExcludedPoints({1});
    QCOMPARE(view.excludedPoints(), QList<int>{1});
    // An index beyond the data is simply not excluded; asking for it is allowed.
    QVERIFY(view.isExcluded(1) && !view.isExcluded(0) && !view.isExcluded(7));

    const QColor blue(0, 0, 255);
    for (const QString &kind : {QStringLiteral("png"), QStringLiteral("svg")}) {
        // For the SVG pass this image serves only for its size: it is wiped to white and the file
        // is drawn into it.
        QImage image = view.toImage(view.exportSize());
        if (kind == "svg") {
            QTemporaryDir dir;
            QVERIFY(view.saveSvg(dir.filePath("hollow.svg")));
            QSvgRenderer renderer(dir.filePath("hollow.svg"));
            image.fill(Qt::white);
            QPainter painter(&image);
            renderer.render(&painter);
        }
        const QPoint filled = view.mapFromData({1, 1}).toPoint(), hollow = view.mapFromData({2, 2}).toPoint();
        // In the residual panel too: -0.5 lies a quarter of the panel above its bottom.
        const QRect residuals = view.residualArea();
        // The range is symmetric, so zero lies at half the height and -0.5 lies 0.5 / span of the
        // height below it; a span of 1.25 would put it 0.9 of the way down.
        const QPoint residual(hollow.x(),
                              residuals.top()
                                  + int(std::lround(residuals.height() * (0.5 + 0.5 / view.residualRange().span()))));
        for (const QPoint centre : {hollow, residual}) {
            // Exactly white, so neither the point colour nor a grid line may show inside the ring.
            QCOMPARE(image.pixelColor(centre), QColor(Qt::white));
            QVERIFY2(hasColourNear(image, centre + QPoint(6, 0), blue), qPrintable(kind)); // the ring
        }
        QCOMPARE(image.pixelColor(filled), blue);
    }
}

void TestPlotView::newDataClearsThePerPointLayers()
{
    ResidualFixture f;
    QVERIFY(f.view.setErrorBars({1, 1, 1, 1, 1}));
    f.view.setExcludedPoints({1});
    // Five values per layer cannot belong to two points, and the old indices would name other
    // points, so new data must drop them all.
    f.view.setData({{0, 0}, {1, 1}});
    QVERIFY(f.view.residuals().isEmpty());
    QVERIFY(f.view.errorBars().isEmpty());
    QVERIFY(f.view.excludedPoints().isEmpty());
    QVERIFY(f.view.isResidualPanelVisible()); // a setting, not data
}

// Generates a main function that creates the application object the widgets need and runs the
// slots. The moc output is included below because the class with Q_OBJECT is defined in a source
// file and not in a header.
QTEST_MAIN(TestPlotView)
#include "tst_plotview.moc"
