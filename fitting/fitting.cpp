#include "internal.h"
#include "kernels.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace fitting {
namespace detail {

Model::~Model() = default;

double Model::at(double x) const
{
    double y = 0.0;
    evaluate(std::span<const double>(&x, 1), std::span<double>(&y, 1));
    return y;
}

std::vector<double> Model::solve(double y, double lo, double hi) const
{
    return sampledRoots(*this, y, lo, hi);
}

Error tooFewPoints(int needed, int available)
{
    return Error{
        ErrorKind::TooFewPoints,
        QStringLiteral("The fit needs at least %1 usable points; the data has %2.").arg(needed).arg(available)};
}

} // namespace detail

namespace {

bool needsPositiveX(ModelKind kind)
{
    return kind == ModelKind::Logarithmic || kind == ModelKind::Power;
}

detail::Points usablePoints(ModelKind kind, std::span<const double> x, std::span<const double> y)
{
    const bool positiveX = needsPositiveX(kind);
    const auto usable = [positiveX](double u, double v) {
        return std::isfinite(u) && std::isfinite(v) && (!positiveX || u > 0.0);
    };
    detail::Points points;
    std::size_t count = 0;
    double xMin = std::numeric_limits<double>::infinity();
    double xMax = -xMin;
    // Mean and sum of squared deviations of y: exact two-pass sums within each chunk (which is
    // still in cache for the second), chunks combined by the pairwise update of Chan et al.
    std::size_t combined = 0;
    double mean = 0.0;
    double deviation = 0.0;
    const auto combine = [&](std::size_t count, double sum, double squares) {
        if (count == 0)
            return;
        const double chunkMean = sum / static_cast<double>(count);
        const double delta = chunkMean - mean;
        const double total = static_cast<double>(combined + count);
        deviation += squares + delta * delta * static_cast<double>(combined) * static_cast<double>(count) / total;
        mean += delta * static_cast<double>(count) / total;
        combined += count;
    };
    // Chunks in which every point is usable (the common case) are summarised by a vectorised kernel.
    constexpr std::size_t chunk = 4096;
    for (std::size_t start = 0; start < x.size(); start += chunk) {
        const std::size_t end = std::min(x.size(), start + chunk);
        double summary[4];
        long signs[2];
        if (detail::summariseChunk(x.data() + start, y.data() + start, static_cast<long>(end - start), positiveX,
                                   summary, signs)) {
            xMin = std::min(xMin, summary[0]);
            xMax = std::max(xMax, summary[1]);
            count += end - start;
            combine(end - start, summary[2], summary[3]);
            points.positiveY += signs[0];
            points.negativeY += signs[1];
        } else {
            double ySum = 0.0;
            qsizetype positive = 0;
            qsizetype negative = 0;
            const std::size_t before = count;
            for (std::size_t i = start; i < end; ++i) {
                if (!usable(x[i], y[i]))
                    continue;
                ++count;
                xMin = std::min(xMin, x[i]);
                xMax = std::max(xMax, x[i]);
                positive += y[i] > 0.0;
                negative += y[i] < 0.0;
                ySum += y[i];
            }
            const std::size_t used = count - before;
            const double chunkMean = used > 0 ? ySum / static_cast<double>(used) : 0.0;
            double squares = 0.0;
            for (std::size_t i = start; i < end; ++i) {
                if (usable(x[i], y[i]))
                    squares += (y[i] - chunkMean) * (y[i] - chunkMean);
            }
            combine(used, ySum, squares);
            points.positiveY += positive;
            points.negativeY += negative;
        }
    }
    points.yMean = mean;
    points.yDeviation = deviation;
    points.xMin = xMin;
    points.xMax = xMax;
    if (count == x.size()) {
        points.x = x;
        points.y = y;
        return points;
    }
    points.ownedX.reserve(count);
    points.ownedY.reserve(count);
    for (std::size_t i = 0; i < x.size(); ++i) {
        if (usable(x[i], y[i])) {
            points.ownedX.push_back(x[i]);
            points.ownedY.push_back(y[i]);
        }
    }
    points.x = points.ownedX;
    points.y = points.ownedY;
    points.excluded = static_cast<int>(x.size() - count);
    return points;
}

std::optional<Error> checkRequest(const FitRequest &request, std::span<const double> x, std::span<const double> y)
{
    if (x.size() != y.size())
        return Error{ErrorKind::InvalidInput,
                     QStringLiteral("The x and y columns differ in length (%1 and %2).").arg(x.size()).arg(y.size())};
    if (x.size() > static_cast<std::size_t>(std::numeric_limits<int>::max()))
        return Error{ErrorKind::InvalidInput, QStringLiteral("Too many points.")};
    if (!modelKindFromIndex(static_cast<int>(request.kind)))
        return Error{ErrorKind::InvalidInput, QStringLiteral("Unknown function type.")};
    if (request.kind == ModelKind::Polynomial && request.degree < 1)
        return Error{ErrorKind::InvalidInput, QStringLiteral("The polynomial degree must be at least 1.")};
    if (request.intercept && !std::isfinite(*request.intercept) && request.kind != ModelKind::Custom)
        return Error{ErrorKind::InvalidInput, QStringLiteral("The intercept is not a finite number.")};
    return std::nullopt;
}

Expected<detail::Solution> solve(const FitRequest &request, const detail::Points &points)
{
    switch (request.kind) {
    case ModelKind::Polynomial:
        return detail::fitPolynomial(request.degree, request.intercept, points);
    case ModelKind::Logarithmic:
        return detail::fitLogarithmic(request.intercept, points);
    case ModelKind::Exponential:
    case ModelKind::ExponentialBase:
    case ModelKind::Power:
        return detail::fitExponential(request.kind, request.intercept, points);
    case ModelKind::Custom:
        return detail::fitCustom(request.expression, points);
    }
    return Error{ErrorKind::InvalidInput, QStringLiteral("Unknown function type.")};
}

} // namespace

