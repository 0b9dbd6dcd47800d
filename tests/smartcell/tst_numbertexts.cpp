// The number texts behind formula cells: reading a cell's text as a number, the shortest text of a
// double, and the fixed / scientific display texts.

#include <quenth/quenth.h>

#include <QTest>

#include <charconv>
#include <clocale>
#include <cstring>
#include <cmath>
#include <cstdio>
#include <limits>
#include <random>
#include <stdexcept>

namespace {

// Checks how quenth turns text into doubles and doubles into text, by fixed tables and by random
// input. Reading is held against std::from_chars and display text against snprintf, while the
// shortest text is checked by reading it back, so a failure there can lie on either side. The
// random generators have constant seeds, which keeps a failing case repeatable. Signs are checked
// apart from values in several places, because 0.0 and -0.0 compare equal.
constexpr double inf = std::numeric_limits<double>::infinity();

// Code points above U+FFFF become surrogate pairs, so U+1D7D9 fills two QChars, 0xD835 and 0xDFD9.
// The rows for digits outside the 16-bit range rely on this.
QString fromUcs4(std::initializer_list<char32_t> codePoints)
{
    const std::u32string s(codePoints);
    return QString::fromUcs4(s.data(), qsizetype(s.size()));
}

// C's formatted output in the "C" locale, used only here, as the reference the display texts
// must equal character for character.
QString cFormatted(double value, int dec, bool sci)
{
    // The longest integer part of a double has 309 digits, so 400 extra characters leave room for
    // it with the sign, the point and the terminator, whatever number of decimals is asked for.
    std::string buffer(size_t(dec) + 400, '\0');
    const int n = std::snprintf(buffer.data(), buffer.size(), sci ? "%.*e" : "%.*f", dec, value);
    return QString::fromLatin1(buffer.data(), n);
}

} // namespace

// Qt Test calls a slot ending in _data first and then runs the slot of the same name without that
// ending once per row. The column names and types in the two must agree. Slots without a _data
// partner loop over their own values.
class TestNumberTexts : public QObject {
    Q_OBJECT

private slots:
    void readNumber_data();
    void readNumber();
    void readNumberIsExactForPlainDecimals_data();
    void readNumberIsExactForPlainDecimals();
    void readNumberSpecialValues_data();
    void readNumberSpecialValues();
    void shortestText_data();
    void shortestText();
    void shortestTextRoundTrips();
    void formatNumber_data();
    void formatNumber();
    void formatNumberMatchesC();
    void formatNumberRejectsNegativeDecimals();
};

