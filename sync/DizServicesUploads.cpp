// Upload of the local changes: the change sets of nodes, segments and segment details, and the
// current project's state. An upload writes nothing locally: the rows stay pending until the
// download after the uploads brings back the server's copies.

#include "ChangeSetUpload.h"
#include "DizServices.h"
#include "SyncLog.h"
#include "VivIvodo.h"

bool DizServices::uploadChangeSet(const QString& what, const QByteArray& body, const char* where)
{
    QString reply;
    const int status = apiPost(ChangeSetUpload::address(getApiUrl(), model->getCurrentNetProject(), what),
                               "application/json", body, reply);
    return ChangeSetUpload::accepted(status, reply, where);
}

bool DizServices::sendModifiedNodes()
{
    int count = 0;
    QString body;
    if (!model->getModifiedNodes(count, body))
        return false;
    return count == 0 || uploadChangeSet("nodes", body.toUtf8(), "DizServices::sendModifiedNodes");
}

bool DizServices::sendModifiedRoutes()
{
    int count = 0;
    QString body;
    if (!model->getModifiedRoutes(count, body))
        return false;
    return count == 0 || uploadChangeSet("routes", body.toUtf8(), "DizServices::sendModifiedRoutes");
}

bool DizServices::sendModifiedRouteDetails()
{
    int count = 0;
    QByteArray body;
    if (!model->getModifiedRouteDetails(count, body))
        return false;
    return count == 0 || uploadChangeSet("route_details", body, "DizServices::sendModifiedRouteDetails");
}

bool DizServices::sendModifiedProject()
{
    const QVariantMap project = model->describeCurrentProject();
    const QVariant hasUpdates = project.value("has_updates");
    if (hasUpdates.type() != QVariant::Int) {
        // No record: nothing to send, unless a project is current and its record could not be
        // read. Its state change must then not pass for sent: the refresh after the uploads would
        // overwrite it with the server's.
        if (model->getCurrentNetProject() == 0)
            return true;
        qCWarning(lcSync) << "DizServices::sendModifiedProject"
                          << "the current project's record cannot be read";
        return false;
    }
    if (hasUpdates.toInt() == 0)
        return true;
    return uploadChangeSet("project", ChangeSetUpload::projectBody(project.value("status").toInt()),
                           "DizServices::sendModifiedProject");
}
