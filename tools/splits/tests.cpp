// Tests of the split pictures.
//   splits_tests rules       the Wubi rules and the derivation on characters with known splits
//   splits_tests overrides   every hand-authored split passes the same checks
//   splits_tests pictures    every committed GIF decodes at 220x56, one frame, no transparency,
//                            and the numbers are exactly those of pictures.tsv and the qrc
//   splits_tests regenerate  the committed GIFs and qrc are byte for byte what the tool makes
//   splits_tests letters     every committed picture shows its full code's letters in order, and
//                            every part it shows has enough red to be seen at 1x
//   splits_tests agreement   a character with a picture of its own is cut alike in every picture
//                            it stands in, and no picture is a whole-character fallback
// When a source is missing (rime-data-stroke, hanzi-writer-data) a test says so and is skipped
// (exit 77); the pictures test then still checks the committed files against the picture list.
#include "pictures.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImageReader>
#include <QSet>
#include <QTemporaryDir>
#include <climits>
#include <cstdio>

namespace {

int failures = 0;

void expect(bool ok, const QString &what)
{
    if (!ok) {
        std::fprintf(stderr, "FAIL: %s\n", qPrintable(what));
        ++failures;
    }
}

QString partition(const wubi::Split &s)
{
    QStringList out;
    for (const wubi::Part &p : s.parts) {
        QStringList idx;
        for (int i : p.strokes)
            idx << QString::number(i + 1);
        out << QChar(p.key) + u':' + idx.join(u',');
    }
    return out.join(u' ');
}

int rules(const wubi::Sources &s)
{
    struct Known {
        const char16_t *character;
        const char16_t *code;
        const char16_t *split; // as in overrides.tsv
        bool derived;          // the derivation finds it without an override
    };
    const Known known[] = {
        {u"照", u"jvko", u"日=1-4 刀=5-6 口=7-9 灬=10-13", true},
        {u"国", u"lgyi", u"囗=1-2,8 王=3-6 丶=7", true},
        {u"算", u"thaj", u"⺮=1-6 目=7-11 廾=12-14", true},
        {u"汉", u"icy", u"氵=1-3 又=4-5", true},
        {u"这", u"ypi", u"文=1-4 辶=5-7", true},
        {u"王", u"gggg", u"王=1-4", true},
        {u"五", u"gghg", u"五=1-4", true},
        {u"区", u"aqi", u"匚=1,4 乂=2-3", true},
        {u"事", u"gkvh", u"一=1 口=2-4 彐=5-7 丨=8", true},
        {u"南", u"fmuf", u"十=1-2 冂=3-4 丷=5-6 干=7-9", true},
        {u"再", u"gmfd", u"一=1 冂=2-3 土=4-6", false},
        {u"我", u"trnt", u"丿=1 扌=2-4 乙=5 丿丶/t=6-7", false},
        // 丰 is 三 丨 as in its own picture, not the one shape 羊下 that fewer parts would take
        {u"锋", u"qtdh", u"钅=1-5 夂=6-8 三=9-11 丨=12", true},
        {u"缝", u"xtdp", u"纟=1-3 夂=4-6 三=7-9 丨=10 辶=11-13", true},
        {u"窄", u"pwtf", u"宀=1-3 八=4-5 𠂉=6-7 丨=8 二=9-10", false},
        {u"捕", u"rgey", u"扌=1-3 一=4 月=5-8 丨=9 丶=10", false},
    };
    for (const Known &k : known) {
        const QString ch = QString::fromUtf16(k.character), code = QString::fromUtf16(k.code);
        const QString strokes = s.strokes.value(ch);
        expect(!strokes.isEmpty(), ch + u": no stroke types"_qs);
        wubi::Split want;
        QString error;
        expect(wubi::parseSplit(s.chart, QString::fromUtf16(k.split), &want, &error), ch + u": "_qs + error);
        const QString fault = wubi::checkSplit(s.chart, strokes, code, want);
        expect(fault.isEmpty(), ch + u": known split rejected: "_qs + fault);
        const wubi::Outline outline = wubi::loadOutline(s.outlineDir, ch);
        expect(outline.isValid() && outline.strokes.size() == strokes.size(), ch + u": outline"_qs);
        const QList<wubi::Occurrence> inside = wubi::occurrencesIn(s.components, ch, strokes, outline);
        const wubi::Derivation d = wubi::derive(s.chart, ch, strokes, code, &outline, &inside);
        if (k.derived) {
            expect(d.outcome != wubi::Outcome::None && partition(d.split) == partition(want),
                   ch + u": derived "_qs + wubi::formatSplit(s.chart, d.split));
        } else {
            // the picture comes from the override, which must be this split
            const QString shown = wubi::makePicture(s, {1, ch, code}, &error).origin == wubi::Origin::Override
                ? QString() : u"not from overrides.tsv"_qs;
            expect(shown.isEmpty() && error.isEmpty(), ch + u": "_qs + shown + error);
            const auto ov = std::find_if(s.overrides.begin(), s.overrides.end(),
                                         [&](const wubi::Override &o) { return o.character == ch; });
            expect(ov != s.overrides.end() && partition(ov->split) == partition(want), ch + u": override differs"_qs);
        }
    }

    // Splits the rules must reject, each for one reason.
    struct Wrong {
        const char16_t *character;
        const char16_t *code;
        const char16_t *split;
    };
    const Wrong wrong[] = {
        {u"照", u"jvky", u"日=1-4 刀=5-6 口=7-9 灬=10-13"},   // last radical 灬 is o, not y
        {u"汉", u"icg", u"氵=1-3 又=4-5"},                    // identification letter of the wrong stroke row
        {u"国", u"lgyi", u"口=1-3 王=4-7 丶=8"},              // 口 does not take 丨𠃌 + the closing 一 shape here
        {u"这", u"ypi", u"文=1-3 辶=4-7"},                    // strokes of the wrong shape for 文
        {u"王", u"gggg", u"一=1 土=2-4"},                     // key name: the code is not made of parts
        {u"五", u"gghh", u"五=1-4"},                          // radical character: last stroke is 横
        {u"区", u"aqi", u"匚=1-2 乂=3-4"},                    // the frame 匚 does not take 丿
        {u"算", u"thaj", u"⺮=1-6 目=7-11"},                  // strokes left over
        {u"算", u"thaj", u"⺮=1-6 目=7-11 廾=11-14"},         // a stroke taken twice
        {u"南", u"fmuf", u"十=1-2 冂=3-4 丷=5-6 丨=7-9"},      // 丨 is one stroke
        {u"我", u"trnt", u"丿=1 扌=2-4 乙=5 丿=6 丶=7"},       // last radical 丶 gives y
        {u"事", u"gkvh", u"一=1 口=2-4 彐=5-7"},               // stroke 8 left over
    };
    int rejected = 0;
    for (const Wrong &w : wrong) {
        const QString ch = QString::fromUtf16(w.character);
        wubi::Split split;
        QString error;
        if (!wubi::parseSplit(s.chart, QString::fromUtf16(w.split), &split, &error))
            continue; // a malformed text is rejected too, but the table is about rules
        const QString fault = wubi::checkSplit(s.chart, s.strokes.value(ch), QString::fromUtf16(w.code), split);
        if (!fault.isEmpty())
            ++rejected;
        else
            expect(false, ch + u": wrong split accepted: "_qs + QString::fromUtf16(w.split));
    }
    expect(rejected == int(std::size(wrong)), u"wrong splits rejected: "_qs + QString::number(rejected));

    // The stroke an identification letter reads, as the picture marks it (1-based).
    struct Identified {
        const char16_t *character;
        const char16_t *code;
        const char16_t *split;
        int stroke;
    };
    const Identified identified[] = {
        {u"汉", u"icy", u"氵=1-3 又=4-5", 5},             // the last stroke
        {u"这", u"ypi", u"文=1-4 辶=5-7", 4},             // 辶: the last stroke of the part before it
        {u"伐", u"wat", u"亻=1-2 戈=3-6", 5},             // 戈 ends in its 丿, not the dot
        {u"历", u"dlv", u"厂=1-2 力=3-4", 3},             // 力 ends in its 折, written first
    };
    for (const Identified &k : identified) {
        const QString ch = QString::fromUtf16(k.character);
        wubi::Split split;
        QString error;
        if (!wubi::parseSplit(s.chart, QString::fromUtf16(k.split), &split, &error)) {
            expect(false, ch + u": "_qs + error);
            continue;
        }
        const QString strokes = s.strokes.value(ch);
        expect(wubi::checkSplit(s.chart, strokes, QString::fromUtf16(k.code), split).isEmpty(), ch + u": split rejected"_qs);
        const int got = wubi::identificationStroke(s.chart, strokes, split) + 1;
        expect(got == k.stroke, QStringLiteral("%1: identification letter reads stroke %2, not %3").arg(ch).arg(got).arg(k.stroke));
    }

    // Single rules.
    expect(wubi::identificationRow(u'h') == u"gfd" && wubi::identificationRow(u'z') == u"nbv", u"identification rows"_qs);
    const radicals::Radical *li = s.chart.find(u"力"_qs);
    expect(li && wubi::radicalCharacterCode(*li) == u"ltn", u"力 reads 丿 then 折: ltn"_qs);
    const radicals::Radical *yi = s.chart.find(u"一"_qs);
    expect(yi && wubi::radicalCharacterCode(*yi) == u"ggll", u"一 is ggll"_qs);
    return failures ? 1 : 0;
}

int overrides(const wubi::Sources &s)
{
    expect(!s.overrides.empty(), u"overrides.tsv is empty"_qs);
    for (const wubi::Override &o : s.overrides) {
        if (o.fallback)
            continue;
        const QString strokes = s.strokes.value(o.character);
        const auto e = std::find_if(s.list.begin(), s.list.end(),
                                    [&](const wubi::PictureEntry &p) { return p.character == o.character; });
        // a character without a picture may be authored where it is a component of pictures
        const bool component = std::any_of(s.components.begin(), s.components.end(),
                                           [&](const wubi::Component &c) { return c.character == o.character; });
        expect(e != s.list.end() || component, o.character + u": neither a drill character nor a component"_qs);
        const QString code = e != s.list.end() ? e->code : s.codes.value(o.character);
        if (code.isEmpty())
            continue;
        const QString fault = wubi::checkSplit(s.chart, strokes, code, o.split);
        expect(fault.isEmpty(), QStringLiteral("overrides.tsv line %1 (%2): %3").arg(o.line).arg(o.character, fault));
    }
    // The same checks reject a broken override: the first one with a stroke dropped.
    for (const wubi::Override &o : s.overrides) {
        if (o.fallback)
            continue;
        wubi::Split broken = o.split;
        broken.parts.last().strokes.removeLast();
        const auto e = std::find_if(s.list.begin(), s.list.end(),
                                    [&](const wubi::PictureEntry &p) { return p.character == o.character; });
        if (e != s.list.end())
            expect(!wubi::checkSplit(s.chart, s.strokes.value(o.character), e->code, broken).isEmpty(),
                   o.character + u": a broken override passes"_qs);
        break;
    }
    return failures ? 1 : 0;
}

// A component stands in a character at stroke `at` (1-based) with the split `own`, and `wrong`, a
// split of the character that cuts it otherwise, does not agree with it.
void expectDisagrees(const wubi::Sources &s, const QString &component, const QString &own, const QString &character,
                     int at, const QString &wrong)
{
    const auto c = std::find_if(s.components.begin(), s.components.end(),
                                [&](const wubi::Component &k) { return k.character == component; });
    expect(c != s.components.end() && partition(c->split) == own,
           component + u" is not a component split as "_qs + own + u": "_qs + (c != s.components.end() ? partition(c->split) : QString()));
    const QList<wubi::Occurrence> inside = wubi::occurrencesIn(s.components, character, s.strokes.value(character),
                                                               s.outlines.value(character));
    const auto o = std::find_if(inside.begin(), inside.end(),
                                [&](const wubi::Occurrence &k) { return k.component->character == component; });
    expect(o != inside.end() && o->at == at - 1, QStringLiteral("%1 not found at stroke %2 of %3").arg(component).arg(at).arg(character));
    wubi::Split split;
    QString error;
    expect(wubi::parseSplit(s.chart, wrong, &split, &error), error);
    if (o != inside.end())
        expect(!wubi::cutsAlike(split, *o), QStringLiteral("%1 passes as agreeing with %2").arg(wrong, component));
}

int agreement(const wubi::Sources &s)
{
    QString error;
    // The check itself: 锋 cut as 钅 夂 羊下 does not agree with the picture of 丰 (三 丨).
    expectDisagrees(s, u"丰"_qs, u"d:1,2,3 h:4"_qs, u"锋"_qs, 9, u"钅=1-5 夂=6-8 羊下=9-12"_qs);
    // A lookalike with another ending is not the component: 于 (its 亅 hooks) is not the 干 of 南.
    const QList<wubi::Occurrence> inNan = wubi::occurrencesIn(s.components, u"南"_qs, s.strokes.value(u"南"_qs),
                                                              s.outlines.value(u"南"_qs));
    expect(std::none_of(inNan.begin(), inNan.end(), [](const wubi::Occurrence &o) { return o.component->character == u"于"; }),
           u"于 taken for the 干 of 南"_qs);

    // Components from the code table: 尧 (atgq, no picture of its own) is 七 丿 一 儿, so 绕 cut
    // as 纟 七 𠂉 勹, with 丿 and 一 in one part, does not agree with it.
    expectDisagrees(s, u"尧"_qs, u"a:1,2 t:3 g:4 q:5,6"_qs, u"绕"_qs, 4, u"纟=1-3 七=4-5 𠂉=6-7 勹=8-9"_qs);
    expect(s.tableComponents > 0, u"no components from the code table"_qs);

    int pairs = 0, fallbacks = 0;
    for (const wubi::PictureEntry &e : s.list) {
        const wubi::Picture pic = wubi::planPicture(s, e, &error);
        expect(error.isEmpty(), error);
        if (pic.origin == wubi::Origin::Fallback) {
            ++fallbacks;
            expect(false, QStringLiteral("%1 %2: whole-character fallback (%3); author it in overrides.tsv")
                              .arg(e.number).arg(e.character, pic.why));
            continue;
        }
        for (const wubi::Occurrence &o : pic.inside) {
            ++pairs;
            expect(wubi::cutsAlike(pic.split, o),
                   QStringLiteral("%1 %2: %3 at stroke %4 is cut otherwise than in its own picture (%5 against %6)")
                       .arg(e.number)
                       .arg(e.character, o.component->character)
                       .arg(o.at + 1)
                       .arg(wubi::formatSplit(s.chart, pic.split), wubi::formatSplit(s.chart, o.component->split)));
        }
    }
    std::printf("%d components with pictures of their own, %d from the code table without one, %d places where one "
                "stands in another picture, %d fallbacks\n",
                int(s.components.size()) - s.tableComponents, s.tableComponents, pairs, fallbacks);
    return failures ? 1 : 0;
}

QString resources()
{
    return wubi::sourceDir() + u"/resources"_qs;
}

int pictures(const wubi::Sources &s)
{
    QSet<QString> want;
    for (const wubi::PictureEntry &e : s.list) {
        want.insert(QStringLiteral("%1.gif").arg(e.number));
        expect((e.number >= 1 && e.number <= 2436) || (e.number >= 3000 && e.number <= 3071),
               QStringLiteral("picture number %1 out of range").arg(e.number));
    }
    const QStringList have = QDir(resources() + u"/gif"_qs).entryList({u"*"_qs}, QDir::Files);
    expect(QSet<QString>(have.begin(), have.end()) == want,
           QStringLiteral("resources/gif holds %1 files, pictures.tsv lists %2").arg(have.size()).arg(want.size()));
    for (const QString &name : have) {
        QImageReader r(resources() + u"/gif/"_qs + name, "gif");
        QFile f(resources() + u"/gif/"_qs + name);
        f.open(QIODevice::ReadOnly);
        const QByteArray head = f.read(6);
        const QImage img = r.read();
        const bool ok = (head == "GIF87a" || head == "GIF89a") && !img.isNull() && img.height() == 56
            && (img.width() == 220 || img.width() == 221) && r.imageCount() <= 1 && !img.hasAlphaChannel();
        expect(ok, name + u": not a single-frame opaque 220x56 GIF"_qs);
    }
    QFile qrc(resources() + u"/splits.qrc"_qs);
    expect(qrc.open(QIODevice::ReadOnly) && qrc.readAll() == wubi::qrcText(s.list), u"splits.qrc does not list exactly the pictures"_qs);
    return failures ? 1 : 0;
}

// A picture as palette indices, -1 for a colour outside the palette.
QList<QList<int>> paletteIndices(const QImage &img)
{
    const QList<QRgb> palette = wubi::paletteColours();
    QList<QList<int>> out(img.height(), QList<int>(img.width(), -1));
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            out[y][x] = int(palette.indexOf(img.pixel(x, y) | 0xff000000u));
    return out;
}

// The pixels of a set, moved so that its box starts at 0,0.
QSet<std::pair<int, int>> normalised(const QList<std::pair<int, int>> &pixels)
{
    int x0 = INT_MAX, y0 = INT_MAX;
    for (const auto &[x, y] : pixels) {
        x0 = std::min(x0, x);
        y0 = std::min(y0, y);
    }
    QSet<std::pair<int, int>> out;
    for (const auto &[x, y] : pixels)
        out.insert({x - x0, y - y0});
    return out;
}

// The key letters a picture shows, left to right, read by matching its letter-grey pixels with
// the letters' bitmaps ('?' for a shape that is no letter).
QString lettersIn(const QList<QList<int>> &idx, const QHash<QSet<std::pair<int, int>>, QChar> &font)
{
    const int h = int(idx.size()), w = h ? int(idx[0].size()) : 0;
    QString out;
    QList<std::pair<int, int>> letter;
    int lastColumn = -100;
    const auto flush = [&] {
        if (!letter.isEmpty())
            out += font.value(normalised(letter), u'?');
        letter.clear();
    };
    for (int x = 0; x < w; ++x) {
        QList<std::pair<int, int>> column;
        for (int y = 0; y < h; ++y)
            if (idx[y][x] == wubi::LetterIndex)
                column.append({x, y});
        if (column.isEmpty())
            continue;
        if (x - lastColumn > 3) // letters stand a character's width apart
            flush();
        letter += column;
        lastColumn = x;
    }
    flush();
    return out;
}

// Every committed picture shows exactly the letters of its full code, in order, one per copy, and
// every copy that stands for a part of the character has at least LeastInk red pixels (a small
// part is ringed); the filler l of a single stroke (ggll) stands for none.
int letters(const wubi::Sources &s)
{
    QHash<QSet<std::pair<int, int>>, QChar> font;
    for (char16_t c = u'A'; c <= u'Z'; ++c) {
        const QImage b = wubi::letterBitmap(QChar(c));
        QList<std::pair<int, int>> pixels;
        for (int y = 0; y < b.height(); ++y)
            for (int x = 0; x < b.width(); ++x)
                if (b.constScanLine(y)[x] == wubi::LetterIndex)
                    pixels.append({x, y});
        const auto key = normalised(pixels);
        expect(!pixels.isEmpty() && !font.contains(key), QStringLiteral("letter %1 is empty or drawn like %2").arg(QChar(c)).arg(font.value(key)));
        font.insert(key, QChar(c));
    }
    int checked = 0, identification = 0;
    for (const wubi::PictureEntry &e : s.list) {
        const QImage img(resources() + QStringLiteral("/gif/%1.gif").arg(e.number), "GIF");
        expect(!img.isNull(), QStringLiteral("%1 %2: cannot read the picture").arg(e.number).arg(e.character));
        if (img.isNull())
            continue;
        const QList<QList<int>> idx = paletteIndices(img);
        const QString want = e.code.toUpper(), shown = lettersIn(idx, font);
        expect(shown == want, QStringLiteral("%1 %2: the picture shows %3, the full code is %4").arg(e.number).arg(e.character, shown, want));
        const bool filler = s.strokes.value(e.character).size() == 1; // its code is key key l l
        const int slot = img.width() / int(std::max<qsizetype>(1, want.size()));
        for (int k = 0; k < want.size(); ++k) {
            int ink = 0;
            for (int y = 0; y < img.height(); ++y)
                for (int x = k * slot; x < (k + 1) * slot; ++x)
                    ink += idx[y][x] >= wubi::FirstInkIndex ? 1 : 0;
            if (filler && k >= 2)
                expect(ink == 0, QStringLiteral("%1 %2: the filler L of copy %3 shows red").arg(e.number).arg(e.character).arg(k + 1));
            else
                expect(ink >= wubi::LeastInk, QStringLiteral("%1 %2: copy %3 (%4) has %5 red pixels, under %6")
                                                  .arg(e.number).arg(e.character).arg(k + 1).arg(want[k]).arg(ink).arg(wubi::LeastInk));
        }
        // the structure sign stands in the last copy exactly where the code ends in an
        // identification letter: two or three radicals
        QString error;
        const qsizetype parts = wubi::planPicture(s, e, &error).split.parts.size();
        bool sign = false, signElsewhere = false;
        for (int y = 0; y < img.height(); ++y)
            for (int x = 0; x < img.width(); ++x)
                if (idx[y][x] == wubi::SignIndex)
                    (x >= img.width() - slot ? sign : signElsewhere) = true;
        expect(sign == (parts == 2 || parts == 3) && !signElsewhere,
               QStringLiteral("%1 %2: %3 radicals, %4 structure sign").arg(e.number).arg(e.character).arg(parts)
                   .arg(sign ? u"a"_qs : u"no"_qs));
        identification += sign ? 1 : 0;
        ++checked;
    }
    std::printf("%d pictures: letters read and red counted; %d end in an identification letter\n", checked, identification);
    return failures ? 1 : 0;
}

int regenerate(const wubi::Sources &s)
{
    QTemporaryDir tmp;
    wubi::Counts c;
    QString error;
    expect(wubi::writeAll(s, tmp.filePath(u"gif"_qs), tmp.filePath(u"splits.qrc"_qs), &c, &error), error);
    auto read = [](const QString &p) {
        QFile f(p);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    };
    int differ = 0;
    for (const wubi::PictureEntry &e : s.list) {
        const QString name = QStringLiteral("/gif/%1.gif").arg(e.number);
        if (read(tmp.path() + name) != read(resources() + name) && ++differ <= 5)
            std::fprintf(stderr, "differs: resources%s\n", qPrintable(name));
    }
    expect(differ == 0, QStringLiteral("%1 pictures differ from what the tool makes: run tools/splits/regenerate.sh").arg(differ));
    expect(read(tmp.filePath(u"splits.qrc"_qs)) == read(resources() + u"/splits.qrc"_qs), u"splits.qrc differs"_qs);
    std::printf("%d derived (one candidate), %d derived (ranked), %d hand-authored, %d fallback\n", c.unique,
                c.preferred, c.override, c.fallback);
    return failures ? 1 : 0;
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const QString mode = app.arguments().value(1);
    wubi::Sources s;
    QString error;
    if (!wubi::loadSources(&s, &error)) {
        // Without the stroke list or the outlines the committed pictures can still be checked
        // against the picture list; everything else needs the sources.
        if (mode == u"pictures" && wubi::loadPictureList(wubi::sourceDir() + u"/tools/datatool/pictures.tsv"_qs, &s.list, &error)) {
            std::printf("sources incomplete (%s): checking the committed pictures only\n", qPrintable(error));
            return pictures(s);
        }
        std::printf("skipped: %s\n", qPrintable(error));
        return 77;
    }
    if (mode == u"rules")
        return rules(s);
    if (mode == u"overrides")
        return overrides(s);
    if (mode == u"pictures")
        return pictures(s);
    if (mode == u"regenerate")
        return regenerate(s);
    if (mode == u"agreement")
        return agreement(s);
    if (mode == u"letters")
        return letters(s);
    std::fprintf(stderr, "usage: splits_tests rules|overrides|pictures|regenerate|agreement|letters\n");
    return 2;
}
