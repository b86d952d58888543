/*
 * Asks the server for the details of a project's segments and stores them in the model. The reply
 * is walked row by row: each element is turned into a fresh record by read, then handed to a
 * single writer that serves the whole reply. An element that read refuses is logged and skipped,
 * while a failed write ends the whole run. The commit comes last, once the row reader reports that
 * it reached the end properly.
 */
#include "RouteDetailDownload.h"

#include "JsonFields.h"
#include "JsonRowStream.h"
#include "ServerRecordWriter.h"
#include "SyncLog.h"

namespace {

// Stands for the reply's member names in the switch of read. A new member needs three changes
// together: a value here, its name in the table below and a case in the switch. Without the case
// it would be dropped silently.
enum class DetailField
{
    Code,
    Pkid,
    DtMaster,
    DtLocal,
    Ch,
    T,
    Diam,
    Occ,
    Stat,
    Obs,
    Note,
    Prop,
    Posa,
    Testa,
    Ncav,
    Nome,
    Src,
    Notem,
    Pv,
    So,
    Ut,
    Fr,
    Nco,
    Tecno,
    Pipes
};

const jsonfields::Members<DetailField>& detailMembers()
{
    // Built on the first call and then shared, so the table is not set up again for each segment
    // of a long reply.
    static const jsonfields::Members<DetailField> members{{"code", DetailField::Code},
                                                          {"pkid", DetailField::Pkid},
                                                          {"dt_master", DetailField::DtMaster},
                                                          {"dt_local", DetailField::DtLocal},
                                                          {"ch", DetailField::Ch},
                                                          {"t", DetailField::T},
                                                          {"diam", DetailField::Diam},
                                                          {"occ", DetailField::Occ},
                                                          {"stat", DetailField::Stat},
                                                          {"obs", DetailField::Obs},
                                                          {"note", DetailField::Note},
                                                          {"prop", DetailField::Prop},
                                                          {"posa", DetailField::Posa},
                                                          {"testa", DetailField::Testa},
                                                          {"ncav", DetailField::Ncav},
                                                          {"nome", DetailField::Nome},
                                                          {"src", DetailField::Src},
                                                          {"notem", DetailField::Notem},
                                                          {"pv", DetailField::Pv},
                                                          {"so", DetailField::So},
                                                          {"ut", DetailField::Ut},
                                                          {"fr", DetailField::Fr},
                                                          {"nco", DetailField::Nco},
                                                          {"tecno", DetailField::Tecno},
                                                          {"pipes", DetailField::Pipes}};
    return members;
}

// A pipe is [number, diameter, occupation]: three integers.
bool readPipe(const rapidjson::Value& element, ServerSegmentPipe& pipe)
{
    // The size is tested before the elements are indexed, since RapidJSON does not allow an index
    // past the end. IsInt also refuses 3.0 and numbers too large for an int. [2, 110, 1] gives
    // pipe 2, diameter 110, occupation 1; elements after the third are ignored.
    if (!element.IsArray() || element.Size() < 3 || !element[0].IsInt() || !element[1].IsInt() ||
        !element[2].IsInt())
        return false;
    pipe.pipe = element[0].GetInt();
    pipe.diameter = element[1].GetInt();
    pipe.occupation = element[2].GetInt();
    return true;
}

} // namespace

QString RouteDetailDownload::address(const QString& servicesBase, int project, const QString& since,
                                     int workMode, int newdwn)
{
    return QString("%1/getRoutes?pkid=%2&dt_update=%3&what=details&workmode=%4&newdwn=%5&version=1")
        .arg(servicesBase)
        .arg(project)
        .arg(since)
        .arg(workMode)
        .arg(newdwn);
}

