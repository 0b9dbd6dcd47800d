// Differential tests of the number texts against oracles that share no code with quenth: the C
// library under the "C" locale for reading and formatting, and a regular expression over a
// normalised text for the number syntax. Every random stream has a fixed seed.

#include "checks.h"
#include "numberreference.h"
#include "oracles.h"

#include <quenth/quenth.h>
#include <tamsel/smartcell/clevertablewidgetitem.h>

#include <QTableWidget>
#include <QTest>

#include <bit>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <random>
#include <vector>

using hardening::cPrintf;
using hardening::cStrtod;
using hardening::numberSyntaxAscii;
using hardening::sameDouble;

namespace {

using Source = std::function<double(std::mt19937_64 &)>;
} // namespace
// The macro specialises a Qt template and so has to stand outside the unnamed namespace, which is
// closed and reopened around it. Qt Test needs the registration to hold a Source in a data column.
Q_DECLARE_METATYPE(Source)
namespace {

// Reinterprets the pattern instead of converting the number: the integer 1 becomes the smallest
// subnormal, not 1.0.
double fromBits(std::uint64_t bits)
{
    return std::bit_cast<double>(bits);
}

// Doubles of every exponent, sign and payload, NaN and the infinities included.
double anyBits(std::mt19937_64 &rng)
{
    return fromBits(rng());
}

// The mask keeps the sign bit and the 52 fraction bits and clears the 11 exponent bits. What
// remains is a subnormal of either sign or, when the fraction happens to be zero, a signed zero.
double subnormal(std::mt19937_64 &rng)
{
    return fromBits(rng() & 0x800F'FFFF'FFFF'FFFFull);
}

// Short decimals such as 0.3, 1234.5 or 7e-12: the values people type.
double shortDecimal(std::mt19937_64 &rng)
{
    // One to 15 digits keep the mantissa below 10^15 and so below 2^53, which makes its conversion
    // to double exact. Leading digits may be zero, so the number can be shorter than the count or
    // zero.
    const int digits = 1 + int(rng() % 15);
    std::uint64_t mantissa = 0;
    for (int i = 0; i < digits; ++i)
        mantissa = mantissa * 10 + rng() % 10;
    const int exponent = int(rng() % 80) - 40;
    const double value = double(mantissa) * std::pow(10.0, exponent);
    return rng() % 2 ? -value : value;
}

// Powers of two and their neighbours, where the interval of doubles that read back is uneven.
double nearPowerOfTwo(std::mt19937_64 &rng)
{
    // The exponent runs from -1074 to 1023, from the smallest subnormal to the largest power of
    // two that a double holds, so ldexp neither underflows to zero nor overflows.
    const double power = std::ldexp(1.0, int(rng() % 2098) - 1074);
    // For normal numbers the gap below a power of two is half the gap above it, so a shortest text
    // that is right on one side may fail on the other. The neighbour below 2^-1074 is zero.
    switch (rng() % 3) {
    case 0:
        return std::nextafter(power, 0.0);
    case 1:
        return std::nextafter(power, HUGE_VAL);
    default:
        return power;
    }
}

// Values at the edges of the positional layout (exponents -5 .. 16) and of the double range.
double boundary(std::mt19937_64 &rng)
{
    static const std::vector<double> values{0.0,
                                            -0.0,
                                            1.0,
                                            -1.0,
                                            0.1,
                                            0.2,
                                            0.1 + 0.2,
                                            1e-4,
                                            9.9999e-5,
                                            1e-5,
                                            0.00012345,
                                            1e15,
                                            1e16,
                                            9999999999999998.0,
                                            1.5e16,
                                            123456789012345680.0,
                                            1e100,
                                            1e-100,
                                            1e21,
                                            1e22,
                                            1e23,
                                            DBL_MAX,
                                            -DBL_MAX,
                                            DBL_MIN,
                                            DBL_TRUE_MIN,
                                            -DBL_TRUE_MIN,
                                            5e-324,
                                            2.2250738585072009e-308,
                                            9007199254740992.0,
                                            9007199254740993.0,
                                            2.675,
                                            0.5,
                                            2.5,
                                            3.5,
                                            1234.5,
                                            9.96,
                                            0.000123,
                                            std::numeric_limits<double>::infinity(),
                                            -std::numeric_limits<double>::infinity(),
                                            std::numeric_limits<double>::quiet_NaN(),
                                            -std::numeric_limits<double>::quiet_NaN()};
    // A third of the draws step one double up and a third one down. The step crosses limits on
    // purpose: DBL_MAX goes up to infinity, 0.0 goes to the smallest subnormal of either sign, and
    // NaN stays NaN.
    const double value = values[rng() % values.size()];
    switch (rng() % 3) {
    case 0:
        return std::nextafter(value, HUGE_VAL);
    case 1:
        return std::nextafter(value, -HUGE_VAL);
    default:
        return value;
    }
}

// Fills the data table for the three tests that take doubles. The column names must match the
// names in their QFETCH lines, and count is the number of draws for the row.
void addSources()
{
    QTest::addColumn<int>("count");
    QTest::addColumn<Source>("source");
    // The function is wrapped in Source because a data row checks the type of each value against
    // its column, and a bare function pointer is a different type.
    QTest::newRow("any bit pattern") << 60000 << Source(anyBits);
    QTest::newRow("subnormals") << 20000 << Source(subnormal);
    QTest::newRow("short decimals") << 40000 << Source(shortDecimal);
    QTest::newRow("near powers of two") << 20000 << Source(nearPowerOfTwo);
    QTest::newRow("layout and range boundaries") << 20000 << Source(boundary);
}

// --- random number texts --------------------------------------------------------------------

// Zero of a few scripts whose decimal digits are contiguous, two outside the BMP.
const char32_t digitZeros[] = {U'0', 0x0660, 0x06F0, 0x0966, 0x09E6, 0x0E50, 0xFF10, 0x1D7CE, 0x1E950};
// These serve twice: randomNumberText puts them around a numeral, where a blank belongs, and the
// mutations put them at arbitrary places, where one can split the digits.
const char32_t spaces[] = {U' ', U'\t', U'\n', U'\v', U'\f', U'\r', 0x85, 0xA0, 0x1680, 0x2003, 0x2028, 0x3000};
// Look like digits, signs or spaces but are none of them in the number syntax.
const char32_t impostors[] = {0x200B, 0xFEFF, 0x180E, 0x1C, 0x1F, 0xB2, 0x2460, 0x2160, 0xBD, 0x2212, 0xFF0B, U','};

// Taking the array by reference lets the compiler deduce N, so a table can grow without a count to
// update.
template <size_t N>
char32_t pick(std::mt19937_64 &rng, const char32_t (&from)[N])
{
    return from[rng() % N];
}

// Goes through UCS-4 because a code point outside the BMP, such as 0x1D7CE, takes two QChars in a
// QString.
void append(QString &text, char32_t c)
{
    text.append(QString::fromUcs4(&c, 1));
}

void appendDigits(QString &text, std::mt19937_64 &rng)
{
    // Two runs in three are plain ASCII; the rest draw a zero from the table, which may be the
    // ASCII one again. The zero holds for the whole run, so scripts mix only between runs, for
    // instance between integer and fraction digits.
    const char32_t zero = rng() % 3 ? U'0' : pick(rng, digitZeros);
    const int count = 1 + int(rng() % 5);
    for (int i = 0; i < count; ++i) {
        append(text, zero + char32_t(rng() % 10));
        // The two underscores are drawn independently. One between digits is good syntax, as in
        // "1_0"; both together give "1__0", and one after the last digit gives "1_", which the
        // syntax refuses.
        if (rng() % 6 == 0)
            text.append(QLatin1Char('_'));
        if (rng() % 30 == 0)
            text.append(QLatin1Char('_'));
    }
}

void appendSign(QString &text, std::mt19937_64 &rng)
{
    switch (rng() % 4) {
    case 0:
        text.append(QLatin1Char('+'));
        break;
    case 1:
        text.append(QLatin1Char('-'));
        break;
    default:
        break;
    }
}

// The list mixes words that are numbers with near misses that are cut short or run on, so a reader
// that checks only a prefix is caught. Each letter changes case on its own, giving forms such as
// "iNf".
QString randomWord(std::mt19937_64 &rng)
{
    static const char *const words[] = {"inf", "infinity", "nan", "infin", "na", "nanx", "infinityy"};
    QString word = QString::fromLatin1(words[rng() % std::size(words)]);
    for (QChar &c : word) {
        if (rng() % 2)
            c = c.toUpper();
    }
    return word;
}

// Mostly well-formed numerals with a few mutations, so that both answers are frequent.
QString randomNumberText(std::mt19937_64 &rng)
{
    QString text;
    if (rng() % 4 == 0)
        append(text, pick(rng, spaces));
    appendSign(text, rng);
    if (rng() % 8 == 0) {
        text += randomWord(rng);
    } else {
        // Each part is left out at times, which yields broken numerals without any mutation: no
        // integer digits, a point and no fraction digits give ".", and an exponent letter without
        // digits gives "1e".
        if (rng() % 5)
            appendDigits(text, rng);
        if (rng() % 2) {
            text.append(QLatin1Char('.'));
            if (rng() % 4)
                appendDigits(text, rng);
        }
        if (rng() % 3 == 0) {
            text.append(rng() % 2 ? QLatin1Char('e') : QLatin1Char('E'));
            appendSign(text, rng);
            if (rng() % 6)
                appendDigits(text, rng);
        }
    }
    if (rng() % 4 == 0)
        append(text, pick(rng, spaces));
    // One text in three gets one or two mutations. A mutation need not break the text: a point put
    // into "12" gives the valid "1.2".
    const int mutations = rng() % 3 == 0 ? 1 + int(rng() % 2) : 0;
    for (int i = 0; i < mutations; ++i) {
        // The position may equal the size, which appends. It counts UTF-16 units, so it can fall
        // between the two halves of a digit outside the BMP; the reader and the oracle have to
        // agree on such a text too.
        const qsizetype at = text.isEmpty() ? 0 : qsizetype(rng() % quint64(text.size() + 1));
        QString piece;
        switch (rng() % 5) {
        case 0:
            append(piece, pick(rng, impostors));
            break;
        case 1:
            append(piece, pick(rng, spaces));
            break;
        case 2:
            piece = QStringLiteral("_");
            break;
        case 3:
            piece = QStringLiteral(".");
            break;
        default:
            // The index stops at the sixth character, so the literal's terminating null is not
            // drawn. Together, "0" and "x" can form hexadecimal prefixes, which are no number
            // here.
            append(piece, U"+-eE0x"[rng() % 6]);
            break;
        }
        text.insert(at, piece);
    }
    return text;
}

// --- numerals at the edges of read_number's quick path ---------------------------------------

void appendAsciiDigits(QString &text, std::mt19937_64 &rng, int count)
{
    for (int i = 0; i < count; ++i)
        text.append(QLatin1Char(char('0' + rng() % 10)));
}

// ASCII numerals as files hold them, with digit counts around where the quick path changes its
// way (15 to 19 mantissa digits, 2^53, powers of ten up to 10^22, exponents of four and five
// digits, texts near the length of its buffer), leading zeros and ASCII blanks.
QString plainNumeral(std::mt19937_64 &rng)
{
    // Repeated entries in the two lists below act as weights: three of the 24 exponents are empty,
    // so one numeral in eight has none, and four of the ten blanks are empty.
    static const int mantissaDigits[] = {0, 1, 2, 7, 14, 15, 16, 17, 18, 19, 20, 21, 25, 40, 61, 62, 63, 64, 70};
    static const char *const exponents[] = {
        "",     "",     "",     "0",    "5",     "15",    "16",    "21",
        "22",   "23",   "-22",  "-23",  "+22",   "+23",   "308",   "309",
        "-308", "-324", "-325", "9999", "10000", "-9999", "00022", "000000000000000000000000000000000000000000001"};
    static const char *const blanks[] = {"", "", "", "", " ", "\t", "  ", "\r\n", "\v", "\f"};
    QString text = QString::fromLatin1(blanks[rng() % std::size(blanks)]);
    appendSign(text, rng);
    // Writes 9007199254740990 to 9007199254740994. Above 2^53 doubles are two apart, so
    // 9007199254740993 lies halfway and has to round to the even neighbour, 9007199254740992.
    // Further digits may follow directly and make the mantissa longer.
    if (rng() % 4 == 0) // 2^53 and its neighbours, in any position of the point
        text += QString::number(9007199254740992LL + qint64(rng() % 5) - 2);
    const int digits = mantissaDigits[rng() % std::size(mantissaDigits)];
    // Splits the digits at a random place: 7 digits with 3 before the point give the form
    // "ddd.dddd". Zero digits are allowed, so the numeral may consist of a sign, a point or an
    // exponent alone and then be refused.
    const int integerDigits = digits == 0 ? 0 : int(rng() % quint64(digits + 1));
    // Up to 24 zeros. They are leading zeros only if nothing was written before them; after the
    // digits of 2^53 they scale the number up instead.
    if (rng() % 5 == 0)
        text.append(QString(int(rng() % 25), QLatin1Char('0')));
    appendAsciiDigits(text, rng, integerDigits);
    // The point is needed when fraction digits are left to write. Otherwise one numeral in three
    // gets it anyway, which gives trailing points such as "12.".
    if (integerDigits < digits || rng() % 3 == 0) {
        text.append(QLatin1Char('.'));
        // Zeros right after the point move the first significant digit away from it, so the digit
        // count and the decimal exponent vary independently.
        if (rng() % 5 == 0)
            text.append(QString(int(rng() % 25), QLatin1Char('0')));
        appendAsciiDigits(text, rng, digits - integerDigits);
    }
    // An empty exponent leaves out the letter as well, so this generator writes no bare "1e"; that
    // form arises in mutatedNumeral, by removing a character.
    if (const QString exponent = QString::fromLatin1(exponents[rng() % std::size(exponents)]); !exponent.isEmpty())
        text += (rng() % 2 ? QLatin1Char('e') : QLatin1Char('E')) + exponent;
    text += QString::fromLatin1(blanks[rng() % std::size(blanks)]);
    return text;
}

// A plain numeral with one character put in, replaced or taken out: a character of the syntax
// in the wrong place, an underscore, a blank or digit of another script, an impostor.
QString mutatedNumeral(std::mt19937_64 &rng)
{
    QString text = plainNumeral(rng);
    QString piece;
    switch (rng() % 4) {
    case 0:
        append(piece, pick(rng, impostors));
        break;
    case 1:
        append(piece, pick(rng, spaces));
        break;
    case 2:
        append(piece, pick(rng, digitZeros) + char32_t(rng() % 10));
        break;
    default:
        append(piece, U"+-eE._0"[rng() % 7]);
        break;
    }
    // The position may be just past the end. Inserting and replacing then append the piece, and
    // removing changes nothing, so some texts come through unmutated. The comparison holds for
    // those as well.
    const qsizetype at = qsizetype(rng() % quint64(text.size() + 1));
    switch (rng() % 3) {
    case 0:
        text.insert(at, piece);
        break;
    case 1:
        // One UTF-16 unit is replaced, which is one whole character here because plainNumeral
        // writes only ASCII. The piece itself may take two units.
        text.replace(at, 1, piece);
        break;
    default:
        text.remove(at, 1);
        break;
    }
    return text;
}

// What programs write: the shortest and the fixed texts of doubles of every kind.
QString writtenDouble(std::mt19937_64 &rng)
{
    static const Source sources[] = {anyBits, subnormal, shortDecimal, nearPowerOfTwo, boundary};
    // Each of the five kinds is equally likely, unlike in addSources, where the rows have their
    // own counts.
    const double value = sources[rng() % std::size(sources)](rng);
    switch (rng() % 3) {
    case 0:
        return quenth::shortest_number_text(value);
    case 1:
        // Up to 24 decimals, a few more than the 20 that the printf comparison reaches. With a
        // large value the plain layout also gives very long digit runs to read back.
        return quenth::format_number(value, int(rng() % 25), false);
    default:
        return quenth::format_number(value, int(rng() % 25), true);
    }
}

using TextSource = std::function<QString(std::mt19937_64 &)>;

} // namespace
Q_DECLARE_METATYPE(TextSource)

class HardeningNumbers : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { hardening::silenceDebugOutput(); }

