// Photos: saving, counting, listing, deleting and re-pathing photo records, the marks of a finished
// file transfer, and the photo transfer list that the photo jobs walk.

#include "VivIvodo.h"

#include "DbErrorLog.h"
#include "GPoint3d.h"
#include "GeometryText.h"
#include "KnownNames.h"
#include "KpxException.h"
#include "OpenedEntry.h"
#include "RecordLifeCycle.h"
#include "RecordSql.h"
#include "RescueInventory.h"
#include "SqlSavepoint.h"
#include "SqlSteps.h"
#include "StoreLog.h"
#include "SurveyCodes.h"
#include "TimeText.h"

#include <QDate>
#include <QDebug>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QSqlError>
#include <QSqlQuery>
#include <QUrl>
#include <cmath>

struct VivIvodo::PhotoValues
{
    const char* caller;
    QString table;
    QString ownerColumn;
    int indexLayer;
    QString photoCode;
    QString ownerCode;
    QString photoPath;
    QString pointGeom;
    double lat, lon, h_accuracy, altitude, v_accuracy, ax, ay, az, azimuth;
    int id_master;
    QString dt_master, dt_local, dt_exec;
    double mx, my, mz, angleCalc;
};

namespace {

// "yyyyMMddHHmmss" as stored, or an empty text when it does not parse.
QString storedTime(const QString& wire)
{
    return timetext::convert(wire, timetext::wire, timetext::stored);
}

// The day of a "yyyyMMdd..." text as stored, or an empty text when its first eight characters are
// not a date in digits.
QString storedDay(const QString& wire)
{
    return timetext::convert(QStringView(wire).left(8), timetext::wireDay, timetext::storedDay);
}

// A value of a rescue upload's query: percent-encoded once, so that a "&" or "=" inside it cannot
// end the value; ordinary values (letters, digits, "-._~") come out unchanged.
QString queryValue(const QVariant& value)
{
    return QString::fromLatin1(QUrl::toPercentEncoding(value.toString()));
}

// Whether a photo's file is at hand: it opens for reading as a regular file, a link at the end of its
// name not followed and nothing waited on (a pipe put in its place is refused at once). The one test of
// every reader of a photo's file here.
bool photoFileOpens(const QString& path, QString* why)
{
    QFile file;
    return OpenedEntry::openForReading(path, file, why);
}

// The file a photo was chosen as: a link names, at this moment, the file it points at, and that file is
// what the record keeps, since its file is later opened without following a link. A path that does not
// resolve is kept as given.
QString chosenFile(const QString& path)
{
    if (path.isEmpty())
        return path;
    const QString resolved = QFileInfo(path).canonicalFilePath();
    return resolved.isEmpty() ? path : resolved;
}

} // namespace

// ---------------------------------------------------------------- saving

bool VivIvodo::saveNodePhoto(QString photoCode, QString nodeCode, QString photoPath, QString pointGeom,
                             double lat, double lon, double h_accuracy, double altitude, double v_accuracy,
                             double ax, double ay, double az, double azimuth, int id_master,
                             QString dt_master, QString dt_local, QString dt_exec, double mx, double my,
                             double mz, double angleCalc)
{
    return savePhoto({"VivIvodo::saveNodePhoto",
                      "node_photos",
                      "code_node",
                      SurveyCodes::IndexNodePhotos,
                      photoCode,
                      nodeCode,
                      photoPath,
                      pointGeom,
                      lat,
                      lon,
                      h_accuracy,
                      altitude,
                      v_accuracy,
                      ax,
                      ay,
                      az,
                      azimuth,
                      id_master,
                      dt_master,
                      dt_local,
                      dt_exec,
                      mx,
                      my,
                      mz,
                      angleCalc});
}

bool VivIvodo::saveSegmentPhoto(QString photoCode, QString segmentCode, QString photoPath, QString pointGeom,
                                double lat, double lon, double h_accuracy, double altitude, double v_accuracy,
                                double ax, double ay, double az, double azimuth, int id_master,
                                QString dt_master, QString dt_local, QString dt_exec, double mx, double my,
                                double mz, double angleCalc)
{
    return savePhoto({"VivIvodo::saveSegmentPhoto",
                      "segment_photos",
                      "code_segment",
                      SurveyCodes::IndexSegmentPhotos,
                      photoCode,
                      segmentCode,
                      photoPath,
                      pointGeom,
                      lat,
                      lon,
                      h_accuracy,
                      altitude,
                      v_accuracy,
                      ax,
                      ay,
                      az,
                      azimuth,
                      id_master,
                      dt_master,
                      dt_local,
                      dt_exec,
                      mx,
                      my,
                      mz,
                      angleCalc});
}

