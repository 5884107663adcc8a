// SIGTERM, SIGINT and SIGHUP through a self-pipe onto the event loop.
#include "platform/Signals.h"

#include <QObject>
#include <QSocketNotifier>

#include <csignal>

#ifdef Q_OS_UNIX
#include <cerrno>
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>
#endif

namespace platform {

namespace {
volatile std::sig_atomic_t g_arrived = 0;
#ifdef Q_OS_UNIX
int g_pipe[2] = {-1, -1}; // the handler writes to [0], the event loop reads [1]

void onSignal(int)
{
    const int saved = errno;
    g_arrived = 1;
    const char byte = 1;
    [[maybe_unused]] const auto n = ::write(g_pipe[0], &byte, 1);
    errno = saved;
}
#endif
} // namespace

void TerminationSignals::install()
{
#ifdef Q_OS_UNIX
    if (g_pipe[0] >= 0)
        return;
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0, g_pipe) != 0) {
        g_pipe[0] = g_pipe[1] = -1;
        return;
    }
    struct sigaction action {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (int sig : {SIGTERM, SIGINT, SIGHUP}) {
        // A signal the program was started ignoring stays ignored: SIGHUP
        // under nohup, SIGINT in a shell's background job.
        struct sigaction inherited {};
        if (::sigaction(sig, nullptr, &inherited) == 0 && inherited.sa_handler == SIG_IGN)
            continue;
        ::sigaction(sig, &action, nullptr);
    }
#endif
}

void TerminationSignals::watch(QObject *context, std::function<void()> ended)
{
#ifdef Q_OS_UNIX
    if (g_pipe[1] < 0)
        return;
    auto *notifier = new QSocketNotifier(g_pipe[1], QSocketNotifier::Read, context);
    QObject::connect(notifier, &QSocketNotifier::activated, context, [notifier, ended = std::move(ended)] {
        char bytes[16];
        while (::read(g_pipe[1], bytes, sizeof bytes) > 0) {
        }
        notifier->setEnabled(false); // once is enough: the program is ending
        ended();
    });
#else
    Q_UNUSED(context);
    Q_UNUSED(ended);
#endif
}

bool TerminationSignals::arrived()
{
    return g_arrived != 0;
}

} // namespace platform
