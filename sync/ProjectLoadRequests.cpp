/*
 * Builds the addresses for creating a project from shapefiles and reads two of the server's JSON
 * replies. The load code that readInit takes from the first reply is what the upload, load and
 * import addresses carry, so that reply has to be read before they can be built. The notice works
 * apart from this chain, on a list of projects already received. Nothing here sends a request or
 * keeps state between calls.
 */
#include "ProjectLoadRequests.h"

#include "JsonMember.h"
#include "ServerProtocol.h"

#include <QDateTime>
#include <QJsonArray>
#include <cmath>
#include <limits>

namespace {

// Addresses are filled in one pass: an encoded value holds "%" followed by digits, which a later
// QString::arg would take for a placeholder.
QString enc(const QString& value)
{
    return ServerProtocol::encode(value);
}

} // namespace

QString ProjectLoadRequests::initAddress(const QString& apiBase, const QString& seed,
                                         const QString& description, int idProv, const QString& groupId,
                                         const QString& appName)
{
    // The numbers go through QString::number because the form of arg that fills several markers in
    // one pass takes only strings. The base is put in as given, since encoding it would break its
    // slashes.
    return QStringLiteral("%1/initNet?code=%2&descr=%3&id_prov=%4&groupid=%5&work_app=%6")
        .arg(apiBase, enc(seed), enc(description), QString::number(idProv), enc(groupId), enc(appName));
}

QString ProjectLoadRequests::uploadAddress(const QString& apiBase, const QString& loadCode,
                                           const QString& fileName)
{
    return QStringLiteral("%1/uploadNet?code=%2&file=%3").arg(apiBase, enc(loadCode), enc(fileName));
}

QString ProjectLoadRequests::loadAddress(const QString& apiBase, const QString& loadCode, int epsg)
{
    return QStringLiteral("%1/loadNet?code=%2&epsg=%3").arg(apiBase, enc(loadCode), QString::number(epsg));
}

QString ProjectLoadRequests::importAddress(const QString& apiBase, const QString& loadCode,
                                           const QString& what)
{
    return QStringLiteral("%1/importNet?code=%2&what=%3").arg(apiBase, enc(loadCode), enc(what));
}

QString ProjectLoadRequests::listAddress(const QString& servicesBase, int idProv, const QString& user,
                                         const QString& appName)
{
    return QStringLiteral("%1/listProjects?id_prov=%2&userid=%3&work_app=%4")
        .arg(servicesBase, QString::number(idProv), enc(user), enc(appName));
}

bool ProjectLoadRequests::readInit(const QJsonObject& reply, QString& loadCode, int& project)
{
    loadCode = jsonmember::text(reply, "id");
    // Cleared before the check on the code, so a refused reply cannot leave the caller with an
    // earlier project's id.
    project = 0;
    if (loadCode.isEmpty())
        return false;
    const double pk = jsonmember::number(reply, "pk", 0);
    // The range is tested before the cast, as converting a double that does not fit an int is
    // undefined. A pk of 12 gives 12, while 0, 12.5 or 3000000000 leave project at 0 and the load
    // still counts as opened.
    if (pk >= 1 && pk <= std::numeric_limits<int>::max() && pk == std::floor(pk))
        project = int(pk);
    return true;
}

QString ProjectLoadRequests::existingProjectNotice(const QJsonObject& reply, const QString& description)
{
    const QString wanted = description.trimmed().toUpper();
    const QJsonValue projects = reply.value("projects");
    if (!projects.isArray())
        return QString();
    QJsonObject best;
    QDateTime bestLoad;
    bool found = false;
    for (const QJsonValue item : projects.toArray()) {
        const QJsonObject p = item.toObject();
        // The type is tested first because a missing description would read as empty text and
        // match an empty wanted one. Items that are not objects become empty objects and drop out
        // here too.
        if (!p.value("descr").isString() || p.value("descr").toString().trimmed().toUpper() != wanted)
            continue;
        const QDateTime load = ServerProtocol::parseWireDate(jsonmember::text(p, "dt_load"));
        // The first match holds until one loaded later follows: later by the server's digits, which
        // as moments would misorder an hour the local clock skips.
        const auto later = [](const QDateTime& a, const QDateTime& b) {
            return a.date() != b.date() ? a.date() > b.date() : a.time() > b.time();
        };
        // An undated first match gives way to any dated one, and on equal dates the earlier in the
        // list stays.
        if (!found || (load.isValid() && (!bestLoad.isValid() || later(load, bestLoad)))) {
            best = p;
            bestLoad = load;
            found = true;
        }
    }
    if (!found)
        return QString();
    static const char* const statusTexts[] = {"IN LAV", "LAVORATO", "CHIUSO"};
    QString notice = jsonmember::text(best, "descr").trimmed().toUpper();
    const QJsonValue status = best.value("status");
    if (status.isDouble()) {
        const double s = status.toDouble();
        // Comparing the double exactly keeps the index within the table: 1 gives "LAVORATO", while
        // 1.5 or 3 adds no status line.
        if (s == 0 || s == 1 || s == 2)
            notice += QStringLiteral("\nStato: ") + QLatin1String(statusTexts[int(s)]);
    }
    notice += QStringLiteral("\nCaricato il: ") + bestLoad.toString(QStringLiteral("dd/MM/yyyy HH:mm:ss"));
    return notice;
}
