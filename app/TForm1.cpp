// The main window: its controls as they stand at start-up, creation, closing
// and the exit button.
#include "app/TForm1.h"

#include "app/Fonts.h"
#include "platform/Focus.h"
#include "window/Layouts.h"
#include "window/TForm2.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QShowEvent>
#include <QWindow>
#include <QTimer>

#include <utility>

TMediaPlayer::TMediaPlayer(QWidget *parent, platform::MediaDevice &device)
    : QWidget(parent), m_device(device)
{
}

TMediaPlayer::~TMediaPlayer()
{
    // The player closes its piece when it goes, which ends the music.
    m_device.close();
}

namespace {
const QString ItemStart = QStringLiteral("练");

QFont songFont(int pixels, bool bold = false)
{
    QFont f(SongFaceFamily());
    f.setPixelSize(pixels);
    f.setBold(bold);
    return f;
}
} // namespace

TForm1::TForm1(const TServices &services, QWidget *parent)
    : QWidget(parent, Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                          | Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint
                          | Qt::WindowCloseButtonHint),
      m_services(services)
{
    m_boxes = clockHoldingBoxes(*services.boxes);
    m_services.boxes = m_boxes.get();
    InstallFontSubstitutions();
    setObjectName(QStringLiteral("Form1"));
    setWindowTitle(QStringLiteral("Tazuro 2018"));
    setFont(songFont(14));
    // The designed client area. The window keeps it in the window layout (see
    // resizeEvent); it is not made fixed-size, since window managers then
    // refuse to maximize it, and maximizing leads to the full-screen layout.
    setMinimumSize(DesignedClientSize);
    resize(DesignedClientSize);
    createControls();
    qApp->installEventFilter(this);

    Guard([this] { FormCreate(); });
}

TForm1::~TForm1()
{
    qApp->removeEventFilter(this);
    Timer1->stop();
    Timer2->stop();
    for (const auto &box : AboutBoxes)
        delete box.data();
}

TLabel *TForm1::itemLabel(int i) const
{
    switch (i) {
    case 1: return Label1;
    case 2: return Label2;
    case 3: return Label3;
    case 4: return Label4;
    default: return nullptr;
    }
}