void TestNumberTexts::readNumber_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("isNumber");
    QTest::addColumn<double>("expected");

    // The double parameter matters: it converts literals such as 42 to the type of the expected
    // column, where a streamed int would be a type mismatch that Qt Test rejects at run time.
    auto number = [](const char *name, const QString &text, double value) {
        QTest::newRow(name) << text << true << value;
    };
    // The 0.0 only fills the third column, since a row needs a value for each one; readNumber does
    // not look at it when isNumber is false.
    auto noNumber = [](const char *name, const QString &text) { QTest::newRow(name) << text << false << 0.0; };

    number("integer", QStringLiteral("42"), 42);
    number("blanks around", QStringLiteral(" 42 "), 42);
    number("tab newline cr ff vt", QStringLiteral("\t\n\r\f\v7\t\n"), 7);
    number("no-break and ideographic space", QString(QChar(0x00A0)) + u'3' + QChar(0x3000), 3);
    number("plus sign", QStringLiteral("+2.5"), 2.5);
    number("minus sign", QStringLiteral("-2.5"), -2.5);
    number("trailing point", QStringLiteral("5."), 5);
    number("leading point", QStringLiteral(".5"), 0.5);
    number("exponent", QStringLiteral("1e3"), 1000);
    number("upper exponent with sign", QStringLiteral("2.5E-3"), 0.0025);
    number("exponent plus", QStringLiteral("1e+2"), 100);
    number("underscore", QStringLiteral("1_000"), 1000);
    // Single underscores between digits drop out in the integer, fraction and exponent parts
    // alike, so this reads as 10.25 with exponent 10. The refused rows further down cover an
    // underscore that lacks a digit on either side.
    number("underscores everywhere between digits", QStringLiteral("1_0.2_5e1_0"), 10.25e10);
    number("leading zeros", QStringLiteral("007"), 7);
    number("many digits round correctly", QStringLiteral("0.1000000000000000055511151231257827"), 0.1);
    // Overflow still counts as a number and gives an infinity with the sign of the text. Underflow
    // likewise gives zero and not a refusal.
    number("overflow", QStringLiteral("1e500"), inf);
    number("negative overflow", QStringLiteral("-1e500"), -inf);
    number("overflow by digits", QStringLiteral("1") + QString(400, u'0'), inf);
    // The exponent has 23 digits, more than a 64-bit integer can hold, so reading it must not wrap
    // round to some small exponent.
    number("huge exponent", QStringLiteral("1e99999999999999999999999"), inf);
    number("underflow", QStringLiteral("1e-500"), 0);
    // The text stands for 1e-401, less than half the smallest subnormal, so it rounds to zero.
    number("underflow by leading zeros", QStringLiteral("0.") + QString(400, u'0') + u'1', 0);
    number("huge negative exponent", QStringLiteral("5e-99999999999999999999999"), 0);
    // A zero mantissa stays zero whatever the exponent, so the exponent alone must not decide on
    // overflow.
    number("zero with huge exponent", QStringLiteral("0e99999"), 0);
    number("subnormal", QStringLiteral("4.9e-324"), std::numeric_limits<double>::denorm_min());
    number("Arabic-Indic digits", QString(QChar(0x0661)) + QChar(0x0662), 12);
    number("full-width digits", QString(QChar(0xFF11)) + QChar(0xFF12) + u'.' + QChar(0xFF15), 12.5);
    // U+0966 is the Devanagari zero, so adding 2 gives the digit two and the text reads as 1e2.
    number("Devanagari exponent", QStringLiteral("1e") + QChar(0x0966 + 2), 100);
    number("double-struck digit one (surrogate pair)", fromUcs4({0x1D7D9, 0x1D7D8}), 10);
    number("mixed scripts with underscore", fromUcs4({U'1', U'_', 0x0663}), 13);

    noNumber("empty", QString());
    noNumber("blanks only", QStringLiteral("  \t "));
    noNumber("comma decimal", QStringLiteral("1,5"));
    noNumber("thousands separator", QStringLiteral("1,000"));
    noNumber("hexadecimal", QStringLiteral("0x10"));
    noNumber("word", QStringLiteral("abc"));
    noNumber("trailing letter", QStringLiteral("12a"));
    noNumber("inner blank", QStringLiteral("1 2"));
    noNumber("sign only", QStringLiteral("-"));
    noNumber("point only", QStringLiteral("."));
    noNumber("two signs", QStringLiteral("+-1"));
    noNumber("sign after blank", QStringLiteral("- 1"));
    noNumber("two points", QStringLiteral("1.2.3"));
    noNumber("exponent without digits", QStringLiteral("1e"));
    noNumber("exponent sign only", QStringLiteral("1e+"));
    noNumber("exponent without mantissa", QStringLiteral("e5"));
    noNumber("point before exponent only", QStringLiteral(".e5"));
    noNumber("double underscore", QStringLiteral("1__0"));
    noNumber("leading underscore", QStringLiteral("_1"));
    noNumber("trailing underscore", QStringLiteral("1_"));
    noNumber("underscore before point", QStringLiteral("1_.5"));
    noNumber("underscore after point", QStringLiteral("1._5"));
    noNumber("underscore before exponent", QStringLiteral("1_e5"));
    noNumber("underscore after exponent", QStringLiteral("1e_5"));
    // Unicode gives U+00B2 the digit value 2 but does not class it as a decimal digit, so a test
    // for digit values alone would wrongly read 12.
    noNumber("superscript two is no decimal digit", QStringLiteral("1") + QChar(0x00B2));
    noNumber("full-width minus", QString(QChar(0xFF0D)) + u'1');
    // 0xD835 is the first half of the pair used for the double-struck digits above; without a
    // second half after it, it is no digit.
    noNumber("lone surrogate", QString(QChar(0xD835)) + u'1');
    noNumber("word prefix of infinity", QStringLiteral("infin"));
    noNumber("inf with trailing text", QStringLiteral("inf1"));
    // C's strtod takes this form and hexadecimal floats too, so handing the text to it unchecked
    // would break these rows.
    noNumber("nan with payload", QStringLiteral("nan(1)"));
    noNumber("hexadecimal float", QStringLiteral("0x1p3"));
}

