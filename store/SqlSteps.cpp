/*
 * Chains prepared statements through one ok flag: the first failure turns the later run calls into
 * no-ops, and finish then rolls back instead of releasing.
 */
#include "SqlSteps.h"

#include "DbErrorLog.h"
#include "SqlSavepoint.h"
#include "StoreLog.h"

#include <QDebug>
#include <QSqlError>

SqlSteps::SqlSteps(const QSqlDatabase& db, bool ok) : q(db), ok(ok)
{
    q.setForwardOnly(true);
}

bool SqlSteps::run(const QString& sql, const QVariantList& values)
{
    if (!ok)
        return false;
    ok = q.prepare(sql);
    // Placeholders count from 1, so values.at(0) goes to :1.
    for (int i = 0; ok && i < values.size(); ++i)
        q.bindValue(QStringLiteral(":%1").arg(i + 1), values.at(i));
    ok = ok && q.exec();
    if (!ok && error.isEmpty())
        error = q.lastError().text();
    return ok;
}

bool SqlSteps::finish(SqlSavepoint& savepoint, const char* caller)
{
    // Ends the last statement, so it is no longer active when the savepoint is released or rolled
    // back.
    q.finish();
    if (ok && !savepoint.release()) {
        ok = false;
        if (error.isEmpty())
            error = savepoint.lastErrorText();
    }
    if (!ok) {
        savepoint.rollback();
        if (error.isEmpty())
            error = savepoint.lastErrorText();
        logDbError(lcStore, caller, error);
    }
    return ok;
}
