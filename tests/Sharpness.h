// Whether the big item glyphs are drawn at the screen's resolution: not a
// 1x drawing enlarged.
#pragma once

#include "app/TForm1.h"

#include <QImage>
#include <QPainter>
#include <QTest>

#include <cmath>

// Widths of the glyph's edges, in device pixels: the pixels between 1/8 and
// 7/8 of the way from ink to background, for each pixel on the half-way
// contour. A glyph drawn at the device's resolution has edges about a pixel
// wide; one drawn at 1x and enlarged has edges as wide as the enlargement.
inline double edgeWidth(const QImage &picture, int background)
{
    const QImage g = picture.convertToFormat(QImage::Format_Grayscale8);
    const int low = background / 8, mid = background / 2, high = background - background / 8;
    int partial = 0, contour = 0;
    for (int y = 1; y + 1 < g.height(); ++y) {
        const uchar *row = g.constScanLine(y);
        const uchar *up = g.constScanLine(y - 1);
        const uchar *down = g.constScanLine(y + 1);
        for (int x = 1; x + 1 < g.width(); ++x) {
            partial += row[x] > low && row[x] < high;
            contour += row[x] < mid && (row[x - 1] >= mid || row[x + 1] >= mid || up[x] >= mid || down[x] >= mid);
        }
    }
    return contour ? double(partial) / contour : 0;
}

// `text` drawn in black on `background` in `font` at `pixels`, on a 1x image.
inline QImage drawnAt(QFont font, int pixels, const QString &text, QSize size, QColor background)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(background);
    font.setPixelSize(pixels);
    QPainter p(&image);
    p.setFont(font);
    p.setPen(Qt::black);
    p.drawText(image.rect(), Qt::AlignLeft | Qt::AlignTop, text);
    return image;
}

// `shot`: the label as shown, in device pixels at `scale`. Its glyph's edges
// are as narrow as the glyph drawn at full resolution, well under those of a
// 1x drawing enlarged. `layout` names the layout in the log.
inline void checkGlyphSharp(const QImage &shot, TLabel *label, qreal scale, int layout)
{
    const QColor background = shot.pixelColor(0, 0);
    const int pixels = label->font().pixelSize();
    const QImage sharp = drawnAt(label->font(), int(std::lround(pixels * scale)), label->text(), shot.size(), background);
    const QImage enlarged = drawnAt(label->font(), pixels, label->text(), label->size(), background)
                                .scaled(shot.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    const int bg = qGray(background.rgb());
    const double ours = edgeWidth(shot, bg), best = edgeWidth(sharp, bg), blurred = edgeWidth(enlarged, bg);
    qInfo("layout %d, %d px at %g: edge width %.2f, drawn at full resolution %.2f, 1x enlarged %.2f", layout,
          pixels, scale, ours, best, blurred);
    QVERIFY(best > 0 && blurred > best);
    QVERIFY2(ours <= best * 1.3 && ours < blurred * 0.6,
             qPrintable(QStringLiteral("edge width %1 (full resolution %2, enlarged %3)")
                            .arg(ours).arg(best).arg(blurred)));
}
