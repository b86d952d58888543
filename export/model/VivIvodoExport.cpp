// The exports of the survey data: the dispatcher, which prepares the destination and names the
// files, and its exporters, which read the rows and hand them to the format writers of export/.

#include "VivIvodo.h"

#include "CertPervWorkbook.h"
#include "DbErrorLog.h"
#include "ExportClock.h"
#include "ExportFolder.h"
#include "ExportNames.h"
#include "ExportReading.h"
#include "GeometryText.h"
#include "KmlExport.h"
#include "KnownNames.h"
#include "LengthStatistics.h"
#include "PhotoToSend.h"
#include "ProjectsReport.h"
#include "ShapefileExport.h"
#include "StagedFiles.h"
#include "StoreLog.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlError>
#include <QSqlQuery>
#include <cmath>
#include <memory>
#include <mutex>

QString VivIvodo::exportData(int formato, int filtro, QString folderName, bool createSubfolder, int epsg)
{
    const QString folder = ExportFolder::localPath(folderName);
    if (!ExportFolder::exists(folder))
        return QStringLiteral("OUT_NOT_EXIST");
    QString destination;
    const QString project = describeCurrentProject().value(QStringLiteral("descr")).toString();
    QString result = ExportFolder::destination(folder, createSubfolder, project, destination);
    if (!result.isEmpty())
        return result;
    ExportFolder::removeLeftovers(destination);
    const QString path = QDir(destination).absoluteFilePath(ExportNames::baseName(exportclock::now()));
    switch (formato) {
    case 0:
        return exportDataKML(path, filtro, project);
    case 1:
        return exportDataSHP(path, filtro, epsg);
    case 2: {
        QString photoFolder;
        result = ExportFolder::photoFolder(destination, photoFolder);
        if (result.isEmpty())
            exportPhotoFolder = photoFolder;
        // The copies of a photo job that never placed them go with their work folder: a new job starts.
        // The job's folder changes with them, so that a set is only ever of the folder it names. The set
        // is removed once the lock is let go: a job's step does not wait for that.
        std::shared_ptr<StagedFiles> dropped;
        {
            const std::lock_guard<std::mutex> locked(photoCopies.lock);
            dropped = std::move(photoCopies.staged);
            if (result.isEmpty())
                photoCopies.folder = photoFolder;
        }
        return result;
    }
    case 3:
        return exportDataCertPerv(path);
    case 4:
        return exportDataReportProjects(path);
    default:
        return QString();
    }
}

QString VivIvodo::exportDataKML(QString path, int filtro, QString projectDescription)
{
    DbGateLocker gate(connectionGate());
    return KmlExport(*this, db, proj).run(path, filtro, projectDescription);
}

QString VivIvodo::exportDataSHP(QString path, int filtro, int epsg)
{
    DbGateLocker gate(connectionGate());
    return ShapefileExport(*this, db, proj).run(path, filtro, epsg);
}

QString VivIvodo::getExportPhotos(QString table, QString keyColumn, QString parentCode, QString prefix)
{
    static const char* const operation = "VivIvodo::getExportPhotos";
    // Only the two photo tables, each with its own owner column, reach the statement.
    const QString photoTable = KnownNames::photoTable(table);
    const QString ownerColumn = photoTable == QLatin1String("node_photos") ? QStringLiteral("code_node")
                                                                           : QStringLiteral("code_segment");
    if (photoTable.isEmpty() || keyColumn.compare(ownerColumn, Qt::CaseInsensitive) != 0) {
        qCWarning(lcStore) << operation << "unknown photo table or column" << table << keyColumn;
        return QString();
    }
    QStringList names;
    DbGateLocker gate(connectionGate());
    {
        QSqlQuery q(db);
        q.setForwardOnly(true);
        if (q.prepare(QStringLiteral("select code from %1 where %2=:1").arg(photoTable, ownerColumn))) {
            q.bindValue(QStringLiteral(":1"), parentCode);
            if (q.exec()) {
                while (q.next())
                    names << ExportNames::photoReference(prefix, parentCode, q.value(0).toString());
            }
        }
        if (q.lastError().isValid())
            logDbError(lcStore, operation, q);
    }
    return names.join(QLatin1Char(';'));
}

bool VivIvodo::copyPhotoToDest(const PhotoToSend& item)
{
    static const char* const operation = "copyPhotoToDest";
    const QString name =
        ExportNames::photoFileName(ExportNames::photoPrefix(item.tableKind), item.ownerCode, item.photoCode);
    // The photos of one job are one set, gathered in a hidden folder beside the photos and moved to their
    // names by its last step: no half-copied photo ever takes a name. The folder is read with the set, as a
    // new photo export on the GUI thread changes both.
    const std::lock_guard<std::mutex> locked(photoCopies.lock);
    const QString folder = photoCopies.folder;
    if (folder.isEmpty() || !QFileInfo(folder).isDir() || name.isEmpty()) {
        qCWarning(lcStore) << operation << "no photo folder or no name for" << item.photoCode << folder;
        return false;
    }
    const QString destination = QDir(folder).filePath(name);
    // A photo already there, or already in the set, is passed over: a work folder is made only for a photo
    // to copy, so a job onto a folder that holds every photo succeeds where none could be made (a card
    // whose lock switch is on, a full stick).
    if (QFileInfo::exists(destination) || (photoCopies.staged && photoCopies.staged->holds(name)))
        return true;
    if (!photoCopies.staged) {
        auto staged = std::make_shared<StagedFiles>(folder);
        if (!staged->open()) {
            qCDebug(lcStore) << operation << "!fileDest.exists()" << destination;
            return false;
        }
        photoCopies.staged = std::move(staged);
    }
    if (!photoCopies.staged->copyFile(item.photoPath, name)) {
        qCDebug(lcStore) << operation << "!fileDest.exists()" << destination;
        return false;
    }
    return true;
}

