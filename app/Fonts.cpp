#include "app/Fonts.h"

#include <QFont>
#include <QFontDatabase>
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

QString SongFaceFamily()
{
    // The first installed substitute, by its real name: building the window's
    // fonts with it spares fontconfig a fallback search for every size.
    static const QString family = [] {
        InstallFontSubstitutions();
        const QString song = QString::fromUtf8(SongFamily);
        for (const QString &f : QFont::substitutes(song))
            if (QFontDatabase::hasFamily(f))
                return f;
        return song;
    }();
    return family;
}
