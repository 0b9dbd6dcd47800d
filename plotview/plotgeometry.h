#pragma once

// Geometry of the plot view's drawing: the map from data values to pixels, and the reduction of
// a long curve to the few points that can be told apart on screen.

#include <plotview/axisticks.h>
#include <plotview/plotview_export.h>

#include <QPointF>
#include <QPolygonF>
#include <QRectF>

#include <span>
#include <vector>

namespace plotview {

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

} // namespace plotview
