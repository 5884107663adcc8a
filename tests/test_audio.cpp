// The real music player and hit sound. No sound card is needed: an unusable
// output falls back to a silent one, which still plays pieces in real time.
// The libraries are loaded at the first sound; what happens when they cannot
// be is tried in child processes, one per case, since a process loads them
// only once. On Linux the program mixes the sound itself: the decoding,
// resampling and mixing are tested directly, and what reaches the output is
// recorded through the "disk" output in a child process.
#include "platform/Real.h"
#if defined(TAZURO_OWN_AUDIO)
#include "platform/AudioMix.h"
#endif

#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QElapsedTimer>
#include <QTest>
#include <QThread>

#include <algorithm>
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
#if defined(TAZURO_OWN_AUDIO)
    Q_UNUSED(mixerFile);
    platform::AudioDevice::setDecoderLibrary(sdlFile); // the decoder is the one library loaded by name
#else
    platform::AudioDevice::setLibraries(sdlFile, mixerFile);
#endif
    QTextStream out(stdout);
    platform::RealWaveSound wave;
    wave.playAsync(music + QStringLiteral(".wav")); // no such file: the default beep
    out << "heard " << int(wave.playing()) << '\n';
    platform::RealMediaDevice player;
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

#if defined(TAZURO_OWN_AUDIO)
using Samples = QList<int>;

QByteArray le16s(std::initializer_list<int> values)
{
    QByteArray b;
    for (int v : values) {
        b.append(char(v & 0xFF));
        b.append(char((v >> 8) & 0xFF));
    }
    return b;
}

QByteArray bytes(std::initializer_list<int> values)
{
    QByteArray b;
    for (int v : values)
        b.append(char(v));
    return b;
}

QByteArray floats(std::initializer_list<double> values, int bits)
{
    QByteArray b;
    for (double v : values) {
        if (bits == 32) {
            const float f = float(v);
            b.append(reinterpret_cast<const char *>(&f), 4);
        } else {
            b.append(reinterpret_cast<const char *>(&v), 8);
        }
    }
    return b;
}

QByteArray le32b(quint32 v)
{
    const char b[4] = {char(v), char(v >> 8), char(v >> 16), char(v >> 24)};
    return QByteArray(b, 4);
}

// A WAV image: a format chunk (extensible when asked) and the samples,
// `declared` overriding the data chunk's stated size, `before` chunks ahead.
QByteArray wavImage(int tag, int channels, int rate, int bits, const QByteArray &payload, bool extensible = false,
                    qint64 declared = -1, const QByteArray &before = QByteArray())
{
    const int block = channels * bits / 8;
    QByteArray fmt = le16s({extensible ? 0xFFFE : tag, channels}) + le32b(quint32(rate)) + le32b(quint32(rate * block))
        + le16s({block, bits});
    if (extensible)
        fmt += le16s({22, bits}) + le32b(3) + le16s({tag}) + QByteArray::fromHex("000000001000800000aa00389b71");
    QByteArray body = "WAVE" + before + "fmt " + le32b(quint32(fmt.size())) + fmt + "data"
        + le32b(quint32(declared >= 0 ? declared : payload.size())) + payload;
    return "RIFF" + le32b(quint32(body.size())) + body;
}

// A tone of `hz` at `rate`, `seconds` long, one or two channels (the right
// one at `hzRight`).
platform::audio::Pcm tone(int rate, int channels, double hz, double seconds, double hzRight = 0)
{
    platform::audio::Pcm pcm;
    pcm.rate = rate;
    pcm.channels = channels;
    const int n = int(rate * seconds);
    for (int i = 0; i < n; ++i) {
        pcm.samples.push_back(std::int16_t(std::lround(12000 * std::sin(2 * M_PI * hz * i / rate))));
        if (channels == 2)
            pcm.samples.push_back(std::int16_t(std::lround(12000 * std::sin(2 * M_PI * hzRight * i / rate))));
    }
    return pcm;
}

