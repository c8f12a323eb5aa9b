"""Case writer shared by the example and benchmark case builders.

A case is a folder holding "TQ Case Template.mdb" (made by `tqschema
create-case`) and the load and shape files its tables name. The writer fills
the template with bound parameters only, counts the rows it writes per table,
and writes the hourly text files in the engine's half-day line layout. Every
case it writes enforces its limits: each monitored branch (and each branch a
contingency check line names, each monitored interface) gets the overloading
penalty, which must lie between the costliest unit's marginal cost and the
load-shedding penalty. Files are read and written through the report
scripts' TqFiles (inputs must be regular files; a written file replaces its
name whole and never goes through a link). Python 3 standard library only.
"""

import calendar
import csv
import os
import sqlite3
import struct
import subprocess
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), os.pardir, "src", "app", "ui", "reports",
                                "scripts"))
from TqFiles import FileRefused, open_input, write_file  # noqa: E402

CASE_FILE = "TQ Case Template.mdb"
# $/MWh of flow above a monitored branch's rating (the overload-penalty
# form's default). An empty penalty reads as 0 in the engine, and a limit
# whose slack costs nothing constrains nothing.
OVERLOAD_PENALTY = 1000.0
LOAD_SHEDDING_PENALTY = 31  # SimulationControl parameter, $/MWh


class InputError(Exception):
    """Bad source data: names the file, the line and the column."""

    def __init__(self, path, line, column, message):
        where = path
        if line is not None:
            where += ":%d" % line
        if column:
            where += ": column '%s'" % column
        super().__init__("%s: %s" % (where, message))


class CaseError(Exception):
    """A case that would not model what it claims: names the table and the
    value at fault."""


class CsvTable:
    """A CSV file read with its header; values are fetched with checks that
    name the file, the line and the column of a bad value."""

    def __init__(self, path):
        self.path = path
        try:
            with open_input(path, "r", encoding="utf-8-sig", newline="") as f:
                reader = csv.reader(f)
                try:
                    self.header = [h.strip() for h in next(reader)]
                except StopIteration:
                    raise InputError(path, 1, None, "the file is empty") from None
                self.rows = []
                for values in reader:
                    if not values or all(not v.strip() for v in values):
                        continue
                    self.rows.append((reader.line_num, values))
        except FileRefused as e:
            raise InputError(path, None, None, "cannot be read (%s)" % e) from None
        except OSError as e:
            raise InputError(path, None, None, "cannot be read (%s)" % e.strerror) from None
        self.index = {name: i for i, name in enumerate(self.header)}

    def require(self, *columns):
        for column in columns:
            if column not in self.index:
                raise InputError(self.path, 1, column, "missing from the header")

    def text(self, row, column):
        line, values = row
        i = self.index.get(column)
        if i is None:
            raise InputError(self.path, 1, column, "missing from the header")
        if i >= len(values):
            raise InputError(self.path, line, column, "the line has only %d values" % len(values))
        return values[i].strip()

    def number(self, row, column, default=None):
        value = self.text(row, column)
        if value in ("", "NA") and default is not None:
            return default
        try:
            return float(value)
        except ValueError:
            raise InputError(self.path, row[0], column, "'%s' is not a number" % value) from None

    def integer(self, row, column):
        value = self.number(row, column)
        if value != int(value):
            raise InputError(self.path, row[0], column, "'%s' is not a whole number" % self.text(row, column))
        return int(value)


def read_hourly_series(path, year, columns=None):
    """An hourly series file (Year, Month, Day, Period, one column per
    object): {column: [values of the year's hours]}, checked for a whole year
    of `year` in calendar order."""
    table = CsvTable(path)
    table.require("Year", "Month", "Day", "Period")
    names = [c for c in table.header[4:] if columns is None or c in columns]
    hours = 366 * 24 if calendar.isleap(year) else 365 * 24
    series = {name: [] for name in names}
    for row in table.rows:
        if table.integer(row, "Year") != year:
            continue
        period = table.integer(row, "Period")
        expected = len(next(iter(series.values()))) % 24 + 1 if series else period
        if period != expected:
            raise InputError(path, row[0], "Period", "hour %d where %d was expected" % (period, expected))
        for name in names:
            series[name].append(table.number(row, name))
    for name, values in series.items():
        if len(values) != hours:
            raise InputError(path, None, name, "%d hours of %d where %d were expected" % (len(values), year, hours))
    return series


