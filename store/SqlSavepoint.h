#pragma once

#include <QSqlDatabase>
#include <QString>

// Makes the statements of one operation a single unit on a connection, whether or not
// the caller already has a transaction open there (a synchronisation step writes many
// records inside its own transaction). Rolls back unless release() succeeded.
class SqlSavepoint
{
public:
    explicit SqlSavepoint(QSqlDatabase db);
    ~SqlSavepoint();
    SqlSavepoint(const SqlSavepoint&) = delete;
    SqlSavepoint& operator=(const SqlSavepoint&) = delete;

    bool isOpen() const { return open; }
    QString lastErrorText() const { return errorText; }

    // Keeps the changes (commits them when no outer transaction is open).
    bool release();
    // Undoes every change made since the savepoint was opened.
    void rollback();

private:
    bool exec(const char* sql);

    QSqlDatabase db;
    bool open = false;
    QString errorText;
};
