#pragma once

#include <QString>

// The window's font family. fontconfig has no alias for it, so it is mapped
// explicitly to a Song (Ming) face: AR PL UMing first, whose line height
// (1.05 em) is closest to the designed sizes, then Noto Serif CJK SC.
inline const char *SongFamily = "宋体";

// Installs the mapping; call before the first font is resolved. Idempotent.
void InstallFontSubstitutions();

// The installed face the window's font resolves to ("宋体" where no
// substitute is installed).
QString SongFaceFamily();
