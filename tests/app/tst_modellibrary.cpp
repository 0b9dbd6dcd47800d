// The model library: every model's expression is one the engine fits, and the starts it estimates
// from the data land near the answer, for clean, noisy and badly scaled data, so that the fit
// begins in the right valley.
#include "modellibrary.h"

#include <fitting/fitting.h>

#include <QTest>

#include <cmath>
#include <random>

using tamsel::app::LibraryModel;
using Values = std::vector<double>;
// Makes the enum known to Qt's meta-type system, through which addColumn and QFETCH store and
// check the values of a column.
Q_DECLARE_METATYPE(LibraryModel::Id)

class TestModelLibrary : public QObject {
    Q_OBJECT
private slots:
    void expressionsAreFound();
    void startsLandNearTheAnswer_data();
    void startsLandNearTheAnswer();
    void shapelessDataGivesNoStarts();
};

namespace {

// Finds the library's entry for an id by linear search. An id without an entry ends the program in
// qFatal, so callers need not handle a miss.
const LibraryModel &model(LibraryModel::Id id)
{
    for (const LibraryModel &m : tamsel::app::modelLibrary())
        if (m.id == id)
            return m;
    qFatal("no such model");
}

// Writes each formula out again instead of evaluating the library's expression, so the test data
// does not depend on the parser. The coefficients must follow the order of the model's parameters,
// because the starts are later compared index by index. Michaelis-Menten with {2.5, 0.8} gives
// 1.25 at x = 0.8, half of the first coefficient.
double modelValue(LibraryModel::Id id, const Values &c, double x)
{
    switch (id) {
    case LibraryModel::Id::Gaussian:
        return c[0] * std::exp(-(x - c[1]) * (x - c[1]) / (2 * c[2] * c[2]));
    case LibraryModel::Id::Lorentzian:
        return c[0] / (1 + ((x - c[1]) / c[2]) * ((x - c[1]) / c[2]));
    case LibraryModel::Id::Logistic:
        return c[0] / (1 + std::exp(-c[1] * (x - c[2])));
    case LibraryModel::Id::MichaelisMenten:
        return c[0] * x / (c[1] + x);
    case LibraryModel::Id::ExponentialDecay:
        return c[0] * std::exp(-c[1] * x) + c[2];
    case LibraryModel::Id::DampedSine:
        return c[0] * std::exp(-c[1] * x) * std::sin(c[2] * x + c[3]);
    case LibraryModel::Id::TwoExponential:
        return c[0] * std::exp(-c[1] * x) + c[2] * std::exp(-c[3] * x);
    }
    // Reached only by an id that none of the cases names.
    return 0;
}

} // namespace

void TestModelLibrary::expressionsAreFound()
{
    // Each expression names exactly its parameters, in order, and is found again however spaced.
    for (const LibraryModel &m : tamsel::app::modelLibrary()) {
        const auto parsed = quenth::parse_expression(m.expression, true);
        QVERIFY2(parsed.ok(), qPrintable(m.expression));
        QStringList names = parsed->args;
        // The parser lists the variable x among the arguments; what remains must equal the
        // parameters in the same order.
        names.removeAll(QStringLiteral("x"));
        QCOMPARE(names, m.parameters);
        QVERIFY(!m.name().isEmpty());
        QString spaced = m.expression;
        spaced.replace(QLatin1Char('*'), QLatin1String(" * "));
        // Compares addresses: the search has to return this very entry, not merely an equal one.
        QCOMPARE(tamsel::app::findLibraryModel(spaced), &m);
    }
    QCOMPARE(tamsel::app::findLibraryModel(u"a*x+b"), nullptr);
}

