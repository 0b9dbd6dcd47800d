// One redraw of the plot view with 100 000 data points and a 100 000-point fitted curve, painted
// into an 800 x 600 image, against two baselines measured in the same run: filling the image
// (the floor of any redraw) and painting the same points one antialiased drawEllipse at a time
// (the obvious way to draw markers). The goal is a redraw in at most 0.5 s; the counter
// "of_goal" is the measured time per redraw divided by 0.5 s. BM_PlotRedrawAllLayers adds every
// optional layer to the same plot: an error bar per point, confidence and prediction bands of
// 100 000 samples each, the residual panel, every tenth point excluded and the fit label; on
// logarithmic axes in BM_PlotRedrawLogAxes.

#include <plotview/plotview.h>

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QRandomGenerator>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>

namespace {

// Shared by the data, the curve and the bands, so changing it scales all of these layers at once.
// It must stay above 1, because the evenly spaced samples divide by point_count - 1.
constexpr int point_count = 100000;
// Used for the plot size in preparePlot and for the images painted into, so the pixel positions
// that BM_NaiveEllipses takes from mapFromData refer to the same area as its image.
constexpr QSize image_size(800, 600);
constexpr double goal_seconds = 0.5;

// Scatters points around y = 0.02 x² with uniform noise from -10 up to 10. The fixed seed gives
// the same points on every call, so the views start from equal data. The x values come in random
// order, not sorted.
QList<QPointF> noisyData()
{
    QRandomGenerator random(42);
    QList<QPointF> points;
    points.reserve(point_count);
    for (int i = 0; i < point_count; ++i) {
        const double x = random.bounded(100.0);
        points.append({x, 0.02 * x * x + random.bounded(20.0) - 10.0});
    }
    return points;
}

QList<QPointF> fittedCurve()
{
    QList<QPointF> curve;
    curve.reserve(point_count);
    for (int i = 0; i < point_count; ++i) {
        // Multiplying by 100.0 first keeps the division in floating point; the samples run from
        // exactly 0 at i = 0 to 100 at the last index.
        const double x = 100.0 * i / (point_count - 1);
        curve.append({x, 0.02 * x * x});
    }
    return curve;
}

// The views of the run, created in main() once the application exists.
plotview::PlotView *benched_view = nullptr;
// Benchmark functions receive only the State, so they reach the views through these pointers. The
// views are locals of main(), which sets the pointers before the benchmarks run.
plotview::PlotView *layered_view = nullptr;
plotview::PlotView *log_view = nullptr;

void preparePlot(plotview::PlotView &view)
{
    view.setFixedPlotSize(image_size);
    view.setData(noisyData());
    view.setCurve(fittedCurve());
    view.setTitle(QStringLiteral("Flow-PressureDrop"));
    view.setTitleVisible(true);
    view.setXAxisTitle(QStringLiteral("L/min"));
    view.setYAxisTitle(QStringLiteral("kPa"));
    view.setLegendVisible(true);
}

// Reads the points back from the view, so the final data must be set before this call. Error bars,
// residuals and excluded indices follow the order of those points.
void addAllLayers(plotview::PlotView &view)
{
    const QList<QPointF> data = view.data();
    QList<double> sigma, residuals;
    QList<int> excluded;
    for (qsizetype i = 0; i < data.size(); ++i) {
        const double x = data[i].x();
        sigma.append(5.0);
        // Distance from the unshifted curve 0.02 x²: a point at x = 50, y = 53 gives 53 - 50 = 3.
        residuals.append(data[i].y() - 0.02 * x * x);
        if (i % 10 == 0)
            excluded.append(int(i));
    }
    view.setErrorBars(sigma);
    view.setResiduals(residuals);
    view.setExcludedPoints(excluded);
    std::vector<double> x, low, high, wide_low, wide_high;
    for (int i = 0; i < point_count; ++i) {
        const double at = 100.0 * i / (point_count - 1);
        // The half width is 1 at x = 50 and grows to 1.5 at both ends, since 0.0002 * 50² = 0.5.
        // At x = 50 the confidence band is therefore 49 to 51 and the prediction band 39 to 61.
        const double y = 0.02 * at * at, half = 1.0 + 0.0002 * (at - 50) * (at - 50);
        x.push_back(at);
        low.push_back(y - half);
        high.push_back(y + half);
        wide_low.push_back(y - 10 - half);
        wide_high.push_back(y + 10 + half);
    }
    view.setConfidenceBand(x, low, high);
    view.setPredictionBand(x, wide_low, wide_high);
    view.setResidualPanelVisible(true);
    view.setFitLabel(QString::fromUtf8("y = 0.0200 ± 0.0001·x²\nr² = 0.9876"));
    view.setFitLabelVisible(true);
}

plotview::PlotView &plot()
{
    return *benched_view;
}

// Expects the summed time of all iterations, so call it after the loop. For example, 40 s over 100
// iterations gives 0.4 s per redraw and 0.8 of the goal.
void reportGoal(benchmark::State &state, double seconds)
{
    const double per_redraw = seconds / double(state.iterations());
    state.counters["s_per_redraw"] = per_redraw;
    state.counters["of_goal"] = per_redraw / goal_seconds;
}

void BM_FillImage(benchmark::State &state)
{
    QImage image(image_size, QImage::Format_ARGB32_Premultiplied);
    double seconds = 0.0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        image.fill(Qt::white);
        // Makes the pixels count as used, so the compiler cannot drop the fill as work without
        // effect.
        benchmark::DoNotOptimize(image.constBits());
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    reportGoal(state, seconds);
}

void BM_NaiveEllipses(benchmark::State &state)
{
    plotview::PlotView &view = plot();
    QImage image(image_size, QImage::Format_ARGB32_Premultiplied);
    const QList<QPointF> data = view.data();
    QList<QPointF> pixels;
    pixels.reserve(data.size());
    // The positions are mapped once before the loop, so the measured time holds only the painting
    // and not the coordinate conversion.
    for (const QPointF &point : data)
        pixels.append(view.mapFromData(point));
    // drawEllipse takes a centre and two radii, hence half the marker size.
    const double radius = view.plotStyle().marker_size / 2;
    double seconds = 0.0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        image.fill(Qt::white);
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(view.plotStyle().point_color);
        for (const QPointF &pixel : pixels)
            painter.drawEllipse(pixel, radius, radius);
        painter.end();
        benchmark::DoNotOptimize(image.constBits());
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    reportGoal(state, seconds);
}

void BM_PlotRedraw(benchmark::State &state)
{
    plotview::PlotView &view = plot();
    QImage image(image_size, QImage::Format_ARGB32_Premultiplied);
    double seconds = 0.0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        image.fill(Qt::white);
        QPainter painter(&image);
        view.paintPlot(painter, QRect(QPoint(0, 0), image_size));
        // Ending the painter inside the measured span includes any work it finishes at that point,
        // and releases the image before its pixels are read.
        painter.end();
        benchmark::DoNotOptimize(image.constBits());
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    reportGoal(state, seconds);
}

void BM_PlotRedrawZoomed(benchmark::State &state)
{
    // Zoomed into a tenth of the data: most points and most of the curve lie outside the view.
    plotview::PlotView &view = plot();
    // The view is shared with BM_NaiveEllipses and BM_PlotRedraw, so its range is saved here and
    // put back after the loop; otherwise a later benchmark would measure the zoomed plot.
    const plotview::AxisRange x = view.xRange(), y = view.yRange();
    // The curve runs from 40.5 at x = 45 to 60.5 at x = 55, so it stays inside this window, while
    // noise of up to 10 pushes some points out above and below.
    view.setViewRange({45, 55}, {35, 65});
    QImage image(image_size, QImage::Format_ARGB32_Premultiplied);
    double seconds = 0.0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        image.fill(Qt::white);
        QPainter painter(&image);
        view.paintPlot(painter, QRect(QPoint(0, 0), image_size));
        painter.end();
        benchmark::DoNotOptimize(image.constBits());
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    view.setViewRange(x, y);
    reportGoal(state, seconds);
}

// Same measured steps as BM_PlotRedraw, for a view given by the caller, so the layered and
// logarithmic figures compare directly with it.
void redrawLoop(benchmark::State &state, plotview::PlotView &view)
{
    QImage image(image_size, QImage::Format_ARGB32_Premultiplied);
    double seconds = 0.0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        image.fill(Qt::white);
        QPainter painter(&image);
        view.paintPlot(painter, QRect(QPoint(0, 0), image_size));
        painter.end();
        benchmark::DoNotOptimize(image.constBits());
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    reportGoal(state, seconds);
}

void BM_PlotRedrawAllLayers(benchmark::State &state)
{
    redrawLoop(state, *layered_view);
}

void BM_PlotRedrawLogAxes(benchmark::State &state)
{
    redrawLoop(state, *log_view);
}

} // namespace

