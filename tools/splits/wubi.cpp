#include "wubi.h"

#include "agreement.h"
#include "outline.h"

#include <QFile>
#include <QSet>
#include <algorithm>
#include <map>

namespace wubi {

using radicals::Chart;
using radicals::Kind;
using radicals::Radical;

// The path is fixed when the program is built; the macro has to expand to a string literal, which
// QStringLiteral needs.
QString sourceDir()
{
    return QStringLiteral(TAZURO_SOURCE_DIR);
}

// The place in a row carries meaning: first for left-right, second for top-bottom, third for other
// structures, the order penaltyOf counts in. An unknown type gives an empty row, in which
// checkSplit finds no letter, so a split without a known last stroke fails.
QString identificationRow(QChar t)
{
    switch (t.unicode()) {
    case 'h': return u"gfd"_qs;
    case 's': return u"hjk"_qs;
    case 'p': return u"tre"_qs;
    case 'n': return u"yui"_qs;
    case 'z': return u"nbv"_qs;
    default: return {};
    }
}

namespace {

// The part whose last stroke the identification code reads: the last, or the one before 辶/廴.
const Part *identifiedPart(const Split &split)
{
    if (split.parts.isEmpty())
        return nullptr;
    qsizetype i = split.parts.size() - 1;
    const QString &lastForm = split.parts[i].form;
    if ((lastForm == u"辶" || lastForm == u"廴") && i > 0)
        --i;
    return &split.parts[i];
}

} // namespace

QChar lastStrokeType(const Chart &chart, const QString &strokes, const Split &split)
{
    const Part *p = identifiedPart(split);
    if (!p)
        return {};
    static const QSet<QString> hook = {u"力"_qs, u"刀"_qs, u"九"_qs, u"匕"_qs, u"方"_qs, u"乃"_qs};
    static const QSet<QString> dagger = {u"戈"_qs, u"戋"_qs};
    if (const Radical *r = chart.find(p->form); r && !r->lastStroke.isNull())
        return r->lastStroke;
    if (hook.contains(p->form))
        return u'z';
    if (dagger.contains(p->form))
        return u'p';
    if (p->strokes.isEmpty())
        return {};
    const int last = p->strokes.last();
    return last >= 0 && last < strokes.size() ? strokes[last] : QChar();
}

int identificationStroke(const Chart &chart, const QString &strokes, const Split &split)
{
    const Part *p = identifiedPart(split);
    const QChar type = lastStrokeType(chart, strokes, split);
    if (!p || p->strokes.isEmpty())
        return -1;
    for (qsizetype k = p->strokes.size() - 1; k >= 0; --k) {
        const int i = p->strokes[k];
        if (i >= 0 && i < strokes.size() && strokes[i] == type)
            return i;
    }
    return p->strokes.last();
}

// The key is followed by the letters of the strokes read: 五 on g reads 横 竖 横 and gives gghg, while
// a key name such as 王 repeats its key, gggg. An empty result means the radical is not typed as a
// character.
QString radicalCharacterCode(const Radical &r)
{
    const QString key(QChar(r.key));
    if (r.kind == Kind::Name)
        return key.repeated(4);
    if (r.kind != Kind::Char)
        return {};
    // One stroke leaves no second or last stroke to read, so 一 on g becomes ggll.
    if (r.strokes.size() == 1)
        return key + key + u"ll"_qs;
    // A reading given in charStrokes replaces the first, second and last stroke. Two strokes give
    // two letters and so a code of three, as in ltn for 力.
    const QString read = !r.charStrokes.isEmpty()
        ? r.charStrokes
        : (r.strokes.size() == 2 ? r.strokes : QString(r.strokes[0]) + r.strokes[1] + r.strokes.back());
    QString code = key;
    for (QChar c : read)
        code += QChar(radicals::strokeLetter(c));
    return code;
}

// Follows the same reading as radicalCharacterCode and has to stay in step with it: entry k of the
// result is the stroke behind code letter k + 1, letter 0 being the key. The result is empty if a
// type that is read has no free stroke.
QList<int> radicalCharacterStrokes(const Radical &r, const QString &strokes)
{
    if (strokes.size() == 1)
        return {0};
    const QString read = !r.charStrokes.isEmpty()
        ? r.charStrokes
        : (strokes.size() == 2 ? strokes : QString(strokes[0]) + strokes[1] + strokes.back());
    QList<int> out;
    QSet<int> used;
    for (int k = 0; k < read.size(); ++k) {
        int found = -1;
        // With types hszh the reading is h, s, h: the first two searches run forwards and give 0
        // and 1, the third runs backwards and gives 3. The used set keeps equal types from landing
        // on the same stroke.
        if (k == 2) { // the last stroke of that type
            for (int i = int(strokes.size()) - 1; i >= 0 && found < 0; --i)
                if (strokes[i] == read[k] && !used.contains(i))
                    found = i;
        } else {
            for (int i = 0; i < strokes.size() && found < 0; ++i)
                if (strokes[i] == read[k] && !used.contains(i))
                    found = i;
        }
        if (found < 0)
            return {};
        used.insert(found);
        out.append(found);
    }
    return out;
}

// The question mark keeps the result as long as idx, so a bad index cannot shrink the types into
// some shorter valid shape.
static QString typesAt(const QString &strokes, const QList<int> &idx)
{
    QString s;
    for (int i : idx)
        s += (i >= 0 && i < strokes.size()) ? strokes[i] : QChar(u'?');
    return s;
}

static bool shapeFits(const Radical &r, const QString &types)
{
    return types == r.strokes || r.altStrokes.contains(types);
}

// Returns the first broken rule as text, or an empty string when the split holds. A form outside
// the chart is accepted with the key it carries, such as 丿丶/t in 我, and its shape is then not
// compared with anything.
QString checkSplit(const Chart &chart, const QString &strokes, const QString &code, const Split &split)
{
    if (split.parts.isEmpty())
        return u"empty split"_qs;
    if (code.size() < 2 || code.size() > 4)
        return u"code must have 2 to 4 letters"_qs;
    QList<int> seen(strokes.size(), 0);
    for (const Part &p : split.parts) {
        if (p.strokes.isEmpty())
            return QStringLiteral("%1 takes no stroke").arg(p.form);
        if (p.key < 'a' || p.key > 'y')
            return QStringLiteral("%1 has no key").arg(p.form);
        for (int k = 0; k < p.strokes.size(); ++k) {
            const int i = p.strokes[k];
            if (i < 0 || i >= strokes.size())
                return QStringLiteral("%1 takes stroke %2 of %3").arg(p.form).arg(i + 1).arg(strokes.size());
            // Strict order also rules out a stroke repeated within one part, and it lets derive
            // and lastStrokeType treat first() and last() as the ends of the part.
            if (k > 0 && p.strokes[k - 1] >= i)
                return QStringLiteral("%1: stroke indices must ascend").arg(p.form);
            ++seen[i];
        }
        if (const Radical *r = chart.find(p.form)) {
            if (r->key != p.key)
                return QStringLiteral("%1 is on key %2, not %3").arg(p.form).arg(QChar(r->key)).arg(QChar(p.key));
            if (!shapeFits(*r, typesAt(strokes, p.strokes)))
                return QStringLiteral("%1 does not take strokes %2").arg(p.form, typesAt(strokes, p.strokes));
        }
    }
    // The parts must cover the character exactly: 目=7-11 with 廾=11-14 counts stroke 11 twice, and
    // a forgotten stroke counts 0.
    for (int i = 0; i < strokes.size(); ++i)
        if (seen[i] != 1)
            return QStringLiteral("stroke %1 taken %2 times").arg(i + 1).arg(seen[i]);
    // Chart forms the rules do not take as one part of a larger character: 犭 is typed as ⺈ and
    // 丿 (its own code is qte); 五 stands in other characters only as the top of 吾 (五 口) or
    // as the last part (伍).
    if (split.parts.size() > 1) {
        for (int k = 0; k < split.parts.size(); ++k) {
            if (split.parts[k].form == u"犭")
                return u"犭 is typed as ⺈ and 丿"_qs;
            if (split.parts[k].form == u"五" && k + 1 < split.parts.size() && split.parts[k + 1].form != u"口")
                return u"五 stands only in 吾 (五 口) or last"_qs;
        }
    }
    // A form marked onlyLast may have nothing after it. With an after list it also needs one of
    // those forms directly before it, so it can then be neither first nor alone.
    for (int k = 0; k < split.parts.size(); ++k) {
        const Radical *r = chart.find(split.parts[k].form);
        if (!r || !r->onlyLast)
            continue;
        if (k + 1 < split.parts.size())
            return QStringLiteral("%1 stands only last").arg(r->form);
        if (!r->after.isEmpty() && (k == 0 || !r->after.contains(split.parts[k - 1].form)))
            return QStringLiteral("%1 stands only after %2").arg(r->form, r->after.join(u'/'));
    }

    // A lone part is typed by its own strokes, not by joined keys, so this case returns before the
    // key rules below.
    if (split.parts.size() == 1) {
        const Radical *r = chart.find(split.parts[0].form);
        if (!r)
            return u"a single part must be a chart radical"_qs;
        const QString want = radicalCharacterCode(*r);
        if (want.isEmpty())
            return QStringLiteral("%1 is not a radical character").arg(r->form);
        return want == code ? QString() : QStringLiteral("radical character code %1, table has %2").arg(want, code);
    }
    const qsizetype n = split.parts.size();
    QString keys;
    for (const Part &p : split.parts)
        keys += QChar(p.key);
    // Four or more parts leave no room for an identification letter. 捕 has the keys r g e h y; the
    // first three and the last give rgey, and the h of 丨 is not typed.
    if (n >= 4) {
        const QString want = keys.left(3) + keys.back();
        return want == code ? QString() : QStringLiteral("keys give %1, table has %2").arg(want, code);
    }
    // Two or three parts leave room for one letter more: 汉 is i for 氵, c for 又, and y as
    // identification letter.
    if (code.size() != n + 1)
        return QStringLiteral("%1 parts need a code of %2 letters, table has %3").arg(n).arg(n + 1).arg(code);
    if (code.left(n) != keys)
        return QStringLiteral("keys give %1, table has %2").arg(keys, code);
    const QString row = identificationRow(lastStrokeType(chart, strokes, split));
    // Any letter of the row passes here; whether its column suits the layout only costs a penalty
    // in penaltyOf.
    if (!row.contains(code.back()))
        return QStringLiteral("last stroke %1 cannot give identification letter %2")
            .arg(lastStrokeType(chart, strokes, split))
            .arg(code.back());
    return {};
}

namespace {

// Backtracking search over one character. byShape and frames hold pointers into chart.radicals, so
// the chart must not change while a Searcher is in use. A radical with wrap goes into frames only
// and is therefore not tried as one unbroken run.
struct Searcher {
    const Chart &chart;
    QString strokes;
    QString code;
    int n = 0;
    std::map<QString, std::vector<const Radical *>> byShape; // contiguous shapes
    std::vector<const Radical *> frames;                      // wrap > 0
    // Holds splits that passed checkSplit. The same strokes may appear several times under
    // different forms; derive merges those.
    std::vector<Split> found;

