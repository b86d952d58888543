// The owners of the chosen cadastral parcels: the three-call conversation with the project server
// (askOwners, fetchPropBatch on the cadastral service, getOwners) through the store's asynchronous
// download manager, the import of the owners into the local tables, and the lists of the owners
// screens.

#include "DbErrorLog.h"
#include "DownloadVerb.h"
#include "OwnersProtocol.h"
#include "SqlSavepoint.h"
#include "StoreLog.h"
#include "VivIvodo.h"

#include <QClipboard>
#include <QDebug>
#include <QGuiApplication>
#include <QNetworkReply>
#include <QSqlError>
#include <QSqlQuery>
#include <QUrl>

namespace {

// Each request is tagged with one of these names; the reply comes back through unhandledReply,
// which picks the handler by the same name, and the handler reports the outcome in a signal. No
// handler starts the next request, so the order of the three calls is left to whoever receives
// those signals. The requests and the lists share parcelIds, the chosen parcels, and every query
// runs under a StoreLocker. Importing a parcel sets its asked column to 1, which getOwners reads
// to leave that parcel out of later downloads.
const char kAskOwners[] = "askOwners";
const char kFetchOwners[] = "fetchOwners";
const char kGetOwners[] = "getOwners";

// The body of a reply that arrived whole with HTTP status 200, read within its size limit.
bool answered(QNetworkReply* reply, QByteArray& body)
{
    // Without any HTTP response the attribute is an invalid variant and reads as 0, so a network
    // failure is refused here too and the body is not read.
    return reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt() == 200 &&
           kpx::DownloadManager::readBody(reply, body);
}

// "comune[/sezione]" followed by foglio and numero, each after `separator`.
QString parcelLabel(const QSqlQuery& q, const QString& separator)
{
    // The query must stand on a row whose first four columns are comune, sezione, foglio and
    // numero, in that order.
    QString label = q.value(0).toString();
    const QString sezione = q.value(1).toString();
    // A sezione of "-" is left out of the label: X1, "-", 12, 345 with separator " - " gives "X1 -
    // 12 - 345", while sezione A gives "X1/A - 12 - 345".
    if (sezione != QLatin1String("-"))
        label += QLatin1Char('/') + sezione;
    return label + separator + q.value(2).toString() + separator + q.value(3).toString();
}

} // namespace

// ---------------------------------------------------------------- requests

bool VivIvodo::prepareOwners()
{
    // Sends all the chosen parcels, already asked or not; getOwners is the one that filters them.
    downloadManager.downloadData(QUrl(getServiceUrl() + QStringLiteral("/askOwners")), VerbPost, 0,
                                 QString::fromLatin1(kAskOwners), 0, OwnersProtocol::parcelsBody(parcelIds),
                                 QStringLiteral("application/json"));
    // True says only that the request was handed over; its outcome comes later, in
    // prepareOwnersDone.
    return true;
}

bool VivIvodo::fetchOwners()
{
    // The cadastral service sits beside the application's own services: its segment replaces the
    // application's name.
    QString base = getServiceUrl();
    // With an application name "Demo" and a base ending in "/demo", the last five characters go
    // and "/sister" takes their place. The comparison is case sensitive, and a base without that
    // ending is kept whole.
    const QString application = QLatin1Char('/') + getAppName().toLower();
    if (base.endsWith(application))
        base.chop(application.size());
    base += QStringLiteral("/sister");
    downloadManager.download(QUrl(base + QStringLiteral("/fetchPropBatch")), VerbGet, 0,
                             QString::fromLatin1(kFetchOwners), 0, 0, 0, 0, 0);
    return true;
}

bool VivIvodo::getOwners()
{
    static const char* const operation = "VivIvodo::getOwners";
    // Only the parcels whose owners were never downloaded; unknown ids are left out.
    QVector<int> toAsk;
    {
        // The lock covers only the local lookup and is given back before the request is handed
        // over.
        StoreLocker locker(this, operation);
        QSqlQuery q(db);
        q.prepare(QStringLiteral("SELECT asked FROM parcels a where a.pkid=:1"));
        for (int id : qAsConst(parcelIds)) {
            q.bindValue(QStringLiteral(":1"), id);
            if (!q.exec()) {
                // A failed lookup drops this parcel from the request but not the others.
                logDbError(lcStore, operation, q);
                continue;
            }
            // A null asked also reads as 0, so such a parcel is asked for.
            if (q.next() && q.value(0).toInt() == 0)
                toAsk.append(id);
        }
    }
    // Sent even when toAsk is empty: getOwnersDone is emitted only from the reply, so skipping the
    // request would leave its receiver waiting.
    downloadManager.downloadData(QUrl(getServiceUrl() + QStringLiteral("/getOwners")), VerbPost, 0,
                                 QString::fromLatin1(kGetOwners), 0, OwnersProtocol::parcelsBody(toAsk),
                                 QStringLiteral("application/json"));
    return true;
}

