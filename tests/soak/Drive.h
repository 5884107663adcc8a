// Small steps of a learner's session on a World's window, used by the leak
// session and the fault matrix.
#pragma once

#include "World.h"

#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QWindow>

namespace soak {

inline void Click(QWidget *w)
{
    QTest::mouseClick(w, Qt::LeftButton);
    QApplication::processEvents();
}

inline void Choose(TForm1 *f, int drill, int duration)
{
    f->RadioGroup1->item(drill)->click();
    f->RadioGroup2->item(duration)->click();
}

inline void Key(TForm1 *f, Qt::Key k, Qt::KeyboardModifiers m = Qt::NoModifier)
{
    QTest::keyClick(f->windowHandle(), k, m);
}

inline void Type(TForm1 *f, const QByteArray &ascii)
{
    for (char c : ascii)
        QTest::keyClick(f->windowHandle(), c);
}

// Types the answer of item k (0..3) of the drill on show; false when the
// answer is not made of letters (or digits in the digit drill).
inline bool TypeAnswer(TForm1 *f, int k)
{
    const int mode = f->RadioGroup1->ItemIndex();
    if (mode >= dmUpper && mode <= dmDigits) {
        const QString t = f->itemLabel(k + 1)->text();
        if (t.size() != 1 || t[0].unicode() > 127 || !t[0].isLetterOrNumber())
            return false;
        Type(f, t.toLatin1());
        return true;
    }
    QByteArray code;
    switch (mode) {
    case dmPinyin: code = f->Slots.PinyinSlots[size_t(k)].Code; break;
    case dmRadicals: code = f->Slots.RadicalSlots[size_t(k)].Code; break;
    case dmShortCode1: code = f->Slots.ShortCode1Slots[size_t(k)].Code; break;
    case dmShortCode2: code = f->Slots.ShortCode2Slots[size_t(k)].Code; break;
    case dmCommon: code = f->Slots.CommonSlots[size_t(k)].Codes[0]; break;
    default: return false;
    }
    if (code.isEmpty())
        return false;
    for (char c : code)
        if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z')))
            return false;
    Type(f, code.toLower());
    if (mode != dmRadicals && !(mode == dmCommon && code.size() == 4))
        Type(f, " ");
    return true;
}

} // namespace soak
