// The drills with a real Chinese input method switched on: fcitx5 (pinyin) or
// ibus (libpinyin), started by with-im.sh on a virtual X display. The keys
// are typed through the X server with xdotool, so they take a learner's road:
// through the input method first. Two plain text fields prove in every case
// that the input method is on and turns the same keys into Chinese: a
// separate program (im_control) and one in the window itself.
#include "Harness.h"
#include "ImWatch.h"

#include <QInputMethodEvent>
#include <QLineEdit>
#include <QProcess>
#include <QRegularExpression>

namespace {

QString run(const QString &program, const QStringList &args)
{
    QProcess p;
    p.start(program, args);
    if (!p.waitForFinished(30000))
        qWarning("%s did not finish", qPrintable(program));
    return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
}

void typeKeys(const QString &keys)
{
    run(QStringLiteral("xdotool"), {QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("60"), keys});
}

void pressKey(const QString &key)
{
    run(QStringLiteral("xdotool"), {QStringLiteral("key"), key});
}

// Gives a window of this process the keyboard. (With no window manager on
// the display, the window that had it keeps it otherwise.)
void giveKeyboard(QWidget *window)
{
    QVERIFY(QTest::qWaitForWindowExposed(window));
    run(QStringLiteral("xdotool"), {QStringLiteral("windowfocus"), QStringLiteral("--sync"), QString::number(window->winId())});
    QApplication::setActiveWindow(window);
    QVERIFY(QTest::qWaitForWindowActive(window));
}

} // namespace

class ImTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void codeDrills_data();
    void codeDrills();
    void letterDrills_data();
    void letterDrills();
    void cleanupTestCase();

private:
    void switchOn(const QString &program, const std::function<void()> &refocus = {});
    void focusControl();
    QLineEdit *proveOnInWindow(TForm1 *f, const QString &keys);
    void proveOnInControl();
    QString m_kind;
    QProcess m_control;
    // Sends the control a command and waits until it is carried out.
    void tellControl(const char *command);
    QString m_controlText;
    QString m_controlWindow;
    int m_controlDone = 0;
};

void ImTest::initTestCase()
{
    m_kind = qEnvironmentVariable("TAZURO_TEST_IM");
    QVERIFY2(!m_kind.isEmpty(), "needs an input method: run through tests/with-im.sh");
    QCOMPARE(QGuiApplication::platformName(), QStringLiteral("xcb"));
    connect(&m_control, &QProcess::readyReadStandardOutput, this, [this] {
        while (m_control.canReadLine()) {
            const QString line = QString::fromUtf8(m_control.readLine()).chopped(1);
            if (line.startsWith(QStringLiteral("text ")))
                m_controlText = line.mid(5);
            else if (line.startsWith(QStringLiteral("done ")))
                ++m_controlDone;
            else if (line.startsWith(QStringLiteral("window ")))
                m_controlWindow = line.mid(7);
        }
    });
    m_control.start(QStringLiteral(TAZURO_IM_CONTROL), {});
    QTRY_VERIFY_WITH_TIMEOUT(!m_controlWindow.isEmpty(), 20000);
    focusControl();
    switchOn(QStringLiteral("im_control"), [this] { tellControl("focus"); });
    proveOnInControl();
}

void ImTest::focusControl()
{
    QTRY_VERIFY_WITH_TIMEOUT((run(QStringLiteral("xdotool"), {QStringLiteral("windowfocus"), m_controlWindow}),
                              run(QStringLiteral("xdotool"), {QStringLiteral("getwindowfocus")}) == m_controlWindow),
                             10000);
}

// Makes sure the input method is switched on for the program that has the
// keyboard.
void ImTest::switchOn(const QString &program, const std::function<void()> &refocus)
{
    if (m_kind == QStringLiteral("fcitx")) {
        // The program's input context takes the keyboard once fcitx5 has
        // made it (the Qt frontend asks for one per window, without waiting
        // for it): keys typed before then pass it by. A field that took the
        // focus while the context was being made may not have told fcitx5:
        // it takes the focus again, as a learner's click would give it.
        const QRegularExpression focused(QStringLiteral("program:%1 .* focus:1").arg(program));
        QString contexts;
        const auto debugInfo = [] {
            return run(QStringLiteral("dbus-send"), {QStringLiteral("--session"), QStringLiteral("--print-reply"),
                                                     QStringLiteral("--dest=org.fcitx.Fcitx5"), QStringLiteral("/controller"),
                                                     QStringLiteral("org.fcitx.Fcitx.Controller1.DebugInfo")});
        };
        QTRY_VERIFY2_WITH_TIMEOUT((refocus ? refocus() : void(), focused.match(contexts = debugInfo()).hasMatch()),
                                  qPrintable(QStringLiteral("no focused input context of %1; focus here: %2 %3\n%4")
                                                 .arg(program, QDebug::toString(QGuiApplication::focusWindow()),
                                                      QDebug::toString(QGuiApplication::focusObject()), contexts)),
                                  20000);
        // 2: the input method (pinyin) is active for the focused field.
        QTRY_VERIFY_WITH_TIMEOUT((run(QStringLiteral("fcitx5-remote"), {QStringLiteral("-o")}),
                                  run(QStringLiteral("fcitx5-remote"), {}) == QStringLiteral("2")),
                                 20000);
    } else {
        QCOMPARE(run(QStringLiteral("ibus"), {QStringLiteral("engine")}), QStringLiteral("libpinyin"));
    }
}

