// Program entry: the application, the main window, the event loop.
#include "app/Fonts.h"
#include "app/TForm1.h"
#include "platform/Real.h"

#include <QApplication>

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
} // namespace

int main(int argc, char *argv[])
{
    TApplication app(argc, argv);
    InstallFontSubstitutions();

    platform::SdlMediaDevice media;
    platform::SdlWaveSound wave;
    platform::QtMessageBoxes boxes;
    platform::DesktopShell shell;
    platform::ReseededRandom random;
    app.boxes = &boxes;

    TServices services{&media, &wave, &boxes, &shell, &random, platform::ProgramFolder()};
    services.drawAhead = true;
    TForm1 form(services);
    if (form.TerminateRequested)
        return 0;
    form.show();
    return app.exec();
}