    void shortestTextReadsBackAndIsShortest_data() { addSources(); }
    void shortestTextReadsBackAndIsShortest()
    {
        QFETCH(int, count);
        QFETCH(Source, source);
        // The generator is seeded anew for each data row, so a row gives the same values when it
        // is run alone.
        std::mt19937_64 rng(20261218);
        for (int i = 0; i < count; ++i) {
            const double value = source(rng);
            const QString text = quenth::shortest_number_text(value);
            // An empty answer means that the text passed; otherwise the answer says what is wrong
            // and becomes the failure message.
            const QString failure = hardening::judgeShortestText(value, text);
            QVERIFY2(failure.isEmpty(), qPrintable(failure));
            const auto read = quenth::read_number(text);
            // The sources also give NaN and both zeros. Plain == would fail for every NaN and take
            // -0.0 for 0.0, so the comparison goes through sameDouble.
            QVERIFY2(read && sameDouble(*read, value), qPrintable(QStringLiteral("read_number(%1)").arg(text)));
        }
    }

    void displayFormatsMatchPrintf_data() { addSources(); }
    void displayFormatsMatchPrintf()
    {
        QFETCH(int, count);
        QFETCH(Source, source);
        std::mt19937_64 rng(7);
        for (int i = 0; i < count; ++i) {
            const double value = source(rng);
            // Decimals from 0 to 20. Value, decimals and layout are drawn in separate statements,
            // which fixes the order of the draws and with it the whole stream.
            const int dec = int(rng() % 21);
            const bool sci = rng() % 2;
            const QString got = quenth::format_number(value, dec, sci);
            const QString expected = cPrintf(value, dec, sci);
            QVERIFY2(got == expected,
                     qPrintable(QStringLiteral("format_number(%1, %2, %3) gives %4, expected %5")
                                    .arg(quenth::shortest_number_text(value))
                                    .arg(dec)
                                    .arg(sci)
                                    .arg(got, expected)));
        }
    }

