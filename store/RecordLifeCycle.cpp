/*
 * Moves database records through their states with the columns source, id_master, dt_local,
 * bin_sent and photo_path. Some methods return pieces of SQL for larger statements, others run an
 * update themselves. A local change clears id_master, which makes the row pending; the photo
 * conditions combine that state with whether the picture file has been sent. Table names are
 * matched against fixed names before they enter SQL text, and failures are logged under the
 * caller's name and answered with false.
 */
#include "RecordLifeCycle.h"

#include "DbErrorLog.h"
#include "KnownNames.h"
#include "PhotoDownloadName.h"
#include "SqlSavepoint.h"
#include "SqlSteps.h"
#include "StoreLog.h"

#include <QDebug>
#include <QSqlError>
#include <QSqlQuery>
#include <cmath>

namespace {

bool run(QSqlDatabase& db, const QString& sql, const QVariantList& values, const QString& caller)
{
    QSqlQuery q(db);
    bool ok = q.prepare(sql);
    if (ok) {
        // Values bind by position, the first to :1, so their order must follow the numbers in the
        // SQL.
        for (int i = 0; i < values.size(); ++i)
            q.bindValue(QString(":%1").arg(i + 1), values.at(i));
        ok = q.exec();
    }
    if (!ok)
        logDbError(lcStore, caller, q);
    return ok;
}

bool refuse(const QString& caller, const QString& table)
{
    qCWarning(lcStore) << caller << "unknown table" << table;
    return false;
}

// Fits a database INTEGER and is well inside any map extent.
constexpr double boxLimit = 1e15;

} // namespace

QString RecordLifeCycle::sourceChangeRule()
{
    // Source 0 and 2 give 2; everything else, null and 3 included, gives 1.
    return "(CASE source WHEN 0 then 2 WHEN 2 then 2 ELSE 1 END)";
}

QString RecordLifeCycle::sourceGivenOrChanged(const QString& parameter)
{
    // A null parameter falls through to the same rule as sourceChangeRule, so the two CASE texts
    // must stay alike.
    return QString("ifnull(%1, CASE source WHEN 0 then 2 WHEN 2 then 2 ELSE 1 END)").arg(parameter);
}

QVariant RecordLifeCycle::sourceBinding(int source)
{
    // A negative source binds as null, which makes sourceGivenOrChanged fall back to its CASE.
    return source < 0 ? QVariant(QVariant::Int) : QVariant(source);
}

QString RecordLifeCycle::pendingCondition()
{
    // The outer parentheses keep the "or" together when the text is joined with "and" or "not", as
    // photoToUploadCondition does.
    return "(id_master is null or id_master = 0)";
}

QString RecordLifeCycle::liveCondition()
{
    return "source != 3";
}

bool RecordLifeCycle::markToUpdate(QSqlDatabase& db, const QString& table, const QString& code,
                                   const QString& caller)
{
    const QString known = KnownNames::markableTable(table);
    if (known.isEmpty())
        return refuse(caller, table);
    return run(
        db, QString("update %1 set dt_local = datetime('now'), id_master = null WHERE code = :1").arg(known),
        {code}, caller);
}

bool RecordLifeCycle::tombstone(QSqlDatabase& db, const QString& table, const QString& code,
                                const QString& caller)
{
    QString sql;
    // The row stays in the table: source 3 takes it out of liveCondition and the null id_master
    // puts it under pendingCondition.
    if (table.compare("nodes", Qt::CaseInsensitive) == 0)
        sql = "update nodes set source=3,dt_local=datetime('now'),id_master=null where code=:1";
    else if (table.compare("segment_details", Qt::CaseInsensitive) == 0)
        sql = "update segment_details set source=3,dt_local=datetime('now'),id_master=null where code=:1";
    else
        return refuse(caller, table);
    return run(db, sql, {code}, caller);
}

QString RecordLifeCycle::photoFileNotSentCondition()
{
    // Without ifnull, a null path or bin_sent would make its comparison null instead of true or
    // false.
    return "(ifnull(photo_path,'') <> '' and ifnull(bin_sent,0) <> 1)";
}

QString RecordLifeCycle::photoNotSentCondition()
{
    return "(" + pendingCondition() + " or " + photoFileNotSentCondition() + ")";
}

QString RecordLifeCycle::photoToUploadCondition()
{
    // With path 'a.jpg' and bin_sent null, a row with id_master 12 matches; with id_master 0 it is
    // pending and does not, though photoNotSentCondition holds for both.
    return "(not " + pendingCondition() + " and " + photoFileNotSentCondition() + ")";
}

