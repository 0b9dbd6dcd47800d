// The plot tab and the fit tab's curve button, driven through the window's own widgets.
#include "imagecheck.h"
#include "datapanel.h"
#include "fitpanel.h"
#include "language.h"
#include "plotpanel.h"
#include "pointexclusion.h"
#include "widget.h"

#include <fitting/fitting.h>

#include <plotview/plotstyledialog.h>
#include <plotview/plotview.h>

#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSet>
#include <QScrollArea>
#include <QScrollBar>
#include <QSpinBox>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <QTranslator>
#include <QScopeGuard>
#include <QUndoStack>

#include <cmath>

// Drives the plotting features through the real main window. Most tests build a fresh Window,
// which loads a small table of six points unless told otherwise, press buttons or edit cells, and
// then read what the plot panel passed on to its PlotView: points, curve, bands, label, error
// bars, status text. Curves and fits reach the panel through source callbacks that the tests can
// replace, so a curve can be drawn without a fit. Excluded points are kept as table rows in a
// PointExclusion with its own undo stack, which plotting and fitting both consult. A few tests
// call the panel's sampling and number formatting, or the exclusion, directly.
class TestPlotPanel : public QObject {
    Q_OBJECT
private slots:
    void plotsChosenColumns();
    void settingsApplyLive();
    void adaptivePlotFitsTheArea();
    void savesSizedPlot_data();
    void savesSizedPlot();
    void refusesUnknownImageTypes_data();
    void refusesUnknownImageTypes();
    void saveNamesTheSystemsReason_data();
    void saveNamesTheSystemsReason();
    void copiesToClipboard();
    void styleDialogChangesStyle();
    void curveSteps_data();
    void curveSteps();
    void curveOverDataRange();
    void curveNeedsFitAndRange();
    void axisTitlesFollowTheColumns();
    void layersFromTheFit();
    void layersNeedAFit();
    void layersFromTheFitTab();
    void exclusionIsUndoable();
    void exclusionBandIsOneStep();
    void excludedPointsLeaveTheNextFit();
    void excludedRowsLeaveTheFitData();
    void excludedRowsMoveWithTheTable();
    void logAxesLeaveOutAndSampleEvenly();
    void errorBarsFromTheSigmaColumn();
    void sampleRange_data();
    void sampleRange();
    void valueWithError_data();
    void valueWithError();
    void picturesOfTheLayers();
};

namespace {

// Searches all descendants by type and object name and yields null if either differs, so the names
// used in the tests must match those in the window.
template <typename T>
T *child(QObject &window, const char *name)
{
    return window.findChild<T *>(QLatin1String(name));
}

// Owns the main window; plot and view only point at widgets living inside it. The lambdas in
// fitParabola() capture this, so a Window has to stay where it was built.
struct Window {
    Widget widget;
    PlotPanel *plot = nullptr;
    plotview::PlotView *view = nullptr;
    // With load == false the table keeps the form's own example content, for tests that bring
    // their own data or need none.
    explicit Window(bool load = true)
    {
        widget.show();
        plot = widget.findChild<PlotPanel *>();
        view = plot->view();
        if (load)
            loaded = !widget.findChild<DataPanel *>()->loadFile(QStringLiteral(TAMSEL_TEST_DATA "/points.csv"));
    }
    // click() works on a button of a hidden tab as well, but does nothing on a disabled one.
    void click(const char *button) { child<QToolButton>(widget, button)->click(); }
    QString status() const { return plot->statusLabel()->text(); }
    DataPanel *data() { return widget.findChild<DataPanel *>(); }
    void check(const char *box, bool on = true) { child<QCheckBox>(widget, box)->setChecked(on); }
    QAction *action(const char *name) { return widget.findChild<QAction *>(QLatin1String(name)); }
    // A fit of the chosen columns by a parabola, handed to the plot panel as the fit panel would.
    void fitParabola()
    {
        // The points the fit panel would fit: the excluded rows left out.
        const dataio::DataSet set = plot->exclusion()->apply(data()->dataSet());
        // Degree 2 means three coefficients, a0 to a2, which the label test counts on.
        fitting::FitRequest request;
        request.degree = 2;
        auto result = fitting::fit(request, set.x, set.y);
        // A failed check leaves only this helper, not the calling test; fit then keeps its former
        // value.
        QVERIFY(result);
        // Shared with the panel, so a test that changes this object, for example its warnings,
        // changes what the panel gets at the next update.
        fit = std::make_shared<fitting::FitResult>(*result);
        plot->setCurveSource(
            [this] { return PlotPanel::Curve([f = fit](double x) { return fitting::evaluate(*f, x); }); });
        // Reads the member anew at each call, so the source hands out the latest fit after
        // fitParabola() ran again. The curve above instead holds its own reference to the result
        // it was made from.
        plot->setFitSource([this] { return std::shared_ptr<const fitting::FitResult>(fit); });
    }
    // The plot tab on show, laid out, so that points can be clicked.
    void showPlotTab()
    {
        // Tab 1 is the plot tab, tab 2 the fit tab.
        child<QTabWidget>(widget, "tabWidget")->setCurrentIndex(1);
        QVERIFY(QTest::qWaitForWindowExposed(&widget));
        // Pixel positions depend on the laid-out size, so wait until the view has a real width
        // before anything is clicked.
        QTRY_VERIFY(view->isVisible() && view->width() > 200);
    }
    // Takes an index into the plotted points, not a table row. The two agree as long as no row was
    // skipped. Plot first and show the tab, or there is no point or no usable scale to map with.
    QPoint pixelOf(int point) const { return view->mapFromData(view->data().at(point)).toPoint(); }
    bool loaded = false;
    std::shared_ptr<fitting::FitResult> fit;
};

} // namespace

