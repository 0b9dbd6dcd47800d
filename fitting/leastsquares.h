#pragma once

// The nonlinear least-squares machinery of the custom model: a Levenberg-Marquardt iteration with
// box bounds that works on compressed problems (the triangle R of [J | r] instead of the n rows),
// and the problems it solves, both streamed over blocks of points: all free parameters at once,
// or the nonlinear ones alone with the linear ones solved inside every evaluation (variable
// projection). Our own rather than Eigen's MINPACK port, which has no bounds, no compressed form
// and no way to stop on request.

#include "internal.h"

#include <quenth/quenth.h>

#include <functional>
#include <map>
#include <limits>
#include <optional>

namespace fitting::detail {

// The triangle R (width x width, R^T R = M^T M) of the tall matrix M whose rows
// `fill(start, rows, block)` writes `rows` at a time. Few rows are factored by stacked Householder
// QR; many from the Gram matrix M^T M (one cheap pass) when the leading `checked` columns are well
// conditioned, by stacked QR otherwise (a second pass). `fill` may be called more than once.
// Conditioned means a condition below 1e5 of the columns scaled to unit length, so that the
// factor loses at most 1e-6 relative to a QR factor: ample for the steps of an iteration, whose
// sums of squares and gradients come from the rows themselves.
template <typename Fill>
Eigen::MatrixXd tallTriangle(Eigen::Index rows, Eigen::Index width, Eigen::Index checked, Fill &&fill);

// A least-squares problem in some parameters p: the sum of squares of its residuals r(p) and its
// linearisation ||r + J d||^2 = ||projected + triangle d||^2 + const.
struct Linearisation {
    Eigen::MatrixXd triangle; // upper triangular, parameters x parameters
    Eigen::VectorXd projected;
    double sse = 0.0;
};

class Problem {
public:
    virtual ~Problem();
    // The sum of squares at p, or nothing when a residual is not finite (the model is undefined
    // at a point).
    virtual std::optional<double> squares(const Eigen::VectorXd &p) = 0;
    // The linearisation at p; false when a residual is not finite there.
    virtual bool linearise(const Eigen::VectorXd &p, Linearisation &out) = 0;
};

struct Bounds {
    Eigen::VectorXd lower;
    Eigen::VectorXd upper;

    static Bounds none(Eigen::Index size)
    {
        return Bounds{Eigen::VectorXd::Constant(size, -std::numeric_limits<double>::infinity()),
                      Eigen::VectorXd::Constant(size, std::numeric_limits<double>::infinity())};
    }
};

struct MinimizerSettings {
    int max_iterations = 200;
    // Converged when an accepted step changes the scaled parameters by less than this, relatively.
    double step_tolerance = 1e-10;
    // Converged when the actual and the predicted reduction of the sum of squares are below this,
    // relatively: the rounding of the sum itself.
    double reduction_tolerance = 1e-14;
    // A sum of squares at or below this counts as zero: the model passes through the points.
    double zero_squares = 0.0;
    // Below this sum of squares the data determine the parameters to more digits than noise would
    // leave, and the steps must be below tight_step_tolerance instead.
    double tight_squares = 0.0;
    double tight_step_tolerance = 1e-12;
    // Polled every iteration; false stops the iteration (Minimum::cancelled).
    std::function<bool()> keep_going;
    // Linearise at every trial point instead of only computing its sum of squares: one pass less
    // per accepted step where a linearisation costs little more than a sum of squares.
    bool linearise_trials = false;
};

struct Minimum {
    Eigen::VectorXd parameters;
    double sse = std::numeric_limits<double>::infinity();
    Convergence convergence = Convergence::Stalled;
    int iterations = 0;
    bool ok = false; // a finite point at which a criterion (not a limit) stopped the iteration
    bool started = false; // the start was a point where the problem is defined
    bool cancelled = false;
    std::vector<bool> at_bound;
    Linearisation last; // at `parameters`, when started
};

Minimum minimize(Problem &problem, const Eigen::VectorXd &start, const Bounds &bounds,
                 const MinimizerSettings &settings);

// The points of a fit, with their weights 1/sigma (empty: all 1).
struct WeightedPoints {
    std::span<const double> x;
    std::span<const double> y;
    std::span<const double> weights;

    Eigen::Index size() const { return Eigen::Index(x.size()); }
};

// A model f(x; values) compiled with its derivatives: values[0] is x, values[1 + k] parameter k.
struct CompiledModel {
    explicit CompiledModel(quenth::Program compiled) : program(std::move(compiled))
    {
        parameter_count = int(program.variables().size()) - 1;
        for (int k = 0; k < parameter_count; ++k)
            derivatives.push_back(program.derivative(k + 1));
    }

    // The derivatives by the given parameters, then f (unless `withValue` is false), compiled for
    // block evaluation once and shared by every problem that asks for the same.
    const quenth::BlockProgram &block(const std::vector<int> &by, bool withValue = true) const;

