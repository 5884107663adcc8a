// The window on the compositors of learners' desktops, natively on Wayland:
// GNOME's mutter, KDE's KWin and sway (tests/with-compositor.sh starts one,
// named by TAZURO_TEST_COMPOSITOR). Keys and pointer come through the
// compositor, as a learner's keyboard and mouse do, so they reach the window
// only where the compositor gave it the focus; maximise and the way out of
// full screen are the compositor's own. Screenshots are the compositor's
// where it gives one (KWin, sway).
#include "CompositorKeys.h"
#include "Harness.h"
#include "KeepLibraries.h"
#include "LayoutChecks.h"
#include "Sharpness.h"

#include "window/Layouts.h"
#include "window/TForm2.h"

#include <QDeadlineTimer>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMenu>
#include <QProcess>
#include <QRandomGenerator>
#include <QScreen>
#include <QStandardPaths>
#include <QTemporaryFile>
#include <QTimer>

#include <memory>
#include <optional>

using namespace compositor;

namespace {

// The node of sway's tree that holds this process's window.
QJsonObject swayNode(const QJsonObject &node)
{
    if (node.value(QStringLiteral("pid")).toInteger() == QCoreApplication::applicationPid())
        return node;
    for (const char *children : {"nodes", "floating_nodes"})
        for (const QJsonValue &child : node.value(QString::fromLatin1(children)).toArray()) {
            const QJsonObject found = swayNode(child.toObject());
            if (!found.isEmpty())
                return found;
        }
    return {};
}

bool swaymsg(const QString &command)
{
    return run(QStringLiteral("swaymsg"),
               {QStringLiteral("[pid=%1] %2").arg(QCoreApplication::applicationPid()).arg(command)});
}

// Runs a piece of KWin script against the active window.
bool kwinScript(const QString &body)
{
    QTemporaryFile file(QDir::tempPath() + QStringLiteral("/tazuro-kwin-XXXXXX.js"));
    if (!file.open())
        return false;
    file.write(QStringLiteral("var c = workspace.activeClient; if (c) { %1 }\n").arg(body).toUtf8());
    file.close();
    QByteArray out;
    const QString name = QStringLiteral("tazuro%1").arg(QRandomGenerator::global()->generate());
    if (!run(QStringLiteral("dbus-send"), {QStringLiteral("--session"), QStringLiteral("--print-reply"),
                                            QStringLiteral("--dest=org.kde.KWin"), QStringLiteral("/Scripting"),
                                            QStringLiteral("org.kde.kwin.Scripting.loadScript"),
                                            QStringLiteral("string:") + file.fileName(), QStringLiteral("string:") + name},
             &out))
        return false;
    const QString id = QString::fromUtf8(out).section(QStringLiteral("int32"), 1).trimmed();
    const QStringList object{QStringLiteral("--session"), QStringLiteral("--print-reply"),
                             QStringLiteral("--dest=org.kde.KWin"), QLatin1Char('/') + id};
    return run(QStringLiteral("dbus-send"), object + QStringList{QStringLiteral("org.kde.kwin.Script.run")})
        && run(QStringLiteral("dbus-send"), object + QStringList{QStringLiteral("org.kde.kwin.Script.stop")});
}

// What the compositor shows on its output, where it can say.
QImage screenshot()
{
    QTemporaryFile file(QDir::tempPath() + QStringLiteral("/tazuro-shot-XXXXXX.png"));
    if (!file.open())
        return {};
    file.close();
    bool ok = false;
    if (kind() == Kind::Sway)
        ok = run(QStringLiteral("grim"), {file.fileName()});
    else if (kind() == Kind::KWin)
        ok = run(QString::fromUtf8(TAZURO_KWIN_SHOT), {file.fileName()});
    return ok ? QImage(file.fileName()).convertToFormat(QImage::Format_RGB32) : QImage();
}

bool near(QRgb a, QRgb b)
{
    return std::abs(qRed(a) - qRed(b)) <= 8 && std::abs(qGreen(a) - qGreen(b)) <= 8
        && std::abs(qBlue(a) - qBlue(b)) <= 8;
}

// Whether `shot` shows `part` at `at` at the given points of the part
// (within a little of each colour; one point in 200 may differ, for a text
// cursor or a focus frame).
bool showsAt(const QImage &shot, QPoint at, const QImage &part, const QList<QPoint> &points)
{
    if (!shot.rect().contains(QRect(at, part.size())))
        return false;
    const qsizetype allowed = points.size() / 200;
    qsizetype misses = 0;
    for (const QPoint &s : points)
        if (!near(shot.pixel(at + s), part.pixel(s)) && ++misses > allowed)
            return false;
    return true;
}

QList<QPoint> everyPixel(const QImage &part)
{
    QList<QPoint> out;
    for (int y = 0; y < part.height(); ++y)
        for (int x = 0; x < part.width(); ++x)
            out << QPoint(x, y);
    return out;
}

// Whether `shot` shows `part` at `at`, pixel for pixel.
bool shows(const QImage &shot, QPoint at, const QImage &part)
{
    const QImage p = part.convertToFormat(QImage::Format_RGB32);
    return showsAt(shot, at, p, everyPixel(p));
}

// Where `part` stands in `shot`, pixel for pixel; none if nowhere. A spread
// of sample points finds the candidates, every pixel decides.
std::optional<QPoint> find(const QImage &shot, const QImage &part)
{
    const QImage p = part.convertToFormat(QImage::Format_RGB32);
    const QList<QPoint> every = everyPixel(p);
    QList<QPoint> samples;
    const int step = std::max(1, std::min(p.width(), p.height()) / 16);
    for (const QPoint &e : every)
        if (e.y() % step == step / 2 && e.x() % step == step / 2)
            samples << e;
    for (int y = 0; y + p.height() <= shot.height(); ++y)
        for (int x = 0; x + p.width() <= shot.width(); ++x)
            if (showsAt(shot, QPoint(x, y), p, samples) && showsAt(shot, QPoint(x, y), p, every))
                return QPoint(x, y);
    return std::nullopt;
}

// Where `part` is on the compositor's output, once the compositor has shown
// it (a client's frame reaches the output a little after the client drew
// it); when it does not come within 5 s, the last screenshot and the part
// are kept in the temporary folder to look at.
std::optional<QPoint> onOutput(const QImage &part, const char *what)
{
    QImage shot;
    std::optional<QPoint> at;
    QDeadlineTimer limit(5000);
    do {
        QTest::qWait(50);
        shot = screenshot();
        at = find(shot, part);
    } while (!at && !shot.isNull() && !limit.hasExpired());
    if (!at) {
        const QString base = QDir::tempPath() + QStringLiteral("/tazuro-%1-%2")
                                                    .arg(qEnvironmentVariable("TAZURO_TEST_COMPOSITOR"))
                                                    .arg(QString::fromLatin1(what));
        shot.save(base + QStringLiteral("-output.png"));
        part.save(base + QStringLiteral("-part.png"));
        qWarning("%s is not on the output: see %s-*.png", what, qPrintable(base));
    }
    return at;
}

// The window's client area on the output, found in a screenshot.
std::optional<QPoint> clientOnOutput(TForm1 *f)
{
    return onOutput(f->grab().toImage(), "window");
}

// A click of the compositor's pointer at a place on the output (KWin).
bool clickAt(QPoint at)
{
    return keys({QStringLiteral("move:%1,%2").arg(at.x()).arg(at.y()), QStringLiteral("click")});
}

// Breeze's maximise button: second from the right on the title bar, centred
// in it, measured from the client area's top right corner.
constexpr QPoint BreezeMaximise(-51, -15);

// The compositor's own maximise, as a learner asks for it: mutter's
// Super+Up, KWin's title-bar button, sway's full screen (sway has no
// maximise).
bool maximiseFromCompositor(TForm1 *f)
{
    switch (kind()) {
    case Kind::Mutter:
        return keys({QStringLiteral("+Super_L"), QStringLiteral("Up"), QStringLiteral("-Super_L")});
    case Kind::KWin: {
        const auto at = clientOnOutput(f);
        if (!at) {
            qWarning("the window is not on KWin's screenshot");
            return false;
        }
        return clickAt(*at + QPoint(f->width(), 0) + BreezeMaximise);
    }
    case Kind::Sway:
        return swaymsg(QStringLiteral("fullscreen enable"));
    }
    return false;
}

// The compositor's own way out of full screen: mutter's toggle-fullscreen
// (Super+F in the harness's settings), KWin's (as its window menu does it),
// sway's `fullscreen disable`.
bool leaveFullScreenByCompositor()
{
    switch (kind()) {
    case Kind::Mutter:
        return keys({QStringLiteral("+Super_L"), QStringLiteral("f"), QStringLiteral("-Super_L")});
    case Kind::KWin:
        return kwinScript(QStringLiteral("c.fullScreen = false;"));
    case Kind::Sway:
        return swaymsg(QStringLiteral("fullscreen disable"));
    }
    return false;
}

const QStringList Shift3{QStringLiteral("+Shift_L"), QStringLiteral("Tab"), QStringLiteral("Tab"),
                         QStringLiteral("Tab"), QStringLiteral("-Shift_L")};

// From 开始: to the drill group, check the focused drill, move by `arrows`,
// on to the time group, check 1分钟 there, back to 开始 and start.
QStringList chooseAndStart(const QStringList &arrows)
{
    QStringList words{QStringLiteral("Tab"), QStringLiteral("Tab"), QStringLiteral("space")};
    words << arrows << QStringLiteral("Tab") << QStringLiteral("space") << Shift3 << QStringLiteral("space");
    return words;
}

// The sample codes of the test data's characters.
QString codeOf(const QString &glyph)
{
    if (glyph == QStringLiteral("照"))
        return QStringLiteral("jvko");
    if (glyph == QStringLiteral("国"))
        return QStringLiteral("lgyi");
    return QStringLiteral("icy");
}

QStringList letters(const QString &text)
{
    QStringList out;
    for (QChar c : text)
        out << QString(c);
    return out;
}

} // namespace

