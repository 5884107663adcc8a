// The window on the displays learners have: natively on Wayland (a headless
// weston, tests/with-weston.sh) and on screens scaled to 150 % and 200 %
// (QT_SCALE_FACTOR, offscreen). The same tour runs on each: the window shown
// at its designed size, a letter drill and a code drill with its split
// picture run by keyboard, full screen and back by the button and by a
// maximise from outside, the help menu at the pointer, the About box. On a
// scaled screen the item glyphs must be drawn at the screen's resolution and
// every caption must fit its control.
//
// Keys and clicks are QtTest events handed to the real window through Qt's
// window-system interface: on Wayland no outside tool can type into a
// client, and a headless weston has no input devices.
#include "Harness.h"
#include "KeepLibraries.h"
#include "LayoutChecks.h"
#include "Sharpness.h"

#include "window/Layouts.h"
#include "window/TForm2.h"

#include <QAction>
#include <QFontMetrics>
#include <QGroupBox>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QScreen>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTimer>

#include <climits>

namespace {

TForm1 *showWindow(Harness &h)
{
    TForm1 *f = h.show();
    if (!QTest::qWaitForWindowExposed(f))
        qWarning("window not exposed");
    return f;
}

// Where a caption's ink falls when the style draws it aligned in `area`.
QRect inkIn(const QFontMetrics &fm, const QString &text, const QRect &area, Qt::Alignment align)
{
    const QRect line =
        QStyle::alignedRect(Qt::LeftToRight, align, QSize(fm.horizontalAdvance(text), fm.height()), area);
    return fm.tightBoundingRect(text).translated(line.left(), line.top() + fm.ascent());
}

// Each control's caption ink, and the area it must stay inside.
struct Fit {
    QString what;
    QRect ink, room;
};

QList<Fit> captionFits(QWidget *window)
{
    QList<Fit> out;
    auto name = [](QWidget *w, const QString &text) {
        return w->objectName() + QStringLiteral(" \"") + text + QLatin1Char('"');
    };
    for (auto *b : window->findChildren<QPushButton *>()) {
        // Inside the button's bevel, as the style lays the caption out.
        QStyleOptionButton opt;
        opt.initFrom(b);
        opt.text = b->text();
        const QRect inside = b->style()->subElementRect(QStyle::SE_PushButtonContents, &opt, b);
        QString shown = b->text();
        shown.remove(QLatin1Char('&'));
        out.append({name(b, b->text()), inkIn(b->fontMetrics(), shown, inside, Qt::AlignCenter), inside});
    }
    for (auto *r : window->findChildren<QRadioButton *>()) {
        // A radio item draws its caption to fit its row: its ink as drawn,
        // in device pixels, the item drawn with and without its caption. A
        // caption cut off at the item's edge inks the edge row: the room is
        // the item less its first and last row.
        const QString caption = r->text();
        const QImage with = r->grab().toImage();
        r->setText(QString());
        const QImage without = r->grab().toImage();
        r->setText(caption);
        QRect ink;
        for (int y = 0; y < with.height(); ++y)
            for (int x = 0; x < with.width(); ++x)
                if (with.pixel(x, y) != without.pixel(x, y))
                    ink |= QRect(x, y, 1, 1);
        out.append({name(r, caption), ink, QRect(QPoint(0, 0), with.size()).adjusted(0, 1, 0, -1)});
    }
    for (auto *g : window->findChildren<QGroupBox *>()) {
        const QFontMetrics fm = g->fontMetrics();
        out.append({name(g, g->title()),
                    inkIn(fm, g->title(), QRect(8, 0, fm.horizontalAdvance(g->title()) + 4, fm.height()), Qt::AlignCenter),
                    g->rect()});
    }
    for (auto *l : window->findChildren<QLabel *>()) {
        if (l->text().isEmpty() || l->inherits("TImage"))
            continue;
        // Sized to their text, or wrapped inside their box.
        const QSize need = l->wordWrap() ? QSize(l->width(), l->heightForWidth(l->width())) : l->sizeHint();
        out.append({name(l, l->text().left(8)), QRect(QPoint(0, 0), need), l->rect()});
    }
    for (auto *e : window->findChildren<QLineEdit *>()) {
        // A typed code of four capitals, inside the frame.
        const int frame = e->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, e);
        const QRect inside = e->rect().adjusted(frame, frame, -frame, -frame);
        out.append({name(e, QStringLiteral("WJQY")),
                    inkIn(e->fontMetrics(), QStringLiteral("WJQY"), inside, Qt::AlignLeft | Qt::AlignVCenter), inside});
    }
    return out;
}

