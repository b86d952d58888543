#pragma once

#include "DbConnectionGate.h"
#include "DownloadManager.h"
#include "NetworkNotifications.h"
#include "Proj.h"
#include "SpatialIndex.h"

#include <QDateTime>
#include <QMutex>
#include <QObject>
#include <QSqlDatabase>
#include <QString>
#include <QVariantList>
#include <atomic>

// Base of the data model: the main connection "TESSA" on the local database "main.db", the
// store mutex, transaction control, the settings row, the installation seed, reset and backup,
// and the lookup tables.
//
// Threads: every use of the main connection goes through `gate`, a per-thread re-entrant lock.
// A transaction holds the gate from its begin until its commit or rollback, so a statement of
// another thread waits instead of running inside it. `lockDb` takes the gate before the store
// mutex; nothing takes them in the other order.
class DBase : public QObject, public kpx::NetworkNotifications
{
    Q_OBJECT
    // The scoped write unit opens and ends the store's transaction and holds its gate.
    friend class SqlSavepoint;

public:
    // serverAddress ("https://host[:port]") replaces the production server, for tests.
    explicit DBase(const QString& name, QObject* parent = nullptr, const QString& serverAddress = QString());
    ~DBase() override;

    DBase(const DBase&) = delete;
    DBase& operator=(const DBase&) = delete;

    // The screens' surface, in the order of the meta data. Connection, settings and seed are
    // here, the lookup tables in DBaseDeco.cpp, the server account in DBaseServer.cpp.
    Q_INVOKABLE bool openDb();
    Q_INVOKABLE void closeDb();
    Q_INVOKABLE bool isDbOpened();
    Q_INVOKABLE bool resetDb();
    Q_INVOKABLE QString getSeed();
    Q_INVOKABLE QString getLastBackupDbFile();
    Q_INVOKABLE bool switchToTest();
    Q_INVOKABLE bool switchToProd();
    Q_INVOKABLE bool setMetadata(QString fieldName, QString fieldValue);
    Q_INVOKABLE QString getMetadata(QString fieldName);
    Q_INVOKABLE bool canBeCode(QString fieldValue);
    Q_INVOKABLE bool doLogin(QString userName, QString userPass, QString reqRole);
    Q_INVOKABLE QString getLastUserRole();
    Q_INVOKABLE bool askUsers(QString userid);
    Q_INVOKABLE bool askGroups(QString groupid);
    Q_INVOKABLE bool saveUser(QString userid, QString pass, QString role, QString groups, int is_enabled);
    Q_INVOKABLE bool saveGroup(QString groupid, QString descr, int is_enabled);
    Q_INVOKABLE bool downloadUpdate();
    Q_INVOKABLE QString getLastReleasePath();
    Q_INVOKABLE QVariantList decoGet(QString tableName);
    Q_INVOKABLE bool getIsObsolete();
    Q_INVOKABLE bool getTestMode();
    Q_INVOKABLE QVariantList getServerVarList();

    const QString& getDbFilePath() const { return dbFilePath; }

    bool transaction();
    bool commit();
    bool rollback();
    bool backupDb();

    // The store mutex, taken by the record operations for their whole run (after the gate).
    // Never lock storeMutex directly: that would skip the gate. Statement objects on `db` must be
    // destroyed before the unlock (destroying one touches the connection): declare a StoreLocker
    // before them, or keep them in an inner scope. The caller names the operation in the log line
    // of a wait long enough for a user to notice, which points at the contention.
    void lockDb(const QString& caller);
    void unlockDb();

    // lockDb for one scope.
    class StoreLocker
    {
    public:
        StoreLocker(DBase* base, const QString& caller) : base(base) { base->lockDb(caller); }
        ~StoreLocker() { base->unlockDb(); }
        StoreLocker(const StoreLocker&) = delete;
        StoreLocker& operator=(const StoreLocker&) = delete;

