// Photo transfer with the server: the photo change set, the photo record download and the
// single photo file upload and download. Each is a thin entry point over its sync class.

#include "DizServices.h"
#include "JsonMember.h"
#include "PhotoFileDownload.h"
#include "PhotoRecordDownload.h"
#include "PhotoUpload.h"
#include "SyncLog.h"
#include "VivIvodo.h"

#include <QMutexLocker>

bool DizServices::sendModifiedPhotos(QString table)
{
    int count = 0;
    QString body;
    if (!model->getModifiedPhotos(table, count, body))
        return false;
    if (count == 0)
        return true;
    QString reply;
    const int status =
        apiPost(PhotoUpload::changeSetAddress(getApiUrl(), model->getCurrentNetProject(), table),
                "application/json", body.toUtf8(), reply);
    return PhotoUpload::accepted(status, reply, "DizServices::sendModifiedPhotos");
}

bool DizServices::downloadPhotos(QString table, int newdwn)
{
    // The table reaches the address and the store: only the two photo tables go on.
    if (table != QLatin1String("node_photos") && table != QLatin1String("segment_photos"))
        return false;
    if (!fetchAPIServer())
        return false;
    QString reply;
    const QString url = PhotoRecordDownload::address(getApiUrl(), model->getCurrentNetProject(),
                                                     model->getDtSync(), table, newdwn);
    if (apiGet(url, reply) != 200)
        return false;
    return PhotoRecordDownload::store(*model, table, reply, keepLocalChanges);
}

bool DizServices::sendSinglePhoto(const PhotoToSend& photo)
{
    return PhotoUpload::sendFile(
        http, PhotoUpload::fileAddress(getApiUrl(), model->getCurrentNetProject(), photo), photo.photoPath,
        PhotoUpload::FileKind::Photo, apiUser, apiPassword, "DizServices::sendSinglePhoto");
}

bool DizServices::sendSinglePhotoRescue(const PhotoToSend& photo)
{
    return PhotoUpload::sendFile(http, PhotoUpload::rescueAddress(getApiUrl(), photo), photo.photoPath,
                                 PhotoUpload::FileKind::Rescued, apiUser, apiPassword,
                                 "DizServices::sendSinglePhotoRescue");
}

bool DizServices::downloadSinglePhoto(QString tableName, QString photoCode)
{
    {
        QMutexLocker lock(&addressMutex);
        lastSinglePhotoPath.clear();
    }
    QString path;
    if (fetchSinglePhoto(tableName, photoCode, path) != PhotoFileDownload::Outcome::Fetched)
        return false;
    QMutexLocker lock(&addressMutex);
    lastSinglePhotoPath = path;
    return true;
}

PhotoFileDownload::Outcome DizServices::fetchSinglePhoto(const QString& tableName, const QString& photoCode,
                                                         QString& path)
{
    using Outcome = PhotoFileDownload::Outcome;
    // Every way out without the photo says why: the screen only learns that it failed.
    const char* const where = "DizServices::downloadSinglePhoto";
    QString what, prefix;
    if (!PhotoFileDownload::forTable(tableName, what, prefix)) {
        qCWarning(lcSync) << where << "not a photo table:" << tableName;
        return Outcome::Failed;
    }
    // A photo not sent yet has its picture on the device only (on a card that is out, say): whatever the
    // server holds under its code is another picture, which must not take its place.
    if (model->isPhotoNotSent(photoCode, tableName)) {
        qCWarning(lcSync) << where
                          << "not fetched, the photo was not sent yet and keeps its own file:" << photoCode;
        return Outcome::Failed;
    }
    if (!fetchAPIServer()) {
        qCWarning(lcSync) << where << "the server's addresses are not known";
        return Outcome::Failed;
    }
    const int project = model->getCurrentNetProject();
    const QString target =
        PhotoFileDownload::prepareTarget(model->getPicturesLocation(), project, prefix, photoCode);
    if (target.isEmpty())
        return Outcome::Failed;
    // A photo file is no small call, also when a screen asks for it on the GUI thread.
    HttpClient::LongRequests longRequest;
    const Outcome fetched =
        PhotoFileDownload::fetch(http, PhotoFileDownload::address(getApiUrl(), project, what, photoCode),
                                 target, apiUser, apiPassword);
    if (fetched != Outcome::Fetched)
        return fetched;
    if (!model->updatePhotoPath(photoCode, tableName, target)) {
        qCWarning(lcSync) << where << "the photo's file could not be recorded:" << photoCode;
        return Outcome::Failed;
    }
    path = target;
    return Outcome::Fetched;
}

double DizServices::readJsonNumber(const QJsonObject& object, const QString& name, double defaultValue)
{
    return jsonmember::number(object, name, defaultValue);
}
