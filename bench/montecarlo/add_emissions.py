#!/usr/bin/env python3
"""Gives a built RTS-GMLC demo case its thermal units' emission rates and the
iterative emission model: SO2, NOx and CO2 monitored (fuel based), each
thermal unit's rates from gen.csv (lb/MMBtu) as EmissionRate rows, one system
group per type with an enforced allowance, and parameters 701 = 2 (iterative
allowances), 702 = 2 (system groups), 703 = <passes>, 704 = 0.

    python3 add_emissions.py <case folder> --data <rts-gmlc folder> [--passes N]
"""

import argparse
import csv
import os
import sqlite3
import sys

YEAR = 2020
TYPES = [(0, "SO2", "Emissions SO2 Lbs/MMBTU"), (1, "NOx", "Emissions NOX Lbs/MMBTU"),
         (2, "CO2", "Emissions CO2 Lbs/MMBTU")]


def main(argv):
    parser = argparse.ArgumentParser(description="Add emission rates and the iterative emission model to a case.")
    parser.add_argument("folder")
    parser.add_argument("--data", required=True)
    parser.add_argument("--passes", type=int, default=1)
    args = parser.parse_args(argv)
    db = sqlite3.connect(os.path.join(args.folder, "TQ Case Template.mdb"))
    db.execute("UPDATE EmissionType SET Monitor = 0")
    for type_id, name, _ in TYPES:
        db.execute("UPDATE EmissionType SET Name = ?, Type = 0, Monitor = -1 WHERE ID = ?", (name, type_id))
    units = {name: (key, fuel) for key, name, fuel in
             db.execute("SELECT GeneratorKey, GeneratorName, FuelID FROM Generator WHERE GeneratorType = 1")}
    rows = 0
    skipped = 0
    with open(os.path.join(args.data, "SourceData", "gen.csv"), newline="") as f:
        for line, row in enumerate(csv.DictReader(f), start=2):
            unit = units.get(row["GEN UID"])
            if unit is None:
                continue
            for type_id, _, column in TYPES:
                try:
                    rate = float(row[column])
                except ValueError:
                    # gen.csv says "Unit-specific" for some coal units' SO2
                    # without a figure: no rate row.
                    skipped += 1
                    continue
                db.execute("INSERT INTO EmissionRate (GeneratorKey, [Year], FuelID, EmissionType, EmissionRate, "
                           "EmissionUnit, CostAdder) VALUES (?, ?, ?, ?, ?, 0, 0)",
                           (unit[0], YEAR, unit[1], type_id, rate))
                rows += 1
    for type_id, _, _ in TYPES:
        db.execute("INSERT INTO EmissionAllowance (EmGroupID, EmGroupType, EmType, Enforced, [Allowance(Ton)], "
                   "StartDate, EndDate, [Tolerance(%)], CreditCost) VALUES (0, 2, ?, -1, 1000000, "
                   "'2020-01-01 00:00:00', '2020-12-31 00:00:00', 0.1, 0.01)", (type_id,))
    for parameter, value in ((701, 2), (702, 2), (703, args.passes), (704, 0)):
        cur = db.execute("UPDATE SimulationControl SET Value = ? WHERE ParameterID = ?", (str(value), parameter))
        if cur.rowcount == 0:
            db.execute("INSERT INTO SimulationControl (ParameterID, Name, Value) VALUES (?, ?, ?)",
                       (parameter, "Parameter %d" % parameter, str(value)))
    db.commit()
    db.close()
    print("emission rates: %d rows for %d thermal units, %d rates without a figure" % (rows, len(units), skipped))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