// Of one channel of device frames, from frame `from` to `to`: the frequency
// by zero crossings and the RMS level.
std::pair<double, double> measure(const std::vector<std::int16_t> &frames, int channel, std::size_t from, std::size_t to)
{
    int crossings = 0;
    double sum = 0;
    for (std::size_t f = from; f < to; ++f) {
        const double v = frames[f * 2 + std::size_t(channel)];
        sum += v * v;
        if (f > from && (frames[(f - 1) * 2 + std::size_t(channel)] < 0) != (v < 0))
            ++crossings;
    }
    const double seconds = double(to - from) / platform::audio::DeviceRate;
    return {crossings / 2.0 / seconds, std::sqrt(sum / double(to - from))};
}

// A piece of a constant level, `frames` long.
class LevelMusic : public platform::audio::MusicSource {
public:
    LevelMusic(std::int16_t level, std::size_t frames) : m_level(level), m_frames(frames) {}
    std::size_t read(std::int16_t *out, std::size_t frames) override
    {
        const std::size_t n = std::min(frames, m_frames - m_at);
        std::fill(out, out + n * 2, m_level);
        m_at += n;
        return n;
    }
    bool rewind() override
    {
        m_at = 0;
        return true;
    }

private:
    std::int16_t m_level;
    std::size_t m_frames;
    std::size_t m_at = 0;
};

const char *const RecordOption = "--record";

// The child process of outputCarriesTheHitUnchanged (and of
// tests/sound-systems.sh, on the real outputs): plays one hit sound and ends
// once it has been written out, `tailMs` after it ended in the mix.
int recordHit(const QString &wav, int tailMs)
{
    platform::RealWaveSound wave;
    wave.playAsync(wav);
    QElapsedTimer clock;
    clock.start();
    while (wave.playing() && clock.elapsed() < 10000)
        QThread::msleep(10);
    QThread::msleep(tailMs); // the last blocks, through the output
    // Which sound systems' libraries the process holds now.
    QFile maps(QStringLiteral("/proc/self/maps"));
    QStringList held;
    if (maps.open(QIODevice::ReadOnly))
        for (const QByteArray &line : maps.readAll().split('\n'))
            for (const char *name : {"libpulse.so", "libasound.so"})
                if (line.contains(name) && !held.contains(QLatin1String(name)))
                    held << QLatin1String(name);
    QTextStream(stdout) << "holds " << (held.isEmpty() ? QStringLiteral("none") : held.join(QLatin1Char(' '))) << '\n';
    return wave.playing() ? 1 : 0;
}
#endif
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
#if defined(TAZURO_OWN_AUDIO)
    void wavFormats_data();
    void wavFormats();
    void converterRates_data();
    void converterRates();
    void mixerAddsClipsAndEnds();
    void outputCarriesTheHitUnchanged();
#endif

private:
    QTemporaryDir m_dir;
};

void AudioTest::initTestCase()
{
    // A driver that cannot open: the device must fall back to the dummy one.
    qputenv("TAZURO_AUDIO_DRIVER", "no-such-driver");
}

void AudioTest::fallsBackToDummyDriver()
{
    QVERIFY(platform::AudioDevice::ensureOpen());
    QVERIFY(platform::AudioDevice::usingDummyDriver());
}

