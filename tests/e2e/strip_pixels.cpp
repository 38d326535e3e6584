// Checks the pixels of a strategy row's record strip in a screenshot: inside the given
// rectangle every pixel is the strip's background, or a marker colour laid on that background
// (any share of it: the markers' edges are smoothed). Anything else (fragments of earlier
// frames, other text, a native scroll bar) fails. At least a few pixels must be a marker
// colour itself, so an empty or covered strip fails too.
//
// usage: strip_pixels IMAGE LEFT TOP WIDTH HEIGHT BACKGROUND MARKER... (colours as #rrggbb)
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

constexpr float kTolerance = 6;  // per-channel rounding of the blends, in 0-255 steps
constexpr int kMinimumMarkerPixels = 20;

QVector3D rgbOf(const QColor& color) {
    return {float(color.red()), float(color.green()), float(color.blue())};
}

// The distance of `pixel` from the segment between `from` and `to`, and where on it it lies.
float distanceFromBlend(QVector3D pixel, QVector3D from, QVector3D to, float* share) {
    const QVector3D span = to - from;
    const float length = QVector3D::dotProduct(span, span);
    float t = length > 0 ? QVector3D::dotProduct(pixel - from, span) / length : 0;
    t = std::clamp(t, 0.0F, 1.0F);
    *share = t;
    return (pixel - (from + t * span)).length();
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 8) {
        std::fprintf(stderr, "usage: %s IMAGE LEFT TOP WIDTH HEIGHT BACKGROUND MARKER...\n",
                     argv[0]);
        return 2;
    }
    const QImage image(QString::fromLocal8Bit(argv[1]));
    if (image.isNull()) {
        std::fprintf(stderr, "cannot read %s\n", argv[1]);
        return 2;
    }
    const QRect area(atoi(argv[2]), atoi(argv[3]), atoi(argv[4]), atoi(argv[5]));
    const QVector3D background = rgbOf(QColor(QString::fromLatin1(argv[6])));
    QList<QVector3D> markers;
    for (int i = 7; i < argc; ++i) {
        markers.append(rgbOf(QColor(QString::fromLatin1(argv[i]))));
    }

    int wrong = 0;
    int markerPixels = 0;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            const QVector3D pixel = rgbOf(image.pixelColor(x, y));
            bool fits = false;
            for (const QVector3D& marker : markers) {
                float share = 0;
                // Tolerance in each of three channels, so the distance allows for √3 of it.
                if (distanceFromBlend(pixel, background, marker, &share) <= kTolerance * 1.75F) {
                    fits = true;
                    markerPixels += share > 0.9F;
                    break;
                }
            }
            if (!fits) {
                if (wrong < 10) {
                    std::fprintf(stderr, "pixel (%d, %d) is %s\n", x, y,
                                 qPrintable(image.pixelColor(x, y).name()));
                }
                ++wrong;
            }
        }
    }
    std::printf("%d pixels, %d neither background nor marker, %d of a marker's own colour\n",
                area.width() * area.height(), wrong, markerPixels);
    return wrong == 0 && markerPixels >= kMinimumMarkerPixels ? 0 : 1;
}
