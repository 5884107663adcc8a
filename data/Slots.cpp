/*
 * Cuts fixed-size records out of the data texts and turns them into slot contents. A draw finds
 * the text, count and record size for the mode, picks a record index, cuts the fields by 1-based
 * byte positions and stores the finished record. Codes are trimmed and upper-cased on the way in,
 * so typed codes can be matched by plain byte equality, while glyphs stay raw GBK bytes until
 * GbkToDisplay decodes them.
 */
#include "data/Slots.h"

#include "platform/Platform.h"

#include <limits>

QByteArray TrimBytes(QByteArrayView s)
{
    qsizetype a = 0, b = s.size();
    // The unsigned cast matters where char is signed: GBK bytes from 0x80 up would otherwise be
    // negative and be trimmed as blanks. An all-blank input ends with a == b and gives an empty
    // result.
    while (a < b && static_cast<unsigned char>(s[a]) <= 32)
        ++a;
    while (b > a && static_cast<unsigned char>(s[b - 1]) <= 32)
        --b;
    return s.sliced(a, b - a).toByteArray();
}

QByteArray UpperAscii(QByteArrayView s)
{
    QByteArray out = s.toByteArray();
    for (char &c : out)
        if (c >= 'a' && c <= 'z')
            c = char(c - 32);
    return out;
}

QByteArray LowerAscii(QByteArrayView s)
{
    QByteArray out = s.toByteArray();
    for (char &c : out)
        if (c >= 'A' && c <= 'Z')
            c = char(c + 32);
    return out;
}

QByteArray RecordField(QByteArrayView text, std::int32_t index, int recordSize, int a, int b)
{
    // The product is taken in 64 bits so that a large index cannot overflow. For index 2, size 14
    // and bytes 9..12, start is 36 and end is 40.
    const qint64 start = qint64(index) * recordSize + (a - 1);
    const qint64 end = qint64(index) * recordSize + b; // one past the last byte
    if (start >= text.size() || start < 0)
        return {};
    return text.sliced(start, std::min<qint64>(end, text.size()) - start).toByteArray();
}

bool ParseDecimal(QByteArrayView field, std::int32_t &value)
{
    const QByteArray t = TrimBytes(field);
    if (t.isEmpty())
        return false;
    qsizetype p = 0;
    bool negative = false;
    if (t[0] == '+' || t[0] == '-') {
        negative = t[0] == '-';
        p = 1;
    }
    if (p == t.size())
        return false;
    qint64 v = 0;
    for (; p < t.size(); ++p) {
        if (t[p] < '0' || t[p] > '9')
            return false;
        v = v * 10 + (t[p] - '0');
        // One more than the maximum is let through here so that -2147483648 can be read; the check
        // after the sign is applied rejects it when positive. Testing at each digit also keeps v
        // far from 64-bit overflow.
        if (v > qint64(std::numeric_limits<std::int32_t>::max()) + 1)
            return false;
    }
    if (negative)
        v = -v;
    if (v > std::numeric_limits<std::int32_t>::max() || v < std::numeric_limits<std::int32_t>::min())
        return false;
    value = std::int32_t(v);
    return true;
}

QString GbkToDisplay(QByteArrayView bytes)
{
    return platform::DecodeGbk(QByteArray::fromRawData(bytes.data(), bytes.size()));
}

namespace {

struct TModeText {
    const TDrillText *text;
    std::int32_t count;
    int size;
};

TModeText textOf(int mode, const TDrillData &d)
{
    switch (mode) {
    case dmPinyin: return {&d.PinyinText, d.PinyinCount, PinyinRecordSize};
    case dmRadicals: return {&d.RadicalText, d.RadicalCount, RadicalRecordSize};
    case dmShortCode1: return {&d.ShortCode1Text, d.ShortCode1Count, ShortCode1RecordSize};
    case dmShortCode2: return {&d.ShortCode2Text, d.ShortCode2Count, ShortCode2RecordSize};
    case dmCommon: return {&d.CommonText, d.CommonCount, CommonRecordSize};
    // The null text tells DrawIntoSlot to return before it draws anything.
    default: return {nullptr, 0, 1};
    }
}

QByteArray code(QByteArrayView field) { return UpperAscii(TrimBytes(field)); }

} // namespace

