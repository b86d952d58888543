// Downloads into the store: nodes, segments, segment details and the network plan. Each entry point
// asks the server and hands the reply to the class that reads and writes that kind of record.

#include "DizServices.h"

#include "NetworkPlanDownload.h"
#include "NodeDownload.h"
#include "RouteDetailDownload.h"
#include "RouteDownload.h"
#include "ServerProtocol.h"
#include "SyncLog.h"
#include "VivIvodo.h"

#include <exception>

namespace {

// The downloads run on a job step's thread, where nothing may escape.
template <class Work> bool guarded(const char* operation, Work work)
{
    // The result of the work passes through unchanged, so an exception ends up as the same false
    // that a refused request gives, and the caller needs one check for both.
    try {
        return work();
    } catch (const std::exception& e) {
        // The operation name is the only clue in the log to which download threw, so each caller
        // passes its own.
        qCWarning(lcSync) << operation << "failed:" << e.what();
        return false;
    }
}

} // namespace

// Returns true only when discovery, request and store all succeed; newdwn goes into the address
// alone and does not alter how the reply is stored.
bool DizServices::downloadNodes(int newdwn)
{
    // Capturing by reference holds because guarded calls the lambda before it returns. A return
    // inside the lambda leaves only the lambda, and guarded hands its value on.
    return guarded(NodeDownload::operation, [&] {
        // Discovery comes before the address is built, because getApiUrl is read just below.
        if (!fetchAPIServer())
            return false;
        const QString address = NodeDownload::address(getApiUrl(), model->getCurrentNetProject(),
                                                      ServerProtocol::wireDate(model->getDtSync()), newdwn);
        QByteArray reply;
        // Any status but 200 is a failure, even another success code: a 204 returns false here and
        // the store is not touched.
        if (apiGetBytes(address, reply) != 200)
            return false;
        // The flag is read at this point, after the reply has arrived, so it must keep its value
        // for the whole step.
        return NodeDownload::store(reply, *model, keepLocalChanges);
    });
}

// Same course as downloadNodes, but the address starts from the services URL and also carries the
// current work mode.
bool DizServices::downloadRoutes(int newdwn)
{
    return guarded(RouteDownload::operation, [&] {
        if (!fetchAPIServer())
            return false;
        const QString address = RouteDownload::address(getServicesUrl(), model->getCurrentNetProject(),
                                                       ServerProtocol::wireDate(model->getDtSync()),
                                                       model->getCurrentWorkMode(), newdwn);
        QByteArray reply;
        if (apiGetBytes(address, reply) != 200)
            return false;
        return RouteDownload::store(reply, *model, keepLocalChanges);
    });
}

bool DizServices::downloadRouteDetails(int newdwn)
{
    return guarded(RouteDetailDownload::operation, [&] {
        if (!fetchAPIServer())
            return false;
        const QString address = RouteDetailDownload::address(getServicesUrl(), model->getCurrentNetProject(),
                                                             ServerProtocol::wireDate(model->getDtSync()),
                                                             model->getCurrentWorkMode(), newdwn);
        QByteArray reply;
        if (apiGetBytes(address, reply) != 200)
            return false;
        return RouteDetailDownload::store(reply, *model, keepLocalChanges);
    });
}

// Decides whether the layer downloads have work: they read the plan id that this check keeps, so
// it has to run before them.
bool DizServices::downloadCheckPNI()
{
    return guarded(NetworkPlanDownload::checkOperation, [&] {
        if (!fetchAPIServer())
            return false;
        const int project = model->getCurrentNetProject();
        QString reply;
        if (apiGet(NetworkPlanDownload::checkAddress(getServicesUrl(), project), reply) != 200)
            return false;
        int pkid = 0;
        QString loadDate;
        bool changed = false;
        switch (NetworkPlanDownload::readCheck(reply, pkid, loadDate)) {
        case NetworkPlanDownload::Nothing:
            // Counts as success, leaving the stored plan and the kept plan id as they were.
            return true;
        case NetworkPlanDownload::NoPlan:
            // A stored plan goes; there is none to load.
            return model->pniHasUpdates(project, QLatin1String(NetworkPlanDownload::noPlanDate), changed);
        case NetworkPlanDownload::Plan:
            // Two answers come back: the return value tells whether the call worked, changed
            // whether the plan differs. Only the first can fail the step.
            if (!model->pniHasUpdates(project, loadDate, changed))
                return false;
            // An unchanged plan leaves the kept id alone, so this check by itself gives the layer
            // downloads nothing new to fetch.
            if (changed)
                setPniHead(pkid, loadDate);
            return true;
        case NetworkPlanDownload::Failed:
            break;
        }
        return false;
    });
}

bool DizServices::downloadPniLayer(int layer)
{
    // Zero means no plan to load. That must be true and not false, since a failed step would stop
    // the later steps of the job.
    if (pniHeadPkid == 0)
        return true;
    if (!fetchAPIServer())
        return false;
    QString reply;
    const QString address =
        NetworkPlanDownload::layerAddress(getServicesUrl(), NetworkPlanDownload::Layer(layer), pniHeadPkid);
    if (apiGet(address, reply) != 200)
        return false;
    // The reply goes to the insert that matches the layer requested; its result becomes the result
    // of the step.
    switch (layer) {
    case NetworkPlanDownload::Routes:
        return model->pniInsertGrafo(reply);
    case NetworkPlanDownload::Areas:
        return model->pniInsertArea(reply);
    case NetworkPlanDownload::HouseNumbers:
        return model->pniInsertCivici(reply);
    // Drawings, the fourth layer the callers below pass, is handled here.
    default:
        return model->pniInsertPlanimetria(reply);
    }
}

bool DizServices::downloadPniGrafo()
{
    // The layer travels as an int and is cast back to NetworkPlanDownload::Layer when the address
    // is built, so only values of that enum may be passed.
    return guarded("DizServices::downloadPniGrafo",
                   [&] { return downloadPniLayer(NetworkPlanDownload::Routes); });
}

bool DizServices::downloadPniArea()
{
    return guarded("DizServices::downloadPniArea",
                   [&] { return downloadPniLayer(NetworkPlanDownload::Areas); });
}

bool DizServices::downloadPniCivici()
{
    return guarded("DizServices::downloadPniCivici",
                   [&] { return downloadPniLayer(NetworkPlanDownload::HouseNumbers); });
}

bool DizServices::downloadPniPlanimetria()
{
    return guarded("DizServices::downloadPniPlanimetria",
                   [&] { return downloadPniLayer(NetworkPlanDownload::Drawings); });
}
