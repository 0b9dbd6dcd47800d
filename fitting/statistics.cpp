#include "internal.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

namespace fitting {
namespace {

constexpr double epsilon = std::numeric_limits<double>::epsilon();

// The continued fraction of the regularised incomplete beta function (modified Lentz), valid
// and quickly convergent for x < (a + 1) / (a + b + 2).
double betaContinuedFraction(double a, double b, double x)
{
    constexpr double tiny = 1e-300;
    const double qab = a + b;
    const double qap = a + 1.0;
    const double qam = a - 1.0;
    double c = 1.0;
    double d = 1.0 - qab * x / qap;
    if (std::abs(d) < tiny)
        d = tiny;
    d = 1.0 / d;
    double h = d;
    for (int m = 1; m <= 10000; ++m) {
        const double m2 = 2.0 * m;
        double aa = m * (b - m) * x / ((qam + m2) * (a + m2));
        d = 1.0 + aa * d;
        if (std::abs(d) < tiny)
            d = tiny;
        c = 1.0 + aa / c;
        if (std::abs(c) < tiny)
            c = tiny;
        d = 1.0 / d;
        h *= d * c;
        aa = -(a + m) * (qab + m) * x / ((a + m2) * (qap + m2));
        d = 1.0 + aa * d;
        if (std::abs(d) < tiny)
            d = tiny;
        c = 1.0 + aa / c;
        if (std::abs(c) < tiny)
            c = tiny;
        d = 1.0 / d;
        const double delta = d * c;
        h *= delta;
        if (std::abs(delta - 1.0) <= epsilon)
            break;
    }
    return h;
}

// I_x(a, b), with y = 1 - x given separately so that neither loses digits to cancellation.
double regularizedBeta(double a, double b, double x, double y)
{
    if (x <= 0.0)
        return 0.0;
    if (y <= 0.0)
        return 1.0;
    const double logFront = std::lgamma(a + b) - std::lgamma(a) - std::lgamma(b) + a * std::log(x) + b * std::log(y);
    const double front = std::exp(logFront);
    if (x < (a + 1.0) / (a + b + 2.0))
        return front * betaContinuedFraction(a, b, x) / a;
    return 1.0 - front * betaContinuedFraction(b, a, y) / b;
}

// P(T > t) for t >= 0.
double studentUpperTail(double t, double dof)
{
    const double t2 = t * t;
    const double x = dof / (dof + t2);
    const double y = t2 / (dof + t2);
    return 0.5 * regularizedBeta(dof / 2.0, 0.5, x, y);
}

double studentDensity(double t, double dof)
{
    const double logNorm =
        std::lgamma((dof + 1.0) / 2.0) - std::lgamma(dof / 2.0) - 0.5 * std::log(dof * std::numbers::pi);
    return std::exp(logNorm - (dof + 1.0) / 2.0 * std::log1p(t * t / dof));
}

// The standard normal quantile: a rational first guess refined by one Halley step on erfc.
double normalQuantile(double p)
{
    static constexpr double a[] = {-3.969683028665376e+01, 2.209460984245205e+02,  -2.759285104469687e+02,
                                   1.383577518672690e+02,  -3.066479806614716e+01, 2.506628277459239e+00};
    static constexpr double b[] = {-5.447609879822406e+01, 1.615858368580409e+02, -1.556989798598866e+02,
                                   6.680131188771972e+01, -1.328068155288572e+01};
    static constexpr double c[] = {-7.784894002430293e-03, -3.223964580411365e-01, -2.400758277161838e+00,
                                   -2.549732539343734e+00, 4.374664141464968e+00,  2.938163982698783e+00};
    static constexpr double d[] = {7.784695709041462e-03, 3.224671290700398e-01, 2.445134137142996e+00,
                                   3.754408661907416e+00};
    constexpr double low = 0.02425;
    double z;
    if (p < low) {
        const double q = std::sqrt(-2.0 * std::log(p));
        z = (((((c[0] * q + c[1]) * q + c[2]) * q + c[3]) * q + c[4]) * q + c[5])
            / ((((d[0] * q + d[1]) * q + d[2]) * q + d[3]) * q + 1.0);
    } else if (p <= 1.0 - low) {
        const double q = p - 0.5;
        const double r = q * q;
        z = (((((a[0] * r + a[1]) * r + a[2]) * r + a[3]) * r + a[4]) * r + a[5]) * q
            / (((((b[0] * r + b[1]) * r + b[2]) * r + b[3]) * r + b[4]) * r + 1.0);
    } else {
        const double q = std::sqrt(-2.0 * std::log1p(-p));
        z = -(((((c[0] * q + c[1]) * q + c[2]) * q + c[3]) * q + c[4]) * q + c[5])
            / ((((d[0] * q + d[1]) * q + d[2]) * q + d[3]) * q + 1.0);
    }
    for (int step = 0; step < 2; ++step) {
        const double e = 0.5 * std::erfc(-z / std::numbers::sqrt2) - p;
        const double u = e * std::sqrt(2.0 * std::numbers::pi) * std::exp(z * z / 2.0);
        z -= u / (1.0 + z * u / 2.0);
    }
    return z;
}

// The Cornish-Fisher expansion of the t quantile in powers of 1/dof; exact to rounding for the
// large dof it is used for.
double largeDofQuantile(double z, double dof)
{
    const double z2 = z * z;
    const double g1 = (z2 + 1.0) * z / 4.0;
    const double g2 = ((5.0 * z2 + 16.0) * z2 + 3.0) * z / 96.0;
    const double g3 = (((3.0 * z2 + 19.0) * z2 + 17.0) * z2 - 15.0) * z / 384.0;
    const double g4 = ((((79.0 * z2 + 776.0) * z2 + 1482.0) * z2 - 1920.0) * z2 - 945.0) * z / 92160.0;
    return z + (g1 + (g2 + (g3 + g4 / dof) / dof) / dof) / dof;
}

// The t > 0 with P(T > t) = tail (tail < 0.5): Newton on log P(T > t), kept inside a bracket.
double upperTailQuantile(double tail, double dof)
{
    double t = std::max(largeDofQuantile(normalQuantile(1.0 - tail), dof), 1e-3);
    double lo = 0.0;
    double hi = t;
    while (studentUpperTail(hi, dof) > tail && hi < 1e300)
        hi *= 4.0;
    const double logTail = std::log(tail);
    for (int iteration = 0; iteration < 200; ++iteration) {
        const double s = studentUpperTail(t, dof);
        if (s > tail)
            lo = std::max(lo, t);
        else
            hi = std::min(hi, t);
        const double step = (std::log(s) - logTail) * s / studentDensity(t, dof);
        double next = t + step;
        if (!(next > lo && next < hi))
            next = lo > 0.0 ? std::sqrt(lo * hi) : hi / 2.0;
        if (std::abs(next - t) <= 4.0 * epsilon * t)
            return next;
        t = next;
    }
    return t;
}

} // namespace

double studentTQuantile(double probability, double dof)
{
    if (!(probability > 0.0 && probability < 1.0) || !(dof > 0.0))
        return std::numeric_limits<double>::quiet_NaN();
    if (probability == 0.5)
        return 0.0;
    const bool upper = probability > 0.5;
    const double tail = upper ? 1.0 - probability : probability;
    double t;
    if (dof >= 1000.0)
        t = largeDofQuantile(normalQuantile(1.0 - tail), dof);
    else
        t = upperTailQuantile(tail, dof);
    return upper ? t : -t;
}

namespace detail {

Eigen::MatrixXd unscaledCovarianceFrom(const Eigen::ColPivHouseholderQR<Eigen::MatrixXd> &qr)
{
    const Eigen::Index p = qr.cols();
    const Eigen::MatrixXd r = qr.matrixQR().topLeftCorner(p, p).triangularView<Eigen::Upper>();
    const Eigen::MatrixXd rInverse = r.triangularView<Eigen::Upper>().solve(Eigen::MatrixXd::Identity(p, p));
    const Eigen::MatrixXd pivoted = rInverse * rInverse.transpose();
    return qr.colsPermutation() * pivoted * qr.colsPermutation().transpose();
}

void fillStatistics(FitResult &result, const Solution &solution, const Points &points, std::optional<double> reference)
{
    const auto n = static_cast<qsizetype>(points.y.size());
    const auto free = static_cast<qsizetype>(std::count(solution.fixed.begin(), solution.fixed.end(), false));
    // The residual sum of squares from the solver or, blockwise, from the model; the reference
    // sum of squares from the mean and deviation gathered with the points:
    // sum (y - c)^2 = sum (y - mean)^2 + n (mean - c)^2.
    constexpr std::size_t blockSize = 4096;
    long double sse = solution.residualSquares.value_or(0.0);
    if (!solution.residualSquares) {
        std::vector<double> fitted(std::min(blockSize, points.y.size()));
        for (std::size_t start = 0; start < points.y.size(); start += blockSize) {
            const std::size_t count = std::min(blockSize, points.y.size() - start);
            solution.model->evaluate(points.x.subspan(start, count), std::span<double>(fitted.data(), count));
            double blockSse = 0.0;
            for (std::size_t i = 0; i < count; ++i) {
                const double r = points.y[start + i] - fitted[i];
                blockSse += r * r;
            }
            sse += blockSse;
        }
    }
    long double sst = points.yDeviation;
    if (reference) {
        const long double offset = static_cast<long double>(points.yMean) - *reference;
        sst += n * offset * offset;
    }

    const qsizetype dof = n - free;
    result.uncentered_r2 = reference.has_value();
    result.rmse = std::sqrt(static_cast<double>(sse / n));
    result.r2.reset();
    result.adjusted_r2.reset();
    if (sst > 0.0L) {
        const double r2 = static_cast<double>(1.0L - sse / sst);
        result.r2 = r2;
        const qsizetype referenceDof = reference ? n : n - 1;
        if (dof > 0)
            result.adjusted_r2 = 1.0 - (1.0 - r2) * static_cast<double>(referenceDof) / static_cast<double>(dof);
    }

    std::optional<double> variance;
    std::optional<double> tQuantile;
    if (dof > 0) {
        variance = static_cast<double>(sse / dof);
        tQuantile = studentTQuantile(0.975, static_cast<double>(dof));
        result.residual_std_error = std::sqrt(*variance);
    }

    result.coefficients.clear();
    Eigen::Index freeIndex = 0;
    const bool haveCovariance = solution.unscaledCovariance.rows() == free && free > 0;
    for (qsizetype k = 0; k < solution.names.size(); ++k) {
        Coefficient coefficient;
        coefficient.name = solution.names[k];
        coefficient.value = solution.values[k];
        coefficient.fixed = solution.fixed[k];
        if (!coefficient.fixed) {
            if (haveCovariance && variance) {
                const double diagonal = solution.unscaledCovariance(freeIndex, freeIndex);
                const double error = std::sqrt(*variance * diagonal);
                if (std::isfinite(error)) {
                    coefficient.std_error = error;
                    coefficient.ci_low = coefficient.value - *tQuantile * error;
                    coefficient.ci_high = coefficient.value + *tQuantile * error;
                }
            }
            ++freeIndex;
        }
        result.coefficients.push_back(std::move(coefficient));
    }
}

} // namespace detail
} // namespace fitting
