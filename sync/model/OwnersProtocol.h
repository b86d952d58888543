#pragma once

#include <QByteArray>
#include <QString>
#include <QVariant>
#include <QVector>

// The parcel owners conversation with the project server as bytes: the request body and what each of
// the three replies says. It knows nothing of the database; every member of a reply is checked for
// its type before it is used.
class OwnersProtocol
{
public:
    // One owner row of a getOwners reply, as it is stored.
    struct OwnerRow
    {
        qint64 pkid = 0;
        QVariant percentage;          // double, or NULL
        QVariant cf, name, sub, type; // texts, or NULL
    };

    // The owners of one parcel. A parcel entry the reply did not describe correctly is kept with
    // valid false, so that the import reports it instead of dropping it silently.
    struct ParcelOwners
    {
        qint64 parcel = 0;
        bool valid = false;
        QVector<OwnerRow> rows;
    };

    // {"parcels": [1,2,3]}: the ids in decimal, separated by "," without blanks.
    static QByteArray parcelsBody(const QVector<int>& ids);

    // The "todo" count of an askOwners reply; false when the body is no object with a number "todo".
    static bool readTodo(const QByteArray& body, int& todo);

    // Whether a fetchPropBatch reply is an object whose "status" is "ok".
    static bool readFetchOk(const QByteArray& body);

    // The parcels of a getOwners reply. False (logged as `where`) when the body is not JSON, is not
    // an object or holds no "owners" array; nothing is to be written then.
    static bool readOwners(const QByteArray& body, const char* where, QVector<ParcelOwners>& parcels);
};
