// Recording stand-ins for the platform services, so the tests see every call
// and never block on a modal box or need a sound card.
#pragma once

#include "platform/Platform.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QList>
#include <QStringList>
#include <QTimer>

#include <deque>
#include <functional>

class FakeMedia : public platform::MediaDevice {
public:
    QStringList calls;     // "mode", "stop", "close", "open <file>", "play"
    QString openFile;      // the open piece, empty when none
    bool playing = false;
    int plays = 0;

    int mode() override
    {
        calls << QStringLiteral("mode");
        if (openFile.isEmpty())
            return platform::ModeNotReady;
        return playing ? platform::ModePlaying : platform::ModeStopped;
    }
    void stop() override
    {
        calls << QStringLiteral("stop");
        playing = false;
    }
    void close() override
    {
        calls << QStringLiteral("close");
        openFile.clear();
        playing = false;
    }
    void open(const QString &fileName) override
    {
        calls << QStringLiteral("open ") + fileName;
        openFile.clear();
        playing = false;
        if (!QFile::exists(fileName))
            throw platform::Error(QStringLiteral("Couldn't open '%1'").arg(fileName));
        openFile = fileName;
    }
    void play() override
    {
        calls << QStringLiteral("play");
        if (!openFile.isEmpty()) {
            playing = true;
            ++plays;
        }
    }
    // The piece plays to its end.
    void finishPiece() { playing = false; }
    // Only the calls that change something, without the mode queries.
    QStringList actions() const
    {
        QStringList out;
        for (const QString &c : calls)
            if (c != QStringLiteral("mode"))
                out << c;
        return out;
    }
};

class FakeWave : public platform::WaveSound {
public:
    QStringList played;
    void playAsync(const QString &fileName) override { played << fileName; }
};

struct BoxRecord {
    QString kind; // "information", "plain", "error"
    QString text;
    QString caption;
};

class FakeBoxes : public platform::MessageBoxes {
public:
    QList<BoxRecord> shown;
    // How long each box stays open, in milliseconds. A real box runs an event
    // loop of its own until it is answered, and timers fire meanwhile; so
    // does this one, for that long. 0: answered at once.
    int openMs = 0;
    // Runs while each box is open (after it has opened).
    std::function<void()> whileOpen;
    // Started as the last box to close closes.
    QElapsedTimer closed;
    void information(const QString &text, const QString &caption) override
    {
        shown.append({QStringLiteral("information"), text, caption});
        stayOpen();
    }
    void plain(const QString &text, const QString &caption) override
    {
        shown.append({QStringLiteral("plain"), text, caption});
        stayOpen();
    }
    void errorReport(const QString &text) override
    {
        shown.append({QStringLiteral("error"), text, QStringLiteral("Tazuro")});
        stayOpen();
    }
    void stayOpen()
    {
        if (whileOpen)
            whileOpen();
        if (openMs > 0) {
            QEventLoop loop;
            QTimer::singleShot(openMs, &loop, &QEventLoop::quit);
            loop.exec();
        }
        closed.start();
    }
    int errors() const
    {
        int n = 0;
        for (const auto &b : shown)
            n += b.kind == QStringLiteral("error");
        return n;
    }
};

class FakeShell : public platform::Shell {
public:
    QStringList documents, urls;
    QString failure; // when set, opening a document fails with this text
    void openDocument(const QString &path) override
    {
        if (!failure.isEmpty())
            throw platform::Error(failure);
        documents << path;
    }
    void openUrl(const QString &url) override { urls << url; }
};

// Gives the queued values, then 0; records the ranges asked for.
class ScriptedRandom : public platform::Random {
public:
    std::deque<int> next;
    QList<int> ranges;
    int draw(int n) override
    {
        ranges << n;
        if (next.empty())
            return 0;
        const int v = next.front();
        next.pop_front();
        return v;
    }
};
