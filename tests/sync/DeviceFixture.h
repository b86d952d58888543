#pragma once
// Several devices on one test project server. A device is a home folder of its own: the standard
// locations follow HOME, so its data folder holds its survey database, its authority bundle and its
// pictures. One device is open at a time, as the data model of the downloads' fixture; the others
// stay on disk as they were left.

#include "DownloadFixture.h"

#include <QJsonDocument>
#include <QRegularExpression>

namespace devices {

// The columns that only a device sets: local row ids, the creation mark, the photo file's state here.
const QStringList localColumns{"pkid", "created", "bin_sent", "photo_path"};
// With the server's id and time too: what a surveyor's edit is, before it has been to the server.
const QStringList serverColumns{"pkid", "created", "bin_sent", "photo_path", "id_master", "dt_master"};

// A picture's bytes: the JPEG signature, then content that differs with the seed.
inline QByteArray picture(char seed)
{
    QByteArray bytes(4000, seed);
    bytes[0] = char(0xFF);
    bytes[1] = char(0xD8);
    bytes[2] = char(0xFF);
    for (int i = 3; i < bytes.size(); ++i)
        bytes[i] = char((i * 7 + seed) & 0xFF);
    return bytes;
}

const char* const line = R"({"type":"MultiLineString","coordinates":[[[%1,%2],[%3,%4]]]})";

// The rows only one of two surveys holds, for a failure's message.
inline QString difference(const QStringList& ours, const QStringList& theirs)
{
    QStringList out;
    for (const QString& row : ours) {
        if (!theirs.contains(row))
            out << "only here:  " + row;
    }
    for (const QString& row : theirs) {
        if (!ours.contains(row))
            out << "only there: " + row;
    }
    return out.join('\n');
}

class Fixture : public downloads::Fixture
{
public:
    QString homeOf(const QString& device) const { return home.filePath("devices/" + device); }

    // Opens the device, made with an empty copy of the server's project 57 and this installation
    // prefix when it has no database yet (or when fresh asks for a new one).
    bool use(const QString& device, const QString& prefix = "ab", bool fresh = false)
    {
        close();
        testutils::useTemporaryHome(homeOf(device));
        const bool made = !fresh && QFile::exists(dataFolder() + "/main.db");
        if (made) {
            model.reset(new downloads::Model(server.address()));
            if (!model->openDb())
                return false;
        } else if (!setUp(Start::Seeded, server.address()) || (prefix != "ab" && !model->setSeed(prefix)) ||
                   !exec("insert into net_reference(pkid,code,descr,dt_load) values(?,'PRJ57','Via Roma',"
                         "'2024-01-05 08:00:00')",
                         {project})) {
            return false;
        }
        model->getSeed(); // the prefix of the codes this device makes
        // The bundle lives in the data folder: write it for every device, whatever the server's run.
        if (!server.trustForCurl(HttpClient::caBundleFile()))
            return false;
        model->refreshSpatialIndex(0);
        services.reset(new downloads::Services(model.get(), &events));
        return model->getCurrentNetProject() == project;
    }

    // Closes the open device: its connection goes, the file holds everything written.
    void close()
    {
        services.reset();
        model.reset();
    }

    // The downloads of a project download since "dt_sync": what a new device gets from the server.
    bool downloadProject()
    {
        return services->downloadNodes(1) && services->downloadRoutes(1) &&
               services->downloadRouteDetails(1) && services->downloadPhotos("node_photos", 1) &&
               services->downloadPhotos("segment_photos", 1);
    }

