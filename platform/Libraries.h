// Libraries the program loads at run time instead of linking them, and the
// functions it looks up in them. The reasons they give are the ones the
// program reports (in its messages and on stderr).
#pragma once

#include <QLibrary>
#include <QString>

namespace platform {

// Loads `fileName` (as the system's loader finds it, or a path); `keep` keeps
// it loaded for the rest of the process. On failure says why in `why`.
inline bool OpenLibrary(QLibrary &library, const QString &fileName, bool keep, QString &why)
{
    library.setFileName(fileName);
    if (keep)
        library.setLoadHints(QLibrary::PreventUnloadHint);
    if (library.load())
        return true;
    why = QStringLiteral("无法加载 %1（%2）").arg(fileName, library.errorString());
    return false;
}

// Looks `name` up in `library` (loaded from `fileName`) into `slot`. On
// failure says why in `why`.
template <typename Function>
bool ResolveFunction(QLibrary &library, const QString &fileName, const char *name, Function &slot, QString &why)
{
    slot = reinterpret_cast<Function>(library.resolve(name));
    if (slot)
        return true;
    why = QStringLiteral("%1 中没有函数 %2").arg(fileName, QString::fromLatin1(name));
    return false;
}

} // namespace platform
