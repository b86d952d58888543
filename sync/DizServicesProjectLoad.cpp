// A new project on the server from a folder of shapefiles: the folder and description checks of the
// load screen, and the steps of the project-load job. Nothing local changes but the project to
// manage, which becomes the new project.

#include "DizServices.h"
#include "JsonMember.h"
#include "ProjectLoadRequests.h"
#include "ServerProtocol.h"
#include "ShapefileFolder.h"
#include "ShapefileUpload.h"
#include "SyncLog.h"
#include "VivIvodo.h"

#include <QMetaObject>

// Creates a project on the server in two phases, the checks of the screen and then the numbered
// steps of the load. loadProjectSetParameters keeps the folder, description, province, group and
// EPSG code in fields, and the steps read them from there. Step 0 trades them for a project code,
// and the uploads, the load and the two imports all name that code in their addresses. The steps
// therefore run in table order, after the parameters are set.
QString DizServices::loadProjectCheckFormat(QString folder)
{
    return ShapefileFolder::checkProject(ShapefileFolder::localPath(folder));
}

QString DizServices::loadProjectSuggestDescr(QString folder)
{
    return ShapefileFolder::ownName(ShapefileFolder::localPath(folder));
}

// Asks for the province's projects as the last user of this app and returns the notice built from
// that list. An empty text also comes back when the server cannot be reached, answers other than
// 200 or sends no readable object, so it does not prove that the description is free.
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
    // This list is read as UTF-8, while the replies of the load steps below are read as Latin-1:
    // the charset goes with the call.
    if (!ServerProtocol::parseObject(reply, ServerProtocol::Charset::Utf8,
                                     "DizServices::loadProjectCheckDescr", root))
        return QString();
    return ProjectLoadRequests::existingProjectNotice(root, projectDescription);
}

void DizServices::loadProjectSetParameters(QString folder, QString descr, int province, QString groupid,
                                           int epsg)
{
    // The method returns nothing, so a refusal shows only in the log and the earlier values stay
    // in force. The steps of the network-plan load read importFolder and epsgCode too, so a change
    // here would reach them as well.
    if (isBusy()) {
        qCWarning(lcSync) << "DizServices::loadProjectSetParameters"
                          << "refused, a step is still running";
        return;
    }
    importFolder = ShapefileFolder::localPath(folder);
    projectDescr = descr;
    idProv = province;
    groupId = groupid;
    epsgCode = epsg;
}

// Step 0 obtains the project code, steps 1 to 6 upload the two shapefile sets, step 7 has the
// server load them, and steps 8 and 9 import the nodes and then the routes. The texts and file
// names use the server's name for the route set, whatever the folder calls it.
const JobSteps& DizServices::loadJob()
{
    using S = DizServices;
    static const JobStep steps[] = {
        {"Contatto il server", [](S& s) { return s.fetchAPIServer() && s.loadProjectInit(); }, false},
        {"Send: ebw_location.dbf", [](S& s) { return s.loadProjectSendFile("ebw_location.dbf"); }, false},
        {"Send: ebw_location.shp", [](S& s) { return s.loadProjectSendFile("ebw_location.shp"); }, false},
        {"Send: ebw_location.shx", [](S& s) { return s.loadProjectSendFile("ebw_location.shx"); }, false},
        {"Send: ebw_route.dbf", [](S& s) { return s.loadProjectSendFile("ebw_route.dbf"); }, false},
        {"Send: ebw_route.shp", [](S& s) { return s.loadProjectSendFile("ebw_route.shp"); }, false},
        {"Send: ebw_route.shx", [](S& s) { return s.loadProjectSendFile("ebw_route.shx"); }, false},
        {"Finalizzazione caricamento", [](S& s) { return s.loadProjectDo(); }, false},
        {"Import nodi", [](S& s) { return s.importProject("nodes"); }, false},
        {"Import tratte", [](S& s) { return s.importProject("routes"); }, false}};
    static const JobSteps job(steps);
    return job;
}

int DizServices::loadCount()
{
    return loadJob().count();
}

bool DizServices::loadDo(int step)
{
    // A step still running reads the load's parameters and carries the client: no second start.
    if (isBusy()) {
        qCWarning(lcSync) << "DizServices::loadDo: step" << step << "refused, a step is still running";
        return false;
    }
    return startStep(loadJob(), WorkerThread::JobLoad, step, &DizServices::loadEvent,
                     &DizServices::loadThreadFinished);
}

void DizServices::loadRun(int step)
{
    runJobStep(loadJob(), step);
}

// Opens the load on the server and keeps the code it assigns, which every later step sends back.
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
    // Read into locals first, so projectCode stays empty unless readInit accepts the whole reply.
    QString code;
    int project = 0;
    if (!ProjectLoadRequests::readInit(root, code, project))
        return false;
    projectCode = code;
    // With a number of 0 or less the step still succeeds and keeps its code, but the project to
    // manage is left as it was.
    if (project > 0) {
        // The data model belongs to the GUI thread: it learns the new project there, before the
        // step's end is reported.
        VivIvodo* target = model;
        // From another thread the call is queued and may run after this method has returned, so
        // the lambda holds copies of the pointer and the number. On the model's own thread it runs
        // at once.
        QMetaObject::invokeMethod(
            model, [target, project] { target->setCurrentNetProjectToManage(project); }, Qt::AutoConnection);
    }
    return true;
}

bool DizServices::loadProjectSendFile(QString fileName)
{
    // The route set is sent as "ebw_route" whichever of its two names it has in the folder.
    QString onDisk = fileName;
    // The prefix has 9 characters, so "ebw_route.dbf" leaves ".dbf", which is put after the base
    // name found in the folder. "ebw_location.shp" does not match and keeps its name.
    if (fileName.startsWith(QLatin1String("ebw_route")))
        onDisk = ShapefileFolder::routeBase(importFolder) + fileName.mid(int(qstrlen("ebw_route")));
    // The address carries fileName, the name the server expects, while the file is looked up under
    // onDisk.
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
    // A 200 alone is not success: the body must parse and its own status must be OK, or the step
    // fails.
    return ServerProtocol::parseObject(reply, ServerProtocol::Charset::Latin1, "DizServices::loadProjectDo",
                                       root) &&
           ServerProtocol::isStatusOk(root);
}

// The table passes "nodes" and then "routes". Both calls use the code from step 0 and succeed
// under the same double check as loadProjectDo.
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
    // The record count is only logged: a reply without it logs 0, and the step succeeds all the
    // same.
    qCDebug(lcSync).noquote() << "Import" << what << jsonmember::number(root, "records", 0) << "Recrods";
    return true;
}
