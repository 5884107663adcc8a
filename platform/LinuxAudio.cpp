// Music and the hit sound, played by the program itself: MP3 pieces decoded
// with libmpg123, WAV hit sounds with platform/AudioMix.cpp, both mixed into
// one 44.1 kHz stereo stream on a thread of its own and handed to the sound
// system: PulseAudio (also what PipeWire serves on a desktop), else ALSA's
// default device, else nothing: a paced silent output that still plays pieces
// in real time, so the program runs the same without a sound card.
//
// None of the libraries is linked. libmpg123 is loaded when the first piece
// is opened, the sound system's library when the first sound is played, after
// the window is on screen. Neither sound system is tried where nothing could
// answer (libpulse cannot be unloaded once loaded); ALSA, when its device does
// not open, is unloaded again. TAZURO_AUDIO_DRIVER names one output ("pulse",
// "alsa", "dummy", or "disk", which writes the raw stream to the file
// TAZURO_AUDIO_FILE).
#include "platform/AudioMix.h"
#include "platform/Libraries.h"
#include "platform/Real.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLibrary>

// For the types, constants and function signatures only.
#define MPG123_NO_LARGENAME
#include <alsa/asoundlib.h>
#include <mpg123.h>
#include <pulse/error.h>
#include <pulse/simple.h>

#include <pthread.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <optional>
#include <thread>

namespace platform {

namespace {

using namespace audio;

QString g_decoderFile = QStringLiteral("libmpg123.so.0");

#define TAZURO_POINTER(name) decltype(&::name) name = nullptr;
#define TAZURO_RESOLVE(name) && ResolveFunction(library, fileName, #name, f.name, why)

// ---- the MP3 decoder --------------------------------------------------------

#define TAZURO_MPG123_FUNCTIONS(X) \
    X(mpg123_init) X(mpg123_new) X(mpg123_delete) X(mpg123_param) X(mpg123_open) X(mpg123_close) \
    X(mpg123_getformat) X(mpg123_format_none) X(mpg123_format) X(mpg123_rates) X(mpg123_read) \
    X(mpg123_strerror) X(mpg123_plain_strerror)

struct Mpg123 {
    TAZURO_MPG123_FUNCTIONS(TAZURO_POINTER)
};

// The decoder, loaded once for the rest of the process; null with `why` set
// when it cannot be.
const Mpg123 *decoder(QString &why)
{
    static QString failure;
    static const Mpg123 *loaded = [] () -> const Mpg123 * {
        static QLibrary library;
        static Mpg123 f;
        QString why;
        const QString fileName = g_decoderFile;
        if (!OpenLibrary(library, fileName, true, why) || !(true TAZURO_MPG123_FUNCTIONS(TAZURO_RESOLVE))) {
            failure = why;
            return nullptr;
        }
        f.mpg123_init(); // a no-op in newer versions; older ones need it
        return &f;
    }();
    if (!loaded)
        why = failure;
    return loaded;
}

// A piece from an MP3 file, decoded a block at a time as it plays.
class Mp3Source : public MusicSource {
public:
    Mp3Source(const Mpg123 &f, QByteArray path) : m_f(f), m_path(std::move(path)) {}
    ~Mp3Source() override
    {
        if (m_handle) {
            m_f.mpg123_close(m_handle);
            m_f.mpg123_delete(m_handle);
        }
    }
    Mp3Source(const Mp3Source &) = delete;
    Mp3Source &operator=(const Mp3Source &) = delete;

