/*
 * Checks the tick, label and geometry functions of a plot against fixed inputs with known results.
 * Table-driven tests come in pairs: a slot ending in _data fills rows, and the slot it is named
 * after runs once per row and fetches the columns by name. Label tests for whole axes feed the
 * ticks from niceTicks or logTicks straight into the label functions, so a changed tick choice
 * also shows up there. The geometry tests work in pixel coordinates, mostly with a clip area of 10
 * by 10, and cover gaps, overflow and thinning of dense data. The tests share no state, so they
 * can run singly or in another order.
 */
#include <plotview/axisticks.h>
#include <plotview/plotgeometry.h>

#include <QTest>

#include <cmath>
#include <limits>

using plotview::AxisFormat;
using plotview::AxisRange;
using Values = QList<double>;

namespace {

// NaN compares unequal even to itself, so it serves as input here and never as an expected value.
constexpr double not_a_number = std::numeric_limits<double>::quiet_NaN();
constexpr double infinity = std::numeric_limits<double>::infinity();

// The tolerance is 1e-9 times the given scale, not relative to a and b, so a caller can compare
// values around zero. A NaN on either side gives false.
bool nearlyEqual(double a, double b, double scale)
{
    return std::abs(a - b) <= 1e-9 * scale;
}

} // namespace

// Qt Test finds the tests through the meta-object, so a test must stand under private slots. The
// link between a test and its table is just the name: renaming niceTicks without niceTicks_data
// would leave the test without its rows.
class TestAxisTicks : public QObject {
    Q_OBJECT

private slots:
    void niceTicks_data();
    void niceTicks();
    void ticksNearPrecisionLimit();
    void tickLabels_data();
    void tickLabels();
    void longLabelsAreComplete();
    void axisLabelsShareDecimals_data();
    void axisLabelsShareDecimals();
    void decimationKeepsColumnExtremes();
    void clipping_data();
    void clipping();
    void curveBreaksAndStaysFinite();
    void logTicks_data();
    void logTicks();
    void logTicksOverTheWholeDoubleRange();
    void logTickLabels_data();
    void logTickLabels();
    void polygonClipping_data();
    void polygonClipping();
    void bandBreaksAtGaps();
    void denseBandKeepsItsEnvelope();
};

void TestAxisTicks::niceTicks_data()
{
    QTest::addColumn<double>("lower");
    QTest::addColumn<double>("upper");
    QTest::addColumn<int>("target");
    QTest::addColumn<double>("step");
    QTest::addColumn<Values>("values");

    QTest::newRow("0..10 in 5") << 0.0 << 10.0 << 5 << 2.0 << Values{0, 2, 4, 6, 8, 10};
    QTest::newRow("0..1 in 5") << 0.0 << 1.0 << 5 << 0.2 << Values{0, 0.2, 0.4, 0.6, 0.8, 1.0};
    QTest::newRow("raw step exactly 1") << 0.0 << 4.0 << 4 << 1.0 << Values{0, 1, 2, 3, 4};
    // The raw step is 15.8 / 4 = 3.95, which goes to 5. The ticks are the multiples of 5 inside
    // the range, so neither -3.7 nor 12.1 gets one.
    QTest::newRow("odd range rounds up to 5") << -3.7 << 12.1 << 4 << 5.0 << Values{0, 5, 10};
    QTest::newRow("symmetric around zero") << -1.0 << 1.0 << 4 << 0.5 << Values{-1, -0.5, 0, 0.5, 1};
    QTest::newRow("small values") << 0.001 << 0.0095 << 4 << 0.002 << Values{0.002, 0.004, 0.006, 0.008};
    // The raw step is 8.8 / 4 = 2.2. Rounding up would give 5; the nearest nice step is 2, which
    // yields five ticks for a target of four. The target is therefore a guide, not an upper limit.
    QTest::newRow("nearest, not next above") << 1.6 << 10.4 << 4 << 2.0 << Values{2, 4, 6, 8, 10};
    // Neither 0.1, 0.3 nor 0.05 is exact in binary, so a strict test of a multiple against the
    // ends could lose the first or last tick.
    QTest::newRow("ends on multiples despite rounding") << 0.1 << 0.3 << 4 << 0.05 << Values{0.1, 0.15, 0.2, 0.25, 0.3};
    QTest::newRow("millions") << 1e6 << 5e6 << 4 << 1e6 << Values{1e6, 2e6, 3e6, 4e6, 5e6};
    QTest::newRow("negative only") << -250.0 << -20.0 << 3 << 100.0 << Values{-200, -100};
    QTest::newRow("empty range") << 5.0 << 5.0 << 4 << 0.0 << Values{};
    QTest::newRow("reversed range") << 2.0 << 1.0 << 4 << 0.0 << Values{};
    QTest::newRow("not finite") << 0.0 << infinity << 4 << 0.0 << Values{};
    QTest::newRow("NaN") << not_a_number << 1.0 << 4 << 0.0 << Values{};
    // Both ends are finite, but their difference of 3.4e308 exceeds the largest double, about
    // 1.8e308. Checking the ends alone would not catch this.
    QTest::newRow("span overflows") << -1.7e308 << 1.7e308 << 4 << 0.0 << Values{};
    QTest::newRow("no target") << 0.0 << 1.0 << 0 << 0.0 << Values{};
}

