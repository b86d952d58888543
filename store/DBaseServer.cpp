// DBase's account with the project server: addresses, test-server choice, login, users and groups,
// the application update download.

#include "BoundedJson.h"
#include "DBase.h"
#include "DownloadVerb.h"
#include "StoreLog.h"
#include "UpdateDownload.h"

#include <QAuthenticator>
#include <QCryptographicHash>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMutexLocker>
#include <QNetworkReply>
#include <QStandardPaths>
#include <QTextStream>
#include <QUrl>
#include <cmath>

namespace {

// Reported when a request got no usable answer. onInitLogin also sends it for a bad status or
// body, where the handlers of doLogin, users and groups send an empty text.
const QString unknownError = QStringLiteral("Unknown error");

// What the application update may take: it is written to disk, but a server must not fill it.
constexpr qint64 updateLimitBytes = qint64(4) * 1024 * 1024 * 1024;
// One hour: 60 * 60 * 1000 = 3600000 ms. In the byte limit above, the qint64 on the first factor
// makes the whole product 64-bit, as 4 GiB does not fit an int.
constexpr int updateLimitMs = 60 * 60 * 1000;

QString md5Hex(const QString& text)
{
    // The text is hashed as Latin-1 bytes and returned as 32 lower-case hex digits. Another
    // encoding would change the hash of a password with accented letters.
    return QString::fromLatin1(QCryptographicHash::hash(text.toLatin1(), QCryptographicHash::Md5).toHex());
}

// The reply failed before the server answered (no connection, TLS refused, credentials refused)
// or was ended before it was whole (too large, too slow). A reply with an HTTP status is judged by
// that status instead.
bool isNetworkError(QNetworkReply* reply)
{
    if (reply->error() == QNetworkReply::NoError)
        return false;
    // These two are tested before the status, because such a reply can already carry one: 401 when
    // credentials are refused, or 200 when the transfer is cancelled halfway through the body.
    if (reply->error() == QNetworkReply::AuthenticationRequiredError ||
        reply->error() == QNetworkReply::OperationCanceledError)
        return true;
    // Qt also sets an error for answers such as 404. Those have a status, so this returns false
    // and the handler goes on to judge httpStatus.
    return !reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).isValid();
}

int httpStatus(QNetworkReply* reply)
{
    // Without a status the attribute is an invalid variant and this gives 0, which equals no HTTP
    // status a handler tests for.
    return reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
}

// The reply's body as a JSON object; false (logged) when it does not parse or is not an object.
bool readObject(QNetworkReply* reply, const char* where, QJsonObject& out)
{
    QByteArray body;
    if (!kpx::DownloadManager::readBody(reply, body))
        return false;
    QJsonDocument doc;
    if (!boundedjson::readDocument(body, doc, lcStore, where) || !doc.isObject())
        return false;
    // The output is assigned only on success; after a false return the caller's object is as it
    // was.
    out = doc.object();
    return true;
}

QString textOf(const QJsonValue& v)
{
    return v.isString() ? v.toString() : QString();
}

int intOf(const QJsonValue& v)
{
    return v.isDouble() ? v.toInt() : 0;
}

// Every value is percent-encoded; letters, digits and "-._~" stay as they are.
QString encodedQuery(const QList<QPair<QString, QString>>& items)
{
    QStringList parts;
    // Names and values are encoded before they are joined, so a separator inside a value cannot
    // split it: "a&b=c" is sent as "a%26b%3Dc".
    for (const auto& item : items)
        parts << QString::fromLatin1(QUrl::toPercentEncoding(item.first) + '=' +
                                     QUrl::toPercentEncoding(item.second));
    return parts.join('&');
}

} // namespace

void DBase::initServer(const QString& serverAddress)
{
    serverUrl = serverAddress.isEmpty() ? QStringLiteral("https://" KPX_SERVER_HOST) : serverAddress;
    while (serverUrl.endsWith('/'))
        serverUrl.chop(1);
    servicePath = "/tessa/services/" + appName.toLower();
    if (downloadsFolder().isEmpty())
        return;
    // switchToTest and switchToProd change only this marker file, not testMode or servicePath.
    // Their choice takes effect when this method runs again.
    if (QFile::exists(testMarkerFile())) {
        testMode = true;
        servicePath = "/tessadev/services/" + appName.toLower();
    }
}

QString DBase::downloadsFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::DownloadLocation);
}

