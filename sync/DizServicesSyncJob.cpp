// The synchronisation job: steps that download what changed on the server since the reference
// time, record that moment, upload the local changes, download the same records again so that the
// uploaded rows come back with their server ids, refresh the project and its network plan, and
// record the final moment as the new reference time.

#include "DizServices.h"
#include "ProjectUpdateDownload.h"
#include "SyncLog.h"
#include "TimeText.h"
#include "VivIvodo.h"

#include <QMutexLocker>
#include <QThread>

namespace {

// A read-only project sends nothing of its own: its uploads count as done. So does an application
// whose version the discovery of this very run found obsolete.
bool sendsNothing(VivIvodo* model)
{
    return model->getCurrentEditMode() != 0 || model->getIsObsolete();
}

} // namespace

const JobSteps& DizServices::syncJob()
{
    using S = DizServices;
    // The checks before the uploads keep the local changes not yet on the server.
    static const JobStep steps[] = {
        {"Contatto il server",
         [](S& s) {
             s.setPniHead(0, QString());
             return s.fetchAPIServer() && s.syncDecodes() && s.fetchRescue();
         },
         false},
        {"Sincronizzo data", [](S& s) { return s.downloadTime(); }, false},
        {"Controllo nodi", [](S& s) { return s.downloadNodes(0); }, true},
        {"Controllo segmenti 1/4", [](S& s) { return s.downloadRoutes(0); }, true},
        {"Controllo segmenti 2/4", [](S& s) { return s.downloadRouteDetails(0); }, true},
        {"Controllo segmenti 3/4", nullptr, true},
        {"Controllo segmenti 4/4", nullptr, true},
        {"Controllo foto 1/3", [](S& s) { return s.downloadPhotos("node_photos", 0); }, true},
        {"Controllo foto 2/3", [](S& s) { return s.downloadPhotos("segment_photos", 0); }, true},
        {"Controllo foto 3/3", nullptr, false},
        {"Finalizzo controllo", [](S& s) { return s.writeDtSync(); }, false},
        {"Carico nodi", [](S& s) { return sendsNothing(s.model) || s.sendModifiedNodes(); }, false},
        {"Carico segmenti 1/4", [](S& s) { return sendsNothing(s.model) || s.sendModifiedRoutes(); }, false},
        {"Carico segmenti 2/4", [](S& s) { return sendsNothing(s.model) || s.sendModifiedRouteDetails(); },
         false},
        {"Carico segmenti 3/4", nullptr, false},
        {"Carico segmenti 4/4", nullptr, false},
        {"Carico metadati foto 1/3",
         [](S& s) { return sendsNothing(s.model) || s.sendModifiedPhotos("node_photos"); }, false},
        {"Carico metadati foto 2/3",
         [](S& s) { return sendsNothing(s.model) || s.sendModifiedPhotos("segment_photos"); }, false},
        {"Carico metadati foto 3/3", nullptr, false},
        {"Aggiorno il progetto",
         [](S& s) {
             const bool ok = sendsNothing(s.model) || s.sendModifiedProject();
             // A project closed on the server becomes read-only here; that does not decide the step.
             if (ok)
                 s.model->changeProjectEditMode(1, true);
             return ok;
         },
         false},
        {"Sincronizzo data",
         [](S& s) {
             // The second reading of the clock comes a full second after the uploads, so that every
             // row they made on the server is older than the new reference time.
             s.waitSinceStepStart(1000);
             return s.downloadTime();
         },
         false},
        {"Aggiorno nodi", [](S& s) { return s.downloadNodes(0); }, false},
        {"Aggiorno segmenti 1/4", [](S& s) { return s.downloadRoutes(0); }, false},
        {"Aggiorno segmenti 2/4", [](S& s) { return s.downloadRouteDetails(0); }, false},
        {"Aggiorno segmenti 3/4", nullptr, false},
        {"Aggiorno segmenti 4/4", nullptr, false},
        {"Aggiorno metadati foto 1/3", [](S& s) { return s.downloadPhotos("node_photos", 0); }, false},
        {"Aggiorno metadati foto 2/3", [](S& s) { return s.downloadPhotos("segment_photos", 0); }, false},
        {"Aggiorno metadati foto 3/3", nullptr, false},
        {"Aggiorno progetto", [](S& s) { return s.downloadProjectUpdates(); }, false},
        {"Controllo grafo PNI", [](S& s) { return s.downloadCheckPNI(); }, false},
        {"Scarico grafo PNI", [](S& s) { return s.downloadPniGrafo(); }, false},
        {"Scarico area PNI", [](S& s) { return s.downloadPniArea(); }, false},
        {"Scarico civici PNI", [](S& s) { return s.downloadPniCivici(); }, false},
        {"Scarico planimetria PNI", [](S& s) { return s.downloadPniPlanimetria(); }, false},
        {"Aggiorno metadati PNI", [](S& s) { return s.recordPniHead(); }, false},
        {"Chiudo operazione", [](S& s) { return s.writeDtSync(); }, false}};
    static const JobSteps job(steps, "Errore");
    return job;
}

bool DizServices::syncDo(int step)
{
    return startStep(syncJob(), WorkerThread::JobSync, step, &DizServices::syncEvent,
                     &DizServices::syncThreadFinished);
}

void DizServices::syncRun(int step)
{
    runJobStep(syncJob(), step);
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
        qCWarning(lcSync) << "DizServices: no server time to store as the reference time";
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

bool DizServices::recordPniHead()
{
    int pkid = 0;
    QString loadDate;
    {
        QMutexLocker lock(&addressMutex);
        pkid = pniHeadPkid;
        loadDate = pniHeadLoadDate;
    }
    return model->pniInsertHead(model->getCurrentNetProject(), pkid, loadDate);
}
