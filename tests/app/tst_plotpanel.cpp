// The plot tab and the fit tab's curve button, driven through the window's own widgets.
#include "imagecheck.h"
#include "datapanel.h"
#include "plotpanel.h"
#include "widget.h"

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

#include <cmath>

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
    void copiesToClipboard();
    void styleDialogChangesStyle();
    void curveSteps_data();
    void curveSteps();
    void curveOverDataRange();
    void curveNeedsFitAndRange();
};

namespace {

template <typename T>
T *child(QObject &window, const char *name)
{
    return window.findChild<T *>(QLatin1String(name));
}

struct Window {
    Widget widget;
    PlotPanel *plot = nullptr;
    plotview::PlotView *view = nullptr;
    explicit Window(bool load = true)
    {
        widget.show();
        plot = widget.findChild<PlotPanel *>();
        view = plot->view();
        if (load)
            loaded = !widget.findChild<DataPanel *>()->loadFile(QStringLiteral(TAMSEL_TEST_DATA "/points.csv"));
    }
    void click(const char *button) { child<QToolButton>(widget, button)->click(); }
    QString status() const { return plot->statusLabel()->text(); }
    bool loaded = false;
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
    QVERIFY(window.view->curve().isEmpty());

    // A text cell is left out and said so.
    auto *table = child<QTableWidget>(window.widget, "inputTable");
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

    const QImage before = window.view->toImage(QSize(400, 300));
    child<QSpinBox>(window.widget, "decimalXBox")->setValue(4);
    child<QCheckBox>(window.widget, "scientificYCheck")->setChecked(true);
    QCOMPARE(window.view->xAxisFormat(), (plotview::AxisFormat{4, false}));
    QCOMPARE(window.view->yAxisFormat(), (plotview::AxisFormat{3, true}));

    // Titles and legend show in the picture without pressing the plot button again.
    QImage previous = window.view->toImage(QSize(400, 300));
    QVERIFY(previous != before);
    for (const char *check : {"titleDisplayCheck", "legendShowCheck", "xLabelCheck"}) {
        auto *box = child<QCheckBox>(window.widget, check);
        box->setChecked(!box->isChecked());
        const QImage now = window.view->toImage(QSize(400, 300));
        QVERIFY2(now != previous, check);
        previous = now;
    }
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
    QTRY_VERIFY(window.view->isVisible());
    QCoreApplication::processEvents();
    QVERIFY(!area->verticalScrollBar()->isVisible());
    QVERIFY(!area->horizontalScrollBar()->isVisible());
    QVERIFY(window.view->height() < area->viewport()->height());
    QVERIFY(window.view->height() > area->viewport()->height() / 2);

    // A fixed size larger than the area scrolls instead.
    window.view->setFixedPlotSize(QSize(2000, 1500));
    QTRY_VERIFY(area->verticalScrollBar()->isVisible());
    QCOMPARE(window.view->size(), QSize(2000, 1500));
}

void TestPlotPanel::savesSizedPlot_data()
{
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
    auto *dialog = child<QDialog>(window.widget, "plotSizeDialog");
    QVERIFY(dialog && dialog->isVisible());
    child<QSpinBox>(*dialog, "plotWidth")->setValue(640);
    child<QSpinBox>(*dialog, "plotHeight")->setValue(360);
    dialog->findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Ok)->click();
    QCOMPARE(window.view->fixedPlotSize(), std::optional(QSize(640, 360)));

    QCOMPARE(window.plot->savePlot(path), std::nullopt);
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    if (start.isEmpty()) {
        const QImage image(path);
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
    QVERIFY(error->contains(QLatin1String("plot")));
    QVERIFY(!QFile::exists(path));
}

void TestPlotPanel::copiesToClipboard()
{
    Window window;
    window.click("plotBtn");
    window.view->setFixedPlotSize(QSize(300, 200));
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

    QTest::newRow("not refined") << false << 5 << PlotPanel::default_curve_steps << false;
    QTest::newRow("level 0") << true << 0 << 1 << false;
    QTest::newRow("level 3") << true << 3 << 1000 << false;
    QTest::newRow("at the cap") << true << 6 << PlotPanel::max_curve_steps << false;
    QTest::newRow("past the cap") << true << 7 << PlotPanel::max_curve_steps << true;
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
    spin->setMaximum(std::max(spin->maximum(), level));
    spin->setValue(level);
    const PlotPanel::Steps result = window.plot->curveSteps();
    QCOMPARE(result.count, steps);
    QCOMPARE(result.capped, capped);
}

void TestPlotPanel::curveOverDataRange()
{
    Window window;
    window.plot->setCurveSource([] { return PlotPanel::Curve([](double x) { return x * x; }); });
    child<QTabWidget>(window.widget, "tabWidget")->setCurrentIndex(2);
    window.click("curveBtn");
    QCOMPARE(child<QTabWidget>(window.widget, "tabWidget")->currentIndex(), 1);
    QCOMPARE(window.view->data().size(), 6);
    const QList<QPointF> curve = window.view->curve();
    QCOMPARE(curve.size(), PlotPanel::default_curve_steps + 1);
    QCOMPARE(curve.first(), QPointF(1.0, 1.0));
    QCOMPARE(curve.last(), QPointF(6.0, 36.0));

    // A changed fit redraws the curve; a refined one has more samples and says when it is capped.
    child<QCheckBox>(window.widget, "refineCB")->setChecked(true);
    auto *spin = child<QSpinBox>(window.widget, "refineSP");
    spin->setMaximum(std::max(spin->maximum(), 9));
    spin->setValue(9);
    window.plot->setCurveSource([] { return PlotPanel::Curve([](double x) { return 1.0 / (x - 3.0); }); });
    window.plot->updateCurve();
    QCOMPARE(window.view->curve().size(), PlotPanel::max_curve_steps + 1);
    QVERIFY(!std::isfinite(window.view->curve().at(PlotPanel::max_curve_steps * 2 / 5).y())); // kept as a break
    QVERIFY2(window.status().contains(QLatin1String("1000000")), qPrintable(window.status()));
}

void TestPlotPanel::curveNeedsFitAndRange()
{
    Window window;
    window.plot->setCurveSource([] { return PlotPanel::Curve(); });
    window.click("curveBtn");
    QCOMPARE(window.view->data().size(), 6); // the data is plotted all the same
    QVERIFY(window.view->curve().isEmpty());
    QVERIFY2(window.status().contains(QLatin1String("no fitted curve")), qPrintable(window.status()));

    // One X value only: no range to draw the curve over.
    window.plot->setCurveSource([] { return PlotPanel::Curve([](double x) { return x; }); });
    auto *table = child<QTableWidget>(window.widget, "inputTable");
    table->setRowCount(1);
    window.click("curveBtn");
    QCOMPARE(window.view->data().size(), 1);
    QVERIFY(window.view->curve().isEmpty());
    QVERIFY(window.status().contains(QLatin1String("two different X values")));
}

QTEST_MAIN(TestPlotPanel)
#include "tst_plotpanel.moc"
