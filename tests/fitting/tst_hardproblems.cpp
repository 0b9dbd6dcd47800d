// The custom fit on a bank of hard nonlinear problems: from its automatic starts it must reach the
// least-squares optimum of each (found by a local iteration from the generating parameters) to at
// least 6 digits, and say nothing doubtful about it.

#include "hardproblems.h"

#include <fitting/fitting.h>

#include <QTest>

#include <unsupported/Eigen/NonLinearOptimization>

#include <algorithm>
#include <cmath>
#include <numeric>

namespace {

// The residuals of a bank problem for Eigen's Levenberg-Marquardt, evaluated point by point.
struct Residuals {
    // The struct only refers to the programs and points, so whoever builds it must keep them alive
    // until the minimisation and the last evaluation are over.
    const quenth::Program &f;
    const std::vector<quenth::Program> &derivatives;
    const std::vector<double> &x;
    const std::vector<double> &y;

    int values() const { return int(x.size()); }

    // Slot 0 is left free for x and parameter k goes to slot k + 1, so two parameters give a
    // vector of three. The callers fill slot 0 anew for each point.
    std::vector<double> bound(const Eigen::VectorXd &p) const
    {
        std::vector<double> v(std::size_t(p.size()) + 1);
        for (Eigen::Index k = 0; k < p.size(); ++k)
            v[std::size_t(k) + 1] = p[k];
        return v;
    }

    // Writes model minus data into r by index, so r must already have one entry per point.
    // Returning 0 lets Eigen go on; a negative value would stop the iteration.
    int operator()(const Eigen::VectorXd &p, Eigen::VectorXd &r) const
    {
        std::vector<double> v = bound(p);
        for (std::size_t i = 0; i < x.size(); ++i) {
            v[0] = x[i];
            r[Eigen::Index(i)] = f.evaluateUnchecked(v) - y[i];
        }
        return 0;
    }

    // One row per point and one column per parameter. The data do not appear, because y is
    // constant and drops out of the derivative of model minus data.
    int df(const Eigen::VectorXd &p, Eigen::MatrixXd &j) const
    {
        std::vector<double> v = bound(p);
        for (std::size_t i = 0; i < x.size(); ++i) {
            v[0] = x[i];
            for (std::size_t k = 0; k < derivatives.size(); ++k)
                j(Eigen::Index(i), Eigen::Index(k)) = derivatives[k].evaluateUnchecked(v);
        }
        return 0;
    }
};

// The sum of squares belongs to exactly these parameters, so check() can judge a fit by both.
struct Optimum {
    std::vector<double> parameters;
    double sse;
};

// The optimum of the problem's data nearest the generating parameters, converged to rounding.
Optimum referenceOptimum(const hardproblems::Problem &problem, const std::vector<double> &x,
                         const std::vector<double> &y)
{
    const quenth::Program f = hardproblems::program(problem);
    std::vector<quenth::Program> derivatives;
    // Variable 0 of the program is x, so the derivative by parameter k is the one by variable k +
    // 1, the same offset as in bound().
    for (std::size_t k = 0; k < problem.truth.size(); ++k)
        derivatives.push_back(f.derivative(qsizetype(k) + 1));
    Residuals residuals{f, derivatives, x, y};
    Eigen::VectorXd p = Eigen::Map<const Eigen::VectorXd>(problem.truth.data(), Eigen::Index(problem.truth.size()));
    Eigen::LevenbergMarquardt<Residuals> lm(residuals);
    // The tolerances are only a few times the spacing of doubles near 1 (2.2e-16), so the
    // iteration goes on until rounding stops it; maxfev bounds the effort.
    lm.parameters.xtol = 1e-15;
    lm.parameters.ftol = 1e-15;
    lm.parameters.maxfev = 20000;
    lm.minimize(p);
    // The residuals are evaluated once more at the final p, so the sum of squares matches the
    // parameters returned. The vector is sized first because the functor only writes into it.
    Eigen::VectorXd r(Eigen::Index(x.size()));
    residuals(p, r);
    return Optimum{std::vector<double>(p.begin(), p.end()), r.squaredNorm()};
}

} // namespace

