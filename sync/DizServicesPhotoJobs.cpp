// The photo jobs: the upload of the photo files the server does not have yet, and the download of
// the project's photos for the local export, which fetches the server's picture of every photo sent,
// copies every photo into the export photo folder and names, at its end, those it could not place. Step n
// (from 1) works on entry n-1 of the data model's photo transfer list, which the job's count rebuilds.

#include "DizServices.h"
#include "SyncLog.h"
#include "VivIvodo.h"

namespace {

// The photo table of a list entry's kind; empty for any other kind.
QString photoTable(int kind)
{
    switch (kind) {
    case 0:
        return QStringLiteral("node_photos");
    case 1:
        return QStringLiteral("segment_photos");
    default:
        return QString();
    }
}

} // namespace

bool DizServices::countMayStart(const char* where) const
{
    if (!currentThread)
        return true;
    // A running step reads the list and the flag: neither may change under it.
    qCWarning(lcSync) << where << "refused, a step is still running";
    return false;
}

// ---------------------------------------------------------------- photo upload

int DizServices::syncPhotoCount()
{
    if (!countMayStart("DizServices::syncPhotoCount"))
        return 0;
    syncCanGo = fetchAPIServer() && fetchRescue();
    model->getToSendPhotos(true);
    return model->photosToSend.size() + 1;
}

bool DizServices::syncPhotoDo(int step)
{
    QString text = QStringLiteral("Errore");
    if (step == 0 || syncCanGo)
        text = step == 0 ? QStringLiteral("Contatto il server") : QString("Send photo %1").arg(step);
    return startStep(WorkerThread::JobSyncPhoto, step, text, &DizServices::syncEvent,
                     &DizServices::syncPhotoThreadFinished);
}

void DizServices::syncPhotoRun(int step)
{
    if (step < 0 || !stepMayRun(step))
        return;
    if (step == 0) {
        syncCanGo = fetchAPIServer();
        return;
    }
    if (step > model->photosToSend.size())
        return;
    const PhotoToSend photo = model->photosToSend.at(step - 1);
    // The photos before a failed one stay marked: a broken run resumes where it stopped.
    if (photo.isRescue) {
        syncCanGo = sendSinglePhotoRescue(photo) && model->markPhotoAsUploadedRescue(photo.pkid);
        return;
    }
    bool ok = sendSinglePhoto(photo);
    const QString table = photoTable(photo.tableKind);
    if (ok && !table.isEmpty())
        ok = model->markPhotoAsUploaded(table, photo.pkid);
    syncCanGo = ok;
}

// ---------------------------------------------------------------- photo download for the export

int DizServices::downloadPhotosCount()
{
    if (!countMayStart("DizServices::downloadPhotosCount"))
        return 0;
    photoCopyFailures = 0;
    model->getToSendPhotos(false);
    return model->photosToSend.size() + 1;
}

bool DizServices::downloadPhotosDo(int step)
{
    QString text = QStringLiteral("Errore");
    if (step == 0 || syncCanGo)
        text = step == 0 ? QStringLiteral("Contatto il server") : QString("Download photo %1").arg(step);
    return startStep(WorkerThread::JobDownloadPhotos, step, text, &DizServices::downloadEvent,
                     &DizServices::downloadThreadFinished);
}

void DizServices::downloadPhotosRun(int step)
{
    if (step < 0 || !stepMayRun(step))
        return;
    if (step == 0) {
        syncCanGo = fetchAPIServer() && fetchRescue();
        return;
    }
    const int count = model->photosToSend.size();
    if (step > count)
        return;
    PhotoToSend photo = model->photosToSend.at(step - 1);
    const QString table = photo.isRescue ? QString() : photoTable(photo.tableKind);
    // The server's picture of a photo it has from its record is the current one: a colleague may have
    // replaced it since this device took or fetched its file. A photo not sent yet has its own picture
    // only and is never fetched. A rescued file is no photo row.
    if (!table.isEmpty() && !model->isPhotoNotSent(photo.photoCode, table)) {
        QString path;
        if (fetchSinglePhoto(table, photo.photoCode, path)) {
            photo.photoPath = path;
            model->photosToSend[step - 1].photoPath = path;
        } else if (!photo.photoPath.isEmpty()) {
            // The list holds a path only where the file opened.
            qCWarning(lcSync) << "DizServices::downloadPhotosRun"
                              << "photo not fetched, its own file is copied, which the server may hold in a "
                                 "newer version:"
                              << photo.photoCode;
        }
        // A photo that cannot be fetched and has no file is skipped; the job goes on, and its last
        // step names it.
    }
    // One photo that cannot be copied does not keep the others out of the folder: the job goes on
    // and its last step reports the failure.
    if (!photo.photoPath.isEmpty() && !model->copyPhotoToDest(photo)) {
        qCWarning(lcSync) << "DizServices::downloadPhotosRun"
                          << "photo not copied into the export folder:" << photo.photoCode;
        ++photoCopyFailures;
    }
    if (step < count) {
        syncCanGo = true;
        return;
    }
    // The export's tables name every photo of the list: those the device could not give and the server
    // did not either (a photo not sent yet is never fetched) are named here, so the user knows which of
    // them the folder lacks. A photo the server misses does not fail the job; a failed copy does.
    for (const PhotoToSend& entry : qAsConst(model->photosToSend)) {
        if (entry.photoPath.isEmpty())
            qCWarning(lcSync) << "DizServices::downloadPhotosRun"
                              << "photo not in the export folder, its file could not be fetched:"
                              << entry.photoCode;
    }
    syncCanGo = model->placePhotoCopies() && photoCopyFailures == 0;
}
