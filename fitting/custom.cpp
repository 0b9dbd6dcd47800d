#include "internal.h"
#include "leastsquares.h"
#include "starts.h"

#include <quenth/quenth.h>

#include <QCoreApplication>

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <functional>
#include <memory>
#include <numbers>
#include <optional>
#include <random>
#include <vector>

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

// ---- Which parameters enter linearly ------------------------------------------------------

// Functions that are flat almost everywhere or have corners: their symbolic derivatives would
// make a parameter inside them look linear.
bool isPiecewise(const QString &function)
{
    static const char *names[] = {"floor", "ceil", "trunc", "round", "sign", "mod", "fmod", "min", "max", "abs"};
    for (const char *name : names) {
        if (function == QLatin1String(name))
            return true;
    }
    return false;
}

// The parameters (of `candidates`) that may enter linearly: not inside a piecewise function.
std::vector<int> smoothParameters(const quenth::Program &program, const std::vector<int> &candidates)
{
    const quenth::Program::Shape shape = program.shape();
    std::vector<std::vector<bool>> uses(shape.terms.size());
    std::vector<bool> insidePiecewise(std::size_t(program.variables().size()), false);
    for (std::size_t i = 0; i < shape.terms.size(); ++i) {
        const auto &t = shape.terms[i];
        uses[i].assign(std::size_t(program.variables().size()), false);
        if (t.kind == quenth::Program::Shape::Kind::Variable)
            uses[i][std::size_t(t.variable)] = true;
        for (const auto &o : t.operands) {
            for (std::size_t v = 0; v < uses[i].size(); ++v)
                uses[i][v] = uses[i][v] || uses[std::size_t(o.term)][v];
        }
        if (t.kind == quenth::Program::Shape::Kind::Call && isPiecewise(t.function)) {
            for (std::size_t v = 0; v < uses[i].size(); ++v)
                insidePiecewise[v] = insidePiecewise[v] || uses[i][v];
        }
    }
    std::vector<int> smooth;
    for (int p : candidates) {
        if (!insidePiecewise[std::size_t(p) + 1])
            smooth.push_back(p);
    }
    return smooth;
}

// The largest set of `candidates` in which the model is affine: no derivative by one of them
// depends on any of them. Greedy: the parameter whose derivative depends on most of the set goes
// first (a*b*x keeps one of a and b).
std::vector<int> linearParameters(const CompiledModel &model, std::vector<int> candidates)
{
    while (!candidates.empty()) {
        int worst = -1;
        int worstCount = 0;
        for (int p : candidates) {
            int count = 0;
            for (int q : candidates)
                count += model.derivatives[std::size_t(p)].dependsOn(q + 1) ? 1 : 0;
            if (count > worstCount) {
                worst = p;
                worstCount = count;
            }
        }
        if (worst < 0)
            break;
        std::erase(candidates, worst);
    }
    return candidates;
}

// Checks at a few points that f is what the linear decomposition says: f(theta, alpha) =
// f(theta, 0) + sum alpha_j df/dalpha_j, so that no symbolic oddity makes variable projection
// fit another model.
bool confirmLinear(const CompiledModel &model, const std::vector<int> &linear, std::span<const double> x)
{
    if (linear.empty())
        return true;
    std::mt19937_64 random(7);
    std::uniform_real_distribution<double> value(0.5, 2.0);
    std::vector<double> values(static_cast<std::size_t>(model.parameter_count) + 1);
    for (double &v : values)
        v = value(random);
    const std::size_t count = std::min<std::size_t>(x.size(), 16);
    for (std::size_t i = 0; i < count; ++i) {
        values[0] = x[i * (x.size() - 1) / std::max<std::size_t>(count - 1, 1)];
        const double f = model.program.evaluateUnchecked(values);
        std::vector<double> zero = values;
        for (int p : linear)
            zero[std::size_t(p) + 1] = 0.0;
        double assembled = model.program.evaluateUnchecked(zero);
        double size = std::abs(assembled);
        for (int p : linear) {
            const double term =
                values[std::size_t(p) + 1] * model.derivatives[std::size_t(p)].evaluateUnchecked(values);
            assembled += term;
            size += std::abs(term);
        }
        if (!std::isfinite(f) || !std::isfinite(assembled))
            continue;
        if (std::abs(f - assembled) > 1e-9 * std::max(size, 1e-300))
            return false;
    }
    return true;
}

// ---- Names ----------------------------------------------------------------------------------

std::optional<Error> checkNames(const QString &expression, const QStringList &names)
{
    for (const QString &name : names) {
        if (name == QLatin1String("y") || name == QLatin1String("Y"))
            return Error{ErrorKind::BadExpression,
                         QCoreApplication::translate(
                             "fitting",
                             "The expression uses %1, the values being fitted: a model can depend only on x and its "
                             "parameters. Write the model as the right-hand side of y = f(x), e.g. a*x+b.")
                             .arg(name)};
    }
    if (!names.contains(variableName) && names.contains(QStringLiteral("X")))
        return Error{
            ErrorKind::BadExpression,
            QCoreApplication::translate(
                "fitting", "The expression uses X but not x: the variable of a model is written x, in lower case.")};
    // A model without x is a constant whatever its names; fitting it would report a flat line as
    // the fit of what is most likely a typo for x.
    if (!names.contains(variableName) && !names.isEmpty())
        return Error{ErrorKind::BadExpression,
                     QCoreApplication::translate("fitting",
                                                 "The expression does not use x, so it cannot follow the data: %1 "
                                                 "would all be fitted as constants. The variable of a model is "
                                                 "written x, e.g. a*x+b.")
                         .arg(names.join(QStringLiteral(", ")))};
    Q_UNUSED(expression);
    return std::nullopt;
}

