// Agreement between pictures: a character that has a picture of its own and stands inside another
// character (丰 in 锋, 甫 in 浦) must be cut into the same radicals there as in its own picture.
#pragma once

#include "outline.h"
#include "wubi.h"

#include <QList>
#include <QString>

namespace wubi {

// How far the stroke medians of the run at.. of `whole` are from those of `part`, each set scaled
// to its own box: 0 for the same drawing, about 0.1 for the same component written in another
// place and proportion, more for other shapes.
double shapeDistance(const Outline &part, const Outline &whole, int at);

// The runs of `strokes` that have a component's stroke types and its shape.
QList<Occurrence> occurrencesIn(const QList<Component> &components, const QString &character, const QString &strokes,
                                const Outline &outline);

// Whether `split` cuts the strokes of an occurrence as the component's own split does: two
// strokes of the component share a part in one exactly when they share one in the other.
bool cutsAlike(const Split &split, const Occurrence &o);

} // namespace wubi
