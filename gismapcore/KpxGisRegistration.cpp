/*
 * Makes eDownloadVerb known to Qt's meta-type system and GisMap creatable from QML.
 */
#include "KpxGisRegistration.h"

#include "DownloadVerb.h"
#include "GisMap.h"

#include <QMetaType>
#include <QtQml>

namespace kpx {

void registerKpxGisTypes()
{
    qRegisterMetaType<eDownloadVerb>("eDownloadVerb");
    qmlRegisterType<GisMap>("KpxGis", 1, 0, "GisMap");
}

} // namespace kpx
