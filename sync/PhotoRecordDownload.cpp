#include "PhotoRecordDownload.h"

#include "GPoint3d.h"
#include "JsonMember.h"
#include "ServerProtocol.h"
#include "ServerRecordWriter.h"
#include "SurveyCodes.h"
#include "SyncLog.h"
#include "VivIvodo.h"

#include <QJsonArray>
#include <QSet>
#include <limits>

namespace {

const char* const kWhere = "DizServices::downloadPhotos";

// One record of the reply into the table; false when it is malformed (logged) or not stored.
bool storeRecord(VivIvodo& model, bool nodePhoto, const QJsonValue& element, int index)
{
    if (!element.isObject()) {
        qCWarning(lcSync).noquote() << kWhere << "record" << index << "is not an object";
        return false;
    }
    const QJsonObject o = element.toObject();
    const QString code = jsonmember::text(o, "code");
    // Without its own code a record would be saved under a new device code, as a local photo.
    if (code.isEmpty()) {
        qCWarning(lcSync).noquote() << kWhere << "record" << index << "has no text \"code\"";
        return false;
    }
    const double serverId = jsonmember::number(o, "pkid", 0);
    if (serverId != std::trunc(serverId) || serverId < std::numeric_limits<int>::min() ||
        serverId > std::numeric_limits<int>::max()) {
        qCWarning(lcSync).noquote() << kWhere << "record" << code << "has a \"pkid\" that is not an id";
        return false;
    }
    const auto number = [&o](const char* name) { return jsonmember::number(o, name, 0); };

    GPoint3d point(0, 0, 0);
    point.fromWktPoint(jsonmember::text(o, "g"));
    const QString geom = point.toGeoJson();

    const QString owner = jsonmember::text(o, "ncode");
    const QString dtMaster = jsonmember::text(o, "dt_master");
    const QString dtLocal = jsonmember::text(o, "dt_local");
    const QString dtExec = jsonmember::text(o, "dt_exec");
    // An empty path: the store keeps the file already recorded for the code.
    if (nodePhoto)
        return model.saveNodePhoto(code, owner, QString(), geom, 0, 0, number("hacc"), number("alt"),
                                   number("vacc"), number("a_x"), number("a_y"), number("a_z"), number("azi"),
                                   int(serverId), dtMaster, dtLocal, dtExec, number("m_x"), number("m_y"),
                                   number("m_z"), number("a_c"));
    return model.saveSegmentPhoto(code, owner, QString(), geom, 0, 0, number("hacc"), number("alt"),
                                  number("vacc"), number("a_x"), number("a_y"), number("a_z"), number("azi"),
                                  int(serverId), dtMaster, dtLocal, dtExec, number("m_x"), number("m_y"),
                                  number("m_z"), number("a_c"));
}

} // namespace

QString PhotoRecordDownload::address(const QString& apiBase, int project, const QDateTime& since,
                                     const QString& table, int newdwn)
{
    return QString("%1/relPhotos?pkid=%2&dt_update=%3&what=%4&newdwn=%5")
        .arg(apiBase)
        .arg(project)
        .arg(ServerProtocol::encode(ServerProtocol::wireDate(since)), ServerProtocol::encode(table))
        .arg(newdwn);
}

bool PhotoRecordDownload::store(VivIvodo& model, const QString& table, const QString& reply,
                                bool keepLocalChanges)
{
    const bool nodePhotos = table == QLatin1String("node_photos");
    if (!nodePhotos && table != QLatin1String("segment_photos"))
        return false;
    QJsonObject root;
    if (!ServerProtocol::parseObject(reply, ServerProtocol::Charset::Utf8, kWhere, root))
        return false;
    const QJsonValue photos = root.value("photos");
    if (!photos.isArray())
        return false;
    const QJsonArray records = photos.toArray();

    if (!model.transaction())
        return false;
    // Read inside the transaction, so that no photo taken meanwhile escapes the rule.
    QSet<QString> pending;
    bool stored = !keepLocalChanges || ServerRecordWriter::pendingPhotoCodes(model, table, pending);
    for (int i = 0; stored && i < records.size(); ++i) {
        const QJsonValue record = records.at(i);
        const QString code = jsonmember::text(record.toObject(), "code");
        if (!code.isEmpty() && pending.contains(code)) {
            qCInfo(lcSync).noquote() << kWhere << "kept the local change of photo" << code;
            continue;
        }
        stored = storeRecord(model, nodePhotos, record, i);
    }
    if (stored)
        stored = model.commit(); // a failed commit has rolled back
    else
        model.rollback();
    // The saves put their rows into the spatial index as they went; after a rollback the photo
    // layers are made again from what the tables hold.
    if (!stored)
        model.refreshSpatialIndex(SurveyCodes::RefreshPhotos);
    return stored;
}
