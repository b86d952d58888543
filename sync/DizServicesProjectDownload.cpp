// The project download: the set-up that turns the local database over to the chosen project, and
// the 18-step job that fills it from the server.

#include "DizServices.h"
#include "ParcelDownload.h"
#include "VivIvodo.h"

namespace {

const char* const downloadTexts[] = {
    "Contatto il server",        "Scarico metadati",          "Scarico nodi",
    "Scarico header tratte",     "Scarico dettagli tratte",   "Scarico regole tratte",
    "Scarico controlli tratte",  "Scarico metadati foto 1/3", "Scarico metadati foto 2/3",
    "Scarico metadati foto 3/3", "Controllo grafo PNI",       "Scarico grafo PNI",
    "Scarico area PNI",          "Scarico civici PNI",        "Scarico planimetria PNI",
    "Aggiorno metadati PNI",     "Scarico particelle",        "Aggiorno metadati progetto"};
const int downloadSteps = int(sizeof(downloadTexts) / sizeof(downloadTexts[0]));

} // namespace

bool DizServices::downloadProjectSetParameters(int pkid, QString code, QString descr, QDateTime dtLoad,
                                               int workmode, int editmode, int status)
{
    // The tables the job fills must not change under one of its steps.
    if (!countMayStart("DizServices::downloadProjectSetParameters"))
        return false;
    if (!model->newProject(pkid, code, descr, dtLoad, workmode, editmode, status))
        return false;
    model->setCurrentWorkMode(workmode);
    return true;
}

bool DizServices::downloadDo(int step)
{
    QString text;
    if (step >= 0 && step < downloadSteps)
        text = step > 0 && !syncCanGo ? QStringLiteral("Errore, riprovare")
                                      : QString::fromUtf8(downloadTexts[step]);
    return startStep(WorkerThread::JobDownload, step, text, &DizServices::downloadEvent,
                     &DizServices::downloadThreadFinished);
}

void DizServices::downloadRun(int step)
{
    if (step < 0 || step >= downloadSteps || !stepMayRun(step))
        return;
    const int project = model->getCurrentNetProject();
    bool ok = true;
    switch (step) {
    case 0:
        setPniHead(0, QString());
        ok = fetchAPIServer() && syncDecodes();
        break;
    case 1:
        // A download that breaks off leaves a database whose next synchronisation asks for everything.
        ok = downloadTime() && model->setMetadata("dt_sync", "1970-01-01 00:00:00");
        break;
    case 2:
        ok = downloadNodes(1);
        break;
    case 3:
        ok = downloadRoutes(1);
        break;
    case 4:
        ok = downloadRouteDetails(1);
        break;
    case 7:
        ok = downloadPhotos("node_photos", 1);
        break;
    case 8:
        ok = downloadPhotos("segment_photos", 1);
        break;
    case 10:
        ok = downloadCheckPNI();
        break;
    case 11:
        ok = downloadPniGrafo();
        break;
    case 12:
        ok = downloadPniArea();
        break;
    case 13:
        ok = downloadPniCivici();
        break;
    case 14:
        ok = downloadPniPlanimetria();
        break;
    case 15:
        ok = model->pniInsertHead(project, pniHeadPkid, getPniHeadLoadDate());
        break;
    case 16: {
        ok = fetchAPIServer();
        QString reply;
        ok = ok && apiGet(ParcelDownload::address(getServicesUrl(), project), reply) == 200 &&
             model->insertParcels(reply);
        break;
    }
    case 17:
        ok = writeDtSync();
        break;
    default:
        break;
    }
    syncCanGo = ok;
}
