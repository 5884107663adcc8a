// F1 to F4: the code of item 1 to 4 in the hint line, and its split picture.
#include "app/TForm1.h"

void TForm1::Edit1KeyDown(int Key, Qt::KeyboardModifiers)
{
    // Qt numbers the function keys consecutively, so F3 gives n = 3 and k = 2.
    if (Key < Qt::Key_F1 || Key > Qt::Key_F4)
        return;
    const int n = Key - Qt::Key_F1 + 1;
    const size_t k = size_t(n - 1);
    switch (RadioGroup1->ItemIndex()) {
    case dmPinyin:
        Label5->setCaption(GbkToDisplay(LowerAscii(Slots.PinyinSlots[k].Code)));
        break;
    case dmRadicals:
        Label5->setCaption(GbkToDisplay(Slots.RadicalSlots[k].Code));
        break;
    case dmShortCode1:
        Label5->setCaption(GbkToDisplay(Slots.ShortCode1Slots[k].Code));
        break;
    case dmShortCode2:
        Label5->setCaption(GbkToDisplay(Slots.ShortCode2Slots[k].Code));
        ShowSplitPicture(Slots.ShortCode2Slots[k].PictureNo, GbkToDisplay(Slots.ShortCode2Slots[k].Glyph));
        break;
    case dmCommon: {
        zolcharset &slot = Slots.CommonSlots[k];
        // Steps 1..4 show Codes[0..3]. A slot that was never filled has step 0: the label stays as
        // it is and the step moves on to 1.
        if (slot.HintStep >= 1 && slot.HintStep <= 4)
            Label5->setCaption(GbkToDisplay(slot.Codes[slot.HintStep - 1]));
        // Step 4 wraps to 1. The step advances before the picture is shown, so it has moved on
        // even if ShowSplitPicture throws.
        slot.HintStep = slot.HintStep >= 4 ? 1 : std::uint16_t(slot.HintStep + 1);
        ShowSplitPicture(slot.PictureNo, GbkToDisplay(slot.Glyph));
        break;
    }
    default:
        break;
    }
}
