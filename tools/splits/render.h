// Drawing of the split pictures and their encoding as GIF.
#pragma once

#include "outline.h"
#include "wubi.h"

#include <QByteArray>
#include <QImage>

namespace wubi {

constexpr int PictureWidth = 220;
constexpr int PictureHeight = 56;

// One copy of the character: the strokes drawn solid (the rest in outline) and the code
// letter the copy stands for.
struct Copy {
    QList<int> solid;
    QChar letter;
};

// The copies a split shows: one per typed radical (first three and last of more than four);
// for a radical character, the whole character for the key and one stroke per further letter.
QList<Copy> copiesFor(const radicals::Chart &chart, const QString &strokes, const QString &code, const Split &split);

// Key letters are LetterWidth x LetterHeight pixels at 1x.
constexpr int LetterWidth = 6;
constexpr int LetterHeight = 10;

// The 16 colours of every picture: greys, then steps from the background to the solid red.
QList<QRgb> paletteColours();

// An indexed picture in paletteColours(), PictureWidth x PictureHeight times scale (1, or 2 for
// screens at twice the pixel density): solid radicals red, the other strokes as grey outlines.
QImage renderCopies(const Outline &outline, const QList<Copy> &copies, int scale = 1);
// The honest picture for a character without a checked split: the character whole in outline,
// nothing solid, and its code letters.
QImage renderWhole(const Outline &outline, const QString &code, int scale = 1);

// A single-frame GIF87a with the 16-entry global colour table and no transparency.
QByteArray encodeGif(const QImage &picture);

} // namespace wubi