void TestAxisTicks::niceTicks()
{
    QFETCH(double, lower);
    QFETCH(double, upper);
    QFETCH(int, target);
    QFETCH(double, step);
    QFETCH(Values, values);

    const plotview::Ticks ticks = plotview::niceTicks({lower, upper}, target);
    // The scale is at least 1, so an expected step of 0 still has a tolerance of 1e-9 rather than
    // none.
    QVERIFY2(nearlyEqual(ticks.step, step, std::max(1.0, step)), qPrintable(QString::number(ticks.step)));
    // A failed QCOMPARE returns from the test, so the loop below never indexes past the end of a
    // shorter result.
    QCOMPARE(qsizetype(ticks.values.size()), values.size());
    for (qsizetype i = 0; i < values.size(); ++i) {
        QVERIFY2(nearlyEqual(ticks.values[std::size_t(i)], values[i], std::max(1.0, std::abs(upper))),
                 qPrintable(QString::number(ticks.values[std::size_t(i)])));
        // QCOMPARE on doubles allows a small relative difference, which shrinks to nothing when
        // one side is 0. A leftover such as 1e-17 passes the check above but fails here.
        if (values[i] == 0.0)
            QCOMPARE(ticks.values[std::size_t(i)], 0.0); // exactly, or the label reads "-0.0" or "1e-17"
    }
}

void TestAxisTicks::ticksNearPrecisionLimit()
{
    // Consecutive multiples of the step round to the same double here; the ticks must still be
    // few, unique and ascending, and computing them must end.
    const plotview::Ticks ticks = plotview::niceTicks({1e17, 1e17 + 64}, 8);
    // Doubles near 1e17 lie 16 apart, so the range holds only five: 1e17 plus 0, 16, 32, 48 and
    // 64. The raw step of 64 / 8 = 8 is smaller than that spacing, so adding it to a tick need not
    // move the value on.
    QVERIFY(!ticks.values.empty());
    QVERIFY(ticks.values.size() <= 20);
    for (std::size_t i = 1; i < ticks.values.size(); ++i)
        QVERIFY(ticks.values[i] > ticks.values[i - 1]);
}

void TestAxisTicks::tickLabels_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<int>("decimals"); // -1: automatic
    QTest::addColumn<bool>("scientific");
    QTest::addColumn<double>("step");
    QTest::addColumn<QString>("label");

    QTest::newRow("fixed decimals") << 1.5 << 2 << false << 0.5 << "1.50";
    QTest::newRow("fixed rounds") << 12345.678 << 2 << false << 1000.0 << "12345.68";
    QTest::newRow("no decimals") << 1e6 << 0 << false << 1e6 << "1000000";
    QTest::newRow("negative count taken as none") << 2.0 << -3 << false << 1.0 << "2";
    // With step 0.1 one decimal is enough, so the rounding error in the 17th digit stays out of
    // the label.
    QTest::newRow("automatic from step hides noise") << 0.30000000000000004 << -1 << false << 0.1 << "0.3";
    QTest::newRow("automatic for large steps") << 2000.0 << -1 << false << 1000.0 << "2000";
    QTest::newRow("automatic for tiny steps") << 0.0015 << -1 << false << 0.0005 << "0.0015";
    // Rounded to two decimals nothing but zero is left of -0.0001, and the sign must go with it.
    QTest::newRow("no negative zero") << -0.0001 << 2 << false << 0.1 << "0.00";
    QTest::newRow("negative zero value") << -0.0 << 1 << false << 0.1 << "0.0";
    QTest::newRow("scientific") << 1500.0 << 1 << true << 500.0 << "1.5e+03";
    QTest::newRow("scientific small") << 2.5e-5 << -1 << true << 5e-6 << "2.5e-05";
    QTest::newRow("scientific zero") << 0.0 << -1 << true << 0.5 << "0e+00";
    // Unlike in the fixed case above, the mantissa does not round to zero here, so the sign stays.
    QTest::newRow("scientific negative zero") << -1e-20 << 2 << true << 1.0 << "-1.00e-20";
    QTest::newRow("scientific zero mantissa without sign") << -0.0 << 2 << true << 1.0 << "0.00e+00";
}

