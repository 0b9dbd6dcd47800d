// The exponential models a*exp(b*x) and a*b^x and the power model a*x^b, which are one model
// A*exp(B*t) with t = x or t = ln x, fitted by Levenberg-Marquardt in y from the log-linear start.

#include "internal.h"
#include "kernels.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace fitting::detail {
namespace {

constexpr double notANumber = std::numeric_limits<double>::quiet_NaN();

// a*exp(b*x), a*b^x and a*x^b are one model, A*exp(B*t) with t = x or t = ln x, kept as
// shifted*exp(B*(t - t0)) with t0 inside the data so that large t neither overflows nor
// loses digits.
class ExponentialModel final : public Model {
public:
    ExponentialModel(ModelKind kind, double shifted, double rate, double t0)
        : m_kind(kind), m_shifted(shifted), m_rate(rate), m_t0(t0)
    {}

    double a() const { return m_shifted * std::exp(-m_rate * m_t0); }
    double b() const { return m_kind == ModelKind::ExponentialBase ? std::exp(m_rate) : m_rate; }

    double value(double x) const
    {
        double t = x;
        if (m_kind == ModelKind::Power) {
            if (!(x > 0.0))
                return notANumber;
            t = std::log(x);
        }
        return m_shifted * std::exp(m_rate * (t - m_t0));
    }

    void evaluate(std::span<const double> x, std::span<double> y) const override
    {
        for (std::size_t i = 0; i < x.size(); ++i)
            y[i] = value(x[i]);
    }

    bool isConstant() const override { return m_shifted == 0.0 || m_rate == 0.0; }

    // In the fitted parameters: the amplitude at t0 in units of `amplitudeScale` (when it is
    // free) and the rate B.
    void setFittedAmplitudeScale(std::optional<double> scale) { m_amplitude_scale = scale; }

    void gradient(std::span<const double> x, Eigen::MatrixXd &derivatives) const override
    {
        const auto n = Eigen::Index(x.size());
        derivatives.resize(n, m_amplitude_scale ? 2 : 1);
        Eigen::ArrayXd t = Eigen::Map<const Eigen::ArrayXd>(x.data(), n);
        if (m_kind == ModelKind::Power)
            t = (t > 0.0).select(t.log(), std::numeric_limits<double>::quiet_NaN());
        const Eigen::ArrayXd tau = t - m_t0;
        const Eigen::ArrayXd growth = (m_rate * tau).exp();
        if (m_amplitude_scale)
            derivatives.col(0) = (*m_amplitude_scale * growth).matrix();
        derivatives.col(derivatives.cols() - 1) = (m_shifted * tau * growth).matrix();
    }

    QString formula(std::optional<NumberStyle> style) const override
    {
        const QString a = formatNumber(this->a(), style);
        const QString b = formatNumber(this->b(), style);
        switch (m_kind) {
        case ModelKind::Exponential:
            return a + QStringLiteral("*exp(") + b + QStringLiteral("*x)");
        case ModelKind::ExponentialBase:
            return a + QStringLiteral("*pow(") + b + QStringLiteral(",x)");
        default:
            return a + QStringLiteral("*pow(x,") + b + QLatin1Char(')');
        }
    }

