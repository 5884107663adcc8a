// The start-up floor: a bare Qt window of the main window's size with four
// 200-px CJK labels. With FLOOR_PAINT_STAMP set it prints, once, the wall
// clock (microseconds since the epoch) when its first frame has been painted.
#include <QApplication>
#include <QLabel>
#include <QWidget>

#include <cstdio>
#include <ctime>

namespace {
class FloorWindow : public QWidget {
public:
    bool stamp = qEnvironmentVariableIsSet("FLOOR_PAINT_STAMP");

protected:
    void paintEvent(QPaintEvent *) override
    {
        // The top-level is painted first; the labels follow in the same frame,
        // so the stamp is taken once that event has gone round.
        if (!stamp)
            return;
        stamp = false;
        QMetaObject::invokeMethod(this, [] {
            timespec ts;
            clock_gettime(CLOCK_REALTIME, &ts);
            std::printf("first-paint %lld\n", (long long)ts.tv_sec * 1000000 + ts.tv_nsec / 1000);
            std::fflush(stdout);
        }, Qt::QueuedConnection);
    }
};
} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    FloorWindow w;
    w.setWindowTitle(QStringLiteral("Floor"));
    w.setFixedSize(961, 520);
    QFont font(QStringLiteral("AR PL UMing CN"));
    font.setPixelSize(200);
    const int lefts[] = {23, 258, 503, 741};
    for (int left : lefts) {
        auto *label = new QLabel(QStringLiteral("练"), &w);
        label->setFont(font);
        label->move(left, 155);
        label->adjustSize();
    }
    w.show();
    return app.exec();
}
