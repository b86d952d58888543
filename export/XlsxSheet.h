#pragma once

#include "StagedFiles.h"

#include <QString>

struct lxw_workbook;
struct lxw_worksheet;
struct lxw_format;

// A workbook of one sheet under the library's default name, written with libxlsxwriter. Every call
// is checked: `close` answers false when the workbook could not be created or any cell, merge or
// size could not be set. Cell texts longer than a spreadsheet cell holds are cut on a character
// boundary. The workbook takes its name only when it is complete.
class XlsxSheet
{
public:
    struct CellFormat
    {
        double fontSize;
        bool bold;
        bool centred; // horizontally and vertically
        bool wrap;
        int fill;    // RGB, or -1 for none
        bool border; // thin on all four sides
        bool bottom; // thin at the bottom only
    };

    // `baseName` begins the workbook's file name: it takes a number after it when the name is taken
    // (StagedFiles).
    explicit XlsxSheet(const QString& path, const QString& baseName = QString());
    ~XlsxSheet();
    XlsxSheet(const XlsxSheet&) = delete;
    XlsxSheet& operator=(const XlsxSheet&) = delete;

    lxw_format* addFormat(const CellFormat& look);
    void setColumn(int first, int last, double width);
    void setRow(int row, double height);
    void merge(int firstRow, int firstCol, int lastRow, int lastCol, const QString& text, lxw_format* format);
    void text(int row, int col, const QString& text, lxw_format* format);
    void number(int row, int col, double value, lxw_format* format);

    // Writes the file and gives it its name; true when the workbook and every call before reached
    // it and it is flushed to the medium. Otherwise nothing is left under the name.
    bool close();

private:
    // Notes a failure of the library's call `what`; `reason` is the system's, where it tells one.
    void check(int error, const char* what, const QString& reason = QString());

    QString path;
    StagedFiles staged;
    lxw_workbook* workbook = nullptr;
    lxw_worksheet* sheet = nullptr;
    bool failed = false;
};
