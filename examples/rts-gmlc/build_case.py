#!/usr/bin/env python3
"""Builds the RTS-GMLC demo case: a 2020 study of the three-region
RTS-GMLC system from its public source data.

    python3 examples/rts-gmlc/build_case.py <new case folder> [--data <rts-gmlc folder>]
                                            [--start M/D/YYYY] [--end M/D/YYYY]

The data folder defaults to ../shared/data/rts-gmlc next to the repository.
The case holds: three regions with one load area and load file each; every
bus (the "Ref" bus as the reference bus, Type 3) with its load as a bus load;
every branch, monitored, with its continuous, long-term and short-term
ratings and an overloading penalty of 1000 $/MWh; the HVDC link; the thermal units with heat-rate blocks, fuel prices,
VOM, start-up heat and cost, minimum up and down times, ramp rates, forced
outage rates and repair times; PV, rooftop PV and wind units as hourly
resources with their DAY_AHEAD shapes; the hydro units as hydro units whose
monthly energy (from the DAY_AHEAD hydro series) is shared over the month's
hours, re-dispatched daily against the prices by the hydro LP, and the
run-of-river unit as a hydro unit that runs its hourly series; the CSP plant as
an energy-storage unit fed by its natural inflow; the battery as a storage
unit that charges from the grid (a pumped-storage unit with its own plant);
and a spinning reserve in each region. The units of a bus are numbered 1, 2,
... (their unit IDs), and runs of heat-rate blocks of one incremental heat rate
are one block. It prints the rows written per table,
what it left out and notes on what has no counterpart in the demo.
"""

import argparse
import calendar
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
REPO = os.path.dirname(os.path.dirname(HERE))
sys.path.insert(0, os.path.dirname(HERE))

from tqcase import CsvTable, InputError, read_hourly_series, single_value, write_case  # noqa: E402

YEAR = 2020
THERMAL_TYPES = {"CT", "CC", "STEAM", "NUCLEAR"}
# Hourly resources: unit type -> series file (under timeseries_data_files).
RESOURCE_SERIES = {
    "PV": "PV/DAY_AHEAD_pv.csv",
    "RTPV": "RTPV/DAY_AHEAD_rtpv.csv",
    "WIND": "WIND/DAY_AHEAD_wind.csv",
}
HYDRO_SERIES = "Hydro/DAY_AHEAD_hydro.csv"
# With --plain: the hydro, run-of-river and CSP units as hourly resources too.
PLAIN_RESOURCE_SERIES = {
    "HYDRO": HYDRO_SERIES,
    "ROR": HYDRO_SERIES,
    "CSP": "CSP/DAY_AHEAD_Natural_Inflow.csv",
}
CSP_INFLOW = "CSP/DAY_AHEAD_Natural_Inflow.csv"
# With --ancillary-services: each reserve product as the engine's service
# (1 regulation down, 2 flexible down, 3 regulation up, 4 spinning, 6
# flexible up) with the minutes of ramp an eligible unit may offer.
SERVICE_TYPES = {"Spin_Up": (4, 10.0), "Reg_Up": (3, 5.0), "Reg_Down": (1, 5.0), "Flex_Up": (6, 20.0),
                 "Flex_Down": (2, 20.0)}
SERVICE_BITS = "111101"  # parameter 801: regulation down, flexible down, regulation up, spinning, -, flexible up
SYSTEM_ZONE = 1          # the combined area/region of all regions
LOAD_SERIES = "Load/DAY_AHEAD_regional_Load.csv"
BUS_TYPES = {"PQ": 1, "PV": 2, "Ref": 3}
FUEL_IDS = {"Oil": 11, "NG": 12, "Coal": 13, "Nuclear": 14}


def default_data_folder():
    return os.path.join(os.path.dirname(REPO), "shared", "data", "rts-gmlc")


def monthly_energy(hourly, year):
    """MWh of each month of `year` from hourly MW."""
    out = []
    k = 0
    for month in range(1, 13):
        hours = calendar.monthrange(year, month)[1] * 24
        out.append(sum(hourly[k:k + hours]))
        k += hours
    return out


def merge_equal_increments(caps, inc_hr):
    """`caps` (MinCap, then the increments) and `inc_hr` with each run of
    increments of one heat rate written as one increment, their MW summed:
    the same cost curve, which the thermal editor (whose incremental heat
    rates must rise) keeps as it is. Only the nuclear unit has such a run:
    three increments at 0 MMBtu/MWh."""
    out_caps, out_hr = [caps[0]], []
    for cap, rate in zip(caps[1:], inc_hr):
        if out_hr and rate == out_hr[-1]:
            out_caps[-1] += cap
        else:
            out_caps.append(cap)
            out_hr.append(rate)
    return out_caps, out_hr


