// Program entry: the application, the main window, the event loop.
#include "app/Fonts.h"
#include "app/TForm1.h"
#include "platform/Real.h"
#include "platform/Signals.h"

#include <QApplication>
#include <QDialog>

namespace {
// Errors that escape a handler anywhere in the event loop are reported and
// the loop goes on.
class TApplication : public QApplication {
public:
    using QApplication::QApplication;
    platform::MessageBoxes *boxes = nullptr;
    bool notify(QObject *receiver, QEvent *event) override
    {
        try {
            return QApplication::notify(receiver, event);
        } catch (const platform::Error &e) {
            if (boxes)
                boxes->errorReport(e.text());
        } catch (const std::exception &e) {
            if (boxes)
                boxes->errorReport(QString::fromLocal8Bit(e.what()));
        }
        return false;
    }
};

// The end asked for by a signal: boxes still open are closed as their OK
// button closes them, and every event loop is left, including those of boxes
// and menus inside a handler; main then closes the window as 退出 does.
void leaveEventLoops()
{
    if (QWidget *popup = QApplication::activePopupWidget())
        popup->close();
    for (QWidget *w : QApplication::topLevelWidgets())
        if (auto *box = qobject_cast<QDialog *>(w); box && box->isVisible())
            box->reject();
    QCoreApplication::exit(0);
}
} // namespace

int main(int argc, char *argv[])
{
    // Before anything else, so that no library installs handlers of its own
    // for these signals first.
    platform::TerminationSignals::install();
    StartFontLookup();
    TApplication app(argc, argv);
    platform::TerminationSignals::watch(&app, leaveEventLoops);
    // A desktop session's logout asks nothing of the program (it keeps
    // nothing to save, so commitDataRequest is left alone) and its end
    // arrives as a Quit event, which closes the boxes and the window.
    InstallFontSubstitutions();

    platform::RealMediaDevice media;
    platform::RealWaveSound wave;
    platform::QtMessageBoxes boxes;
    platform::DesktopShell shell;
    platform::ReseededRandom random;
    app.boxes = &boxes;

    TServices services{&media, &wave, &boxes, &shell, &random, platform::ProgramFolder()};
    services.drawAhead = true;
    TForm1 form(services);
    app.boxes = form.services().boxes;
    int status = 0;
    if (!form.TerminateRequested && !platform::TerminationSignals::arrived()) {
        form.show();
        status = app.exec();
    }
    form.close();
    app.boxes = &boxes; // the window's boxes go with it
    return status;
}
