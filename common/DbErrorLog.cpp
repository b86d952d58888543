/*
 * Builds the start of each line in one helper, to which the callers add the reason; the line is
 * written when the returned stream is destroyed, at the end of the caller's statement.
 */
#include "DbErrorLog.h"

#include <QDebug>
#include <QSqlError>
#include <QSqlQuery>

namespace {

QDebug opening(LogCategory category, const QString& operation, int statement)
{
    QDebug line =
        QMessageLogger(QT_MESSAGELOG_FILE, QT_MESSAGELOG_LINE, QT_MESSAGELOG_FUNC).debug(category).noquote();
    line << operation;
    if (statement > 0)
        line << QStringLiteral("Db error %1:").arg(statement);
    else
        line << "Db error:";
    return line;
}

} // namespace

void logDbError(LogCategory category, const QString& operation, const QString& driverText, int statement)
{
    // The stream arrives with quoting off, so quote() is what gets line breaks in the driver's
    // text escaped.
    opening(category, operation, statement).quote() << driverText;
}

void logDbError(LogCategory category, const QString& operation, const QSqlError& error, int statement)
{
    logDbError(category, operation, error.text(), statement);
}

void logDbError(LogCategory category, const QString& operation, const QSqlQuery& query, int statement)
{
    // Reads the query's latest error, so call this before the query runs again.
    logDbError(category, operation, query.lastError().text(), statement);
}

void logDbError(LogCategory category, const QString& operation, const char* reason)
{
    opening(category, operation, 0) << reason;
}
