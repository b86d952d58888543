// The network plan and the parcels in the store: whether the server's plan is the stored one, the
// import of its layers and of the parcels, and the plan's head row, written last.

#include "VivIvodo.h"

#include "DbErrorLog.h"
#include "PositionalRowImport.h"
#include "SqlSavepoint.h"
#include "SqlSteps.h"
#include "StoreLog.h"

#include <QDebug>

bool VivIvodo::pniHasUpdates(int projectPkid, QString loadDate, bool& changed)
{
    static const char* const operation = "VivIvodo::pniHasUpdates";
    changed = false;
    StoreLocker lock(this, operation);

    // Another project's plan, or another load of it, is stored.
    int otherHeads = 0;
    {
        SqlSteps s(db);
        if (s.run("select count(*) from pni_head where pkid_reference != :1 or dt_load != :2",
                  {projectPkid, loadDate}) &&
            s.q.next())
            otherHeads = s.q.value(0).toInt();
        if (!s.ok) {
            logDbError(lcStore, operation, s.error, 1);
            return false;
        }
    }
    if (otherHeads > 0) {
        changed = true;
    } else {
        // No head at all: the server's plan is new here, or a download of one broke off after some of
        // its layers, which must go before the plan is loaded again.
        SqlSteps s(db);
        int heads = 0;
        bool layerRows = false;
        if (s.run("select count(*) from pni_head") && s.q.next())
            heads = s.q.value(0).toInt();
        if (s.run("select exists(select 1 from pni) or exists(select 1 from pni_area) or "
                  "exists(select 1 from pni_civici) or exists(select 1 from pni_planimetria)") &&
            s.q.next())
            layerRows = s.q.value(0).toInt() != 0;
        if (!s.ok) {
            logDbError(lcStore, operation, s.error, 3);
            return false;
        }
        changed = heads == 0 && (loadDate != QLatin1String("19700101000000") || layerRows);
    }
    if (!changed)
        return true;

    // The stored plan goes whole or not at all.
    SqlSavepoint transaction(db);
    SqlSteps s(db, transaction.isOpen());
    for (const char* table : {"pni", "pni_area", "pni_civici", "pni_planimetria", "pni_head"})
        s.run(QStringLiteral("delete from %1").arg(QLatin1String(table)));
    s.q.finish();
    if (s.ok && !transaction.release()) {
        s.ok = false;
        s.error = transaction.lastErrorText();
    }
    if (!s.ok) {
        logDbError(lcStore, operation, s.error.isEmpty() ? transaction.lastErrorText() : s.error, 2);
        return false;
    }
    return true;
}

bool VivIvodo::pniInsertHead(int projectPkid, int pniPkid, QString loadDate)
{
    static const char* const operation = "VivIvodo::pniInsertHead";
    if (pniPkid == 0)
        return true;
    StoreLocker lock(this, operation);
    SqlSavepoint transaction(db);
    SqlSteps s(db, transaction.isOpen());
    s.run("insert into pni_head(pkid,pkid_reference,dt_load) values(:1,:2,:3)",
          {pniPkid, projectPkid, loadDate});
    s.q.finish();
    if (s.ok && !transaction.release()) {
        s.ok = false;
        s.error = transaction.lastErrorText();
    }
    if (!s.ok) {
        logDbError(lcStore, operation, s.error.isEmpty() ? transaction.lastErrorText() : s.error, 1);
        return false;
    }
    return true;
}

bool VivIvodo::pniInsertGrafo(QString reply)
{
    return PositionalRowImport::networkPlanRoutes().run(reply, *this, db, *geomFactory);
}

bool VivIvodo::pniInsertArea(QString reply)
{
    return PositionalRowImport::networkPlanAreas().run(reply, *this, db, *geomFactory);
}

bool VivIvodo::pniInsertCivici(QString reply)
{
    return PositionalRowImport::networkPlanHouseNumbers().run(reply, *this, db, *geomFactory);
}

bool VivIvodo::pniInsertPlanimetria(QString reply)
{
    return PositionalRowImport::networkPlanDrawings().run(reply, *this, db, *geomFactory);
}

bool VivIvodo::insertParcels(QString reply)
{
    return PositionalRowImport::parcels().run(reply, *this, db, *geomFactory);
}
