// The synchronisation job: 37 steps that download what changed on the server since the reference
// time, record that moment, upload the local changes, download the same records again so that the
// uploaded rows come back with their server ids, refresh the project and its network plan, and
// record the final moment as the new reference time.

#include "DizServices.h"
#include "ProjectUpdateDownload.h"
#include "TimeText.h"
#include "VivIvodo.h"

#include <QDebug>
#include <QMutexLocker>
#include <QThread>

namespace {

const char* const syncTexts[] = {"Contatto il server",
                                 "Sincronizzo data",
                                 "Controllo nodi",
                                 "Controllo segmenti 1/4",
                                 "Controllo segmenti 2/4",
                                 "Controllo segmenti 3/4",
                                 "Controllo segmenti 4/4",
                                 "Controllo foto 1/3",
                                 "Controllo foto 2/3",
                                 "Controllo foto 3/3",
                                 "Finalizzo controllo",
                                 "Carico nodi",
                                 "Carico segmenti 1/4",
                                 "Carico segmenti 2/4",
                                 "Carico segmenti 3/4",
                                 "Carico segmenti 4/4",
                                 "Carico metadati foto 1/3",
                                 "Carico metadati foto 2/3",
                                 "Carico metadati foto 3/3",
                                 "Aggiorno il progetto",
                                 "Sincronizzo data",
                                 "Aggiorno nodi",
                                 "Aggiorno segmenti 1/4",
                                 "Aggiorno segmenti 2/4",
                                 "Aggiorno segmenti 3/4",
                                 "Aggiorno segmenti 4/4",
                                 "Aggiorno metadati foto 1/3",
                                 "Aggiorno metadati foto 2/3",
                                 "Aggiorno metadati foto 3/3",
                                 "Aggiorno progetto",
                                 "Controllo grafo PNI",
                                 "Scarico grafo PNI",
                                 "Scarico area PNI",
                                 "Scarico civici PNI",
                                 "Scarico planimetria PNI",
                                 "Aggiorno metadati PNI",
                                 "Chiudo operazione"};
const int syncSteps = int(sizeof(syncTexts) / sizeof(syncTexts[0]));

} // namespace

bool DizServices::syncDo(int step)
{
    QString text;
    if (step >= 0 && step < syncSteps)
        text = step > 0 && !syncCanGo ? QStringLiteral("Errore") : QString::fromUtf8(syncTexts[step]);
    return startStep(WorkerThread::JobSync, step, text, &DizServices::syncEvent,
                     &DizServices::syncThreadFinished);
}

void DizServices::syncRun(int step)
{
    if (step < 0 || step >= syncSteps || !stepMayRun(step))
        return;
    syncCanGo = true;
    // A read-only project sends nothing of its own: its uploads count as done. So does an application
    // whose version the discovery of this very run found obsolete.
    const bool readOnly = model->getCurrentEditMode() != 0 || model->getIsObsolete();
    bool ok = true;
    switch (step) {
    case 0:
        setPniHead(0, QString());
        ok = fetchAPIServer() && syncDecodes() && fetchRescue();
        break;
    case 1:
        ok = downloadTime();
        break;
    case 2:
    case 21:
        ok = downloadNodes(0);
        break;
    case 3:
    case 22:
        ok = downloadRoutes(0);
        break;
    case 4:
    case 23:
        ok = downloadRouteDetails(0);
        break;
    case 7:
    case 26:
        ok = downloadPhotos("node_photos", 0);
        break;
    case 8:
    case 27:
        ok = downloadPhotos("segment_photos", 0);
        break;
    case 10:
    case 36:
        ok = writeDtSync();
        break;
    case 11:
        ok = readOnly || sendModifiedNodes();
        break;
    case 12:
        ok = readOnly || sendModifiedRoutes();
        break;
    case 13:
        ok = readOnly || sendModifiedRouteDetails();
        break;
    case 16:
        ok = readOnly || sendModifiedPhotos("node_photos");
        break;
    case 17:
        ok = readOnly || sendModifiedPhotos("segment_photos");
        break;
    case 19:
        ok = readOnly || sendModifiedProject();
        // A project closed on the server becomes read-only here; that does not decide the step.
        if (ok)
            model->changeProjectEditMode(1, true);
        break;
    case 20:
        // The second reading of the clock comes a full second after the uploads, so that every
        // row they made on the server is older than the new reference time.
        waitSinceStepStart(1000);
        ok = downloadTime();
        break;
    case 29:
        ok = downloadProjectUpdates();
        break;
    case 30:
        ok = downloadCheckPNI();
        break;
    case 31:
        ok = downloadPniGrafo();
        break;
    case 32:
        ok = downloadPniArea();
        break;
    case 33:
        ok = downloadPniCivici();
        break;
    case 34:
        ok = downloadPniPlanimetria();
        break;
    case 35:
        ok = model->pniInsertHead(model->getCurrentNetProject(), pniHeadPkid, getPniHeadLoadDate());
        break;
    default:
        break;
    }
    syncCanGo = ok;
}

bool DizServices::downloadProjectUpdates()
{
    if (!fetchAPIServer())
        return false;
    QString reply;
    if (apiGet(ProjectUpdateDownload::address(getApiUrl(), model->getCurrentNetProject()), reply) != 200)
        return false;
    int status = 0;
    QString descr;
    if (!ProjectUpdateDownload::read(reply, status, descr))
        return false;
    return model->changeProjectStatus(descr, status, true);
}

bool DizServices::writeDtSync()
{
    const QDateTime when = getServerTime();
    if (!when.isValid()) {
        qDebug() << "DizServices: no server time to store as the reference time";
        return false;
    }
    return model->setMetadata("dt_sync", timetext::write(when, timetext::stored));
}

void DizServices::waitSinceStepStart(qint64 ms)
{
    const qint64 due = stepStartedAt + ms;
    for (qint64 left = due - stepClock.elapsed(); left > 0; left = due - stepClock.elapsed())
        QThread::msleep(static_cast<unsigned long>(left));
}

void DizServices::setPniHead(int pkid, const QString& loadDate)
{
    QMutexLocker lock(&addressMutex);
    pniHeadPkid = pkid;
    pniHeadLoadDate = loadDate;
}

QString DizServices::getPniHeadLoadDate() const
{
    QMutexLocker lock(&addressMutex);
    return pniHeadLoadDate;
}