void TestPlotPanel::plotsChosenColumns()
{
    Window window;
    QVERIFY(window.loaded);
    QVERIFY(window.view->parentWidget() == child<QWidget>(window.widget, "scontents"));
    child<QComboBox>(window.widget, "xDataBox")->setCurrentIndex(1); // column 2
    child<QComboBox>(window.widget, "yDataBox")->setCurrentIndex(2);
    window.click("plotBtn");
    const QList<QPointF> points = window.view->data();
    QCOMPARE(points.size(), 6);
    QCOMPARE(points.first(), QPointF(0.5, 2.0)); // the formula's value
    QCOMPARE(points.last(), QPointF(18.2, 12.0));
    // The plot button draws the data alone; a curve comes only with the curve button.
    QVERIFY(window.view->curve().isEmpty());

    // A text cell is left out and said so.
    auto *table = child<QTableWidget>(window.widget, "inputTable");
    // Column 1 is the chosen X column, so this row no longer gives a point: five of six remain.
    table->item(2, 1)->setText(QStringLiteral("n/a"));
    window.click("plotBtn");
    QCOMPARE(window.view->data().size(), 5);
    QVERIFY2(window.status().contains(QLatin1String("1 rows")), qPrintable(window.status()));
}

void TestPlotPanel::settingsApplyLive()
{
    Window window;
    window.click("plotBtn");
    QCOMPARE(window.view->xAxisFormat(), (plotview::AxisFormat{1, false}));
    QCOMPARE(window.view->yAxisFormat(), (plotview::AxisFormat{3, false}));

    // Rendered to a fixed size off screen, so that pictures can be compared whatever the window's
    // size.
    const QImage before = window.view->toImage(QSize(400, 300));
    child<QSpinBox>(window.widget, "decimalXBox")->setValue(4);
    child<QCheckBox>(window.widget, "scientificYCheck")->setChecked(true);
    QCOMPARE(window.view->xAxisFormat(), (plotview::AxisFormat{4, false}));
    QCOMPARE(window.view->yAxisFormat(), (plotview::AxisFormat{3, true}));

    // Titles and legend show in the picture without pressing the plot button again.
    QImage previous = window.view->toImage(QSize(400, 300));
    QVERIFY(previous != before);
    // Each box is flipped from whatever state it starts in and compared with the picture just
    // before, so each has to change the picture by itself.
    for (const char *check : {"titleDisplayCheck", "legendShowCheck", "xLabelCheck"}) {
        auto *box = child<QCheckBox>(window.widget, check);
        box->setChecked(!box->isChecked());
        const QImage now = window.view->toImage(QSize(400, 300));
        QVERIFY2(now != previous, check);
        previous = now;
    }
    // Can show only while the title is displayed, so it relies on the loop above having left that
    // box on.
    child<QLineEdit>(window.widget, "titleIn")->setText(QStringLiteral("Another title"));
    QVERIFY(window.view->toImage(QSize(400, 300)) != previous);
}

// Adaptive size means the area's size: no scroll bars, the plot not cut off below.
void TestPlotPanel::adaptivePlotFitsTheArea()
{
    Window window;
    QVERIFY(QTest::qWaitForWindowExposed(&window.widget));
    window.click("plotBtn"); // while the plot tab is hidden, as the fit tab's curve button does
    QVERIFY(!window.status().isEmpty());
    child<QTabWidget>(window.widget, "tabWidget")->setCurrentIndex(1);
    auto *area = child<QScrollArea>(window.widget, "sarea");
    // The tab switch lays the plot out; wait for it and let pending events run before measuring.
    QTRY_VERIFY(window.view->isVisible());
    QCoreApplication::processEvents();
    QVERIFY(!area->verticalScrollBar()->isVisible());
    QVERIFY(!area->horizontalScrollBar()->isVisible());
    // Both limits matter: the upper one rules out a plot cut off below, the lower one a plot that
    // collapsed to a strip.
    QVERIFY(window.view->height() < area->viewport()->height());
    QVERIFY(window.view->height() > area->viewport()->height() / 2);

    // A fixed size larger than the area scrolls instead.
    window.view->setFixedPlotSize(QSize(2000, 1500));
    // The scroll bar appears only once the area has been laid out again, hence the wait.
    QTRY_VERIFY(area->verticalScrollBar()->isVisible());
    QCOMPARE(window.view->size(), QSize(2000, 1500));
}

void TestPlotPanel::savesSizedPlot_data()
{
    // One case per file format; the suffix of the name selects it.
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("start"); // of the file's bytes; empty: read it as an image
    QTest::newRow("png") << QStringLiteral("plot.png") << QByteArray();
    QTest::newRow("svg") << QStringLiteral("plot.svg") << QByteArray("<?xml");
    QTest::newRow("pdf") << QStringLiteral("plot.pdf") << QByteArray("%PDF");
}

void TestPlotPanel::savesSizedPlot()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, start);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(name);

    Window window;
    window.click("plotBtn");
    window.click("setPlotSizeBtn");
    // The dialog opens without blocking: the click has returned while it is still on show, so the
    // test can fill it in.
    auto *dialog = child<QDialog>(window.widget, "plotSizeDialog");
    QVERIFY(dialog && dialog->isVisible());
    child<QSpinBox>(*dialog, "plotWidth")->setValue(640);
    child<QSpinBox>(*dialog, "plotHeight")->setValue(360);
    dialog->findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Ok)->click();
    QCOMPARE(window.view->fixedPlotSize(), std::optional(QSize(640, 360)));

    // nullopt means success; otherwise the optional carries the message for the user.
    QCOMPARE(window.plot->savePlot(path), std::nullopt);
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    // Only the PNG is decoded, which checks size and content. For SVG and PDF the first bytes have
    // to do, as proof of the format.
    if (start.isEmpty()) {
        const QImage image(path);
        // Counted in pixels: the file has exactly the size typed into the dialog.
        QCOMPARE(image.size(), QSize(640, 360));
        QVERIFY2(distinctColours(image) > 5, "the exported plot is (nearly) blank");
    } else {
        QVERIFY(file.read(start.size()) == start);
    }

    // Back to the area's size.
    window.click("adjustPlotBtn");
    QCOMPARE(window.view->fixedPlotSize(), std::nullopt);
}

