// Split pictures carried inside the executable.
#include "app/TForm1.h"
#include "platform/Real.h"

#include <QImageReader>

void TForm1::ShowSplitPicture(std::int32_t N, const QString &character)
{
    // Loaded and decoded afresh on every call.
    const QString name = QStringLiteral("MywbGIF%1").arg(N);
    QImageReader decoder(platform::ResourcePath(QStringLiteral("GIF"), name), "gif");
    const QImage picture = decoder.read();
    if (picture.isNull())
        throw platform::Error(QStringLiteral("无法读取图片 %1：%2").arg(name, decoder.errorString()));
    Image1->resize(Image1->width(), picture.height());
    Image1->resize(picture.width(), picture.height());
    Image1->setPicture(picture, character);
}
