#pragma once

// Shared pieces of the fitting engine; not installed.

#include <fitting/fitting.h>

#include <Eigen/Dense>

#include <QCoreApplication>
#include <QString>
#include <QStringList>

#include <optional>
#include <span>
#include <vector>

namespace fitting::detail {

// A fitted model: evaluation, inversion, the equation text and the derivatives by its own
// parameters for the bands.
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
    // The derivatives of f at the points x (rows) by the model's free parameters in the form the
    // model keeps them (columns), which need not be the reported coefficients: the bands combine
    // them with band_covariance, which is in the same parameters.
    virtual void gradient(std::span<const double> x, Eigen::MatrixXd &derivatives) const = 0;

    double at(double x) const;

    // (J^T J)^-1 in the parameters of gradient(); empty when the fit has none.
    Eigen::MatrixXd band_covariance;
};

// The points a fit uses, after dropping the unusable ones: views of the caller's arrays when
// every point is usable, of copies otherwise. Moving keeps the views valid; copying would not.
struct Points {
    std::span<const double> x;
    std::span<const double> y;
    int excluded = 0;
    // Summaries of the usable points, gathered while choosing them.
    double x_min = 0.0;
    double x_max = 0.0;
    double y_mean = 0.0;
    double y_deviation = 0.0; // sum of (y - y_mean)^2
    // The total weight of the points: their count, or sum 1/sigma^2 when weighted.
    double weight_total = 0.0;
    qsizetype positive_y = 0;
    qsizetype negative_y = 0;
    std::vector<double> owned_x;
    std::vector<double> owned_y;
    // The weights 1/sigma of the points (empty: unweighted), in the same order, and with them how
    // sigma is meant and sum ln sigma^2 for the likelihood. y_mean and y_deviation are then weighted
    // by 1/sigma^2.
    std::span<const double> weights;
    std::vector<double> owned_weights;
    SigmaMode sigma_mode = SigmaMode::Absolute;
    double log_sigma_squares = 0.0;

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
    // fit cannot provide it (no finite Jacobian at the optimum, or J without full rank).
    Eigen::MatrixXd unscaled_covariance;
    // A triangle R with R^T R = J^T J for the free coefficients in reported order, for the
    // diagnosis of parameters the data cannot determine; empty when the solver does not give one.
    Eigen::MatrixXd jacobian_triangle;
    int excluded_from_start = 0;
    // The residual sum of squares when the solver has it already; the statistics compute it
    // from the model otherwise.
    std::optional<double> residual_squares;
    // How the iteration ended, its count, and the free coefficients it started from (empty for
    // a linear model).
    Convergence convergence = Convergence::Exact;
    int iterations = 0;
    std::vector<double> start;
    // Free coefficients that ended at one of their bounds.
    QStringList at_bound;
};

Expected<Solution> fitPolynomial(int degree, std::optional<double> intercept, const Points &points);
Expected<Solution> fitLogarithmic(std::optional<double> intercept, const Points &points);
Expected<Solution> fitExponential(ModelKind kind, std::optional<double> intercept, const Points &points);
Expected<Solution> fitCustom(const FitRequest &request, const Points &points);

// One setting per parameter of `names` (in their order), from the settings of the text, overridden
// by those of the request; an Error that names the parameter when a setting is not valid.
Expected<std::vector<ParameterSetting>> resolveSettings(const QStringList &names,
                                                        const std::vector<ParameterSetting> &fromText,
                                                        const std::vector<ParameterSetting> &fromRequest);

// (A^T A)^-1 from a full-rank column-pivoted QR of A.
Eigen::MatrixXd unscaledCovarianceFrom(const Eigen::ColPivHouseholderQR<Eigen::MatrixXd> &qr);

// Fills r^2, errors, intervals, covariance, information criteria and warnings of `result` from
// the model's residuals at the used points.
void fillStatistics(FitResult &result, const Solution &solution, const Points &points, std::optional<double> reference);