Error noStartConverged(const QString &expression)
{
    return Error{ErrorKind::NoConvergence,
                 QCoreApplication::translate("fitting",
                                             "The fit of %1 did not converge from any start; the function may be "
                                             "undefined at the data or need other parameters.")
                     .arg(expression)};
}

// ---- The search -----------------------------------------------------------------------------

struct Candidate {
    Eigen::VectorXd theta;
    double sse;
};

// Whether two points of the search are one: every parameter within 5 % of its scale.
bool sameCandidate(const Eigen::VectorXd &a, const Eigen::VectorXd &b, const Eigen::VectorXd &scale)
{
    for (Eigen::Index k = 0; k < a.size(); ++k) {
        if (std::abs(a[k] - b[k]) > 0.05 * std::max({std::abs(a[k]), std::abs(b[k]), scale[k]}))
            return false;
    }
    return true;
}

// The evaluations of the screening, kept best first without near-duplicates.
class Screening {
    static bool bySquares(const Candidate &a, const Candidate &b) { return a.sse < b.sse; }

public:
    explicit Screening(Eigen::VectorXd scale) : m_scale(std::move(scale)) {}

    void add(const Eigen::VectorXd &theta, double sse)
    {
        for (Candidate &c : m_kept) {
            if (sameCandidate(c.theta, theta, m_scale)) {
                if (sse < c.sse) {
                    c = Candidate{theta, sse};
                    std::sort(m_kept.begin(), m_kept.end(), bySquares);
                }
                return;
            }
        }
        if (m_kept.size() >= 400 && !(sse < m_kept.back().sse))
            return;
        const Candidate added{theta, sse};
        m_kept.insert(std::upper_bound(m_kept.begin(), m_kept.end(), added, bySquares), added);
        if (m_kept.size() > 400)
            m_kept.pop_back();
    }

    const std::vector<Candidate> &kept() const { return m_kept; }
    const Eigen::VectorXd &scale() const { return m_scale; }
    // The point the screening started from.
    const Eigen::VectorXd &initial() const { return m_initial; }
    void setInitial(Eigen::VectorXd theta) { m_initial = std::move(theta); }
    bool empty() const { return m_kept.empty(); }
    const Candidate &best() const { return m_kept.front(); }

private:
    Eigen::VectorXd m_scale;
    Eigen::VectorXd m_initial;
    std::vector<Candidate> m_kept;
};

// The candidates of a parameter within its bounds: its start first, then the bounds themselves and
// values between them, then the automatic candidates that lie inside.
std::vector<double> boundedCandidates(const ParameterSetting &setting, const std::vector<double> &automatic,
                                      double scale)
{
    std::vector<double> values;
    const auto add = [&](double v) {
        if (std::isfinite(v) && v >= setting.lower && v <= setting.upper
            && std::find(values.begin(), values.end(), v) == values.end())
            values.push_back(v);
    };
    if (setting.start)
        add(*setting.start);
    const bool lower = std::isfinite(setting.lower);
    const bool upper = std::isfinite(setting.upper);
    if (lower && upper) {
        for (double t : {0.5, 0.1, 0.9, 0.25, 0.75, 0.01, 0.99})
            add(setting.lower + t * (setting.upper - setting.lower));
    } else if (lower || upper) {
        const double bound = lower ? setting.lower : setting.upper;
        const double direction = lower ? 1.0 : -1.0;
        const double size = std::max(scale, std::abs(bound));
        for (double m : {1.0, 0.1, 10.0, 0.01, 100.0})
            add(bound + direction * m * size);
    }
    for (double v : automatic)
        add(v);
    if (values.empty())
        add(lower ? setting.lower : upper ? setting.upper : 0.0);
    return values;
}

