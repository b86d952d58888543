// A new project on the server from a folder of shapefiles: the folder and description checks of the
// load screen, and the ten steps of the project-load job. Nothing local changes but the project to
// manage, which becomes the new project.

#include "DizServices.h"
#include "JsonMember.h"
#include "ProjectLoadRequests.h"
#include "ServerProtocol.h"
#include "ShapefileFolder.h"
#include "ShapefileUpload.h"
#include "VivIvodo.h"

#include <QDebug>
#include <QMetaObject>

namespace {

const char* const loadTexts[] = {
    "Contatto il server",  "Send: ebw_location.dbf", "Send: ebw_location.shp", "Send: ebw_location.shx",
    "Send: ebw_route.dbf", "Send: ebw_route.shp",    "Send: ebw_route.shx",    "Finalizzazione caricamento",
    "Import nodi",         "Import tratte"};
const int loadSteps = int(sizeof(loadTexts) / sizeof(loadTexts[0]));

} // namespace

QString DizServices::loadProjectCheckFormat(QString folder)
{
    return ShapefileFolder::checkProject(ShapefileFolder::localPath(folder));
}

QString DizServices::loadProjectSuggestDescr(QString folder)
{
    return ShapefileFolder::ownName(ShapefileFolder::localPath(folder));
}

QString DizServices::loadProjectCheckDescr(QString projectDescription, int idProv)
{
    if (!fetchAPIServer())
        return QString();
    const QString url = ProjectLoadRequests::listAddress(
        getServicesUrl(), idProv, model->getMetadata("last_user"), model->getAppName());
    QString reply;
    if (apiGet(url, reply) != 200)
        return QString();
    QJsonObject root;
    if (!ServerProtocol::parseObject(reply, ServerProtocol::Charset::Utf8,
                                     "DizServices::loadProjectCheckDescr", root))
        return QString();
    return ProjectLoadRequests::existingProjectNotice(root, projectDescription);
}

void DizServices::loadProjectSetParameters(QString folder, QString descr, int province, QString groupid,
                                           int epsg)
{
    if (isBusy()) {
        qDebug() << "DizServices::loadProjectSetParameters"
                 << "refused, a step is still running";
        return;
    }
    importFolder = ShapefileFolder::localPath(folder);
    projectDescr = descr;
    idProv = province;
    groupId = groupid;
    epsgCode = epsg;
}

int DizServices::loadCount()
{
    return loadSteps;
}

bool DizServices::loadDo(int step)
{
    // A step still running reads the load's parameters and carries the client: no second start.
    if (isBusy()) {
        qDebug() << "DizServices::loadDo: step" << step << "refused, a step is still running";
        return false;
    }
    const QString text = step >= 0 && step < loadSteps ? QString::fromLatin1(loadTexts[step]) : QString();
    return startStep(WorkerThread::JobLoad, step, text, &DizServices::loadEvent,
                     &DizServices::loadThreadFinished);
}

void DizServices::loadRun(int step)
{
    // A step outside the job does nothing.
    if (step < 0 || step >= loadSteps || !stepMayRun(step))
        return;
    const QStringList& files = ProjectLoadRequests::uploadedFiles();
    if (step == 0)
        syncCanGo = fetchAPIServer() && loadProjectInit();
    else if (step <= files.size())
        syncCanGo = loadProjectSendFile(files.at(step - 1));
    else if (step == 7)
        syncCanGo = loadProjectDo();
    else if (step == 8)
        syncCanGo = importProject("nodes");
    else if (step == 9)
        syncCanGo = importProject("routes");
}

bool DizServices::loadProjectInit()
{
    // A failed initNet leaves no code of an earlier load for the steps after it.
    projectCode.clear();
    const QString url = ProjectLoadRequests::initAddress(getApiUrl(), model->getSeed(), projectDescr, idProv,
                                                         groupId, model->getAppName());
    QString reply;
    if (apiGet(url, reply) != 200)
        return false;
    QJsonObject root;
    if (!ServerProtocol::parseObject(reply, ServerProtocol::Charset::Latin1, "DizServices::loadProjectInit",
                                     root))
        return false;
    QString code;
    int project = 0;
    if (!ProjectLoadRequests::readInit(root, code, project))
        return false;
    projectCode = code;
    if (project > 0) {
        // The data model belongs to the GUI thread: it learns the new project there, before the
        // step's end is reported.
        VivIvodo* target = model;
        QMetaObject::invokeMethod(
            model, [target, project] { target->setCurrentNetProjectToManage(project); }, Qt::AutoConnection);
    }
    return true;
}

bool DizServices::loadProjectSendFile(QString fileName)
{
    // The route set is sent as "ebw_route" whichever of its two names it has in the folder.
    QString onDisk = fileName;
    if (fileName.startsWith(QLatin1String("ebw_route")))
        onDisk = ShapefileFolder::routeBase(importFolder) + fileName.mid(int(qstrlen("ebw_route")));
    return ShapefileUpload::send(http, ProjectLoadRequests::uploadAddress(getApiUrl(), projectCode, fileName),
                                 ShapefileFolder::find(importFolder, onDisk), onDisk, apiUser, apiPassword,
                                 "DizServices::loadProjectSendFile");
}

bool DizServices::loadProjectDo()
{
    QString reply;
    if (apiGet(ProjectLoadRequests::loadAddress(getApiUrl(), projectCode, epsgCode), reply) != 200)
        return false;
    QJsonObject root;
    return ServerProtocol::parseObject(reply, ServerProtocol::Charset::Latin1, "DizServices::loadProjectDo",
                                       root) &&
           ServerProtocol::isStatusOk(root);
}

bool DizServices::importProject(QString what)
{
    QString reply;
    if (apiGet(ProjectLoadRequests::importAddress(getApiUrl(), projectCode, what), reply) != 200)
        return false;
    QJsonObject root;
    if (!ServerProtocol::parseObject(reply, ServerProtocol::Charset::Latin1, "DizServices::importProject",
                                     root) ||
        !ServerProtocol::isStatusOk(root))
        return false;
    qDebug().noquote() << "Import" << what << jsonmember::number(root, "records", 0) << "Recrods";
    return true;
}
