#include "icon.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImageWriter>
#include <QPainter>
#include <QPen>
#include <QRawFont>
#include <QSaveFile>
#include <QTransform>
#include <QXmlStreamReader>

#include <cmath>

namespace icon {

namespace {

// Colours of the key cap and its legends.
const QColor kKeySide(0x25, 0x42, 0x5c);
const QColor kKeyTop(0xfb, 0xf7, 0xee);
const QColor kGlyph(0xc6, 0x28, 0x28);
const QColor kLegend(0x25, 0x42, 0x5c);

// Geometry on the 256-unit canvas.
const QRectF kSideRect(12, 16, 232, 228);
constexpr qreal kSideRadius = 40;
const QRectF kTopRect(30, 22, 196, 192);
constexpr qreal kTopRadius = 28;
// The character's bounding box is fitted into this box, keeping its shape.
const QRectF kGlyphBox(68, 66, 136, 132);
constexpr qreal kGlyphOutline = 8;  // thickens the light strokes of a Song face
// The key's letter, top left on the key top: its bounding box gets this height.
const QPointF kLegendTopLeft(46, 38);
constexpr qreal kLegendHeight = 34;

const QString kCharacter = QStringLiteral("五");
const QString kLetter = QStringLiteral("G");

qreal round2(qreal v)
{
    const qreal r = std::round(v * 100.0) / 100.0;
    return r == 0 ? 0 : r;  // no negative zero
}

QPointF round2(QPointF p) { return {round2(p.x()), round2(p.y())}; }

// A copy of path with every point rounded to 1/100 unit; subpaths that end
// where they started are closed.
QPainterPath rounded(const QPainterPath &path)
{
    QPainterPath out;
    out.setFillRule(Qt::WindingFill);
    for (int i = 0; i < path.elementCount(); ++i) {
        const QPainterPath::Element e = path.elementAt(i);
        const QPointF p = round2(QPointF(e.x, e.y));
        switch (e.type) {
        case QPainterPath::MoveToElement:
            out.moveTo(p);
            break;
        case QPainterPath::LineToElement:
            out.lineTo(p);
            break;
        case QPainterPath::CurveToElement: {
            const QPainterPath::Element c2 = path.elementAt(i + 1);
            const QPainterPath::Element end = path.elementAt(i + 2);
            out.cubicTo(p, round2(QPointF(c2.x, c2.y)), round2(QPointF(end.x, end.y)));
            i += 2;
            break;
        }
        case QPainterPath::CurveToDataElement:
            break;  // consumed above
        }
    }
    return out;
}

// The outline of one character of a font file, scaled and moved so that its
// bounding box fits into box (centred) or, with topLeftHeight, so that it has
// that height and its top left corner at box.topLeft().
bool glyphPath(const QString &fontFile, const QString &text, const QRectF &box, bool fitHeightAtTopLeft,
               QPainterPath *out, QString *error)
{
    if (!QFile::exists(fontFile)) {
        *error = QStringLiteral("font file %1 is missing").arg(fontFile);
        return false;
    }
    QRawFont raw(fontFile, 256, QFont::PreferNoHinting);
    if (!raw.isValid()) {
        *error = QStringLiteral("font file %1 cannot be read").arg(fontFile);
        return false;
    }
    const QList<quint32> glyphs = raw.glyphIndexesForString(text);
    if (glyphs.size() != 1 || glyphs.first() == 0 || !raw.supportsCharacter(text.at(0))) {
        *error = QStringLiteral("font file %1 has no glyph for %2").arg(fontFile, text);
        return false;
    }
    const QPainterPath path = raw.pathForGlyph(glyphs.first());
    const QRectF br = path.boundingRect();
    if (br.isEmpty()) {
        *error = QStringLiteral("the glyph for %1 in %2 is empty").arg(text, fontFile);
        return false;
    }
    QTransform t;
    if (fitHeightAtTopLeft) {
        const qreal s = box.height() / br.height();
        t.translate(box.left(), box.top());
        t.scale(s, s);
        t.translate(-br.left(), -br.top());
    } else {
        const qreal s = std::min(box.width() / br.width(), box.height() / br.height());
        t.translate(box.center().x(), box.center().y());
        t.scale(s, s);
        t.translate(-br.center().x(), -br.center().y());
    }
    *out = rounded(t.map(path));
    return true;
}

QString num(qreal v)
{
    QString s = QString::number(round2(v), 'f', 2);
    while (s.endsWith(QLatin1Char('0')))
        s.chop(1);
    if (s.endsWith(QLatin1Char('.')))
        s.chop(1);
    return s;
}

QString pointText(QPointF p) { return num(p.x()) + QLatin1Char(' ') + num(p.y()); }

QString pathData(const QPainterPath &path)
{
    QStringList parts;
    QPointF start;
    for (int i = 0; i < path.elementCount(); ++i) {
        const QPainterPath::Element e = path.elementAt(i);
        const QPointF p(e.x, e.y);
        const bool lastOfSubpath =
            i + 1 == path.elementCount() || path.elementAt(i + 1).type == QPainterPath::MoveToElement;
        switch (e.type) {
        case QPainterPath::MoveToElement:
            start = p;
            parts << QStringLiteral("M ") + pointText(p);
            break;
        case QPainterPath::LineToElement:
            if (lastOfSubpath && p == start)
                break;  // the Z below draws this line
            parts << QStringLiteral("L ") + pointText(p);
            break;
        case QPainterPath::CurveToElement: {
            const QPainterPath::Element c2 = path.elementAt(i + 1);
            const QPainterPath::Element end = path.elementAt(i + 2);
            parts << QStringLiteral("C ") + pointText(p) + QLatin1Char(' ') + pointText({c2.x, c2.y}) +
                         QLatin1Char(' ') + pointText({end.x, end.y});
            i += 2;
            break;
        }
        case QPainterPath::CurveToDataElement:
            break;
        }
        const bool endsSubpath =
            i + 1 == path.elementCount() || path.elementAt(i + 1).type == QPainterPath::MoveToElement;
        if (endsSubpath && path.elementAt(i).type != QPainterPath::MoveToElement &&
            QPointF(path.elementAt(i).x, path.elementAt(i).y) == start)
            parts << QStringLiteral("Z");
    }
    return parts.join(QLatin1Char(' '));
}

QString paintAttributes(const Shape &s)
{
    QString a = QStringLiteral("fill=\"%1\"").arg(s.fill.name());
    if (s.stroke.isValid())
        a += QStringLiteral(" stroke=\"%1\" stroke-width=\"%2\" stroke-linejoin=\"round\" stroke-linecap=\"round\"")
                 .arg(s.stroke.name(), num(s.strokeWidth));
    return a;
}

bool parseNumber(const QString &text, qreal *v)
{
    bool ok = false;
    *v = text.toDouble(&ok);
    return ok && std::isfinite(*v);
}

bool parsePathData(const QString &d, QPainterPath *path, QString *error)
{
    const QStringList tokens = d.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    QPainterPath out;
    out.setFillRule(Qt::WindingFill);
    bool open = false;
    for (int i = 0; i < tokens.size();) {
        const QString cmd = tokens.at(i++);
        const int count = cmd == QLatin1String("M") || cmd == QLatin1String("L") ? 2
                          : cmd == QLatin1String("C")                           ? 6
                          : cmd == QLatin1String("Z")                           ? 0
                                                                                : -1;
        if (count < 0 || i + count > tokens.size() || (cmd != QLatin1String("M") && !open)) {
            *error = QStringLiteral("bad path data near '%1'").arg(cmd);
            return false;
        }
        qreal v[6];
        for (int k = 0; k < count; ++k)
            if (!parseNumber(tokens.at(i + k), &v[k])) {
                *error = QStringLiteral("bad number '%1' in path data").arg(tokens.at(i + k));
                return false;
            }
        i += count;
        if (cmd == QLatin1String("M")) {
            out.moveTo(v[0], v[1]);
            open = true;
        } else if (cmd == QLatin1String("L")) {
            out.lineTo(v[0], v[1]);
        } else if (cmd == QLatin1String("C")) {
            out.cubicTo(v[0], v[1], v[2], v[3], v[4], v[5]);
        } else {
            out.closeSubpath();
            open = false;
        }
    }
    *path = out;
    return true;
}

} // namespace

const QList<int> &pngSizes()
{
    static const QList<int> sizes{16, 32, 48, 64, 128, 256};
    return sizes;
}

Fonts defaultFonts()
{
    return {QStringLiteral("/usr/share/fonts/truetype/arphic/uming.ttc"),
            QStringLiteral("/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf")};
}

bool build(const Fonts &fonts, QList<Shape> *shapes, QString *error)
{
    QList<Shape> out;
    Shape side;
    side.kind = Shape::RoundedRect;
    side.rect = kSideRect;
    side.radius = kSideRadius;
    side.fill = kKeySide;
    out << side;

    Shape top;
    top.kind = Shape::RoundedRect;
    top.rect = kTopRect;
    top.radius = kTopRadius;
    top.fill = kKeyTop;
    out << top;

    Shape letter;
    letter.fill = kLegend;
    if (!glyphPath(fonts.latin, kLetter, QRectF(kLegendTopLeft, QSizeF(0, kLegendHeight)), true, &letter.path,
                   error))
        return false;
    out << letter;

    Shape glyph;
    glyph.fill = kGlyph;
    glyph.stroke = kGlyph;
    glyph.strokeWidth = kGlyphOutline;
    if (!glyphPath(fonts.cjk, kCharacter, kGlyphBox, false, &glyph.path, error))
        return false;
    out << glyph;

    *shapes = out;
    return true;
}

QByteArray toSvg(const QList<Shape> &shapes)
{
    QString s;
    s += QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n");
    s += QStringLiteral("<!-- Made by tools/icon; do not edit. -->\n");
    s += QStringLiteral("<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"%1\" height=\"%1\" viewBox=\"0 0 %1 %1\">\n")
             .arg(kCanvas);
    s += QStringLiteral("  <title>Tazuro</title>\n");
    for (const Shape &shape : shapes) {
        if (shape.kind == Shape::RoundedRect) {
            s += QStringLiteral("  <rect x=\"%1\" y=\"%2\" width=\"%3\" height=\"%4\" rx=\"%5\" ry=\"%5\" %6/>\n")
                     .arg(num(shape.rect.x()), num(shape.rect.y()), num(shape.rect.width()),
                          num(shape.rect.height()), num(shape.radius), paintAttributes(shape));
        } else {
            s += QStringLiteral("  <path %1 d=\"%2\"/>\n").arg(paintAttributes(shape), pathData(shape.path));
        }
    }
    s += QStringLiteral("</svg>\n");
    return s.toUtf8();
}

bool fromSvg(const QByteArray &svg, QList<Shape> *shapes, QString *error)
{
    QXmlStreamReader xml(svg);
    QList<Shape> out;
    bool sawSvg = false;
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement)
            continue;
        const QXmlStreamAttributes a = xml.attributes();
        const QStringView name = xml.name();
        if (name == QLatin1String("svg")) {
            if (a.value(QLatin1String("viewBox")) != QStringLiteral("0 0 %1 %1").arg(kCanvas)) {
                *error = QStringLiteral("the svg element has no %1-unit viewBox").arg(kCanvas);
                return false;
            }
            sawSvg = true;
            continue;
        }
        if (name != QLatin1String("rect") && name != QLatin1String("path"))
            continue;
        Shape shape;
        shape.fill = QColor(a.value(QLatin1String("fill")).toString());
        if (!shape.fill.isValid()) {
            *error = QStringLiteral("a %1 element has no fill colour").arg(name.toString());
            return false;
        }
        if (a.hasAttribute(QLatin1String("stroke"))) {
            shape.stroke = QColor(a.value(QLatin1String("stroke")).toString());
            if (!shape.stroke.isValid() ||
                !parseNumber(a.value(QLatin1String("stroke-width")).toString(), &shape.strokeWidth)) {
                *error = QStringLiteral("a %1 element has a bad stroke").arg(name.toString());
                return false;
            }
        }
        if (name == QLatin1String("rect")) {
            shape.kind = Shape::RoundedRect;
            qreal v[5];
            const char *keys[5] = {"x", "y", "width", "height", "rx"};
            for (int k = 0; k < 5; ++k)
                if (!parseNumber(a.value(QLatin1String(keys[k])).toString(), &v[k])) {
                    *error = QStringLiteral("a rect element has a bad %1").arg(QLatin1String(keys[k]));
                    return false;
                }
            shape.rect = QRectF(v[0], v[1], v[2], v[3]);
            shape.radius = v[4];
        } else {
            shape.kind = Shape::Path;
            if (!parsePathData(a.value(QLatin1String("d")).toString(), &shape.path, error))
                return false;
        }
        out << shape;
    }
    if (xml.hasError()) {
        *error = QStringLiteral("the SVG text is not well formed: %1").arg(xml.errorString());
        return false;
    }
    if (!sawSvg || out.isEmpty()) {
        *error = QStringLiteral("the SVG text holds no picture");
        return false;
    }
    *shapes = out;
    return true;
}

