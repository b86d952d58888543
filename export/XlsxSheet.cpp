/*
 * Builds a one-sheet workbook through the library and places it only when nothing failed. The
 * constructor makes the staged file and opens workbook and sheet on it; cells, merges and sizes
 * then go through `check`, which latches `failed`. `close` ends the workbook first, so that its
 * bytes are in the staged file, and commits after. When creation failed, or once `close` has run,
 * the null pointers turn the drawing calls into no-ops, so callers need to test only the answer of
 * `close`.
 */
#include "XlsxSheet.h"

#include "ExportLog.h"

#include <QDebug>
#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <xlsxwriter.h>

namespace {

// The most characters a spreadsheet cell holds.
constexpr int kMaxCellText = 32767;

// Counts UTF-16 units, as QString does. A longer text reaching the library would be refused and
// fail the whole workbook, hence the cut. With 32768 units whose last two form a pair, the unit at
// 32766 is a high surrogate, so `end` drops to 32766 and the pair goes whole.
QByteArray cellText(const QString& text)
{
    if (text.size() <= kMaxCellText)
        return text.toUtf8();
    int end = kMaxCellText;
    if (text.at(end - 1).isHighSurrogate())
        --end;
    return text.left(end).toUtf8();
}

} // namespace

XlsxSheet::XlsxSheet(const QString& path, const QString& baseName)
    : path(path), staged(QFileInfo(path).absolutePath(), baseName)
{
    // The library takes a path: one that reaches the very file made for it, never a name.
    const QString reach = staged.open() ? staged.path(QFileInfo(path).fileName()) : QString();
    if (!reach.isEmpty())
        workbook = workbook_new(QFile::encodeName(reach).constData());
    if (workbook)
        sheet = workbook_add_worksheet(workbook, nullptr);
    if (!workbook || !sheet) {
        qCWarning(lcExport) << "XlsxSheet" << path << "workbook not created";
        failed = true;
    }
}

XlsxSheet::~XlsxSheet()
{
    // A workbook never closed is no complete workbook: it is dropped unwritten.
    if (workbook)
        lxw_workbook_free(workbook);
}

// The workbook owns the format: callers must not free it, nor use it after `close`. A null answer
// can still be passed on as a cell's format, which the library takes as none.
lxw_format* XlsxSheet::addFormat(const CellFormat& look)
{
    if (!workbook)
        return nullptr;
    lxw_format* format = workbook_add_format(workbook);
    if (!format) {
        failed = true;
        return nullptr;
    }
    format_set_font_size(format, look.fontSize);
    if (look.bold)
        format_set_bold(format);
    if (look.centred) {
        // Horizontal and vertical alignment are kept apart in the library, so the second call adds
        // to the first.
        format_set_align(format, LXW_ALIGN_CENTER);
        format_set_align(format, LXW_ALIGN_VERTICAL_CENTER);
    }
    if (look.wrap)
        format_set_text_wrap(format);
    if (look.fill >= 0)
        format_set_bg_color(format, lxw_color_t(look.fill));
    if (look.border)
        format_set_border(format, LXW_BORDER_THIN);
    if (look.bottom)
        format_set_bottom(format, LXW_BORDER_THIN);
    return format;
}

void XlsxSheet::setColumn(int first, int last, double width)
{
    if (sheet)
        check(worksheet_set_column(sheet, lxw_col_t(first), lxw_col_t(last), width, nullptr), "column");
}

void XlsxSheet::setRow(int row, double height)
{
    if (sheet)
        check(worksheet_set_row(sheet, lxw_row_t(row), height, nullptr), "row");
}

void XlsxSheet::merge(int firstRow, int firstCol, int lastRow, int lastCol, const QString& text,
                      lxw_format* format)
{
    // The library refuses a range of a single cell, which would fail the workbook: use `text` for
    // one cell.
    if (sheet)
        check(worksheet_merge_range(sheet, lxw_row_t(firstRow), lxw_col_t(firstCol), lxw_row_t(lastRow),
                                    lxw_col_t(lastCol), cellText(text).constData(), format),
              "merge");
}

void XlsxSheet::text(int row, int col, const QString& text, lxw_format* format)
{
    if (sheet)
        check(
            worksheet_write_string(sheet, lxw_row_t(row), lxw_col_t(col), cellText(text).constData(), format),
            "text");
}

void XlsxSheet::number(int row, int col, double value, lxw_format* format)
{
    if (sheet)
        check(worksheet_write_number(sheet, lxw_row_t(row), lxw_col_t(col), value, format), "number");
}

bool XlsxSheet::close()
{
    if (workbook) {
        const lxw_error error = workbook_close(workbook);
        // Read at once, before another call can change it.
        const int code = errno;
        // The library frees the workbook even when closing fails; the null keeps the destructor
        // from freeing it again and makes a second `close` just repeat the answer.
        workbook = nullptr;
        sheet = nullptr;
        // The library's failures to write or read its files leave the system's reason.
        const bool systems = error == LXW_ERROR_CREATING_XLSX_FILE || error == LXW_ERROR_CREATING_TMPFILE ||
                             error == LXW_ERROR_READING_TMPFILE || error == LXW_ERROR_ZIP_FILE_OPERATION ||
                             error == LXW_ERROR_ZIP_CLOSE;
        check(error, "close", systems ? qt_error_string(code) : QString());
        if (!failed && !staged.commit())
            failed = true;
    }
    return !failed;
}

void XlsxSheet::check(int error, const char* what, const QString& reason)
{
    if (error == LXW_NO_ERROR)
        return;
    // The first failure alone is logged, as later ones often follow from it.
    if (!failed) {
        QString said = QString::fromUtf8(lxw_strerror(lxw_error(error)));
        if (!reason.isEmpty() && said.endsWith(QLatin1Char('.')))
            said.chop(1);
        qCWarning(lcExport) << "XlsxSheet" << path << what
                            << qUtf8Printable(reason.isEmpty() ? said : said + QStringLiteral(": ") + reason);
    }
    failed = true;
}
