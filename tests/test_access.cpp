// What a screen reader hears: on the real window, through QAccessible, every
// control's name is what it shows at each step of the practice cycle, a change
// of a shown text is announced, and the About box and the message boxes read
// as they show.
#include "Harness.h"
#include "platform/Real.h"
#include "window/TForm2.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QGroupBox>
#include <QLabel>
#include <QMessageBox>
#include <QPointer>
#include <QTimer>

#include <QtGui/private/qguiapplication_p.h>
#include <QtGui/qpa/qplatformaccessibility.h>
#include <QtGui/qpa/qplatformintegration.h>

namespace {

// Name changes sent while a test runs, by the object they were sent for.
QList<QPointer<QObject>> &nameChanges()
{
    static QList<QPointer<QObject>> list;
    return list;
}

void recordUpdate(QAccessibleEvent *event)
{
    if (event->type() == QAccessible::NameChanged)
        nameChanges().append(event->object());
}

int nameChangesFor(QObject *object)
{
    return int(nameChanges().count(QPointer<QObject>(object)));
}

QString accessibleText(QObject *object, QAccessible::Text kind)
{
    QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(object);
    return iface ? iface->text(kind) : QStringLiteral("<no accessible interface>");
}

QString nameOf(QObject *object)
{
    return accessibleText(object, QAccessible::Name);
}

// What a control shows, read from the control: a button's caption (its
// shortcut marker is not shown), a group's caption, a label's text.
QString shownBy(QWidget *w)
{
    if (auto *b = qobject_cast<QAbstractButton *>(w))
        return QString(b->text()).remove(QLatin1Char('&'));
    if (auto *g = qobject_cast<QGroupBox *>(w))
        return g->title();
    if (auto *l = qobject_cast<QLabel *>(w))
        return l->text();
    return QStringLiteral("<shows no text>");
}

// Every control of the main window that shows a text of its own.
QList<QWidget *> textControls(TForm1 *f)
{
    QList<QWidget *> out{f->Label1, f->Label2, f->Label3, f->Label4, f->Label5, f->Label6, f->Label7,
                         f->Button1, f->Button2, f->Button4, f->Button5, f->Button6,
                         f->RadioGroup1, f->RadioGroup2};
    for (TRadioGroup *g : {f->RadioGroup1, f->RadioGroup2})
        for (int i = 0; i < g->count(); ++i)
            out << g->item(i);
    return out;
}

// Every control reads what it shows; Image1 reads the character whose split
// it shows.
void checkWindowReadsAsShown(TForm1 *f, const QString &imageShows, const char *step)
{
    for (QWidget *w : textControls(f)) {
        const QByteArray where = QByteArray(step) + ": " + w->objectName().toLatin1();
        QVERIFY2(nameOf(w) == shownBy(w),
                 (where + " reads \"" + nameOf(w).toUtf8() + "\", shows \"" + shownBy(w).toUtf8() + '"').constData());
    }
    QVERIFY2(nameOf(f->Image1) == imageShows,
             (QByteArray(step) + ": Image1 reads \"" + nameOf(f->Image1).toUtf8() + '"').constData());
    QCOMPARE(f->Image1->hasPicture(), !imageShows.isEmpty());
    QCOMPARE(accessibleText(f->Edit1, QAccessible::Value), f->Edit1->text());
}

} // namespace

class AccessTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void practiceCycleReadsAsShown();
    void hitAnnouncesNewItem_data();
    void hitAnnouncesNewItem();
    void everyControlSaysWhatItIsFor();
    void aboutBoxReadsAsShown();
    void messageBoxesReadAsShown_data();
    void messageBoxesReadAsShown();
};

void AccessTest::initTestCase()
{
    // As when a screen reader is listening (the platform's accessibility
    // switched on): updates go to the recorder.
    QPlatformAccessibility *platform = QGuiApplicationPrivate::platformIntegration()->accessibility();
    QVERIFY2(platform, "this platform plugin has no accessibility");
    QAccessible::installUpdateHandler(recordUpdate);
    platform->setActive(true);
    QVERIFY(QAccessible::isActive());
}

void AccessTest::init()
{
    nameChanges().clear();
}