def _day_lines(year, values, width):
    """Half-day lines of a year: month in columns 1-2, blanks to column 20,
    twelve values (integers 5 wide or decimals 12 wide)."""
    lines = []
    k = 0
    for month in range(1, 13):
        for _ in range(calendar.monthrange(year, month)[1]):
            for _half in range(2):
                chunk = values[k:k + 12]
                k += 12
                if width == 5:
                    fields = "".join("%5d" % int(round(v)) for v in chunk)
                else:
                    fields = "".join("%12.4f" % v for v in chunk)
                lines.append("%02d%-18s%s" % (month, "", fields))
    return "\r\n".join(lines) + "\r\n"


def single_value(value):
    """A number as a single-precision column holds it: the single's seven
    significant digits (0.1 stays 0.1)."""
    return float("%.7g" % struct.unpack("f", struct.pack("f", value))[0])


class CaseWriter:
    """Creates a case folder from the template and writes rows into it."""

    def __init__(self, folder, tqschema):
        self.folder = os.path.abspath(folder)
        if os.path.exists(os.path.join(self.folder, CASE_FILE)):
            raise FileExistsError("%s already holds a case; choose a fresh folder" % self.folder)
        os.makedirs(self.folder, exist_ok=True)
        # argv, never a shell string.
        subprocess.run([tqschema, "create-case", self.folder], check=True)
        # The single-precision columns ("Table.Column" a line): a number
        # written there is stored as the single it becomes.
        listed = subprocess.run([tqschema, "single-columns"], check=True, capture_output=True, text=True).stdout
        self.singles = {tuple(line.lower().split(".", 1)) for line in listed.splitlines() if line}
        self.db = sqlite3.connect(os.path.join(self.folder, CASE_FILE))
        self.counts = {}
        self.files = 0
        self.costliest = None  # (marginal cost $/MWh, unit name) of the costliest thermal unit

    @property
    def database(self):
        return os.path.join(self.folder, CASE_FILE)

    def insert(self, table, values):
        """One row; `values` maps column names (from this module's own
        code, never from input) to values bound as parameters."""
        columns = list(values)
        sql = "INSERT INTO [%s] (%s) VALUES (%s)" % (
            table, ", ".join("[%s]" % c for c in columns), ", ".join("?" * len(columns)))
        self.db.execute(sql, [self._stored(table, c, values[c]) for c in columns])
        self.counts[table] = self.counts.get(table, 0) + 1

    def _stored(self, table, column, value):
        if isinstance(value, float) and (table.lower(), column.lower()) in self.singles:
            return single_value(value)
        return value

    def set_parameter(self, parameter_id, value):
        cur = self.db.execute("UPDATE SimulationControl SET Value = ? WHERE ParameterID = ?",
                              (str(value), parameter_id))
        if cur.rowcount == 0:
            self.insert("SimulationControl", {"ParameterID": parameter_id, "Name": "Parameter %d" % parameter_id,
                                              "Value": str(value)})

    def clear(self, table):
        """Removes the template's own rows of a table the builder fills."""
        self.db.execute("DELETE FROM [%s]" % table)

    def write_text(self, name, text):
        write_file(os.path.join(self.folder, name), text)
        self.files += 1

    def write_load_file(self, name, year, hourly_mw):
        """An area load file: MW of every hour of the year, whole MW."""
        self.write_text(name, _day_lines(year, hourly_mw, 5))

    def write_shape_file(self, name, year, hourly_values):
        """A shape file: one year of hourly values, four decimals."""
        self.write_text(name, _day_lines(year, hourly_values, 12))

    # ---- Rows the builders share ----

    def monthly_values(self, key, data_type, year, value):
        row = {"GeneratorKey": key, "DataTypeID": data_type, "Year": year}
        row.update({"V%d" % m: value for m in range(1, 13)})
        self.insert("MonthlyVariableSchedule", row)

    def fuel(self, fuel_id, name, year, price):
        self.insert("Fuel", {"FuelID": fuel_id, "FuelName": name, "FuelGroupID": 0})
        row = {"FuelID": fuel_id, "Year": year}
        row.update({"V%d" % m: price for m in range(1, 13)})
        self.insert("FuelCostSchedule", row)

    def thermal(self, key, name, bus, area, fuel_id, year, caps, min_input, inc_hr, vom,
                min_up=1.0, min_down=1.0, ramp_mw_per_hour=None, forced_outage_rate=0.0, repair_hours=0,
                startup_cost=0.0, startup_heat=0.0, generator_id="1", initial_dispatch=0.0, fuel_price=0.0,
                fuel_type="NA"):
        """A thermal unit: `caps` are MinCap then the block increments (MW),
        `min_input` the fuel input at minimum (MMBtu/h), `inc_hr` the
        incremental heat rates of blocks 2... (MMBtu/MWh). The base bid is
        the unit's cost at `fuel_price` ($/MMBtu) plus its VOM."""
        pmax = sum(caps)
        self.insert("Generator", {
            "GeneratorKey": key, "GeneratorName": name, "BusID": bus, "GeneratorID": generator_id,
            "GeneratorType": 1, "ServiceStatus": -1, "DevStatus": 0, "InitialDispatch": initial_dispatch,
            "FuelID": fuel_id, "MinimumDownTime": min_down, "MinimumUpTime": min_up, "StartupCost": startup_cost,
            "FOR": forced_outage_rate, "OutageDuration": int(repair_hours), "LoadAreaID": area,
            "PSSEMaxCap": pmax, "PSSEMinCap": caps[0], "SaveToBinary": -1, "FuelType": fuel_type})
        # The summer capacity multiplier has no default: an empty one reads as 0,
        # which would take every unit off line for the summer.
        # The spinning reserve offer, the estimated capacity factor and STCAP
        # are 0, as the engine reads them when empty: the thermal unit editor
        # takes a number in each of its number fields.
        io = {"GeneratorKey": key, "NumBlock": len(caps), "MinCap": caps[0], "MinInput": min_input,
              "SummerCapMultiplier": 1.0, "SpinMW": 0, "Estimated CF": 0.0, "STCAP": 0}
        for k in range(1, len(caps)):
            io["IncCap%d" % (k + 1)] = caps[k]
            io["IncHR%d" % (k + 1)] = inc_hr[k - 1]
        if ramp_mw_per_hour is not None:
            io["RampRate"] = int(round(ramp_mw_per_hour))
            io["RampDownRate"] = ramp_mw_per_hour
        self.insert("IOCurve", io)
        bid = {"GeneratorKey": key, "MinInputBid": min_input * fuel_price + vom * caps[0]}
        for k in range(1, len(caps)):
            bid["Bid%d" % (k + 1)] = inc_hr[k - 1] * fuel_price + vom
        self.insert("BidCurve", bid)
        # Its marginal cost: the dearest block, or the cost per MW at its
        # minimum when it has no block above it.
        if len(caps) > 1:
            marginal = max(bid["Bid%d" % (k + 1)] for k in range(1, len(caps)))
        else:
            marginal = bid["MinInputBid"] / caps[0] if caps[0] > 0 else 0.0
        if self.costliest is None or marginal > self.costliest[0]:
            self.costliest = (marginal, name)
        # Every block burns the primary fuel: a share left empty would read
        # as 0 % and price the block's fuel at nothing.
        shares = {"GeneratorKey": key, "PctPrim_MinCap": 100, "PctSecd_MinCap": 0}
        for k in range(2, 8):
            shares["PctPrim_IncCap%d" % k] = 100
            shares["PctSecd_IncCap%d" % k] = 0
        self.insert("FuelAssignment", shares)
        self.insert("FuelSwitch", {"GeneratorKey": key, "SecondaryFuel": 0, "FSWEnabled": 0})
        if startup_cost or startup_heat:
            self.insert("GenStartupCost", {"GeneratorKey": key, "StartupCostFixed": startup_cost,
                                           "ColdStartCost": startup_heat, "StartupFuelID": fuel_id})
        self.monthly_values(key, 1, year, vom)
        self.monthly_values(key, 2, year, 0.0)

    def hourly_resource(self, key, name, bus, area, year, shape_id, shape_name, capacity, shape_values,
                        fuel_type="NA", generator_id="1"):
        """A unit whose hourly output is capacity x its shape (values 0..1)."""
        shape_file = shape_name + ".dat"
        self.write_shape_file(shape_file, year, shape_values)
        self.insert("Shape", {"ShapeID": shape_id, "ShapeName": shape_name, "ShapeFile": shape_file})
        self._unit_row(key, name, bus, area, 4, capacity, generator_id, fuel_type)
        self.insert("HourlyResource", {
            "GeneratorKey": key, "CommitmentMultiplier": capacity, "CommitmentShapeID": shape_id,
            "DispatchMultiplier": capacity, "DispatchShapeID": shape_id, "Capacity": capacity, "Spillage": -1})
        self.monthly_values(key, 1, year, 0.0)
        self.monthly_values(key, 2, year, 0.0)

    def monthly_series(self, key, data_type, year, values):
        """A monthly schedule row with one value per month (12 values)."""
        row = {"GeneratorKey": key, "DataTypeID": data_type, "Year": year}
        row.update({"V%d" % m: values[m - 1] for m in range(1, 13)})
        self.insert("MonthlyVariableSchedule", row)

    def _unit_row(self, key, name, bus, area, unit_type, capacity, generator_id="1", fuel_type="NA",
                  initial_dispatch=0.0):
        self.insert("Generator", {
            "GeneratorKey": key, "GeneratorName": name, "BusID": bus, "GeneratorID": generator_id,
            "GeneratorType": unit_type, "ServiceStatus": -1, "DevStatus": 0, "InitialDispatch": initial_dispatch,
            "LoadAreaID": area, "PSSEMaxCap": capacity, "PSSEMinCap": 0.0, "SaveToBinary": -1,
            "FuelType": fuel_type})

    def hydro(self, key, name, bus, area, year, capacity, monthly_energy, minimum=0.0, curve=None,
              generator_id="1", fuel_type="Hydro", reserve_contribution=1.0):
        """A hydro unit. Without `curve` its monthly energy (12 values, MWh)
        is shared over the month's hours by peak shaving (dispatch one);
        with `curve` = (curve id, name, hourly MW of the year) the unit runs
        the curve hour by hour (run of river)."""
        self._unit_row(key, name, bus, area, 2, capacity, generator_id, fuel_type)
        row = {"GeneratorKey": key, "CurveID": 0, "Multiplier": 1.0, "ScheduleMode": 2, "Capacity": capacity,
               "Spillage": -1, "RampUpRate": capacity, "RampDownRate": capacity,
               "ReserveContribution": reserve_contribution}
        if curve is not None:
            curve_id, curve_name, values = curve
            curve_file = curve_name + ".dat"
            self.write_shape_file(curve_file, year, values)
            self.insert("HydroCurve", {"CurveID": curve_id, "CurveName": curve_name, "CurveFile": curve_file})
            row.update({"CurveID": curve_id, "ScheduleMode": 1})
        self.insert("Hydro", row)
        self.monthly_values(key, 1, year, 0.0)
        self.monthly_values(key, 2, year, 0.0)
        self.monthly_values(key, 3, year, minimum)
        self.monthly_values(key, 4, year, capacity)
        self.monthly_series(key, 5, year, monthly_energy)

    def energy_storage(self, key, name, bus, area, year, shape_id, shape_name, input_mw, storage_max, gen_max,
                       gen_min, max_to_storage, max_from_storage, initial_storage=0.0, efficiency=1.0,
                       fuel_type="NA", generator_id="1"):
        """A storage unit fed by an hourly input (MW of every hour of the
        year, e.g. a solar field), generating from the input and its store;
        its day schedule follows its load area's load."""
        shape_file = shape_name + ".dat"
        self.write_shape_file(shape_file, year, input_mw)
        self.insert("Shape", {"ShapeID": shape_id, "ShapeName": shape_name, "ShapeFile": shape_file})
        self._unit_row(key, name, bus, area, 5, gen_max, generator_id, fuel_type)
        self.insert("EnergyStorage", {
            "GeneratorKey": key, "InCurve": shape_id, "InMultiplier": 1.0, "StorageMAX": storage_max,
            "StorageMin": 0.0, "StorageEfficiency": efficiency, "Gen_Max": gen_max, "Gen_Min": gen_min,
            "MaxToStorage": max_to_storage, "MaxFromStorage": max_from_storage, "ScheduleMode": 1,
            "IndexAreaRegion": area, "InitialStorage": initial_storage})
        self.monthly_values(key, 1, year, 0.0)
        self.monthly_values(key, 2, year, 0.0)

    def pumped_storage(self, key, name, bus, area, year, plant_id, pump_mw, gen_mw, storage_mwh, start_mwh,
                       cycle_efficiency, capacity_factor=0.3, generator_id="1", fuel_type="Storage"):
        """A unit that charges from the grid and gives the energy back (a
        battery as a pumped-storage unit with its own plant), scheduled
        against its region's load."""
        self._unit_row(key, name, bus, area, 3, gen_mw, generator_id, fuel_type)
        self.insert("PumpedStorage", {
            "GeneratorKey": key, "CycleEfficiency": cycle_efficiency, "PCap": pump_mw, "GCap": gen_mw,
            "WeeklyEnergy": gen_mw * 24 * 7 * capacity_factor, "PCapMin": 0.0, "GCapMin": 0.0,
            "PlantID": plant_id})
        self.insert("PumpedStoragePlant", {
            "PlantID": plant_id, "PlantName": name, "NumUnits": 1, "MaxPondSize": storage_mwh, "MinPondSize": 0.0,
            "StartVolume": start_mwh, "EndVolume": start_mwh, "PlantEfficiency": cycle_efficiency,
            "PlantCapFactor": capacity_factor, "ScheduleMode": 3, "ScheduleCycle": 24, "LoadCurveID": 1,
            "PriceCurveID": 1, "CostBenefitRatio": 1.0})
        self.monthly_values(key, 1, year, 0.0)
        self.monthly_values(key, 2, year, 0.0)
        self.monthly_values(key, 7, year, start_mwh)
        self.monthly_values(key, 8, year, capacity_factor)

    def parameter(self, parameter_id):
        row = self.db.execute("SELECT Value FROM SimulationControl WHERE ParameterID = ?", (parameter_id,)).fetchone()
        return None if row is None else row[0]

    def enforce_limits(self, penalty=OVERLOAD_PENALTY):
        """Gives every monitored branch, every branch a contingency check line
        names and every monitored interface the overloading penalty. The
        penalty must lie above the costliest unit's marginal cost, so a line
        is overloaded only where relieving it costs more than any unit does,
        and below the load-shedding penalty, so a line is never held by
        shedding load. Returns the number of monitored branches and the
        load-shedding penalty."""
        text = self.parameter(LOAD_SHEDDING_PENALTY)
        try:
            shedding = float(text)
        except (TypeError, ValueError):
            raise CaseError("%s: table SimulationControl: the load-shedding penalty (parameter %d) is '%s', not a "
                            "number" % (self.database, LOAD_SHEDDING_PENALTY, text)) from None
        if self.costliest is not None and not penalty > self.costliest[0]:
            raise CaseError("%s: table Branch: the overloading penalty %g $/MWh is not above the marginal cost "
                            "%.2f $/MWh of unit %s; a line would be overloaded rather than relieved by a unit"
                            % (self.database, penalty, self.costliest[0], self.costliest[1]))
        if not penalty < shedding:
            raise CaseError("%s: table Branch: the overloading penalty %g $/MWh is not below the load-shedding "
                            "penalty %g $/MWh (parameter %d); a line would be held by shedding load"
                            % (self.database, penalty, shedding, LOAD_SHEDDING_PENALTY))
        self.db.execute("UPDATE Branch SET Penalty = ? WHERE LineFlowMonitored <> 0 OR BranchID IN "
                        "(SELECT BranchID FROM ContingencyCheckLines)", (single_value(penalty),))
        self.db.execute("UPDATE Interface SET Penalty = ? WHERE Monitored <> 0", (single_value(penalty),))
        return self.db.execute("SELECT COUNT(*) FROM Branch WHERE LineFlowMonitored <> 0").fetchone()[0], shedding

    def close(self):
        self.db.commit()
        self.db.close()

    def report(self, out):
        width = max((len(t) for t in self.counts), default=5)
        for table in sorted(self.counts):
            out.write("  %-*s %7d\n" % (width, table, self.counts[table]))
        out.write("  %-*s %7d\n" % (width, "(text files)", self.files))


