#!/usr/bin/python3
"""Prints an .xlsx workbook as openpyxl reads it, as JSON: the sheets in
their order with their names, their cells ("row,column": value, with its
type) and their set column widths, and the number (from 1) of the active
sheet.

Usage: read_workbook.py <file.xlsx>"""
import json
import sys

import openpyxl
from openpyxl.utils import column_index_from_string


def main():
    book = openpyxl.load_workbook(sys.argv[1])
    sheets = []
    for sheet in book.worksheets:
        cells = {}
        for row in sheet.iter_rows():
            for cell in row:
                if cell.value is not None:
                    cells["%d,%d" % (cell.row, cell.column)] = {"value": cell.value, "type": type(cell.value).__name__}
        widths = {}
        for letter, dimension in sheet.column_dimensions.items():
            if dimension.width:
                widths[str(column_index_from_string(letter))] = dimension.width
        sheets.append({"name": sheet.title, "cells": cells, "widths": widths})
    print(json.dumps({"sheets": sheets, "active": book.index(book.active) + 1}, ensure_ascii=False))


if __name__ == "__main__":
    main()
