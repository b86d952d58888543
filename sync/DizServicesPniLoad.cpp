// A network plan attached to an existing project on the server from a folder of shapefiles: the
// folder check of the load screen and the steps of the network-plan load job.

#include "DizServices.h"
#include "NetworkPlanLoadRequests.h"
#include "ServerProtocol.h"
#include "ShapefileFolder.h"
#include "ShapefileUpload.h"
#include "SyncLog.h"
#include "VivIvodo.h"

const JobSteps& DizServices::pniLoadJob()
{
    using S = DizServices;
    // Steps 4 to 9 send nothing and show no text of their own: the plan's supply types name only the
    // graph and the drawing sets.
    static const JobStep steps[] = {
        {"Contatto il server", [](S& s) { return s.fetchAPIServer() && s.loadProjectPniInit(); }, false},
        {"Send: ebw_grafo.dbf",
         [](S& s) { return s.loadProjectPniSendSetFile(ShapefileFolder::sendsGraph, "ebw_grafo.dbf"); },
         false},
        {"Send: ebw_grafo.shp",
         [](S& s) { return s.loadProjectPniSendSetFile(ShapefileFolder::sendsGraph, "ebw_grafo.shp"); },
         false},
        {"Send: ebw_grafo.shx",
         [](S& s) { return s.loadProjectPniSendSetFile(ShapefileFolder::sendsGraph, "ebw_grafo.shx"); },
         false},
        {nullptr, nullptr, false},
        {nullptr, nullptr, false},
        {nullptr, nullptr, false},
        {nullptr, nullptr, false},
        {nullptr, nullptr, false},
        {nullptr, nullptr, false},
        {"Send: planimetria.dbf",
         [](S& s) { return s.loadProjectPniSendSetFile(ShapefileFolder::sendsDrawing, "planimetria.dbf"); },
         false},
        {"Send: planimetria.shp",
         [](S& s) { return s.loadProjectPniSendSetFile(ShapefileFolder::sendsDrawing, "planimetria.shp"); },
         false},
        {"Send: planimetria.shx",
         [](S& s) { return s.loadProjectPniSendSetFile(ShapefileFolder::sendsDrawing, "planimetria.shx"); },
         false},
        {"Finalizzazione caricamento", [](S& s) { return s.loadProjectPniCommit(); }, false}};
    static const JobSteps job(steps);
    return job;
}

QString DizServices::loadPniCheckFormat(QString folder, int tipoFornitura)
{
    return ShapefileFolder::checkNetworkPlan(ShapefileFolder::localPath(folder), tipoFornitura);
}

int DizServices::loadPNICount(int tipoFornitura)
{
    if (isBusy())
        qCWarning(lcSync) << "DizServices::loadPNICount"
                          << "supply type kept, a step is still running";
    else
        pniSupplyType = tipoFornitura;
    return pniLoadJob().count();
}

bool DizServices::loadPNIDo(int step)
{
    // A step still running reads the load's parameters and carries the client: no second start.
    if (isBusy()) {
        qCWarning(lcSync) << "DizServices::loadPNIDo: step" << step << "refused, a step is still running";
        return false;
    }
    return startStep(pniLoadJob(), WorkerThread::JobLoadPNI, step, &DizServices::loadEvent,
                     &DizServices::loadThreadFinished);
}

void DizServices::loadPNIRun(int step)
{
    runJobStep(pniLoadJob(), step);
}

bool DizServices::loadProjectPniInit()
{
    // A failed initPni leaves no id of an earlier load for the steps after it.
    pniLoadPkid = 0;
    QString reply;
    if (apiGet(NetworkPlanLoadRequests::initAddress(getServicesUrl(), model->getCurrentNetProjectToManage()),
               reply) != 200)
        return false;
    QJsonObject root;
    if (!ServerProtocol::parseObject(reply, ServerProtocol::Charset::Latin1,
                                     "DizServices::loadProjectPniInit", root))
        return false;
    int loadId = 0;
    if (!NetworkPlanLoadRequests::readInit(root, loadId))
        return false;
    pniLoadPkid = loadId;
    return true;
}

bool DizServices::loadProjectPniSendFile(QString fileName)
{
    return ShapefileUpload::send(
        http, NetworkPlanLoadRequests::uploadAddress(getServicesUrl(), pniLoadPkid, fileName),
        ShapefileFolder::find(importFolder, fileName), fileName, apiUser, apiPassword,
        "DizServices::loadProjectPniSendFile");
}

bool DizServices::loadProjectPniSendSetFile(bool (*setAsked)(int supplyType), const QString& fileName)
{
    return !setAsked(pniSupplyType) || loadProjectPniSendFile(fileName);
}

bool DizServices::loadProjectPniCommit()
{
    QString reply;
    if (apiGet(NetworkPlanLoadRequests::commitAddress(getServicesUrl(), pniLoadPkid, pniSupplyType, epsgCode),
               reply) != 200)
        return false;
    QJsonObject root;
    return ServerProtocol::parseObject(reply, ServerProtocol::Charset::Latin1,
                                       "DizServices::loadProjectPniCommit", root) &&
           ServerProtocol::isStatusOk(root);
}
