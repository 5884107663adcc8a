/*
 * Reads one character's stroke drawings from JSON into an Outline. Stroke paths and medians pass
 * through the same flip of the y axis, so both lie in one coordinate system and can be compared
 * and drawn together. Failure shows as an outline whose isValid() is false, not as an error text.
 */
#include "outline.h"

#include "wubi.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace wubi {

QString defaultOutlineDir()
{
    return sourceDir() + u"/tools/npm/node_modules/hanzi-writer-data"_qs;
}

// The data's y axis points up with the baseline at 900: picture y = 900 - y.
static QPointF toPicture(double x, double y)
{
    // The data's y = 900 becomes 0 and y = -124 becomes 1024, the two ends of the picture box.
    return {x, 900.0 - y};
}

// Tokens must be separated by spaces and each group of coordinates needs its own command letter.
// On an unknown command or a missing number *ok turns false and the path built so far is returned,
// so check *ok before using it.
QPainterPath parseSvgPath(const QString &d, bool *ok)
{
    QPainterPath path;
    const QStringList tok = d.split(u' ', Qt::SkipEmptyParts);
    qsizetype i = 0;
    auto num = [&](double *v) {
        if (i >= tok.size())
            return false;
        bool good = false;
        *v = tok[i++].toDouble(&good);
        return good;
    };
    *ok = true;
    while (i < tok.size() && *ok) {
        const QString cmd = tok[i++];
        double v[6];
        if (cmd == u"M" || cmd == u"L") {
            *ok = num(&v[0]) && num(&v[1]);
            if (*ok)
                cmd == u"M" ? path.moveTo(toPicture(v[0], v[1])) : path.lineTo(toPicture(v[0], v[1]));
        } else if (cmd == u"Q") {
            *ok = num(&v[0]) && num(&v[1]) && num(&v[2]) && num(&v[3]);
            if (*ok)
                path.quadTo(toPicture(v[0], v[1]), toPicture(v[2], v[3]));
        } else if (cmd == u"C") {
            *ok = num(&v[0]) && num(&v[1]) && num(&v[2]) && num(&v[3]) && num(&v[4]) && num(&v[5]);
            if (*ok)
                path.cubicTo(toPicture(v[0], v[1]), toPicture(v[2], v[3]), toPicture(v[4], v[5]));
        } else if (cmd == u"Z") {
            path.closeSubpath();
        } else {
            *ok = false;
        }
    }
    // With Qt's default odd-even rule, a stroke that crosses itself could show a hole at the
    // overlap.
    path.setFillRule(Qt::WindingFill);
    return path;
}

// One bad stroke discards the whole outline, since dropping it alone would shift the indices of
// the later strokes against medians and radStrokes.
Outline loadOutline(const QString &dir, const QString &character)
{
    Outline o;
    QFile f(dir + u'/' + character + u".json"_qs);
    if (!f.open(QIODevice::ReadOnly))
        return o;
    const QJsonObject obj = QJsonDocument::fromJson(f.readAll()).object();
    for (const QJsonValue &s : obj.value(u"strokes").toArray()) {
        bool ok = false;
        o.strokes.append(parseSvgPath(s.toString(), &ok));
        if (!ok)
            return {};
    }
    for (const QJsonValue &m : obj.value(u"medians").toArray()) {
        QList<QPointF> pts;
        for (const QJsonValue &p : m.toArray())
            pts.append(toPicture(p.toArray().at(0).toDouble(), p.toArray().at(1).toDouble()));
        o.medians.append(pts);
    }
    for (const QJsonValue &r : obj.value(u"radStrokes").toArray())
        o.radStrokes.append(r.toInt());
    return o;
}

} // namespace wubi
