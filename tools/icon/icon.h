// The program's icon: a key cap with the character 五 (the Wubi 86 key G) on it.
// One description of the picture is written out twice: as SVG text, and as
// PNG pictures rendered with QPainter at the sizes of the hicolor theme.
#pragma once

#include <QByteArray>
#include <QColor>
#include <QImage>
#include <QList>
#include <QPainterPath>
#include <QRectF>
#include <QString>

namespace icon {

// The picture is drawn on a canvas of kCanvas x kCanvas units.
constexpr int kCanvas = 256;
// The PNG sizes, in pixels.
const QList<int> &pngSizes();

struct Shape {
    enum Kind { RoundedRect, Path };
    Kind kind = Path;
    QRectF rect;          // RoundedRect
    qreal radius = 0;     // RoundedRect
    QPainterPath path;    // Path: coordinates on the canvas, nonzero fill
    QColor fill;
    QColor stroke;        // invalid: no outline
    qreal strokeWidth = 0;
    bool operator==(const Shape &) const = default;
};

struct Fonts {
    QString cjk;    // a font file holding 五
    QString latin;  // a font file holding G
};
Fonts defaultFonts();

// The icon's shapes, back to front. The glyph outlines come from the fonts;
// every coordinate is rounded to 1/100 unit so the SVG text holds it exactly.
bool build(const Fonts &fonts, QList<Shape> *shapes, QString *error);

QByteArray toSvg(const QList<Shape> &shapes);
// Reads back what toSvg writes (rect and path elements, M L C Z commands).
bool fromSvg(const QByteArray &svg, QList<Shape> *shapes, QString *error);

// size x size pixels, ARGB32 with a transparent background.
QImage render(const QList<Shape> &shapes, int size);
QByteArray toPng(const QImage &image);

// File names in the icon folder.
QString svgName();
QString pngName(int size);

// Writes tazuro.svg and tazuro-<size>.png into dir.
bool writeAll(const Fonts &fonts, const QString &dir, QString *error);

} // namespace icon
