#include "imagecheck.h"
#include <plotview/plotstyledialog.h>
#include <plotview/plotview.h>

#include <QApplication>
#include <QDoubleSpinBox>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QSet>
#include <QSvgRenderer>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <cmath>
#include <limits>

using plotview::AxisRange;
using plotview::PlotStyle;
using plotview::PlotView;

Q_DECLARE_METATYPE(plotview::AxisRange)
Q_DECLARE_METATYPE(Qt::MouseButton)
Q_DECLARE_METATYPE(Qt::KeyboardModifiers)

namespace {

constexpr double not_a_number = std::numeric_limits<double>::quiet_NaN();
constexpr double infinity = std::numeric_limits<double>::infinity();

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

int countColour(const QImage &image, QColor colour)
{
    int count = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x)
            count += image.pixelColor(x, y) == colour;
    }
    return count;
}

bool sameRange(AxisRange a, AxisRange b, double tolerance = 1e-9)
{
    const double scale = std::max(1.0, b.span());
    return std::abs(a.lower - b.lower) <= tolerance * scale && std::abs(a.upper - b.upper) <= tolerance * scale;
}

QString rangeText(AxisRange r)
{
    return QStringLiteral("[%1, %2]").arg(r.lower, 0, 'g', 17).arg(r.upper, 0, 'g', 17);
}

void sendWheel(QWidget &widget, QPointF at, int delta)
{
    QWheelEvent event(at, widget.mapToGlobal(at), QPoint(), QPoint(0, delta), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QApplication::sendEvent(&widget, &event);
}

// A plot of 400 x 300 with a few points and a straight fitted line, fully decorated.
struct Fixture {
    PlotView view;
    Fixture()
    {
        view.setFixedPlotSize(QSize(400, 300));
        view.setData({{0, 0.1}, {2, 0.3}, {4, 0.6}, {6, 1.1}, {8, 1.7}});
        view.setCurve({{0, 0}, {8, 1.8}});
        view.setTitle(QStringLiteral("Flow-PressureDrop"));
        view.setTitleVisible(true);
        view.setXAxisTitle(QStringLiteral("L/min"));
        view.setYAxisTitle(QStringLiteral("kPa"));
        view.setLegendVisible(true);
        // Opaque, distinct colours so that pixels can be recognised.
        PlotStyle style;
        style.point_color = QColor(0, 0, 255);
        style.curve_color = QColor(255, 0, 0);
        view.setPlotStyle(style);
    }
};

} // namespace

class TestPlotView : public QObject {
    Q_OBJECT

private slots:
    void exportsPngSvgAndPdf();
    void saveImageChoosesFormatBySuffix_data();
    void saveImageChoosesFormatBySuffix();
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
    QVERIFY(distinctColours(image) > 2);
    QVERIFY(countColour(image, QColor(0, 0, 255)) > 0);
    QVERIFY(countColour(image, QColor(255, 0, 0)) > 0);

    const QString svg = dir.filePath("plot.svg");
    QVERIFY(f.view.saveSvg(svg));
    QSvgRenderer renderer(svg);
    QVERIFY(renderer.isValid());
    QCOMPARE(renderer.viewBox(), QRect(0, 0, 400, 300));
    QImage rendered(400, 300, QImage::Format_ARGB32);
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
    QVERIFY(bytes.size() > 1000);
}

void TestPlotView::saveImageChoosesFormatBySuffix_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("magic"); // empty: refused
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
    QCOMPARE(f.view.saveImage(path), !magic.isEmpty());
    if (magic.isEmpty()) {
        QVERIFY(!QFile::exists(path));
        return;
    }
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QVERIFY(file.readAll().startsWith(magic));
}

