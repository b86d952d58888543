// Project listing and management on the project server.

#include "DizServices.h"
#include "ServerProtocol.h"
#include "TimeText.h"
#include "VivIvodo.h"

#include <QDate>
#include <QDateTime>
#include <QDebug>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace {

// Lists, describes, edits, closes and deletes projects through server calls, and fetches a report.
// The reading calls turn JSON into lists and maps for the screens; the small readers at the top
// give empty text, 0 or an invalid time for a member that is absent or of the wrong type, so one
// bad member does not cost the whole entry. The changing calls succeed only on a 200 whose body
// also reports an OK status. When the project closed is the current local one, closeLocalProject
// then carries the closing over to the local data.
QString textMember(const QJsonObject& o, const char* key)
{
    const QJsonValue v = o.value(QLatin1String(key));
    return v.isString() ? v.toString() : QString();
}

// Only a JSON number counts: 12 gives 12, while "12" in quotes, null or an absent member gives 0.
// A number with a fraction also gives 0, because toInt falls back to its default.
int intMember(const QJsonObject& o, const char* key)
{
    const QJsonValue v = o.value(QLatin1String(key));
    return v.isDouble() ? v.toInt() : 0;
}

// The server's digits as a UTC date-time. The screens get it as a JavaScript Date and read it back in
// UTC: a local date-time would go through the local clock, which has no such time in the hour a
// spring clock change skips and would move the digits.
QDateTime listedTime(const QString& text)
{
    QDate date;
    QTime time;
    // A text that does not read in the wire form gives an invalid QDateTime, not a guessed one.
    return timetext::read(text, timetext::wire, date, time) ? QDateTime(date, time, Qt::UTC) : QDateTime();
}

} // namespace

// An empty list means either that the server has no matching project or that the call failed at
// some point; the caller cannot tell the two apart from the result.
QVariantList DizServices::getProjects(int id_regi, int id_prov, int statusFilter)
{
    QVariantList projects;
    if (!fetchAPIServer())
        return projects;
    const QString user = model->getMetadata(QStringLiteral("last_user"));
    // Both encoded texts go into one arg call on purpose. With one call each, an escape such as
    // %2F in the user name would be taken for the place marker %2 when the next text is put in.
    const QString url =
        QStringLiteral("%1/listProjects?id_regi=%2&id_prov=%3&status=%4&userid=%5&work_app=%6")
            .arg(getServicesUrl())
            .arg(id_regi)
            .arg(id_prov)
            .arg(statusFilter)
            .arg(ServerProtocol::encode(user), ServerProtocol::encode(model->getAppName()));
    QString reply;
    if (apiGet(url, reply) != 200)
        return projects;
    QJsonObject root;
    if (!ServerProtocol::parseObject(reply, ServerProtocol::Charset::Utf8, "DizServices::getProjects", root))
        return projects;
    const QJsonValue list = root.value(QStringLiteral("projects"));
    if (!list.isArray())
        return projects;
    static const char* const statusTexts[] = {"IN LAV", "LAVORATO", "CHIUSO"};
    for (const QJsonValue item : list.toArray()) {
        // An item that is not an object becomes an empty one, and so an entry with pkid 0 and
        // empty texts; it is not dropped.
        const QJsonObject p = item.toObject();
        QVariantMap entry;
        entry.insert(QStringLiteral("pkid"), intMember(p, "pkid"));
        entry.insert(QStringLiteral("code"), textMember(p, "code"));
        entry.insert(QStringLiteral("descr"), textMember(p, "descr"));
        entry.insert(QStringLiteral("dt_load"), listedTime(textMember(p, "dt_load")));
        const int status = intMember(p, "status");
        entry.insert(QStringLiteral("status"), status);
        // The status is the index into statusTexts, so 1 gives "LAVORATO". The range check keeps
        // other numbers from reading past the array; such an entry has its status but no status_d.
        if (status >= 0 && status <= 2)
            entry.insert(QStringLiteral("status_d"), QLatin1String(statusTexts[status]));
        projects.append(entry);
    }
    return projects;
}

