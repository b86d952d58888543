#pragma once

#include <QMetaType>

// HTTP verb of a download request; the numeric values travel through QML and the download queue.
enum eDownloadVerb
{
    VerbGet = 0,
    VerbPost = 1,
    VerbPut = 2,
    VerbHead = 3,
    VerbDelete = 4
};

Q_DECLARE_METATYPE(eDownloadVerb)
