#include "leastsquares.h"

#include <algorithm>
#include <cmath>

namespace fitting::detail {

Problem::~Problem() = default;

const quenth::BlockProgram &CompiledModel::block(const std::vector<int> &by, bool withValue) const
{
    auto key = std::make_pair(by, withValue);
    const auto found = m_blocks.find(key);
    if (found != m_blocks.end())
        return found->second;
    std::vector<quenth::Program> outputs;
    for (int k : by)
        outputs.push_back(derivatives[std::size_t(k)]);
    if (withValue || outputs.empty())
        outputs.push_back(program);
    // The programs share their variables, so compiling cannot fail.
    return m_blocks.emplace(std::move(key), quenth::BlockProgram::compile(outputs, 0).value()).first->second;
}

std::optional<Eigen::MatrixXd> equilibratedCholesky(const Eigen::MatrixXd &gram, Eigen::Index checked)
{
    if (!gram.allFinite())
        return std::nullopt;
    const Eigen::Index width = gram.cols();
    Eigen::VectorXd scale(width);
    for (Eigen::Index k = 0; k < width; ++k) {
        const double d = std::sqrt(gram(k, k));
        if (k < checked && !(d > 0.0))
            return std::nullopt;
        scale[k] = d > 0.0 ? d : 1.0;
    }
    const Eigen::MatrixXd scaled = scale.asDiagonal().inverse() * gram * scale.asDiagonal().inverse();
    const Eigen::LLT<Eigen::MatrixXd> cholesky(scaled);
    if (cholesky.info() != Eigen::Success)
        return std::nullopt;
    Eigen::MatrixXd triangle = cholesky.matrixU();
    // Unit columns have a diagonal of at most 1; below 1e-5 the condition exceeds 1e5 and the
    // Gram matrix's would exceed 1e10.
    for (Eigen::Index k = 0; k < checked; ++k) {
        if (!(triangle(k, k) > 1e-5))
            return std::nullopt;
    }
    triangle = triangle * scale.asDiagonal();
    if (!triangle.allFinite())
        return std::nullopt;
    return triangle;
}

// ---- Levenberg-Marquardt --------------------------------------------------------------------

namespace {

Eigen::VectorXd clamped(const Eigen::VectorXd &p, const Bounds &bounds)
{
    return p.cwiseMax(bounds.lower).cwiseMin(bounds.upper);
}

} // namespace

Minimum minimize(Problem &problem, const Eigen::VectorXd &start, const Bounds &bounds,
                 const MinimizerSettings &settings)
{
    const Eigen::Index q = start.size();
    Minimum result;
    Eigen::VectorXd p = clamped(start, bounds);
    result.parameters = p;
    Linearisation lin;
    if (!p.allFinite() || !problem.linearise(p, lin) || !lin.triangle.allFinite() || !std::isfinite(lin.sse))
        return result;
    result.started = true;
    double sse = lin.sse;
    // Scaling by the largest column norms seen, as MINPACK does: the damping then treats the
    // parameters alike whatever their units.
    Eigen::VectorXd scale = lin.triangle.colwise().norm().transpose();
    for (Eigen::Index k = 0; k < q; ++k) {
        if (!(scale[k] > 0.0))
            scale[k] = 1.0;
    }
    double damping = 1e-3;
    double growth = 2.0;
    const auto finish = [&](Convergence convergence, bool ok) {
        result.parameters = p;
        result.sse = sse;
        result.last = lin;
        result.convergence = convergence;
        result.ok = ok;
        result.at_bound.assign(std::size_t(q), false);
        for (Eigen::Index k = 0; k < q; ++k) {
            result.at_bound[std::size_t(k)] = (std::isfinite(bounds.lower[k]) && p[k] <= bounds.lower[k])
                || (std::isfinite(bounds.upper[k]) && p[k] >= bounds.upper[k]);
        }
        return result;
    };

    for (int iteration = 0; iteration < settings.max_iterations; ++iteration) {
        if (settings.keep_going && !settings.keep_going()) {
            result.cancelled = true;
            return finish(Convergence::Stalled, false);
        }
        if (sse <= settings.zero_squares)
            return finish(Convergence::ZeroResidual, true);
        const Eigen::VectorXd gradient = lin.triangle.transpose() * lin.projected;
        // Parameters at a bound that the gradient pushes outwards stay there for this step.
        std::vector<Eigen::Index> free;
        for (Eigen::Index k = 0; k < q; ++k) {
            const bool heldLow = p[k] <= bounds.lower[k] && gradient[k] > 0.0;
            const bool heldHigh = p[k] >= bounds.upper[k] && gradient[k] < 0.0;
            if (!heldLow && !heldHigh)
                free.push_back(k);
        }
        // The cosine between the residual and each free column of the Jacobian.
        double cosine = 0.0;
        const Eigen::VectorXd columns = lin.triangle.colwise().norm().transpose();
        for (Eigen::Index k : free) {
            if (columns[k] > 0.0)
                cosine = std::max(cosine, std::abs(gradient[k]) / (columns[k] * std::sqrt(sse)));
        }
        if (free.empty() || cosine <= 1e-15)
            return finish(Convergence::SmallGradient, true);
        for (Eigen::Index k = 0; k < q; ++k)
            scale[k] = std::max(scale[k], columns[k]);

        // The damped step over the free parameters: min ||projected + R d||^2 + damping ||D d||^2.
        const auto f = Eigen::Index(free.size());
        Eigen::MatrixXd system = Eigen::MatrixXd::Zero(q + f, f);
        for (Eigen::Index j = 0; j < f; ++j) {
            system.col(j).head(q) = lin.triangle.col(free[std::size_t(j)]);
            system(q + j, j) = std::sqrt(damping) * scale[free[std::size_t(j)]];
        }
        Eigen::VectorXd right = Eigen::VectorXd::Zero(q + f);
        right.head(q) = -lin.projected;
        const Eigen::VectorXd freeStep = system.householderQr().solve(right);
        Eigen::VectorXd step = Eigen::VectorXd::Zero(q);
        for (Eigen::Index j = 0; j < f; ++j)
            step[free[std::size_t(j)]] = freeStep[j];
        const Eigen::VectorXd trial = clamped(p + step, bounds);
        step = trial - p;
        const double predicted = lin.projected.squaredNorm() - (lin.projected + lin.triangle * step).squaredNorm();
        const double scaledStep = (scale.array() * step.array()).matrix().norm();
        const double scaledParameters = (scale.array() * p.array()).matrix().norm();
        const double rounding = settings.reduction_tolerance * sse;

        std::optional<double> trialSse;
        Linearisation next;
        bool linearised = false;
        if (predicted > 0.0 && step.allFinite()) {
            if (settings.linearise_trials) {
                linearised = problem.linearise(trial, next) && next.triangle.allFinite() && std::isfinite(next.sse);
                if (linearised)
                    trialSse = next.sse;
            } else {
                trialSse = problem.squares(trial);
            }
        }
        const double actual = trialSse ? sse - *trialSse : -std::numeric_limits<double>::infinity();
        const double ratio = predicted > 0.0 ? actual / predicted : -1.0;
        ++result.iterations;
        if (ratio > 1e-4) {
            if (!linearised
                && (!problem.linearise(trial, next) || !next.triangle.allFinite() || !std::isfinite(next.sse)))
                return finish(Convergence::Stalled, false);
            p = trial;
            lin = std::move(next);
            sse = lin.sse;
            damping *= std::max(1.0 / 3.0, 1.0 - std::pow(2.0 * ratio - 1.0, 3));
            growth = 2.0;
            // A reduction at the rounding of the sum of squares ends the iteration once the steps
            // are small too: along a flat valley the sum hardly changes while the parameters still
            // move.
            double relativeStep = 0.0;
            for (Eigen::Index k = 0; k < q; ++k)
                relativeStep = std::max(relativeStep, std::abs(step[k]) / std::max(std::abs(trial[k]), 1e-300));
            if (actual <= rounding && predicted <= rounding && relativeStep <= 1e-9)
                return finish(Convergence::SmallReduction, true);
            // Small relative to each parameter, or for a parameter near zero relative to its
            // share of the scaled parameters: the step just taken, or the Gauss-Newton step from
            // here, which the new linearisation gives without another pass (the iteration is then
            // within it of the optimum, and its sum of squares within rounding).
            const double tolerance = sse <= settings.tight_squares
                ? std::min(settings.step_tolerance, settings.tight_step_tolerance)
                : settings.step_tolerance;
            const auto small = [&](const Eigen::VectorXd &change) {
                const double parameters = (scale.array() * p.array()).matrix().norm();
                for (Eigen::Index k = 0; k < q; ++k) {
                    const double share = parameters / (scale[k] * std::sqrt(double(q)));
                    if (!(std::abs(change[k]) <= tolerance * (std::max(std::abs(p[k]), share) + tolerance)))
                        return false;
                }
                return true;
            };
            if (small(step))
                return finish(Convergence::SmallStep, true);
            const Eigen::VectorXd newton = -lin.triangle.triangularView<Eigen::Upper>().solve(lin.projected);
            const bool inside = (p + newton).cwiseMax(bounds.lower).cwiseMin(bounds.upper) == p + newton;
            if (newton.allFinite() && inside && small(newton))
                return finish(Convergence::SmallStep, true);
            continue;
        }
        // Rejected: no reduction the rounding of the sum of squares could show is left, or a
        // shorter step comes next.
        if (predicted <= rounding && std::abs(actual) <= 2.0 * rounding)
            return finish(Convergence::SmallReduction, true);
        if (scaledStep <= settings.step_tolerance * 1e-3 * (scaledParameters + settings.step_tolerance))
            return finish(Convergence::SmallStep, true);
        damping *= growth;
        growth *= 2.0;
        if (damping > 1e32)
            return finish(Convergence::Stalled, false);
    }
    return finish(Convergence::IterationLimit, false);
}

// ---- Evaluation of the model over blocks --------------------------------------------------

namespace {

constexpr Eigen::Index blockRows = 1024;

// Replaces derivatives that are not finite by 0 (they contribute no direction) and turns the last
// column into weighted residuals; false when one of them is not finite.
// Turns the last column of a block into (weighted) residuals and weights the derivatives. With
// `clean`, derivatives that are not finite become 0 (they contribute no direction) and the result
// says whether every residual is finite; without, nothing is checked: the callers check the sums,
// which anything not finite spoils, and clean only then.
template <typename Block>
bool finishRows(Block &block, const WeightedPoints &points, Eigen::Index start, Eigen::Index rows, bool clean = true)
{
    const Eigen::Index last = block.cols() - 1;
    const auto y = Eigen::Map<const Eigen::ArrayXd>(points.y.data() + start, rows);
    block.col(last).array() -= y;
    if (clean && last > 0 && !block.leftCols(last).allFinite())
        block.leftCols(last) = block.leftCols(last).array().isFinite().select(block.leftCols(last), 0.0);
    if (!points.weights.empty()) {
        const auto w = Eigen::Map<const Eigen::VectorXd>(points.weights.data() + start, rows);
        block = w.asDiagonal() * block;
    }
    return !clean || block.col(last).allFinite();
}

} // namespace

FullProblem::FullProblem(const CompiledModel &model, std::vector<int> free, std::vector<double> values,
                         WeightedPoints points)
    : m_free(std::move(free)), m_values(std::move(values)), m_points(points)
{
    m_all = model.block(m_free);
    m_value = model.block({});
}

std::vector<double> FullProblem::valuesAt(const Eigen::VectorXd &p) const
{
    std::vector<double> values = m_values;
    for (std::size_t k = 0; k < m_free.size(); ++k)
        values[std::size_t(m_free[k]) + 1] = p[Eigen::Index(k)];
    return values;
}

Eigen::VectorXd FullProblem::residualsAt(const std::vector<double> &values)
{
    const Eigen::Index n = m_points.size();
    Eigen::MatrixXd r(n, 1);
    m_value.evaluate(m_points.x, values, r.data(), n, m_workspace);
    finishRows(r, m_points, 0, n, false);
    return r.col(0);
}

std::optional<double> FullProblem::squares(const Eigen::VectorXd &p)
{
    const std::vector<double> values = valuesAt(p);
    Eigen::MatrixXd block(blockRows, 1);
    double sse = 0.0;
    const Eigen::Index n = m_points.size();
    for (Eigen::Index start = 0; start < n; start += blockRows) {
        const Eigen::Index rows = std::min(blockRows, n - start);
        auto part = block.topRows(rows);
        m_value.evaluate(m_points.x.subspan(std::size_t(start), std::size_t(rows)), values, part.data(),
                         part.outerStride(), m_workspace);
        finishRows(part, m_points, start, rows, false);
        sse += part.col(0).squaredNorm();
    }
    // A residual that is not finite spoils the sum.
    if (!std::isfinite(sse))
        return std::nullopt;
    return sse;
}

bool FullProblem::linearise(const Eigen::VectorXd &p, Linearisation &out)
{
    const std::vector<double> values = valuesAt(p);
    const auto q = Eigen::Index(m_free.size());
    for (const bool clean : {false, true}) {
        bool finite = true;
        double sse = 0.0;
        const auto fill = [&](Eigen::Index start, Eigen::Index rows, auto &block) {
            if (start == 0)
                sse = 0.0;
            m_all.evaluate(m_points.x.subspan(std::size_t(start), std::size_t(rows)), values, block.data(),
                           block.outerStride(), m_workspace);
            finite = finishRows(block, m_points, start, rows, clean) && finite;
            sse += block.col(q).squaredNorm();
        };
        const Eigen::MatrixXd triangle = tallTriangle(m_points.size(), q + 1, q, fill);
        if (!finite || !std::isfinite(sse))
            return false;
        if (!triangle.allFinite())
            continue; // a derivative that is not finite: once more, cleaned
        out.triangle = triangle.topLeftCorner(q, q).triangularView<Eigen::Upper>();
        out.projected = triangle.col(q).head(q);
        out.sse = sse;
        return true;
    }
    return false;
}

bool FullProblem::exactTriangle(const Eigen::VectorXd &p, Eigen::MatrixXd &triangle, double &sse)
{
    const std::vector<double> values = valuesAt(p);
    const auto q = Eigen::Index(m_free.size());
    bool finite = true;
    sse = 0.0;
    const auto fill = [&](Eigen::Index start, Eigen::Index rows, auto &block) {
        m_all.evaluate(m_points.x.subspan(std::size_t(start), std::size_t(rows)), values, block.data(),
                       block.outerStride(), m_workspace);
        finite = finishRows(block, m_points, start, rows) && finite;
        sse += block.col(q).squaredNorm();
    };
    const Eigen::MatrixXd full = stackedTriangle(m_points.size(), q + 1, fill);
    triangle = full.topLeftCorner(q, q).triangularView<Eigen::Upper>();
    return finite && triangle.allFinite();
}

SeparableProblem::SeparableProblem(const CompiledModel &model, std::vector<int> nonlinear, std::vector<int> linear,
                                   std::vector<double> values, WeightedPoints points)
    : m_nonlinear(std::move(nonlinear)), m_linear(std::move(linear)), m_values(std::move(values)), m_points(points)
{
    std::vector<int> both = m_linear;
    both.insert(both.end(), m_nonlinear.begin(), m_nonlinear.end());
    m_projection = model.block(m_linear);
    m_jacobian = model.block(both);
    m_alpha = Eigen::VectorXd::Zero(Eigen::Index(m_linear.size()));
    for (std::size_t j = 0; j < m_linear.size(); ++j)
        m_alpha[Eigen::Index(j)] = m_values[std::size_t(m_linear[j]) + 1];
}

std::vector<double> SeparableProblem::valuesAt(const Eigen::VectorXd &theta, const Eigen::VectorXd &alpha) const
{
    std::vector<double> values = m_values;
    for (std::size_t k = 0; k < m_nonlinear.size(); ++k)
        values[std::size_t(m_nonlinear[k]) + 1] = theta[Eigen::Index(k)];
    for (std::size_t j = 0; j < m_linear.size(); ++j)
        values[std::size_t(m_linear[j]) + 1] = alpha[Eigen::Index(j)];
    return values;
}

bool SeparableProblem::solveLinear(const Eigen::VectorXd &theta)
{
    const auto m = Eigen::Index(m_linear.size());
    Eigen::VectorXd reference = m_alpha;
    if (!reference.allFinite())
        reference.setZero();
    if (m_rough) {
        // The residual at zero linear parameters (the same for every theta, so that the results of
        // the screening compare), its Gram matrix with the linear columns, and the projected sum
        // of squares from the Cholesky factor.
        reference.setZero();
        const std::vector<double> values = valuesAt(theta, reference);
        const Eigen::Index n = m_points.size();
        m_buffer.resize(std::min<Eigen::Index>(n, 1024), m + 1);
        Eigen::MatrixXd gram = Eigen::MatrixXd::Zero(m + 1, m + 1);
        for (Eigen::Index start = 0; start < n; start += m_buffer.rows()) {
            const Eigen::Index rows = std::min(m_buffer.rows(), n - start);
            auto block = m_buffer.topRows(rows);
            m_projection.evaluate(m_points.x.subspan(std::size_t(start), std::size_t(rows)), values, block.data(),
                                  block.outerStride(), m_workspace);
            if (!finishRows(block, m_points, start, rows))
                return false;
            addGram(gram, block);
        }
        gram = gram.selfadjointView<Eigen::Lower>();
        const Eigen::LDLT<Eigen::MatrixXd> ldlt(gram.topLeftCorner(m, m));
        if (ldlt.info() == Eigen::Success && ldlt.isPositive()) {
            const Eigen::VectorXd correction = -ldlt.solve(gram.col(m).head(m));
            const double sse = gram(m, m) + correction.dot(gram.col(m).head(m));
            if (correction.allFinite() && std::isfinite(sse)) {
                m_theta = theta;
                m_alpha = correction;
                m_sse = std::max(sse, 0.0);
                m_known = true;
                return true;
            }
        }
        // A singular Gram matrix (coinciding columns): the careful way below.
    }
    // The residual is taken at the last solution, so that the sum of squares after the
    // correction is not the small difference of two large ones; a large correction is done again
    // from its own result.
    for (int round = 0; round < 3; ++round) {
        const std::vector<double> values = valuesAt(theta, reference);
        bool finite = true;
        double rr = 0.0;
        const auto fill = [&](Eigen::Index start, Eigen::Index rows, auto &block) {
            if (start == 0)
                rr = 0.0;
            m_projection.evaluate(m_points.x.subspan(std::size_t(start), std::size_t(rows)), values, block.data(),
                                  block.outerStride(), m_workspace);
            finite = finishRows(block, m_points, start, rows) && finite;
            rr += block.col(m).squaredNorm();
        };
        const Eigen::MatrixXd triangle = tallTriangle(m_points.size(), m + 1, m, fill);
        if (!finite || !triangle.allFinite())
            return false;
        // min ||r + G d||: d from the pivoted factor of G's triangle, which copes with columns that
        // coincide (two equal rates) or vanish.
        Eigen::ColPivHouseholderQR<Eigen::MatrixXd> qr(m, m);
        qr.setThreshold(1e-12);
        qr.compute(triangle.topLeftCorner(m, m));
        const Eigen::VectorXd top = triangle.col(m).head(m);
        const Eigen::VectorXd correction = -qr.solve(top);
        if (!correction.allFinite())
            return false;
        const Eigen::VectorXd explained = triangle.topLeftCorner(m, m).triangularView<Eigen::Upper>() * correction;
        const double sse = (top + explained).squaredNorm() + triangle(m, m) * triangle(m, m);
        reference += correction;
        m_sse = std::max(sse, 0.0);
        if (m_rough || explained.squaredNorm() <= 1e-6 * rr || round == 2)
            break;
    }
    m_theta = theta;
    m_alpha = reference;
    m_known = true;
    return true;
}

std::optional<double> SeparableProblem::squares(const Eigen::VectorXd &theta)
{
    if (m_known && theta == m_theta)
        return m_sse;
    const Eigen::VectorXd keep = m_alpha;
    if (!solveLinear(theta)) {
        m_alpha = keep;
        m_known = false;
        return std::nullopt;
    }
    return m_sse;
}

std::optional<Eigen::VectorXd> SeparableProblem::linearAt(const Eigen::VectorXd &theta)
{
    if (!squares(theta))
        return std::nullopt;
    return m_alpha;
}

bool SeparableProblem::linearise(const Eigen::VectorXd &theta, Linearisation &out)
{
    if (!squares(theta))
        return false;
    const auto m = Eigen::Index(m_linear.size());
    const auto q = Eigen::Index(m_nonlinear.size());
    const std::vector<double> values = valuesAt(theta, m_alpha);
    bool finite = true;
    const auto fill = [&](Eigen::Index start, Eigen::Index rows, auto &block) {
        m_jacobian.evaluate(m_points.x.subspan(std::size_t(start), std::size_t(rows)), values, block.data(),
                            block.outerStride(), m_workspace);
        finite = finishRows(block, m_points, start, rows) && finite;
    };
    const Eigen::MatrixXd triangle = tallTriangle(m_points.size(), m + q + 1, m + q, fill);
    if (!finite || !triangle.allFinite())
        return false;
    // Rotated so that the first m coordinates span the linear columns: what is left of the
    // derivatives by theta and of the residual below them is their projection off those columns.
    out.triangle = triangle.block(m, m, q, q).triangularView<Eigen::Upper>();
    out.projected = triangle.col(m + q).segment(m, q);
    out.sse = m_sse;
    return true;
}

} // namespace fitting::detail
