/*
 * Turns long runs of samples into pixel polylines and polygons small enough to paint. A curve is
 * mapped by DataTransform, split into runs at points that are not finite, thinned by pixel column
 * when dense, and then cut at the rectangle. A band arrives in pixels already; it is split and
 * thinned in a similar way, its two edges are joined into one closed outline, and that outline is
 * cut one side at a time. Pixel y grows downwards throughout, so the smallest y is the highest
 * point on screen.
 */
#include <plotview/plotgeometry.h>

#include <algorithm>
#include <cmath>
#include <limits>

namespace plotview {

namespace {

bool isFinite(QPointF p)
{
    return std::isfinite(p.x()) && std::isfinite(p.y());
}

// Liang-Barsky: the part of the segment a-b inside `clip`, as parameters 0 <= t0 <= t1 <= 1.
bool clipSegment(QPointF a, QPointF b, const QRectF &clip, double &t0, double &t1)
{
    t0 = 0.0;
    t1 = 1.0;
    const double dx = b.x() - a.x();
    const double dy = b.y() - a.y();
    // For each side (left, right, top, bottom) the point at parameter t is inside when t * p[i] <=
    // q[i]. A negative p means the segment enters across that side as t grows, a positive one that
    // it leaves.
    const double p[4] = {-dx, dx, -dy, dy};
    const double q[4] = {a.x() - clip.left(), clip.right() - a.x(), a.y() - clip.top(), clip.bottom() - a.y()};
    for (int i = 0; i < 4; ++i) {
        // Parallel to this side, so q alone decides. A segment of zero length takes this branch
        // four times and keeps 0 to 1 when its point is inside.
        if (p[i] == 0.0) {
            if (q[i] < 0.0)
                return false;
            continue;
        }
        // From x = -10 to x = 10 with the left side at 0, p is -20 and q is -10, so the segment
        // enters at t = 0.5.
        const double t = q[i] / p[i];
        if (p[i] < 0.0) {
            if (t > t1)
                return false;
            t0 = std::max(t0, t);
        } else {
            if (t < t0)
                return false;
            t1 = std::min(t1, t);
        }
    }
    return true;
}

QPointF along(QPointF a, QPointF b, double t)
{
    // The ends are returned as they are, since a + (b - a) * 1 may differ from b by rounding.
    return t == 0.0 ? a : t == 1.0 ? b : a + (b - a) * t;
}

// Pixel columns are counted from `left`; everything outside [left, right) shares one column
// per side so that long stretches outside collapse to their ends.
qint64 columnOf(double x, double left, double right)
{
    if (x < left)
        return -1;
    if (x >= right)
        return std::numeric_limits<qint64>::max();
    // With `left` at 10.5, x = 12.4 falls in column 1. The two tests above bound the difference by
    // the width, so the cast cannot overflow for huge coordinates.
    return qint64(std::floor(x - left));
}

} // namespace

// Solves pixel = offset + value * scale so that the lower ends fall on the left and bottom edges.
// The y scale is negative: a view of 0 to 10 between top 0 and bottom 200 gives m_sy = -20 and
// m_oy = 200, so 10 maps to 0. Both spans must be nonzero.
DataTransform::DataTransform(AxisRange x, AxisRange y, const QRectF &area)
{
    m_sx = area.width() / x.span();
    m_sy = -area.height() / y.span();
    m_ox = area.left() - x.lower * m_sx;
    m_oy = area.bottom() - y.lower * m_sy;
}

QPolygonF decimateByColumn(std::span<const QPointF> pixels, double left, double right)
{
    QPolygonF out;
    std::size_t i = 0;
    while (i < pixels.size()) {
        const qint64 column = columnOf(pixels[i].x(), left, right);
        std::size_t end = i + 1;
        while (end < pixels.size() && columnOf(pixels[end].x(), left, right) == column)
            ++end;
        if (column < 0 || column == std::numeric_limits<qint64>::max()) {
            out.append(pixels[i]);
            if (end - 1 > i)
                out.append(pixels[end - 1]);
        } else {
            // Indices rather than y values are kept, so that the two points can be written in
            // their original order. When all points of a column share one y, only the first is
            // kept.
            std::size_t low = i, high = i;
            for (std::size_t k = i + 1; k < end; ++k) {
                if (pixels[k].y() < pixels[low].y())
                    low = k;
                if (pixels[k].y() > pixels[high].y())
                    high = k;
            }
            out.append(pixels[std::min(low, high)]);
            if (low != high)
                out.append(pixels[std::max(low, high)]);
        }
        i = end;
    }
    return out;
}

std::vector<QPolygonF> clipPolyline(std::span<const QPointF> pixels, const QRectF &clip)
{
    std::vector<QPolygonF> parts;
    if (pixels.size() == 1 && clip.contains(pixels.front()))
        parts.push_back(QPolygonF{pixels.front()});
    bool open = false; // the last part ends at the end of the previous segment
    for (std::size_t i = 1; i < pixels.size(); ++i) {
        const QPointF a = pixels[i - 1], b = pixels[i];
        double t0 = 0.0, t1 = 1.0;
        if (!clipSegment(a, b, clip, t0, t1)) {
            open = false;
            continue;
        }
        // While the part is open, its last point already equals a, so only the new end is added.
        if (!open || t0 > 0.0) {
            parts.emplace_back();
            parts.back().append(along(a, b, t0));
        }
        parts.back().append(along(a, b, t1));
        // A segment cut before its end has left the rectangle; the next visible one must start a
        // new part.
        open = t1 == 1.0;
    }
    return parts;
}

std::vector<QPolygonF> curvePolylines(std::span<const QPointF> data, const DataTransform &transform, const QRectF &clip)
{
    std::vector<QPolygonF> out;
    std::vector<QPointF> run;
    run.reserve(data.size());
    const auto flush = [&] {
        if (run.empty())
            return;
        // Dense runs first lose the points that share a pixel column, then get clipped.
        const double columns = std::max(1.0, clip.width());
        std::vector<QPolygonF> parts;
        // Decimation leaves at most two points per inside column, so it pays only well above that:
        // at a width of 800, runs of up to 3200 points pass unchanged.
        if (double(run.size()) > 4 * columns) {
            const QPolygonF reduced = decimateByColumn(run, clip.left(), clip.right());
            parts = clipPolyline(std::span<const QPointF>(reduced.constData(), reduced.size()), clip);
        } else {
            parts = clipPolyline(run, clip);
        }
        for (QPolygonF &part : parts)
            out.push_back(std::move(part));
        run.clear();
    };
    for (const QPointF &point : data) {
        // Finite data can still overflow in the mapping, so the pixel is tested as well and breaks
        // the curve in the same way.
        const QPointF pixel = isFinite(point) ? transform.map(point) : QPointF(NAN, NAN);
        if (isFinite(pixel))
            run.push_back(pixel);
        else
            flush();
    }
    flush();
    return out;
}

namespace {

// One side of the clip rectangle for Sutherland-Hodgman: `inside` tells which points it keeps,
// `cut` where the segment from a to b crosses it.
template <typename Inside, typename Cut>
QPolygonF clipAgainst(const QPolygonF &polygon, Inside inside, Cut cut)
{
    QPolygonF out;
    if (polygon.isEmpty())
        return out;
    out.reserve(polygon.size() + 4);
    // Starting from the last point makes the closing edge the first one tested.
    QPointF previous = polygon.back();
    bool previous_inside = inside(previous);
    for (const QPointF &point : polygon) {
        const bool point_inside = inside(point);
        if (point_inside != previous_inside)
            out.append(cut(previous, point));
        if (point_inside)
            out.append(point);
        previous = point;
        previous_inside = point_inside;
    }
    return out;
}

QPointF atX(QPointF a, QPointF b, double x)
{
    // The divisor is not zero, because clipAgainst asks for a cut only when a and b lie on
    // different sides of the line.
    const double t = (x - a.x()) / (b.x() - a.x());
    return {x, a.y() + (b.y() - a.y()) * t};
}

QPointF atY(QPointF a, QPointF b, double y)
{
    const double t = (y - a.y()) / (b.y() - a.y());
    return {a.x() + (b.x() - a.x()) * t, y};
}

} // namespace

QPolygonF clipPolygon(std::span<const QPointF> polygon, const QRectF &clip)
{
    QPolygonF result(polygon.begin(), polygon.end());
    const double left = clip.left(), right = clip.right(), top = clip.top(), bottom = clip.bottom();
    result = clipAgainst(
        result, [&](QPointF p) { return p.x() >= left; }, [&](QPointF a, QPointF b) { return atX(a, b, left); });
    result = clipAgainst(
        result, [&](QPointF p) { return p.x() <= right; }, [&](QPointF a, QPointF b) { return atX(a, b, right); });
    result = clipAgainst(
        result, [&](QPointF p) { return p.y() >= top; }, [&](QPointF a, QPointF b) { return atY(a, b, top); });
    result = clipAgainst(
        result, [&](QPointF p) { return p.y() <= bottom; }, [&](QPointF a, QPointF b) { return atY(a, b, bottom); });
    // Corners of the polygon on the border come out twice.
    result.erase(std::unique(result.begin(), result.end()), result.end());
    // std::unique compares neighbours only, so a repeat across the closing edge is removed here.
    if (result.size() > 1 && result.front() == result.back())
        result.removeLast();
    if (result.size() < 3)
        result.clear();
    return result;
}

std::vector<QPolygonF> bandPolygons(std::span<const QPointF> upper, std::span<const QPointF> lower, const QRectF &clip)
{
    std::vector<QPolygonF> out;
    const std::size_t count = std::min(upper.size(), lower.size());
    const double columns = std::max(1.0, clip.width());
    std::vector<QPointF> top, bottom;
    const auto flush = [&] {
        // A single sample encloses no area and is dropped. Otherwise the outline runs forward
        // along the top and back along the bottom.
        if (top.size() >= 2) {
            QPolygonF polygon;
            polygon.reserve(qsizetype(top.size() + bottom.size()));
            polygon.append(QPolygonF(top.begin(), top.end()));
            for (auto it = bottom.rbegin(); it != bottom.rend(); ++it)
                polygon.append(*it);
            QPolygonF clipped = clipPolygon(std::span<const QPointF>(polygon.constData(), polygon.size()), clip);
            if (!clipped.isEmpty())
                out.push_back(std::move(clipped));
        }
        top.clear();
        bottom.clear();
    };
    std::size_t i = 0;
    while (i < count) {
        if (!isFinite(upper[i]) || !isFinite(lower[i])) {
            flush();
            ++i;
            continue;
        }
        std::size_t end = i + 1;
        while (end < count && isFinite(upper[end]) && isFinite(lower[end]))
            ++end;
        // A finite run: dense runs keep, per pixel column, the first and last x at the column's
        // highest upper and lowest lower pixel, which covers every sample of the column.
        if (double(end - i) <= 4 * columns) {
            for (std::size_t k = i; k < end; ++k) {
                top.push_back(upper[k]);
                bottom.push_back(lower[k]);
            }
        } else {
            std::size_t k = i;
            while (k < end) {
                const qint64 column = columnOf(upper[k].x(), clip.left(), clip.right());
                std::size_t stop = k + 1;
                // Pixel y grows downwards, so the highest upper edge is a minimum and the lowest
                // lower edge a maximum.
                double high = upper[k].y(), low = lower[k].y();
                while (stop < end && columnOf(upper[stop].x(), clip.left(), clip.right()) == column) {
                    high = std::min(high, upper[stop].y());
                    low = std::max(low, lower[stop].y());
                    ++stop;
                }
                if (column < 0 || column == std::numeric_limits<qint64>::max()) {
                    // Outside the area only the ends matter: the edges into it stay exact.
                    top.push_back(upper[k]);
                    bottom.push_back(lower[k]);
                    if (stop - 1 > k) {
                        top.push_back(upper[stop - 1]);
                        bottom.push_back(lower[stop - 1]);
                    }
                } else {
                    const double first_x = upper[k].x(), last_x = upper[stop - 1].x();
                    top.emplace_back(first_x, high);
                    bottom.emplace_back(first_x, low);
                    if (stop - 1 > k) {
                        top.emplace_back(last_x, high);
                        bottom.emplace_back(last_x, low);
                    }
                }
                k = stop;
            }
        }
        flush();
        i = end;
    }
    return out;
}

} // namespace plotview
