// compact_number_text: the number texts of generated text such as fitted equations.

#include <quenth/quenth.h>

#include <QTest>

#include <cmath>
#include <cstring>
#include <limits>
#include <random>

// Pins the text produced for chosen doubles, then checks random bit patterns for an exact round
// trip. The table fixes the layout rule, in which the shorter of positional and exponent form wins
// and a tie goes to positional. The random test guards accuracy and length, with read_number as
// the inverse and shortest_number_text as the upper bound.
class TestNumberFormat : public QObject {
    Q_OBJECT

private slots:
    void compactText_data();
    void compactText();
    void compactTextRoundTrips();
};

void TestNumberFormat::compactText_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("text");
    const double inf = std::numeric_limits<double>::infinity();
    QTest::newRow("whole number without point") << 2.0 << QStringLiteral("2");
    QTest::newRow("negative zero keeps its sign") << -0.0 << QStringLiteral("-0");
    // All 17 digits are needed to tell this sum from the double nearest 0.3.
    QTest::newRow("every digit needed") << 0.1 + 0.2 << QStringLiteral("0.30000000000000004");
    QTest::newRow("small: exponent is shorter") << 1e-5 << QStringLiteral("1e-05");
    // 0.001 and 1e-03 both take five characters.
    QTest::newRow("small: positional is as short") << 0.001 << QStringLiteral("0.001");
    QTest::newRow("negative exponent form") << -1.5e-20 << QStringLiteral("-1.5e-20");
    QTest::newRow("large: exponent is shorter") << 1e16 << QStringLiteral("1e+16");
    QTest::newRow("large with digits stays positional") << 123456789012.5 << QStringLiteral("123456789012.5");
    // One digit is enough because the neighbouring doubles are 0 and about 1e-323.
    QTest::newRow("smallest subnormal") << std::numeric_limits<double>::denorm_min() << QStringLiteral("5e-324");
    QTest::newRow("largest") << std::numeric_limits<double>::max() << QStringLiteral("1.7976931348623157e+308");
    QTest::newRow("nan") << std::nan("") << QStringLiteral("nan");
    QTest::newRow("inf") << inf << QStringLiteral("inf");
    QTest::newRow("-inf") << -inf << QStringLiteral("-inf");
}

void TestNumberFormat::compactText()
{
    QFETCH(double, value);
    QFETCH(QString, text);
    QCOMPARE(quenth::compact_number_text(value), text);
}

// Over doubles of every magnitude the text reads back exactly and is never longer than the
// cells' shortest text (which adds ".0" to whole numbers and keeps a fixed layout rule).
void TestNumberFormat::compactTextRoundTrips()
{
    std::mt19937_64 random(7);
    // Uniform bits spread the values evenly over the exponents, while a uniform range of numbers
    // would yield almost no small magnitudes.
    std::uniform_int_distribution<std::uint64_t> bits;
    for (int i = 0; i < 20000; ++i) {
        double value;
        const std::uint64_t b = bits(random);
        std::memcpy(&value, &b, sizeof value);
        // Patterns with all exponent bits set are infinities and NaNs.
        if (!std::isfinite(value))
            continue;
        const QString text = quenth::compact_number_text(value);
        const std::optional<double> back = quenth::read_number(text);
        // Comparing bytes demands the very same double, the sign of zero included, where QCOMPARE
        // would accept a close one.
        QVERIFY2(back && std::memcmp(&*back, &value, sizeof value) == 0, qPrintable(text));
        QVERIFY2(text.size() <= quenth::shortest_number_text(value).size(), qPrintable(text));
    }
}

QTEST_GUILESS_MAIN(TestNumberFormat)
#include "tst_numberformat.moc"