void checkCaptionsFit(QWidget *window, int atLeast)
{
    const QList<Fit> fits = captionFits(window);
    QVERIFY(fits.size() >= atLeast);
    QStringList clipped;
    for (const Fit &f : fits) {
        if (!f.room.contains(f.ink))
            clipped << QStringLiteral("%1: ink %2,%3 %4x%5 outside %6,%7 %8x%9")
                           .arg(f.what).arg(f.ink.x()).arg(f.ink.y()).arg(f.ink.width()).arg(f.ink.height())
                           .arg(f.room.x()).arg(f.room.y()).arg(f.room.width()).arg(f.room.height());
    }
    QVERIFY2(clipped.isEmpty(), qPrintable(clipped.join(QStringLiteral("; "))));
}

} // namespace

class DisplayTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        const QString expect = qEnvironmentVariable("TAZURO_TEST_DISPLAY");
        if (expect == QStringLiteral("wayland"))
            QCOMPARE(QGuiApplication::platformName(), QStringLiteral("wayland"));
        else if (!expect.isEmpty())
            QCOMPARE(QGuiApplication::primaryScreen()->devicePixelRatio(), expect.toDouble());
        qInfo("platform %s, screen %dx%d at %g", qPrintable(QGuiApplication::platformName()),
              QGuiApplication::primaryScreen()->geometry().width(),
              QGuiApplication::primaryScreen()->geometry().height(),
              QGuiApplication::primaryScreen()->devicePixelRatio());
    }

    void cleanupTestCase() { keepLoadedLibraries(); }

    void windowShown()
    {
        Harness h;
        TForm1 *f = showWindow(h);
        QCOMPARE(f->size(), QSize(961, 520));
        QVERIFY(f->windowHandle()->isExposed());
        QCOMPARE(f->windowHandle()->size(), QSize(961, 520));
        QCOMPARE(f->Button6->text(), QStringLiteral("全屏"));
        QCOMPARE(h.boxes.shown.size(), 0);
    }

    void letterDrillByKeyboard()
    {
        Harness h;
        TForm1 *f = showWindow(h);
        h.choose(dmUpper, 0);
        h.click("Button1");
        for (int i = 1; i <= 4; ++i)
            f->itemLabel(i)->setCaption(QString(QChar(u'A' + i - 1)));
        h.random.next = {7};
        h.type(QStringLiteral("xc"));
        QCOMPARE(f->LetterHits, 1);
        QCOMPARE(h.labels(), QStringList({"A", "B", "H", "D"}));
        QCOMPARE(h.wave.played.size(), 1);
    }

    void codeDrillWithPictureByKeyboard()
    {
        Harness h;
        TForm1 *f = showWindow(h);
        h.random.next = {0, 1, 2, 2, 0};
        h.choose(dmCommon, 0);
        h.click("Button1");
        QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget *>(f->Edit1));
        h.key(Qt::Key_F2);
        QCOMPARE(f->Label5->text(), QStringLiteral("LGYI"));
        QVERIFY(f->Image1->hasPicture());
        QCOMPARE(f->Image1->width(), 221);
        h.type(QStringLiteral("lgyi"));
        QCOMPARE(f->CodeHits, 1);
        QCOMPARE(f->Edit1->text(), QString());
        QCOMPARE(h.label(2), QStringLiteral("照"));
    }

    void fullScreenByButton()
    {
        Harness h;
        TForm1 *f = showWindow(h);
        for (int round = 0; round < 2; ++round) {
            h.click("Button6");
            checkFullScreen(f);
            h.click("Button6");
            checkWindow(f);
        }
        QCOMPARE(h.boxes.shown.size(), 0);
    }

    // A maximise from outside: the title bar's maximise box asks the window
    // system for the maximised state, and the window learns the result from
    // it (on Wayland from the compositor's configure, which is what the
    // window's own decoration asks for too). The program answers with full
    // screen; the window system's restore brings the window layout back.
    void maximiseFromOutside()
    {
        // Qt 6.4's Wayland plugin now and then commits a frame after a
        // maximise without the new window geometry, and weston ends the
        // connection for it (a plain QWidget maximised and restored ten
        // times under weston is cut off in most runs). Run here it would
        // fail now and then for a fault that is not the program's; run it
        // by hand with TAZURO_TEST_WAYLAND_MAXIMISE=1.
        if (onWayland() && !qEnvironmentVariableIsSet("TAZURO_TEST_WAYLAND_MAXIMISE"))
            QSKIP("Qt 6.4 under weston: a maximise may end the connection (Qt's fault, see the comment)");
        Harness h;
        TForm1 *f = showWindow(h);
        h.choose(dmCommon, 0);
        h.click("Button1");
        const QStringList items = h.labels();
        f->windowHandle()->showMaximized();
        checkFullScreen(f);
        QCOMPARE(h.labels(), items);
        QVERIFY(f->Timer1->isActive());
        f->windowHandle()->showNormal();
        checkWindow(f);
        QCOMPARE(h.boxes.shown.size(), 0);
    }

    void helpMenuAtPointer()
    {
        Harness h;
        TForm1 *f = showWindow(h);
        const QPoint at(20, 10);
        QTest::mouseClick(f->Button5, Qt::LeftButton, Qt::NoModifier, at);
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
        if (onWayland()) {
            // The compositor places it; it knows the box belongs to the window.
            QCOMPARE(box->windowHandle()->transientParent(), f->windowHandle());
        } else {
            // (Within a pixel: on a scaled screen frames are rounded.)
            QVERIFY((box->frameGeometry().center() - f->frameGeometry().center()).manhattanLength() <= 2);
        }
        checkCaptionsFit(box, 5);
        QTest::mouseClick(box->Button1, Qt::LeftButton);
        QTRY_VERIFY(!box->isVisible());
    }

    void captionsFit()
    {
        Harness h;
        TForm1 *f = showWindow(h);
        checkCaptionsFit(f, 25); // idle: the radio groups shown
        h.choose(dmCommon, 0);
        h.click("Button1"); // 暂停, 结束 enabled
        checkCaptionsFit(f, 25);
        h.click("Button6");
        checkFullScreen(f);
        checkCaptionsFit(f, 25);
        h.click("Button6");
        checkWindow(f);
    }

    // The big item glyphs are drawn at the screen's resolution, in the window
    // and in full screen: not a 1x drawing enlarged.
    void itemGlyphSharp()
    {
        // Skipped before a window is shown only to be closed at once (on
        // Wayland, Qt 6.4's plugin once aborted closing such a window).
        if (QGuiApplication::primaryScreen()->devicePixelRatio() == 1)
            QSKIP("a screen at 1x");
        Harness h;
        TForm1 *f = showWindow(h);
        const qreal scale = f->devicePixelRatioF();
        QCOMPARE(scale, QGuiApplication::primaryScreen()->devicePixelRatio());
        for (int layout = 0; layout < 2; ++layout) {
            if (layout == 1) {
                h.click("Button6");
                checkFullScreen(f);
            }
            TLabel *label = f->Label2;
            QVERIFY(label->drawsFromGlyphImages());
            // The label as the window draws it, at its place in the window:
            // at 1.5 a control's device position can fall between pixels.
            const QImage window = f->grab().toImage();
            QCOMPARE(window.devicePixelRatio(), scale);
            const QRect place(QPointF(QPointF(label->pos()) * scale).toPoint(), (QSizeF(label->size()) * scale).toSize());
            const QImage shot = window.copy(place);
            checkGlyphSharp(shot, label, scale, layout);
        }
    }
};

QTEST_MAIN(DisplayTest)
#include "test_display.moc"
