/*
 * Checks curve fitting from outside: it makes points from known coefficients, fits them through
 * the public functions of fitting and compares the result with closed forms, tabulated values or
 * models written out again in this file. Tables hold ready FitRequest values, so one test body
 * serves many models; generated() produces y, withNoise() disturbs it with a seeded generator, and
 * normalEquations() solves linear models independently in long double. What a fit returns is then
 * passed on to band, evaluate, residuals, solveForX and equationText, which are tested on real
 * results. The tests share no state, so they can run alone and in any order. The model formulas
 * here must stay independent of the library, or a common mistake would go unnoticed.
 */
#include <fitting/fitting.h>
#include <quenth/quenth.h>

#include <QTest>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <random>
#include <vector>

using fitting::ErrorKind;
using fitting::FitRequest;
using fitting::FitResult;
using fitting::ModelKind;

// Tables store whole requests and setting lists as cells. QTest finds the type of a column through
// the meta type system, so addColumn and QFETCH need these types known to it.
Q_DECLARE_METATYPE(fitting::FitRequest)
Q_DECLARE_METATYPE(std::vector<fitting::ParameterSetting>)

namespace {

using Values = QList<double>;

// The tables carry QList, which QTest already knows as a cell type, while the fitting calls below
// take std::vector. This copy is the bridge between the two.
std::vector<double> toVector(const Values &values)
{
    return std::vector<double>(values.begin(), values.end());
}

// Evenly spaced values with both ends included, so `count` must be at least 2: the step divides by
// count - 1. range(-5, 5, 21) gives steps of 0.5.
Values range(double first, double last, int count)
{
    Values values;
    // Multiplying by i before dividing keeps whole-number grids exact: for range(0, 9, 10) each
    // value is 9 * i / 9 = i, with no rounded step that could add up.
    for (int i = 0; i < count; ++i)
        values.append(first + (last - first) * i / (count - 1));
    return values;
}

// The models written out directly, as the oracle for generated data.
double modelValue(ModelKind kind, const Values &c, double x)
{
    // c[0] is the coefficient that a fixed intercept replaces, for every built-in kind. The tests
    // rely on this when they pass truth[0] as the intercept.
    switch (kind) {
    // Horner's rule from the highest coefficient down, with c[k] belonging to x^k. For c = {3, -2}
    // and x = 2, y goes 0, -2, then -2 * 2 + 3 = -1. An empty list gives 0.
    case ModelKind::Polynomial: {
        double y = 0.0;
        for (qsizetype k = c.size(); k-- > 0;)
            y = y * x + c[k];
        return y;
    }
    case ModelKind::Exponential:
        return c[0] * std::exp(c[1] * x);
    case ModelKind::ExponentialBase:
        return c[0] * std::pow(c[1], x);
    case ModelKind::Logarithmic:
        return c[0] + c[1] * std::log(x);
    case ModelKind::Power:
        return c[0] * std::pow(x, c[1]);
    // A custom model has no formula of its own here; generated() sends it to expressionValues()
    // instead. Should one arrive, NaN makes the comparison that uses it fail.
    case ModelKind::Custom:
        break;
    }
    return std::nan("");
}

// Values of `expression` in x with the parameters (in order of first appearance) set to `c`.
std::vector<double> expressionValues(const QString &expression, const Values &c, const std::vector<double> &x)
{
    // The parser lists the names in the order they appear, and x is taken out so that what remains
    // lines up with `c`. For "a1*x+exp(b*x)-c^x" the order is a1, b, c. The expression must parse
    // and `c` must hold one value for each name, since neither is checked here.
    const auto parsed = quenth::parse_expression(expression, true);
    QStringList names = parsed->args;
    names.removeAll(QStringLiteral("x"));
    // The program takes its arguments by position: x first, then the parameters. The layout of
    // `values` below has to match this list.
    const auto program = quenth::Program::compile(expression, QStringList{QStringLiteral("x")} + names);
    std::vector<double> y;
    std::vector<double> values(c.begin(), c.end());
    // Makes room for x in slot 0; the number inserted does not matter, because the loop writes the
    // current x there before each evaluation.
    values.insert(values.begin(), 0.0);
    for (double v : x) {
        values[0] = v;
        y.push_back(program->evaluateUnchecked(values));
    }
    return y;
}

// One entry point for the y of any model, with `expression` used for the custom kind alone. Tests
// call it both for the data and, with shifted coefficients, for numerical derivatives.
std::vector<double> generated(ModelKind kind, const QString &expression, const Values &c, const std::vector<double> &x)
{
    if (kind == ModelKind::Custom)
        return expressionValues(expression, c, x);
    std::vector<double> y;
    for (double v : x)
        y.push_back(modelValue(kind, c, v));
    return y;
}

// Adds Gaussian noise to its own copy of y. The same seed gives the same data in each run of one
// build, but the standard leaves the algorithm of normal_distribution open, so another standard
// library may draw other values. Tests therefore compare with results computed from the noisy
// data, not with stored numbers.
std::vector<double> withNoise(std::vector<double> y, double sigma, unsigned seed)
{
    std::mt19937_64 generator(seed);
    std::normal_distribution<double> noise(0.0, sigma);
    for (double &v : y)
        v += noise(generator);
    return y;
}

// Fills in the four fields most tables vary; sigma, sigma_mode and parameters keep their defaults
// until a test sets them. Degree matters for polynomials, and rows of the other kinds pass 0 or
// leave the default.
FitRequest request(ModelKind kind, int degree = 2, std::optional<double> intercept = std::nullopt,
                   const QString &expression = QString())
{
    FitRequest r;
    r.kind = kind;
    r.degree = degree;
    r.intercept = intercept;
    r.expression = expression;
    return r;
}

// For tests in which a failed fit is not the subject. QVERIFY leaves its function with a bare
// return, so it cannot stand in a helper that returns a value; the reason goes to the log instead
// and the caller gets an empty result.
FitResult fitted(const FitRequest &r, const std::vector<double> &x, const std::vector<double> &y)
{
    auto result = fitting::fit(r, x, y);
    if (!result)
        qWarning("fit failed: %s", qPrintable(result.error().message));
    return result ? result.value() : FitResult{};
}

// Relative to `b`, so the expected value must come second. The floor of 1e-300 avoids 0 / 0 when 0
// is expected: an exact 0 then gives 0, while even 1e-5 gives 1e295. A NaN on either side yields
// NaN, which fails every `<=` test.
double relativeDifference(double a, double b)
{
    return std::abs(a - b) / std::max(std::abs(b), 1e-300);
}

// Least squares of a small linear model by long double normal equations, the oracle for the
// statistics: coefficients, unscaled covariance diagonal and residual sum of squares.
struct LinearOracle {
    // In the order of the columns of the design, which leaves out fixed coefficients. Callers
    // therefore walk this list with a counter of their own.
    std::vector<long double> beta;
    // Diagonal of (X'X)^-1. Multiplied by the residual variance it gives the squared standard
    // errors; when rows were scaled by known sigmas it already is those squares.
    std::vector<long double> covarianceDiagonal;
    long double sse = 0.0L;
};

// Needs at least one row, rows of equal length and linearly independent columns. Long double
// carries more digits than double on many platforms, which makes up for the digits that forming
// X'X costs; the designs here are small and well scaled for the same reason.
LinearOracle normalEquations(const std::vector<std::vector<long double>> &rows, const std::vector<long double> &y)
{
    const std::size_t p = rows.front().size();
    // Each of the p rows holds X'X in columns 0 to p - 1, the identity in p to 2p - 1 and X'y in
    // column 2p. Two coefficients thus make a 2 by 5 array.
    std::vector<std::vector<long double>> a(p, std::vector<long double>(2 * p + 1, 0.0L));
    for (std::size_t i = 0; i < rows.size(); ++i) {
        for (std::size_t j = 0; j < p; ++j) {
            for (std::size_t k = 0; k < p; ++k)
                a[j][k] += rows[i][j] * rows[i][k];
            a[j][2 * p] += rows[i][j] * y[i];
        }
    }
    // The identity block turns into the inverse of X'X while the left block is reduced, which
    // saves a second elimination for the covariance.
    for (std::size_t j = 0; j < p; ++j)
        a[j][p + j] = 1.0L;
    // Gauss-Jordan on [X'X | I | X'y].
    for (std::size_t j = 0; j < p; ++j) {
        // No rows are exchanged: with independent columns X'X is positive definite, so its pivots
        // are positive. The pivot is copied first because the division below overwrites a[j][j]
        // with 1 part way through the row.
        const long double pivot = a[j][j];
        for (auto &v : a[j])
            v /= pivot;
        // Clears column j above the pivot as well as below it, so no back substitution is needed
        // afterwards.
        for (std::size_t i = 0; i < p; ++i) {
            if (i == j)
                continue;
            // Copied for the same reason as the pivot: the inner loop changes a[i][j] itself, and
            // later columns still need the old factor.
            const long double factor = a[i][j];
            for (std::size_t k = 0; k < 2 * p + 1; ++k)
                a[i][k] -= factor * a[j][k];
        }
    }
    // The left block is now the identity, so the last column holds the solution and the diagonal
    // of the middle block the diagonal of the inverse.
    LinearOracle oracle;
    for (std::size_t j = 0; j < p; ++j) {
        oracle.beta.push_back(a[j][2 * p]);
        oracle.covarianceDiagonal.push_back(a[j][p + j]);
    }
    // The sum of squares comes from the residuals themselves. Taking it as a difference of y'y and
    // the explained part would cancel most digits when the fit is close.
    for (std::size_t i = 0; i < rows.size(); ++i) {
        long double f = 0.0L;
        for (std::size_t j = 0; j < p; ++j)
            f += rows[i][j] * oracle.beta[j];
        oracle.sse += (y[i] - f) * (y[i] - f);
    }
    return oracle;
}

} // namespace

// QTest finds the tests through the private slots. A slot whose name ends in _data runs before its
// partner and fills the table, after which the partner runs once for each row; a slot without such
// a partner runs once.
class TestFitting : public QObject {
    Q_OBJECT

private slots:
    void exactDataRecoversCoefficients_data();
    void exactDataRecoversCoefficients();
    void polynomialStaysAccurateFarFromZero_data();
    void polynomialStaysAccurateFarFromZero();
    void statisticsMatchClosedForm_data();
    void statisticsMatchClosedForm();
    void nonlinearFitsMinimiseSquaresInY_data();
    void nonlinearFitsMinimiseSquaresInY();
    void unusablePointsAreCounted_data();
    void unusablePointsAreCounted();
    void failuresAreReported_data();
    void failuresAreReported();
    void informationCriteriaMatchHandComputedValues();
    void bandsOfALineMatchClosedForm();
    void bandsAgreeWithReportedCovariance_data();
    void bandsAgreeWithReportedCovariance();
    void doubtfulFitsSayWhy_data();
    void doubtfulFitsSayWhy();
    void settingsTextReads_data();
    void settingsTextReads();
    void settingsTextRefuses_data();
    void settingsTextRefuses();
    void settingsSteerTheCustomFit();
    void settingsThatCannotApplyAreRefused_data();
    void settingsThatCannotApplyAreRefused();
    void weightsGiveWeightedLeastSquares_data();
    void weightsGiveWeightedLeastSquares();
    void weightedCriteriaMatchHandComputedValues();
    void weightedFixedInterceptR2_data();
    void weightedFixedInterceptR2();
    void extremeScalesAreRightOrDoubtful_data();
    void extremeScalesAreRightOrDoubtful();
    void interpolationLeavesNothingForErrors();
    void badSigmaIsRefusedOrExcluded();
    void failureMessagesSayWhy_data();
    void failureMessagesSayWhy();
    void customFitNeverYieldsNaN();
    void evaluationOverArraysMatchesPointwise();
    void solveForXFindsEveryRoot_data();
    void solveForXFindsEveryRoot();
    void solveForXReportsMissingRoots();
    void equationReadsBackAsTheFittedFunction_data();
    void equationReadsBackAsTheFittedFunction();
    void equationUsesRequestedNumberStyle();
    void studentQuantileMatchesKnownValues_data();
    void studentQuantileMatchesKnownValues();
};

