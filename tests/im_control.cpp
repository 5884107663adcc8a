// A plain text field, as any program has one: the input-method tests type the
// same keys into it to show that the input method really turns them into
// Chinese. Prints "window <id>" once it is on the screen and "text <utf-8>"
// on each change; on standard input, "clear" empties the field and "focus"
// gives it the focus again, and each command, once carried out, is answered
// with "done <command>" (a test that goes on before the answer could find a
// late "focus" taking the keyboard from the input method in mid-word).
#include <QApplication>
#include <QLineEdit>
#include <QSocketNotifier>
#include <QTimer>
#include <QWindow>

#include <cstdio>
#include <unistd.h>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QLineEdit field;
    field.setObjectName(QStringLiteral("Control"));
    field.setWindowTitle(QStringLiteral("im_control"));
    field.resize(300, 40);
    QObject::connect(&field, &QLineEdit::textChanged, [](const QString &text) {
        std::printf("text %s\n", text.toUtf8().constData());
        std::fflush(stdout);
    });
    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QByteArray pending;
    QObject::connect(&input, &QSocketNotifier::activated, [&] {
        char buffer[256];
        const ssize_t n = ::read(STDIN_FILENO, buffer, sizeof buffer);
        if (n <= 0) {
            app.quit(); // the test has gone
            return;
        }
        pending.append(buffer, int(n));
        for (qsizetype end; (end = pending.indexOf('\n')) >= 0; pending.remove(0, end + 1)) {
            const QByteArray command = pending.left(end).trimmed();
            if (command == "clear") {
                field.clear();
            } else if (command == "focus") {
                // The field takes the focus again, as after a click.
                field.clearFocus();
                field.setFocus();
            } else {
                continue;
            }
            std::printf("done %s\n", command.constData());
            std::fflush(stdout);
        }
    });
    field.show();
    // The window is named once it is on the screen, ready for the keyboard.
    QTimer shown;
    QObject::connect(&shown, &QTimer::timeout, [&] {
        if (!field.windowHandle() || !field.windowHandle()->isExposed())
            return;
        shown.stop();
        std::printf("window %llu\n", static_cast<unsigned long long>(field.winId()));
        std::fflush(stdout);
    });
    shown.start(20);
    return app.exec();
}
