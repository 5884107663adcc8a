// GBK text through the Windows API. A Qt built without ICU (the usual build
// for Windows) has no GBK or GB18030 decoder of its own; Windows has both as
// code pages: 54936 (GB18030, which also maps the radical forms FE50..FEA0 to
// the code points GB18030 gives them) where it is installed, else 936 (GBK),
// which every Windows has.
#include "platform/GbkBytes.h"
#include "platform/Platform.h"

#include <qt_windows.h>

namespace platform {

namespace {
UINT gbkCodePage()
{
    static const UINT page = IsValidCodePage(54936) ? 54936 : 936;
    return page;
}

// Converts with the given flags; false when Windows rejects the bytes.
bool toUnicode(const QByteArray &bytes, DWORD flags, QString &text)
{
    const int n = MultiByteToWideChar(gbkCodePage(), flags, bytes.constData(), int(bytes.size()), nullptr, 0);
    if (n <= 0)
        return false;
    text.resize(n);
    return MultiByteToWideChar(gbkCodePage(), flags, bytes.constData(), int(bytes.size()),
                               reinterpret_cast<wchar_t *>(text.data()), n)
        == n;
}
} // namespace

QString DecodeGbk(const QByteArray &bytes, bool *hasError)
{
    QString text;
    bool ok = true;
    if (!bytes.isEmpty()) {
        // Strict first, so that broken bytes are known; then leniently, with
        // the system's replacement for what cannot be read.
        ok = toUnicode(bytes, MB_ERR_INVALID_CHARS, text);
        if (!ok)
            toUnicode(bytes, 0, text);
    }
    if (hasError)
        *hasError = !ok || HasNonGbkBytes(bytes);
    return text;
}

bool GbkDecoderAvailable()
{
    return IsValidCodePage(936) != 0;
}

QByteArray EncodeGbk(const QString &text)
{
    const auto *wide = reinterpret_cast<const wchar_t *>(text.utf16());
    const int n = WideCharToMultiByte(gbkCodePage(), 0, wide, int(text.size()), nullptr, 0, nullptr, nullptr);
    if (n <= 0)
        return QByteArray();
    QByteArray bytes(n, Qt::Uninitialized);
    WideCharToMultiByte(gbkCodePage(), 0, wide, int(text.size()), bytes.data(), n, nullptr, nullptr);
    return bytes;
}

} // namespace platform