    std::vector<double> solve(double y, double lo, double hi) const override
    {
        const double ratio = y / m_shifted;
        if (!(ratio > 0.0) || m_rate == 0.0)
            return {};
        const double t = m_t0 + std::log(ratio) / m_rate;
        const double x = m_kind == ModelKind::Power ? std::exp(t) : t;
        return acceptedRoots(*this, y, {x}, lo, hi);
    }

private:
    ModelKind m_kind;
    double m_shifted;
    double m_rate;
    double m_t0;
    std::optional<double> m_amplitude_scale;
};

// The triangular factor R of a tall matrix M with few columns, from its Gram matrix M^T M when
// that is safe: the Cholesky factor of the Gram matrix is R up to signs, and one pass of sums is
// far cheaper than a Householder factorisation. It is safe when the leading `checked` columns are
// well conditioned (the Gram matrix squares the condition); otherwise, or when Cholesky fails,
// nothing is returned and the caller factors M itself.
std::optional<Eigen::MatrixXd> triangleFromGram(const Eigen::MatrixXd &gram, Eigen::Index checked)
{
    if (!gram.allFinite())
        return std::nullopt;
    const Eigen::LLT<Eigen::MatrixXd> cholesky(gram);
    if (cholesky.info() != Eigen::Success)
        return std::nullopt;
    Eigen::MatrixXd triangle = cholesky.matrixU();
    const Eigen::VectorXd diagonal = triangle.diagonal().head(checked).cwiseAbs();
    if (!triangle.allFinite() || !(diagonal.minCoeff() > 1e-5 * diagonal.maxCoeff()))
        return std::nullopt;
    return triangle;
}

// The least-squares problem in A*exp(B*tau) - y, parameters (A, B), or (B) with A fixed,
// handed to Levenberg-Marquardt in compressed form: with [J | r] = Q R for the Jacobian J and the
// residuals r, the residual vector is the last column of R and the Jacobian its other columns.
// Both have the norms and the linear model ||r + J p|| of the full problem, so the iteration
// takes the same steps, while each evaluation is one pass over the points (exp once for both)
// and the solver works on (free + 1) rows instead of one per point. A free amplitude enters in
// units of `amplitudeScale` (the start's), so that both parameters are of order one and the
// Jacobian's columns comparable whatever the size of y.
struct CompressedExponentialResiduals {
    Eigen::Map<const Eigen::ArrayXd> t; // tau = t - shift
    double shift;
    Eigen::Map<const Eigen::ArrayXd> y;
    std::optional<double> fixed_a;
    Eigen::Index free;
    double amplitude_scale = 1.0;
    const double *point_weights = nullptr; // 1/sigma per point, or none
    mutable Eigen::VectorXd last_parameters;
    mutable Eigen::MatrixXd last_triangle;
    mutable double last_squares = 0.0;

    int values() const { return static_cast<int>(free + 1); }

    double amplitude(const Eigen::VectorXd &p) const { return fixed_a ? *fixed_a : amplitude_scale * p[0]; }
    double rate(const Eigen::VectorXd &p) const { return fixed_a ? p[0] : p[1]; }

    // The Gram matrix of the rows [s*exp(b*t), a*t*exp(b*t), a*exp(b*t) - y], s the amplitude
    // scale (first column only with A free), summed in blocks.
    Eigen::MatrixXd gram(double a, double b) const
    {
        const Eigen::Index width = free + 1;
        Eigen::MatrixXd total = Eigen::MatrixXd::Zero(width, width);
        constexpr Eigen::Index blockSize = 2048;
        for (Eigen::Index start = 0; start < t.size(); start += blockSize) {
            const Eigen::Index count = std::min(t.size() - start, blockSize);
            double products[6];
            exponentialGram(t.data() + start, y.data() + start, static_cast<long>(count), shift, a, b, products);
            const auto [ee, et, er, tt, tr, rr] = products;
            if (free == 2) {
                total(0, 0) += ee * amplitude_scale * amplitude_scale;
                total(0, 1) += et * amplitude_scale;
                total(0, 2) += er * amplitude_scale;
                total(1, 1) += tt;
                total(1, 2) += tr;
                total(2, 2) += rr;
            } else {
                total(0, 0) += tt;
                total(0, 1) += tr;
                total(1, 1) += rr;
            }
        }
        return total.selfadjointView<Eigen::Upper>();
    }

