#pragma once

#include <QString>
#include <QStringList>
#include <QVector>

// The CREATE statements of every table of the local database, in the order the schema
// procedure creates them, each with the CREATE INDEX statements that follow it.
class SchemaTables
{
public:
    struct Table
    {
        QString name;
        QString create;
        QStringList indexes;
    };

    static const QVector<Table>& all();
    // The table of that exact name; a null pointer for an unknown name.
    static const Table* find(const QString& name);
};
