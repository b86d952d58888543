#pragma once
// Writes the records of one server reply into the survey tables as one unit: the bulk-write path of
// the node, segment and segment-detail downloads.
//
// A written record has the effect of the record operations that store server data (a node as
// createNode, saveNode and saveNodeTubi; a segment as createSegment; a detail as createSegmentDetail,
// saveSegmentDetails and saveSegmentPipe), with prepared statements reused for every record. The
// writer holds the main connection from its construction and keeps everything in one transaction:
// commit() keeps it, and a writer destroyed before that (an early return, an exception) rolls it back
// and lets the connection go. The spatial index, the reload flags and mapNeedRelead follow once, after
// the commit.
//
// With keepLocalChanges a record whose local row holds a change not yet on the server (pending,
// tombstones included) leaves that row as it is: the upload still sends it, and the download that
// follows the upload brings back the server's copy.

#include "DbConnectionGate.h"
#include "ServerRecords.h"
#include "SqlSavepoint.h"

#include <QHash>
#include <QSet>
#include <QSqlDatabase>
#include <QString>
#include <memory>
#include <vector>

class VivIvodo;

class ServerRecordWriter
{
public:
    enum Outcome
    {
        Written,
        Kept,    // a local change not yet on the server was left in place
        Refused, // the record's content cannot be stored: nothing of it was written (logged with its
                 // code), the local row of its code stays as it is, and the reply goes on
        Failed   // a statement failed; the caller ends the reply, which rolls it back
    };

    // caller names the download in the log.
    ServerRecordWriter(VivIvodo& model, const QString& caller, bool keepLocalChanges);
    ~ServerRecordWriter();
    ServerRecordWriter(const ServerRecordWriter&) = delete;
    ServerRecordWriter& operator=(const ServerRecordWriter&) = delete;

    // Whether the transaction could be opened; nothing can be written otherwise.
    bool isOpen() const { return savepoint.isOpen(); }

    // A node whose position is not a finite point is refused.
    Outcome writeNode(const ServerNode& node);
    Outcome writeSegment(const ServerSegment& segment);
    Outcome writeSegmentDetail(const ServerSegmentDetail& detail);

    // The stored point text of a node, empty when no node has the code.
    QString nodeGeom(const QString& code);

    // Keeps what was written; false (and everything undone) when that fails.
    bool commit();

    // The codes of a photo table's rows whose record the server does not know yet: the photo record
    // download leaves them as they are while local changes are kept. False (logged) for another
    // table or when they cannot be read.
    static bool pendingPhotoCodes(VivIvodo& model, const QString& table, QSet<QString>& codes);

private:
    struct Statements;
    struct IndexBox
    {
        int id;
        double xmin, ymin, xmax, ymax;
    };
    // Index changes of one layer, applied after the commit in the order they were made.
    struct IndexChanges
    {
        std::vector<int> removed;
        std::vector<IndexBox> added;
        QHash<int, std::size_t> addedAt; // id -> position in added
        void replace(int oldId);
        void add(const IndexBox& box);
    };

    // Whether a table may hold a row of the code. A table found empty when first asked holds only the
    // codes written since: a project's first download then looks up no stored row.
    struct KnownCodes
    {
        enum
        {
            Unknown,
            Empty,
            Filled
        } table = Unknown;
        QSet<QString> written;
    };
    bool mayHold(KnownCodes& known, const char* table, const QString& code);
    static void wrote(KnownCodes& known, const QString& code);

    bool pendingHere(const QVariant& idMaster) const;
    Outcome fail(const char* operation, const QString& error);

    VivIvodo& model;
    QString caller;
    bool keepLocalChanges;
    DbGateLocker gate;
    QSqlDatabase db;
    SqlSavepoint savepoint;
    std::unique_ptr<Statements> statements;
    KnownCodes nodeCodes;
    KnownCodes segmentCodes;
    IndexChanges nodeIndex;
    IndexChanges segmentIndex;
    bool nodesWritten = false;
    bool detailsWritten = false;
    bool committed = false;
};