bool VivIvodo::placePhotoCopies()
{
    std::shared_ptr<StagedFiles> staged;
    QString folder;
    {
        const std::lock_guard<std::mutex> locked(photoCopies.lock);
        staged = std::move(photoCopies.staged);
        folder = photoCopies.folder;
    }
    // Every photo had its name: the folder is flushed all the same, where it can be, as it may hold what
    // an earlier job placed and could not flush.
    if (!staged)
        return folder.isEmpty() || StagedFiles::flushFolder(folder);
    // Each photo whose name was taken meanwhile is left as the folder has it, as a copy would have been;
    // one that could not be placed is left out alone, and named here with the others the job lacks.
    QStringList leftOut;
    if (!staged->commit(StagedFiles::Taken::LeftAsFound, &leftOut)) {
        for (const QString& name : qAsConst(leftOut))
            qCWarning(lcStore) << "placePhotoCopies"
                               << "photo not in the export photo folder, its copy could not be placed:"
                               << name;
        qCWarning(lcStore) << "placePhotoCopies"
                           << "the photo copies are not all in the export photo folder" << folder;
        return false;
    }
    return true;
}

QString VivIvodo::exportDataCertPerv(QString path)
{
    static const char* const operation = "VivIvodo::exportDataCertPerv";
    QVector<CertPervWorkbook::Row> rows;
    {
        DbGateLocker gate(connectionGate());
        exportreading::Lookups lookups(db, operation);
        QSqlQuery q(db);
        q.setForwardOnly(true);
        const bool ran = q.exec(QStringLiteral(
            "select b.proprietario,a.code,b.notes,a.geom,b.diam_testa,b.status,b.numero_cav,b.obstruction_cm,"
            "b.occupation from segments a, segment_details b where a.code=b.code and b.proprietario=1 and "
            "b.segment_type in (11) and b.source != 3"));
        exportreading::Lines lines;
        while (ran && q.next()) {
            CertPervWorkbook::Row row;
            const QString code = q.value(1).toString();
            row.owner = lookups.describe(QStringLiteral("deco_route_prop"), q.value(0).toInt());
            row.code = code;
            row.startPoint = row.endPoint = QStringLiteral(", ");
            if (exportreading::segmentLines(*this, code, q.value(3), lines, operation) ==
                exportreading::Shape::Found) {
                double metres = 0;
                exportreading::lengthIn32632(proj, lines, metres);
                row.length = LengthStatistics::roundUp(metres);
                const int obstruction = q.value(7).toInt();
                if (obstruction > 0) {
                    row.obstructionA = std::floor(obstruction / 100.0);
                    row.obstructionB = qMax(0.0, row.length - row.obstructionA);
                }
                const QVector<GPoint3d> all = exportreading::vertices(lines);
                GPoint3d first = all.first();
                GPoint3d last = all.last();
                if (fromWebMercator(first) && fromWebMercator(last)) {
                    row.startPoint = formatDmsLat(first.y) + QStringLiteral(", ") + formatDmsLon(first.x);
                    row.endPoint = formatDmsLat(last.y) + QStringLiteral(", ") + formatDmsLon(last.x);
                }
            }
            row.check = q.value(4).toInt() > 0 ? QStringLiteral("S") : QStringLiteral("V");
            row.outcome = lookups.describe(QStringLiteral("deco_route_status"), q.value(5).toInt());
            const int cables = q.value(6).toInt();
            const int occupation = q.value(8).toInt();
            row.cables = QString::number(cables);
            if (occupation > 0)
                row.cables += QStringLiteral(" - %1%").arg(occupation);
            if (occupation > 0 && cables > 0)
                row.maxMicroTubes = std::ceil(cables * 100.0 / occupation);
            row.notes = q.value(2).toString();
            rows.append(row);
        }
        if (!ran || q.lastError().isValid())
            logDbError(lcStore, operation, q);
    }
    return CertPervWorkbook::write(path + QLatin1String("_certperv.xlsx"), rows, QFileInfo(path).fileName())
               ? QString()
               : QStringLiteral("OPEN_FAILED");
}

QString VivIvodo::exportDataReportProjects(QString path)
{
    // A report serves one export: the next needs a new download.
    const QString report = downloadedReport;
    downloadedReport.clear();
    QVector<ProjectsReport::Row> rows;
    if (!ProjectsReport::parse(report, "VivIvodo::exportDataReportProjects", rows))
        return QStringLiteral("DB");
    return ProjectsReport::write(path + QLatin1String("_projects.xlsx"), rows, QFileInfo(path).fileName())
               ? QString()
               : QStringLiteral("OPEN_FAILED");
}