class CompositorTest : public QObject {
    Q_OBJECT

    bool m_ownFrame = false; // Qt draws the frame: the compositor draws none
    QProcess m_swayKeyboard;

    // The full-screen layout, on the client's side and, where the compositor
    // gives a screenshot, on the output: the whole of it.
    void fullScreenShown(TForm1 *f)
    {
        checkFullScreen(f);
        if (QTest::currentTestFailed() || kind() == Kind::Mutter)
            return;
        const auto at = onOutput(f->grab().toImage(), "fullscreen");
        QVERIFY(at);
        QCOMPARE(*at, QPoint(0, 0));
    }

    // The window layout at the designed size, on the client's side and on
    // the compositor's: Qt takes the normal state at once, the compositor
    // answers a moment later, and a full-screen request sent before its
    // answer would be undone by it. With a frame of its own the window sees
    // the answer (the frame comes back); otherwise the output shows it.
    void windowShownBack(TForm1 *f)
    {
        checkWindow(f, m_ownFrame);
        if (QTest::currentTestFailed() || kind() == Kind::Mutter)
            return;
        QVERIFY(onOutput(f->grab().toImage(), "window"));
    }

    TForm1 *showWindow(Harness &h)
    {
        TForm1 *f = h.create();
        f->show();
        // Active by the compositor's word: keys go to it.
        if (!QTest::qWaitForWindowExposed(f, 10000))
            qWarning("window not exposed");
        QDeadlineTimer limit(10000);
        while (!f->isActiveWindow() && !limit.hasExpired())
            QTest::qWait(10);
        if (!f->isActiveWindow())
            qWarning("window not active");
        return f;
    }

private Q_SLOTS:
    void initTestCase()
    {
        QCOMPARE(QGuiApplication::platformName(), QStringLiteral("wayland"));
        const QString name = qEnvironmentVariable("TAZURO_TEST_COMPOSITOR");
        QVERIFY2(QStringList({"mutter", "kwin", "sway"}).contains(name), qPrintable(name));
        QCOMPARE(QGuiApplication::primaryScreen()->geometry().size(), QSize(1920, 1080));
        if (kind() == Kind::Sway)
            for (const char *t : {"wtype", "swaymsg", "grim"})
                QVERIFY2(!tool(QString::fromLatin1(t)).isEmpty(), t);
        if (kind() == Kind::KWin) {
            QVERIFY2(!tool(QStringLiteral("dbus-send")).isEmpty(), "dbus-send");
            QVERIFY2(!tool(QString::fromUtf8(TAZURO_KWIN_INPUT)).isEmpty(), TAZURO_KWIN_INPUT);
        }
        // The first key a new synthetic keyboard sends is lost: the sender
        // starts now and sends one before any test counts on its keys.
        if (kind() != Kind::Sway)
            QVERIFY(inputSender()->send({}));
        // sway's seat has a keyboard only while a synthetic one lives, and a
        // window is active only with a keyboard: one lives for the whole run
        // (a wtype that waits), and each typing run adds its own.
        if (kind() == Kind::Sway) {
            m_swayKeyboard.start(tool(QStringLiteral("wtype")), {QStringLiteral("-s"), QStringLiteral("3600000")});
            QVERIFY(m_swayKeyboard.waitForStarted());
        }
    }

