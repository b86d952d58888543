/*
 * Turns a photo's table, project and code into a request address and a local path, then streams
 * the answer into that path. The kind that forTable gives belongs in address and its prefix in
 * prepareTarget; the address and the path are what fetch takes. prepareTarget has to come before
 * fetch because it makes the folders, and its empty text means there is no place to fetch into. No
 * state lasts between calls.
 */
#include "PhotoFileDownload.h"

#include "CheckedFile.h"
#include "HttpClient.h"
#include "PhotoDownloadName.h"
#include "ServerProtocol.h"
#include "SyncLog.h"

#include <QDir>
#include <QFileInfo>

namespace {

const char* const kWhere = "DizServices::downloadSinglePhoto";

// A gateway in front of the server (a reverse proxy, a load balancer) answers so when the server
// behind it is restarting, overloaded or silent, often only after a time-out of its own.
bool gatewayWithoutServer(int status)
{
    return status == 502 || status == 503 || status == 504;
}

} // namespace

bool PhotoFileDownload::forTable(const QString& table, QString& what, QString& prefix)
{
    // The prefix decides the answer; both outputs are overwritten even when it is false.
    prefix = PhotoDownloadName::prefixOf(table);
    what = table == QLatin1String("node_photos")      ? QStringLiteral("node")
           : table == QLatin1String("segment_photos") ? QStringLiteral("segment")
                                                      : QString();
    return !prefix.isEmpty();
}

QString PhotoFileDownload::address(const QString& apiBase, int project, const QString& what,
                                   const QString& code)
{
    // Both encoded texts go in through one arg call: set one after the other, a %2F in the first
    // would be taken for a place marker by the second.
    return QString("%1/getPhoto?pkid=%2&what=%3&code=%4")
        .arg(apiBase)
        .arg(project)
        .arg(ServerProtocol::encode(what), ServerProtocol::encode(code));
}

QString PhotoFileDownload::prepareTarget(const QString& pictures, int project, const QString& prefix,
                                         const QString& code)
{
    // An unknown pictures folder would make a relative path: a file in the working folder.
    if (pictures.isEmpty() || !QFileInfo(pictures).isAbsolute()) {
        qCWarning(lcSync) << kWhere << "no pictures folder:" << pictures;
        return QString();
    }
    if (!PhotoDownloadName::holdsCode(code)) {
        qCWarning(lcSync) << kWhere << "photo code refused for a file name:" << code;
        return QString();
    }
    const QString folder = PhotoDownloadName::folder(pictures, project);
    const QString name = PhotoDownloadName::fileName(prefix, code);
    const QString path = QDir::cleanPath(folder + "/" + name);
    // cleanPath has folded away ".." steps, so a name that climbs out shows another parent:
    // "/p/corvan/7" with "../n_a.jpg" gives "/p/corvan". The test stands before mkpath, so a
    // refused path makes no folder.
    if (QFileInfo(path).absolutePath() != folder) {
        qCWarning(lcSync) << kWhere << "photo path leaves its folder:" << path;
        return QString();
    }
    // A new home folder may have no pictures folder yet: it is made with the two below it.
    if (!QDir().mkpath(folder)) {
        qCWarning(lcSync) << kWhere << "cannot make the folder" << folder;
        return QString();
    }
    return path;
}

PhotoFileDownload::Outcome PhotoFileDownload::fetch(HttpClient& http, const QString& url,
                                                    const QString& target, const QString& user,
                                                    const QString& password)
{
    CheckedFile file(target, CheckedFile::Content::Picture);
    // Opened before the request, so a target that cannot be written costs no transfer.
    if (!file.open()) {
        qCWarning(lcSync) << kWhere << "cannot write" << target << file.errorText();
        return Outcome::Failed;
    }
    const int status = http.getToSink(
        url, [&file](const char* data, qint64 size) { return file.append(data, size); }, user, password);
    if (status != 200) {
        // The file's own error is looked at ahead of the status, since a failed write may be what
        // ended the transfer.
        if (!file.errorText().isEmpty())
            qCWarning(lcSync) << kWhere << "cannot write" << target << file.errorText();
        else if (status == HttpClient::Unreachable)
            qCWarning(lcSync) << kWhere << "the server cannot be reached";
        else if (status == HttpClient::Stalled)
            qCWarning(lcSync) << kWhere << "the server's answer stopped";
        else if (gatewayWithoutServer(status))
            qCWarning(lcSync) << kWhere << "the server's gateway answered" << status;
        else if (status == 0)
            qCWarning(lcSync) << kWhere << "the transfer failed";
        else
            qCWarning(lcSync) << kWhere << "the server answered" << status;
        file.discard();
        if (status == HttpClient::Unreachable)
            return Outcome::Unreachable;
        // Tells trouble that may pass from a final answer: 503 gives Passing, 404 or 500 gives
        // Failed.
        return status == HttpClient::Stalled || gatewayWithoutServer(status) ? Outcome::Passing
                                                                             : Outcome::Failed;
    }
    // Status 200 says nothing about the body: an error page sent with it is refused here, and the
    // target stays as it was.
    if (!file.commit()) {
        qCWarning(lcSync) << kWhere << "photo refused:" << file.errorText();
        return Outcome::Failed;
    }
    return Outcome::Fetched;
}