// Up to `count` points of the screening, best first, each in another region than those before
// it: some parameter differs by more than a factor 1.5 or in sign, or (for values near zero) by
// more than a tenth of its scale.
std::vector<Eigen::VectorXd> pickDiverse(const std::vector<Candidate> &kept, const Eigen::VectorXd &scale,
                                         std::size_t count)
{
    const auto apart = [&](const Eigen::VectorXd &a, const Eigen::VectorXd &b) {
        for (Eigen::Index k = 0; k < a.size(); ++k) {
            const double small = 0.1 * scale[k];
            if (std::abs(a[k] - b[k]) <= small)
                continue;
            if (std::abs(a[k]) <= small || std::abs(b[k]) <= small || (a[k] < 0.0) != (b[k] < 0.0))
                return true;
            if (std::abs(std::log(std::abs(a[k]) / std::abs(b[k]))) > std::log(1.5))
                return true;
        }
        return false;
    };
    std::vector<Eigen::VectorXd> picked;
    const auto pick = [&](const Eigen::VectorXd &theta) {
        if (picked.size() < count
            && std::all_of(picked.begin(), picked.end(), [&](const Eigen::VectorXd &p) { return apart(p, theta); }))
            picked.push_back(theta);
    };
    // Half of them the best regions, the other half spread: for each parameter, the best point
    // at each of the values it took in the screening, in turn.
    for (const Candidate &c : kept) {
        if (picked.size() >= (count + 1) / 2)
            break;
        pick(c.theta);
    }
    if (kept.empty())
        return picked;
    const Eigen::Index q = kept.front().theta.size();
    std::vector<std::vector<Eigen::VectorXd>> spread(static_cast<std::size_t>(q));
    for (Eigen::Index k = 0; k < q; ++k) {
        std::vector<double> seen;
        for (const Candidate &c : kept) {
            const double v = c.theta[k];
            if (std::find(seen.begin(), seen.end(), v) != seen.end())
                continue;
            seen.push_back(v);
            spread[std::size_t(k)].push_back(c.theta); // kept is sorted: the first at v is the best
        }
    }
    for (std::size_t round = 0; picked.size() < count; ++round) {
        bool any = false;
        for (Eigen::Index k = 0; k < q; ++k) {
            if (round < spread[std::size_t(k)].size()) {
                pick(spread[std::size_t(k)][round]);
                any = true;
            }
        }
        if (!any)
            break;
    }
    return picked;
}

struct Run {
    Eigen::VectorXd start;
    Minimum minimum;
    int iterations = 0;
    bool polished = false; // minimum.last is the linearisation of the whole problem at the result
};

class CustomFit {
public:
    CustomFit(const FitRequest &request, const Points &points) : m_request(request), m_points(points) {}

    Expected<Solution> run();

private:
    std::optional<Error> prepare();
    Problem &sampleProblem()
    {
        if (m_separable)
            return *m_sample_separable;
        return *m_sample_full;
    }
    Problem &fullProblem()
    {
        if (m_separable)
            return *m_all_separable;
        return *m_all_full;
    }
    std::optional<double> screen(const Eigen::VectorXd &theta);
    Screening search(const std::function<bool(const Screening &)> &quickLook);
    bool residualsLookRandom(const std::vector<double> &values);
    std::vector<double> allValues(const Eigen::VectorXd &theta, Problem &problem);
    bool keepGoing(double fraction) const { return detail::keepGoing(m_request, fraction); }
    MinimizerSettings settings(int iterations, double fractionFrom, double fractionTo) const;
    // For the iterations on the sample or with the linear parameters projected out, which a
    // stage on the whole problem follows: converged to 1e-7 only, the last digits are that stage's.
    MinimizerSettings roughSettings(int iterations, double fractionFrom, double fractionTo) const
    {
        MinimizerSettings s = settings(iterations, fractionFrom, fractionTo);
        if (m_sample.x.data() != m_all.x.data() || m_separable) {
            s.step_tolerance = 1e-7;
            s.reduction_tolerance = 1e-10;
        }
        return s;
    }
    Expected<Solution> solution(const std::vector<double> &values, const Run &run);

    // The bounds of the given parameters (indices of the model's parameters).
    Bounds boundsOf(const std::vector<int> &parameters) const
    {
        Bounds bounds = Bounds::none(Eigen::Index(parameters.size()));
        for (std::size_t k = 0; k < parameters.size(); ++k) {
            bounds.lower[Eigen::Index(k)] = m_settings[std::size_t(parameters[k])].lower;
            bounds.upper[Eigen::Index(k)] = m_settings[std::size_t(parameters[k])].upper;
        }
        return bounds;
    }

    const FitRequest &m_request;
    const Points &m_points;
    QString m_expression; // without the settings after it
    std::vector<ParameterSetting> m_settings; // per parameter
    std::vector<double> m_sample_weights;
    QStringList m_names;
    std::optional<CompiledModel> m_model;
    std::vector<int> m_free;
    std::vector<int> m_linear;
    std::vector<int> m_nonlinear;
    std::vector<double> m_values; // x, then every parameter
    bool m_separable = false;
    bool m_cancelled = false;
    bool m_quick = false; // the first round of the screening led to the answer
    std::vector<std::size_t> m_sample_order; // the sample's points by x
    std::vector<double> m_sample_x;
    std::vector<double> m_sample_y;
    WeightedPoints m_sample;
    WeightedPoints m_all;
    std::unique_ptr<SeparableProblem> m_sample_separable;
    std::unique_ptr<SeparableProblem> m_all_separable;
    std::unique_ptr<FullProblem> m_sample_full;
    std::unique_ptr<FullProblem> m_all_full;
    std::vector<ParameterAnalysis> m_analysis;
    DataScales m_scales;
    double m_sum_squares_y = 0.0;
};

