// Filling the four slots of a code drill and showing them.
#include "app/TForm1.h"

#include <QTimer>

void TForm1::DrawIntoSlot(int mode, int i)
{
    if (i >= 1 && i <= 4) {
        TDrawnAhead &ahead = m_ahead[size_t(i - 1)];
        const bool use = ahead.ready && ahead.mode == mode;
        ahead.ready = false;
        if (use) {
            CopySlot(mode, i, ahead.slots, Slots);
            DrawnIndex = ahead.index;
            return;
        }
    }
    ::DrawIntoSlot(mode, i, Data, Slots, *m_services.random, DrawnIndex);
}

void TForm1::DrawAheadLater(int mode)
{
    if (!m_services.drawAhead)
        return;
    // A zero-time timer, not a posted call: it runs when the window is idle,
    // after the events in hand and the frame they asked for.
    if (!m_aheadTimer) {
        m_aheadTimer = new QTimer(this);
        m_aheadTimer->setSingleShot(true);
        m_aheadTimer->setInterval(0);
        connect(m_aheadTimer, &QTimer::timeout, this, [this] { DrawAhead(m_aheadMode); });
    }
    m_aheadMode = mode;
    m_aheadTimer->start();
}

// Each slot's next item is drawn as the hit would draw it (a uniform draw,
// reseeded from the clock) and its glyph rendered, while the window is idle:
// a hit then only shows what is ready. An item that cannot be read is not
// kept: the hit draws afresh and reports it then, as it would anyway.
void TForm1::DrawAhead(int mode)
{
    if (m_closed || !IsCodeDrill(mode))
        return;
    for (int i = 1; i <= 4; ++i) {
        TDrawnAhead &ahead = m_ahead[size_t(i - 1)];
        if (ahead.ready && ahead.mode == mode)
            continue;
        ahead.ready = false;
        ahead.slots = Slots;
        try {
            ::DrawIntoSlot(mode, i, Data, ahead.slots, *m_services.random, ahead.index);
        } catch (const platform::Error &) {
            continue;
        }
        ahead.mode = mode;
        ahead.ready = true;
        itemLabel(i)->prepareCaption(GbkToDisplay(SlotGlyph(ahead.slots, mode, i)));
    }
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
    for (TDrawnAhead &ahead : m_ahead)
        ahead.ready = false;
    DrawAheadLater(mode);
}

void TForm1::FillSlots(int mode)
{
    ShowSlots(mode, DrawSlots(mode));
}
