/*
 * Works out where a photo's file lies below the pictures folder, and whether a given path is that
 * photo's file. `path` and `isDownloadOf` both go through `tail`, so what one composes the other
 * recognises. An empty string means no file at each step.
 */
#include "PhotoDownloadName.h"

#include "PortableName.h"

#include <QDir>
#include <QFileInfo>

namespace {

// The project's folder below the pictures folder.
QString projectFolder(int project)
{
    return QStringLiteral("corvan/") + QString::number(project);
}

} // namespace

QString PhotoDownloadName::folder(const QString& pictures, int project)
{
    return QDir::cleanPath(pictures + QLatin1Char('/') + projectFolder(project));
}

QString PhotoDownloadName::fileName(const QString& prefix, const QString& code)
{
    // The limit is lowered by kTemporarySuffixBytes, so that a suffix of that length still fits
    // within kMaxBytes.
    return PortableName::of(prefix + QLatin1Char('_') + code, QStringLiteral(".jpg"),
                            PortableName::kMaxBytes - kTemporarySuffixBytes);
}

QString PhotoDownloadName::prefixOf(const QString& table)
{
    if (table == QLatin1String("node_photos"))
        return QStringLiteral("n");
    if (table == QLatin1String("segment_photos"))
        return QStringLiteral("t");
    // `tail` takes an empty prefix for a table without photo files.
    return QString();
}

bool PhotoDownloadName::holdsCode(const QString& code)
{
    // Two dots are refused anywhere in the code, so "a..b" fails too.
    return !code.isEmpty() && !code.contains(QLatin1String("..")) && PortableName::holdsCharacters(code);
}

QString PhotoDownloadName::tail(int project, const QString& table, const QString& code)
{
    const QString prefix = prefixOf(table);
    // The codes the download refuses for a file name take no file.
    if (prefix.isEmpty() || !holdsCode(code))
        return QString();
    const QString name = fileName(prefix, code);
    if (name.isEmpty())
        return QString();
    return projectFolder(project) + QLatin1Char('/') + name;
}

QString PhotoDownloadName::path(const QString& pictures, int project, const QString& table,
                                const QString& code)
{
    if (pictures.isEmpty() || !QFileInfo(pictures).isAbsolute())
        return QString();
    const QString name = tail(project, table, code);
    if (name.isEmpty())
        return QString();
    return QDir::cleanPath(pictures + QLatin1Char('/') + name);
}

bool PhotoDownloadName::isDownloadOf(const QString& file, int project, const QString& table,
                                     const QString& code)
{
    const QString name = tail(project, table, code);
    // Only the end is compared, so the pictures folder may differ. The leading slash makes the
    // match start at a whole folder name: "/p/xcorvan/7/n_A.jpg" does not match
    // "corvan/7/n_A.jpg".
    return !name.isEmpty() && QDir::isAbsolutePath(file) &&
           QDir::cleanPath(file).endsWith(QLatin1Char('/') + name);
}
