// Record layouts of the five drill data files, and their verification as the
// program reads them: a text is cut at its first zero byte, the counts follow
// the file sizes, and the fields sit at fixed positions of fixed-size records.
#pragma once
#include "data/Unitcomm.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <array>
#include <utility>

namespace datatool {

inline constexpr int Wb1RecordSize = 5;
inline constexpr int Wb2RecordSize = 14;
inline constexpr int CommonRecordSize = 28;
inline constexpr int RadicalRecordSize = 5;
inline constexpr int PinyinRecordSize = 16;

// Split pictures carried by the program: 1..PictureCommonLast for the common
// characters (record k of wb.dat has picture k + 1) and
// PictureExtraFirst..PictureExtraLast for the other level-2 characters.
inline constexpr int PictureCommonLast = 2436;
inline constexpr int PictureExtraFirst = 3000;
inline constexpr int PictureExtraLast = 3071;

// Record builders. Glyphs are the two GBK bytes of one character; codes are
// letters (written upper case). Positions the program does not read hold
// spaces, and in the plain files a CR LF at the end of each record.
QByteArray Wb1Record(const QByteArray &glyph, const QString &code);
QByteArray Wb2Record(const QByteArray &glyph, const QString &code, int pictureNo);
QByteArray CommonRecord(const QStringList &codes, const QByteArray &glyph);
QByteArray RadicalRecord(const QByteArray &glyph, const QString &key);
QByteArray PinyinRecord(const QString &pinyin, const QByteArray &glyph);

// wbzg.dat as it lies on disk, enciphered under key, for the given real
// radical records. The program draws (deciphered length) div 5 - 1 records, so
// the last whole record is never drawn: the drawable records are exactly the
// real ones (one or two repeated only when the lengths leave no other way) and
// the record nobody draws repeats one of them. The file itself is whole
// records. Where that length is not a multiple of 8, the program deciphers a
// zero-padded last block, so the enciphered last block must end in those zero
// bytes: the record nobody draws and the plain bytes after the records (never
// drawn, never zero) are chosen so that it does.
QByteArray RadicalFile(const QList<QByteArray> &records, const TDataKey &key);

// The five files as they lie on disk (wb.dat, wbzg.dat and py.dat enciphered).
struct DataFiles {
    QByteArray wb1, wb2, wb, wbzg, py;
};

struct Counts {
    int shortCode1 = 0, shortCode2 = 0, common = 0, radical = 0, pinyin = 0;
};

// The counts the program computes from the file sizes.
Counts ProgramCounts(const DataFiles &files);

struct VerifyResult {
    Counts counts;
    QStringList errors;
    QStringList notes;
    QList<std::pair<char32_t, QString>> pinyin; // py.dat: character and code, in record order
    bool ok() const { return errors.isEmpty(); }
};

// Deciphers and checks every record of the five files.
VerifyResult VerifyDataFiles(const DataFiles &files, const TDataKey &key);

} // namespace datatool