    Searcher(const Chart &c, const QString &s, const QString &k) : chart(c), strokes(s), code(k), n(int(s.size()))
    {
        for (const Radical &r : chart.radicals) {
            if (r.wrap > 0) {
                frames.push_back(&r);
                continue;
            }
            byShape[r.strokes].push_back(&r);
            for (const QString &a : r.altStrokes)
                byShape[a].push_back(&r);
        }
    }

    // Middle and last parts: every cut of the remaining strokes (in order) into contiguous chart
    // shapes, the last of key lastKey (at most MaxTails cuts, the larger earlier parts first).
    static constexpr int MaxTails = 64;
    // rest lists the free strokes and j is a position in it, so strokes that are neighbours here
    // may have a frame's closing stroke between them in the character. Only the final part has a
    // code letter to match; the parts before it may lie on any key. tail is handed back as it
    // came.
    void tails(const QList<int> &rest, int j, char lastKey, QList<Part> &tail, std::vector<QList<Part>> *out)
    {
        const int m = int(rest.size());
        if (j == m) {
            out->push_back(tail);
            return;
        }
        // The longest run, at most nine strokes, is built once and then cut by one stroke per
        // round.
        QString shape;
        for (int e = j; e < std::min(m, j + 9); ++e)
            shape += strokes[rest[e]];
        for (int e = std::min(m, j + 9); e > j && int(out->size()) < MaxTails; --e) {
            shape.truncate(e - j);
            auto it = byShape.find(shape);
            if (it == byShape.end())
                continue;
            QSet<QString> tried;
            for (const Radical *r : it->second) {
                const bool ok = e == m ? r->key == lastKey
                                       : !r->onlyLast && r->form != u"犭" && r->form != u"五";
                // one form per key and shape: 辶 before 之, a form that stands anywhere before one
                // that stands only last
                if (!ok || tried.contains(QString(QChar(r->key))))
                    continue;
                const Radical *pick = r;
                for (const Radical *o : it->second)
                    if (o->key == r->key && (o->form == u"辶" || (pick->onlyLast && !o->onlyLast)))
                        pick = o;
                tried.insert(QString(QChar(r->key)));
                Part p{pick->form, pick->key, {}};
                for (int i = j; i < e; ++i)
                    p.strokes.append(rest[i]);
                tail.append(p);
                tails(rest, e, lastKey, tail, out);
                tail.removeLast();
            }
        }
    }

