/*
 * Converts between paths and file addresses and finds parent folders, without checking that a file
 * exists.
 */
#include "LocalFileUrl.h"

#include <QFileInfo>
#include <QUrl>

QString LocalFileUrl::fromLocalFile(const QString& path) const
{
    if (path.isEmpty())
        return QString();
    return QUrl::fromLocalFile(path).toString(QUrl::FullyEncoded);
}

QString LocalFileUrl::toLocalFile(const QString& address) const
{
    if (address.isEmpty())
        return QString();
    const QUrl url(address);
    if (url.scheme().isEmpty())
        return address;
    if (!url.isLocalFile() || !url.host().isEmpty())
        return QString();
    return url.toLocalFile();
}

QString LocalFileUrl::folderOf(const QString& path) const
{
    if (path.isEmpty())
        return QString();
    return QFileInfo(path).absolutePath();
}
