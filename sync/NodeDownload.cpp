/*
 * Turns the node rows of a reply into records of the local model. store() pulls one row at a time
 * from JsonRowStream, has read() fill a ServerNode from it and passes that to a
 * ServerRecordWriter, which commits only after the reply has been read to its end. Two tables, one
 * for nodes and one for their pipes, turn member names into enum values, by which the call-backs
 * choose the field to fill. A bad node costs only itself; a bad reply or a failed write costs the
 * whole download.
 */
#include "NodeDownload.h"

#include "JsonFields.h"
#include "JsonRowStream.h"
#include "ServerRecordWriter.h"
#include "SyncLog.h"

namespace {

// A new member needs three entries: a value here, its name in nodeMembers() and a case in read(),
// whose switch has no default.
enum class NodeField
{
    Code,
    Pkid,
    DtMaster,
    DtLocal,
    G,
    Tipo,
    Sche,
    Lun,
    Alt,
    Pro,
    Dia,
    Obs,
    Note,
    Nome,
    Adr,
    Civ,
    Src,
    Timt,
    Phok,
    Notem,
    Ap,
    Ut,
    St,
    Prp,
    Dp,
    Pipes
};

const jsonfields::Members<NodeField>& nodeMembers()
{
    // Built on the first call and shared by all later ones, so the rows of a large download do not
    // each build the table again.
    static const jsonfields::Members<NodeField> members{{"code", NodeField::Code},
                                                        {"pkid", NodeField::Pkid},
                                                        {"dt_master", NodeField::DtMaster},
                                                        {"dt_local", NodeField::DtLocal},
                                                        {"g", NodeField::G},
                                                        {"tipo", NodeField::Tipo},
                                                        {"sche", NodeField::Sche},
                                                        {"lun", NodeField::Lun},
                                                        {"alt", NodeField::Alt},
                                                        {"pro", NodeField::Pro},
                                                        {"dia", NodeField::Dia},
                                                        {"obs", NodeField::Obs},
                                                        {"note", NodeField::Note},
                                                        {"nome", NodeField::Nome},
                                                        {"adr", NodeField::Adr},
                                                        {"civ", NodeField::Civ},
                                                        {"src", NodeField::Src},
                                                        {"timt", NodeField::Timt},
                                                        {"phok", NodeField::Phok},
                                                        {"notem", NodeField::Notem},
                                                        {"ap", NodeField::Ap},
                                                        {"ut", NodeField::Ut},
                                                        {"st", NodeField::St},
                                                        {"prp", NodeField::Prp},
                                                        {"dp", NodeField::Dp},
                                                        {"pipes", NodeField::Pipes}};
    return members;
}

// Pipe members: side, ntub, note, then dia1..dia9, occ1..occ9, sat1..sat9.
enum PipeField
{
    Side,
    Ntub,
    PipeNote,
    Dia1,
    // Each group takes nine consecutive values: Dia1 is 3, so Occ1 is 12, Sat1 is 21 and the last
    // one, for sat9, is 29. readPipe() relies on the groups keeping this order without gaps.
    Occ1 = Dia1 + 9,
    Sat1 = Occ1 + 9
};

const jsonfields::Members<int>& pipeMembers()
{
    // The names count from 1 and the offsets from 0: "dia9" is Dia1 + 8, which is 11, the last
    // value before Occ1.
    static const jsonfields::Members<int> members{
        {"side", Side},     {"ntub", Ntub},     {"note", PipeNote}, {"dia1", Dia1},     {"dia2", Dia1 + 1},
        {"dia3", Dia1 + 2}, {"dia4", Dia1 + 3}, {"dia5", Dia1 + 4}, {"dia6", Dia1 + 5}, {"dia7", Dia1 + 6},
        {"dia8", Dia1 + 7}, {"dia9", Dia1 + 8}, {"occ1", Occ1},     {"occ2", Occ1 + 1}, {"occ3", Occ1 + 2},
        {"occ4", Occ1 + 3}, {"occ5", Occ1 + 4}, {"occ6", Occ1 + 5}, {"occ7", Occ1 + 6}, {"occ8", Occ1 + 7},
        {"occ9", Occ1 + 8}, {"sat1", Sat1},     {"sat2", Sat1 + 1}, {"sat3", Sat1 + 2}, {"sat4", Sat1 + 3},
        {"sat5", Sat1 + 4}, {"sat6", Sat1 + 5}, {"sat7", Sat1 + 6}, {"sat8", Sat1 + 7}, {"sat9", Sat1 + 8}};
    return members;
}

// An object passes whatever its members hold; only another kind of value gives false, on which
// read() drops the whole node.
bool readPipe(const rapidjson::Value& element, ServerNodePipe& pipe)
{
    if (!element.IsObject())
        return false;
    pipeMembers().read(element, [&pipe](int field, const rapidjson::Value& v) {
        // The tests run upward through PipeField, so each group needs only its upper limit. "occ4"
        // is 15: not below Occ1 (12) but below Sat1 (21), so it goes to occupation[15 - 12], the
        // fourth place.
        if (field == Side)
            pipe.side = jsonfields::integer(v);
        else if (field == Ntub)
            pipe.numTubi = jsonfields::integer(v, 1);
        else if (field == PipeNote)
            pipe.notes = jsonfields::text(v);
        else if (field < Occ1)
            pipe.diameter[field - Dia1] = jsonfields::integer(v);
        else if (field < Sat1)
            pipe.occupation[field - Occ1] = jsonfields::integer(v);
        else
            pipe.saturo[field - Sat1] = jsonfields::integer(v);
    });
    return true;
}

} // namespace

