// The logarithmic model a + b*ln(x), a linear least-squares problem in (a, b).

#include "internal.h"

#include <cmath>
#include <limits>

namespace fitting::detail {
namespace {

class LogarithmicModel final : public Model {
public:
    LogarithmicModel(double a, double b, double centre) : m_a(a), m_b(b), m_centre(centre) {}

    void evaluate(std::span<const double> x, std::span<double> y) const override
    {
        for (std::size_t i = 0; i < x.size(); ++i)
            y[i] = x[i] > 0.0 ? m_a + m_b * std::log(x[i]) : std::numeric_limits<double>::quiet_NaN();
    }

    bool isConstant() const override { return m_b == 0.0; }

    QString formula(std::optional<NumberStyle> style) const override
    {
        return formatNumber(m_a, style) + signedTermText(m_b, style) + QStringLiteral("*log(x)");
    }

    std::vector<double> solve(double y, double lo, double hi) const override
    {
        if (m_b == 0.0)
            return {};
        return acceptedRoots(*this, y, {std::exp((y - m_a) / m_b)}, lo, hi);
    }

    // In the fitted parameters: the value at ln x = centre and b (b alone with a fixed).
    void gradient(std::span<const double> x, Eigen::MatrixXd &derivatives) const override
    {
        const Eigen::Index columns = band_covariance.cols();
        derivatives.resize(Eigen::Index(x.size()), columns);
        const Eigen::ArrayXd t = Eigen::Map<const Eigen::ArrayXd>(x.data(), Eigen::Index(x.size())).log() - m_centre;
        if (columns == 2)
            derivatives.col(0).setOnes();
        derivatives.col(columns - 1) = t.matrix();
    }

private:
    double m_a;
    double m_b;
    double m_centre;
};

} // namespace

Expected<Solution> fitLogarithmic(std::optional<double> intercept, const Points &points)
{
    const int free = intercept ? 1 : 2;
    const auto n = static_cast<Eigen::Index>(points.x.size());
    if (n < free)
        return tooFewPoints(free, static_cast<int>(n));
    // ln x centred between its extremes keeps the two columns apart (with a fixed, a is the
    // value at x = 1 and there is no centre).
    const double centre = intercept ? 0.0 : (std::log(points.x_min) + std::log(points.x_max)) / 2.0;
    const double offset = intercept.value_or(0.0);
    // The design [1, ln x - centre | y - offset] is never stored: its triangle is built block by block.
    const auto fill = [&](Eigen::Index start, Eigen::Index rows, auto &block) {
        const auto x = Eigen::Map<const Eigen::ArrayXd>(points.x.data() + start, rows);
        if (!intercept)
            block.col(0).setOnes();
        block.col(free - 1) = (x.log() - centre).matrix();
        block.col(free) = (Eigen::Map<const Eigen::ArrayXd>(points.y.data() + start, rows) - offset).matrix();
        if (!points.weights.empty())
            block = Eigen::Map<const Eigen::VectorXd>(points.weights.data() + start, rows).asDiagonal() * block;
    };
    const Eigen::MatrixXd triangle = stackedTriangle(n, free + 1, fill);
    if (!triangle.allFinite())
        return outOfRange();
    Eigen::ColPivHouseholderQR<Eigen::MatrixXd> qr(free, free);
    qr.setThreshold(1e-13);
    qr.compute(triangle.topLeftCorner(free, free));
    if (qr.rank() < free)
        return Error{
            ErrorKind::RankDeficient,
            intercept
                ? QCoreApplication::translate("fitting", "With a fixed a the fit needs an x other than 1.")
                : QCoreApplication::translate("fitting", "The logarithmic fit needs at least 2 distinct x values.")};
    const Eigen::VectorXd solution = qr.solve(triangle.col(free).head(free));
    const Eigen::MatrixXd covariance = unscaledCovarianceFrom(qr);
    const double residual = triangle(free, free);

    Solution result;
    result.names = {QStringLiteral("a"), QStringLiteral("b")};
    double a;
    double b;
    if (intercept) {
        a = *intercept;
        b = solution[0];
        result.fixed = {true, false};
        result.unscaled_covariance = covariance;
    } else {
        b = solution[1];
        a = solution[0] - b * centre;
        result.fixed = {false, false};
        Eigen::Matrix2d toAB;
        toAB << 1.0, -centre, 0.0, 1.0;
        result.unscaled_covariance = toAB * covariance * toAB.transpose();
    }
    // Sums beyond the range of numbers leave no coefficient or residual worth the name.
    if (!std::isfinite(a) || !std::isfinite(b) || !std::isfinite(residual * residual) || !covariance.allFinite())
        return outOfRange();
    result.values = {a, b};
    result.residual_squares = residual * residual;
    auto model = std::make_shared<LogarithmicModel>(a, b, centre);
    model->band_covariance = covariance;
    result.model = std::move(model);
    return result;
}

} // namespace fitting::detail
