// The four on-screen slots of each code drill and the random draw of records
// into them.
#pragma once

#include "data/DrillData.h"

#include <QByteArray>

#include <array>
#include <cstdint>

namespace platform { class Random; }

// Drill types: the index of the drill-type radio group, -1 while none is chosen.
enum DrillMode : int {
    dmNone = -1,
    dmUpper = 0,
    dmLower = 1,
    dmDigits = 2,
    dmPinyin = 3,
    dmRadicals = 4,
    dmShortCode1 = 5,
    dmShortCode2 = 6,
    dmCommon = 7,
};

inline bool IsCodeDrill(int mode) { return mode >= dmPinyin && mode <= dmCommon; }

// Common characters (wb.dat).
struct zolcharset {
    std::array<QByteArray, 4> Codes; // Codes 1..4 are Codes[0..3]
    QByteArray Glyph;
    std::uint16_t HintStep = 0;
    std::int32_t PictureNo = 0;
};

// Level-2 short codes (wb2.dat).
struct zolcharset2 {
    QByteArray Code;
    QByteArray Glyph;
    std::int32_t PictureNo = 0;
};

// Level-1 short codes (wb1.dat), radicals (wbzg.dat) and pinyin (py.dat).
struct zolcharset1 {
    QByteArray Code;
    QByteArray Glyph;
};
using zolcharsetzg = zolcharset1;
using zolcharsetpy = zolcharset1;

template <typename T>
using TSlots = std::array<T, 4>; // slot i (1..4) is element i - 1

struct TSlotArrays {
    TSlots<zolcharsetpy> PinyinSlots;
    TSlots<zolcharsetzg> RadicalSlots;
    TSlots<zolcharset1> ShortCode1Slots;
    TSlots<zolcharset2> ShortCode2Slots;
    TSlots<zolcharset> CommonSlots;
};

// Removes every byte of value 32 or less from both ends.
QByteArray TrimBytes(QByteArrayView s);
// a..z become A..Z; every other byte stays.
QByteArray UpperAscii(QByteArrayView s);
// A..Z become a..z; every other byte stays.
QByteArray LowerAscii(QByteArrayView s);
// Bytes a..b (1-based, inclusive) of record `index` of a text cut at its
// first zero byte; empty or shorter where the text ends.
QByteArray RecordField(QByteArrayView text, std::int32_t index, int recordSize, int a, int b);
// A trimmed decimal integer (optional sign); false when it is not one.
bool ParseDecimal(QByteArrayView field, std::int32_t &value);

// The glyph text for display: GBK bytes decoded (radical forms included).
QString GbkToDisplay(QByteArrayView bytes);

// Draws a record at random into slot i (1..4) of the mode's slot array.
// The slot takes the whole new record or, when the record's picture number
// cannot be read (level-2 drill), keeps its old one and platform::Error is
// thrown quoting the field. DrawnIndex receives the record index drawn.
void DrawIntoSlot(int mode, int i, const TDrillData &data, TSlotArrays &slots,
                  platform::Random &random, std::int32_t &DrawnIndex);

// The glyph shown by slot i (1..4) of a mode, and its typed code(s).
QByteArray SlotGlyph(const TSlotArrays &slots, int mode, int i);
// Copies slot i's record of the drill `mode` from one set of slots to another.
void CopySlot(int mode, int i, const TSlotArrays &from, TSlotArrays &to);
