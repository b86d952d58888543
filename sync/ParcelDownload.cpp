/*
 * Fills the project number into the parcels request as plain decimal digits.
 */
#include "ParcelDownload.h"

QString ParcelDownload::address(const QString& servicesBase, int project)
{
    return QString("%1/getParcels?pkid=%2").arg(servicesBase).arg(project);
}
