#!/usr/bin/python3
"""Prints an XLSX workbook as JSON for the export tests: its sheets, and for the first sheet the
merged ranges, column widths, row heights and every cell with its value and format."""
import json
import sys

import openpyxl


def colour(fill):
    if fill is None or fill.fill_type != "solid":
        return None
    rgb = fill.fgColor.rgb
    return rgb[-6:].upper() if isinstance(rgb, str) else None


def main():
    book = openpyxl.load_workbook(sys.argv[1])
    sheet = book.worksheets[0]
    cells = {}
    for row in sheet.iter_rows():
        for cell in row:
            if cell.value is None and not cell.has_style:
                continue
            border = cell.border
            cells[cell.coordinate] = {
                "value": cell.value,
                "type": type(cell.value).__name__,
                "bold": bool(cell.font.b),
                "size": cell.font.sz,
                "fill": colour(cell.fill),
                "wrap": bool(cell.alignment.wrap_text),
                "halign": cell.alignment.horizontal,
                "valign": cell.alignment.vertical,
                "border": [side.style for side in (border.left, border.right, border.top, border.bottom)],
            }
    result = {
        "sheets": book.sheetnames,
        "merges": sorted(str(r) for r in sheet.merged_cells.ranges),
        "widths": {k: v.width for k, v in sheet.column_dimensions.items() if v.customWidth},
        "heights": {str(k): v.height for k, v in sheet.row_dimensions.items() if v.height is not None},
        "maxRow": sheet.max_row,
        "cells": cells,
    }
    json.dump(result, sys.stdout, ensure_ascii=False)


if __name__ == "__main__":
    main()
