#include <plotview/axisticks.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>

namespace plotview {

namespace {

constexpr int max_decimals = 99;
// More ticks than this are never wanted; it bounds the work for pathological ranges.
constexpr int max_tick_count = 1000;

int decimalExponent(double value)
{
    return int(std::floor(std::log10(std::abs(value)) + 1e-9));
}

// Enough decimals to tell ticks `step` apart: for fixed-point from the step alone, for scientific
// notation from the largest tick, whose mantissa needs the most digits.
int automaticDecimals(const std::vector<double> &values, bool scientific, double step)
{
    if (!(step > 0.0) || !std::isfinite(step))
        return scientific ? 3 : 0;
    const int step_exponent = decimalExponent(step);
    if (!scientific)
        return std::clamp(-step_exponent, 0, max_decimals);
    int decimals = 0;
    for (double value : values) {
        if (value != 0.0 && std::isfinite(value))
            decimals = std::max(decimals, decimalExponent(value) - step_exponent);
    }
    return std::clamp(decimals, 0, 15);
}

// "-0.00" reads as a negative number that is not there.
void dropSignOfZero(QString &text)
{
    if (!text.startsWith(u'-'))
        return;
    for (QChar c : QStringView(text).sliced(1)) {
        if (c == u'e' || c == u'E')
            break;
        if (c != u'0' && c != u'.')
            return;
    }
    text.remove(0, 1);
}

// m times ten to the power e, read from its decimal text so that it is the nearest double.
double decimalValue(int mantissa, int exponent)
{
    std::array<char, 32> text{};
    char *const last = text.data() + text.size();
    auto written = std::to_chars(text.data(), last, mantissa);
    if (written.ec != std::errc() || written.ptr == last)
        return NAN;
    *written.ptr = 'e';
    written = std::to_chars(written.ptr + 1, last, exponent);
    double value = NAN;
    std::from_chars(text.data(), written.ptr, value);
    return value;
}

QString shortestText(double value)
{
    std::array<char, 32> buffer{};
    const auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value);
    return QString::fromLatin1(buffer.data(), result.ptr - buffer.data());
}

} // namespace

std::optional<double> niceStep(double span, int target_count)
{
    if (!(span > 0.0) || !std::isfinite(span) || target_count < 1)
        return std::nullopt;
    const double raw = span / target_count;
    const double magnitude = std::pow(10.0, std::floor(std::log10(raw)));
    const double fraction = raw / magnitude;
    // The nice number nearest to the fraction, with the midpoints between 1, 2, 5 and 10.
    double nice = 10.0;
    if (fraction < 1.5)
        nice = 1.0;
    else if (fraction < 3.5)
        nice = 2.0;
    else if (fraction < 7.5)
        nice = 5.0;
    const double step = nice * magnitude;
    if (!(step > 0.0) || !std::isfinite(step))
        return std::nullopt;
    return step;
}

Ticks niceTicks(AxisRange range, int target_count)
{
    Ticks ticks;
    if (!std::isfinite(range.lower) || !std::isfinite(range.upper))
        return ticks;
    const auto step = niceStep(range.span(), target_count);
    if (!step)
        return ticks;
    ticks.step = *step;
    const double first = std::ceil(range.lower / ticks.step - 1e-9);
    const double last = std::floor(range.upper / ticks.step + 1e-9);
    if (!(last >= first) || last - first > max_tick_count)
        return ticks;
    const int count = int(last - first) + 1;
    for (int k = 0; k < count; ++k) {
        double value = (first + k) * ticks.step;
        if (std::abs(value) < ticks.step * 1e-9)
            value = 0.0;
        // Near the limits of double precision consecutive multiples can coincide.
        if (ticks.values.empty() || value > ticks.values.back())
            ticks.values.push_back(value);
    }
    return ticks;
}

QString formatTick(double value, const AxisFormat &format, double step)
{
    if (value == 0.0)
        value = 0.0; // no "-0"
    const int decimals = format.decimals ? std::clamp(*format.decimals, 0, max_decimals)
                                         : automaticDecimals({value}, format.scientific, step);
    std::array<char, 512> buffer{};
    const auto chars_format = format.scientific ? std::chars_format::scientific : std::chars_format::fixed;
    auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value, chars_format, decimals);
    if (result.ec != std::errc())
        result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value);
    QString text = QString::fromLatin1(buffer.data(), result.ptr - buffer.data());
    dropSignOfZero(text);
    return text;
}

QStringList tickLabels(const Ticks &ticks, const AxisFormat &format)
{
    AxisFormat shared = format;
    if (!shared.decimals)
        shared.decimals = automaticDecimals(ticks.values, format.scientific, ticks.step);
    QStringList labels;
    labels.reserve(qsizetype(ticks.values.size()));
    for (double value : ticks.values)
        labels.append(formatTick(value, shared, ticks.step));
    return labels;
}

Ticks logTicks(AxisRange range, int target_count)
{
    Ticks ticks;
    if (!(range.lower > 0.0) || !std::isfinite(range.upper) || !(range.upper > range.lower) || target_count < 1)
        return ticks;
    const double low = std::log10(range.lower), high = std::log10(range.upper);
    if (high - low < 1.0)
        return niceTicks(range, target_count);
    // Compare with a little slack so that a range ending on a tick keeps it.
    const auto inside = [&](double value) {
        return value >= range.lower * (1 - 1e-12) && value <= range.upper * (1 + 1e-12);
    };
    const int first = int(std::floor(low)), last = int(std::ceil(high));
    std::vector<double> nice;
    for (int exponent = first; exponent <= last; ++exponent) {
        for (int mantissa : {1, 2, 5}) {
            const double value = decimalValue(mantissa, exponent);
            if (value > 0.0 && std::isfinite(value) && inside(value))
                nice.push_back(value);
        }
    }
    if (int(nice.size()) <= target_count) {
        ticks.values = std::move(nice);
        return ticks;
    }
    const int decades = last - first + 1;
    for (int stride = std::max(1, (decades + target_count - 1) / target_count); stride >= 1;
         stride = stride > 1 ? 1 : 0) {
        ticks.values.clear();
        for (int exponent = first; exponent <= last; ++exponent) {
            // Multiples of the stride, so that panning keeps the same decades labelled.
            if (exponent % stride != 0)
                continue;
            const double value = decimalValue(1, exponent);
            if (value > 0.0 && std::isfinite(value) && inside(value))
                ticks.values.push_back(value);
        }
        if (ticks.values.size() >= 2)
            return ticks;
    }
    // A range of barely more than a decade holds fewer than two powers of ten.
    ticks.values = std::move(nice);
    return ticks;
}

QStringList logTickLabels(const Ticks &ticks, const AxisFormat &format)
{
    if (ticks.step > 0.0)
        return tickLabels(ticks, format);
    AxisFormat exact = format;
    if (!exact.decimals)
        exact.decimals = 0;
    QStringList labels;
    labels.reserve(qsizetype(ticks.values.size()));
    for (double value : ticks.values)
        labels.append(format.scientific ? formatTick(value, exact, 0.0) : shortestText(value));
    return labels;
}

} // namespace plotview
