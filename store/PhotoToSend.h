#pragma once

#include <QString>

// One entry of the photo transfer list: a photo row whose file goes to or comes from the server,
// or a rescued local file that the server lists as missing.
struct PhotoToSend
{
    int tableKind = 0; // 0 node_photos, 1 segment_photos; a rescue entry keeps the rescue row's tbl
    int pkid = 0;      // the photo row's pkid; for a rescue entry the loc_rescue row's
    QString photoPath; // the local file; empty when the row has none
    QString photoCode;
    QString ownerCode; // the node's or segment's code
    bool isRescue = false;
    QString rescueQuery; // rescue entries only: the query of their upload, each value encoded once
};
