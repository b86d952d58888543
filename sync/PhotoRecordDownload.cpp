#include "PhotoRecordDownload.h"

#include "GPoint3d.h"
#include "JsonFields.h"
#include "JsonRowStream.h"
#include "ServerProtocol.h"
#include "ServerRecordWriter.h"
#include "SurveyCodes.h"
#include "SyncLog.h"
#include "VivIvodo.h"

#include <QSet>
#include <cmath>
#include <limits>

namespace {

const char* const kWhere = "DizServices::downloadPhotos";

const rapidjson::Value* member(const rapidjson::Value& record, const char* name)
{
    const auto found = record.FindMember(name);
    return found == record.MemberEnd() ? nullptr : &found->value;
}

// A text member; anything else reads as absent (a null text).
QString text(const rapidjson::Value& record, const char* name)
{
    const rapidjson::Value* value = member(record, name);
    return value ? jsonfields::text(*value, QString()) : QString();
}

// A number in any integer or floating form; anything else reads as absent (0).
double number(const rapidjson::Value& record, const char* name)
{
    const rapidjson::Value* value = member(record, name);
    return value && value->IsNumber() && std::isfinite(value->GetDouble()) ? value->GetDouble() : 0.0;
}

enum class Outcome
{
    Stored,
    LeftOut, // its content cannot be stored (logged); the reply goes on without it
    Failed   // the store failed; the reply is undone
};

// One record of the reply into the table.
Outcome storeRecord(VivIvodo& model, bool nodePhoto, const rapidjson::Value& element, int index)
{
    if (!element.IsObject()) {
        qCWarning(lcSync).noquote() << kWhere << "left out record" << index << "that is not an object";
        return Outcome::LeftOut;
    }
    const QString code = text(element, "code");
    // Without its own code a record would be saved under a new device code, as a local photo.
    if (code.isEmpty()) {
        qCWarning(lcSync).noquote() << kWhere << "left out record" << index << "without a text \"code\"";
        return Outcome::LeftOut;
    }
    const double serverId = number(element, "pkid");
    if (serverId != std::trunc(serverId) || serverId < std::numeric_limits<int>::min() ||
        serverId > std::numeric_limits<int>::max()) {
        qCWarning(lcSync).noquote() << kWhere << "left out record" << code << "whose \"pkid\" is not an id";
        return Outcome::LeftOut;
    }
    const auto value = [&element](const char* name) { return number(element, name); };

    GPoint3d point(0, 0, 0);
    if (const rapidjson::Value* g = member(element, "g")) {
        if (g->IsString())
            point.fromWktPoint(g->GetString(), g->GetStringLength());
    }
    // "nan" and "inf" read as numbers, but the store refuses such a point.
    if (!point.hasFiniteXY()) {
        qCWarning(lcSync).noquote() << kWhere << "left out record" << code
                                    << "whose position is not a finite point";
        return Outcome::LeftOut;
    }
    const QString geom = point.toGeoJson();

    const QString owner = text(element, "ncode");
    const QString dtMaster = text(element, "dt_master");
    const QString dtLocal = text(element, "dt_local");
    const QString dtExec = text(element, "dt_exec");
    // An empty path: the store keeps the file already recorded for the code.
    bool saved;
    if (nodePhoto)
        saved = model.saveNodePhoto(code, owner, QString(), geom, 0, 0, value("hacc"), value("alt"),
                                    value("vacc"), value("a_x"), value("a_y"), value("a_z"), value("azi"),
                                    int(serverId), dtMaster, dtLocal, dtExec, value("m_x"), value("m_y"),
                                    value("m_z"), value("a_c"));
    else
        saved = model.saveSegmentPhoto(code, owner, QString(), geom, 0, 0, value("hacc"), value("alt"),
                                       value("vacc"), value("a_x"), value("a_y"), value("a_z"), value("azi"),
                                       int(serverId), dtMaster, dtLocal, dtExec, value("m_x"), value("m_y"),
                                       value("m_z"), value("a_c"));
    return saved ? Outcome::Stored : Outcome::Failed;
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
    const QByteArray bytes = reply.toUtf8();
    JsonRowStream rows(bytes, "photos", kWhere);
    // A reply without its records is refused before anything is begun.
    const rapidjson::Value* record = rows.next();
    if (!record && rows.status() != JsonRowStream::Done)
        return false;

    if (!model.transaction())
        return false;
    // Read inside the transaction, so that no photo taken meanwhile escapes the rule.
    QSet<QString> pending;
    bool stored = !keepLocalChanges || ServerRecordWriter::pendingPhotoCodes(model, table, pending);
    // A record that cannot be stored is left out (logged): the others still are.
    for (; stored && record; record = rows.next()) {
        const QString code = record->IsObject() ? text(*record, "code") : QString();
        if (!code.isEmpty() && pending.contains(code)) {
            qCInfo(lcSync).noquote() << kWhere << "kept the local change of photo" << code;
            continue;
        }
        stored = storeRecord(model, nodePhotos, *record, rows.rowsRead() - 1) != Outcome::Failed;
    }
    // The records count only when the reply was read whole.
    stored = stored && rows.status() == JsonRowStream::Done;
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
