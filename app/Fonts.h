#pragma once

#include <QString>

// The window's font family. Every Chinese Windows has it; elsewhere (Linux,
// whose fontconfig has no alias for it, Wine, Windows in other languages) it
// is mapped explicitly to a Song (Ming) face: SimSun where Windows names it so,
// then AR PL UMing, whose line height (1.05 em) is closest to the designed
// sizes, then Noto Serif CJK SC.
inline const char *SongFamily = "宋体";

// Installs the mapping; call before the first font is resolved. Idempotent.
void InstallFontSubstitutions();

// The installed face the window's font resolves to: "宋体" where it is
// installed, else the first installed substitute ("宋体" where none is).
QString SongFaceFamily();

// Where the fonts come from fontconfig: starts working out, on a thread of
// its own, what fontconfig's aliases make of "宋体" and each substitute (the
// names Qt looks up when asked whether a family is installed), so that the
// window's start does not wait for it. Call first thing in main, before the
// application object. Elsewhere nothing.
void StartFontLookup();

// The alias fontconfig gives `family` (its first family after substitution),
// worked out as Qt works it out; `family` itself where fontconfig is not used.
QString FontconfigAlias(const QString &family);
