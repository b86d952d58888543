#pragma once
// The one log line of a statement that failed: the operation, "Db error:" and the driver's text, a
// debug line under the caller's logging category.

#include <QLoggingCategory>
#include <QString>

class QSqlError;
class QSqlQuery;

using LogCategory = QMessageLogger::CategoryFunction;

// statement > 0 numbers the statement of an operation that has several: "Db error 2:". The driver's
// text is quoted as the log quotes any text, so that a line break inside it cannot start a line of its
// own.
void logDbError(LogCategory category, const QString& operation, const QString& driverText, int statement = 0);
void logDbError(LogCategory category, const QString& operation, const QSqlError& error, int statement = 0);
void logDbError(LogCategory category, const QString& operation, const QSqlQuery& query, int statement = 0);

// A failure the driver did not report, told in a fixed text of our own, written as it is.
void logDbError(LogCategory category, const QString& operation, const char* reason);