void TestNumberTexts::readNumber()
{
    QFETCH(QString, text);
    QFETCH(bool, isNumber);
    QFETCH(double, expected);

    const std::optional<double> number = quenth::read_number(text);
    QCOMPARE(number.has_value(), isNumber);
    if (isNumber) {
        // QCOMPARE allows doubles a relative difference of about 1e-12, so this does not prove the
        // last bit; readNumberIsExactForPlainDecimals does that. The sign needs its own check
        // because a zero of either sign passes here.
        QCOMPARE(*number, expected);
        QCOMPARE(std::signbit(*number), std::signbit(expected));
    }
}

// Plain ASCII decimals take a short path; it must give exactly the double that a correctly
// rounded reading of the whole text gives, on both sides of its limits (15 and 16 significant
// digits, 22 and 23 decimals) and for random texts.
void TestNumberTexts::readNumberIsExactForPlainDecimals_data()
{
    QTest::addColumn<QString>("text");
    // Integers of 15 digits lie below 2^53, and 10^22 is the largest power of ten that a double
    // holds exactly, so one division of the two rounds just once. Longer texts lose that
    // guarantee. 9007199254740993 is 2^53 + 1, halfway between two doubles, and must go to the
    // even one, 9007199254740992.
    const char *fixedCases[] = {"+5",
                                "-0",
                                "-0.0",
                                "1.",
                                ".5",
                                "0.1",
                                "0.3",
                                "123456789012345",
                                "1234567890123456",
                                "9007199254740993",
                                "999999999999999.9",
                                "0.1234567890123456789012",
                                "0.12345678901234567890123",
                                "1.0000000000000000000001",
                                "99999999999999999999999",
                                "00000000000000000001.5"};
    for (const char *text : fixedCases)
        QTest::newRow(text) << QString::fromLatin1(text);

    std::mt19937_64 random(20261218);
    for (int k = 0; k < 2000; ++k) {
        std::string text = (random() % 3 == 0) ? "-" : "";
        // Up to 17 integer digits and up to 25 decimals put the random texts on both sides of the
        // limits.
        const int integerDigits = int(random() % 18);
        const int fractionDigits = int(random() % 26);
        for (int i = 0; i < integerDigits; ++i)
            text += char('0' + random() % 10);
        // Each text needs at least one digit. If both counts are 0, the point is still written and
        // std::max forces one decimal, giving a text such as ".7" and never a lone point.
        if (fractionDigits > 0 || integerDigits == 0) {
            text += '.';
            for (int i = 0; i < std::max(fractionDigits, 1); ++i)
                text += char('0' + random() % 10);
        }
        QTest::addRow("random %d", k) << QString::fromStdString(text);
    }
}