QImage render(const QList<Shape> &shapes, int size)
{
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing);
        p.scale(qreal(size) / kCanvas, qreal(size) / kCanvas);
        for (const Shape &shape : shapes) {
            if (shape.stroke.isValid())
                p.setPen(QPen(shape.stroke, shape.strokeWidth, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
            else
                p.setPen(Qt::NoPen);
            p.setBrush(shape.fill);
            if (shape.kind == Shape::RoundedRect) {
                p.drawRoundedRect(shape.rect, shape.radius, shape.radius);
            } else {
                QPainterPath path = shape.path;
                path.setFillRule(Qt::WindingFill);
                p.drawPath(path);
            }
        }
    }
    QImage out = image.convertToFormat(QImage::Format_ARGB32);
    // 96 dots per inch, whatever screen the tool runs on.
    out.setDotsPerMeterX(3780);
    out.setDotsPerMeterY(3780);
    return out;
}

QByteArray toPng(const QImage &image)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "png");
    if (!writer.write(image))
        return {};
    return bytes;
}

QString svgName() { return QStringLiteral("tazuro.svg"); }
QString pngName(int size) { return QStringLiteral("tazuro-%1.png").arg(size); }

namespace {
bool writeFile(const QString &path, const QByteArray &bytes, QString *error)
{
    QSaveFile f(path);
    if (bytes.isEmpty() || !f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size() || !f.commit()) {
        *error = QStringLiteral("cannot write %1").arg(path);
        return false;
    }
    return true;
}
} // namespace

bool writeAll(const Fonts &fonts, const QString &dir, QString *error)
{
    QList<Shape> shapes;
    if (!build(fonts, &shapes, error))
        return false;
    if (!QDir().mkpath(dir)) {
        *error = QStringLiteral("cannot make folder %1").arg(dir);
        return false;
    }
    const QDir d(dir);
    if (!writeFile(d.filePath(svgName()), toSvg(shapes), error))
        return false;
    for (int size : pngSizes())
        if (!writeFile(d.filePath(pngName(size)), toPng(render(shapes, size)), error))
            return false;
    return true;
}

} // namespace icon
