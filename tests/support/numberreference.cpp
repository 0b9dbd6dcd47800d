// The reader of number texts as it stood before its quick path for plain ASCII numerals was
// written: a reference that the quick path must agree with, bit for bit, on every input. Kept
// here unchanged, apart from its name, so that the comparison has something fixed to go by.

#include "numberreference.h"

#include <QChar>
#include <QString>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <system_error>

namespace hardening {

namespace {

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

// The common cell content, ASCII digits with an optional sign and an optional point followed by
// digits (3, -12, 9999.0, 0.25), read directly: a mantissa of at most 15 significant digits is an
// exact double, and so is every power of ten up to 10^22, so one division rounds correctly.
// Anything else (white space, exponents, underscores, other scripts, longer mantissas) goes the
// general way.
std::optional<double> readPlainDecimal(QStringView text)
{
    static constexpr double powersOfTen[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                                             1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
    constexpr qsizetype maxFractionDigits = 22;
    const char16_t *s = text.utf16();
    const qsizetype size = text.size();
    qsizetype i = 0;
    const bool negative = size > 0 && s[0] == u'-';
    if (size > 0 && (s[0] == u'-' || s[0] == u'+'))
        ++i;
    std::int64_t mantissa = 0;
    int significantDigits = 0;
    auto readDigits = [&]() -> qsizetype {
        const qsizetype start = i;
        for (; i < size; ++i) {
            const char16_t c = s[i];
            if (c < u'0' || c > u'9')
                break;
            if (mantissa != 0 || c != u'0')
                ++significantDigits;
            mantissa = mantissa * 10 + (c - u'0');
            if (significantDigits > 15)
                return -1;
        }
        return i - start;
    };
    const qsizetype integerDigits = readDigits();
    if (integerDigits <= 0)
        return std::nullopt;
    qsizetype fractionDigits = 0;
    if (i < size && s[i] == u'.') {
        ++i;
        fractionDigits = readDigits();
        if (fractionDigits <= 0 || fractionDigits > maxFractionDigits)
            return std::nullopt;
    }
    if (i != size)
        return std::nullopt;
    const double magnitude = double(mantissa) / powersOfTen[fractionDigits];
    return negative ? -magnitude : magnitude;
}

} // namespace

std::optional<double> referenceReadNumber(QStringView text)
{
    if (const std::optional<double> plain = readPlainDecimal(text))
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

} // namespace hardening