// The free coefficients (by their indices among the free ones) that the data cannot determine:
// the columns of the triangle R of the Jacobian, scaled to unit length, that take part in a
// near-null direction (singular value below 1e-10 of the largest), and every column that is zero.
std::vector<int> undeterminedColumns(const Eigen::MatrixXd &triangle);

// Number texts for equations (a value standing alone is formatNumber's): one standing after an
// operator, negative numbers in parentheses.
QString operandText(double value, std::optional<NumberStyle> style);
// " + value" or " - |value|" without the spaces, for sums in equations.
QString signedTermText(double value, std::optional<NumberStyle> style);

// Roots of f(x) - y in [lo, hi] by dense sampling, sign-change bracketing and bisection.
std::vector<double> sampledRoots(const Model &model, double y, double lo, double hi);
// Keeps the candidates in [lo, hi] where |f(x) - y| is negligible, sorted, near-duplicates merged.
std::vector<double> acceptedRoots(const Model &model, double y, std::vector<double> candidates, double lo, double hi);

Error tooFewPoints(int needed, int available);
// The quantile of the standard normal distribution.
double normalQuantile(double probability);
// The failure of a fit whose sums leave the range of numbers.
Error outOfRange();

// Whether the request's progress callback (if any) lets the fit go on at `fraction` done.
bool keepGoing(const FitRequest &request, double fraction);
Error cancelled();

} // namespace fitting::detail

#include <unsupported/Eigen/NonLinearOptimization>

namespace fitting::detail {

struct MinimizerOutcome {
    bool stopped = false; // at a finite optimum by one of the criteria
    Convergence convergence = Convergence::Stalled;
    int iterations = 0;
};

// Levenberg-Marquardt (MINPACK's lmder). `Functor` provides values(), operator()(p, residuals)
// and df(p, jacobian). It stops when the sum of squares is within `ftol` (relative) of its
// minimum or the parameters within 1e-14.
template <typename Functor>
MinimizerOutcome minimizeLeastSquares(Functor &functor, Eigen::VectorXd &parameters, int maxEvaluations = 2000,
                                      double ftol = 1e-14)
{
    Eigen::LevenbergMarquardt<Functor> lm(functor);
    lm.parameters.xtol = 1e-14;
    lm.parameters.ftol = ftol;
    lm.parameters.gtol = 0.0;
    lm.parameters.maxfev = maxEvaluations;
    const Eigen::LevenbergMarquardtSpace::Status status = lm.minimize(parameters);
    using Eigen::LevenbergMarquardtSpace::Status;
    MinimizerOutcome outcome;
    outcome.iterations = static_cast<int>(lm.iter);
    switch (status) {
    case Status::RelativeReductionTooSmall:
    case Status::RelativeErrorAndReductionTooSmall:
    case Status::FtolTooSmall:
        outcome.convergence = Convergence::SmallReduction;
        outcome.stopped = true;
        break;
    case Status::RelativeErrorTooSmall:
    case Status::XtolTooSmall:
        outcome.convergence = Convergence::SmallStep;
        outcome.stopped = true;
        break;
    case Status::CosinusTooSmall:
    case Status::GtolTooSmall:
        outcome.convergence = Convergence::SmallGradient;
        outcome.stopped = true;
        break;
    case Status::TooManyFunctionEvaluation:
        outcome.convergence = Convergence::IterationLimit;
        break;
    default:
        outcome.convergence = Convergence::Stalled;
        break;
    }
    outcome.stopped = outcome.stopped && parameters.allFinite() && lm.fvec.allFinite();
    if (outcome.stopped && lm.fvec.squaredNorm() == 0.0)
        outcome.convergence = Convergence::ZeroResidual;
    return outcome;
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
    constexpr Eigen::Index largestBlock = 1024;
    const Eigen::Index blockRows = std::max<Eigen::Index>(1, std::min(largestBlock, rowCount));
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
