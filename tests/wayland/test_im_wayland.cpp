// The drills with a real Chinese input method switched on, natively on
// Wayland, where the compositor runs the input method: fcitx5 with pinyin,
// started by KWin as its configuration names it, or on sway in the session
// with sway's input-method protocol (tests/with-compositor.sh with
// TAZURO_TEST_IM=fcitx). The window reaches it through Qt's Wayland text
// input (QT_IM_MODULE unset) or through fcitx5's own Qt plugin on the
// session bus (QT_IM_MODULE=fcitx). Every key comes through the compositor,
// as a learner's keyboard's does. Plain text fields prove that the input
// method is on and turns the same keys into Chinese: one in a window of its
// own, and one in the program's window just before each drill is typed.
#include "CompositorKeys.h"
#include "Harness.h"
#include "ImWatch.h"
#include "KeepLibraries.h"

#include <QInputMethodEvent>
#include <QLineEdit>
#include <QRegularExpression>
#include <QScreen>

#include <functional>

using namespace compositor;

namespace {

QStringList letters(const QString &text)
{
    QStringList out;
    for (QChar c : text)
        out << (c == QLatin1Char(' ') ? QStringLiteral("space") : QString(c));
    return out;
}

// fcitx5's own account of its input contexts: which program's, through which
// frontend, and whether it has the focus.
QString fcitxContexts()
{
    QByteArray out;
    run(QStringLiteral("dbus-send"), {QStringLiteral("--session"), QStringLiteral("--print-reply"),
                                      QStringLiteral("--dest=org.fcitx.Fcitx5"), QStringLiteral("/controller"),
                                      QStringLiteral("org.fcitx.Fcitx.Controller1.DebugInfo")},
        &out);
    return QString::fromUtf8(out);
}

QString fcitxState()
{
    QByteArray out;
    run(QStringLiteral("fcitx5-remote"), {}, &out);
    return QString::fromUtf8(out).trimmed();
}

// Through fcitx5's Qt plugin (QT_IM_MODULE=fcitx) or Qt's text input.
bool throughPlugin()
{
    return qEnvironmentVariable("QT_IM_MODULE") == QStringLiteral("fcitx");
}

// The input context that has the focus while a text field of this program
// has it: the plugin's, named by the program, or the compositor's (the one
// input context of fcitx5's Wayland frontend).
QRegularExpression focusedContext()
{
    return QRegularExpression(throughPlugin()
                                  ? QStringLiteral("program:%1 frontend:dbus .* focus:1")
                                        .arg(QRegularExpression::escape(QCoreApplication::applicationName()))
                                  : QStringLiteral("frontend:wayland cap:\\S+ focus:1"));
}

// Asks `ready` until it holds or `ms` have gone by (the question itself
// takes time: a tool is run each time, so QTRY's count of steps would not
// keep to the time).
bool waitFor(const std::function<bool()> &ready, int ms)
{
    QDeadlineTimer limit(ms);
    while (!ready()) {
        if (limit.hasExpired())
            return false;
        QTest::qWait(50);
    }
    return true;
}

} // namespace

class ImWaylandTest : public QObject {
    Q_OBJECT

    QProcess m_swayKeyboard;

    // Gives the keyboard to `field` and switches the input method on for it:
    // its input context has the focus, and pinyin is active (2).
    void switchOn(QLineEdit *field)
    {
        QString contexts;
        const bool focused = waitFor(
            [&] {
                field->clearFocus();
                field->setFocus();
                QTest::qWait(100);
                return focusedContext().match(contexts = fcitxContexts()).hasMatch();
            },
            20000);
        QVERIFY2(focused, qPrintable(QStringLiteral("no focused input context for the field; focus here: %1 %2\n%3")
                                         .arg(QDebug::toString(QGuiApplication::focusWindow()),
                                              QDebug::toString(QGuiApplication::focusObject()), contexts)));
        QString state;
        const bool on = waitFor(
            [&] {
                run(QStringLiteral("fcitx5-remote"), {QStringLiteral("-o")});
                return (state = fcitxState()) == QStringLiteral("2");
            },
            20000);
        QVERIFY2(on, qPrintable(QStringLiteral("pinyin is not active: fcitx5-remote says '%1'").arg(state)));
    }