void TestPlotPanel::refusesUnknownImageTypes_data()
{
    QTest::addColumn<QString>("name");
    QTest::newRow("no suffix") << QStringLiteral("plot");
    QTest::newRow("unknown suffix") << QStringLiteral("plot.xyz");
    QTest::newRow("missing folder") << QStringLiteral("no/such/folder/plot.png");
}

void TestPlotPanel::refusesUnknownImageTypes()
{
    QFETCH(QString, name);
    QTemporaryDir dir;
    Window window;
    window.click("plotBtn");
    const QString path = dir.filePath(name);
    const auto error = window.plot->savePlot(path);
    QVERIFY(error);
    // All three names contain "plot", so this asks that the message name the file.
    QVERIFY(error->contains(QLatin1String("plot")));
    // A refused save must not leave an empty file either.
    QVERIFY(!QFile::exists(path));
}

void TestPlotPanel::saveNamesTheSystemsReason_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("reason"); // a word of the system's reason
    // Three suffixes times two obstacles make six cases, because each format has to report its own
    // failure to write.
    for (const char *suffix : {"png", "svg", "pdf"}) {
        // The + binds tighter than <<, so the joined name goes in as one value.
        QTest::addRow("missing folder, %s", suffix) << QStringLiteral("no/such/folder/plot.") + QLatin1String(suffix)
                                                    << QStringLiteral("No such file or directory");
        QTest::addRow("a folder of that name, %s", suffix)
            << QStringLiteral("taken.") + QLatin1String(suffix) << QStringLiteral("directory");
    }
}

// A plot that cannot be written says why, as the system puts it, and leaves nothing behind.
void TestPlotPanel::saveNamesTheSystemsReason()
{
    QFETCH(QString, name);
    QFETCH(QString, reason);
    QTemporaryDir dir;
    // All three folders are made for every case, so the count at the end is the same whichever
    // suffix is tested.
    QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("taken.png")) && QDir(dir.path()).mkdir(QStringLiteral("taken.svg"))
            && QDir(dir.path()).mkdir(QStringLiteral("taken.pdf")));
    Window window;
    window.click("plotBtn");
    const auto error = window.plot->savePlot(dir.filePath(name));
    QVERIFY(error);
    QVERIFY2(error->contains(reason), qPrintable(*error));
    // Just the three folders made above: no half-written or temporary file is left beside them.
    QCOMPARE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).size(), 3);
}

void TestPlotPanel::copiesToClipboard()
{
    Window window;
    window.click("plotBtn");
    window.view->setFixedPlotSize(QSize(300, 200));
    // Empties the clipboard, so that a picture left from before cannot pass for the copied one.
    QGuiApplication::clipboard()->clear();
    window.click("copyPlotBtn");
    const QImage image = QGuiApplication::clipboard()->image();
    QCOMPARE(image.size(), QSize(300, 200));
    QVERIFY(distinctColours(image) > 5);
}

void TestPlotPanel::styleDialogChangesStyle()
{
    Window window;
    window.click("plotBtn");
    window.click("setPlotBtn");
    auto *dialog = child<plotview::PlotStyleDialog>(window.widget, "plotStyleDialog");
    QVERIFY(dialog && dialog->isVisible());
    // Goes through the dialog's own controls; the view is checked only after accept().
    dialog->markerSizeBox()->setValue(11.0);
    dialog->setCurveColor(Qt::darkGreen);
    dialog->accept();
    QCOMPARE(window.view->plotStyle().marker_size, 11.0);
    QCOMPARE(window.view->plotStyle().curve_color, QColor(Qt::darkGreen));
}

void TestPlotPanel::curveSteps_data()
{
    QTest::addColumn<bool>("refine");
    QTest::addColumn<int>("level");
    QTest::addColumn<int>("steps");
    QTest::addColumn<bool>("capped");

    // A refined curve takes 10^level steps, up to the cap. Without refinement the level is
    // ignored: level 5 would otherwise mean 100000.
    QTest::newRow("not refined") << false << 5 << PlotPanel::default_curve_steps << false;
    QTest::newRow("level 0") << true << 0 << 1 << false;
    QTest::newRow("level 3") << true << 3 << 1000 << false;
    // 10^6 is exactly the cap, which does not count as capped; only a level asking for more sets
    // the flag.
    QTest::newRow("at the cap") << true << 6 << PlotPanel::max_curve_steps << false;
    QTest::newRow("past the cap") << true << 7 << PlotPanel::max_curve_steps << true;
    // 10^99 fits no integer type, so the count has to be limited before it is held as an int.
    QTest::newRow("far past the cap") << true << 99 << PlotPanel::max_curve_steps << true;
}

void TestPlotPanel::curveSteps()
{
    QFETCH(bool, refine);
    QFETCH(int, level);
    QFETCH(int, steps);
    QFETCH(bool, capped);

    Window window(false);
    child<QCheckBox>(window.widget, "refineCB")->setChecked(refine);
    auto *spin = child<QSpinBox>(window.widget, "refineSP");
    // A spin box clamps setValue() to its maximum, so level 99 would never arrive without raising
    // it.
    spin->setMaximum(std::max(spin->maximum(), level));
    spin->setValue(level);
    const PlotPanel::Steps result = window.plot->curveSteps();
    QCOMPARE(result.count, steps);
    QCOMPARE(result.capped, capped);
}

