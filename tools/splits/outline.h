// Stroke outlines of hanzi-writer-data: one SVG path per stroke (1024 box, y up), the stroke
// medians and the strokes of the Kangxi radical.
#pragma once

#include <QList>
#include <QPainterPath>
#include <QPointF>
#include <QString>

namespace wubi {

struct Outline {
    QList<QPainterPath> strokes; // in picture coordinates: y down, 0..1024
    QList<QList<QPointF>> medians;
    QList<int> radStrokes;
    bool isValid() const { return !strokes.isEmpty() && strokes.size() == medians.size(); }
};

QString defaultOutlineDir();
// Reads <dir>/<character>.json; an invalid outline when the file is missing or malformed.
Outline loadOutline(const QString &dir, const QString &character);
// Parses the SVG path subset the data uses (M L Q C Z, absolute).
QPainterPath parseSvgPath(const QString &d, bool *ok);

} // namespace wubi