void TestAxisTicks::tickLabels()
{
    QFETCH(double, value);
    QFETCH(int, decimals);
    QFETCH(bool, scientific);
    QFETCH(double, step);
    QFETCH(QString, label);

    AxisFormat format;
    // Only -1 leaves the default, which means automatic. Other negative counts are passed on, so
    // that the row with -3 really reaches formatTick.
    if (decimals >= 0 || decimals < -1)
        format.decimals = decimals;
    format.scientific = scientific;
    QCOMPARE(plotview::formatTick(value, format, step), label);
}

void TestAxisTicks::longLabelsAreComplete()
{
    // 1e300 in fixed-point with 99 decimals: 301 digits, the point and 99 zeros, nothing cut.
    AxisFormat format;
    format.decimals = 99;
    const QString text = plotview::formatTick(1e300, format, 1e299);
    // Only the length, the first digit and the fraction are checked. The double nearest to 1e300
    // is not exactly that power of ten, so the digits in between are not all zeros.
    QCOMPARE(text.size(), 301 + 1 + 99);
    QVERIFY(text.startsWith(u'1'));
    QVERIFY(text.endsWith(u'.' + QString(99, u'0')));
}

// A label's decimals depend on its neighbours: 1.5 needs one, so 0.5 and 1 also get one and read
// "5.0e-01" and "1.0e+00" in scientific form. With 0 decimals given, 1.5 is rounded to "2e+00"
// instead of the count being raised.
void TestAxisTicks::axisLabelsShareDecimals_data()
{
    QTest::addColumn<double>("lower");
    QTest::addColumn<double>("upper");
    QTest::addColumn<int>("decimals"); // -1: automatic
    QTest::addColumn<bool>("scientific");
    QTest::addColumn<QStringList>("labels");

    QTest::newRow("fixed, automatic") << 0.4 << 1.6 << -1 << false << QStringList{"0.5", "1.0", "1.5"};
    QTest::newRow("fixed, given") << 0.4 << 1.6 << 3 << false << QStringList{"0.500", "1.000", "1.500"};
    QTest::newRow("scientific, automatic") << 0.4 << 1.6 << -1 << true << QStringList{"5.0e-01", "1.0e+00", "1.5e+00"};
    QTest::newRow("scientific, given") << 0.4 << 1.6 << 0 << true << QStringList{"5e-01", "1e+00", "2e+00"};
    QTest::newRow("scientific across zero")
        << -2e-3 << 2e-3 << -1 << true << QStringList{"-2e-03", "-1e-03", "0e+00", "1e-03", "2e-03"};
}

void TestAxisTicks::axisLabelsShareDecimals()
{
    QFETCH(double, lower);
    QFETCH(double, upper);
    QFETCH(int, decimals);
    QFETCH(bool, scientific);
    QFETCH(QStringList, labels);

    AxisFormat format;
    if (decimals >= 0)
        format.decimals = decimals;
    format.scientific = scientific;
    // The target is 3 for each row. For 0.4..1.6 the raw step is 0.4, which becomes 0.5 and gives
    // the ticks 0.5, 1 and 1.5.
    QCOMPARE(plotview::tickLabels(plotview::niceTicks({lower, upper}, 3), format), labels);
}

