#include "AppQml.h"

#include "GeneralMap.h"
#include "KpxGisRegistration.h"
#include "OfflineMap.h"

#include <QtGlobal>
#include <QtQml>

static void initQmlResource()
{
    // The resources are compiled into a static library: pull them in explicitly.
    Q_INIT_RESOURCE(qml);
}

namespace appqml {

void initResources()
{
    initQmlResource();
}

void registerMapTypes()
{
    // The one place where the map item types join "KpxGis" 1.0, in this order:
    // "GisMap" (kpx::GisMap), "GeneralMap" (kpx::GeneralMap), "OfflineMap" (kpx::OfflineMap).
    // Each is registered here, with qmlRegisterType<...>("KpxGis", 1, 0, name), once its
    // class is part of the build.
    kpx::registerKpxGisTypes();
    qmlRegisterType<kpx::GeneralMap>("KpxGis", 1, 0, "GeneralMap");
    qmlRegisterType<kpx::OfflineMap>("KpxGis", 1, 0, "OfflineMap");
}

} // namespace appqml
