"""Shared helpers of the report scripts: the run's settings, the summary
result files read through tqresdump (beside TQ), and a small .xlsx writer
(texts and numbers, one row list per sheet; standard library only). Files
are opened through TqFiles: inputs must be regular files, and a workbook
replaces its name only when it is complete."""
import os
import re
import sqlite3
import subprocess
import sys
import zipfile
from xml.sax.saxutils import escape

from TqFiles import FileRefused, open_input, replaced_file

HERE = os.path.dirname(os.path.abspath(__file__))


def fail(message):
    sys.stderr.write(message + "\n")
    sys.exit(1)


def input_file(path, mode="rb", encoding=None):
    """An input of the report: a missing file ends the script with
    "Missing <path>", any other refusal with its own text."""
    if not os.path.lexists(path):
        fail("Missing " + path)
    try:
        return open_input(path, mode, encoding)
    except FileRefused as e:
        fail(str(e))


def control_values(case):
    path = os.path.join(case, "SimulationControl.txt")
    values = {}
    with input_file(path, "r", "latin-1") as f:
        for line in f:
            m = re.match(r'\s*"([^"]*)"\s?(.*)$', line.rstrip("\r\n"))
            if m:
                values[m.group(1)] = m.group(2).strip()
    return values


def study_years(values):
    def year(name):
        text = values.get(name, "")
        m = re.search(r"(\d{4})", text)
        if not m:
            fail("No valid \"%s\" in SimulationControl.txt" % name)
        return int(m.group(1))
    return list(range(year("Simulation Start Date"), year("Simulation End Date") + 1))


def monte_carlo(values):
    try:
        return float(values.get("Monte Carlo Simulation", "0")) != 0
    except ValueError:
        return False


def case_database(case):
    path = os.path.join(case, "TQ Case Template.mdb")
    input_file(path).close()
    return sqlite3.connect("file:" + path + "?mode=ro", uri=True)


def resdump():
    for folder in (HERE, os.environ.get("TQ_RESDUMP_DIR", "")):
        candidate = os.path.join(folder, "tqresdump")
        if folder and os.path.isfile(candidate):
            return candidate
    fail("tqresdump was not found beside the report scripts")


def summary_generators(case, year, mc):
    """Units of a SummaryGenerator file (name, number) and the first
    trial's 12 values of each."""
    name = "SummaryGenerator_%d%s.bin" % (year, "_MonteCarlo" if mc else "")
    path = os.path.join(case, name)
    input_file(path).close()
    out = subprocess.run([resdump(), path], capture_output=True, text=True)
    units, values = [], None
    for line in out.stdout.splitlines():
        m = re.match(r'unit "(.*)" (-?\d+) "(.*)"$', line)
        if m:
            units.append((m.group(1).strip(), int(m.group(2))))
            continue
        m = re.match(r"(\d+): (.*)$", line)
        if m and values is None:
            values = [float(v) for v in m.group(2).split()]
    if values is None or len(values) < 12 * len(units):
        fail("Cannot read " + path)
    return [(u, values[12 * i:12 * i + 12]) for i, u in enumerate(units)]


def column_name(n):
    s = ""
    while n:
        n, r = divmod(n - 1, 26)
        s = chr(65 + r) + s
    return s


def write_xlsx(path, sheets):
    """sheets: list of (name, rows); a row is a list of str or numbers.
    A refused name or a failed write ends the script naming the file; the
    earlier file at `path` then stays as it was."""
    try:
        with replaced_file(path) as f:
            _write_workbook(f, sheets)
    except FileRefused as e:
        fail(str(e))


def _write_workbook(f, sheets):
    with zipfile.ZipFile(f, "w", zipfile.ZIP_DEFLATED) as z:
        z.writestr("[Content_Types].xml",
                   '<?xml version="1.0" encoding="UTF-8" standalone="yes"?>'
                   '<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">'
                   '<Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/>'
                   '<Default Extension="xml" ContentType="application/xml"/>'
                   '<Override PartName="/xl/workbook.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml"/>'
                   + "".join('<Override PartName="/xl/worksheets/sheet%d.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml"/>' % (i + 1) for i in range(len(sheets)))
                   + "</Types>")
        z.writestr("_rels/.rels",
                   '<?xml version="1.0" encoding="UTF-8" standalone="yes"?>'
                   '<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">'
                   '<Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument" Target="xl/workbook.xml"/>'
                   "</Relationships>")
        z.writestr("xl/workbook.xml",
                   '<?xml version="1.0" encoding="UTF-8" standalone="yes"?>'
                   '<workbook xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main" '
                   'xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships"><sheets>'
                   + "".join('<sheet name="%s" sheetId="%d" r:id="rId%d"/>' % (escape(n[:31], {'"': "&quot;"}), i + 1, i + 1)
                             for i, (n, _) in enumerate(sheets))
                   + "</sheets></workbook>")
        z.writestr("xl/_rels/workbook.xml.rels",
                   '<?xml version="1.0" encoding="UTF-8" standalone="yes"?>'
                   '<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">'
                   + "".join('<Relationship Id="rId%d" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet" Target="worksheets/sheet%d.xml"/>' % (i + 1, i + 1)
                             for i in range(len(sheets)))
                   + "</Relationships>")
        for i, (_, rows) in enumerate(sheets):
            xml = []
            for r, row in enumerate(rows, 1):
                cells = []
                for c, v in enumerate(row, 1):
                    ref = "%s%d" % (column_name(c), r)
                    if isinstance(v, (int, float)) and not isinstance(v, bool):
                        cells.append('<c r="%s"><v>%s</v></c>' % (ref, repr(float(v)) if isinstance(v, float) else v))
                    elif v is not None:
                        cells.append('<c r="%s" t="inlineStr"><is><t>%s</t></is></c>' % (ref, escape(str(v))))
                xml.append('<row r="%d">%s</row>' % (r, "".join(cells)))
            z.writestr("xl/worksheets/sheet%d.xml" % (i + 1),
                       '<?xml version="1.0" encoding="UTF-8" standalone="yes"?>'
                       '<worksheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main"><sheetData>'
                       + "".join(xml) + "</sheetData></worksheet>")


def output_path(case, name):
    if not name or "/" in name or "\\" in name or ".." in name:
        fail("The report name \"%s\" is not a plain file name" % name)
    return os.path.join(case, name + ".xlsx")


if __name__ == "__main__":
    # Writes the default summary template: python3 TqWorkbook.py <path>
    write_xlsx(sys.argv[1], [("Summary", [["Tarvolen Summary Report"], ["Scope", "Year", "Unit",
                                                                        "Generation (MWh)", "Production Cost (M$)",
                                                                        "Revenue (M$)"]])])
