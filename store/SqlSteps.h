#pragma once

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>
#include <QVariantList>

class SqlSavepoint;

// The statements of one multi-statement write, run in order on one query: each runs only
// when every earlier one succeeded; :1, :2, ... are bound from the list. Keeps the first
// driver error for the log.
class SqlSteps
{
public:
    explicit SqlSteps(const QSqlDatabase& db, bool ok = true);

    bool run(const QString& sql, const QVariantList& values = {});
    // Keeps the work when every step succeeded, else undoes it and logs the caller with the
    // error; returns whether the work was kept.
    bool finish(SqlSavepoint& savepoint, const char* caller);

    QSqlQuery q;
    bool ok;
    QString error;
};
