#pragma once
// The download of the photo records that changed on the server since the reference time
// ("relPhotos"): the request address and the storing of the reply's records.

#include <QDateTime>
#include <QString>

class VivIvodo;

class PhotoRecordDownload
{
public:
    // table: "node_photos" or "segment_photos"; newdwn 1 in a project download, 0 in a synchronisation.
    static QString address(const QString& apiBase, int project, const QDateTime& since, const QString& table,
                           int newdwn);

    // Stores every record of the reply in one transaction: all of them or none. False for a reply
    // that does not parse or has no "photos" array, and for a record that is not an object with a
    // text "code" or that cannot be stored (logged). With keepLocalChanges a record whose local row
    // the server does not know yet leaves that row as it is.
    static bool store(VivIvodo& model, const QString& table, const QString& reply, bool keepLocalChanges);
};