void TestAxisTicks::decimationKeepsColumnExtremes()
{
    // A zigzag of 1000 points over 10 pixel columns: each column must keep its lowest and highest
    // point, in their order, and nothing else.
    std::vector<QPointF> pixels;
    for (int i = 0; i < 1000; ++i)
        pixels.emplace_back(i / 100.0, (i % 7) * 10.0 + i / 100);
    const QPolygonF reduced = plotview::decimateByColumn(pixels, 0.0, 10.0);
    QCOMPARE(reduced.size(), 20);
    for (int column = 0; column < 10; ++column) {
        const QPointF a = reduced[2 * column], b = reduced[2 * column + 1];
        QCOMPARE(int(std::floor(a.x())), column);
        QCOMPARE(int(std::floor(b.x())), column);
        QCOMPARE(std::min(a.y(), b.y()), 0.0 + column);
        QCOMPARE(std::max(a.y(), b.y()), 60.0 + column);
        // The lowest and highest point may come in either order, but they must keep the order of
        // the curve, or the line would run backwards.
        QVERIFY(a.x() < b.x());
    }

    // Outside the columns only the ends of each run survive: the segments into the area stay exact.
    const std::vector<QPointF> outside{{-50, 1}, {-40, 9}, {-30, 5}, {0.5, 2}, {20, 3}, {30, 7}};
    const QPolygonF kept = plotview::decimateByColumn(outside, 0.0, 10.0);
    QCOMPARE(kept, (QPolygonF{{-50, 1}, {-30, 5}, {0.5, 2}, {20, 3}, {30, 7}}));
}

void TestAxisTicks::clipping_data()
{
    QTest::addColumn<QPolygonF>("line");
    QTest::addColumn<QList<QPolygonF>>("parts");

    QTest::newRow("inside unchanged") << QPolygonF{{1, 1}, {5, 5}, {9, 1}}
                                      << QList<QPolygonF>{{{1, 1}, {5, 5}, {9, 1}}};
    QTest::newRow("cut where it leaves") << QPolygonF{{5, 5}, {15, 5}} << QList<QPolygonF>{{{5, 5}, {10, 5}}};
    QTest::newRow("crossing the whole area") << QPolygonF{{-10, 5}, {20, 5}} << QList<QPolygonF>{{{0, 5}, {10, 5}}};
    // The segment from (2, 20) to (8, 20) lies wholly outside. Joining the two parts would draw a
    // false line along the border.
    QTest::newRow("out and back gives two parts")
        << QPolygonF{{2, 2}, {2, 20}, {8, 20}, {8, 2}} << QList<QPolygonF>{{{2, 2}, {2, 10}}, {{8, 10}, {8, 2}}};
    // The bounding box of this line covers the whole area although no segment touches it, so a
    // test of the box alone would not be enough.
    QTest::newRow("outside entirely") << QPolygonF{{-5, -5}, {-1, 20}, {20, 30}} << QList<QPolygonF>{};
    QTest::newRow("huge coordinates cut to the border")
        << QPolygonF{{5, 5}, {5, 1e12}} << QList<QPolygonF>{{{5, 5}, {5, 10}}};
    QTest::newRow("single point inside") << QPolygonF{{3, 3}} << QList<QPolygonF>{{{3, 3}}};
}

void TestAxisTicks::clipping()
{
    QFETCH(QPolygonF, line);
    QFETCH(QList<QPolygonF>, parts);
    const auto clipped =
        plotview::clipPolyline(std::span<const QPointF>(line.constData(), line.size()), QRectF(0, 0, 10, 10));
    // The parts must come in the order in which the line runs through them, as they are compared
    // by index.
    QCOMPARE(qsizetype(clipped.size()), parts.size());
    for (qsizetype i = 0; i < parts.size(); ++i)
        QCOMPARE(clipped[std::size_t(i)], parts[i]);
}