    quenth::Program program;
    std::vector<quenth::Program> derivatives; // by every parameter
    int parameter_count = 0;

private:
    mutable std::map<std::pair<std::vector<int>, bool>, quenth::BlockProgram> m_blocks;
};

// Every free parameter a variable of the iteration; the others held at their values.
class FullProblem final : public Problem {
public:
    FullProblem(const CompiledModel &model, std::vector<int> free, std::vector<double> values, WeightedPoints points);

    std::optional<double> squares(const Eigen::VectorXd &p) override;
    bool linearise(const Eigen::VectorXd &p, Linearisation &out) override;

    // All parameter values for the free ones p.
    std::vector<double> valuesAt(const Eigen::VectorXd &p) const;
    // The (weighted) residuals f - y at every point for all parameter values `values`.
    Eigen::VectorXd residualsAt(const std::vector<double> &values);
    // The triangle of the Jacobian (free parameters, in their order) at p and the sum of squares;
    // false when a residual is not finite there. Factored by QR whatever the number of points, for
    // the covariance and the diagnosis.
    bool exactTriangle(const Eigen::VectorXd &p, Eigen::MatrixXd &triangle, double &sse);

private:
    template <typename Done>
    bool evaluateBlocks(const std::vector<double> &values, bool withDerivatives, Done &&done);

    std::vector<int> m_free;
    std::vector<double> m_values;
    WeightedPoints m_points;
    quenth::BlockProgram m_value; // f
    quenth::BlockProgram m_all; // the derivatives by the free parameters, then f
    quenth::BlockProgram::Workspace m_workspace;
};

// Variable projection: f = g(x; theta) + sum_j alpha_j G_j(x; theta) with the linear parameters
// alpha solved by linear least squares for each theta; the iteration runs over theta alone, with
// Kaufman's approximation of the Jacobian of the projected residual.
class SeparableProblem final : public Problem {
public:
    SeparableProblem(const CompiledModel &model, std::vector<int> nonlinear, std::vector<int> linear,
                     std::vector<double> values, WeightedPoints points);

    std::optional<double> squares(const Eigen::VectorXd &theta) override;
    bool linearise(const Eigen::VectorXd &theta, Linearisation &out) override;

    // The linear parameters that go with theta (solved when theta is new); empty when undefined.
    std::optional<Eigen::VectorXd> linearAt(const Eigen::VectorXd &theta);
    // All parameter values for theta and the linear parameters that go with it.
    std::vector<double> valuesAt(const Eigen::VectorXd &theta, const Eigen::VectorXd &alpha) const;

    // For screening many theta: one pass each from normal equations, less exact in the last digits.
    void setRough(bool rough)
    {
        m_rough = rough;
        m_known = false;
    }

private:
    bool solveLinear(const Eigen::VectorXd &theta);

    std::vector<int> m_nonlinear;
    std::vector<int> m_linear;
    std::vector<double> m_values; // the fixed ones, and the last linear solution as reference
    WeightedPoints m_points;
    quenth::BlockProgram m_projection; // G_j, then f
    quenth::BlockProgram m_jacobian; // G_j, df/dtheta_k, then f
    quenth::BlockProgram::Workspace m_workspace;
    Eigen::VectorXd m_theta;
    Eigen::VectorXd m_alpha;
    double m_sse = 0.0;
    bool m_known = false;
    bool m_rough = false;
    Eigen::MatrixXd m_buffer;
};

} // namespace fitting::detail

// ---- tallTriangle ---------------------------------------------------------------------------

namespace fitting::detail {

// The triangle from the Gram matrix when its leading `checked` columns are well conditioned
// after scaling to unit diagonal (the Gram matrix squares the condition, so only then is the
// Cholesky factor as good as a QR factor for an iteration).
std::optional<Eigen::MatrixXd> equilibratedCholesky(const Eigen::MatrixXd &gram, Eigen::Index checked);

// gram += block^T block, lower triangle only: one dot product per pair of the few columns, which
// for narrow blocks beats the packing of a general matrix product.
template <typename Block>
void addGram(Eigen::MatrixXd &gram, const Block &block)
{
    for (Eigen::Index j = 0; j < block.cols(); ++j) {
        for (Eigen::Index i = j; i < block.cols(); ++i)
            gram(i, j) += block.col(i).dot(block.col(j));
    }
}

template <typename Fill>
Eigen::MatrixXd tallTriangle(Eigen::Index rows, Eigen::Index width, Eigen::Index checked, Fill &&fill)
{
    // Few rows in few columns: the QR is as cheap as the sums.
    if (rows > 4 * width) {
        constexpr Eigen::Index blockRows = 1024;
        Eigen::MatrixXd buffer(blockRows, width);
        Eigen::MatrixXd gram = Eigen::MatrixXd::Zero(width, width);
        for (Eigen::Index start = 0; start < rows; start += blockRows) {
            const Eigen::Index count = std::min(blockRows, rows - start);
            auto block = buffer.topRows(count);
            fill(start, count, block);
            addGram(gram, block);
        }
        gram = gram.selfadjointView<Eigen::Lower>();
        if (std::optional<Eigen::MatrixXd> triangle = equilibratedCholesky(gram, checked))
            return std::move(*triangle);
    }
    return stackedTriangle(rows, width, fill);
}

} // namespace fitting::detail
