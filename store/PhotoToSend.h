#pragma once

#include <QString>

// One entry of the photo transfer list that the data model builds and the photo jobs walk: a
// photo row of node_photos (kind 0) or segment_photos (kind 1), or a rescued local file.
struct PhotoToSend
{
    int tableKind = 0;
    int pkid = 0;
    QString photoPath; // the local file; empty while the device has none
    QString photoCode;
    QString ownerCode; // the node or segment code
    bool isRescue = false;
    QString rescueQuery;
};
