#pragma once

#include "DbConnectionGate.h"

#include <QDateTime>
#include <QMutex>
#include <QObject>
#include <QSqlDatabase>
#include <QString>
#include <QVariantList>

// Base of the data model: the main connection "TESSA" on the local database "main.db", the
// store mutex, transaction control, the settings row, the installation seed, reset and backup,
// and the lookup tables.
//
// Threads: every use of the main connection goes through `gate`, a per-thread re-entrant lock.
// A transaction holds the gate from its begin until its commit or rollback, so a statement of
// another thread waits instead of running inside it. `lockDb` takes the gate before the store
// mutex; nothing takes them in the other order.
class DBase : public QObject
{
    Q_OBJECT

public:
    explicit DBase(const QString& name, QObject* parent = nullptr);
    ~DBase() override;

    DBase(const DBase&) = delete;
    DBase& operator=(const DBase&) = delete;

    Q_INVOKABLE bool openDb();
    Q_INVOKABLE void closeDb();
    Q_INVOKABLE bool isDbOpened();
    Q_INVOKABLE bool resetDb();
    Q_INVOKABLE QString getSeed();
    Q_INVOKABLE QString getLastBackupDbFile();
    Q_INVOKABLE bool setMetadata(QString fieldName, QString fieldValue);
    Q_INVOKABLE QString getMetadata(QString fieldName);
    Q_INVOKABLE QVariantList decoGet(QString tableName);

    const QString& getDbFilePath() const { return dbFilePath; }

    bool transaction();
    bool commit();
    bool rollback();
    bool backupDb();

    void lockDb(const QString& caller);
    void unlockDb(const QString& caller);

    bool existsMetadataRecord();
    bool setSeed(QString value);

    bool decoInsert(QString tableName, QDateTime serverDate, QString json);
    bool decoMustUpdate(QString tableName, QDateTime serverDate);
    QString decoValue(QString tableName, int pkid, QString defaultText, bool lock);

protected:
    // Called by resetDb on the new, empty file; the data model creates its tables here.
    virtual bool createTables() { return true; }

    // Whether the calling thread has a transaction open on the main connection.
    bool inOwnTransaction() const;

    DbConnectionGate& connectionGate() { return gate; }

    QString appName;
    QSqlDatabase db;
    QString seedCache;
    QString dbFilePath;
    QString lastBackupDbFile;
    QMutex storeMutex;

private:
    bool openDbLocked();
    bool writeSeed(const QString& value);
    bool blankPasswordInCopy(const QString& path);

    DbConnectionGate gate;
    // Thread whose transaction is open on the main connection; read and written under the gate.
    QThread* txThread = nullptr;
};
