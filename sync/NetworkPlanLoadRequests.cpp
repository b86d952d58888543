/*
 * Builds the three addresses of a plan load and takes from the first reply the load id that the
 * other two addresses carry.
 */
#include "NetworkPlanLoadRequests.h"

#include "JsonMember.h"
#include "ServerProtocol.h"

#include <cmath>
#include <limits>

QString NetworkPlanLoadRequests::initAddress(const QString& servicesBase, int project)
{
    return QStringLiteral("%1/initPni?pkid_reference=%2").arg(servicesBase).arg(project);
}

QString NetworkPlanLoadRequests::uploadAddress(const QString& servicesBase, int loadId,
                                               const QString& fileName)
{
    // One pass: the encoded name may hold "%" followed by digits, which a later arg() would replace.
    return QStringLiteral("%1/uploadPni?pkid=%2&file=%3")
        .arg(servicesBase, QString::number(loadId), ServerProtocol::encode(fileName.toLower()));
}

QString NetworkPlanLoadRequests::commitAddress(const QString& servicesBase, int loadId, int supplyType,
                                               int epsg)
{
    // Chaining arg() works here because the values after the base are integers, which bring no new
    // "%" marker.
    return QStringLiteral("%1/loadPni?pkid=%2&type=%3&epsg=%4")
        .arg(servicesBase)
        .arg(loadId)
        .arg(supplyType)
        .arg(epsg);
}

bool NetworkPlanLoadRequests::readInit(const QJsonObject& reply, int& loadId)
{
    const double pk = jsonmember::number(reply, "pk", 0);
    // The range is tested before the cast, since converting a double beyond int is undefined. The
    // fallback 0 fails at pk < 1 and 41.5 fails at floor; loadId then stays untouched.
    if (pk < 1 || pk > std::numeric_limits<int>::max() || pk != std::floor(pk))
        return false;
    loadId = int(pk);
    return true;
}