void TestPlotPanel::curveOverDataRange()
{
    Window window;
    // With x² the curve's ends are known in advance: the data runs from x = 1 to 6, so it must go
    // from (1, 1) to (6, 36).
    window.plot->setCurveSource([] { return PlotPanel::Curve([](double x) { return x * x; }); });
    // Starts from the fit tab, so that the jump to the plot tab is seen to come from the button.
    child<QTabWidget>(window.widget, "tabWidget")->setCurrentIndex(2);
    window.click("curveBtn");
    QCOMPARE(child<QTabWidget>(window.widget, "tabWidget")->currentIndex(), 1);
    QCOMPARE(window.view->data().size(), 6);
    const QList<QPointF> curve = window.view->curve();
    // n steps have n + 1 samples, both ends included.
    QCOMPARE(curve.size(), PlotPanel::default_curve_steps + 1);
    QCOMPARE(curve.first(), QPointF(1.0, 1.0));
    QCOMPARE(curve.last(), QPointF(6.0, 36.0));

    // A changed fit redraws the curve; a refined one has more samples and says when it is capped.
    child<QCheckBox>(window.widget, "refineCB")->setChecked(true);
    auto *spin = child<QSpinBox>(window.widget, "refineSP");
    spin->setMaximum(std::max(spin->maximum(), 9));
    // Level 9 would ask for 10^9 steps, so the curve is cut to a million and the status has to say
    // so.
    spin->setValue(9);
    window.plot->setCurveSource([] { return PlotPanel::Curve([](double x) { return 1.0 / (x - 3.0); }); });
    window.plot->updateCurve();
    QCOMPARE(window.view->curve().size(), PlotPanel::max_curve_steps + 1);
    // The pole at x = 3 lies 2/5 of the way from 1 to 6, at sample 400000, where 1 + 5 * 0.4 = 3
    // gives a division by zero. The infinite value stays in the list instead of being dropped.
    QVERIFY(!std::isfinite(window.view->curve().at(PlotPanel::max_curve_steps * 2 / 5).y())); // kept as a break
    QVERIFY2(window.status().contains(QLatin1String("1000000")), qPrintable(window.status()));
}

void TestPlotPanel::curveNeedsFitAndRange()
{
    Window window;
    // An empty Curve is how a source says that there is no fit yet.
    window.plot->setCurveSource([] { return PlotPanel::Curve(); });
    window.click("curveBtn");
    QCOMPARE(window.view->data().size(), 6); // the data is plotted all the same
    QVERIFY(window.view->curve().isEmpty());
    QVERIFY2(window.status().contains(QLatin1String("no fitted curve")), qPrintable(window.status()));

    // One X value only: no range to draw the curve over.
    window.plot->setCurveSource([] { return PlotPanel::Curve([](double x) { return x; }); });
    auto *table = child<QTableWidget>(window.widget, "inputTable");
    // Keeps only the first row, so the smallest and largest X are the same value.
    table->setRowCount(1);
    window.click("curveBtn");
    QCOMPARE(window.view->data().size(), 1);
    QVERIFY(window.view->curve().isEmpty());
    QVERIFY(window.status().contains(QLatin1String("two different X values")));
}

void TestPlotPanel::axisTitlesFollowTheColumns()
{
    // The form's example titles stay for its example table, also while it is edited.
    Window window(false);
    auto *table = child<QTableWidget>(window.widget, "inputTable");
    auto *x_title = child<QLineEdit>(window.widget, "xLabelIn");
    auto *y_title = child<QLineEdit>(window.widget, "yLabelIn");
    table->item(0, 0)->setText(QStringLiteral("7"));
    // Lets any queued title update run before the titles are read; the same goes for the calls
    // below.
    QCoreApplication::processEvents();
    QCOMPARE(x_title->text(), QStringLiteral("L/min"));
    QCOMPARE(y_title->text(), QStringLiteral("kPa"));

    // A file with a header names them; another choice renames.
    QVERIFY(!window.data()->loadFile(QStringLiteral(TAMSEL_TEST_DATA "/points.csv")));
    QCoreApplication::processEvents();
    // The titles come from the header of the chosen columns: column 0 for X, column 1 for Y.
    QCOMPARE(x_title->text(), QStringLiteral("flow"));
    QCOMPARE(y_title->text(), QStringLiteral("pressure"));
    auto *y_box = child<QComboBox>(window.widget, "yDataBox");
    y_box->setCurrentIndex(2);
    QCoreApplication::processEvents();
    QCOMPARE(y_title->text(), QStringLiteral("twice"));

    // A title the user typed stays theirs; emptied, it follows again.
    QTest::keyClicks(x_title, QStringLiteral(" [L/min]"));
    // Both columns change here. The typed X title must stay although the column is now another,
    // while the untouched Y title follows to column 0.
    y_box->setCurrentIndex(0);
    child<QComboBox>(window.widget, "xDataBox")->setCurrentIndex(1);
    QCoreApplication::processEvents();
    QCOMPARE(x_title->text(), QStringLiteral("flow [L/min]"));
    QCOMPARE(y_title->text(), QStringLiteral("flow"));
    x_title->selectAll();
    // Sent as a key press because a line edit reports only user input as edited; clear() or
    // setText() would not count as such.
    QTest::keyClick(x_title, Qt::Key_Delete);
    child<QComboBox>(window.widget, "xDataBox")->setCurrentIndex(2);
    QCoreApplication::processEvents();
    QCOMPARE(x_title->text(), QStringLiteral("twice"));
    QCOMPARE(window.view->grab().isNull(), false);
}