void TestAxisTicks::curveBreaksAndStaysFinite()
{
    // Ten data units map to 100 pixels, and y is turned upside down because pixel rows count
    // downwards: (1, 1) becomes (10, 90).
    const plotview::DataTransform transform({0, 10}, {0, 10}, QRectF(0, 0, 100, 100));
    // A fitted function without a value at x = 5, and one that overflows.
    const std::vector<QPointF> curve{{1, 1}, {4, 4}, {5, not_a_number}, {6, 6}, {9, 1e300}, {9.5, infinity}, {10, 5}};
    const auto parts = plotview::curvePolylines(curve, transform, QRectF(0, 0, 100, 100));
    QCOMPARE(parts.size(), std::size_t(3));
    QCOMPARE(parts[0], (QPolygonF{{10, 90}, {40, 60}}));
    // The first point is (6, 6) and the second is where the steep segment towards 1e300 is cut at
    // the border. The infinite sample after it ends the part, just as NaN does.
    QCOMPARE(parts[1].size(), 2);
    QCOMPARE(parts[1].front(), QPointF(60, 40));
    for (const QPointF &p : parts[1])
        QVERIFY(p.y() >= 0 && p.y() <= 100);
    QCOMPARE(parts[2], QPolygonF{QPointF(100, 50)}); // the lone point after the overflow

    // A dense curve is reduced to about two points per pixel column.
    std::vector<QPointF> dense;
    // This puts 1000 samples in each of the 100 columns. The sine stays between 1 and 9, inside
    // the axis range, so clipping does not add points to the count.
    for (int i = 0; i < 100000; ++i)
        dense.emplace_back(i / 10000.0, std::sin(i * 0.01) * 4 + 5);
    const auto reduced = plotview::curvePolylines(dense, transform, QRectF(0, 0, 100, 100));
    qsizetype points = 0;
    for (const QPolygonF &part : reduced)
        points += part.size();
    QVERIFY2(points <= 2 * 100 + 2, qPrintable(QString::number(points)));
}

void TestAxisTicks::logTicks_data()
{
    QTest::addColumn<double>("lower");
    QTest::addColumn<double>("upper");
    QTest::addColumn<int>("target");
    QTest::addColumn<double>("step"); // 0: not evenly spaced
    QTest::addColumn<Values>("values"); // compared exactly

    QTest::newRow("1-2-5 over three decades")
        << 1.0 << 1000.0 << 12 << 0.0 << Values{1, 2, 5, 10, 20, 50, 100, 200, 500, 1000};
    QTest::newRow("exact decimal values") << 0.001 << 0.01 << 5 << 0.0 << Values{0.001, 0.002, 0.005, 0.01};
    QTest::newRow("decades when 1-2-5 are too many")
        << 1.0 << 1e6 << 7 << 0.0 << Values{1, 10, 100, 1e3, 1e4, 1e5, 1e6};
    // The seven decades exceed the target of 6 by one, so only every other one is kept, which
    // leaves four ticks.
    QTest::newRow("every other decade") << 1.0 << 1e6 << 6 << 0.0 << Values{1, 100, 1e4, 1e6};
    QTest::newRow("every fourth decade, on multiples of four")
        << 1e-10 << 1e20 << 10 << 0.0 << Values{1e-8, 1e-4, 1, 1e4, 1e8, 1e12, 1e16, 1e20};
    // The nonzero step marks evenly spaced ticks. Such ticks get labels with the usual decimals,
    // see the last row of logTickLabels_data.
    QTest::newRow("inside a decade: linear ticks") << 2.0 << 8.0 << 4 << 2.0 << Values{2, 4, 6, 8};
    // Only one power of ten, 10, lies in this range. A single tick would not show the scale, so
    // 1-2-5 ticks are used even though three exceed the target of 1.
    QTest::newRow("too few decades: 1-2-5 after all") << 3.0 << 40.0 << 1 << 0.0 << Values{5, 10, 20};
    QTest::newRow("zero lower end") << 0.0 << 100.0 << 5 << 0.0 << Values{};
    QTest::newRow("negative") << -10.0 << 100.0 << 5 << 0.0 << Values{};
    QTest::newRow("reversed") << 100.0 << 10.0 << 5 << 0.0 << Values{};
    QTest::newRow("infinite") << 1.0 << infinity << 5 << 0.0 << Values{};
    QTest::newRow("NaN") << not_a_number << 10.0 << 5 << 0.0 << Values{};
    QTest::newRow("no target") << 1.0 << 100.0 << 0 << 0.0 << Values{};
}

void TestAxisTicks::logTicks()
{
    QFETCH(double, lower);
    QFETCH(double, upper);
    QFETCH(int, target);
    QFETCH(double, step);
    QFETCH(Values, values);

    const plotview::Ticks ticks = plotview::logTicks({lower, upper}, target);
    QCOMPARE(ticks.step, step);
    // Lists are compared element by element with plain equality, so a tick that is off in the last
    // bit, say from repeated multiplication by 10, fails.
    QCOMPARE(Values(ticks.values.begin(), ticks.values.end()), values);
}