// Each row names a model, its x values and the coefficients that generate y without noise, so the
// fit has a known exact answer. Where hasIntercept is set, truth[0] is also handed to the fit as
// the fixed value.
void TestFitting::exactDataRecoversCoefficients_data()
{
    // The kind travels as int and is cast back in the test, so the enum does not have to be a cell
    // type. Names and types here must match the QFETCH lines exactly.
    QTest::addColumn<int>("kind");
    QTest::addColumn<int>("degree");
    QTest::addColumn<bool>("hasIntercept");
    QTest::addColumn<QString>("expression");
    QTest::addColumn<Values>("x");
    QTest::addColumn<Values>("truth");

    const auto polynomial = static_cast<int>(ModelKind::Polynomial);
    QTest::newRow("line") << polynomial << 1 << false << QString() << range(0, 9, 10) << Values{3, -2};
    QTest::newRow("quadratic of the example")
        << polynomial << 2 << false << QString() << range(-5, 5, 21) << Values{0.125, 1.12, 0.322};
    QTest::newRow("cubic off centre") << polynomial << 3 << false << QString() << range(-1, 4, 30)
                                      << Values{1, -2, 0.5, 0.25};
    // Six points for six coefficients leave no degree of freedom, yet the coefficients are still
    // determined and have to come out right.
    QTest::newRow("quintic, as many points as coefficients")
        << polynomial << 5 << false << QString() << range(-1, 2, 6) << Values{1, 2, -3, 0.5, 1.5, -0.75};
    QTest::newRow("quadratic with fixed intercept")
        << polynomial << 2 << true << QString() << range(-3, 4, 15) << Values{0.125, 1.12, 0.322};
    // The fixed point at x = 0 lies a thousand units from the data, which itself spans ten. The
    // slope must still be found from y + 4 over x.
    QTest::newRow("line with fixed intercept, x far from 0")
        << polynomial << 1 << true << QString() << range(1000, 1010, 11) << Values{-4, 0.5};
    QTest::newRow("exp") << static_cast<int>(ModelKind::Exponential) << 0 << false << QString() << range(0, 5, 20)
                         << Values{2.5, 0.3};
    QTest::newRow("exp, negative a and b") << static_cast<int>(ModelKind::Exponential) << 0 << false << QString()
                                           << range(-2, 3, 12) << Values{-1.5, -0.7};
    QTest::newRow("exp, fixed a") << static_cast<int>(ModelKind::Exponential) << 0 << true << QString()
                                  << range(0, 5, 20) << Values{2.5, 0.3};
    // exp(0.09 * 1000) is about 1.2e39, so with a = 3e-40 the data runs from roughly 0.37 to 0.90.
    // The tiny a is compensated by the exponential, and the fit must recover it to the same
    // relative accuracy as an ordinary one.
    QTest::newRow("exp far from 0") << static_cast<int>(ModelKind::Exponential) << 0 << false << QString()
                                    << range(1000, 1010, 20) << Values{3e-40, 0.09};
    // y over 20 decades: the two columns of the Jacobian are nearly parallel where y is large.
    QTest::newRow("exp over 20 decades") << static_cast<int>(ModelKind::Exponential) << 0 << false << QString()
                                         << range(0, 10, 30) << Values{1.5, 4.6};
    // b*x reaches 700, so steps to a larger b pass the limit of the fast exp inside the fit.
    QTest::newRow("exp across the range of doubles") << static_cast<int>(ModelKind::Exponential) << 0 << false
                                                     << QString() << range(-1000, 1000, 41) << Values{1e-200, 0.7};
    // Beyond 8192 points the start comes from a sample and the sums from the vectorised loops.
    QTest::newRow("exp on 20000 points") << static_cast<int>(ModelKind::Exponential) << 0 << false << QString()
                                         << range(0, 5, 20000) << Values{2.5, 0.3};
    QTest::newRow("base^x") << static_cast<int>(ModelKind::ExponentialBase) << 0 << false << QString()
                            << range(-1, 4, 10) << Values{2, 1.5};
    QTest::newRow("base^x, fixed a") << static_cast<int>(ModelKind::ExponentialBase) << 0 << true << QString()
                                     << range(-1, 4, 10) << Values{2, 0.6};
    // These models need x > 0, which is why their ranges start at 0.5. A range from 0 would lose a
    // point, and the check for zero excluded points would fail.
    QTest::newRow("log") << static_cast<int>(ModelKind::Logarithmic) << 0 << false << QString() << range(0.5, 10, 12)
                         << Values{1, 2};
    QTest::newRow("log, fixed a") << static_cast<int>(ModelKind::Logarithmic) << 0 << true << QString()
                                  << range(0.5, 10, 12) << Values{-3, 0.25};
    QTest::newRow("power") << static_cast<int>(ModelKind::Power) << 0 << false << QString() << range(0.5, 8, 16)
                           << Values{3, -1.5};
    QTest::newRow("power, fixed a") << static_cast<int>(ModelKind::Power) << 0 << true << QString() << range(0.5, 8, 16)
                                    << Values{3, 2.25};
    // The truth of a custom row follows the order of first appearance in the expression: a1 = 0.5,
    // b = 0.3, c = 1.7.
    QTest::newRow("custom of the placeholder")
        << static_cast<int>(ModelKind::Custom) << 0 << false << QStringLiteral("a1*x+exp(b*x)-c^x") << range(0, 3, 25)
        << Values{0.5, 0.3, 1.7};
    // Many points: the starts are tried on a sample, the best refined on all points.
    QTest::newRow("custom on 2000 points")
        << static_cast<int>(ModelKind::Custom) << 0 << false << QStringLiteral("a1*x+exp(b*x)-c^x") << range(0, 3, 2000)
        << Values{0.5, 0.3, 1.7};
    QTest::newRow("custom rational") << static_cast<int>(ModelKind::Custom) << 0 << false << QStringLiteral("p*x/(q+x)")
                                     << range(0.1, 5, 20) << Values{4, 0.8};
}

// Fits data generated without noise and demands the generating coefficients back. The bookkeeping
// is checked as well: which coefficient is fixed, how many points were used and which kind of r^2
// is reported.
void TestFitting::exactDataRecoversCoefficients()
{
    QFETCH(int, kind);
    QFETCH(int, degree);
    QFETCH(bool, hasIntercept);
    QFETCH(QString, expression);
    QFETCH(Values, x);
    QFETCH(Values, truth);

    const auto model = static_cast<ModelKind>(kind);
    const std::vector<double> xs = toVector(x);
    const std::vector<double> ys = generated(model, expression, truth, xs);
    // The fixed value is the true one. With any other, the free coefficients would have to bend to
    // make up for it and could not be compared with the truth.
    const std::optional<double> intercept = hasIntercept ? std::optional<double>(truth[0]) : std::nullopt;
    const auto result = fitting::fit(request(model, degree, intercept, expression), xs, ys);
    // The message argument can be evaluated even when the check passes, so error() is asked for
    // only when there is an error to describe.
    QVERIFY2(result.ok(), result ? "" : qPrintable(result.error().message));
    // Has to come before the loop, which indexes the coefficients by the size of `truth`.
    QCOMPARE(result->coefficients.size(), std::size_t(truth.size()));
    for (qsizetype k = 0; k < truth.size(); ++k) {
        const double got = result->coefficients[k].value;
        // The placeholder's exp(b*x) and c^x nearly cancel, which magnifies by some 10^4 the few
        // units in the last place by which the fit's vectorised exp and pow differ from the
        // C library's that generated the data: its optimum lies 1e-12 from the truth at best.
        const double tolerance = expression.contains(QLatin1String("c^x")) ? 1e-11 : 1e-12;
        // Printed with 17 significant digits, enough to tell any two doubles apart; a shorter form
        // would show two equal numbers for a difference of 1e-12.
        QVERIFY2(relativeDifference(got, truth[k]) <= tolerance,
                 qPrintable(QStringLiteral("%1: %2 instead of %3")
                                .arg(result->coefficients[k].name)
                                .arg(got, 0, 'g', 17)
                                .arg(truth[k], 0, 'g', 17)));
        QCOMPARE(result->coefficients[k].fixed, hasIntercept && k == 0);
    }
    QCOMPARE(result->used, int(xs.size()));
    QCOMPARE(result->excluded, 0);
    // With a fixed intercept r^2 is taken about that intercept instead of the mean, and the result
    // has to say so.
    QCOMPARE(result->uncentered_r2, hasIntercept);
    QVERIFY(result->r2.has_value());
    // Compared by absolute difference, since r^2 is close to 1: rounding may leave a residue of
    // either sign.
    QVERIFY(std::abs(*result->r2 - 1.0) <= 1e-12);
}

// These rows give limits for the largest and the rms residual instead of true coefficients. So far
// from x = 0 the coefficients are huge and nearly cancel, and what matters is the curve over the
// data.
void TestFitting::polynomialStaysAccurateFarFromZero_data()
{
    QTest::addColumn<Values>("x");
    QTest::addColumn<Values>("y");
    QTest::addColumn<int>("degree");
    QTest::addColumn<double>("maxResidual");
    QTest::addColumn<double>("rmsResidual");

    // A line over 15 time stamps: the raw x column and the constant column are almost parallel.
    Values stamps;
    Values line;
    // The stamps lie about 60 apart with a jitter of 0 to 0.75, all multiples of 0.25 and so exact
    // as doubles. They span 840.5 at 1.644e9, a relative spread of only 5e-7, while y runs from
    // 0.02 to about 0.146. The intercept at x = 0 is near -246600, where neighbouring doubles
    // differ by about 3e-11, so a residual limit of 1e-9 can be met.
    for (int i = 0; i < 15; ++i) {
        stamps.append(1.644e9 + 60.0 * i + 0.25 * (i % 4));
        line.append(0.02 + 1.5e-4 * (stamps.back() - 1.644e9));
    }
    QTest::newRow("line at x near 1.644e9") << stamps << line << 1 << 1e-9 << 1e-9;

    // sin(3u) with u = (t - 1500) / 500 on t in [1000, 2000]: the best degree-12 polynomial
    // misses it by about 3e-8 rms; a fit in raw powers of t loses more than that to rounding.
    Values t = range(1000, 2000, 2000);
    Values wave;
    // t from 1000 to 2000 maps to u from -1 to 1, thus the sine runs from -3 to 3 radians. In raw
    // powers the last column would reach 2000^12, about 4e39, beside a constant column of 1.
    for (double v : t)
        wave.append(std::sin(3.0 * (v - 1500.0) / 500.0));
    QTest::newRow("degree 12 on sin(3t), t in [1000, 2000]") << t << wave << 12 << 1e-6 << 1e-7;
}

void TestFitting::polynomialStaysAccurateFarFromZero()
{
    QFETCH(Values, x);
    QFETCH(Values, y);
    QFETCH(int, degree);
    QFETCH(double, maxResidual);
    QFETCH(double, rmsResidual);

    const std::vector<double> xs = toVector(x);
    const auto result = fitting::fit(request(ModelKind::Polynomial, degree), xs, toVector(y));
    QVERIFY(result.ok());
    // The residuals are taken from the public evaluation, so accuracy lost there would show up
    // too, not only accuracy lost in solving.
    const std::vector<double> values = fitting::evaluate(*result, xs);
    double worst = 0.0;
    double squares = 0.0;
    for (qsizetype i = 0; i < y.size(); ++i) {
        worst = std::max(worst, std::abs(values[i] - y[i]));
        squares += (values[i] - y[i]) * (values[i] - y[i]);
    }
    const double rms = std::sqrt(squares / y.size());
    QVERIFY2(worst <= maxResidual, qPrintable(QString::number(worst)));
    QVERIFY2(rms <= rmsResidual, qPrintable(QString::number(rms)));
    // The reported rmse must agree with the one measured here to a thousandth of the allowed rms:
    // within 1e-12 for the line and 1e-10 for the sine.
    QVERIFY2(std::abs(result->rmse - rms) <= 1e-3 * rmsResidual, qPrintable(QString::number(result->rmse)));
}

// Models that are linear in their coefficients, since only for these do the normal equations give
// every statistic directly. The intercept column is ignored where hasIntercept is false.
void TestFitting::statisticsMatchClosedForm_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<int>("degree");
    QTest::addColumn<bool>("hasIntercept");
    QTest::addColumn<double>("intercept");

    QTest::newRow("simple regression") << static_cast<int>(ModelKind::Polynomial) << 1 << false << 0.0;
    QTest::newRow("quadratic") << static_cast<int>(ModelKind::Polynomial) << 2 << false << 0.0;
    QTest::newRow("cubic") << static_cast<int>(ModelKind::Polynomial) << 3 << false << 0.0;
    QTest::newRow("quadratic through the origin") << static_cast<int>(ModelKind::Polynomial) << 2 << true << 0.0;
    QTest::newRow("line with fixed intercept 1.5") << static_cast<int>(ModelKind::Polynomial) << 1 << true << 1.5;
    QTest::newRow("logarithmic") << static_cast<int>(ModelKind::Logarithmic) << 0 << false << 0.0;
    QTest::newRow("logarithmic with fixed a") << static_cast<int>(ModelKind::Logarithmic) << 0 << true << 0.7;
}

// Builds the same least-squares problem by hand, derives each reported statistic from its
// definition and compares them one by one, down to the covariance and correlation matrices.
void TestFitting::statisticsMatchClosedForm()
{
    QFETCH(int, kind);
    QFETCH(int, degree);
    QFETCH(bool, hasIntercept);
    QFETCH(double, intercept);

    const auto model = static_cast<ModelKind>(kind);
    const std::vector<double> xs = toVector(range(0.5, 4.0, 12));
    std::vector<double> ys;
    // A quadratic with noise, used for every row. Models of another shape leave larger residuals,
    // which does no harm: the statistics are compared with those of the same model solved by the
    // oracle, not with this curve.
    for (double v : xs)
        ys.push_back(1.2 + 0.8 * v - 0.1 * v * v);
    ys = withNoise(ys, 0.05, 7);

    const std::optional<double> fixed = hasIntercept ? std::optional<double>(intercept) : std::nullopt;
    const auto result = fitting::fit(request(model, degree, fixed), xs, ys);
    QVERIFY(result.ok());

    // The design of the free coefficients and the response they explain.
    std::vector<std::vector<long double>> rows;
    // A fixed intercept takes no column. It is subtracted from y instead, and the remaining
    // columns explain the difference; for a quadratic the row is then {t, t^2} instead of {1, t,
    // t^2}.
    std::vector<long double> response;
    for (std::size_t i = 0; i < xs.size(); ++i) {
        std::vector<long double> row;
        // The logarithmic model is a straight line in log(x), so it shares the polynomial design
        // with t = log(x) and highest power 1.
        const long double t = model == ModelKind::Logarithmic ? std::log(static_cast<long double>(xs[i])) : xs[i];
        const int highest = model == ModelKind::Logarithmic ? 1 : degree;
        for (int k = hasIntercept ? 1 : 0; k <= highest; ++k)
            row.push_back(std::pow(t, k));
        rows.push_back(row);
        response.push_back(ys[i] - (hasIntercept ? intercept : 0.0));
    }
    const LinearOracle oracle = normalEquations(rows, response);
    const auto n = static_cast<long double>(xs.size());
    const auto p = static_cast<long double>(oracle.beta.size());
    long double mean = 0.0L;
    for (double v : ys)
        mean += v;
    mean /= n;
    // The sum of squares that r^2 is measured against: distances from the fixed intercept if there
    // is one, otherwise from the mean of y.
    long double reference = 0.0L;
    for (double v : ys) {
        const long double d = hasIntercept ? v - intercept : v - mean;
        reference += d * d;
    }
    const long double r2 = 1.0L - oracle.sse / reference;
    // The mean is estimated from the data and costs one degree of freedom, a given intercept costs
    // none. With n = 12 the factor is 11 / 9 for the free quadratic (p = 3) and 12 / 10 for the
    // one through a fixed intercept (p = 2).
    const long double adjusted = 1.0L - (1.0L - r2) * (hasIntercept ? n : n - 1.0L) / (n - p);
    const long double variance = oracle.sse / (n - p);

    QCOMPARE(result->uncentered_r2, hasIntercept);
    // The tolerance of 1e-10 leaves room for rounding while still telling apart the divisors: rmse
    // divides by n, the residual standard error by n - p.
    QVERIFY(relativeDifference(*result->r2, static_cast<double>(r2)) <= 1e-10);
    QVERIFY(relativeDifference(*result->adjusted_r2, static_cast<double>(adjusted)) <= 1e-10);
    QVERIFY(relativeDifference(result->rmse, static_cast<double>(std::sqrt(oracle.sse / n))) <= 1e-10);
    QVERIFY(relativeDifference(*result->residual_std_error, static_cast<double>(std::sqrt(variance))) <= 1e-10);

    // Student t for n - p degrees of freedom at 0.975, from tables.
    const double t975[] = {0,
                           12.706204736174703,
                           4.302652729749459,
                           3.1824463052837064,
                           2.7764451051977934,
                           2.5705818356363146,
                           2.446911851144968,
                           2.364624251592783,
                           2.306004135204166,
                           2.2621571627982053,
                           2.228138851986274,
                           2.200985160091639};
    // The index is the number of degrees of freedom, and entry 0 is a filler. With 12 points and
    // one to four free coefficients the index lies between 8 and 11; a larger number of points
    // would run past the table.
    const double t = t975[xs.size() - oracle.beta.size()];
    // Counts free coefficients only, because the oracle has no entry for a fixed one. With a fixed
    // intercept, coefficient 1 of the result is entry 0 of the oracle.
    std::size_t free = 0;
    for (const auto &coefficient : result->coefficients) {
        // A fixed coefficient is given, not estimated: it keeps its value and has neither an error
        // nor an interval.
        if (coefficient.fixed) {
            QCOMPARE(coefficient.value, intercept);
            QVERIFY(!coefficient.std_error && !coefficient.ci_low && !coefficient.ci_high);
            continue;
        }
        // Squared standard error = residual variance times the diagonal entry of (X'X)^-1. The
        // interval reaches t times this error to each side of the value.
        const double expectedError = static_cast<double>(std::sqrt(variance * oracle.covarianceDiagonal[free]));
        QVERIFY(relativeDifference(coefficient.value, static_cast<double>(oracle.beta[free])) <= 1e-10);
        QVERIFY2(relativeDifference(*coefficient.std_error, expectedError) <= 1e-10, qPrintable(coefficient.name));
        QVERIFY(relativeDifference(*coefficient.ci_high - coefficient.value, t * expectedError) <= 1e-10);
        QVERIFY(relativeDifference(coefficient.value - *coefficient.ci_low, t * expectedError) <= 1e-10);
        ++free;
    }
    // Makes sure the loop met every coefficient of the oracle; otherwise a coefficient wrongly
    // marked as fixed would skip its checks.
    QCOMPARE(free, oracle.beta.size());

    // The covariance holds the squared standard errors, is symmetric, and is zero for a fixed
    // coefficient; the correlations have a unit diagonal.
    QVERIFY(relativeDifference(result->sse, static_cast<double>(oracle.sse)) <= 1e-10);
    QCOMPARE(result->free_coefficients, int(oracle.beta.size()));
    // The matrices cover all coefficients, fixed ones included, so their indices are those of the
    // coefficient list.
    const int size = int(result->coefficients.size());
    QCOMPARE(result->covariance.size, size);
    QCOMPARE(result->correlation.size, size);
    for (int i = 0; i < size; ++i) {
        const auto &c = result->coefficients[std::size_t(i)];
        for (int j = 0; j < size; ++j) {
            QCOMPARE(result->covariance(i, j), result->covariance(j, i));
            if (c.fixed)
                QCOMPARE(result->covariance(i, j), 0.0);
            else if (!result->coefficients[std::size_t(j)].fixed)
                QVERIFY(std::abs(result->correlation(i, j)) <= 1.0);
        }
        // The correlation divides a covariance by two standard errors, and for a fixed coefficient
        // both are zero. NaN marks it as undefined instead of pretending that it is uncorrelated.
        if (c.fixed) {
            QVERIFY(std::isnan(result->correlation(i, i)));
        } else {
            QVERIFY(relativeDifference(result->covariance(i, i), *c.std_error * *c.std_error) <= 1e-12);
            QVERIFY(std::abs(result->correlation(i, i) - 1.0) <= 1e-12);
        }
    }
    // A linear model is solved in one go, so no iteration is counted and there is nothing to
    // doubt.
    QCOMPARE(result->convergence, fitting::Convergence::Exact);
    QCOMPARE(result->iterations, 0);
    QVERIFY(result->warnings.empty());
}