void DrawIntoSlot(int mode, int i, const TDrillData &data, TSlotArrays &slots,
                  platform::Random &random, std::int32_t &DrawnIndex)
{
    const TModeText mt = textOf(mode, data);
    if (!mt.text || i < 1 || i > 4)
        return;
    // The radical count is -1 for an empty file, hence the clamp to 0. DrawnIndex is written
    // before the fields are read, so it changes even when the draw then throws.
    DrawnIndex = random.draw(std::max<std::int32_t>(mt.count, 0));
    const QByteArrayView text = mt.text->readable();
    auto field = [&](int a, int b) { return RecordField(text, DrawnIndex, mt.size, a, b); };
    const int k = i - 1;
    switch (mode) {
    case dmPinyin: {
        zolcharsetpy r;
        r.Code = code(field(1, 8));
        r.Glyph = field(13, 14);
        slots.PinyinSlots[k] = r;
        break;
    }
    case dmRadicals:
    case dmShortCode1: {
        zolcharset1 r;
        r.Glyph = field(1, 2);
        r.Code = code(field(3, 3));
        (mode == dmRadicals ? slots.RadicalSlots : slots.ShortCode1Slots)[k] = r;
        break;
    }
    case dmShortCode2: {
        zolcharset2 r;
        r.Glyph = field(1, 2);
        r.Code = code(field(3, 4));
        const QByteArray number = field(9, 12);
        if (!ParseDecimal(number, r.PictureNo)) {
            // Commit nothing: the slot keeps the record its label shows.
            throw platform::Error(QStringLiteral("“%1”不是有效的整数值")
                                      .arg(GbkToDisplay(TrimBytes(number))));
        }
        slots.ShortCode2Slots[k] = r;
        break;
    }
    case dmCommon: {
        zolcharset r;
        // Four codes of four bytes each: c = 0 reads bytes 1..4 and c = 3 reads bytes 13..16.
        for (int c = 0; c < 4; ++c)
            r.Codes[size_t(c)] = code(field(1 + 4 * c, 4 + 4 * c));
        r.Glyph = field(25, 26);
        // Pictures are numbered from 1 in record order. Step 1 makes the first hint key press show
        // Codes[0].
        r.PictureNo = DrawnIndex + 1;
        r.HintStep = 1;
        slots.CommonSlots[k] = r;
        break;
    }
    default:
        break;
    }
}

QByteArray SlotGlyph(const TSlotArrays &slots, int mode, int i)
{
    // i must be 1..4: nothing here checks it before it becomes an array index.
    const size_t k = size_t(i - 1);
    switch (mode) {
    case dmPinyin: return slots.PinyinSlots[k].Glyph;
    case dmRadicals: return slots.RadicalSlots[k].Glyph;
    case dmShortCode1: return slots.ShortCode1Slots[k].Glyph;
    case dmShortCode2: return slots.ShortCode2Slots[k].Glyph;
    case dmCommon: return slots.CommonSlots[k].Glyph;
    default: return {};
    }
}

void CopySlot(int mode, int i, const TSlotArrays &from, TSlotArrays &to)
{
    if (i < 1 || i > 4)
        return;
    const auto k = size_t(i - 1);
    switch (mode) {
    case dmPinyin: to.PinyinSlots[k] = from.PinyinSlots[k]; break;
    case dmRadicals: to.RadicalSlots[k] = from.RadicalSlots[k]; break;
    case dmShortCode1: to.ShortCode1Slots[k] = from.ShortCode1Slots[k]; break;
    case dmShortCode2: to.ShortCode2Slots[k] = from.ShortCode2Slots[k]; break;
    case dmCommon: to.CommonSlots[k] = from.CommonSlots[k]; break;
    default: break;
    }
}