    // Each new part starts at the first free stroke, so parts come out in the order of their first
    // strokes and one set is not tried in two orders. The number of parts already chosen selects
    // the code letter the next must match. chosen and taken are restored before returning.
    void search(QList<Part> &chosen, std::vector<char> &taken, int need)
    {
        int pos = 0;
        while (pos < n && taken[pos])
            ++pos;
        // The parts with a fixed key are placed. Strokes left over need a four-letter code, whose
        // last letter is then the key of the last part: in 照, after 日 刀 口, strokes 10-13 go to
        // tails with key o. With nothing left over, the last letter must be an identification
        // letter.
        if (int(chosen.size()) == need) {
            QList<int> rest;
            for (int i = 0; i < n; ++i)
                if (!taken[i])
                    rest.append(i);
            Split s{chosen};
            if (!rest.isEmpty()) {
                if (code.size() != 4)
                    return;
                QList<Part> tail;
                std::vector<QList<Part>> cuts;
                tails(rest, 0, char(code[3].unicode()), tail, &cuts);
                for (const QList<Part> &cut : cuts) {
                    Split whole{chosen + cut};
                    if (checkSplit(chart, strokes, code, whole).isEmpty())
                        found.push_back(whole);
                }
                return;
            }
            if (checkSplit(chart, strokes, code, s).isEmpty())
                found.push_back(s);
            return;
        }
        if (pos >= n)
            return;
        const char key = char(code[chosen.size()].unicode());
        // contiguous shapes
        QString shape;
        // The run stops at a taken stroke, so unlike in tails it is unbroken in the character
        // itself.
        for (int e = pos; e < n && e < pos + 9 && !taken[e]; ++e) {
            shape += strokes[e];
            auto it = byShape.find(shape);
            if (it == byShape.end())
                continue;
            // Guards against one form being listed twice under the same shape; different forms on
            // the same key each get their own try.
            QSet<QString> tried;
            for (const Radical *r : it->second) {
                if (r->key != key || tried.contains(r->form))
                    continue;
                tried.insert(r->form);
                Part p{r->form, r->key, {}};
                for (int i = pos; i <= e; ++i) {
                    p.strokes.append(i);
                    taken[i] = 1;
                }
                chosen.append(p);
                search(chosen, taken, need);
                chosen.removeLast();
                for (int i = pos; i <= e; ++i)
                    taken[i] = 0;
            }
        }
        // enclosing frames: the head here, the closing strokes after the enclosed part
        for (const Radical *r : frames) {
            if (r->key != key)
                continue;
            // For 囗 in 国 the head is strokes 1-2 and one stroke closes. Without closeAtEnd the
            // closing stroke is tried from stroke 4 on, since stroke 3 would enclose nothing;
            // taking stroke 8 gives 囗=1-2,8 with five strokes inside.
            const int head = int(r->strokes.size()) - r->wrap;
            if (pos + head > n)
                continue;
            QList<int> idx;
            bool fits = true;
            for (int k = 0; k < head && fits; ++k) {
                // Frames are compared by their main strokes only; altStrokes are not tried here.
                fits = !taken[pos + k] && strokes[pos + k] == r->strokes[k];
                idx.append(pos + k);
            }
            if (!fits)
                continue;
            // the closing strokes: a run of free strokes after at least one enclosed stroke
            // frames close anywhere after the enclosed part, or (closeAtEnd) with the last strokes
            const int firstJ = r->closeAtEnd ? n - r->wrap : pos + head + 1;
            // In a short character n - wrap can fall before or right behind the head; the maximum
            // still keeps at least one stroke enclosed.
            for (int j = std::max(firstJ, pos + head + 1); j + r->wrap <= n; ++j) {
                bool ok = true;
                for (int k = 0; k < r->wrap && ok; ++k)
                    ok = !taken[j + k] && strokes[j + k] == r->strokes[head + k];
                if (!ok)
                    continue;
                QList<int> tailIdx;
                for (int k = 0; k < r->wrap; ++k)
                    tailIdx.append(j + k);
                tryPart(Part{r->form, r->key, idx + tailIdx}, chosen, taken, need);
            }
        }
    }

