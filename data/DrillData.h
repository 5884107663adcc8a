// The five drill data files: loading, the texts held for the whole run, and
// their record counts.
#pragma once

#include <QByteArray>
#include <QString>

#include <cstdint>

namespace platform { class MessageBoxes; }

// A data text: the file's bytes (or deciphered bytes) followed by one zero
// byte. QByteArray always keeps that zero after its data. Readers take the
// text only up to its first zero byte.
//
// An enciphered file is kept as read (zero-padded to whole blocks) and
// deciphered in place the first time its text is read, so loading costs no
// more than reading the files and the work falls on the first drill that
// uses the text.
struct TDrillText {
    mutable QByteArray bytes;
    bool present = false;
    mutable bool enciphered = false; // bytes still hold the file's blocks
    // The readable part: up to the first zero byte (deciphers first if needed).
    QByteArrayView readable() const;
};

struct TDrillData {
    TDrillText CommonText, ShortCode1Text, ShortCode2Text, RadicalText, PinyinText;
    std::int32_t CommonCount = 0, ShortCode1Count = 0, ShortCode2Count = 0, RadicalCount = 0,
                 PinyinCount = 0;
};

// Record sizes of the five files.
inline constexpr int ShortCode1RecordSize = 5;  // wb1.dat
inline constexpr int ShortCode2RecordSize = 14; // wb2.dat
inline constexpr int CommonRecordSize = 28;     // wb.dat
inline constexpr int RadicalRecordSize = 5;     // wbzg.dat
inline constexpr int PinyinRecordSize = 16;     // py.dat

enum class TLoadResult {
    Loaded,       // all five files read
    PlainFailed,  // wb1.dat or wb2.dat could not be opened: the program ends
};

// Reads wb1.dat, wb2.dat, wb.dat, wbzg.dat and py.dat, in that order, from
// `folder` (with its trailing separator), each only after the one before it
// succeeded. A plain file that cannot be opened shows "打开字库失败！" and
// returns PlainFailed; an enciphered one throws platform::Error naming the
// full path and the system's reason. Files are opened read-only.
TLoadResult LoadDrillData(const QString &folder, platform::MessageBoxes &boxes, TDrillData &data);

// The text of a plain file's bytes, and of an enciphered file's bytes
// deciphered under the data key (8 * ceil(N / 8) bytes).
TDrillText PlainText(const QByteArray &fileBytes);
TDrillText DecipheredText(QByteArrayView fileBytes);
// The same text, kept enciphered until it is first read.
TDrillText EncipheredText(QByteArray fileBytes);

// Frees the five texts (their counts stay as they are).
void ReleaseDrillData(TDrillData &data);

// Count rules: N = file size, D = deciphered size (8 * ceil(N / 8)).
std::int32_t CountForShortCode1(qint64 n);
std::int32_t CountForShortCode2(qint64 n);
std::int32_t CountForCommon(qint64 d);
std::int32_t CountForRadicals(qint64 d); // one less than the whole records
std::int32_t CountForPinyin(qint64 d);
