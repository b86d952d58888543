// The local database turned over to a project about to be downloaded: the previous project's survey
// data deleted, the saved map view forgotten, the new project's record written.

#include "VivIvodo.h"

#include "SqlSavepoint.h"
#include "SqlSteps.h"
#include "TimeText.h"

bool VivIvodo::newProject(int pkid, QString code, QString descr, QDateTime dtLoad, int workmode, int editmode,
                          int status)
{
    static const char* const operation = "VivIvodo::newProject";
    // The lookup tables, the points of interest, the settings and the seed stay.
    static const char* const workingTables[] = {
        "segment_pipes", "segment_photos", "segment_details", "segments",
        "node_photos",   "nodes",          "node_pipes",      "pni",
        "pni_area",      "pni_civici",     "pni_planimetria", "pni_head",
        "parcels",       "owners",         "net_reference"};
    const auto text = [](const QString& value) { return value.isNull() ? QString("") : value; };

    StoreLocker lock(this, operation);
    // One unit: a failure part way leaves the previous project whole, its record and view included.
    SqlSavepoint savepoint(db);
    SqlSteps s(db, savepoint.isOpen());
    for (const char* table : workingTables)
        s.run(QStringLiteral("delete from ") + QLatin1String(table));
    // The next map screen centres on the new data, not on the old project's view.
    if (s.ok && !setMetadata("initial_view", QString())) {
        s.ok = false;
        s.error = "the saved map view could not be cleared";
    }
    s.run("insert into net_reference(pkid,code,descr,dt_load,workmode,editmode,status) "
          "values(:1,:2,:3,:4,:5,:6,:7)",
          {pkid, text(code), text(descr), timetext::write(dtLoad, timetext::stored), workmode, editmode,
           status});
    s.q.finish();
    if (!s.finish(savepoint, operation))
        return false;

    currentNetProject = pkid;
    // Every layer of the index whose table was emptied.
    for (int layer = 0; layer < SpatialIndex::LayerCount; ++layer)
        spatialIndex.clearLayer(layer);
    return true;
}
