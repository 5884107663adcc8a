// The capital-letter, small-letter and digit drills.
#include "app/TForm1.h"

namespace {
struct TLetterSet {
    char first, last;
    int size;
    char replacement[4]; // for Label1..Label4 when the draw repeats the last character
};
const TLetterSet LetterSets[3] = {
    {'A', 'Z', 26, {'A', 'B', 'C', 'C'}},
    {'a', 'z', 26, {'a', 'b', 'c', 'c'}},
    {'0', '9', 10, {'1', '2', '3', '3'}},
};
} // namespace

// Picks the next character for a label from r, an offset counted from the set's first character. A
// draw that repeats the typed character moves on by one, so mode 0, r 4 and typed E gives F. At
// the end of the set there is no next one and the label's own entry is taken: r 25 and typed Z
// gives B for label 2. Labels count from 1, hence the minus one.
QChar ReplacementChar(int mode, int label, int r, QChar typed)
{
    const TLetterSet &set = LetterSets[mode];
    QChar c(ushort(set.first + r));
    if (c == typed)
        c = c == QChar(ushort(set.last)) ? QChar(ushort(set.replacement[label - 1])) : QChar(ushort(c.unicode() + 1));
    return c;
}

void TForm1::FormKeyPress(QChar &Key)
{
    const int mode = RadioGroup1->ItemIndex();
    if (mode < dmUpper || mode > dmDigits)
        return;
    // The letter's case is folded to the drill's, so Caps Lock does not matter. Key is a
    // reference: the caller sees the folded letter.
    if (mode == dmUpper && Key >= QLatin1Char('a') && Key <= QLatin1Char('z'))
        Key = QChar(ushort(Key.unicode() - 32));
    else if (mode == dmLower && Key >= QLatin1Char('A') && Key <= QLatin1Char('Z'))
        Key = QChar(ushort(Key.unicode() + 32));

    const QString typed(Key);
    auto hit = [&](int i) {
        PlayHitSound();
        ++LetterHits;
        const int r = m_services.random->draw(LetterSets[mode].size);
        itemLabel(i)->setCaption(QString(ReplacementChar(mode, i, r, Key)));
        Edit1->clear();
    };
    if (Label1->caption() == typed) {
        hit(1);
        return;
    }
    if (Label2->caption() == typed) {
        hit(2);
        return;
    }
    if (Label3->caption() == typed)
        hit(3);
    if (Label4->caption() == typed)
        hit(4);
}
