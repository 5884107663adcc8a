// The set of split pictures: sources, the plan for each picture, writing the GIFs and the qrc.
#pragma once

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
};

// Loads everything from the default places; false and a reason when a source is missing.
bool loadSources(Sources *s, QString *error);

enum class Origin { Override, Unique, Preferred, Fallback };

struct Picture {
    PictureEntry entry;
    Origin origin = Origin::Fallback;
    Split split;
    QString why; // for a fallback: the reason
    int penalty = 0; // for a derived split: disagreements with the outline data
    QImage image;
};

// The picture of one entry: a checked override, else a derived split, else the honest
// fallback. An override that fails the rules is an error (returned in *error).
Picture makePicture(const Sources &s, const PictureEntry &e, QString *error);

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

// Writes <gifDir>/<n>.gif for every entry and the qrc; removes other *.gif in gifDir.
bool writeAll(const Sources &s, const QString &gifDir, const QString &qrcPath, Counts *counts, QString *error);

} // namespace wubi
