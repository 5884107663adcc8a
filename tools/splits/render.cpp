#include "render.h"

#include <QPainter>
#include <QPainterPathStroker>
#include <gif_lib.h>

namespace wubi {

namespace {

// The 16-entry palette: nine greys (background, outline fill and edge, letters) and seven steps
// from the background to the solid colour, for the anti-aliased edges of the solid radical.
constexpr int Greys[] = {0, 34, 68, 102, 136, 170, 204, 238, 255};
constexpr int GreyCount = int(std::size(Greys));
constexpr int ColourSteps = 16 - GreyCount;
constexpr QRgb SolidColour = qRgb(200, 16, 16); // a strong red: dark, and apart from every grey
constexpr int Background = 238;                  // the window's light grey (#eeeeee)
constexpr int OutlineFill = 255;
constexpr int OutlineEdge = 150;
constexpr int LetterGrey = 34;
// A solid radical whose drawing fits in a box this small (in picture pixels at 1x) is a dot or a
// short stroke: it gets a ring around it so that it is seen at a glance.
constexpr double Lone = 10;

// 5x7 capitals A..Z, one row a byte, high bit left.
const unsigned char Font5x7[26][7] = {
    {0x70, 0x88, 0x88, 0xF8, 0x88, 0x88, 0x88}, {0xF0, 0x88, 0x88, 0xF0, 0x88, 0x88, 0xF0},
    {0x70, 0x88, 0x80, 0x80, 0x80, 0x88, 0x70}, {0xF0, 0x88, 0x88, 0x88, 0x88, 0x88, 0xF0},
    {0xF8, 0x80, 0x80, 0xF0, 0x80, 0x80, 0xF8}, {0xF8, 0x80, 0x80, 0xF0, 0x80, 0x80, 0x80},
    {0x70, 0x88, 0x80, 0xB8, 0x88, 0x88, 0x78}, {0x88, 0x88, 0x88, 0xF8, 0x88, 0x88, 0x88},
    {0x70, 0x20, 0x20, 0x20, 0x20, 0x20, 0x70}, {0x38, 0x10, 0x10, 0x10, 0x10, 0x90, 0x60},
    {0x88, 0x90, 0xA0, 0xC0, 0xA0, 0x90, 0x88}, {0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0xF8},
    {0x88, 0xD8, 0xA8, 0xA8, 0x88, 0x88, 0x88}, {0x88, 0x88, 0xC8, 0xA8, 0x98, 0x88, 0x88},
    {0x70, 0x88, 0x88, 0x88, 0x88, 0x88, 0x70}, {0xF0, 0x88, 0x88, 0xF0, 0x80, 0x80, 0x80},
    {0x70, 0x88, 0x88, 0x88, 0xA8, 0x90, 0x68}, {0xF0, 0x88, 0x88, 0xF0, 0xA0, 0x90, 0x88},
    {0x78, 0x80, 0x80, 0x70, 0x08, 0x08, 0xF0}, {0xF8, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20},
    {0x88, 0x88, 0x88, 0x88, 0x88, 0x88, 0x70}, {0x88, 0x88, 0x88, 0x88, 0x88, 0x50, 0x20},
    {0x88, 0x88, 0x88, 0xA8, 0xA8, 0xA8, 0x50}, {0x88, 0x88, 0x50, 0x20, 0x50, 0x88, 0x88},
    {0x88, 0x88, 0x50, 0x20, 0x20, 0x20, 0x20}, {0xF8, 0x08, 0x10, 0x20, 0x40, 0x80, 0xF8},
};

// A key letter: the 5x7 glyph stretched to 6x10 (each row drawn 1 to 2 times, each column with
// its left neighbour so that strokes are two pixels wide), times scale.
void drawLetter(QImage *grey, int x, int y, QChar c, int scale)
{
    const QChar up = c.toUpper();
    if (up < u'A' || up > u'Z')
        return;
    const auto &rows = Font5x7[up.unicode() - 'A'];
    for (int r = 0; r < LetterHeight; ++r) {
        const unsigned char bits = rows[r * 7 / LetterHeight];
        for (int b = 0; b < LetterWidth; ++b) {
            const bool on = (b < 5 && (bits & (0x80 >> b))) || (b > 0 && (bits & (0x80 >> (b - 1))));
            if (!on)
                continue;
            for (int dy = 0; dy < scale; ++dy)
                for (int dx = 0; dx < scale; ++dx) {
                    const int px = x + b * scale + dx, py = y + r * scale + dy;
                    if (px >= 0 && py >= 0 && px < grey->width() && py < grey->height())
                        grey->scanLine(py)[px] = uchar(LetterGrey);
                }
        }
    }
}

QImage blank(int scale, int fill)
{
    QImage img(PictureWidth * scale, PictureHeight * scale, QImage::Format_Grayscale8);
    img.fill(QColor(fill, fill, fill));
    return img;
}

// Draws the character into box on the grey layer: the strokes that are not solid as outlines, the
// solid ones left to the colour layer (solid), where they are drawn as coverage, white on black,
// with a ring around a solid part that would otherwise be a few pixels.
void drawCharacter(QPainter &grey, QPainter *solid, const Outline &o, const QRectF &box, const QList<int> &solidStrokes)
{
    const auto place = [&](QPainter &p) {
        p.save();
        p.translate(box.topLeft());
        p.scale(box.width() / 1024.0, box.height() / 1024.0);
    };
    const double px = 1024.0 / box.width(); // one 1x picture pixel in outline units
    place(grey);
    for (int i = 0; i < o.strokes.size(); ++i)
        if (!solidStrokes.contains(i))
            grey.fillPath(o.strokes[i], QColor(OutlineFill, OutlineFill, OutlineFill));
    QPen edge(QColor(OutlineEdge, OutlineEdge, OutlineEdge));
    edge.setWidthF(px * 0.9);
    grey.setPen(edge);
    grey.setBrush(Qt::NoBrush);
    for (int i = 0; i < o.strokes.size(); ++i)
        if (!solidStrokes.contains(i))
            grey.drawPath(o.strokes[i]);
    grey.restore();
    if (!solid || solidStrokes.isEmpty())
        return;
    place(*solid);
    solid->setPen(Qt::NoPen);
    QRectF bounds;
    for (int i : solidStrokes) {
        if (i < 0 || i >= o.strokes.size())
            continue;
        // a hair wider than the outline itself, so thin strokes stay visible at 1:1
        QPainterPathStroker widen;
        widen.setWidth(px * 0.7);
        solid->fillPath(o.strokes[i], Qt::white);
        solid->fillPath(widen.createStroke(o.strokes[i]), Qt::white);
        bounds = bounds.united(o.strokes[i].boundingRect());
    }
    if (std::max(bounds.width(), bounds.height()) < Lone * px) {
        QPen ring(Qt::white);
        ring.setWidthF(px * 1.5);
        solid->setPen(ring);
        solid->setBrush(Qt::NoBrush);
        const double r = std::max(bounds.width(), bounds.height()) / 2 + px * 3.5;
        solid->drawEllipse(bounds.center(), r, r);
    }
    solid->restore();
}

// The picture in the palette: greys where there is no solid coverage, else the colour step of
// the coverage.
QImage compose(const QImage &grey, const QImage &cover)
{
    QImage out(grey.size(), QImage::Format_Indexed8);
    out.setColorTable(paletteColours());
    for (int y = 0; y < grey.height(); ++y) {
        const uchar *g = grey.constScanLine(y);
        const uchar *c = cover.constScanLine(y);
        uchar *o = out.scanLine(y);
        for (int x = 0; x < grey.width(); ++x) {
            const int step = (c[x] * ColourSteps + 127) / 255;
            if (step > 0) {
                o[x] = uchar(GreyCount + step - 1);
                continue;
            }
            int best = 0;
            for (int k = 1; k < GreyCount; ++k)
                if (std::abs(Greys[k] - g[x]) < std::abs(Greys[best] - g[x]))
                    best = k;
            o[x] = uchar(best);
        }
    }
    return out;
}

} // namespace

QList<Copy> copiesFor(const radicals::Chart &chart, const QString &strokes, const QString &code, const Split &split)
{
    QList<Copy> out;
    if (split.parts.size() == 1) {
        const radicals::Radical *r = chart.find(split.parts[0].form);
        const QList<int> all = split.parts[0].strokes;
        if (!r)
            return out;
        out.append({all, code.isEmpty() ? QChar() : code[0]});
        if (r->kind == radicals::Kind::Name && strokes.size() > 1) {
            for (int k = 1; k < code.size(); ++k)
                out.append({all, code[k]});
            return out;
        }
        const QList<int> read = radicalCharacterStrokes(*r, strokes);
        for (int k = 0; k < read.size() && k + 1 < code.size(); ++k)
            if (code[k + 1] != u'l')
                out.append({{read[k]}, code[k + 1]});
        return out;
    }
    const qsizetype n = split.parts.size();
    QList<qsizetype> pick;
    if (n <= 4)
        for (qsizetype k = 0; k < n; ++k)
            pick.append(k);
    else
        pick = {0, 1, 2, n - 1};
    for (qsizetype j = 0; j < pick.size(); ++j)
        out.append({split.parts[pick[j]].strokes, j < code.size() ? code[j] : QChar()});
    return out;
}

QList<QRgb> paletteColours()
{
    QList<QRgb> table;
    for (int g : Greys)
        table.append(qRgb(g, g, g));
    for (int k = 1; k <= ColourSteps; ++k) {
        const auto mix = [k](int from, int to) { return from + (to - from) * k / ColourSteps; };
        table.append(qRgb(mix(Background, qRed(SolidColour)), mix(Background, qGreen(SolidColour)),
                          mix(Background, qBlue(SolidColour))));
    }
    return table;
}

QImage renderCopies(const Outline &outline, const QList<Copy> &copies, int scale)
{
    QImage grey = blank(scale, Background), cover = blank(scale, 0);
    if (copies.isEmpty())
        return compose(grey, cover);
    QPainter g(&grey), c(&cover);
    for (QPainter *p : {&g, &c}) {
        p->setRenderHint(QPainter::Antialiasing);
        p->scale(scale, scale); // drawn in 1x picture pixels
    }
    const int slot = PictureWidth / int(copies.size());
    const int size = std::min(50, slot - LetterWidth - 4);
    const auto left = [&](int k) { return k * slot + (slot - size - LetterWidth - 2) / 2; };
    for (int k = 0; k < copies.size(); ++k)
        drawCharacter(g, &c, outline, QRectF(left(k), (PictureHeight - size) / 2.0, size, size), copies[k].solid);
    g.end();
    c.end();
    for (int k = 0; k < copies.size(); ++k)
        drawLetter(&grey, (left(k) + size + 2) * scale, (PictureHeight - LetterHeight - 2) * scale, copies[k].letter, scale);
    return compose(grey, cover);
}

QImage renderWhole(const Outline &outline, const QString &code, int scale)
{
    QImage grey = blank(scale, Background), cover = blank(scale, 0);
    if (outline.isValid()) {
        QPainter g(&grey);
        g.setRenderHint(QPainter::Antialiasing);
        g.scale(scale, scale);
        drawCharacter(g, nullptr, outline, QRectF(40, 3, 50, 50), {});
    }
    for (int k = 0; k < code.size(); ++k)
        drawLetter(&grey, (110 + k * 16) * scale, 18 * scale, code[k], 2 * scale);
    return compose(grey, cover);
}

namespace {
int writeToArray(GifFileType *gif, const GifByteType *data, int len)
{
    static_cast<QByteArray *>(gif->UserData)->append(reinterpret_cast<const char *>(data), len);
    return len;
}
} // namespace

QByteArray encodeGif(const QImage &picture)
{
    const QImage img = picture.format() == QImage::Format_Indexed8 ? picture
                                                                   : picture.convertToFormat(QImage::Format_Indexed8, paletteColours());
    QByteArray out;
    int err = 0;
    GifFileType *gif = EGifOpen(&out, writeToArray, &err);
    if (!gif)
        return {};
    const QList<QRgb> table = paletteColours();
    GifColorType colors[16];
    for (int i = 0; i < 16; ++i) {
        colors[i].Red = GifByteType(qRed(table.value(i)));
        colors[i].Green = GifByteType(qGreen(table.value(i)));
        colors[i].Blue = GifByteType(qBlue(table.value(i)));
    }
    ColorMapObject *map = GifMakeMapObject(16, colors);
    EGifSetGifVersion(gif, false);
    bool ok = map && EGifPutScreenDesc(gif, img.width(), img.height(), 4, 7, map) == GIF_OK
        && EGifPutImageDesc(gif, 0, 0, img.width(), img.height(), false, nullptr) == GIF_OK;
    std::vector<GifPixelType> line(size_t(img.width()));
    for (int y = 0; ok && y < img.height(); ++y) {
        const uchar *src = img.constScanLine(y);
        for (int x = 0; x < img.width(); ++x)
            line[size_t(x)] = GifPixelType(src[x] & 15);
        ok = EGifPutLine(gif, line.data(), img.width()) == GIF_OK;
    }
    GifFreeMapObject(map);
    if (EGifCloseFile(gif, &err) != GIF_OK)
        ok = false;
    return ok ? out : QByteArray();
}

} // namespace wubi