std::optional<Error> CustomFit::prepare()
{
    const Expected<ModelText> text = parseModelText(m_request.expression);
    if (!text)
        return text.error();
    m_expression = text->expression;
    const QString &expression = m_expression;
    const auto parsed = quenth::parse_expression(expression, true);
    if (!parsed)
        return Error{
            ErrorKind::BadExpression,
            QCoreApplication::translate("fitting", "The expression is not valid: %1").arg(parsed.error().message)};
    if (std::optional<Error> error = checkNames(expression, parsed->args))
        return error;
    m_names = parsed->args;
    m_names.removeAll(variableName);
    if (m_names.isEmpty())
        return Error{ErrorKind::BadExpression,
                     QCoreApplication::translate("fitting", "The expression has no parameter to fit.")};
    constexpr int mostParameters = 64;
    if (m_names.size() > mostParameters)
        return Error{ErrorKind::BadExpression,
                     QCoreApplication::translate("fitting", "The expression has %1 parameters; a fit takes at most %2.")
                         .arg(m_names.size())
                         .arg(mostParameters)};
    Expected<std::vector<ParameterSetting>> settings = resolveSettings(m_names, text->parameters, m_request.parameters);
    if (!settings)
        return settings.error();
    m_settings = std::move(settings).value();
    const auto compiled = quenth::Program::compile(expression, QStringList{variableName} + m_names);
    if (!compiled)
        return Error{
            ErrorKind::BadExpression,
            QCoreApplication::translate("fitting", "The expression is not valid: %1").arg(compiled.error().message)};
    m_model.emplace(compiled.value());

    // Fixed parameters (also those whose bounds leave one value) are held at their values; the
    // others start where their settings say, or at 0 until the search gives them a start.
    m_values.assign(std::size_t(m_model->parameter_count) + 1, 0.0);
    for (int k = 0; k < m_model->parameter_count; ++k) {
        ParameterSetting &setting = m_settings[std::size_t(k)];
        if (!setting.fixed && setting.lower == setting.upper) {
            setting.fixed = true;
            setting.start = setting.lower;
        }
        if (setting.start)
            m_values[std::size_t(k) + 1] = *setting.start;
        if (!setting.fixed)
            m_free.push_back(k);
    }
    if (m_free.empty())
        return Error{ErrorKind::InvalidInput,
                     QCoreApplication::translate("fitting", "Every parameter is fixed: there is nothing to fit.")};
    const int n = int(m_points.x.size());
    if (n < int(m_free.size()))
        return tooFewPoints(int(m_free.size()), n);

    m_all = WeightedPoints{m_points.x, m_points.y, m_points.weights};
    // Starts are screened on an evenly spread sample when there are many points.
    constexpr std::size_t sampleSize = 256;
    if (m_points.x.size() > 2 * sampleSize) {
        for (std::size_t k = 0; k < sampleSize; ++k) {
            const std::size_t i = k * (m_points.x.size() - 1) / (sampleSize - 1);
            m_sample_x.push_back(m_points.x[i]);
            m_sample_y.push_back(m_points.y[i]);
            if (!m_points.weights.empty())
                m_sample_weights.push_back(m_points.weights[i]);
        }
        m_sample = WeightedPoints{m_sample_x, m_sample_y, m_sample_weights};
    } else {
        m_sample = m_all;
    }
    for (std::size_t i = 0; i < m_points.y.size(); ++i) {
        const double v = m_points.y[i] * (m_points.weights.empty() ? 1.0 : m_points.weights[i]);
        m_sum_squares_y += v * v;
    }

    std::vector<int> unbounded;
    for (int k : m_free) {
        if (!std::isfinite(m_settings[std::size_t(k)].lower) && !std::isfinite(m_settings[std::size_t(k)].upper))
            unbounded.push_back(k);
    }
    m_linear = linearParameters(*m_model, smoothParameters(m_model->program, unbounded));
    if (!confirmLinear(*m_model, m_linear, m_sample.x))
        m_linear.clear();
    for (int k : m_free) {
        if (std::find(m_linear.begin(), m_linear.end(), k) == m_linear.end())
            m_nonlinear.push_back(k);
    }
    m_separable = !m_linear.empty();
    if (m_separable) {
        m_sample_separable = std::make_unique<SeparableProblem>(*m_model, m_nonlinear, m_linear, m_values, m_sample);
        m_all_separable = std::make_unique<SeparableProblem>(*m_model, m_nonlinear, m_linear, m_values, m_all);
    }
    m_sample_full = std::make_unique<FullProblem>(*m_model, m_free, m_values, m_sample);
    m_sample_order.resize(m_sample.x.size());
    for (std::size_t i = 0; i < m_sample_order.size(); ++i)
        m_sample_order[i] = i;
    std::sort(m_sample_order.begin(), m_sample_order.end(),
              [this](std::size_t a, std::size_t b) { return m_sample.x[a] < m_sample.x[b]; });
    m_all_full = std::make_unique<FullProblem>(*m_model, m_free, m_values, m_all);
    m_analysis = analyseParameters(m_model->program, m_model->parameter_count);
    m_scales = dataScales(m_sample.x, m_sample.y);

    return std::nullopt;
}

std::optional<double> CustomFit::screen(const Eigen::VectorXd &theta)
{
    const std::optional<double> sse = sampleProblem().squares(theta);
    if (sse && std::isfinite(*sse))
        return sse;
    return std::nullopt;
}

MinimizerSettings CustomFit::settings(int iterations, double fractionFrom, double fractionTo) const
{
    MinimizerSettings s;
    s.max_iterations = iterations;
    s.zero_squares = 1e-30 * m_sum_squares_y;
    // Residuals a millionth of y or less: data nearly without noise, which determine more digits.
    s.tight_squares = 1e-12 * m_sum_squares_y;
    if (m_request.progress) {
        auto count = std::make_shared<int>(0);
        const FitRequest *request = &m_request;
        s.keep_going = [request, count, fractionFrom, fractionTo, iterations] {
            const double done = std::min(1.0, double(++*count) / double(iterations));
            return detail::keepGoing(*request, fractionFrom + (fractionTo - fractionFrom) * done);
        };
    }
    return s;
}

