// Typed codes in the five code drills: forming a code, matching it against
// the four slots, and the hit.
#include "app/TForm1.h"

namespace {

// Does `typed` equal a code of slot i of the mode? Scans Codes 1..4 of a
// common character in order.
bool slotMatches(const TSlotArrays &slots, int mode, int i, const QByteArray &typed)
{
    const size_t k = size_t(i - 1);
    switch (mode) {
    case dmPinyin: return slots.PinyinSlots[k].Code == typed;
    case dmRadicals: return slots.RadicalSlots[k].Code == typed;
    case dmShortCode1: return slots.ShortCode1Slots[k].Code == typed;
    case dmShortCode2: return slots.ShortCode2Slots[k].Code == typed;
    case dmCommon:
        for (const QByteArray &c : slots.CommonSlots[k].Codes)
            if (c == typed)
                return true;
        return false;
    default: return false;
    }
}

bool passesFilter(char key)
{
    return key == '\b' || key == ' ' || (key >= 'A' && key <= 'Z') || (key >= 'a' && key <= 'z');
}

} // namespace

void TForm1::Edit1KeyPress(char &Key)
{
    const int mode = RadioGroup1->ItemIndex();
    if (!IsCodeDrill(mode))
        return;

    QByteArray typed;
    if (!passesFilter(Key))
        Key = 0;

    const QByteArray box = Edit1->text().toLatin1();
    if (mode == dmRadicals) {
        if (Key != 0) {
            typed = UpperAscii(QByteArray(1, Key));
            Edit1->setText(QString(QChar(uchar(Key))));
        }
    } else {
        if (Key == ' ') {
            typed = UpperAscii(TrimBytes(box));
            Edit1->clear();
        }
        if (mode == dmCommon && Key != ' ' && box.size() == 3) {
            // The character is appended at the end wherever the caret stands;
            // a backspace or a swallowed key is trimmed away again.
            typed = UpperAscii(TrimBytes(box + QByteArray(1, Key)));
            Edit1->clear();
        }
    }
    if (typed.isEmpty())
        return;

    for (int i = 1; i <= 4; ++i) {
        if (!slotMatches(Slots, mode, i, typed))
            continue;
        if (mode != dmRadicals && !Edit1->text().isEmpty())
            Edit1->clear();
        Key = 0;
        PlayHitSound();
        DrawIntoSlot(mode, i);
        itemLabel(i)->setCaption(GbkToDisplay(SlotGlyph(Slots, mode, i)));
        ++CodeHits;
        DrawAheadLater(mode);
        return;
    }
}
