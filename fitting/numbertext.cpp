#include "internal.h"

#include <array>
#include <charconv>
#include <cmath>

namespace fitting {

QString formatNumber(double value, std::optional<NumberStyle> style)
{
    if (std::isnan(value))
        return QStringLiteral("nan");
    if (std::isinf(value))
        return value > 0 ? QStringLiteral("inf") : QStringLiteral("-inf");
    // Room for 308 integer digits and a generous number of decimals.
    std::array<char, 512> buffer{};
    std::to_chars_result written{};
    if (!style) {
        written = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value);
    } else {
        const int decimals = std::clamp(style->decimals, 0, 99);
        written = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value,
                                style->scientific ? std::chars_format::scientific : std::chars_format::fixed, decimals);
    }
    if (written.ec != std::errc())
        return QStringLiteral("nan");
    return QString::fromLatin1(buffer.data(), written.ptr - buffer.data());
}

namespace detail {

QString numberText(double value, std::optional<NumberStyle> style)
{
    return formatNumber(value, style);
}

QString operandText(double value, std::optional<NumberStyle> style)
{
    const QString text = formatNumber(value, style);
    if (text.startsWith(QLatin1Char('-')))
        return QLatin1Char('(') + text + QLatin1Char(')');
    return text;
}

QString signedTermText(double value, std::optional<NumberStyle> style)
{
    const QString text = formatNumber(value, style);
    if (text.startsWith(QLatin1Char('-')))
        return text;
    return QLatin1Char('+') + text;
}

} // namespace detail
} // namespace fitting