std::optional<ModelKind> modelKindFromIndex(int index)
{
    if (index < 0 || index > static_cast<int>(ModelKind::Custom))
        return std::nullopt;
    return static_cast<ModelKind>(index);
}

Expected<FitResult> fit(const FitRequest &request, std::span<const double> x, std::span<const double> y)
{
    if (auto error = checkRequest(request, x, y))
        return *error;
    const detail::Points points = usablePoints(request.kind, x, y);
    if (points.x.empty())
        return detail::tooFewPoints(1, 0);
    auto solution = solve(request, points);
    if (!solution)
        return solution.error();

    FitResult result;
    result.kind = request.kind;
    result.used = static_cast<int>(points.x.size());
    result.excluded = points.excluded;
    result.excluded_from_start = solution->excludedFromStart;
    result.x_min = points.xMin;
    result.x_max = points.xMax;
    result.model = solution->model;

    const std::optional<double> reference = request.kind == ModelKind::Custom ? std::nullopt : request.intercept;
    detail::fillStatistics(result, *solution, points, reference);
    result.equation = equationText(result);
    return result;
}

double evaluate(const FitResult &result, double x)
{
    if (!result.model)
        return std::numeric_limits<double>::quiet_NaN();
    return result.model->at(x);
}

std::vector<double> evaluate(const FitResult &result, std::span<const double> x)
{
    std::vector<double> y(x.size(), std::numeric_limits<double>::quiet_NaN());
    if (result.model)
        result.model->evaluate(x, y);
    return y;
}

Expected<std::vector<double>> solveForX(const FitResult &result, double y, double xmin, double xmax)
{
    if (!result.model)
        return Error{ErrorKind::InvalidInput, QStringLiteral("There is no fitted function.")};
    if (!std::isfinite(y) || !std::isfinite(xmin) || !std::isfinite(xmax))
        return Error{ErrorKind::InvalidInput, QStringLiteral("The value and the range must be finite numbers.")};
    if (xmin > xmax)
        std::swap(xmin, xmax);
    if (result.model->isConstant()) {
        if (result.model->at(xmin) == y)
            return Error{ErrorKind::NoSolution,
                         QStringLiteral("The fitted function is constant: every x gives y=%1.").arg(formatNumber(y))};
    }
    std::vector<double> roots = result.model->solve(y, xmin, xmax);
    if (roots.empty())
        return Error{ErrorKind::NoSolution,
                     QStringLiteral("No x in [%1, %2] gives y=%3.")
                         .arg(formatNumber(xmin), formatNumber(xmax), formatNumber(y))};
    return roots;
}

Expected<std::vector<double>> solveForX(const FitResult &result, double y)
{
    return solveForX(result, y, result.x_min, result.x_max);
}

QString equationText(const FitResult &result, std::optional<NumberStyle> style)
{
    if (!result.model)
        return QString();
    return QStringLiteral("y=") + result.model->formula(style);
}

QString r2Label(const FitResult &result)
{
    return result.uncentered_r2 ? QStringLiteral("r^2 (uncentered)") : QStringLiteral("r^2");
}

} // namespace fitting