void TestNumberTexts::readNumberIsExactForPlainDecimals()
{
    QFETCH(QString, text);
    const QByteArray latin = text.toLatin1();
    const char *first = latin.constData();
    if (*first == '+')
        ++first; // from_chars takes no plus sign
    double expected = 0;
    const auto [end, error] = std::from_chars(first, latin.constData() + latin.size(), expected);
    // The reference counts only if from_chars consumed the whole text; otherwise a prefix would be
    // compared.
    QVERIFY(error == std::errc() && end == latin.constData() + latin.size());

    const std::optional<double> number = quenth::read_number(text);
    QVERIFY(number);
    // Comparing the bytes catches a difference in the last bit and tells -0.0 from 0.0.
    QVERIFY2(std::memcmp(&*number, &expected, sizeof expected) == 0,
             qPrintable(quenth::shortest_number_text(*number) + QLatin1String(" != ")
                        + quenth::shortest_number_text(expected)));
}

// The results are compared as text because nan is unequal to itself and -0.0 equals 0.0. The sign
// of a nan is dropped, while that of a zero is kept, even when the zero comes from underflow.
void TestNumberTexts::readNumberSpecialValues_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("shortest");

    QTest::newRow("inf") << QStringLiteral("inf") << QStringLiteral("inf");
    QTest::newRow("INFINITY") << QStringLiteral("INFINITY") << QStringLiteral("inf");
    QTest::newRow("-Inf") << QStringLiteral("-Inf") << QStringLiteral("-inf");
    QTest::newRow("+iNfInItY blanks") << QStringLiteral("  +iNfInItY ") << QStringLiteral("inf");
    QTest::newRow("nan") << QStringLiteral("nan") << QStringLiteral("nan");
    QTest::newRow("NaN") << QStringLiteral("NaN") << QStringLiteral("nan");
    QTest::newRow("-NAN") << QStringLiteral("-NAN") << QStringLiteral("nan");
    QTest::newRow("negative zero") << QStringLiteral("-0") << QStringLiteral("-0.0");
    QTest::newRow("negative underflow") << QStringLiteral("-1e-500") << QStringLiteral("-0.0");
}

void TestNumberTexts::readNumberSpecialValues()
{
    QFETCH(QString, text);
    QFETCH(QString, shortest);

    const std::optional<double> number = quenth::read_number(text);
    QVERIFY(number.has_value());
    QCOMPARE(quenth::shortest_number_text(*number), shortest);
}

// The rows pin where the notation changes: 0.0001 and 1e15 are positional, 0.00001 and 1e16
// scientific. Positional texts of whole numbers end in ".0", and exponents carry a sign and at
// least two digits, as in "1e-05".
void TestNumberTexts::shortestText_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("text");

    QTest::newRow("one") << 1.0 << QStringLiteral("1.0");
    QTest::newRow("hundred") << 100.0 << QStringLiteral("100.0");
    QTest::newRow("zero") << 0.0 << QStringLiteral("0.0");
    QTest::newRow("negative zero") << -0.0 << QStringLiteral("-0.0");
    QTest::newRow("negative") << -2.0 << QStringLiteral("-2.0");
    QTest::newRow("half") << 0.5 << QStringLiteral("0.5");
    // The sum is a different double from the one nearest 0.3, so its text needs 17 significant
    // digits to read back correctly.
    QTest::newRow("0.1+0.2") << 0.1 + 0.2 << QStringLiteral("0.30000000000000004");
    QTest::newRow("1e-4 positional") << 0.0001 << QStringLiteral("0.0001");
    QTest::newRow("1.5e-4 positional") << 0.00015 << QStringLiteral("0.00015");
    QTest::newRow("1e-5 scientific") << 0.00001 << QStringLiteral("1e-05");
    QTest::newRow("2.5e-5") << 2.5e-5 << QStringLiteral("2.5e-05");
    QTest::newRow("-2.5e-5") << -2.5e-5 << QStringLiteral("-2.5e-05");
    QTest::newRow("1e15 positional") << 1e15 << QStringLiteral("1000000000000000.0");
    QTest::newRow("1.2345e15") << 1.2345e15 << QStringLiteral("1234500000000000.0");
    QTest::newRow("1e16") << 1e16 << QStringLiteral("1e+16");
    QTest::newRow("1.5e16") << 1.5e16 << QStringLiteral("1.5e+16");
    QTest::newRow("1e100") << 1e100 << QStringLiteral("1e+100");
    QTest::newRow("max") << std::numeric_limits<double>::max() << QStringLiteral("1.7976931348623157e+308");
    // The value is about 4.94e-324, but one digit is enough, as no other double is nearer to
    // 5e-324.
    QTest::newRow("denorm min") << std::numeric_limits<double>::denorm_min() << QStringLiteral("5e-324");
    QTest::newRow("123.456") << 123.456 << QStringLiteral("123.456");
    QTest::newRow("2^53") << 9007199254740992.0 << QStringLiteral("9007199254740992.0");
    QTest::newRow("inf") << inf << QStringLiteral("inf");
    QTest::newRow("-inf") << -inf << QStringLiteral("-inf");
    QTest::newRow("nan") << std::numeric_limits<double>::quiet_NaN() << QStringLiteral("nan");
}