def build(case, data, start, end, out, plain=False, services=False):
    src = os.path.join(data, "SourceData")
    series_dir = os.path.join(data, "timeseries_data_files")
    left_out = []
    notes = []

    case.set_parameter(11, start)
    case.set_parameter(12, end)
    case.set_parameter(72, "0")
    # A production-cost study: units are committed hour by hour (commit-all
    # would hold every thermal unit at its minimum output and dump the wind and
    # solar), and the wind, solar and hydro that the system cannot take are
    # spilled rather than dumped at the load-shedding penalty.
    case.set_parameter(71, "0")
    case.set_parameter(430, "1")
    # Hydro-thermal coordination: each day's hydro schedules are re-dispatched
    # once against the day's prices by the hydro LP.
    if not plain:
        case.set_parameter(67, "1")
        case.set_parameter(69, "1")
        # Storage units that charge from the grid are scheduled plant by
        # plant within their store's limits (option 3).
        case.set_parameter(53, "3")

    # ---- Buses, regions and load areas ----
    buses = CsvTable(os.path.join(src, "bus.csv"))
    buses.require("Bus ID", "Bus Name", "BaseKV", "Bus Type", "MW Load", "Area", "Zone", "lat", "lng")
    bus_area = {}
    bus_zone = {}
    areas = set()
    for row in buses.rows:
        bus_type = buses.text(row, "Bus Type")
        if bus_type not in BUS_TYPES:
            raise InputError(buses.path, row[0], "Bus Type", "unknown type '%s'" % bus_type)
        buses.number(row, "MW Load")
        bus_area[buses.integer(row, "Bus ID")] = buses.integer(row, "Area")
        bus_zone[buses.integer(row, "Bus ID")] = buses.integer(row, "Zone")
        areas.add(buses.integer(row, "Area"))
    if sorted(BUS_TYPES[buses.text(r, "Bus Type")] for r in buses.rows).count(3) != 1:
        raise InputError(buses.path, None, "Bus Type", "exactly one 'Ref' bus is needed")

    loads = read_hourly_series(os.path.join(series_dir, LOAD_SERIES), YEAR)
    for area in sorted(areas):
        if str(area) not in loads:
            raise InputError(os.path.join(series_dir, LOAD_SERIES), 1, str(area), "no load column for area %d" % area)
        case.insert("Region", {"RegionID": area, "RegionName": "Region %d" % area})
        case.insert("LoadArea", {"LoadAreaID": area, "LoadAreaName": "Area %d" % area, "RegionID": area})
        load_file = "Area%d_Load_%d.dat" % (area, YEAR)
        case.write_load_file(load_file, YEAR, loads[str(area)])
        case.insert("LoadAreaLoad", {"LoadAreaID": area, "Year": YEAR, "LoadFile": load_file})
        # The area as a power-flow file numbers and names it: a RAW or EPC
        # export writes the buses in their areas, and a case built from that
        # file gets the load area of each again.
        case.insert("PSSEArea", {"PSSEAreaID": area, "PSSEAreaName": "Area %d" % area})
    for zone in sorted(set(bus_zone.values())):
        case.insert("PSSEZone", {"PSSEZoneID": zone, "PSSEZoneName": "Zone %d" % zone})

    for row in buses.rows:
        bus = buses.integer(row, "Bus ID")
        case.insert("Bus", {
            "BusID": bus, "Name": buses.text(row, "Bus Name"), "BaseKV": buses.number(row, "BaseKV"),
            "Type": BUS_TYPES[buses.text(row, "Bus Type")], "LoadAreaID": bus_area[bus], "VM": 1.0,
            "PSSEAreaID": bus_area[bus], "PSSEZoneID": bus_zone[bus],
            "Latitude": buses.number(row, "lat"), "Longitude": buses.number(row, "lng")})
        mw = buses.number(row, "MW Load")
        if mw > 0:
            case.insert("PSSELoad", {"BusID": bus, "LoadID": "1", "Status": -1, "PL": mw,
                                     "PSSELoadAreaID": bus_area[bus], "PSSELoadZoneID": bus_zone[bus]})

    # ---- Branches and the DC link ----
    branches = CsvTable(os.path.join(src, "branch.csv"))
    branches.require("UID", "From Bus", "To Bus", "R", "X", "B", "Cont Rating", "LTE Rating", "STE Rating", "Tr Ratio")
    circuits = {}
    branch_id = 0
    for row in branches.rows:
        f, t = branches.integer(row, "From Bus"), branches.integer(row, "To Bus")
        for column, bus in (("From Bus", f), ("To Bus", t)):
            if bus not in bus_area:
                raise InputError(branches.path, row[0], column, "bus %d is not in bus.csv" % bus)
        pair = (min(f, t), max(f, t))
        circuits[pair] = circuits.get(pair, 0) + 1
        branch_id += 1
        case.insert("Branch", {
            "BranchID": branch_id, "FromBus": f, "ToBus": t, "CKT": str(circuits[pair]),
            "R": branches.number(row, "R"), "X": branches.number(row, "X"), "B": branches.number(row, "B"),
            "RateA": branches.number(row, "Cont Rating"), "RateB": branches.number(row, "LTE Rating"),
            "RateC": branches.number(row, "STE Rating"), "Ratio": branches.number(row, "Tr Ratio"),
            "Status": -1, "LineFlowMonitored": -1, "LineFlowRecorded": -1,
            "DerateA": 1.0, "DerateB": 1.0, "DerateC": 1.0})

    dc = CsvTable(os.path.join(src, "dc_branch.csv"))
    dc.require("UID", "From Bus", "To Bus", "MW Load")
    for number, row in enumerate(dc.rows, start=1):
        f, t = dc.integer(row, "From Bus"), dc.integer(row, "To Bus")
        mw = dc.number(row, "MW Load")
        branch_id += 1
        case.insert("Branch", {
            "BranchID": branch_id, "FromBus": f, "ToBus": t, "CKT": "DC%d" % number, "R": 0.0, "X": 0.0001,
            "RateA": mw, "RateB": mw, "RateC": mw, "Status": -1, "LineFlowMonitored": -1, "LineFlowRecorded": -1,
            "DerateA": 1.0, "DerateB": 1.0, "DerateC": 1.0,
            "DCLineNumber": number, "BusIDofRectifier": f, "BusIDofInverter": t, "DCLineMWLevel": mw})

    # ---- Units ----
    gens = CsvTable(os.path.join(src, "gen.csv"))
    gens.require("GEN UID", "Bus ID", "Gen ID", "Unit Type", "Fuel", "PMax MW", "PMin MW", "Min Down Time Hr",
                 "Min Up Time Hr", "Ramp Rate MW/Min", "Start Heat Cold MBTU", "Non Fuel Start Cost $", "FOR",
                 "MTTR Hr", "Fuel Price $/MMBTU", "HR_avg_0", "VOM",
                 *("Output_pct_%d" % k for k in range(5)), *("HR_incr_%d" % k for k in range(1, 5)))
    storage = CsvTable(os.path.join(src, "storage.csv"))
    storage.require("GEN UID", "Max Volume GWh", "Initial Volume GWh", "Inflow Limit GWh", "Rating MVA", "position")
    heads = {}
    for row in storage.rows:
        if storage.text(row, "position") == "head":
            heads[storage.text(row, "GEN UID")] = row
    fuel_prices = {}
    series_cache = {}
    key = 0
    shape_id = 0
    curve_id = 0
    plant_id = 0
    offers = []  # thermal units: (key, category, ramp MW/min, room above the minimum MW)
    # Hydro and storage units that the engine could let carry ancillary
    # services: (key, category). Without an offer row of its own the engine
    # offers a unit's whole capacity at no cost.
    service_units = []

    units_at_bus = {}

    def unit_id(bus):
        """The next unit ID at `bus`. RTS-GMLC numbers its units per type
        (101_CT_1 and 101_PV_1 are both unit 1 at bus 101), while a bus and a
        unit ID name one unit: the units written at a bus are numbered 1, 2,
        ... in the order of gen.csv."""
        units_at_bus[bus] = units_at_bus.get(bus, 0) + 1
        return str(units_at_bus[bus])

    def series(relative, uid, line):
        path = os.path.join(series_dir, relative)
        if path not in series_cache:
            series_cache[path] = read_hourly_series(path, YEAR)
        if uid not in series_cache[path]:
            raise InputError(path, 1, uid, "no hourly series for unit %s (gen.csv line %d)" % (uid, line))
        return series_cache[path][uid]

    def storage_row(uid, line):
        if uid not in heads:
            raise InputError(storage.path, None, "GEN UID", "no head storage for unit %s (gen.csv line %d)" % (uid, line))
        return heads[uid]

    for row in gens.rows:
        uid = gens.text(row, "GEN UID")
        unit_type = gens.text(row, "Unit Type")
        bus = gens.integer(row, "Bus ID")
        if bus not in bus_area:
            raise InputError(gens.path, row[0], "Bus ID", "bus %d is not in bus.csv" % bus)
        area = bus_area[bus]
        pmax = gens.number(row, "PMax MW")
        if unit_type in THERMAL_TYPES:
            fuel = gens.text(row, "Fuel")
            if fuel not in FUEL_IDS:
                raise InputError(gens.path, row[0], "Fuel", "unknown fuel '%s' of a thermal unit" % fuel)
            price = gens.number(row, "Fuel Price $/MMBTU")
            if fuel_prices.setdefault(fuel, price) != price:
                raise InputError(gens.path, row[0], "Fuel Price $/MMBTU",
                                 "%s is priced %g here and %g before" % (fuel, price, fuel_prices[fuel]))
            points = []
            for k in range(5):
                pct = gens.number(row, "Output_pct_%d" % k, default=-1.0)
                if pct < 0:
                    break
                if points and pct <= points[-1]:
                    raise InputError(gens.path, row[0], "Output_pct_%d" % k, "output points must rise")
                points.append(pct)
            if not points:
                raise InputError(gens.path, row[0], "Output_pct_0", "no output point")
            caps = [points[0] * pmax] + [(points[k] - points[k - 1]) * pmax for k in range(1, len(points))]
            inc_hr = [gens.number(row, "HR_incr_%d" % k) / 1000.0 for k in range(1, len(points))]
            caps, inc_hr = merge_equal_increments(caps, inc_hr)
            key += 1
            case.thermal(
                key, uid, bus, area, FUEL_IDS[fuel], YEAR, caps,
                min_input=gens.number(row, "HR_avg_0") / 1000.0 * caps[0], inc_hr=inc_hr,
                vom=gens.number(row, "VOM"), min_up=gens.number(row, "Min Up Time Hr"),
                min_down=gens.number(row, "Min Down Time Hr"),
                ramp_mw_per_hour=gens.number(row, "Ramp Rate MW/Min") * 60.0,
                forced_outage_rate=gens.number(row, "FOR"), repair_hours=gens.number(row, "MTTR Hr"),
                startup_cost=gens.number(row, "Non Fuel Start Cost $"),
                startup_heat=gens.number(row, "Start Heat Cold MBTU"), generator_id=unit_id(bus),
                initial_dispatch=gens.number(row, "PMin MW"), fuel_price=price, fuel_type=fuel)
            offers.append((key, gens.text(row, "Category"), gens.number(row, "Ramp Rate MW/Min"), pmax - caps[0]))
        elif unit_type in RESOURCE_SERIES or (plain and unit_type in PLAIN_RESOURCE_SERIES):
            if pmax <= 0:
                raise InputError(gens.path, row[0], "PMax MW", "an hourly resource needs a capacity above 0")
            relative = RESOURCE_SERIES.get(unit_type) or PLAIN_RESOURCE_SERIES[unit_type]
            shape = [min(max(v / pmax, 0.0), 1.0) for v in series(relative, uid, row[0])]
            key += 1
            shape_id += 1
            case.hourly_resource(key, uid, bus, area, YEAR, shape_id, "Shape_" + uid, pmax, shape,
                                 fuel_type=gens.text(row, "Fuel"), generator_id=unit_id(bus))
        elif unit_type in ("HYDRO", "ROR"):
            if pmax <= 0:
                raise InputError(gens.path, row[0], "PMax MW", "a hydro unit needs a capacity above 0")
            hourly = [min(max(v, 0.0), pmax) for v in series(HYDRO_SERIES, uid, row[0])]
            key += 1
            curve = None
            if unit_type == "ROR":
                curve_id += 1
                curve = (curve_id, "Hydro_" + uid, hourly)
            case.hydro(key, uid, bus, area, YEAR, pmax, monthly_energy(hourly, YEAR), curve=curve,
                       generator_id=unit_id(bus))
            service_units.append((key, gens.text(row, "Category")))
            if curve is None:
                case.monthly_values(key, 10, YEAR, 0.5)  # the price re-dispatch's P value
        elif unit_type == "CSP":
            head = storage_row(uid, row[0])
            inflow = [max(v, 0.0) for v in series(CSP_INFLOW, uid, row[0])]
            key += 1
            shape_id += 1
            rating = storage.number(head, "Rating MVA")
            case.energy_storage(key, uid, bus, area, YEAR, shape_id, "Inflow_" + uid, inflow,
                                storage_max=storage.number(head, "Max Volume GWh") * 1000.0, gen_max=pmax,
                                gen_min=gens.number(row, "PMin MW"),
                                max_to_storage=storage.number(head, "Inflow Limit GWh") * 1000.0,
                                max_from_storage=rating,
                                initial_storage=storage.number(head, "Initial Volume GWh") * 1000.0,
                                fuel_type=gens.text(row, "Fuel"), generator_id=unit_id(bus))
        elif unit_type == "STORAGE" and not plain:
            head = storage_row(uid, row[0])
            key += 1
            plant_id += 1
            efficiency = gens.number(row, "Storage Roundtrip Efficiency", default=100.0) / 100.0
            case.pumped_storage(key, uid, bus, area, YEAR, plant_id, pump_mw=gens.number(row, "Pump Load MW",
                                                                                        default=pmax),
                                gen_mw=pmax, storage_mwh=storage.number(head, "Max Volume GWh") * 1000.0,
                                start_mwh=storage.number(head, "Initial Volume GWh") * 1000.0,
                                cycle_efficiency=efficiency, generator_id=unit_id(bus),
                                # One full cycle of the store a day.
                                capacity_factor=min(1.0, storage.number(head, "Max Volume GWh") * 1000.0 /
                                                    (pmax * 24.0)))
            service_units.append((key, gens.text(row, "Category")))
        else:
            left_out.append("%s (%s)" % (uid, {"SYNC_COND": "synchronous condenser",
                                                "STORAGE": "battery"}.get(unit_type, unit_type)))

    for fuel, price in sorted(fuel_prices.items(), key=lambda item: FUEL_IDS[item[0]]):
        case.fuel(FUEL_IDS[fuel], fuel, YEAR, price)

    if services:
        return add_services(case, src, areas, offers, service_units, left_out, notes)

    # ---- Regional spinning reserves ----
    reserves = CsvTable(os.path.join(src, "reserves.csv"))
    reserves.require("Reserve Product", "Requirement (MW)", "Eligible Regions")
    for row in reserves.rows:
        product = reserves.text(row, "Reserve Product")
        if not product.startswith("Spin_Up_R"):
            # Regulation and flexible reserve: with --ancillary-services only.
            left_out.append("reserve %s" % product)
            continue
        region = reserves.integer(row, "Eligible Regions")
        if region not in areas:
            raise InputError(reserves.path, row[0], "Eligible Regions", "region %d has no buses" % region)
        case.db.execute("UPDATE Region SET MWReserve = ?, SpinPortion = 1, EnforceReserve = -1 WHERE RegionID = ?",
                        (single_value(reserves.number(row, "Requirement (MW)")), region))
    notes.append("regulation and flexible reserve (up and down) are left out: the spinning reserve of each region "
                 "is the engine's commitment reserve, which every thermal unit may carry (--ancillary-services "
                 "models every product as the engine's ancillary services)")
    notes.append("PV, wind and CSP units are eligible for reserves in RTS-GMLC but carry none here")
    return left_out, notes


