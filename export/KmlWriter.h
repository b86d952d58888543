#pragma once

#include "StagedFiles.h"

#include <QByteArray>
#include <QDateTime>
#include <QFile>
#include <QPointF>
#include <QString>
#include <QVector>

// Writes one KML 2.2 document: UTF-8 with a byte-order mark, lines ending in a line feed, the
// style block copied as it is, folders of point and line placemarks with their extended data.
// Coordinates are longitude and latitude in degrees, written with six decimals.
//
// Texts from the data are escaped for XML, and characters that XML 1.0 does not allow are
// dropped, so that every document parses whatever the stored texts hold. Every write is
// checked, down to the file's close: `finish` tells whether the whole document reached the medium.
// The document takes its name only then.
class KmlWriter
{
public:
    // One extended-data value; `name` is one of the writer's callers' fixed names.
    struct Data
    {
        const char* name;
        QString value;
    };

    // `baseName` begins the document's file name: it takes a number after it when the name is taken
    // (StagedFiles).
    explicit KmlWriter(const QString& path, const QString& baseName = QString());
    ~KmlWriter();
    KmlWriter(const KmlWriter&) = delete;
    KmlWriter& operator=(const KmlWriter&) = delete;

    // Creates the file in a hidden folder beside its place; false when it cannot be created.
    bool open();

    // The declaration, the root and document start tags, the document's name and description
    // (both from `now`), then `styles` unchanged.
    void writeHeader(const QString& documentName, const QDateTime& now, const QByteArray& styles);
    void beginFolder(const char* name);
    void endFolder();
    void writePoint(qint64 id, const QString& styleId, const QString& name, double lon, double lat,
                    const Data* data, int dataCount);
    void writeLine(qint64 id, const QString& styleId, const QString& name, const QVector<QPointF>& lonLat,
                   const Data* data, int dataCount);
    // Closes the document and the file and gives it its name; true when every byte was written, the
    // file closed without an error and flushed to the medium. Otherwise nothing is left under the name.
    bool finish();

    // Appends `text` to `out` as UTF-8 XML character data: "&", "<", ">" and the double quote
    // escaped, characters outside XML 1.0 dropped.
    static void appendEscaped(QByteArray& out, const QString& text);

private:
    void line(const char* text);
    void startPlacemark(qint64 id, const QString& styleId, const QString& name);
    void endPlacemark(const Data* data, int dataCount);
    void appendCoordinate(double value);
    void flushIfFull();
    void flush();

    QString path;
    StagedFiles staged;
    QFile file;
    QByteArray buffer;
    QString failure; // why a write failed, empty while none has
};