void TestNumberTexts::shortestText()
{
    QFETCH(double, value);
    QFETCH(QString, text);
    QCOMPARE(quenth::shortest_number_text(value), text);
}

// Every shortest text must read back to the same double, across the whole range of exponents.
void TestNumberTexts::shortestTextRoundTrips()
{
    std::mt19937_64 random(20261218);
    // Uniform bit patterns spread the values evenly over the exponents; uniform values would
    // nearly all be huge.
    std::uniform_int_distribution<std::uint64_t> bits;
    for (int i = 0; i < 20000; ++i) {
        double value;
        const std::uint64_t b = bits(random);
        std::memcpy(&value, &b, sizeof value);
        // Patterns with all exponent bits set are infinities or nan, and nan would fail the
        // equality check below.
        if (!std::isfinite(value))
            continue;
        const QString text = quenth::shortest_number_text(value);
        const std::optional<double> back = quenth::read_number(text);
        QVERIFY2(back.has_value(), qPrintable(text));
        QVERIFY2(*back == value && std::signbit(*back) == std::signbit(value), qPrintable(text));
        // A point or an exponent marks the text as a floating-point number; "1e+16" has only the
        // exponent.
        QVERIFY2(text.contains(u'.') || text.contains(u'e'), qPrintable(text));
    }
}

void TestNumberTexts::formatNumber_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<int>("dec");
    QTest::addColumn<bool>("sci");
    QTest::addColumn<QString>("text");

    QTest::newRow("pi 2") << 3.14159 << 2 << false << QStringLiteral("3.14");
    QTest::newRow("pi 2 sci") << 3.14159 << 2 << true << QStringLiteral("3.14e+00");
    QTest::newRow("pi 0") << 3.14159 << 0 << false << QStringLiteral("3");
    QTest::newRow("pi 4") << 3.14159 << 4 << false << QStringLiteral("3.1416");
    QTest::newRow("tie 2.5 to even") << 2.5 << 0 << false << QStringLiteral("2");
    QTest::newRow("tie 3.5 to even") << 3.5 << 0 << false << QStringLiteral("4");
    QTest::newRow("tie 1234.5") << 1234.5 << 0 << false << QStringLiteral("1234");
    // The nearest double to 2.675 is slightly smaller, so this is no tie and rounds down.
    QTest::newRow("2.675 lies below") << 2.675 << 2 << false << QStringLiteral("2.67");
    QTest::newRow("1.2e-04") << 0.000123 << 1 << true << QStringLiteral("1.2e-04");
    // Rounding 9.96 to one decimal gives 10.0, which must be rewritten as 1.0 with the exponent
    // raised by one.
    QTest::newRow("carry moves exponent") << 9.96 << 1 << true << QStringLiteral("1.0e+01");
    QTest::newRow("1.50e+03") << 1500.0 << 2 << true << QStringLiteral("1.50e+03");
    QTest::newRow("2e-05") << 2e-5 << 0 << true << QStringLiteral("2e-05");
    QTest::newRow("1.0e+100") << 1e100 << 1 << true << QStringLiteral("1.0e+100");
    QTest::newRow("three-digit negative exponent") << 1.5e-300 << 1 << true << QStringLiteral("1.5e-300");
    QTest::newRow("negative zero") << -0.0 << 2 << false << QStringLiteral("-0.00");
    QTest::newRow("negative rounds to zero") << -0.001 << 2 << false << QStringLiteral("-0.00");
    QTest::newRow("negative zero sci") << -0.0 << 1 << true << QStringLiteral("-0.0e+00");
    QTest::newRow("zero sci") << 0.0 << 0 << true << QStringLiteral("0e+00");
    QTest::newRow("no grouping") << 1234567.0 << 1 << false << QStringLiteral("1234567.0");
    QTest::newRow("42.000") << 42.0 << 3 << false << QStringLiteral("42.000");
    QTest::newRow("inf") << inf << 2 << false << QStringLiteral("inf");
    QTest::newRow("-inf sci") << -inf << 3 << true << QStringLiteral("-inf");
    QTest::newRow("nan") << std::numeric_limits<double>::quiet_NaN() << 0 << true << QStringLiteral("nan");
    // The exact value of this double ends after 55 decimals, so the last five places are zeros.
    QTest::newRow("0.1 with 60 decimals")
        << 0.1 << 60 << false << QStringLiteral("0.100000000000000005551115123125782702118158340454101562500000");
}

