#include "PhotoImage.h"

#include "PhotoImageProvider.h"

#include <QUrl>

QString PhotoImage::address(const QString& source) const
{
    return PhotoImageProvider::addressOf(source);
}

QSize PhotoImage::shownSize(const QString& source) const
{
    const QUrl url(source);
    if (!url.isLocalFile())
        return QSize();
    return PhotoImageProvider::shownSize(url.toLocalFile());
}
