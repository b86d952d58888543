#pragma once

#include <QSqlDatabase>
#include <QString>

class DBase;

// Makes the statements of one multi-statement write a single unit: release() keeps them, every
// other way out of the scope (an early return, a failed statement, an exception) undoes them.
//
// On a connection the caller already holds it is a savepoint, so it also works inside a
// transaction the caller has open there (a synchronisation step writes many records inside its
// own). On the data store it is the store's transaction on its main connection
// (DBase::transaction): the calling thread holds the connection gate from construction until
// release() or rollback(), the locked store operations it calls meanwhile run inside it, and other
// threads wait. Inside a store transaction the same thread already has open, it is a savepoint
// of that transaction. Either kind is ended on the thread that made it.
class SqlSavepoint
{
public:
    explicit SqlSavepoint(QSqlDatabase db);
    explicit SqlSavepoint(DBase& store);
    ~SqlSavepoint();
    SqlSavepoint(const SqlSavepoint&) = delete;
    SqlSavepoint& operator=(const SqlSavepoint&) = delete;

    bool isOpen() const { return open; }
    QString lastErrorText() const { return errorText; }

    // Keeps the changes (commits them when no outer transaction is open). On a bare connection a
    // failed release leaves the unit open for rollback(); the store's transaction is rolled back
    // by a failed commit and ends either way.
    bool release();
    // Undoes every change made since the unit was opened.
    void rollback();

private:
    bool exec(const char* sql);
    void endStoreHold();

    QSqlDatabase db;
    // Set for a unit on the data store.
    DBase* store = nullptr;
    // A savepoint inside the store transaction this thread already had open; the unit holds the
    // connection gate by itself until it ends.
    bool nested = false;
    bool open = false;
    QString errorText;
};