    // The survey as the open device holds it, row by row and column by column, without the skipped
    // columns. Segment lines are compared by value (a download writes them in its own compact form);
    // a text left NULL on a device travels as an absent member and comes down as the empty text.
    QStringList survey(const QStringList& skipped)
    {
        static const char* const tables[][2] = {
            {"nodes", "code"},           {"node_pipes", "code,side"},    {"segments", "code"},
            {"segment_details", "code"}, {"segment_pipes", "code,pipe"}, {"node_photos", "code"},
            {"segment_photos", "code"}};
        QStringList out;
        for (const auto& table : tables) {
            for (QVariantMap row : rows(QString("select * from %1 order by %2").arg(table[0], table[1]))) {
                if (QString(table[0]) == "segments")
                    row["geom"] =
                        QJsonDocument::fromJson(row["geom"].toByteArray()).toJson(QJsonDocument::Compact);
                QStringList values;
                for (auto it = row.cbegin(); it != row.cend(); ++it) {
                    if (!skipped.contains(it.key()))
                        values << it.key() + "=" + (it.value().isNull() ? QString() : it.value().toString());
                }
                out << QString(table[0]) + ": " + values.join(", ");
            }
        }
        return out;
    }

    // "table:code" of every row of the open device that waits for upload.
    QStringList pending()
    {
        QStringList out;
        for (const char* table : {"nodes", "segments", "segment_details", "node_photos", "segment_photos"}) {
            for (const QVariantMap& row :
                 rows(QString("select code from %1 where id_master is null or id_master=0").arg(table)))
                out << QString("%1:%2").arg(table, row.value("code").toString());
        }
        out.sort();
        return out;
    }

    // The server's survey now, through a new device that downloads the whole project.
    QStringList serverSurvey()
    {
        if (!use("server-copy", "ab", true) || !downloadProject())
            return {"the server's project could not be downloaded"};
        const QStringList out = survey(localColumns);
        close();
        return out;
    }

    // ---- A surveyor's edits on the open device.

    // A picture file in the device's home; its path.
    QString takePhoto(const QString& device, const QString& name, char seed)
    {
        const QString path = homeOf(device) + "/" + name;
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(picture(seed)) != 4000)
            return QString();
        return path;
    }

    // A new node beside from, joined to it by a new segment with its details and pipes; its code.
    QString newNodeAndSegment(const QString& from, double x, double y, const QString& name, QString& segment)
    {
        if (!model->createNode("", GPoint3d(x, y), 0, "", ""))
            return QString();
        const QString node = model->lastNodeCode;
        if (!model->saveNode(node, 1, 0, 0, 0, 0, 0, 0, QString(), name, QString(), "3", -1, 0, 0, 0, 0, 0,
                             QString(), 0, QString()))
            return QString();
        const QVariantMap start = rows("select geom from nodes where code=?", {from}).value(0);
        const QJsonArray at = QJsonDocument::fromJson(start.value("geom").toByteArray())
                                  .object()
                                  .value("coordinates")
                                  .toArray();
        const QString geom = QString(line)
                                 .arg(at.at(0).toDouble(), 0, 'f', 2)
                                 .arg(at.at(1).toDouble(), 0, 'f', 2)
                                 .arg(x)
                                 .arg(y);
        if (!model->addNewSegmentGeom(geom, model->getNttId(0, from), model->getNttId(0, node), segment) ||
            !model->saveSegmentDetails(segment, 2, 50, 30, 1, 0, "posata " + name, 1, 0, 0, 2,
                                       "Tratta " + name, -1, 1, 2, 2, 1, "libera", 0, 1) ||
            !model->saveSegmentPipe(segment, 0, 50, 10) || !model->saveSegmentPipe(segment, 1, 110, 0))
            return QString();
        return node;
    }

    // A node's form saved with new values, its pipes left as they were.
    bool renameNode(const QString& code, const QString& name, int type)
    {
        return model->saveNode(code, type, 1, 60, 70, 80, 0, 1, "nota di " + name, name, "", QString(), -1, 2,
                               0, 1, 2, 1, "buono", 4, "60x60") &&
               model->markToUpdate(code, "nodes");
    }

    static QString storedTime(const QString& wire)
    {
        return QDateTime::fromString(wire, "yyyyMMddHHmmss").toString("yyyy-MM-dd HH:mm:ss");
    }
};

} // namespace devices