    void cleanupTestCase()
    {
        inputSender().reset();
        m_swayKeyboard.kill();
        m_swayKeyboard.waitForFinished();
        keepLoadedLibraries();
    }

    void windowShown()
    {
        Harness h;
        TForm1 *f = showWindow(h);
        QCOMPARE(f->size(), QSize(961, 520));
        QCOMPARE(f->windowHandle()->size(), QSize(961, 520));
        QVERIFY(f->windowHandle()->isExposed());
        // The compositor's keyboard focus, then Qt's focus restored in the
        // window: on 开始.
        QVERIFY(f->isActiveWindow());
        QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget *>(f->Button1));
        m_ownFrame = f->windowHandle()->frameMargins().top() > 0;
        qInfo("frame drawn by %s", m_ownFrame ? "the window" : "the compositor");
        if (kind() == Kind::Sway) {
            // sway's own idea of the window: its tree, in logical pixels.
            QByteArray tree;
            QVERIFY(run(QStringLiteral("swaymsg"), {QStringLiteral("-t"), QStringLiteral("get_tree")}, &tree));
            const QJsonObject node = swayNode(QJsonDocument::fromJson(tree).object());
            QVERIFY2(!node.isEmpty(), "the window is not in sway's tree");
            const QJsonObject rect = node.value(QStringLiteral("window_rect")).toObject();
            QCOMPARE(QSize(rect.value(QStringLiteral("width")).toInt(), rect.value(QStringLiteral("height")).toInt()),
                     QSize(961, 520));
        }
        if (kind() != Kind::Mutter)
            QVERIFY(onOutput(f->grab().toImage(), "window"));
    }

    // 英文(小) and 1分钟 chosen, the drill started and typed, every key
    // through the compositor.
    void letterDrillByKeys()
    {
        Harness h;
        TForm1 *f = showWindow(h);
        QVERIFY(keys(chooseAndStart({QStringLiteral("Down")})));
        QTRY_VERIFY(f->Timer1->isActive());
        QCOMPARE(f->RadioGroup1->ItemIndex(), int(dmLower));
        QCOMPARE(f->RadioGroup2->ItemIndex(), 0);
        const QString first = h.label(1), third = h.label(3);
        QVERIFY(keys({first, third == first ? h.label(2) : third}));
        QTRY_COMPARE(f->LetterHits, 2);
        QCOMPARE(h.wave.played.size(), 2);
        QCOMPARE(h.boxes.shown.size(), 0);
    }

    // 五笔常用 chosen and started by keys, F1's hint and split picture, a
    // code typed.
    void codeDrillByKeys()
    {
        Harness h;
        TForm1 *f = showWindow(h);
        h.random.next = {0, 1, 2, 2, 0};
        // The drills stand in two columns of four.
        QVERIFY(keys(chooseAndStart({QStringLiteral("Right"), QStringLiteral("Down"), QStringLiteral("Down"),
                                     QStringLiteral("Down")})));
        QTRY_VERIFY(f->Timer1->isActive());
        QCOMPARE(f->RadioGroup1->ItemIndex(), int(dmCommon));
        QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget *>(f->Edit1));
        QCOMPARE(h.labels(), QStringList({"照", "国", "汉", "汉"}));
        // Where the picture goes on the output (the compositor's screenshot
        // shows the window), and what stands there before F1.
        std::optional<QPoint> place;
        QImage before;
        if (kind() != Kind::Mutter) {
            const auto client = clientOnOutput(f);
            QVERIFY(client);
            place = *client + f->Image1->pos();
            before = screenshot();
        }
        QVERIFY(keys({QStringLiteral("F1")}));
        QTRY_COMPARE(f->Label5->text(), QStringLiteral("JVKO"));
        QVERIFY(f->Image1->hasPicture());
        if (place) {
            const QImage picture = f->Image1->grab().toImage();
            QVERIFY(!shows(before, *place, picture));
            QTRY_VERIFY_WITH_TIMEOUT(shows(screenshot(), *place, picture), 5000);
        }
        QVERIFY(keys(letters(codeOf(h.label(2)))));
        QTRY_COMPARE(f->CodeHits, 1);
        QCOMPARE(f->Edit1->text(), QString());
        QCOMPARE(h.boxes.shown.size(), 0);
    }

    // The compositor's maximise during a drill gives the full-screen layout
    // with the drill going on; 窗口 brings the window back at its size.
    void compositorMaximiseThenButton6()
    {
        Harness h;
        TForm1 *f = showWindow(h);
        h.choose(dmCommon, 0);
        h.click("Button1");
        const QStringList items = h.labels();
        QVERIFY(maximiseFromCompositor(f));
        fullScreenShown(f);
        QCOMPARE(h.labels(), items);
        QVERIFY(f->Timer1->isActive());
        if (kind() == Kind::KWin) {
            QVERIFY(clickAt(f->Button6->geometry().center()));
        } else {
            h.click("Button6");
        }
        windowShownBack(f);
        QCOMPARE(h.boxes.shown.size(), 0);
    }

    // The compositor's way out of full screen, from the program's full
    // screen: whether reached by 全屏 or by the compositor's maximise, the
    // window ends at its designed size.
    void compositorLeavesFullScreen_data()
    {
        QTest::addColumn<bool>("byButton");
        QTest::newRow("after 全屏") << true;
        QTest::newRow("after the compositor's maximise") << false;
    }
    void compositorLeavesFullScreen()
    {
        QFETCH(bool, byButton);
        Harness h;
        TForm1 *f = showWindow(h);
        if (byButton)
            h.click("Button6");
        else
            QVERIFY(maximiseFromCompositor(f));
        fullScreenShown(f);
        QVERIFY(leaveFullScreenByCompositor());
        windowShownBack(f);
        // And it stays there (a late configure would show here).
        QTest::qWait(500);
        QCOMPARE(f->size(), QSize(961, 520));
        QCOMPARE(f->windowHandle()->windowStates(), Qt::WindowNoState);
        QCOMPARE(h.boxes.shown.size(), 0);
    }

    // Maximise and back, again and again: by the compositor's maximise,
    // back by 窗口 and by the compositor's exit from full screen in turn.
    // TAZURO_TEST_CYCLES sets the count (scripts/compositor-cycles.sh runs
    // 100); each cycle's end is reported, so a run that is cut off shows
    // how far it came.
    void maximiseCycles()
    {
        const int cycles = qEnvironmentVariableIsSet("TAZURO_TEST_CYCLES")
            ? qEnvironmentVariableIntValue("TAZURO_TEST_CYCLES")
            : 2;
        Harness h;
        TForm1 *f = showWindow(h);
        h.choose(dmLower, 7); // 5小时: the drill outlasts the cycles
        h.click("Button1");
        for (int i = 1; i <= cycles; ++i) {
            QVERIFY(maximiseFromCompositor(f));
            fullScreenShown(f);
            if (QTest::currentTestFailed())
                return;
            if (i % 2)
                h.click("Button6");
            else
                QVERIFY(leaveFullScreenByCompositor());
            windowShownBack(f);
            if (QTest::currentTestFailed())
                return;
            qInfo("cycle %d of %d done", i, cycles);
        }
        QVERIFY(f->Timer1->isActive());
        QCOMPARE(h.boxes.shown.size(), 0);
    }

    // On a scaled output (sway's, TAZURO_TEST_SCALE=2) the item glyphs
    // reach the output drawn at its scale, in the window and in full screen:
    // read back from the compositor's screenshot, not a 1x drawing the
    // compositor enlarged.
    void itemGlyphSharp()
    {
        // The output's scale is known before any window is shown. (A window
        // shown only to be closed again at once is what Qt 6.4's Wayland
        // plugin once aborted on: wl_proxy_destroy of a proxy already gone,
        // in QWaylandWindow::reset, on mutter.)
        const qreal expected = qEnvironmentVariableIsSet("TAZURO_TEST_SCALE")
                                   ? qEnvironmentVariable("TAZURO_TEST_SCALE").toDouble()
                                   : 1.0;
        QCOMPARE(QGuiApplication::primaryScreen()->devicePixelRatio(), expected);
        if (expected == 1)
            QSKIP("an output at 1x");
        Harness h;
        TForm1 *f = showWindow(h);
        const qreal scale = f->devicePixelRatioF();
        QCOMPARE(scale, expected);
        for (int layout = 0; layout < 2; ++layout) {
            if (layout == 1) {
                QVERIFY(maximiseFromCompositor(f));
                checkFullScreen(f);
                if (QTest::currentTestFailed())
                    return;
                // Seen on sway 1.7 at scale 2, in some runs: the window
                // commits its full-screen frame (a 3840x2160 buffer, wholly
                // damaged), then a second one with part of the window
                // damaged, and the output shows the window layout's old
                // picture in its corner. Not explained yet (not seen at
                // scale 1). The glyphs' resolution is measured on a frame
                // drawn whole.
                f->repaint();
                QVERIFY(onOutput(f->grab().toImage(), "fullscreen"));
            }
            TLabel *label = f->Label2;
            QVERIFY(label->drawsFromGlyphImages());
            // The window's place on the output, in the output's pixels.
            const auto client = onOutput(f->grab().toImage(), "window");
            QVERIFY(client);
            const QRect place(*client + (QPointF(label->pos()) * scale).toPoint(),
                              (QSizeF(label->size()) * scale).toSize());
            checkGlyphSharp(screenshot().copy(place), label, scale, layout);
        }
    }

    // The help menu opens where the pointer clicked 帮助 (KWin's pointer;
    // the others give the test none, and take a click through Qt there).
    void helpMenuAtPointer()
    {
        Harness h;
        TForm1 *f = showWindow(h);
        const QPoint at(20, 10);
        if (kind() == Kind::KWin) {
            const auto client = clientOnOutput(f);
            QVERIFY2(client, "the window is not on KWin's screenshot");
            QVERIFY(clickAt(*client + f->Button5->pos() + at));
        } else {
            QTest::mouseClick(f->Button5, Qt::LeftButton, Qt::NoModifier, at);
        }
        checkHelpMenuAt(f, at);
    }

    void aboutBox()
    {
        Harness h;
        TForm1 *f = showWindow(h);
        checkAboutOpens(f);
        if (QTest::currentTestFailed())
            return;
        TForm2 *box = f->Form2;
        QCOMPARE(box->windowHandle()->transientParent(), f->windowHandle());
        if (kind() != Kind::Mutter) {
            QTest::qWait(200); // its first frame shown
            QVERIFY(onOutput(box->grab().toImage(), "about"));
        }
        // Closed by its button, by a key through the compositor.
        QTRY_VERIFY(box->isActiveWindow());
        box->Button1->setFocus();
        QVERIFY(keys({QStringLiteral("space")}));
        QTRY_VERIFY(!box->isVisible());
    }
};

QTEST_MAIN(CompositorTest)
#include "test_compositor.moc"
