// The real music player and hit sound on SDL_mixer. No sound card is needed:
// an unusable driver falls back to SDL's silent dummy driver, which still
// plays pieces in real time. SDL and SDL_mixer are loaded at the first sound;
// what happens when they cannot be is tried in child processes, one per case,
// since a process loads them only once.
#include "platform/Real.h"

#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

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

const char *const ProbeOption = "--probe-libraries";

// The child process of librariesThatCannotBeUsed: loads the given libraries
// instead of the usual ones (empty: the usual one), plays a hit sound and
// opens a piece twice. Prints the error of each open and whether the hit sound
// was heard; exits with 0 unless a call went wrong.
int probeLibraries(const QString &sdlFile, const QString &mixerFile, const QString &music)
{
    platform::AudioDevice::setLibraries(sdlFile, mixerFile);
    QTextStream out(stdout);
    platform::SdlWaveSound wave;
    wave.playAsync(music + QStringLiteral(".wav")); // no such file: the default beep
    out << "heard " << int(wave.playing()) << '\n';
    platform::SdlMediaDevice player;
    for (int i = 0; i < 2; ++i) {
        try {
            player.open(music);
            out << "opened\n";
        } catch (const platform::Error &e) {
            out << "error " << e.text() << '\n';
        }
    }
    player.play();
    player.stop();
    const int mode = player.mode();
    player.close();
    wave.playAsync(music + QStringLiteral(".wav"));
    out << "mode " << mode << '\n';
    out.flush();
    return 0;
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
    void librariesThatCannotBeUsed_data();
    void librariesThatCannotBeUsed();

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
#if defined(TAZURO_SHORT_MP3)
    // Cross-built: the build made the piece (this system has no lame to run).
    const QString mp3 = QStringLiteral(TAZURO_SHORT_MP3);
    QVERIFY2(QFile::exists(mp3), qPrintable(mp3));
#else
    const QString lame = QStandardPaths::findExecutable(QStringLiteral("lame"));
    if (lame.isEmpty())
        QFAIL("lame is not installed (scripts/deps.sh test installs it): no short mp3 can be made");
    const QString wav = m_dir.filePath(QStringLiteral("short.wav"));
    const QString mp3 = m_dir.filePath(QStringLiteral("short.mp3"));
    writeFile(wav, toneWav(0.4));
    QCOMPARE(QProcess::execute(lame, {QStringLiteral("--quiet"), wav, mp3}), 0);
#endif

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
    QVERIFY(wave.playing());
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
    QVERIFY(wave.playing()); // the built-in beep
    // A file that is there but is no sound: the beep again, and no crash.
    writeFile(path, QByteArray("not a wave file"));
    wave.playAsync(path);
    QVERIFY(wave.playing());
    QCOMPARE(wave.decodeCount(), 1);
}

void AudioTest::librariesThatCannotBeUsed_data()
{
    QTest::addColumn<QString>("sdl");
    QTest::addColumn<QString>("mixer");
    QTest::addColumn<QStringList>("named"); // what the music's error names
    QTest::addColumn<bool>("heard");
    // Libraries that are missing, and ones that are there but lack the functions.
#if defined(Q_OS_WIN)
    const QString noSdl = QStringLiteral("tazuro-test-no-sdl.dll");
    const QString noMixer = QStringLiteral("tazuro-test-no-mixer.dll");
    const QString sdlItself = QStringLiteral("SDL2.dll");
    const QString notSdl = QStringLiteral("kernel32.dll");
#else
    const QString noSdl = QStringLiteral("libtazuro-test-no-sdl.so.0");
    const QString noMixer = QStringLiteral("libtazuro-test-no-mixer.so.0");
    const QString sdlItself = QStringLiteral("libSDL2-2.0.so.0");
    const QString notSdl = QStringLiteral("libm.so.6");
#endif
    // The first row is the control: the usual libraries load, the device opens,
    // and only the missing piece is reported.
    QTest::newRow("usual libraries") << QString() << QString() << QStringList{QStringLiteral("piece.mp3")} << true;
    QTest::newRow("no SDL") << noSdl << QString() << QStringList{QStringLiteral("无法打开声音设备"), noSdl} << false;
    QTest::newRow("no SDL_mixer") << QString() << noMixer << QStringList{QStringLiteral("无法打开声音设备"), noMixer}
                                  << false;
    QTest::newRow("SDL_mixer without Mix_ functions")
        << QString() << sdlItself
        << QStringList{QStringLiteral("无法打开声音设备"), sdlItself, QStringLiteral("Mix_Init")} << false;
    QTest::newRow("SDL without SDL_ functions")
        << notSdl << QString() << QStringList{QStringLiteral("无法打开声音设备"), notSdl, QStringLiteral("SDL_InitSubSystem")}
        << false;
}

void AudioTest::librariesThatCannotBeUsed()
{
    QFETCH(QString, sdl);
    QFETCH(QString, mixer);
    QFETCH(QStringList, named);
    QFETCH(bool, heard);
    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(QCoreApplication::applicationFilePath(),
                {QString::fromLatin1(ProbeOption), sdl, mixer, m_dir.filePath(QStringLiteral("piece.mp3"))});
    QVERIFY(child.waitForFinished(60000));
    QCOMPARE(child.exitStatus(), QProcess::NormalExit); // no crash
    QCOMPARE(child.exitCode(), 0);
    // (Windows ends the child's lines with CR LF.)
    const QStringList lines = QString::fromUtf8(child.readAllStandardOutput())
                                  .remove(QLatin1Char('\r'))
                                  .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    QCOMPARE(lines.size(), 4);
    QCOMPARE(lines[0], QStringLiteral("heard %1").arg(int(heard)));
    // Each open fails with the same readable reason; nothing is open after it.
    QVERIFY2(lines[1].startsWith(QStringLiteral("error ")), qPrintable(lines[1]));
    QCOMPARE(lines[2], lines[1]);
    for (const QString &word : named)
        QVERIFY2(lines[1].contains(word), qPrintable(lines[1]));
    QCOMPARE(lines[3], QStringLiteral("mode %1").arg(int(platform::ModeNotReady)));
}

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    if (args.size() == 5 && args[1] == QLatin1String(ProbeOption))
        return probeLibraries(args[2], args[3], args[4]);
    AudioTest test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}
#include "test_audio.moc"
