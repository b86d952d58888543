// The local record of the current project: the single row of net_reference.

#include "VivIvodo.h"

#include "DbErrorLog.h"
#include "StoreLog.h"

#include <QDebug>
#include <QSqlError>
#include <QSqlQuery>

namespace {

// Executes a prepared statement for the methods below and logs a failure under the caller's name.
// Those methods change or read net_reference without naming a project, so they rely on the table
// holding one row. Each holds the store lock while its query runs.
bool runLogged(QSqlQuery& q, const char* operation)
{
    if (q.exec())
        return true;
    logDbError(lcStore, operation, q);
    return false;
}

} // namespace

// True means that the statement ran, even when the table was empty and nothing changed.
bool VivIvodo::changeProjectStatus(QString descr, int newStatus, bool cameFromServer)
{
    static const char* const operation = "VivIvodo::changeProjectStatus";
    StoreLocker locker(this, operation);
    QSqlQuery q(db);
    // A null third value makes ifnull fall back to the descr already stored.
    q.prepare(QStringLiteral("update net_reference set status=:1, has_updates=:2, descr=ifnull(:3,descr)"));
    q.bindValue(QStringLiteral(":1"), newStatus);
    // A status from the server is already there; one set here waits for upload.
    q.bindValue(QStringLiteral(":2"), cameFromServer ? 0 : 1);
    // An empty description keeps the stored one.
    q.bindValue(QStringLiteral(":3"), descr.isEmpty() ? QVariant(QVariant::String) : QVariant(descr));
    const bool ok = runLogged(q, operation);
    return ok;
}

bool VivIvodo::changeProjectEditMode(int editmode, bool onlyClosed)
{
    static const char* const operation = "VivIvodo::changeProjectEditMode";
    StoreLocker locker(this, operation);
    QSqlQuery q(db);
    // With onlyClosed, a project whose status is not 2 keeps its edit mode, and the result is
    // still true.
    q.prepare(onlyClosed ? QStringLiteral("update net_reference set editmode=:1 where status=2")
                         : QStringLiteral("update net_reference set editmode=:1"));
    q.bindValue(QStringLiteral(":1"), editmode);
    const bool ok = runLogged(q, operation);
    return ok;
}

QVariantMap VivIvodo::describeCurrentProject()
{
    static const char* const operation = "VivIvodo::describeCurrentProject";
    const QString undefined = QStringLiteral("Non definito");
    // These texts remain when the query fails or there is no row, so a caller may find a string
    // where a number normally stands.
    QVariantMap result{{"descr", undefined},
                       {"workmode", undefined},
                       {"status", undefined},
                       {"has_updates", undefined},
                       {"editmode", undefined}};
    StoreLocker locker(this, operation);
    QSqlQuery q(db);
    q.prepare(QStringLiteral("select descr,workmode,status,has_updates,editmode from net_reference"));
    // Null number columns read as 0, not as the undefined text.
    if (runLogged(q, operation) && q.next()) {
        result[QStringLiteral("descr")] = q.value(0).toString();
        result[QStringLiteral("workmode")] = q.value(1).toInt();
        result[QStringLiteral("status")] = q.value(2).toInt();
        result[QStringLiteral("has_updates")] = q.value(3).toInt();
        result[QStringLiteral("editmode")] = q.value(4).toInt();
    }
    return result;
}