    // Opens the file and reads as far as its format; false with the reason.
    bool open(QString &why)
    {
        int error = MPG123_OK;
        if (!m_handle) {
            m_handle = m_f.mpg123_new(nullptr, &error);
            if (!m_handle) {
                why = QString::fromUtf8(m_f.mpg123_plain_strerror(error));
                return false;
            }
            m_f.mpg123_param(m_handle, MPG123_ADD_FLAGS, MPG123_QUIET, 0);
            // Any rate and channel count, always as 16-bit samples.
            const long *rates = nullptr;
            std::size_t count = 0;
            m_f.mpg123_rates(&rates, &count);
            m_f.mpg123_format_none(m_handle);
            for (std::size_t i = 0; i < count; ++i)
                m_f.mpg123_format(m_handle, rates[i], MPG123_MONO | MPG123_STEREO, MPG123_ENC_SIGNED_16);
        } else {
            m_f.mpg123_close(m_handle);
        }
        m_ended = false;
        m_pending.clear();
        m_used = 0;
        m_converter.reset();
        if (m_f.mpg123_open(m_handle, m_path.constData()) != MPG123_OK || !readFormat()) {
            why = QString::fromUtf8(m_f.mpg123_strerror(m_handle));
            return false;
        }
        return true;
    }

    std::size_t read(std::int16_t *out, std::size_t frames) override
    {
        std::size_t done = 0;
        while (done < frames) {
            if (m_used == m_pending.size()) {
                m_pending.clear();
                m_used = 0;
                if (!decodeMore())
                    break;
                continue;
            }
            const std::size_t n = std::min((frames - done) * DeviceChannels, m_pending.size() - m_used);
            std::copy_n(m_pending.data() + m_used, n, out + done * DeviceChannels);
            m_used += n;
            done += n / DeviceChannels;
        }
        return done;
    }

    bool rewind() override
    {
        QString why;
        return open(why);
    }

private:
    bool readFormat()
    {
        long rate = 0;
        int channels = 0, encoding = 0;
        if (m_f.mpg123_getformat(m_handle, &rate, &channels, &encoding) != MPG123_OK)
            return false;
        m_converter.emplace(int(rate), channels);
        return true;
    }

    // Decodes the next stretch into m_pending; false at the end.
    bool decodeMore()
    {
        if (m_ended)
            return false;
        std::int16_t buffer[4608];
        std::size_t bytes = 0;
        const int result = m_f.mpg123_read(m_handle, buffer, sizeof buffer, &bytes);
        if (bytes > 0)
            m_converter->push(buffer, bytes / sizeof(std::int16_t) / std::size_t(m_converter->channels()),
                              m_pending);
        if (result == MPG123_NEW_FORMAT) {
            // The stream changed its rate or channels: the old ones' tail, then on.
            m_converter->finish(m_pending);
            if (!readFormat())
                m_ended = true;
        } else if (result != MPG123_OK) {
            // MPG123_DONE, or an error that ends the piece where it is.
            m_converter->finish(m_pending);
            m_ended = true;
        }
        return !m_pending.empty() || !m_ended;
    }

