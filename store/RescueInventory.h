#pragma once
// The local picture files that rescue may send: pictures ("*.jpg", "*.jpeg", in any case) directly in
// one of the searched folders, each a regular file. The inventory records them, and the transfer list and
// the upload open a recorded path only through `open`, so a row that names anything else (a link, the
// file a link pointed at elsewhere, a file below or beside the folders) is never read nor sent.

#include <QString>
#include <QStringList>

class QFile;

class RescueInventory
{
public:
    // The folders searched, each once: the pictures folder, "DCIM" beside it, and the field devices'
    // camera folders.
    static QStringList folders();
    // The names of the files taken, matched regardless of case.
    static QStringList nameFilters();
    // Opens for reading the picture `path` names, without following a link and without blocking; false,
    // with why, when it is not a picture directly in a searched folder or not a regular file there.
    static bool open(const QString& path, QFile& file, QString* why = nullptr);
};
