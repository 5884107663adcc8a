// Music and the hit sound on SDL_mixer.
#include "platform/Real.h"

#include <QFile>
#include <QFileInfo>

#include <SDL.h>
#include <SDL_mixer.h>

#include <cmath>
#include <cstring>
#include <vector>

namespace platform {

namespace {
bool g_open = false;
bool g_dummy = false;
bool g_tried = false;

bool openMixer()
{
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0)
        return false;
    if (Mix_OpenAudio(44100, AUDIO_S16SYS, 2, 1024) != 0) {
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return false;
    }
    return true;
}
} // namespace

bool AudioDevice::ensureOpen()
{
    if (g_tried)
        return g_open;
    g_tried = true;
    Mix_Init(MIX_INIT_MP3);
    g_open = openMixer();
    if (!g_open) {
        // No usable sound device: carry on silently on the dummy driver.
        SDL_setenv("SDL_AUDIODRIVER", "dummy", 1);
        g_open = openMixer();
        g_dummy = g_open;
    }
    return g_open;
}

bool AudioDevice::usingDummyDriver()
{
    return g_dummy;
}

SdlMediaDevice::~SdlMediaDevice()
{
    close();
}

int SdlMediaDevice::mode()
{
    if (!m_music)
        return ModeNotReady;
    if (Mix_PlayingMusic())
        return Mix_PausedMusic() ? ModePaused : ModePlaying;
    return ModeStopped;
}

void SdlMediaDevice::stop()
{
    if (m_music)
        Mix_HaltMusic();
}

void SdlMediaDevice::close()
{
    if (!m_music)
        return;
    Mix_HaltMusic();
    Mix_FreeMusic(m_music);
    m_music = nullptr;
}

void SdlMediaDevice::open(const QString &fileName)
{
    close();
    if (!AudioDevice::ensureOpen())
        throw Error(QStringLiteral("无法打开声音设备：%1").arg(QString::fromUtf8(SDL_GetError())));
    m_music = Mix_LoadMUS(QFile::encodeName(fileName).constData());
    if (!m_music)
        throw Error(QString::fromUtf8(Mix_GetError()));
}

void SdlMediaDevice::play()
{
    if (!m_music || Mix_PlayingMusic())
        return;
    // A piece that has ended (or was halted) starts again from its beginning.
    Mix_PlayMusic(m_music, 1);
}

SdlWaveSound::SdlWaveSound() = default;

SdlWaveSound::~SdlWaveSound()
{
    if (g_open)
        Mix_HaltChannel(-1);
    for (auto &c : m_cache)
        if (c.chunk)
            Mix_FreeChunk(c.chunk);
    if (m_beep)
        Mix_FreeChunk(m_beep);
}

Mix_Chunk *SdlWaveSound::defaultBeep()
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
    m_beep = Mix_LoadWAV_RW(SDL_RWFromConstMem(wav.data(), int(wav.size())), 1);
    return m_beep;
}

Mix_Chunk *SdlWaveSound::chunkFor(const QString &fileName)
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
        Mix_HaltChannel(0);
        Mix_FreeChunk(entry.chunk);
        entry.chunk = nullptr;
    }
    entry.size = size;
    entry.modified = modified;
    entry.chunk = Mix_LoadWAV(QFile::encodeName(fileName).constData());
    ++m_decodes;
    return entry.chunk;
}

void SdlWaveSound::playAsync(const QString &fileName)
{
    if (!AudioDevice::ensureOpen())
        return;
    Mix_Chunk *chunk = chunkFor(fileName);
    if (!chunk)
        chunk = defaultBeep();
    if (chunk)
        Mix_PlayChannel(0, chunk, 0); // channel 0: a new hit cuts the last one off
}

} // namespace platform
