#!/usr/bin/env python3
"""Builds the ACTIVSg2000 benchmark case: the synthetic 2,000-bus Texas grid
of case_ACTIVSg2000.m with the 8,784 hourly area loads of
scenarios_ACTIVSg2000.m, as a 2016 study.

    python3 bench/run/build_activsg2000.py <new case folder> [--data <matpower folder>]
                                           [--start M/D/2016] [--end M/D/2016] [--lp-commitment]
                                           [--look-ahead-days N]

One region with the case's eight areas as load areas (a load file each);
every bus with its load as a bus load and the reference bus as Type 3; every
branch, monitored at its rating with an overloading penalty of 1000 $/MWh
(branches without a rating are not monitored); every generator in service as a thermal unit
whose quadratic cost c2 P^2 + c1 P + c0 becomes three blocks between Pmin and
Pmax on a fuel priced 1 $/MMBtu (fuel input = cost). Python 3 standard
library only; the case writer is the one of the example cases.

Every unit is committed (the case template's setting) unless
--lp-commitment is given: then the engine commits the units hour by hour
with its LP commitment pass before each dispatch.
"""

import argparse
import datetime
import os
import re
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
REPO = os.path.dirname(os.path.dirname(HERE))
sys.path.insert(0, os.path.join(REPO, "examples"))

from tqcase import InputError, write_case  # noqa: E402

YEAR = 2016
FUEL_ID = 11
BUS_TYPES = {1: 1, 2: 2, 3: 3, 4: 4}


def read_matrix(path, text_lines, name):
    """The rows of `mpc.<name> = [ ... ];` as (line number, [numbers])."""
    start = None
    pattern = re.compile(r"^\s*%s\s*=\s*\[" % re.escape(name))
    for i, line in enumerate(text_lines):
        if pattern.match(line):
            start = i
            break
    if start is None:
        raise InputError(path, None, name, "no matrix '%s'" % name)
    rows = []
    for i in range(start + 1, len(text_lines)):
        line = text_lines[i].split("%")[0].strip()
        if line.startswith("]"):
            return rows
        if not line:
            continue
        fields = line.rstrip(";").split()
        try:
            rows.append((i + 1, [float(f) for f in fields]))
        except ValueError:
            raise InputError(path, i + 1, name, "a value is not a number: %s" % line) from None
    raise InputError(path, start + 1, name, "the matrix has no closing ']'")


def read_cells(path, text_lines, name):
    """The strings of `mpc.<name> = { 'a'; ... };`."""
    pattern = re.compile(r"^\s*%s\s*=\s*\{" % re.escape(name))
    for i, line in enumerate(text_lines):
        if pattern.match(line):
            values = []
            for j in range(i + 1, len(text_lines)):
                if text_lines[j].strip().startswith("}"):
                    return values
                m = re.match(r"\s*'([^']*)'", text_lines[j])
                if m:
                    values.append(m.group(1))
            raise InputError(path, i + 1, name, "the list has no closing '}'")
    return None


def read_area_loads(path, areas):
    """{area: [MW of hours 1..8784]} from the change table."""
    loads = {a: [None] * 8784 for a in areas}
    row_pattern = re.compile(r"^\s*(\d+)\s+\S+\s+CT_TAREALOAD\s+(\d+)\s+CT_LOAD_ALL_P\s+CT_REP\s+(\S+);")
    try:
        with open(path, encoding="utf-8") as f:
            for number, line in enumerate(f, start=1):
                m = row_pattern.match(line)
                if not m:
                    continue
                hour, area = int(m.group(1)), int(m.group(2))
                if area not in loads:
                    raise InputError(path, number, "row", "area %d is not in the case" % area)
                if not 1 <= hour <= 8784:
                    raise InputError(path, number, "label", "hour %d is outside 1..8784" % hour)
                try:
                    loads[area][hour - 1] = float(m.group(3))
                except ValueError:
                    raise InputError(path, number, "newval", "'%s' is not a number" % m.group(3)) from None
    except OSError as e:
        raise InputError(path, None, None, "cannot be read (%s)" % e.strerror) from None
    for area, values in loads.items():
        if None in values:
            raise InputError(path, None, "row", "area %d lacks hour %d" % (area, values.index(None) + 1))
    return loads