BENCHMARK(BM_FillImage)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_NaiveEllipses)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlotRedraw)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlotRedrawZoomed)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlotRedrawAllLayers)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlotRedrawLogAxes)->Unit(benchmark::kMillisecond);

int main(int argc, char **argv)
{
    // Must come before the QApplication, which picks its platform when constructed. A value
    // already set by the user is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    plotview::PlotView view;
    preparePlot(view);
    benched_view = &view;
    plotview::PlotView layered;
    preparePlot(layered);
    addAllLayers(layered);
    layered_view = &layered;
    // The same with logarithmic axes: the data are shifted to positive values.
    plotview::PlotView logarithmic;
    preparePlot(logarithmic);
    // After the shift x is at least 1 and y at least 10, as the noise goes no lower than -10. The
    // curve and bands are not shifted and still start at x = 0.
    QList<QPointF> shifted = logarithmic.data();
    for (QPointF &point : shifted)
        point += QPointF(1.0, 20.0);
    // Has to precede addAllLayers, which computes the residuals from the data the view holds.
    logarithmic.setData(shifted);
    addAllLayers(logarithmic);
    logarithmic.setXAxisScale(plotview::AxisScale::Logarithmic);
    logarithmic.setYAxisScale(plotview::AxisScale::Logarithmic);
    log_view = &logarithmic;
    // Removes the benchmark options it knows from argv; whatever remains is reported next and ends
    // the program with status 1.
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