void TForm1::createControls()
{
    auto place = [](QWidget *w, const char *name, int left, int top, int width, int height) {
        w->setObjectName(QString::fromLatin1(name));
        w->setGeometry(left, top, width, height);
    };
    auto itemLabel = [&](const char *name, int left, int top) {
        auto *l = new TLabel(this);
        l->setObjectName(QString::fromLatin1(name));
        l->move(left, top);
        l->setFont(songFont(200));
        QPalette pal = l->palette();
        pal.setColor(QPalette::WindowText, Qt::black);
        l->setPalette(pal);
        l->setCaption(ItemStart);
        return l;
    };

    // In the order the window creates them.
    Label1 = itemLabel("Label1", 23, 157);
    Label2 = itemLabel("Label2", 258, 153);
    Label3 = itemLabel("Label3", 503, 153);

    Label5 = new TLabel(this);
    Label5->setObjectName(QStringLiteral("Label5"));
    Label5->move(19, 475);
    Label5->setFont(songFont(19, true));
    Label5->adjustSize();

    Label6 = new TLabel(this);
    Label6->setObjectName(QStringLiteral("Label6"));
    Label6->move(696, 59);
    Label6->setFont(songFont(16));
    Label6->adjustSize();

    Label4 = itemLabel("Label4", 741, 155);

    Image1 = new TImage(this);
    place(Image1, "Image1", 80, 457, 225, 41);

    Label7 = new TLabel(this);
    Label7->setObjectName(QStringLiteral("Label7"));
    Label7->move(792, 29);
    Label7->setFont(songFont(19));
    Label7->adjustSize();

    Button1 = new QPushButton(QStringLiteral("开始"), this);
    place(Button1, "Button1", 324, 468, 69, 29);
    Button1->setFont(songFont(14));

    Button2 = new QPushButton(QStringLiteral("结束"), this);
    place(Button2, "Button2", 551, 468, 69, 29);
    Button2->setFont(songFont(14));
    Button2->setEnabled(false);

    Edit1 = new TEdit(this);
    place(Edit1, "Edit1", 411, 463, 121, 43);
    Edit1->setFont(songFont(35, true));

    RadioGroup1 = new TRadioGroup(this, QStringLiteral("打字类型："),
                                  {QStringLiteral("英文(大)"), QStringLiteral("英文(小)"),
                                   QStringLiteral("数字练习"), QStringLiteral("拼音训练"),
                                   QStringLiteral("字根练习"), QStringLiteral("一级简码"),
                                   QStringLiteral("二级简码"), QStringLiteral("五笔常用")},
                                  2);
    RadioGroup1->setFont(songFont(19));
    place(RadioGroup1, "RadioGroup1", 8, 16, 241, 97);

    RadioGroup2 = new TRadioGroup(this, QStringLiteral("测试时间："),
                                  {QStringLiteral("1分钟"), QStringLiteral("5分钟"),
                                   QStringLiteral("10分钟"), QStringLiteral("30分钟"),
                                   QStringLiteral("1小时"), QStringLiteral("2小时"),
                                   QStringLiteral("3小时"), QStringLiteral("5小时")},
                                  2);
    RadioGroup2->setFont(songFont(19));
    place(RadioGroup2, "RadioGroup2", 262, 16, 204, 97);
    for (TRadioGroup *g : {RadioGroup1, RadioGroup2})
        for (int i = 0; i < g->count(); ++i)
            g->item(i)->setObjectName(QStringLiteral("%1_%2").arg(g->objectName()).arg(i));

    Button4 = new QPushButton(QStringLiteral("退出"), this);
    place(Button4, "Button4", 718, 468, 66, 29);
    Button4->setFont(songFont(14));

    Button5 = new QPushButton(QStringLiteral("帮助"), this);
    place(Button5, "Button5", 800, 468, 66, 29);
    Button5->setFont(songFont(14));

    Button6 = new QPushButton(QStringLiteral("全屏"), this);
    place(Button6, "Button6", 635, 468, 66, 28);

    MediaPlayer1 = new TMediaPlayer(this, *m_services.media);
    place(MediaPlayer1, "MediaPlayer1", 480, 80, 253, 30);
    MediaPlayer1->hide();

    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    Timer1->setInterval(1000);
    // Never early: a second on the clock is a full second.
    Timer1->setTimerType(Qt::PreciseTimer);
    Timer2 = new QTimer(this);
    Timer2->setObjectName(QStringLiteral("Timer2"));
    Timer2->setInterval(1000);

    createPopupMenu();

    // Tab order.
    QWidget *order[] = {Button1, Button2, Edit1, RadioGroup1, RadioGroup2, Button4, Button5, Button6};
    for (size_t i = 0; i + 1 < std::size(order); ++i)
        setTabOrder(order[i], order[i + 1]);
    for (QWidget *w : {static_cast<QWidget *>(Label1), static_cast<QWidget *>(Label2),
                       static_cast<QWidget *>(Label3), static_cast<QWidget *>(Label4),
                       static_cast<QWidget *>(Label5), static_cast<QWidget *>(Label6),
                       static_cast<QWidget *>(Label7), static_cast<QWidget *>(Image1)})
        w->setFocusPolicy(Qt::NoFocus);

    // For screen readers: every control's name is what it shows (a label's
    // text, a button's caption, a group's caption, the character whose split
    // Image1 shows), and a change of it is announced; what the control is
    // for is its description. The input box alone is named, as a field is,
    // by what goes into it; its text is read as its value.
    const std::pair<QWidget *, const char *> purposes[] = {
        {Label1, "第一个练习项"}, {Label2, "第二个练习项"}, {Label3, "第三个练习项"},
        {Label4, "第四个练习项"}, {Label5, "编码提示"}, {Label6, "练习结果"}, {Label7, "练习时间"},
        {Image1, "五笔拆分图"}, {Edit1, "输入练习项的编码"}, {Button1, "开始、暂停或继续练习"},
        {Button2, "结束练习"}, {Button4, "退出程序"}, {Button5, "帮助菜单"}, {Button6, "全屏或窗口显示"},
        {RadioGroup1, "选择打字类型"}, {RadioGroup2, "选择测试时间"}};
    for (const auto &[widget, purpose] : purposes)
        widget->setAccessibleDescription(QString::fromUtf8(purpose));
    Edit1->setAccessibleName(QStringLiteral("编码"));

    connect(Button1, &QPushButton::clicked, this, [this] { Guard([this] { Button1Click(); }); });
    connect(Button2, &QPushButton::clicked, this, [this] { Guard([this] { Button2Click(); }); });
    connect(Button4, &QPushButton::clicked, this, [this] { Guard([this] { Button4Click(); }); });
    connect(Button5, &QPushButton::clicked, this, [this] { Guard([this] { Button5Click(); }); });
    connect(Button6, &QPushButton::clicked, this, [this] { Guard([this] { Button6Click(); }); });
    connect(Timer1, &QTimer::timeout, this, [this] { Guard([this] { Timer1Timer(); }); });
    connect(Timer2, &QTimer::timeout, this, [this] { Guard([this] { Timer2Timer(); }); });
    Edit1->OnKeyDown = [this](int key, Qt::KeyboardModifiers shift) {
        Guard([&] { Edit1KeyDown(key, shift); });
    };
    Edit1->OnKeyPress = [this](char &key) { Guard([&] { Edit1KeyPress(key); }); };

    Timer2->start();
    Button1->setFocus();
}

