// GBK text through Qt's GB18030 decoder (ICU in most builds of Qt).
#include "platform/Platform.h"

#include <QStringDecoder>

namespace platform {

namespace {
// Four-byte sequences (a lead byte followed by a digit) are GB18030 but not
// GBK.
bool hasFourByteSequence(const QByteArray &bytes)
{
    for (qsizetype i = 0; i + 1 < bytes.size(); ++i) {
        const auto b = uchar(bytes[i]);
        if (b < 0x81 || b == 0xFF)
            continue;
        const auto next = uchar(bytes[i + 1]);
        if (next >= '0' && next <= '9')
            return true;
        ++i; // a two-byte character (or a broken one: the decoder reports it)
    }
    return false;
}
} // namespace

QString DecodeGbk(const QByteArray &bytes, bool *hasError)
{
    // Stateless: a lead byte cut off at the end is an error, not dropped.
    // Opening the converter costs more than decoding an item, so the path that
    // only wants the text (every item shown) keeps one decoder per thread; its
    // error count is never read.
    if (!hasError) {
        thread_local QStringDecoder kept("GB18030", QStringConverter::Flag::Stateless);
        return kept.decode(bytes);
    }
    QStringDecoder decoder("GB18030", QStringConverter::Flag::Stateless);
    QString text = decoder.decode(bytes);
    if (hasError)
        *hasError = !decoder.isValid() || decoder.hasError() || hasFourByteSequence(bytes);
    return text;
}

bool GbkDecoderAvailable()
{
    static const bool available = QStringDecoder("GB18030").isValid();
    return available;
}

} // namespace platform