void TestPlotPanel::layersFromTheFit()
{
    Window window;
    QVERIFY(window.loaded);
    window.fitParabola();
    window.check("residualsCheck");
    window.check("fitLabelCheck");
    window.action("confidenceBandAction")->setChecked(true);
    window.action("predictionBandAction")->setChecked(true);
    // The boxes and actions were set beforehand, so this one click has to draw every layer
    // together.
    window.click("curveBtn");

    // Residuals y - f(x), one per point, in the panel under the plot.
    const QList<QPointF> points = window.view->data();
    const QList<double> residuals = window.view->residuals();
    // The i-th residual belongs to the i-th plotted point, so the lists must have equal length for
    // the loop below.
    QCOMPARE(residuals.size(), points.size());
    for (qsizetype i = 0; i < points.size(); ++i)
        QVERIFY(std::abs(residuals[i] - (points[i].y() - fitting::evaluate(*window.fit, points[i].x()))) < 1e-12);
    QVERIFY(!window.view->residualArea().isEmpty());

    QVERIFY(window.view->hasConfidenceBand());
    QVERIFY(window.view->hasPredictionBand());
    const QImage at_95 = window.view->toImage(QSize(400, 300));
    // One sigma covers less than 95 %, so the bands get narrower and the picture must differ.
    window.action("oneSigmaBandAction")->setChecked(true);
    QVERIFY2(window.view->toImage(QSize(400, 300)) != at_95, "the level does not change the bands");

    // The label: each coefficient with its error, and r².
    QVERIFY(window.view->isFitLabelVisible());
    const QStringList lines = window.view->fitLabel().split(u'\n');
    // Formula, three coefficients and r² make five lines for a parabola.
    QCOMPARE(lines.size(), 5);
    QVERIFY2(lines[0].startsWith(QStringLiteral("y = ")) && lines[0].contains(QStringLiteral("x²")),
             qPrintable(lines[0]));
    QVERIFY(lines[1].startsWith(QStringLiteral("a0 = ")) && lines[1].contains(QStringLiteral(" ± ")));
    QVERIFY(lines[4].startsWith(QStringLiteral("r² = ")));
    // A doubtful fit says so on the picture and in the status line.
    window.fit->warnings.push_back({fitting::Doubt::NoBetterThanConstant, {}});
    // Writing into the shared result notifies nobody; the panel sees the warning only when told to
    // update.
    window.plot->updateCurve();
    QVERIFY(window.view->fitLabel().endsWith(QStringLiteral("doubtful fit: see the report")));
    QVERIFY2(window.status().contains(QStringLiteral("doubtful")), qPrintable(window.status()));
    window.fit->warnings.clear();
    window.plot->updateCurve();
    QVERIFY(!window.status().contains(QStringLiteral("doubtful")));

    // Switched off, each layer goes; the plot without a curve has none of them.
    window.check("residualsCheck", false);
    window.check("fitLabelCheck", false);
    window.action("confidenceBandAction")->setChecked(false);
    window.action("predictionBandAction")->setChecked(false);
    QVERIFY(window.view->residualArea().isEmpty());
    QVERIFY(!window.view->isFitLabelVisible());
    QVERIFY(!window.view->hasConfidenceBand() && !window.view->hasPredictionBand());
    // The box is on again, yet plotBtn draws no curve, and without a curve there is nothing to
    // subtract from the points.
    window.check("residualsCheck");
    window.click("plotBtn");
    QVERIFY(window.view->residuals().isEmpty());
}

void TestPlotPanel::layersNeedAFit()
{
    // Only a curve (no coefficients): residuals yes, bands and label say what they need.
    Window window;
    // Replaces only the curve source; no fit has been made, so coefficients and their errors are
    // not to be had.
    window.plot->setCurveSource([] { return PlotPanel::Curve([](double x) { return x * x; }); });
    window.check("fitLabelCheck");
    window.action("confidenceBandAction")->setChecked(true);
    window.click("curveBtn");
    // Residuals need just f(x) at each point, which a bare curve can supply.
    QCOMPARE(window.view->residuals().size(), 6);
    QVERIFY(!window.view->hasConfidenceBand());
    QVERIFY(!window.view->isFitLabelVisible());
    QVERIFY2(window.status().contains(QLatin1String("bands need")), qPrintable(window.status()));
    QVERIFY2(window.status().contains(QLatin1String("label needs")), qPrintable(window.status()));
}

void TestPlotPanel::layersFromTheFitTab()
{
    // The window's own fit panel hands its fit over: bands and label from the fit button's fit.
    Window window;
    QVERIFY(window.loaded);
    window.check("fitLabelCheck");
    window.action("confidenceBandAction")->setChecked(true);
    window.click("fitBtn");
    window.click("curveBtn");
    QVERIFY2(window.view->hasConfidenceBand(), qPrintable(window.status()));
    QVERIFY(window.view->isFitLabelVisible());
    QVERIFY(window.view->fitLabel().contains(QStringLiteral("r² = ")));
}

void TestPlotPanel::exclusionIsUndoable()
{
    Window window;
    window.showPlotTab();
    window.click("plotBtn");
    PointExclusion *exclusion = window.plot->exclusion();
    QTest::mouseClick(window.view, Qt::LeftButton, Qt::NoModifier, window.pixelOf(2));
    // Rows of the table, counted from 0. The view counts its points instead; here both are 2
    // because every row gives a point.
    QCOMPARE(exclusion->rows(), (std::set<qsizetype>{2}));
    QCOMPARE(window.view->excludedPoints(), QList<int>{2});
    QVERIFY2(window.status().contains(QLatin1String("1 point excluded")), qPrintable(window.status()));

    // Another plot keeps it: it is a row of the table, not a point of one plot.
    window.click("plotBtn");
    QCOMPARE(window.view->excludedPoints(), QList<int>{2});

    auto *undo = child<QToolButton>(window.widget, "undoExclusionBtn");
    auto *redo = child<QToolButton>(window.widget, "redoExclusionBtn");
    QVERIFY(undo->isEnabled() && !redo->isEnabled());
    // The tool tip counts from 1 as the user does, so row index 2 reads "row 3".
    QVERIFY(undo->toolTip().contains(QLatin1String("row 3")));
    undo->click();
    QVERIFY(exclusion->isEmpty());
    QVERIFY(window.view->excludedPoints().isEmpty());
    redo->click();
    QCOMPARE(window.view->excludedPoints(), QList<int>{2});
    // Ctrl+Z on the plot tab.
    window.view->setFocus();
    QTest::keyClick(window.view, Qt::Key_Z, Qt::ControlModifier);
    QVERIFY(exclusion->isEmpty());

    // Include all is one step of its own; a new table forgets the rows and the history.
    QTest::mouseClick(window.view, Qt::LeftButton, Qt::NoModifier, window.pixelOf(0));
    QTest::mouseClick(window.view, Qt::LeftButton, Qt::NoModifier, window.pixelOf(4));
    QCOMPARE(exclusion->rows(), (std::set<qsizetype>{0, 4}));
    window.action("includeAllAction")->trigger();
    QVERIFY(exclusion->isEmpty());
    // A single undo brings back both rows, although they were excluded one by one.
    undo->click();
    QCOMPARE(exclusion->rows(), (std::set<qsizetype>{0, 4}));
    QVERIFY(!window.data()->loadFile(QStringLiteral(TAMSEL_TEST_DATA "/points.csv")));
    QVERIFY(exclusion->isEmpty());
    // Steps kept from the old table would name rows of the new one.
    QVERIFY(!exclusion->undoStack()->canUndo());
}

