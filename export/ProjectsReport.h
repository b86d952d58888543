#pragma once

#include <QString>
#include <QVector>

// The projects report as the server sends it (a JSON object whose member "tables" holds one
// object per project) and its workbook: one sheet, a two-row header and one row per project.
class ProjectsReport
{
public:
    struct Row
    {
        QString region;
        QString province;
        QString project;
        QString assignee;
        QString state; // "IN LAV", "LAVORATO", "CHIUSO", or empty for a state outside those
        qint64 nodes = 0;
        qint64 changedNodes = 0;
        qint64 nodePhotos = 0;
        qint64 segments = 0;
        qint64 changedSegments = 0;
        qint64 segmentPhotos = 0;
    };

    // Reads the report. False, with a log line naming `operation`, when the text is not JSON or a
    // member has another type than the report's: a missing or null member reads as empty or 0.
    static bool parse(const QString& json, const char* operation, QVector<Row>& rows);

    // Writes the workbook at `path`, whose file name begins with the export's `baseName`; false when it
    // could not be written whole.
    static bool write(const QString& path, const QVector<Row>& rows, const QString& baseName = QString());
};
