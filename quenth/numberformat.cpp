// compact_number_text: the shortest round-trip text in whichever layout is shorter, for numbers
// inside generated text (fitted equations, messages) rather than in cells.

#include "quenth.h"

#include <array>
#include <charconv>
#include <cmath>

namespace quenth {

QString compact_number_text(double value)
{
    if (std::isnan(value))
        return QStringLiteral("nan");
    if (std::isinf(value))
        return value < 0 ? QStringLiteral("-inf") : QStringLiteral("inf");
    // The longest shortest form is 24 characters (-2.2250738585072014e-308).
    std::array<char, 32> buffer;
    const auto written = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value);
    return QString::fromLatin1(buffer.data(), qsizetype(written.ptr - buffer.data()));
}

} // namespace quenth