    const Eigen::MatrixXd &triangleAt(const Eigen::VectorXd &p) const
    {
        if (last_parameters.size() == p.size() && last_parameters == p)
            return last_triangle;
        const double a = amplitude(p);
        const double b = rate(p);
        std::optional<Eigen::MatrixXd> fromGram;
        if (!point_weights) {
            const Eigen::MatrixXd sums = gram(a, b);
            last_squares = sums(free, free);
            fromGram = triangleFromGram(sums, free);
        }
        if (fromGram) {
            last_triangle = std::move(*fromGram);
        } else {
            // Weighted rows, or a Gram matrix too ill conditioned to factor: block by block.
            Eigen::ArrayXd growth;
            double squares = 0.0;
            const auto fill = [&](Eigen::Index start, Eigen::Index rows, auto &block) {
                const Eigen::ArrayXd tau = t.segment(start, rows) - shift;
                growth = (b * tau).exp();
                if (!fixed_a)
                    block.col(0) = (amplitude_scale * growth).matrix();
                block.col(free - 1) = (a * tau * growth).matrix();
                block.col(free) = (a * growth - y.segment(start, rows)).matrix();
                if (point_weights)
                    block = Eigen::Map<const Eigen::VectorXd>(point_weights + start, rows).asDiagonal() * block;
                squares += block.col(free).squaredNorm();
            };
            last_triangle = stackedTriangle(t.size(), free + 1, fill);
            if (point_weights)
                last_squares = squares;
        }
        last_parameters = p;
        return last_triangle;
    }

    int operator()(const Eigen::VectorXd &p, Eigen::VectorXd &residuals) const
    {
        const Eigen::MatrixXd &triangle = triangleAt(p);
        if (triangle.allFinite())
            residuals = triangle.col(free);
        else
            residuals.setConstant(free + 1, hugeResidual);
        return 0;
    }

