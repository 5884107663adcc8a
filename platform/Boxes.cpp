// Message boxes and the desktop opener on Qt.
#include "platform/Real.h"

#include <QDesktopServices>
#include <QMessageBox>
#include <QUrl>

namespace platform {

namespace {
void showBox(QMessageBox::Icon icon, const QString &caption, const QString &text)
{
    // No parent: the boxes are not owned by the main window.
    QMessageBox box(icon, caption, text, QMessageBox::Ok);
    box.exec();
}
} // namespace

void QtMessageBoxes::information(const QString &text, const QString &caption)
{
    showBox(QMessageBox::Information, caption, text);
}

void QtMessageBoxes::plain(const QString &text, const QString &caption)
{
    showBox(QMessageBox::NoIcon, caption, text);
}

void QtMessageBoxes::errorReport(const QString &text)
{
    showBox(QMessageBox::Critical, QString::fromUtf8(ApplicationTitle), text);
}

void DesktopShell::openDocument(const QString &path)
{
    QDesktopServices::openUrl(QUrl::fromLocalFile(path));
}

void DesktopShell::openUrl(const QString &url)
{
    QDesktopServices::openUrl(QUrl(url, QUrl::StrictMode));
}

} // namespace platform