def add_services(case, src, areas, offers, service_units, left_out, notes):
    """The reserve products as ancillary-service requirements: spinning
    reserve per region, regulation and flexible reserve over the system (a
    combined area/region of every region), offered by the eligible thermal
    units up to their ramp in the product's time frame. Every other thermal,
    hydro and storage unit gets an unavailable offer for each product (the
    engine would otherwise offer its whole capacity at no cost)."""
    case.set_parameter(801, SERVICE_BITS)
    reserves = CsvTable(os.path.join(src, "reserves.csv"))
    reserves.require("Reserve Product", "Requirement (MW)", "Eligible Regions", "Eligible Device SubCategories")
    case.insert("CombinedAreaRegion", {"CombinedAreaRegionID": SYSTEM_ZONE, "Name": "System"})
    for region in sorted(areas):
        case.insert("CombinedAreaRegionDefinition", {"CombinedAreaRegionID": SYSTEM_ZONE, "Type": 2,
                                                     "AreaOrRegionID": region})
    eligible_by_type = {}
    for row in reserves.rows:
        product = reserves.text(row, "Reserve Product")
        kind = product[:-3] if product.startswith("Spin_Up_R") else product
        if kind not in SERVICE_TYPES:
            left_out.append("reserve %s" % product)
            notes.append("reserve %s has no counterpart among the engine's services" % product)
            continue
        as_type = SERVICE_TYPES[kind][0]
        regions = [r.strip() for r in reserves.text(row, "Eligible Regions").strip("()").split(",")]
        if len(regions) == 1:
            region = reserves.integer(row, "Eligible Regions")
            if region not in areas:
                raise InputError(reserves.path, row[0], "Eligible Regions", "region %d has no buses" % region)
            zone_type, zone = 2, region
        elif sorted(int(r) for r in regions) == sorted(areas):
            zone_type, zone = 3, SYSTEM_ZONE
        else:
            raise InputError(reserves.path, row[0], "Eligible Regions", "a product over some regions only")
        case.insert("AreaRegionAS", {"ID": zone, "Type": zone_type, "ASType": as_type, "EnforceReserve": -1,
                                     "MWReserve": reserves.number(row, "Requirement (MW)")})
        categories = reserves.text(row, "Eligible Device SubCategories").strip("()").split(",")
        eligible_by_type.setdefault(as_type, set()).update(c.strip() for c in categories)
    minutes_of = {t: m for t, m in SERVICE_TYPES.values()}
    ineligible = set()
    for key, category, ramp, room in offers:
        for as_type in sorted(eligible_by_type):
            if category in eligible_by_type[as_type]:
                case.insert("ASBidInfo", {"GeneratorKey": key, "ASType": as_type, "Available": -1,
                                          "BidAmount": max(0.0, min(ramp * minutes_of[as_type], room)),
                                          "BidPrice($/MWh)": 0.0})
            else:
                case.insert("ASBidInfo", {"GeneratorKey": key, "ASType": as_type, "Available": 0,
                                          "BidAmount": 0.0, "BidPrice($/MWh)": 0.0})
                ineligible.add(category)
    for key, category in service_units:
        for as_type in sorted(eligible_by_type):
            if category not in eligible_by_type[as_type]:
                case.insert("ASBidInfo", {"GeneratorKey": key, "ASType": as_type, "Available": 0,
                                          "BidAmount": 0.0, "BidPrice($/MWh)": 0.0})
                ineligible.add(category)
    if ineligible:
        notes.append("%s units carry no reserve: RTS-GMLC does not list them as eligible"
                     % ", ".join(sorted(ineligible)))
    notes.append("PV, wind and CSP units are eligible for reserves in RTS-GMLC but offer none here: the engine's "
                 "hourly resources and energy-storage units carry no ancillary services")
    return left_out, notes