    // The same through the cell: a plain cell reads its raw text, a formula cell shows its value.
    void cellFormatsMatchPrintf_data() { addSources(); }
    void cellFormatsMatchPrintf()
    {
        QFETCH(int, count);
        QFETCH(Source, source);
        // The formula "=A1" needs a real table in which to find the plain cell at row 0, column 0.
        // The table owns both items and deletes them when the test ends.
        QTableWidget table(1, 2);
        auto *plain = new CleverTableWidgetItem;
        auto *formula = new CleverTableWidgetItem;
        table.setItem(0, 0, plain);
        table.setItem(0, 1, formula);
        std::mt19937_64 rng(11);
        // Only a tenth of the count, since each round passes through two cells: the row of 60000
        // bit patterns runs 6000 rounds here.
        for (int i = 0; i < count / 10; ++i) {
            const double value = source(rng);
            const int dec = int(rng() % 21);
            const bool sci = rng() % 2;
            const QString text = quenth::shortest_number_text(value);
            const QString expected = cPrintf(value, dec, sci);
            plain->setText(text);
            plain->setFormat(dec, sci);
            QCOMPARE(plain->displayText().toString(), expected);
            // A format changes only what is displayed; the cell's own text must keep all its
            // digits.
            QCOMPARE(plain->text(), text);
            // Cleared before the check for finite values, so that a round that ends early leaves
            // no format behind for the next one.
            plain->clearFormat();
            if (!std::isfinite(value))
                continue; // the evaluator refuses inf and nan
            // Set after the plain cell holds this round's text, so that the reference finds the
            // new value and not that of the round before.
            formula->setText(QStringLiteral("=A1"));
            QVERIFY2(formula->value && sameDouble(*formula->value, value), qPrintable(text));
            formula->setFormat(dec, sci);
            QCOMPARE(formula->displayText().toString(), expected);
            // For a formula cell, text() is expected to give the value's shortest text and not the
            // formula "=A1" that was put in.
            QCOMPARE(formula->text(), text);
            formula->clearFormat();
        }
    }