def cost_blocks(c2, c1, c0, pmin, pmax):
    """Caps (MinCap then increments), fuel input at minimum and the
    incremental rates of up to three equal blocks of the quadratic cost."""
    cost = lambda p: c2 * p * p + c1 * p + c0  # noqa: E731
    span = pmax - pmin
    blocks = 3 if span > 1e-6 else 0
    caps = [pmin] + [span / 3.0] * blocks
    rates = []
    for k in range(blocks):
        a = pmin + span * k / 3.0
        b = pmin + span * (k + 1) / 3.0
        rates.append(c2 * (a + b) + c1)  # mean marginal cost over the block
    return caps, cost(pmin), rates


def study_date(text):
    """A date of the study year, M/D/2016, for --start and --end."""
    try:
        date = datetime.datetime.strptime(text, "%m/%d/%Y").date()
    except ValueError:
        raise argparse.ArgumentTypeError("'%s' is not a date M/D/YYYY" % text) from None
    if date.year != YEAR:
        raise argparse.ArgumentTypeError("'%s' is not in %d, the year of the load data" % (text, YEAR))
    return date


def scenario_area_loads(data, areas, case_loads):
    """The hourly area loads of scenarios_ACTIVSg2000.m (the case's own loads
    are not used)."""
    return read_area_loads(os.path.join(data, "scenarios_ACTIVSg2000.m"), areas)


def build(case, data, start, end, lp_commitment, grid="ACTIVSg2000", area_loads=scenario_area_loads,
          look_ahead_days=0):
    """Writes the case of `grid` (case_<grid>.m in `data`); area_loads(data,
    areas, {area: MW of its buses in the case}) gives each area's 8,784
    hourly loads. With look_ahead_days, the commitment runs in look-ahead
    stages over that many days ahead."""
    case_path = os.path.join(data, "case_%s.m" % grid)
    try:
        with open(case_path, encoding="utf-8") as f:
            lines = f.read().splitlines()
    except OSError as e:
        raise InputError(case_path, None, None, "cannot be read (%s)" % e.strerror) from None
    buses = read_matrix(case_path, lines, "mpc.bus")
    gens = read_matrix(case_path, lines, "mpc.gen")
    branches = read_matrix(case_path, lines, "mpc.branch")
    costs = read_matrix(case_path, lines, "mpc.gencost")
    names = read_cells(case_path, lines, "mpc.bus_name")
    fuels = read_cells(case_path, lines, "mpc.genfuel")
    if len(costs) != len(gens):
        raise InputError(case_path, None, "mpc.gencost", "%d cost rows for %d generators" % (len(costs), len(gens)))

    case.set_parameter(11, "%d/%d/%d" % (start.month, start.day, start.year))
    case.set_parameter(12, "%d/%d/%d" % (end.month, end.day, end.year))
    case.set_parameter(72, "0")
    if lp_commitment:
        case.set_parameter(71, "0")  # commit all off: the LP commitment pass decides
    if look_ahead_days:
        case.set_parameter(1106, "1")  # look-ahead logic: the stage pipeline
        case.set_parameter(1108, str(look_ahead_days))

    bus_area = {}
    case_loads = {}
    for number, row in buses:
        if len(row) < 10 or int(row[1]) not in BUS_TYPES:
            raise InputError(case_path, number, "mpc.bus", "a bus row needs 13 values and a type of 1 to 4")
        bus_area[int(row[0])] = int(row[6])
        case_loads[int(row[6])] = case_loads.get(int(row[6]), 0.0) + max(row[2], 0.0)
    areas = sorted(set(bus_area.values()))
    loads = area_loads(data, areas, case_loads)

    case.insert("Region", {"RegionID": 1, "RegionName": grid})
    for area in areas:
        case.insert("LoadArea", {"LoadAreaID": area, "LoadAreaName": "Area %d" % area, "RegionID": 1})
        load_file = "Area%d_Load_%d.dat" % (area, YEAR)
        case.write_load_file(load_file, YEAR, loads[area])
        case.insert("LoadAreaLoad", {"LoadAreaID": area, "Year": YEAR, "LoadFile": load_file})

    for k, (number, row) in enumerate(buses):
        bus = int(row[0])
        name = names[k] if names and k < len(names) else "B%d" % bus
        case.insert("Bus", {"BusID": bus, "Name": name[:20], "BaseKV": row[9], "Type": BUS_TYPES[int(row[1])],
                            "LoadAreaID": bus_area[bus], "VM": 1.0})
        if row[2] > 0:
            case.insert("PSSELoad", {"BusID": bus, "LoadID": "1", "Status": -1, "PL": row[2]})

    circuits = {}
    for branch_id, (number, row) in enumerate(branches, start=1):
        f, t = int(row[0]), int(row[1])
        for column, bus in (("fbus", f), ("tbus", t)):
            if bus not in bus_area:
                raise InputError(case_path, number, column, "bus %d is not in mpc.bus" % bus)
        pair = (min(f, t), max(f, t))
        circuits[pair] = circuits.get(pair, 0) + 1
        rate = row[5] if row[5] > 0 else 9999.0
        case.insert("Branch", {
            "BranchID": branch_id, "FromBus": f, "ToBus": t, "CKT": str(circuits[pair]), "R": row[2],
            "X": row[3], "B": row[4], "RateA": rate, "RateB": row[6] if row[6] > 0 else rate,
            "RateC": row[7] if row[7] > 0 else rate, "Ratio": row[8], "Angle": row[9],
            "Status": -1 if row[10] != 0 else 0, "LineFlowMonitored": -1 if row[5] > 0 else 0,
            "DerateA": 1.0, "DerateB": 1.0, "DerateC": 1.0})

    case.fuel(FUEL_ID, "Cost", YEAR, 1.0)
    key = 0
    left_out = 0
    for k, ((number, row), (cost_number, cost)) in enumerate(zip(gens, costs)):
        bus, status, pmax, pmin = int(row[0]), row[7], row[8], row[9]
        if status == 0 or pmax <= 0:
            left_out += 1
            continue
        if int(cost[0]) != 2 or int(cost[3]) != 3:
            raise InputError(case_path, cost_number, "mpc.gencost", "only quadratic costs (model 2, n = 3) are read")
        if bus not in bus_area:
            raise InputError(case_path, number, "bus", "bus %d is not in mpc.bus" % bus)
        caps, min_input, rates = cost_blocks(cost[4], cost[5], cost[6], max(pmin, 0.0), pmax)
        key += 1
        fuel = fuels[k] if fuels and k < len(fuels) else "unit"
        case.thermal(key, "G%d_%s" % (key, fuel)[:20], bus, bus_area[bus], FUEL_ID, YEAR, caps,
                     min_input=min_input, inc_hr=rates, vom=0.0, startup_cost=cost[1], generator_id=str(key % 100),
                     initial_dispatch=row[1], fuel_price=1.0)
    return left_out


