// The photo jobs: the upload of the photo files the server does not have yet, and the download of
// the project's photos for the local export, which fetches only the photos whose file the device lacks,
// copies every photo into the export photo folder and names, at its end, those it could not place. Step n
// (from 1) works on entry n-1 of the data model's photo transfer list, which the job's count rebuilds.

#include "DizServices.h"
#include "SyncLog.h"
#include "VivIvodo.h"

#include <QThread>

namespace {

// How long the photo download waits before it tries again a photo whose fetch met trouble that may pass.
constexpr unsigned long kPassingPauseMs = 2000;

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
    // Its file is looked at here, off the GUI thread: one that does not open is left out with a warning,
    // and the job goes on.
    if (!model->checkPhotoToSend(step - 1, true))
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
    photoServerReachable = false;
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
    const char* const where = "DizServices::downloadPhotosRun";
    if (step < 0 || !stepMayRun(step))
        return;
    if (step == 0) {
        // The photos the device holds go into the export whether or not the server answers (the field
        // has no network more often than not): a first step that cannot reach the server only means
        // that nothing is fetched, and the job goes on.
        photoServerReachable = fetchAPIServer() && fetchRescue();
        if (!photoServerReachable)
            qCWarning(lcSync) << where << "the server cannot be reached: no photo is fetched";
        syncCanGo = true;
        return;
    }
    const int count = model->photosToSend.size();
    if (step > count)
        return;
    // Its file is looked at here, off the GUI thread: a photo whose file does not open is left without a
    // path, as one to fetch, and a rescued file that does not open without one, as one left out.
    model->checkPhotoToSend(step - 1, false);
    PhotoToSend photo = model->photosToSend.at(step - 1);
    const QString table = photo.isRescue ? QString() : photoTable(photo.tableKind);
    // Only a photo whose file the device lacks is fetched (the entry keeps a path only where the file
    // opened): a photo's picture never changes once its code exists, so the server has no other
    // picture of a photo the device holds. A photo not sent yet is never fetched (fetchSinglePhoto
    // refuses it); a rescued file is no photo row.
    if (photo.photoPath.isEmpty() && !table.isEmpty() && photoServerReachable) {
        QString path;
        PhotoFileDownload::Outcome fetched = fetchSinglePhoto(table, photo.photoCode, path);
        // A gateway's error or a stalled answer may pass (a restart, a load balancer's check): the photo
        // is tried once more after a pause, and a second such answer in a row means the server is gone.
        if (fetched == PhotoFileDownload::Outcome::Passing) {
            QThread::msleep(kPassingPauseMs);
            fetched = fetchSinglePhoto(table, photo.photoCode, path);
        }
        switch (fetched) {
        case PhotoFileDownload::Outcome::Fetched:
            photo.photoPath = path;
            model->photosToSend[step - 1].photoPath = path;
            break;
        case PhotoFileDownload::Outcome::Passing:
        case PhotoFileDownload::Outcome::Unreachable:
            // The network or the server is gone: no later photo waits for it again.
            photoServerReachable = false;
            qCWarning(lcSync) << where << "the server cannot be reached: no later photo is fetched";
            break;
        case PhotoFileDownload::Outcome::Failed:
            // The server answered without this photo, or its answer broke off half-way: the server is
            // there, and the next photo may still come.
            break;
        }
        // A photo that cannot be fetched is skipped; the job goes on, and its last step names it.
    }
    // One photo that cannot be copied does not keep the others out of the folder: the job goes on
    // and its last step reports the failure.
    if (!photo.photoPath.isEmpty() && !model->copyPhotoToDest(photo)) {
        qCWarning(lcSync) << where << "photo not copied into the export folder:" << photo.photoCode;
        ++photoCopyFailures;
    }
    if (step < count) {
        syncCanGo = true;
        return;
    }
    // The export's tables name every photo of the list: those the device could not give and the server
    // did not either (a photo not sent yet is never fetched, nothing is fetched while the server cannot
    // be reached) are named here, so the user knows which of them the folder lacks. A missing photo
    // does not fail the job; a failed copy does.
    for (const PhotoToSend& entry : qAsConst(model->photosToSend)) {
        if (entry.photoPath.isEmpty() && !entry.isRescue)
            qCWarning(lcSync) << where << "photo not in the export folder, its file could not be fetched:"
                              << entry.photoCode;
    }
    syncCanGo = model->placePhotoCopies() && photoCopyFailures == 0;
}
