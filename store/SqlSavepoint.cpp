/*
 * Runs a group of statements as a store transaction or as a savepoint, depending on the
 * constructor and on whether the store already has its own transaction open. The open flag makes
 * the end happen once: after a successful release the destructor's rollback does nothing.
 */
#include "SqlSavepoint.h"

#include "DBase.h"
#include "DbErrorLog.h"
#include "StoreLog.h"

#include <QDebug>
#include <QSqlError>
#include <QSqlQuery>

SqlSavepoint::SqlSavepoint(QSqlDatabase db) : db(db)
{
    open = exec("SAVEPOINT record_op");
}

SqlSavepoint::SqlSavepoint(DBase& store) : db(store.db), store(&store)
{
    if (!store.inOwnTransaction()) {
        open = store.transaction();
        if (!open)
            errorText = store.db.lastError().text();
        return;
    }
    nested = true;
    // Balanced by endStoreHold, which clears nested first so the gate is released only once.
    store.gate.acquire();
    open = exec("SAVEPOINT record_op");
    if (!open)
        endStoreHold();
}

SqlSavepoint::~SqlSavepoint()
{
    rollback();
}

bool SqlSavepoint::exec(const char* sql)
{
    QSqlQuery q(db);
    if (q.exec(QString::fromLatin1(sql)))
        return true;
    errorText = q.lastError().text();
    return false;
}

void SqlSavepoint::endStoreHold()
{
    if (store && nested) {
        nested = false;
        store->gate.release();
    }
}

bool SqlSavepoint::release()
{
    if (!open)
        return false;
    if (store && !nested) {
        open = false;
        // A commit that fails rolls back and ends the transaction by itself.
        const bool ok = store->commit();
        if (!ok)
            errorText = store->db.lastError().text();
        return ok;
    }
    if (!exec("RELEASE record_op"))
        return false; // still open: the destructor or the caller rolls back
    open = false;
    endStoreHold();
    return true;
}

void SqlSavepoint::rollback()
{
    if (!open)
        return;
    // Cleared before the statements run, so a failed rollback is not tried again by the
    // destructor.
    open = false;
    if (store && !nested) {
        // Closing or resetting the connection has already ended the transaction.
        if (store->inOwnTransaction())
            store->rollback();
        return;
    }
    // ROLLBACK TO undoes the changes but leaves the savepoint on the stack; RELEASE then removes
    // it.
    if (!exec("ROLLBACK TO record_op") || !exec("RELEASE record_op"))
        logDbError(lcStore, "SqlSavepoint::rollback", errorText);
    endStoreHold();
}
