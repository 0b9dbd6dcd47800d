// The loops over all points, called directly in every build this processor runs, against plain
// scalar sums in long double.

#include <kernels.h>

#include <QTest>

#include <cmath>
#include <limits>
#include <random>
#include <vector>

using fitting::detail::Kernels;

// Test columns and QFETCH pass values through Qt's meta-type system, which has to know this
// pointer type.
Q_DECLARE_METATYPE(const Kernels *)

namespace {

// One row per build the processor runs.
void addBuildRows()
{
    // A build that kernelBuild() does not return gets no row, so the number of rows depends on the
    // processor. The rows carry the pointer itself.
    QTest::addColumn<const Kernels *>("build");
    for (const char *name : {"baseline", "avx2", "avx512"}) {
        if (const Kernels *build = fitting::detail::kernelBuild(name))
            QTest::newRow(name) << build;
    }
}

// Measures the error in steps from the expected value to the next double above it. Around 1.0 a
// step is 2.2e-16, so a result of 1 + 4.4e-16 is 2 units off.
double unitsInLastPlace(double got, double expected)
{
    // Equal values leave early, which also keeps two equal infinities from ending in inf - inf.
    if (got == expected)
        return 0.0;
    const double spacing = std::nextafter(expected, std::numeric_limits<double>::infinity()) - expected;
    return std::abs(got - expected) / spacing;
}

} // namespace

// Each test takes its rows from addBuildRows(), so every check is repeated for each build that is
// available.
class TestKernels : public QObject {
    Q_OBJECT

private slots:
    void expIsWithinTwoUnitsOfTheLibrary_data();
    void expIsWithinTwoUnitsOfTheLibrary();
    void gramMatchesScalarSums_data();
    void gramMatchesScalarSums();
    void chunkSummaryFindsEveryUnusablePoint_data();
    void chunkSummaryFindsEveryUnusablePoint();
};

void TestKernels::expIsWithinTwoUnitsOfTheLibrary_data()
{
    addBuildRows();
}

// With a = 0 and y = -1 the sum e*(a*e - y) is exp(b*(t - shift)) itself, point by point.
void TestKernels::expIsWithinTwoUnitsOfTheLibrary()
{
    QFETCH(const Kernels *, build);
    // The fixed seed gives every build and every run the same arguments.
    std::mt19937_64 generator(7);
    std::uniform_real_distribution<double> wide(-745.0, 710.0);
    std::uniform_real_distribution<double> narrow(-1.0, 1.0);
    // The fixed arguments cover both zeros, half of ln 2 on either side, and the ends of the
    // range: exp(709.7) is just below overflow, exp(-708.3) is just above the smallest normal
    // double and exp(-744) is subnormal.
    std::vector<double> arguments{
        0.0,   -0.0,   1.0,    -1.0,  0.5 * std::log(2.0), -0.5 * std::log(2.0), 708.0, -708.0, 708.3, -708.3,
        709.7, -744.0, 1e-300, 5e-324};
    for (int i = 0; i < 200000; ++i)
        arguments.push_back(i % 2 ? wide(generator) : narrow(generator));
    const double minusOne = -1.0;
    double worst = 0.0;
    double worstAt = 0.0;
    for (double x : arguments) {
        double sums[6];
        // One point with shift 0, a = 0 and b = 1. The six sums are the products of e, s and r in
        // the order ee, es, er, ss, sr, rr, so index 2 holds e*r, and r is 1 here.
        build->exponentialGram(&x, &minusOne, 1, 0.0, 0.0, 1.0, sums);
        const double expected = std::exp(x);
        const double error = unitsInLastPlace(sums[2], expected);
        if (error > worst) {
            worst = error;
            worstAt = x;
        }
    }
    QVERIFY2(worst <= 2.0, qPrintable(QStringLiteral("%1 units at %2").arg(worst).arg(worstAt, 0, 'g', 17)));

    // Beyond the range of doubles the sums are not finite (0 * inf makes a NaN here) rather than
    // wrapped around to some finite value.
    const double large = 720.0;
    double sums[6];
    build->exponentialGram(&large, &minusOne, 1, 0.0, 0.0, 1.0, sums);
    QVERIFY(!std::isfinite(sums[2]));
    // exp(-800) is far below the smallest subnormal, so the sum has to be zero, not a small
    // leftover.
    const double small = -800.0;
    build->exponentialGram(&small, &minusOne, 1, 0.0, 0.0, 1.0, sums);
    QCOMPARE(sums[2], 0.0);
}

void TestKernels::gramMatchesScalarSums_data()
{
    addBuildRows();
}

