#pragma once
// What the input-method tests read off a widget: whether its text is
// Chinese, and what an input method gave it.
#include <QEvent>
#include <QInputMethodEvent>
#include <QObject>
#include <QString>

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
