#include "window/TForm2.h"

#include "app/Fonts.h"
#include "platform/Platform.h"

#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QWindow>

namespace {
QFont song(int pixels)
{
    QFont f(SongFaceFamily());
    f.setPixelSize(pixels);
    return f;
}
} // namespace

TForm2::TForm2(QWidget *over)
    : QWidget(nullptr, Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                           | Qt::WindowCloseButtonHint | Qt::CustomizeWindowHint)
{
    InstallFontSubstitutions();
    setObjectName(QStringLiteral("Form2"));
    setWindowTitle(QStringLiteral("关于..."));
    setFont(song(13));
    setFixedSize(351, 330);

    auto label = [this](const char *name, const QString &text, int left, int top) {
        auto *l = new QLabel(text, this);
        l->setObjectName(QString::fromLatin1(name));
        l->setFont(song(15));
        l->move(left, top);
        l->adjustSize();
        return l;
    };
    Label1 = label("Label1", QStringLiteral("名称:  Tazuro"), 63, 32);
    Label2 = label("Label2", QStringLiteral("版本:  2018"), 63, 64);
    Label5 = label("Label5", QStringLiteral("时间:  2018年9月1日"), 62, 94);

    Button1 = new QPushButton(QStringLiteral("确定(&O)"), this);
    Button1->setObjectName(QStringLiteral("Button1"));
    Button1->setGeometry(247, 120, 75, 25);
    connect(Button1, &QPushButton::clicked, this, &TForm2::Button1Click);

    GroupBox1 = new QGroupBox(QStringLiteral("说明"), this);
    GroupBox1->setObjectName(QStringLiteral("GroupBox1"));
    GroupBox1->setFont(song(15));
    GroupBox1->setGeometry(0, 152, 345, 169);

    Label6 = new QLabel(GroupBox1);
    Label6->setObjectName(QStringLiteral("Label6"));
    Label6->setFont(song(15));
    Label6->setWordWrap(true);
    Label6->setAutoFillBackground(true);
    Label6->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    Label6->setText(QStringLiteral(
        "本软件需要在英文输入法状态下进行英文字母、数字键、拼音、86版五笔练习，软件支持音效功能，电脑有声音输出，开启后练习效果更佳。"
        "在五笔练习(拼音训练)中可按键盘上的F1、F2、F3、F4键对应的汉字显示出该汉字的五笔编码(拼音)和该汉字的五笔拆解图(直观易理解)，可按多次。"
        "本次版本新增加打字界面全屏幕显示和窗口显示两种。"));
    Label6->setGeometry(GroupBox1->contentsRect().adjusted(2, 18, -2, -2));

    setTabOrder(Button1, GroupBox1);

    // Centred over the main window. On Wayland the compositor places it: it
    // is told the box belongs to the main window, and puts it where it puts
    // such windows (the big desktops: over the main window).
    if (over && !platform::CanPlaceWindows()) {
        winId();
        if (QWindow *box = windowHandle(); box && over->window()->windowHandle())
            box->setTransientParent(over->window()->windowHandle());
    } else if (over) {
        // Client areas centred on each other: the frames then are too.
        const QRect g = over->geometry();
        setGeometry(g.left() + (g.width() - width()) / 2, g.top() + (g.height() - height()) / 2, width(),
                    height());
    }
}

void TForm2::Button1Click()
{
    // Closing hides the box; it is destroyed when the program ends.
    close();
}
