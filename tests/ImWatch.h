#pragma once
// What the input-method tests share: the code drills they type, and what
// they read off a widget (whether its text is Chinese, what an input method
// gave it).
#include "data/Slots.h"

#include <QEvent>
#include <QInputMethodEvent>
#include <QObject>
#include <QString>
#include <QTest>

// The five code drills, each typed with slot 1's code and then `submit`;
// `box` is what Edit1 holds after the hit.
inline void addCodeDrillRows()
{
    QTest::addColumn<int>("drill");
    QTest::addColumn<QString>("submit");
    QTest::addColumn<QString>("box");
    QTest::newRow("拼音训练") << int(dmPinyin) << " " << "";
    QTest::newRow("字根练习") << int(dmRadicals) << "" << "g";
    QTest::newRow("一级简码") << int(dmShortCode1) << " " << "";
    QTest::newRow("二级简码") << int(dmShortCode2) << " " << "";
    QTest::newRow("五笔常用") << int(dmCommon) << "" << ""; // four letters submit
}

// Chinese characters and nothing else.
inline bool chineseOnly(const QString &s)
{
    if (s.isEmpty())
        return false;
    for (QChar c : s)
        if (c.unicode() < 0x2E80)
            return false;
    return true;
}

// What an input method gives a widget (installed as its event filter):
// preedit (the letters being composed) and committed text.
class ImWatch : public QObject {
public:
    int events = 0;
    QString preedit; // every preedit it was shown, '|' between them
    QString seen;
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::InputMethod) {
            auto *im = static_cast<QInputMethodEvent *>(event);
            if (!im->preeditString().isEmpty() || !im->commitString().isEmpty()) {
                ++events;
                seen += im->preeditString() + im->commitString();
            }
            if (!im->preeditString().isEmpty())
                preedit += im->preeditString() + QLatin1Char('|');
        }
        return false;
    }
};
