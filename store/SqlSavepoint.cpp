#include "SqlSavepoint.h"

#include <QDebug>
#include <QSqlError>
#include <QSqlQuery>

SqlSavepoint::SqlSavepoint(QSqlDatabase db) : db(db)
{
    open = exec("SAVEPOINT record_op");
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

bool SqlSavepoint::release()
{
    if (!open)
        return false;
    if (!exec("RELEASE record_op"))
        return false; // still open: the destructor or the caller rolls back
    open = false;
    return true;
}

void SqlSavepoint::rollback()
{
    if (!open)
        return;
    open = false;
    if (!exec("ROLLBACK TO record_op") || !exec("RELEASE record_op"))
        qDebug() << "SqlSavepoint::rollback"
                 << "Db error:" << errorText;
}
