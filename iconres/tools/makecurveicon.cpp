// Draws the application icon: a scatter of measured points with the curve fitted through them.
// Run once by hand when the picture changes; the PNG it writes is committed next to the resource
// file, so the normal build does not need this program.
//
//   makecurveicon <output.png> [size]
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QPointF>
#include <QTextStream>

#include <array>
#include <charconv>
#include <cmath>
#include <string_view>

namespace {

// The picture is drawn in a 64x64 unit box and scaled to the requested size.
constexpr double box = 64.0;

double fittedCurve(double x) // a saturating growth curve, rising from the lower left
{
    return 50.0 - 36.0 * (1.0 - std::exp(-(x - 12.0) / 15.0));
}

void drawBackground(QPainter &p)
{
    QPainterPath card;
    card.addRoundedRect(QRectF(2, 2, box - 4, box - 4), 9, 9);
    p.fillPath(card, QColor(0xfb, 0xfb, 0xf7));
    p.setPen(QPen(QColor(0x4a, 0x55, 0x68), 2.0));
    p.drawPath(card);
}

void drawAxes(QPainter &p)
{
    p.setPen(QPen(QColor(0x8a, 0x93, 0xa3), 2.0, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(10, 10), QPointF(10, 54));
    p.drawLine(QPointF(10, 54), QPointF(54, 54));
}

void drawCurve(QPainter &p)
{
    QPainterPath path(QPointF(12, fittedCurve(12)));
    for (double x = 13; x <= 54; x += 1.0)
        path.lineTo(x, fittedCurve(x));
    p.setPen(QPen(QColor(0xd9, 0x3a, 0x2b), 3.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    p.drawPath(path);
}

void drawPoints(QPainter &p)
{
    // Measured points scattered around the curve: (x, offset from the curve).
    constexpr std::array<std::pair<double, double>, 6> points{{
        {16, -6.0},
        {23, 5.5},
        {30, -5.5},
        {37, 6.0},
        {44, -5.0},
        {51, 5.0},
    }};
    p.setPen(QPen(QColor(0x1f, 0x4e, 0x9c), 1.5));
    p.setBrush(QColor(0x3d, 0x7e, 0xe0));
    for (const auto &[x, dy] : points)
        p.drawEllipse(QPointF(x, fittedCurve(x) + dy), 3.2, 3.2);
}

QImage renderIcon(int size)
{
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.scale(size / box, size / box);
    drawBackground(p);
    drawAxes(p);
    drawCurve(p);
    drawPoints(p);
    p.end();
    return image;
}

int parseSize(std::string_view text)
{
    int size = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), size);
    if (ec != std::errc() || end != text.data() + text.size() || size < 16 || size > 1024)
        return 0;
    return size;
}

} // namespace

int main(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    QTextStream err(stderr);
    if (argc < 2 || argc > 3) {
        err << "usage: makecurveicon <output.png> [size]\n";
        return 2;
    }
    const int size = argc == 3 ? parseSize(argv[2]) : 64;
    if (size == 0) {
        err << "size must be a whole number from 16 to 1024\n";
        return 2;
    }
    const QString output = QString::fromLocal8Bit(argv[1]);
    if (!renderIcon(size).save(output, "PNG")) {
        err << "cannot write " << output << '\n';
        return 1;
    }
    return 0;
}