def look_ahead_days(text):
    days = int(text)
    if not 0 <= days <= 7:
        raise argparse.ArgumentTypeError("look-ahead days go from 0 to 7, not %s" % text)
    return days


def parse_options(argv, grid):
    """The options both benchmark builders take: the case folder, the data
    folder, tqschema, the study dates, the commitment and look-ahead days."""
    parser = argparse.ArgumentParser(description="Build the %s benchmark case." % grid)
    parser.add_argument("folder", help="new case folder (must not hold a case yet)")
    parser.add_argument("--data", default=os.path.join(os.path.dirname(REPO), "shared", "data", "matpower"))
    parser.add_argument("--tqschema", default=None)
    parser.add_argument("--start", type=study_date, default=datetime.date(YEAR, 1, 1),
                        help="study start date, M/D/%d" % YEAR)
    parser.add_argument("--end", type=study_date, default=datetime.date(YEAR, 12, 31),
                        help="study end date, M/D/%d" % YEAR)
    parser.add_argument("--lp-commitment", action="store_true",
                        help="commit the units by the engine's LP commitment pass (default: every unit committed)")
    parser.add_argument("--look-ahead-days", type=look_ahead_days, default=0,
                        help="run the commitment in look-ahead stages over this many days ahead (0 to 7; "
                             "default 0: no look-ahead stages)")
    args = parser.parse_args(argv)
    if args.end < args.start:
        parser.error("the end date %s is before the start date %s" % (args.end, args.start))
    return args


def main(argv):
    args = parse_options(argv, "ACTIVSg2000")
    if not os.path.isfile(os.path.join(args.data, "case_ACTIVSg2000.m")):
        sys.stderr.write("error: no ACTIVSg2000 data: expected case_ACTIVSg2000.m and scenarios_ACTIVSg2000.m "
                         "in %s\n" % os.path.abspath(args.data))
        return 1
    code, left_out = write_case(args.folder, args.tqschema, REPO, "ACTIVSg2000",
                                lambda case: build(case, args.data, args.start, args.end, args.lp_commitment,
                                                   look_ahead_days=args.look_ahead_days))
    if code != 0:
        return code
    print("Left out: %d generators out of service or without capacity" % left_out)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