    // Types `keys` and a space into a plain field that has the keyboard: the
    // input method must compose them (a preedit) and commit Chinese.
    void proveOn(QLineEdit *field, const QString &keys)
    {
        ImWatch watch;
        field->installEventFilter(&watch);
        switchOn(field);
        if (QTest::currentTestFailed())
            return;
        QVERIFY(compositor::keys(letters(keys)));
        QTRY_VERIFY2_WITH_TIMEOUT(!watch.preedit.isEmpty(),
                                  qPrintable(keys + QStringLiteral(": no preedit; the field holds '") + field->text()
                                             + QLatin1Char('\'')),
                                  30000);
        QVERIFY(compositor::keys({QStringLiteral("space")}));
        QTRY_VERIFY2_WITH_TIMEOUT(chineseOnly(field->text()),
                                  qPrintable(keys + QStringLiteral(" gave '") + field->text() + QStringLiteral("', preedit ")
                                             + watch.preedit),
                                  20000);
        field->removeEventFilter(&watch);
        qInfo("plain field: '%s' composed as %s and gave '%s'", qPrintable(keys), qPrintable(watch.preedit),
              qPrintable(field->text()));
    }

    // Once a control that takes no input-method text (the code box, a
    // button) has the keyboard, the input method lets the keys go by. Through
    // Qt's text input the compositor is told so and takes the keys back from
    // the input method: the keys wait until fcitx5 has let the window go.
    // (The plugin decides in the program itself.)
    void takesKeyboard(QWidget *box)
    {
        box->setFocus();
        QTRY_COMPARE(QApplication::focusWidget(), box);
        if (throughPlugin())
            return;
        QString contexts;
        QVERIFY2(waitFor([&] { return !focusedContext().match(contexts = fcitxContexts()).hasMatch(); }, 10000),
                 qPrintable(QStringLiteral("the input method keeps the focus in the code box:\n") + contexts));
    }