    // Holds the strokes for the search below and frees them afterwards. A mark left behind would
    // hide those strokes from the tries that follow.
    void tryPart(const Part &p, QList<Part> &chosen, std::vector<char> &taken, int need)
    {
        for (int i : p.strokes)
            taken[i] = 1;
        chosen.append(p);
        search(chosen, taken, need);
        chosen.removeLast();
        for (int i : p.strokes)
            taken[i] = 0;
    }
};
QList<int> sizesOf(const Split &s)
{
    QList<int> out;
    for (const Part &p : s.parts)
        out.append(int(p.strokes.size()));
    return out;
}

// Names a division by its strokes alone, leaving out forms and keys: 氵=1-3 又=4-5 gives
// 0,1,2,|3,4,| and any other forms on the same strokes give the same text.
QString partitionKey(const Split &s)
{
    QString k;
    for (const Part &p : s.parts) {
        for (int i : p.strokes)
            k += QString::number(i) + u',';
        k += u'|';
    }
    return k;
}

} // namespace

// Gives 0 for left-right, 1 for top-bottom, 2 for anything else and -1 without a valid outline or
// with fewer than two parts; 0 to 2 match the columns of identificationRow. Each cut between parts
// is tried sideways first, so left-right wins where both would fit.
int structureOf(const Outline &outline, const Split &split)
{
    if (!outline.isValid() || split.parts.size() < 2)
        return -1;
    // The tiny size matters: QRectF treats a rectangle without width and height as null, and
    // united() ignores null rectangles, so bare points would be lost.
    auto box = [&](qsizetype from, qsizetype to) {
        QRectF r;
        for (qsizetype k = from; k < to; ++k)
            for (int i : split.parts[k].strokes)
                for (const QPointF &p : outline.medians.value(i))
                    r = r.isNull() ? QRectF(p, QSizeF(0.01, 0.01)) : r.united(QRectF(p, QSizeF(0.01, 0.01)));
        return r;
    };
    // The shared length relative to the shorter span: 0-100 against 80-200 shares 20 of 100, which
    // is 0.2 and under the 0.35 limit. A gap gives a negative value. The floor of 1.0 keeps a very
    // thin stroke from dividing by almost nothing.
    auto overlap = [](double a0, double a1, double b0, double b1) {
        const double o = std::min(a1, b1) - std::max(a0, b0);
        const double w = std::max(1.0, std::min(a1 - a0, b1 - b0));
        return o / w;
    };
    const qsizetype n = split.parts.size();
    // Left-right or top-bottom when the parts before some cut stand apart from those after it.
    for (qsizetype k = 1; k < n; ++k) {
        const QRectF a = box(0, k), b = box(k, n);
        if (overlap(a.left(), a.right(), b.left(), b.right()) < 0.35 && a.center().x() < b.center().x())
            return 0;
    }
    for (qsizetype k = 1; k < n; ++k) {
        const QRectF a = box(0, k), b = box(k, n);
        // Needs medians whose y grows downwards; only then does the smaller centre mean that the
        // earlier parts are on top.
        if (overlap(a.top(), a.bottom(), b.top(), b.bottom()) < 0.35 && a.center().y() < b.center().y())
            return 1;
    }
    return 2;
}

// Ranges from 0 to 2. Without a valid outline it is 0 for every split, which leaves the ranking to
// the other criteria.
static int penaltyOf(const Outline *outline, const QString &code, const Split &s)
{
    if (!outline || !outline->isValid())
        return 0;
    int penalty = 0;
    const QList<int> &rad = outline->radStrokes;
    if (!rad.isEmpty() && rad.size() < outline->strokes.size()) {
        for (const Part &p : s.parts) {
            int inside = 0;
            for (int i : p.strokes)
                inside += rad.contains(i) ? 1 : 0;
            // A part cuts through the radical if it takes some but not all of its strokes together
            // with strokes outside it. With radical strokes 0-2, a part of 2 and 3 counts; parts
            // 0-1 and 0-3 do not. One such part is enough, and more cost nothing extra.
            if (inside > 0 && inside < p.strokes.size() && inside < rad.size()) {
                ++penalty;
                break;
            }
        }
    }
    if (s.parts.size() == 2 || s.parts.size() == 3) {
        const int st = structureOf(*outline, s);
        // the identification letter's column: 0 left-right, 1 top-bottom, 2 other
        const QString rows = u"gfdhjktreyuinbv"_qs;
        // The position modulo 3 is the column: y is at 9, column 0, left-right as in 汉, and i is
        // at 11, column 2, other. An unknown structure of -1 costs nothing.
        const qsizetype at = rows.indexOf(code.back());
        if (st >= 0 && at >= 0 && at % 3 != st)
            ++penalty;
    }
    return penalty;
}

// A character that is itself in the chart is first tried as a single part; the search runs only if
// its code refuses that. Both outline and inside may be null, which drops their criteria from the
// ranking. If nothing fits, the result has no candidates and its outcome is left as constructed.
Derivation derive(const Chart &chart, const QString &character, const QString &strokes, const QString &code,
                  const Outline *outline, const QList<Occurrence> *inside)
{
    Derivation d;
    if (strokes.isEmpty() || code.size() < 2 || code.size() > 4)
        return d;
    if (const Radical *r = chart.find(character)) {
        Split s;
        Part p{r->form, r->key, {}};
        for (int i = 0; i < strokes.size(); ++i)
            p.strokes.append(i);
        s.parts.append(p);
        if (checkSplit(chart, strokes, code, s).isEmpty()) {
            d.outcome = Outcome::Unique;
            d.split = s;
            d.candidates = 1;
            return d;
        }
    }
    Searcher S(chart, strokes, code);
    std::vector<char> taken(strokes.size(), 0);
    QList<Part> chosen;
    // A three-letter code holds two keys and an identification letter. A four-letter code fixes
    // three keys, and search settles whether the fourth letter is an identification letter or the
    // key of a last part.
    S.search(chosen, taken, code.size() == 3 ? 2 : 3);
    std::map<QString, Split> distinct;
    for (const Split &s : S.found) {
        auto [it, fresh] = distinct.emplace(partitionKey(s), s);
        // Same strokes, same keys: 辶 written last is read as 辶, not as 之.
        if (!fresh && s.parts.last().form == u"辶" && it->second.parts.last().form != u"辶")
            it->second = s;
    }
    d.candidates = int(distinct.size());
    if (distinct.empty())
        return d;
    // Rank: agreement with the pictures of the characters standing inside this one (丰 in 锋 is
    // 三 丨 as in 丰, not the one shape 羊下 that fewer parts would take), then agreement with the
    // outline data (the Kangxi radical is not cut through, the structure matches the
    // identification letter), then frames that enclose the fewest strokes, then fewer parts, then
    // fewer split-only shapes, then the largest radical first.
    // Larger components first: where two cannot both be read (吴 and the 莫 it resembles, in 模),
    // the larger one decides.
    QList<Occurrence> bySize = inside ? *inside : QList<Occurrence>();
    std::stable_sort(bySize.begin(), bySize.end(), [](const Occurrence &a, const Occurrence &b) {
        return a.component->strokes.size() > b.component->strokes.size();
    });
    // An occurrence is kept only if one candidate agrees with it and with all those kept before.
    // Some candidate therefore agrees with the whole list at the end, and an occurrence that no
    // candidate can honour does not distort the ranking.
    for (const Occurrence &o : bySize) {
        const auto agrees = [&](const auto &kv) {
            return cutsAlike(kv.second, o) && std::all_of(d.readable.begin(), d.readable.end(), [&](const Occurrence &r) {
                       return cutsAlike(kv.second, r);
                   });
        };
        if (std::any_of(distinct.begin(), distinct.end(), agrees))
            d.readable.append(o);
    }
    const auto disagreeing = [&d](const Split &s) {
        int n = 0;
        for (const Occurrence &o : d.readable)
            n += cutsAlike(s, o) ? 0 : 1;
        return n;
    };
    const Split *best = nullptr;
    int bestPenalty = 0, bestDisagree = 0;
    for (const auto &kv : distinct) {
        const int pen = penaltyOf(outline, code, kv.second);
        const int dis = disagreeing(kv.second);
        if (!best) {
            best = &kv.second;
            bestPenalty = pen;
            bestDisagree = dis;
            continue;
        }
        // chart forms before split-only shapes (components.tsv has no code point)
        const auto key = [&chart](int p, const Split &s) {
            int shapes = 0, span = 0;
            for (const Part &part : s.parts) {
                const Radical *r = chart.find(part.form);
                shapes += r && r->splitOnly ? 1 : 0;
                // Counts the strokes a part jumps over: 囗=1-2,8 gives 7 - 0 + 1 - 3 = 5, while an
                // unbroken run gives 0.
                span += part.strokes.last() - part.strokes.first() + 1 - int(part.strokes.size());
            }
            // larger radicals first: compare the negated sizes the same way as the rest
            QList<int> negSizes;
            // Sizes 4,2 and 3,3 become -4,-2 and -3,-3; the lists compare element by element, so
            // the split with the larger first part wins.
            for (int z : sizesOf(s))
                negSizes.append(-z);
            return std::tuple(p, span, qsizetype(s.parts.size()), shapes, negSizes);
        };
        // Disagreement is compared first and the key only on a tie. The strict comparison keeps
        // the earlier entry when all is equal, and the order of the map makes that the same one on
        // each run.
        if (std::pair(dis, key(pen, kv.second)) < std::pair(bestDisagree, key(bestPenalty, *best))) {
            best = &kv.second;
            bestPenalty = pen;
            bestDisagree = dis;
        }
    }
    d.split = *best;
    d.penalty = bestPenalty;
    d.disagree = bestDisagree;
    // Unique refers to the division of strokes, not to forms: one division found under two forms
    // still counts as one candidate.
    d.outcome = distinct.size() == 1 ? Outcome::Unique : Outcome::Preferred;
    return d;
}

// Expects ascending indices: 0, 1, 7 becomes 1-2,8.
static QString formatIndices(const QList<int> &idx)
{
    QStringList runs;
    for (int k = 0; k < idx.size();) {
        int e = k;
        while (e + 1 < idx.size() && idx[e + 1] == idx[e] + 1)
            ++e;
        runs << (e == k ? QString::number(idx[k] + 1) : QStringLiteral("%1-%2").arg(idx[k] + 1).arg(idx[e] + 1));
        k = e + 1;
    }
    return runs.join(u',');
}

// The key is written only where parseSplit could not take it from the chart, so with the same
// chart the text reads back as the same split.
QString formatSplit(const Chart &chart, const Split &split)
{
    QStringList out;
    for (const Part &p : split.parts) {
        const Radical *r = chart.find(p.form);
        const QString name = r && r->key == p.key ? p.form : p.form + u'/' + QChar(p.key);
        out << name + u'=' + formatIndices(p.strokes);
    }
    return out.join(u' ');
}

// Reads parts separated by spaces, each form=strokes or form/key=strokes. Only the syntax is
// judged; whether the strokes fit the character is left to checkSplit. On failure error is set and
// split may hold the parts read so far.
bool parseSplit(const Chart &chart, const QString &text, Split *split, QString *error)
{
    split->parts.clear();
    for (const QString &tok : text.split(u' ', Qt::SkipEmptyParts)) {
        const qsizetype eq = tok.indexOf(u'=');
        if (eq <= 0) {
            *error = QStringLiteral("'%1': expected form=strokes").arg(tok);
            return false;
        }
        Part p;
        QString name = tok.left(eq);
        const qsizetype slash = name.indexOf(u'/');
        // A written key is taken even if the chart knows the form; a contradiction between the two
        // comes out in checkSplit.
        if (slash > 0) {
            const QString key = name.mid(slash + 1);
            if (key.size() != 1 || key[0] < u'a' || key[0] > u'y') {
                *error = QStringLiteral("'%1': bad key").arg(tok);
                return false;
            }
            p.key = char(key[0].unicode());
            name = name.left(slash);
        } else if (const Radical *r = chart.find(name)) {
            p.key = r->key;
        } else {
            *error = QStringLiteral("'%1': form not in the chart needs /key").arg(tok);
            return false;
        }
        p.form = name;
        for (const QString &run : tok.mid(eq + 1).split(u',')) {
            const QStringList ab = run.split(u'-');
            bool ok1 = false, ok2 = true;
            const int a = ab.value(0).toInt(&ok1);
            const int b = ab.size() == 2 ? ab[1].toInt(&ok2) : a;
            // The upper bound keeps a mistyped range short, as the character's stroke count is not
            // known here. An empty run, as after a trailing comma, fails the number conversion.
            if (!ok1 || !ok2 || ab.size() > 2 || a < 1 || b < a || b > 64) {
                *error = QStringLiteral("'%1': bad stroke range '%2'").arg(tok, run);
                return false;
            }
            for (int i = a; i <= b; ++i)
                p.strokes.append(i - 1);
        }
        split->parts.append(p);
    }
    if (split->parts.isEmpty()) {
        *error = u"empty split"_qs;
        return false;
    }
    return true;
}

// Returns what follows the line that ends the YAML header of a rime dictionary. An unreadable file
// and one without that line both give an empty list, so callers cannot tell them apart.
static QStringList dataLines(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    QStringList lines = QString::fromUtf8(f.readAll()).split(u'\n');
    const qsizetype start = lines.indexOf(u"..."_qs);
    return start >= 0 ? lines.mid(start + 1) : QStringList{};
}

QHash<QString, QString> loadStrokeTypes(const QString &path)
{
    QHash<QString, QString> types;
    for (const QString &line : dataLines(path)) {
        if (line.startsWith(u'#'))
            continue;
        const QStringList c = line.split(u'\t');
        // Counting code points keeps characters outside the basic plane, which take two QChars,
        // and still drops entries of several characters.
        if (c.size() >= 2 && c[0].toUcs4().size() == 1)
            types.insert(c[0], c[1]); // the last row wins: mainland order
    }
    return types;
}

QHash<QString, QString> loadFullCodes(const QString &path)
{
    QHash<QString, QString> full;
    QSet<QString> ambiguous;
    for (const QString &line : dataLines(path)) {
        if (line.startsWith(u'#'))
            continue;
        const QStringList c = line.split(u'\t');
        if (c.size() < 2 || c[0].toUcs4().size() != 1 || c[1].isEmpty() || c[1].size() > 4
            || std::any_of(c[1].begin(), c[1].end(), [](QChar k) { return k < u'a' || k > u'y'; }))
            continue;
        const QString have = full.value(c[0]);
        if (c[1].size() > have.size()) {
            full.insert(c[0], c[1]);
            ambiguous.remove(c[0]);
        } else if (c[1].size() == have.size() && c[1] != have) {
            ambiguous.insert(c[0]);
        }
    }
    for (const QString &ch : ambiguous)
        full.remove(ch);
    return full;
}

// Extends a chart that is already loaded. push_back may move the radicals, so a pointer from
// chart->find must not be kept across this call. If a row is bad, the rows before it stay in the
// chart.
bool loadComponents(Chart *chart, const QString &path, QString *error)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        *error = QStringLiteral("cannot open %1").arg(path);
        return false;
    }
    const QStringList lines = QString::fromUtf8(f.readAll()).split(u'\n');
    for (int n = 0; n < lines.size(); ++n) {
        if (lines[n].isEmpty() || lines[n].startsWith(u'#'))
            continue;
        const QStringList c = lines[n].split(u'\t');
        Radical r;
        r.splitOnly = true;
        bool ok = c.size() >= 7 && c[0].size() == 1 && c[0][0] >= u'a' && c[0][0] <= u'y';
        if (ok) {
            r.key = char(c[0][0].unicode());
            r.form = c[1];
            r.strokes = c[2];
            // toInt overwrites ok, which is harmless only because ok is true at this point; the
            // later tests must go on combining with it.
            r.wrap = c[3].toInt(&ok);
            for (QChar ch : r.strokes)
                ok = ok && radicals::strokeLetter(ch);
            // A wrap below the stroke count leaves Searcher a head of at least one stroke. The
            // find also catches a form repeated within this file, because earlier rows are already
            // in the chart.
            ok = ok && !r.strokes.isEmpty() && r.wrap >= 0 && r.wrap < r.strokes.size() && !chart->find(r.form);
            ok = ok && (c[4] == u"end" || c[4] == u"any" || c[4] == u"-");
            r.closeAtEnd = c[4] == u"end";
            ok = ok && (c[5] == u"-" || (c[5].size() == 1 && radicals::strokeLetter(c[5][0])));
            if (c[5] != u"-")
                r.lastStroke = c[5][0];
            // 0 lets the shape stand anywhere, 1 only last, and 1:X,Y only last and directly after
            // X or Y.
            ok = ok && (c[6] == u"0" || c[6] == u"1" || c[6].startsWith(u"1:"));
            r.onlyLast = c[6] != u"0";
            if (c[6].startsWith(u"1:"))
                r.after = c[6].mid(2).split(u',');
        }
        if (!ok) {
            *error = QStringLiteral("%1 line %2: expected key, new form, strokes, wrap, close, last, only_last")
                         .arg(path)
                         .arg(n + 1);
            return false;
        }
        r.notes = c.value(7);
        chart->radicals.push_back(r);
    }
    return true;
}