// A line through five points, worked by hand: a = 0.6, b = 0.8, SSE = 3.6, n = 5, k = 3.
void TestFitting::informationCriteriaMatchHandComputedValues()
{
    const std::vector<double> xs{1, 2, 3, 4, 5};
    const std::vector<double> ys{1, 3, 2, 5, 4};
    const FitResult line = fitted(request(ModelKind::Polynomial, 1), xs, ys);
    QVERIFY(relativeDifference(line.sse, 3.6) <= 1e-14);
    // ln L = -n / 2 * (ln(2 pi SSE / n) + 1) with SSE / n = 0.72. From -2 ln L = 12.547 follow AIC
    // = 12.547 + 2 * 3, AICc = AIC + 2 * 3 * 4 / (5 - 3 - 1) = AIC + 24, and BIC = 12.547 + 3 * ln
    // 5.
    QVERIFY(relativeDifference(*line.log_likelihood, -6.273432498593275) <= 1e-13);
    QVERIFY(relativeDifference(*line.aic, 18.54686499718655) <= 1e-13);
    QVERIFY(relativeDifference(*line.aicc, 42.546864997186546) <= 1e-13);
    QVERIFY(relativeDifference(*line.bic, 17.37517873448885) <= 1e-13);

    // No AICc without n > k + 1, no criterion at all for an exact fit.
    const FitResult three = fitted(request(ModelKind::Polynomial, 1), {1, 2, 3}, {1, 3, 2});
    // With n = 3 and k = 3 the divisor n - k - 1 of the correction is -1, so there is no AICc
    // while AIC itself still exists.
    QVERIFY(three.aic && !three.aicc);
    // An SSE of 0 would send ln(SSE / n) to minus infinity. The criteria are then left unset, not
    // reported as infinite.
    const FitResult exact = fitted(request(ModelKind::Polynomial, 1), {1, 2, 3}, {1, 2, 3});
    QVERIFY(!exact.aic && !exact.bic && !exact.log_likelihood);
}

// The bands of a straight line in closed form: var f(x0) = s^2 (1/n + (x0 - mean)^2 / Sxx), plus s^2
// for a new point.
void TestFitting::bandsOfALineMatchClosedForm()
{
    const std::vector<double> xs = toVector(range(0, 10, 12));
    std::vector<double> ys;
    for (double v : xs)
        ys.push_back(2.0 - 0.7 * v);
    ys = withNoise(ys, 0.3, 17);
    const FitResult line = fitted(request(ModelKind::Polynomial, 1), xs, ys);
    const double n = double(xs.size());
    // The mean of an even grid from 0 to 10. It has to be changed together with the range above.
    const double mean = 5.0;
    double sxx = 0.0;
    for (double v : xs)
        sxx += (v - mean) * (v - mean);
    // Two coefficients were estimated from 12 points, which leaves the 10 degrees of freedom that
    // the quantile below belongs to.
    const double s2 = line.sse / (n - 2.0);
    const double t = 2.228138851986274; // t(0.975, 10)
    // Points inside the data, at its mean and well outside on both sides. At x = 5 the curve term
    // is 1/12, about 0.083; at 17.5 the distance term alone adds 12.5^2 / 118.2, about 1.32. An
    // error in that term shows most clearly there.
    const std::vector<double> probe{-5.0, 0.0, 4.2, 5.0, 17.5};
    const auto confidence = fitting::band(line, probe, fitting::BandKind::Confidence);
    const auto prediction = fitting::band(line, probe, fitting::BandKind::Prediction);
    // Without a confidence level the half width is one standard error, so the quantile drops out
    // of the comparison below.
    const auto oneSigma = fitting::band(line, probe, fitting::BandKind::Confidence, std::nullopt);
    QVERIFY(confidence && prediction && oneSigma);
    for (std::size_t i = 0; i < probe.size(); ++i) {
        const double curve = s2 * (1.0 / n + (probe[i] - mean) * (probe[i] - mean) / sxx);
        const double f = fitting::evaluate(line, probe[i]);
        QCOMPARE(confidence->value[i], f);
        QVERIFY(relativeDifference(confidence->upper[i] - f, t * std::sqrt(curve)) <= 1e-12);
        QVERIFY(relativeDifference(f - confidence->lower[i], t * std::sqrt(curve)) <= 1e-12);
        QVERIFY(relativeDifference(prediction->upper[i] - f, t * std::sqrt(curve + s2)) <= 1e-12);
        QVERIFY(relativeDifference(oneSigma->upper[i] - f, std::sqrt(curve)) <= 1e-12);
    }
    // A confidence level must be a probability below 1, so 1.5 gives an error and no band.
    QVERIFY(!fitting::band(line, probe, fitting::BandKind::Confidence, 1.5));
    // Two points determine a line completely. Nothing is left to estimate the variance from, and
    // so there is no band either.
    const FitResult twoPoints = fitted(request(ModelKind::Polynomial, 1), {1, 2}, {3, 5});
    QVERIFY(!fitting::band(twoPoints, probe, fitting::BandKind::Confidence));
}

// Free and fixed variants of the same models side by side. The fixed value equals the first true
// coefficient, so these fits stay close to their data.
void TestFitting::bandsAgreeWithReportedCovariance_data()
{
    QTest::addColumn<FitRequest>("fitRequest");
    QTest::addColumn<Values>("truth");
    QTest::addColumn<Values>("x");

    QTest::newRow("quadratic") << request(ModelKind::Polynomial, 2) << Values{1, -0.5, 0.2} << range(-3, 5, 15);
    QTest::newRow("quadratic, fixed intercept")
        << request(ModelKind::Polynomial, 2, 1.0) << Values{1, -0.5, 0.2} << range(-3, 5, 15);
    QTest::newRow("exp") << request(ModelKind::Exponential) << Values{2.5, -0.4} << range(0, 6, 20);
    QTest::newRow("exp, fixed a") << request(ModelKind::Exponential, 0, 2.5) << Values{2.5, -0.4} << range(0, 6, 20);
    QTest::newRow("base^x") << request(ModelKind::ExponentialBase) << Values{1.5, 1.3} << range(1, 9, 20);
    QTest::newRow("power") << request(ModelKind::Power) << Values{3, 0.6} << range(0.5, 8, 20);
    QTest::newRow("log") << request(ModelKind::Logarithmic) << Values{1, 2} << range(0.5, 10, 20);
    QTest::newRow("log, fixed a") << request(ModelKind::Logarithmic, 0, 1.0) << Values{1, 2} << range(0.5, 10, 20);
    QTest::newRow("custom") << request(ModelKind::Custom, 0, std::nullopt, QStringLiteral("a*exp(-k*x)+c"))
                            << Values{3, 0.8, 0.5} << range(0, 6, 30);
}

// Each model keeps its bands in its own parameters; g^T C g must still be the variance that the
// reported coefficients and their covariance give, with g taken by differences.
void TestFitting::bandsAgreeWithReportedCovariance()
{
    QFETCH(FitRequest, fitRequest);
    QFETCH(Values, truth);
    QFETCH(Values, x);

    const std::vector<double> xs = toVector(x);
    // Noise is needed here: on exact data the residual variance, and with it the width of the
    // band, would be no more than rounding.
    const FitResult result =
        fitted(fitRequest, xs, withNoise(generated(fitRequest.kind, fitRequest.expression, truth, xs), 0.05, 23));
    // An empty covariance would make the double loop below add up nothing, so it is ruled out
    // first.
    QVERIFY(!result.covariance.empty());
    // The first point, one a third of the way in, the last, and one a fifth beyond the last, so
    // that the band is also checked where it extrapolates.
    const std::vector<double> probe{xs.front(), xs[xs.size() / 3], xs.back(), xs.back() * 1.2};
    const auto confidence = fitting::band(result, probe, fitting::BandKind::Confidence, std::nullopt);
    QVERIFY(confidence.ok());
    Values values;
    for (const auto &c : result.coefficients)
        values.append(c.value);
    for (std::size_t i = 0; i < probe.size(); ++i) {
        // The curve as a function of its coefficients at one x, computed by the formulas of this
        // file. The derivatives are thus independent of those the fit uses.
        const auto valueAt = [&](const Values &c) {
            return generated(fitRequest.kind, fitRequest.expression, c, {probe[i]}).front();
        };
        std::vector<double> gradient;
        for (qsizetype k = 0; k < values.size(); ++k) {
            // A step of one millionth of the coefficient, with a floor of 1e-9 so that a
            // coefficient near 0 is still moved. Central differences cancel the first-order error
            // of the step.
            const double h = 1e-6 * std::max(std::abs(values[k]), 1e-3);
            Values up = values;
            Values down = values;
            up[k] += h;
            down[k] -= h;
            gradient.push_back((valueAt(up) - valueAt(down)) / (2 * h));
        }
        // The gradient by a fixed coefficient is not zero, but its row and column of the
        // covariance are. It therefore adds nothing, and the sum needs no special case for it.
        double variance = 0.0;
        for (int j = 0; j < result.covariance.size; ++j) {
            for (int k = 0; k < result.covariance.size; ++k)
                variance += gradient[std::size_t(j)] * result.covariance(j, k) * gradient[std::size_t(k)];
        }
        // The band was asked for without a level, so this half width is one standard error and
        // compares directly with the root of the variance. The tolerance of 1e-5 is meant for the
        // error of the numerical gradient.
        const double half = confidence->upper[i] - confidence->value[i];
        QVERIFY2(relativeDifference(half, std::sqrt(variance)) <= 1e-5,
                 qPrintable(QStringLiteral("%1 against %2 at x=%3").arg(half).arg(std::sqrt(variance)).arg(probe[i])));
    }
}

// Each row pairs a model with the doubts it must raise and the parameters to be named. The last
// row is the control: a sound fit must raise none.
void TestFitting::doubtfulFitsSayWhy_data()
{
    QTest::addColumn<QString>("expression");
    QTest::addColumn<Values>("x");
    QTest::addColumn<Values>("y");
    QTest::addColumn<QList<int>>("doubts");
    QTest::addColumn<QStringList>("undetermined");

    const Values x = range(-2, 2, 15);
    Values line;
    Values level;
    // A small ripple keeps the residuals from vanishing, so the doubts found come from the shape
    // of the model and not from an exact fit. The level stays near 5 with a spread of about 0.1.
    for (double v : x) {
        line.append(0.5 + 1.5 * v + 0.01 * std::sin(7 * v));
        level.append(5.0 + 0.1 * std::cos(9 * v));
    }
    const auto doubt = [](fitting::Doubt d) { return int(d); };
    // Only the product a*b affects the curve: a = 1, b = 1.5 and a = 3, b = 0.5 draw the same
    // line. Both factors must be named, but not c, which the data does determine.
    QTest::newRow("a product of two parameters")
        << QStringLiteral("a*b*x+c") << x << line << QList<int>{doubt(fitting::Doubt::Undetermined)}
        << QStringList{QStringLiteral("a"), QStringLiteral("b")};
    // Here only the sum p + q is determined, while the slope a is not affected and must not be
    // named.
    QTest::newRow("two parameters of one column")
        << QStringLiteral("p+a*x+q") << x << line << QList<int>{doubt(fitting::Doubt::Undetermined)}
        << QStringList{QStringLiteral("p"), QStringLiteral("q")};
    // It also ends where it started, which the undetermined parameter explains.
    QTest::newRow("flat in its parameter")
        << QStringLiteral("floor(a)*x") << x << line << QList<int>{doubt(fitting::Doubt::Undetermined)}
        << QStringList{QStringLiteral("a")};
    // Without a constant term the best line through the origin misses a level far from 0.
    QTest::newRow("worse than the mean") << QStringLiteral("a*x") << x << level
                                         << QList<int>{doubt(fitting::Doubt::NoBetterThanConstant)} << QStringList{};
    QTest::newRow("a sound fit") << QStringLiteral("a+b*x") << x << line << QList<int>{} << QStringList{};
}