bool VivIvodo::savePhoto(const PhotoValues& v)
{
    // Resolved before the lock: the file system may be slow to answer.
    const QString chosen = chosenFile(v.photoPath);
    StoreLocker lock(this, v.caller);
    ++photosChanged;

    const QString code = v.photoCode.isEmpty() ? suggestNewCode(v.table, "P") : v.photoCode;

    GPoint3d point(v.lon, v.lat, 0);
    QString geom;
    if (!v.pointGeom.isEmpty()) {
        point.fromGeoJsonPoint(v.pointGeom);
        geom = v.pointGeom;
    } else {
        bool projected = false;
        try {
            projected = projectPoint(point, proj, proj.getProjection(4326), proj.getProjection(3857));
        } catch (const kpx::KpxException& e) {
            qCWarning(lcStore) << v.caller << e.what();
        }
        if (!projected) {
            // Degrees stored as metres would put the photo somewhere else entirely.
            qCWarning(lcStore) << v.caller << "position cannot be projected:" << v.lat << v.lon;
            return false;
        }
        geom = point.toGeoJson();
    }
    if (!std::isfinite(point.x) || !std::isfinite(point.y)) {
        qCWarning(lcStore) << v.caller << "position is not a finite point";
        return false;
    }

    QString dtMaster, dtLocal, dtExec;
    if (v.id_master == 0) {
        const QDateTime now = QDateTime::currentDateTime();
        dtMaster = dtLocal = timetext::write(now, timetext::stored);
        dtExec = timetext::write(now, timetext::storedDay);
    } else {
        dtMaster = storedTime(v.dt_master);
        dtLocal = storedTime(v.dt_local);
        dtExec = storedDay(v.dt_exec);
    }

    // Replacing the row is one unit: a failed insert keeps the previous row.
    SqlSavepoint savepoint(db);
    SqlSteps s(db, savepoint.isOpen());
    int oldPkid = 0;
    QString oldPath;
    QVariant oldSent;
    if (s.run(QString("select pkid,photo_path,bin_sent from %1 where code=:1").arg(v.table), {code}) &&
        s.q.next()) {
        oldPkid = s.q.value(0).toInt();
        oldPath = s.q.value(1).toString();
        oldSent = s.q.value(2);
    }
    // A record written again without a path keeps its file, as recorded.
    const QString path = chosen.isEmpty() ? oldPath : chosen;
    // The mark says whether the row's file has reached the server, so a save that keeps the file keeps
    // it (a NULL mark stays, and reads as not sent): a record written again must neither send a picture
    // the server has over a newer one nor hold a sent one back. Only a new picture is one to send.
    const QVariant sent = oldPkid > 0 && path == oldPath ? oldSent : QVariant(0);
    if (oldPkid > 0)
        s.run(QString("delete from %1 where code=:1").arg(v.table), {code});
    s.run(QString("insert into %1(code,%2,geom,h_accuracy,a_x,a_y,a_z,azimuth,photo_path,altitude,v_accuracy,"
                  "id_master,dt_master,dt_local,dt_exec,m_x,m_y,m_z,angleCalc,bin_sent) "
                  "values(:1,:2,:3,:4,:5,:6,:7,:8,:9,:10,:11,:12,:13,:14,:15,:16,:17,:18,:19,:20)")
              .arg(v.table, v.ownerColumn),
          {code,
           v.ownerCode.isNull() ? QString("") : v.ownerCode,
           geom,
           v.h_accuracy,
           v.ax,
           v.ay,
           v.az,
           v.azimuth,
           RecordSql::nullIfEmpty(path),
           v.altitude,
           v.v_accuracy,
           v.id_master,
           dtMaster,
           dtLocal,
           dtExec,
           v.mx,
           v.my,
           v.mz,
           v.angleCalc,
           sent});
    int newPkid = 0;
    if (s.run(QString("select pkid from %1 where code=:1").arg(v.table), {code}) && s.q.next())
        newPkid = s.q.value(0).toInt();
    if (s.ok && newPkid == 0) {
        s.ok = false;
        s.error = "the saved row cannot be read back";
    }
    if (!s.finish(savepoint, v.caller))
        return false;

    // The index follows the committed rows.
    if (oldPkid > 0)
        spatialIndex.remove(v.indexLayer, oldPkid);
    spatialIndex.insert(v.indexLayer, newPkid, std::floor(point.x), std::floor(point.y), std::ceil(point.x),
                        std::ceil(point.y));
    return true;
}

