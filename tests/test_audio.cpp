// The real music player and hit sound on SDL_mixer. No sound card is needed:
// an unusable driver falls back to SDL's silent dummy driver, which still
// plays pieces in real time.
#include "platform/Real.h"

#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <SDL_mixer.h>

#include <cmath>

namespace {
// A mono 16-bit WAV of `seconds` of a soft tone.
QByteArray toneWav(double seconds)
{
    const int rate = 22050, n = int(rate * seconds);
    QByteArray pcm;
    for (int i = 0; i < n; ++i) {
        const qint16 v = qint16(3000 * std::sin(2 * M_PI * 440 * i / rate));
        pcm.append(char(v & 0xFF));
        pcm.append(char((v >> 8) & 0xFF));
    }
    auto le32 = [](quint32 v) {
        const char b[4] = {char(v), char(v >> 8), char(v >> 16), char(v >> 24)};
        return QByteArray(b, 4);
    };
    auto le16 = [](quint16 v) {
        const char b[2] = {char(v), char(v >> 8)};
        return QByteArray(b, 2);
    };
    return QByteArray("RIFF") + le32(36 + quint32(pcm.size())) + "WAVEfmt " + le32(16) + le16(1) + le16(1) + le32(rate)
        + le32(rate * 2) + le16(2) + le16(16) + "data" + le32(quint32(pcm.size())) + pcm;
}

void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}
} // namespace

class AudioTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void fallsBackToDummyDriver();
    void missingMusicGivesReadableError();
    void shortPiecePlaysEndsAndRestarts();
    void hitSoundDecodedOnceWhileUnchanged();
    void missingHitSoundGivesDefaultBeep();

private:
    QTemporaryDir m_dir;
};

void AudioTest::initTestCase()
{
    // A driver that cannot open: the device must fall back to the dummy one.
    qputenv("SDL_AUDIODRIVER", "no-such-driver");
}

void AudioTest::fallsBackToDummyDriver()
{
    QVERIFY(platform::AudioDevice::ensureOpen());
    QVERIFY(platform::AudioDevice::usingDummyDriver());
}

void AudioTest::missingMusicGivesReadableError()
{
    platform::SdlMediaDevice player;
    const QString path = m_dir.filePath(QStringLiteral("Test0.mp3"));
    try {
        player.open(path);
        QFAIL("opening a missing file succeeded");
    } catch (const platform::Error &e) {
        QVERIFY2(e.text().contains(path), qPrintable(e.text()));
    }
    QCOMPARE(player.mode(), int(platform::ModeNotReady));
    player.play(); // nothing open: nothing happens
    QCOMPARE(player.mode(), int(platform::ModeNotReady));
}

void AudioTest::shortPiecePlaysEndsAndRestarts()
{
    const QString lame = QStandardPaths::findExecutable(QStringLiteral("lame"));
    if (lame.isEmpty())
        QSKIP("lame is not installed: no short mp3 can be made");
    const QString wav = m_dir.filePath(QStringLiteral("short.wav"));
    const QString mp3 = m_dir.filePath(QStringLiteral("short.mp3"));
    writeFile(wav, toneWav(0.4));
    QCOMPARE(QProcess::execute(lame, {QStringLiteral("--quiet"), wav, mp3}), 0);

    platform::SdlMediaDevice player;
    player.open(mp3);
    QCOMPARE(player.mode(), int(platform::ModeStopped));
    player.play();
    QCOMPARE(player.mode(), int(platform::ModePlaying));
    QTRY_COMPARE_WITH_TIMEOUT(player.mode(), int(platform::ModeStopped), 10000); // played to its end
    player.play(); // the repeat tick: from its beginning again
    QCOMPARE(player.mode(), int(platform::ModePlaying));
    player.stop();
    QCOMPARE(player.mode(), int(platform::ModeStopped));
    // Opening another piece closes this one; a failed open leaves none open.
    QVERIFY_THROWS_EXCEPTION(platform::Error, player.open(m_dir.filePath(QStringLiteral("none.mp3"))));
    QCOMPARE(player.mode(), int(platform::ModeNotReady));
    player.open(mp3);
    player.close();
    QCOMPARE(player.mode(), int(platform::ModeNotReady));
}

void AudioTest::hitSoundDecodedOnceWhileUnchanged()
{
    const QString path = m_dir.filePath(QStringLiteral("abc.wav"));
    writeFile(path, toneWav(0.05));
    platform::SdlWaveSound wave;
    wave.playAsync(path);
    QVERIFY(Mix_Playing(0));
    wave.playAsync(path); // cuts the first off, same decoded sound
    QCOMPARE(wave.decodeCount(), 1);
    writeFile(path, toneWav(0.08)); // changed on disk: decoded again
    wave.playAsync(path);
    QCOMPARE(wave.decodeCount(), 2);
    wave.playAsync(path);
    QCOMPARE(wave.decodeCount(), 2);
}

void AudioTest::missingHitSoundGivesDefaultBeep()
{
    platform::SdlWaveSound wave;
    const QString path = m_dir.filePath(QStringLiteral("missing.wav"));
    wave.playAsync(path);
    QVERIFY(Mix_Playing(0)); // the built-in beep
    // A file that is there but is no sound: the beep again, and no crash.
    writeFile(path, QByteArray("not a wave file"));
    wave.playAsync(path);
    QVERIFY(Mix_Playing(0));
    QCOMPARE(wave.decodeCount(), 1);
}

QTEST_GUILESS_MAIN(AudioTest)
#include "test_audio.moc"
