/*
 * Opens an existing local file through a replaceable handler, or through the desktop when none is
 * set.
 */
#include "DesktopOpener.h"

#include <QDesktopServices>
#include <QFileInfo>
#include <QMutex>
#include <QMutexLocker>

namespace {

QMutex handlerMutex;
DesktopOpener::Handler& handler()
{
    static DesktopOpener::Handler current;
    return current;
}

} // namespace

bool DesktopOpener::open(const QString& pathOrUrl)
{
    const QUrl url = pathOrUrl.startsWith("file:") ? QUrl(pathOrUrl) : QUrl::fromLocalFile(pathOrUrl);
    if (!url.isLocalFile() || !QFileInfo::exists(url.toLocalFile()))
        return false;
    // The handler is copied under the mutex and called after its release, so it may itself call
    // setHandler without deadlock.
    Handler h;
    {
        QMutexLocker lock(&handlerMutex);
        h = handler();
    }
    return h ? h(url) : QDesktopServices::openUrl(url);
}

void DesktopOpener::setHandler(Handler h)
{
    QMutexLocker lock(&handlerMutex);
    handler() = std::move(h);
}