// ---------------------------------------------------------------- counting and listing

namespace {

int countRows(QSqlDatabase& db, const char* caller, const char* sql, const QString& code)
{
    QSqlQuery q(db);
    q.setForwardOnly(true);
    int count = 0;
    if (q.prepare(sql)) {
        q.bindValue(":1", code);
        if (q.exec() && q.next())
            count = q.value(0).toInt();
    }
    if (q.lastError().isValid())
        logDbError(lcStore, caller, q);
    return count;
}

// The photo tables of the transfer list's kinds (PhotoToSend::tableKind), with their owners' code columns.
const char* const kTransferTables[] = {"node_photos", "segment_photos"};
const char* const kTransferOwners[] = {"code_node", "code_segment"};

} // namespace

int VivIvodo::countNodePhotos(QString nodeCode)
{
    StoreLocker lock(this, "VivIvodo::countNodePhotos");
    return countRows(db, "VivIvodo::countNodePhotos", "select count(*) from node_photos where code_node=:1",
                     nodeCode);
}

int VivIvodo::countSegmentPhotos(QString segmentCode)
{
    StoreLocker lock(this, "VivIvodo::countSegmentPhotos");
    return countRows(db, "VivIvodo::countSegmentPhotos",
                     "select count(*) from segment_photos where code_segment=:1", segmentCode);
}

int VivIvodo::getPhotoCount(QString segmentCode, QString checkCode, QString nodeCode)
{
    Q_UNUSED(checkCode)
    StoreLocker lock(this, "VivIvodo::getPhotoCount");
    switch (currentPhotoMode) {
    case SurveyCodes::PhotoModeNode:
        return countRows(db, "VivIvodo::getPhotoCount",
                         "select count(*) from node_photos where code_node=:1 order by dt_exec", nodeCode);
    case SurveyCodes::PhotoModeSegment:
        return countRows(db, "VivIvodo::getPhotoCount",
                         "select count(*) from segment_photos where code_segment=:1 order by dt_exec",
                         segmentCode);
    default:
        return 0;
    }
}

QVariantList VivIvodo::getPhotoList(QString segmentCode, QString checkCode, QString nodeCode)
{
    Q_UNUSED(checkCode)
    // Built from the rows alone, no photo's file opened: a screen asks for the list on the GUI thread, and
    // a card's reader may stall. Whether a file can be shown is learnt where it is read, off that thread;
    // "sent" says whether the server has the photo's picture, which can then be fetched in its place.
    StoreLocker lock(this, "VivIvodo::getPhotoList");
    QString table, ownerColumn, owner;
    if (currentPhotoMode == SurveyCodes::PhotoModeNode) {
        table = "node_photos";
        ownerColumn = "code_node";
        owner = nodeCode;
    } else if (currentPhotoMode == SurveyCodes::PhotoModeSegment) {
        table = "segment_photos";
        ownerColumn = "code_segment";
        owner = segmentCode;
    } else {
        return QVariantList();
    }
    QVariantList list;
    QSqlQuery q(db);
    q.setForwardOnly(true);
    if (q.prepare(QString("select code,dt_exec,photo_path,pkid,%1 from %2 where %3=:1 order by dt_exec")
                      .arg(RecordLifeCycle::photoNotSentCondition(), table, ownerColumn))) {
        q.bindValue(":1", owner);
        if (q.exec()) {
            while (q.next()) {
                QVariantMap photo;
                photo.insert("code", q.value(0).toString());
                photo.insert("dt_exec", timetext::toDate(q.value(1).toString(), timetext::storedDay));
                photo.insert("photo_path", q.value(2).isNull() ? QString("") : q.value(2).toString());
                photo.insert("pkid", q.value(3).toInt());
                photo.insert("sent", !q.value(4).toBool());
                list.append(photo);
            }
        }
    }
    if (q.lastError().isValid()) {
        logDbError(lcStore, "VivIvodo::getPhotoList", q);
        return QVariantList();
    }
    return list;
}

// ---------------------------------------------------------------- deleting, paths and marks

