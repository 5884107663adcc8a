// The practice cycle: Start, Pause, Continue, End, the clock and the result line.
#include "app/TForm1.h"

#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

#include <cfenv>
#include <cmath>
#include <utility>

std::int32_t TimeLimitFor(int durationIndex)
{
    static const std::int32_t limits[] = {60, 300, 600, 1800, 3600, 7200, 10800, 18000};
    // An index outside the table, such as the -1 of a group with nothing selected, gives 0.
    if (durationIndex < 0 || durationIndex >= 8)
        return 0;
    return limits[durationIndex];
}

QString ClockText(std::int32_t seconds)
{
    // The parts are not padded with zeros: 3725 seconds reads 1:2:5.
    return QStringLiteral("%1:%2:%3").arg(seconds / 3600).arg(seconds % 3600 / 60).arg(seconds % 60);
}

std::int32_t Speed(std::int32_t hits, std::int32_t seconds)
{
    if (seconds == 0)
        return 0; // ended before the first tick
    // The division is done in doubles, so no fraction is lost before rounding. Three hits in 8
    // seconds are 22.5 a minute and give 22; one hit in 8 seconds is 7.5 and gives 8.
    const double perMinute = double(hits) / double(seconds) * 60.0;
    // Round to nearest, halves to even.
    return std::int32_t(std::nearbyint(perMinute));
}

QString ResultPrefix(int mode)
{
    switch (mode) {
    case dmUpper: return QStringLiteral("大写字母练习：速度：");
    case dmLower: return QStringLiteral("小写字母练习：速度：");
    case dmDigits: return QStringLiteral("数字练习：速度：");
    case dmPinyin: return QStringLiteral("拼音练习：速度：");
    case dmRadicals: return QStringLiteral("字根练习：速度：");
    case dmShortCode1: return QStringLiteral("一级简码练习：速度：");
    case dmShortCode2: return QStringLiteral("二级简码练习：速度：");
    case dmCommon: return QStringLiteral("五笔汉字练习：速度：");
    default: return QString();
    }
}

namespace {
// Passes each message on to the boxes it wraps, calling hold before and release after. It keeps
// only a reference to those boxes, so they must outlive it.
class TClockHoldingBoxes : public platform::MessageBoxes {
public:
    TClockHoldingBoxes(platform::MessageBoxes &boxes, std::function<void()> hold, std::function<void()> release)
        : m_boxes(boxes), m_hold(std::move(hold)), m_release(std::move(release)) {}
    void information(const QString &text, const QString &caption) override
    {
        held([&] { m_boxes.information(text, caption); });
    }
    void plain(const QString &text, const QString &caption) override
    {
        held([&] { m_boxes.plain(text, caption); });
    }
    void errorReport(const QString &text) override
    {
        held([&] { m_boxes.errorReport(text); });
    }

private:
    template <typename Show>
    void held(Show show)
    {
        // Hold and release must stay paired, or the form's count of holds never returns to zero
        // and the clock stays stopped. That is why an exception from the box also releases before
        // it travels on.
        m_hold();
        try {
            show();
        } catch (...) {
            m_release();
            throw;
        }
        m_release();
    }
    platform::MessageBoxes &m_boxes;
    std::function<void()> m_hold, m_release;
};
} // namespace

std::unique_ptr<platform::MessageBoxes> TForm1::clockHoldingBoxes(platform::MessageBoxes &boxes)
{
    // Both lambdas capture the form, so the returned object must not be used after the form is
    // gone.
    return std::make_unique<TClockHoldingBoxes>(boxes, [this] { holdClock(); }, [this] { releaseClock(); });
}

void TForm1::holdClock()
{
    // Holds nest: only the outermost one notes whether the clock was running. An inner one would
    // find the timer already stopped and overwrite that note with false.
    if (m_clockHolds++ > 0)
        return;
    m_clockHeld = Timer1->isActive();
    Timer1->stop();
}

void TForm1::releaseClock()
{
    if (--m_clockHolds > 0 || !std::exchange(m_clockHeld, false))
        return;
    // Only a drill that still runs gets its clock back: one ended or paused
    // while the box was open keeps it stopped.
    if (!m_closed && m_drillClockRuns)
        Timer1->start(); // a fresh second: the part second before the box is not counted
}

