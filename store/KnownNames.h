#pragma once

#include <QString>
#include <QStringList>

// The fixed lists of table and column names that may reach SQL text from a caller. A name
// is accepted in any letter case (SQLite resolves names that way); the answer is the name
// as the schema spells it, or an empty text for an unknown name.
class KnownNames
{
public:
    // Columns of the settings row in sync_metadata.
    static const QStringList& settingColumns();
    // Lookup tables with pkid and descr columns.
    static const QStringList& descrLookupTables();
    // Every table the lookup download may replace (the descr tables, regions, provinces, groups).
    static const QStringList& lookupTables();
    // Tables whose rows carry code, dt_local and id_master (the upload mark).
    static const QStringList& markableTables();
    // The photo tables.
    static const QStringList& photoTables();

    static QString settingColumn(const QString& name) { return find(settingColumns(), name); }
    static QString descrLookupTable(const QString& name) { return find(descrLookupTables(), name); }
    static QString lookupTable(const QString& name) { return find(lookupTables(), name); }
    static QString markableTable(const QString& name) { return find(markableTables(), name); }
    static QString photoTable(const QString& name) { return find(photoTables(), name); }

    static QString find(const QStringList& list, const QString& name);
};