    bool waitActive(QWidget *w)
    {
        if (!QTest::qWaitForWindowExposed(w, 10000))
            return false;
        QDeadlineTimer limit(10000);
        while (!w->isActiveWindow() && !limit.hasExpired())
            QTest::qWait(10);
        return w->isActiveWindow();
    }

private Q_SLOTS:
    void initTestCase()
    {
        QCOMPARE(QGuiApplication::platformName(), QStringLiteral("wayland"));
        QVERIFY2(qEnvironmentVariable("TAZURO_TEST_IM") == QStringLiteral("fcitx"),
                 "needs fcitx5 as the compositor's input method: run through tests/with-compositor.sh with TAZURO_TEST_IM=fcitx");
        const QString name = qEnvironmentVariable("TAZURO_TEST_COMPOSITOR");
        QVERIFY2(name == QStringLiteral("kwin") || name == QStringLiteral("sway"), qPrintable(name));
        for (const char *t : {"dbus-send", "fcitx5-remote"})
            QVERIFY2(!tool(QString::fromLatin1(t)).isEmpty(), t);
        if (kind() == Kind::Sway)
            QVERIFY2(!tool(QStringLiteral("wtype")).isEmpty(), "wtype");
        else
            QVERIFY2(!tool(QString::fromUtf8(TAZURO_KWIN_INPUT)).isEmpty(), TAZURO_KWIN_INPUT);
        // The first key of a new synthetic keyboard is lost (see
        // test_compositor.cpp); on sway a keyboard lives for the whole run.
        if (kind() == Kind::KWin)
            QVERIFY(inputSender()->send({}));
        else {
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

    // A plain text field in a window of its own: "nihao" is composed and
    // becomes 你好.
    void plainField()
    {
        QLineEdit field;
        field.resize(300, 40);
        field.show();
        QVERIFY2(waitActive(&field), "the field's window did not become active");
        ImWatch watch;
        field.installEventFilter(&watch);
        proveOn(&field, QStringLiteral("nihao"));
        if (QTest::currentTestFailed())
            return;
        QCOMPARE(field.text(), QStringLiteral("你好"));
        // The letters were composed one by one, not handed over at once.
        QVERIFY2(watch.preedit.contains(QStringLiteral("ni")), qPrintable(watch.preedit));
    }

    void codeDrills_data()
    {
        addCodeDrillRows();
    }

    // A code drill started, its hint read, and its code typed into the box
    // through the compositor with the input method on: plain letters, a hit.
    void codeDrills()
    {
        QFETCH(int, drill);
        QFETCH(QString, submit);
        QFETCH(QString, box);
        Harness h;
        // Every item's first code is also pinyin, so a plain field turns it into Chinese.
        h.writePlain("wb2.dat", gbk(QStringLiteral("我wo       1\r\n你ni       2\r\n")));
        h.writeEnciphered("wb.dat", gbk(QStringLiteral("wodewod wo  w           我\r\n"
                                                       "nideni  ni  n           你\r\n")));
        h.random.next = {0, 0, 0, 0, 1}; // the four slots, then the hit's new item
        TForm1 *f = h.create();
        f->show();
        QVERIFY2(waitActive(f), "the window did not become active");
        h.choose(drill, 0);
        h.click("Button1");
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget *>(f->Edit1));
        QVERIFY(keys({QStringLiteral("F1")}));
        QTRY_VERIFY(!f->Label5->text().isEmpty());
        const QString code = f->Label5->text().toLower();
        const QString before = h.label(1);

        // The same keys in a plain field of this window are composed into Chinese.
        auto *control = new QLineEdit(f);
        control->setGeometry(480, 80, 200, 30);
        control->show();
        proveOn(control, code);
        if (QTest::currentTestFailed())
            return;

        ImWatch watch;
        f->Edit1->installEventFilter(&watch);
        takesKeyboard(f->Edit1);
        if (QTest::currentTestFailed())
            return;
        QVERIFY(keys(letters(code + submit)));
        const auto seen = [&] {
            return QStringLiteral("Edit1 holds '%1', input-method text it was given: '%2'").arg(f->Edit1->text(), watch.seen);
        };
        QTRY_VERIFY2_WITH_TIMEOUT(f->CodeHits == 1, qPrintable(seen()), 10000);
        QTRY_COMPARE(f->Edit1->text(), box);
        QVERIFY(h.label(1) != before);
        QVERIFY2(watch.events == 0, qPrintable(seen()));
        QCOMPARE(h.boxes.errors(), 0);
        // Still on: the input method was not switched off on the way.
        QCOMPARE(fcitxState(), QStringLiteral("2"));
        qInfo("%s: typed '%s': hit, Edit1 '%s', no input-method text in Edit1; the plain field made '%s'",
              QTest::currentDataTag(), qPrintable(code + submit), qPrintable(f->Edit1->text()),
              qPrintable(control->text()));
    }

    void letterDrills_data()
    {
        QTest::addColumn<int>("drill");
        QTest::addColumn<QString>("key");
        QTest::addColumn<bool>("inBox"); // the learner has clicked into Edit1
        QTest::addColumn<QString>("next");
        QTest::newRow("英文(小)") << int(dmLower) << "a" << false << "b";
        QTest::newRow("英文(小), in the box") << int(dmLower) << "a" << true << "b";
    }

    // A letter drill with the input method on: the key counts, in the box
    // too.
    void letterDrills()
    {
        QFETCH(int, drill);
        QFETCH(QString, key);
        QFETCH(bool, inBox);
        QFETCH(QString, next);
        Harness h;
        TForm1 *f = h.create();
        f->show();
        QVERIFY2(waitActive(f), "the window did not become active");
        auto *control = new QLineEdit(f);
        control->setGeometry(480, 80, 200, 30);
        control->show();
        proveOn(control, QStringLiteral("a"));
        if (QTest::currentTestFailed())
            return;
        h.choose(drill, 0);
        h.click("Button1");
        ImWatch watch;
        f->Edit1->installEventFilter(&watch);
        // Where 开始 left the keyboard, or in the box.
        QWidget *focused = QApplication::focusWidget();
        QVERIFY(focused && focused != control);
        takesKeyboard(inBox ? f->Edit1 : focused);
        if (QTest::currentTestFailed())
            return;
        QVERIFY(keys({key}));
        QTRY_VERIFY2_WITH_TIMEOUT(f->LetterHits == 1,
                                  qPrintable(QStringLiteral("Edit1 holds '%1', input-method text it was given: '%2'")
                                                 .arg(f->Edit1->text(), watch.seen)),
                                  10000);
        QCOMPARE(h.label(1), next);
        // The character goes on into the box when it has the focus.
        QTRY_COMPARE(f->Edit1->text(), inBox ? key : QString());
        QCOMPARE(watch.events, 0);
    }
};

QTEST_MAIN(ImWaylandTest)
#include "test_im_wayland.moc"
