// Emission types, fuel and unit emission rates, emission groups and allowances.
#include "app/core/csvx/EmissionKinds.h"

#include "app/core/csvx/KindHelpers.h"
#include "app/core/csvx/UnitKinds.h"
#include "app/core/shell/PublicCalendar.h"

#include <algorithm>
#include <optional>
#include <set>
#include <unordered_map>

namespace tq::csvx {

namespace {

using app::MsgIcon;
using Fields = std::vector<std::string>;

const char* kConfirm = "Continue to import may change all the existing data!\r\nAre you sure to continue?";

// For the group functions, which are called without a catalogue entry. The kind must be in the
// catalogue, because the lookup result is used without a test.
const CatalogueEntry& EntryOf(const char* kind) { return *ExchangeCatalogue().FindKind(kind); }

// The readers of types and rates: no titles on their closing boxes, the
// error's description alone.
ImportSpec RateSpec(const CatalogueEntry& e, const std::string& title, int skip) {
    ImportSpec s;
    s.hourglass = MainHourglass::None;  // these readers leave the pointer alone
    s.confirm = kConfirm;
    s.confirmIcon = MsgIcon::Exclamation;
    s.confirmTitle = title;
    s.title = title;
    s.proposedFile = e.ProposedFile(e.item, true);
    s.keyword = e.keyword;
    // Must equal the number of lines the matching export writes above its data. For emission types
    // these are the keyword line, the note, the blank line and the column names: 4.
    s.skipLines = skip;
    s.success = "Import successfully completed.";
    s.successIcon = MsgIcon::Exclamation;
    s.successTitled = false;
    s.rejected = "Import partially completed.\r\nOpen log file?";
    s.rejectedIcon = MsgIcon::Exclamation;
    s.rejectedTitled = false;
    s.systemErrorPrefix = "";
    s.errorTitled = false;
    s.errorIcon = MsgIcon::None;
    return s;
}

// The writers of types and rates show an error's description alone; their
// hourglass lasts until the spreadsheet has the file.
ExportSpec RateExport(const CatalogueEntry& e) {
    ExportSpec s{e.ProposedFile(e.item, false), "", ""};
    s.errorIcon = MsgIcon::None;
    s.hourglass = true;
    // Used together with hourglass, which turns the pointer on in the first place.
    s.hourglassToEnd = true;
    return s;
}

// A printed log line: the fields in print zones, then the message.
void LogPrinted(ImportSession& s, const Fields& fields, const std::string& message) {
    // Puts the record's own fields before the reason, so the user can find the rejected line in
    // the CSV.
    s.log.Line(ZonedText(fields) + message);
}

// Settings for the group and allowance readers. Unlike RateSpec it sets no texts, icons or title
// switches for the closing boxes, so those keep the defaults of ImportSpec. Here too, skip must
// match the heading lines of the export.
ImportSpec GroupSpec(const CatalogueEntry& e, const std::string& title, int skip) {
    ImportSpec s;
    s.hourglass = MainHourglass::None;  // these readers leave the pointer alone
    s.confirm = kConfirm;
    s.confirmIcon = MsgIcon::Critical;
    s.confirmTitle = title;
    s.title = title;
    s.proposedFile = e.ProposedFile(e.item, true);
    s.keyword = e.keyword;
    s.skipLines = skip;
    return s;
}

// Ends an import whose lookups could not match anything because the table they depend on has no
// rows. The table name goes into the SQL as it stands, so pass only fixed names. The second text
// opens the message, as in "Fuel is not defined. Input stops."
void StopWhenEmpty(ImportSession& s, const char* table, const char* what) {
    if (s.env.db.Scalar(std::string("SELECT count(*) FROM ") + table).AsInt64() == 0)
        s.Stop(std::string(what) + " is not defined. Input stops.", MsgIcon::Exclamation);
}

// ---- Emission types ----

Outcome ImportEmissionType(ExchangeEnv& env, const CatalogueEntry& e, const std::string&) {
    return RunImport(env, RateSpec(e, "Import Emission Type", 4), [&](ImportSession& s) {
        // The file replaces the whole table: types that are missing from it are gone after the
        // import.
        EmptyTable(env.db, "EmissionType");
        Fields f;
        while (s.file.ReadRecord(4, f)) {
            // Blanks around a word are dropped; a tab inside the quotes stays part of it.
            const bool monitor = ToLowerAscii(TrimCopy(f[2], " ")) == "true";
            // Only "fuel based", in upper or lower case, gives 0. Other text, an empty field
            // included, is stored as 1, which the export shows as "Unit Based".
            const int type = ToLowerAscii(TrimCopy(f[3], " ")) == "fuel based" ? 0 : 1;
            env.db.Execute("INSERT INTO EmissionType (ID, Name, Monitor, Type) VALUES (?1, ?2, ?3, ?4)",
                           {Int16At(s, f, 0, "EmissionID"), f[1], monitor, type});
        }
    });
}

Outcome ExportEmissionType(ExchangeEnv& env, const CatalogueEntry& e, const std::string&) {
    return RunExport(env, RateExport(e), [&](ExchangeWriter& w, Progress&) {
        // These four heading lines are the ones the reader skips; adding or removing one means
        // changing the 4 in the reader and in the registration.
        WriteKeywordLine(w, e.keyword);
        WriteTexts(w, {"", "Monitor can be set to TRUE or FALSE."});
        WriteTexts(w, {""});
        WriteTexts(w, {"EmissionID", "EmissionName", "Monitor", "EmissionType"});
        // A null type is written as "Unit Based", just like a type other than 0.
        for (const auto& r : QueryRows(env.db, "SELECT ID, Name, Monitor, Type FROM EmissionType ORDER BY ID"))
            w.Plain({PlainValueText(r[0]), PlainValueText(r[1]), TrueFalseText(r[2]),
                     !r[3].IsNull() && r[3].AsInt64() == 0 ? "Fuel Based" : "Unit Based"});
    });
}

// ---- Fuel emission rates ----

Outcome ImportFuelEmissionRate(ExchangeEnv& env, const CatalogueEntry& e, const std::string&) {
    // Replaces all fuel rates. Names in the file are turned into IDs through two maps loaded once,
    // and a record with an unknown name or a negative rate is logged and left out while the rest
    // go on.
    return RunImport(env, RateSpec(e, "Import Emission Fuel", 3), [&](ImportSession& s) {
        EmptyTable(env.db, "EmissionFuel");
        StopWhenEmpty(s, "Fuel", "Fuel");
        StopWhenEmpty(s, "EmissionType", "Emission type");
        // Sorting by ID hands equal names to the map in a fixed order, so the same data gives the
        // same match each time.
        const NameMap types(env.db, "SELECT Name, ID FROM EmissionType ORDER BY ID");
        const NameMap fuels(env.db, "SELECT FuelName, FuelID FROM Fuel ORDER BY FuelID");
        Fields f;
        while (s.file.ReadRecord(4, f)) {
            // The type is looked up before the fuel, so a record with both names unknown is logged
            // for its type alone.
            const auto type = types.Find(f[1]);
            if (!type) {
                LogPrinted(s, f, ": Emission type cannot be found.");
                continue;
            }
            const auto fuel = fuels.Find(f[0]);
            if (!fuel) {
                LogPrinted(s, f, ": Fuel cannot be found.");
                continue;
            }
            const db::Value rate = NumberAt(s, f, 3, "EmissionRate");
            // An empty rate is not treated as negative: it passes this test and is stored as null.
            if (!rate.IsNull() && rate.AsDouble() < 0) {
                LogPrinted(s, f, ": Emission rate should not be negative");
                continue;
            }
            // The year is converted only here, so a record turned away above never has its year
            // checked.
            env.db.Execute("INSERT INTO EmissionFuel (FuelID, EmissionID, EmissionRate, Year) VALUES (?1, ?2, ?3, ?4)",
                           {*fuel, *type, rate, WholeAt(s, f, 2, "Year")});
        }
    });
}

Outcome ExportFuelEmissionRate(ExchangeEnv& env, const CatalogueEntry& e, const std::string&) {
    return RunExport(env, RateExport(e), [&](ExchangeWriter& w, Progress&) {
        WriteKeywordLine(w, e.keyword);
        WriteTexts(w, {""});
        WriteTexts(w, {"FuelName", "EmissionType", "Year", "EmissionRate(lb/MMBtu)"});
        // Only rates of fuel based types are written, although the import accepts a rate for
        // either type. The inner joins also leave out rates whose fuel or type no longer exists.
        // Within one type the rows keep their table order.
        for (const auto& r : QueryRows(env.db,
                                       "SELECT f.FuelName, t.Name, ef.Year, ef.EmissionRate FROM EmissionFuel ef "
                                       "INNER JOIN EmissionType t ON ef.EmissionID = t.ID "
                                       "INNER JOIN Fuel f ON ef.FuelID = f.FuelID "
                                       "WHERE t.Type = 0 ORDER BY ef.EmissionID, ef.rowid"))
            w.Plain({PlainValueText(r[0]), PlainValueText(r[1]), PlainValueText(r[2]), SingleGeneralText(r[3], "")});
    });
}

// ---- Unit emission rates ----

const char* kUnitRateColumns[] = {"Year",   "CostAdder", "NumBlock", "MinCap", "IncEmissionRate1",
                                  "IncCap2", "IncEmissionRate2", "IncCap3", "IncEmissionRate3", "IncCap4",
                                  "IncEmissionRate4", "IncCap5", "IncEmissionRate5", "IncCap6", "IncEmissionRate6",
                                  "IncCap7", "IncEmissionRate7"};

// Replaces all unit rates. Each record has 20 fields: three names that become keys, then one value
// for each entry of kUnitRateColumns in the same order.
Outcome ImportUnitEmissionRate(ExchangeEnv& env, const CatalogueEntry& e, const std::string&) {
    return RunImport(env, RateSpec(e, "Import Emission Rate", 3), [&](ImportSession& s) {
        EmptyTable(env.db, "EmissionRateForSingleUnit");
        StopWhenEmpty(s, "EmissionType", "Emission type");
        StopWhenEmpty(s, "Fuel", "Fuel");
        StopWhenEmpty(s, "Generator", "Generator");
        const NameMap units(env.db, "SELECT GeneratorName, GeneratorKey FROM Generator ORDER BY GeneratorKey");
        const NameMap types(env.db, "SELECT Name, ID FROM EmissionType ORDER BY ID");
        const NameMap fuels(env.db, "SELECT FuelName, FuelID FROM Fuel ORDER BY FuelID");
        std::string cols = "GeneratorKey, EmissionID, FuelID", marks = "?1, ?2, ?3";
        // Builds the column list and the markers from the same array. The three keys take ?1 to
        // ?3, so entry 0 (Year) becomes ?4 and entry 16 (IncEmissionRate7) becomes ?20.
        for (std::size_t i = 0; i < std::size(kUnitRateColumns); ++i) {
            cols += std::string(", ") + kUnitRateColumns[i];
            marks += ", ?" + std::to_string(i + 4);
        }
        // Prepared once and run again for each record, since only the bound values change.
        db::Statement insert =
            env.db.Prepare("INSERT INTO EmissionRateForSingleUnit (" + cols + ") VALUES (" + marks + ")");
        Fields f;
        while (s.file.ReadRecord(20, f)) {
            // Log lines show only the first seven fields, from the generator name to MinCap, and
            // leave out the long run of rates and capacities.
            const Fields head(f.begin(), f.begin() + 7);
            // The lookups go generator, type, fuel, and the first that fails decides the message.
            // A record is stored only when all three are found.
            const auto unit = units.Find(f[0]);
            if (!unit) {
                LogPrinted(s, head, ": Generator cannot be found.");
                continue;
            }
            const auto type = types.Find(f[1]);
            if (!type) {
                LogPrinted(s, head, ": Emission type cannot be found.");
                continue;
            }
            const auto fuel = fuels.Find(f[2]);
            if (!fuel) {
                LogPrinted(s, head, ": Fuel cannot be found.");
                continue;
            }
            // File order: Year, CostAdder, NumBlock, MinCap, rate 1, then cap/rate pairs;
            // Year and NumBlock are Long columns and take a fraction rounded.
            db::Params values{*unit, *type, *fuel};
            // Field 3 + i belongs to column i, as the names fill fields 0 to 2. NumBlock, for
            // instance, is column 2 and field 5.
            for (std::size_t i = 0; i < std::size(kUnitRateColumns); ++i)
                values.push_back(i == 0 || i == 2 ? WholeAt(s, f, 3 + i, kUnitRateColumns[i])
                                                  : NumberAt(s, f, 3 + i, kUnitRateColumns[i]));
            // A statement that has already run must be reset before new values are bound to it.
            insert.Reset();
            insert.BindAll(values);
            insert.Execute();
        }
    });
}

Outcome ExportUnitEmissionRate(ExchangeEnv& env, const CatalogueEntry& e, const std::string&) {
    return RunExport(env, RateExport(e), [&](ExchangeWriter& w, Progress&) {
        WriteKeywordLine(w, e.keyword);
        WriteTexts(w, {""});
        Fields head{"GeneratorName", "EmissionName", "FuelName", "Year", "CostAdder($/MWh)", "NumBlock", "MinCap(MW)",
                    "EmissionRate1(lb/MWh)"};
        // Adds a capacity and a rate for blocks 2 to 7. With the eight names above that makes 20
        // columns, the number the import reads for each record.
        for (int b = 2; b <= 7; ++b) {
            head.push_back("IncCap" + std::to_string(b) + "(MW)");
            head.push_back("EmissionRate" + std::to_string(b) + "(lb/MWh)");
        }
        WriteTexts(w, head);
        std::string cols;
        // Taking the columns from the array the import uses keeps the file order the same in both
        // directions. A column added there also needs a heading here and a larger field count in
        // the import.
        for (const char* c : kUnitRateColumns) cols += std::string(", r.") + c;
        for (const auto& r : QueryRows(env.db, "SELECT g.GeneratorName, t.Name, f.FuelName" + cols +
                                                   " FROM EmissionRateForSingleUnit r "
                                                   "INNER JOIN Generator g ON r.GeneratorKey = g.GeneratorKey "
                                                   "INNER JOIN EmissionType t ON r.EmissionID = t.ID "
                                                   "INNER JOIN Fuel f ON r.FuelID = f.FuelID "
                                                   "ORDER BY g.GeneratorName, t.Name, r.rowid")) {
            // Names, year, then the single-precision columns (NumBlock aside).
            Fields line;
            // Three names come before the array's columns in the result, so index 3 is Year and
            // index 5 is NumBlock. The import counts from the array itself and tests for 0 and 2
            // instead.
            for (std::size_t i = 0; i < r.size(); ++i)
                line.push_back(i < 4 || i == 5 ? PlainValueText(r[i]) : SingleGeneralText(r[i], ""));
            w.Plain(line);
        }
    });
}

// ---- Emission allowances ----

const char* kAllowanceNotes[] = {
    "EmGroupOption: 0-Area, 1-Region, 2-System, 3-Customized.",
    "EmGroupName for customized grouping can be found using cross-reference from 'Export|Emission Group'.",
    "EmType: 0-SO2, 1-NOx, 2-CO2."};

// Replaces all allowances. The meaning of the name in the second field depends on the option in
// the first: an area, a region or a customized group, each with its own map. Unknown names are
// logged but still stored, whereas a record whose dates are reversed is logged and dropped.
Outcome ImportEmissionAllowance(ExchangeEnv& env, const CatalogueEntry& e, const std::string&) {
    return RunImport(env, GroupSpec(e, "Import Emission Allowance", 6), [&](ImportSession& s) {
        const NameMap areas(env.db, "SELECT LoadAreaName, LoadAreaID FROM LoadArea ORDER BY LoadAreaID");
        const NameMap regions(env.db, "SELECT RegionName, RegionID FROM Region ORDER BY RegionID");
        const NameMap groups(env.db, "SELECT EmGroupName, EmGroupID FROM EmissionGroupDef ORDER BY rowid");
        EmptyTable(env.db, "EmissionAllowance");
        Fields f;
        while (s.file.ReadRecord(9, f)) {
            // The same test is registered with PassOver for this kind, so the two must change
            // together.
            if (TrimCopy(f[0], " ").empty()) continue;
            std::int32_t type = 0;
            try {
                type = ToLong(f[0]);
            } catch (const ExchangeError& err) {
                s.Fail(std::string("EmGroupOption: ") + err.what());
            }
            // Group 0 stands for the whole system (option 2), and also for an option other than 0,
            // 1 or 3; the name is then not looked up. A lookup that finds nothing leaves the
            // optional empty, which is what the test below detects.
            std::optional<db::Value> group = db::Value(0);
            if (type == 0) group = areas.Find(f[1]);
            else if (type == 1) group = regions.Find(f[1]);
            else if (type == 3) group = groups.Find(f[1]);
            if (!group) {
                // Logged, and stored with group 0.
                std::vector<XValue> line{XValue::Text("Unmatched name : '" + f[1] + "'at record: ")};
                // Adds the complete record after the unmatched name, so the line can be found in
                // the CSV.
                for (const auto& x : f) line.push_back(XValue::Text(x));
                s.log.Line(QuotedLine(line));
                group = db::Value(0);
            }
            // Both dates must be readable before they are compared; an unreadable one fails the
            // import and is not just logged.
            const OleDateTime start = app::ParseDateText(DropMarkers(f[5])), end = app::ParseDateText(DropMarkers(f[6]));
            if (!start.IsValid()) s.Fail("StartDate: '" + f[5] + "' is not a date");
            if (!end.IsValid()) s.Fail("EndDate: '" + f[6] + "' is not a date");
            // Dates count in days, so the record is dropped only when the end lies a full day or
            // more before the start. Start 10 June with end 9 June is dropped, equal dates pass,
            // and so does an end half a day before the start.
            if (end.Value() <= start.Value() - 1.0) {
                s.log.Line("Begin Date > End Date for 'EmGroupID=" + f[0] + "EmGroupOption=" + f[1] + "EmType=" +
                           f[2] + "'");
                continue;
            }
            db::Value emType;
            // Conversion errors are caught to put the column's name before the text, since ToLong
            // is given only the field.
            try {
                emType = db::Value(static_cast<long long>(ToLong(f[2])));
            } catch (const ExchangeError& err) {
                s.Fail(std::string("EmTypeID: ") + err.what());
            }
            // Enforced is true only for "YES" in upper or lower case, with blanks around it
            // ignored; other text counts as no. The export writes the same pair, YES and NO.
            env.db.Execute("INSERT INTO EmissionAllowance (EmGroupID, EmGroupType, EmType, Enforced, [Allowance(Ton)], "
                           "StartDate, EndDate, [Tolerance(%)], CreditCost) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9)",
                           {*group, type, emType, EqualsNoCase(TrimCopy(f[3], " "), "YES"),
                            SingleGeneral(NumberAt(s, f, 4, "Allowance")), start, end,
                            SingleGeneral(NumberAt(s, f, 7, "Tolerance")),
                            SingleGeneral(NumberAt(s, f, 8, "CreditCost"))});
        }
    });
}

Outcome ExportEmissionAllowance(ExchangeEnv& env, const CatalogueEntry& e, const std::string&) {
    return RunExport(env, {e.ProposedFile(e.item, false), "Export Emission Allowance"},
                     [&](ExchangeWriter& w, Progress& p) {
                         WriteKeywordLine(w, e.keyword);
                         // With the keyword line, three notes, one blank line and the column
                         // names, the heading has the 6 lines that the import skips.
                         for (const char* n : kAllowanceNotes) WriteTexts(w, {"", n});
                         WriteTexts(w, {"", ""});
                         WriteTexts(w, {"EmGroupOption", "EmGroupName", "EmTypeID", "Enforced", "Allowance(Short Ton)",
                                        "StartDate", "EndDate", "Tolerance(%)", "CreditCost($/lb)"});
                         // Turns the stored group ID back into a name, using the table that
                         // belongs to the option. A customized group may have several definitions,
                         // so the first in table order is taken to keep one row per allowance.
                         const auto rows = QueryRows(
                             env.db,
                             "SELECT a.EmGroupType, CASE a.EmGroupType "
                             "WHEN 0 THEN (SELECT LoadAreaName FROM LoadArea WHERE LoadAreaID = a.EmGroupID) "
                             "WHEN 1 THEN (SELECT RegionName FROM Region WHERE RegionID = a.EmGroupID) "
                             "WHEN 2 THEN 'SYSTEM' "
                             "WHEN 3 THEN (SELECT EmGroupName FROM EmissionGroupDef WHERE EmGroupID = a.EmGroupID "
                             "ORDER BY rowid LIMIT 1) END, "
                             "a.EmType, a.Enforced, a.[Allowance(Ton)], a.StartDate, a.EndDate, a.[Tolerance(%)], "
                             "a.CreditCost FROM EmissionAllowance a ORDER BY a.EmGroupType, a.EmGroupID, a.EmType, "
                             "a.rowid");
                         // Progress is started only when there are rows, with their number as the
                         // total, and each row written below makes one step.
                         if (!rows.empty()) p.Start(static_cast<int>(rows.size()));
                         for (const auto& r : rows) {
                             // The name is null when the ID has no match in its table, as for an
                             // allowance stored with group 0 after a failed lookup, or when the
                             // option is outside 0 to 3.
                             const std::string name = r[1].IsNull() ? "[No Match]" : r[1].AsText();
                             const auto date = [](const db::Value& v) {
                                 return v.IsNull() ? XValue::Null() : XValue::Text(app::FormatDateMDY(v.AsDate()));
                             };
                             w.Quoted({XValue::Number(r[0]), XValue::Text(name), XValue::Number(r[2]),
                                       XValue::Text(r[3].AsBool() ? "YES" : "NO"), XValue::Number(r[4]), date(r[5]),
                                       date(r[6]), XValue::Number(r[7]), XValue::Number(r[8])});
                             p.Step();
                         }
                     });
}

// Fits the public function, which needs only the environment and finds its own catalogue entry, to
// the signature that the catalogue calls.
Outcome ImportGroupEntry(ExchangeEnv& env, const CatalogueEntry&, const std::string&) { return ImportEmissionGroup(env); }
Outcome ExportGroupEntry(ExchangeEnv& env, const CatalogueEntry&, const std::string&) { return ExportEmissionGroup(env); }

// Each note becomes one heading line. These five, the keyword line, the blank line and the column
// names make the 8 lines the import skips, so a new note changes that count.
const char* kGroupNotes[] = {
    "This table is for customized grouping only. If grouping is based on Area, Region or System, the group name is "
    "Area name, Region name, or SYSTEM",
    "EmGroupID does not need to be continuous, but must be unique integer numbers.",
    "EmGroupID should not be changed for an existing group.",
    "It is highly recommended to use a new EmGroupID number for a new group. Don't try to reuse old EmGroupID numbers.",
    "GeneratorKey can be found using cross-reference from 'Export|Generator General Info'."};

}  // namespace

// One file fills two tables. Each accepted record adds a member to EmissionGroup, and the first
// accepted record of a group ID also adds the group itself to EmissionGroupDef. Both tables are
// emptied first, so groups missing from the file disappear.
Outcome ImportEmissionGroup(ExchangeEnv& env) {
    const CatalogueEntry& e = EntryOf("EmissionGroupCsv");
    return RunImport(env, GroupSpec(e, "Import Emission Group", 8), [&](ImportSession& s) {
        EmptyTable(env.db, "EmissionGroupDef");
        EmptyTable(env.db, "EmissionGroup");
        StopWhenEmpty(s, "EmissionType", "Emission type");
        const NameMap types(env.db, "SELECT Name, ID FROM EmissionType ORDER BY ID");
        const NameMap units(env.db,
                            "SELECT GeneratorName, GeneratorKey FROM Generator WHERE GeneratorType = 1 ORDER BY GeneratorKey");
        // Without such generators no record could match. The import then ends normally with a log
        // line and both tables left empty, unlike StopWhenEmpty, which stops it with a message.
        if (env.db.Scalar("SELECT count(*) FROM Generator WHERE GeneratorType = 1").AsInt64() == 0) {
            s.log.Line(QuotedLine({XValue::Text("No thermal generator defined!")}));
            return;
        }
        // Group IDs already defined during this import. If ID 5 comes first with name A and later
        // with name B, the group is stored once as A and both records become members.
        std::set<std::int32_t> defined;
        db::Statement addDef =
            env.db.Prepare("INSERT INTO EmissionGroupDef (EmGroupID, EmGroupName, EmissionID) VALUES (?1, ?2, ?3)");
        db::Statement addMember = env.db.Prepare(
            "INSERT INTO EmissionGroup (EmGroupID, EmissionID, GeneratorKey, Percentage) VALUES (?1, ?2, ?3, ?4)");
        Fields f;
        while (s.file.ReadRecord(5, f)) {
            // Matches the PassOver rule registered for this kind; keep the two the same.
            if (TrimCopy(f[0], " ").empty()) continue;
            std::int32_t id = 0;
            try {
                id = ToLong(f[0]);
            } catch (const ExchangeError& err) {
                s.Fail(std::string("EmGroupID: ") + err.what());
            }
            // Both lookups come before the definition is added, so a rejected record cannot create
            // a group or give it its name.
            const auto type = types.Find(f[2]);
            if (!type) {
                LogPrinted(s, f, ": Emission type cannot be found.");
                continue;
            }
            const auto unit = units.Find(f[3]);
            if (!unit) {
                s.log.Quoted(f, ": Generator can't be found! ");
                continue;
            }
            // The second part of insert's result is true only the first time an ID is added, which
            // makes this both the test and the record of it.
            if (defined.insert(id).second) {
                addDef.Reset();
                addDef.BindAll({id, TrimCopy(f[1], " "), *type});
                addDef.Execute();
            }
            addMember.Reset();
            addMember.BindAll({id, *type, *unit, NumberAt(s, f, 4, "Percentage")});
            addMember.Execute();
        }
    });
}

namespace {

// The members of the emission groups as the joined query ordered by group
// and table order gives them (a member once for each definition of its
// group, definitions in table order), joined and ordered here from single
// reads of the four tables. Nothing is returned when a group ID, emission ID
// or unit key is not a whole number; the caller then asks the database.
std::optional<std::vector<std::vector<db::Value>>> GroupRowsInOrder(db::Connection& db) {
    std::unordered_map<std::int64_t, db::Value> emissions;  // ID → name
    {
        db::Statement st = db.Prepare("SELECT ID, Name FROM EmissionType");
        while (st.Step()) {
            // The maps are keyed by whole numbers, while SQL would also match a stored 5.0 with 5.
            // Rather than risk a different result, other key types hand the work back to the
            // database.
            if (st.ColumnType(0) != db::ValueType::Integer) return std::nullopt;
            emissions.emplace(st.GetInt64(0), st.GetValue(1));
        }
    }
    std::unordered_map<std::int64_t, std::vector<std::pair<db::Value, db::Value>>> defs;  // group → (name, emission)
    {
        db::Statement st = db.Prepare("SELECT EmGroupID, trim(EmGroupName), EmissionID FROM EmissionGroupDef");
        while (st.Step()) {
            const auto idType = st.ColumnType(0), emType = st.ColumnType(2);
            // Null is tested before the type check, because a null key is harmless: it matches
            // nothing in an inner join. Without this line a single null would give up the quick
            // way.
            if (idType == db::ValueType::Null || emType == db::ValueType::Null) continue;  // joins nothing
            if (idType != db::ValueType::Integer || emType != db::ValueType::Integer) return std::nullopt;
            const auto emission = emissions.find(st.GetInt64(2));
            // A definition whose emission type does not exist is left out, as the inner join would
            // do.
            if (emission == emissions.end()) continue;
            // One group ID can have several definitions, so they are collected in a list and not
            // replaced.
            defs[st.GetInt64(0)].emplace_back(st.GetValue(1), emission->second);
        }
    }
    std::unordered_map<std::int64_t, db::Value> units;  // key → name
    {
        db::Statement st = db.Prepare("SELECT GeneratorKey, GeneratorName FROM Generator");
        while (st.Step()) {
            if (st.ColumnType(0) != db::ValueType::Integer) return std::nullopt;
            units.emplace(st.GetInt64(0), st.GetValue(1));
        }
    }
    // A sort key with the position of its row. Sorting these small entries avoids moving the rows
    // themselves about.
    struct Entry {
        std::int64_t group;
        std::int64_t rowid;
        std::size_t index;
    };
    std::vector<Entry> order;
    std::vector<std::vector<db::Value>> rows;
    db::Statement st = db.Prepare("SELECT rowid, EmGroupID, GeneratorKey, Percentage FROM EmissionGroup");
    while (st.Step()) {
        const auto idType = st.ColumnType(1), keyType = st.ColumnType(2);
        if (idType == db::ValueType::Null || keyType == db::ValueType::Null) continue;
        if (idType != db::ValueType::Integer || keyType != db::ValueType::Integer) return std::nullopt;
        const auto def = defs.find(st.GetInt64(1));
        if (def == defs.end()) continue;
        const auto unit = units.find(st.GetInt64(2));
        if (unit == units.end()) continue;
        // Each member gives one row per definition of its group: four members of a group with two
        // definitions give eight rows.
        for (const auto& [name, emission] : def->second) {
            order.push_back({def->first, st.GetInt64(0), rows.size()});
            rows.push_back({def->first, name, emission, unit->second, st.GetValue(3)});
        }
    }
    // Rows of one member share both group and rowid, so they compare equal. The stable sort keeps
    // them in the order of the definitions, which a plain sort would not promise.
    std::stable_sort(order.begin(), order.end(), [](const Entry& a, const Entry& b) {
        return a.group != b.group ? a.group < b.group : a.rowid < b.rowid;
    });
    std::vector<std::vector<db::Value>> sorted;
    sorted.reserve(rows.size());
    // Each index occurs once in order, so no row is moved from twice.
    for (const Entry& e : order) sorted.push_back(std::move(rows[e.index]));
    return sorted;
}

}  // namespace

// Writes one line for each member and definition of its group. The rows come from GroupRowsInOrder
// when it can supply them, otherwise from the joined query.
Outcome ExportEmissionGroup(ExchangeEnv& env) {
    const CatalogueEntry& e = EntryOf("EmissionGroupCsv");
    return RunExport(env, {e.ProposedFile(e.item, false), "Export Emission Group"}, [&](ExchangeWriter& w, Progress& p) {
        WriteKeywordLine(w, e.keyword);
        for (const char* n : kGroupNotes) WriteTexts(w, {"", n});
        WriteTexts(w, {""});
        WriteTexts(w, {"EmGroupID", "EmGroupName", "EmissionName", "GeneratorName", "Percentage"});
        auto joined = GroupRowsInOrder(env.db);
        // Only a missing result leads to the query; an empty list is a valid answer and is used as
        // it is. The query must keep the same five columns in the same order, because the loop
        // below reads both results by position.
        const auto rows = joined ? std::move(*joined) : QueryRows(env.db,
                                    "SELECT d.EmGroupID, trim(d.EmGroupName), t.Name, g.GeneratorName, m.Percentage "
                                    "FROM EmissionGroup m INNER JOIN EmissionGroupDef d ON m.EmGroupID = d.EmGroupID "
                                    "INNER JOIN EmissionType t ON d.EmissionID = t.ID "
                                    "INNER JOIN Generator g ON m.GeneratorKey = g.GeneratorKey "
                                    "ORDER BY d.EmGroupID, m.rowid");
        if (!rows.empty()) p.Start(static_cast<int>(rows.size()));
        for (const auto& r : rows) {
            w.Quoted({XValue::Number(r[0]), XValue::Of(r[1]), XValue::Of(r[2]), XValue::Of(r[3]), XValue::Number(r[4])});
            p.Step();
        }
    });
}

// Connects each kind with its reader and writer. The number given with a reader repeats the skip
// count in its import function, so a changed heading must be carried through in the export, the
// import and here.
void RegisterEmissionKinds(Catalogue& c) {
    // The file holds every emission type: its names are compared with each other.
    AddNameColumns("EmissionTypeCsv", {{.column = 1, .what = "emission type", .existing = "", .keyColumn = 0}});
    c.RegisterReader("EmissionTypeCsv", ImportEmissionType, 4);
    c.RegisterWriter("EmissionTypeCsv", ExportEmissionType);
    c.RegisterReader("FuelEmissionRateCsv", ImportFuelEmissionRate, 3);
    c.RegisterWriter("FuelEmissionRateCsv", ExportFuelEmissionRate);
    c.RegisterReader("UnitEmissionRateCsv", ImportUnitEmissionRate, 3);
    c.RegisterWriter("UnitEmissionRateCsv", ExportUnitEmissionRate);
    // A group or allowance line without its first field is not stored.
    for (const char* kind : {"EmissionGroupCsv", "EmissionAllowanceCsv"})
        PassOver(kind, [](const std::vector<std::string>& f) { return f.empty() || TrimCopy(f[0], " ").empty(); });
    // The group kind is registered through the small adapters, as its public functions take no
    // catalogue entry.
    c.RegisterReader("EmissionGroupCsv", ImportGroupEntry, 8);
    c.RegisterWriter("EmissionGroupCsv", ExportGroupEntry);
    c.RegisterReader("EmissionAllowanceCsv", ImportEmissionAllowance, 6);
    c.RegisterWriter("EmissionAllowanceCsv", ExportEmissionAllowance);
}

}  // namespace tq::csvx
