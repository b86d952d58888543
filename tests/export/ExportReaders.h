#pragma once
// Independent readers of the export files, run by the tests as separate programs from Debian's
// packages: xmllint for XML, GDAL's ogrinfo for shapefiles and KML, and openpyxl under Debian's own
// Python for the workbooks.

#include "TestLimit.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMap>
#include <QProcess>
#include <QRegularExpression>
#include <QStringList>
#include <QVector>
#include <QtTest>

namespace exporttest {

struct Output
{
    bool ran = false;
    int exitCode = -1;
    QByteArray out;
    QByteArray err;
};

inline Output run(const QString& program, const QStringList& args)
{
    Output o;
    QProcess p;
    p.start(program, args);
    if (!p.waitForStarted(testutils::untilTestLimit))
        return o;
    p.closeWriteChannel();
    if (!p.waitForFinished(testutils::untilTestLimit)) {
        p.kill();
        p.waitForFinished(5000); // the killed reader's end: the run has failed already
        return o;
    }
    o.ran = p.exitStatus() == QProcess::NormalExit;
    o.exitCode = p.exitCode();
    o.out = p.readAllStandardOutput();
    o.err = p.readAllStandardError();
    return o;
}

// xmllint's verdict on the file; `errors` gets its messages.
inline bool wellFormedXml(const QString& file, QString* errors = nullptr)
{
    const Output o = run(QStringLiteral("xmllint"), {QStringLiteral("--noout"), file});
    if (errors)
        *errors = QString::fromUtf8(o.err);
    return o.ran && o.exitCode == 0 && o.err.isEmpty();
}

struct OgrField
{
    QString type;
    int width = 0;
    int precision = 0;
};

struct OgrFeature
{
    QMap<QString, QString> values; // "(null)" for a null value, as ogrinfo prints it
    QString geometry;              // WKT
};

struct OgrLayer
{
    QString name;
    QString geometryType;
    int featureCount = -1;
    QString srs;
    QStringList fieldNames; // in order
    QMap<QString, OgrField> fields;
    QVector<OgrFeature> features;
};

// Every layer of the file as ogrinfo lists it, features included.
inline QMap<QString, OgrLayer> ogrLayers(const QString& file, QString* errors = nullptr)
{
    QMap<QString, OgrLayer> layers;
    const Output o = run(QStringLiteral("ogrinfo"), {QStringLiteral("-ro"), QStringLiteral("-al"), file});
    if (errors)
        *errors = QString::fromUtf8(o.err);
    if (!o.ran || o.exitCode != 0)
        return layers;
    static const QRegularExpression fieldDef(QStringLiteral("^(\\S+): (\\w+) \\((\\d+)\\.(\\d+)\\)$"));
    static const QRegularExpression value(QStringLiteral("^  (\\S+) \\((\\w+)\\) = (.*)$"));
    static const QRegularExpression geometry(QStringLiteral("^  ([A-Z]+( Z| M| ZM)? \\(.*|[A-Z]+ EMPTY)$"));
    OgrLayer* layer = nullptr;
    OgrFeature* feature = nullptr;
    bool inSrs = false;
    const QStringList lines = QString::fromUtf8(o.out).split(QLatin1Char('\n'));
    for (const QString& line : lines) {
        if (line.startsWith(QLatin1String("Layer name: "))) {
            const QString name = line.mid(12).trimmed();
            layer = &layers[name];
            layer->name = name;
            feature = nullptr;
            inSrs = false;
            continue;
        }
        if (!layer)
            continue;
        if (line.startsWith(QLatin1String("Geometry: "))) {
            layer->geometryType = line.mid(10).trimmed();
        } else if (line.startsWith(QLatin1String("Feature Count: "))) {
            layer->featureCount = line.mid(15).trimmed().toInt();
        } else if (line.startsWith(QLatin1String("Layer SRS WKT:"))) {
            inSrs = true;
        } else if (line.startsWith(QLatin1String("Data axis to CRS axis mapping"))) {
            inSrs = false;
        } else if (inSrs) {
            layer->srs += line.trimmed();
        } else if (line.startsWith(QLatin1String("OGRFeature("))) {
            layer->features.append(OgrFeature());
            feature = &layer->features.last();
        } else if (!feature) {
            const auto m = fieldDef.match(line);
            if (m.hasMatch()) {
                layer->fieldNames << m.captured(1);
                layer->fields[m.captured(1)] =
                    OgrField{m.captured(2), m.captured(3).toInt(), m.captured(4).toInt()};
            }
        } else {
            const auto v = value.match(line);
            if (v.hasMatch()) {
                feature->values[v.captured(1)] = v.captured(3);
                continue;
            }
            const auto g = geometry.match(line);
            if (g.hasMatch())
                feature->geometry = g.captured(1);
        }
    }
    return layers;
}

// The coordinates of a WKT text, in order.
inline QVector<double> wktNumbers(const QString& wkt)
{
    QVector<double> numbers;
    static const QRegularExpression number(QStringLiteral("-?\\d+(\\.\\d+)?(e[-+]?\\d+)?"));
    auto it = number.globalMatch(wkt);
    while (it.hasNext())
        numbers << it.next().captured(0).toDouble();
    return numbers;
}

// The workbook as tests/export/read_xlsx.py prints it with openpyxl, or an empty object.
inline QJsonObject readXlsx(const QString& file, QString* errors = nullptr)
{
    const QString script =
        qEnvironmentVariable("KPX_SOURCE_DIR") + QStringLiteral("/tests/export/read_xlsx.py");
    // The tests' one Python, Debian's, which has python3-openpyxl.
    const Output o = run(QStringLiteral(KPX_PYTHON), {script, file});
    if (errors)
        *errors = QString::fromUtf8(o.err);
    if (!o.ran || o.exitCode != 0)
        return QJsonObject();
    return QJsonDocument::fromJson(o.out).object();
}

// The number of features GDAL reads in a shapefile layer, -1 when it cannot read it.
inline int featureCount(const QString& shp)
{
    const Output o = run("ogrinfo", {"-ro", "-so", "-al", shp});
    const QRegularExpressionMatch m =
        QRegularExpression("Feature Count: (\\d+)").match(QString::fromUtf8(o.out));
    return o.ran && o.exitCode == 0 && m.hasMatch() ? m.captured(1).toInt() : -1;
}

} // namespace exporttest