void AudioTest::missingMusicGivesReadableError()
{
    platform::RealMediaDevice player;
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

    platform::RealMediaDevice player;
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
    platform::RealWaveSound wave;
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
    platform::RealWaveSound wave;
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
#if defined(TAZURO_OWN_AUDIO)
    // Only the decoder is named: without it hit sounds still play, music
    // says why it cannot.
    const QString noDecoder = QStringLiteral("libtazuro-test-no-mpg123.so.0");
    const QString notDecoder = QStringLiteral("libm.so.6");
    QTest::newRow("usual libraries") << QString() << QString() << QStringList{QStringLiteral("piece.mp3")} << true;
    QTest::newRow("no libmpg123") << noDecoder << QString()
                                  << QStringList{QStringLiteral("无法播放音乐"), noDecoder} << true;
    QTest::newRow("libmpg123 without mpg123_ functions")
        << notDecoder << QString() << QStringList{QStringLiteral("无法播放音乐"), notDecoder, QStringLiteral("mpg123_init")}
        << true;
#else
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
#endif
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


#if defined(TAZURO_OWN_AUDIO)
void AudioTest::wavFormats_data()
{
    QTest::addColumn<QByteArray>("image");
    QTest::addColumn<bool>("decodes");
    QTest::addColumn<int>("channels");
    QTest::addColumn<Samples>("samples");
    const Samples none;
    QTest::newRow("16-bit mono") << wavImage(1, 1, 8000, 16, le16s({0, 1000, -1000, 32767, -32768})) << true << 1
                                 << Samples{0, 1000, -1000, 32767, -32768};
    QTest::newRow("8-bit, unsigned") << wavImage(1, 1, 8000, 8, bytes({128, 255, 0})) << true << 1
                                     << Samples{0, 32512, -32768};
    QTest::newRow("24-bit") << wavImage(1, 1, 8000, 24, bytes({0x56, 0x34, 0x12, 0xBA, 0xDC, 0xFE})) << true << 1
                            << Samples{0x1234, -292};
    QTest::newRow("32-bit") << wavImage(1, 1, 8000, 32, bytes({-1, -1, -1, 0x7F, 0, 0, 0, -128})) << true << 1
                            << Samples{32767, -32768};
    QTest::newRow("float, clipped, not a number") << wavImage(3, 1, 8000, 32, floats({0.5, -1.0, 2.0, NAN}, 32))
                                                  << true << 1 << Samples{16384, -32768, 32767, 0};
    QTest::newRow("double") << wavImage(3, 1, 8000, 64, floats({0.25, -0.25}, 64)) << true << 1 << Samples{8192, -8192};
    QTest::newRow("A-law") << wavImage(6, 1, 8000, 8, bytes({0xD5, 0x55, 0xAA, 0x2A})) << true << 1 << Samples{8, -8, 32256, -32256};
    QTest::newRow("mu-law") << wavImage(7, 1, 8000, 8, bytes({0xFF, 0x00, 0x80})) << true << 1
                            << Samples{0, -32124, 32124};
    QTest::newRow("extensible, stereo") << wavImage(1, 2, 8000, 16, le16s({1, -1, 2, -2}), true) << true << 2
                                        << Samples{1, -1, 2, -2};
    QTest::newRow("six channels keep the first two")
        << wavImage(1, 6, 8000, 16, le16s({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12})) << true << 2 << Samples{1, 2, 7, 8};
    QTest::newRow("odd chunk ahead, with its pad byte")
        << wavImage(1, 1, 8000, 16, le16s({5, 6}), false, -1, QByteArray("LIST") + le32b(3) + "abc" + '\0') << true << 1
        << Samples{5, 6};
    QTest::newRow("truncated: the whole frames it holds")
        << wavImage(1, 1, 8000, 16, le16s({7, 8}) + bytes({9}), false, 1000) << true << 1 << Samples{7, 8};
    QTest::newRow("not a RIFF file") << QByteArray("not a wave file") << false << 0 << none;
    QTest::newRow("ADPCM") << wavImage(2, 1, 8000, 4, bytes({1, 2})) << false << 0 << none;
    QTest::newRow("no channels") << wavImage(1, 0, 8000, 16, le16s({1})) << false << 0 << none;
    QTest::newRow("rate 0") << wavImage(1, 1, 0, 16, le16s({1})) << false << 0 << none;
    QByteArray noData = wavImage(1, 1, 8000, 16, le16s({1}));
    noData.replace("data", "junk");
    QTest::newRow("no data chunk") << noData << false << 0 << none;
    QByteArray cut = wavImage(1, 1, 8000, 16, le16s({1}));
    QTest::newRow("cut inside the format chunk") << cut.left(30) << false << 0 << none;
}

void AudioTest::wavFormats()
{
    QFETCH(QByteArray, image);
    QFETCH(bool, decodes);
    QFETCH(int, channels);
    QFETCH(Samples, samples);
    platform::audio::Pcm pcm;
    std::string why;
    const bool ok = platform::audio::DecodeWav(reinterpret_cast<const std::uint8_t *>(image.constData()),
                                               std::size_t(image.size()), pcm, &why);
    QVERIFY2(ok == decodes, why.c_str());
    if (!ok) {
        QVERIFY(!why.empty());
        return;
    }
    QCOMPARE(pcm.channels, channels);
    QCOMPARE(Samples(pcm.samples.begin(), pcm.samples.end()), samples);
}

void AudioTest::converterRates_data()
{
    QTest::addColumn<int>("rate");
    QTest::addColumn<int>("channels");
    QTest::addColumn<double>("hz");
    QTest::addColumn<double>("hzRight");
    QTest::addColumn<double>("levelRight"); // the right channel's level against the left's input
    QTest::newRow("the device's rate, mono") << 44100 << 1 << 1000.0 << 0.0 << 1.0;
    QTest::newRow("32 kHz mono (the pieces)") << 32000 << 1 << 1000.0 << 0.0 << 1.0;
    QTest::newRow("22.05 kHz mono (the chime)") << 22050 << 1 << 2000.0 << 0.0 << 1.0;
    QTest::newRow("48 kHz stereo, sides apart") << 48000 << 2 << 440.0 << 3000.0 << 1.0;
    QTest::newRow("96 kHz: above the device's range is cut") << 96000 << 2 << 1000.0 << 30000.0 << 0.0;
    QTest::newRow("8 kHz mono") << 8000 << 1 << 300.0 << 0.0 << 1.0;
    // 44100 positions between input frames: too many to tabulate.
    QTest::newRow("44.101 kHz stereo") << 44101 << 2 << 1000.0 << 2000.0 << 1.0;
}

void AudioTest::converterRates()
{
    QFETCH(int, rate);
    QFETCH(int, channels);
    QFETCH(double, hz);
    QFETCH(double, hzRight);
    QFETCH(double, levelRight);
    using namespace platform::audio;
    const Pcm in = tone(rate, channels, hz, 0.5, hzRight);
    const std::vector<std::int16_t> out = ToDevice(in);
    const std::size_t inFrames = in.samples.size() / std::size_t(channels);
    // As long as the input, to the frame.
    QCOMPARE(out.size(), std::size_t((inFrames * DeviceRate + std::size_t(rate) - 1) / std::size_t(rate)) * 2);
    const std::size_t frames = out.size() / 2;
    const double inLevel = 12000 / std::sqrt(2.0);
    // Away from the ends (the filter's run-in), same pitch and level.
    const auto [leftHz, leftLevel] = measure(out, 0, frames / 10, frames * 9 / 10);
    QVERIFY2(std::fabs(leftHz - hz) < hz * 0.02 + 5, qPrintable(QString::number(leftHz)));
    QVERIFY2(std::fabs(leftLevel / inLevel - 1) < 0.02, qPrintable(QString::number(leftLevel / inLevel)));
    const double expectRightHz = channels == 2 ? hzRight : hz;
    const auto [rightHz, rightLevel] = measure(out, 1, frames / 10, frames * 9 / 10);
    if (levelRight > 0) {
        QVERIFY2(std::fabs(rightHz - expectRightHz) < expectRightHz * 0.02 + 5, qPrintable(QString::number(rightHz)));
        QVERIFY2(std::fabs(rightLevel / inLevel - levelRight) < 0.02, qPrintable(QString::number(rightLevel / inLevel)));
    } else {
        QVERIFY2(rightLevel / inLevel < 0.01, qPrintable(QString::number(rightLevel / inLevel)));
    }
    if (rate == DeviceRate) // the samples themselves, doubled to both sides
        for (std::size_t f = 0; f < frames; ++f)
            QCOMPARE_EQ(out[f * 2], in.samples[f]);
    // Fed in uneven pieces, the stream comes out the same, sample for sample.
    Converter pieces(rate, channels);
    std::vector<std::int16_t> streamed;
    std::size_t at = 0;
    for (std::size_t step = 1; at < inFrames; step = step * 3 % 1999 + 1) {
        const std::size_t n = std::min(step, inFrames - at);
        pieces.push(in.samples.data() + at * std::size_t(channels), n, streamed);
        at += n;
    }
    pieces.finish(streamed);
    QVERIFY(streamed == out);
    // The filter's weights worked out frame by frame, not taken from the
    // table of positions: the same stream.
    Converter direct(rate, channels, false);
    std::vector<std::int16_t> worked;
    direct.push(in.samples.data(), inFrames, worked);
    direct.finish(worked);
    QVERIFY(worked == out);
}

void AudioTest::mixerAddsClipsAndEnds()
{
    using namespace platform::audio;
    Mixer mixer;
    auto music = std::make_shared<LevelMusic>(std::int16_t(20000), BlockFrames + 100);
    mixer.setMusic(music);
    auto hit = std::make_shared<const std::vector<std::int16_t>>(std::vector<std::int16_t>(200, -5000));
    mixer.playHit(hit);
    std::vector<std::int16_t> block(BlockFrames * 2);
    mixer.render(block.data(), BlockFrames);
    QCOMPARE(block[0], std::int16_t(15000));   // added
    QCOMPARE(block[199], std::int16_t(15000));
    QCOMPARE(block[200], std::int16_t(20000)); // the hit is over
    QVERIFY(!mixer.playingHit());
    QVERIFY(mixer.playingMusic(music.get()));
    auto loud = std::make_shared<const std::vector<std::int16_t>>(std::vector<std::int16_t>(4, 30000));
    mixer.playHit(loud);
    mixer.render(block.data(), BlockFrames);
    QCOMPARE(block[0], std::int16_t(32767)); // clipped, not wrapped
    QCOMPARE(block[4], std::int16_t(20000));
    QCOMPARE(block[199], std::int16_t(20000));
    QCOMPARE(block[200], std::int16_t(0)); // the piece ended after 100 frames: silence after it
    QVERIFY(!mixer.playingMusic(music.get()));
    // A new hit cuts the last one off and starts from its beginning.
    auto ramp = std::make_shared<const std::vector<std::int16_t>>(std::vector<std::int16_t>{1, 2, 3, 4, 5, 6});
    mixer.playHit(ramp);
    mixer.render(block.data(), 2);
    mixer.playHit(ramp);
    mixer.render(block.data(), 2);
    QCOMPARE(block[0], std::int16_t(1));
    QVERIFY(mixer.playingHit());
}

void AudioTest::outputCarriesTheHitUnchanged()
{
    // A hit at the device's format, a ramp that nothing else makes: what the
    // output receives holds it sample for sample, and nothing else is heard.
    QByteArray payload;
    std::vector<std::int16_t> expect;
    for (int i = 0; i < 3000; ++i) {
        const int v = (i * 37) % 20000 - 10000;
        expect.push_back(std::int16_t(v));
        expect.push_back(std::int16_t(-v));
        payload += le16s({v, -v});
    }
    const QString wav = m_dir.filePath(QStringLiteral("ramp.wav"));
    writeFile(wav, wavImage(1, 2, 44100, 16, payload));
    const QString raw = m_dir.filePath(QStringLiteral("out.raw"));
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("TAZURO_AUDIO_DRIVER"), QStringLiteral("disk"));
    env.insert(QStringLiteral("TAZURO_AUDIO_FILE"), raw);
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::ForwardedChannels);
    child.start(QCoreApplication::applicationFilePath(), {QString::fromLatin1(RecordOption), wav});
    QVERIFY(child.waitForFinished(30000));
    QCOMPARE(child.exitStatus(), QProcess::NormalExit);
    QCOMPARE(child.exitCode(), 0);
    QFile file(raw);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray got = file.readAll();
    QVERIFY2(got.size() % 4 == 0 && got.size() >= qsizetype(expect.size() * 2), qPrintable(QString::number(got.size())));
    const auto *samples = reinterpret_cast<const std::int16_t *>(got.constData());
    const std::size_t n = std::size_t(got.size()) / 2;
    std::size_t start = 0;
    while (start < n && samples[start] == 0)
        ++start;
    QVERIFY2(start % 2 == 0 && start + expect.size() <= n, qPrintable(QString::number(start)));
    QVERIFY(std::equal(expect.begin(), expect.end(), samples + start));
    QVERIFY(std::all_of(samples + start + expect.size(), samples + n, [](std::int16_t v) { return v == 0; }));
}
#endif

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    if (args.size() == 5 && args[1] == QLatin1String(ProbeOption))
        return probeLibraries(args[2], args[3], args[4]);
#if defined(TAZURO_OWN_AUDIO)
    if ((args.size() == 3 || args.size() == 4) && args[1] == QLatin1String(RecordOption))
        return recordHit(args[2], args.size() == 4 ? args[3].toInt() : 100);
#endif
    AudioTest test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}
#include "test_audio.moc"
