#include <plotview/plotgeometry.h>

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
    const double p[4] = {-dx, dx, -dy, dy};
    const double q[4] = {a.x() - clip.left(), clip.right() - a.x(), a.y() - clip.top(), clip.bottom() - a.y()};
    for (int i = 0; i < 4; ++i) {
        if (p[i] == 0.0) {
            if (q[i] < 0.0)
                return false;
            continue;
        }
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
    return qint64(std::floor(x - left));
}

} // namespace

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
        if (!open || t0 > 0.0) {
            parts.emplace_back();
            parts.back().append(along(a, b, t0));
        }
        parts.back().append(along(a, b, t1));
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
        const QPointF pixel = isFinite(point) ? transform.map(point) : QPointF(NAN, NAN);
        if (isFinite(pixel))
            run.push_back(pixel);
        else
            flush();
    }
    flush();
    return out;
}

} // namespace plotview