QString VivIvodo::deletePhoto(QString tableName, QString photoCode)
{
    StoreLocker lock(this, "VivIvodo::deletePhoto");
    const QString table = KnownNames::photoTable(tableName);
    if (table.isEmpty()) {
        qCWarning(lcStore) << "VivIvodo::deletePhoto"
                           << "unknown table" << tableName;
        return "KO";
    }
    QSqlQuery q(db);
    q.setForwardOnly(true);
    // Only a photo taken on the device that the server has not returned yet may go.
    int pkid = 0;
    if (q.prepare(QString("select pkid from %1 where code=:1 and id_master=0").arg(table))) {
        q.bindValue(":1", photoCode);
        if (q.exec() && q.next())
            pkid = q.value(0).toInt();
    }
    QString answer = "NOT_CREATED";
    if (!q.lastError().isValid() && pkid > 0) {
        answer = "KO";
        q.finish();
        if (q.prepare(QString("delete from %1 where code=:1").arg(table))) {
            q.bindValue(":1", photoCode);
            if (q.exec()) {
                ++photosChanged;
                spatialIndex.remove(table == "node_photos" ? SurveyCodes::IndexNodePhotos
                                                           : SurveyCodes::IndexSegmentPhotos,
                                    pkid);
                answer = "OK";
            }
        }
    }
    if (q.lastError().isValid()) {
        logDbError(lcStore, "VivIvodo::deletePhoto", q);
        answer = "KO";
    }
    return answer;
}

QString VivIvodo::getPhotoPath(QString photoCode, QString tableName)
{
    const QString table = KnownNames::photoTable(tableName);
    if (table.isEmpty()) {
        qCWarning(lcStore) << "VivIvodo::getPhotoPath"
                           << "unknown table" << tableName;
        return QString();
    }
    QSqlQuery q(db);
    q.setForwardOnly(true);
    QString path;
    if (q.prepare(QString("select photo_path from %1 WHERE code = :1").arg(table))) {
        q.bindValue(":1", photoCode);
        if (q.exec() && q.next())
            path = q.value(0).toString();
    }
    if (q.lastError().isValid())
        logDbError(lcStore, "VivIvodo::getPhotoPath", q);
    return path;
}

bool VivIvodo::isPhotoNotSent(QString photoCode, QString tableName)
{
    StoreLocker lock(this, "VivIvodo::isPhotoNotSent");
    bool notSent = true;
    RecordLifeCycle::isPhotoNotSent(db, tableName, photoCode, "VivIvodo::isPhotoNotSent", notSent);
    return notSent;
}

bool VivIvodo::updatePhotoPath(QString photoCode, QString tableName, QString path)
{
    StoreLocker lock(this, "VivIvodo::updatePhotoPath");
    const bool ok =
        RecordLifeCycle::markPhotoDownloaded(db, tableName, photoCode, path, "VivIvodo::updatePhotoPath");
    if (ok)
        ++photosChanged;
    return ok;
}

bool VivIvodo::markPhotoAsUploaded(QString tableName, int pkid)
{
    StoreLocker lock(this, "VivIvodo::markPhotoAsUploaded");
    return RecordLifeCycle::markPhotoUploaded(db, tableName, pkid, "VivIvodo::markPhotoAsUploaded");
}

bool VivIvodo::markPhotoAsUploadedRescue(int pkid)
{
    StoreLocker lock(this, "VivIvodo::markPhotoAsUploadedRescue");
    QSqlQuery q(db);
    bool ok = q.prepare("update loc_rescue set done=1 where pkid=:1");
    if (ok) {
        q.bindValue(":1", pkid);
        ok = q.exec();
    }
    if (!ok)
        logDbError(lcStore, "VivIvodo::markPhotoAsUploadedRescue", q);
    return ok;
}

bool VivIvodo::markDownloadedPhotosSent()
{
    static const char* const caller = "VivIvodo::markDownloadedPhotosSent";
    StoreLocker lock(this, caller);
    // The project's photos are downloaded into its folder.
    NetReference reference;
    return readNetReference(reference, caller) &&
           RecordLifeCycle::markDownloadsSent(db, reference.project, caller);
}

// ---------------------------------------------------------------- the photo transfer list

