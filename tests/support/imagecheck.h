#pragma once

// Telling a rendered image from a blank one in tests.

#include <QImage>
#include <QSet>

// The count of distinct colours on every `step`-th pixel of every `step`-th row: a blank or
// uniform rendering has one or two, a drawn window or plot many.
inline int distinctColours(const QImage &image, int step = 2)
{
    QSet<QRgb> colours;
    for (int y = 0; y < image.height(); y += step) {
        for (int x = 0; x < image.width(); x += step)
            colours.insert(image.pixel(x, y));
    }
    return int(colours.size());
}
