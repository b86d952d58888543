#include "DbErrorLog.h"

#include <QDebug>
#include <QSqlError>
#include <QSqlQuery>

namespace {

QDebug opening(const QString& operation, int statement)
{
    QDebug line = qDebug().noquote();
    line << operation;
    if (statement > 0)
        line << QStringLiteral("Db error %1:").arg(statement);
    else
        line << "Db error:";
    return line;
}

} // namespace

void logDbError(const QString& operation, const QString& driverText, int statement)
{
    opening(operation, statement).quote() << driverText;
}

void logDbError(const QString& operation, const QSqlError& error, int statement)
{
    logDbError(operation, error.text(), statement);
}

void logDbError(const QString& operation, const QSqlQuery& query, int statement)
{
    logDbError(operation, query.lastError().text(), statement);
}

void logDbError(const QString& operation, const char* reason)
{
    opening(operation, 0) << reason;
}
