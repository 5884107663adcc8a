// The drill content: which characters, radicals, codes and readings go into
// the five data files, chosen from the installed sources.
#pragma once
#include "Sources.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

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
    QStringList report;             // what was chosen, checked and settled
    QStringList chartProblems;      // errors found in the radical chart
    QString radicalChartMissing;    // why the chart could not be read (no wbzg.dat then)
};

// The order of the keys on the Wubi chart, zone by zone.
inline constexpr const char *KeyOrder = "gfdsahjklmtrewqyuiopnbvcx";

// Toneless pinyin with u-umlaut as v ("zhào" -> "zhao", "lǜ" -> "lv").
QString TonelessPinyin(const QString &reading);

Content BuildContent(const SourcePaths &paths);

// The five files (wb.dat, wbzg.dat, py.dat enciphered) and pictures.tsv.
struct OutputFiles {
    QByteArray wb1, wb2, wb, wbzg, py, picturesTsv;
};
OutputFiles MakeFiles(const Content &content);

} // namespace datatool
