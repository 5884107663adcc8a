// Background music and the hit sound.
#include "app/TForm1.h"

void TForm1::PlayMusic(const QString &name)
{
    m_openingMusicDue = false;
    if (MediaPlayer1->Mode() == platform::ModePlaying)
        MediaPlayer1->Stop();
    MediaPlayer1->FileName = m_services.folder + name;
    try {
        MediaPlayer1->Open();
    } catch (const platform::Error &e) {
        // Reported once; the caller completes without this music, and the
        // repeat tick stays idle while no piece is open.
        m_services.boxes->errorReport(e.text());
        return;
    }
    MediaPlayer1->Play();
}

void TForm1::startOpeningMusic()
{
    // Not after the window was closed, nor when a drill's music came first.
    if (!m_openingMusicDue || m_closed)
        return;
    Guard([this] { PlayMusic(QStringLiteral("Test1.mp3")); });
}

void TForm1::PlayHitSound()
{
    m_services.wave->playAsync(m_services.folder + QStringLiteral("abc.wav"));
}

void TForm1::Timer2Timer()
{
    // A piece that has played to its end starts again.
    if (MediaPlayer1->Mode() == platform::ModeStopped)
        MediaPlayer1->Play();
}
