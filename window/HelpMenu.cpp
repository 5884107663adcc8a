// The help button's menu: reference documents, the download page, the About box.
#include "app/TForm1.h"
#include "window/TForm2.h"

#include "BuildSettings.h"

#include <QAction>
#include <QCursor>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>

#include <optional>

namespace {
// Where the pointer let go of the help button: the menu opens there. Where
// the pointer is on the screen is not always known to a program (on Wayland
// only within its own windows), but a click's place always is.
class ReleasePlace : public QObject {
public:
    explicit ReleasePlace(QObject *parent) : QObject(parent)
    {
        setObjectName(QStringLiteral("ReleasePlace"));
    }
    std::optional<QPoint> at;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // A release over the button is a click.
        if (event->type() == QEvent::MouseButtonRelease) {
            const auto *mouse = static_cast<QMouseEvent *>(event);
            if (static_cast<QWidget *>(watched)->rect().contains(mouse->position().toPoint()))
                at = mouse->globalPosition().toPoint();
        }
        return false;
    }
};
} // namespace

void TForm1::createPopupMenu()
{
    PopupMenu1 = new QMenu(this);
    PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
    auto add = [this](const char *name, const QString &caption, void (TForm1::*handler)()) {
        QAction *a = PopupMenu1->addAction(caption);
        a->setObjectName(QString::fromLatin1(name));
        connect(a, &QAction::triggered, this, [this, handler] { Guard([this, handler] { (this->*handler)(); }); });
        return a;
    };
    N1 = add("N1", QStringLiteral("软件更新"), &TForm1::N1Click);
    N2 = add("N2", QStringLiteral("关于软件说明"), &TForm1::N2Click);
    N3 = add("N3", QStringLiteral("标准键盘键位图"), &TForm1::N3Click);
    N4 = add("N4", QStringLiteral("数字键盘指法图"), &TForm1::N4Click);
    N861 = add("N861", QStringLiteral("五笔字根表86版"), &TForm1::N861Click);
    N5 = add("N5", QStringLiteral("五笔字型简述"), &TForm1::N5Click);
    if (Button5)
        Button5->installEventFilter(new ReleasePlace(Button5));
}

void TForm1::Button5Click()
{
    // At the pointer: where it clicked the button, or (the button pressed
    // from the keyboard) where it stands.
    auto *place = static_cast<ReleasePlace *>(
        Button5->findChild<QObject *>(QStringLiteral("ReleasePlace"), Qt::FindDirectChildrenOnly));
    QPoint at = QCursor::pos();
    if (place && place->at) {
        at = *place->at;
        place->at.reset();
    }
    PopupMenu1->popup(at);
}

void TForm1::openDocument(const QString &fileName)
{
    m_services.shell->openDocument(m_services.folder + fileName);
}

void TForm1::N1Click()
{
    m_services.shell->openUrl(QString::fromUtf8(buildsettings::DownloadUrl));
}

void TForm1::N2Click()
{
    // A new box each time, owned by the application (destroyed at exit).
    Form2 = new TForm2(this);
    AboutBoxes.append(Form2);
    Form2->show();
}

void TForm1::N3Click() { openDocument(QStringLiteral("标准键盘键位图.jpg")); }
void TForm1::N4Click() { openDocument(QStringLiteral("数字键盘指法图.jpg")); }
void TForm1::N861Click() { openDocument(QStringLiteral("五笔字根表86版.jpg")); }
void TForm1::N5Click() { openDocument(QStringLiteral("五笔字型简述.doc")); }