// since goes into the query as given, without percent-encoding, so the caller must pass text that
// can stand there.
QString NodeDownload::address(const QString& apiBase, int project, const QString& since, int newdwn)
{
    return QString("%1/relNodes?pkid=%2&dt_update=%3&newdwn=%4")
        .arg(apiBase)
        .arg(project)
        .arg(since)
        .arg(newdwn);
}

// A geometry that is not a string gives the origin (0, 0, 0). read() does not test the position,
// so such a node is not left out for it.
GPoint3d NodeDownload::wktPoint(const rapidjson::Value& g)
{
    GPoint3d point(0, 0, 0);
    if (g.IsString())
        point.fromWktPoint(g.GetString(), g.GetStringLength());
    return point;
}

bool NodeDownload::read(const rapidjson::Value& element, ServerNode& node)
{
    if (!element.IsObject()) {
        qCWarning(lcSync) << operation << "left out a node that is not an object";
        return false;
    }
    // The call-back cannot return from read(), so it notes a bad pipe here and the decision falls
    // after the members have been read.
    bool pipesOk = true;
    nodeMembers().read(element, [&node, &pipesOk](NodeField field, const rapidjson::Value& v) {
        using namespace jsonfields;
        switch (field) {
        case NodeField::Code:
            node.code = text(v, QString());
            break;
        case NodeField::Pkid:
            node.idMaster = integer(v);
            break;
        case NodeField::DtMaster:
            node.dtMaster = text(v);
            break;
        case NodeField::DtLocal:
            node.dtLocal = text(v);
            break;
        case NodeField::G:
            node.position = wktPoint(v);
            break;
        case NodeField::Tipo:
            node.nodeType = integer(v);
            break;
        case NodeField::Sche:
            node.nodeSchema = integer(v);
            break;
        case NodeField::Lun:
            node.lunghezza = integer(v);
            break;
        case NodeField::Alt:
            node.altezza = integer(v);
            break;
        case NodeField::Pro:
            node.profondita = integer(v);
            break;
        case NodeField::Dia:
            node.diameter = integer(v);
            break;
        case NodeField::Obs:
            node.obstructed = integer(v);
            break;
        case NodeField::Note:
            node.notes = text(v);
            break;
        case NodeField::Nome:
            node.nome = text(v);
            break;
        case NodeField::Adr:
            node.indirizzo = text(v);
            break;
        case NodeField::Civ:
            node.civico = text(v);
            break;
        case NodeField::Src:
            node.source = integer(v);
            break;
        case NodeField::Timt:
            node.zivType = integer(v);
            break;
        case NodeField::Phok:
            node.photoOk = integer(v);
            break;
        case NodeField::Notem:
            node.notesOnMap = integer(v);
            break;
        case NodeField::Ap:
            node.aperto = integer(v);
            break;
        case NodeField::Ut:
            node.utilizzab = integer(v);
            break;
        case NodeField::St:
            node.stato = text(v);
            break;
        case NodeField::Prp:
            node.prop = integer(v);
            break;
        case NodeField::Dp:
            node.dimPoz = text(v);
            break;
        case NodeField::Pipes:
            // Anything but an array writes no pipe sides; an array must hold pipe objects.
            if (!v.IsArray())
                break;
            node.pipes.reserve(int(v.Size()));
            for (const rapidjson::Value& p : v.GetArray()) {
                ServerNodePipe pipe;
                if (!readPipe(p, pipe)) {
                    // With "pipes":[{"side":1},7] the first pipe is appended, then 7 ends the
                    // loop. The break leaves only the for, and the node, already holding one pipe,
                    // is refused below.
                    pipesOk = false;
                    break;
                }
                node.pipes.append(pipe);
            }
            break;
        }
    });
    // Tested only now, as the members of a JSON object may come in any order. The code is checked
    // before the pipes so that the later warning has a name to show.
    if (node.code.isEmpty()) {
        qCWarning(lcSync) << operation << "left out a node without a code";
        return false;
    }
    if (!pipesOk) {
        qCWarning(lcSync).noquote() << operation << "left out node" << node.code
                                    << "with a pipe side that is not an object";
        return false;
    }
    return true;
}

bool NodeDownload::store(const QByteArray& reply, VivIvodo& model, bool keepLocalChanges)
{
    JsonRowStream rows(reply, "nodes", operation);
    ServerRecordWriter writer(model, QString::fromLatin1(operation), keepLocalChanges);
    if (!writer.isOpen())
        return false;
    // A node that cannot be stored is left out (logged): the others still are. Only a reply that
    // cannot be read, or a statement that fails, undoes the whole reply.
    while (const rapidjson::Value* element = rows.next()) {
        // A new node for each row, so that a row lacking a member does not take over the value of
        // the row before.
        ServerNode node;
        if (!read(*element, node))
            continue;
        // Leaves without commit(), so the nodes written before this one are undone too.
        if (writer.writeNode(node) == ServerRecordWriter::Failed)
            return false;
    }
    // Every row may have been written and the reply still be broken further on, so the status is
    // asked first, and && keeps commit() from running for Missing, NotObject and Malformed.
    // {"nodes": []} is Done and commits without a single row.
    return rows.status() == JsonRowStream::Done && writer.commit();
}