    int df(const Eigen::VectorXd &p, Eigen::MatrixXd &jacobian) const
    {
        jacobian = triangleAt(p).leftCols(free);
        return 0;
    }
};

// The line through (tau, ln|y|) (or through the origin in (tau, ln(y/a)) with a fixed) over the
// points with y of sign `sign`, weighted by |y| when `weighted` so that it approximates the fit
// in y: (ln|A|, B), or (B) with A fixed; nothing when the points do not determine the line.
std::optional<Eigen::VectorXd> logLinearLine(const Eigen::Map<const Eigen::ArrayXd> &t, double shift,
                                             const Eigen::Map<const Eigen::ArrayXd> &y, int sign,
                                             std::optional<double> fixedA, bool weighted, const double *pointWeights)
{
    const Eigen::Index free = fixedA ? 1 : 2;
    const double divisor = fixedA ? *fixedA : static_cast<double>(sign);
    Eigen::Index usable = 0;
    const auto fill = [&](Eigen::Index start, Eigen::Index rows, auto &block) {
        const auto v = y.segment(start, rows);
        const Eigen::Array<bool, Eigen::Dynamic, 1> valid = v * sign > 0.0;
        usable += valid.count();
        Eigen::ArrayXd weight =
            weighted ? Eigen::ArrayXd(valid.select(v.abs(), 0.0)) : Eigen::ArrayXd(valid.cast<double>());
        if (pointWeights)
            weight *= Eigen::Map<const Eigen::ArrayXd>(pointWeights + start, rows);
        const Eigen::ArrayXd logValue = valid.select(v / divisor, 1.0).log();
        if (!fixedA)
            block.col(0) = weight.matrix();
        block.col(free - 1) = (weight * (t.segment(start, rows) - shift)).matrix();
        block.col(free) = (weight * logValue).matrix();
    };
    // The Gram matrix of the weighted rows, in one pass; factored directly when that is safe.
    Eigen::MatrixXd sums = Eigen::MatrixXd::Zero(free + 1, free + 1);
    constexpr Eigen::Index blockSize = 2048;
    for (Eigen::Index start = 0; start < (pointWeights ? 0 : y.size()); start += blockSize) {
        const Eigen::Index count = std::min(y.size() - start, blockSize);
        double products[6];
        usable += weightedLogGram(t.data() + start, y.data() + start, static_cast<long>(count), shift, sign, divisor,
                                  weighted, products);
        const auto [ww, wt, wl, tt, tl, ll] = products;
        if (fixedA) {
            sums(0, 0) += tt;
            sums(0, 1) += tl;
            sums(1, 1) += ll;
        } else {
            sums(0, 0) += ww;
            sums(0, 1) += wt;
            sums(0, 2) += wl;
            sums(1, 1) += tt;
            sums(1, 2) += tl;
            sums(2, 2) += ll;
        }
    }
    sums = sums.selfadjointView<Eigen::Upper>();
    Eigen::MatrixXd triangle;
    if (auto fromGram = pointWeights ? std::nullopt : triangleFromGram(sums, free)) {
        triangle = std::move(*fromGram);
    } else {
        usable = 0;
        triangle = stackedTriangle(t.size(), free + 1, fill);
    }
    if (usable < free || !triangle.allFinite())
        return std::nullopt;
    Eigen::ColPivHouseholderQR<Eigen::MatrixXd> qr(free, free);
    qr.setThreshold(1e-10);
    qr.compute(triangle.topLeftCorner(free, free));
    if (qr.rank() < free)
        return std::nullopt;
    Eigen::VectorXd line = qr.solve(triangle.col(free).head(free));
    if (!line.allFinite())
        return std::nullopt;
    return line;
}

// The start of the fit in y: the |y|-weighted log-linear line, or the unweighted one when y spans
// so many decades that the weights leave only the largest points (their rows are then nearly
// parallel), or a constant when neither exists.
Eigen::VectorXd linearisedStart(const Eigen::Map<const Eigen::ArrayXd> &t, double shift,
                                const Eigen::Map<const Eigen::ArrayXd> &y, int sign, std::optional<double> fixedA,
                                const double *pointWeights)
{
    std::optional<Eigen::VectorXd> line = logLinearLine(t, shift, y, sign, fixedA, true, pointWeights);
    if (!line)
        line = logLinearLine(t, shift, y, sign, fixedA, false, pointWeights);
    Eigen::VectorXd start(fixedA ? 1 : 2);
    if (line && fixedA)
        start << (*line)[0];
    else if (line)
        start << sign * std::exp((*line)[0]), (*line)[1];
    else if (fixedA)
        start << 0.0;
    else
        start << sign * std::max(y.abs().mean(), 1e-300), 0.0;
    if (!start.allFinite())
        start.setZero();
    return start;
}

// With t0 in the middle, a steep exponential over a wide range has exp(B*(t - t0)) beyond e^300 at
// one end although its values A'*exp(B*(t - t0)) are ordinary numbers: the Jacobian's column for
// A' would square beyond the range of numbers. Then t0 moves to the end where the model is
// largest, which keeps exp(B*(t - t0)) at most about 1 over the data.
void moveShiftToLargestEnd(Eigen::VectorXd &parameters, double &t0, double lowest, double highest)
{
    const double rate = parameters[1];
    if (!(std::abs(rate) * (highest - lowest) / 2.0 > 300.0))
        return;
    const double end = rate > 0.0 ? highest : lowest;
    const double logAmplitude = std::log(std::abs(parameters[0])) + rate * (end - t0);
    const double amplitude = std::copysign(std::exp(logAmplitude), parameters[0]);
    if (!std::isfinite(amplitude) || amplitude == 0.0)
        return;
    parameters[0] = amplitude;
    t0 = end;
}

} // namespace

