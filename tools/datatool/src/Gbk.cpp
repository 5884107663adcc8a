#include "Gbk.h"

#include <QList>
#include <QStringDecoder>
#include <QStringEncoder>
#include <stdexcept>

namespace datatool {

namespace {
bool IsGbkLead(unsigned char b) { return b >= 0x81 && b <= 0xFE; }
bool IsGbkTrail(unsigned char b) { return b >= 0x40 && b <= 0xFE && b != 0x7F; }

// Byte pairs that Windows code page 936 maps to the private use area while
// GB18030 gives them real characters (CJK radicals such as the grass and
// bamboo tops, vertical punctuation, ideographic description characters).
// Text made of them shows differently depending on the converter, so they do
// not count as GBK here.
bool IsPrivateInCodePage936(unsigned char lead, unsigned char trail)
{
    return (lead == 0xFE && trail >= 0x50 && trail <= 0xA0) || (lead == 0xA6 && trail >= 0xD9 && trail <= 0xF5) ||
           (lead == 0xA8 && (trail == 0xBC || trail == 0xBF)) || (lead == 0xA9 && trail >= 0x89 && trail <= 0x95);
}

QStringEncoder MakeEncoder()
{
    QStringEncoder enc("GB18030");
    if (!enc.isValid())
        throw std::runtime_error("this Qt build has no GB18030 converter");
    return enc;
}

QStringDecoder MakeDecoder()
{
    QStringDecoder dec("GB18030", QStringConverter::Flag::Stateless);
    if (!dec.isValid())
        throw std::runtime_error("this Qt build has no GB18030 converter");
    return dec;
}
} // namespace

QString FromCodePoint(char32_t c)
{
    return QString::fromUcs4(&c, 1);
}

std::optional<QByteArray> EncodeGbkChar(char32_t c)
{
    if (c < 0x80)
        return std::nullopt;
    QStringEncoder enc = MakeEncoder();
    QByteArray bytes = enc.encode(FromCodePoint(c));
    if (enc.hasError() || bytes.size() != 2)
        return std::nullopt;
    if (DecodeOneGbkChar(bytes) != c)
        return std::nullopt;
    return bytes;
}

bool IsGb2312Hanzi(char32_t c)
{
    const auto bytes = EncodeGbkChar(c);
    if (!bytes)
        return false;
    const auto lead = static_cast<unsigned char>((*bytes)[0]);
    const auto trail = static_cast<unsigned char>((*bytes)[1]);
    return lead >= 0xB0 && lead <= 0xF7 && trail >= 0xA1 && trail <= 0xFE;
}

std::optional<char32_t> DecodeOneGbkChar(const QByteArray &bytes)
{
    if (bytes.size() != 2)
        return std::nullopt;
    const auto lead = static_cast<unsigned char>(bytes[0]);
    const auto trail = static_cast<unsigned char>(bytes[1]);
    if (!IsGbkLead(lead) || !IsGbkTrail(trail) || IsPrivateInCodePage936(lead, trail))
        return std::nullopt;
    QStringDecoder dec = MakeDecoder();
    const QString text = dec.decode(bytes);
    if (dec.hasError())
        return std::nullopt;
    const QList<uint> ucs = text.toUcs4();
    if (ucs.size() != 1 || ucs[0] == 0xFFFD || ucs[0] < 0x80 || (ucs[0] >= 0xE000 && ucs[0] <= 0xF8FF))
        return std::nullopt;
    return static_cast<char32_t>(ucs[0]);
}

QString DecodeGbk(const QByteArray &bytes)
{
    QStringDecoder dec = MakeDecoder();
    return dec.decode(bytes);
}

} // namespace datatool
