#include "app/Fonts.h"

#include <QFont>
#include <QFontDatabase>
#include <QStringList>

#if defined(TAZURO_FONTCONFIG)
#include <fontconfig/fontconfig.h>

#include <future>
#endif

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

namespace {
// "宋体" and its substitutes, in order.
QStringList candidates()
{
    return QStringList{QString::fromUtf8(SongFamily)} + songSubstitutes();
}

#if defined(TAZURO_FONTCONFIG)
// The aliases of candidates(), from StartFontLookup.
std::shared_future<QStringList> &aliasLookup()
{
    static std::shared_future<QStringList> lookup;
    return lookup;
}
#endif
} // namespace

QString FontconfigAlias(const QString &family)
{
#if defined(TAZURO_FONTCONFIG)
    // As Qt's fontconfig font database resolves an alias before it looks a
    // family up: the pattern's first family after the configuration's and the
    // default substitutions.
    FcPattern *pattern = FcPatternCreate();
    if (!pattern)
        return family;
    if (!family.isEmpty()) {
        const QByteArray name = family.toUtf8();
        FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8 *>(name.constData()));
    }
    FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcChar8 *after = nullptr;
    FcPatternGetString(pattern, FC_FAMILY, 0, &after);
    const QString resolved = QString::fromUtf8(reinterpret_cast<const char *>(after));
    FcPatternDestroy(pattern);
    return resolved;
#else
    return family;
#endif
}

void StartFontLookup()
{
#if defined(TAZURO_FONTCONFIG)
    // Each substitution runs every rule of the configuration: a few
    // milliseconds for the names before the one installed, meanwhile the
    // main thread connects to the display and loads Qt's plugins.
    if (!aliasLookup().valid())
        aliasLookup() = std::async(std::launch::async, [] {
                            FcInit();
                            QStringList aliases;
                            for (const QString &name : candidates())
                                aliases << FontconfigAlias(name);
                            return aliases;
                        }).share();
#endif
}

QString SongFaceFamily()
{
    // 宋体 itself where it is installed (every Chinese Windows), else the first
    // installed substitute, by its real name: building the window's fonts with
    // it spares the font system a fallback search for every size.
    static const QString family = [] {
        InstallFontSubstitutions();
        const QStringList names = candidates();
#if defined(TAZURO_FONTCONFIG)
        if (aliasLookup().valid()) {
            // QFontDatabase::hasFamily(name), with the aliases worked out ahead.
            const QStringList aliases = aliasLookup().get();
            const QStringList installed = QFontDatabase::families();
            for (qsizetype i = 0; i < names.size(); ++i)
                if (installed.contains(aliases.value(i), Qt::CaseInsensitive))
                    return names[i];
            return names.first();
        }
#endif
        for (const QString &f : names)
            if (QFontDatabase::hasFamily(f))
                return f;
        return names.first();
    }();
    return family;
}