    private:
        DBase* base;
    };

    bool existsMetadataRecord();
    bool setSeed(QString value);

    // Server account (DBaseServer.cpp), read and written by the synchronisation service, also
    // from its job thread.
    QString getServiceUrl() const;
    QString getApiUrl() const;
    void setIsObsolete(bool value);
    void setLastReleasePath(QString value);
    QString getUpdateFilePath() const;
    const QString& getAppName() const { return appName; }
    const QString& getApiUser() const { return apiUser; }
    const QString& getApiPassword() const { return apiPassword; }

    void authenticationRequired(QNetworkReply* reply, QString attrName, int attrId,
                                QAuthenticator* authenticator) override;
    bool unhandledReply(QNetworkReply* reply, QString attrName, int attrId) override;
    void downloadProgress(qint64 received, qint64 total) override;

    bool decoInsert(QString tableName, QDateTime serverDate, QString json);
    bool decoMustUpdate(QString tableName, QDateTime serverDate);
    QString decoValue(QString tableName, int pkid, QString defaultText, bool lock);

signals:
    void loginCompleted(bool isOk, QString errorMessage);
    void groupsReady(bool isOk, QString errorMessage);
    void usersReady(bool isOk, QString errorMessage);
    void userSaved(bool isOk, QString errorMessage);
    void updateReady(bool isOk, QString errorMessage);
    void downloadRunning(qlonglong ist, qlonglong max);

protected:
    // Called by resetDb on the new, empty file; the data model creates its tables here.
    virtual bool createTables() { return true; }

    // Whether the calling thread has a transaction open on the main connection.
    bool inOwnTransaction() const;

    // Every statement on `db` runs while its thread holds this gate: through lockDb, or through a
    // DbGateLocker for the operations that do not take the store mutex.
    DbConnectionGate& connectionGate() { return gate; }

    QString userName;
    QString userPass;
    QString reqRole;
    QString lastUserRole;
    QString updateFilePath;
    QString lastReleasePath; // guarded by serverMutex
    QString appName;
    QString serverUrl;
    QString servicePath;
    // The fixed account of the project server's HTTP authentication.
    QString apiUser{QStringLiteral("ignvcQVP")};
    QString apiPassword{QStringLiteral("qvt418_rp")};
    std::atomic<bool> isObsolete{false};
    bool testMode = false;
    QSqlDatabase db;
    QString seedCache;
    QString dbFilePath;
    QString lastBackupDbFile;
    // Projection service of the data store; safe to share between threads.
    kpx::Proj proj;
    // The survey layers' row ids by box; its changes run under the store mutex.
    SpatialIndex spatialIndex;

    kpx::DownloadManager downloadManager{this, this};
    QVariantList serverVarList;

private:
    void initServer(const QString& serverAddress);
    QUrl serviceRequestUrl(const QString& path, const QList<QPair<QString, QString>>& query) const;
    static QString downloadsFolder();
    QString testMarkerFile() const;
    bool onInitLogin(QNetworkReply* reply);
    bool onDoLogin(QNetworkReply* reply);
    bool onGetUsers(QNetworkReply* reply);
    bool onGetGroups(QNetworkReply* reply);
    bool onSetUser(QNetworkReply* reply);
    bool onGetUpdate(QNetworkReply* reply);
    // Ends one login with its signal; the password is dropped once no login waits for it.
    void finishLogin(bool isOk, const QString& errorMessage);
    int pendingLogins = 0;

    mutable QMutex serverMutex;

    bool openDbLocked();
    void useWriteAheadJournal();
    bool removeDbFiles();
    void endOwnTransactionHold();
    bool writeSeed(const QString& value);
    bool blankPasswordInCopy(const QString& path);

    QMutex storeMutex;
    DbConnectionGate gate;
    // Thread whose transaction is open on the main connection; read and written under the gate.
    QThread* txThread = nullptr;
};
