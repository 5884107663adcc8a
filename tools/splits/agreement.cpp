#include "agreement.h"

#include <QRectF>
#include <cmath>

namespace wubi {

namespace {

constexpr double SameShape = 0.085; // largest shapeDistance of one component written elsewhere
constexpr int Samples = 6;         // points per stroke median

QRectF boxOf(const QList<QList<QPointF>> &medians, int from, int count)
{
    double x0 = 1e9, y0 = 1e9, x1 = -1e9, y1 = -1e9;
    for (int i = from; i < from + count; ++i)
        for (const QPointF &p : medians[i]) {
            x0 = std::min(x0, p.x());
            y0 = std::min(y0, p.y());
            x1 = std::max(x1, p.x());
            y1 = std::max(y1, p.y());
        }
    return QRectF(QPointF(x0, y0), QPointF(x1, y1));
}

// The median resampled to Samples points evenly along its length, in box units: a flat box (一, 二)
// keeps a height of a quarter of its width, so that the small wobble of a line is not blown up.
QList<QPointF> samples(const QList<QPointF> &median, const QRectF &box)
{
    const double side = std::max(box.width(), box.height());
    const double w = std::max(box.width(), side / 4), h = std::max(box.height(), side / 4);
    const QPointF origin(box.center().x() - w / 2, box.center().y() - h / 2);
    QList<QPointF> pts;
    for (const QPointF &p : median)
        pts.append(QPointF((p.x() - origin.x()) / w, (p.y() - origin.y()) / h));
    QList<double> at{0};
    for (qsizetype i = 1; i < pts.size(); ++i)
        at.append(at.back() + std::hypot(pts[i].x() - pts[i - 1].x(), pts[i].y() - pts[i - 1].y()));
    QList<QPointF> out;
    for (int k = 0; k < Samples; ++k) {
        const double want = at.back() * k / (Samples - 1);
        qsizetype i = 1;
        while (i < pts.size() - 1 && at[i] < want)
            ++i;
        if (pts.size() == 1) {
            out.append(pts[0]);
            continue;
        }
        const double seg = at[i] - at[i - 1];
        const double t = seg > 0 ? (want - at[i - 1]) / seg : 0;
        out.append(pts[i - 1] + (pts[i] - pts[i - 1]) * std::clamp(t, 0.0, 1.0));
    }
    return out;
}

// Whether a stroke outside the run reaches into the run's box (its inner part): then the run is a
// piece of a larger shape (才 in 木, whose 丶 lies inside), not a component standing on its own.
bool crowded(const Outline &whole, int at, int count)
{
    const QRectF box = boxOf(whole.medians, at, count);
    const double margin = std::max(box.width(), box.height()) * 0.1;
    const QRectF inner = box.adjusted(margin, margin, -margin, -margin);
    for (int i = 0; i < whole.medians.size(); ++i)
        if (i < at || i >= at + count)
            for (const QPointF &p : whole.medians[i])
                if (inner.contains(p))
                    return true;
    return false;
}

// The direction in which a stroke ends (the last tenth of its median): a hook (亅 of 于 against
// the straight 丨 of 干) turns it.
double endAngle(const QList<QPointF> &median)
{
    double total = 0;
    for (qsizetype i = 1; i < median.size(); ++i)
        total += std::hypot(median[i].x() - median[i - 1].x(), median[i].y() - median[i - 1].y());
    qsizetype i = median.size() - 1;
    for (double back = 0; i > 0 && back < total / 10; --i)
        back += std::hypot(median[i].x() - median[i - 1].x(), median[i].y() - median[i - 1].y());
    const QPointF d = median.back() - median[i];
    return std::atan2(d.y(), d.x());
}

bool endsAlike(const QList<QPointF> &a, const QList<QPointF> &b)
{
    if (a.size() < 2 || b.size() < 2)
        return true;
    double diff = std::fabs(endAngle(a) - endAngle(b));
    diff = std::min(diff, 2 * M_PI - diff);
    return diff < M_PI / 3;
}

} // namespace

double shapeDistance(const Outline &part, const Outline &whole, int at)
{
    const int m = int(part.medians.size());
    if (m == 0 || at < 0 || at + m > whole.medians.size())
        return 1e9;
    const QRectF a = boxOf(part.medians, 0, m), b = boxOf(whole.medians, at, m);
    double sum = 0;
    for (int i = 0; i < m; ++i) {
        if (part.medians[i].isEmpty() || whole.medians[at + i].isEmpty())
            return 1e9;
        if (!endsAlike(part.medians[i], whole.medians[at + i]))
            return 1e9;
        const QList<QPointF> p = samples(part.medians[i], a), q = samples(whole.medians[at + i], b);
        for (int k = 0; k < Samples; ++k)
            sum += std::hypot(p[k].x() - q[k].x(), p[k].y() - q[k].y());
    }
    return sum / (m * Samples);
}

QList<Occurrence> occurrencesIn(const QList<Component> &components, const QString &character, const QString &strokes,
                                const Outline &outline)
{
    QList<Occurrence> out;
    if (!outline.isValid() || outline.medians.size() != strokes.size())
        return out;
    for (const Component &c : components) {
        if (c.character == character || c.strokes.size() >= strokes.size())
            continue;
        for (qsizetype at = strokes.indexOf(c.strokes); at >= 0; at = strokes.indexOf(c.strokes, at + 1))
            if (shapeDistance(c.outline, outline, int(at)) <= SameShape && !crowded(outline, int(at), int(c.strokes.size())))
                out.append({&c, int(at)});
    }
    return out;
}

bool cutsAlike(const Split &split, const Occurrence &o)
{
    const int m = int(o.component->strokes.size());
    QList<int> own(m, -1), here(m, -1);
    for (qsizetype k = 0; k < o.component->split.parts.size(); ++k)
        for (int i : o.component->split.parts[k].strokes)
            if (i >= 0 && i < m)
                own[i] = int(k);
    for (qsizetype k = 0; k < split.parts.size(); ++k)
        for (int i : split.parts[k].strokes)
            if (i >= o.at && i < o.at + m)
                here[i - o.at] = int(k);
    for (int i = 0; i < m; ++i)
        for (int j = i + 1; j < m; ++j)
            if ((own[i] == own[j]) != (here[i] == here[j]))
                return false;
    return true;
}

} // namespace wubi