// The screening: every nonlinear parameter in turn over its candidate values, the others at the
// best point so far (phases together with the frequencies they go with), then random mixtures of
// the candidates. Everything on the sample, each evaluation one pass.
Screening CustomFit::search(const std::function<bool(const Screening &)> &quickLook)
{
    const auto q = Eigen::Index(m_nonlinear.size());
    std::vector<std::vector<double>> candidates(static_cast<std::size_t>(q));
    Eigen::VectorXd scale(q);
    Eigen::VectorXd theta(q); // the user's starts where given
    Eigen::VectorXd automatic(q); // the typical values of the data
    std::vector<int> roleCount(parameterRoles, 0);
    for (Eigen::Index k = 0; k < q; ++k)
        ++roleCount[std::size_t(m_analysis[std::size_t(m_nonlinear[std::size_t(k)])].role)];
    std::vector<int> roleOrdinal(parameterRoles, 0);
    for (Eigen::Index k = 0; k < q; ++k) {
        const ParameterAnalysis &a = m_analysis[std::size_t(m_nonlinear[std::size_t(k)])];
        const ParameterSetting &setting = m_settings[std::size_t(m_nonlinear[std::size_t(k)])];
        const int role = int(a.role);
        const double typical =
            typicalValue(a, m_scales, roleOrdinal[std::size_t(role)]++, roleCount[std::size_t(role)]);
        scale[k] = std::abs(typicalValue(a, m_scales, 0, 1));
        if (!(scale[k] > 0.0))
            scale[k] = 1.0;
        candidates[std::size_t(k)] = boundedCandidates(setting, candidateValues(a, m_scales), scale[k]);
        automatic[k] =
            typical >= setting.lower && typical <= setting.upper ? typical : candidates[std::size_t(k)].front();
        theta[k] = setting.start ? *setting.start : automatic[k];
    }
    Screening screening(scale);
    screening.setInitial(theta);
    std::vector<std::vector<double>> ranked(static_cast<std::size_t>(q)); // per parameter, values by their sse
    const auto evaluate = [&](const Eigen::VectorXd &t) {
        const std::optional<double> sse = screen(t);
        if (sse)
            screening.add(t, *sse);
        return sse;
    };
    // The scans go from the better of the two: a start far from the answer does not hold the
    // search there (it still gets its own iteration below).
    evaluate(theta);
    evaluate(automatic);
    // One parameter at a time over its whole list; then pairs of parameters over the heads of
    // their lists together (for parameters that only fit in pairs: the two rates of a difference of
    // exponentials); then one at a time again.
    const int total = q == 1 ? 1 : int(2 * q + q * (q - 1) / 2);
    int done = 0;
    const auto scanOne = [&](Eigen::Index k, std::size_t limit) {
        const Eigen::VectorXd base = screening.empty() ? theta : screening.best().theta;
        const ParameterAnalysis &a = m_analysis[std::size_t(m_nonlinear[std::size_t(k)])];
        // Phases that go with this parameter, as indices among the nonlinear ones.
        std::vector<Eigen::Index> companions;
        if (a.role == ParameterRole::Periodic) {
            for (int c : a.companions) {
                const auto found = std::find(m_nonlinear.begin(), m_nonlinear.end(), c);
                if (found != m_nonlinear.end() && companions.size() < 2)
                    companions.push_back(Eigen::Index(found - m_nonlinear.begin()));
            }
        }
        std::vector<std::pair<double, double>> byValue;
        const std::vector<double> &values = candidates[std::size_t(k)];
        const std::size_t count = a.role == ParameterRole::Periodic ? values.size() : std::min(values.size(), limit);
        for (std::size_t i = 0; i < count; ++i) {
            const double v = values[i];
            Eigen::VectorXd t = base;
            t[k] = v;
            std::optional<double> best = evaluate(t);
            const std::size_t combinations = std::size_t(1) << (2 * companions.size());
            for (std::size_t c = 1; c < combinations; ++c) {
                Eigen::VectorXd u = t;
                for (std::size_t j = 0; j < companions.size(); ++j)
                    u[companions[j]] = double((c >> (2 * j)) & 3u) * std::numbers::pi / 2.0;
                const std::optional<double> sse = evaluate(u);
                if (sse && (!best || *sse < *best))
                    best = sse;
            }
            if (best)
                byValue.emplace_back(*best, v);
        }
        std::sort(byValue.begin(), byValue.end());
        ranked[std::size_t(k)].clear();
        for (const auto &[sse, v] : byValue)
            ranked[std::size_t(k)].push_back(v);
    };
    const auto progressed = [&] {
        if (keepGoing(0.3 * done++ / std::max(total, 1)))
            return true;
        m_cancelled = true;
        return false;
    };
    // The first round over the heads of the lists (within a factor of 100 of each scale, a
    // location's positions; a frequency's whole grid), the second over the whole lists.
    constexpr std::size_t head = 18;
    for (Eigen::Index k = 0; k < q; ++k) {
        if (!progressed())
            return screening;
        scanOne(k, head);
    }
    // Where one round already leads to the answer, the rest of the screening is not needed.
    if (quickLook(screening)) {
        m_quick = true;
        return screening;
    }
    if (q == 1)
        scanOne(0, std::numeric_limits<std::size_t>::max());
    if (q > 1) {
        const std::size_t pairLimit = q <= 4 ? 10 : q <= 8 ? 7 : 5; // many parameters, many pairs: shorter heads
        for (Eigen::Index i = 0; i < q; ++i) {
            for (Eigen::Index j = i + 1; j < q; ++j) {
                if (!progressed())
                    return screening;
                const Eigen::VectorXd base = screening.best().theta;
                const std::vector<double> &first = candidates[std::size_t(i)];
                const std::vector<double> &second = candidates[std::size_t(j)];
                for (std::size_t a = 0; a < std::min(first.size(), pairLimit); ++a) {
                    for (std::size_t b = 0; b < std::min(second.size(), pairLimit); ++b) {
                        Eigen::VectorXd t = base;
                        t[i] = first[a];
                        t[j] = second[b];
                        evaluate(t);
                    }
                }
            }
        }
        for (Eigen::Index k = 0; k < q; ++k) {
            if (!progressed())
                return screening;
            scanOne(k, std::numeric_limits<std::size_t>::max());
        }
    }
    // Mixtures of the better values of each parameter, for what one parameter at a time misses.
    if (q > 1) {
        std::mt19937_64 random(20240611);
        const int mixtures = std::min<int>(8 * int(q), 48);
        for (int m = 0; m < mixtures; ++m) {
            Eigen::VectorXd t = screening.best().theta;
            for (Eigen::Index k = 0; k < q; ++k) {
                const std::vector<double> &values = ranked[std::size_t(k)];
                if (values.empty())
                    continue;
                std::uniform_int_distribution<std::size_t> pick(0, std::min<std::size_t>(values.size(), 6) - 1);
                t[k] = values[pick(random)];
            }
            evaluate(t);
        }
    }
    return screening;
}