void TestAxisTicks::logTicksOverTheWholeDoubleRange()
{
    // From the subnormals to the largest powers of ten: few ticks, ascending, all inside.
    const AxisRange range{1e-320, 1.7e308};
    const plotview::Ticks ticks = plotview::logTicks(range, 8);
    // One tick more than the target of 8 is accepted.
    QVERIFY(ticks.values.size() >= 2 && ticks.values.size() <= 9);
    for (std::size_t i = 0; i < ticks.values.size(); ++i) {
        QVERIFY(ticks.values[i] >= range.lower && ticks.values[i] <= range.upper);
        if (i > 0)
            QVERIFY(ticks.values[i] > ticks.values[i - 1]);
    }
}

void TestAxisTicks::logTickLabels_data()
{
    QTest::addColumn<double>("lower");
    QTest::addColumn<double>("upper");
    QTest::addColumn<int>("decimals"); // -1: automatic
    QTest::addColumn<bool>("scientific");
    QTest::addColumn<int>("target");
    QTest::addColumn<QStringList>("labels");

    // The three decimals asked for are ignored: 0.01 does not become "0.010". Log ticks differ in
    // magnitude, so a shared count would pad some and could cut others.
    QTest::newRow("exact texts, whatever the decimals")
        << 0.001 << 0.01 << 3 << false << 5 << QStringList{"0.001", "0.002", "0.005", "0.01"};
    // "10000" and "1e+04" are equally long and fixed-point wins the tie; from 100000 on the
    // scientific form is shorter.
    QTest::newRow("shortest of fixed and scientific")
        << 1000.0 << 1e6 << -1 << false << 5 << QStringList{"1000", "10000", "1e+05", "1e+06"};
    QTest::newRow("scientific") << 1000.0 << 1e6 << -1 << true << 5 << QStringList{"1e+03", "1e+04", "1e+05", "1e+06"};
    QTest::newRow("scientific with decimals")
        << 0.1 << 10.0 << 1 << true << 8
        << QStringList{"1.0e-01", "2.0e-01", "5.0e-01", "1.0e+00", "2.0e+00", "5.0e+00", "1.0e+01"};
    QTest::newRow("inside a decade as on a linear axis")
        << 2.0 << 8.0 << 2 << false << 4 << QStringList{"2.00", "4.00", "6.00", "8.00"};
}

void TestAxisTicks::logTickLabels()
{
    QFETCH(double, lower);
    QFETCH(double, upper);
    QFETCH(int, decimals);
    QFETCH(bool, scientific);
    QFETCH(int, target);
    QFETCH(QStringList, labels);

    AxisFormat format;
    if (decimals >= 0)
        format.decimals = decimals;
    format.scientific = scientific;
    QCOMPARE(plotview::logTickLabels(plotview::logTicks({lower, upper}, target), format), labels);
}

void TestAxisTicks::polygonClipping_data()
{
    QTest::addColumn<QPolygonF>("polygon");
    QTest::addColumn<QPolygonF>("clipped"); // the same points, starting anywhere

    QTest::newRow("inside unchanged") << QPolygonF{{1, 1}, {9, 1}, {5, 8}} << QPolygonF{{1, 1}, {9, 1}, {5, 8}};
    // The slanted edge runs exactly through the corner (10, 10), where two borders meet. The
    // expected outline has that point once, and the size check would catch a duplicate.
    QTest::newRow("corner cut off") << QPolygonF{{5, 5}, {15, 5}, {5, 15}}
                                    << QPolygonF{{5, 5}, {10, 5}, {10, 10}, {5, 10}};
    // No corner of the polygon lies inside and no edge crosses the area, yet the result must be
    // the whole area, not nothing.
    QTest::newRow("covering the whole area") << QPolygonF{{-1e12, -1e12}, {1e12, -1e12}, {1e12, 1e12}, {-1e12, 1e12}}
                                             << QPolygonF{{0, 0}, {10, 0}, {10, 10}, {0, 10}};
    QTest::newRow("outside entirely") << QPolygonF{{20, 20}, {30, 20}, {25, 30}} << QPolygonF{};
}

