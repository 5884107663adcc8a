// Readers of the installed sources the drill data are made from.
#pragma once
#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <map>
#include <optional>

namespace datatool {

struct SourcePaths {
    QString jidian = QStringLiteral("/usr/share/rime-data/wubi86.dict.yaml");
    QString stroke = QStringLiteral("/usr/share/rime-data/stroke.dict.yaml");
    QString unihanReadings = QStringLiteral("/usr/share/unicode/Unihan_Readings.txt.bz2");
    QString npmModules;   // folder holding hanzi/ and hanzi-writer-data/
    QString radicalChart; // the Wubi 86 radical chart (TSV with a header row)
    QString commonList;   // the 1988 list of common characters (changyong-1988.tsv)
    QString pinyinSettled; // our settled readings (pinyin-settled.tsv)
    QString wbx;          // optional: the wbx table dumped as "code text" lines
};

// A source that cannot be read: the message names the file.
struct MissingSource {
    QString path;
    QString what;
};

// One active single-character entry of the Jidian 86 table, in file order.
struct CodeEntry {
    char32_t ch;
    QString code; // lower-case letters a..y
};

QList<CodeEntry> ReadJidian(const QString &path);

// Jun Da's frequency list: the characters, most frequent first.
QList<char32_t> ReadJundaFrequency(const QString &npmModules);

// Characters with a stroke sequence in the stroke table.
QSet<char32_t> ReadStrokeCharacters(const QString &path);

// Unihan: the first kMandarin reading (with tone marks).
QHash<char32_t, QString> ReadMandarin(const QString &path);

// The 1988 list of common characters: the 2,500 common characters (level 1)
// and the 1,000 less common ones (level 2), each in the list's own order.
struct CommonList {
    QList<char32_t> level1, level2;
};
CommonList ReadCommonList(const QString &path);

// The first reading pinyin-pro gives each character (pinyin-pro.tsv, made by
// pinyin-pro.js): "char<TAB>reading" lines, readings with tone marks.
QHash<char32_t, QString> ReadPinyinTable(const QString &path);

// A reviewed reading (pinyin-settled.tsv): where the two pinyin sources
// disagree, or agree on a reading a learner does not meet first, the reading
// py.dat takes, the readings the two sources gave when it was reviewed, and why.
struct PinyinSettlement {
    int line = 0;
    char32_t ch = 0;
    QString reading;   // with tone marks
    QString unihan;    // Unihan kMandarin, first value, as reviewed
    QString pinyinPro; // pinyin-pro's first reading, as reviewed
    QString reason;
};
// Throws MissingSource when the file cannot be read, std::runtime_error on a
// malformed line (the message names it).
QList<PinyinSettlement> ReadPinyinSettlements(const QString &path);

bool HasStrokeOutline(const QString &npmModules, char32_t c);

// The wbx table: its single-character entries, in file order.
QList<CodeEntry> ReadWbx(const QString &path);

struct RadicalRow {
    int line = 0;
    QString key;  // a..y
    QString form; // one character
    QString gbkHex; // as the chart gives it ("" when the chart has no such column or leaves it empty)
};

QList<RadicalRow> ReadRadicalChart(const QString &path);

QString ReadBzip2Text(const QString &path);

} // namespace datatool
