// Keys through the compositor under test (tests/with-compositor.sh names it
// in TAZURO_TEST_COMPOSITOR): mutter's remote-desktop session (mutter_keys),
// KWin's fake input (kwin_input), wtype on sway. Key words as
// tests/wayland/KeyNames.h reads them. A tool that is missing is named.
#pragma once

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTest>

#include <memory>

namespace compositor {

enum class Kind { Mutter, KWin, Sway };

inline Kind kind()
{
    const QString name = qEnvironmentVariable("TAZURO_TEST_COMPOSITOR");
    return name == QStringLiteral("mutter") ? Kind::Mutter : name == QStringLiteral("kwin") ? Kind::KWin : Kind::Sway;
}

// A tool the test runs: found, or the test fails naming it.
inline QString tool(const QString &name)
{
    if (name.startsWith(QLatin1Char('/')) && QFileInfo(name).isExecutable())
        return name;
    const QString found = QStandardPaths::findExecutable(name);
    if (found.isEmpty())
        qWarning("%s is missing (scripts/deps.sh test)", qPrintable(name));
    return found;
}

inline bool run(const QString &program, const QStringList &args, QByteArray *out = nullptr)
{
    QProcess p;
    p.start(tool(program), args);
    if (!p.waitForFinished(20000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        qWarning("%s %s failed: %s", qPrintable(program), qPrintable(args.join(QLatin1Char(' '))),
                 p.readAllStandardError().constData());
        return false;
    }
    if (out)
        *out = p.readAllStandardOutput();
    return true;
}

// The input sender that lives for the whole run (mutter's remote-desktop
// session, KWin's fake input): a line of words out, "ok" back. The main
// loop keeps running meanwhile, so the window takes the keys as they come.
class Sender {
public:
    explicit Sender(const QString &program)
    {
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_process.start(tool(program), {});
        m_ready = answer() == "ready";
    }
    ~Sender()
    {
        m_process.closeWriteChannel();
        if (!m_process.waitForFinished(5000))
            m_process.kill();
        m_process.waitForFinished(5000);
    }
    bool send(const QStringList &words)
    {
        if (!m_ready)
            return false;
        m_process.write(words.join(QLatin1Char(' ')).toUtf8() + '\n');
        const QByteArray a = answer();
        if (a != "ok")
            qWarning("input sender: %s", a.constData());
        return a == "ok";
    }

private:
    QByteArray answer()
    {
        QDeadlineTimer limit(20000);
        while (!m_process.canReadLine() && m_process.state() != QProcess::NotRunning && !limit.hasExpired())
            QTest::qWait(5);
        return m_process.canReadLine() ? m_process.readLine().trimmed() : QByteArray("no answer");
    }
    QProcess m_process;
    bool m_ready = false;
};

inline std::unique_ptr<Sender> &inputSender()
{
    static std::unique_ptr<Sender> s;
    if (!s && kind() != Kind::Sway)
        s = std::make_unique<Sender>(QString::fromUtf8(kind() == Kind::Mutter ? TAZURO_MUTTER_KEYS : TAZURO_KWIN_INPUT));
    return s;
}

// Keys through the compositor: words as tests/wayland/KeyNames.h reads them.
inline bool keys(const QStringList &words)
{
    if (kind() != Kind::Sway)
        return inputSender()->send(words);
    // wtype's keyboard is new on each run, and the seat takes it in with the
    // first key: it waits a little before its first key.
    QStringList args{QStringLiteral("-s"), QStringLiteral("200")};
    for (const QString &w : words) {
        const bool down = w.startsWith(QLatin1Char('+')), up = w.startsWith(QLatin1Char('-'));
        QString key = down || up ? w.mid(1) : w;
        if (key == QStringLiteral("Shift_L"))
            key = QStringLiteral("shift");
        else if (key == QStringLiteral("Super_L"))
            key = QStringLiteral("logo");
        args << (down ? QStringLiteral("-M") : up ? QStringLiteral("-m") : QStringLiteral("-k")) << key
             << QStringLiteral("-s") << QStringLiteral("80");
    }
    return run(QStringLiteral("wtype"), args);
}

} // namespace compositor
