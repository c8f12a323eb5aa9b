// Bid patterns, bid curves, start-up costs, ramping-rate penalties and the
// multiple fuel options of thermal units.
#include "app/core/csvx/KindHelpers.h"
#include "app/core/csvx/UnitKinds.h"
#include "app/core/shell/PublicCalendar.h"

#include <array>
#include <cmath>
#include <map>
#include <set>

namespace tq::csvx {

namespace {

using app::MsgIcon;
using Fields = std::vector<std::string>;

// The position in this list is the code kept in BidModifier.PatternType: the import stores what
// IndexOf returns and the export indexes the list with the stored number, so "Daily" is 1 both
// ways. Reordering or inserting entries would change the meaning of rows already stored; a new
// pattern belongs at the end.
const std::array<const char*, 3> kPatterns = {"Hourly", "Daily", "Monthly"};
// Positions are stored as ModifierType codes in the same way, 0 for "Adder" and 1 for
// "Multiplier", so the order is part of the data.
const std::array<const char*, 2> kModifiers = {"Adder", "Multiplier"};

// Shared set-up for the bid curve, start-up cost and ramping imports; the bid curve import then
// overrides the log and hourglass settings. The two skipped lines match the keyword line and the
// heading line that the exporters here write before their data.
ImportSpec PlainSpec(const CatalogueEntry& e) {
    ImportSpec s;
    s.hourglass = MainHourglass::Records;
    s.confirm = "Continue to import may change all the existing data!\r\nContinue?";
    s.confirmIcon = MsgIcon::Exclamation;
    s.proposedFile = e.ProposedFile(e.item, true);
    s.test = KeywordTest::Line;
    s.keyword = e.keyword;
    s.skipLines = 2;
    s.keepsLog = false;
    s.errorTitled = false;
    s.pointerBeforeErrorBox = true;
    return s;
}

ExportSpec PlainExport(const CatalogueEntry& e) { return {e.ProposedFile(e.item, false), "", "Export error: "}; }

// Lines from ReadPlain can have differing lengths, so this must run before a column is indexed.
// Callers read the fields straight afterwards and so rely on Fail not returning. Only a minimum is
// enforced: extra trailing fields pass.
void NeedFields(const ImportSession& s, const Fields& f, std::size_t count) {
    if (f.size() < count)
        s.Fail("the line has " + std::to_string(f.size()) + " fields, " + std::to_string(count) + " expected");
}

// Turns the name in column `at` into its database key, or stops the import at that column with the
// given message. The key is dereferenced right after StopAt, so StopAt must not return. The column
// is not range-checked here; for any column past the first, call NeedFields beforehand.
db::Value Resolve(ImportSession& s, const NameMap& map, const Fields& f, std::size_t at, const std::string& message) {
    const auto key = map.Find(f[at]);
    if (!key) s.StopAt(static_cast<int>(at), message, MsgIcon::None);
    return *key;
}

// Compares without regard to case or outer blanks, so " daily " gives 1 in kPatterns. Text that
// matches no entry gives -1, which callers must test before storing the result or using it as an
// index.
int IndexOf(const std::string& text, const auto& names) {
    const std::string u = ToUpper(Trim(text));
    for (std::size_t i = 0; i < names.size(); ++i)
        if (u == ToUpper(names[i])) return static_cast<int>(i);
    return -1;
}

// ---- Bid pattern ----

Outcome ImportGeneratorBidPattern(ExchangeEnv& env, const CatalogueEntry& e, const std::string&) {
    // A single-pass import: lines that cannot be used are logged or passed over and the rest are
    // stored, unlike the bid curve import, which stores nothing when a name is wrong.
    ImportSpec spec;
    spec.hourglass = MainHourglass::Records;
    spec.confirm = "Continue to import may change all the existing bid Pattern data!\r\nAre you sure to continue?";
    spec.confirmIcon = MsgIcon::Critical;
    spec.confirmTitle = spec.title = "Import Bid Pattern Data";
    spec.proposedFile = e.ProposedFile(e.item, true);
    spec.keyword = e.keyword;
    spec.skipLines = 2;
    return RunImport(env, spec, [&](ImportSession& s) {
        // The table is emptied before the first line is read, so the file replaces the stored
        // patterns instead of being merged with them.
        EmptyTable(env.db, "BidModifier");
        db::Statement insert = env.db.Prepare(
            "INSERT INTO BidModifier (GeneratorKey, PatternType, Seq, ModifierType, V1, V2, V3, V4, V5, V6, V7) "
            "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11)");
        Fields f;
        // Records are asked for with 12 fields, which is what lets the code below index up to
        // f[11] without a NeedFields call. Column 1, the generator name, is not used: the key in
        // column 0 alone decides the unit.
        while (s.file.ReadRecord(12, f)) {
            if (Trim(f[0]).empty()) continue;
            const int pattern = IndexOf(f[2], kPatterns), modifier = IndexOf(f[4], kModifiers);
            if (pattern < 0 || modifier < 0) {
                // The writer's own "NA" lines of units without a pattern stay quiet.
                if (!(ToUpper(Trim(f[2])) == "NA" && ToUpper(Trim(f[4])) == "NA"))
                    s.log.Quoted(f, pattern < 0 ? ": unknown pattern type" : ": unknown modifier type");
                continue;
            }
            // Whole-number columns take the nearest whole number (halves to even).
            db::Params values{static_cast<long long>(std::nearbyint(LeadingNumber(f[0]))), pattern,
                              static_cast<long long>(std::nearbyint(LeadingNumber(f[3]))), modifier};
            for (std::size_t i = 5; i < 12; ++i) values.push_back(SingleGeneral(LeadingNumber(f[i])));
            // One prepared statement serves all lines, so it is reset before new values are bound
            // and it is run again.
            insert.Reset();
            insert.BindAll(values);
            insert.Execute();
        }
    });
}

Outcome ExportGeneratorBidPattern(ExchangeEnv& env, const CatalogueEntry& e, const std::string&) {
    return RunExport(env, {e.ProposedFile(e.item, false), "Export Thermal Bid Pattern Info."},
                     [&](ExchangeWriter& w, Progress& p) {
                         // The keyword line and the heading line together are the two lines that
                         // the import skips; adding another line here would need a change to
                         // skipLines as well.
                         WriteKeywordLine(w, e.keyword);
                         WriteTexts(w, {"GeneratorKey", "Generator Name", "Pattern Type", "SEQ", "Modifier Type", "V1",
                                        "V2", "V3", "V4", "V5", "V6", "V7"});
                         // The inner join leaves out modifiers whose generator no longer exists.
                         // Sorting ends with rowid, so rows that are equal in the other columns
                         // still come out in a fixed order.
                         const auto rows = QueryRows(
                             env.db, "SELECT b.GeneratorKey, g.GeneratorName, b.PatternType, b.Seq, b.ModifierType, b.V1, "
                                     "b.V2, b.V3, b.V4, b.V5, b.V6, b.V7 FROM BidModifier b INNER JOIN Generator g "
                                     "ON b.GeneratorKey = g.GeneratorKey "
                                     "ORDER BY b.GeneratorKey, b.PatternType, b.Seq, b.ModifierType, b.rowid");
                         if (!rows.empty()) p.Start(static_cast<int>(rows.size()));
                         // Remembers which units got at least one line, so that the second loop
                         // can write a placeholder line for the others.
                         std::set<long long> withRows;
                         // Translates a stored code back to its word. A null, negative or too
                         // large code ends the export with an error, because there is no word that
                         // the import could turn back into that code.
                         const auto name = [](const db::Value& v, const auto& names) {
                             const long long i = v.IsNull() ? -1 : v.AsInt64();
                             if (i < 0 || i >= static_cast<long long>(names.size()))
                                 throw ExchangeError("a bid modifier has the code " + v.AsText() + ", which has no name");
                             return XValue::Text(names[static_cast<std::size_t>(i)]);
                         };
                         for (const auto& r : rows) {
                             withRows.insert(r[0].AsInt64());
                             std::vector<XValue> line{XValue::Number(r[0]), XValue::Of(r[1]), name(r[2], kPatterns),
                                                      XValue::Number(r[3]), name(r[4], kModifiers)};
                             for (std::size_t i = 5; i < 12; ++i) line.push_back(XValue::Number(SingleGeneral(r[i])));
                             w.Quoted(line);
                             p.Step();
                         }
                         const auto units = QueryRows(env.db, "SELECT GeneratorKey, GeneratorName FROM Generator ORDER BY rowid");
                         // Progress is started afresh for the second loop, which steps once per
                         // unit whether or not it writes a line.
                         if (!units.empty()) p.Start(static_cast<int>(units.size()));
                         for (const auto& u : units) {
                             if (!withRows.count(u[0].AsInt64())) {
                                 std::vector<XValue> line{XValue::Number(u[0]), XValue::Of(u[1])};
                                 // Two columns plus ten "NA" make the 12 fields of a normal
                                 // record. Columns 2 and 4 are then both "NA", which is the
                                 // combination that the import passes over without logging.
                                 for (int i = 0; i < 10; ++i) line.push_back(XValue::Text("NA"));
                                 w.Quoted(line);
                             }
                             p.Step();
                         }
                     });
}

// ---- Bid curve (two passes) ----

Outcome ImportThermalBidCurve(ExchangeEnv& env, const CatalogueEntry& e, const std::string&) {
    // Works in two passes over the file. The first only checks names and collects the units that
    // are bid; the second stores the lines. BidCurve is not emptied until the first pass has ended
    // without a failure, so a file with a wrong or missing name leaves the stored curves as they
    // were.
    ImportSpec spec = PlainSpec(e);
    spec.keepsLog = true;
    spec.logAt = ImportSpec::LogAt::AfterKeyword;
    spec.hourglass = MainHourglass::SecondPass;
    return RunImport(env, spec, [&](ImportSession& s) {
        // The map holds only units of type 1, so the name of an existing unit of another type is
        // reported as invalid too.
        const NameMap units(env.db,
                            "SELECT GeneratorName, GeneratorKey FROM Generator WHERE GeneratorType = 1 ORDER BY GeneratorName",
                            NameMap::Match::AsWritten);
        bool failed = false;
        Fields f;
        std::set<std::int64_t> named;
        bool any = false;
        while (s.file.ReadPlain(f)) {
            // The count is checked before the name, since the log entry below copies fields 1 to
            // 10 of the line.
            NeedFields(s, f, 11);
            any = true;
            const auto unit = units.Find(f[0]);
            if (!unit) {
                s.log.Plain("Invalid UnitName: " + f[0], Fields(f.begin() + 1, f.begin() + 11), 0);
                // The failure is only noted here, so the pass goes on and a single run logs all
                // the wrong names in the file.
                failed = true;
            } else if (unit->Type() == db::ValueType::Integer) {
                named.insert(unit->AsInt64());
            }
        }
        // The table becomes the file's lines: a thermal unit that has a bid
        // curve now and no line in the file would lose it, and the engine
        // refuses a case whose thermal units are not all bid. (A file without
        // lines is refused as such.)
        if (any) {
            // Compares by key, not by name. If units A and B have curves now and the file names
            // only A, B is logged as missing and the import fails; a unit that has no curve yet
            // may be left out of the file.
            for (const auto& [name, key] : UnitsWithRows(env.db, "BidCurve", 1)) {
                if (named.count(key) != 0) continue;
                s.log.LineFor(s.file.FileName(), "Missing UnitName: " + name);
                failed = true;
            }
        }
        // Has to come before EmptyTable: this is the point that keeps a failed check from costing
        // the stored curves.
        if (failed) StopAfterCheckPass(s);
        // The first pass has read to the end of the file, so without this the second loop would
        // find no lines and the table would stay empty.
        s.Rewind();
        // Every name is a thermal unit: the file's lines become the table.
        EmptyTable(env.db, "BidCurve");
        const char* cols[] = {"MinInputBid", "Bid2", "Bid3", "Bid4", "Bid5", "Bid6", "Bid7", "StartupCostBid", "MUTBid",
                              "MDTBid"};
        db::Statement insert = env.db.Prepare(
            "INSERT INTO BidCurve (GeneratorKey, MinInputBid, Bid2, Bid3, Bid4, Bid5, Bid6, Bid7, StartupCostBid, "
            "MUTBid, MDTBid) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11)");
        while (s.file.ReadPlain(f)) {
            NeedFields(s, f, 11);
            // Dereferenced without a test because the first pass has looked up the same names in
            // the same map. Weakening that check would make this line invalid.
            const db::Value unit = *units.Find(f[0]);
            db::Params values{unit};
            // Every bid column is single precision.
            for (std::size_t i = 0; i < 10; ++i) values.push_back(SingleGeneral(NumberAt(s, f, i + 1, cols[i])));
            insert.Reset();
            insert.BindAll(values);
            insert.Execute();
        }
    });
}

// Writes the layout that the import expects: a keyword line, a heading line, then the name and ten
// values. Units without a BidCurve row get no line.
Outcome ExportThermalBidCurve(ExchangeEnv& env, const CatalogueEntry& e, const std::string&) {
    return RunExport(env, PlainExport(e), [&](ExchangeWriter& w, Progress&) {
        w.Line(e.keyword);
        w.Line("UnitName,MinInputBid,Bid2,Bid3,Bid4,Bid5,Bid6,Bid7,StartupCostBid,MUTBid,MDTBid");
        for (const auto& r : QueryRows(env.db, "SELECT g.GeneratorName, b.MinInputBid, b.Bid2, b.Bid3, b.Bid4, b.Bid5, "
                                               "b.Bid6, b.Bid7, b.StartupCostBid, b.MUTBid, b.MDTBid FROM Generator g "
                                               "INNER JOIN BidCurve b ON g.GeneratorKey = b.GeneratorKey "
                                               "ORDER BY g.GeneratorName, b.rowid")) {
            Fields line{PlainValueText(r[0])};
            for (std::size_t i = 1; i < r.size(); ++i) line.push_back(SingleGeneralText(r[i], ""));
            w.Plain(line);
        }
    });
}

// ---- Start-up cost ----

Outcome ImportGeneratorStartupCost(ExchangeEnv& env, const CatalogueEntry& e, const std::string&) {
    // A single pass that empties the table first and stops at the first name it cannot resolve,
    // without collecting further errors.
    return RunImport(env, PlainSpec(e), [&](ImportSession& s) {
        EmptyTable(env.db, "GenStartupCost");
        const NameMap units(env.db, "SELECT GeneratorName, GeneratorKey FROM Generator ORDER BY GeneratorName",
                            NameMap::Match::AsWritten);
        const NameMap fuels(env.db, "SELECT FuelName, FuelID FROM Fuel ORDER BY FuelID", NameMap::Match::AsWritten);
        Fields f;
        while (s.file.ReadPlain(f)) {
            // Each name is checked once the line has reached it.
            const db::Value unit = Resolve(s, units, f, 0, "GeneratorName is not valid: " + f[0]);
            NeedFields(s, f, 4);
            const db::Value fuel = Resolve(s, fuels, f, 3, "FuelName is not valid: " + f[3]);
            NeedFields(s, f, 6);
            // Parameters follow the column order of the file, with the fuel's ID standing in for
            // the name in column 3.
            env.db.Execute("INSERT INTO GenStartupCost (GeneratorKey, StartupCostFixed, ColdStartCost, StartupFuelID, "
                           "Alpha, StartupTime) VALUES (?1, ?2, ?3, ?4, ?5, ?6)",
                           {unit, SingleGeneral(NumberAt(s, f, 1, "Fixed Startup Cost")),
                            SingleGeneral(NumberAt(s, f, 2, "Cold Start Cost")), fuel,
                            SingleGeneral(NumberAt(s, f, 4, "Alpha")), SingleGeneral(NumberAt(s, f, 5, "StartupTime"))});
        }
    });
}

Outcome ExportGeneratorStartupCost(ExchangeEnv& env, const CatalogueEntry& e, const std::string&) {
    return RunExport(env, PlainExport(e), [&](ExchangeWriter& w, Progress&) {
        w.Line(e.keyword);
        w.Line("Unit Name,Fixed Startup Cost,Cold Start Cost,Startup Fuel,Alpha,StartupTime");
        // The fuel name comes from a subquery limited to one row. A join would repeat the cost
        // line if two fuels shared an ID and drop it if none had it; here the name is simply null
        // in the second case and is written as "N/A".
        for (const auto& r : QueryRows(env.db, "SELECT g.GeneratorName, s.StartupCostFixed, s.ColdStartCost, "
                                               "(SELECT FuelName FROM Fuel WHERE FuelID = s.StartupFuelID ORDER BY rowid "
                                               "LIMIT 1), s.Alpha, s.StartupTime FROM Generator g INNER JOIN "
                                               "GenStartupCost s ON g.GeneratorKey = s.GeneratorKey "
                                               "ORDER BY g.GeneratorName, s.rowid")) {
            std::string line;
            for (std::size_t i = 0; i < r.size(); ++i) {
                if (i == 0) line += PlainValueText(r[i]);
                else if (i == 3) line += r[i].IsNull() ? std::string("N/A") : PlainValueText(r[i]);
                else line += SingleGeneralText(r[i], "");
                // A comma follows the last value too, so each line ends with one. The import
                // accepts this because NeedFields sets only a lower limit of six fields.
                line += ",";
            }
            w.Line(line);
        }
    });
}

// ---- Ramping rate penalty ----

Outcome ImportGeneratorRampingRatePenalty(ExchangeEnv& env, const CatalogueEntry& e, const std::string&) {
    // Spreads one line over several rows of Type and Value: one row for the flag and three for
    // each block in use, so at most 1 + 3 * 7 = 22 rows per line.
    return RunImport(env, PlainSpec(e), [&](ImportSession& s) {
        EmptyTable(env.db, "RampingRatePenalty");
        const NameMap units(env.db, "SELECT GeneratorName, GeneratorKey FROM Generator ORDER BY GeneratorName",
                            NameMap::Match::AsWritten);
        db::Statement insert =
            env.db.Prepare("INSERT INTO RampingRatePenalty (GeneratorKey, Type, Value) VALUES (?1, ?2, ?3)");
        const auto add = [&](const db::Value& key, const std::string& type, const db::Value& value) {
            insert.Reset();
            insert.BindAll({key, type, SingleGeneral(value)});
            insert.Execute();
        };
        Fields f;
        while (s.file.ReadPlain(f)) {
            const db::Value unit = Resolve(s, units, f, 0, "GeneratorName is not valid: " + f[0]);
            NeedFields(s, f, 2);
            // The comparison is exact, including case and blanks, so "yes" or " Yes" stops the
            // import.
            if (f[1] != "Yes" && f[1] != "No")
                s.StopAt(1, "Generator IfUseRampingPenalty is not valid: " + f[1], MsgIcon::None);
            add(unit, "IfUseRampingPenalty", f[1] == "Yes" ? 1 : 0);
            for (int k = 0; k < 7; ++k) {
                // Each block takes three columns after the name and the flag: k = 0 reads columns
                // 2 to 4 and k = 6 reads columns 20 to 22.
                const std::size_t at = 2 + 3 * static_cast<std::size_t>(k);
                // Checked block by block, so a line may end early once a block has closed the
                // list. With a first capacity of 0, five fields are enough.
                NeedFields(s, f, at + 3);
                // The messages count blocks from 1 like the headings, while the stored type names
                // count from 0: ChangeCap1 becomes RampingBlockCap0. The export relies on the same
                // shift.
                const db::Value cap = NumberAt(s, f, at, "ChangeCap" + std::to_string(k + 1));
                const db::Value up = NumberAt(s, f, at + 1, "RampUpCost" + std::to_string(k + 1));
                const db::Value down = NumberAt(s, f, at + 2, "RampDownCost" + std::to_string(k + 1));
                // The first capacity that is not above zero ends the list, and later blocks on the
                // line are not read even if they are filled. Written as a negated test, it also
                // stops on a value that is not a number.
                if (!(cap.AsDouble() > 0)) break;
                add(unit, "RampingBlockCap" + std::to_string(k), cap);
                add(unit, "RampingUpCost" + std::to_string(k), up);
                add(unit, "RampingDownCost" + std::to_string(k), down);
            }
        }
    });
}

Outcome ExportGeneratorRampingRatePenalty(ExchangeEnv& env, const CatalogueEntry& e, const std::string&) {
    return RunExport(env, PlainExport(e), [&](ExchangeWriter& w, Progress&) {
        w.Line(e.keyword);
        std::string head = "Generator Name, IfSelected, ";
        for (int k = 1; k <= 7; ++k) {
            const std::string n = std::to_string(k);
            head += "ChangeCap" + n + ", RampUpCost" + n + ", RampDownCost" + n + (k < 7 ? "," : "");
        }
        w.Line(head);
        // The loop below writes a unit out as soon as the name changes, so the rows of one unit
        // must arrive together; the sort order provides that.
        const auto rows = QueryRows(env.db, "SELECT g.GeneratorName, r.Type, r.Value FROM Generator g INNER JOIN "
                                            "RampingRatePenalty r ON g.GeneratorKey = r.GeneratorKey "
                                            "ORDER BY g.GeneratorName, g.GeneratorKey, r.Type");
        std::string unit;
        bool any = false, flag = false;
        // Seven blocks of three values, in file order. Blocks without rows stay "0", and a
        // capacity of 0 is what the import reads as the end of the list.
        std::vector<std::string> values(21, "0");
        // Writes the unit collected so far. It does nothing before the first row has been seen, so
        // an empty table gives only the keyword and heading lines.
        const auto flush = [&] {
            if (!any) return;
            Fields line{unit, flag ? "Yes" : "No"};
            line.insert(line.end(), values.begin(), values.end());
            w.Plain(line);
        };
        // The order gives the place within a block: capacity, up cost, down cost. The names are in
        // capitals because the stored type is converted with ToUpper before the comparison.
        const char* kinds[] = {"RAMPINGBLOCKCAP", "RAMPINGUPCOST", "RAMPINGDOWNCOST"};
        for (const auto& r : rows) {
            if (!any || r[0].AsText() != unit) {
                flush();
                unit = r[0].AsText();
                any = true;
                flag = false;
                values.assign(21, "0");
            }
            const std::string type = ToUpper(r[1].AsText());
            if (type == "IFUSERAMPINGPENALTY") {
                flag = std::nearbyint(r[2].AsDouble()) == 1;
                continue;
            }
            for (std::size_t j = 0; j < 3; ++j) {
                const std::string p = kinds[j];
                // Accepts only a known name followed by exactly one digit from 0 to 6, which keeps
                // the index below within the 21 values. Rows with other types are ignored.
                if (type.size() == p.size() + 1 && type.compare(0, p.size(), p) == 0 && type.back() >= '0' &&
                    type.back() <= '6')
                    values[3 * static_cast<std::size_t>(type.back() - '0') + j] = SingleGeneralText(r[2], "0");
            }
        }
        // The last unit has no following name change to trigger its line, so it is written here.
        flush();
    });
}

// ---- Multiple fuel options ----

Outcome ImportGeneratorMultiFuelOptions(ExchangeEnv& env, const CatalogueEntry& e, const std::string&) {
    ImportSpec spec;
    spec.hourglass = MainHourglass::Records;
    spec.confirm = "Continue to import may change all the existing data!\r\nAre you sure to continue?";
    spec.confirmIcon = MsgIcon::Exclamation;
    spec.confirmTitle = spec.title = "Import Data of Multiple Fule Options";
    spec.proposedFile = e.ProposedFile(e.item, true);
    spec.keyword = e.keyword;
    spec.skipLines = 2;
    // Lines with reversed dates, unknown names or overlapping periods are logged and left out
    // while the import goes on; a field that is not a date ends it.
    return RunImport(env, spec, [&](ImportSession& s) {
        EmptyTable(env.db, "GenMultiFuel");
        const NameMap units(env.db, "SELECT GeneratorName, GeneratorKey FROM Generator ORDER BY rowid",
                            NameMap::Match::AsWritten);
        const NameMap fuels(env.db, "SELECT FuelName, FuelID FROM Fuel ORDER BY rowid", NameMap::Match::AsWritten);
        // Holds the periods accepted so far for each generator key. Looking here is enough to find
        // overlaps, as the table was emptied above and contains only lines of this file.
        std::map<long long, std::vector<std::pair<double, double>>> periods;
        long long counter = 0;
        Fields f;
        while (s.file.ReadRecord(4, f)) {
            const std::string unitName = Trim(f[0]), fuelName = Trim(f[1]);
            const OleDateTime from = app::ParseDateText(DropMarkers(f[2])), to = app::ParseDateText(DropMarkers(f[3]));
            if (!from.IsValid()) s.Fail("StartDate: '" + f[2] + "' is not a date");
            if (!to.IsValid()) s.Fail("EndDate: '" + f[3] + "' is not a date");
            const std::string fields = f[0] + ", " + f[1] + ", " + f[2] + ", " + f[3];
            const auto logOne = [&](const std::string& text) { s.log.Line(QuotedLine({XValue::Text(text)})); };
            // Equal dates pass, so a period of a single day is allowed.
            if (from.Value() > to.Value()) {
                logOne("The ending date of this record is earlier than its starting date. ==>" + fields);
                continue;
            }
            const auto unit = units.Find(unitName);
            if (!unit) {
                logOne("Generator '" + unitName + "' not found.");
                continue;
            }
            const auto fuel = fuels.Find(fuelName);
            if (!fuel) {
                logOne("Fuel '" + fuelName + "' not found.");
                continue;
            }
            // The list belongs to the unit and not to the unit and fuel together, so two different
            // fuels may not overlap for the same generator either.
            auto& mine = periods[unit->AsInt64()];
            bool overlaps = false;
            for (const auto& [a, b] : mine) {
                const double x = from.Value(), y = to.Value();
                // Both ends count as part of a period. After 1 to 31 January, a period starting on
                // 31 January overlaps, while one starting on 1 February is accepted.
                if ((x <= a && a <= y) || (x <= b && b <= y) || (a <= x && x <= b) || (a <= y && y <= b)) overlaps = true;
            }
            if (overlaps) {
                logOne("This record has an overlapped duration with a previous input. ==> " + fields);
                continue;
            }
            // Only accepted lines are remembered, so a rejected period does not block a later one.
            mine.emplace_back(from.Value(), to.Value());
            // Periods always cover whole days, from hour 1 of the first date to hour 24 of the
            // last. The counter rises only for lines that get this far, so IDs run from 1 without
            // gaps for skipped lines.
            env.db.Execute("INSERT INTO GenMultiFuel (GenMultiFuelID, GeneratorKey, FuelID, FuelName, FromHour, FromDate, "
                           "ToHour, ToDate) VALUES (?1, ?2, ?3, ?4, 1, ?5, 24, ?6)",
                           {++counter, *unit, *fuel, fuelName, from, to});
        }
    });
}

Outcome ExportGeneratorMultiFuelOptions(ExchangeEnv& env, const CatalogueEntry& e, const std::string&) {
    return RunExport(env, {e.ProposedFile(e.item, false), "Export Data of Thermal Fuel Options."},
                     [&](ExchangeWriter& w, Progress& p) {
                         WriteKeywordLine(w, e.keyword);
                         WriteTexts(w, {"GeneratorName", "FuelName", "StartDate", "EndDate"});
                         // Rows come out in the order they were inserted, and the fuel name is the
                         // one stored with the row, not looked up again in Fuel.
                         const auto rows = QueryRows(env.db, "SELECT g.GeneratorName, m.FuelName, m.FromDate, m.ToDate "
                                                             "FROM GenMultiFuel m INNER JOIN Generator g "
                                                             "ON m.GeneratorKey = g.GeneratorKey ORDER BY m.rowid");
                         if (!rows.empty()) p.Start(static_cast<int>(rows.size()));
                         for (const auto& r : rows) {
                             const auto date = [](const db::Value& v) {
                                 return v.IsNull() ? XValue::Null() : XValue::Text(app::FormatDateMDY(v.AsDate()));
                             };
                             w.Quoted({XValue::Of(r[0]), XValue::Of(r[1]), date(r[2]), date(r[3])});
                             p.Step();
                         }
                     });
}

}  // namespace

// Ties each kind's name to its reader, its writer and any extra record rules. The rules repeat
// facts that the import functions depend on, so a change to a file layout has to be made in both
// places.
void RegisterThermalBidKinds(Catalogue& c) {
    RecordRules bids;
    // The same count that ImportThermalBidCurve demands of each line: the name and ten values.
    bids.plainFields = 11;
    bids.key = {0};
    // The engine loads no thermal unit without its bid curve.
    bids.emptyRefusedIf = "SELECT 1 FROM Generator WHERE GeneratorType = 1 LIMIT 1";
    RegisterRules("ThermalBidCurveCsv", std::move(bids));
    c.RegisterReader("ThermalBidCurveCsv", ImportThermalBidCurve, 2);
    c.RegisterWriter("ThermalBidCurveCsv", ExportThermalBidCurve);
    c.RegisterReader("GeneratorMultiFuelOptionsCsv", ImportGeneratorMultiFuelOptions, 2);
    c.RegisterWriter("GeneratorMultiFuelOptionsCsv", ExportGeneratorMultiFuelOptions);
    AddWholeColumns("GeneratorBidPatternCsv", {{0, "GeneratorKey"}});
    // A line without a unit key, pattern type or modifier type is not stored.
    PassOver("GeneratorBidPatternCsv", [](const std::vector<std::string>& f) {
        return f.size() < 5 || Trim(f[0]).empty() || IndexOf(f[2], kPatterns) < 0 || IndexOf(f[4], kModifiers) < 0;
    });
    c.RegisterReader("GeneratorBidPatternCsv", ImportGeneratorBidPattern, 2);
    c.RegisterWriter("GeneratorBidPatternCsv", ExportGeneratorBidPattern);
    {
        // One start-up cost per unit.
        RecordRules rules;
        rules.key = {0};
        RegisterRules("GeneratorStartupCostCsv", std::move(rules));
    }
    c.RegisterReader("GeneratorStartupCostCsv", ImportGeneratorStartupCost, 2);
    c.RegisterWriter("GeneratorStartupCostCsv", ExportGeneratorStartupCost);
    c.RegisterReader("GeneratorRampingRatePenaltyCsv", ImportGeneratorRampingRatePenalty, 2);
    c.RegisterWriter("GeneratorRampingRatePenaltyCsv", ExportGeneratorRampingRatePenalty);
}

}  // namespace tq::csvx