// The caller must look at allok first: it turns true only once the project has been read, and
// every early return gives a map that holds allok as false and nothing else.
QVariantMap DizServices::describeProject(int pkid)
{
    fetchAPIServer();
    QVariantMap result{{QStringLiteral("allok"), false}};
    QString reply;
    if (apiGet(QStringLiteral("%1/descrProject?pkid=%2").arg(getServicesUrl()).arg(pkid), reply) != 200)
        return result;
    QJsonObject root;
    if (!ServerProtocol::parseObject(reply, ServerProtocol::Charset::Utf8, "DizServices::describeProject",
                                     root))
        return result;
    const QJsonValue member = root.value(QStringLiteral("project"));
    if (!member.isObject())
        return result;
    const QJsonObject p = member.toObject();
    result.insert(QStringLiteral("descr"), textMember(p, "descr"));
    result.insert(QStringLiteral("code"), textMember(p, "code"));
    // Read with the day form, so the result carries no time of day, unlike the dt_load of
    // getProjects.
    result.insert(QStringLiteral("dt_load"), timetext::toDate(textMember(p, "dt_load"), timetext::wireDay));
    result.insert(QStringLiteral("id_regi"), intMember(p, "id_regi"));
    result.insert(QStringLiteral("id_prov"), intMember(p, "id_prov"));
    result.insert(QStringLiteral("status"), intMember(p, "status"));
    // "OTHERS" stands in only for an absent groupid; one that is present but not text comes out
    // empty.
    result.insert(QStringLiteral("groupid"), p.contains(QStringLiteral("groupid"))
                                                 ? textMember(p, "groupid")
                                                 : QStringLiteral("OTHERS"));
    result.insert(QStringLiteral("allok"), true);
    return result;
}

bool DizServices::editProject(int pkid, QString descr, int idProv, int status, QString groupid)
{
    // Built by hand to keep the members in this order; both texts escaped as JSON strings.
    const auto str = [](const QString& text) {
        // Qt writes only whole documents, so the text is wrapped in an array and the brackets are
        // cut off: a"b becomes ["a\"b"] and then "a\"b", quotes included. The compact form
        // matters, as the indented one would leave line breaks around the string.
        const QByteArray array = QJsonDocument(QJsonArray{text}).toJson(QJsonDocument::Compact);
        return array.mid(1, array.size() - 2);
    };
    const QByteArray body = "{\"project\":{\"pkid\":" + QByteArray::number(pkid) +
                            ",\"descr\":" + str(descr) + ",\"id_prov\":" + QByteArray::number(idProv) +
                            ",\"status\":" + QByteArray::number(status) + ",\"groupid\":" + str(groupid) +
                            "}}";
    QString reply;
    if (apiPost(getServicesUrl() + QStringLiteral("/editProject"), QStringLiteral("application/json"), body,
                reply) != 200)
        return false;
    QJsonObject root;
    if (!ServerProtocol::parseObject(reply, ServerProtocol::Charset::Utf8, "DizServices::editProject",
                                     root) ||
        !ServerProtocol::isStatusOk(root))
        return false;
    // Status 2 is the closed one ("CHIUSO" in getProjects). The local project follows only after
    // the server has confirmed the change, so a failed call leaves both sides as they were locally
    // known.
    if (pkid == model->getCurrentNetProject() && status == 2)
        closeLocalProject();
    return true;
}

bool DizServices::closeProject(int pkid)
{
    QString reply;
    if (apiGet(QStringLiteral("%1/closeProject?pkid=%2").arg(getApiUrl()).arg(pkid), reply) != 200)
        return false;
    QJsonObject root;
    if (!ServerProtocol::parseObject(reply, ServerProtocol::Charset::Utf8, "DizServices::closeProject",
                                     root) ||
        !ServerProtocol::isStatusOk(root))
        return false;
    // Closing any other project changes nothing on the device.
    if (pkid == model->getCurrentNetProject())
        closeLocalProject();
    return true;
}

// Works on the server only: no local data is touched here, even if pkid is the current project.
bool DizServices::deleteProject(int pkid)
{
    QString reply;
    if (apiGet(QStringLiteral("%1/deleteProject?pkid=%2").arg(getApiUrl()).arg(pkid), reply) != 200)
        return false;
    QJsonObject root;
    return ServerProtocol::parseObject(reply, ServerProtocol::Charset::Utf8, "DizServices::deleteProject",
                                       root) &&
           ServerProtocol::isStatusOk(root);
}

bool DizServices::downloadReport(int what)
{
    if (!fetchAPIServer())
        return false;
    const QString user = model->getMetadata(QStringLiteral("last_user"));
    QString reply;
    if (apiGet(QStringLiteral("%1/report?what=%2&user=%3&work_app=%4")
                   .arg(getApiUrl())
                   .arg(what)
                   .arg(ServerProtocol::encode(user), ServerProtocol::encode(model->getAppName())),
               reply) != 200)
        return false;
    // The reply is handed over as it came, without parsing. On a failure this line is not reached,
    // so the model is given no new report.
    model->setDownloadedReport(reply);
    return true;
}

// Shared by editProject and closeProject, which call it after the server's OK. It sets the same
// status 2 locally and switches the edit mode along with it, so the two belong together.
void DizServices::closeLocalProject()
{
    model->changeProjectStatus(QString(), 2, true);
    model->changeProjectEditMode(1, true);
}