void AccessTest::practiceCycleReadsAsShown()
{
    Harness h;
    TForm1 *f = h.show();
    checkWindowReadsAsShown(f, QString(), "idle");
    QCOMPARE(nameOf(f->Label1), QStringLiteral("练"));
    QCOMPARE(nameOf(f->Button1), QStringLiteral("开始"));
    QCOMPARE(nameOf(f->RadioGroup1), QStringLiteral("打字类型："));
    QCOMPARE(nameOf(f->RadioGroup2->item(4)), QStringLiteral("1小时"));
    QCOMPARE(nameOf(f->Label5), QString());

    // A letter drill: started, one tick, a hit, End.
    h.choose(dmUpper, 0);
    h.click("Button1");
    checkWindowReadsAsShown(f, QString(), "letter drill started");
    QCOMPARE(nameOf(f->Label3), QStringLiteral("C"));
    QCOMPARE(nameOf(f->Button1), QStringLiteral("暂停"));
    f->Timer1Timer();
    QCOMPARE(nameOf(f->Label7), QStringLiteral("0:0:1"));
    h.random.next = {3};
    h.type(QStringLiteral("b"));
    QCOMPARE(f->LetterHits, 1);
    checkWindowReadsAsShown(f, QString(), "letter hit");
    QCOMPARE(nameOf(f->Label2), QStringLiteral("D"));
    h.click("Button2");
    checkWindowReadsAsShown(f, QString(), "letter drill ended");
    QCOMPARE(nameOf(f->Label6), QStringLiteral("大写字母练习：速度：60字/分"));
    QCOMPARE(nameOf(f->Label4), QStringLiteral("完"));

    // A common-character drill: 照 国 汉 汉 on show, hints for slot 1, a hit
    // on slot 2, Pause, Continue, End.
    h.random.next = {0, 1, 2, 2};
    h.choose(dmCommon, 0);
    h.click("Button1");
    checkWindowReadsAsShown(f, QString(), "code drill started");
    QCOMPARE(nameOf(f->Label1), QStringLiteral("照"));
    QCOMPARE(nameOf(f->Label6), QString());
    // The items are drawn from glyph images where the Song face (or its
    // stand-in) has them; the name is the item all the same.
    if (!f->Label1->drawsFromGlyphImages())
        qWarning("no CJK face with these glyphs: the items are drawn by QLabel here");
    h.key(Qt::Key_F1);
    checkWindowReadsAsShown(f, QStringLiteral("照"), "F1");
    QCOMPARE(nameOf(f->Label5), QStringLiteral("JVKO"));
    h.key(Qt::Key_F2);
    checkWindowReadsAsShown(f, QStringLiteral("国"), "F2");
    h.random.next = {0};
    for (QChar c : QStringLiteral("lgyi"))
        QTest::keyClick(f->windowHandle(), c.toLatin1());
    QCOMPARE(f->CodeHits, 1);
    checkWindowReadsAsShown(f, QStringLiteral("国"), "code hit");
    QCOMPARE(nameOf(f->Label2), QStringLiteral("照"));
    h.type(QStringLiteral("jv"));
    QCOMPARE(accessibleText(f->Edit1, QAccessible::Value), QStringLiteral("jv"));
    h.click("Button1");
    checkWindowReadsAsShown(f, QStringLiteral("国"), "paused");
    QCOMPARE(nameOf(f->Button1), QStringLiteral("继续"));
    h.click("Button1");
    checkWindowReadsAsShown(f, QStringLiteral("国"), "continued");
    h.click("Button2");
    checkWindowReadsAsShown(f, QString(), "code drill ended");
    QCOMPARE(nameOf(f->Label6), QStringLiteral("五笔汉字练习：速度：0字/分"));

    // The layout button reads its caption in either layout.
    h.click("Button6");
    checkWindowReadsAsShown(f, QString(), "full screen");
    QCOMPARE(nameOf(f->Button6), QStringLiteral("窗口"));
    h.click("Button6");
    checkWindowReadsAsShown(f, QString(), "window");
    QCOMPARE(nameOf(f->Button6), QStringLiteral("全屏"));
    QCOMPARE(h.boxes.shown.size(), 0);
}

void AccessTest::hitAnnouncesNewItem_data()
{
    QTest::addColumn<int>("drill");
    QTest::addColumn<QList<int>>("draws"); // four for the start, one for the hit
    QTest::addColumn<QString>("keys");
    QTest::addColumn<int>("slot");
    QTest::addColumn<QString>("item"); // the hit slot's new item
    QTest::newRow("letters, hit on label 2") << int(dmUpper) << QList<int>{3} << "b" << 2 << "D";
    QTest::newRow("common characters, slot 2") << int(dmCommon) << QList<int>{0, 1, 2, 2, 0} << "lgyi" << 2 << "照";
    QTest::newRow("level-2 short codes, slot 3") << int(dmShortCode2) << QList<int>{0, 1, 2, 2, 0} << "gd " << 3 << "五";
    QTest::newRow("pinyin, slot 1") << int(dmPinyin) << QList<int>{0, 1, 2, 2, 1} << "zhong " << 1 << "国";
}