def main(argv):
    parser = argparse.ArgumentParser(description="Build the RTS-GMLC demo case.")
    parser.add_argument("folder", help="new case folder (must not hold a case yet)")
    parser.add_argument("--data", default=default_data_folder(), help="RTS-GMLC data folder")
    parser.add_argument("--start", default="1/1/%d" % YEAR, help="study start date, M/D/YYYY")
    parser.add_argument("--end", default="12/31/%d" % YEAR, help="study end date, M/D/YYYY")
    parser.add_argument("--tqschema", default=None, help="the tqschema program of a build")
    parser.add_argument("--ancillary-services", action="store_true",
                        help="every reserve product (regulation and flexible reserve too) as the engine's ancillary "
                             "services, as scripts/demo builds it (without it: a spinning reserve per region only)")
    parser.add_argument("--plain", action="store_true",
                        help="the case without storage and hydro models: hydro, run-of-river and CSP units as "
                             "hourly resources, the battery left out, no hydro-thermal coordination")
    args = parser.parse_args(argv)

    if not os.path.isdir(os.path.join(args.data, "SourceData")):
        sys.stderr.write("error: no RTS-GMLC data: expected the folder %s with SourceData/ and "
                         "timeseries_data_files/\n" % os.path.abspath(args.data))
        return 1
    code, built = write_case(args.folder, args.tqschema, REPO, "RTS-GMLC",
                             lambda case: build(case, args.data, args.start, args.end, sys.stdout, args.plain,
                                               args.ancillary_services))
    if code != 0:
        return code
    left_out, notes = built
    print("Left out (%d): %s" % (len(left_out), ", ".join(left_out) if left_out else "nothing"))
    for note in notes:
        print("Note: " + note)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