// Expects a freshly made detail: members absent from the element are not reset here, and pipes are
// appended to whatever the list holds. When it returns false the detail may be partly filled and
// must not be stored.
bool RouteDetailDownload::read(const rapidjson::Value& element, ServerSegmentDetail& detail)
{
    if (!element.IsObject()) {
        qCWarning(lcSync) << operation << "left out segment details that are not an object";
        return false;
    }
    // Only remembered during the walk and read after it, because whether the pipes count depends
    // on numeroCav, which may come later in the object. It points into element, so it must not
    // outlive this call.
    const rapidjson::Value* pipes = nullptr;
    detailMembers().read(element, [&detail, &pipes](DetailField field, const rapidjson::Value& v) {
        using namespace jsonfields;
        switch (field) {
        case DetailField::Code:
            detail.code = text(v, QString());
            break;
        case DetailField::Pkid:
            detail.idMaster = integer(v);
            break;
        case DetailField::DtMaster:
            detail.dtMaster = text(v);
            break;
        case DetailField::DtLocal:
            detail.dtLocal = text(v);
            break;
        case DetailField::Ch:
            detail.changeHash = text(v);
            break;
        case DetailField::T:
            detail.segmentType = integer(v);
            break;
        case DetailField::Diam:
            detail.diameter = integer(v);
            break;
        case DetailField::Occ:
            detail.occupation = integer(v);
            break;
        case DetailField::Stat:
            detail.status = integer(v);
            break;
        case DetailField::Obs:
            detail.obstruction = integer(v);
            break;
        case DetailField::Note:
            detail.notes = text(v);
            break;
        case DetailField::Prop:
            detail.proprietario = integer(v);
            break;
        case DetailField::Posa:
            detail.posaArea = integer(v);
            break;
        case DetailField::Testa:
            detail.diamTesta = integer(v);
            break;
        case DetailField::Ncav:
            detail.numeroCav = integer(v);
            break;
        case DetailField::Nome:
            detail.nome = text(v);
            break;
        case DetailField::Src:
            detail.source = integer(v);
            break;
        case DetailField::Notem:
            detail.notesOnMap = integer(v);
            break;
        case DetailField::Pv:
            detail.fkPavi = integer(v);
            break;
        case DetailField::So:
            detail.sondata = integer(v);
            break;
        case DetailField::Ut:
            detail.utilizzab = integer(v);
            break;
        case DetailField::Fr:
            detail.fruibilit = text(v);
            break;
        case DetailField::Nco:
            detail.numeroCavOrig = integer(v);
            break;
        case DetailField::Tecno:
            detail.flTecnologica = integer(v);
            break;
        case DetailField::Pipes:
            // A value of another type is treated as if the member were absent, so the segment is
            // still kept, without pipes.
            if (v.IsArray())
                pipes = &v;
            break;
        }
    });
    // Tested after the walk, as the code may stand anywhere among the members.
    if (detail.code.isEmpty()) {
        qCWarning(lcSync) << operation << "left out segment details without a code";
        return false;
    }
    // The pipes count only while the details say the segment has some.
    if (detail.numeroCav > 0 && pipes) {
        // numeroCav only decides whether the list is read; its value is not compared with the
        // list's length. With ncav 2 and three pipes listed all three are kept, with ncav 0 none.
        detail.pipes.reserve(int(pipes->Size()));
        for (const rapidjson::Value& p : pipes->GetArray()) {
            ServerSegmentPipe pipe;
            if (!readPipe(p, pipe)) {
                qCWarning(lcSync).noquote() << operation << "left out the details of segment" << detail.code
                                            << "with a pipe that is not three integers";
                // One bad pipe refuses the whole segment, so a segment is never stored with only
                // part of its pipe list.
                return false;
            }
            detail.pipes.append(pipe);
        }
    }
    return true;
}

// Returns true only if the reply was read to its end and the commit succeeded. Segments left out
// by read do not change that result, so true does not mean that every row was stored.
bool RouteDetailDownload::store(const QByteArray& reply, VivIvodo& model, bool keepLocalChanges)
{
    JsonRowStream rows(reply, "route_details", operation);
    ServerRecordWriter writer(model, QString::fromLatin1(operation), keepLocalChanges);
    // Tested before the first row is taken, so a writer that did not open costs no parsing of
    // rows.
    if (!writer.isOpen())
        return false;
    // Details that cannot be stored are left out (logged): the others still are.
    while (const rapidjson::Value* element = rows.next()) {
        // Made anew for each row, so that no field or pipe of the previous segment carries over
        // into the next.
        ServerSegmentDetail detail;
        if (!read(*element, detail))
            continue;
        // Only Failed stops the run, and it returns without reaching the commit. Any other result
        // lets the next row follow.
        if (writer.writeSegmentDetail(detail) == ServerRecordWriter::Failed)
            return false;
    }
    // The loop ends on a null row, which by itself does not tell a complete reply from one that
    // broke off, so the status is asked. The order of the two tests matters: commit is not called
    // at all unless the status is Done.
    return rows.status() == JsonRowStream::Done && writer.commit();
}