bool RecordLifeCycle::isPhotoNotSent(QSqlDatabase& db, const QString& table, const QString& code,
                                     const QString& caller, bool& notSent)
{
    const QString known = KnownNames::photoTable(table);
    if (known.isEmpty())
        return refuse(caller, table);
    QSqlQuery q(db);
    q.setForwardOnly(true);
    bool ok = q.prepare(
        QString("select count(*) from %1 where code=:1 and %2").arg(known, photoNotSentCondition()));
    if (ok) {
        q.bindValue(":1", code);
        ok = q.exec() && q.next();
    }
    if (!ok) {
        logDbError(lcStore, caller, q);
        return false;
    }
    // Set only when the query worked; a code with no row counts 0 and so gives false.
    notSent = q.value(0).toInt() > 0;
    return true;
}

bool RecordLifeCycle::markDownloadsSent(QSqlDatabase& db, int project, const QString& caller)
{
    struct Download
    {
        const char* table;
        int pkid;
        QString code;
        QString path;
    };
    QList<Download> downloads;
    const QByteArray where = caller.toUtf8();
    SqlSavepoint savepoint(db);
    SqlSteps s(db, savepoint.isOpen());
    // The rows are gathered first and updated after, because s.q holds the result being read while
    // the loop runs.
    for (const char* table : {"node_photos", "segment_photos"}) {
        // Only the server's pictures are downloaded: a record it does not know is the device's own.
        if (!s.run(QString("select pkid,code,photo_path from %1 where %2")
                       .arg(QLatin1String(table), photoToUploadCondition())))
            break;
        while (s.q.next()) {
            const QString code = s.q.value(1).toString();
            const QString path = s.q.value(2).toString();
            if (PhotoDownloadName::isDownloadOf(path, project, table, code))
                downloads.append({table, s.q.value(0).toInt(), code, path});
        }
    }
    for (const Download& d : qAsConst(downloads))
        s.run(QString("update %1 set bin_sent=1 where pkid=:1").arg(QLatin1String(d.table)), {d.pkid});
    if (!s.finish(savepoint, where.constData()))
        return false;
    for (const Download& d : qAsConst(downloads))
        qCWarning(lcStore) << caller << "photo" << d.code << "of" << d.table
                           << "holds the server's picture, downloaded to" << d.path << "- marked sent";
    return true;
}

bool RecordLifeCycle::markPhotoUploaded(QSqlDatabase& db, const QString& table, int pkid,
                                        const QString& caller)
{
    const QString known = KnownNames::photoTable(table);
    if (known.isEmpty())
        return refuse(caller, table);
    return run(db, QString("update %1 set bin_sent=1 where pkid=:1").arg(known), {pkid}, caller);
}

bool RecordLifeCycle::markPhotoDownloaded(QSqlDatabase& db, const QString& table, const QString& code,
                                          const QString& path, const QString& caller)
{
    // Asked and written under the caller's hold of the store: nothing changes the row in between.
    bool notSent = true;
    // An unknown table is already refused here, so the lookup of known below needs no check of its
    // own.
    if (!isPhotoNotSent(db, table, code, caller, notSent))
        return false;
    if (notSent) {
        qCWarning(lcStore) << caller << "photo" << code
                           << "not sent yet: it keeps its own file, the download is not recorded";
        return false;
    }
    const QString known = KnownNames::photoTable(table);
    return run(db, QString("update %1 set bin_sent=1,photo_path=:1 where code=:2").arg(known), {path, code},
               caller);
}

RecordLifeCycle::IntBox RecordLifeCycle::rectBox(double xmin, double ymin, double xmax, double ymax)
{
    IntBox box;
    // All four values are checked before any cast, since casting a NaN or a number beyond qint64
    // is undefined; valid is set only when they pass.
    for (double v : {xmin, ymin, xmax, ymax}) {
        if (!std::isfinite(v) || std::fabs(v) > boxLimit)
            return box;
    }
    // Minimums go down and maximums up, so the integer box covers the given one: 10.4 to 20.1
    // becomes 10 to 21, and a minimum of -3.2 becomes -4.
    box.xmin = static_cast<qint64>(std::floor(xmin));
    box.ymin = static_cast<qint64>(std::floor(ymin));
    box.xmax = static_cast<qint64>(std::ceil(xmax));
    box.ymax = static_cast<qint64>(std::ceil(ymax));
    box.valid = true;
    return box;
}
