#pragma once

#include <QString>
#include <QUrl>

namespace kpx {

// One entry of the download queue: a request not yet sent, with the context it carries.
struct DownloadRequest
{
    QUrl url;
    int verb = 0;
    int kind = 0;
    QString attrName;
    int attrId = 0;
    int rasterId = 0;
    int tileX = 0;
    int tileY = 0;
    int tileZ = 0;
};

} // namespace kpx