// Both tests run over the same rows, one per bank problem, and differ only in the starting values
// they hand to check().
class TestHardProblems : public QObject {
    Q_OBJECT

private slots:
    void automaticStartsReachTheOptimum_data();
    void automaticStartsReachTheOptimum();
    void startsWithinAFactorOfTenReachTheOptimum_data();
    void startsWithinAFactorOfTenReachTheOptimum();

private:
    void check(const hardproblems::Problem &problem, const std::vector<fitting::ParameterSetting> &starts);
};

void TestHardProblems::automaticStartsReachTheOptimum_data()
{
    QTest::addColumn<int>("index");
    const auto &bank = hardproblems::bank();
    for (std::size_t i = 0; i < bank.size(); ++i)
        QTest::newRow(bank[i].name) << int(i);
}

// Fits the problem's data and compares the outcome with the reference in parameters, sum of
// squares, warnings and convergence. A failed QVERIFY returns from this function only, so the
// tests call it as their last step.
void TestHardProblems::check(const hardproblems::Problem &problem, const std::vector<fitting::ParameterSetting> &starts)
{
    const std::vector<double> x = hardproblems::xValues(problem);
    const std::vector<double> y = hardproblems::yValues(problem, x);
    const Optimum reference = referenceOptimum(problem, x, y);

    fitting::FitRequest request;
    request.kind = fitting::ModelKind::Custom;
    request.expression = QString::fromLatin1(problem.expression);
    request.parameters = starts;
    const auto result = fitting::fit(request, x, y);
    // This has to come before any use of result->, since a failed fit has no coefficients. The
    // error text is asked for only in that case.
    QVERIFY2(result.ok(), result ? "" : qPrintable(result.error().message));
    std::vector<double> got;
    for (const fitting::Coefficient &c : result->coefficients)
        got.push_back(c.value);
    const double miss = hardproblems::difference(problem, got, reference.parameters);
    QString values;
    // Coefficients and reference values are paired by position, so the fit must return them in the
    // order of problem.truth.
    for (std::size_t k = 0; k < got.size(); ++k)
        values += QStringLiteral(" %1 (%2)").arg(got[k], 0, 'g', 10).arg(reference.parameters[k], 0, 'g', 10);
    QVERIFY2(miss <= 1e-6, qPrintable(QStringLiteral("off by %1:%2").arg(miss).arg(values)));
    // Only a larger sum fails; a fit slightly better than the reference passes. Near a minimum the
    // sum changes only to second order in the parameters, so this bound can be much tighter than
    // the 1e-6 above.
    QVERIFY(result->sse <= reference.sse * (1.0 + 1e-9));
    const QString warning = result->warnings.empty() ? QString() : fitting::warningText(result->warnings.front());
    QVERIFY2(warning.isEmpty(), qPrintable(warning));
    // Good numbers are not enough: a fit that ran out of iterations or stalled fails even at the
    // optimum.
    QVERIFY(result->convergence != fitting::Convergence::IterationLimit
            && result->convergence != fitting::Convergence::Stalled);
}

void TestHardProblems::automaticStartsReachTheOptimum()
{
    QFETCH(int, index);
    check(hardproblems::bank()[std::size_t(index)], {});
}

void TestHardProblems::startsWithinAFactorOfTenReachTheOptimum_data()
{
    automaticStartsReachTheOptimum_data();
}

// Every parameter started a factor of 10 away from the generating value, up and down in turn.
void TestHardProblems::startsWithinAFactorOfTenReachTheOptimum()
{
    QFETCH(int, index);
    const hardproblems::Problem &problem = hardproblems::bank()[std::size_t(index)];
    const QStringList names = hardproblems::parameterNames(problem);
    std::vector<fitting::ParameterSetting> starts;
    for (qsizetype k = 0; k < names.size(); ++k) {
        fitting::ParameterSetting setting;
        setting.name = names[k];
        // The factor depends on parameter and problem together: problem 0 starts its first
        // parameter at 10 times the true value and its second at a tenth, problem 1 the other way
        // round. Scaling keeps the sign. Names and truth must be in the same order.
        setting.start = problem.truth[std::size_t(k)] * ((k + index) % 2 == 0 ? 10.0 : 0.1);
        starts.push_back(setting);
    }
    check(problem, starts);
}

QTEST_GUILESS_MAIN(TestHardProblems)
#include "tst_hardproblems.moc"