void TForm1::Guard(const std::function<void()> &handler)
{
    try {
        handler();
    } catch (const platform::Error &e) {
        m_services.boxes->errorReport(e.text());
    } catch (const std::exception &e) {
        m_services.boxes->errorReport(QString::fromLocal8Bit(e.what()));
    }
}

QString GbkDecoderMissingText()
{
    return QStringLiteral("无法显示汉字：这个版本的 Qt 不能解码 GBK（GB18030）文字，"
                          "编码练习的字和编码提示都将是空白。字母和数字练习照常可用。");
}

void TForm1::FormCreate()
{
    if (LoadDrillData(m_services.folder, *m_services.boxes, Data) != TLoadResult::Loaded) {
        // The program ends as soon as control returns to the event loop.
        TerminateRequested = true;
        QMetaObject::invokeMethod(qApp, &QCoreApplication::quit, Qt::QueuedConnection);
        return;
    }
    // Without a GBK decoder every item and hint of the code drills would be
    // blank without a word: say so once, and run on for the letter drills.
    const bool gbk = m_services.gbkDecoderAvailable ? m_services.gbkDecoderAvailable()
                                                    : platform::GbkDecoderAvailable();
    if (!gbk)
        m_services.boxes->errorReport(GbkDecoderMissingText());
    // The opening music (Test1.mp3) starts once the window has been drawn
    // (paintEvent), so that loading the sound libraries and the piece does not
    // hold up the window's first appearance.
    m_openingMusicDue = true;
}

void TForm1::paintEvent(QPaintEvent *event)
{
    QWidget::paintEvent(event);
    // The keyboard focus comes with the window's first frame, also on a
    // display where no window manager hands it out: the learner can start a
    // drill with the keys before ever clicking.
    if (!std::exchange(m_focusTaken, true))
        platform::TakeKeyboardFocus(windowHandle());
    if (m_openingMusicDue && !m_openingMusicPosted) {
        // Posted, so it runs after this frame has gone to the screen.
        m_openingMusicPosted = true;
        QTimer::singleShot(0, this, [this] { startOpeningMusic(); });
    }
}

void TForm1::FormClose()
{
    ReleaseDrillData(Data);
}

void TForm1::closeEvent(QCloseEvent *event)
{
    if (!m_closed) {
        m_closed = true;
        Guard([this] { FormClose(); });
        Timer1->stop();
    }
    event->accept();
    // Closing the main window ends the program, About boxes included.
    for (const auto &box : AboutBoxes)
        if (box)
            box->hide();
}