// Puts a plain text field into the window, switches the input method on
// for the window (as the learner has it) and types the keys and a space into
// the field: they must become Chinese.
QLineEdit *ImTest::proveOnInWindow(TForm1 *f, const QString &keys)
{
    auto *control = new QLineEdit(f);
    control->setGeometry(480, 80, 200, 30);
    control->show();
    control->setFocus();
    switchOn(QCoreApplication::applicationName(), [control] {
        control->clearFocus();
        control->setFocus();
    });
    typeKeys(keys + QLatin1Char(' '));
    [&] {
        QTRY_VERIFY2_WITH_TIMEOUT(chineseOnly(control->text()),
                                  qPrintable(keys + QStringLiteral(" gave '") + control->text() + QLatin1Char('\'')),
                                  20000);
    }();
    return control;
}

void ImTest::tellControl(const char *command)
{
    const int done = m_controlDone + 1;
    m_control.write(QByteArray(command) + '\n');
    QTRY_VERIFY_WITH_TIMEOUT(m_controlDone >= done, 20000);
}

void ImTest::proveOnInControl()
{
    tellControl("clear");
    QCOMPARE(m_controlText, QString());
    typeKeys(QStringLiteral("nihao "));
    // The first keys wait for the engine to load its dictionary.
    QTRY_COMPARE_WITH_TIMEOUT(m_controlText, QStringLiteral("你好"), 30000);
}

void ImTest::cleanupTestCase()
{
    if (m_kind.isEmpty())
        return;
    // Still on after all the drills: fcitx5 says which input context has the
    // focus, so the control field can be typed into once it has it again.
    // ibus gives no such word, and keys typed while the keyboard comes back to
    // the control were once lost; there each row's own plain field in the
    // window, typed into just before the code, has shown that it is on.
    if (m_kind == QStringLiteral("fcitx")) {
        focusControl();
        switchOn(QStringLiteral("im_control"), [this] { tellControl("focus"); });
        proveOnInControl();
    }
    m_control.closeWriteChannel();
    if (!m_control.waitForFinished(5000))
        m_control.kill();
}

void ImTest::codeDrills_data()
{
    addCodeDrillRows();
}

void ImTest::codeDrills()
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
    giveKeyboard(f);
    // The hint gives the code, as a learner would read it.
    h.choose(drill, 0);
    h.click("Button1");
    QCOMPARE(QApplication::focusWidget(), f->Edit1);
    pressKey(QStringLiteral("F1"));
    QTRY_VERIFY(!f->Label5->text().isEmpty());
    const QString code = f->Label5->text().toLower();
    const QString before = h.label(1);

    // The same keys in a plain field of this window become Chinese.
    QLineEdit *control = proveOnInWindow(f, code);
    if (QTest::currentTestFailed())
        return;

    ImWatch watch;
    f->Edit1->installEventFilter(&watch);
    f->Edit1->setFocus();
    typeKeys(code + submit);
    const auto seen = [&] {
        return QStringLiteral("Edit1 holds '%1', input-method text it was given: '%2'").arg(f->Edit1->text(), watch.seen);
    };
    QTRY_VERIFY2_WITH_TIMEOUT(f->CodeHits == 1, qPrintable(seen()), 10000);
    QTRY_COMPARE(f->Edit1->text(), box);
    QVERIFY(h.label(1) != before);
    QVERIFY2(watch.events == 0, qPrintable(seen()));
    QCOMPARE(h.boxes.errors(), 0);
    qInfo("%s: typed '%s': hit, Edit1 '%s', no input-method text in Edit1; the plain field made '%s'",
          QTest::currentDataTag(), qPrintable(code + submit), qPrintable(f->Edit1->text()), qPrintable(control->text()));
}

void ImTest::letterDrills_data()
{
    QTest::addColumn<int>("drill");
    QTest::addColumn<QString>("key");
    QTest::addColumn<bool>("inBox"); // the learner has clicked into Edit1
    QTest::addColumn<QString>("next");
    QTest::newRow("英文(大)") << int(dmUpper) << "a" << false << "B";
    QTest::newRow("英文(小)") << int(dmLower) << "a" << false << "b";
    QTest::newRow("数字练习") << int(dmDigits) << "1" << false << "0";
    QTest::newRow("英文(小), in the box") << int(dmLower) << "a" << true << "b";
}

void ImTest::letterDrills()
{
    QFETCH(int, drill);
    QFETCH(QString, key);
    QFETCH(bool, inBox);
    QFETCH(QString, next);
    Harness h;
    TForm1 *f = h.create();
    f->show();
    giveKeyboard(f);
    proveOnInWindow(f, QStringLiteral("a"));
    if (QTest::currentTestFailed())
        return;
    h.choose(drill, 0);
    h.click("Button1");
    ImWatch watch;
    f->Edit1->installEventFilter(&watch);
    if (inBox)
        f->Edit1->setFocus();
    typeKeys(key);
    QTRY_VERIFY2_WITH_TIMEOUT(f->LetterHits == 1,
                              qPrintable(QStringLiteral("Edit1 holds '%1', input-method text it was given: '%2'")
                                             .arg(f->Edit1->text(), watch.seen)),
                              10000);
    QCOMPARE(h.label(1), next);
    // The character goes on into the box when it has the focus.
    QTRY_COMPARE(f->Edit1->text(), inBox ? key : QString());
    QCOMPARE(watch.events, 0);
}

QTEST_MAIN(ImTest)
#include "test_im.moc"
