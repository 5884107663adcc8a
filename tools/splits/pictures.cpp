/*
 * Turns the loaded tables into one GIF per listed character plus the resource list that names
 * them. loadSources fills a Sources and then grows its component list from few strokes to many,
 * calling deriveSplit or planPicture for each entry while both read the part of the list already
 * built. After that Sources is only read, so writeAll can let several threads call makePicture on
 * it, which plans a split again and draws it. Failures travel through the error string, while a
 * character that merely cannot be split carries its reason in the Picture.
 */
#include "pictures.h"

#include <QDir>
#include <QFile>
#include <QSaveFile>
#include <algorithm>
#include <atomic>
#include <thread>

namespace wubi {

bool loadSources(Sources *s, QString *error)
{
    // The chart comes first because loadComponents and loadOverrides both take it. Error must be
    // empty on entry, since the planning loop below recognises a failure by its text.
    if (!radicals::loadChart(radicals::defaultChartPath(), &s->chart, error))
        return false;
    if (!loadComponents(&s->chart, sourceDir() + u"/tools/splits/components.tsv"_qs, error))
        return false;
    s->strokes = loadStrokeTypes(u"/usr/share/rime-data/stroke.dict.yaml"_qs);
    if (s->strokes.isEmpty()) {
        *error = u"no stroke types: install rime-data-stroke"_qs;
        return false;
    }
    if (!loadPictureList(sourceDir() + u"/tools/datatool/pictures.tsv"_qs, &s->list, error))
        return false;
    if (!loadOverrides(s->chart, sourceDir() + u"/tools/splits/overrides.tsv"_qs, &s->overrides, error))
        return false;
    s->outlineDir = defaultOutlineDir();
    if (!QFileInfo::exists(s->outlineDir)) {
        *error = u"no stroke outlines: run scripts/npm-data.sh"_qs;
        return false;
    }
    // An invalid outline is stored too and does not stop loading; planPicture turns it into a
    // reason for that one character.
    for (const PictureEntry &e : s->list)
        s->outlines.insert(e.character, loadOutline(s->outlineDir, e.character));
    // Characters without a picture that have a code of their own (尧 atgq, 臧 dndt) are components
    // too, where their strokes stand in a picture's character: split by the same rules from that
    // code, they cut those characters as their own code does.
    s->codes = loadFullCodes(u"/usr/share/rime-data/wubi86.dict.yaml"_qs);
    const QHash<QString, QString> &codes = s->codes;
    if (codes.isEmpty()) {
        *error = u"no Jidian codes: install rime-data-wubi"_qs;
        return false;
    }
    QSet<QString> pictured;
    for (const PictureEntry &e : s->list)
        pictured.insert(e.character);
    // every run of two or more strokes that stands inside a picture's character, shorter than it
    QSet<QString> runs;
    for (const PictureEntry &e : s->list) {
        const QString whole = s->strokes.value(e.character);
        // Four strokes give at most five runs: lengths 2 and 3 from the first stroke, 2 and 3 from
        // the second, 2 from the third. The whole is left out because a component must be shorter
        // than its character.
        for (qsizetype at = 0; at < whole.size(); ++at)
            for (qsizetype n = 2; n < whole.size() && at + n <= whole.size(); ++n)
                runs.insert(whole.mid(at, n));
    }
    // Sorting works on a copy, so s->list keeps its own order for writeAll.
    std::vector<PictureEntry> order = s->list;
    QHash<QString, Outline> tableOutlines;
    for (auto it = codes.begin(); it != codes.end(); ++it) {
        const QString strokes = s->strokes.value(it.key());
        // These tests need only strings and sets, so an outline file is opened just for the few
        // characters that pass. Codes of one or two letters are passed over.
        if (pictured.contains(it.key()) || strokes.size() < 2 || it.value().size() < 3 || !runs.contains(strokes))
            continue;
        const Outline o = loadOutline(s->outlineDir, it.key());
        if (o.isValid() && o.strokes.size() == strokes.size()) {
            tableOutlines.insert(it.key(), o);
            order.push_back({0, it.key(), it.value()});
        }
    }
    // Components first: a character's split is settled after those of the characters with fewer
    // strokes, which are the only ones that can stand inside it. Number 0: from the code table.
    std::sort(order.begin(), order.end(), [s](const PictureEntry &a, const PictureEntry &b) {
        const qsizetype na = s->strokes.value(a.character).size(), nb = s->strokes.value(b.character).size();
        return na != nb ? na < nb : (a.number != b.number ? a.number < b.number : a.character < b.character);
    });
    // The list has to start empty, because the planning calls below search it while it grows.
    s->components.clear();
    s->tableComponents = 0;
    QSet<QString> seen;
    for (const PictureEntry &e : order) {
        const bool table = e.number == 0;
        // its occurrences point into s->components
        Split split = table ? deriveSplit(*s, e, tableOutlines.value(e.character), error) : planPicture(*s, e, error).split;
        if (!error->isEmpty())
            return false;
        // Empty and one-part splits do not become components, and the first entry of a repeated
        // character wins. Only the split is kept from planning, so no occurrence is still pointing
        // into the list when the append moves its elements.
        if (split.parts.size() >= 2 && !seen.contains(e.character)) {
            seen.insert(e.character);
            s->components.append({e.character, s->strokes.value(e.character),
                                  table ? tableOutlines.value(e.character) : s->outlines.value(e.character), split});
            s->tableComponents += table ? 1 : 0;
        }
    }
    return true;
}

// An override replaces derivation entirely, but must still pass checkSplit against the code. An
// empty result means either a faulty override, with error set, or no split found, with error
// untouched.
Split deriveSplit(const Sources &s, const PictureEntry &e, const Outline &outline, QString *error)
{
    const QString strokes = s.strokes.value(e.character);
    const auto ov = std::find_if(s.overrides.begin(), s.overrides.end(),
                                 [&](const Override &o) { return o.character == e.character; });
    if (ov != s.overrides.end()) {
        const QString fault = ov->fallback ? u"a component cannot be shown whole"_qs
                                           : checkSplit(s.chart, strokes, e.code, ov->split);
        if (!fault.isEmpty())
            *error = QStringLiteral("overrides.tsv line %1 (%2): %3").arg(ov->line).arg(e.character, fault);
        return fault.isEmpty() ? ov->split : Split{};
    }
    const QList<Occurrence> inside = occurrencesIn(s.components, e.character, strokes, outline);
    const Derivation d = derive(s.chart, e.character, strokes, e.code, &outline, &inside);
    return d.outcome == Outcome::None ? Split{} : d.split;
}

// Early returns leave origin and split as Picture initialises them and explain themselves in
// `why`; only a faulty override sets error.
Picture planPicture(const Sources &s, const PictureEntry &e, QString *error)
{
    Picture pic;
    pic.entry = e;
    const QString strokes = s.strokes.value(e.character);
    const Outline outline = s.outlines.contains(e.character) ? s.outlines.value(e.character)
                                                             : loadOutline(s.outlineDir, e.character);
    const auto ov = std::find_if(s.overrides.begin(), s.overrides.end(),
                                 [&](const Override &o) { return o.character == e.character; });
    // A fallback override is settled before the outline is examined, so its note is reported even
    // when the outline is missing.
    if (ov != s.overrides.end() && ov->fallback) {
        pic.why = ov->note;
        return pic;
    }
    // Outline and stroke types are addressed by the same stroke index, so 7 outlines against 8
    // types cannot be matched up. An override with a split does not get past this test either.
    if (!outline.isValid() || outline.strokes.size() != strokes.size()) {
        pic.why = outline.isValid() ? u"outline and stroke list disagree in count"_qs : u"no stroke outline"_qs;
        return pic;
    }
    QList<Occurrence> inside = occurrencesIn(s.components, e.character, strokes, outline);
    // Components the override lists as lookalikes are dropped before derive sees them, so they
    // neither constrain the split nor reach `inside`.
    if (ov != s.overrides.end())
        inside.removeIf([&](const Occurrence &o) { return ov->lookalikes.contains(o.component->character); });
    // Derivation runs even when an override will supply the split, because `inside` is taken from
    // its result.
    const Derivation d = derive(s.chart, e.character, strokes, e.code, &outline, &inside);
    pic.inside = d.readable;
    if (ov != s.overrides.end()) {
        const QString fault = checkSplit(s.chart, strokes, e.code, ov->split);
        if (!fault.isEmpty()) {
            *error = QStringLiteral("overrides.tsv line %1 (%2): %3").arg(ov->line).arg(e.character, fault);
            return pic;
        }
        pic.origin = Origin::Override;
        pic.split = ov->split;
        return pic;
    }
    if (d.outcome == Outcome::None) {
        pic.why = u"no split of the chart radicals reproduces the code"_qs;
    } else {
        pic.origin = d.outcome == Outcome::Unique ? Origin::Unique : Origin::Preferred;
        pic.split = d.split;
        pic.penalty = d.penalty;
    }
    return pic;
}

// Drawing goes on after a planning error, so the caller must test error before using the image.
Picture makePicture(const Sources &s, const PictureEntry &e, QString *error, int scale)
{
    Picture pic = planPicture(s, e, error);
    const Outline outline = s.outlines.contains(e.character) ? s.outlines.value(e.character)
                                                             : loadOutline(s.outlineDir, e.character);
    if (pic.origin == Origin::Fallback)
        pic.image = renderWhole(outline, e.code, scale);
    else
        pic.image = renderCopies(outline, copiesFor(s.chart, s.strokes.value(e.character), e.code, pic.split), scale);
    return pic;
}

QByteArray qrcText(const std::vector<PictureEntry> &list)
{
    std::vector<int> numbers;
    for (const PictureEntry &e : list)
        numbers.push_back(e.number);
    // Sorted numbers make the text independent of list order, so a reordered list leaves the
    // resource file unchanged.
    std::sort(numbers.begin(), numbers.end());
    QByteArray out = "<RCC>\n  <qresource prefix=\"/GIF\">\n";
    // arg() replaces both markers at once: 12 gives alias MYWBGIF12 for gif/12.gif.
    for (int n : numbers)
        out += QStringLiteral("    <file alias=\"MYWBGIF%1\">gif/%1.gif</file>\n").arg(n).toUtf8();
    out += "  </qresource>\n</RCC>\n";
    return out;
}

static bool writeFile(const QString &path, const QByteArray &data, QString *error)
{
    QFile old(path);
    if (old.open(QIODevice::ReadOnly) && old.readAll() == data)
        return true; // unchanged: keep the file's time so the resource is not rebuilt
    old.close();
    // QSaveFile writes to a temporary file and replaces the target on commit, so a failed or short
    // write leaves the old contents in place.
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(data) != data.size() || !f.commit()) {
        *error = QStringLiteral("cannot write %1").arg(path);
        return false;
    }
    return true;
}