void TestModelLibrary::startsLandNearTheAnswer_data()
{
    QTest::addColumn<LibraryModel::Id>("id");
    QTest::addColumn<Values>("truth");
    QTest::addColumn<double>("from");
    QTest::addColumn<double>("to");
    QTest::addColumn<double>("noise"); // standard deviation relative to the largest |y|
    QTest::addColumn<double>("tolerance"); // relative to each parameter's scale

    using Id = LibraryModel::Id;
    QTest::newRow("Gaussian") << Id::Gaussian << Values{3, 1.5, 0.4} << -1.0 << 4.0 << 0.0 << 1e-6;
    QTest::newRow("Gaussian, noisy") << Id::Gaussian << Values{3, 1.5, 0.4} << -1.0 << 4.0 << 0.02 << 0.05;
    QTest::newRow("Gaussian, far and narrow")
        << Id::Gaussian << Values{-2e-3, 5e4, 12} << 4.99e4 << 5.01e4 << 0.01 << 0.05;
    QTest::newRow("Lorentzian") << Id::Lorentzian << Values{10, -2, 0.5} << -6.0 << 2.0 << 0.0 << 1e-6;
    QTest::newRow("Lorentzian, noisy") << Id::Lorentzian << Values{10, -2, 0.5} << -6.0 << 2.0 << 0.02 << 0.05;
    QTest::newRow("logistic") << Id::Logistic << Values{5, 2, 1} << -3.0 << 5.0 << 0.0 << 0.01;
    // The negative steepness makes the curve fall, from about 120 at x = 0 through 60 at x = 300.
    QTest::newRow("logistic, falling, noisy") << Id::Logistic << Values{120, -0.05, 300} << 0.0 << 600.0 << 0.01 << 0.1;
    QTest::newRow("Michaelis-Menten") << Id::MichaelisMenten << Values{2.5, 0.8} << 0.05 << 10.0 << 0.0 << 1e-9;
    QTest::newRow("Michaelis-Menten, noisy")
        << Id::MichaelisMenten << Values{2.5e-6, 350} << 10.0 << 5000.0 << 0.01 << 0.1;
    QTest::newRow("decay") << Id::ExponentialDecay << Values{4, 0.7, 1.5} << 0.0 << 8.0 << 0.0 << 0.01;
    // A negative amplitude turns the decay into a rise, from 700 at x = 0 to about 994.5 at x =
    // 20000, still short of its limit of 1000.
    QTest::newRow("decay, slow, noisy") << Id::ExponentialDecay << Values{-300, 2e-4, 1000} << 0.0 << 20000.0 << 0.005
                                        << 0.1;
    QTest::newRow("damped sine") << Id::DampedSine << Values{2, 0.3, 4, 0.5} << 0.0 << 8.0 << 0.0 << 0.01;
    QTest::newRow("damped sine, noisy") << Id::DampedSine << Values{2, 0.3, 4, 0.5} << 0.0 << 8.0 << 0.02 << 0.1;
    QTest::newRow("two exponentials") << Id::TwoExponential << Values{3, 2, 1, 0.1} << 0.0 << 20.0 << 0.0 << 0.02;
    QTest::newRow("two exponentials, noisy")
        << Id::TwoExponential << Values{3, 2, 1, 0.1} << 0.0 << 20.0 << 0.002 << 0.2;
}

void TestModelLibrary::startsLandNearTheAnswer()
{
    QFETCH(LibraryModel::Id, id);
    QFETCH(Values, truth);
    QFETCH(double, from);
    QFETCH(double, to);
    QFETCH(double, noise);
    QFETCH(double, tolerance);

    // The fixed seed gives each run the same noise and the same shuffle, so a failing row can be
    // repeated.
    std::mt19937 random(20240611);
    std::normal_distribution<double> gauss;
    const int count = 120;
    Values x, y;
    double largest = 0;
    for (int i = 0; i < count; ++i) {
        // Dividing by count - 1 puts the first point on one end of the range and the last on the
        // other.
        x.push_back(from + (to - from) * i / (count - 1));
        y.push_back(modelValue(id, truth, x.back()));
        largest = std::max(largest, std::abs(y.back()));
    }
    // The peak was taken from the clean values, so the noise level does not depend on the noise
    // itself. For two exponentials the peak is 4 at x = 0, and 0.002 gives a standard deviation of
    // 0.008.
    for (double &v : y)
        v += noise * largest * gauss(random);
    // Shuffled: the estimates must not rely on the table being sorted.
    for (int i = count - 1; i > 0; --i) {
        // Picks a partner from 0 to i, and both swaps use it, so each y stays with its x.
        const int j = int(random() % unsigned(i + 1));
        std::swap(x[i], x[j]);
        std::swap(y[i], y[j]);
    }

    const auto starts = tamsel::app::estimateStarts(model(id), x, y);
    QVERIFY(starts);
    // Checked before the loop, which indexes both vectors by the same k.
    QCOMPARE(starts->size(), truth.size());
    for (std::size_t k = 0; k < truth.size(); ++k) {
        // A phase or a centre is judged against the scale of the data, not against zero.
        const double scale = std::max(std::abs(truth[k]), k == 3 && id == LibraryModel::Id::DampedSine ? 1.0 : 0.0);
        // For the damped sine with tolerance 0.01, the amplitude 2 may be off by 0.02. The phase
        // 0.5 is judged on a scale of 1 and may be off by 0.01 instead of 0.005.
        QVERIFY2(std::abs((*starts)[k] - truth[k]) <= tolerance * scale,
                 qPrintable(QStringLiteral("%1: %2 for %3")
                                .arg(model(id).parameters[int(k)], quenth::shortest_number_text((*starts)[k]),
                                     quenth::shortest_number_text(truth[k]))));
    }
}

void TestModelLibrary::shapelessDataGivesNoStarts()
{
    // Fewer points than parameters, or every x the same: nothing to estimate from.
    for (const LibraryModel &m : tamsel::app::modelLibrary()) {
        // One point is too few for any of the models, as the smallest has two parameters.
        QVERIFY(!tamsel::app::estimateStarts(m, Values{1}, Values{2}));
        // Eight points are enough in number, so here it is the single x value, repeated eight
        // times, that must be turned down.
        QVERIFY(!tamsel::app::estimateStarts(m, Values(8, 1.0), Values{1, 2, 3, 4, 5, 6, 7, 8}));
    }
}

QTEST_MAIN(TestModelLibrary)
#include "tst_modellibrary.moc"