void TestFitting::doubtfulFitsSayWhy()
{
    QFETCH(QString, expression);
    QFETCH(Values, x);
    QFETCH(Values, y);
    QFETCH(QList<int>, doubts);
    QFETCH(QStringList, undetermined);

    // A doubtful fit is still a result, not an error: it has to succeed and carry its warnings.
    const auto result = fitting::fit(request(ModelKind::Custom, 0, std::nullopt, expression), toVector(x), toVector(y));
    QVERIFY2(result.ok(), result ? "" : qPrintable(result.error().message));
    QList<int> found;
    for (const fitting::Warning &warning : result->warnings) {
        found.append(int(warning.doubt));
        QVERIFY(!fitting::warningText(warning).isEmpty());
        QVERIFY(!fitting::adviceText(warning.doubt).isEmpty());
        // Names are compared as a list, in the order of the expression. The text shown to the user
        // must mention each of them as well.
        if (warning.doubt == fitting::Doubt::Undetermined) {
            QCOMPARE(warning.parameters, undetermined);
            for (const QString &name : undetermined)
                QVERIFY(fitting::warningText(warning).contains(name));
        }
    }
    // Sorted so that the comparison does not depend on the order in which the warnings were
    // raised. A row with several doubts would have to list them in ascending order.
    std::sort(found.begin(), found.end());
    QCOMPARE(found, doubts);
    // doubtful() has to agree with the list of warnings, because callers may ask for nothing else.
    QCOMPARE(result->doubtful(), !doubts.isEmpty());
    QVERIFY(!fitting::convergenceText(result->convergence).isEmpty());
}

// The noise moves the optimum away from the generating coefficients, so the test has to check the
// condition of an optimum instead of comparing with the truth.
void TestFitting::nonlinearFitsMinimiseSquaresInY_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<bool>("hasIntercept");
    QTest::addColumn<QString>("expression");
    QTest::addColumn<Values>("x");
    QTest::addColumn<Values>("truth");
    QTest::addColumn<double>("noise");

    QTest::newRow("exp") << static_cast<int>(ModelKind::Exponential) << false << QString() << range(0, 5, 40)
                         << Values{2.5, 0.3} << 0.2;
    QTest::newRow("exp, fixed a") << static_cast<int>(ModelKind::Exponential) << true << QString() << range(0, 5, 40)
                                  << Values{2.5, 0.3} << 0.2;
    QTest::newRow("base^x") << static_cast<int>(ModelKind::ExponentialBase) << false << QString() << range(-1, 4, 30)
                            << Values{2, 1.5} << 0.3;
    QTest::newRow("power") << static_cast<int>(ModelKind::Power) << false << QString() << range(0.5, 8, 30)
                           << Values{3, 0.75} << 0.2;
    QTest::newRow("custom") << static_cast<int>(ModelKind::Custom) << false << QStringLiteral("a*exp(-k*x)+c")
                            << range(0, 6, 40) << Values{3, 0.8, 0.5} << 0.05;
}

// At a least-squares optimum in y the residuals are orthogonal to the derivative of the model
// by every free coefficient; a log-linearised fit alone does not have this property.
void TestFitting::nonlinearFitsMinimiseSquaresInY()
{
    QFETCH(int, kind);
    QFETCH(bool, hasIntercept);
    QFETCH(QString, expression);
    QFETCH(Values, x);
    QFETCH(Values, truth);
    QFETCH(double, noise);

    // The first true coefficient serves as the fixed one where the row asks for it; the noise has
    // its own seed, independent of the other tests.
    const auto model = static_cast<ModelKind>(kind);
    const std::vector<double> xs = toVector(x);
    const std::vector<double> ys = withNoise(generated(model, expression, truth, xs), noise, 11);
    const std::optional<double> intercept = hasIntercept ? std::optional<double>(truth[0]) : std::nullopt;
    const auto result = fitting::fit(request(model, 0, intercept, expression), xs, ys);
    QVERIFY2(result.ok(), result ? "" : qPrintable(result.error().message));

    Values best;
    for (const auto &coefficient : result->coefficients)
        best.append(coefficient.value);
    // The curve at the fitted coefficients comes from the formulas of this file, so the residuals
    // do not depend on the evaluation by the library.
    const std::vector<double> atBest = generated(model, expression, best, xs);
    double residualNorm = 0.0;
    for (std::size_t i = 0; i < xs.size(); ++i)
        residualNorm += (ys[i] - atBest[i]) * (ys[i] - atBest[i]);
    residualNorm = std::sqrt(residualNorm);
    for (qsizetype k = 0; k < best.size(); ++k) {
        // A fixed coefficient was not optimised, so the sum of squares may still slope along it,
        // and the condition below does not hold for it.
        if (result->coefficients[k].fixed)
            continue;
        // The floor of 1e-6 keeps the step useful for coefficients smaller than 1, where a purely
        // relative step would drown in rounding.
        const double h = 1e-6 * std::max(std::abs(best[k]), 1.0);
        Values up = best;
        Values down = best;
        up[k] += h;
        down[k] -= h;
        const std::vector<double> fUp = generated(model, expression, up, xs);
        const std::vector<double> fDown = generated(model, expression, down, xs);
        // The product of residual and derivative is divided by both lengths before it is judged.
        // The resulting cosine has no unit, so a limit of 1e-6 means the same for each coefficient
        // and each scale of y.
        double gradient = 0.0;
        double derivativeNorm = 0.0;
        for (std::size_t i = 0; i < xs.size(); ++i) {
            const double derivative = (fUp[i] - fDown[i]) / (2 * h);
            gradient += (ys[i] - atBest[i]) * derivative;
            derivativeNorm += derivative * derivative;
        }
        // The cosine between residual and derivative vanishes up to the finite difference error.
        const double cosine = gradient / (residualNorm * std::sqrt(derivativeNorm));
        QVERIFY2(std::abs(cosine) <= 1e-6,
                 qPrintable(QStringLiteral("%1: %2").arg(result->coefficients[k].name).arg(cosine)));
        QVERIFY(result->coefficients[k].std_error.has_value());
        // The interval must enclose the value strictly; with noise in the data a width of zero
        // would mean that the error was lost.
        QVERIFY(*result->coefficients[k].ci_low < best[k] && best[k] < *result->coefficients[k].ci_high);
    }
}

// Two counts are kept apart: points left out of the fit altogether, and points that take part in
// the fit but could not help to find its starting values.
void TestFitting::unusablePointsAreCounted_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<Values>("x");
    QTest::addColumn<Values>("y");
    QTest::addColumn<int>("excluded");
    QTest::addColumn<int>("excludedFromStart");

    const double nan = std::nan("");
    const double inf = std::numeric_limits<double>::infinity();
    QTest::newRow("log drops x <= 0") << static_cast<int>(ModelKind::Logarithmic) << Values{-1, 0, 1, 2, 3, 4}
                                      << Values{5, 5, 1, 2.4, 3.2, 3.8} << 2 << 0;
    QTest::newRow("power drops x <= 0") << static_cast<int>(ModelKind::Power) << Values{-2, 0, 1, 2, 3, 4}
                                        << Values{1, 1, 2, 5.6, 10.4, 16} << 2 << 0;
    // Three different points are bad: x is NaN at index 2, y is infinite at index 4 and x is
    // infinite at index 5. The three that remain still determine the line.
    QTest::newRow("any model drops non-finite values")
        << static_cast<int>(ModelKind::Polynomial) << Values{0, 1, nan, 3, 4, inf} << Values{1, 3, 5, 7, -inf, 11} << 3
        << 0;
    // Large columns are summarised in chunks; a bad point deep inside one must still be found.
    Values longX;
    Values longY;
    // The last term cycles through -0.06 to 0.06 in a fixed pattern. It acts as noise without a
    // random generator, and i * 7919 stays below 8e7, well inside an int.
    for (int i = 0; i < 10000; ++i) {
        longX.append(i * 0.001);
        longY.append(2.0 + 0.5 * i * 0.001 + ((i * 7919) % 13 - 6) * 0.01);
    }
    // Three places are spoilt: a NaN in x, an infinite y in the very last point, and a negative x.
    // The negative x is valid for a polynomial, which therefore drops 2 points. The power model
    // drops 4: these three and x = 0 at index 0.
    longX[5000] = nan;
    longY[9999] = -inf;
    longX[8191] = -0.5;
    QTest::newRow("a long column drops its bad points")
        << static_cast<int>(ModelKind::Polynomial) << longX << longY << 2 << 0;
    QTest::newRow("a long column drops x <= 0 for power")
        << static_cast<int>(ModelKind::Power) << longX << longY << 4 << 0;
    // The start of an exponential works with log(y), which does not exist for -0.02. The fit
    // itself minimises squares in y and can use the point, hence 0 excluded and 1 left out of the
    // start.
    QTest::newRow("exp keeps a negative y in the fit, not in the start")
        << static_cast<int>(ModelKind::Exponential) << Values{0, 1, 2, 3, 4, 5, 6}
        << Values{0.05, -0.02, 0.4, 0.9, 2.1, 4.4, 9.2} << 0 << 1;
}

void TestFitting::unusablePointsAreCounted()
{
    QFETCH(int, kind);
    QFETCH(Values, x);
    QFETCH(Values, y);
    QFETCH(int, excluded);
    QFETCH(int, excludedFromStart);

    const auto model = static_cast<ModelKind>(kind);
    // Degree 1 goes to every kind; the polynomial rows are lines, and for the others the degree
    // has no effect.
    const auto result = fitting::fit(request(model, 1), toVector(x), toVector(y));
    QVERIFY(result.ok());
    QCOMPARE(result->excluded, excluded);
    QCOMPARE(result->excluded_from_start, excludedFromStart);
    QCOMPARE(result->used, int(x.size()) - excluded);

    // The same fit as on the usable points alone.
    std::vector<double> cleanX;
    std::vector<double> cleanY;
    for (qsizetype i = 0; i < x.size(); ++i) {
        // The rule for usable points written out again: both values finite, and x above 0 for the
        // two models that take its logarithm.
        const bool domain = !(model == ModelKind::Logarithmic || model == ModelKind::Power) || x[i] > 0;
        if (std::isfinite(x[i]) && std::isfinite(y[i]) && domain) {
            cleanX.push_back(x[i]);
            cleanY.push_back(y[i]);
        }
    }
    const auto clean = fitting::fit(request(model, 1), cleanX, cleanY);
    QVERIFY(clean.ok());
    // Bad points must leave no trace: skipping them inside the fit gives the coefficients that a
    // clean table gives.
    for (std::size_t k = 0; k < clean->coefficients.size(); ++k)
        QCOMPARE(result->coefficients[k].value, clean->coefficients[k].value);
}

// Each row pairs a request that cannot be fitted with the kind of error expected. The kind matters
// to callers, as it separates a wrong request from too little data and from data that does not
// determine the model.
void TestFitting::failuresAreReported_data()
{
    QTest::addColumn<FitRequest>("fitRequest");
    QTest::addColumn<Values>("x");
    QTest::addColumn<Values>("y");
    QTest::addColumn<int>("kind");

    const Values five = range(1, 5, 5);
    QTest::newRow("columns of different length")
        << request(ModelKind::Polynomial, 1) << five << Values{1, 2} << static_cast<int>(ErrorKind::InvalidInput);
    // A polynomial needs degree 1 or more. The row after it takes the largest int, for which
    // counting the coefficients as degree + 1 would overflow, so it has to be refused before any
    // such arithmetic.
    QTest::newRow("degree 0") << request(ModelKind::Polynomial, 0) << five << five
                              << static_cast<int>(ErrorKind::InvalidInput);
    QTest::newRow("degree INT_MAX") << request(ModelKind::Polynomial, std::numeric_limits<int>::max()) << five << five
                                    << static_cast<int>(ErrorKind::InvalidInput);
    // The solution overflows: a fit to y = inf - inf*log(x) is no fit.
    QTest::newRow("log of y at the ends of the range of numbers")
        << request(ModelKind::Logarithmic) << Values{1, 2, 3, 4} << Values{1.7e308, -1.7e308, 1.7e308, -1.7e308}
        << static_cast<int>(ErrorKind::NoConvergence);
    QTest::newRow("non-finite intercept")
        << request(ModelKind::Polynomial, 1, std::nan("")) << five << five << static_cast<int>(ErrorKind::InvalidInput);
    // A cubic has four coefficients and there are three points, so this is caught by counting,
    // without looking at the values.
    QTest::newRow("cubic through 3 points") << request(ModelKind::Polynomial, 3) << Values{1, 2, 3} << Values{1, 4, 9}
                                            << static_cast<int>(ErrorKind::TooFewPoints);
    QTest::newRow("no data") << request(ModelKind::Polynomial, 1) << Values{} << Values{}
                             << static_cast<int>(ErrorKind::TooFewPoints);
    // Three points are given, but none is left once x <= 0 has been dropped: the count that
    // matters is that of the usable points.
    QTest::newRow("log of only x <= 0") << request(ModelKind::Logarithmic) << Values{-1, 0, -3} << Values{1, 2, 3}
                                        << static_cast<int>(ErrorKind::TooFewPoints);
    // Six points pass the count, but three distinct x values cannot determine four coefficients.
    // This has to be found from the rank of the design.
    QTest::newRow("cubic on 3 distinct x")
        << request(ModelKind::Polynomial, 3) << Values{1, 1, 2, 2, 3, 3} << Values{1, 1.1, 4, 4.1, 9, 9.1}
        << static_cast<int>(ErrorKind::RankDeficient);
    // With the intercept fixed, the one remaining column holds x, which is 0 everywhere. Any slope
    // fits equally well.
    QTest::newRow("fixed intercept and only x = 0") << request(ModelKind::Polynomial, 1, 1.0) << Values{0, 0, 0}
                                                    << Values{1, 2, 3} << static_cast<int>(ErrorKind::RankDeficient);
    // The last x rounds to a double two steps above 1. The three values differ formally, but a
    // curvature computed from such a gap would be nothing but rounding.
    QTest::newRow("quadratic on two x values apart by rounding only")
        << request(ModelKind::Polynomial, 2) << Values{0, 1, 1 + 4.5e-16} << Values{0, 1, 2}
        << static_cast<int>(ErrorKind::RankDeficient);
    // At x = 2 alone, a = 2 with b = 0 and a = 1 with b = 1 give the same value 2, so the pair is
    // not determined.
    QTest::newRow("power with a single x") << request(ModelKind::Power) << Values{2, 2, 2} << Values{1, 2, 3}
                                           << static_cast<int>(ErrorKind::RankDeficient);
    // With a = 0 the curve is 0 for every b, so the data says nothing about b.
    QTest::newRow("exp with a fixed at 0")
        << request(ModelKind::Exponential, 0, 0.0) << five << five << static_cast<int>(ErrorKind::RankDeficient);
    // Its sums of squares leave the range of numbers: an error, not whatever the iteration stopped at.
    QTest::newRow("exp of y near 1e200") << request(ModelKind::Exponential) << five
                                         << Values{1e200, 2e200, 4e200, 8e200, 1.6e201}
                                         << static_cast<int>(ErrorKind::NoConvergence);
    QTest::newRow("unbalanced expression") << request(ModelKind::Custom, 0, std::nullopt, QStringLiteral("a*(x+b"))
                                           << five << five << static_cast<int>(ErrorKind::BadExpression);
    // Well formed, but with no name besides x there is nothing to fit.
    QTest::newRow("expression without parameter")
        << request(ModelKind::Custom, 0, std::nullopt, QStringLiteral("sin(x)")) << five << five
        << static_cast<int>(ErrorKind::BadExpression);
    QTest::newRow("expression with an unknown function")
        << request(ModelKind::Custom, 0, std::nullopt, QStringLiteral("frob(a*x)")) << five << five
        << static_cast<int>(ErrorKind::BadExpression);
    // The argument of the root is at most -1 for every a and x, so no start yields a finite value.
    QTest::newRow("expression undefined at every point")
        << request(ModelKind::Custom, 0, std::nullopt, QStringLiteral("sqrt(-1-a*a-x*x)")) << five << five
        << static_cast<int>(ErrorKind::NoConvergence);
}

