#pragma once

#include <QString>
#include <QVector>

// The passability certificate of the publicly owned underground ducts: one sheet with the title,
// a two-row header, one row per duct and the place, date and signature line.
class CertPervWorkbook
{
public:
    struct Row
    {
        QString owner;
        QString code;
        QString startPoint; // latitude and longitude in degrees, minutes and seconds
        QString endPoint;
        QString check; // "S" probe, "V" visual
        QString outcome;
        QString cables;
        double maxMicroTubes = 0;
        double length = 0; // whole metres
        double obstructionA = 0;
        double obstructionB = 0;
        QString notes;
    };

    // Writes the workbook at `path`, whose file name begins with the export's `baseName`; false when it
    // could not be written whole.
    static bool write(const QString& path, const QVector<Row>& rows, const QString& baseName = QString());

    // Row (counted from 1) of the signature line: two rows below the last data row, and row 7
    // when there is none.
    static int signatureRow(int dataRows);
};
