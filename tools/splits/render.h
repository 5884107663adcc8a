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

// An 8-bit grey picture, PictureWidth x PictureHeight, with 16 grey levels.
QImage renderCopies(const Outline &outline, const QList<Copy> &copies);
// The honest picture for a character without a checked split: the character whole, all strokes
// alike, and its code letters.
QImage renderWhole(const Outline &outline, const QString &code);

// A single-frame GIF87a with a 16-entry grey global colour table and no transparency.
QByteArray encodeGif(const QImage &grey);

} // namespace wubi