void TestFitting::failuresAreReported()
{
    QFETCH(FitRequest, fitRequest);
    QFETCH(Values, x);
    QFETCH(Values, y);
    QFETCH(int, kind);

    const auto result = fitting::fit(fitRequest, toVector(x), toVector(y));
    QVERIFY(!result.ok());
    QCOMPARE(static_cast<int>(result.error().kind), kind);
    QVERIFY(!result.error().message.isEmpty());
    // A message is meant for the user; a bare "nan" in it, for instance from the intercept in the
    // table, would explain nothing.
    QVERIFY(!result.error().message.contains(QLatin1String("nan")));
}

// Model texts with the expression and the settings they must produce. A semicolon ends the
// expression, commas separate the settings, and the fields of an expected setting are name, start,
// lower bound, upper bound and whether it is fixed.
void TestFitting::settingsTextReads_data()
{
    using fitting::ParameterSetting;
    using Settings = std::vector<ParameterSetting>;
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expression");
    QTest::addColumn<Settings>("settings");

    // An infinite bound stands for no bound on that side, so the expected settings need no
    // separate flag for it.
    const double inf = std::numeric_limits<double>::infinity();
    // White space around the expression is dropped, and a text without a semicolon has an empty
    // list of settings.
    QTest::newRow("no settings") << QStringLiteral(" a*x+b ") << QStringLiteral("a*x+b") << Settings{};
    QTest::newRow("the documented example")
        << QStringLiteral("b1*(1-exp(-b2*x)); b1=500, b2=1e-4 [0, 1]") << QStringLiteral("b1*(1-exp(-b2*x))")
        << Settings{{QStringLiteral("b1"), 500.0, -inf, inf, false}, {QStringLiteral("b2"), 1e-4, 0.0, 1.0, false}};
    // Both "==" and the word "fixed" hold a value. The setting of c has bounds but no start, and
    // an empty place before the comma leaves the lower side open.
    QTest::newRow("fixed two ways, bounds open on one side")
        << QStringLiteral("a*x+b+c; a==2; b=-1.5 fixed, c [, 0.5]") << QStringLiteral("a*x+b+c")
        << Settings{{QStringLiteral("a"), 2.0, -inf, inf, true},
                    {QStringLiteral("b"), -1.5, -inf, inf, true},
                    {QStringLiteral("c"), std::nullopt, -inf, 0.5, false}};
    QTest::newRow("white space, infinity and trailing separators")
        << QStringLiteral("k*x;k  =  3.25   [ -inf , inf ] ,") << QStringLiteral("k*x")
        << Settings{{QStringLiteral("k"), 3.25, -inf, inf, false}};
}

// Each text reads to its settings, and writing them back gives a text that reads the same.
void TestFitting::settingsTextReads()
{
    using Settings = std::vector<fitting::ParameterSetting>;
    QFETCH(QString, text);
    QFETCH(QString, expression);
    QFETCH(Settings, settings);

    // Compares field by field with plain equality. That suits infinite bounds, which equal
    // themselves, and optional starts, where two unset ones are equal and an unset one differs
    // from any number.
    const auto same = [](const Settings &a, const Settings &b) {
        if (a.size() != b.size())
            return false;
        for (std::size_t k = 0; k < a.size(); ++k) {
            if (a[k].name != b[k].name || a[k].start != b[k].start || a[k].lower != b[k].lower
                || a[k].upper != b[k].upper || a[k].fixed != b[k].fixed)
                return false;
        }
        return true;
    };
    const auto read = fitting::parseModelText(text);
    QVERIFY2(read.ok(), read ? "" : qPrintable(read.error().message));
    QCOMPARE(read->expression, expression);
    QVERIFY(same(read->parameters, settings));
    // The written text need not look like the original, which may have had other spacing or the
    // word "fixed". The test therefore compares what it reads back to, not the characters.
    const QString written = fitting::modelText(read->expression, read->parameters);
    const auto again = fitting::parseModelText(written);
    QVERIFY2(again.ok(), qPrintable(written));
    QCOMPARE(again->expression, expression);
    QVERIFY2(same(again->parameters, settings), qPrintable(written));
}

// The second column is a piece of the message that must appear: the name of the parameter at
// fault, or in quotes the words that could not be read.
void TestFitting::settingsTextRefuses_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("said");

    QTest::newRow("no value") << QStringLiteral("a*x; a=") << QStringLiteral("a:");
    QTest::newRow("not a number") << QStringLiteral("a*x; a=big") << QStringLiteral("\"big\"");
    // The comma separates settings, so "1,5" reads as a = 1 followed by a setting "5". The message
    // has to quote that 5 so the user can see where the text was split.
    QTest::newRow("a decimal comma") << QStringLiteral("a*x; a=1,5") << QStringLiteral("\"5\"");
    QTest::newRow("open bracket") << QStringLiteral("a*x; a [0, 1") << QStringLiteral("a:");
    QTest::newRow("bounds without comma") << QStringLiteral("a*x; a [0 1]") << QStringLiteral("a:");
    QTest::newRow("words after the setting") << QStringLiteral("a*x; a=1 please") << QStringLiteral("\"please\"");
    QTest::newRow("set twice") << QStringLiteral("a*x; a=1, a=2") << QStringLiteral("a is set twice");
    QTest::newRow("no name") << QStringLiteral("a*x; =1") << QStringLiteral("\"=1\"");
    // Infinity is accepted as a bound, where it means none, but an iteration cannot start from it.
    QTest::newRow("infinite start") << QStringLiteral("a*x; a=inf") << QStringLiteral("a:");
}

// Checks the parser on its own and then the same text inside a request, so the user reads one
// wording whichever way the text came in.
void TestFitting::settingsTextRefuses()
{
    QFETCH(QString, text);
    QFETCH(QString, said);
    const auto read = fitting::parseModelText(text);
    QVERIFY(!read.ok());
    QCOMPARE(read.error().kind, ErrorKind::InvalidInput);
    QVERIFY2(read.error().message.contains(said), qPrintable(read.error().message));
    // fit() reports the same for the text in the request.
    const auto result = fitting::fit(request(ModelKind::Custom, 0, std::nullopt, text), std::vector<double>{1, 2, 3},
                                     std::vector<double>{2, 4, 6});
    QVERIFY(!result.ok());
    QCOMPARE(result.error().message, read.error().message);
}

// A fixed parameter stays where it is set, a bound holds and is reported when it binds, a start
// is honoured, and the request's settings override those of the text.
void TestFitting::settingsSteerTheCustomFit()
{
    // Data of a decay with a = 3, b = 0.7 and c = 0.5 and little noise. The settings below are
    // chosen against these numbers: c is held away from 0.5, and b is kept below 0.7.
    const std::vector<double> xs = toVector(range(0, 8, 40));
    const std::vector<double> ys =
        withNoise(expressionValues(QStringLiteral("a*exp(-b*x)+c"), Values{3, 0.7, 0.5}, xs), 0.01, 29);
    // Fits a text to the shared data, with optional settings in the request itself. It logs the
    // reason of a failure because QVERIFY cannot be used in a lambda that returns a value.
    const auto fitOf = [&](const QString &text, std::vector<fitting::ParameterSetting> parameters = {}) {
        FitRequest r = request(ModelKind::Custom, 0, std::nullopt, text);
        r.parameters = std::move(parameters);
        const auto result = fitting::fit(r, xs, ys);
        if (!result)
            qWarning("%s", qPrintable(result.error().message));
        return result ? result.value() : FitResult{};
    };
    const auto doubts = [](const FitResult &f) {
        QList<int> found;
        for (const fitting::Warning &w : f.warnings)
            found.append(int(w.doubt));
        return found;
    };

    // The reference for what follows: no settings, three free coefficients and no warnings.
    const FitResult free = fitOf(QStringLiteral("a*exp(-b*x)+c"));
    QVERIFY(free.warnings.empty());
    QCOMPARE(free.free_coefficients, 3);

    // The constant is held at 0.4 though the data was made with 0.5. The other two cannot make up
    // for that fully, so the sum of squares must exceed that of the free fit.
    const FitResult fixed = fitOf(QStringLiteral("a*exp(-b*x)+c; c==0.4"));
    QCOMPARE(fixed.coefficients[2].value, 0.4);
    QVERIFY(fixed.coefficients[2].fixed && !fixed.coefficients[2].std_error);
    QCOMPARE(fixed.free_coefficients, 2);
    QVERIFY(fixed.sse > free.sse);
    QCOMPARE(fixed.covariance(2, 2), 0.0);
    // A fixed value belongs to the function as much as a fitted one, so the equation has to show
    // it.
    QVERIFY(fixed.equation.contains(QLatin1String("+0.4")));

    // The data wants b near 0.7 and the bound stops it at 0.5. The value must be exactly 0.5, not
    // merely close, and the warning must name b, since its error no longer has the usual meaning.
    const FitResult bounded = fitOf(QStringLiteral("a*exp(-b*x)+c; b [0, 0.5]"));
    QCOMPARE(bounded.coefficients[1].value, 0.5);
    QCOMPARE(doubts(bounded), QList<int>{int(fitting::Doubt::AtBound)});
    QCOMPARE(bounded.warnings.front().parameters, QStringList{QStringLiteral("b")});
    QVERIFY(fitting::warningText(bounded.warnings.front()).contains(QLatin1String("b")));

    // A bound that does not bind changes nothing, and neither does a start near the answer.
    const FitResult loose = fitOf(QStringLiteral("a*exp(-b*x)+c; b=0.6 [0.1, 5], a=2"));
    QVERIFY(loose.warnings.empty());
    // Both runs iterate from different starts to the same optimum, so they agree closely but not
    // to the last digit; hence 1e-8 and no exact comparison.
    for (int k = 0; k < 3; ++k)
        QVERIFY(relativeDifference(loose.coefficients[std::size_t(k)].value, free.coefficients[std::size_t(k)].value)
                <= 1e-8);

    // The request's setting of c overrides the text's.
    fitting::ParameterSetting c;
    // Set to 0.3 while the text says 0.4, so the outcome shows which of the two won.
    c.name = QStringLiteral("c");
    c.start = 0.3;
    c.fixed = true;
    const FitResult overridden = fitOf(QStringLiteral("a*exp(-b*x)+c; c==0.4"), {c});
    QCOMPARE(overridden.coefficients[2].value, 0.3);

    // Bounds that leave one value fix the parameter.
    const FitResult pinned = fitOf(QStringLiteral("a*exp(-b*x)+c; c [0.4, 0.4]"));
    // The interval [0.4, 0.4] leaves no freedom. Treating c as free would give it a standard error
    // for a value it cannot leave.
    QVERIFY(pinned.coefficients[2].fixed);
    QCOMPARE(pinned.coefficients[2].value, 0.4);
}

// These texts read without error but do not suit the model they belong to, so the refusal has to
// come from the fit, which knows the names in the expression.
void TestFitting::settingsThatCannotApplyAreRefused_data()
{
    QTest::addColumn<FitRequest>("fitRequest");
    QTest::addColumn<QString>("said");

    const auto custom = [](const char *text) {
        return request(ModelKind::Custom, 0, std::nullopt, QString::fromUtf8(text));
    };
    QTest::newRow("no such parameter") << custom("a*x+b; c=1") << QStringLiteral("c is not a parameter");
    QTest::newRow("the variable") << custom("a*x+b; x=1") << QStringLiteral("x is the variable");
    // Fixing a parameter needs a value to fix it at; the fit must not choose one by itself.
    QTest::newRow("fixed without a value") << custom("a*x+b; a fixed") << QStringLiteral("a is fixed");
    QTest::newRow("start outside the bounds") << custom("a*x+b; a=5 [0, 1]") << QStringLiteral("a: the value 5");
    QTest::newRow("bounds the wrong way") << custom("a*x+b; a [1, 0]") << QStringLiteral("a: the bounds [1, 0]");
    // With a and b both fixed no free parameter is left, which is an error of the request and not
    // a fit with zero coefficients.
    QTest::newRow("everything fixed") << custom("a*x+b; a==1, b==2") << QStringLiteral("nothing to fit");
    // Settings in a request for a built-in model are refused rather than ignored, so the caller
    // cannot believe that they took effect.
    FitRequest line = request(ModelKind::Polynomial, 1);
    line.parameters.push_back(fitting::ParameterSetting{QStringLiteral("a0"), 1.0});
    QTest::newRow("settings of a built-in model") << line << QStringLiteral("custom expressions only");
}

void TestFitting::settingsThatCannotApplyAreRefused()
{
    QFETCH(FitRequest, fitRequest);
    QFETCH(QString, said);
    const auto result = fitting::fit(fitRequest, std::vector<double>{1, 2, 3, 4}, std::vector<double>{2, 4.1, 5.9, 8});
    QVERIFY(!result.ok());
    QCOMPARE(result.error().kind, ErrorKind::InvalidInput);
    QVERIFY2(result.error().message.contains(said), qPrintable(result.error().message));
}

// Each model appears with absolute and with relative sigmas. The custom quadratic has the same
// closed form as the built-in one and thus holds the general fitting path to the same standard.
void TestFitting::weightsGiveWeightedLeastSquares_data()
{
    QTest::addColumn<FitRequest>("fitRequest");
    QTest::addColumn<bool>("relative");

    for (const bool relative : {false, true}) {
        // The row name is joined from two parts. The temporary string lives until the end of the
        // statement, long enough for newRow, which keeps a copy of the name.
        const char *mode = relative ? ", relative" : ", absolute";
        QTest::newRow((std::string("quadratic") + mode).c_str()) << request(ModelKind::Polynomial, 2) << relative;
        QTest::newRow((std::string("line through a fixed intercept") + mode).c_str())
            << request(ModelKind::Polynomial, 1, 0.5) << relative;
        QTest::newRow((std::string("logarithmic") + mode).c_str()) << request(ModelKind::Logarithmic) << relative;
        QTest::newRow((std::string("custom quadratic") + mode).c_str())
            << request(ModelKind::Custom, 0, std::nullopt, QStringLiteral("p+q*x+r*x^2")) << relative;
    }
}

