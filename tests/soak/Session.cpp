// A full session on the real sound services, for the leak check: start-up,
// every drill with hits, hints and pictures, pause and continue, both
// layouts, the help menu, About boxes, the time-up, and the exit button.
// Under LeakSanitizer the process's exit then reports anything not freed.
#include "Drive.h"
#include "Soak.h"
#include "World.h"

#include "window/TForm2.h"

#include <QAction>
#include <QMenu>

namespace soak {

int RunSession()
{
    int problems = 0;
    auto need = [&](bool ok, const char *what) {
        if (!ok) {
            ++problems;
            Say("session: %s\n", what);
        }
    };
    {
        World w(7, true);
        if (!w.copyAssets())
            return 2;
        TForm1 *f = w.create(true);
        need(!f->TerminateRequested && w.boxes.shown.isEmpty(), "start-up not clean");
        need(w.media->mode() == platform::ModePlaying, "no start-up music");

        // A hint before anything was drawn asks for picture 0: one report.
        Choose(f, dmCommon, 0);
        Click(f->Edit1);
        Key(f, Qt::Key_F1);
        need(w.boxes.errors() == 1, "hint before any draw not reported once");
        w.boxes.shown.clear();

        int hints = 0, pictures = 0;
        for (int mode = dmUpper; mode <= dmCommon; ++mode) {
            Choose(f, mode, mode == dmUpper ? 0 : mode);
            Click(f->Button1);
            need(f->Button1->text() == QStringLiteral("暂停"), "drill did not start");
            const int before = f->LetterHits + f->CodeHits;
            for (int n = 0; n < 12; ++n)
                TypeAnswer(f, n % 4);
            need(f->LetterHits + f->CodeHits > before, "no hits");
            if (IsCodeDrill(mode)) {
                for (int k = 0; k < 8; ++k) {
                    Key(f, Qt::Key(Qt::Key_F1 + k % 4), k >= 4 ? Qt::ShiftModifier : Qt::NoModifier);
                    ++hints;
                    pictures += f->Image1->hasPicture();
                }
            }
            // Pause, the full-screen switch while paused, continue.
            Click(f->Button1);
            Click(f->Button6);
            QApplication::processEvents();
            need(f->isFullScreen() && !f->KeyPreview && !f->Edit1->isEnabled(), "switch while paused");
            Click(f->Button1);
            for (int i = 0; i < 5; ++i)
                w.tick1();
            // The help menu, opened and closed with Escape; an About box.
            Click(f->Button5);
            if (QWidget *popup = QApplication::activePopupWidget())
                QTest::keyClick(popup, Qt::Key_Escape);
            f->N2->trigger();
            QApplication::setActiveWindow(f);
            // Back to the window layout through the title bar's restore.
            f->setWindowState(f->windowState() & ~(Qt::WindowMaximized | Qt::WindowFullScreen));
            QApplication::processEvents();
            QApplication::processEvents();
            if (mode == dmUpper) {
                // This one runs to its time limit.
                for (int i = 0; i < 60 && f->Timer1->isActive(); ++i)
                    w.tick1();
                need(f->Button1->text() == QStringLiteral("开始"), "no time-up");
            } else {
                Click(f->Button2);
            }
            need(f->Label6->text().endsWith(QStringLiteral("字/分")), "no result line");
            w.tick2();
        }
        need(pictures > 0 && hints > 0, "no hints or pictures");
        for (QAction *a : {f->N1, f->N3, f->N4, f->N861, f->N5})
            a->trigger();
        need(w.shell.documents.size() == 4 && w.shell.urls.size() == 1, "help items");
        // Title-bar maximise, then the button back to the window.
        f->setWindowState(f->windowState() | Qt::WindowMaximized);
        QApplication::processEvents();
        QApplication::processEvents();
        need(f->isFullScreen(), "title-bar maximise");
        Click(f->Button6);
        QApplication::processEvents();
        need(!f->isFullScreen(), "back to the window");
        for (int i = 0; i < int(f->AboutBoxes.size()) - 2; ++i)
            if (f->AboutBoxes[i])
                Click(f->AboutBoxes[i]->Button1);
        need(f->AboutBoxes.size() == 8, "About boxes");
        need(w.boxes.shown.isEmpty(), "unexpected messages");
        for (const BoxRecord &b : w.boxes.shown)
            Say("  %s: %s\n", qPrintable(b.kind), qPrintable(b.text));
        // The exit button closes the window; the window then goes.
        Click(f->Button4);
        need(!f->isVisible(), "exit button");
        w.destroy();
        need(w.sdlMedia->mode() == platform::ModeNotReady, "music still open after the window went");
        Say("session: 8 drills, %d hints, %d with a picture, %lld hit sounds, About boxes 8; %s\n", hints, pictures,
            qlonglong(w.watchedWave.played.size()), problems ? "PROBLEMS" : "as it should be");
    }
    QApplication::processEvents();
    return problems ? 1 : 0;
}

int ProbeUndo()
{
    // Keys typed into the box during a digit drill, the drill ended (the box
    // is emptied), then the common-characters drill: Alt+Backspace, the
    // desktop's undo key in a line edit.
    World w(7, false);
    w.copyAssets();
    TForm1 *f = w.create(true);
    Choose(f, dmDigits, 0);
    Click(f->Button1);
    Click(f->Edit1);
    Type(f, "1]");
    const QString typed = f->Edit1->text();
    Click(f->Button2);
    const QString afterEnd = f->Edit1->text();
    Choose(f, dmCommon, 0);
    Click(f->Button1);
    Click(f->Edit1);
    Key(f, Qt::Key_Backspace, Qt::AltModifier);
    Say("probe-undo: box after typing '%s', after End '%s', after Alt+Backspace in the common-characters drill '%s'\n",
        qPrintable(typed), qPrintable(afterEnd), qPrintable(f->Edit1->text()));
    return f->Edit1->text().isEmpty() ? 0 : 1;
}

int ProbeClose()
{
    int bad = 0;
    for (int way = 0; way < 16; ++way) {
        World w(7, false);
        w.copyAssets();
        TForm1 *f = w.create(true);
        if (way & 1) {
            Choose(f, dmShortCode1, 0);
            Click(f->Button1);
            if (way & 8)
                Click(f->Button1); // paused
        }
        if (way & 2) {
            f->setWindowState(f->windowState() | Qt::WindowMaximized);
        } else {
            Click(f->Button6);
        }
        for (int i = 0; i < 5; ++i)
            QApplication::processEvents();
        const bool full = f->isFullScreen();
        if (way & 4) {
            f->Button4->setFocus();
            QTest::keyClick(f->windowHandle(), Qt::Key_Space);
        } else {
            f->Button4->click();
        }
        for (int i = 0; i < 5; ++i)
            QApplication::processEvents();
        Say("probe-close: %s, %s, drill %d paused %d: full screen %d, after 退出 visible %d, data present %d, Button6 '%s'\n",
            way & 2 ? "title-bar maximise" : "Button6", way & 4 ? "Space on 退出" : "退出 clicked", way & 1, (way & 8) != 0, int(full), int(f->isVisible()),
            int(f->Data.ShortCode1Text.present), qPrintable(f->Button6->text()));
        bad += f->isVisible();
    }
    return bad ? 1 : 0;
}

} // namespace soak
