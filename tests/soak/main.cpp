// tazuro_soak: the UI soak, the leak session and the in-process fault matrix.
//
//   tazuro_soak soak [EVENTS] [SEED] [-v] [--xfail-undo]
//                                           random events on a real window (default 20000, seed 1)
//   tazuro_soak session                     one full session on the real sound services
//   tazuro_soak faults [--fake-audio] [--quick] [--only NAME]
//                                           every shipped file missing, empty, halved, garbage
//   tazuro_soak write-fault FAULT SRC DST SEED
//                                           writes one faulty file (used by scripts/fault-matrix.sh)
//   tazuro_soak probe-undo                  Alt+Backspace in the code box brings back old text? (exit 1 if so)
//   tazuro_soak probe-close                 a window closed in full screen stays closed? (exit 1 if not)
#include "Soak.h"
#include "World.h"

#include <QApplication>

#include <cstdio>
#include <cstdlib>

namespace {
// The offscreen platform says for every raise and size hint that it cannot;
// those notes are dropped, everything else is printed.
void quietHandler(QtMsgType type, const QMessageLogContext &ctx, const QString &msg)
{
    if (msg.startsWith(QStringLiteral("This plugin does not support")))
        return;
    std::fprintf(stderr, "%s\n", qPrintable(qFormatLogMessage(type, ctx, msg)));
}
} // namespace

int main(int argc, char *argv[])
{
    qInstallMessageHandler(quietHandler);
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    if (qEnvironmentVariableIsEmpty("TAZURO_AUDIO_DRIVER"))
        qputenv("TAZURO_AUDIO_DRIVER", "dummy");
    if (argc >= 2 && QByteArray(argv[1]) == "write-fault") {
        if (argc != 6) {
            std::fprintf(stderr, "usage: %s write-fault FAULT SRC DST SEED\n", argv[0]);
            return 2;
        }
        return soak::WriteFault(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]),
                                QString::fromLocal8Bit(argv[4]), std::uint32_t(std::strtoul(argv[5], nullptr, 0)))
            ? 0
            : 1;
    }

    QApplication app(argc, argv);
    app.setQuitOnLastWindowClosed(false);
    const QStringList args = app.arguments().mid(1);
    const QString mode = args.value(0, QStringLiteral("soak"));
    if (mode == QStringLiteral("soak")) {
        QStringList rest = args.mid(1);
        const bool verbose = rest.removeAll(QStringLiteral("-v")) > 0;
        const bool xfailUndo = rest.removeAll(QStringLiteral("--xfail-undo")) > 0;
        const qint64 events = rest.value(0, QStringLiteral("20000")).toLongLong();
        const std::uint32_t seed = rest.value(1, QStringLiteral("1")).toUInt();
        if (events <= 0) {
            std::fprintf(stderr, "the number of events must be positive\n");
            return 2;
        }
        return soak::RunSoak(events, seed, verbose, xfailUndo);
    }
    if (mode == QStringLiteral("probe-undo"))
        return soak::ProbeUndo();
    if (mode == QStringLiteral("probe-close"))
        return soak::ProbeClose();
    if (mode == QStringLiteral("session"))
        return soak::RunSession();
    if (mode == QStringLiteral("faults")) {
        const bool fake = args.contains(QStringLiteral("--fake-audio"));
        const int at = int(args.indexOf(QStringLiteral("--only")));
        return soak::RunFaultMatrix(!fake, at > 0 ? args.value(at + 1) : QString(),
                                    args.contains(QStringLiteral("--quick")));
    }
    std::fprintf(stderr, "unknown mode '%s'\n", qPrintable(mode));
    return 2;
}
