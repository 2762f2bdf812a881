/*
 * Hands addresses and documents to the desktop through Qt, and raises or minimises the
 * application's top-level windows. open_url accepts only http or https with a host. open_app_fs
 * either lets the desktop choose the document's application, or starts a given executable directly
 * with the document's absolute path as its only argument.
 */
#include "app/desktop/Desktop.h"

#include <sys/stat.h>
#include <unistd.h>

#include <QApplication>
#include <QDesktopServices>
#include <QFileInfo>
#include <QProcess>
#include <QUrl>
#include <QWidget>

namespace {

bool IsWebUrl(const QUrl& url) {
    QString scheme = url.scheme().toLower();
    return url.isValid() && (scheme == QLatin1String("http") || scheme == QLatin1String("https")) &&
           !url.host().isEmpty();
}

bool IsExecutableFile(const char* path) {
    struct stat info;
    // Requires a regular file that this process may execute, so a folder with execute permission
    // is refused.
    return stat(path, &info) == 0 && S_ISREG(info.st_mode) && access(path, X_OK) == 0;
}

}  // namespace

int open_url(const char* url) {
    if (!url || !*url)
        return -1;
    // Whitespace around the text is trimmed, and the address is parsed in strict mode.
    QUrl parsed(QString::fromLatin1(url).trimmed(), QUrl::StrictMode);
    if (!IsWebUrl(parsed))
        return -1;
    return QDesktopServices::openUrl(parsed) ? 0 : 1;
}

int open_app_fs(const char* application, const char* documentPath) {
    if (!documentPath || !*documentPath || !QFileInfo::exists(QString::fromUtf8(documentPath)))
        return -1;
    // The absolute path is passed, so the started program does not depend on this process's
    // working folder.
    QString document = QFileInfo(QString::fromUtf8(documentPath)).absoluteFilePath();
    if (!application || !*application)
        return QDesktopServices::openUrl(QUrl::fromLocalFile(document)) ? 0 : -1;
    if (!IsExecutableFile(application))
        return -1;
    return QProcess::startDetached(QString::fromUtf8(application), {document}) ? 0 : -1;
}

void MakeMeTheFrontProcess() {
    QWidget* front = QApplication::activeWindow();
    for (QWidget* window : QApplication::topLevelWidgets()) {
        // Hidden windows that are not minimised are skipped, and minimised ones are restored
        // before they are raised.
        if (!window->isVisible() && !window->isMinimized())
            continue;
        if (window->isMinimized())
            window->showNormal();
        window->raise();
        // With no active window, the first window raised gets the focus.
        if (!front)
            front = window;
    }
    if (front)
        front->activateWindow();
}

void HideProcess() {
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (window->isVisible() && window->isWindow())
            window->showMinimized();
    }
}
