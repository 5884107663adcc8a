#include "render.h"

#include <QPainter>
#include <QPainterPathStroker>
#include <gif_lib.h>

namespace wubi {

namespace {

constexpr int Background = 240; // the window's light grey
constexpr int OutlineFill = 255;
constexpr int OutlineEdge = 120;
constexpr int Solid = 0;
constexpr int LetterGrey = 85;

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

void drawLetter(QImage *img, int x, int y, QChar c, int scale)
{
    const QChar up = c.toUpper();
    if (up < u'A' || up > u'Z')
        return;
    const auto &rows = Font5x7[up.unicode() - 'A'];
    for (int r = 0; r < 7; ++r)
        for (int b = 0; b < 5; ++b)
            if (rows[r] & (0x80 >> b))
                for (int dy = 0; dy < scale; ++dy)
                    for (int dx = 0; dx < scale; ++dx) {
                        const int px = x + b * scale + dx, py = y + r * scale + dy;
                        if (px >= 0 && py >= 0 && px < img->width() && py < img->height())
                            img->scanLine(py)[px] = uchar(LetterGrey);
                    }
}

QImage blank()
{
    QImage img(PictureWidth, PictureHeight, QImage::Format_Grayscale8);
    img.fill(QColor(Background, Background, Background));
    return img;
}

// Draws the character into box; solid strokes filled dark, the others as outlines.
void drawCharacter(QPainter &p, const Outline &o, const QRectF &box, const QList<int> &solid, bool allSolid)
{
    p.save();
    p.translate(box.topLeft());
    p.scale(box.width() / 1024.0, box.height() / 1024.0);
    const double px = 1024.0 / box.width(); // one picture pixel in outline units
    for (int i = 0; i < o.strokes.size(); ++i) {
        if (allSolid || solid.contains(i))
            continue;
        p.fillPath(o.strokes[i], QColor(OutlineFill, OutlineFill, OutlineFill));
    }
    QPen edge(QColor(OutlineEdge, OutlineEdge, OutlineEdge));
    edge.setWidthF(px * 0.9);
    p.setPen(edge);
    p.setBrush(Qt::NoBrush);
    for (int i = 0; i < o.strokes.size(); ++i)
        if (!allSolid && !solid.contains(i))
            p.drawPath(o.strokes[i]);
    p.setPen(Qt::NoPen);
    const int tone = allSolid ? 60 : Solid;
    for (int i = 0; i < o.strokes.size(); ++i)
        if (allSolid || solid.contains(i)) {
            // a hair wider than the outline itself, so thin strokes stay visible at 1:1
            QPainterPathStroker widen;
            widen.setWidth(px * 0.5);
            p.fillPath(o.strokes[i], QColor(tone, tone, tone));
            p.fillPath(widen.createStroke(o.strokes[i]), QColor(tone, tone, tone));
        }
    p.restore();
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

QImage renderCopies(const Outline &outline, const QList<Copy> &copies)
{
    QImage img = blank();
    if (copies.isEmpty())
        return img;
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    const int slot = PictureWidth / int(copies.size());
    const int size = std::min(50, slot - 8);
    for (int k = 0; k < copies.size(); ++k) {
        const int x0 = k * slot + (slot - size - 6) / 2;
        drawCharacter(p, outline, QRectF(x0, (PictureHeight - size) / 2.0, size, size), copies[k].solid, false);
    }
    p.end();
    for (int k = 0; k < copies.size(); ++k) {
        const int x0 = k * slot + (slot - size - 6) / 2;
        drawLetter(&img, x0 + size + 1, PictureHeight - 12, copies[k].letter, 1);
    }
    return img;
}

QImage renderWhole(const Outline &outline, const QString &code)
{
    QImage img = blank();
    if (outline.isValid()) {
        QPainter p(&img);
        p.setRenderHint(QPainter::Antialiasing);
        drawCharacter(p, outline, QRectF(40, 3, 50, 50), {}, true);
    }
    for (int k = 0; k < code.size(); ++k)
        drawLetter(&img, 110 + k * 14, 21, code[k], 2);
    return img;
}

namespace {
int writeToArray(GifFileType *gif, const GifByteType *data, int len)
{
    static_cast<QByteArray *>(gif->UserData)->append(reinterpret_cast<const char *>(data), len);
    return len;
}
} // namespace

QByteArray encodeGif(const QImage &grey)
{
    QByteArray out;
    int err = 0;
    GifFileType *gif = EGifOpen(&out, writeToArray, &err);
    if (!gif)
        return {};
    GifColorType colors[16];
    for (int i = 0; i < 16; ++i)
        colors[i].Red = colors[i].Green = colors[i].Blue = GifByteType(i * 17);
    ColorMapObject *map = GifMakeMapObject(16, colors);
    EGifSetGifVersion(gif, false);
    bool ok = map && EGifPutScreenDesc(gif, grey.width(), grey.height(), 8, 15, map) == GIF_OK
        && EGifPutImageDesc(gif, 0, 0, grey.width(), grey.height(), false, nullptr) == GIF_OK;
    std::vector<GifPixelType> line(size_t(grey.width()));
    for (int y = 0; ok && y < grey.height(); ++y) {
        const uchar *src = grey.constScanLine(y);
        for (int x = 0; x < grey.width(); ++x)
            line[size_t(x)] = GifPixelType((src[x] * 15 + 127) / 255);
        ok = EGifPutLine(gif, line.data(), grey.width()) == GIF_OK;
    }
    GifFreeMapObject(map);
    if (EGifCloseFile(gif, &err) != GIF_OK)
        ok = false;
    return ok ? out : QByteArray();
}

} // namespace wubi