// Whether the residuals at `values` look like the noise of the data: their lag-1 correlation
// along x within three standard errors of zero (1/sqrt(n) each), and their variance at most twice
// the noise variance that the second differences of y along x show, which a smooth function
// hardly adds to. A wrong minimum misses a peak, a step or a decay: its residuals run along x in
// long swings, or are larger than the noise.
bool CustomFit::residualsLookRandom(const std::vector<double> &values)
{
    const Eigen::VectorXd r = m_sample_full->residualsAt(values);
    const auto n = Eigen::Index(m_sample_order.size());
    if (n < 12 || !r.allFinite())
        return false;
    double lagged = 0.0;
    double squares = 0.0;
    double differences = 0.0;
    const auto weighted = [&](std::size_t i) {
        return m_sample.y[i] * (m_sample.weights.empty() ? 1.0 : m_sample.weights[i]);
    };
    for (Eigen::Index i = 0; i < n; ++i) {
        const std::size_t at = m_sample_order[std::size_t(i)];
        const double v = r[Eigen::Index(at)];
        squares += v * v;
        if (i > 0)
            lagged += v * r[Eigen::Index(m_sample_order[std::size_t(i - 1)])];
        if (i > 0 && i + 1 < n) {
            const double d = weighted(m_sample_order[std::size_t(i + 1)]) - 2.0 * weighted(at)
                + weighted(m_sample_order[std::size_t(i - 1)]);
            differences += d * d;
        }
    }
    if (!(squares > 0.0))
        return true; // an exact fit
    // Var(y[i+1] - 2 y[i] + y[i-1]) = 6 sigma^2 for independent noise.
    const double noise = differences / (6.0 * double(n - 2));
    const double variance = squares / double(std::max<Eigen::Index>(n - Eigen::Index(m_free.size()), 1));
    return lagged / squares <= 3.0 / std::sqrt(double(n)) && variance <= 2.0 * noise;
}

std::vector<double> CustomFit::allValues(const Eigen::VectorXd &theta, Problem &problem)
{
    if (!m_separable) {
        std::vector<double> values = m_values;
        for (std::size_t k = 0; k < m_free.size(); ++k)
            values[std::size_t(m_free[k]) + 1] = theta[Eigen::Index(k)];
        return values;
    }
    auto &separable = static_cast<SeparableProblem &>(problem);
    const std::optional<Eigen::VectorXd> alpha = separable.linearAt(theta);
    return separable.valuesAt(theta, alpha ? *alpha : Eigen::VectorXd::Zero(Eigen::Index(m_linear.size())));
}

