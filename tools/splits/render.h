// Drawing of the split pictures and their encoding as GIF.
#pragma once

#include "outline.h"
#include "wubi.h"

#include <QByteArray>
#include <QImage>

namespace wubi {

constexpr int PictureWidth = 220;
constexpr int PictureHeight = 56;

// The structure an identification letter names, in the order of its column of letters.
enum class Structure { None = -1, LeftRight, TopBottom, Whole };

// One copy of the character: the strokes drawn solid (the rest in outline), the code letter the
// copy stands for and, for an identification letter, the structure it names.
struct Copy {
    QList<int> solid;
    QChar letter;
    Structure structure = Structure::None;
};

// The copies a split shows, one per letter of the full code: one per typed radical (first three
// and last of more than four), then for two or three radicals the identification letter (the
// stroke it reads solid, and the structure); for a radical character, the whole character for
// the key, one stroke per further letter, and nothing solid for the filler l of a single stroke.
QList<Copy> copiesFor(const radicals::Chart &chart, const QString &strokes, const QString &code, const Split &split);

// Key letters are LetterWidth x LetterHeight pixels at 1x.
constexpr int LetterWidth = 6;
constexpr int LetterHeight = 10;

// A solid part with less ink than this (pixels more than half red at 1x) is hard to see in a
// dense character: it gets a ring around it, which makes every copy at least this red.
constexpr int LeastInk = 70;

// The 16 colours of every picture: greys, then steps from the background to the solid red.
QList<QRgb> paletteColours();
// Entries of that palette: the key letters' grey, the structure sign's and the first colour step
// counted as ink.
constexpr int LetterIndex = 1;
constexpr int SignIndex = 2; // the structure sign of an identification letter
constexpr int FirstInkIndex = 12;
// A key letter as drawn at 1x: LetterWidth x LetterHeight, LetterIndex where the letter is, 0
// elsewhere.
QImage letterBitmap(QChar c);

// An indexed picture in paletteColours(), PictureWidth x PictureHeight times scale (1, or 2 for
// screens at twice the pixel density): solid radicals red, the other strokes as grey outlines.
QImage renderCopies(const Outline &outline, const QList<Copy> &copies, int scale = 1);
// The honest picture for a character without a checked split: the character whole in outline,
// nothing solid, and its code letters.
QImage renderWhole(const Outline &outline, const QString &code, int scale = 1);

// A single-frame GIF87a with the 16-entry global colour table and no transparency.
QByteArray encodeGif(const QImage &picture);

} // namespace wubi
