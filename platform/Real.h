// The real implementations of the platform services.
#pragma once

#include "platform/Platform.h"

#include <QHash>

#include <functional>
#include <memory>

struct _Mix_Music;
struct Mix_Chunk;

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

// Opens the audio device once for the whole process, on first use: loads SDL
// and SDL_mixer (the program does not link them), then opens the device.
// Falls back to SDL's silent dummy driver when no sound device can be opened,
// so the program runs without sound rather than failing; when the libraries
// cannot be loaded, the program runs without sound too.
class AudioDevice {
public:
    static bool ensureOpen();
    static bool usingDummyDriver();
    // The SDL and SDL_mixer libraries to load, as file names or paths (empty:
    // the usual name on this system). Only before the first sound.
    static void setLibraries(const QString &sdlFile, const QString &mixerFile);
};

// Music through SDL_mixer.
class SdlMediaDevice : public MediaDevice {
public:
    ~SdlMediaDevice() override;
    int mode() override;
    void stop() override;
    void close() override;
    void open(const QString &fileName) override;
    void play() override;

private:
    _Mix_Music *m_music = nullptr;
};

// The hit sound through SDL_mixer: each file is decoded once and reused while
// it is unchanged on disk.
class SdlWaveSound : public WaveSound {
public:
    SdlWaveSound();
    ~SdlWaveSound() override;
    void playAsync(const QString &fileName) override;
    // Whether a sound is playing now.
    bool playing() const;
    // How many times a file was decoded (a changed file is decoded again).
    int decodeCount() const { return m_decodes; }

private:
    int m_decodes = 0;
    struct Cached {
        Mix_Chunk *chunk = nullptr;
        qint64 size = -1;
        qint64 modified = 0;
    };
    Mix_Chunk *chunkFor(const QString &fileName);
    Mix_Chunk *defaultBeep();
    QHash<QString, Cached> m_cache;
    Mix_Chunk *m_beep = nullptr;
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
