#pragma once

// Axis ranges, tick positions and tick label texts of the plot view.
//
// Ticks fall on "nice" numbers: multiples of 1, 2 or 5 times a power of ten, so that a reader can
// interpolate between them. Labels are formatted with std::to_chars, never through a locale, so a
// plot reads the same on every system.

#include <plotview/plotview_export.h>

#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace plotview {

// A closed interval of data values shown along one axis; lower < upper for a usable range.
struct AxisRange {
    double lower = 0.0;
    double upper = 1.0;

    double span() const { return upper - lower; }
    friend bool operator==(const AxisRange &, const AxisRange &) = default;
};

// How the tick labels of one axis are written.
struct AxisFormat {
    std::optional<int> decimals; // digits after the point; chosen from the tick step when absent
    bool scientific = false; // d.ddde+XX instead of fixed-point

    friend bool operator==(const AxisFormat &, const AxisFormat &) = default;
};

struct Ticks {
    double step = 0.0;
    std::vector<double> values; // ascending, all inside the range
};

// The nice step (1, 2 or 5 times a power of ten) nearest to span / target_count.
// Nothing for an empty, negative or non-finite span or a target count below 1.
PLOTVIEW_EXPORT std::optional<double> niceStep(double span, int target_count);

// The multiples of the nice step that lie in `range` (about `target_count` of them).
// A value within rounding noise of zero is exactly zero. Empty for an unusable range.
PLOTVIEW_EXPORT Ticks niceTicks(AxisRange range, int target_count);

// The label of a tick value. `step` is the tick step; it decides the automatic count of decimals.
PLOTVIEW_EXPORT QString formatTick(double value, const AxisFormat &format, double step);

// The labels of all ticks of an axis. Automatic decimals are shared by all labels, so that in
// scientific notation 5.0e-01 stands next to 1.5e+00 rather than 5e-01.
PLOTVIEW_EXPORT QStringList tickLabels(const Ticks &ticks, const AxisFormat &format);

} // namespace plotview
