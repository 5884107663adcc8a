// The real implementations of the platform services.
#pragma once

#include "platform/Platform.h"

#include <QHash>

#include <functional>
#include <memory>
#include <vector>

#if defined(TAZURO_OWN_AUDIO)
namespace platform::audio {
class MusicSource;
}
#else
struct _Mix_Music;
struct Mix_Chunk;
#endif

namespace platform {

// Draws from a generator reseeded from a counter before every draw.
class ReseededRandom : public Random {
public:
    explicit ReseededRandom(std::function<std::uint32_t()> counter = HighResolutionCounter)
        : m_counter(std::move(counter)) {}
    int draw(int n) override;

private:
    std::function<std::uint32_t()> m_counter;
};

// Opens the audio output once for the whole process, on first use, and
// carries on silently when no sound device can be opened (the program runs
// without sound rather than failing; pieces still play in real time).
class AudioDevice {
public:
    static bool ensureOpen();
    static bool usingDummyDriver();
#if defined(TAZURO_OWN_AUDIO)
    // The MP3 decoder library to load (empty: libmpg123's usual name). Only
    // before the first piece is opened.
    static void setDecoderLibrary(const QString &fileName);
#else
    // The SDL and SDL_mixer libraries to load, as file names or paths (empty:
    // the usual name on this system). Only before the first sound.
    static void setLibraries(const QString &sdlFile, const QString &mixerFile);
#endif
};

// The music player.
class RealMediaDevice : public MediaDevice {
public:
    ~RealMediaDevice() override;
    int mode() override;
    void stop() override;
    void close() override;
    void open(const QString &fileName) override;
    void play() override;

private:
#if defined(TAZURO_OWN_AUDIO)
    std::shared_ptr<audio::MusicSource> m_piece;
#else
    _Mix_Music *m_music = nullptr;
#endif
};

// The hit sound: each file is decoded once and reused while it is unchanged
// on disk; a missing or undecodable file plays a built-in chime.
class RealWaveSound : public WaveSound {
public:
    RealWaveSound();
    ~RealWaveSound() override;
    void playAsync(const QString &fileName) override;
    // Whether a sound is playing now.
    bool playing() const;
    // How many times a file was decoded (a changed file is decoded again).
    int decodeCount() const { return m_decodes; }

private:
    int m_decodes = 0;
#if defined(TAZURO_OWN_AUDIO)
    using Sound = std::shared_ptr<const std::vector<std::int16_t>>;
    struct Cached {
        Sound sound;
        qint64 size = -1;
        qint64 modified = 0;
    };
    Sound soundFor(const QString &fileName);
    QHash<QString, Cached> m_cache;
    Sound m_chime;
#else
    struct Cached {
        Mix_Chunk *chunk = nullptr;
        qint64 size = -1;
        qint64 modified = 0;
    };
    Mix_Chunk *chunkFor(const QString &fileName);
    Mix_Chunk *defaultBeep();
    QHash<QString, Cached> m_cache;
    Mix_Chunk *m_beep = nullptr;
#endif
};

class QtMessageBoxes : public MessageBoxes {
public:
    void information(const QString &text, const QString &caption) override;
    void plain(const QString &text, const QString &caption) override;
    void errorReport(const QString &text) override;
};

class DesktopShell : public Shell {
public:
    void openDocument(const QString &path) override;
    void openUrl(const QString &url) override;
};

// The full path of an embedded resource, or Error naming it when it is missing.
QString ResourcePath(const QString &type, const QString &name);

// The caption of the error report.
inline const char *ApplicationTitle = "Tazuro";

} // namespace platform
