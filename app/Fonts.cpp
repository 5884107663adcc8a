#include "app/Fonts.h"

#include <QFont>
#include <QStringList>

void InstallFontSubstitutions()
{
    static bool done = false;
    if (done)
        return;
    done = true;
    QFont::insertSubstitutions(QString::fromUtf8(SongFamily),
                               {QStringLiteral("AR PL UMing CN"), QStringLiteral("Noto Serif CJK SC"),
                                QStringLiteral("AR PL UMing TW"), QStringLiteral("Noto Sans CJK SC")});
}