// ---------------------------------------------------------------- replies

bool VivIvodo::unhandledReply(QNetworkReply* reply, QString attrName, int attrId)
{
    // The three handlers return true on failure as well: the reply has been dealt with, and the
    // failure travels in the signal.
    if (attrName == QLatin1String(kAskOwners))
        return onAskOwners(reply);
    if (attrName == QLatin1String(kFetchOwners))
        return onFetchOwners(reply);
    if (attrName == QLatin1String(kGetOwners))
        return onGetOwners(reply);
    return DBase::unhandledReply(reply, attrName, attrId);
}

bool VivIvodo::onAskOwners(QNetworkReply* reply)
{
    int todo = 0;
    QByteArray body;
    if (!answered(reply, body) || !OwnersProtocol::readTodo(body, todo)) {
        emit prepareOwnersDone(false, false, QStringLiteral("errore lista particelle"));
        return true;
    }
    if (todo > 0)
        emit prepareOwnersDone(true, true, QStringLiteral("interrogo sister"));
    else
        emit prepareOwnersDone(true, false, QStringLiteral("leggo proprietari"));
    return true;
}

bool VivIvodo::onFetchOwners(QNetworkReply* reply)
{
    QByteArray body;
    if (answered(reply, body) && OwnersProtocol::readFetchOk(body))
        emit fetchOwnersDone(true, QStringLiteral("leggo proprietari"));
    else
        emit fetchOwnersDone(false, QStringLiteral("errore sister"));
    return true;
}

bool VivIvodo::onGetOwners(QNetworkReply* reply)
{
    static const char* const operation = "VivIvodo::onGetOwners";
    const QString failed = QStringLiteral("errore server");
    QVector<OwnersProtocol::ParcelOwners> parcels;
    QByteArray body;
    // The whole body is parsed before the database is touched, so an unreadable reply changes
    // nothing.
    if (!answered(reply, body) || !OwnersProtocol::readOwners(body, operation, parcels)) {
        emit getOwnersDone(false, failed);
        return true;
    }

    // Once false it stays false, yet the loop goes on. If the second of three parcels fails, the
    // first and third are still stored and marked asked, the signal reports failure, and the next
    // getOwners leaves those two out.
    bool allOk = true;
    {
        // This block ends before the signal is emitted, so directly connected slots run after the
        // lock is released.
        StoreLocker locker(this, operation);
        // The outer savepoint joins the parcels' own savepoints into one import; when it cannot
        // open, the loop below does not run.
        SqlSavepoint import(db);
        if (!import.isOpen()) {
            logDbError(lcStore, "VivIvodo::onGetOwners()", import.lastErrorText());
            allOk = false;
        }
        for (int i = 0; import.isOpen() && i < parcels.size(); ++i) {
            const OwnersProtocol::ParcelOwners& parcel = parcels.at(i);
            if (!parcel.valid) {
                allOk = false;
                continue;
            }
            // Each parcel is stored whole or not at all: a parcel left half stored and not marked
            // asked would be asked again, and its rows would then collide with the ones kept.
            SqlSavepoint unit(db);
            QSqlQuery q(db);
            bool ok =
                unit.isOpen() &&
                q.prepare(QStringLiteral("INSERT INTO owners(pkid_par,pkid,percentage,cf,name,sub,type) "
                                         "VALUES (:1,:2,:3,:4,:5,:6,:7)"));
            // A parcel without owners skips this loop and is still marked asked below, so it is
            // not downloaded again.
            for (int r = 0; ok && r < parcel.rows.size(); ++r) {
                const OwnersProtocol::OwnerRow& row = parcel.rows.at(r);
                q.bindValue(QStringLiteral(":1"), parcel.parcel);
                q.bindValue(QStringLiteral(":2"), row.pkid);
                q.bindValue(QStringLiteral(":3"), row.percentage);
                q.bindValue(QStringLiteral(":4"), row.cf);
                q.bindValue(QStringLiteral(":5"), row.name);
                q.bindValue(QStringLiteral(":6"), row.sub);
                q.bindValue(QStringLiteral(":7"), row.type);
                ok = q.exec();
            }
            if (ok) {
                // The query is prepared anew for another statement; if that fails, the bind has no
                // effect because exec is guarded by ok.
                ok = q.prepare(QStringLiteral("update parcels set asked=1 where pkid=:1"));
                q.bindValue(QStringLiteral(":1"), parcel.parcel);
                ok = ok && q.exec();
            }
            if (ok)
                ok = unit.release();
            if (!ok) {
                // When the query holds no error, the failure came from opening or releasing the
                // savepoint. The text is read before finish and rollback.
                logDbError(lcStore, "VivIvodo::onGetOwners()",
                           q.lastError().isValid() ? q.lastError().text() : unit.lastErrorText());
                // Ends the statement first, so that it is not still active when its savepoint is
                // rolled back.
                q.finish();
                unit.rollback();
                allOk = false;
            }
        }
        // Released even when some parcels failed, to keep those that were stored whole.
        if (import.isOpen() && !import.release()) {
            logDbError(lcStore, "VivIvodo::onGetOwners()", import.lastErrorText());
            allOk = false;
        }
    }
    if (allOk)
        emit getOwnersDone(true, QStringLiteral("Operazione conclusa"));
    else
        emit getOwnersDone(false, failed);
    return true;
}