void AccessTest::hitAnnouncesNewItem()
{
    QFETCH(int, drill);
    QFETCH(QList<int>, draws);
    QFETCH(QString, keys);
    QFETCH(int, slot);
    QFETCH(QString, item);
    Harness h;
    TForm1 *f = h.show();
    h.random.next.assign(draws.begin(), draws.end());
    h.choose(drill, 0);
    h.click("Button1");
    QTest::qWait(0);
    nameChanges().clear();
    for (QChar c : keys)
        QTest::keyClick(f->windowHandle(), c.toLatin1());
    QCOMPARE(f->LetterHits + f->CodeHits, 1);
    QCOMPARE(h.label(slot), item);
    QCOMPARE(nameOf(f->itemLabel(slot)), item);
    QCOMPARE(nameChangesFor(f->itemLabel(slot)), 1);
    for (int i = 1; i <= 4; ++i)
        if (i != slot)
            QCOMPARE(nameChangesFor(f->itemLabel(i)), 0);
}

void AccessTest::everyControlSaysWhatItIsFor()
{
    // What a control is for is its description, never its name.
    Harness h;
    TForm1 *f = h.create();
    const QList<QWidget *> controls{f->Label1, f->Label2, f->Label3, f->Label4, f->Label5, f->Label6,
                                    f->Label7, f->Image1, f->Edit1, f->Button1, f->Button2, f->Button4,
                                    f->Button5, f->Button6, f->RadioGroup1, f->RadioGroup2};
    QSet<QString> seen;
    for (QWidget *w : controls) {
        const QString purpose = accessibleText(w, QAccessible::Description);
        QVERIFY2(!purpose.isEmpty(), w->objectName().toLatin1().constData());
        QVERIFY2(purpose != nameOf(w), w->objectName().toLatin1().constData());
        seen.insert(purpose);
    }
    QCOMPARE(seen.size(), controls.size()); // each its own
    QCOMPARE(accessibleText(f->Label1, QAccessible::Description), QStringLiteral("第一个练习项"));
    // The input box is named as a field; what is typed is its value.
    QCOMPARE(nameOf(f->Edit1), QStringLiteral("编码"));
    // The clock and the result line are announced when they change.
    f->Label7->setCaption(QStringLiteral("0:0:5"));
    f->Label6->setCaption(QStringLiteral("x"));
    QCOMPARE(nameChangesFor(f->Label7), 1);
    QCOMPARE(nameChangesFor(f->Label6), 1);
}

void AccessTest::aboutBoxReadsAsShown()
{
    Harness h;
    TForm1 *f = h.show();
    f->N2Click();
    TForm2 *about = f->Form2;
    QVERIFY(about);
    QCOMPARE(nameOf(about), QStringLiteral("关于..."));
    const QList<QWidget *> parts = about->findChildren<QWidget *>();
    int texts = 0;
    for (QWidget *w : parts) {
        if (!qobject_cast<QLabel *>(w) && !qobject_cast<QAbstractButton *>(w) && !qobject_cast<QGroupBox *>(w))
            continue;
        ++texts;
        QVERIFY2(nameOf(w) == shownBy(w), w->objectName().toLatin1().constData());
    }
    QCOMPARE(texts, 6); // three lines, the button, the group and its text
    QCOMPARE(nameOf(about->findChild<QWidget *>(QStringLiteral("Button1"))), QStringLiteral("确定(O)"));
}

void AccessTest::messageBoxesReadAsShown_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("caption");
    QTest::newRow("information") << "information" << "提示";
    QTest::newRow("plain") << "plain" << "失败";
    QTest::newRow("error report") << "error" << QString::fromUtf8(platform::ApplicationTitle);
}

void AccessTest::messageBoxesReadAsShown()
{
    QFETCH(QString, kind);
    QFETCH(QString, caption);
    const QString text = QStringLiteral("请选择打字类型");
    platform::QtMessageBoxes boxes;
    // Read the box while it is open, then close it.
    QString boxName, textName, buttonName, buttonShows;
    bool seen = false;
    QTimer::singleShot(0, [&] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        if (!box)
            return;
        seen = true;
        boxName = nameOf(box);
        for (QLabel *l : box->findChildren<QLabel *>())
            if (l->text() == text)
                textName = nameOf(l);
        if (QAbstractButton *ok = box->button(QMessageBox::Ok)) {
            buttonName = nameOf(ok);
            buttonShows = shownBy(ok);
        }
        box->accept();
    });
    if (kind == QStringLiteral("information"))
        boxes.information(text, caption);
    else if (kind == QStringLiteral("plain"))
        boxes.plain(text, caption);
    else
        boxes.errorReport(text);
    QVERIFY(seen);
    QCOMPARE(boxName, caption);
    QCOMPARE(textName, text);
    QVERIFY(!buttonShows.isEmpty());
    QCOMPARE(buttonName, buttonShows);
}

QTEST_MAIN(AccessTest)
#include "test_access.moc"
