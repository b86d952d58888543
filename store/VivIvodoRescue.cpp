// Rescue records: the server's list of photos it still misses, and the inventory of the device's
// picture files that may hold them.

#include "VivIvodo.h"

#include "BoundedJson.h"
#include "DbErrorLog.h"
#include "RescueInventory.h"
#include "SqlSavepoint.h"
#include "StoreLog.h"
#include "TimeText.h"

#include <QDateTime>
#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>
#include <QSqlError>
#include <QSqlQuery>

namespace {

// One row of the rescue reply: six positional values of the expected JSON types.
bool isRescueRow(const QJsonArray& row)
{
    return row.size() >= 6 && row.at(0).isDouble() && row.at(1).isDouble() && row.at(2).isString() &&
           row.at(3).isString() && row.at(4).isDouble() && row.at(5).isDouble();
}

} // namespace

bool VivIvodo::hasRescue()
{
    StoreLocker lock(this, "VivIvodo::hasRescue");
    QSqlQuery q(db);
    // A count that cannot be read answers true: no download is tried on a broken table.
    bool present = true;
    if (q.exec("SELECT count(*) FROM rescue") && q.next())
        present = q.value(0).toLongLong() > 0;
    if (q.lastError().isValid())
        logDbError(lcStore, "VivIvodo::hasRescue", q);
    return present;
}

bool VivIvodo::importRescue(QString reply)
{
    QJsonDocument doc;
    if (!boundedjson::readDocument(reply.toUtf8(), doc, lcStore, "VivIvodo::importRescue"))
        return false;
    if (!doc.isObject() || !doc.object().value("rows").isArray())
        return true;
    const QJsonArray rows = doc.object().value("rows").toArray();

    StoreLocker lock(this, "VivIvodo::importRescue");
    // The list is replaced whole or not at all.
    SqlSavepoint savepoint(db);
    QSqlQuery q(db);
    bool ok =
        savepoint.isOpen() && q.exec("delete from rescue") &&
        q.prepare("INSERT into rescue(project,tbl,code,ntt,dt_exec,filesize) values(:1,:2,:3,:4,:5,:6)");
    for (int i = 0; ok && i < rows.size(); ++i) {
        if (!rows.at(i).isArray())
            continue;
        const QJsonArray row = rows.at(i).toArray();
        if (!isRescueRow(row)) {
            // Outside the reply format: such an entry names no file that could be matched.
            qCWarning(lcStore) << "VivIvodo::importRescue"
                               << "row" << i << "skipped: not six values of the expected types";
            continue;
        }
        q.bindValue(":1", qint64(row.at(0).toDouble()));
        q.bindValue(":2", qint64(row.at(1).toDouble()));
        q.bindValue(":3", row.at(2).toString());
        q.bindValue(":4", row.at(3).toString());
        q.bindValue(":5", QString::number(qint64(row.at(4).toDouble())));
        q.bindValue(":6", qint64(row.at(5).toDouble()));
        ok = q.exec();
    }
    if (!ok) {
        if (q.lastError().isValid())
            logDbError(lcStore, "VivIvodo::importRescue", q);
        else if (!savepoint.isOpen())
            logDbError(lcStore, "VivIvodo::importRescue", savepoint.lastErrorText());
        savepoint.rollback();
        return false;
    }
    if (!savepoint.release()) {
        logDbError(lcStore, "VivIvodo::importRescue", savepoint.lastErrorText());
        return false;
    }
    return true;
}

bool VivIvodo::tryToRescue()
{
    StoreLocker lock(this, "VivIvodo::tryToRescue");
    QSqlQuery q(db);
    // The inventory is made once per database.
    if (q.exec("select count(*) from loc_rescue") && q.next() && q.value(0).toLongLong() > 0)
        return true;
    // All files or none: a partial inventory would count as made and never be completed.
    SqlSavepoint savepoint(db);
    if (!savepoint.isOpen() ||
        !q.prepare("insert into loc_rescue(fname,filesize,dt1,dt2,fpath,done) values(:1,:2,:3,:4,:5,0)"))
        return false;
    for (const QString& folder : RescueInventory::folders()) {
        // Name filters match regardless of case; subfolders are not entered. Regular files only: nobody
        // chose these files, and a link could name any file of the user's, which the server, asking by
        // size alone, could then have sent. The list and the upload open a recorded path only as such a
        // picture, so one swapped for a link after this scan does not go up either.
        const QFileInfoList files = QDir(folder).entryInfoList(RescueInventory::nameFilters(),
                                                               QDir::Files | QDir::NoSymLinks, QDir::Name);
        for (const QFileInfo& file : files) {
            const QDateTime born = file.birthTime();
            q.bindValue(":1", file.fileName());
            q.bindValue(":2", qint64(file.size()));
            q.bindValue(":3", timetext::write(file.lastModified(), timetext::wireDay));
            q.bindValue(":4", timetext::write(born, timetext::wireDay));
            q.bindValue(":5", file.absoluteFilePath());
            if (!q.exec())
                return false;
        }
    }
    return savepoint.release();
}