void TestPlotPanel::exclusionBandIsOneStep()
{
    Window window;
    window.showPlotTab();
    window.click("plotBtn");
    // The button switches the meaning of a drag from zooming to excluding; the second click at the
    // end switches it back.
    child<QToolButton>(window.widget, "excludeModeBtn")->click();
    QCOMPARE(window.view->dragMode(), plotview::DragMode::Exclude);
    // Around the points at x = 2 .. 4.
    const QRect area = window.view->plotArea();
    // Halfway between the points in x, from 1.5 to 4.5, so rounding to pixels cannot take in a
    // neighbour. In y the drag covers the plot area less one pixel at each edge, so that both ends
    // lie inside.
    const QPoint from(window.view->mapFromData({1.5, 0}).toPoint().x(), area.top() + 1);
    const QPoint to(window.view->mapFromData({4.5, 0}).toPoint().x(), area.bottom() - 1);
    QTest::mousePress(window.view, Qt::LeftButton, Qt::NoModifier, from);
    // Built by hand to state the left button as held during the move, while no button changes its
    // state in the event itself.
    QMouseEvent move(QEvent::MouseMove, QPointF(to), window.view->mapToGlobal(QPointF(to)), Qt::NoButton,
                     Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(window.view, &move);
    QTest::mouseRelease(window.view, Qt::LeftButton, Qt::NoModifier, to);
    QCOMPARE(window.plot->exclusion()->rows(), (std::set<qsizetype>{1, 2, 3}));
    // Three points but one step: a single undo takes the whole band back.
    QCOMPARE(window.plot->exclusion()->undoStack()->count(), 1);
    child<QToolButton>(window.widget, "excludeModeBtn")->click();
    QCOMPARE(window.view->dragMode(), plotview::DragMode::Zoom);
}

void TestPlotPanel::excludedPointsLeaveTheNextFit()
{
    Window window;
    window.showPlotTab();
    window.click("plotBtn");
    QTest::mouseClick(window.view, Qt::LeftButton, Qt::NoModifier, window.pixelOf(5));
    window.click("fitBtn");
    auto *fit = window.widget.findChild<FitPanel *>();
    // The result may arrive after the click has returned, so wait for the record.
    QTRY_VERIFY(fit->record());
    // Five of the six points went into the fit; the excluded one was left out before fitting.
    QCOMPARE(fit->record()->result.used, 5);
    // The curve of that fit is drawn over all six points, the excluded one hollow.
    window.click("curveBtn");
    // Exclusion affects the fit, not the plot: the point stays among the data and is only marked.
    QCOMPARE(window.view->data().size(), 6);
    QCOMPARE(window.view->excludedPoints(), QList<int>{5});
    QVERIFY(!window.view->curve().isEmpty());
}

void TestPlotPanel::excludedRowsLeaveTheFitData()
{
    dataio::DataSet data;
    data.x = {1, 2, 3, 4};
    data.y = {10, 20, 30, 40};
    data.sigma = {0.1, 0.2, 0.3, 0.4};
    data.rows = {0, 2, 5, 6}; // rows 1, 3 and 4 were skipped
    PointExclusion exclusion;
    exclusion.toggle({5, 1});
    // Table row 5 sits at index 2 of the data. Row 1 was skipped when reading, so its exclusion
    // matches nothing and is passed over.
    QCOMPARE(exclusion.indicesIn(data), QList<int>{2});
    // Drops the same entry from x, y, sigma and rows, which have to stay parallel, and returns a
    // new set.
    const dataio::DataSet kept = exclusion.apply(data);
    QCOMPARE(kept.x, (std::vector<double>{1, 2, 4}));
    QCOMPARE(kept.y, (std::vector<double>{10, 20, 40}));
    QCOMPARE(kept.sigma, (std::vector<double>{0.1, 0.2, 0.4}));
    QCOMPARE(kept.rows, (std::vector<qsizetype>{0, 2, 6}));
    // Toggling twice is no change at all, and leaves no step to undo.
    exclusion.toggle({5});
    exclusion.toggle({5});
    // Counts steps, not net changes: {5, 1} was the first, then row 5 went back in and out again,
    // which makes three. An empty toggle, below, adds none.
    QCOMPARE(exclusion.undoStack()->count(), 3);
    exclusion.toggle({});
    QCOMPARE(exclusion.undoStack()->count(), 3);
}

void TestPlotPanel::excludedRowsMoveWithTheTable()
{
    Window window;
    PointExclusion *exclusion = window.plot->exclusion();
    // Two separate steps, so that the history can be checked on its own after the rows have moved.
    exclusion->toggle({2});
    exclusion->toggle({4});
    auto *table = child<QTableWidget>(window.widget, "inputTable");
    // A row put in between: the point of row 5 is in row 6 now, in the history too.
    table->insertRow(3);
    // Row 4 lies behind the insertion at 3 and becomes 5; row 2 lies before it and stays.
    QCOMPARE(exclusion->rows(), (std::set<qsizetype>{2, 5}));
    exclusion->undoStack()->undo();
    QCOMPARE(exclusion->rows(), (std::set<qsizetype>{2}));
    // Redo brings back row 5, not 4: the recorded steps were renumbered along with the current
    // set.
    exclusion->undoStack()->redo();
    QCOMPARE(exclusion->rows(), (std::set<qsizetype>{2, 5}));
    // A row taken out takes its exclusion along.
    table->removeRow(2);
    // Row 2 is gone with its exclusion, and 5 moves up to 4.
    QCOMPARE(exclusion->rows(), (std::set<qsizetype>{4}));
    // Undoes the step for the row now numbered 4. The older step's row no longer exists, so
    // nothing is left excluded.
    exclusion->undoStack()->undo();
    QVERIFY(exclusion->isEmpty());
    window.click("plotBtn");
    QVERIFY(window.view->excludedPoints().isEmpty());
}

void TestPlotPanel::logAxesLeaveOutAndSampleEvenly()
{
    Window window;
    window.plot->setCurveSource([] { return PlotPanel::Curve([](double x) { return x * x; }); });
    // X = -1 has no logarithm, which makes this the one point to be left out on a log axis.
    child<QTableWidget>(window.widget, "inputTable")->item(0, 0)->setText(QStringLiteral("-1"));
    window.click("curveBtn");
    window.check("logXCheck");
    QCOMPARE(window.view->xAxisScale(), plotview::AxisScale::Logarithmic);
    QCOMPARE(window.view->pointsLeftOut(), 1);
    QVERIFY2(window.status().contains(QStringLiteral("1 point with a value ≤ 0")), qPrintable(window.status()));
    // The curve spans the positive x, in steps even on the log axis.
    const QList<QPointF> curve = window.view->curve();
    // The curve starts at the smallest positive X, since -1 cannot be shown.
    QCOMPARE(curve.first().x(), 2.0);
    QCOMPARE(curve.last().x(), 6.0);
    // Even steps on a log axis mean a constant ratio between neighbours, not a constant
    // difference. It is taken at the start and compared again at sample 99.
    const double ratio = curve[1].x() / curve[0].x();
    QVERIFY(ratio > 1.0);
    QVERIFY(std::abs(curve[100].x() / curve[99].x() - ratio) < 1e-12);
    window.check("logYCheck");
    QCOMPARE(window.view->yAxisScale(), plotview::AxisScale::Logarithmic);
    window.check("logXCheck", false);
    window.check("logYCheck", false);
    QCOMPARE(window.view->pointsLeftOut(), 0);
    // Back on a linear axis the point counts again, and the curve is sampled anew from -1 without
    // another click.
    QCOMPARE(window.view->curve().first().x(), -1.0);
}

void TestPlotPanel::errorBarsFromTheSigmaColumn()
{
    Window window;
    QVERIFY(window.loaded);
    auto *sigma = child<QComboBox>(window.widget, "sigmaDataBox");
    // Chosen by the column number stored with the entry, not by its position in the box.
    sigma->setCurrentIndex(sigma->findData(2)); // "twice": 2, 4, ... 12
    window.click("plotBtn");
    QCOMPARE(window.view->errorBars(), (QList<double>{2, 4, 6, 8, 10, 12}));
    // The view makes room for them.
    QVERIFY(window.view->yRange().lower < 0.5 - 2 && window.view->yRange().upper > 18.2 + 12);

    // Switching the box hides and shows the bars at once, without plotting again.
    window.check("errorBarsCheck", false);
    QVERIFY(window.view->errorBars().isEmpty());
    window.check("errorBarsCheck");
    QCOMPARE(window.view->errorBars().size(), 6);

    // Relative σ are only weights: no bars, and the status says why.
    child<QComboBox>(window.widget, "sigmaModeBox")->setCurrentIndex(1);
    window.click("plotBtn");
    QVERIFY(window.view->errorBars().isEmpty());
    QVERIFY2(window.status().contains(QStringLiteral("relative weights")), qPrintable(window.status()));
}

void TestPlotPanel::sampleRange_data()
{
    QTest::addColumn<double>("lower");
    QTest::addColumn<double>("upper");
    QTest::addColumn<int>("steps");
    QTest::addColumn<bool>("logarithmic");
    QTest::addColumn<QList<double>>("values");
    // Four steps give five values, both ends included.
    QTest::newRow("even") << 0.0 << 1.0 << 4 << false << QList<double>{0, 0.25, 0.5, 0.75, 1};
    // Each step multiplies by 1000^(1/3) = 10.
    QTest::newRow("logarithmic") << 1.0 << 1000.0 << 3 << true << QList<double>{1, 10, 100, 1000};
    // Zero has no logarithm, so the samples fall back to even steps: 0, 1, 2.
    QTest::newRow("logarithmic from zero: even") << 0.0 << 2.0 << 2 << true << QList<double>{0, 1, 2};
    // Zero steps yield no samples at all, not even the lower end.
    QTest::newRow("no steps") << 0.0 << 1.0 << 0 << false << QList<double>{};
}

void TestPlotPanel::sampleRange()
{
    QFETCH(double, lower);
    QFETCH(double, upper);
    QFETCH(int, steps);
    QFETCH(bool, logarithmic);
    QFETCH(QList<double>, values);
    const std::vector<double> samples = PlotPanel::sampleRange(lower, upper, steps, logarithmic);
    QCOMPARE(qsizetype(samples.size()), values.size());
    // The tolerance is relative to the expected value, so an expected 0 has to be met exactly.
    for (qsizetype i = 0; i < values.size(); ++i)
        QVERIFY2(std::abs(samples[std::size_t(i)] - values[i]) <= 1e-12 * std::abs(values[i]),
                 qPrintable(QString::number(samples[std::size_t(i)], 'g', 17)));
    // The last sample must be the bound itself, not a sum or power that rounds past it. An empty
    // result has no back(), hence the condition.
    if (!values.isEmpty())
        QCOMPARE(samples.back(), upper); // exactly
}

void TestPlotPanel::valueWithError_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<double>("error"); // NaN: none
    QTest::addColumn<QString>("text");
    const double none = std::nan("");
    // The error is rounded to two digits, 0.0123 to 0.012, and the value gets as many decimals:
    // 1.23456 becomes 1.235.
    QTest::newRow("two digits of the error") << 1.23456 << 0.0123 << "1.235 ± 0.012";
    QTest::newRow("whole numbers") << 12345.6 << 120.0 << "12346 ± 120";
    // Value and error share one power of ten: 5600 is 0.0056e6, which calls for four decimals, so
    // 1.234567 becomes 1.2346.
    QTest::newRow("large: scientific") << 1234567.0 << 5600.0 << "(1.2346 ± 0.0056)e+06";
    QTest::newRow("small: scientific") << 1.5e-7 << 2e-9 << "(1.500 ± 0.020)e-07";
    // The error sets the decimals even when it is the larger one: 0.20 has two, so 0.004 shows as
    // 0.00.
    QTest::newRow("error larger than the value") << 0.004 << 0.2 << "0.00 ± 0.20";
    QTest::newRow("negative") << -2.5 << 0.25 << "-2.50 ± 0.25";
    // Without an error there are six significant digits, with trailing zeros kept.
    QTest::newRow("no error: six digits") << 0.5 << none << "0.500000";
    QTest::newRow("zero error: no error") << 2.0 << 0.0 << "2.00000";
    QTest::newRow("huge without error") << 6.02214076e23 << none << "6.02214e+23";
    QTest::newRow("zero") << 0.0 << none << "0";
}