Expected<Solution> CustomFit::run()
{
    if (std::optional<Error> error = prepare())
        return *error;
    const auto q = Eigen::Index(m_nonlinear.size());
    const bool sampled = m_sample.x.data() != m_all.x.data();

    std::vector<double> best;
    Run bestRun;
    if (q == 0) {
        // Linear in every parameter: one linear least-squares solve.
        const std::optional<Eigen::VectorXd> alpha = m_all_separable->linearAt(Eigen::VectorXd());
        if (!alpha)
            return Error{ErrorKind::NoConvergence,
                         QCoreApplication::translate("fitting", "The function %1 is not defined at every point.")
                             .arg(m_expression)};
        best = m_all_separable->valuesAt(Eigen::VectorXd(), *alpha);
        bestRun.minimum.convergence = Convergence::Exact;
        bestRun.minimum.ok = true;
        return solution(best, bestRun);
    }

    // The quick look: one iteration from the best of the first round; taken when its residuals
    // look like noise.
    std::optional<Run> quick;
    const auto quickLook = [&](const Screening &screened) {
        if (screened.empty() || m_sample.size() < 12)
            return false;
        if (m_separable)
            m_sample_separable->setRough(false);
        Run r;
        r.start = screened.best().theta;
        r.minimum = minimize(sampleProblem(), r.start, boundsOf(m_nonlinear), roughSettings(50, 0.3, 0.6));
        r.iterations = r.minimum.iterations;
        if (m_separable)
            m_sample_separable->setRough(true);
        if (r.minimum.cancelled) {
            m_cancelled = true;
            return true;
        }
        if (!r.minimum.ok || !residualsLookRandom(allValues(r.minimum.parameters, sampleProblem())))
            return false;
        quick = std::move(r);
        return true;
    };
    if (m_separable)
        m_sample_separable->setRough(true);
    const Screening screening = search(quickLook);
    if (m_separable)
        m_sample_separable->setRough(false);
    if (m_cancelled)
        return cancelled();
    if (screening.empty())
        return noStartConverged(m_expression);

    // Starts from different regions of the screening, best first; a few iterations from each on
    // the sample carry it to the bottom of its valley, and the best valleys are then followed to
    // the end: ranking starts by their own sums of squares would favour a wide valley near the
    // grid over a narrow deep one between its points.
    std::vector<Run> runs;
    if (quick)
        runs.push_back(*quick);
    std::vector<Eigen::VectorXd> starts;
    if (!quick)
        starts = pickDiverse(screening.kept(), screening.scale(), q == 1 ? 3 : q == 2 ? 24 : 36);
    // The start the user gave (the others at their typical values) is always among them.
    if (!quick && std::any_of(m_nonlinear.begin(), m_nonlinear.end(), [&](int k) {
            return bool(m_settings[std::size_t(k)].start);
        })) {
        const Eigen::VectorXd &given = screening.initial();
        if (std::find(starts.begin(), starts.end(), given) == starts.end())
            starts.insert(starts.begin(), given);
    }
    for (std::size_t s = 0; s < starts.size(); ++s) {
        Run r;
        r.start = starts[s];
        r.minimum = minimize(sampleProblem(), r.start, boundsOf(m_nonlinear),
                             roughSettings(8, 0.3 + 0.3 * s / starts.size(), 0.3 + 0.3 * (s + 1) / starts.size()));
        if (r.minimum.cancelled)
            return cancelled();
        r.iterations = r.minimum.iterations;
        if (r.minimum.started && std::isfinite(r.minimum.sse))
            runs.push_back(std::move(r));
    }
    const auto bySquares = [](const Run &a, const Run &b) { return a.minimum.sse < b.minimum.sse; };
    std::sort(runs.begin(), runs.end(), bySquares);
    runs.resize(std::min<std::size_t>(runs.size(), 3));
    for (std::size_t s = 0; s < runs.size(); ++s) {
        Run &r = runs[s];
        if (r.minimum.ok)
            continue;
        r.minimum =
            minimize(sampleProblem(), r.minimum.parameters, boundsOf(m_nonlinear),
                     roughSettings(sampled ? 60 : 200, 0.6 + 0.1 * s / runs.size(), 0.6 + 0.1 * (s + 1) / runs.size()));
        if (r.minimum.cancelled)
            return cancelled();
        r.iterations += r.minimum.iterations;
    }
    std::erase_if(runs, [](const Run &r) { return !r.minimum.started || !std::isfinite(r.minimum.sse); });
    if (runs.empty())
        return noStartConverged(m_expression);
    std::sort(runs.begin(), runs.end(), bySquares);
    if (sampled) {
        // From the optima of the sample, every parameter free, on all points: the sample's optimum
        // is close to the whole one, and each step then costs one pass.
        // The second only when the sample cannot tell it from the first: its sum of squares there
        // within 10 % and its parameters elsewhere.
        if (runs.size() > 1) {
            const Run &first = runs[0];
            const Run &second = runs[1];
            const bool close = second.minimum.sse <= 1.1 * first.minimum.sse;
            bool same = true;
            for (Eigen::Index k = 0; k < q; ++k) {
                const double a = first.minimum.parameters[k];
                const double b = second.minimum.parameters[k];
                same = same && std::abs(a - b) <= 1e-3 * std::max({std::abs(a), std::abs(b), 1e-300});
            }
            runs.resize(close && !same ? 2 : 1);
        }
        for (std::size_t s = 0; s < runs.size(); ++s) {
            Run &r = runs[s];
            const std::vector<double> values = allValues(r.minimum.parameters, sampleProblem());
            Eigen::VectorXd p(Eigen::Index(m_free.size()));
            for (std::size_t k = 0; k < m_free.size(); ++k)
                p[Eigen::Index(k)] = values[std::size_t(m_free[k]) + 1];
            MinimizerSettings full = settings(100, 0.7 + 0.15 * s, 0.85 + 0.15 * s);
            full.linearise_trials = true;
            const int before = r.iterations;
            r.minimum = minimize(*m_all_full, p, boundsOf(m_free), full);
            if (r.minimum.cancelled)
                return cancelled();
            r.iterations = before + r.minimum.iterations;
            r.polished = true;
            if (!r.minimum.started)
                r.minimum.sse = std::numeric_limits<double>::infinity();
        }
        std::sort(runs.begin(), runs.end(), bySquares);
        if (!std::isfinite(runs.front().minimum.sse))
            return noStartConverged(m_expression);
        bestRun = runs.front();
        return solution(m_all_full->valuesAt(bestRun.minimum.parameters), bestRun);
    }
    bestRun = runs.front();
    best = allValues(bestRun.minimum.parameters, fullProblem());

    // With the linear parameters solved inside, the optimum is polished once more with every
    // parameter free: it then meets the criteria of the whole problem and its Jacobian is the
    // whole one.
    if (m_separable) {
        Eigen::VectorXd p(Eigen::Index(m_free.size()));
        for (std::size_t k = 0; k < m_free.size(); ++k)
            p[Eigen::Index(k)] = best[std::size_t(m_free[k]) + 1];
        MinimizerSettings polish = settings(50, 0.9, 1.0);
        polish.linearise_trials = true;
        const Minimum polished = minimize(*m_all_full, p, boundsOf(m_free), polish);
        if (polished.cancelled)
            return cancelled();
        if (polished.started && polished.sse <= bestRun.minimum.sse * (1.0 + 1e-12) + m_sum_squares_y * 1e-300) {
            const bool limited = !bestRun.minimum.ok;
            bestRun.minimum.convergence = polished.convergence;
            bestRun.minimum.ok = polished.ok || !limited;
            bestRun.minimum.sse = polished.sse;
            bestRun.minimum.last = polished.last;
            bestRun.iterations += polished.iterations;
            bestRun.polished = true;
            best = m_all_full->valuesAt(polished.parameters);
            if (limited && !polished.ok)
                bestRun.minimum.convergence = Convergence::IterationLimit;
        }
    } else {
        bestRun.polished = true; // the iteration ran on the whole problem
    }
    return solution(best, bestRun);
}

