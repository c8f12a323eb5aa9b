"""Generation report by subtype: sums the yearly generation of the units
of each chosen subtype (SummaryGenerator, first trial, every study year)
over the whole system, chosen regions or chosen areas.

  python3 Trevasco.py <case> <name> Total|Region|Area [<region or area> ...] change <subtype> ...

Writes <case>/<name>.xlsx; a missing input, or no subtype (no region or
area for those scopes), ends with a non-zero status and writes nothing."""
import sys

import TqWorkbook as tq


def main(argv):
    if len(argv) < 4 or "change" not in argv[3:]:
        tq.fail("usage: Trevasco.py <case> <name> Total|Region|Area [names ...] change <subtype> ...")
    case, name, scope = argv[0], argv[1], argv[2]
    cut = argv.index("change", 3)
    places, subtypes = argv[3:cut], argv[cut + 1:]
    if scope not in ("Total", "Region", "Area"):
        tq.fail("Unknown scope " + scope)
    # A report of nothing is not written.
    if not subtypes:
        tq.fail("No generation subtypes are given")
    if scope != "Total" and not places:
        tq.fail("No %s is given" % ("region" if scope == "Region" else "area"))
    out = tq.output_path(case, name)
    values = tq.control_values(case)
    years = tq.study_years(values)
    mc = tq.monte_carlo(values)
    by_key = values.get("Save Generator Key for Output", "0").strip() not in ("", "0")
    db = tq.case_database(case)
    units = {}
    for gname, key, subtype, area, region in db.execute(
            "SELECT g.GeneratorName, g.GeneratorKey, g.SubType, a.LoadAreaName, r.RegionName FROM Generator g "
            "LEFT JOIN LoadArea a ON g.LoadAreaID = a.LoadAreaID LEFT JOIN Region r ON a.RegionID = r.RegionID"):
        info = (subtype or "", area or "", region or "")
        units[("key", key)] = info
        units.setdefault(("name", (gname or "").strip()), info)
    totals = {s: 0.0 for s in subtypes}
    rows_by_year = []
    for year in years:
        year_totals = {s: 0.0 for s in subtypes}
        for (uname, number), v in tq.summary_generators(case, year, mc):
            info = units.get(("key", number)) if by_key else units.get(("name", uname))
            if info is None:
                continue
            subtype, area, region = info
            if subtype not in year_totals:
                continue
            if scope == "Region" and region not in places:
                continue
            if scope == "Area" and area not in places:
                continue
            year_totals[subtype] += v[3]
        for s in subtypes:
            totals[s] += year_totals[s]
        rows_by_year.append((year, year_totals))
    header = ["SubType", "Total Generation (MWh)"] + ["%d (MWh)" % y for y, _ in rows_by_year]
    rows = [header] + [[s, totals[s]] + [t[s] for _, t in rows_by_year] for s in subtypes]
    scope_text = "Whole System" if scope == "Total" else scope + ": " + ", ".join(places)
    tq.write_xlsx(out, [("GenerationBySubtype", [[scope_text]] + rows)])
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