void TestPlotView::vectorExportStaysInsideFrame()
{
    // A thick line and big markers running far beyond the view: nothing may spill over the frame
    // even where the file format has no clipping.
    PlotView view;
    view.setFixedPlotSize(QSize(400, 300));
    PlotStyle style;
    style.point_color = QColor(0, 0, 255);
    style.curve_color = QColor(255, 0, 0);
    style.line_width = 8;
    style.marker_size = 20;
    view.setPlotStyle(style);
    view.setData({{0, 0}, {1, 1}, {0, 1}, {1, 0}});
    view.setCurve({{-10, -10}, {10, 10}});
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

    const QRect inside = view.plotArea().adjusted(-1, -1, 1, 1);
    int coloured_inside = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            const bool series = (c.red() > 200 && c.green() < 120 && c.blue() < 120)
                || (c.blue() > 200 && c.red() < 120 && c.green() < 120);
            if (!series)
                continue;
            QVERIFY2(inside.contains(x, y), qPrintable(QStringLiteral("series pixel at %1,%2").arg(x).arg(y)));
            ++coloured_inside;
        }
    }
    QVERIFY(coloured_inside > 0);
}

void TestPlotView::failedExportLeavesNoFile()
{
    Fixture f;
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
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
    QVERIFY(hasColourNear(image, centre * ratio, style.point_color, ratio));
    // One marker only: the point outside the view is not drawn at the border either.
    const int one_marker = countColour(image, style.point_color);
    QVERIFY(one_marker > 0);
    QVERIFY(view.setViewRange({0, 6}, {0, 6}));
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
    for (int i = 0; i <= 200000; ++i) {
        const double x = i / 200000.0;
        curve.append({x, x > 0.4 && x < 0.6 ? not_a_number : x});
    }
    view.setCurve(curve);
    QVERIFY(view.setViewRange({0, 1}, {0, 1}));
    const QImage image = view.toImage(view.exportSize());
    for (double x : {0.1, 0.3, 0.7, 0.9})
        QVERIFY2(hasColourNear(image, view.mapFromData({x, x}).toPoint(), style.curve_color),
                 qPrintable(QString::number(x)));
    QVERIFY(!hasColourNear(image, view.mapFromData({0.5, 0.5}).toPoint(), style.curve_color, 3));
}

void TestPlotView::wheelZoomKeepsPointUnderCursor()
{
    Fixture f;
    const AxisRange x0 = f.view.xRange(), y0 = f.view.yRange();
    const QRect area = f.view.plotArea();
    const QPointF cursor(area.left() + area.width() * 0.25, area.top() + area.height() * 0.7);
    const QPointF under = f.view.mapToData(cursor);

    sendWheel(f.view, cursor, 120);
    QVERIFY(f.view.xRange().span() < x0.span());
    QVERIFY(f.view.yRange().span() < y0.span());
    const QPointF still = f.view.mapToData(cursor);
    QVERIFY(std::abs(still.x() - under.x()) < 1e-9 * x0.span());
    QVERIFY(std::abs(still.y() - under.y()) < 1e-9 * y0.span());

    sendWheel(f.view, cursor, -120);
    QVERIFY2(sameRange(f.view.xRange(), x0), qPrintable(rangeText(f.view.xRange())));

    sendWheel(f.view, cursor, 360);
    f.view.resetView();
    QCOMPARE(f.view.xRange(), x0);
    QCOMPARE(f.view.yRange(), y0);
}