// Against weighted least squares in closed form: (X^T W X)^-1 X^T W y, the covariance (X^T W X)^-1
// with absolute sigmas and that times SSE_w / (n - p) with relative ones.
void TestFitting::weightsGiveWeightedLeastSquares()
{
    QFETCH(FitRequest, fitRequest);
    QFETCH(bool, relative);

    const std::vector<double> xs = toVector(range(0.5, 4.0, 14));
    std::vector<double> ys;
    std::vector<double> sigma;
    for (std::size_t i = 0; i < xs.size(); ++i) {
        // Sigma cycles through 0.02, 0.12, 0.22 and 0.32, so the weights 1 / sigma^2 differ by a
        // factor of 256. Ignoring the weights, or using 1 / sigma in their place, would move the
        // coefficients far beyond the tolerance.
        sigma.push_back(0.02 + 0.1 * double(i % 4));
        ys.push_back(1.2 + 0.8 * xs[i] - 0.1 * xs[i] * xs[i]);
    }
    ys = withNoise(ys, 0.05, 13);
    // QFETCH gave this test its own copy of the request, so it can be completed here without
    // changing the table.
    fitRequest.sigma = sigma;
    fitRequest.sigma_mode = relative ? fitting::SigmaMode::Relative : fitting::SigmaMode::Absolute;
    const auto result = fitting::fit(fitRequest, xs, ys);
    QVERIFY2(result.ok(), result ? "" : qPrintable(result.error().message));
    QVERIFY(result->weighted);

    // The oracle on rows scaled by 1/sigma.
    const bool logarithmic = fitRequest.kind == ModelKind::Logarithmic;
    // The custom model of the table is a quadratic in x, and its request carries degree 0; the
    // power has to be given here by hand.
    const int highest = logarithmic ? 1 : fitRequest.kind == ModelKind::Custom ? 2 : fitRequest.degree;
    const double offset = fitRequest.intercept.value_or(0.0);
    std::vector<std::vector<long double>> rows;
    std::vector<long double> response;
    // Dividing a row and its response by sigma turns the plain squared residual into (y - f)^2 /
    // sigma^2. The unweighted oracle then solves the weighted problem, and its sse is chi^2.
    for (std::size_t i = 0; i < xs.size(); ++i) {
        const long double t = logarithmic ? std::log(static_cast<long double>(xs[i])) : xs[i];
        std::vector<long double> row;
        for (int k = fitRequest.intercept ? 1 : 0; k <= highest; ++k)
            row.push_back(std::pow(t, k) / sigma[i]);
        rows.push_back(row);
        response.push_back((ys[i] - offset) / sigma[i]);
    }
    const LinearOracle oracle = normalEquations(rows, response);
    const double dof = double(xs.size() - oracle.beta.size());
    // Absolute sigmas state the noise, so the covariance is used as it is. Relative ones give only
    // ratios, and their common scale is estimated from the data as chi^2 per degree of freedom.
    const double scale = relative ? double(oracle.sse) / dof : 1.0;
    QVERIFY(relativeDifference(result->sse, double(oracle.sse)) <= 1e-9);
    std::size_t free = 0;
    for (const auto &c : result->coefficients) {
        if (c.fixed)
            continue;
        QVERIFY2(relativeDifference(c.value, double(oracle.beta[free])) <= 1e-9, qPrintable(c.name));
        const double error = std::sqrt(scale * double(oracle.covarianceDiagonal[free]));
        QVERIFY2(relativeDifference(*c.std_error, error) <= 1e-8, qPrintable(c.name));
        // Absolute sigmas: the variance is known and the interval normal.
        const double quantile = relative ? fitting::studentTQuantile(0.975, dof) : 1.959963984540054;
        QVERIFY(relativeDifference(*c.ci_high - c.value, quantile * error) <= 1e-8);
        ++free;
    }
    QCOMPARE(free, oracle.beta.size());
}

// A line through five points with sigma 1, 2, 1, 2, 1, worked with NumPy: a = 0.27731, b = 0.76471,
// chi^2 = 1.38655; absolute: k = 2, -2 ln L = chi^2 + sum ln(2 pi sigma^2); relative: k = 3,
// -2 ln L = n (ln(2 pi chi^2 / n) + 1) + sum ln sigma^2.
void TestFitting::weightedCriteriaMatchHandComputedValues()
{
    // The sigmas count as absolute until the mode is changed further down, so the first block of
    // numbers belongs to a known variance.
    FitRequest line = request(ModelKind::Polynomial, 1);
    line.sigma = {1, 2, 1, 2, 1};
    const std::vector<double> xs{1, 2, 3, 4, 5};
    const std::vector<double> ys{1, 3, 2, 5, 4};
    const FitResult absolute = fitted(line, xs, ys);
    QVERIFY(relativeDifference(absolute.coefficients[0].value, 0.27731092436974791) <= 1e-13);
    QVERIFY(relativeDifference(absolute.sse, 1.3865546218487395) <= 1e-13);
    QVERIFY(relativeDifference(*absolute.log_likelihood, -6.674264338067624) <= 1e-13);
    QVERIFY(relativeDifference(*absolute.aic, 17.348528676135246) <= 1e-13);
    // With k = 2 and n = 5 the correction is 2 * 2 * 3 / (5 - 2 - 1) = 6. In the relative case the
    // scale counts as a third parameter and the correction is 24, as for the unweighted line.
    QVERIFY(relativeDifference(*absolute.aicc, 23.348528676135246) <= 1e-13);
    QVERIFY(relativeDifference(*absolute.bic, 16.56740450100345) <= 1e-13);
    QVERIFY(relativeDifference(*absolute.coefficients[0].std_error, 1.15954207) <= 1e-8);
    line.sigma_mode = fitting::SigmaMode::Relative;
    const FitResult relative = fitted(line, xs, ys);
    QVERIFY(relativeDifference(*relative.log_likelihood, -5.274447198030631) <= 1e-13);
    QVERIFY(relativeDifference(*relative.aic, 16.548894396061264) <= 1e-13);
    QVERIFY(relativeDifference(*relative.aicc, 40.548894396061264) <= 1e-13);
    QVERIFY(relativeDifference(*relative.bic, 15.377208133363563) <= 1e-13);
    // The two standard errors differ by the estimated scale: sqrt(1.38655 / 3) = 0.67984, and
    // 1.15954 * 0.67984 = 0.78831.
    QVERIFY(relativeDifference(*relative.coefficients[0].std_error, 0.78830517) <= 1e-8);

    // Equal relative sigmas weigh nothing: the unweighted fit and its errors.
    FitRequest even = request(ModelKind::Polynomial, 1);
    // Each weight is 1 / 49. The factor cancels in the coefficients, and in the errors the
    // estimated scale takes it out again.
    even.sigma.assign(5, 7.0);
    even.sigma_mode = fitting::SigmaMode::Relative;
    const FitResult weighted = fitted(even, xs, ys);
    const FitResult plain = fitted(request(ModelKind::Polynomial, 1), xs, ys);
    for (int k = 0; k < 2; ++k) {
        QVERIFY(
            relativeDifference(weighted.coefficients[std::size_t(k)].value, plain.coefficients[std::size_t(k)].value)
            <= 1e-13);
        QVERIFY(relativeDifference(*weighted.coefficients[std::size_t(k)].std_error,
                                   *plain.coefficients[std::size_t(k)].std_error)
                <= 1e-12);
    }
    QVERIFY(relativeDifference(*weighted.r2, *plain.r2) <= 1e-13);
}

// One row for each built-in model with a fixed first coefficient. The sigmas are not in the table
// because the test sets the same ones for each row.
void TestFitting::weightedFixedInterceptR2_data()
{
    QTest::addColumn<FitRequest>("fitRequest");

    // Intercepts far from the weighted mean of y (about 0.8) and near it, where the error is small.
    QTest::newRow("line through the origin") << request(ModelKind::Polynomial, 1, 0.0);
    QTest::newRow("quadratic through the origin") << request(ModelKind::Polynomial, 2, 0.0);
    QTest::newRow("line through 0.3") << request(ModelKind::Polynomial, 1, 0.3);
    QTest::newRow("line through 1") << request(ModelKind::Polynomial, 1, 1.0);
    QTest::newRow("exponential, a = 2.5") << request(ModelKind::Exponential, 0, 2.5);
    QTest::newRow("exponential base, a = 2") << request(ModelKind::ExponentialBase, 0, 2.0);
    QTest::newRow("logarithmic, a = 1") << request(ModelKind::Logarithmic, 0, 1.0);
    QTest::newRow("power, a = 1") << request(ModelKind::Power, 0, 1.0);
    // The mode changes how errors are scaled, not the weights. The r^2 of this row is therefore
    // held to the same formula as the others.
    FitRequest relative = request(ModelKind::Polynomial, 1, 0.0);
    relative.sigma_mode = fitting::SigmaMode::Relative;
    QTest::newRow("line through the origin, relative sigma") << relative;
}

// With sigmas and a fixed intercept c, r^2 is 1 - chi^2 / sum w (y - c)^2 with w = 1/sigma^2: the
// constant c is the reference, weighed like the residuals.
void TestFitting::weightedFixedInterceptR2()
{
    QFETCH(FitRequest, fitRequest);

    std::vector<double> xs;
    std::vector<double> ys;
    std::vector<double> sigma;
    // A decay towards 0.3 with a small ripple, x from 0.2 to 5, and sigma growing from 0.05 to
    // 0.146. Uneven weights are essential: with equal ones a reference without weights would give
    // the same ratio.
    for (int i = 0; i < 25; ++i) {
        xs.push_back(0.2 + 0.2 * i);
        ys.push_back(2.5 * std::exp(-0.6 * xs.back()) + 0.3 + 0.05 * std::sin(3.0 * i));
        sigma.push_back(0.05 + 0.004 * i);
    }
    fitRequest.sigma = sigma;
    const auto result = fitting::fit(fitRequest, xs, ys);
    QVERIFY2(result.ok(), result ? "" : qPrintable(result.error().message));

    const double c = *fitRequest.intercept;
    // These residuals are plain differences in units of y, so the weights are applied here, in the
    // loop.
    const std::vector<double> r = fitting::residuals(*result, xs, ys);
    long double chi2 = 0.0L;
    long double reference = 0.0L;
    for (std::size_t i = 0; i < xs.size(); ++i) {
        const long double w = 1.0L / (static_cast<long double>(sigma[i]) * sigma[i]);
        chi2 += w * r[i] * r[i];
        reference += w * (ys[i] - c) * (ys[i] - c);
    }
    const double r2 = static_cast<double>(1.0L - chi2 / reference);
    const double n = double(xs.size());
    // The fixed constant is not estimated from the data, hence n and not n - 1 in the numerator.
    const double adjusted = 1.0 - (1.0 - r2) * n / (n - result->free_coefficients);
    QVERIFY(result->uncentered_r2);
    QVERIFY(relativeDifference(result->sse, static_cast<double>(chi2)) <= 1e-10);
    QVERIFY2(std::abs(*result->r2 - r2) <= 1e-10, qPrintable(QStringLiteral("%1 against %2").arg(*result->r2).arg(r2)));
    QVERIFY(std::abs(*result->adjusted_r2 - adjusted) <= 1e-10);
    // Every one of these explains the data better than its constant.
    QVERIFY(r2 > 0.0);
    // This doubt compares the fit with its constant. If the constant were weighed differently from
    // the residuals, the warning could appear for a fit that explains the data well.
    for (const fitting::Warning &warning : result->warnings)
        QVERIFY2(warning.doubt != fitting::Doubt::NoBetterThanConstant, qPrintable(fitting::warningText(warning)));
}

// The last column permits a doubt but does not demand one: a fit at an extreme scale may also come
// out right, and the test accepts that.
void TestFitting::extremeScalesAreRightOrDoubtful_data()
{
    QTest::addColumn<FitRequest>("fitRequest");
    QTest::addColumn<double>("scale");
    QTest::addColumn<bool>("weighted");
    QTest::addColumn<bool>("mayBeDoubtful");

    const FitRequest quadratic = request(ModelKind::Polynomial, 2);
    const FitRequest line = request(ModelKind::Polynomial, 1);
    const FitRequest power = request(ModelKind::Power);
    const FitRequest custom = request(ModelKind::Custom, 0, std::nullopt, QStringLiteral("a*exp(-b*x)+c"));
    // Ordinary and merely large or small scales keep their statistics and raise no doubt.
    QTest::newRow("quadratic at 1") << quadratic << 1.0 << false << false;
    // Squares of values near 1e-100 or 1e100 are about 1e-200 and 1e200, still ordinary doubles,
    // so nothing may be lost here.
    QTest::newRow("quadratic at 1e-100") << quadratic << 1e-100 << false << false;
    QTest::newRow("quadratic at 1e+100") << quadratic << 1e100 << false << false;
    QTest::newRow("power at 1e-100") << power << 1e-100 << false << false;
    // From here on squares leave the normal range: 1e-160 squared is 1e-320, a subnormal with few
    // digits left, 1e-200 squared underflows to 0, and 1e160 squared overflows.
    QTest::newRow("quadratic at 1e-160") << quadratic << 1e-160 << false << true;
    QTest::newRow("quadratic at 1e-200") << quadratic << 1e-200 << false << true;
    QTest::newRow("power at 1e-160") << power << 1e-160 << false << true;
    QTest::newRow("line at 1e+160") << line << 1e160 << false << true;
    QTest::newRow("quadratic at 1e+160") << quadratic << 1e160 << false << true;
    QTest::newRow("quadratic at 1e+200") << quadratic << 1e200 << false << true;
    QTest::newRow("custom at 1e-160") << custom << 1e-160 << false << true;
    // sigma = 1 whatever the scale of y: the weighted residuals are as small as y.
    QTest::newRow("weighted quadratic at 1e-160") << quadratic << 1e-160 << true << true;
    // A scale of 0 stands for one point at 1e308 among the ordinary ones.
    QTest::newRow("line with a point at 1e308") << line << 0.0 << false << true;
}

