// The number texts of quenth: reading a cell's text as a number, the shortest round-trip text of a
// double, and the fixed / scientific display texts. Everything goes through std::from_chars and
// std::to_chars, which are exact and never consult a locale.

#include <quenth/quenth.h>

#include <QChar>

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <stdexcept>
#include <string>
#include <system_error>

namespace quenth {

namespace {

// ---------------------------------------------------------------------------------------------
// Reading

// Walks a UTF-16 text by code points, so that digits and white space outside the Basic
// Multilingual Plane (surrogate pairs) are seen as the characters they are.
class CodePointCursor {
public:
    CodePointCursor(const QChar *begin, const QChar *end) : m_pos(begin), m_end(end) {}

    bool atEnd() const { return m_pos == m_end; }
    char32_t peek() const { return decode().first; }
    void advance() { m_pos += decode().second; }
    const QChar *position() const { return m_pos; }

private:
    std::pair<char32_t, int> decode() const
    {
        const char16_t unit = m_pos->unicode();
        if (QChar::isHighSurrogate(unit) && m_pos + 1 != m_end && m_pos[1].isLowSurrogate())
            return {QChar::surrogateToUcs4(unit, m_pos[1].unicode()), 2};
        return {unit, 1};
    }

    const QChar *m_pos;
    const QChar *m_end;
};

// The value 0..9 of a decimal digit of any script (general category Nd), or -1.
int decimalDigitValue(char32_t c)
{
    if (c >= U'0' && c <= U'9')
        return int(c - U'0');
    if (c < 0x80)
        return -1;
    if (QChar::category(c) != QChar::Number_DecimalDigit)
        return -1;
    return QChar::digitValue(c);
}

bool isUnicodeSpace(char32_t c)
{
    return QChar::isSpace(c);
}

// The text between the leading and the trailing white space.
QStringView trimUnicodeSpace(QStringView text)
{
    const QChar *begin = text.data();
    const QChar *end = begin + text.size();
    CodePointCursor front(begin, end);
    while (!front.atEnd() && isUnicodeSpace(front.peek()))
        front.advance();
    begin = front.position();
    while (end != begin) {
        const QChar *last = end - 1;
        if (last->isLowSurrogate() && last != begin && last[-1].isHighSurrogate())
            --last;
        CodePointCursor back(last, end);
        if (!isUnicodeSpace(back.peek()))
            break;
        end = last;
    }
    return QStringView(begin, end);
}

bool equalsAsciiIgnoringCase(QStringView text, QLatin1String word)
{
    if (text.size() != word.size())
        return false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        const char16_t lower = (c >= u'A' && c <= u'Z') ? char16_t(c + 32) : c;
        if (lower != char16_t(word[i].unicode()))
            return false;
    }
    return true;
}

// A numeral rewritten in ASCII for std::from_chars, plus what is needed to tell overflow from
// underflow when from_chars reports the value out of range.
struct AsciiNumeral {
    std::string text;
    bool hasNonZeroDigit = false;
    // Decimal order of magnitude of the first non-zero mantissa digit, before the exponent.
    std::int64_t mantissaOrder = 0;
    std::int64_t exponent = 0;
};

// Reads a run of digits, single underscores allowed between two digits, handing each digit's
// value to `onDigit`. Returns the count of digits read, or -1 when an underscore stands anywhere
// else (first, last, doubled).
template <typename OnDigit>
qsizetype readDigitRun(CodePointCursor &cursor, OnDigit onDigit)
{
    qsizetype count = 0;
    while (!cursor.atEnd()) {
        const char32_t c = cursor.peek();
        if (c == U'_') {
            if (count == 0)
                return -1;
            cursor.advance();
            if (cursor.atEnd() || decimalDigitValue(cursor.peek()) < 0)
                return -1;
            continue;
        }
        const int digit = decimalDigitValue(c);
        if (digit < 0)
            break;
        onDigit(digit);
        ++count;
        cursor.advance();
    }
    return count;
}

std::optional<AsciiNumeral> rewriteNumeral(CodePointCursor &cursor)
{
    AsciiNumeral numeral;
    std::int64_t integerDigitsAfterLeadingZeros = 0;
    std::int64_t fractionLeadingZeros = 0;
    bool inFraction = false;

    auto mantissaDigit = [&](int digit) {
        if (digit != 0 && !numeral.hasNonZeroDigit) {
            numeral.hasNonZeroDigit = true;
            if (inFraction)
                numeral.mantissaOrder = -(fractionLeadingZeros + 1);
        }
        if (numeral.hasNonZeroDigit && !inFraction)
            ++integerDigitsAfterLeadingZeros;
        if (!numeral.hasNonZeroDigit && inFraction)
            ++fractionLeadingZeros;
        numeral.text.push_back(char('0' + digit));
    };

    const qsizetype integerDigits = readDigitRun(cursor, mantissaDigit);
    if (integerDigits < 0)
        return std::nullopt;
    if (integerDigits == 0)
        numeral.text.push_back('0');
    qsizetype fractionDigits = 0;
    if (!cursor.atEnd() && cursor.peek() == U'.') {
        cursor.advance();
        numeral.text.push_back('.');
        inFraction = true;
        fractionDigits = readDigitRun(cursor, mantissaDigit);
        if (fractionDigits < 0)
            return std::nullopt;
    }
    if (integerDigits == 0 && fractionDigits == 0)
        return std::nullopt;
    if (numeral.hasNonZeroDigit && integerDigitsAfterLeadingZeros > 0)
        numeral.mantissaOrder = integerDigitsAfterLeadingZeros - 1;

    if (!cursor.atEnd() && (cursor.peek() == U'e' || cursor.peek() == U'E')) {
        cursor.advance();
        numeral.text.push_back('e');
        bool negative = false;
        if (!cursor.atEnd() && (cursor.peek() == U'+' || cursor.peek() == U'-')) {
            negative = cursor.peek() == U'-';
            numeral.text.push_back(char(cursor.peek()));
            cursor.advance();
        }
        // Saturate far beyond any double's range; the text keeps every digit for from_chars.
        constexpr std::int64_t saturation = std::int64_t(1) << 40;
        const qsizetype exponentDigits = readDigitRun(cursor, [&](int digit) {
            numeral.exponent = std::min(saturation, numeral.exponent * 10 + digit);
            numeral.text.push_back(char('0' + digit));
        });
        if (exponentDigits <= 0)
            return std::nullopt;
        if (negative)
            numeral.exponent = -numeral.exponent;
    }
    return numeral;
}

// The ASCII characters QChar::isSpace counts as white space: tab, line feed, vertical tab, form
// feed, carriage return and the space.
bool isAsciiSpace(char16_t c)
{
    return c == u' ' || (c >= u'\t' && c <= u'\r');
}

// The value of an ASCII digit, or a number above 9 for any other character.
unsigned asciiDigit(char16_t c)
{
    return unsigned(c) - unsigned(u'0');
}

// The common cell content in one pass: ASCII digits with an optional sign, point and exponent,
// ASCII white space around (3, -12.5, 0.1234567890123456789, 6.02e23, " 7"). Such a numeral
// means what the general rules below make of it. Where its digits are an exact double and the
// power of ten is exact too (at most 2^53 and 10^±22), the value is one correctly rounded
// multiplication or division, which is the value std::from_chars finds; otherwise from_chars
// reads the numeral from a copy on the stack instead of a std::string.
// Anything else (other white space, underscores, other scripts' digits, inf and nan, a numeral
// longer than the copy's buffer, one out of range) gives nothing: the general rules decide it.
std::optional<double> readAsciiNumeral(QStringView text)
{
    static constexpr std::array<double, 23> powers_of_ten{1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                                          1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                                          1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
    constexpr std::uint64_t exact_mantissa_limit = std::uint64_t(1) << 53;
    // Far beyond any double's range; more exponent digits change nothing.
    constexpr int exponent_saturation = 100000;
    // Digits of a mantissa that always fit into 64 bits.
    constexpr qsizetype max_whole_digits = 19;

    const char16_t *p = text.utf16();
    const char16_t *end = p + text.size();
    while (p != end && isAsciiSpace(*p))
        ++p;
    while (end != p && isAsciiSpace(end[-1]))
        --end;
    const bool negative = p != end && *p == u'-';
    if (p != end && (*p == u'-' || *p == u'+'))
        ++p;

    const char16_t *const numeral = p;
    std::uint64_t mantissa = 0; // wraps beyond 19 digits, which are counted
    unsigned digit = 0;
    for (; p != end && (digit = asciiDigit(*p)) <= 9; ++p)
        mantissa = mantissa * 10 + digit;
    qsizetype mantissa_digits = p - numeral;
    qsizetype fraction_digits = 0;
    if (p != end && *p == u'.') {
        const char16_t *const fraction = ++p;
        for (; p != end && (digit = asciiDigit(*p)) <= 9; ++p)
            mantissa = mantissa * 10 + digit;
        fraction_digits = p - fraction;
        mantissa_digits += fraction_digits;
    }
    if (mantissa_digits == 0)
        return std::nullopt;
    int exponent = 0;
    if (p != end && (*p == u'e' || *p == u'E')) {
        ++p;
        const bool exponent_negative = p != end && *p == u'-';
        if (p != end && (*p == u'-' || *p == u'+'))
            ++p;
        const char16_t *const exponent_digits = p;
        for (; p != end && (digit = asciiDigit(*p)) <= 9; ++p) {
            if (exponent < exponent_saturation)
                exponent = exponent * 10 + int(digit);
        }
        if (p == exponent_digits)
            return std::nullopt;
        if (exponent_negative)
            exponent = -exponent;
    }
    if (p != end)
        return std::nullopt;

    double magnitude = 0.0;
    const qsizetype power = exponent - fraction_digits;
    if (mantissa_digits <= max_whole_digits && mantissa <= exact_mantissa_limit && power >= -22 && power <= 22) {
        const double m = double(mantissa);
        magnitude = power >= 0 ? m * powers_of_ten[std::size_t(power)] : m / powers_of_ten[std::size_t(-power)];
        return negative ? -magnitude : magnitude;
    }

    // The numeral as the general rules hand it to from_chars: a "0" before a bare fraction, a
    // small "e".
    std::array<char, 64> chars;
    if (end - numeral >= qsizetype(chars.size()))
        return std::nullopt;
    char *out = chars.data();
    if (*numeral == u'.')
        *out++ = '0';
    for (const char16_t *c = numeral; c != end; ++c)
        *out++ = *c == u'E' ? 'e' : char(*c);
    const auto [stop, error] = std::from_chars(chars.data(), out, magnitude, std::chars_format::general);
    if (error != std::errc() || stop != out)
        return std::nullopt;
    return negative ? -magnitude : magnitude;
}

// ---------------------------------------------------------------------------------------------
// Writing

std::optional<QString> nonFiniteText(double value)
{
    if (std::isnan(value))
        return QStringLiteral("nan");
    if (std::isinf(value))
        return value < 0 ? QStringLiteral("-inf") : QStringLiteral("inf");
    return std::nullopt;
}

// A short ASCII text built on the stack.
class ShortText {
public:
    void push(char c) { m_chars[m_size++] = c; }
    void append(const char *chars, int count)
    {
        std::copy_n(chars, count, m_chars.data() + m_size);
        m_size += count;
    }
    void fill(char c, int count)
    {
        std::fill_n(m_chars.data() + m_size, count, c);
        m_size += count;
    }
    QString toQString() const
    {
        QString text(m_size, Qt::Uninitialized);
        QChar *out = text.data();
        for (int i = 0; i < m_size; ++i)
            out[i] = QLatin1Char(m_chars[i]);
        return text;
    }

private:
    std::array<char, 48> m_chars;
    int m_size = 0;
};

// Beyond these counts of decimals every further digit of a double's exact value is zero:
// a double has at most 1074 binary, hence decimal, fraction digits, and at most 767 significant
// decimal digits. Larger precisions are produced by appending zeros.
constexpr int maxExactFixedDecimals = 1100;
constexpr int maxExactScientificDecimals = 800;

} // namespace

std::optional<double> read_number(QStringView text)
{
    if (const std::optional<double> plain = readAsciiNumeral(text))
        return plain;
    const QStringView trimmed = trimUnicodeSpace(text);
    CodePointCursor cursor(trimmed.data(), trimmed.data() + trimmed.size());
    if (cursor.atEnd())
        return std::nullopt;

    bool negative = false;
    if (cursor.peek() == U'+' || cursor.peek() == U'-') {
        negative = cursor.peek() == U'-';
        cursor.advance();
    }
    const QStringView rest(cursor.position(), trimmed.data() + trimmed.size());
    const double sign = negative ? -1.0 : 1.0;
    if (equalsAsciiIgnoringCase(rest, QLatin1String("inf")) || equalsAsciiIgnoringCase(rest, QLatin1String("infinity")))
        return sign * std::numeric_limits<double>::infinity();
    if (equalsAsciiIgnoringCase(rest, QLatin1String("nan")))
        return std::copysign(std::numeric_limits<double>::quiet_NaN(), sign);

    const std::optional<AsciiNumeral> numeral = rewriteNumeral(cursor);
    if (!numeral || !cursor.atEnd())
        return std::nullopt;

    double magnitude = 0.0;
    const char *first = numeral->text.data();
    const char *last = first + numeral->text.size();
    const auto [end, error] = std::from_chars(first, last, magnitude, std::chars_format::general);
    if (error == std::errc::result_out_of_range) {
        // from_chars leaves the value alone out of range: decide by the order of magnitude.
        const bool overflow = numeral->hasNonZeroDigit && numeral->mantissaOrder + numeral->exponent > 0;
        magnitude = overflow ? std::numeric_limits<double>::infinity() : 0.0;
    } else if (error != std::errc() || end != last) {
        return std::nullopt;
    }
    return negative ? -magnitude : magnitude;
}

QString shortest_number_text(double value)
{
    if (auto special = nonFiniteText(value))
        return *special;

    // Whole numbers below 10^16, the usual cell content, are their digits followed by ".0".
    if (std::abs(value) < 1e16 && value == std::trunc(value)) {
        ShortText out;
        if (std::signbit(value))
            out.push('-');
        std::array<char, 20> digits;
        const auto written = std::to_chars(digits.data(), digits.data() + digits.size(), std::int64_t(std::abs(value)));
        out.append(digits.data(), int(written.ptr - digits.data()));
        out.append(".0", 2);
        return out.toQString();
    }

    // The shortest round-trip digits in the form [-]d[.ddd]e±XX.
    std::array<char, 64> buffer;
    const auto [end, error] =
        std::to_chars(buffer.data(), buffer.data() + buffer.size(), value, std::chars_format::scientific);
    Q_ASSERT(error == std::errc());
    const char *p = buffer.data();
    const bool negative = *p == '-';
    if (negative)
        ++p;
    const char *ePos = std::find(p, static_cast<const char *>(end), 'e');
    std::array<char, 24> digits;
    int digitCount = 0;
    for (const char *q = p; q != ePos; ++q) {
        if (*q != '.')
            digits[digitCount++] = *q;
    }
    int exponent = 0;
    std::from_chars(ePos[1] == '+' ? ePos + 2 : ePos + 1, end, exponent);

    // At most a sign, "0.", 3 zeros and 17 digits, or 17 digits and an exponent of 5 characters.
    ShortText out;
    if (negative)
        out.push('-');
    if (exponent >= -4 && exponent <= 15) {
        if (exponent < 0) {
            out.append("0.", 2);
            out.fill('0', -exponent - 1);
            out.append(digits.data(), digitCount);
        } else {
            const int integerDigits = exponent + 1;
            for (int i = 0; i < integerDigits; ++i)
                out.push(i < digitCount ? digits[i] : '0');
            out.push('.');
            if (digitCount > integerDigits)
                out.append(digits.data() + integerDigits, digitCount - integerDigits);
            else
                out.push('0');
        }
    } else {
        out.push(digits[0]);
        if (digitCount > 1) {
            out.push('.');
            out.append(digits.data() + 1, digitCount - 1);
        }
        out.append(ePos, 2); // "e" and the sign
        if (end - ePos == 3)
            out.push('0');
        out.append(ePos + 2, int(end - ePos - 2));
    }
    return out.toQString();
}

QString format_number(double value, int dec, bool sci)
{
    if (dec < 0)
        throw std::invalid_argument("format_number: the count of decimals must not be negative");
    if (auto special = nonFiniteText(value))
        return *special;

    const int exactDecimals = std::min(dec, sci ? maxExactScientificDecimals : maxExactFixedDecimals);
    // Sign, up to 309 integer digits, the point, the decimals and an exponent of up to 5 chars.
    const std::size_t capacity = std::size_t(exactDecimals) + 330;
    std::array<char, 400> small;
    std::string large;
    char *first = small.data();
    if (capacity > small.size()) {
        large.resize(capacity);
        first = large.data();
    }
    const auto [end, error] = std::to_chars(
        first, first + capacity, value, sci ? std::chars_format::scientific : std::chars_format::fixed, exactDecimals);
    if (error != std::errc())
        throw std::runtime_error("format_number: buffer too small");

    // Digits beyond the exact ones are zeros; C writes at least two exponent digits.
    const char *const last = end;
    const char *mantissaEnd = sci ? std::find(static_cast<const char *>(first), last, 'e') : last;
    const qsizetype zeros = dec - exactDecimals;
    const qsizetype exponentDigits = sci ? qsizetype(end - mantissaEnd) - 2 : 0;
    const qsizetype exponentPad = sci && exponentDigits < 2 ? 2 - exponentDigits : 0;
    QString text(qsizetype(end - first) + zeros + exponentPad, Qt::Uninitialized);
    QChar *out = text.data();
    for (const char *c = first; c != mantissaEnd; ++c)
        *out++ = QLatin1Char(*c);
    out = std::fill_n(out, zeros, QLatin1Char('0'));
    if (sci) {
        *out++ = QLatin1Char(mantissaEnd[0]);
        *out++ = QLatin1Char(mantissaEnd[1]);
        out = std::fill_n(out, exponentPad, QLatin1Char('0'));
        for (const char *c = mantissaEnd + 2; c != end; ++c)
            *out++ = QLatin1Char(*c);
    }
    return text;
}

} // namespace quenth