Expected<Solution> CustomFit::solution(const std::vector<double> &values, const Run &run)
{
    Solution solution;
    solution.names = m_names;
    solution.values.assign(values.begin() + 1, values.end());
    solution.fixed.assign(std::size_t(m_names.size()), true);
    for (int k : m_free) {
        solution.fixed[std::size_t(k)] = false;
        const ParameterSetting &setting = m_settings[std::size_t(k)];
        const double v = values[std::size_t(k) + 1];
        if ((std::isfinite(setting.lower) && v <= setting.lower)
            || (std::isfinite(setting.upper) && v >= setting.upper))
            solution.at_bound << m_names[k];
    }
    Eigen::VectorXd p(Eigen::Index(m_free.size()));
    for (std::size_t k = 0; k < m_free.size(); ++k)
        p[Eigen::Index(k)] = values[std::size_t(m_free[k]) + 1];
    // The Jacobian at the optimum for the covariance and the diagnosis: factored by QR up to some
    // 10^5 points (a pass that costs little there), else as the iteration last had it.
    Linearisation lin = run.polished && run.minimum.started ? run.minimum.last : Linearisation{};
    constexpr std::size_t exactUpTo = 100000;
    if (m_points.x.size() <= exactUpTo) {
        Linearisation exact;
        if (m_all_full->exactTriangle(p, exact.triangle, exact.sse))
            lin = std::move(exact);
    }
    if (lin.triangle.size() == 0 && !m_all_full->linearise(p, lin))
        return Error{ErrorKind::NoConvergence,
                     QCoreApplication::translate(
                         "fitting", "The fit of %1 ended where the function is not defined at every point.")
                         .arg(m_expression)};
    const auto count = Eigen::Index(m_free.size());
    solution.jacobian_triangle = lin.triangle;
    solution.residual_squares = lin.sse;
    Eigen::ColPivHouseholderQR<Eigen::MatrixXd> qr(lin.triangle);
    if (qr.rank() == count) {
        const Eigen::MatrixXd inverse =
            lin.triangle.triangularView<Eigen::Upper>().solve(Eigen::MatrixXd::Identity(count, count));
        solution.unscaled_covariance = inverse * inverse.transpose();
    }
    solution.convergence = run.minimum.convergence;
    solution.iterations = run.iterations;
    if (run.start.size() > 0) {
        // The start of the nonlinear parameters (the linear ones are solved, not started).
        solution.start.assign(m_free.size(), std::numeric_limits<double>::quiet_NaN());
        for (std::size_t k = 0; k < m_nonlinear.size(); ++k) {
            const auto at = std::find(m_free.begin(), m_free.end(), m_nonlinear[k]) - m_free.begin();
            solution.start[std::size_t(at)] = run.start[Eigen::Index(k)];
        }
    }

    auto model = std::make_shared<CustomModel>(m_model->block({}), m_model->block(m_free, false), solution.values,
                                               m_expression, m_names);
    model->band_covariance = solution.unscaled_covariance;
    solution.model = std::move(model);
    return solution;
}

} // namespace

Expected<Solution> fitCustom(const FitRequest &request, const Points &points)
{
    return CustomFit(request, points).run();
}

} // namespace fitting::detail
