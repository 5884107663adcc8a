// Wubi 86 splits: the coding rules that turn a split into a full code, the search that derives a
// split from a character's stroke sequence, and the sources (Jidian codes, writing-order strokes).
#pragma once

#include "outline.h"
#include "radicals.h"

#include <QHash>
#include <QList>
#include <QString>
#include <vector>

namespace wubi {

// One radical of a split: its form (a chart form, or a hand-named form in the overrides),
// its key and the indices (0-based, writing order, ascending) of the strokes it takes.
struct Part {
    QString form;
    char key = 0;
    QList<int> strokes;
};

// A split in typing order. A split of one part that covers every stroke is a radical character.
struct Split {
    QList<Part> parts;
};

// Letters that identify a last stroke of type t (h s p n z) for the three structures
// (left-right, top-bottom, other): e.g. "gfd" for h.
QString identificationRow(QChar strokeType);

// The stroke type the identification code reads as the last stroke of a split of two or three
// parts: the last stroke of the last part, except 辶/廴 (the part before them counts),
// 力 刀 九 匕 方 乃 (折), 戈 戋 (撇) and split-only shapes that name their own last stroke.
QChar lastStrokeType(const radicals::Chart &chart, const QString &strokes, const Split &split);
// The index of the stroke that reading is: the last stroke of that type in that part (the 折 of
// 力, the 丿 of 戈, the 丨 of 车 written last in 载), -1 for an empty split.
int identificationStroke(const radicals::Chart &chart, const QString &strokes, const Split &split);

// The code of a radical character (key name or radical character) under the rules, or an
// empty string when the form is only a component. For a single-stroke radical: key key l l.
QString radicalCharacterCode(const radicals::Radical &r);

// For a radical character: the stroke index each code letter after the key reads
// (first, second, last), following char_strokes where the chart gives it.
QList<int> radicalCharacterStrokes(const radicals::Radical &r, const QString &strokes);

// Checks a split against the character's writing-order stroke types and its full code.
// Returns an empty string when the split is complete, each part takes strokes of a shape the
// chart gives that form (forms outside the chart are accepted on their key) and the rules
// reproduce the code; otherwise the reason it fails.
QString checkSplit(const radicals::Chart &chart, const QString &strokes, const QString &code,
                   const Split &split);

// A component with a split of two or more parts, as its own picture shows it.
struct Component {
    QString character;
    QString strokes; // stroke types in writing order
    Outline outline;
    Split split;
};

// Where a component stands in a character: its strokes are the run at..at+component.strokes.size()-1.
struct Occurrence {
    const Component *component = nullptr;
    int at = 0;
};

enum class Outcome { Unique, Preferred, None };

struct Derivation {
    Outcome outcome = Outcome::None;
    Split split;        // the chosen split when outcome != None
    int candidates = 0; // distinct stroke partitions that reproduce the code
    int penalty = 0;    // disagreements of the chosen split with the outline data
    int disagree = 0;   // components of `inside` the chosen split cuts otherwise than their pictures
    // The components of `inside` that some candidate cuts as their own pictures do: those the code
    // reads alike (a lookalike such as 万 in 方 or 未 in 末 is read otherwise by every candidate).
    QList<Occurrence> readable;
};

// Structure of a split from the stroke medians: 0 left-right, 1 top-bottom, 2 other; -1 unknown.
int structureOf(const Outline &outline, const Split &split);

// Derives the split of a character from its strokes and full code: radical characters first,
// then every cut into chart radicals (enclosing frames take their closing strokes from the end)
// whose keys reproduce the code; of several, the one that takes the largest radical first.
// With an outline, candidates that cut through the Kangxi radical or whose structure disagrees
// with the identification letter rank lower; then fewer parts; then the largest radical first.
// Before all of these, a candidate that cuts one of `inside` (characters with pictures of their
// own that stand in this one) otherwise than their own pictures ranks lower.
Derivation derive(const radicals::Chart &chart, const QString &character, const QString &strokes,
                  const QString &code, const Outline *outline = nullptr, const QList<Occurrence> *inside = nullptr);

// Text form of a split, as in the overrides file: "日=1-4 刀=5-6 口=7-9 灬=10-13"; forms
// outside the chart carry their key: "革底/f=5-9".
QString formatSplit(const radicals::Chart &chart, const Split &split);
// Parses that text form; returns false and a reason on a malformed text.
bool parseSplit(const radicals::Chart &chart, const QString &text, Split *split, QString *error);

// Sources. The full codes come with the picture list (tools/datatool/pictures.tsv).
QHash<QString, QString> loadStrokeTypes(const QString &path); // last (mainland) row per character
// The full code of every single character of the Jidian table (its longest code without the
// wildcard z); a character with two different longest codes is left out.
QHash<QString, QString> loadFullCodes(const QString &path);

// Adds the split-only shapes of components.tsv to the chart: key, form, strokes, wrap (frames),
// close ("end": a frame's closing strokes end the character; "any"; "-"), last (the stroke type
// the identification code reads as the shape's last, "-" for its own), only_last (1: the shape
// stands only as the last part; "1:A,B" only right after A or B).
bool loadComponents(radicals::Chart *chart, const QString &path, QString *error);

struct Override {
    QString character;
    bool fallback = false; // "-": show the character whole, no split
    Split split;
    QString note;
    QStringList lookalikes; // characters with pictures that only look alike here (4th column)
    int line = 0;
};
bool loadOverrides(const radicals::Chart &chart, const QString &path, std::vector<Override> *out,
                   QString *error);

struct PictureEntry {
    int number = 0;
    QString character;
    QString code;
};
bool loadPictureList(const QString &path, std::vector<PictureEntry> *out, QString *error);

QString sourceDir(); // the source tree the tools were built from

} // namespace wubi
