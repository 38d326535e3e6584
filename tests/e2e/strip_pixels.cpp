// Checks the record strip of an open strategy row in a screenshot. Within a search area it
// finds the line of markers (the pixels of a marker colour itself), then reads every pixel of
// that line and of the scroll bar under it:
//   - on the line, each pixel is the strip's background, or a marker colour laid on it (any
//     share of it: the markers' edges are smoothed);
//   - under it, each pixel is the background or the scroll bar's colour laid on it, and some
//     are the bar's thumb (the strip has enough markers to scroll).
// Anything else (fragments of earlier frames, other text, a native scroll bar, a band of
// another colour) fails, and so do markers cut at the top or bottom.
//
// usage: strip_pixels IMAGE LEFT TOP WIDTH HEIGHT BACKGROUND BAR MARKER... (colours #rrggbb)
#include <QColor>
#include <QImage>
#include <QList>
#include <QRect>
#include <QString>
#include <QVector3D>
#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace {

// Rounding of smoothed edges and of the theme's translucent colours, in 0-255 steps.
constexpr float kTolerance = 10;
constexpr int kMarkerHeight = 13;

QVector3D rgbOf(const QColor& color) {
    return {float(color.red()), float(color.green()), float(color.blue())};
}

// How far `pixel` lies from the blends of `from` with `to`, and how much of `to` it holds.
float distanceFromBlend(QVector3D pixel, QVector3D from, QVector3D to, float* share) {
    const QVector3D span = to - from;
    const float length = QVector3D::dotProduct(span, span);
    const float t = std::clamp(
        length > 0 ? QVector3D::dotProduct(pixel - from, span) / length : 0.0F, 0.0F, 1.0F);
    *share = t;
    return (pixel - (from + t * span)).length();
}

struct Reading {
    int pixels = 0;
    int wrong = 0;
    int strong = 0;  // pixels of one of the colours itself
};

Reading read(const QImage& image, const QRect& area, QVector3D background,
             const QList<QVector3D>& colours, const char* what) {
    Reading reading;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            const QVector3D pixel = rgbOf(image.pixelColor(x, y));
            ++reading.pixels;
            bool fits = false;
            for (const QVector3D& colour : colours) {
                float share = 0;
                if (distanceFromBlend(pixel, background, colour, &share) <= kTolerance) {
                    fits = true;
                    reading.strong += share > 0.35F;
                    break;
                }
            }
            if (!fits && ++reading.wrong <= 8) {
                std::fprintf(stderr, "%s: pixel (%d, %d) is %s\n", what, x, y,
                             qPrintable(image.pixelColor(x, y).name()));
            }
        }
    }
    std::printf("%s (%d,%d %dx%d): %d pixels, %d wrong, %d of the colour\n", what, area.left(),
                area.top(), area.width(), area.height(), reading.pixels, reading.wrong,
                reading.strong);
    return reading;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 9) {
        std::fprintf(stderr, "usage: %s IMAGE LEFT TOP WIDTH HEIGHT BACKGROUND BAR MARKER...\n",
                     argv[0]);
        return 2;
    }
    const QImage image(QString::fromLocal8Bit(argv[1]));
    if (image.isNull()) {
        std::fprintf(stderr, "cannot read %s\n", argv[1]);
        return 2;
    }
    const QRect search =
        QRect(atoi(argv[2]), atoi(argv[3]), atoi(argv[4]), atoi(argv[5])).intersected(image.rect());
    const QVector3D background = rgbOf(QColor(QString::fromLatin1(argv[6])));
    const QVector3D bar = rgbOf(QColor(QString::fromLatin1(argv[7])));
    QList<QVector3D> markers;
    for (int i = 8; i < argc; ++i) {
        markers.append(rgbOf(QColor(QString::fromLatin1(argv[i]))));
    }

        // The line of markers: where the markers' colours stand out of the background.
    QRect line;
    for (int y = search.top(); y <= search.bottom(); ++y) {
        for (int x = search.left(); x <= search.right(); ++x) {
            const QVector3D pixel = rgbOf(image.pixelColor(x, y));
            for (const QVector3D& marker : markers) {
                float share = 0;
                if (distanceFromBlend(pixel, background, marker, &share) <= kTolerance &&
                    share > 0.5F) {
                    line = line.united(QRect(x, y, 1, 1));
                }
            }
        }
    }
    if (line.isEmpty()) {
        std::fprintf(stderr, "no marker in the search area\n");
        return 1;
    }
    bool ok = true;
    if (line.height() > kMarkerHeight || line.height() < kMarkerHeight - 4) {
        std::fprintf(stderr, "the markers are %d pixels high, not about %d: cut or smeared\n",
                     line.height(), kMarkerHeight);
        ok = false;
    }
    const Reading marks =
        read(image, line.adjusted(0, -2, 0, 2), background, markers, "marker line");
    const Reading scroll = read(image, QRect(line.left(), line.bottom() + 3, line.width(), 9),
                                background, {bar}, "scroll bar");
    ok = ok && marks.wrong == 0 && marks.strong > 0 && scroll.wrong == 0 && scroll.strong > 0;
    return ok ? 0 : 1;
}
