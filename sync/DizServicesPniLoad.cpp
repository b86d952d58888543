// A network plan attached to an existing project on the server from a folder of shapefiles: the
// folder check of the load screen and the fourteen steps of the network-plan load job.

#include "DizServices.h"
#include "NetworkPlanLoadRequests.h"
#include "ServerProtocol.h"
#include "ShapefileFolder.h"
#include "ShapefileUpload.h"
#include "VivIvodo.h"

#include <QDebug>

namespace {

// Steps 4 to 9 send nothing and show no text of their own: the plan's supply types name only the
// graph and the drawing sets.
const char* const pniTexts[] = {"Contatto il server",
                                "Send: ebw_grafo.dbf",
                                "Send: ebw_grafo.shp",
                                "Send: ebw_grafo.shx",
                                nullptr,
                                nullptr,
                                nullptr,
                                nullptr,
                                nullptr,
                                nullptr,
                                "Send: planimetria.dbf",
                                "Send: planimetria.shp",
                                "Send: planimetria.shx",
                                "Finalizzazione caricamento"};
const int pniSteps = int(sizeof(pniTexts) / sizeof(pniTexts[0]));

} // namespace

QString DizServices::loadPniCheckFormat(QString folder, int tipoFornitura)
{
    return ShapefileFolder::checkNetworkPlan(ShapefileFolder::localPath(folder), tipoFornitura);
}

int DizServices::loadPNICount(int tipoFornitura)
{
    if (isBusy())
        qDebug() << "DizServices::loadPNICount"
                 << "supply type kept, a step is still running";
    else
        pniSupplyType = tipoFornitura;
    return pniSteps;
}

bool DizServices::loadPNIDo(int step)
{
    // A step still running reads the load's parameters and carries the client: no second start.
    if (isBusy()) {
        qDebug() << "DizServices::loadPNIDo: step" << step << "refused, a step is still running";
        return false;
    }
    const QString text = step >= 0 && step < pniSteps ? QString::fromLatin1(pniTexts[step]) : QString();
    return startStep(WorkerThread::JobLoadPNI, step, text, &DizServices::loadEvent,
                     &DizServices::loadThreadFinished);
}

void DizServices::loadPNIRun(int step)
{
    // A step outside the job does nothing.
    if (step < 0 || step >= pniSteps || !stepMayRun(step))
        return;
    if (step == 0) {
        syncCanGo = fetchAPIServer() && loadProjectPniInit();
        return;
    }
    if (step == pniSteps - 1) {
        syncCanGo = loadProjectPniCommit();
        return;
    }
    // A set the supply type does not ask for is skipped, and the flag stays as it is.
    const QString file = NetworkPlanLoadRequests::stepFile(step, pniSupplyType);
    if (!file.isEmpty())
        syncCanGo = loadProjectPniSendFile(file);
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
