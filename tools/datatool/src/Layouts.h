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

// The plain text of wbzg.dat for the given real radical records. The count is
// (deciphered length) div 5 - 1, so the last whole record is never drawn: the
// text is laid out so that the drawable records are exactly the real ones (one
// real record repeated at most when the lengths leave no other way), its
// length is a multiple of 8 (no zero padding from the cipher) and the record
// nobody draws is a copy of the first.
QByteArray RadicalPlainText(const QList<QByteArray> &records);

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
