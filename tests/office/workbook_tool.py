#!/usr/bin/python3
"""Independent readers and writers of workbooks for the office tests.

    workbook_tool.py read FILE       prints the active sheet as JSON: sheet names,
                                     the active sheet's index and its cells
                                     [row, column, value] (from 1; texts as texts,
                                     numbers as numbers)
    workbook_tool.py write-xls FILE  writes a two-sheet .xls whose second sheet is
                                     active, with numbers, texts and a date
TRUE/FALSE and error values are given as the texts a sheet shows.

.xls files are read with xlrd and written with xlwt, .xlsx files read with
openpyxl (Debian: python3-xlrd, python3-xlwt, python3-openpyxl). Exits with 3
when a module is missing, so the caller can skip.
"""
import datetime
import json
import sys


def need(module):
    try:
        return __import__(module)
    except ImportError:
        print(f"python3 module {module} is missing", file=sys.stderr)
        sys.exit(3)


def shown(value):
    """TRUE and FALSE as a sheet shows them; other values as they are."""
    if isinstance(value, bool):
        return "TRUE" if value else "FALSE"
    return value


def read(path):
    if path.lower().endswith(".xlsx"):
        openpyxl = need("openpyxl")
        book = openpyxl.load_workbook(path)
        sheet = book.active
        cells = [[c.row, c.column, shown(c.value)] for row in sheet.iter_rows() for c in row if c.value is not None]
        return {"sheets": book.sheetnames, "active": book.index(sheet), "cells": cells}
    xlrd = need("xlrd")
    book = xlrd.open_workbook(path)
    sheets = book.sheets()
    active = next((i for i, s in enumerate(sheets) if s.sheet_selected), 0)
    sheet = sheets[active]
    cells = []
    for r in range(sheet.nrows):
        for c in range(sheet.ncols):
            cell = sheet.cell(r, c)
            if cell.ctype == xlrd.XL_CELL_BOOLEAN:
                cells.append([r + 1, c + 1, shown(bool(cell.value))])
            elif cell.ctype == xlrd.XL_CELL_ERROR:
                cells.append([r + 1, c + 1, xlrd.error_text_from_code[cell.value]])
            elif cell.ctype != xlrd.XL_CELL_EMPTY and cell.value != "":
                cells.append([r + 1, c + 1, cell.value])
    return {"sheets": book.sheet_names(), "active": active, "cells": cells}


def write_xls(path):
    xlwt = need("xlwt")
    book = xlwt.Workbook(encoding="utf-8")
    first = book.add_sheet("First")
    first.write(0, 0, "not the active sheet")
    contacts = book.add_sheet("Contacts")
    contacts.write(0, 0, "Name")
    contacts.write(0, 1, "Mobile")
    contacts.write(1, 0, "Amy")
    contacts.write(1, 1, 9876543210)
    contacts.write(2, 0, "Bob")
    contacts.write(2, 1, 919876543210)
    contacts.write(3, 0, "Zoë")
    contacts.write(3, 1, "09876543210")
    contacts.write(4, 0, 12345)
    contacts.write(4, 1, 1.5)
    contacts.write(5, 0, datetime.date(2024, 3, 5), xlwt.easyxf(num_format_str="DD/MM/YYYY"))
    contacts.write(5, 1, -42)
    first.set_selected(False)
    contacts.set_selected(True)
    book.set_active_sheet(1)
    book.save(path)


if __name__ == "__main__":
    command, path = sys.argv[1], sys.argv[2]
    if command == "read":
        json.dump(read(path), sys.stdout, ensure_ascii=False, default=str)
    elif command == "write-xls":
        write_xls(path)
    else:
        sys.exit(f"unknown command {command}")
