// The drill content: which characters, radicals, codes and readings go into
// the five data files, chosen from the installed sources.
#pragma once
#include "Sources.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>

namespace datatool {

struct CodedChar {
    char32_t ch = 0;
    QStringList codes; // full code first, then shorter codes, longest first (at most 4)
};

struct ShortCode2 {
    QString code;
    char32_t ch = 0;
    int pictureNo = 0;
};

struct Radical {
    QString key;
    char32_t form = 0;
};

struct Pinyin {
    char32_t ch = 0;
    QString pinyin; // toneless, u-umlaut as v
};

// A level-2 character taken into wb.dat in place of a character of the common
// list, so that the level-2 characters outside wb.dat fit the extra pictures.
struct CommonTrade {
    char32_t in = 0, out = 0;
};

struct PictureRow {
    int number = 0;
    CodedChar coded;
};

struct Content {
    QList<CodedChar> shortCode1;    // wb1.dat, key order
    QList<ShortCode2> shortCode2;   // wb2.dat, key order
    QList<CodedChar> common;        // wb.dat, most frequent first
    QList<CodedChar> extraLevel2;   // level-2 characters outside wb.dat, pictures 3000..
    QList<Radical> radicals;        // wbzg.dat, chart order
    QList<Pinyin> pinyin;           // py.dat, the order of wb.dat
    QList<PictureRow> pictures;     // pictures.tsv
    QByteArray tradesTsv;           // common-trades.tsv: every trade and every list character left out
    QStringList report;             // what was chosen, checked and settled
    QStringList chartProblems;      // errors found in the radical chart
    QString radicalChartMissing;    // why the chart could not be read (no wbzg.dat then)
};

// The order of the keys on the Wubi chart, zone by zone.
inline constexpr const char *KeyOrder = "gfdsahjklmtrewqyuiopnbvcx";

// Toneless pinyin with u-umlaut as v ("zhào" -> "zhao", "lǜ" -> "lv").
QString TonelessPinyin(const QString &reading);

// Chooses the common characters. 'list' holds the usable characters of the
// common list; the 'size' most frequent of them are taken, except that when
// more than 'budget' of the 'level2' characters would stay outside, the most
// frequent of those that 'canTake' allows take the places of the least
// frequent taken characters that are not level-2 characters.
struct CommonChoice {
    QList<char32_t> common;     // most frequent first (ties by code point)
    QList<CommonTrade> trades;  // in the order of the characters taken in
    QList<char32_t> leftOut;    // characters of 'list' not taken and not traded, most frequent first
};
CommonChoice ChooseCommon(const QList<char32_t> &list, const QList<char32_t> &level2,
                          const std::function<int(char32_t)> &rank, const std::function<bool(char32_t)> &canTake,
                          int size, int budget);

// The reading py.dat holds for a character: the settled one where there is
// one, else the first Unihan reading. Both toneless (TonelessPinyin).
QString DrillReading(char32_t c, const QHash<char32_t, QString> &unihan, const QHash<char32_t, PinyinSettlement> &settled);

// The cross-check of py.dat with the two pinyin sources. Where Unihan and
// pinyin-pro disagree (compared toneless), the character must be settled;
// a settlement must still name what both sources give; and py.dat must hold
// the settled reading, or the one both sources give. 'unihan' may be null
// (not installed): then py.dat is checked against pinyin-pro and the
// settlements alone.
struct PinyinCheck {
    QStringList errors, notes;
    int compared = 0;       // py.dat records
    int disagreements = 0;  // of the two sources, toneless
    int tookPinyinPro = 0, tookUnihan = 0, tookOther = 0; // settled disagreements
    int agreedOverridden = 0; // the sources agree, the settlement takes another reading
};
PinyinCheck CheckPinyin(const QList<std::pair<char32_t, QString>> &py, const QHash<char32_t, QString> *unihan,
                        const QHash<char32_t, QString> &pinyinPro, const QList<PinyinSettlement> &settled);

Content BuildContent(const SourcePaths &paths);

// The five files (wb.dat, wbzg.dat, py.dat enciphered) and pictures.tsv.
struct OutputFiles {
    QByteArray wb1, wb2, wb, wbzg, py, picturesTsv, tradesTsv;
};
OutputFiles MakeFiles(const Content &content);

} // namespace datatool
