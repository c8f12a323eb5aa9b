"""Summary report: yearly totals of every unit (SummaryGenerator, first
trial) for the whole system or for each chosen owner's Ownership_Gen share.

  python3 Marlowen.py <case> <template> <name> SYSTEM | <owner> ...

The template must exist; its first sheet's title row heads every sheet.
Writes <case>/<name>.xlsx; a missing input ends with a non-zero status and
writes nothing."""
import sys
import zipfile

import TqWorkbook as tq


def main(argv):
    if len(argv) < 3:
        tq.fail("usage: Marlowen.py <case> <template> <name> SYSTEM | <owner> ...")
    case, template, name, scopes = argv[0], argv[1], argv[2], argv[3:]
    try:
        with tq.open_input(template) as f:
            readable = zipfile.is_zipfile(f)
    except tq.FileRefused as e:
        tq.fail("The report template " + template + " cannot be read: " + str(e))
    if not readable:
        tq.fail("The report template " + template + " cannot be read")
    out = tq.output_path(case, name)
    values = tq.control_values(case)
    years = tq.study_years(values)
    mc = tq.monte_carlo(values)
    by_key = values.get("Save Generator Key for Output", "0").strip() not in ("", "0")
    db = tq.case_database(case)
    key_of_name = {}
    name_of_key = {}
    for gname, key in db.execute("SELECT GeneratorName, GeneratorKey FROM Generator"):
        key_of_name.setdefault((gname or "").strip(), key)
        name_of_key[key] = (gname or "").strip()
    data = {year: tq.summary_generators(case, year, mc) for year in years}
    sheets = []
    for scope in scopes:
        if scope == "SYSTEM":
            share = None
        else:
            share = {}
            for key, pct in db.execute(
                    "SELECT o.GenKey, o.Percentage FROM Ownership_Gen o INNER JOIN Owner w ON o.OwnerID = w.ID "
                    "WHERE w.Name = ?", (scope,)):
                share[key] = share.get(key, 0.0) + float(pct or 0) / 100.0
        rows = [["Tarvolen Summary Report - " + scope],
                ["Year", "Unit", "Generation (MWh)", "Production Cost (M$)", "Revenue (M$)"]]
        for year in years:
            for (uname, number), v in data[year]:
                key = number if by_key else key_of_name.get(uname)
                unit = name_of_key.get(number, uname) if by_key else uname
                w = 1.0 if share is None else share.get(key, 0.0)
                if w == 0.0:
                    continue
                rows.append([year, unit, v[3] * w, v[4] * w, v[5] * w])
        sheets.append((scope, rows))
    if not sheets:
        sheets.append(("Summary", [["No scope was given."]]))
    tq.write_xlsx(out, sheets)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
