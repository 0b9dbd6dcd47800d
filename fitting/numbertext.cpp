#include "internal.h"

#include <quenth/quenth.h>

#include <algorithm>

namespace fitting {

// quenth writes every number of the program; a style only picks which of its texts.
QString formatNumber(double value, std::optional<NumberStyle> style)
{
    if (!style)
        return quenth::compact_number_text(value);
    return quenth::format_number(value, std::clamp(style->decimals, 0, 99), style->scientific);
}

namespace detail {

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
