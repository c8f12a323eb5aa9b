// CSP and compressed-air storage, dispatchable loads and virtual bids: one
// row per unit in the plain form.
#include "app/core/csvx/KindHelpers.h"
#include "app/core/csvx/UnitKinds.h"

#include <cctype>
#include <cmath>
#include <stdexcept>

namespace tq::csvx {

namespace {

using app::MsgIcon;
using Fields = std::vector<std::string>;

// A column of a storage or load file: a single-precision value, a whole
// number, a looked-up name or the schedule pair.
struct Column {
    enum class Kind { Value, Whole, Shape, Fuel, Schedule };
    Kind kind;
    // The column the import inserts into. Schedule leaves it null, as that pair goes to
    // ScheduleMode and IndexAreaRegion by name. The export writes InCurve and FuelID out in its
    // SQL instead of reading them from here, so renaming a Shape or Fuel column means changing
    // both places.
    const char* column;  // Value: the table's column
};

struct UnitTable {
    const char* kind;
    const char* table;
    // Written as it stands by the export; its names must run in the order of the columns, with the
    // unit's name first and two names for the schedule pair.
    const char* header;
    std::vector<Column> columns;  // after the unit name
};

Column V(const char* c) { return {Column::Kind::Value, c}; }
Column W(const char* c) { return {Column::Kind::Whole, c}; }

// The one description of the three kinds, from which the header line, INSERT, SELECT and
// registration are derived. Built on the first call and kept for the program's life, so the
// references TableOf hands out stay valid. The same field positions appear again in StoredFields,
// which must follow a change of order here.
const std::vector<UnitTable>& UnitTables() {
    using K = Column::Kind;
    static const std::vector<UnitTable> tables = {
        {"CSPStorageGeneralInfoCsv", "EnergyStorage",
         "Name,Initial Storage,Input Profile,Profile Multiplier,Max Storage Cap,Min Storage Cap,Max Generation Cap,"
         "Min Generation Cap,Storage Efficiency,Pump Loss,Tank Loss,Startup Loss,Redispatch Price,Max flow into "
         "Storage,Max flow out of storage,Max Spinning Reserve Cap,Schedule Mode,Schedule Area/Region",
         {V("InitialStorage"), {K::Shape, "InCurve"}, V("InMultiplier"), V("StorageMAX"), V("StorageMin"),
          V("Gen_Max"), V("Gen_Min"), V("StorageEfficiency"), V("PumpLoss"), V("TankLoss"), V("StartupLoss"),
          V("RedispatchPrice"), V("MaxToStorage"), V("MaxFromStorage"), V("MaxSpin"), {K::Schedule, nullptr}}},
        {"CAESGeneralInfoCsv", "CAEStorage",
         "Name,MaxStorage,MinStorage,InitialStorage,MaxGenCap,MinGenCap,MaxPumpCap,MinPumpCap,MaxPumpPrice,"
         "SpinReserve,PumpRequired,HeatRate,FuelID,RampRate,StartupCost,Schedule Mode,Schedule Area/Region,"
         "CostBenefitRatio",
         {V("MaxStorage"), V("MinStorage"), V("InitialStorage"), V("MaxGenCap"), V("MinGenCap"), V("MaxPumpCap"),
          V("MinPumpCap"), V("MaxPumpPrice"), V("SpinReserve"), V("PumpRequired"), V("HeatRate"),
          {K::Fuel, "FuelID"}, V("RampRate"), V("StartupCost"), {K::Schedule, nullptr}, V("CostBenefitRatio")}},
        {"DispatchableLoadPHEVGeneralInfoCsv", "DispatchableLoad_PHEV",
         "Name,Daily Energy Reqmt,Max Charging Cap,Max Dispatch Price,Min Charging Reqmt,Charging Start Time,"
         "Charging End Time,Reserve Percent,Schedule Mode,Schedule Area/Region",
         {V("DailyEnergyReqmt"), V("MaxChargingCap"), V("MaxDispatchPrice"), V("MinChargingReqmt"),
          W("ChargingStartTime"), W("ChargingEndTime"), V("ReservePercent"), {K::Schedule, nullptr}}},
    };
    return tables;
}

// Kinds are registered from the same list, so a miss means a mistake in the program, not in the
// file, hence logic_error.
const UnitTable& TableOf(const CatalogueEntry& e) {
    for (const auto& t : UnitTables())
        if (e.kind == t.kind) return t;
    throw std::logic_error("no unit table for " + e.kind);
}

// The number of fields of a line: the name, then one per column, two for the schedule.
std::size_t FieldCount(const UnitTable& t) {
    // For the dispatchable load, the name, seven single fields and the schedule's two make 10. The
    // number serves the messages; a line is not measured against it up front.
    std::size_t n = 1;
    for (const auto& c : t.columns) n += c.kind == Column::Kind::Schedule ? 2 : 1;
    return n;
}

// Shared by the unit tables and the virtual bids. The two skipped lines are the keyword and the
// header, which is what both exports write ahead of the records.
ImportSpec PlainSpec(const CatalogueEntry& e) {
    ImportSpec s;
    s.hourglass = MainHourglass::Records;
    s.confirm = "Continue to import may change all the existing data!\r\nContinue?";
    s.confirmIcon = MsgIcon::Exclamation;
    s.proposedFile = e.ProposedFile(e.item, true);
    s.keepsLog = false;
    s.test = KeywordTest::Line;
    s.keyword = e.keyword;
    s.skipLines = 2;
    s.errorTitled = false;
    // An error puts the pointer back before its box.
    s.pointerBeforeErrorBox = true;
    return s;
}

// A field the line must hold: a shorter line stops the import when the
// field is first read.
void Need(ImportSession& s, const Fields& f, std::size_t at, std::size_t expected) {
    // The index is 0-based, and expected is just quoted in the message. A line of 5 fields serves
    // index 4 and fails at index 5; a line with extra fields passes.
    if (at >= f.size())
        s.Fail("the line has " + std::to_string(f.size()) + " fields, " + std::to_string(expected) + " expected");
}

// A name that is not found stops the import (rolled back) with its message.
db::Value Resolve(ImportSession& s, const NameMap& map, const Fields& f, std::size_t at, const std::string& message,
                  std::size_t expected) {
    // Must come before f[at] is read, which has no bounds check of its own.
    Need(s, f, at, expected);
    const auto key = map.Find(f[at]);
    if (!key) s.StopAt(static_cast<int>(at), message, MsgIcon::None);
    return *key;
}

// Replaces the table with the file's lines, driven by the kind's column list. Each line is walked
// three times, so that an error in a name is reported ahead of one in a number. The index i
// advances by two at the schedule pair in all three walks, which keeps it on the column's field.
Outcome ImportUnitTable(ExchangeEnv& env, const CatalogueEntry& e, const std::string&) {
    const UnitTable& t = TableOf(e);
    return RunImport(env, PlainSpec(e), [&](ImportSession& s) {
        EmptyTable(env.db, t.table);
        // Names are taken as the line writes them (blanks count).
        constexpr auto asWritten = NameMap::Match::AsWritten;
        const NameMap units(env.db, "SELECT GeneratorName, GeneratorKey FROM Generator ORDER BY GeneratorName", asWritten);
        const NameMap shapes(env.db, "SELECT ShapeName, ShapeID FROM Shape ORDER BY ShapeID", asWritten);
        const NameMap fuels(env.db, "SELECT FuelName, FuelID FROM Fuel ORDER BY FuelID", asWritten);
        const NameMap areas(env.db, "SELECT LoadAreaName, LoadAreaID FROM LoadArea ORDER BY LoadAreaID", asWritten);
        const NameMap regions(env.db, "SELECT RegionName, RegionID FROM Region ORDER BY RegionID", asWritten);
        // n is the highest parameter number in use, the unit's key holding ?1. For the
        // dispatchable load the list runs to ReservePercent at ?8, then ScheduleMode at ?9 and
        // IndexAreaRegion at ?10.
        std::string cols = "GeneratorKey", marks = "?1";
        int n = 1;
        for (const auto& c : t.columns) {
            if (c.kind == Column::Kind::Schedule) {
                cols += ", ScheduleMode, IndexAreaRegion";
                marks += ", ?" + std::to_string(n + 1) + ", ?" + std::to_string(n + 2);
                n += 2;
            } else {
                cols += std::string(", ") + c.column;
                marks += ", ?" + std::to_string(++n);
            }
        }
        db::Statement insert =
            env.db.Prepare(std::string("INSERT INTO ") + t.table + " (" + cols + ") VALUES (" + marks + ")");
        const std::size_t count = FieldCount(t);
        Fields f;
        while (s.file.ReadPlain(f)) {
            const db::Value unit = Resolve(s, units, f, 0, "GeneratorName is not valid: " + f[0], count);
            // The names first (the unit, the profile or fuel, the schedule's
            // area or region), then the values; a field is needed when it is read.
            db::Value named;
            // Set anew for each line, so a schedule word other than area or region, an empty one
            // included, stores 0 and 0 and does not inherit the line before.
            db::Value mode(0), index(0);
            std::size_t i = 1;
            // First walk: the profile or fuel. One variable is enough for its key because none of
            // the tables has more than one Shape or Fuel column; a table with two would store the
            // last one in both places.
            for (const auto& c : t.columns) {
                if (c.kind == Column::Kind::Shape)
                    named = Resolve(s, shapes, f, i, "ShapeName is not valid: " + f[0], count);
                else if (c.kind == Column::Kind::Fuel)
                    named = Resolve(s, fuels, f, i, "FuelName is not valid: " + f[0], count);
                i += c.kind == Column::Kind::Schedule ? 2 : 1;
            }
            i = 1;
            for (const auto& c : t.columns) {
                if (c.kind == Column::Kind::Schedule) {
                    Need(s, f, i, count);
                    // The word may be in any case and have blanks around it, but the area or
                    // region name after it is looked up as written. For other words that name is
                    // not read.
                    const std::string word = ToLowerAscii(Trim(f[i]));
                    if (word == "area") {
                        mode = db::Value(1);
                        index = Resolve(s, areas, f, i + 1, "LoadAreaName is not valid: " + f[0], count);
                    } else if (word == "region") {
                        mode = db::Value(2);
                        index = Resolve(s, regions, f, i + 1, "RegionName is not valid: " + f[0], count);
                    }
                }
                i += c.kind == Column::Kind::Schedule ? 2 : 1;
            }
            db::Params values{unit};
            i = 1;
            for (const auto& c : t.columns) {
                if (c.kind == Column::Kind::Value || c.kind == Column::Kind::Whole) Need(s, f, i, count);
                switch (c.kind) {
                    case Column::Kind::Value: values.push_back(SingleGeneral(NumberAt(s, f, i, c.column))); break;
                    case Column::Kind::Whole: values.push_back(WholeAt(s, f, i, c.column)); break;
                    case Column::Kind::Shape:
                    case Column::Kind::Fuel: values.push_back(named); break;
                    case Column::Kind::Schedule:
                        values.push_back(mode);
                        values.push_back(index);
                        // The pair takes two fields, and the increment after the switch covers
                        // one.
                        ++i;
                        break;
                }
                ++i;
            }
            insert.Reset();
            insert.BindAll(values);
            insert.Execute();
        }
    });
}

Outcome ExportUnitTable(ExchangeEnv& env, const CatalogueEntry& e, const std::string&) {
    const UnitTable& t = TableOf(e);
    return RunExport(env, {e.ProposedFile(e.item, false), "", "Export error: "}, [&](ExchangeWriter& w, Progress&) {
        w.Line(e.keyword);
        w.Line(t.header);
        // The schedule yields two result columns, mode and name, so a result column has the same
        // index as the file field, and the loop that writes a line can step as the import does.
        std::string cols;
        for (const auto& c : t.columns) {
            switch (c.kind) {
                case Column::Kind::Value:
                case Column::Kind::Whole: cols += std::string(", u.") + c.column; break;
                case Column::Kind::Shape:
                    cols += ", (SELECT ShapeName FROM Shape WHERE ShapeID = u.InCurve ORDER BY rowid LIMIT 1)";
                    break;
                case Column::Kind::Fuel:
                    cols += ", (SELECT FuelName FROM Fuel WHERE FuelID = u.FuelID ORDER BY rowid LIMIT 1)";
                    break;
                case Column::Kind::Schedule:
                    cols += ", u.ScheduleMode, CASE u.ScheduleMode "
                            "WHEN 1 THEN (SELECT LoadAreaName FROM LoadArea WHERE LoadAreaID = u.IndexAreaRegion) "
                            "WHEN 2 THEN (SELECT RegionName FROM Region WHERE RegionID = u.IndexAreaRegion) END";
                    break;
            }
        }
        // The inner join leaves out rows whose key has no generator, as there is no name to write
        // for them.
        for (const auto& r : QueryRows(env.db, "SELECT g.GeneratorName" + cols + " FROM Generator g INNER JOIN " +
                                                   t.table + " u ON g.GeneratorKey = u.GeneratorKey "
                                                   "ORDER BY g.GeneratorName, u.rowid")) {
            std::string line = PlainValueText(r[0]) + ",";
            std::size_t i = 1;
            for (const auto& c : t.columns) {
                switch (c.kind) {
                    case Column::Kind::Value:
                        line += SingleGeneralText(r[i], "") + ",";
                        break;
                    case Column::Kind::Whole: line += PlainValueText(r[i]) + ","; break;
                    case Column::Kind::Shape:
                    case Column::Kind::Fuel: line += (r[i].IsNull() ? std::string("N/A") : PlainValueText(r[i])) + ","; break;
                    case Column::Kind::Schedule: {
                        const long long mode = r[i].IsNull() ? 0 : r[i].AsInt64();
                        const std::string name = r[i + 1].IsNull() ? "N/A" : r[i + 1].AsText();
                        // An ID without an area or region gives N/A, as in "Area,N/A,". For a mode
                        // other than 1 or 2 both fields stay empty and the line gets two bare
                        // commas; the import stores 0 and 0 for an empty mode word.
                        if (mode == 1) line += "Area," + name + ",";
                        else if (mode == 2) line += "Region," + name + ",";
                        else line += ",,";
                        ++i;
                        break;
                    }
                }
                ++i;
            }
            w.Line(line);
        }
    });
}

// ---- Virtual bids ----

Outcome ImportVirtualBid(ExchangeEnv& env, const CatalogueEntry& e, const std::string&) {
    // Splits a line into rows of key, type and value: VBType, then CAPn and PRICEn for each block
    // in use, at most 21 rows. The 22 quoted in the messages is the name, the type and ten pairs.
    return RunImport(env, PlainSpec(e), [&](ImportSession& s) {
        EmptyTable(env.db, "VirtualBid");
        const NameMap units(env.db, "SELECT GeneratorName, GeneratorKey FROM Generator ORDER BY GeneratorName",
                            NameMap::Match::AsWritten);
        db::Statement insert = env.db.Prepare("INSERT INTO VirtualBid (GeneratorKey, Type, Value) VALUES (?1, ?2, ?3)");
        const auto add = [&](const db::Value& key, const std::string& type, const db::Value& value) {
            insert.Reset();
            insert.BindAll({key, type, value});
            insert.Execute();
        };
        Fields f;
        while (s.file.ReadPlain(f)) {
            const db::Value key = Resolve(s, units, f, 0, "GeneratorName is not valid: " + f[0], 22);
            Need(s, f, 1, 22);
            // The text must be exactly 1 or 2, without blanks, so the stoi below gets nothing else
            // to convert.
            if (f[1] != "1" && f[1] != "2") s.StopAt(1, "Virtual bid yype is not valid: " + f[1], MsgIcon::None);
            add(key, "VBType", std::stoi(f[1]));
            for (int b = 0; b < 10; ++b) {
                const std::size_t ci = 2 + 2 * static_cast<std::size_t>(b);
                // Each block's capacity and price are single-precision numbers: an empty field is none.
                Need(s, f, ci, 22);
                const double cap = SingleAt(s, f[ci], "Cap" + std::to_string(b));
                Need(s, f, ci + 1, 22);
                const double price = SingleAt(s, f[ci + 1], "Price" + std::to_string(b));
                // The first block with neither a positive capacity nor a positive price ends the
                // line; later blocks are not read and may be missing. With 50/20, 0/0, 30/10 the
                // rows are VBType, CAP0 and PRICE0. A pair 0/5 is kept, and the negated tests make
                // a NaN count as not positive.
                if (!(static_cast<float>(cap) > 0) && !(static_cast<float>(price) > 0)) break;
                add(key, "CAP" + std::to_string(b), db::Value(cap));
                add(key, "PRICE" + std::to_string(b), db::Value(price));
            }
        }
    });
}

Outcome ExportVirtualBid(ExchangeEnv& env, const CatalogueEntry& e, const std::string&) {
    return RunExport(env, {e.ProposedFile(e.item, false), "", "Export error: "}, [&](ExchangeWriter& w, Progress&) {
        w.Line(e.keyword);
        w.Line("Generator Name, Virtual Bid Type, Cap0, Price0, Cap1, Price1, Cap2, Price2, Cap3, Price3, Cap4, Price4, "
               "Cap5, Price5, Cap6, Price6, Cap7, Price7, Cap8, Price8, Cap9, Price9");
        // The rows are folded back into one line per unit. The sort keeps a unit's rows together,
        // and as VBType sorts after CAP and PRICE, a line can be written just when the unit's last
        // row has been seen.
        const auto rows = QueryRows(env.db,
                                    "SELECT g.GeneratorName, v.Type, v.Value FROM Generator g INNER JOIN VirtualBid v "
                                    "ON g.GeneratorKey = v.GeneratorKey ORDER BY g.GeneratorName, g.GeneratorKey, v.Type");
        std::string unit;
        // Tells the first row apart, since unit starts empty, and keeps an empty table from
        // producing a line.
        bool any = false;
        long long type = 1;  // a unit without a "VBType" row is written as a supply bid
        // Capacity of block i at 2i, price at 2i + 1. A block without rows stays at 0/0, the pair
        // that ends the import's reading of a line.
        std::vector<std::string> blocks(20, "0");
        const auto flush = [&] {
            if (!any) return;
            Fields line{unit, std::to_string(type)};
            line.insert(line.end(), blocks.begin(), blocks.end());
            w.Plain(line);
        };
        for (const auto& r : rows) {
            if (!any || r[0].AsText() != unit) {
                flush();
                unit = r[0].AsText();
                any = true;
                type = 1;
                blocks.assign(20, "0");
            }
            const std::string t = r[1].AsText();
            if (t == "VBType") {
                type = static_cast<long long>(std::nearbyint(r[2].AsDouble()));
            } else {
                for (const char* prefix : {"CAP", "PRICE"}) {
                    const std::string p = prefix;
                    // The type must be the prefix and exactly one digit: CAP3 goes to blocks[6],
                    // PRICE3 to blocks[7], while CAP10 or an unknown type is passed over. The cast
                    // is needed because isdigit is undefined for negative char values.
                    if (t.size() == p.size() + 1 && t.compare(0, p.size(), p) == 0 && std::isdigit(static_cast<unsigned char>(t.back()))) {
                        const std::size_t i = static_cast<std::size_t>(t.back() - '0');
                        blocks[2 * i + (p == "PRICE" ? 1 : 0)] = SingleGeneralText(r[2], "0");
                    }
                }
            }
        }
        // No row follows the last unit to trigger its line.
        flush();
    });
}

}  // namespace

void RegisterStorageKinds(Catalogue& c) {
    // The same reader and writer serve the three kinds; they find their table by the entry's kind,
    // so a new UnitTables entry is registered here without further code.
    for (const auto& t : UnitTables()) {
        // One line per unit.
        RecordRules rules;
        rules.key = {0};
        RegisterRules(t.kind, std::move(rules));
        c.RegisterReader(t.kind, ImportUnitTable, 2);
        c.RegisterWriter(t.kind, ExportUnitTable);
    }
    c.RegisterReader("VirtualBidGeneralInfoCsv", ImportVirtualBid, 2);
    c.RegisterWriter("VirtualBidGeneralInfoCsv", ExportVirtualBid);
}

}  // namespace tq::csvx
