#!/usr/bin/env python3
"""Builds the ACTIVSg10k benchmark case: the synthetic 10,000-bus grid of
case_ACTIVSg10k.m, as a 2016 study, by the rules of build_activsg2000.py
(one region with the case's areas as load areas, every bus with its load,
every rated branch monitored with an overloading penalty of 1000 $/MWh,
every generator in service a thermal unit of three blocks of its quadratic
cost, every unit committed unless --lp-commitment is given).

    python3 bench/run/build_activsg10k.py <new case folder> [--data <matpower folder>]
                                          [--start M/D/2016] [--end M/D/2016] [--lp-commitment]
                                          [--look-ahead-days N]

The grid comes without hourly loads: each area's load in hour h is its load
in the case times the ACTIVSg2000 system load of hour h over that year's
peak (scenarios_ACTIVSg2000.m), so every area peaks at its case load and
follows the Texas year's shape. Python 3 standard library only.
"""

import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)

from build_activsg2000 import REPO, build, parse_options, read_area_loads  # noqa: E402
from tqcase import InputError, write_case  # noqa: E402

SHAPE_AREAS = range(1, 9)  # the eight areas of ACTIVSg2000


def shaped_area_loads(data, areas, case_loads):
    """{area: [MW of hours 1..8784]}: the case load of each area scaled by
    the ACTIVSg2000 system load of the hour over its peak."""
    shape_path = os.path.join(data, "scenarios_ACTIVSg2000.m")
    texas = read_area_loads(shape_path, SHAPE_AREAS)
    system = [sum(texas[a][h] for a in SHAPE_AREAS) for h in range(8784)]
    peak = max(system)
    if peak <= 0:
        raise InputError(shape_path, None, "CT_TAREALOAD", "the system load is never above 0")
    return {area: [case_loads.get(area, 0.0) * s / peak for s in system] for area in areas}


def main(argv):
    args = parse_options(argv, "ACTIVSg10k")
    for name in ("case_ACTIVSg10k.m", "scenarios_ACTIVSg2000.m"):
        if not os.path.isfile(os.path.join(args.data, name)):
            sys.stderr.write("error: no ACTIVSg10k data: expected case_ACTIVSg10k.m and scenarios_ACTIVSg2000.m "
                             "in %s\n" % os.path.abspath(args.data))
            return 1
    code, left_out = write_case(args.folder, args.tqschema, REPO, "ACTIVSg10k",
                                lambda case: build(case, args.data, args.start, args.end, args.lp_commitment,
                                                   grid="ACTIVSg10k", area_loads=shaped_area_loads,
                                                   look_ahead_days=args.look_ahead_days))
    if code != 0:
        return code
    print("Left out: %d generators out of service or without capacity" % left_out)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
