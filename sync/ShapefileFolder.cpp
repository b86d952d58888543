#include "ShapefileFolder.h"

#include "OpenedEntry.h"

#include <QDir>
#include <QFileInfo>
#include <QUrl>

namespace {

const QStringList parts = {".shp", ".dbf", ".shx"};

QStringList setOf(const QString& base)
{
    QStringList out;
    for (const QString& part : parts)
        out << base + part;
    return out;
}

QStringList lowered(const QStringList& names)
{
    QStringList out;
    out.reserve(names.size());
    for (const QString& n : names)
        out << n.toLower();
    return out;
}

// Whether name in the opened folder is a regular file, judged as the upload will open it: a link is
// not followed, and nothing is opened, so a pipe cannot make the check wait.
bool isRegularFile(const OpenedEntry& folder, const QString& name)
{
    return folder.kindAt(name, OpenedEntry::Kind::File) == OpenedEntry::Failure::None;
}

} // namespace

QString ShapefileFolder::localPath(const QString& typed)
{
    if (typed.startsWith(QLatin1String("file:"), Qt::CaseInsensitive))
        return QUrl(typed).toLocalFile();
    return typed;
}

bool ShapefileFolder::entries(const QString& path, QStringList& names)
{
    // An empty path would name the working folder.
    if (path.isEmpty())
        return false;
    const QDir dir(path);
    if (!dir.exists())
        return false;
    names = dir.entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System, QDir::Name);
    return true;
}

QString ShapefileFolder::ownName(const QString& path)
{
    QStringList names;
    if (!entries(path, names))
        return QString();
    return QFileInfo(QDir(path).absolutePath()).fileName();
}

QString ShapefileFolder::check(const QString& path, const QStringList& names, const QStringList& required)
{
    if (names.isEmpty())
        return QStringLiteral("Cartella vuota");
    // Only a regular file can be sent: a link, a pipe, a device or a folder under a part's name is as
    // good as missing.
    const OpenedEntry folder = OpenedEntry::folder(path);
    QStringList files;
    for (const QString& name : names) {
        if (isRegularFile(folder, name))
            files << name.toLower();
    }
    for (const QString& name : required) {
        if (!files.contains(name))
            return QStringLiteral("File: %1 non trovato").arg(name);
    }
    return QStringLiteral("Ok");
}

QString ShapefileFolder::checkProject(const QString& path)
{
    QStringList names;
    if (!entries(path, names))
        return QStringLiteral("Cartella non esistente");
    const QString route =
        lowered(names).contains(QLatin1String("underground_route.shp")) ? "underground_route" : "ebw_route";
    return check(path, names, setOf("ebw_location") + setOf(route));
}

QString ShapefileFolder::checkNetworkPlan(const QString& path, int supplyType)
{
    QStringList names;
    if (!entries(path, names))
        return QStringLiteral("Cartella non esistente");
    return check(path, names, networkPlanFiles(supplyType));
}

QString ShapefileFolder::routeBase(const QString& path)
{
    return find(path, "underground_route.shp").isEmpty() ? "ebw_route" : "underground_route";
}

QString ShapefileFolder::find(const QString& path, const QString& name)
{
    QStringList names;
    if (name.isEmpty() || !entries(path, names))
        return QString();
    const QDir dir(path);
    QStringList matches; // the exact name first
    if (names.contains(name))
        matches << name;
    for (const QString& entry : qAsConst(names)) {
        if (entry != name && entry.compare(name, Qt::CaseInsensitive) == 0)
            matches << entry;
    }
    const OpenedEntry folder = OpenedEntry::folder(path);
    for (const QString& entry : qAsConst(matches)) {
        if (isRegularFile(folder, entry))
            return dir.filePath(entry);
    }
    return matches.isEmpty() ? QString() : dir.filePath(matches.first());
}

QStringList ShapefileFolder::networkPlanFiles(int supplyType)
{
    QStringList out;
    if (sendsGraph(supplyType))
        out << setOf("ebw_grafo");
    if (sendsDrawing(supplyType))
        out << setOf("planimetria");
    return out;
}