void TForm1::Button1Click()
{
    // The button's text is the state of the drill: it tells running from paused, and any other
    // text means idle. The texts set in start, pause, resume and FinishDrill must therefore match
    // the ones compared here.
    const QString caption = Button1->text();
    if (caption == QStringLiteral("暂停"))
        pause();
    else if (caption == QStringLiteral("继续"))
        resume();
    else
        start();
}

void TForm1::start()
{
    bringToFront();
    if (RadioGroup1->ItemIndex() < 0) {
        m_services.boxes->information(QStringLiteral("请选择打字类型"), QStringLiteral("提示"));
        return;
    }
    if (RadioGroup2->ItemIndex() < 0) {
        m_services.boxes->information(QStringLiteral("请选择测试时间"), QStringLiteral("提示"));
        return;
    }
    // The four items of a code drill are drawn first: a record that cannot
    // be read is reported and leaves the window idle, as it was.
    const int mode = RadioGroup1->ItemIndex();
    TSlotArrays drawn;
    if (IsCodeDrill(mode))
        drawn = DrawSlots(mode);
    Label5->setCaption(QString());
    Label6->setCaption(QString());
    Image1->clearPicture();
    TimeLimit = TimeLimitFor(RadioGroup2->ItemIndex());
    RadioGroup1->hide();
    RadioGroup2->hide();
    m_drillClockRuns = true;
    Timer1->start();
    ElapsedSeconds = 0;
    LetterHits = 0;

    if (mode <= dmDigits) {
        PlayMusic(QStringLiteral("Test0.mp3"));
        KeyPreview = true;
        static const char *const starts[3][4] = {{"A", "B", "C", "D"}, {"a", "b", "c", "d"}, {"1", "2", "3", "4"}};
        for (int i = 1; i <= 4; ++i)
            itemLabel(i)->setCaption(QString::fromLatin1(starts[mode][i - 1]));
    } else {
        PlayMusic(QStringLiteral("Test0.mp3"));
        CodeHits = 0;
        Edit1->setFocus();
        ShowSlots(mode, drawn);
    }
    Button1->setText(QStringLiteral("暂停"));
    PausedMode = RadioGroup1->ItemIndex();
    Button2->setEnabled(true);
}

void TForm1::pause()
{
    PausedMode = RadioGroup1->ItemIndex();
    m_drillClockRuns = false;
    Timer1->stop();
    KeyPreview = false;
    Edit1->setEnabled(false);
    Button1->setText(QStringLiteral("继续"));
}

void TForm1::resume()
{
    bringToFront();
    Edit1->setEnabled(true);
    if (PausedMode >= dmUpper && PausedMode <= dmDigits)
        KeyPreview = true;
    else if (IsCodeDrill(PausedMode))
        Edit1->setFocus();
    m_drillClockRuns = true;
    Timer1->start(); // a fresh period: the part second before Pause is not counted
    Button1->setText(QStringLiteral("暂停"));
}

void TForm1::Button2Click()
{
    FinishDrill(true);
}

void TForm1::Timer1Timer()
{
    ++ElapsedSeconds;
    Label7->setCaption(ClockText(ElapsedSeconds));
    // Tested after the count and the label are updated, so a 60-second drill ends on its 60th tick
    // with the clock showing 0:1:0.
    if (ElapsedSeconds >= TimeLimit)
        FinishDrill(false);
}

void TForm1::FinishDrill(bool atEnd)
{
    // The clock stops first: the result is the drill as it stood now, however
    // long the music's error report below stays open.
    m_drillClockRuns = false;
    Timer1->stop();
    PlayMusic(QStringLiteral("Test1.mp3"));
    if (atEnd)
        bringToFront();
    const int mode = RadioGroup1->ItemIndex();
    const std::int32_t hits = IsCodeDrill(mode) ? CodeHits : LetterHits;
    Label6->setCaption(ResultPrefix(mode) + QString::number(Speed(hits, ElapsedSeconds))
                       + QStringLiteral("字/分"));
    KeyPreview = false;
    RadioGroup1->show();
    RadioGroup2->show();
    Button1->setText(QStringLiteral("开始"));
    Button2->setEnabled(false);
    Edit1->setEnabled(true);
    Edit1->clear();
    for (int i = 1; i <= 4; ++i)
        itemLabel(i)->setCaption(QStringLiteral("完"));
    Label5->setCaption(QString());
    Image1->clearPicture();
}
