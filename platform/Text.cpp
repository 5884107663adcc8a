// GBK text through Qt's GB18030 decoder (ICU in most builds of Qt).
#include "platform/GbkBytes.h"
#include "platform/Platform.h"

#include <QStringDecoder>
#include <QStringEncoder>

namespace platform {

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
        *hasError = !decoder.isValid() || decoder.hasError() || HasNonGbkBytes(bytes);
    return text;
}

bool GbkDecoderAvailable()
{
    static const bool available = QStringDecoder("GB18030").isValid();
    return available;
}

QByteArray EncodeGbk(const QString &text)
{
    QStringEncoder encoder("GB18030", QStringConverter::Flag::Stateless);
    return encoder.encode(text);
}

} // namespace platform
