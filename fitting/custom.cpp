#include "internal.h"

#include <quenth/quenth.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

namespace fitting::detail {
namespace {

const QString variableName = QStringLiteral("x");

bool isNameStart(QChar c)
{
    return (c >= QLatin1Char('a') && c <= QLatin1Char('z')) || (c >= QLatin1Char('A') && c <= QLatin1Char('Z'));
}

bool isNamePart(QChar c)
{
    return isNameStart(c) || (c >= QLatin1Char('0') && c <= QLatin1Char('9')) || c == QLatin1Char('_');
}

bool isDigit(QChar c)
{
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}

// The end of the number that starts at `i`: digits, point, digits, exponent.
qsizetype numberEnd(QStringView text, qsizetype i)
{
    while (i < text.size() && (isDigit(text[i]) || text[i] == QLatin1Char('.')))
        ++i;
    if (i < text.size() && (text[i] == QLatin1Char('e') || text[i] == QLatin1Char('E'))) {
        qsizetype j = i + 1;
        if (j < text.size() && (text[j] == QLatin1Char('+') || text[j] == QLatin1Char('-')))
            ++j;
        if (j < text.size() && isDigit(text[j])) {
            while (j < text.size() && isDigit(text[j]))
                ++j;
            return j;
        }
    }
    return i;
}

// `text` with every parameter name replaced by its value; function names (followed by "(")
// and names after "np." stay.
QString substituted(QStringView text, const QStringList &names, const std::vector<double> &values,
                    std::optional<NumberStyle> style)
{
    QString result;
    qsizetype i = 0;
    while (i < text.size()) {
        const QChar c = text[i];
        if (isDigit(c) || (c == QLatin1Char('.') && i + 1 < text.size() && isDigit(text[i + 1]))) {
            const qsizetype end = numberEnd(text, i);
            result += text.mid(i, end - i);
            i = end;
            continue;
        }
        if (!isNameStart(c)) {
            result += c;
            ++i;
            continue;
        }
        qsizetype end = i;
        while (end < text.size() && isNamePart(text[end]))
            ++end;
        const QStringView name = text.mid(i, end - i);
        qsizetype next = end;
        while (next < text.size() && text[next].isSpace())
            ++next;
        const bool call = next < text.size() && (text[next] == QLatin1Char('(') || text[next] == QLatin1Char('.'));
        const bool afterPoint = i > 0 && text[i - 1] == QLatin1Char('.');
        const qsizetype index = names.indexOf(name.toString());
        if (index >= 0 && !call && !afterPoint)
            result += operandText(values[index], style);
        else
            result += name;
        i = end;
    }
    return result.simplified().remove(QLatin1Char(' '));
}

class CustomModel final : public Model {
public:
    CustomModel(quenth::BlockProgram model, quenth::BlockProgram derivatives, std::vector<double> parameters,
                QString text, QStringList names)
        : m_model(std::move(model)), m_derivatives(std::move(derivatives)), m_parameters(std::move(parameters)),
          m_text(std::move(text)), m_names(std::move(names))
    {
        m_parameters.insert(m_parameters.begin(), 0.0); // the place of x
    }

    void gradient(std::span<const double> x, Eigen::MatrixXd &derivatives) const override
    {
        derivatives.resize(Eigen::Index(x.size()), Eigen::Index(m_derivatives.outputCount()));
        quenth::BlockProgram::Workspace workspace;
        m_derivatives.evaluate(x, m_parameters, derivatives.data(), derivatives.rows(), workspace);
    }

    void evaluate(std::span<const double> x, std::span<double> y) const override
    {
        quenth::BlockProgram::Workspace workspace;
        m_model.evaluate(x, m_parameters, y.data(), qsizetype(y.size()), workspace);
        for (double &v : y) {
            if (!std::isfinite(v))
                v = std::numeric_limits<double>::quiet_NaN();
        }
    }

    QString formula(std::optional<NumberStyle> style) const override
    {
        return substituted(m_text, m_names, std::vector<double>(m_parameters.begin() + 1, m_parameters.end()), style);
    }

private:
    quenth::BlockProgram m_model;
    quenth::BlockProgram m_derivatives;
    std::vector<double> m_parameters; // x, then the parameters
    QString m_text;
    QStringList m_names;
};

// Residuals f(x, p) - y with the Jacobian from the symbolic derivatives, each evaluated over
// blocks of points.
struct ExpressionResiduals {
    const quenth::BlockProgram &model;
    const quenth::BlockProgram &derivatives;
    std::span<const double> x;
    std::span<const double> y;
    std::shared_ptr<quenth::BlockProgram::Workspace> workspace = std::make_shared<quenth::BlockProgram::Workspace>();