void TestPlotView::zoomStopsAtPrecisionLimit()
{
    Fixture f;
    const QPointF cursor = f.view.plotArea().center();
    for (int i = 0; i < 400; ++i)
        sendWheel(f.view, cursor, 120);
    const AxisRange x = f.view.xRange();
    QVERIFY(x.span() > 0);
    QVERIFY(!f.view.toImage(QSize(200, 150)).isNull());
    // Ten notches out per event: far enough to reach the largest span a view may have.
    for (int i = 0; i < 500; ++i)
        sendWheel(f.view, cursor, -1200);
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
    QTest::newRow("a click is no band") << QPointF(0.5, 0.5) << QPointF(0.505, 0.505) << false;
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
    QVERIFY(std::abs(f.view.xRange().lower - std::min(corner_a.x(), corner_b.x())) <= 1.5 * pixel_x);
    QVERIFY(std::abs(f.view.xRange().upper - std::max(corner_a.x(), corner_b.x())) <= 1.5 * pixel_x);
    QVERIFY(std::abs(f.view.yRange().lower - std::min(corner_a.y(), corner_b.y())) <= 1.5 * pixel_y);
    QVERIFY(std::abs(f.view.yRange().upper - std::max(corner_a.y(), corner_b.y())) <= 1.5 * pixel_y);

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
    const QPoint end = start + QPoint(40, -30);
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

    QTest::newRow("data with a 5% margin")
        << QList<QPointF>{{0, 10}, {10, 30}} << QList<QPointF>{} << AxisRange{-0.5, 10.5} << AxisRange{9, 31};
    QTest::newRow("non-finite points ignored") << QList<QPointF>{{0, 10}, {not_a_number, 1e9}, {10, 30}, {5, infinity}}
                                               << QList<QPointF>{} << AxisRange{-0.5, 10.5} << AxisRange{9, 31};
    QTest::newRow("the curve does not widen the view")
        << QList<QPointF>{{0, 10}, {10, 30}} << QList<QPointF>{{-100, -1e6}, {100, 1e6}} << AxisRange{-0.5, 10.5}
        << AxisRange{9, 31};
    QTest::newRow("only a curve") << QList<QPointF>{} << QList<QPointF>{{0, 0}, {20, 2}} << AxisRange{-1, 21}
                                  << AxisRange{-0.1, 2.1};
    QTest::newRow("one point") << QList<QPointF>{{5, 0}} << QList<QPointF>{} << AxisRange{4.5, 5.5} << AxisRange{-1, 1};
    QTest::newRow("nothing") << QList<QPointF>{} << QList<QPointF>{} << AxisRange{0, 1} << AxisRange{0, 1};
    QTest::newRow("x span too large for doubles")
        << QList<QPointF>{{-1.7e308, 0}, {1.7e308, 1}} << QList<QPointF>{} << AxisRange{0, 1} << AxisRange{-0.05, 1.05};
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
    QTest::newRow("below double precision") << AxisRange{1e6, 1e6 + 1e-7};
}

void TestPlotView::refusesUnusableRanges()
{
    QFETCH(AxisRange, range);
    PlotView view;
    QVERIFY(view.setViewRange({-1, 1}, {-2, 2}));
    QVERIFY(!view.setViewRange(range, {0, 1}));
    QVERIFY(!view.setViewRange({0, 1}, range));
    QCOMPARE(view.xRange(), (AxisRange{-1, 1}));
    QCOMPARE(view.yRange(), (AxisRange{-2, 2}));
}

void TestPlotView::fixedAndAdaptiveSize()
{
    QWidget window;
    auto *layout = new QVBoxLayout(&window);
    auto *view = new PlotView(&window);
    layout->addWidget(view);
    window.resize(900, 700);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));

    view->setFixedPlotSize(QSize(500, 350));
    QApplication::processEvents();
    QCOMPARE(view->size(), QSize(500, 350));
    QCOMPARE(view->exportSize(), QSize(500, 350));
    QCOMPARE(view->fixedPlotSize(), std::optional<QSize>(QSize(500, 350)));

    view->setAdaptiveSize();
    QApplication::processEvents();
    QVERIFY(!view->fixedPlotSize());
    QVERIFY2(view->width() > 800 && view->height() > 600,
             qPrintable(QStringLiteral("%1x%2").arg(view->width()).arg(view->height())));
    QCOMPARE(view->exportSize(), view->size());

    view->setFixedPlotSize(QSize(100000, 100000));
    QCOMPARE(view->fixedPlotSize(), std::optional<QSize>(QSize(PlotView::max_export_side, PlotView::max_export_side)));
}

void TestPlotView::styleSizesAreBounded()
{
    PlotView view;
    view.setMarkerSize(1000);
    QCOMPARE(view.plotStyle().marker_size, PlotStyle::max_marker_size);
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

QTEST_MAIN(TestPlotView)
#include "tst_plotview.moc"