void TForm1::Button4Click()
{
    close();
}

void TForm1::bringToFront()
{
    raise();
    activateWindow();
}

void TForm1::showEvent(QShowEvent *event)
{
    // Centred on the desktop when first shown: the frame the window manager
    // puts around the window, not only the client area.
    if (!m_centred && !event->spontaneous()) {
        m_centred = true;
        centreOnDesktop();
    }
    QWidget::showEvent(event);
}

void TForm1::centreOnDesktop()
{
    // On Wayland the compositor places windows.
    QScreen *screen = QGuiApplication::primaryScreen();
    if (!screen || !platform::CanPlaceWindows())
        return;
    const QMargins frame = platform::ExpectedFrameMargins(windowHandle());
    const QPoint place = CentredFramePlace(screen->availableGeometry(), size(), frame);
    setGeometry(QRect(place + QPoint(frame.left(), frame.top()), size()));
    // A busy manager may not say in time how big its frame will be: the
    // window then went up centred without it. It is centred again once the
    // frame is there (for two seconds at most).
    if (frame.isNull() && windowManagerRunning())
        recentreOnceFramed(40);
}

void TForm1::recentreOnceFramed(int tries)
{
    QTimer::singleShot(50, this, [this, tries] {
        // Full screen by now, or held by the learner's pointer: the
        // window's place is no longer the start's.
        if (!m_keeper.windowAtRest() || !windowHandle() || platform::PointerButtonHeld(windowHandle()))
            return;
        const QMargins frame = windowHandle()->frameMargins();
        if (frame.isNull()) {
            if (tries > 1)
                recentreOnceFramed(tries - 1);
            return;
        }
        QScreen *screen = this->screen();
        if (!screen)
            return;
        const QPoint place = CentredFramePlace(screen->availableGeometry(), size(), frame);
        move(place);
    });
}

bool TForm1::eventFilter(QObject *watched, QEvent *event)
{
    // The window's state as the platform (the window manager) reports it.
    if (event->type() == QEvent::WindowStateChange && watched == windowHandle() && windowHandle()) {
        Guard([this] { windowStateReported(windowHandle()->windowStates()); });
        return false;
    }
    // The window's key preview: characters typed anywhere in this window go
    // to FormKeyPress first, then, as it left them, to the focused control.
    const auto type = event->type();
    if ((type != QEvent::KeyPress && type != QEvent::InputMethod) || !KeyPreview || m_previewBusy)
        return false;
    auto *widget = qobject_cast<QWidget *>(watched);
    if (!widget || widget->window() != this || !widget->isEnabled())
        return false;
    // A key the focused control ignores travels on to its parents; preview it
    // only once, on its first delivery.
    QWidget *first = QApplication::focusWidget() ? QApplication::focusWidget() : this;
    if (widget != first)
        return false;

    if (type == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(event);
        const QString text = key->text();
        if (text.size() != 1 || IsSystemKey(key))
            return false;
        QChar ch = text[0];
        Guard([&] { FormKeyPress(ch); });
        if (ch == text[0])
            return false;
        QKeyEvent replaced(QEvent::KeyPress, key->key(), key->modifiers(), QString(ch),
                           key->isAutoRepeat(), ushort(key->count()));
        m_previewBusy = true;
        QCoreApplication::sendEvent(watched, &replaced);
        m_previewBusy = false;
        return true;
    }

    // Text committed by an input method: each character is previewed too.
    auto *im = static_cast<QInputMethodEvent *>(event);
    const QString commit = im->commitString();
    if (commit.isEmpty())
        return false;
    QString changed;
    for (QChar ch : commit) {
        Guard([&] { FormKeyPress(ch); });
        changed.append(ch);
    }
    if (changed == commit)
        return false;
    QInputMethodEvent replaced(im->preeditString(), im->attributes());
    replaced.setCommitString(changed, im->replacementStart(), im->replacementLength());
    m_previewBusy = true;
    QCoreApplication::sendEvent(watched, &replaced);
    m_previewBusy = false;
    return true;
}