// The same points scaled by a constant: a fit either reports the statistics of the unscaled fit,
// scaled, or says that it cannot. Standard errors of exactly 0, r^2 = 1 or no statistics at all
// must not pass for a sound fit.
void TestFitting::extremeScalesAreRightOrDoubtful()
{
    QFETCH(FitRequest, fitRequest);
    QFETCH(double, scale);
    QFETCH(bool, weighted);
    QFETCH(bool, mayBeDoubtful);

    std::vector<double> xs;
    std::vector<double> ys;
    // In terms of x this is 3 * exp(-0.7 x) with a ripple of 0.01. The ripple gives the reference
    // residuals that are clearly above rounding, and so standard errors worth comparing.
    for (int i = 1; i <= 20; ++i) {
        xs.push_back(0.1 * i);
        ys.push_back(3 * std::exp(-0.07 * i) + 0.01 * std::sin(5.0 * i));
    }
    if (weighted)
        fitRequest.sigma.assign(xs.size(), 1.0);
    // The same request on the unscaled points. It must be sound itself, or the comparison below
    // would prove nothing.
    const FitResult reference = fitted(fitRequest, xs, ys);
    QVERIFY(reference.r2 && !reference.doubtful());
    // One spoilt point cannot be compared with the reference by a common factor; it must end in an
    // error or in a doubt, which the check further down enforces.
    if (scale == 0.0)
        ys[10] = 1e308;
    else
        std::transform(ys.begin(), ys.end(), ys.begin(), [scale](double v) { return v * scale; });
    const auto result = fitting::fit(fitRequest, xs, ys);
    if (!result) // failing with a message is honest too
        return;
    if (result->doubtful()) {
        QVERIFY2(mayBeDoubtful, qPrintable(fitting::warningText(result->warnings.front())));
        // The doubt about precision comes last in the list; others may stand before it.
        QCOMPARE(result->warnings.back().doubt, fitting::Doubt::BeyondPrecision);
        // What it still shows is not what underflow or overflow left behind.
        QVERIFY(!result->r2 || (*result->r2 < 1.0 && std::abs(*result->r2 - *reference.r2) <= 1e-6));
        // isnormal rejects 0, subnormals, infinities and NaN in one go, which are the marks that
        // underflow and overflow leave. An error that is simply not given is accepted.
        for (const auto &c : result->coefficients)
            QVERIFY2(!c.std_error || std::isnormal(*c.std_error), qPrintable(c.name));
        // A band may be refused here. If there is one it must have a width at every point, since
        // an upper limit equal to the lower one would claim perfect knowledge.
        if (const auto confidence = fitting::band(*result, xs, fitting::BandKind::Confidence)) {
            for (std::size_t i = 0; i < xs.size(); ++i)
                QVERIFY(confidence->upper[i] > confidence->lower[i]);
        }
        return;
    }
    // Reached only by fits that raised no doubt, and the row with the point at 1e308 must not be
    // among them.
    QVERIFY(scale != 0.0);
    QVERIFY2(result->r2 && std::abs(*result->r2 - *reference.r2) <= 1e-9,
             qPrintable(QStringLiteral("r^2 %1 against %2").arg(result->r2.value_or(-1)).arg(*reference.r2)));
    // r^2 has no unit and must not change with the scale, while errors carry the unit of their
    // coefficient.
    for (std::size_t k = 0; k < result->coefficients.size(); ++k) {
        const auto &c = result->coefficients[k];
        const auto &expected = reference.coefficients[k];
        // a of the power model and every polynomial coefficient scale with y; b of the power
        // model does not.
        const double factor = fitRequest.kind == ModelKind::Power && k == 1 ? 1.0 : scale;
        QVERIFY2(c.std_error && relativeDifference(*c.std_error, *expected.std_error * factor) <= 1e-6,
                 qPrintable(c.name));
    }
}

// A polynomial through as many points as it has coefficients passes through all of them: no errors
// can be estimated, unless the sigmas are known.
void TestFitting::interpolationLeavesNothingForErrors()
{
    // Four points for the four coefficients of a cubic, and values that jump up and down, so that
    // the curve has no simpler form.
    const std::vector<double> xs{1, 2, 3, 4};
    const std::vector<double> ys{2.5, 0.5, 4.0, -1.0};
    FitRequest cubic = request(ModelKind::Polynomial, 3);
    const FitResult exact = fitted(cubic, xs, ys);
    QVERIFY(std::none_of(exact.coefficients.begin(), exact.coefficients.end(),
                         [](const fitting::Coefficient &c) { return c.std_error.has_value(); }));
    // Exactly one warning: the want of degrees of freedom explains everything that is not given,
    // and no second doubt may repeat it.
    QCOMPARE(exact.warnings.size(), std::size_t(1));
    QCOMPARE(exact.warnings.front().doubt, fitting::Doubt::NoDegreesOfFreedom);
    QVERIFY(!fitting::warningText(exact.warnings.front()).isEmpty());
    QVERIFY(!fitting::adviceText(fitting::Doubt::NoDegreesOfFreedom).isEmpty());

    // Absolute sigmas make the covariance (X^T W X)^-1, which needs no residuals. The errors then
    // exist even though the curve passes through every point.
    cubic.sigma.assign(xs.size(), 0.1);
    const FitResult known = fitted(cubic, xs, ys);
    QVERIFY(known.warnings.empty());
    QVERIFY(known.coefficients.front().std_error.has_value());
}

// A sigma that is not positive is refused with the point it belongs to; one that is not a number
// excludes its point like a missing y.
void TestFitting::badSigmaIsRefusedOrExcluded()
{
    const std::vector<double> xs{1, 2, 3, 4, 5, 6};
    const std::vector<double> ys{2.1, 3.9, 6.2, 7.8, 10.1, 12.0};
    FitRequest line = request(ModelKind::Polynomial, 1);
    // Two sigmas are bad, at index 2 and index 4; the first one is reported. The error carries the
    // index counted from 0, while the message says "point 3", counted from 1 as a user would.
    line.sigma = {0.1, 0.1, 0.0, 0.1, -0.2, 0.1};
    const auto refused = fitting::fit(line, xs, ys);
    QVERIFY(!refused.ok());
    QCOMPARE(refused.error().kind, ErrorKind::InvalidInput);
    QCOMPARE(refused.error().point, std::optional<qsizetype>(2));
    QVERIFY2(refused.error().message.contains(QLatin1String("point 3")), qPrintable(refused.error().message));

    // Neither value is finite, and both points drop out as if y were absent: 4 of 6 remain.
    line.sigma = {0.1, std::nan(""), 0.1, std::numeric_limits<double>::infinity(), 0.1, 0.1};
    const auto excluded = fitting::fit(line, xs, ys);
    QVERIFY(excluded.ok());
    QCOMPARE(excluded->used, 4);
    QCOMPARE(excluded->excluded, 2);

    // Two sigmas for six points cannot be assigned to them, so the request is refused instead of
    // padded.
    line.sigma = {0.1, 0.1};
    QVERIFY(!fitting::fit(line, xs, ys).ok());
    // Every kind weighs its points: the exponential models too.
    FitRequest growth = request(ModelKind::Exponential);
    // The points follow 0.5 * 2^x except the third, which is 90 instead of 4. Its sigma is a
    // hundred times larger, so it weighs 1 / 10000 of the others and b stays near ln 2. Without
    // weights it would dominate the fit.
    growth.sigma = {0.1, 0.1, 10, 0.1, 0.1, 0.1};
    // The local name hides the helper fitted() for the rest of this function, so the helper cannot
    // be called below this line.
    const auto fitted = fitting::fit(growth, xs, std::vector<double>{1.0, 2.0, 90.0, 8.0, 16.0, 32.0});
    QVERIFY(fitted.ok());
    QVERIFY(std::abs(fitted->coefficients[1].value - std::log(2.0)) <= 0.05);
}

// Messages are checked by fragments: those that must appear and those that must not, such as a
// misleading count or a wrong plural.
void TestFitting::failureMessagesSayWhy_data()
{
    QTest::addColumn<FitRequest>("fitRequest");
    QTest::addColumn<Values>("x");
    QTest::addColumn<Values>("y");
    QTest::addColumn<QStringList>("said");
    QTest::addColumn<QStringList>("notSaid");

    const double nan = std::nan("");
    // The table does have three points; they were dropped because of x <= 0. Saying that the data
    // has 0 points would send the user to look in the wrong place.
    QTest::newRow("log of only x <= 0") << request(ModelKind::Logarithmic) << Values{-1, 0, -3} << Values{1, 2, 3}
                                        << QStringList{QStringLiteral("x ≤ 0"), QStringLiteral("3 points")}
                                        << QStringList{QStringLiteral("the data has 0")};
    // Two reasons at once, each with its own count. The blank after "1 point" is deliberate: it
    // rules out "1 points".
    QTest::newRow("power of x <= 0 and a NaN")
        << request(ModelKind::Power) << Values{-1, 0, nan} << Values{1, 2, 3}
        << QStringList{QStringLiteral("x ≤ 0"), QStringLiteral("2 points"), QStringLiteral("1 point ")}
        << QStringList{};
    QTest::newRow("one point short of a line")
        << request(ModelKind::Polynomial, 1) << Values{1} << Values{2}
        << QStringList{QStringLiteral("at least 2 usable points")} << QStringList{};
    QTest::newRow("no point at all") << request(ModelKind::Polynomial, 1) << Values{} << Values{}
                                     << QStringList{QStringLiteral("at least 2 usable points"),
                                                    QStringLiteral("has none")}
                                     << QStringList{QStringLiteral("1 usable points")};
    // y is what is fitted: a*x+b*y must not fit "y" as a third parameter.
    QTest::newRow("a model of y") << request(ModelKind::Custom, 0, std::nullopt, QStringLiteral("a*x+b*y"))
                                  << Values{1, 2, 3} << Values{2, 4, 6}
                                  << QStringList{QStringLiteral("uses y"), QStringLiteral("only on x")}
                                  << QStringList{};
    // Names are case sensitive, so X is taken for one more parameter. The message points to the
    // likely slip.
    QTest::newRow("the variable in capitals")
        << request(ModelKind::Custom, 0, std::nullopt, QStringLiteral("a*X+b")) << Values{1, 2, 3} << Values{2, 4, 6}
        << QStringList{QStringLiteral("X but not x")} << QStringList{};
    // Without x a model is a constant whatever its names: a*q+b is a typo, not a fit of a constant.
    QTest::newRow("a model without x") << request(ModelKind::Custom, 0, std::nullopt, QStringLiteral("a*q+b"))
                                       << Values{1, 2, 3} << Values{2, 4, 6}
                                       << QStringList{QStringLiteral("does not use x"), QStringLiteral("a, q, b")}
                                       << QStringList{};
    // One of the two points has x = NaN, so a single usable one is left for a model with two
    // coefficients.
    QTest::newRow("exp with one usable point")
        << request(ModelKind::Exponential) << Values{1, nan} << Values{2, 3}
        << QStringList{QStringLiteral("at least 2 usable points"), QStringLiteral("only 1")}
        << QStringList{QStringLiteral("1 usable points")};
}

// Loops over both lists of fragments, so a row may leave either of them empty and still test the
// other.
void TestFitting::failureMessagesSayWhy()
{
    QFETCH(FitRequest, fitRequest);
    QFETCH(Values, x);
    QFETCH(Values, y);
    QFETCH(QStringList, said);
    QFETCH(QStringList, notSaid);

    const auto result = fitting::fit(fitRequest, toVector(x), toVector(y));
    QVERIFY(!result.ok());
    const QString message = result.error().message;
    for (const QString &part : said)
        QVERIFY2(message.contains(part), qPrintable(message));
    for (const QString &part : notSaid)
        QVERIFY2(!message.contains(part), qPrintable(message));
}

// Starts where c^x is undefined (c < 0) must not leak into the result.
void TestFitting::customFitNeverYieldsNaN()
{
    // The data itself is harmless: c = 2.2 is positive and x is above 0. Trouble can arise only on
    // the way, when a start or a step makes c negative and x is not a whole number.
    const std::vector<double> xs = toVector(range(0.1, 2.9, 15));
    const std::vector<double> ys =
        withNoise(expressionValues(QStringLiteral("a*c^x+b"), Values{1.5, 2.2, -0.5}, xs), 0.01, 3);
    const auto result = fitting::fit(request(ModelKind::Custom, 0, std::nullopt, QStringLiteral("a*c^x+b")), xs, ys);
    QVERIFY(result.ok());
    for (const auto &coefficient : result->coefficients)
        QVERIFY(std::isfinite(coefficient.value));
    // Finite numbers alone would also come from a start that went nowhere, so the fit has to be a
    // good one as well.
    QVERIFY(*result->r2 > 0.999);
    for (double v : fitting::evaluate(*result, xs))
        QVERIFY(std::isfinite(v));
}

void TestFitting::evaluationOverArraysMatchesPointwise()
{
    const std::vector<double> xs = toVector(range(0.5, 5, 10));
    std::vector<double> ys;
    for (double v : xs)
        ys.push_back(1 + 2 * std::log(v));
    const FitResult result = fitted(request(ModelKind::Logarithmic), xs, ys);
    // Two points lie outside the domain of the logarithm, one is inside it but left of the data,
    // and one is right of the data.
    const std::vector<double> probe{-1.0, 0.0, 0.25, 1.0, 7.5};
    const std::vector<double> values = fitting::evaluate(result, probe);
    QCOMPARE(values.size(), probe.size());
    // NaN is wanted at 0 as well as at -1, although the plain logarithm of 0 is minus infinity:
    // outside the domain the model has no value, and a plot should show a gap.
    QVERIFY(std::isnan(values[0]));
    QVERIFY(std::isnan(values[1]));
    // Starts behind the two undefined points, because NaN never compares equal to itself.
    for (std::size_t i = 2; i < probe.size(); ++i) {
        QCOMPARE(values[i], fitting::evaluate(result, probe[i]));
        QVERIFY(relativeDifference(values[i], 1 + 2 * std::log(probe[i])) <= 1e-13);
    }
}

// Each row asks where the fitted curve reaches y between lo and hi. The expected roots are listed
// in ascending order, which the test relies on.
void TestFitting::solveForXFindsEveryRoot_data()
{
    QTest::addColumn<FitRequest>("fitRequest");
    QTest::addColumn<Values>("truth");
    QTest::addColumn<Values>("x");
    QTest::addColumn<double>("y");
    QTest::addColumn<double>("lo");
    QTest::addColumn<double>("hi");
    QTest::addColumn<Values>("roots");

    // (x-1)(x-2)(x-3) = -6 + 11x - 6x^2 + x^3
    const Values cubic{-6, 11, -6, 1};
    QTest::newRow("three simple roots") << request(ModelKind::Polynomial, 3) << cubic << range(0, 4, 20) << 0.0 << 0.0
                                        << 4.0 << Values{1, 2, 3};
    // The curve also crosses zero at x = 1, but the search starts at 1.5, so that root must not be
    // reported.
    QTest::newRow("range keeps only the inner roots")
        << request(ModelKind::Polynomial, 3) << cubic << range(0, 4, 20) << 0.0 << 1.5 << 4.0 << Values{2, 3};
    // (x-2)^2 touches zero without a change of sign.
    QTest::newRow("double root") << request(ModelKind::Polynomial, 2) << Values{4, -4, 1} << range(0, 4, 9) << 0.0
                                 << 0.0 << 4.0 << Values{2};
    // The curve is -(x - 1000)(x - 1001). In the quadratic formula b^2 = 4004001 and 4ac = 4004000
    // differ by 1, so six leading digits cancel and small errors of the coefficients move the
    // roots noticeably.
    QTest::newRow("roots of a quadratic far from zero")
        << request(ModelKind::Polynomial, 2) << Values{-1000 * 1001, 2001, -1} << range(990, 1010, 41) << 0.0 << 990.0
        << 1010.0 << Values{1000, 1001};
    // The y values are chosen for round answers: 2 * exp(0.5 * 2) = 2e, then 3 * 2^3 = 24, 1 + 2 *
    // log(1) = 1 and 2 * 3^2 = 18.
    QTest::newRow("exp") << request(ModelKind::Exponential) << Values{2, 0.5} << range(0, 4, 10) << 2 * std::exp(1.0)
                         << 0.0 << 4.0 << Values{2};
    QTest::newRow("base^x") << request(ModelKind::ExponentialBase) << Values{3, 2} << range(0, 4, 10) << 24.0 << 0.0
                            << 4.0 << Values{3};
    QTest::newRow("log") << request(ModelKind::Logarithmic) << Values{1, 2} << range(0.5, 10, 10) << 1.0 << 0.5 << 10.0
                         << Values{1};
    QTest::newRow("power") << request(ModelKind::Power) << Values{2, 2} << range(0.5, 10, 10) << 18.0 << 0.5 << 10.0
                           << Values{3};
}