Expected<Solution> fitExponential(ModelKind kind, std::optional<double> intercept, const Points &points)
{
    const int free = intercept ? 1 : 2;
    const auto n = static_cast<Eigen::Index>(points.x.size());
    if (n < free)
        return tooFewPoints(free, static_cast<int>(n));
    if (intercept && *intercept == 0.0)
        return Error{ErrorKind::RankDeficient,
                     QCoreApplication::translate("fitting",
                                                 "With a fixed at 0 the function is 0 everywhere and b "
                                                 "cannot be determined.")};

    // t = x, or ln x for the power model.
    std::vector<double> logarithms;
    std::span<const double> t = points.x;
    double lowest = points.x_min;
    double highest = points.x_max;
    bool anyNonzero = lowest != 0.0 || highest != 0.0;
    if (kind == ModelKind::Power) {
        logarithms.resize(points.x.size());
        for (std::size_t i = 0; i < logarithms.size(); ++i)
            logarithms[i] = std::log(points.x[i]);
        const auto [low, high] = std::minmax_element(logarithms.begin(), logarithms.end());
        lowest = *low;
        highest = *high;
        anyNonzero = std::any_of(logarithms.begin(), logarithms.end(), [](double v) { return v != 0.0; });
        t = logarithms;
    }
    const bool spread = lowest < highest;
    if (intercept ? !anyNonzero : !spread) {
        const QString message = !intercept
            ? QCoreApplication::translate("fitting", "The fit needs at least 2 distinct x values.")
            : kind == ModelKind::Power
            ? QCoreApplication::translate("fitting", "The fit needs at least an x other than 1.")
            : QCoreApplication::translate("fitting", "The fit needs at least an x other than 0.");
        return Error{ErrorKind::RankDeficient, message};
    }
    double t0 = intercept ? 0.0 : lowest + (highest - lowest) / 2.0;

    const Eigen::Map<const Eigen::ArrayXd> tValues(t.data(), n);
    const Eigen::Map<const Eigen::ArrayXd> yValues(points.y.data(), n);
    const int majority = points.negative_y > points.positive_y ? -1 : 1;
    const int sign = intercept ? (*intercept < 0.0 ? -1 : 1) : majority;
    // The points whose y has the other sign (or is 0) cannot enter the log-linear start.
    const auto sameSign = static_cast<qsizetype>(sign > 0 ? points.positive_y : points.negative_y);
    const int unusable = static_cast<int>(n - sameSign);
    // Beyond a few thousand points a start from an evenly spread sample is as good a start
    // and saves a pass of logarithms over all points.
    constexpr Eigen::Index startSample = 4096;
    std::vector<double> sampleT;
    std::vector<double> sampleY;
    std::vector<double> sampleW;
    const bool weighted = !points.weights.empty();
    if (n > 2 * startSample) {
        for (Eigen::Index k = 0; k < startSample; ++k) {
            const Eigen::Index i = k * (n - 1) / (startSample - 1);
            sampleT.push_back(t[i]);
            sampleY.push_back(points.y[i]);
            if (weighted)
                sampleW.push_back(points.weights[std::size_t(i)]);
        }
    }
    const bool sampled = !sampleT.empty();
    const Eigen::Map<const Eigen::ArrayXd> startT(sampled ? sampleT.data() : t.data(), sampled ? startSample : n);
    const Eigen::Map<const Eigen::ArrayXd> startY(sampled ? sampleY.data() : points.y.data(),
                                                  sampled ? startSample : n);
    const double *startWeights = !weighted ? nullptr : sampled ? sampleW.data() : points.weights.data();
    Eigen::VectorXd parameters = linearisedStart(startT, t0, startY, sign, intercept, startWeights);
    if (!intercept)
        moveShiftToLargestEnd(parameters, t0, lowest, highest);

    CompressedExponentialResiduals residuals{tValues, t0, yValues, intercept, free};
    residuals.point_weights = weighted ? points.weights.data() : nullptr;
    if (!intercept && parameters[0] != 0.0) {
        residuals.amplitude_scale = std::abs(parameters[0]);
        parameters[0] /= residuals.amplitude_scale;
    }
    // A sum of squares within 1e-10 of its minimum usually means parameters far closer than that
    // to the optimum, and saves an evaluation; the Gauss-Newton step at the result confirms it,
    // or the iteration goes on to the tight tolerance.
    const auto converged = [&] {
        const Eigen::MatrixXd &triangle = residuals.triangleAt(parameters);
        const Eigen::VectorXd step =
            triangle.topLeftCorner(free, free).triangularView<Eigen::Upper>().solve(triangle.col(free).head(free));
        return step.allFinite() && step.norm() <= 1e-10 * parameters.norm();
    };
    const Eigen::VectorXd start = parameters;
    MinimizerOutcome outcome = minimizeLeastSquares(residuals, parameters, 2000, 1e-10);
    if (outcome.stopped && !converged()) {
        const int first = outcome.iterations;
        outcome = minimizeLeastSquares(residuals, parameters, 2000, 1e-14);
        outcome.iterations += first;
    }
    if (!outcome.stopped)
        return Error{
            ErrorKind::NoConvergence,
            QCoreApplication::translate("fitting", "The exponential fit did not converge from the log-linear start.")};

    // (J^T J)^-1 = (R^T R)^-1 with R the triangular factor of the Jacobian at the optimum.
    // A factor that is not finite means the sums behind the steps overflowed: what the iteration
    // stopped at is no optimum.
    Eigen::MatrixXd covariance;
    const Eigen::MatrixXd triangle = residuals.triangleAt(parameters).topLeftCorner(free, free);
    if (!triangle.allFinite())
        return outOfRange();
    Eigen::ColPivHouseholderQR<Eigen::MatrixXd> qr(triangle);
    if (qr.rank() == free)
        covariance = unscaledCovarianceFrom(qr);

    const double shifted = intercept ? *intercept : residuals.amplitude(parameters);
    const double rate = parameters[free - 1];
    auto model = std::make_shared<ExponentialModel>(kind, shifted, rate, t0);
    if (!intercept)
        model->setFittedAmplitudeScale(residuals.amplitude_scale);
    model->band_covariance = covariance;
    const double a = model->a();
    const double b = model->b();
    if (!std::isfinite(a) || !std::isfinite(b) || (a == 0.0 && shifted != 0.0))
        return outOfRange();

    // From the fitted (A', B) to the reported (a, b): a = A' exp(-B t0), b = B or exp(B).
    const double rateToB = kind == ModelKind::ExponentialBase ? b : 1.0;
    Solution solution;
    solution.names = {QStringLiteral("a"), QStringLiteral("b")};
    solution.values = {a, b};
    solution.fixed = {intercept.has_value(), false};
    solution.residual_squares = residuals.last_squares;
    solution.excluded_from_start = unusable;
    solution.convergence = outcome.convergence;
    solution.iterations = outcome.iterations;
    if (covariance.size() > 0) {
        if (intercept) {
            solution.unscaled_covariance = covariance * (rateToB * rateToB);
        } else {
            Eigen::Matrix2d toAB;
            toAB << residuals.amplitude_scale * std::exp(-rate * t0), -t0 * a, 0.0, rateToB;
            solution.unscaled_covariance = toAB * covariance * toAB.transpose();
        }
    }
    // The triangle of the Jacobian in (a, b) for the diagnosis: R * d(fitted)/d(reported).
    if (intercept) {
        solution.jacobian_triangle = triangle / rateToB;
    } else {
        Eigen::Matrix2d toFitted; // d(p0, B)/d(a, b)
        toFitted << std::exp(rate * t0) / residuals.amplitude_scale,
            t0 * std::exp(rate * t0) * a / residuals.amplitude_scale / rateToB, 0.0, 1.0 / rateToB;
        solution.jacobian_triangle = triangle.triangularView<Eigen::Upper>() * toFitted;
    }
    solution.model = std::move(model);
    return solution;
}

} // namespace fitting::detail
