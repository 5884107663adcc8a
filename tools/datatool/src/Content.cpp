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
constexpr int GeneralListLevel1 = 3500;                                        // kTGH index of the first level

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

    // The common characters: Jun Da's frequency order, restricted to GB2312
    // characters of the first level of the general list that have Wubi codes,
    // a stroke sequence and a stroke outline (the split pictures need both).
    const QList<char32_t> frequency = ReadJundaFrequency(paths.npmModules);
    QHash<char32_t, int> rank;
    for (int i = 0; i < frequency.size(); ++i)
        rank.insert(frequency[i], i + 1);
    auto rankOf = [&](char32_t c) { return rank.value(c, INT_MAX); };
    if (!QFileInfo(paths.npmModules + QStringLiteral("/hanzi-writer-data")).isDir())
        throw MissingSource{paths.npmModules + QStringLiteral("/hanzi-writer-data"),
                            QStringLiteral("stroke outlines (npm hanzi-writer-data@2.0.1)")};
    const QHash<char32_t, int> tgh = ReadTghIndex(paths.unihanOther);
    const QSet<char32_t> strokes = ReadStrokeCharacters(paths.stroke);
    auto drawable = [&](char32_t c) { return strokes.contains(c) && HasStrokeOutline(paths.npmModules, c); };

    QList<char32_t> candidates;
    for (char32_t c : frequency)
        if (IsGb2312Hanzi(c) && codesOf.count(c) && tgh.value(c, INT_MAX) <= GeneralListLevel1 && drawable(c))
            candidates.append(c);
    if (candidates.size() < CommonSize)
        throw std::runtime_error("fewer common characters than split pictures");
    QList<char32_t> top = candidates.mid(0, CommonSize);
    const QSet<char32_t> topSet(top.begin(), top.end());
    const QSet<char32_t> level2Set(level2Chars.begin(), level2Chars.end());

    // Level-2 characters outside the most frequent ones need one of the 72
    // extra pictures; the most frequent of any surplus take the places of the
    // least frequent characters that are not level-2 characters.
    QList<char32_t> outside;
    for (char32_t c : level2Chars)
        if (!topSet.contains(c))
            outside.append(c);
    std::stable_sort(outside.begin(), outside.end(), [&](char32_t a, char32_t b) {
        return rankOf(a) != rankOf(b) ? rankOf(a) < rankOf(b) : a < b;
    });
    const int surplus = std::max<int>(0, static_cast<int>(outside.size()) - ExtraBudget);
    const QList<char32_t> promoted = outside.mid(0, surplus);
    QList<char32_t> dropped;
    for (auto it = top.crbegin(); it != top.crend() && dropped.size() < surplus; ++it)
        if (!level2Set.contains(*it))
            dropped.append(*it);
    QList<char32_t> common;
    for (char32_t c : top)
        if (!dropped.contains(c))
            common.append(c);
    common += promoted;
    std::stable_sort(common.begin(), common.end(), [&](char32_t a, char32_t b) {
        return rankOf(a) != rankOf(b) ? rankOf(a) < rankOf(b) : a < b;
    });
    report << QStringLiteral("common characters: %1 candidates (GB2312, general list level 1, Wubi code, strokes "
                             "and outline) in Jun Da's frequency order; the first %2 hold %3 level-2 characters "
                             "and leave %4 outside")
                  .arg(candidates.size()).arg(CommonSize)
                  .arg(level2Chars.size() - outside.size()).arg(outside.size());
    if (surplus > 0)
        report << QStringLiteral("  %1 level-2 characters taken in (frequency ranks %2..%3): %4")
                      .arg(surplus).arg(rankOf(promoted.front())).arg(rankOf(promoted.back())).arg(Chars(promoted))
               << QStringLiteral("  in their place the %1 least frequent others left out: %2")
                      .arg(surplus).arg(Chars(dropped));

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

    // Pinyin of the common characters.
    const QHash<char32_t, QString> mandarin = ReadMandarin(paths.unihanReadings);
    for (const CodedChar &c : content.common) {
        const QString reading = mandarin.value(c.ch);
        const QString py = TonelessPinyin(reading);
        bool letters = !py.isEmpty() && py.size() <= 8;
        for (QChar q : py)
            letters = letters && q >= QLatin1Char('a') && q <= QLatin1Char('z');
        if (!letters)
            throw std::runtime_error(QStringLiteral("no usable kMandarin reading for %1: \"%2\"")
                                         .arg(Ch(c.ch), reading).toStdString());
        content.pinyin.append({c.ch, py});
    }
    report << QStringLiteral("pinyin: %1 readings (Unihan kMandarin, first value)").arg(content.pinyin.size());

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
        out.wbzg = Encipher(RadicalPlainText(radicals));
    QByteArray pinyin;
    for (const Pinyin &p : content.pinyin)
        pinyin += PinyinRecord(p.pinyin, Glyph(p.ch));
    out.py = Encipher(pinyin);
    for (const PictureRow &row : content.pictures)
        out.picturesTsv += QStringLiteral("%1\t%2\t%3\t%4\n")
                               .arg(row.number)
                               .arg(FromCodePoint(row.coded.ch), row.coded.codes.front(),
                                    row.coded.codes.join(QLatin1Char(',')))
                               .toUtf8();
    return out;
}

} // namespace datatool
