// Saves what KWin shows on its output as a PNG: kwin_shot FILE.
// KWin's ScreenShot2 interface writes the raw pixels into a pipe we hand it
// and answers with their width, height, stride and format.
#include <QDBusConnection>
#include <QDBusInterface>
#include <QDBusReply>
#include <QDBusUnixFileDescriptor>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QVariantMap>

#include <unistd.h>

#include <cstdio>

int main(int argc, char **argv)
{
    // No window of its own: the offscreen platform is enough to save a PNG.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: kwin_shot FILE.png\n");
        return 2;
    }
    int fds[2];
    if (pipe(fds) != 0)
        return 1;
    QDBusMessage reply;
    {
        QDBusInterface shot(QStringLiteral("org.kde.KWin"), QStringLiteral("/org/kde/KWin/ScreenShot2"),
                            QStringLiteral("org.kde.KWin.ScreenShot2"), QDBusConnection::sessionBus());
        // Every copy of the write end must be gone before the read, or it
        // never sees the end: this one (a dup) goes with the block.
        QDBusUnixFileDescriptor out(fds[1]);
        close(fds[1]);
        reply = shot.call(QStringLiteral("CaptureActiveScreen"), QVariantMap{}, QVariant::fromValue(out));
        if (reply.type() == QDBusMessage::ErrorMessage) {
            std::fprintf(stderr, "kwin_shot: %s\n", qPrintable(reply.errorMessage()));
            return 1;
        }
    }
    const QVariantMap results = qdbus_cast<QVariantMap>(reply.arguments().value(0));
    QFile in;
    if (!in.open(fds[0], QIODevice::ReadOnly, QFileDevice::AutoCloseHandle))
        return 1;
    const QByteArray pixels = in.readAll();
    const int width = results.value(QStringLiteral("width")).toInt();
    const int height = results.value(QStringLiteral("height")).toInt();
    const int stride = results.value(QStringLiteral("stride")).toInt();
    const auto format = QImage::Format(results.value(QStringLiteral("format")).toInt());
    if (width <= 0 || height <= 0 || pixels.size() < qsizetype(stride) * height) {
        std::fprintf(stderr, "kwin_shot: %lld bytes for %dx%d\n", (long long)pixels.size(), width, height);
        return 1;
    }
    const QImage image(reinterpret_cast<const uchar *>(pixels.constData()), width, height, stride, format);
    return image.save(QString::fromLocal8Bit(argv[1])) ? 0 : 1;
}