QString DBase::testMarkerFile() const
{
    return downloadsFolder() + QString("/Corvan%1.test").arg(appName);
}

QString DBase::getServiceUrl() const
{
    return serverUrl + servicePath;
}

QString DBase::getApiUrl() const
{
    // replace() changes the string it is called on, so it works on a copy of servicePath. With an
    // appName of "Abc", "/tessadev/services/abc" becomes "/tessadev/API", which keeps the choice
    // of test or production.
    return serverUrl + QString(servicePath).replace("/services/" + appName.toLower(), "/API");
}

void DBase::setIsObsolete(bool value)
{
    isObsolete = value;
}

bool DBase::getIsObsolete()
{
    return isObsolete;
}

void DBase::setLastReleasePath(QString value)
{
    QMutexLocker lock(&serverMutex);
    lastReleasePath = value;
}

QString DBase::getLastReleasePath()
{
    // The copy to return is made before the lock ends, so a setLastReleasePath on another thread
    // cannot change the string while it is being read.
    QMutexLocker lock(&serverMutex);
    return lastReleasePath;
}

QString DBase::getUpdateFilePath() const
{
    QMutexLocker lock(&serverMutex);
    return updateFilePath;
}

bool DBase::getTestMode()
{
    return testMode;
}

QString DBase::getLastUserRole()
{
    return lastUserRole;
}

QVariantList DBase::getServerVarList()
{
    // The user list and the group list share this one member, and each reply replaces it. Read it
    // on usersReady or groupsReady, before the next reply arrives.
    return serverVarList;
}

