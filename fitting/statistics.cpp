#include "internal.h"

#include <boost/math/distributions/normal.hpp>
#include <boost/math/distributions/students_t.hpp>

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

namespace fitting {
namespace {

// The two-sided 95 % quantile of the normal distribution.
constexpr double normalQuantile975 = 1.959963984540054;

// Bad arguments give NaN instead of an exception.
using QuietPolicy =
    boost::math::policies::policy<boost::math::policies::domain_error<boost::math::policies::ignore_error>,
                                  boost::math::policies::overflow_error<boost::math::policies::ignore_error>,
                                  boost::math::policies::evaluation_error<boost::math::policies::ignore_error>>;

} // namespace

double studentTQuantile(double probability, double dof)
{
    if (!(probability > 0.0 && probability < 1.0) || !(dof > 0.0))
        return std::numeric_limits<double>::quiet_NaN();
    if (probability == 0.5)
        return 0.0;
    const boost::math::students_t_distribution<double, QuietPolicy> distribution(dof);
    // The smaller tail of the two is the one known to full relative precision.
    if (probability > 0.5)
        return boost::math::quantile(boost::math::complement(distribution, 1.0 - probability));
    return boost::math::quantile(distribution, probability);
}

namespace detail {

double normalQuantile(double probability)
{
    if (!(probability > 0.0 && probability < 1.0))
        return std::numeric_limits<double>::quiet_NaN();
    const boost::math::normal_distribution<double, QuietPolicy> normal;
    if (probability > 0.5)
        return boost::math::quantile(boost::math::complement(normal, 1.0 - probability));
    return boost::math::quantile(normal, probability);
}

Eigen::MatrixXd unscaledCovarianceFrom(const Eigen::ColPivHouseholderQR<Eigen::MatrixXd> &qr)
{
    const Eigen::Index p = qr.cols();
    const Eigen::MatrixXd r = qr.matrixQR().topLeftCorner(p, p).triangularView<Eigen::Upper>();
    const Eigen::MatrixXd rInverse = r.triangularView<Eigen::Upper>().solve(Eigen::MatrixXd::Identity(p, p));
    const Eigen::MatrixXd pivoted = rInverse * rInverse.transpose();
    return qr.colsPermutation() * pivoted * qr.colsPermutation().transpose();
}

std::vector<int> undeterminedColumns(const Eigen::MatrixXd &triangle)
{
    std::vector<int> columns;
    const Eigen::Index p = triangle.cols();
    if (p == 0 || !triangle.allFinite())
        return columns;
    const Eigen::VectorXd norms = triangle.colwise().norm();
    Eigen::MatrixXd scaled = triangle;
    std::vector<bool> zero(std::size_t(p), false);
    for (Eigen::Index k = 0; k < p; ++k) {
        if (norms[k] > 0.0)
            scaled.col(k) /= norms[k];
        else
            zero[std::size_t(k)] = true;
    }
    const Eigen::JacobiSVD<Eigen::MatrixXd> svd(scaled, Eigen::ComputeFullV);
    const Eigen::VectorXd &singular = svd.singularValues();
    // Columns scaled to unit length have singular values up to sqrt(p); a direction whose value is
    // below 1e-10 of that changes the fit by less than the rounding of a sum of squares.
    const double threshold = 1e-10 * std::max(singular[0], 1.0);
    std::vector<bool> involved = zero;
    for (Eigen::Index j = 0; j < p; ++j) {
        if (singular[j] > threshold)
            continue;
        const Eigen::VectorXd direction = svd.matrixV().col(j);
        const double largest = direction.cwiseAbs().maxCoeff();
        for (Eigen::Index k = 0; k < p; ++k) {
            if (std::abs(direction[k]) >= 0.1 * largest)
                involved[std::size_t(k)] = true;
        }
    }
    for (Eigen::Index k = 0; k < p; ++k) {
        if (involved[std::size_t(k)])
            columns.push_back(int(k));
    }
    return columns;
}

namespace {

SquareMatrix squareMatrix(int size)
{
    SquareMatrix m;
    m.size = size;
    m.values.assign(std::size_t(size) * std::size_t(size), 0.0);
    return m;
}

double &entry(SquareMatrix &m, int row, int column)
{
    return m.values[std::size_t(row) * std::size_t(m.size) + std::size_t(column)];
}

// The residual sum of squares from the solver or, blockwise, from the model.
long double residualSquares(const Solution &solution, const Points &points)
{
    if (solution.residual_squares)
        return *solution.residual_squares;
    constexpr std::size_t blockSize = 4096;
    long double sse = 0.0L;
    std::vector<double> fitted(std::min(blockSize, points.y.size()));
    for (std::size_t start = 0; start < points.y.size(); start += blockSize) {
        const std::size_t count = std::min(blockSize, points.y.size() - start);
        solution.model->evaluate(points.x.subspan(start, count), std::span<double>(fitted.data(), count));
        double blockSse = 0.0;
        for (std::size_t i = 0; i < count; ++i) {
            const double w = points.weights.empty() ? 1.0 : points.weights[start + i];
            const double r = (points.y[start + i] - fitted[i]) * w;
            blockSse += r * r;
        }
        sse += blockSse;
    }
    return sse;
}

void fillInformationCriteria(FitResult &result, const Points &points, double sse, double sumSquaresOfY, qsizetype n,
                             qsizetype free)
{
    // Residuals at the level of rounding have no likelihood worth the name.
    constexpr double rounding = 4.0 * std::numeric_limits<double>::epsilon();
    if (!(sse > rounding * rounding * sumSquaresOfY) || !std::isfinite(sse) || n <= 0)
        return;
    const double count = double(n);
    const bool knownVariance = !points.weights.empty() && points.sigma_mode == SigmaMode::Absolute;
    // The coefficients, and the variance unless the sigmas give it.
    const double k = double(knownVariance ? free : free + 1);
    const double logTwoPi = std::log(2.0 * std::numbers::pi);
    const double minusTwiceLog = knownVariance
        ? sse + count * logTwoPi + points.log_sigma_squares
        : count * (std::log(2.0 * std::numbers::pi * sse / count) + 1.0) + points.log_sigma_squares;
    result.log_likelihood = -minusTwiceLog / 2.0;
    result.aic = minusTwiceLog + 2.0 * k;
    if (count - k - 1.0 > 0.0)
        result.aicc = *result.aic + 2.0 * k * (k + 1.0) / (count - k - 1.0);
    result.bic = minusTwiceLog + k * std::log(count);
}

void addWarnings(FitResult &result, const Solution &solution, const QStringList &freeNames)
{
    if (solution.convergence == Convergence::IterationLimit)
        result.warnings.push_back(Warning{Doubt::IterationLimit, {}});
    else if (solution.convergence == Convergence::Stalled)
        result.warnings.push_back(Warning{Doubt::Stalled, {}});

    QStringList undetermined;
    if (solution.jacobian_triangle.size() > 0) {
        for (int column : undeterminedColumns(solution.jacobian_triangle))
            undetermined << freeNames[column];
        if (!undetermined.isEmpty())
            result.warnings.push_back(Warning{Doubt::Undetermined, undetermined});
    }
    if (!solution.at_bound.isEmpty())
        result.warnings.push_back(Warning{Doubt::AtBound, solution.at_bound});
    if (result.r2 && *result.r2 <= 0.0)
        result.warnings.push_back(Warning{Doubt::NoBetterThanConstant, {}});

    // A start the iteration never left, while the model does not pass through the points: the
    // iteration found no direction to improve it in (unless the coefficients are undetermined,
    // which says more).
    if (!solution.start.empty() && result.sse > 0.0 && solution.convergence != Convergence::ZeroResidual) {
        std::vector<double> free;
        for (std::size_t k = 0; k < solution.values.size(); ++k) {
            if (!solution.fixed[k])
                free.push_back(solution.values[k]);
        }
        bool same = free.size() == solution.start.size();
        bool explained = true;
        bool compared = false;
        for (std::size_t k = 0; same && k < free.size(); ++k) {
            if (std::isnan(solution.start[k]))
                continue; // a coefficient solved directly, not started
            compared = true;
            same = std::abs(free[k] - solution.start[k]) <= 1e-10 * std::max(std::abs(solution.start[k]), 1e-300);
            explained = explained && undetermined.contains(freeNames[qsizetype(k)]);
        }
        if (same && compared && !explained)
            result.warnings.push_back(Warning{Doubt::EqualsStart, {}});
    }
}

// Whether the squares of the weighted y, or of residuals at the level of their rounding, leave the
// range of normal numbers: then sums of squares underflow to 0 or overflow to infinity.
bool squaresOutOfRange(const Points &points)
{
    double largest = 0.0;
    for (std::size_t i = 0; i < points.y.size(); ++i)
        largest = std::max(largest, std::abs(points.y[i] * (points.weights.empty() ? 1.0 : points.weights[i])));
    constexpr double epsilon = std::numeric_limits<double>::epsilon();
    const double smallest = std::sqrt(std::numeric_limits<double>::min()) / epsilon;
    const double count = std::max(1.0, double(points.y.size()));
    return largest < smallest || !(largest * largest * count < std::numeric_limits<double>::max());
}

// Statistics lost to the range of numbers: a sum of squares that is not finite or has lost digits
// to underflow, no standard error for any free coefficient although the data could give them, a
// standard error of 0 beside residuals that are not, or, where the squares of y leave the range,
// an SSE, error or r^2 at exactly the value that underflow or overflow leave behind.
bool statisticsLost(const FitResult &result, const Points &points, long double sst, bool errorsExpected)
{
    bool anyError = false;
    bool zeroError = false;
    for (const Coefficient &c : result.coefficients) {
        if (c.fixed || !c.std_error)
            continue;
        anyError = true;
        zeroError = zeroError || !std::isnormal(*c.std_error);
    }
    if (!std::isfinite(result.sse) || !std::isfinite(static_cast<double>(sst)))
        return true;
    if (errorsExpected && (!anyError || (zeroError && result.sse > 0.0)))
        return true;
    if (result.sse > 0.0 && result.sse < std::numeric_limits<double>::min())
        return true;
    return squaresOutOfRange(points) && (result.sse == 0.0 || !result.r2 || *result.r2 == 1.0);
}

// Takes back what the range of numbers left wrong: r^2 and what derives from an SSE that underflowed
// or overflowed, errors of 0, and a covariance whose squares underflowed. A doubtful number is
// better missing than shown as if right.
void dropLostStatistics(FitResult &result)
{
    const bool sseLost = !std::isnormal(result.sse);
    if (sseLost) {
        result.r2.reset();
        result.adjusted_r2.reset();
        result.residual_std_error.reset();
        result.new_point_variance.reset();
        result.log_likelihood.reset();
        result.aic.reset();
        result.aicc.reset();
        result.bic.reset();
    }
    bool covarianceLost = result.covariance.empty();
    for (std::size_t k = 0; k < result.coefficients.size(); ++k) {
        Coefficient &c = result.coefficients[k];
        if (c.fixed)
            continue;
        if (!covarianceLost && !std::isnormal(result.covariance(int(k), int(k))))
            covarianceLost = true;
        if (sseLost || (c.std_error && !std::isnormal(*c.std_error))) {
            c.std_error.reset();
            c.ci_low.reset();
            c.ci_high.reset();
        }
    }
    if (covarianceLost || sseLost) {
        result.covariance = SquareMatrix{};
        result.correlation = SquareMatrix{};
        result.new_point_variance.reset();
    }
}

} // namespace

void fillStatistics(FitResult &result, const Solution &solution, const Points &points, std::optional<double> reference)
{
    const auto n = static_cast<qsizetype>(points.y.size());
    const auto free = static_cast<qsizetype>(std::count(solution.fixed.begin(), solution.fixed.end(), false));
    // The reference sum of squares from the mean and deviation gathered with the points:
    // sum w (y - c)^2 = sum w (y - mean)^2 + (sum w) (mean - c)^2, with w = 1 unweighted.
    const long double sse = residualSquares(solution, points);
    long double sst = points.y_deviation;
    if (reference) {
        const long double offset = static_cast<long double>(points.y_mean) - *reference;
        sst += points.weight_total * offset * offset;
    }

    const qsizetype dof = n - free;
    result.free_coefficients = int(free);
    result.uncentered_r2 = reference.has_value();
    result.sse = static_cast<double>(sse);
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

    // The variance that scales (J^T J)^-1: estimated from the residuals, or 1 when the sigmas
    // are the standard deviations of y; with them the intervals are normal.
    const bool knownVariance = !points.weights.empty() && points.sigma_mode == SigmaMode::Absolute;
    std::optional<double> variance;
    std::optional<double> tQuantile;
    result.residual_std_error.reset();
    if (dof > 0)
        result.residual_std_error = std::sqrt(static_cast<double>(sse / dof));
    if (knownVariance) {
        variance = 1.0;
        tQuantile = normalQuantile975;
    } else if (dof > 0) {
        variance = static_cast<double>(sse / dof);
        tQuantile = studentTQuantile(0.975, static_cast<double>(dof));
    }
    result.new_point_variance.reset();
    if (variance) {
        double meanSigmaSquared = 1.0;
        if (!points.weights.empty()) {
            long double sum = 0.0L;
            for (double w : points.weights)
                sum += 1.0L / (static_cast<long double>(w) * w);
            meanSigmaSquared = static_cast<double>(sum / n);
        }
        result.new_point_variance = *variance * meanSigmaSquared;
    }

    result.coefficients.clear();
    QStringList freeNames;
    std::vector<int> freeIndices; // of the free coefficients among all
    const bool haveCovariance = solution.unscaled_covariance.rows() == free && free > 0;
    for (qsizetype k = 0; k < solution.names.size(); ++k) {
        Coefficient coefficient;
        coefficient.name = solution.names[k];
        coefficient.value = solution.values[k];
        coefficient.fixed = solution.fixed[k];
        if (!coefficient.fixed) {
            const auto freeIndex = Eigen::Index(freeIndices.size());
            if (haveCovariance && variance) {
                const double diagonal = solution.unscaled_covariance(freeIndex, freeIndex);
                const double error = std::sqrt(*variance * diagonal);
                if (std::isfinite(error)) {
                    coefficient.std_error = error;
                    coefficient.ci_low = coefficient.value - *tQuantile * error;
                    coefficient.ci_high = coefficient.value + *tQuantile * error;
                }
            }
            freeNames << coefficient.name;
            freeIndices.push_back(int(k));
        }
        result.coefficients.push_back(std::move(coefficient));
    }

    // The covariance over all coefficients, with zero rows and columns for the fixed ones.
    result.covariance = SquareMatrix{};
    result.correlation = SquareMatrix{};
    const bool finiteCovariance = haveCovariance && variance && solution.unscaled_covariance.allFinite();
    if (finiteCovariance) {
        const int size = int(solution.names.size());
        result.covariance = squareMatrix(size);
        result.correlation = squareMatrix(size);
        for (int i = 0; i < size; ++i)
            entry(result.correlation, i, i) = std::numeric_limits<double>::quiet_NaN();
        for (std::size_t i = 0; i < freeIndices.size(); ++i) {
            for (std::size_t j = 0; j < freeIndices.size(); ++j) {
                const double c = *variance * solution.unscaled_covariance(Eigen::Index(i), Eigen::Index(j));
                entry(result.covariance, freeIndices[i], freeIndices[j]) = c;
                const double scale = *variance
                    * std::sqrt(solution.unscaled_covariance(Eigen::Index(i), Eigen::Index(i))
                                * solution.unscaled_covariance(Eigen::Index(j), Eigen::Index(j)));
                entry(result.correlation, freeIndices[i], freeIndices[j]) =
                    scale > 0.0 ? std::clamp(c / scale, -1.0, 1.0) : std::numeric_limits<double>::quiet_NaN();
            }
        }
    }

    const double sumSquaresOfY = static_cast<double>(
        points.y_deviation + points.weight_total * static_cast<long double>(points.y_mean) * points.y_mean);
    fillInformationCriteria(result, points, result.sse, sumSquaresOfY, n, free);
    result.convergence = solution.convergence;
    result.iterations = solution.iterations;
    result.warnings.clear();
    addWarnings(result, solution, freeNames);

    const bool undetermined = std::any_of(result.warnings.begin(), result.warnings.end(),
                                          [](const Warning &w) { return w.doubt == Doubt::Undetermined; });
    const bool errorsExpected = free > 0 && (dof > 0 || knownVariance) && !undetermined;
    if (statisticsLost(result, points, sst, errorsExpected)) {
        result.warnings.push_back(Warning{Doubt::BeyondPrecision, {}});
        dropLostStatistics(result);
    }
    if (free > 0 && dof == 0 && !knownVariance)
        result.warnings.push_back(Warning{Doubt::NoDegreesOfFreedom, {}});
}

} // namespace detail
} // namespace fitting
