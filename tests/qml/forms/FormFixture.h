#pragma once
// The data model of the form tests on the forms' fixture project, and the object "fixture" that writes
// the test project (fixture.sql) again before every case and reads the tables straight, so a test sees
// what a screen really stored.

#include "VivIvodo.h"

#include <QFile>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>

class FormModel : public VivIvodo
{
public:
    // server ("https://host:port") is the project server the model talks to.
    explicit FormModel(const QString& server = QString()) : VivIvodo("VINDO", nullptr, server) {}
    QSqlDatabase& handle() { return db; }
};

class FormFixture : public QObject
{
    Q_OBJECT
public:
    explicit FormFixture(FormModel* model) : model(model) {}

    // The test project as fixture.sql writes it; triggers left by a case are dropped.
    Q_INVOKABLE bool reset()
    {
        QStringList triggers;
        {
            QSqlQuery q(model->handle());
            if (!q.exec("select name from sqlite_master where type='trigger'"))
                return fail(q);
            while (q.next())
                triggers << q.value(0).toString();
        }
        // One transaction: a commit per statement would make every case wait for the disk.
        QSqlDatabase& db = model->handle();
        if (!db.transaction())
            return false;
        if (!write(triggers)) {
            db.rollback();
            return false;
        }
        if (!db.commit())
            return false;
        // Reads the project's edit mode again and indexes the records.
        model->refreshSpatialIndex(0);
        return true;
    }

    Q_INVOKABLE bool exec(const QString& sql)
    {
        QSqlQuery q(model->handle());
        return q.exec(sql) || fail(q);
    }

    // The first column of the first row (NULL as null); undefined when there is none.
    Q_INVOKABLE QVariant value(const QString& sql)
    {
        QSqlQuery q(model->handle());
        if (!q.exec(sql)) {
            fail(q);
            return QVariant();
        }
        return q.next() ? column(q, 0) : QVariant();
    }

    // The first row as column name and value (NULL as null); empty when there is none.
    Q_INVOKABLE QVariantMap row(const QString& sql)
    {
        QVariantMap result;
        QSqlQuery q(model->handle());
        if (!q.exec(sql)) {
            fail(q);
            return result;
        }
        if (q.next()) {
            const QSqlRecord record = q.record();
            for (int i = 0; i < record.count(); ++i)
                result.insert(record.fieldName(i), column(q, i));
        }
        return result;
    }

    // The project's edit mode, read by the data model as at start-up.
    Q_INVOKABLE bool setEditMode(int mode)
    {
        if (!exec(QString("update net_reference set editmode=%1").arg(mode)))
            return false;
        model->refreshSpatialIndex(0);
        return true;
    }

private:
    bool write(const QStringList& triggers)
    {
        for (const QString& name : triggers) {
            if (!exec(QString("drop trigger %1").arg(name)))
                return false;
        }
        for (const char* table : {"nodes", "node_pipes", "segments", "segment_details", "segment_pipes",
                                  "node_photos", "segment_photos", "poi", "net_reference", "sync_metadata",
                                  "deco_node_types", "deco_route_types", "deco_route_prop", "deco_route_posa",
                                  "deco_route_status", "DECO_ROUTE_PAVI"}) {
            if (!exec(QString("delete from %1").arg(table)))
                return false;
        }
        QFile file(QString(FORMS_TEST_DIR) + "/fixture.sql");
        if (!file.open(QIODevice::ReadOnly))
            return false;
        QString statement;
        for (const QString& line : QString::fromUtf8(file.readAll()).split('\n')) {
            if (line.trimmed().startsWith("--"))
                continue;
            statement += line + '\n';
            if (line.trimmed().endsWith(';')) {
                if (!exec(statement))
                    return false;
                statement.clear();
            }
        }
        return true;
    }

    static QVariant column(const QSqlQuery& q, int i)
    {
        return q.isNull(i) ? QVariant::fromValue(nullptr) : q.value(i);
    }

    bool fail(const QSqlQuery& q)
    {
        qWarning() << "fixture:" << q.lastQuery() << q.lastError().text();
        return false;
    }

    FormModel* model;
};