// The chart must already hold the split-only shapes, or a form among them written without a key
// fails to parse. The Wubi rules are not applied here, so an override that loads may still be
// refused by checkSplit.
bool loadOverrides(const Chart &chart, const QString &path, std::vector<Override> *out, QString *error)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        *error = QStringLiteral("cannot open %1").arg(path);
        return false;
    }
    out->clear();
    const QStringList lines = QString::fromUtf8(f.readAll()).split(u'\n');
    QSet<QString> seen;
    for (int n = 0; n < lines.size(); ++n) {
        const QString &line = lines[n];
        if (line.isEmpty() || line.startsWith(u'#'))
            continue;
        const QStringList c = line.split(u'\t');
        Override o;
        o.line = n + 1;
        o.character = c.value(0);
        o.note = c.value(2);
        o.lookalikes = c.value(3).split(u' ', Qt::SkipEmptyParts);
        if (c.size() < 2 || o.character.toUcs4().size() != 1) {
            *error = QStringLiteral("line %1: expected character<TAB>split[<TAB>note]").arg(n + 1);
            return false;
        }
        if (seen.contains(o.character)) {
            *error = QStringLiteral("line %1: %2 listed twice").arg(n + 1).arg(o.character);
            return false;
        }
        seen.insert(o.character);
        if (c[1] == u"-") {
            o.fallback = true;
            if (o.note.isEmpty()) {
                *error = QStringLiteral("line %1: a fallback needs a reason").arg(n + 1);
                return false;
            }
        } else if (!parseSplit(chart, c[1], &o.split, error)) {
            *error = QStringLiteral("line %1: %2").arg(n + 1).arg(*error);
            return false;
        }
        out->push_back(o);
    }
    return true;
}

// Unlike the other tables this one has no comment lines: a row starting with # fails the number
// test. The range of the numbers and repeated rows are not checked, and after a failure out holds
// the rows before the bad one.
bool loadPictureList(const QString &path, std::vector<PictureEntry> *out, QString *error)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        *error = QStringLiteral("cannot open %1").arg(path);
        return false;
    }
    out->clear();
    const QStringList lines = QString::fromUtf8(f.readAll()).split(u'\n');
    for (int n = 0; n < lines.size(); ++n) {
        if (lines[n].isEmpty())
            continue;
        const QStringList c = lines[n].split(u'\t');
        bool ok = false;
        PictureEntry e;
        e.number = c.value(0).toInt(&ok);
        e.character = c.value(1);
        e.code = c.value(2);
        if (!ok || e.character.toUcs4().size() != 1 || e.code.isEmpty()) {
            *error = QStringLiteral("line %1: expected number<TAB>char<TAB>fullcode").arg(n + 1);
            return false;
        }
        out->push_back(e);
    }
    return true;
}

} // namespace wubi
