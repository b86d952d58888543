/*
 * Builds the addresses of the plan check and of the plan's layers, and sorts the check reply into
 * four answers; pkid and loadDate are written only when the answer is Plan.
 */
#include "NetworkPlanDownload.h"

#include "ServerProtocol.h"
#include "SyncLog.h"

#include <QJsonArray>

QString NetworkPlanDownload::checkAddress(const QString& servicesBase, int project)
{
    return QString("%1/pniHead?prj=%2").arg(servicesBase).arg(project);
}

QString NetworkPlanDownload::layerAddress(const QString& servicesBase, Layer layer, int plan)
{
    // Indexed by Layer, so the order must be that of the enum: Areas is 1 and gives pniArea.
    static const char* const endpoints[] = {"pniRoute", "pniArea", "pniCivici", "pniPlanimetria"};
    return QString("%1/%2?pkid=%3").arg(servicesBase, QLatin1String(endpoints[layer])).arg(plan);
}

NetworkPlanDownload::Answer NetworkPlanDownload::readCheck(const QString& reply, int& pkid, QString& loadDate)
{
    if (reply.size() <= 1)
        return Nothing;
    QJsonObject obj;
    if (!ServerProtocol::parseObject(reply, ServerProtocol::Charset::Utf8, checkOperation, obj))
        return Failed;
    // Without "pni" there is no plan; a "pni" that is null or another non-array is a failure.
    if (!obj.contains("pni"))
        return NoPlan;
    const QJsonValue pni = obj.value("pni");
    if (!pni.isArray())
        return Failed;
    const QJsonArray head = pni.toArray();
    // The plan's pkid and its load date; a head without them names no plan that could be loaded.
    const QJsonValue id = head.at(0);
    const QJsonValue date = head.at(1);
    // toInt() gives 0 for a number that is not a whole int, so 12.5 differs from it and is
    // refused.
    if (head.size() < 2 || !id.isDouble() || id.toDouble() != double(id.toInt()) || !date.isString()) {
        qCWarning(lcSync) << checkOperation << "a plan without its pkid and load date:" << head;
        return Failed;
    }
    pkid = id.toInt();
    // The date is kept and compared as Latin-1 text.
    loadDate = QString::fromLatin1(date.toString().toLatin1());
    return Plan;
}
