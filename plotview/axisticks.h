#pragma once

// Axis ranges, tick positions and tick label texts of the plot view.
//
// Ticks fall on "nice" numbers: multiples of 1, 2 or 5 times a power of ten, so that a reader can
// interpolate between them; on a logarithmic axis they fall on 1, 2 and 5 times the powers of ten. Labels are formatted with std::to_chars, never through a locale, so a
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
    double step = 0.0; // 0 when the ticks are not evenly spaced (the decades of a logarithmic axis)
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

// Ticks of a logarithmic axis over the data values of `range` (0 < lower < upper): 1, 2 and 5
// times the powers of ten when no more than `target_count` of them fall in the range, else the
// powers of ten alone, every n-th of them when even those are too many. A range narrower than a
// decade gets the linear nice ticks instead, which a reader can interpolate just as well there.
// Every value is the double nearest to its decimal text (5e-3, not 5 * 0.001). Empty for an
// unusable range.
PLOTVIEW_EXPORT Ticks logTicks(AxisRange range, int target_count);

// The labels of the ticks of a logarithmic axis. Evenly spaced ticks are labelled as on a linear
// axis; the 1-2-5 and decade ticks are exact numbers and are written as such, each with the
// shortest text (0.002, 1000, 1e+20), or in scientific notation with `format.decimals` digits
// after the point (none when absent) when `format.scientific` is set.
PLOTVIEW_EXPORT QStringList logTickLabels(const Ticks &ticks, const AxisFormat &format);

} // namespace plotview
