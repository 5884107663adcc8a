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
    QString unihanOther = QStringLiteral("/usr/share/unicode/Unihan_OtherMappings.txt.bz2");
    QString npmModules;   // folder holding hanzi/ and hanzi-writer-data/
    QString radicalChart; // the Wubi 86 radical chart (TSV with a header row)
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

// Unihan: kTGH index in the 2013 general list, and the first kMandarin reading.
QHash<char32_t, int> ReadTghIndex(const QString &path);
QHash<char32_t, QString> ReadMandarin(const QString &path);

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