    int values() const { return static_cast<int>(x.size()); }

    std::vector<double> bind(const Eigen::VectorXd &p) const
    {
        std::vector<double> values(static_cast<std::size_t>(p.size()) + 1, 0.0);
        for (Eigen::Index k = 0; k < p.size(); ++k)
            values[std::size_t(k) + 1] = p[k];
        return values;
    }

    int operator()(const Eigen::VectorXd &p, Eigen::VectorXd &residuals) const
    {
        model.evaluate(x, bind(p), residuals.data(), residuals.size(), *workspace);
        const auto observed = Eigen::Map<const Eigen::ArrayXd>(y.data(), Eigen::Index(y.size()));
        residuals.array() -= observed;
        residuals = residuals.array().isFinite().select(residuals, hugeResidual);
        return 0;
    }

    int df(const Eigen::VectorXd &p, Eigen::MatrixXd &jacobian) const
    {
        derivatives.evaluate(x, bind(p), jacobian.data(), jacobian.rows(), *workspace);
        // A derivative that does not exist here contributes no direction.
        jacobian = jacobian.array().isFinite().select(jacobian, 0.0);
        return 0;
    }
};

// Start vectors: constant vectors of typical sizes and signs, then deterministic mixtures.
std::vector<Eigen::VectorXd> startVectors(Eigen::Index count)
{
    static constexpr std::array<double, 8> levels{1.0, 0.1, -1.0, 0.5, 2.0, -0.1, 10.0, 0.01};
    std::vector<Eigen::VectorXd> starts;
    for (double level : levels)
        starts.push_back(Eigen::VectorXd::Constant(count, level));
    static constexpr std::array<double, 10> mixture{1.0, -0.5, 0.2, 3.0, -2.0, 0.05, 5.0, -0.01, 0.3, -10.0};
    for (std::size_t round = 0; round < 6; ++round) {
        Eigen::VectorXd start(count);
        for (Eigen::Index k = 0; k < count; ++k)
            start[k] = mixture[(round * 3 + static_cast<std::size_t>(k) * 7) % mixture.size()];
        starts.push_back(start);
    }
    return starts;
}

bool finiteAt(const ExpressionResiduals &residuals, const Eigen::VectorXd &p)
{
    Eigen::VectorXd r(residuals.values());
    residuals(p, r);
    return (r.array() != hugeResidual).any();
}

} // namespace

Expected<Solution> fitCustom(const FitRequest &request, const Points &points)
{
    const QString &expression = request.expression;
    const auto parsed = quenth::parse_expression(expression, true);
    if (!parsed)
        return Error{ErrorKind::BadExpression,
                     QStringLiteral("The expression is not valid: %1").arg(parsed.error().message)};
    QStringList names = parsed->args;
    names.removeAll(variableName);
    if (names.isEmpty())
        return Error{ErrorKind::BadExpression, QStringLiteral("The expression has no parameter to fit.")};
    const auto compiled = quenth::Program::compile(expression, QStringList{variableName} + names);
    if (!compiled)
        return Error{ErrorKind::BadExpression,
                     QStringLiteral("The expression is not valid: %1").arg(compiled.error().message)};
    const quenth::Program &program = compiled.value();
    const auto count = static_cast<Eigen::Index>(names.size());
    const int n = static_cast<int>(points.x.size());
    if (n < count)
        return tooFewPoints(static_cast<int>(count), n);

    std::vector<quenth::Program> derivatives;
    for (Eigen::Index k = 0; k < count; ++k)
        derivatives.push_back(program.derivative(k + 1));
    const auto modelBlock = quenth::BlockProgram::compile(std::span<const quenth::Program>(&program, 1), 0);
    const auto derivativeBlock = quenth::BlockProgram::compile(derivatives, 0);
    if (!modelBlock || !derivativeBlock)
        return Error{ErrorKind::BadExpression,
                     QCoreApplication::translate("fitting", "The expression cannot be compiled for fitting.")};
    ExpressionResiduals residuals{*modelBlock, *derivativeBlock, points.x, points.y};

    // Every start is tried on an evenly spread sample of the points when there are many; the
    // best few of those optima are then refined on all of them.
    constexpr std::size_t sampleSize = 256;
    std::vector<double> sampleX;
    std::vector<double> sampleY;
    const bool sampled = points.x.size() > 2 * sampleSize;
    if (sampled) {
        for (std::size_t k = 0; k < sampleSize; ++k) {
            const std::size_t i = k * (points.x.size() - 1) / (sampleSize - 1);
            sampleX.push_back(points.x[i]);
            sampleY.push_back(points.y[i]);
        }
    }
    const ExpressionResiduals probe =
        sampled ? ExpressionResiduals{*modelBlock, *derivativeBlock, sampleX, sampleY} : residuals;

    // The sum of squares at p, or nothing when the function is undefined at some point.
    const auto squares = [](const ExpressionResiduals &f, const Eigen::VectorXd &p) -> std::optional<double> {
        Eigen::VectorXd r(f.values());
        f(p, r);
        if ((r.array() == hugeResidual).any())
            return std::nullopt;
        return r.squaredNorm();
    };
    double sumSquares = 0.0;
    for (double v : probe.y)
        sumSquares += v * v;
    struct Optimum {
        double sse;
        Eigen::VectorXd parameters;
        Eigen::VectorXd start;
        MinimizerOutcome outcome;
    };
    const auto bySquares = [](const Optimum &a, const Optimum &b) { return a.sse < b.sse; };
    std::vector<Optimum> optima;
    const std::vector<Eigen::VectorXd> starts = startVectors(count);
    for (std::size_t s = 0; s < starts.size(); ++s) {
        if (!keepGoing(request, double(s) / double(starts.size() + 3)))
            return cancelled();
        Eigen::VectorXd p = starts[s];
        ExpressionResiduals trial = probe;
        if (!finiteAt(trial, p))
            continue;
        const MinimizerOutcome outcome = minimizeLeastSquares(trial, p, 200 * static_cast<int>(count + 1));
        if (!outcome.stopped)
            continue;
        const std::optional<double> norm = squares(trial, p);
        if (!norm)
            continue;
        optima.push_back(Optimum{*norm, p, starts[s], outcome});
        // An exact fit cannot be bettered.
        if (*norm <= 1e-28 * sumSquares)
            break;
    }
    std::sort(optima.begin(), optima.end(), bySquares);
    if (sampled) {
        optima.resize(std::min<std::size_t>(optima.size(), 3));
        std::vector<Optimum> refined;
        for (Optimum optimum : optima) {
            if (!keepGoing(request, double(starts.size() + refined.size()) / double(starts.size() + 3)))
                return cancelled();
            const MinimizerOutcome outcome =
                minimizeLeastSquares(residuals, optimum.parameters, 200 * static_cast<int>(count + 1));
            if (!outcome.stopped)
                continue;
            if (const std::optional<double> full = squares(residuals, optimum.parameters)) {
                optimum.sse = *full;
                optimum.outcome.convergence = outcome.convergence;
                optimum.outcome.iterations += outcome.iterations;
                refined.push_back(optimum);
            }
        }
        std::sort(refined.begin(), refined.end(), bySquares);
        optima = std::move(refined);
    }
    if (optima.empty())
        return Error{
            ErrorKind::NoConvergence,
            QCoreApplication::translate("fitting",
                                        "The fit of %1 did not converge from any start; the function may be undefined "
                                        "at the data or need other parameters.")
                .arg(expression.trimmed())};
    const Optimum &found = optima.front();
    const Eigen::VectorXd *best = &found.parameters;

    Eigen::MatrixXd jacobian(n, count);
    residuals.df(*best, jacobian);
    Solution solution;
    Eigen::ColPivHouseholderQR<Eigen::MatrixXd> qr(jacobian);
    if (qr.rank() == count)
        solution.unscaledCovariance = unscaledCovarianceFrom(qr);
    const Eigen::HouseholderQR<Eigen::MatrixXd> plain(jacobian);
    solution.jacobianTriangle =
        plain.matrixQR().topRows(std::min<Eigen::Index>(n, count)).triangularView<Eigen::Upper>();
    solution.names = names;
    solution.values.assign(best->begin(), best->end());
    solution.fixed.assign(names.size(), false);
    solution.convergence = found.outcome.convergence;
    solution.iterations = found.outcome.iterations;
    solution.start.assign(found.start.begin(), found.start.end());
    auto model = std::make_shared<CustomModel>(*modelBlock, *derivativeBlock, solution.values, expression, names);
    model->bandCovariance = solution.unscaledCovariance;
    solution.model = std::move(model);
    return solution;
}

} // namespace fitting::detail
