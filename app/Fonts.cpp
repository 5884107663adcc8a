#include "app/Fonts.h"

#include <QFont>
#include <QFontDatabase>
#include <QStringList>

namespace {
// In order of preference. SimSun and NSimSun are 宋体's own faces under their
// English names (Windows lists them under those where its language is not
// Chinese); AR PL UMing and Noto Serif CJK are Song faces of Linux and of
// Wine, which sees the host's fonts. The sans faces come last, only so that no
// item is ever drawn as empty boxes.
QStringList songSubstitutes()
{
    return {QStringLiteral("SimSun"),           QStringLiteral("NSimSun"),
            QStringLiteral("AR PL UMing CN"),   QStringLiteral("Noto Serif CJK SC"),
            QStringLiteral("AR PL UMing TW"),   QStringLiteral("Noto Sans CJK SC"),
            QStringLiteral("Microsoft YaHei")};
}
} // namespace

void InstallFontSubstitutions()
{
    static bool done = false;
    if (done)
        return;
    done = true;
    QFont::insertSubstitutions(QString::fromUtf8(SongFamily), songSubstitutes());
}

QString SongFaceFamily()
{
    // 宋体 itself where it is installed (every Chinese Windows), else the first
    // installed substitute, by its real name: building the window's fonts with
    // it spares the font system a fallback search for every size.
    static const QString family = [] {
        InstallFontSubstitutions();
        const QString song = QString::fromUtf8(SongFamily);
        if (QFontDatabase::hasFamily(song))
            return song;
        for (const QString &f : QFont::substitutes(song))
            if (QFontDatabase::hasFamily(f))
                return f;
        return song;
    }();
    return family;
}