// Builds both sets of sums point by point in long double, then compares them with one call of each
// kernel on the same data.
void TestKernels::gramMatchesScalarSums()
{
    QFETCH(const Kernels *, build);
    // 1027 points: whole vectors and a remainder, y of both signs and a zero.
    std::mt19937_64 generator(11);
    std::normal_distribution<double> noise(0.0, 0.3);
    std::vector<double> t;
    std::vector<double> y;
    // 1027 is 1024 + 3, so vectors of 4 or 8 doubles leave three points over. Towards the end the
    // curve falls to about 0.2, below the noise of 0.3, which is where negative y come from.
    for (int i = 0; i < 1027; ++i) {
        t.push_back(3.0 + 0.01 * i);
        y.push_back(i == 500 ? 0.0 : 1.7 * std::exp(-0.4 * (t.back() - 8.0)) + noise(generator));
    }
    // The parameters are close to the generating 1.7 and -0.4 but not equal to them, so the
    // residuals hold a systematic part as well as noise.
    const double shift = 8.0;
    const double a = 1.6;
    const double b = -0.41;
    long double expected[6] = {};
    long double logExpected[6] = {};
    long usable = 0;
    for (std::size_t i = 0; i < t.size(); ++i) {
        const long double u = static_cast<long double>(t[i]) - shift;
        const long double e = std::exp(b * u);
        const long double s = a * u * e;
        const long double r = a * e - y[i];
        const long double row[3] = {e, s, r};
        // Walks the upper triangle row by row: (0,0), (0,1), (0,2), (1,1), (1,2), (2,2) land in
        // entries 0 to 5. The kernels must store their sums in the same order.
        for (int k = 0, j = 0; j < 3; ++j)
            for (int m = j; m < 3; ++m)
                expected[k++] += row[j] * row[m];
        // The logarithm exists only for positive y, so the zero at i = 500 and the negative values
        // are left out of these sums and of the count.
        if (y[i] > 0.0) {
            ++usable;
            const long double w = y[i];
            const long double weighted[3] = {w, w * u, w * std::log(static_cast<long double>(y[i]))};
            for (int k = 0, j = 0; j < 3; ++j)
                for (int m = j; m < 3; ++m)
                    logExpected[k++] += weighted[j] * weighted[m];
        }
    }
    double sums[6];
    build->exponentialGram(t.data(), y.data(), static_cast<long>(t.size()), shift, a, b, sums);
    double logSums[6];
    const long count =
        build->weightedLogGram(t.data(), y.data(), static_cast<long>(t.size()), shift, 1.0, 1.0, 1, logSums);
    // The number of points used is compared first, since sums over a different set of points could
    // not agree.
    QCOMPARE(count, usable);
    for (int k = 0; k < 6; ++k) {
        // The bound is relative to each sum, about 450 times the double rounding unit of 2.2e-16,
        // which leaves room for adding 1027 terms in another order.
        QVERIFY2(std::abs(sums[k] - expected[k]) <= 1e-13 * std::abs(expected[k]), qPrintable(QString::number(k)));
        QVERIFY2(std::abs(logSums[k] - logExpected[k]) <= 1e-13 * std::abs(logExpected[k]),
                 qPrintable(QString::number(k)));
    }
}

void TestKernels::chunkSummaryFindsEveryUnusablePoint_data()
{
    addBuildRows();
}

void TestKernels::chunkSummaryFindsEveryUnusablePoint()
{
    QFETCH(const Kernels *, build);
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    std::vector<double> x;
    std::vector<double> y;
    for (int i = 0; i < 1001; ++i) {
        x.push_back(0.5 + i);
        // The values cycle through negative, zero and positive. Since x starts at 0.5, the call
        // with 1 as its fourth argument must accept the chunk although y has zeros and negative
        // values.
        y.push_back(i % 3 == 0 ? -1.0 * i : (i % 3 == 1 ? 0.0 : 2.0 * i));
    }
    double summary[4];
    long counts[2];
    QVERIFY(build->summariseChunk(x.data(), y.data(), long(x.size()), 1, summary, counts));
    long double sum = 0.0;
    for (double v : y)
        sum += v;
    const long double mean = sum / y.size();
    // The fourth summary value is the sum of squared deviations from the mean, so the mean has to
    // be known before this second pass.
    long double squares = 0.0;
    for (double v : y)
        squares += (v - mean) * (v - mean);
    QCOMPARE(summary[0], 0.5);
    QCOMPARE(summary[1], 1000.5);
    QVERIFY(std::abs(summary[2] - double(sum)) <= 1e-13 * std::abs(double(sum)));
    QVERIFY(std::abs(summary[3] - double(squares)) <= 1e-13 * double(squares));
    // Of the 1001 values 334 fall in the negative branch, one of them the -0.0, and 333 in the
    // positive one, so both counts are 333.
    QCOMPARE(counts[0], 333L);
    QCOMPARE(counts[1], 333L); // i = 0 gives -0.0, which is neither

    // Each bad value, at the start, in the middle and in the remainder, marks the chunk.
    for (std::size_t at : {std::size_t(0), std::size_t(517), x.size() - 1}) {
        for (double bad : {nan, inf, -inf}) {
            for (std::vector<double> *column : {&x, &y}) {
                // The old value is put back after each check, so exactly one bad value is present
                // at a time.
                const double kept = (*column)[at];
                (*column)[at] = bad;
                QVERIFY(!build->summariseChunk(x.data(), y.data(), long(x.size()), 0, summary, counts));
                (*column)[at] = kept;
            }
        }
        // Zero and negative x are refused only when the fourth argument is 1; with 0 the same
        // chunk passes. NaN and infinity are refused even with 0, as the loop above checks.
        const double kept = x[at];
        for (double outside : {0.0, -0.0, -3.0}) {
            x[at] = outside;
            QVERIFY(!build->summariseChunk(x.data(), y.data(), long(x.size()), 1, summary, counts));
            QVERIFY(build->summariseChunk(x.data(), y.data(), long(x.size()), 0, summary, counts));
        }
        x[at] = kept;
    }
}

QTEST_GUILESS_MAIN(TestKernels)
#include "tst_kernels.moc"
