#include "ShapefileFolder.h"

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

QString ShapefileFolder::check(const QStringList& lowerNames, const QStringList& required)
{
    if (lowerNames.isEmpty())
        return QStringLiteral("Cartella vuota");
    for (const QString& name : required) {
        if (!lowerNames.contains(name))
            return QStringLiteral("File: %1 non trovato").arg(name);
    }
    return QStringLiteral("Ok");
}

QString ShapefileFolder::checkProject(const QString& path)
{
    QStringList names;
    if (!entries(path, names))
        return QStringLiteral("Cartella non esistente");
    names = lowered(names);
    const QString route =
        names.contains(QLatin1String("underground_route.shp")) ? "underground_route" : "ebw_route";
    return check(names, setOf("ebw_location") + setOf(route));
}

QString ShapefileFolder::checkNetworkPlan(const QString& path, int supplyType)
{
    QStringList names;
    if (!entries(path, names))
        return QStringLiteral("Cartella non esistente");
    return check(lowered(names), networkPlanFiles(supplyType));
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
    if (names.contains(name))
        return dir.filePath(name);
    for (const QString& entry : qAsConst(names)) {
        if (entry.compare(name, Qt::CaseInsensitive) == 0)
            return dir.filePath(entry);
    }
    return QString();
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