void TestPlotPanel::valueWithError()
{
    QFETCH(double, value);
    QFETCH(double, error);
    QFETCH(QString, text);
    // The data column holds plain doubles, so NaN stands for a missing error there and becomes
    // nullopt here.
    QCOMPARE(PlotPanel::valueWithError(value, std::isnan(error) ? std::nullopt : std::optional(error)), text);
}

// The plot tab with every layer, as a user sees it; the pictures go into the directory named by
// TAMSEL_SCREENSHOTS when it is set (docs/screenshots/ holds them).
void TestPlotPanel::picturesOfTheLayers()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString file = dir.filePath(QStringLiteral("signal.csv"));
    {
        // The enclosing block closes the file, so everything is written out before the window
        // loads it.
        QFile out(file);
        QVERIFY(out.open(QIODevice::WriteOnly));
        out.write("time,signal\n");
        // A parabola with a fixed, irregular scatter (no random numbers: the picture stays the same).
        const double scatter[] = {0.8,  -1.1, 0.3,  1.6, -0.4, -1.9, 0.9,  0.2, -0.7, 1.2,  -1.4, 0.5, 2.6,
                                  -0.2, 0.7,  -1.0, 0.1, 1.4,  -0.6, -1.5, 0.9, 0.4,  -0.9, 1.1,  -0.3};
        // One round per entry of scatter, which has 25; x runs from 0.5 to 12.5.
        for (int i = 0; i < 25; ++i) {
            const double x = 0.5 + 0.5 * i;
            out.write(
                QStringLiteral("%1,%2\n").arg(x).arg(3 + 2.2 * x - 0.09 * x * x + scatter[i], 0, 'f', 3).toUtf8());
        }
    }
    // In English; afterwards the catalogues go again, as the other tests expect.
    const auto restore = qScopeGuard([] { qDeleteAll(qApp->findChildren<QTranslator *>()); });
    // The guard above was set before this and before the window, so it runs after the window is
    // gone, and also when a check fails halfway.
    QVERIFY(tamsel::app::setLanguage(*qApp, tamsel::app::Language::English));
    Window window(false);
    QVERIFY(!window.data()->loadFile(file));
    // Sized before the tab is shown, since the pixel position clicked below depends on the layout.
    window.widget.resize(900, 720);
    window.showPlotTab();
    window.fitParabola();
    window.check("legendShowCheck");
    window.check("fitLabelCheck");
    window.action("confidenceBandAction")->setChecked(true);
    window.action("predictionBandAction")->setChecked(true);
    window.click("curveBtn");
    // Point 12 is x = 6.5, where the scatter of 2.6 is the largest in the list.
    QTest::mouseClick(window.view, Qt::LeftButton, Qt::NoModifier, window.pixelOf(12)); // the outlier
    // The helper leaves excluded rows out, so this fit uses 24 points; updateCurve() then draws
    // the new curve and bands.
    window.fitParabola(); // fitted again without it
    window.plot->updateCurve();
    QCoreApplication::processEvents();
    // Taken before the residuals are switched on, so that the two pictures must differ.
    const QImage bands = window.widget.grab().toImage();
    window.check("residualsCheck");
    QCoreApplication::processEvents();
    const QImage residuals = window.widget.grab().toImage();
    QVERIFY(distinctColours(bands) > 20);
    QVERIFY(bands != residuals);
    QVERIFY(window.view->isExcluded(12));

    const QString target = qEnvironmentVariable("TAMSEL_SCREENSHOTS");
    if (!target.isEmpty()) {
        // save() does not create folders, so the directory named by the variable has to exist.
        QVERIFY(bands.save(QDir(target).filePath(QStringLiteral("plot-bands.png"))));
        QVERIFY(residuals.save(QDir(target).filePath(QStringLiteral("plot-residuals.png"))));
    }
}

// Runs the private slots as tests. A slot ending in _data is not a test of its own: it supplies
// the rows for the slot of the same name without the ending.
QTEST_MAIN(TestPlotPanel)
#include "tst_plotpanel.moc"
