#pragma once

// The window's font family. fontconfig has no alias for it, so it is mapped
// explicitly to a Song (Ming) face: Noto Serif CJK SC, then AR PL UMing.
inline const char *SongFamily = "宋体";

// Installs the mapping; call before the first font is resolved. Idempotent.
void InstallFontSubstitutions();