bool DBase::canBeCode(QString fieldValue)
{
    // Only ASCII letters, digits, "_" and "." pass: "AB_1.2" is accepted, "A-1" and "è" are not.
    // An empty text returns true, so a caller that needs a value must check for that itself.
    for (const QChar c : fieldValue) {
        const ushort u = c.unicode();
        const bool ok = (u >= '0' && u <= '9') || (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') ||
                        u == '_' || u == '.';
        if (!ok)
            return false;
    }
    return true;
}

bool DBase::switchToTest()
{
    if (downloadsFolder().isEmpty()) {
        qCDebug(lcStore) << "Could not obtain writable location.";
        return false;
    }
    // A new account may have no downloads folder yet; without it the switch could never be made.
    if (!QDir().mkpath(downloadsFolder())) {
        qCWarning(lcStore) << "DBase::switchToTest: cannot create" << downloadsFolder();
        return false;
    }
    QFile marker(testMarkerFile());
    // ReadWrite creates the file if it is missing and does not truncate an existing one. Switching
    // twice just writes the same text over itself.
    if (!marker.open(QIODevice::ReadWrite))
        return false;
    marker.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    QTextStream out(&marker);
    out << "Use test server\n";
    // The stream buffers its text, so it must be flushed before its status and the file's error
    // can tell whether the write worked.
    out.flush();
    return out.status() == QTextStream::Ok && marker.error() == QFileDevice::NoError;
}

bool DBase::switchToProd()
{
    if (downloadsFolder().isEmpty()) {
        qCDebug(lcStore) << "Could not obtain writable location.";
        return false;
    }
    const QString path = testMarkerFile();
    // No marker already means production, so that case is a success and not a failed removal.
    if (QFile::exists(path))
        return QFile::remove(path);
    return true;
}

QUrl DBase::serviceRequestUrl(const QString& path, const QList<QPair<QString, QString>>& query) const
{
    QUrl url(serverUrl);
    // The path is given as plain text, and QUrl encodes what needs it. The query below is already
    // encoded by encodedQuery and is set in strict mode, so that its percent signs are not encoded
    // a second time.
    url.setPath(servicePath + path, QUrl::DecodedMode);
    if (!query.isEmpty())
        url.setQuery(encodedQuery(query), QUrl::StrictMode);
    return url;
}

// ---------------------------------------------------------------- requests

bool DBase::doLogin(QString user, QString pass, QString role)
{
    // Login takes two requests. The values are kept in members because onInitLogin needs them for
    // the second one, after the server has answered the first with its seed.
    userName = user;
    userPass = pass;
    reqRole = role;
    ++pendingLogins;
    // The text "initlogin" comes back as attrName in unhandledReply and selects the handler there,
    // so both places must use the same spelling, case included.
    downloadManager.download(serviceRequestUrl("/initLogin", {{"userid", userName}}), VerbGet, 0, "initlogin",
                             0, 0, 0, 0, 0);
    // True says only that the request was handed over. The result of the login comes later with
    // loginCompleted.
    return true;
}

bool DBase::askUsers(QString userid)
{
    QList<QPair<QString, QString>> query;
    // An empty id sends no "user" parameter at all, rather than one with an empty value.
    if (!userid.isEmpty())
        query.append({"user", userid});
    downloadManager.download(serviceRequestUrl("/users", query), VerbGet, 0, "getUsers", 0, 0, 0, 0, 0);
    return true;
}

bool DBase::askGroups(QString groupid)
{
    QList<QPair<QString, QString>> query;
    if (!groupid.isEmpty())
        query.append({"group", groupid});
    downloadManager.download(serviceRequestUrl("/groups", query), VerbGet, 0, "getGroups", 0, 0, 0, 0, 0);
    return true;
}

bool DBase::saveUser(QString userid, QString pass, QString role, QString groups, int is_enabled)
{
    QList<QPair<QString, QString>> query{{"user", userid}, {"role", role}};
    // An empty password or group list is left out of the request, while role and is_enabled are
    // sent in each case.
    if (!pass.isEmpty())
        query.append({"pass", pass});
    if (!groups.isEmpty())
        query.append({"groups", groups});
    query.append({"is_enabled", QString::number(is_enabled)});
    downloadManager.downloadData(serviceRequestUrl("/users", query), VerbPost, 0, "setUser", 0, QByteArray(),
                                 QString());
    return true;
}

bool DBase::saveGroup(QString groupid, QString descr, int is_enabled)
{
    const QList<QPair<QString, QString>> query{
        {"group", groupid}, {"desc", descr}, {"is_enabled", QString::number(is_enabled)}};
    // Uses the same tag as saveUser, so onSetUser handles the answer and the result of saving a
    // group also arrives as userSaved.
    downloadManager.downloadData(serviceRequestUrl("/groups", query), VerbPost, 0, "setUser", 0, QByteArray(),
                                 QString());
    return true;
}

bool DBase::downloadUpdate()
{
    // The update is a program the user is about to run: it comes over HTTPS or not at all.
    const QUrl address(getLastReleasePath(), QUrl::StrictMode);
    if (!address.isValid() || address.scheme() != "https" || address.host().isEmpty()) {
        qCWarning(lcStore).noquote() << "DBase::downloadUpdate: refused update address"
                                     << kpx::DownloadManager::loggableUrl(address);
        emit updateReady(false, QStringLiteral("Errore download, riprovare"));
        return false;
    }
    downloadManager.setReportProgress(true);
    QNetworkReply* reply = downloadManager.download(address, VerbGet, 0, "getUpdate", 0, 0, 0, 0, 0);
    // Without a reply onGetUpdate would not run, so the failure has to be signalled here or the
    // screen would keep waiting.
    if (!reply) {
        emit updateReady(false, unknownError);
        return false;
    }
    // The update goes to a file as it arrives, not to memory: it may be large and slow. Its limits
    // first: the download then sets the small read buffer it needs.
    kpx::DownloadManager::setLimits(reply, {updateLimitBytes, updateLimitMs});
    // The object is not kept in a member; onGetUpdate finds it again through the reply with
    // UpdateDownload::of.
    new UpdateDownload(reply, downloadsFolder(), QString("%1_update.zip").arg(appName));
    return true;
}

// ---------------------------------------------------------------- listener

void DBase::authenticationRequired(QNetworkReply* reply, QString attrName, int attrId,
                                   QAuthenticator* authenticator)
{
    Q_UNUSED(attrName)
    Q_UNUSED(attrId)
    // The account belongs to the project server: another host (the update address, a redirect
    // target) gets nothing, and its request then fails.
    const QUrl server(serverUrl);
    const QUrl asked = reply->url();
    if (asked.scheme() != server.scheme() || asked.host().compare(server.host(), Qt::CaseInsensitive) != 0 ||
        asked.port(443) != server.port(443)) {
        // Only scheme and host are logged: the query of a login request holds the user name and
        // the password hash.
        qCWarning(lcStore) << "Authentication not given to" << asked.scheme() + "://" + asked.host();
        return;
    }
    authenticator->setUser(apiUser);
    authenticator->setPassword(apiPassword);
}

bool DBase::unhandledReply(QNetworkReply* reply, QString attrName, int attrId)
{
    // The handlers return true also when the request failed, because true means that the reply was
    // dealt with and its signal sent. Only an unknown tag returns false.
    Q_UNUSED(attrId)
    if (attrName == "initlogin")
        return onInitLogin(reply);
    if (attrName == "dologin")
        return onDoLogin(reply);
    if (attrName == "getUsers")
        return onGetUsers(reply);
    if (attrName == "getGroups")
        return onGetGroups(reply);
    if (attrName == "setUser")
        return onSetUser(reply);
    if (attrName == "getUpdate")
        return onGetUpdate(reply);
    return false;
}

void DBase::downloadProgress(qint64 received, qint64 total)
{
    emit downloadRunning(received, total);
}

bool DBase::onInitLogin(QNetworkReply* reply)
{
    QJsonObject obj;
    // The order matters: the body is read only for status 200, and "seed" is looked up only once
    // readObject has filled the object.
    if (isNetworkError(reply) || httpStatus(reply) != 200 || !readObject(reply, "DBase::onInitLogin", obj) ||
        !obj.contains("seed")) {
        // No second request follows, so the login has to be ended here; otherwise pendingLogins
        // would stay too high and the password would be kept.
        finishLogin(false, unknownError);
        return true;
    }
    const QJsonValue seedValue = obj.value("seed");
    // A number beyond what a double holds exactly is no seed the server could mean: 0, like a text.
    const double seedNumber = seedValue.toDouble();
    // The limit lies just below 2^53 = 9007199254740992, up to which a double holds each whole
    // number. 12345 stays 12345, while 1e16 and the text "12345" both give 0. The check also keeps
    // the cast within the range of qint64.
    const qint64 seed = seedValue.isDouble() && std::abs(seedNumber) < 9.0e15 ? qint64(seedNumber) : 0;
    // The seed is appended as decimal digits to the hash of the password, and the result is hashed
    // again. With seed 42 the second hash runs over 32 hex digits followed by "42".
    const QString pass = md5Hex(md5Hex(userPass) + QString::number(seed));
    QList<QPair<QString, QString>> query{{"userid", userName}, {"pass", pass}};
    if (!reqRole.isEmpty())
        query.append({"role", reqRole});
    // This continues the same login, so pendingLogins is not raised again; onDoLogin ends it.
    downloadManager.download(serviceRequestUrl("/doLogin", query), VerbGet, 0, "dologin", 0, 0, 0, 0, 0);
    return true;
}

bool DBase::onDoLogin(QNetworkReply* reply)
{
    if (isNetworkError(reply)) {
        finishLogin(false, unknownError);
        return true;
    }
    QJsonObject obj;
    if (httpStatus(reply) != 200 || !readObject(reply, "DBase::onDoLogin", obj) ||
        !obj.value("status").isString()) {
        finishLogin(false, QString());
        return true;
    }
    const QString status = obj.value("status").toString();
    if (status == "ok") {
        const QJsonValue role = obj.value("role");
        // An "ok" without a role text counts as VIEW. The role is set and written to the settings
        // before finishLogin, so a handler of loginCompleted already reads the new one.
        lastUserRole = role.isString() ? role.toString() : QStringLiteral("VIEW");
        setMetadata("last_role", lastUserRole);
        finishLogin(true, QString());
    } else if (status == "PASS") {
        finishLogin(false, QStringLiteral("Nome utente o password errati"));
    } else if (status == "ROLE") {
        finishLogin(false, QStringLiteral("L'utente non ha il ruolo richiesto"));
    } else if (status == "INACTIVE") {
        finishLogin(false, QString::fromUtf8("L'utente non è più attivo"));
    } else {
        // A status not listed above is a failed login without a message.
        finishLogin(false, QString());
    }
    return true;
}

void DBase::finishLogin(bool isOk, const QString& errorMessage)
{
    // Each login raised the count once in doLogin and must come here once. With two running, the
    // first to end takes it from 2 to 1 and keeps the password for the other; the second reaches 0
    // and clears it.
    if (pendingLogins > 0)
        --pendingLogins;
    emit loginCompleted(isOk, errorMessage);
    // A login started meanwhile (also from a handler of the signal) still needs it.
    if (pendingLogins == 0)
        userPass.clear();
}

bool DBase::onGetUsers(QNetworkReply* reply)
{
    // Cleared before any check, so a failed request leaves an empty list and not the rows of an
    // earlier request.
    serverVarList.clear();
    if (isNetworkError(reply)) {
        emit usersReady(false, unknownError);
        return true;
    }
    QJsonObject obj;
    if (httpStatus(reply) != 200 || !readObject(reply, "DBase::onGetUsers", obj) ||
        !obj.value("users").isArray()) {
        emit usersReady(false, QString());
        return true;
    }
    // The rows are collected aside and published only when the whole reply was read. One malformed
    // row therefore leaves serverVarList empty, not half filled.
    QVariantList rows;
    for (const QJsonValue row : obj.value("users").toArray()) {
        if (!row.isArray()) {
            emit usersReady(false, QString());
            return true;
        }
        // A user row is an array read by position: id, role, groups, enabled flag, for example
        // ["u1","VIEW",["g1","g2"],1]. at() past the end gives an undefined value, so a short row
        // yields empty texts, no groups and 0.
        const QJsonArray r = row.toArray();
        QVariantList groups;
        for (const QJsonValue g : r.at(2).toArray())
            groups.append(QVariantMap{{"group", textOf(g)}});
        rows.append(QVariantMap{{"id", textOf(r.at(0))},
                                {"role", textOf(r.at(1))},
                                {"is_enabled", intOf(r.at(3))},
                                {"groups", groups}});
    }
    // Assigned before the signal, because its handlers fetch the rows with getServerVarList.
    serverVarList = rows;
    emit usersReady(true, QString());
    return true;
}

bool DBase::onGetGroups(QNetworkReply* reply)
{
    serverVarList.clear();
    if (isNetworkError(reply)) {
        emit groupsReady(false, unknownError);
        return true;
    }
    QJsonObject obj;
    if (httpStatus(reply) != 200 || !readObject(reply, "DBase::onGetGroups", obj) ||
        !obj.value("groups").isArray()) {
        emit groupsReady(false, QString());
        return true;
    }
    QVariantList rows;
    for (const QJsonValue row : obj.value("groups").toArray()) {
        if (!row.isArray()) {
            emit groupsReady(false, QString());
            return true;
        }
        // Group rows are shorter than user rows: id, description, enabled flag. The flag is
        // therefore at position 2 here and at 3 in onGetUsers.
        const QJsonArray r = row.toArray();
        rows.append(
            QVariantMap{{"id", textOf(r.at(0))}, {"desc", textOf(r.at(1))}, {"is_enabled", intOf(r.at(2))}});
    }
    serverVarList = rows;
    emit groupsReady(true, QString());
    return true;
}

bool DBase::onSetUser(QNetworkReply* reply)
{
    if (isNetworkError(reply)) {
        emit userSaved(false, unknownError);
        return true;
    }
    QJsonObject obj;
    // Both the HTTP status and the "status" text in the body must confirm the save. A 200 answer
    // with another text, or with none, is reported as failed.
    const bool ok = httpStatus(reply) == 200 && readObject(reply, "DBase::onSetUser", obj) &&
                    obj.value("status").isString() && obj.value("status").toString() == "ok";
    emit userSaved(ok, QString());
    return true;
}

bool DBase::onGetUpdate(QNetworkReply* reply)
{
    // The body was written as it arrived; here it is checked and moved into place, or removed.
    UpdateDownload* download = UpdateDownload::of(reply);
    // A reply without an UpdateDownload counts as a network error. All outcomes but Saved return
    // inside the switch, so the pointer is not null when it is used below.
    switch (download ? download->finish() : UpdateDownload::Outcome::NetworkError) {
    case UpdateDownload::Outcome::Saved:
        break;
    case UpdateDownload::Outcome::NetworkError:
        emit updateReady(false, unknownError);
        return true;
    case UpdateDownload::Outcome::BadStatus:
    case UpdateDownload::Outcome::Incomplete:
        emit updateReady(false, QStringLiteral("Errore download, riprovare"));
        return true;
    case UpdateDownload::Outcome::NoFolder:
        emit updateReady(false, QStringLiteral("Could not obtain writable location"));
        return true;
    case UpdateDownload::Outcome::CannotWrite:
        emit updateReady(false, QStringLiteral("Errore scrivendo in downloads"));
        return true;
    }
    {
        // The scope ends the lock before the signal is sent. A directly connected handler may call
        // getUpdateFilePath, which takes the same non-recursive mutex and would otherwise block
        // forever.
        QMutexLocker lock(&serverMutex);
        updateFilePath = download->targetPath();
    }
    emit updateReady(true, QString());
    return true;
}
