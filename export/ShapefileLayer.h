#pragma once

#include <QByteArray>
#include <QString>
#include <QVector>
#include <memory>

class StagedFiles;
struct ShapefileIo;

// One ESRI shapefile layer: the .shp and .shx with their shapes, the .dbf attribute table written
// as UTF-8 (with the ".cpg" file that says so) and the ".prj" projection file. One record per
// shape: each add starts a record, whose fields are then set.
//
// Every file of the layer is made new by the export's staged files, and every opening the library
// asks for goes through its file calls onto those very files, never by a name: nothing put under a
// name in the work folder is ever followed or written.
//
// Every write is checked, down to the library's file calls: `ok` turns false at the first one that
// failed and `close` reports whether the whole layer reached the disk, with the system's reason. A
// text longer than its field is cut on a character boundary, and logged. A number is never lost: a
// field keeps its width while every value fits, and is made as wide as its widest value when the layer
// is closed.
class ShapefileLayer
{
public:
    enum class ShapeType
    {
        Point,
        Arc
    };
    enum class FieldType
    {
        Text,
        Integer,
        Decimal
    };

    struct Field
    {
        const char* name; // at most ten characters
        FieldType type;
        int width;
        int decimals;
    };

    ShapefileLayer();
    ~ShapefileLayer();
    ShapefileLayer(const ShapefileLayer&) = delete;
    ShapefileLayer& operator=(const ShapefileLayer&) = delete;

    // Makes `stem` + ".shp", ".shx", ".dbf", ".cpg" and ".prj" (the WKT as UTF-8 with a byte-order
    // mark and no line end) in `files`, which must be open and outlive the layer, and adds the fields.
    // False when a file cannot be made: what was opened is closed again.
    bool create(StagedFiles& files, const QString& stem, ShapeType type, const QVector<Field>& fields,
                const QString& prjWkt);

    // Appends a shape and starts its record.
    bool addPoint(double x, double y);
    bool addArc(const double* x, const double* y, int count);

    void setText(int field, const QString& value);
    void setInteger(int field, qint64 value);
    void setDecimal(int field, double value);
    void setNull(int field);

    // False once any write has failed.
    bool ok() const;
    int recordCount() const { return records; }

    // Widens the number fields that need it and closes the files; true when every write of the
    // layer succeeded.
    bool close();

    // The longest prefix of `utf8` of at most `bytes` bytes that ends on a character boundary.
    static QByteArray cutUtf8(const QByteArray& utf8, int bytes);

private:
    bool addShape(int shapeType, const double* x, const double* y, int count);
    bool fieldOk(int field) const;
    void writeNumberText(int field, const char* text, int length);
    void writeNumber(int record, int field, const char* text, int length, int width);
    bool widenFields();
    void logTooWide(int field, const QByteArray& value) const;
    // ": " and the system's reason for the first failed write, when one was told.
    QString reasonText() const;
    void release();

    // A number wider than its field, written once the field has been widened.
    struct WideNumber
    {
        int record;
        int field;
        QByteArray text;
    };

    void* shp = nullptr; // SHPHandle
    void* dbf = nullptr; // DBFHandle
    QString basePath;
    QVector<Field> fields;
    QVector<int> widths; // the width each field needs
    QVector<WideNumber> wideNumbers;
    int records = 0;
    std::unique_ptr<ShapefileIo> io; // where the library's files are, and how their calls went
};