// ---------------------------------------------------------------- local lists

QVariantList VivIvodo::getSelectedParcels()
{
    // The list follows the order of parcelIds; ids without a local row, or whose query fails, are
    // skipped.
    static const char* const operation = "VivIvodo::getSelectedParcels";
    QVariantList result;
    StoreLocker locker(this, operation);
    QSqlQuery q(db);
    // Counting in a subquery keeps parcels without owners in the result, with 0. The first four
    // columns are in the order parcelLabel expects.
    q.prepare(QStringLiteral("SELECT a.comune,a.sezione,a.foglio,a.numero,asked,"
                             "(select count(*) from owners b where b.pkid_par=a.pkid) as numo "
                             "FROM parcels a where a.pkid=:1"));
    for (int id : qAsConst(parcelIds)) {
        q.bindValue(QStringLiteral(":1"), id);
        if (!q.exec()) {
            logDbError(lcStore, operation, q);
            continue;
        }
        if (!q.next())
            continue;
        const int owners = q.value(5).toInt();
        // The key "owners" carries the asked flag, not a number of owners; the count is in "num"
        // and in the label, as in "X1/A - 12 - 345 (2 prop)".
        result.append(QVariantMap{{QStringLiteral("pkid"), id},
                                  {QStringLiteral("comune"), q.value(0).toString()},
                                  {QStringLiteral("sezione"), q.value(1).toString()},
                                  {QStringLiteral("foglio"), q.value(2).toString()},
                                  {QStringLiteral("numero"), q.value(3).toString()},
                                  {QStringLiteral("label"), parcelLabel(q, QStringLiteral(" - ")) +
                                                                QStringLiteral(" (%1 prop)").arg(owners)},
                                  {QStringLiteral("owners"), q.value(4).toInt()},
                                  {QStringLiteral("num"), owners}});
    }
    return result;
}

