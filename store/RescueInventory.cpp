#include "RescueInventory.h"

#include "OpenedEntry.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

QStringList RescueInventory::folders()
{
    const QString pictures = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
    QStringList out;
    if (!pictures.isEmpty()) {
        out << QDir::cleanPath(pictures);
        out << QDir::cleanPath(QFileInfo(pictures).absolutePath() + "/DCIM");
    }
    // Where cameras of the field devices put their pictures.
    out << "/storage/0403-0201/09072018"
        << "/storage/0403-0201/DCIM/Camera"
        << "/storage/emulated/0/DCIM"
        << "/storage/emulated/0/X1-DV/XDV_media";
    out.removeDuplicates();
    return out;
}

QStringList RescueInventory::nameFilters()
{
    return {"*.jpg", "*.jpeg"};
}

bool RescueInventory::open(const QString& path, QFile& file, QString* why)
{
    // By the path as recorded, never as resolved: a row that names a file elsewhere (what a link pointed
    // at when an earlier version recorded it) or climbs out of its folder is no picture of the folders.
    const int slash = path.lastIndexOf(QLatin1Char('/'));
    const QString name = path.mid(slash + 1);
    if (slash <= 0 || QDir::cleanPath(path) != path || !folders().contains(path.left(slash)) ||
        !QDir::match(nameFilters(), name)) {
        if (why)
            *why = QStringLiteral("not a picture of the searched folders");
        return false;
    }
    // The folder as the system names it; the picture itself never through a link.
    return OpenedEntry::openForReading(path, file, why);
}