void TestAxisTicks::polygonClipping()
{
    QFETCH(QPolygonF, polygon);
    QFETCH(QPolygonF, clipped);
    const QPolygonF result =
        plotview::clipPolygon(std::span<const QPointF>(polygon.constData(), polygon.size()), QRectF(0, 0, 10, 10));
    QCOMPARE(result.size(), clipped.size());
    // An empty list has no front() to look for, and the sizes are already known to agree.
    if (clipped.isEmpty())
        return;
    // Clipping may start the outline at any corner, so the comparison begins at the first expected
    // point and wraps round the end. The direction still has to match.
    const qsizetype start = result.indexOf(clipped.front());
    QVERIFY(start >= 0);
    for (qsizetype i = 0; i < clipped.size(); ++i)
        QCOMPARE(result[(start + i) % result.size()], clipped[i]);
}

void TestAxisTicks::bandBreaksAtGaps()
{
    // Upper at y = 2, lower at y = 8 (pixels), with no value at x = 5: two areas, each closed
    // along the upper line forwards and the lower line backwards.
    std::vector<QPointF> upper, lower;
    for (int x = 0; x <= 10; ++x) {
        // Only the upper line has the gap; a missing value on one side is enough to break the
        // band.
        upper.emplace_back(x, x == 5 ? not_a_number : 2.0);
        lower.emplace_back(x, 8.0);
    }
    // The area is larger than the band on all sides, so clipping does not alter the points.
    const auto polygons = plotview::bandPolygons(upper, lower, QRectF(-1, -1, 100, 100));
    QCOMPARE(polygons.size(), std::size_t(2));
    QCOMPARE(polygons[0], (QPolygonF{{0, 2}, {1, 2}, {2, 2}, {3, 2}, {4, 2}, {4, 8}, {3, 8}, {2, 8}, {1, 8}, {0, 8}}));
    QCOMPARE(polygons[1].boundingRect(), QRectF(6, 2, 4, 6));

    // A lone sample between gaps has no area.
    upper[7].setY(not_a_number);
    // Now x = 6 stands alone between the gaps at 5 and 7 and is dropped. The two areas left are
    // 0..4 and 8..10.
    QCOMPARE(plotview::bandPolygons(upper, lower, QRectF(-1, -1, 100, 100)).size(), std::size_t(2));
}

void TestAxisTicks::denseBandKeepsItsEnvelope()
{
    // 100 000 samples of a wiggling band over 50 pixel columns, after a wild stretch far out to
    // the left: a few points per column, the same outline, and the wild stretch leaves no mark
    // (an envelope over it would pull the edge into the area up to y = -500).
    std::vector<QPointF> upper, lower;
    for (int i = 0; i < 1000; ++i) {
        const double wild = i % 2 ? 500.0 : -500.0;
        upper.emplace_back(-1000 + i * 0.999, wild);
        lower.emplace_back(-1000 + i * 0.999, -wild);
    }
    // This sample lies between the wild stretch and the area. The segment from here to x = 0.5
    // crosses the left border, so it alone decides where the band enters: the upper line at about
    // y = 26.7.
    upper.emplace_back(-1, 40);
    lower.emplace_back(-1, 60);
    for (int i = 0; i < 100000; ++i) {
        const double x = 0.5 + i / 2000.0;
        upper.emplace_back(x, 20 + 5 * std::sin(i * 0.37));
        lower.emplace_back(x, 80 + 5 * std::cos(i * 0.53));
    }
    const auto polygons = plotview::bandPolygons(upper, lower, QRectF(0, 0, 50, 100));
    QCOMPARE(polygons.size(), std::size_t(1));
    const QPolygonF &band = polygons.front();
    // Two lines with two points for each of the 50 columns make 200; the other 8 leave room for
    // the ends.
    QVERIFY2(band.size() <= 4 * 50 + 8, qPrintable(QString::number(band.size())));
    const QRectF bounds = band.boundingRect();
    // The upper line swings between 15 and 25 and the lower one between 75 and 85. The tolerance
    // is there because a sample need not fall exactly on a peak.
    QVERIFY2(std::abs(bounds.top() - 15) < 0.01, qPrintable(QString::number(bounds.top())));
    QVERIFY2(std::abs(bounds.bottom() - 85) < 0.01, qPrintable(QString::number(bounds.bottom())));
    // The samples inside begin at 0.5, so an edge at 0 shows that the segment from x = -1 was cut
    // at the border and not dropped.
    QCOMPARE(bounds.left(), 0.0);
}

// No application object is created, so tests added here must not need one, for instance for
// widgets or an event loop. The moc file is included below because a class with Q_OBJECT is
// defined in this source file rather than in a header.
QTEST_APPLESS_MAIN(TestAxisTicks)
#include "tst_axisticks.moc"