    const Mpg123 &m_f;
    QByteArray m_path;
    mpg123_handle *m_handle = nullptr;
    std::optional<Converter> m_converter;
    std::vector<std::int16_t> m_pending;
    std::size_t m_used = 0;
    bool m_ended = false;
};

// ---- the outputs ------------------------------------------------------------

// Where mixed blocks go. write() blocks until the block is taken (the pace of
// the device); false when the output broke.
class Output {
public:
    virtual ~Output() = default;
    virtual bool write(const std::int16_t *block, std::size_t frames) = 0;
};

#define TAZURO_PULSE_FUNCTIONS(X) X(pa_simple_new) X(pa_simple_write) X(pa_simple_free) X(pa_strerror)
struct Pulse {
    TAZURO_PULSE_FUNCTIONS(TAZURO_POINTER)
};

class PulseOutput : public Output {
public:
    // Connects to the sound server; null with the reason when none answers
    // (the library is unloaded again then).
    static std::unique_ptr<Output> open(QString &why)
    {
        auto out = std::make_unique<PulseOutput>();
        QLibrary &library = out->m_library;
        Pulse &f = out->m_f;
        const QString fileName = QStringLiteral("libpulse-simple.so.0");
        if (!OpenLibrary(library, fileName, false, why) || !(true TAZURO_PULSE_FUNCTIONS(TAZURO_RESOLVE)))
            return nullptr;
        const pa_sample_spec format{PA_SAMPLE_S16NE, DeviceRate, DeviceChannels};
        // One block buffered in the server: a hit is heard within ~25 ms.
        pa_buffer_attr attr;
        attr.maxlength = std::uint32_t(-1);
        attr.tlength = BlockFrames * DeviceChannels * 2;
        attr.prebuf = std::uint32_t(-1);
        attr.minreq = std::uint32_t(-1);
        attr.fragsize = std::uint32_t(-1);
        int error = 0;
        out->m_stream = f.pa_simple_new(nullptr, "Tazuro", PA_STREAM_PLAYBACK, nullptr, "Tazuro", &format, nullptr,
                                        &attr, &error);
        if (!out->m_stream) {
            why = QStringLiteral("PulseAudio：%1").arg(QString::fromUtf8(f.pa_strerror(error)));
            return nullptr; // ~PulseOutput unloads the library
        }
        return out;
    }
    ~PulseOutput() override
    {
        if (m_stream)
            m_f.pa_simple_free(m_stream);
        if (m_library.isLoaded())
            m_library.unload();
    }
    bool write(const std::int16_t *block, std::size_t frames) override
    {
        int error = 0;
        return m_f.pa_simple_write(m_stream, block, frames * DeviceChannels * 2, &error) == 0;
    }

private:
    QLibrary m_library;
    Pulse m_f;
    pa_simple *m_stream = nullptr;
};

#define TAZURO_ALSA_FUNCTIONS(X) \
    X(snd_pcm_open) X(snd_pcm_set_params) X(snd_pcm_writei) X(snd_pcm_recover) X(snd_pcm_close) X(snd_strerror) \
    X(snd_lib_error_set_handler) X(snd_config_update_free_global)
struct Alsa {
    TAZURO_ALSA_FUNCTIONS(TAZURO_POINTER)
};

class AlsaOutput : public Output {
public:
    static std::unique_ptr<Output> open(QString &why)
    {
        auto out = std::make_unique<AlsaOutput>();
        QLibrary &library = out->m_library;
        Alsa &f = out->m_f;
        const QString fileName = QStringLiteral("libasound.so.2");
        if (!OpenLibrary(library, fileName, false, why) || !(true TAZURO_ALSA_FUNCTIONS(TAZURO_RESOLVE)))
            return nullptr;
        // ALSA prints its reasons for a missing card on stderr itself, a dozen
        // lines; the program says in one line what it comes to instead.
        f.snd_lib_error_set_handler(&quiet);
        int error = f.snd_pcm_open(&out->m_pcm, "default", SND_PCM_STREAM_PLAYBACK, 0);
        if (error >= 0)
            error = f.snd_pcm_set_params(out->m_pcm, SND_PCM_FORMAT_S16, SND_PCM_ACCESS_RW_INTERLEAVED,
                                         DeviceChannels, DeviceRate, 1, 50000);
        f.snd_lib_error_set_handler(nullptr);
        if (error < 0) {
            why = QStringLiteral("ALSA：%1").arg(QString::fromUtf8(f.snd_strerror(error)));
            return nullptr;
        }
        return out;
    }
    ~AlsaOutput() override
    {
        if (m_pcm)
            m_f.snd_pcm_close(m_pcm);
        if (m_library.isLoaded()) {
            m_f.snd_config_update_free_global(); // the configuration it read, kept otherwise
            m_library.unload();
        }
    }
    bool write(const std::int16_t *block, std::size_t frames) override
    {
        while (frames > 0) {
            snd_pcm_sframes_t n = m_f.snd_pcm_writei(m_pcm, block, frames);
            if (n < 0)
                n = m_f.snd_pcm_recover(m_pcm, int(n), 1); // an underrun: on from here
            if (n < 0)
                return false;
            block += n * DeviceChannels;
            frames -= std::size_t(n);
        }
        return true;
    }

private:
    static void quiet(const char *, int, const char *, int, const char *, ...) {}
    QLibrary m_library;
    Alsa m_f;
    snd_pcm_t *m_pcm = nullptr;
};

// No device: each block takes its real time, and goes to a file if one is named.
class PacedOutput : public Output {
public:
    explicit PacedOutput(std::FILE *file = nullptr) : m_file(file), m_due(std::chrono::steady_clock::now()) {}
    ~PacedOutput() override
    {
        if (m_file)
            std::fclose(m_file);
    }
    PacedOutput(const PacedOutput &) = delete;
    PacedOutput &operator=(const PacedOutput &) = delete;
    bool write(const std::int16_t *block, std::size_t frames) override
    {
        if (m_file) {
            std::fwrite(block, sizeof(std::int16_t), frames * DeviceChannels, m_file);
            std::fflush(m_file);
        }
        m_due += std::chrono::microseconds(std::int64_t(frames) * 1000000 / DeviceRate);
        const auto now = std::chrono::steady_clock::now();
        if (m_due < now - std::chrono::milliseconds(200))
            m_due = now; // fell far behind (a suspended machine): no rush to catch up
        std::this_thread::sleep_until(m_due);
        return true;
    }

private:
    std::FILE *m_file;
    std::chrono::steady_clock::time_point m_due;
};

// ---- the player -------------------------------------------------------------

// The one output of the process and the thread that feeds it.
class Player {
public:
    static Player &instance()
    {
        static Player player;
        return player;
    }
    Player(const Player &) = delete;
    Player &operator=(const Player &) = delete;

