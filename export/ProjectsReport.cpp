/*
 * Turns the projects report from JSON text into rows, and rows into a workbook of one sheet. parse
 * checks the outer shape first, then reads each element of "tables" through a small table that
 * ties a key to the place its value goes. The two readers accept an absent or null member and
 * refuse one of the wrong type, which ends the whole parse. write shares only the Row type with
 * parse, so it takes rows from elsewhere as well.
 */
#include "ProjectsReport.h"

#include "BoundedJson.h"
#include "ExportLog.h"
#include "XlsxSheet.h"

#include <QDebug>
#include <rapidjson/document.h>

namespace {

bool readText(const rapidjson::Value& object, const char* key, QString& out)
{
    // An absent or null member counts as read and leaves out as it was, so the caller's initial
    // value is the default.
    const auto member = object.FindMember(key);
    if (member == object.MemberEnd() || member->value.IsNull())
        return true;
    if (!member->value.IsString())
        return false;
    // The length is passed along, so a text holding a null character is not cut there.
    out = QString::fromUtf8(member->value.GetString(), int(member->value.GetStringLength()));
    return true;
}

bool readInteger(const rapidjson::Value& object, const char* key, qint64& out)
{
    const auto member = object.FindMember(key);
    if (member == object.MemberEnd() || member->value.IsNull())
        return true;
    // A number written with a fraction, such as 3.0, is not an integer to the parser and is
    // refused, as is one beyond 64 bits.
    if (!member->value.IsInt64())
        return false;
    out = member->value.GetInt64();
    return true;
}

QString stateText(qint64 state)
{
    switch (state) {
    case 0:
        return QStringLiteral("IN LAV");
    case 1:
        return QStringLiteral("LAVORATO");
    case 2:
        return QStringLiteral("CHIUSO");
    default:
        return QString();
    }
}

} // namespace

bool ProjectsReport::parse(const QString& json, const char* operation, QVector<Row>& rows)
{
    const QByteArray utf8 = json.toUtf8();
    rapidjson::Document doc;
    const boundedjson::Outcome parsed = boundedjson::read(doc, utf8.constData(), size_t(utf8.size()));
    if (!parsed.ok()) {
        boundedjson::logError(lcExport, operation, parsed);
        return false;
    }
    // Logs and answers false, so that each check below can report and leave in one statement.
    const auto fail = [operation](const QString& what) {
        qCWarning(lcExport).noquote() << operation << "projects report:" << what;
        return false;
    };
    if (!doc.IsObject())
        return fail(QStringLiteral("not an object"));
    const auto tables = doc.FindMember("tables");
    if (tables == doc.MemberEnd() || !tables->value.IsArray())
        return fail(QStringLiteral("no \"tables\" array"));
    // The caller's rows stay untouched until the outer shape has proved right. If a later element
    // fails, they hold the elements before it, so they are to be used only when the answer is
    // true.
    rows.clear();
    int index = 0;
    for (const rapidjson::Value& item : tables->value.GetArray()) {
        if (!item.IsObject())
            return fail(QStringLiteral("element %1 is not an object").arg(index));
        Row row;
        qint64 state = 0;
        // Each entry sets exactly one of the two pointers, and that choice picks the reader. The
        // pointers lead into this pass's row and state, so the table is built anew for every
        // element. A new member needs an entry here and a field in Row.
        const struct
        {
            const char* key;
            QString* text;
            qint64* number;
        } members[] = {{"reg", &row.region, nullptr},
                       {"pro", &row.province, nullptr},
                       {"com", &row.project, nullptr},
                       {"g", &row.assignee, nullptr},
                       {"s", nullptr, &state},
                       {"nn", nullptr, &row.nodes},
                       {"mn", nullptr, &row.changedNodes},
                       {"pn", nullptr, &row.nodePhotos},
                       {"nt", nullptr, &row.segments},
                       {"mt", nullptr, &row.changedSegments},
                       {"pt", nullptr, &row.segmentPhotos}};
        for (const auto& m : members) {
            const bool read = m.text ? readText(item, m.key, *m.text) : readInteger(item, m.key, *m.number);
            if (!read)
                return fail(QStringLiteral("element %1: \"%2\" has another type").arg(index).arg(m.key));
        }
        // The state is a number in the report and is turned into text only after the loop has read
        // it. A missing "s" leaves 0 and so reads "IN LAV"; a 7 gives an empty text.
        row.state = stateText(state);
        rows.append(row);
        ++index;
    }
    return true;
}

bool ProjectsReport::write(const QString& path, const QVector<Row>& rows, const QString& baseName)
{
    XlsxSheet sheet(path, baseName);
    lxw_format* header = sheet.addFormat({11, true, true, true, 0x9BC2E6, true, false});
    lxw_format* data = sheet.addFormat({11, false, false, true, -1, true, false});

    const double widths[] = {15, 18, 20, 15, 15, 10, 10, 10, 10};
    for (int col = 0; col < 9; ++col)
        sheet.setColumn(col, col, widths[col]);
    sheet.setRow(0, 30);
    sheet.setRow(1, 30);

    // Rows and columns count from 0. These five titles each span both header rows, while the two
    // groups after them span three columns in the first row and have their own titles in the
    // second.
    const char* const merged[] = {"Regione", "Provincia", "Progetto", "Assegnato a", "Stato"};
    for (int col = 0; col < 5; ++col)
        sheet.merge(0, col, 1, col, QString::fromUtf8(merged[col]), header);
    sheet.merge(0, 5, 0, 7, QStringLiteral("Nodi"), header);
    sheet.text(1, 5, QStringLiteral("Totali"), header);
    sheet.text(1, 6, QStringLiteral("Modificati"), header);
    sheet.text(1, 7, QStringLiteral("Foto"), header);
    sheet.merge(0, 8, 0, 10, QStringLiteral("Tratte"), header);
    sheet.text(1, 8, QStringLiteral("Totali"), header);
    sheet.text(1, 9, QStringLiteral("Modificate"), header);
    sheet.text(1, 10, QStringLiteral("Foto"), header);

    // The data starts right below the two header rows.
    int r = 2;
    for (const Row& row : rows) {
        sheet.text(r, 0, row.region, data);
        sheet.text(r, 1, row.province, data);
        sheet.text(r, 2, row.project, data);
        sheet.text(r, 3, row.assignee, data);
        sheet.text(r, 4, row.state, data);
        // The order here must follow the titles above: entry i lands in column 5 + i, so the
        // segments, entry 3, stand in column 8 under "Tratte".
        const qint64 numbers[] = {row.nodes,    row.changedNodes,    row.nodePhotos,
                                  row.segments, row.changedSegments, row.segmentPhotos};
        // Numbers go to the sheet as doubles, which hold whole numbers exactly up to 2^53.
        for (int i = 0; i < 6; ++i)
            sheet.number(r, 5 + i, double(numbers[i]), data);
        ++r;
    }
    // The calls above are not checked one by one; the result of the close is the only answer the
    // caller gets.
    return sheet.close();
}
