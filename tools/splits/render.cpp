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
constexpr int SignGrey = 68; // the structure sign: apart from the letters' grey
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

// One pixel of a 1x drawing at scale: a scale x scale block from x, y, inside the image.
void fillBlock(QImage *grey, int x, int y, int scale, int value)
{
    for (int py = std::max(y, 0); py < std::min(y + scale, grey->height()); ++py)
        for (int px = std::max(x, 0); px < std::min(x + scale, grey->width()); ++px)
            grey->scanLine(py)[px] = uchar(value);
}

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
            if (on)
                fillBlock(grey, x + b * scale, y + r * scale, scale, LetterGrey);
        }
    }
}

// Pixels more than half covered in a coverage layer: those that come out in the darker half of
// the colour steps.
int inkOf(const QImage &cover)
{
    int ink = 0;
    for (int y = 0; y < cover.height(); ++y) {
        const uchar *c = cover.constScanLine(y);
        for (int x = 0; x < cover.width(); ++x)
            ink += (c[x] * ColourSteps + 127) / 255 > ColourSteps / 2 ? 1 : 0;
    }
    return ink;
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
    const auto fillSolid = [&](QPainter &p) {
        place(p);
        p.setPen(Qt::NoPen);
        for (int i : solidStrokes) {
            if (i < 0 || i >= o.strokes.size())
                continue;
            // a hair wider than the outline itself, so thin strokes stay visible at 1:1
            QPainterPathStroker widen;
            widen.setWidth(px * 0.7);
            p.fillPath(o.strokes[i], Qt::white);
            p.fillPath(widen.createStroke(o.strokes[i]), Qt::white);
        }
        p.restore();
    };
    fillSolid(*solid);
    QRectF bounds;
    for (int i : solidStrokes)
        if (i >= 0 && i < o.strokes.size())
            bounds = bounds.united(o.strokes[i].boundingRect());
    // The ink the part has at 1x, whatever the scale drawn at.
    QImage one(PictureWidth, PictureHeight, QImage::Format_Grayscale8);
    one.fill(0);
    {
        QPainter p(&one);
        p.setRenderHint(QPainter::Antialiasing);
        fillSolid(p);
    }
    if (std::max(bounds.width(), bounds.height()) < Lone * px || inkOf(one) < LeastInk) {
        place(*solid);
        QPen ring(Qt::white);
        ring.setWidthF(px * 2);
        solid->setPen(ring);
        solid->setBrush(Qt::NoBrush);
        const double w = std::max(bounds.width(), bounds.height() * 0.6), h = std::max(bounds.height(), bounds.width() * 0.6);
        solid->drawEllipse(bounds.center(), w / 2 + px * 3.5, h / 2 + px * 3.5);
        solid->restore();
    }
}

// The structure an identification letter names, as a small dark-grey sign 7 x 9 above its letter
// (times scale): a box split down the middle (left-right), across (top-bottom) or whole.
void drawStructure(QImage *grey, int x, int y, Structure s, int scale)
{
    if (s == Structure::None)
        return;
    constexpr int W = 7, H = 9;
    for (int r = 0; r < H; ++r)
        for (int c = 0; c < W; ++c) {
            const bool edge = r == 0 || r == H - 1 || c == 0 || c == W - 1;
            const bool on = edge || (s == Structure::LeftRight && c == W / 2) || (s == Structure::TopBottom && r == H / 2);
            if (on)
                fillBlock(grey, x + c * scale, y + r * scale, scale, SignGrey);
        }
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
        // a single stroke is key, key, l, l: the l's are fillers and stand for no stroke
        const QList<int> read = strokes.size() == 1 ? QList<int>{0} : radicalCharacterStrokes(*r, strokes);
        for (int k = 1; k < code.size(); ++k)
            out.append({k <= read.size() ? QList<int>{read[k - 1]} : QList<int>{}, code[k]});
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
    if (n < 4 && code.size() == n + 1) {
        const QChar id = code.back();
        const int column = int(identificationRow(lastStrokeType(chart, strokes, split)).indexOf(id));
        out.append({{identificationStroke(chart, strokes, split)}, id, Structure(column)});
    }
    return out;
}

static_assert(Greys[LetterIndex] == LetterGrey && Greys[SignIndex] == SignGrey && FirstInkIndex == GreyCount + ColourSteps / 2);

QImage letterBitmap(QChar c)
{
    QImage img(LetterWidth, LetterHeight, QImage::Format_Grayscale8);
    img.fill(0);
    drawLetter(&img, 0, 0, c, 1);
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            img.scanLine(y)[x] = img.scanLine(y)[x] == LetterGrey ? LetterIndex : 0;
    return img;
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
    for (int k = 0; k < copies.size(); ++k) {
        drawLetter(&grey, (left(k) + size + 2) * scale, (PictureHeight - LetterHeight - 2) * scale, copies[k].letter, scale);
        drawStructure(&grey, (left(k) + size + 2) * scale, (PictureHeight - LetterHeight - 15) * scale, copies[k].structure, scale);
    }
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