    bool ensureOpen()
    {
        if (m_tried)
            return m_running;
        m_tried = true;
        QString reason;
        m_output = openOutput(reason);
        if (!m_output) {
            // No usable sound device: carry on silently.
            m_dummy = true;
            m_output = std::make_unique<PacedOutput>();
            sayNoSound(QStringLiteral("没有可用的声音设备（%1）").arg(reason));
        }
        try {
            m_thread = std::thread([this] { run(); });
            m_running = true;
        } catch (const std::system_error &e) {
            m_output.reset();
            m_error = QString::fromLocal8Bit(e.what());
            sayNoSound(m_error);
        }
        return m_running;
    }
    bool running() const { return m_running; }
    bool dummy() const { return m_dummy; }
    QString error() const { return m_error; }
    std::mutex &lock() { return m_lock; }
    Mixer &mixer() { return m_mixer; }

private:
    Player() = default;
    ~Player()
    {
        if (!m_running)
            return;
        m_stop = true;
        m_thread.join();
    }

    static void sayNoSound(const QString &reason)
    {
        const QByteArray line = QStringLiteral("Tazuro 在无声状态下运行：%1").arg(reason).toUtf8();
        std::fprintf(stderr, "%s\n", line.constData());
    }

    // Whether a PulseAudio server (or PipeWire's) may be listening: one is
    // named, or its socket is where servers put it. libpulse cannot be
    // unloaded once loaded, so it is not loaded in vain; a server found some
    // other way is still reached through ALSA's default device, which goes
    // to the server on desktops that run one.
    static bool pulseServerMayAnswer()
    {
        if (!qEnvironmentVariableIsEmpty("PULSE_SERVER"))
            return true;
        const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
        if (!runtime.isEmpty() && QFileInfo::exists(runtime + QStringLiteral("/pulse/native")))
            return true;
        return QFileInfo::exists(QStringLiteral("/run/pulse/native"))
            || QFileInfo::exists(QStringLiteral("/var/run/pulse/native"));
    }

