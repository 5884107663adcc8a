#include "Content.h"

#include "Gbk.h"
#include "Layouts.h"
#include "data/Encipher.h"

#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <algorithm>
#include <climits>
#include <stdexcept>

namespace datatool {

namespace {

constexpr int CommonSize = PictureCommonLast;                                   // records of wb.dat
constexpr int ExtraBudget = PictureExtraLast - PictureExtraFirst + 1;          // level-2 pictures 3000..

QString Ch(char32_t c) { return FromCodePoint(c); }

QString Chars(const QList<char32_t> &list)
{
    QString s;
    for (char32_t c : list)
        s += Ch(c);
    return s;
}

QByteArray Glyph(char32_t c)
{
    const auto bytes = EncodeGbkChar(c);
    if (!bytes)
        throw std::runtime_error("no GBK code for " + Ch(c).toStdString());
    return *bytes;
}

QByteArray Encipher(const QByteArray &plain)
{
    const auto *p = reinterpret_cast<const std::uint8_t *>(plain.constData());
    const std::vector<std::uint8_t> out =
        EncipherDataFile(std::span<const std::uint8_t>(p, static_cast<std::size_t>(plain.size())), DataKey());
    return QByteArray(reinterpret_cast<const char *>(out.data()), static_cast<qsizetype>(out.size()));
}

// The codes of a character for the drill: the longest (full) code first, then
// the shorter ones, longest first; at most four.
QStringList DrillCodes(const QStringList &all)
{
    QStringList codes = all;
    codes.removeDuplicates();
    std::sort(codes.begin(), codes.end(), [](const QString &a, const QString &b) {
        return a.size() != b.size() ? a.size() > b.size() : a < b;
    });
    return codes.mid(0, 4);
}

} // namespace

QString TonelessPinyin(const QString &reading)
{
    const QString nfd = reading.normalized(QString::NormalizationForm_D);
    QString out;
    for (QChar c : nfd) {
        if (c == QChar(0x0308) && out.endsWith(QLatin1Char('u'))) {
            out.back() = QLatin1Char('v');
            continue;
        }
        if (c.isMark())
            continue;
        out += c.toLower();
    }
    return out;
}

CommonChoice ChooseCommon(const QList<char32_t> &list, const QList<char32_t> &level2,
                          const std::function<int(char32_t)> &rank, const std::function<bool(char32_t)> &canTake,
                          int size, int budget)
{
    auto byRank = [&](QList<char32_t> &chars) {
        std::stable_sort(chars.begin(), chars.end(), [&](char32_t a, char32_t b) {
            return rank(a) != rank(b) ? rank(a) < rank(b) : a < b;
        });
    };
    QList<char32_t> sorted = list;
    byRank(sorted);
    const QList<char32_t> top = sorted.mid(0, size);
    const QSet<char32_t> topSet(top.begin(), top.end());
    const QSet<char32_t> level2Set(level2.begin(), level2.end());

    QList<char32_t> outside;
    for (char32_t c : level2)
        if (!topSet.contains(c) && !outside.contains(c))
            outside.append(c);
    byRank(outside);
    const qsizetype surplus = std::max<qsizetype>(0, outside.size() - budget);
    QList<char32_t> promoted;
    for (char32_t c : outside)
        if (promoted.size() < surplus && canTake(c))
            promoted.append(c);
    QList<char32_t> dropped;
    for (auto it = top.crbegin(); it != top.crend() && dropped.size() < promoted.size(); ++it)
        if (!level2Set.contains(*it))
            dropped.append(*it);

    CommonChoice choice;
    for (char32_t c : top)
        if (!dropped.contains(c))
            choice.common.append(c);
    choice.common += promoted;
    byRank(choice.common);
    for (qsizetype i = 0; i < promoted.size(); ++i)
        choice.trades.append({promoted[i], dropped[i]});
    const QSet<char32_t> taken(choice.common.begin(), choice.common.end());
    for (char32_t c : sorted)
        if (!taken.contains(c) && !dropped.contains(c))
            choice.leftOut.append(c);
    return choice;
}

QString DrillReading(char32_t c, const QHash<char32_t, QString> &unihan, const QHash<char32_t, PinyinSettlement> &settled)
{
    const auto it = settled.constFind(c);
    return TonelessPinyin(it != settled.cend() ? it->reading : unihan.value(c));
}

PinyinCheck CheckPinyin(const QList<std::pair<char32_t, QString>> &py, const QHash<char32_t, QString> *unihan,
                        const QHash<char32_t, QString> &pinyinPro, const QList<PinyinSettlement> &settled)
{
    PinyinCheck check;
    QHash<char32_t, PinyinSettlement> settlementOf;
    for (const PinyinSettlement &s : settled)
        settlementOf.insert(s.ch, s);
    QSet<char32_t> inPy;
    for (const auto &[c, code] : py) {
        ++check.compared;
        inPy.insert(c);
        const QString ch = Ch(c);
        const auto pro = pinyinPro.constFind(c);
        if (pro == pinyinPro.cend()) {
            check.errors << QStringLiteral("py.dat %1: pinyin-pro gives no reading").arg(ch);
            continue;
        }
        const QString proReading = TonelessPinyin(*pro);
        const QString uniReading = unihan ? TonelessPinyin(unihan->value(c)) : QString();
        const bool disagree = unihan && uniReading != proReading;
        check.disagreements += disagree ? 1 : 0;
        const auto s = settlementOf.constFind(c);
        QString expected = proReading;
        if (s != settlementOf.cend()) {
            if (s->pinyinPro != *pro || (unihan && s->unihan != unihan->value(c))) {
                check.errors << QStringLiteral("py.dat %1: settled for Unihan %2 and pinyin-pro %3, but the sources now give "
                                               "%4 and %5; review it again")
                                    .arg(ch, s->unihan, s->pinyinPro,
                                         unihan ? unihan->value(c) : QStringLiteral("(Unihan not read)"), *pro);
                continue;
            }
            expected = TonelessPinyin(s->reading);
            if (!disagree && unihan)
                ++check.agreedOverridden;
            else if (expected == proReading)
                ++check.tookPinyinPro;
            else if (expected == TonelessPinyin(s->unihan))
                ++check.tookUnihan;
            else
                ++check.tookOther;
        } else if (disagree) {
            check.errors << QStringLiteral("py.dat %1: the sources disagree (Unihan %2, pinyin-pro %3) and "
                                           "pinyin-settled.tsv does not settle it")
                                .arg(ch, unihan->value(c), *pro);
            continue;
        }
        if (code.toLower() != expected)
            check.errors << QStringLiteral("py.dat %1: holds %2, but the reading is %3").arg(ch, code, expected.toUpper());
    }
    int unused = 0;
    for (const PinyinSettlement &s : settled)
        unused += inPy.contains(s.ch) ? 0 : 1;
    check.notes << QStringLiteral("pinyin: %1 py.dat records compared with pinyin-pro%2; %3 disagreements; settled: "
                                  "pinyin-pro's reading %4, Unihan's %5, another %6; %7 where both agree on a reading "
                                  "a learner does not meet first")
                       .arg(check.compared)
                       .arg(unihan ? QStringLiteral(" and Unihan") : QStringLiteral(" (Unihan not installed: not compared)"))
                       .arg(check.disagreements).arg(check.tookPinyinPro).arg(check.tookUnihan).arg(check.tookOther)
                       .arg(check.agreedOverridden);
    if (unused > 0)
        check.notes << QStringLiteral("pinyin: %1 settlements name characters outside py.dat").arg(unused);
    return check;
}

Content BuildContent(const SourcePaths &paths)
{
    Content content;
    QStringList &report = content.report;

    // Jidian 86 codes: every active single-character entry, in file order.
    const QList<CodeEntry> entries = ReadJidian(paths.jidian);
    std::map<char32_t, QStringList> codesOf;
    std::map<QString, char32_t> firstAt; // the first character entered under each code
    for (const CodeEntry &e : entries) {
        QStringList &list = codesOf[e.ch];
        if (!list.contains(e.code))
            list.append(e.code);
        firstAt.emplace(e.code, e.ch);
    }
    auto coded = [&](char32_t c) { return CodedChar{c, DrillCodes(codesOf[c])}; };
    report << QStringLiteral("Jidian 86 table: %1 single-character entries, %2 characters")
                  .arg(entries.size()).arg(codesOf.size());

    const QString keys = QString::fromLatin1(KeyOrder);

    // Level-1 short codes: the character under each one-letter code.
    for (QChar k : keys) {
        const auto it = firstAt.find(QString(k));
        if (it == firstAt.end())
            throw std::runtime_error("the Jidian table has no level-1 short code " + QString(k).toStdString());
        content.shortCode1.append({it->second, {QString(k)}});
    }

    // Level-2 short codes: the first character under each two-letter code,
    // kept where it is a GB2312 character.
    QList<char32_t> level2Chars; // distinct, in key order
    int level2Slots = 0;
    for (QChar a : keys)
        for (QChar b : keys) {
            const QString code = QString(a) + b;
            const auto it = firstAt.find(code);
            if (it == firstAt.end())
                continue;
            ++level2Slots;
            if (!IsGb2312Hanzi(it->second)) {
                report << QStringLiteral("level-2 slot %1: %2 is not a GB2312 character, slot left out")
                              .arg(code, Ch(it->second));
                continue;
            }
            content.shortCode2.append({code, it->second, 0});
            if (!level2Chars.contains(it->second))
                level2Chars.append(it->second);
        }
    report << QStringLiteral("level-2 short codes: %1 of 625 slots filled in the Jidian table, %2 kept (GB2312), "
                             "%3 distinct characters")
                  .arg(level2Slots).arg(content.shortCode2.size()).arg(level2Chars.size());

    // The common characters: the 2,500 of the 1988 list of common characters
    // in Jun Da's frequency order. Each must have Wubi codes, a stroke
    // sequence and a stroke outline (the split pictures need both).
    const CommonList list = ReadCommonList(paths.commonList);
    const QList<char32_t> frequency = ReadJundaFrequency(paths.npmModules);
    QHash<char32_t, int> rank;
    for (int i = 0; i < frequency.size(); ++i)
        rank.insert(frequency[i], i + 1);
    auto rankOf = [&](char32_t c) { return rank.value(c, INT_MAX); };
    if (!QFileInfo(paths.npmModules + QStringLiteral("/hanzi-writer-data")).isDir())
        throw MissingSource{paths.npmModules + QStringLiteral("/hanzi-writer-data"),
                            QStringLiteral("stroke outlines (npm hanzi-writer-data@2.0.1)")};
    const QSet<char32_t> strokes = ReadStrokeCharacters(paths.stroke);
    auto drawable = [&](char32_t c) { return strokes.contains(c) && HasStrokeOutline(paths.npmModules, c); };
    auto usable = [&](char32_t c) { return IsGb2312Hanzi(c) && codesOf.count(c) && drawable(c); };

    QList<char32_t> candidates, unusable, unranked;
    for (char32_t c : list.level1) {
        (usable(c) ? candidates : unusable).append(c);
        if (!rank.contains(c))
            unranked.append(c);
    }
    if (!unusable.isEmpty())
        report << QStringLiteral("WARNING: common-list characters without a Wubi code, strokes or outline, left out: %1")
                      .arg(Chars(unusable));
    if (!unranked.isEmpty())
        report << QStringLiteral("WARNING: common-list characters not in Jun Da's list (taken last): %1").arg(Chars(unranked));
    if (candidates.size() < CommonSize)
        throw std::runtime_error("fewer common characters than split pictures");
    const CommonChoice choice = ChooseCommon(candidates, level2Chars, rankOf, usable, CommonSize, ExtraBudget);
    const QList<char32_t> &common = choice.common;
    {
        int level2Inside = 0;
        for (char32_t c : level2Chars)
            level2Inside += candidates.contains(c) ? 1 : 0;
        report << QStringLiteral("common characters: %1 of the %2 of the 1988 list usable, taken by Jun Da's frequency; "
                                 "%3 of the %4 level-2 characters are in the list")
                      .arg(candidates.size()).arg(list.level1.size()).arg(level2Inside).arg(level2Chars.size());
    }
    QString in, out;
    for (const CommonTrade &t : choice.trades) {
        in += Ch(t.in);
        out += Ch(t.out);
    }
    if (!choice.trades.isEmpty())
        report << QStringLiteral("  %1 level-2 characters taken in for the extra-picture budget: %2").arg(choice.trades.size()).arg(in)
               << QStringLiteral("  in their place the least frequent others left out: %1").arg(out);
    report << QStringLiteral("  %1 list characters beyond the %2 left out: %3")
                  .arg(choice.leftOut.size()).arg(CommonSize).arg(Chars(choice.leftOut));

    // Every trade and every list character left out, for review.
    {
        QByteArray &tsv = content.tradesTsv;
        tsv += "# The characters of wb.dat against the 2,500 of the 1988 list of common characters.\n"
               "# Made by datatool build (tools/datatool/regenerate.sh); do not edit.\n"
               "# what\tchar\tjunda_rank\tnote\n";
        auto rankText = [&](char32_t c) {
            return rank.contains(c) ? QString::number(rank.value(c)) : QStringLiteral("-");
        };
        auto codeOf = [&](char32_t c) {
            for (const ShortCode2 &s : content.shortCode2)
                if (s.ch == c)
                    return s.code;
            return QString();
        };
        auto whereInList = [&](char32_t c) {
            if (list.level1.contains(c))
                return QStringLiteral("beyond the first 2,436 of the 2,500");
            return list.level2.contains(c) ? QStringLiteral("one of the 1,000 less common of the list")
                                           : QStringLiteral("not in the list");
        };
        for (const CommonTrade &t : choice.trades) {
            tsv += QStringLiteral("in\t%1\t%2\tlevel-2 code %3, %4; in place of %5\n")
                       .arg(Ch(t.in), rankText(t.in), codeOf(t.in), whereInList(t.in), Ch(t.out))
                       .toUtf8();
            tsv += QStringLiteral("out\t%1\t%2\tthe least frequent non-level-2 character taken; gives its place to %3\n")
                       .arg(Ch(t.out), rankText(t.out), Ch(t.in))
                       .toUtf8();
        }
        for (char32_t c : choice.leftOut)
            tsv += QStringLiteral("beyond\t%1\t%2\tless frequent than the %3 taken\n")
                       .arg(Ch(c), rankText(c)).arg(CommonSize).toUtf8();
        for (char32_t c : unusable)
            tsv += QStringLiteral("unusable\t%1\t%2\tno Wubi code, stroke sequence or outline\n").arg(Ch(c), rankText(c)).toUtf8();
    }

    QHash<char32_t, int> commonIndex;
    for (char32_t c : common) {
        commonIndex.insert(c, static_cast<int>(content.common.size()));
        content.common.append(coded(c));
    }
    for (char32_t c : level2Chars)
        if (!commonIndex.contains(c))
            content.extraLevel2.append(coded(c));
    if (content.extraLevel2.size() > ExtraBudget)
        throw std::runtime_error("too many level-2 characters outside the common characters");
    report << QStringLiteral("level-2 characters outside wb.dat (pictures %1..%2, in wb2.dat order): %3")
                  .arg(PictureExtraFirst).arg(PictureExtraFirst + content.extraLevel2.size() - 1)
                  .arg([&] { QString s; for (const auto &x : content.extraLevel2) s += Ch(x.ch); return s; }());
    QList<char32_t> noPictureData;
    for (char32_t c : level2Chars)
        if (!drawable(c))
            noPictureData.append(c);
    if (!noPictureData.isEmpty())
        report << QStringLiteral("WARNING: level-2 characters without strokes or outline: %1").arg(Chars(noPictureData));

    for (ShortCode2 &s : content.shortCode2) {
        if (commonIndex.contains(s.ch)) {
            s.pictureNo = commonIndex.value(s.ch) + 1;
            continue;
        }
        for (int i = 0; i < content.extraLevel2.size(); ++i)
            if (content.extraLevel2[i].ch == s.ch)
                s.pictureNo = PictureExtraFirst + i;
    }

    // Pictures: one row per split picture.
    for (int i = 0; i < content.common.size(); ++i)
        content.pictures.append({i + 1, content.common[i]});
    for (int i = 0; i < content.extraLevel2.size(); ++i)
        content.pictures.append({PictureExtraFirst + i, content.extraLevel2[i]});

    // Short codes that are not prefixes of the full code (the level-1 codes
    // are the key's own character and need not be).
    int notPrefix = 0;
    for (const PictureRow &row : content.pictures)
        for (const QString &code : row.coded.codes)
            if (code.size() >= 2 && !row.coded.codes.front().startsWith(code)) {
                ++notPrefix;
                report << QStringLiteral("  note: %1 code %2 is not a prefix of its full code %3")
                              .arg(Ch(row.coded.ch), code, row.coded.codes.front());
            }
    report << QStringLiteral("short codes of 2-3 letters that are not prefixes of the full code: %1").arg(notPrefix);

    // Cross-check against the wbx table.
    if (!paths.wbx.isEmpty()) {
        std::map<char32_t, QStringList> wbx;      // codes of each character
        std::map<QString, char32_t> wbxFirst;     // the first character under each code
        for (const CodeEntry &e : ReadWbx(paths.wbx)) {
            wbx[e.ch].append(e.code);
            wbxFirst.emplace(e.code, e.ch);
        }
        int agree = 0;
        QStringList disagree, alternates, shortExtras;
        for (const PictureRow &row : content.pictures) {
            const auto it = wbx.find(row.coded.ch);
            const QStringList other = it == wbx.end() ? QStringList() : it->second;
            const QString full = row.coded.codes.front();
            if (other.contains(full))
                ++agree;
            else
                disagree << QStringLiteral("%1 %2 (wbx: %3)").arg(Ch(row.coded.ch), full, other.join(QLatin1Char(' ')));
            for (const QString &code : other) {
                if (code.size() < 3 || codesOf[row.coded.ch].contains(code))
                    continue;
                if (code.startsWith(full) || full.startsWith(code))
                    shortExtras << QStringLiteral("%1 %2 (wbx also %3)").arg(Ch(row.coded.ch), full, code);
                else
                    alternates << QStringLiteral("%1 %2 (wbx also %3)").arg(Ch(row.coded.ch), full, code);
            }
        }
        report << QStringLiteral("wbx cross-check: the full code is among the wbx codes for %1 of %2 characters")
                      .arg(agree).arg(content.pictures.size());
        for (const QString &d : disagree)
            report << QStringLiteral("  differs: %1").arg(d);
        report << QStringLiteral("  wbx has another full code for %1: %2")
                      .arg(alternates.size()).arg(alternates.join(QStringLiteral(", ")))
               << QStringLiteral("  wbx has a longer or shorter form of the full code for %1 (not used): %2")
                      .arg(shortExtras.size()).arg(shortExtras.join(QStringLiteral(", ")));

        // Slots where the wbx table puts another character first.
        int level1Agree = 0;
        for (const CodedChar &c : content.shortCode1)
            if (wbxFirst.count(c.codes.front()) && wbxFirst[c.codes.front()] == c.ch)
                ++level1Agree;
        report << QStringLiteral("wbx cross-check: level-1 short codes agree for %1 of 25").arg(level1Agree);
        for (QChar a : keys)
            for (QChar b : keys) {
                const QString code = QString(a) + b;
                const auto j = firstAt.find(code);
                const auto w = wbxFirst.find(code);
                const QString ours = j == firstAt.end() ? QStringLiteral("-") : Ch(j->second);
                const QString theirs = w == wbxFirst.end() ? QStringLiteral("-") : Ch(w->second);
                if (ours == theirs)
                    continue;
                const bool kept = std::any_of(content.shortCode2.begin(), content.shortCode2.end(),
                                              [&](const ShortCode2 &s) { return s.code == code; });
                report << QStringLiteral("  disputed level-2 slot %1: Jidian %2, wbx %3 -> %4")
                              .arg(code, ours, theirs,
                                   kept ? QStringLiteral("%1 (the Jidian table decides)").arg(ours)
                                        : QStringLiteral("left out (no GB2312 character under this code in the Jidian table)"));
            }
    } else {
        report << QStringLiteral("wbx cross-check: skipped (no --wbx table given)");
    }

    // Pinyin of the common characters: Unihan's first reading, or ours where
    // it was reviewed (pinyin-settled.tsv; datatool verify compares both with
    // pinyin-pro).
    const QHash<char32_t, QString> mandarin = ReadMandarin(paths.unihanReadings);
    QHash<char32_t, PinyinSettlement> settled;
    for (const PinyinSettlement &row : ReadPinyinSettlements(paths.pinyinSettled)) {
        if (TonelessPinyin(mandarin.value(row.ch)) != TonelessPinyin(row.unihan))
            throw std::runtime_error(QStringLiteral("%1 line %2: %3 was settled for the Unihan reading %4, Unihan now "
                                                    "gives %5; review it again")
                                         .arg(paths.pinyinSettled).arg(row.line)
                                         .arg(Ch(row.ch), row.unihan, mandarin.value(row.ch))
                                         .toStdString());
        settled.insert(row.ch, row);
    }
    int settledUsed = 0;
    for (const CodedChar &c : content.common) {
        const QString py = DrillReading(c.ch, mandarin, settled);
        bool letters = !py.isEmpty() && py.size() <= 8;
        for (QChar q : py)
            letters = letters && q >= QLatin1Char('a') && q <= QLatin1Char('z');
        if (!letters)
            throw std::runtime_error(QStringLiteral("no usable reading for %1: \"%2\"").arg(Ch(c.ch), py).toStdString());
        settledUsed += settled.contains(c.ch) ? 1 : 0;
        content.pinyin.append({c.ch, py});
    }
    report << QStringLiteral("pinyin: %1 readings (Unihan kMandarin, first value; %2 settled in pinyin-settled.tsv)")
                  .arg(content.pinyin.size()).arg(settledUsed);

    // Radicals from the chart: GBK forms only, one record per form, keys
    // checked against the Jidian codes of the form itself.
    QList<RadicalRow> rows;
    try {
        rows = ReadRadicalChart(paths.radicalChart);
    } catch (const MissingSource &m) {
        content.radicalChartMissing = QStringLiteral("%1 (%2)").arg(m.path, m.what);
        report << QStringLiteral("radicals: chart missing, no wbzg.dat made: %1").arg(content.radicalChartMissing);
        return content;
    }
    QHash<char32_t, QString> keyOfForm;
    QStringList notGbk;
    for (const RadicalRow &row : rows) {
        const QString where = QStringLiteral("radical chart line %1 (%2 on %3)").arg(row.line).arg(row.form, row.key);
        const QList<uint> ucs = row.form.toUcs4();
        if (row.key.size() != 1 || !keys.contains(row.key) || ucs.size() != 1) {
            content.chartProblems << where + QStringLiteral(": key must be one letter a-y and form one character");
            continue;
        }
        const char32_t form = static_cast<char32_t>(ucs[0]);
        const auto gbk = EncodeGbkChar(form);
        const QString hex = gbk ? QString::fromLatin1(gbk->toHex()) : QString();
        if (!row.gbkHex.isEmpty() && row.gbkHex != hex)
            content.chartProblems << where + QStringLiteral(": gbk column says %1, but %2 (code page 936 maps the FE50-FEA0 block and a few others to private-use characters, so the form is left out)")
                                                 .arg(row.gbkHex, hex.isEmpty() ? QStringLiteral("nothing") : hex);
        if (!gbk) {
            notGbk << row.form;
            continue;
        }
        QStringList wrongKey;
        for (const QString &code : codesOf.count(form) ? codesOf[form] : QStringList())
            if (!code.startsWith(row.key))
                wrongKey << code;
        if (!wrongKey.isEmpty()) {
            content.chartProblems << where + QStringLiteral(": the Jidian codes %1 do not start with %2; left out")
                                                 .arg(wrongKey.join(QLatin1Char(' ')), row.key);
            continue;
        }
        if (keyOfForm.contains(form)) {
            if (keyOfForm.value(form) != row.key)
                content.chartProblems << where + QStringLiteral(": the form is also on key %1; kept there")
                                                     .arg(keyOfForm.value(form));
            else
                report << QStringLiteral("  radical %1 on %2 listed twice; one record").arg(row.form, row.key);
            continue;
        }
        keyOfForm.insert(form, row.key);
        content.radicals.append({row.key, form});
    }
    report << QStringLiteral("radicals: %1 chart rows, %2 GBK forms in wbzg.dat, %3 forms GBK cannot encode left out: %4")
                  .arg(rows.size()).arg(content.radicals.size()).arg(notGbk.size()).arg(notGbk.join(QString()));
    for (const QString &p : content.chartProblems)
        report << QStringLiteral("  CHART PROBLEM: %1").arg(p);
    return content;
}

OutputFiles MakeFiles(const Content &content)
{
    OutputFiles out;
    for (const CodedChar &c : content.shortCode1)
        out.wb1 += Wb1Record(Glyph(c.ch), c.codes.front());
    for (const ShortCode2 &s : content.shortCode2)
        out.wb2 += Wb2Record(Glyph(s.ch), s.code, s.pictureNo);
    QByteArray common;
    for (const CodedChar &c : content.common)
        common += CommonRecord(c.codes, Glyph(c.ch));
    out.wb = Encipher(common);
    QList<QByteArray> radicals;
    for (const Radical &r : content.radicals)
        radicals.append(RadicalRecord(Glyph(r.form), r.key));
    if (!radicals.isEmpty())
        out.wbzg = RadicalFile(radicals, DataKey());
    QByteArray pinyin;
    for (const Pinyin &p : content.pinyin)
        pinyin += PinyinRecord(p.pinyin, Glyph(p.ch));
    out.py = Encipher(pinyin);
    out.tradesTsv = content.tradesTsv;
    for (const PictureRow &row : content.pictures)
        out.picturesTsv += QStringLiteral("%1\t%2\t%3\t%4\n")
                               .arg(row.number)
                               .arg(FromCodePoint(row.coded.ch), row.coded.codes.front(),
                                    row.coded.codes.join(QLatin1Char(',')))
                               .toUtf8();
    return out;
}

} // namespace datatool