void TestNumberTexts::formatNumber()
{
    QFETCH(double, value);
    QFETCH(int, dec);
    QFETCH(bool, sci);
    QFETCH(QString, text);
    QCOMPARE(quenth::format_number(value, dec, sci), text);
}

// The display texts are defined as those of C's "%.*f" and "%.*e": compare over random doubles of
// every magnitude and over precisions up to far beyond the exact digits of a double.
void TestNumberTexts::formatNumberMatchesC()
{
    // snprintf takes its decimal point from LC_NUMERIC, so under a locale with a comma the
    // reference would differ from the expected texts. The setting applies to the whole process and
    // stays in force after this test.
    const char *previous = std::setlocale(LC_NUMERIC, "C");
    Q_UNUSED(previous);
    std::mt19937_64 random(42);
    std::uniform_int_distribution<std::uint64_t> bits;
    std::uniform_int_distribution<int> smallDec(0, 20);
    for (int i = 0; i < 4000; ++i) {
        double value;
        const std::uint64_t b = bits(random);
        std::memcpy(&value, &b, sizeof value);
        if (!std::isfinite(value))
            continue;
        const int dec = smallDec(random);
        QCOMPARE(quenth::format_number(value, dec, true), cFormatted(value, dec, true));
        QCOMPARE(quenth::format_number(value, dec, false), cFormatted(value, dec, false));
    }
    const double hard[] = {std::numeric_limits<double>::denorm_min(),
                           std::numeric_limits<double>::max(),
                           0.1,
                           2.0 / 3.0,
                           -1e-310,
                           123456789.125,
                           1e308,
                           -1e308};
    for (double value : hard) {
        // The smallest subnormal, 2^-1074, has exactly 1074 decimals in fixed notation, so 1100
        // and 1500 go past its last digit and must be padded with zeros, while 400 and 800 cut it
        // off and round.
        for (int dec : {0, 17, 20, 400, 800, 1100, 1500}) {
            QCOMPARE(quenth::format_number(value, dec, true), cFormatted(value, dec, true));
            QCOMPARE(quenth::format_number(value, dec, false), cFormatted(value, dec, false));
        }
    }
}

// C treats a negative precision as if none were given and prints six decimals; format_number must
// throw instead.
void TestNumberTexts::formatNumberRejectsNegativeDecimals()
{
    QVERIFY_THROWS_EXCEPTION(std::invalid_argument, quenth::format_number(1.0, -1, false));
}

// The guiless main creates a QCoreApplication, so the tests run without a display.
QTEST_GUILESS_MAIN(TestNumberTexts)
#include "tst_numbertexts.moc"