    // Whether ALSA's default device may lead anywhere: to a sound card, or to
    // a PipeWire server (where pipewire-alsa is installed). With neither there
    // is nothing to open, and reading ALSA's configuration would still load
    // its hooks (PulseAudio's, for one, loads libpulse to ask whether a
    // server runs).
    static bool alsaMayPlay()
    {
        if (!QDir(QStringLiteral("/dev/snd")).entryList({QStringLiteral("pcmC*D*p")}, QDir::System).isEmpty())
            return true;
        const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
        return !runtime.isEmpty() && QFileInfo::exists(runtime + QStringLiteral("/pipewire-0"));
    }

    static std::unique_ptr<Output> openOutput(QString &reason)
    {
        const QByteArray named = qgetenv("TAZURO_AUDIO_DRIVER");
        if (named == "dummy")
            return std::make_unique<PacedOutput>();
        if (named == "disk") {
            const QByteArray path = qgetenv("TAZURO_AUDIO_FILE");
            std::FILE *file = path.isEmpty() ? nullptr : std::fopen(path.constData(), "wb");
            if (file)
                return std::make_unique<PacedOutput>(file);
            reason = QStringLiteral("无法写入 TAZURO_AUDIO_FILE“%1”").arg(QString::fromLocal8Bit(path));
            return nullptr;
        }
        QStringList reasons;
        std::unique_ptr<Output> out;
        if (named == "pulse" || (named.isEmpty() && pulseServerMayAnswer())) {
            QString why;
            out = PulseOutput::open(why);
            if (out)
                return out;
            reasons << why;
        } else if (named.isEmpty()) {
            reasons << QStringLiteral("PulseAudio：没有声音服务器");
        }
        if (named == "alsa" || (named.isEmpty() && alsaMayPlay())) {
            QString why;
            out = AlsaOutput::open(why);
            if (out)
                return out;
            reasons << why;
        }
        if (named.isEmpty() && reasons.size() == 1)
            reasons << QStringLiteral("ALSA：没有声卡");
        if (reasons.isEmpty())
            reasons << QStringLiteral("没有名为“%1”的声音输出").arg(QString::fromLocal8Bit(named));
        reason = reasons.join(QStringLiteral("；"));
        return nullptr;
    }

    void run()
    {
        pthread_setname_np(pthread_self(), "TazuroAudio");
        std::vector<std::int16_t> block(std::size_t(BlockFrames) * DeviceChannels);
        while (!m_stop) {
            {
                std::lock_guard<std::mutex> hold(m_lock);
                m_mixer.render(block.data(), BlockFrames);
            }
            if (!m_output->write(block.data(), BlockFrames)) {
                // The server went away or the device broke: on in silence.
                m_output = std::make_unique<PacedOutput>();
            }
        }
    }