void TestFitting::solveForXFindsEveryRoot()
{
    QFETCH(FitRequest, fitRequest);
    QFETCH(Values, truth);
    QFETCH(Values, x);
    QFETCH(double, y);
    QFETCH(double, lo);
    QFETCH(double, hi);
    QFETCH(Values, roots);

    const std::vector<double> xs = toVector(x);
    // The expression is left empty, which works because the table holds built-in models only.
    const FitResult result = fitted(fitRequest, xs, generated(fitRequest.kind, QString(), truth, xs));
    const auto found = fitting::solveForX(result, y, lo, hi);
    QVERIFY2(found.ok(), found ? "" : qPrintable(found.error().message));
    // Compared before the loop, so that a surplus root fails the test too and the indices below
    // stay in range.
    QCOMPARE(found->size(), std::size_t(roots.size()));
    // At a double root an error e in y moves x by about sqrt(e), so rounding near 1e-16 already
    // means 1e-8 in x. The tolerance of 1e-7 allows for that.
    for (qsizetype i = 0; i < roots.size(); ++i)
        QVERIFY2(std::abs((*found)[i] - roots[i]) <= 1e-7 * std::max(1.0, std::abs(roots[i])),
                 qPrintable(QString::number((*found)[i], 'g', 17)));
}

void TestFitting::solveForXReportsMissingRoots()
{
    const std::vector<double> xs = toVector(range(-2, 2, 9));
    std::vector<double> ys;
    for (double v : xs)
        ys.push_back(v * v + 1);
    const FitResult parabola = fitted(request(ModelKind::Polynomial, 2), xs, ys);
    // x^2 + 1 never falls below 1, so y = 0 has no solution. That is its own kind of error and not
    // an empty list.
    const auto none = fitting::solveForX(parabola, 0.0);
    QVERIFY(!none.ok());
    QCOMPARE(none.error().kind, ErrorKind::NoSolution);

    // Over the data range by default: y = 5 is reached at x = -2 and x = 2, the ends of the data.
    const auto ends = fitting::solveForX(parabola, 5.0);
    QVERIFY(ends.ok());
    QCOMPARE(ends->size(), std::size_t(2));

    // A custom model with many roots, found by bracketing.
    const std::vector<double> wave = toVector(range(0, 10, 60));
    const FitResult sine = fitted(request(ModelKind::Custom, 0, std::nullopt, QStringLiteral("a*sin(x)+b")), wave,
                                  expressionValues(QStringLiteral("a*sin(x)+b"), Values{2, 0.5}, wave));
    // 2 * sin(x) + 0.5 equals 0.5 where the sine is 0. Between 0 and 10 that happens four times,
    // the last at 3 pi = 9.42, since 4 pi = 12.57 is outside. The first root lies on the edge of
    // the range, where no change of sign can be seen from both sides.
    const auto crossings = fitting::solveForX(sine, 0.5);
    QVERIFY(crossings.ok());
    QCOMPARE(crossings->size(), std::size_t(4)); // 0, pi, 2 pi, 3 pi
    for (std::size_t i = 0; i < crossings->size(); ++i)
        QVERIFY(std::abs((*crossings)[i] - i * std::numbers::pi) <= 1e-9);

    // A level line at 2 meets y = 2 everywhere and y = 3 nowhere. Neither case has a finite set of
    // roots to return, so both are errors.
    const std::vector<double> flat{1, 2, 3, 4};
    const FitResult constant = fitted(request(ModelKind::Polynomial, 1), flat, std::vector<double>(4, 2.0));
    QVERIFY(!fitting::solveForX(constant, 2.0).ok());
    QVERIFY(!fitting::solveForX(constant, 3.0).ok());
}

// Signs and sizes are varied to test how numbers are put into the text: a minus after a plus,
// exponents such as 1e-7, and negative values in front of an exponential or a power.
void TestFitting::equationReadsBackAsTheFittedFunction_data()
{
    QTest::addColumn<FitRequest>("fitRequest");
    QTest::addColumn<Values>("truth");
    QTest::addColumn<Values>("x");

    QTest::newRow("polynomial with negative terms")
        << request(ModelKind::Polynomial, 3) << Values{-0.5, 2, -1.25, 0.1} << range(-3, 3, 20);
    QTest::newRow("polynomial with tiny coefficients")
        << request(ModelKind::Polynomial, 2) << Values{1e-7, -3e-6, 2e-9} << range(0, 100, 20);
    QTest::newRow("exp") << request(ModelKind::Exponential) << Values{-2, -0.25} << range(0, 5, 12);
    QTest::newRow("base^x") << request(ModelKind::ExponentialBase) << Values{1.5, 0.5} << range(0, 5, 12);
    QTest::newRow("log") << request(ModelKind::Logarithmic) << Values{0.5, -3} << range(0.5, 5, 12);
    QTest::newRow("power") << request(ModelKind::Power) << Values{-1, -0.5} << range(0.5, 5, 12);
    // Parameter names are replaced, function names and the variable stay; negative values
    // keep their sign under ^ and unary minus.
    QTest::newRow("custom of the placeholder")
        << request(ModelKind::Custom, 0, std::nullopt, QStringLiteral("a1*x+exp(b*x)-c^x")) << Values{-0.5, 0.3, 1.7}
        << range(0, 3, 25);
    // The expression brings its own difficulties: blanks, "**" as the power sign, and the number
    // 2e-1, whose letter e is no parameter. With p = -1.5 the text must also keep the minus in
    // front of p and the minus of the value apart.
    QTest::newRow("custom with negative parameters and white space")
        << request(ModelKind::Custom, 0, std::nullopt, QStringLiteral(" -p * x ** 2 + q*sin( x ) / 2e-1"))
        << Values{-1.5, -0.25} << range(-2, 2, 25);
}

void TestFitting::equationReadsBackAsTheFittedFunction()
{
    QFETCH(FitRequest, fitRequest);
    QFETCH(Values, truth);
    QFETCH(Values, x);

    const std::vector<double> xs = toVector(x);
    // The noise gives coefficients with many digits, so an equation that rounds them would not
    // pass the comparison below.
    const FitResult result =
        fitted(fitRequest, xs, withNoise(generated(fitRequest.kind, fitRequest.expression, truth, xs), 1e-3, 5));
    QVERIFY(result.equation.startsWith(QLatin1String("y=")));
    // The stored equation is the one written with the default number style, so the two can be used
    // interchangeably.
    QCOMPARE(result.equation, fitting::equationText(result));
    // mid(2) cuts off "y=". Only x is declared as a name, so a parameter that was not replaced by
    // its number would make the compilation fail.
    const auto program = quenth::Program::compile(result.equation.mid(2), {QStringLiteral("x")});
    QVERIFY2(program.ok(), qPrintable(result.equation));
    for (double v : xs) {
        // The program takes its arguments as a span, and a span of length one over `v` saves a
        // vector for each point.
        const double fromText = program->evaluateUnchecked(std::span<const double>(&v, 1));
        QVERIFY2(relativeDifference(fromText, fitting::evaluate(result, v)) <= 1e-9, qPrintable(result.equation));
    }
}

void TestFitting::equationUsesRequestedNumberStyle()
{
    const std::vector<double> xs{0, 1, 2, 3};
    std::vector<double> ys;
    for (double v : xs)
        ys.push_back(0.125 + 1.12 * v + 0.322 * v * v);
    FitResult result = fitted(request(ModelKind::Polynomial, 2), xs, ys);
    // The first field counts the digits after the point and the second chooses the scientific
    // form. Trailing zeros stay, hence 1.120, so that columns of coefficients line up.
    QCOMPARE(fitting::equationText(result, fitting::NumberStyle{3, false}),
             QStringLiteral("y=0.125+1.120*x+0.322*pow(x,2)"));
    QCOMPARE(fitting::equationText(result, fitting::NumberStyle{2, true}),
             QStringLiteral("y=1.25e-01+1.12e+00*x+3.22e-01*pow(x,2)"));
    QCOMPARE(fitting::r2Label(result), QStringLiteral("r^2"));
    QCOMPARE(fitting::formatNumber(*result.r2, fitting::NumberStyle{2, false}), QStringLiteral("1.00"));

    // Without a style the shortest text that reads back to the same double is written; 0.1 + 0.2
    // is not the double 0.3, and the text shows it.
    QCOMPARE(fitting::formatNumber(0.1 + 0.2), QStringLiteral("0.30000000000000004"));
    QCOMPARE(fitting::formatNumber(-1.5e-20), QStringLiteral("-1.5e-20"));
    // 2.5 lies exactly between two whole numbers and is rounded to the even one.
    QCOMPARE(fitting::formatNumber(2.5, fitting::NumberStyle{0, false}), QStringLiteral("2"));

    // With the intercept fixed, the label has to warn that this r^2 is not comparable with that of
    // a free fit. The equation still begins with the given value.
    const FitResult through = fitted(request(ModelKind::Polynomial, 2, 0.125), xs, ys);
    QCOMPARE(fitting::r2Label(through), QStringLiteral("r^2 (uncentered)"));
    QVERIFY(through.equation.startsWith(QLatin1String("y=0.125+")));
}

// Reference values from independent sources, each with the accuracy its source allows. That is why
// the tolerance is a column and not one constant.
void TestFitting::studentQuantileMatchesKnownValues_data()
{
    QTest::addColumn<double>("probability");
    QTest::addColumn<double>("dof");
    QTest::addColumn<double>("quantile");
    QTest::addColumn<double>("tolerance");

    // Closed forms: dof 1 is Cauchy, dof 2 and 4 have algebraic inverses.
    QTest::newRow("dof 1") << 0.975 << 1.0 << std::tan(std::numbers::pi * 0.475) << 1e-13;
    // The quantile is -cot(pi p). Writing it as tan(pi (p - 1/2)) would round p away against 1/2
    // and lose about six digits at p = 1e-6.
    QTest::newRow("dof 1, far tail") << 1e-6 << 1.0 << -1.0 / std::tan(std::numbers::pi * 1e-6) << 1e-12;
    // For two degrees of freedom the quantile is (2p - 1) / sqrt(2 p (1 - p)), so p = 0.975 gives
    // the 0.95 and p = 0.3 in the next row the -0.4.
    QTest::newRow("dof 2") << 0.975 << 2.0 << 0.95 / std::sqrt(2 * 0.975 * 0.025) << 1e-13;
    QTest::newRow("dof 2, lower half") << 0.3 << 2.0 << -0.4 / std::sqrt(2 * 0.3 * 0.7) << 1e-13;
    {
        // For four degrees of freedom the quantile is 2 * sqrt(q - 1), with the sign of p - 1/2,
        // which is positive here. The braces keep these helper names out of the rest of the table.
        const double p = 0.995;
        const double alpha = 4 * p * (1 - p);
        const double q = std::cos(std::acos(std::sqrt(alpha)) / 3) / std::sqrt(alpha);
        QTest::newRow("dof 4") << p << 4.0 << 2 * std::sqrt(q - 1) << 1e-12;
    }
    // Integer dof: inverted from the finite trigonometric sums of the t distribution function.
    QTest::newRow("dof 3") << 0.975 << 3.0 << 3.1824463052837064 << 1e-13;
    QTest::newRow("dof 10") << 0.975 << 10.0 << 2.228138851986274 << 1e-13;
    QTest::newRow("dof 30, 0.995") << 0.995 << 30.0 << 2.7499956535672174 << 1e-13;
    QTest::newRow("dof 100, 0.6") << 0.6 << 100.0 << 0.2540221824582274 << 1e-13;
    QTest::newRow("dof 999") << 0.975 << 999.0 << 1.9623414611334318 << 1e-12;
    QTest::newRow("dof 1000") << 0.975 << 1000.0 << 1.9623390808263723 << 1e-12;
    QTest::newRow("dof 7, far tail") << 1e-6 << 7.0 << -14.241469651747 << 1e-9;
    QTest::newRow("dof 1001, far tail") << 1e-6 << 1001.0 << -4.7815803191959585 << 1e-9;
    // Reference values of a statistics library, itself accurate to a few 1e-10.
    QTest::newRow("dof 1e6, 0.995") << 0.995 << 1e6 << 2.575834220105334 << 1e-9;
    QTest::newRow("fractional dof") << 0.975 << 2.5 << 3.5746548420118773 << 1e-9;
    QTest::newRow("dof below 1") << 0.975 << 0.5 << 164.55767352096103 << 1e-9;
    // By symmetry the median is 0, and the tolerance of 0 demands exactly that.
    QTest::newRow("median") << 0.5 << 5.0 << 0.0 << 0.0;
}

void TestFitting::studentQuantileMatchesKnownValues()
{
    QFETCH(double, probability);
    QFETCH(double, dof);
    QFETCH(double, quantile);
    QFETCH(double, tolerance);

    const double t = fitting::studentTQuantile(probability, dof);
    // The larger of 1 and the quantile makes the tolerance relative for large values and absolute
    // for small ones, where a relative one would become too strict near 0.
    QVERIFY2(std::abs(t - quantile) <= tolerance * std::max(1.0, std::abs(quantile)),
             qPrintable(QString::number(t, 'g', 17)));
    // 1 - probability is rounded, so the mirror image agrees only to that rounding.
    const double mirrored = fitting::studentTQuantile(1 - probability, dof);
    // The distribution is symmetric, so the quantile of 1 - p must be the negative one. This also
    // checks the other half of the range for each row of the table.
    QVERIFY(std::abs(mirrored + t) <= 1e-9 * std::max(1.0, std::abs(t)));
}

// Provides main() with a QCoreApplication and no window system, so the tests run on machines
// without a display. The moc output is included behind it because the class with Q_OBJECT is
// defined in this source file and not in a header.
QTEST_GUILESS_MAIN(TestFitting)
#include "tst_fitting.moc"
