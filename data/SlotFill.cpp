// Filling the four slots of a code drill and showing them.
#include "app/TForm1.h"

void TForm1::DrawIntoSlot(int mode, int i)
{
    ::DrawIntoSlot(mode, i, Data, Slots, *m_services.random, DrawnIndex);
}

TSlotArrays TForm1::DrawSlots(int mode)
{
    // All four are drawn before any is committed: if a record cannot be
    // read, no slot changes and no label is set, so the labels always show
    // what the slots hold.
    TSlotArrays drawn = Slots;
    for (int i = 1; i <= 4; ++i)
        ::DrawIntoSlot(mode, i, Data, drawn, *m_services.random, DrawnIndex);
    return drawn;
}

void TForm1::ShowSlots(int mode, const TSlotArrays &drawn)
{
    Slots = drawn;
    for (int i = 1; i <= 4; ++i)
        itemLabel(i)->setCaption(GbkToDisplay(SlotGlyph(Slots, mode, i)));
}

void TForm1::FillSlots(int mode)
{
    ShowSlots(mode, DrawSlots(mode));
}
