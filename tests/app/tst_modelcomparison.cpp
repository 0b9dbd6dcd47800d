// Model comparison: every candidate fitted to the same points and ranked by AICc (AIC when some
// model leaves too few points for the correction), with models fitted to fewer points and failed
// fits set apart instead of ranked among the rest.
#include "longjob.h"
#include "modelcomparison.h"

#include <fitting/fitting.h>

#include <QTest>

#include <cmath>
#include <random>

using tamsel::app::CandidateModel;
using tamsel::app::Comparison;
using tamsel::app::Criterion;

class TestModelComparison : public QObject {
    Q_OBJECT
private slots:
    void ranksByAiccAndSetsApartWhatCannotBeRanked();
    void fallsBackToAicForFewPoints();
    void cancelledComparisonKeepsWhatWasFitted();
    void standardCandidatesCoverTheLibrary();
};

namespace {

CandidateModel candidate(fitting::ModelKind kind, int degree = 2, const QString &expression = {})
{
    CandidateModel c;
    c.request.kind = kind;
    c.request.degree = degree;
    c.request.expression = expression;
    c.label = expression.isEmpty() ? QStringLiteral("kind %1 degree %2").arg(int(kind)).arg(degree) : expression;
    return c;
}

dataio::DataSet quadraticData(int count, double from)
{
    std::mt19937 random(7);
    std::normal_distribution<double> noise(0.0, 0.05);
    dataio::DataSet data;
    for (int i = 0; i < count; ++i) {
        const double x = from + 4.0 * i / (count - 1);
        data.x.push_back(x);
        data.y.push_back(1.0 - 0.5 * x + 0.25 * x * x + noise(random));
        data.rows.push_back(i);
    }
    return data;
}

// Cancels once the comparison has reported some progress.
class CancelAfterFirst : public tamsel::app::JobControl {
public:
    bool isCanceled() const override { return m_seen > 0; }
    void setProgress(qint64 done, qint64) override { m_seen = std::max(m_seen, done); }

private:
    qint64 m_seen = 0;
};

} // namespace

void TestModelComparison::ranksByAiccAndSetsApartWhatCannotBeRanked()
{
    // x from -1: the logarithm and the power law leave out the points with x <= 0.
    const dataio::DataSet data = quadraticData(40, -1.0);
    const std::vector<CandidateModel> candidates{
        candidate(fitting::ModelKind::Polynomial, 1), candidate(fitting::ModelKind::Logarithmic),
        candidate(fitting::ModelKind::Custom, 2, QStringLiteral("a*(x")), candidate(fitting::ModelKind::Polynomial, 3),
        candidate(fitting::ModelKind::Polynomial, 2)};
    const Comparison comparison = tamsel::app::compareModels(candidates, data, nullptr);

    QCOMPARE(comparison.criterion, Criterion::Aicc);
    QCOMPARE(comparison.points, 40);
    QCOMPARE(comparison.ranked.size(), candidates.size());
    // The three polynomials first, by AICc; the true degree wins.
    QCOMPARE(comparison.ranked[0].model.request.degree, 2);
    double weights = 0;
    for (int i = 0; i < 3; ++i) {
        const tamsel::app::ComparedModel &m = comparison.ranked[std::size_t(i)];
        QCOMPARE(m.model.request.kind, fitting::ModelKind::Polynomial);
        QVERIFY(m.comparable);
        QCOMPARE(m.criterion, m.result->aicc);
        if (i > 0)
            QVERIFY(*m.criterion >= *comparison.ranked[std::size_t(i - 1)].criterion);
        QCOMPARE(*m.delta, *m.criterion - *comparison.ranked[0].criterion);
        weights += *m.weight;
    }
    QVERIFY(std::abs(weights - 1.0) <= 1e-12);
    QVERIFY(*comparison.ranked[2].delta > 10); // the line is far behind
    // The logarithm on fewer points, then the failure with its reason.
    QCOMPARE(comparison.ranked[3].model.request.kind, fitting::ModelKind::Logarithmic);
    QVERIFY(!comparison.ranked[3].comparable);
    QVERIFY(!comparison.ranked[3].criterion);
    QVERIFY(!comparison.ranked[4].result);
    QVERIFY(!comparison.ranked[4].failure.isEmpty());
}

void TestModelComparison::fallsBackToAicForFewPoints()
{
    // Six points leave the cubic (five parameters with the variance) no room for AICc.
    const dataio::DataSet data = quadraticData(6, 0.5);
    const Comparison comparison = tamsel::app::compareModels(
        {candidate(fitting::ModelKind::Polynomial, 1), candidate(fitting::ModelKind::Polynomial, 3)}, data, nullptr);
    QCOMPARE(comparison.criterion, Criterion::Aic);
    for (const tamsel::app::ComparedModel &m : comparison.ranked)
        QCOMPARE(m.criterion, m.result->aic);
}

void TestModelComparison::cancelledComparisonKeepsWhatWasFitted()
{
    CancelAfterFirst control;
    const Comparison comparison = tamsel::app::compareModels({candidate(fitting::ModelKind::Polynomial, 1),
                                                              candidate(fitting::ModelKind::Polynomial, 2),
                                                              candidate(fitting::ModelKind::Polynomial, 3)},
                                                             quadraticData(20, 0.0), &control);
    QCOMPARE(comparison.ranked.size(), std::size_t(1));
    QVERIFY(comparison.ranked[0].result);
}

void TestModelComparison::standardCandidatesCoverTheLibrary()
{
    const std::vector<CandidateModel> candidates = tamsel::app::standardCandidates();
    QCOMPARE(candidates.size(), 7 + tamsel::app::modelLibrary().size());
    QStringList labels;
    for (const CandidateModel &c : candidates) {
        QVERIFY(!c.label.isEmpty());
        QVERIFY(!labels.contains(c.label));
        labels << c.label;
        QCOMPARE(c.library != nullptr, c.request.kind == fitting::ModelKind::Custom);
        if (c.library)
            QCOMPARE(c.request.expression, c.library->expression);
    }
}

QTEST_GUILESS_MAIN(TestModelComparison)
#include "tst_modelcomparison.moc"
