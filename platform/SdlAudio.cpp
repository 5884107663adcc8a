// Music and the hit sound on SDL_mixer.
//
// SDL and SDL_mixer are not linked into the program: Debian's builds of them
// pull in some forty further libraries (PulseAudio, ALSA, JACK, Wayland,
// fluidsynth, libsndfile and the codecs), which the dynamic loader would map
// and relocate before the window could appear. They are loaded on the first
// sound instead, after the window is on screen, and every function the program
// calls is looked up once into the table below. When either library or one of
// its functions is missing, the program goes on without sound, as it does when
// no sound device opens: music reports the reason, hit sounds stay silent.
#include "platform/Libraries.h"
#include "platform/Real.h"

#include <QFile>
#include <QFileInfo>
#include <QLibrary>

// For the types, constants and function signatures only.
#include <SDL.h>
#include <SDL_mixer.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

namespace platform {

namespace {

// The libraries as the system's loader finds them.
#if defined(Q_OS_WIN)
const char *const SdlFileName = "SDL2.dll";
const char *const MixerFileName = "SDL2_mixer.dll";
#elif defined(Q_OS_MACOS)
const char *const SdlFileName = "libSDL2-2.0.0.dylib";
const char *const MixerFileName = "libSDL2_mixer-2.0.0.dylib";
#else
const char *const SdlFileName = "libSDL2-2.0.so.0";
const char *const MixerFileName = "libSDL2_mixer-2.0.so.0";
#endif

// Every SDL and SDL_mixer function the program calls (Mix_LoadWAV and
// Mix_PlayChannel are functions since SDL_mixer 2.6).
#define TAZURO_SDL_FUNCTIONS(X) \
    X(SDL_InitSubSystem) X(SDL_QuitSubSystem) X(SDL_GetError) X(SDL_setenv) X(SDL_RWFromConstMem) \
    X(SDL_SetHint)
#define TAZURO_MIXER_FUNCTIONS(X) \
    X(Mix_Init) X(Mix_OpenAudio) X(Mix_LoadMUS) X(Mix_FreeMusic) X(Mix_PlayMusic) X(Mix_PlayingMusic) \
    X(Mix_PausedMusic) X(Mix_HaltMusic) X(Mix_LoadWAV) X(Mix_LoadWAV_RW) X(Mix_FreeChunk) \
    X(Mix_PlayChannel) X(Mix_HaltChannel) X(Mix_Playing)

struct SoundFunctions {
#define TAZURO_POINTER(name) decltype(&::name) name = nullptr;
    TAZURO_SDL_FUNCTIONS(TAZURO_POINTER)
    TAZURO_MIXER_FUNCTIONS(TAZURO_POINTER)
#undef TAZURO_POINTER
};

// Filled by loadLibraries(); valid while g_loaded.
SoundFunctions sdl;
QString g_sdlFile = QString::fromLatin1(SdlFileName);
QString g_mixerFile = QString::fromLatin1(MixerFileName);
bool g_loaded = false;
QString g_loadError; // why the libraries could not be used

bool g_open = false;
bool g_dummy = false;
bool g_tried = false;

bool loadLibraries()
{
    QLibrary sdlLibrary, mixerLibrary;
    if (!OpenLibrary(sdlLibrary, g_sdlFile, true, g_loadError))
        return false;
#define TAZURO_RESOLVE(name) \
    if (!ResolveFunction(sdlLibrary, g_sdlFile, #name, sdl.name, g_loadError)) \
        return false;
    TAZURO_SDL_FUNCTIONS(TAZURO_RESOLVE)
#undef TAZURO_RESOLVE
    if (!OpenLibrary(mixerLibrary, g_mixerFile, true, g_loadError))
        return false;
#define TAZURO_RESOLVE(name) \
    if (!ResolveFunction(mixerLibrary, g_mixerFile, #name, sdl.name, g_loadError)) \
        return false;
    TAZURO_MIXER_FUNCTIONS(TAZURO_RESOLVE)
#undef TAZURO_RESOLVE
    return true;
}

// ALSA's own error printer: while SDL looks for a sound device, a machine
// without a sound card would get a dozen lines of ALSA's reasons on stderr.
// They are held back during the search (the program says in one line what it
// comes to) and printed again afterwards. Where there is no ALSA, nothing to do.
class QuietAlsa {
public:
    QuietAlsa()
    {
#if defined(Q_OS_LINUX)
        QLibrary alsa(QStringLiteral("libasound.so.2"));
        alsa.setLoadHints(QLibrary::PreventUnloadHint);
        if (alsa.load())
            m_setHandler = reinterpret_cast<SetHandler>(alsa.resolve("snd_lib_error_set_handler"));
        if (m_setHandler)
            m_setHandler(&quiet);
#endif
    }
    ~QuietAlsa()
    {
        if (m_setHandler)
            m_setHandler(nullptr); // ALSA's default printer again
    }
    QuietAlsa(const QuietAlsa &) = delete;
    QuietAlsa &operator=(const QuietAlsa &) = delete;

private:
    // snd_lib_error_handler_t and snd_lib_error_set_handler of <alsa/error.h>.
    using Handler = void (*)(const char *, int, const char *, int, const char *, ...);
    using SetHandler = int (*)(Handler);
    static void quiet(const char *, int, const char *, int, const char *, ...) {}
    SetHandler m_setHandler = nullptr;
};

// The one line on stderr when the program goes on without sound.
void sayNoSound(const QString &reason)
{
    const QByteArray line = QStringLiteral("Tazuro 在无声状态下运行：%1").arg(reason).toUtf8();
    std::fprintf(stderr, "%s\n", line.constData());
}

bool openMixer()
{
    // The program's own handlers of SIGTERM, SIGINT and SIGHUP stay in place:
    // SDL would turn them into events that nobody reads.
    sdl.SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    if (sdl.SDL_InitSubSystem(SDL_INIT_AUDIO) != 0)
        return false;
    if (sdl.Mix_OpenAudio(44100, AUDIO_S16SYS, 2, 1024) != 0) {
        sdl.SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return false;
    }
    return true;
}

// The reason for the last failure: a library that could not be used, or SDL's
// own error text.
QString lastError()
{
    if (!g_loaded)
        return g_loadError;
    return QString::fromUtf8(sdl.SDL_GetError());
}
} // namespace

void AudioDevice::setLibraries(const QString &sdlFile, const QString &mixerFile)
{
    if (g_tried)
        return;
    g_sdlFile = sdlFile.isEmpty() ? QString::fromLatin1(SdlFileName) : sdlFile;
    g_mixerFile = mixerFile.isEmpty() ? QString::fromLatin1(MixerFileName) : mixerFile;
}

bool AudioDevice::ensureOpen()
{
    if (g_tried)
        return g_open;
    g_tried = true;
    g_loaded = loadLibraries();
    if (!g_loaded) {
        sdl = SoundFunctions(); // no half-filled table
        sayNoSound(g_loadError);
        return false;
    }
    sdl.Mix_Init(MIX_INIT_MP3);
    // The program's own name for the output ("dummy", "disk", ...) is SDL's.
    const QByteArray driver = qgetenv("TAZURO_AUDIO_DRIVER");
    if (!driver.isEmpty())
        sdl.SDL_setenv("SDL_AUDIODRIVER", driver.constData(), 1);
    {
        QuietAlsa quiet;
        g_open = openMixer();
    }
    if (!g_open) {
        // No usable sound device: carry on silently on the dummy driver.
        const QString reason = QStringLiteral("没有可用的声音设备（%1）").arg(lastError());
        sdl.SDL_setenv("SDL_AUDIODRIVER", "dummy", 1);
        g_open = openMixer();
        g_dummy = g_open;
        sayNoSound(g_open ? reason : QStringLiteral("%1；%2").arg(reason, lastError()));
    }
    return g_open;
}

bool AudioDevice::usingDummyDriver()
{
    return g_dummy;
}

RealMediaDevice::~RealMediaDevice()
{
    close();
}

int RealMediaDevice::mode()
{
    if (!m_music)
        return ModeNotReady;
    if (sdl.Mix_PlayingMusic())
        return sdl.Mix_PausedMusic() ? ModePaused : ModePlaying;
    return ModeStopped;
}

void RealMediaDevice::stop()
{
    if (m_music)
        sdl.Mix_HaltMusic();
}

void RealMediaDevice::close()
{
    if (!m_music)
        return;
    sdl.Mix_HaltMusic();
    sdl.Mix_FreeMusic(m_music);
    m_music = nullptr;
}

void RealMediaDevice::open(const QString &fileName)
{
    close();
    if (!AudioDevice::ensureOpen())
        throw Error(QStringLiteral("无法打开声音设备：%1").arg(lastError()));
    m_music = sdl.Mix_LoadMUS(QFile::encodeName(fileName).constData());
    if (!m_music)
        throw Error(QString::fromUtf8(sdl.SDL_GetError()));
}

void RealMediaDevice::play()
{
    if (!m_music || sdl.Mix_PlayingMusic())
        return;
    // A piece that has ended (or was halted) starts again from its beginning.
    sdl.Mix_PlayMusic(m_music, 1);
}

RealWaveSound::RealWaveSound() = default;

RealWaveSound::~RealWaveSound()
{
    if (g_open)
        sdl.Mix_HaltChannel(-1);
    for (auto &c : m_cache)
        if (c.chunk)
            sdl.Mix_FreeChunk(c.chunk);
    if (m_beep)
        sdl.Mix_FreeChunk(m_beep);
}

Mix_Chunk *RealWaveSound::defaultBeep()
{
    if (m_beep)
        return m_beep;
    // A short, soft two-tone chime, built once as a WAV image in memory.
    const int rate = 22050;
    const int samples = rate * 12 / 100;
    std::vector<std::int16_t> pcm(samples);
    for (int i = 0; i < samples; ++i) {
        const double t = double(i) / rate;
        const double env = std::min(1.0, i / 60.0) * std::exp(-t * 28.0);
        const double v = 0.6 * std::sin(2 * M_PI * 880 * t) + 0.3 * std::sin(2 * M_PI * 1320 * t);
        pcm[i] = std::int16_t(std::lround(v * env * 9000.0));
    }
    const std::uint32_t dataBytes = std::uint32_t(samples * 2);
    std::vector<std::uint8_t> wav(44 + dataBytes);
    auto put32 = [&](std::size_t at, std::uint32_t v) { for (int k = 0; k < 4; ++k) wav[at + k] = std::uint8_t(v >> (8 * k)); };
    auto put16 = [&](std::size_t at, std::uint16_t v) { wav[at] = std::uint8_t(v); wav[at + 1] = std::uint8_t(v >> 8); };
    std::memcpy(&wav[0], "RIFF", 4);
    put32(4, 36 + dataBytes);
    std::memcpy(&wav[8], "WAVEfmt ", 8);
    put32(16, 16);
    put16(20, 1);
    put16(22, 1);
    put32(24, rate);
    put32(28, rate * 2);
    put16(32, 2);
    put16(34, 16);
    std::memcpy(&wav[36], "data", 4);
    put32(40, dataBytes);
    for (int i = 0; i < samples; ++i)
        put16(44 + 2 * std::size_t(i), std::uint16_t(pcm[i]));
    m_beep = sdl.Mix_LoadWAV_RW(sdl.SDL_RWFromConstMem(wav.data(), int(wav.size())), 1);
    return m_beep;
}

Mix_Chunk *RealWaveSound::chunkFor(const QString &fileName)
{
    const QFileInfo info(fileName);
    if (!info.isFile()) {
        return nullptr;
    }
    const qint64 size = info.size();
    const qint64 modified = info.lastModified().toMSecsSinceEpoch();
    Cached &entry = m_cache[fileName];
    if (entry.size == size && entry.modified == modified)
        return entry.chunk; // decoded before (or found undecodable) and unchanged since
    if (entry.chunk) {
        sdl.Mix_HaltChannel(0);
        sdl.Mix_FreeChunk(entry.chunk);
        entry.chunk = nullptr;
    }
    entry.size = size;
    entry.modified = modified;
    entry.chunk = sdl.Mix_LoadWAV(QFile::encodeName(fileName).constData());
    ++m_decodes;
    return entry.chunk;
}

bool RealWaveSound::playing() const
{
    return g_open && sdl.Mix_Playing(0) != 0;
}

void RealWaveSound::playAsync(const QString &fileName)
{
    if (!AudioDevice::ensureOpen())
        return;
    Mix_Chunk *chunk = chunkFor(fileName);
    if (!chunk)
        chunk = defaultBeep();
    if (chunk)
        sdl.Mix_PlayChannel(0, chunk, 0); // channel 0: a new hit cuts the last one off
}

} // namespace platform
