#include "ShapefileUpload.h"

#include "HttpClient.h"
#include "ServerProtocol.h"
#include "SyncLog.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonObject>

#ifndef Q_OS_WIN
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace {

const char* const notRegular = "not a regular file";

#ifdef Q_OS_WIN

bool openRegularFile(QFile& file, const QString& path, QString& why)
{
    if (!QFileInfo(path).isFile()) {
        why = notRegular;
        return false;
    }
    file.setFileName(path);
    if (!file.open(QIODevice::ReadOnly)) {
        why = file.errorString();
        return false;
    }
    return true;
}

#else

// A pipe opened for reading waits for a writer, for ever when none comes, and a device may never
// end: the descriptor is opened without waiting and only a regular file is read from it.
bool openRegularFile(QFile& file, const QString& path, QString& why)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        why = qt_error_string(errno);
        return false;
    }
    struct stat info;
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        why = notRegular;
        ::close(fd);
        return false;
    }
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) < 0) {
        why = qt_error_string(errno);
        ::close(fd);
        return false;
    }
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        why = file.errorString();
        ::close(fd);
        return false;
    }
    return true;
}

#endif

} // namespace

bool ShapefileUpload::send(HttpClient& http, const QString& url, const QString& path, const QString& name,
                           const QString& user, const QString& password, const char* where)
{
    // The file was there when the folder was checked; it may have gone, become unreadable or been
    // replaced by something that is no file since.
    if (path.isEmpty()) {
        qCWarning(lcSync).noquote() << where << "file not found:" << name;
        return false;
    }
    QFile file;
    QString why;
    if (!openRegularFile(file, path, why)) {
        qCWarning(lcSync).noquote() << where << "cannot read" << name << "-" << why;
        return false;
    }
    QString reply;
    const int status = http.postFile(url, "application/octet-stream", file, reply, user, password);
    if (status != 200)
        return false;
    QJsonObject root;
    return ServerProtocol::parseObject(reply, ServerProtocol::Charset::Latin1, where, root) &&
           ServerProtocol::isStatusOk(root);
}