    // Hand-picked texts validate the grammar oracle itself and read_number alike.
    void numberSyntax_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("isNumber");
        QTest::addColumn<double>("value");
        const double inf = std::numeric_limits<double>::infinity();
        const double nan = std::numeric_limits<double>::quiet_NaN();
        // Refused texts leave the value at its default of 0, which the test doesn't look at.
        const auto row = [](const char *name, const QString &text, bool isNumber, double value = 0) {
            QTest::newRow(name) << text << isNumber << value;
        };
        row("blanks around", QStringLiteral(" 42 "), true, 42);
        row("underscore", QStringLiteral("1_000"), true, 1000);
        row("exponent", QStringLiteral("1e3"), true, 1000);
        row("leading point", QStringLiteral(".5"), true, 0.5);
        row("trailing point", QStringLiteral("1."), true, 1);
        row("signed fraction", QStringLiteral("+.5e-1"), true, 0.05);
        row("underscore in exponent", QStringLiteral("1e1_0"), true, 1e10);
        row("overflow", QStringLiteral("1e500"), true, inf);
        // A number too small for a double is still a number. It reads as zero and keeps its sign,
        // so the expected value is -0.0.
        row("underflow", QStringLiteral("-1e-500"), true, -0.0);
        row("words", QStringLiteral("-Infinity"), true, -inf);
        row("word case", QStringLiteral("iNf"), true, inf);
        row("nan", QStringLiteral("-NaN"), true, nan);
        row("arabic-indic", QStringLiteral(u"\u0661\u0662"), true, 12);
        row("full-width", QStringLiteral(u"\uFF11.\uFF15"), true, 1.5);
        // Digits of different scripts may stand in one numeral, and the underscore between two of
        // them is dropped: 1, 2 and 3 give 123.
        row("mixed scripts", QStringLiteral(u"1\u0662_3"), true, 123);
        row("digit outside the BMP", QString::fromUcs4(U"\U0001D7CF\U0001D7D0"), true, 12);
        row("unicode spaces", QStringLiteral(u"\u00A01\u3000\u2028"), true, 1);
        row("empty", QString(), false);
        row("blanks only", QStringLiteral(" \t "), false);
        row("comma", QStringLiteral("1,5"), false);
        row("hexadecimal", QStringLiteral("0x10"), false);
        row("double underscore", QStringLiteral("1__0"), false);
        row("leading underscore", QStringLiteral("_1"), false);
        row("trailing underscore", QStringLiteral("1_"), false);
        row("underscore before point", QStringLiteral("1_.5"), false);
        row("underscore after point", QStringLiteral("1._5"), false);
        row("underscore after e", QStringLiteral("1e_5"), false);
        row("underscore before e", QStringLiteral("1_e5"), false);
        row("point alone", QStringLiteral("."), false);
        row("exponent without digits", QStringLiteral("1e"), false);
        row("exponent alone", QStringLiteral("e5"), false);
        row("two signs", QStringLiteral("+-1"), false);
        row("two exponent signs", QStringLiteral("1e+-5"), false);
        row("inner blank", QStringLiteral("1 000"), false);
        row("truncated word", QStringLiteral("infinit"), false);
        row("zero-width space", QStringLiteral(u"\u200B1"), false);
        row("superscript two", QStringLiteral(u"\u00B2"), false);
        row("minus sign", QStringLiteral(u"\u22121"), false);
        row("information separator", QStringLiteral(u"\u001F1"), false);
    }
    void numberSyntax()
    {
        QFETCH(QString, text);
        QFETCH(bool, isNumber);
        QFETCH(double, value);
        // The oracle is checked against the table first, so a mistake in it shows here by name and
        // not as a puzzling difference in the random test.
        const auto ascii = numberSyntaxAscii(text);
        QCOMPARE(ascii.has_value(), isNumber);
        const auto read = quenth::read_number(text);
        QCOMPARE(read.has_value(), isNumber);
        // Both optionals are known to hold a value only in this branch; for a refused text there
        // is nothing to dereference.
        if (isNumber) {
            QVERIFY(sameDouble(*cStrtod(*ascii), value));
            QVERIFY2(sameDouble(*read, value), qPrintable(quenth::shortest_number_text(*read)));
        }
    }

    // Long digit runs and huge exponents: read_number and the evaluator's numerals agree with the
    // correctly rounded value (infinity: the evaluator refuses the numeral).
    void extremeNumerals_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<double>("value");
        const double inf = std::numeric_limits<double>::infinity();
        const auto zeros = [](int n) { return QString(n, QLatin1Char('0')); };
        // The digits alone stand for 10^400, far above the largest double, yet the numeral is
        // exactly 1. The exponent must be combined with the digit count before anything is turned
        // into a double.
        QTest::newRow("400 zeros, exponent -400") << QLatin1Char('1') + zeros(400) + QStringLiteral("e-400") << 1.0;
        // The first nonzero digit stands at 10^-100001, and the exponent brings it back to 1. A
        // reader that gives up after a fixed number of zeros would return 0.
        QTest::newRow("100000 leading fraction zeros")
            << QStringLiteral("0.") + zeros(100000) + QStringLiteral("1e100001") << 1.0;
        QTest::newRow("exponent beyond 64 bits") << QStringLiteral("1e99999999999999999999") << inf;
        QTest::newRow("negative exponent beyond 64 bits") << QStringLiteral("1e-99999999999999999999") << 0.0;
        // Zero stays zero whatever the exponent says, so a shortcut from a huge exponent to
        // infinity has to look at the digits first.
        QTest::newRow("zero with a huge exponent") << QStringLiteral("0e99999999999999999999") << 0.0;
        QTest::newRow("exponent INT_MIN") << QStringLiteral("123456789e-2147483648") << 0.0;
        QTest::newRow("309 nines") << QString(309, QLatin1Char('9')) << inf;
        QTest::newRow("largest subnormal boundary")
            << QStringLiteral("2.2250738585072011e-308") << 2.2250738585072011e-308;
        // The value is 0.5 + 3 * 2^-54, halfway between the doubles 0.5 + 2^-53 and 0.5 + 2^-52.
        // The second has the even fraction and wins. The next row adds a last digit above the tie
        // and must reach the same double.
        QTest::newRow("exact tie to even") << QStringLiteral("0.500000000000000166533453693773481063544750213623046875")
                                           << 0.500000000000000166533453693773481063544750213623046875;
        QTest::newRow("just above the tie")
            << QStringLiteral("0.5000000000000001665334536937734810635447502136230468750001")
            << 0.5000000000000001665334536937734810635447502136230468750001;
        QTest::newRow("smallest subnormal") << QStringLiteral("4.9406564584124654e-324") << 4.9406564584124654e-324;
        // Half the smallest subnormal is about 2.47032822920623272e-324. This text lies just below
        // and rounds to zero; the next row lies just above and rounds up to the smallest
        // subnormal.
        QTest::newRow("below half the smallest subnormal") << QStringLiteral("2.4703282292062327e-324") << 0.0;
        QTest::newRow("above half the smallest subnormal")
            << QStringLiteral("2.4703282292062328e-324") << 4.9406564584124654e-324;
        QTest::newRow("largest double") << QStringLiteral("1.7976931348623157e308") << 1.7976931348623157e308;
        // Lies more than half a step above the largest double, so rounding to nearest gives
        // infinity, while the row before it still reads as the largest double.
        QTest::newRow("rounds to infinity") << QStringLiteral("1.7976931348623159e308") << inf;
    }
    void extremeNumerals()
    {
        QFETCH(QString, text);
        QFETCH(double, value);
        const auto read = quenth::read_number(text);
        // read_number must accept every row, including those that become infinity; only the
        // evaluator may refuse them.
        QVERIFY(read);
        QVERIFY2(sameDouble(*read, value), qPrintable(quenth::shortest_number_text(*read)));
        const auto evaluated = quenth::evaluate(text);
        QCOMPARE(evaluated.ok(), std::isfinite(value));
        if (evaluated)
            QVERIFY2(sameDouble(*evaluated, value), qPrintable(quenth::shortest_number_text(*evaluated)));
    }

    void randomTextsFollowTheNumberSyntax()
    {
        std::mt19937_64 rng(42);
        // Counts the texts taken as numbers. The check after the loop wants more than 20000 and
        // fewer than 180000 of the 200000.
        int accepted = 0;
        constexpr int count = 200000;
        for (int i = 0; i < count; ++i) {
            const QString text = randomNumberText(rng);
            const auto ascii = numberSyntaxAscii(text);
            const auto read = quenth::read_number(text);
            QVERIFY2(read.has_value() == ascii.has_value(),
                     qPrintable(QStringLiteral("read_number(\"%1\") %2 it")
                                    .arg(text, read ? QStringLiteral("accepts") : QStringLiteral("refuses"))));
            // A text that both sides refuse is finished here. Past this line both optionals hold a
            // value, since the check above found them in agreement.
            if (!read)
                continue;
            ++accepted;
            const auto expected = cStrtod(*ascii);
            QVERIFY2(
                expected && sameDouble(*read, *expected),
                qPrintable(
                    QStringLiteral("read_number(\"%1\") gives %2").arg(text, quenth::shortest_number_text(*read))));
        }
        // The generator must exercise both answers for the comparison to mean anything.
        QVERIFY(accepted > count / 10 && accepted < count * 9 / 10);
    }

    // read_number's quick path for plain ASCII numerals changes nothing: every text reads as it
    // did before the quick path, bit for bit, whether a number or not.
    void readsAsTheReference_data()
    {
        QTest::addColumn<int>("count");
        QTest::addColumn<TextSource>("source");
        // As in addSources, the function is wrapped so that its type matches the column's. Three
        // rows are built around ASCII numerals and written doubles, and the row of syntax texts
        // adds other scripts and number words.
        QTest::newRow("plain numerals") << 30000 << TextSource(plainNumeral);
        QTest::newRow("mutated numerals") << 15000 << TextSource(mutatedNumeral);
        QTest::newRow("texts of the syntax test") << 10000 << TextSource(randomNumberText);
        QTest::newRow("written doubles") << 10000 << TextSource(writtenDouble);
    }
    void readsAsTheReference()
    {
        QFETCH(int, count);
        QFETCH(TextSource, source);
        std::mt19937_64 rng(20250611);
        for (int i = 0; i < count; ++i) {
            const QString text = source(rng);
            const auto read = quenth::read_number(text);
            const auto reference = hardening::referenceReadNumber(text);
            // The order of the tests matters: once both sides are known to agree on having a
            // value, a missing read also means a missing reference, so neither is dereferenced
            // when empty. The message goes out as UTF-8 because the texts can hold characters of
            // any script.
            QVERIFY2(read.has_value() == reference.has_value() && (!read || sameDouble(*read, *reference)),
                     qUtf8Printable(
                         QStringLiteral("read_number(\"%1\") gives %2, before %3")
                             .arg(text, read ? quenth::shortest_number_text(*read) : QStringLiteral("nothing"),
                                  reference ? quenth::shortest_number_text(*reference) : QStringLiteral("nothing"))));
        }
    }
};

QTEST_MAIN(HardeningNumbers)
#include "tst_hardening_numbers.moc"
