// The set of split pictures: sources, the plan for each picture, writing the GIFs and the qrc.
#pragma once

#include "agreement.h"
#include "outline.h"
#include "render.h"
#include "wubi.h"

#include <QHash>
#include <vector>

namespace wubi {

struct Sources {
    radicals::Chart chart; // the radical chart plus components.tsv
    QHash<QString, QString> strokes;
    std::vector<PictureEntry> list;
    std::vector<Override> overrides;
    QString outlineDir;
    QHash<QString, Outline> outlines; // of every picture's character
    // Every picture's character whose own split has two or more parts, with that split, for the
    // agreement of the pictures of the characters it stands in; then the characters of the code
    // table without a picture whose strokes stand in a picture's character, split from their own
    // code (tableComponents of them).
    QList<Component> components;
    int tableComponents = 0;
    QHash<QString, QString> codes; // full code of every character of the code table
};

// Loads everything from the default places and settles the splits of the components; false and
// a reason when a source is missing or an override fails the rules.
bool loadSources(Sources *s, QString *error);

enum class Origin { Override, Unique, Preferred, Fallback };

struct Picture {
    PictureEntry entry;
    Origin origin = Origin::Fallback;
    Split split;
    QString why; // for a fallback: the reason
    int penalty = 0; // for a derived split: disagreements with the outline data
    // components with pictures of their own standing in this character, where its code reads them
    // as their own pictures do (Derivation::readable)
    QList<Occurrence> inside;
    QImage image;
};

// The picture of one entry: a checked override, else a derived split, else the honest
// fallback. An override that fails the rules is an error (returned in *error).
Picture makePicture(const Sources &s, const PictureEntry &e, QString *error, int scale = 1);
// The same without drawing the picture.
Picture planPicture(const Sources &s, const PictureEntry &e, QString *error);
// The split of a component without a picture: its override (checked; a failing one is an error),
// else the split derived from its code (empty when none reproduces it) with the components of
// fewer strokes that stand in it.
Split deriveSplit(const Sources &s, const PictureEntry &e, const Outline &outline, QString *error);

struct Counts {
    int override = 0, unique = 0, preferred = 0, fallback = 0;
    void add(Origin o)
    {
        switch (o) {
        case Origin::Override: ++override; break;
        case Origin::Unique: ++unique; break;
        case Origin::Preferred: ++preferred; break;
        case Origin::Fallback: ++fallback; break;
        }
    }
};

// The text of resources/splits.qrc for these picture numbers.
QByteArray qrcText(const std::vector<PictureEntry> &list);

// Writes <gifDir>/<n>.gif for every entry and the qrc; removes other *.gif in gifDir. At scale 2
// the pictures are drawn at twice the size (for measuring what a double-density set would cost).
bool writeAll(const Sources &s, const QString &gifDir, const QString &qrcPath, Counts *counts, QString *error,
              int scale = 1);

} // namespace wubi