bool writeAll(const Sources &s, const QString &gifDir, const QString &qrcPath, Counts *counts, QString *error, int scale)
{
    QDir dir(gifDir);
    if (!dir.mkpath(u"."_qs)) {
        *error = QStringLiteral("cannot make %1").arg(gifDir);
        return false;
    }
    // Draw and encode on every core; each picture depends only on its own entry.
    const size_t n = s.list.size();
    // All three vectors get their full size before the threads start, and a worker touches only
    // the elements of the index it claimed, so no lock is needed.
    std::vector<QByteArray> gifs(n);
    std::vector<QString> faults(n);
    std::vector<Origin> origins(n);
    std::atomic<size_t> next{0};
    auto work = [&] {
        // The atomic increment hands out each index once. With n = 3 and two threads, 0 to 2 are
        // drawn and the claims of 3 and 4 end the loops.
        for (size_t i = next++; i < n; i = next++) {
            const Picture pic = makePicture(s, s.list[i], &faults[i], scale);
            origins[i] = pic.origin;
            if (faults[i].isEmpty())
                gifs[i] = encodeGif(pic.image);
        }
    };
    // hardware_concurrency may return 0, which becomes 1 and starts no extra thread; 16 becomes 8,
    // meaning seven threads plus this one.
    const unsigned cores = std::clamp(std::thread::hardware_concurrency(), 1u, 8u);
    std::vector<std::thread> threads;
    for (unsigned t = 1; t < cores; ++t)
        threads.emplace_back(work);
    work();
    for (std::thread &t : threads)
        t.join();

    QSet<QString> wanted;
    // Results are handled in list order after the join, so the fault reported does not depend on
    // which thread finished first. Files written before a failing entry stay.
    for (size_t i = 0; i < n; ++i) {
        const PictureEntry &e = s.list[i];
        if (!faults[i].isEmpty()) {
            *error = faults[i];
            return false;
        }
        counts->add(origins[i]);
        const QString name = QStringLiteral("%1.gif").arg(e.number);
        wanted.insert(name);
        if (gifs[i].isEmpty()) {
            *error = QStringLiteral("cannot encode picture %1").arg(e.number);
            return false;
        }
        if (!writeFile(dir.filePath(name), gifs[i], error))
            return false;
    }
    // Leftover GIFs go only once every wanted one is written; an earlier failure removes nothing.
    for (const QString &name : dir.entryList({u"*.gif"_qs}, QDir::Files))
        if (!wanted.contains(name))
            dir.remove(name);
    // Written last, so the resource list never names a picture this run failed to write.
    return writeFile(qrcPath, qrcText(s.list), error);
}

} // namespace wubi
