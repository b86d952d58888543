// The project download: the set-up that turns the local database over to the chosen project, and
// the job that fills it from the server.

#include "DizServices.h"
#include "ParcelDownload.h"
#include "VivIvodo.h"

// Prepares the local database for one project and then fills it step by step. The set-up has to
// succeed first, because the steps ask the data model for the current project and put its number
// into their requests. Each step is a row of one static table that pairs a text with a function,
// and both the starter and the runner look the step up there by its number. The steps share the
// model and the server addresses, and they rely on the order of the rows.
bool DizServices::downloadProjectSetParameters(int pkid, QString code, QString descr, QDateTime dtLoad,
                                               int workmode, int editmode, int status)
{
    // The tables the job fills must not change under one of its steps.
    if (!countMayStart("DizServices::downloadProjectSetParameters"))
        return false;
    if (!model->newProject(pkid, code, descr, dtLoad, workmode, editmode, status))
        return false;
    // Reached only when newProject succeeded, so a refused or failed set-up does not set the work
    // mode here.
    model->setCurrentWorkMode(workmode);
    return true;
}

// Rows count from 0: step 2 fetches the nodes, step 16 the parcels, and step 17 closes the job.
// Step 1 puts dt_sync back to 1970 and writeDtSync stands last, so a new fetching step belongs
// between the two. Rows without a function still take up a step number.
const JobSteps& DizServices::downloadJob()
{
    using S = DizServices;
    static const JobStep steps[] = {
        {"Contatto il server",
         [](S& s) {
             // Comes before the first server call, so a failed contact does not keep the plan head
             // of an earlier project.
             s.setPniHead(0, QString());
             return s.fetchAPIServer() && s.syncDecodes();
         },
         false},
        // A download that breaks off leaves a database whose next synchronisation asks for everything.
        {"Scarico metadati",
         [](S& s) { return s.downloadTime() && s.model->setMetadata("dt_sync", "1970-01-01 00:00:00"); },
         false},
        {"Scarico nodi", [](S& s) { return s.downloadNodes(1); }, false},
        {"Scarico header tratte", [](S& s) { return s.downloadRoutes(1); }, false},
        {"Scarico dettagli tratte", [](S& s) { return s.downloadRouteDetails(1); }, false},
        {"Scarico regole tratte", nullptr, false},
        {"Scarico controlli tratte", nullptr, false},
        {"Scarico metadati foto 1/3", [](S& s) { return s.downloadPhotos("node_photos", 1); }, false},
        {"Scarico metadati foto 2/3", [](S& s) { return s.downloadPhotos("segment_photos", 1); }, false},
        {"Scarico metadati foto 3/3", nullptr, false},
        {"Controllo grafo PNI", [](S& s) { return s.downloadCheckPNI(); }, false},
        {"Scarico grafo PNI", [](S& s) { return s.downloadPniGrafo(); }, false},
        {"Scarico area PNI", [](S& s) { return s.downloadPniArea(); }, false},
        {"Scarico civici PNI", [](S& s) { return s.downloadPniCivici(); }, false},
        {"Scarico planimetria PNI", [](S& s) { return s.downloadPniPlanimetria(); }, false},
        {"Aggiorno metadati PNI", [](S& s) { return s.recordPniHead(); }, false},
        {"Scarico particelle",
         [](S& s) {
             const int project = s.model->getCurrentNetProject();
             if (!s.fetchAPIServer())
                 return false;
             QString reply;
             // insertParcels sees the reply only after a 200; any other status fails the step and
             // stores nothing.
             return s.apiGet(ParcelDownload::address(s.getServicesUrl(), project), reply) == 200 &&
                    s.model->insertParcels(reply);
         },
         false},
        {"Aggiorno metadati progetto", [](S& s) { return s.writeDtSync(); }, false}};
    static const JobSteps job(steps, "Errore, riprovare");
    return job;
}

bool DizServices::downloadDo(int step)
{
    return startStep(downloadJob(), WorkerThread::JobDownload, step, &DizServices::downloadEvent,
                     &DizServices::downloadThreadFinished);
}

void DizServices::downloadRun(int step)
{
    runJobStep(downloadJob(), step);
}
