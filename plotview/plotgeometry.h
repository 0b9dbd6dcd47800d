#pragma once

// Geometry of the plot view's drawing: the map from data values to pixels, the reduction of a long
// curve or band to the few points that can be told apart on screen, and the clipping that keeps
// huge pixel coordinates away from the painter.

#include <plotview/axisticks.h>
#include <plotview/plotview_export.h>

#include <QPointF>
#include <QPolygonF>
#include <QRectF>

#include <cmath>
#include <span>
#include <vector>

namespace plotview {

enum class AxisScale { Linear, Logarithmic };

// A data value in axis coordinates, in which the view is linear: the value itself on a linear
// axis, its decimal logarithm on a logarithmic one, NaN for a value that axis cannot show (<= 0).
inline double toAxis(double value, AxisScale scale)
{
    if (scale == AxisScale::Linear)
        return value;
    return value > 0.0 ? std::log10(value) : NAN;
}

inline double fromAxis(double coordinate, AxisScale scale)
{
    return scale == AxisScale::Linear ? coordinate : std::pow(10.0, coordinate);
}

// Data coordinates to pixels of a plot area: x grows to the right, y upwards.
class PLOTVIEW_EXPORT DataTransform {
public:
    DataTransform(AxisRange x, AxisRange y, const QRectF &area);

    QPointF map(QPointF data) const { return {m_ox + data.x() * m_sx, m_oy + data.y() * m_sy}; }
    QPointF unmap(QPointF pixel) const { return {(pixel.x() - m_ox) / m_sx, (pixel.y() - m_oy) / m_sy}; }

private:
    double m_sx, m_sy, m_ox, m_oy;
};

// Keeps, for each run of consecutive points that fall in one pixel column of [left, right), only
// the points with the smallest and the largest y, in their original order: at most two points per
// column, drawn as the same vertical stroke. Outside the columns only the first and last point of
// each run is kept, which is all that the segments entering and leaving the area need.
PLOTVIEW_EXPORT QPolygonF decimateByColumn(std::span<const QPointF> pixels, double left, double right);

// The parts of a polyline inside `clip`, with the segments cut at its border. A polyline that
// leaves the rectangle and comes back gives several parts.
PLOTVIEW_EXPORT std::vector<QPolygonF> clipPolyline(std::span<const QPointF> pixels, const QRectF &clip);

// The curve as pixel polylines ready to draw: mapped, broken where a point is not finite (a fitted
// function that has no value there), reduced to two points per pixel column where it is far
// denser than the pixels, and clipped to `clip`.
PLOTVIEW_EXPORT std::vector<QPolygonF> curvePolylines(std::span<const QPointF> data, const DataTransform &transform,
                                                      const QRectF &clip);

// The part of the closed polygon inside `clip` (Sutherland-Hodgman): a filled area cut at the
// border, with coordinates no farther out than the border. Empty when nothing is inside.
PLOTVIEW_EXPORT QPolygonF clipPolygon(std::span<const QPointF> polygon, const QRectF &clip);

// The area between two lines in pixels, sampled at the same points (`upper[i]` and `lower[i]`
// belong together; x ascending), as closed polygons ready to fill: broken where a sample is not
// finite, reduced to the envelope of each pixel column where the samples are far denser than the
// pixels, and clipped to `clip`.
PLOTVIEW_EXPORT std::vector<QPolygonF> bandPolygons(std::span<const QPointF> upper, std::span<const QPointF> lower,
                                                    const QRectF &clip);

} // namespace plotview
