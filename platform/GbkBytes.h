// What makes bytes not GBK, whichever decoder reads them.
#pragma once

#include <QByteArray>

namespace platform {

// True when the bytes hold something GBK does not: a byte 80 or FF on its
// own, a four-byte GB18030 sequence (a lead byte followed by a digit), or a
// lead byte cut off at the end. Decoders differ on these (GB18030 reads the
// four-byte forms, Windows' code page 936 reads 80 as the euro sign).
inline bool HasNonGbkBytes(const QByteArray &bytes)
{
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        const auto b = uchar(bytes[i]);
        if (b < 0x80)
            continue;
        if (b == 0x80 || b == 0xFF || i + 1 == bytes.size())
            return true;
        const auto next = uchar(bytes[i + 1]);
        if (next >= '0' && next <= '9')
            return true;
        ++i; // a two-byte character (or a broken one: the decoder reports it)
    }
    return false;
}

} // namespace platform
