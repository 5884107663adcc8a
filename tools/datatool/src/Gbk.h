// GBK (code page 936) text as the program holds it: two bytes per Chinese
// character, one per ASCII letter, digit or space.
#pragma once
#include <QByteArray>
#include <QString>
#include <optional>

namespace datatool {

// The two GBK bytes of one character, or nothing when GBK has no two-byte
// code for it (GB18030 four-byte sequences are not GBK, nor are the byte
// pairs that code page 936 maps to the private use area).
std::optional<QByteArray> EncodeGbkChar(char32_t c);

// True for the Chinese characters of GB2312 (GBK rows 0xB0..0xF7, cells 0xA1..0xFE).
bool IsGb2312Hanzi(char32_t c);

// Decodes bytes that must hold exactly one GBK double-byte character; gives
// its code point, or nothing for anything else (ASCII, two characters, a
// broken or unassigned sequence).
std::optional<char32_t> DecodeOneGbkChar(const QByteArray &bytes);

// Decodes GBK bytes for reports (undecodable bytes become U+FFFD).
QString DecodeGbk(const QByteArray &bytes);

QString FromCodePoint(char32_t c);

} // namespace datatool