    std::mutex m_lock;
    Mixer m_mixer;
    std::unique_ptr<Output> m_output;
    std::thread m_thread;
    std::atomic<bool> m_stop{false};
    bool m_tried = false;
    bool m_running = false;
    bool m_dummy = false;
    QString m_error;
};

// The built-in hit: a short, soft two-tone chime.
std::vector<std::int16_t> chime()
{
    Pcm pcm;
    pcm.rate = 22050;
    pcm.channels = 1;
    const int samples = pcm.rate * 12 / 100;
    pcm.samples.resize(std::size_t(samples));
    for (int i = 0; i < samples; ++i) {
        const double t = double(i) / pcm.rate;
        const double env = std::min(1.0, i / 60.0) * std::exp(-t * 28.0);
        const double v = 0.6 * std::sin(2 * M_PI * 880 * t) + 0.3 * std::sin(2 * M_PI * 1320 * t);
        pcm.samples[std::size_t(i)] = std::int16_t(std::lround(v * env * 9000.0));
    }
    return ToDevice(pcm);
}

} // namespace

bool AudioDevice::ensureOpen()
{
    return Player::instance().ensureOpen();
}

bool AudioDevice::usingDummyDriver()
{
    return Player::instance().dummy();
}

void AudioDevice::setDecoderLibrary(const QString &fileName)
{
    g_decoderFile = fileName.isEmpty() ? QStringLiteral("libmpg123.so.0") : fileName;
}

RealMediaDevice::~RealMediaDevice()
{
    close();
}

int RealMediaDevice::mode()
{
    if (!m_piece)
        return ModeNotReady;
    Player &player = Player::instance();
    std::lock_guard<std::mutex> hold(player.lock());
    return player.mixer().playingMusic(m_piece.get()) ? ModePlaying : ModeStopped;
}

void RealMediaDevice::stop()
{
    if (!m_piece)
        return;
    Player &player = Player::instance();
    std::lock_guard<std::mutex> hold(player.lock());
    if (player.mixer().playingMusic(m_piece.get()))
        player.mixer().setMusic(nullptr);
}

void RealMediaDevice::close()
{
    stop();
    m_piece.reset();
}

void RealMediaDevice::open(const QString &fileName)
{
    close();
    if (!AudioDevice::ensureOpen())
        throw Error(QStringLiteral("无法打开声音设备：%1").arg(Player::instance().error()));
    QString why;
    const Mpg123 *f = decoder(why);
    if (!f)
        throw Error(QStringLiteral("无法播放音乐：%1").arg(why));
    if (!QFileInfo(fileName).isFile())
        throw Error(QStringLiteral("找不到音乐文件“%1”").arg(fileName));
    auto piece = std::make_shared<Mp3Source>(*f, QFile::encodeName(fileName));
    if (!piece->open(why))
        throw Error(QStringLiteral("无法播放音乐文件“%1”（%2）").arg(fileName, why));
    m_piece = std::move(piece);
}

void RealMediaDevice::play()
{
    if (!m_piece)
        return;
    Player &player = Player::instance();
    std::lock_guard<std::mutex> hold(player.lock());
    if (player.mixer().playingMusic(m_piece.get()))
        return;
    // A piece that has ended (or was stopped) starts again from its beginning.
    if (m_piece->rewind())
        player.mixer().setMusic(m_piece);
}

RealWaveSound::RealWaveSound() = default;

RealWaveSound::~RealWaveSound()
{
    if (!Player::instance().running())
        return;
    Player &player = Player::instance();
    std::lock_guard<std::mutex> hold(player.lock());
    player.mixer().playHit(nullptr);
}

RealWaveSound::Sound RealWaveSound::soundFor(const QString &fileName)
{
    const QFileInfo info(fileName);
    if (!info.isFile())
        return nullptr;
    const qint64 size = info.size();
    const qint64 modified = info.lastModified().toMSecsSinceEpoch();
    Cached &entry = m_cache[fileName];
    if (entry.size == size && entry.modified == modified)
        return entry.sound; // decoded before (or found undecodable) and unchanged since
    entry.size = size;
    entry.modified = modified;
    entry.sound = nullptr;
    ++m_decodes;
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly) || size > 64 * 1024 * 1024) // a hit sound is short
        return nullptr;
    const QByteArray bytes = file.readAll();
    Pcm pcm;
    if (DecodeWav(reinterpret_cast<const std::uint8_t *>(bytes.constData()), std::size_t(bytes.size()), pcm))
        entry.sound = std::make_shared<const std::vector<std::int16_t>>(ToDevice(pcm));
    return entry.sound;
}

bool RealWaveSound::playing() const
{
    if (!Player::instance().running())
        return false;
    Player &player = Player::instance();
    std::lock_guard<std::mutex> hold(player.lock());
    return player.mixer().playingHit();
}

void RealWaveSound::playAsync(const QString &fileName)
{
    if (!AudioDevice::ensureOpen())
        return;
    Sound sound = soundFor(fileName);
    if (!sound || sound->empty()) {
        if (!m_chime)
            m_chime = std::make_shared<const std::vector<std::int16_t>>(chime());
        sound = m_chime;
    }
    Player &player = Player::instance();
    std::lock_guard<std::mutex> hold(player.lock());
    player.mixer().playHit(std::move(sound)); // a new hit cuts the last one off
}

} // namespace platform
