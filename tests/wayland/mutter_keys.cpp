// Types keys through GNOME's mutter as a remote-desktop client does: one
// RemoteDesktop session for the whole run, keys read from stdin one line at a
// time ("Tab Tab space +Super_L Up -Super_L"), each line answered "ok" once
// mutter took every key, or "error: ..." on a name it does not know.
#include "KeyNames.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusInterface>
#include <QDBusObjectPath>
#include <QDBusReply>

#include <cstdio>

namespace {
const char *const Service = "org.gnome.Mutter.RemoteDesktop";

bool send(QDBusInterface &session, unsigned keysym, bool pressed)
{
    const QDBusMessage reply = session.call(QStringLiteral("NotifyKeyboardKeysym"), keysym, pressed);
    if (reply.type() == QDBusMessage::ErrorMessage) {
        std::fprintf(stderr, "mutter_keys: %s\n", qPrintable(reply.errorMessage()));
        return false;
    }
    return true;
}

bool step(QDBusInterface &session, const KeyStep &s)
{
    if (s.press && !send(session, s.key.keysym, true))
        return false;
    if (s.press && s.release)
        pauseMs(20);
    return !s.release || send(session, s.key.keysym, false);
}
} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QDBusConnection bus = QDBusConnection::sessionBus();
    QDBusInterface desktop(QString::fromLatin1(Service), QStringLiteral("/org/gnome/Mutter/RemoteDesktop"),
                           QStringLiteral("org.gnome.Mutter.RemoteDesktop"), bus);
    const QDBusReply<QDBusObjectPath> created = desktop.call(QStringLiteral("CreateSession"));
    if (!created.isValid()) {
        std::fprintf(stderr, "mutter_keys: no remote-desktop session: %s\n", qPrintable(created.error().message()));
        return 1;
    }
    QDBusInterface session(QString::fromLatin1(Service), created.value().path(),
                           QStringLiteral("org.gnome.Mutter.RemoteDesktop.Session"), bus);
    const QDBusMessage started = session.call(QStringLiteral("Start"));
    if (started.type() == QDBusMessage::ErrorMessage) {
        std::fprintf(stderr, "mutter_keys: session did not start: %s\n", qPrintable(started.errorMessage()));
        return 1;
    }
    // The seat gets its keyboard with the first synthetic key, whose press
    // reaches no client: a Shift tap goes first.
    const KeyStep shift = *keyStep("Shift_L");
    if (!step(session, shift))
        return 1;
    pauseMs(600);
    serveLines([&](const std::string &word) -> std::string {
        const auto s = keyStep(word.c_str());
        if (!s)
            return "unknown key " + word;
        return step(session, *s) ? std::string() : "mutter refused " + word;
    });
    session.call(QStringLiteral("Stop"));
    return 0;
}
