#pragma once

// Shared pieces of the fitting engine; not installed.

#include <fitting/fitting.h>

#include <Eigen/Dense>

#include <QString>
#include <QStringList>

#include <optional>
#include <span>
#include <vector>

namespace fitting::detail {

// A fitted model: evaluation, inversion and the equation text.
class Model {
public:
    virtual ~Model();

    virtual void evaluate(std::span<const double> x, std::span<double> y) const = 0;
    // Every x in [lo, hi] with f(x) = y. The default samples densely, brackets sign changes and
    // bisects them; models with a closed-form inverse or polynomial roots do better.
    virtual std::vector<double> solve(double y, double lo, double hi) const;
    // The right-hand side of "y=..." with the coefficients written in `style`.
    virtual QString formula(std::optional<NumberStyle> style) const = 0;
    // True when the function does not depend on x.
    virtual bool isConstant() const { return false; }

    double at(double x) const;
};

// The points a fit uses, after dropping the unusable ones: views of the caller's arrays when
// every point is usable, of copies otherwise. Moving keeps the views valid; copying would not.
struct Points {
    std::span<const double> x;
    std::span<const double> y;
    int excluded = 0;
    // Summaries of the usable points, gathered while choosing them.
    double xMin = 0.0;
    double xMax = 0.0;
    double yMean = 0.0;
    double yDeviation = 0.0; // sum of (y - yMean)^2
    qsizetype positiveY = 0;
    qsizetype negativeY = 0;
    std::vector<double> ownedX;
    std::vector<double> ownedY;

    Points() = default;
    Points(Points &&) = default;
    Points &operator=(Points &&) = default;
    Points(const Points &) = delete;
    Points &operator=(const Points &) = delete;
};

// The outcome of a model-specific solver, handed to the common statistics.
struct Solution {
    std::shared_ptr<const Model> model;
    QStringList names; // every coefficient, in reported order
    std::vector<double> values; // same order
    std::vector<bool> fixed; // same order
    // (J^T J)^-1 of the free coefficients (in reported order, fixed ones skipped); empty when the
    // fit cannot provide it (no finite Jacobian at the optimum).
    Eigen::MatrixXd unscaledCovariance;
    int excludedFromStart = 0;
    // The residual sum of squares when the solver has it already; the statistics compute it
    // from the model otherwise.
    std::optional<double> residualSquares;
};

Expected<Solution> fitPolynomial(int degree, std::optional<double> intercept, const Points &points);
Expected<Solution> fitLogarithmic(std::optional<double> intercept, const Points &points);
Expected<Solution> fitExponential(ModelKind kind, std::optional<double> intercept, const Points &points);
Expected<Solution> fitCustom(const QString &expression, const Points &points);

// (A^T A)^-1 from a full-rank column-pivoted QR of A.
Eigen::MatrixXd unscaledCovarianceFrom(const Eigen::ColPivHouseholderQR<Eigen::MatrixXd> &qr);

// Fills r^2, errors and intervals of `result` from the model's residuals at the used points.
void fillStatistics(FitResult &result, const Solution &solution, const Points &points, std::optional<double> reference);

// Number texts for equations: a value standing alone, and one standing after an operator
// (negative numbers in parentheses).
QString numberText(double value, std::optional<NumberStyle> style);
QString operandText(double value, std::optional<NumberStyle> style);
// " + value" or " - |value|" without the spaces, for sums in equations.
QString signedTermText(double value, std::optional<NumberStyle> style);

// Roots of f(x) - y in [lo, hi] by dense sampling, sign-change bracketing and bisection.
std::vector<double> sampledRoots(const Model &model, double y, double lo, double hi);
// Keeps the candidates in [lo, hi] where |f(x) - y| is negligible, sorted, near-duplicates merged.
std::vector<double> acceptedRoots(const Model &model, double y, std::vector<double> candidates, double lo, double hi);

Error tooFewPoints(int needed, int available);

} // namespace fitting::detail

#include <unsupported/Eigen/NonLinearOptimization>

namespace fitting::detail {

// Levenberg-Marquardt (MINPACK's lmder). `Functor` provides values(), operator()(p, residuals)
// and df(p, jacobian). It stops when the sum of squares is within `ftol` (relative) of its
// minimum or the parameters within 1e-14. True when it stopped at a finite optimum.
template <typename Functor>
bool minimizeLeastSquares(Functor &functor, Eigen::VectorXd &parameters, int maxEvaluations = 2000, double ftol = 1e-14)
{
    Eigen::LevenbergMarquardt<Functor> lm(functor);
    lm.parameters.xtol = 1e-14;
    lm.parameters.ftol = ftol;
    lm.parameters.gtol = 0.0;
    lm.parameters.maxfev = maxEvaluations;
    const Eigen::LevenbergMarquardtSpace::Status status = lm.minimize(parameters);
    using Eigen::LevenbergMarquardtSpace::Status;
    const bool stopped = status == Status::RelativeReductionTooSmall || status == Status::RelativeErrorTooSmall
        || status == Status::RelativeErrorAndReductionTooSmall || status == Status::CosinusTooSmall
        || status == Status::FtolTooSmall || status == Status::XtolTooSmall || status == Status::GtolTooSmall;
    return stopped && parameters.allFinite() && lm.fvec.allFinite();
}

// Residuals that are not finite become this, so that the step that produced them is rejected: above
// any residual of y values whose squares are numbers (|y| <= 1e150).
inline constexpr double hugeResidual = 1e200;

} // namespace fitting::detail

namespace fitting::detail {

// The triangular factor R (width x width) of the tall matrix whose rows `fill(start, rows, block)`
// writes, `rows` at a time from row `start`, into a rows x width block. Each block is stacked
// under the factor so far and factored again by Householder QR, which keeps the working set in
// cache and gives the R of one Householder QR of the whole matrix.
template <typename Fill>
Eigen::MatrixXd stackedTriangle(Eigen::Index rowCount, Eigen::Index width, Fill fill)
{
    constexpr Eigen::Index blockRows = 1024;
    Eigen::MatrixXd work = Eigen::MatrixXd::Zero(width + blockRows, width);
    for (Eigen::Index start = 0; start < rowCount; start += blockRows) {
        const Eigen::Index rows = std::min(blockRows, rowCount - start);
        auto block = work.middleRows(width, rows);
        fill(start, rows, block);
        // Factored in place: R lands in the upper triangle of the top rows.
        Eigen::Ref<Eigen::MatrixXd> stacked = work.topRows(width + rows);
        const Eigen::HouseholderQR<Eigen::Ref<Eigen::MatrixXd>> qr(stacked);
        work.topRows(width).template triangularView<Eigen::StrictlyLower>().setZero();
    }
    return work.topRows(width);
}

} // namespace fitting::detail