bool VivIvodo::getToSendPhotos(bool onlyNotSent)
{
    static const char* const caller = "VivIvodo::getToSendPhotos";
    // Built from the rows alone: the list is asked for on the GUI thread, and a file may be on a card
    // whose reader stalls. Each job step looks at its own entry's file (checkPhotoToSend).
    QVector<PhotoToSend> list;
    bool ok = true;
    StoreLocker lock(this, caller);

    // A read-only project sends and fetches no photo of its own tables.
    const QString condition = onlyNotSent ? " WHERE " + RecordLifeCycle::photoToUploadCondition() : QString();
    for (int i = 0; i < 2 && ok && currentEditMode == 0; ++i) {
        QSqlQuery q(db);
        q.setForwardOnly(true);
        if (q.exec(QString("SELECT pkid,photo_path,code,%1 FROM %2")
                       .arg(kTransferOwners[i], kTransferTables[i]) +
                   condition)) {
            while (q.next()) {
                PhotoToSend entry;
                entry.tableKind = i;
                entry.pkid = q.value(0).toInt();
                entry.photoPath = q.value(1).toString();
                entry.photoCode = q.value(2).toString();
                entry.ownerCode = q.value(3).toString();
                list.append(entry);
            }
        }
        if (q.lastError().isValid()) {
            logDbError(lcStore, caller, q);
            ok = false;
        }
    }

    // Rescued files, whatever the project's mode: every pair of a missing photo and a local file of its
    // size that was not sent yet.
    QSqlQuery q(db);
    q.setForwardOnly(true);
    if (q.exec("select a.project,a.tbl,a.code,a.ntt,a.dt_exec,a.filesize,b.fpath,b.dt1,b.dt2,b.pkid "
               "from rescue a, loc_rescue b where a.filesize=b.filesize and (b.done=0)")) {
        while (q.next()) {
            const QString fpath = q.value(6).toString();
            if (fpath.isEmpty())
                continue;
            QString dt2 = q.value(8).toString();
            if (dt2.isEmpty())
                dt2 = "19700101";
            PhotoToSend entry;
            entry.tableKind = q.value(1).toInt();
            entry.pkid = q.value(9).toInt();
            entry.photoPath = fpath;
            entry.photoCode = q.value(2).toString();
            entry.ownerCode = q.value(3).toString();
            entry.isRescue = true;
            entry.rescueQuery = "pkid=" + QString::number(q.value(0).toLongLong()) +
                                "&tbl=" + queryValue(q.value(1)) + "&code=" + queryValue(q.value(2)) +
                                "&ntt=" + queryValue(q.value(3)) + "&dt_exec=" + queryValue(q.value(4)) +
                                "&fsize=" + QString::number(q.value(5).toLongLong()) +
                                "&path=" + queryValue(fpath) + "&dt1=" + queryValue(q.value(7)) +
                                "&dt2=" + queryValue(dt2) + "&rescue=1";
            list.append(entry);
        }
    }
    if (q.lastError().isValid()) {
        logDbError(lcStore, caller, q);
        ok = false;
    }
    photosToSend = list;
    return ok;
}

bool VivIvodo::checkPhotoToSend(int index, bool onlyNotSent)
{
    // Its warnings are those the list gave when it opened the files itself, and keep its name.
    static const char* const caller = "VivIvodo::getToSendPhotos";
    if (index < 0 || index >= photosToSend.size())
        return false;
    PhotoToSend& entry = photosToSend[index];
    QString why;
    if (entry.isRescue) {
        // Named once, however many missing photos share its size: the later entries of the same file
        // lose their path, and are passed over.
        if (entry.photoPath.isEmpty())
            return false;
        QFile file;
        if (RescueInventory::open(entry.photoPath, file, &why))
            return true;
        qCWarning(lcStore) << caller << "rescued file left out:" << entry.photoPath << why;
        const QString unopened = entry.photoPath;
        for (int i = index; i < photosToSend.size(); ++i) {
            if (photosToSend.at(i).isRescue && photosToSend.at(i).photoPath == unopened)
                photosToSend[i].photoPath.clear();
        }
        return false;
    }
    if (entry.photoPath.isEmpty() || photoFileOpens(entry.photoPath, &why))
        return true;
    if (onlyNotSent) {
        qCWarning(lcStore) << caller << "photo" << entry.photoCode
                           << "left out, its file cannot be opened:" << entry.photoPath << why;
        return false;
    }
    // Kept without a path, as one to fetch, rather than leave a name in the export's tables that no file
    // answers. The fetch takes only a photo the server has from this record: one not sent yet (its card
    // out, say) stays out, named at the job's end.
    if (isPhotoNotSent(entry.photoCode, QLatin1String(kTransferTables[entry.tableKind == 0 ? 0 : 1])))
        qCWarning(lcStore) << caller << "photo" << entry.photoCode
                           << "not sent yet and its file cannot be opened, left out of the export:"
                           << entry.photoPath << why;
    else
        qCWarning(lcStore) << caller << "photo" << entry.photoCode
                           << "to be fetched from the server, its file cannot be opened:" << entry.photoPath
                           << why;
    entry.photoPath.clear();
    return true;
}
