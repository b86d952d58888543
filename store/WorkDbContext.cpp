#include "WorkDbContext.h"

#include <QDebug>

QString WorkDbContext::connectionName(int workerId)
{
    return QStringLiteral("WORK_%1").arg(workerId);
}

WorkDbContext::WorkDbContext(int workerId)
    : workerId(workerId), db(QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connectionName(workerId)))
{
    qDebug() << "WorkDbContext" << workerId;
}

WorkDbContext::WorkDbContext(int workerId, const QString& ownName)
    : workerId(workerId), db(QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), ownName)),
      removeOnClose(true)
{
    qDebug() << "WorkDbContext" << workerId;
}

WorkDbContext::~WorkDbContext()
{
    // A name by worker index stays registered: the next context of this worker index replaces it.
    db.close();
    if (removeOnClose) {
        const QString name = db.connectionName();
        db = QSqlDatabase();
        QSqlDatabase::removeDatabase(name);
    }
}

bool WorkDbContext::open()
{
    if (db.isOpen())
        return true;
    if (dbFilePath.isEmpty())
        return false;
    db.setDatabaseName(dbFilePath);
    if (!db.open())
        qDebug().noquote() << QStringLiteral("Error: connection with database fail: %1 on worker %2")
                                  .arg(dbFilePath)
                                  .arg(workerId);
    return db.isOpen();
}
