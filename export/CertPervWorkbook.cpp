/*
 * Lays out one sheet from top to bottom: title, two header rows, the data rows, then the signature
 * line, whose place depends on how many data rows there are. Positions passed to the sheet count
 * from 0, while signatureRow counts from 1 as a reader of the sheet does. The column order is
 * fixed in three places that must change together: the widths, the headers and the data loop.
 */
#include "CertPervWorkbook.h"

#include "XlsxSheet.h"

namespace {

// Data rows start on the fifth row.
constexpr int kFirstDataRow = 4;

} // namespace

int CertPervWorkbook::signatureRow(int dataRows)
{
    // Three data rows fill rows 5 to 7 and give 4 + 2 + 3 = 9. qMax treats an empty table as one
    // row, so the line stays at 7 and clear of the header.
    return kFirstDataRow + 2 + qMax(dataRows, 1);
}

bool CertPervWorkbook::write(const QString& path, const QVector<Row>& rows, const QString& baseName)
{
    XlsxSheet sheet(path, baseName);
    lxw_format* title = sheet.addFormat({14, true, true, false, 0xDFDFDF, true, false});
    lxw_format* header = sheet.addFormat({8, true, true, true, 0x9BC2E6, true, false});
    lxw_format* data = sheet.addFormat({8, false, false, true, -1, true, false});
    lxw_format* label = sheet.addFormat({12, false, false, false, -1, false, false});
    lxw_format* line = sheet.addFormat({12, false, false, false, -1, false, true});

    // One width for each of the columns 0 to 11, the same span that the title is merged over.
    const double widths[] = {12, 15, 15, 15, 10, 10, 15, 10, 10, 10, 10, 15};
    for (int col = 0; col < 12; ++col)
        sheet.setColumn(col, col, widths[col]);
    // The title and both header rows are made taller; row 1 between them stays empty at its
    // default height.
    for (int row : {0, 2, 3})
        sheet.setRow(row, 30);

    sheet.merge(
        0, 0, 0, 11,
        QStringLiteral("ALLEGATO: CERTIFICATO DI REGOLARE ESECUZIONE PERVIETÀ ILLUMINAZIONE PUBBLICA"),
        title);
    // The arguments are first row, first column, last row, last column: a heading without a second
    // line spans both header rows, the others have a cell in each.
    sheet.merge(2, 0, 3, 0, QStringLiteral("PROPRIETÀ"), header);
    sheet.text(2, 1, QStringLiteral("Identificativo tratta"), header);
    sheet.text(3, 1, QStringLiteral("Tratta"), header);
    sheet.merge(2, 2, 2, 3, QStringLiteral("Identificativo sotto-tratte"), header);
    sheet.text(3, 2, QStringLiteral("POZZETTO A"), header);
    sheet.text(3, 3, QStringLiteral("POZZETTO B"), header);
    sheet.text(2, 4, QStringLiteral("Verifica Visiva/Sonda"), header);
    sheet.text(3, 4, QStringLiteral("V/S"), header);
    sheet.text(2, 5, QStringLiteral("Esito perv"), header);
    sheet.text(3, 5, QStringLiteral("P/NP"), header);
    sheet.merge(2, 6, 3, 6, QStringLiteral("Dotazione esistente"), header);
    sheet.merge(2, 7, 3, 7, QStringLiteral("Numero massimo minitubi posabile"), header);
    sheet.merge(2, 8, 2, 10, QStringLiteral("Misurazioni con sonda"), header);
    sheet.text(3, 8, QStringLiteral("Lunghezza tratta [m]"), header);
    sheet.text(3, 9, QStringLiteral("Ostruzione dal pozzetto A [m]"), header);
    sheet.text(3, 10, QStringLiteral("Ostruzione dal pozzetto B [m]"), header);
    sheet.merge(2, 11, 3, 11, QStringLiteral("NOTE"), header);

    int r = kFirstDataRow;
    for (const Row& row : rows) {
        sheet.text(r, 0, row.owner, data);
        sheet.text(r, 1, row.code, data);
        sheet.text(r, 2, row.startPoint, data);
        sheet.text(r, 3, row.endPoint, data);
        sheet.text(r, 4, row.check, data);
        sheet.text(r, 5, row.outcome, data);
        sheet.text(r, 6, row.cables, data);
        // The four measures go in as numbers, not as text; a field the caller left unset passes 0.
        sheet.number(r, 7, row.maxMicroTubes, data);
        sheet.number(r, 8, row.length, data);
        sheet.number(r, 9, row.obstructionA, data);
        sheet.number(r, 10, row.obstructionB, data);
        sheet.text(r, 11, row.notes, data);
        ++r;
    }

    // Back to counting from 0: with three data rows, 9 becomes 8.
    const int signature = signatureRow(rows.size()) - 1;
    sheet.text(signature, 0, QStringLiteral("Luogo e data:"), label);
    // The merged cells hold just a blank, to be filled in by hand after printing.
    sheet.merge(signature, 1, signature, 4, QStringLiteral(" "), line);
    sheet.text(signature, 7, QStringLiteral("Firma:"), label);
    sheet.merge(signature, 8, signature, 11, QStringLiteral(" "), line);
    return sheet.close();
}