QVariantList VivIvodo::getUniqueOwners()
{
    static const char* const operation = "VivIvodo::getUniqueOwners";
    QVariantList result;
    StoreLocker locker(this, operation);
    QSqlQuery q(db);
    {
        // The scratch list of the chosen parcels, filled in one go.
        SqlSavepoint fill(db);
        // Rows of an earlier call are deleted first. Selecting from parcels means an unknown id
        // adds nothing.
        bool ok = fill.isOpen() && q.exec(QStringLiteral("delete from appo_pkid")) &&
                  q.prepare(QStringLiteral("insert or ignore into appo_pkid(pkid) "
                                           "select pkid from parcels where pkid=:1"));
        for (int i = 0; ok && i < parcelIds.size(); ++i) {
            q.bindValue(QStringLiteral(":1"), parcelIds.at(i));
            ok = q.exec();
        }
        if (!ok || !fill.release()) {
            // A failure without a query error lies in the savepoint, so its own text is logged
            // instead.
            if (q.lastError().isValid())
                logDbError(lcStore, operation, q);
            else
                logDbError(lcStore, operation, fill.lastErrorText());
            q.finish();
            return result;
        }
    }
    // Distinct works on the pair of cf and name: an owner of three chosen parcels appears once,
    // but one cf stored with two spellings of the name appears twice.
    if (!q.exec(QStringLiteral(
            "SELECT distinct a.cf,a.name FROM owners a,appo_pkid b WHERE a.pkid_par=b.pkid"))) {
        logDbError(lcStore, operation, q);
        return result;
    }
    while (q.next())
        result.append(QVariantMap{{QStringLiteral("cf"), q.value(0).toString()},
                                  {QStringLiteral("name"), q.value(1).toString()}});
    return result;
}

// An empty list means either no stored owners or a failed query; only the log tells them apart.
QVariantList VivIvodo::getOwnersPart(int idParticella)
{
    static const char* const operation = "VivIvodo::getOwnersPart";
    QVariantList result;
    StoreLocker locker(this, operation);
    QSqlQuery q(db);
    q.prepare(
        QStringLiteral("SELECT  a.cf,a.name,a.percentage,a.type,a.sub FROM owners a WHERE a.pkid_par=:1"));
    q.bindValue(QStringLiteral(":1"), idParticella);
    if (!q.exec()) {
        logDbError(lcStore, operation, q);
        return result;
    }
    while (q.next())
        result.append(QVariantMap{{QStringLiteral("cf"), q.value(0).toString()},
                                  {QStringLiteral("name"), q.value(1).toString()},
                                  {QStringLiteral("perc"), q.value(2).toDouble()},
                                  {QStringLiteral("tipo"), q.value(3).toString()},
                                  {QStringLiteral("sub"), q.value(4).toString()}});
    return result;
}

bool VivIvodo::ownersClipboardText(int idParticella, QString& text)
{
    // Log entries carry the name of the calling method, getOwnersPartToClipboard.
    static const char* const operation = "VivIvodo::getOwnersPartToClipboard";
    text.clear();
    StoreLocker locker(this, operation);
    QSqlQuery q(db);
    // Stays as the label when the parcel is unknown or its lookup fails; the owners are listed all
    // the same.
    QString label = QStringLiteral("PARTICELLA");
    q.prepare(QStringLiteral("SELECT a.comune,a.sezione,a.foglio,a.numero FROM parcels a where a.pkid=:1"));
    q.bindValue(QStringLiteral(":1"), idParticella);
    if (!q.exec())
        logDbError(lcStore, operation, q);
    else if (q.next())
        label = parcelLabel(q, QStringLiteral("-"));

    q.prepare(
        QStringLiteral("SELECT  a.cf,a.name,a.percentage,a.type,a.sub FROM owners a WHERE a.pkid_par=:1"));
    q.bindValue(QStringLiteral(":1"), idParticella);
    if (!q.exec()) {
        logDbError(lcStore, operation, q);
        // Only a failed owners query gives false; a parcel without owners gives true and an empty
        // text.
        return false;
    }
    const QChar tab = QLatin1Char('\t');
    while (q.next()) {
        // Five significant digits with a decimal comma and no trailing zeros: 33.333333 becomes
        // "33,333" and 50 becomes "50".
        const QString percentage =
            QString::number(q.value(2).toDouble(), 'g', 5).replace(QLatin1Char('.'), QLatin1Char(','));
        text += label + tab + q.value(0).toString() + tab + q.value(1).toString() + tab + percentage + tab +
                q.value(3).toString() + tab + q.value(4).toString() + QLatin1Char('\n');
    }
    return true;
}

void VivIvodo::getOwnersPartToClipboard(int idParticella)
{
    QString text;
    // After a failed query the clipboard keeps what it held.
    if (!ownersClipboardText(idParticella, text))
        return;
    // Without a GUI application there is no clipboard to write to.
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        qCWarning(lcStore) << "VivIvodo::getOwnersPartToClipboard"
                           << "no clipboard in this process";
        return;
    }
    QGuiApplication::clipboard()->setText(text);
}