def find_tqschema(repo_root):
    """tqschema of a build: $TQSCHEMA, else the first build folder of the
    repository's usual places that holds one."""
    candidates = [os.environ.get("TQSCHEMA", "")]
    parent = os.path.dirname(repo_root)
    for base in [os.path.join(repo_root, "build")] + sorted(
            os.path.join(parent, d) for d in os.listdir(parent) if d.startswith("build")):
        candidates.append(os.path.join(base, "bin", "tqschema"))
    for path in candidates:
        if path and os.path.isfile(path) and os.access(path, os.X_OK):
            return path
    return None


def write_case(folder, tqschema, repo_root, title, build):
    """Makes a new case in `folder` with the given tqschema (else the one
    find_tqschema finds), runs `build(case)` on it and prints the rows per
    table. Returns (exit code, what `build` returned); errors go to stderr."""
    tqschema = tqschema or find_tqschema(repo_root)
    if not tqschema:
        sys.stderr.write("error: tqschema not found; build it first (cmake --build <build> --target tqschema) "
                         "or name it with --tqschema\n")
        return 1, None
    try:
        case = CaseWriter(folder, tqschema)
        result = build(case)
        monitored, shedding = case.enforce_limits()
        case.close()
    except (InputError, CaseError, FileExistsError, FileRefused) as e:
        sys.stderr.write("error: %s\n" % e)
        return 1, None
    print("%s case written to %s" % (title, case.database))
    print("Rows per table:")
    case.report(sys.stdout)
    costliest = "" if case.costliest is None else (
        "above the costliest unit's marginal cost %.2f $/MWh (%s), " % (case.costliest[0], case.costliest[1]))
    print("Monitored branches: %d, overloading penalty %g $/MWh (%sbelow the load-shedding penalty %g $/MWh)"
          % (monitored, OVERLOAD_PENALTY, costliest, shedding))
    return 0, result
