// Monthly variable schedules, maintenance and operational limitations of
// thermal units.
#include "app/core/csvx/KindHelpers.h"
#include "app/core/csvx/UnitKinds.h"
#include "app/core/shell/PublicCalendar.h"

#include <array>
#include <cmath>
#include <algorithm>
#include <optional>
#include <set>
#include <unordered_map>

namespace tq::csvx {

namespace {

using app::MsgIcon;
using Fields = std::vector<std::string>;

// The order ties three things together: position m is the heading written on export, file field 4
// + m on import, and column V(m + 1) of the schedule table. "Mar" is m = 2, field 6, V3.
const std::array<const char*, 12> kMonths = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                             "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

// ---- Monthly variable schedules (thermal and hydro) ----

}  // namespace

// Each record passes three tests in turn: numbers, then year, then unit. The first one that fails
// logs the record with its own reason and skips it, so a record is logged at most once. Nothing
// here empties the table beforehand; accepted records go through MonthlyRows::Upsert under unit,
// data type and year.
Outcome ImportMonthlyVariables(ExchangeEnv& env, const CatalogueEntry& e, const MonthlyKind& k) {
    ImportSpec spec;
    spec.hourglass = MainHourglass::Records;
    spec.confirm = k.confirm + "\r\nAre you sure to continue?";
    spec.confirmIcon = MsgIcon::Exclamation;
    spec.confirmTitle = spec.title = k.title;
    spec.proposedFile = e.ProposedFile(e.item, true);
    spec.keyword = e.keyword;
    // This has to agree with the export, which writes the keyword as one quoted field when
    // lineTest is set and through WriteKeywordLine otherwise.
    spec.test = k.lineTest ? KeywordTest::Line : KeywordTest::Field;
    spec.skipLines = 2;
    spec.closingFirst = k.barFullUnderClosingBox;
    spec.pointerBeforeClosing = true;
    spec.logAt = ImportSpec::LogAt::AfterKeyword;
    return RunImport(env, spec, [&](ImportSession& s) {
        s.progress.Start();
        // The map holds just the units of k.generatorType, so a name that belongs only to another
        // type of unit is logged with unitReason although Generator contains it.
        const NameMap units(env.db, "SELECT GeneratorName, GeneratorKey FROM Generator WHERE GeneratorType = " +
                                        std::to_string(k.generatorType) + " ORDER BY rowid",
                            NameMap::Match::AsWritten);
        MonthlyRows rows(env.db);
        Fields f;
        // The fields are 0 unit name, 1 data type name, 2 data type number, 3 year and 4 to 15 the
        // months. Field 1 is informative: it is neither tested nor stored, and the number in field
        // 2 decides the data type.
        while (s.file.ReadRecord(16, f)) {
            // Data type, year and months all numbers (an empty field is none), none negative.
            // A value beyond the single range stops the import.
            bool numeric = AreFieldsNumeric(f, 2, 15);
            // The sign test runs only on fields already known to be numbers. Its ExchangeError is
            // passed to s.Fail, so a value out of range ends the import, whereas a plain negative
            // one just logs the record.
            if (numeric) {
                try {
                    numeric = AreFieldsNonNegative(f, 2, 15, true);
                } catch (const ExchangeError& err) {
                    s.Fail(err.what());
                }
            }
            if (!numeric) {
                s.log.Quoted(f, k.valueReason);
                continue;
            }
            // Four characters long, or the value 0.
            const std::string year = Trim(f[3]);
            // The numeric test above has already covered the year, so it can be converted here.
            // "0" and "0.0" pass as zero and "2024" passes by its length, while "24" and "20245"
            // are logged.
            const bool zero = ToNumber(year) == 0;
            if (!zero && year.size() != 4) {
                s.log.Quoted(f, k.yearReason);
                continue;
            }
            // The bar moves for records that passed the number and year tests, before the unit is
            // looked up, so an unknown unit still counts as a step.
            s.progress.Step();
            const auto unit = units.Find(f[0]);
            if (!unit) {
                s.log.Quoted(f, k.unitReason);
                continue;
            }
            db::Params values;
            // The values are pushed in month order because they stand for V1 to V12. SingleGeneral
            // is applied here as it is on export, so both directions treat the months as
            // single-precision reals.
            for (std::size_t m = 0; m < 12; ++m) values.push_back(SingleGeneral(NumberAt(s, f, 4 + m, kMonths[m])));
            rows.Upsert(*unit, Int16At(s, f, 2, "DataTypeID"),
                        Int16At(s, f, 3, "Year"), values);
        }
    });
}

namespace {

// The schedule rows of one unit type in the writer's order (unit by name or
// by table order, then data type, year and table order). The units and the
// data types are read ordered by the database; the schedule rows are read in
// table order and sorted here, which spares the database a sort of every
// wide row. Nothing is returned when a key or data type is not a whole
// number; the caller then asks the database for the joined, ordered rows.
// Each row ends with the unit's key, which is not written.
std::optional<std::vector<std::vector<db::Value>>> MonthlyRowsInOrder(db::Connection& db, const MonthlyKind& k) {
    const std::string type = std::to_string(k.generatorType);
    // The rank is the map's size before the insertion, so units get 0, 1, 2 and so on in query
    // order. Sorting by rank later reproduces the database's unit order without comparing names
    // here.
    std::unordered_map<std::int64_t, std::pair<std::size_t, db::Value>> units;  // key → (rank, name)
    {
        db::Statement st = db.Prepare("SELECT GeneratorKey, GeneratorName FROM Generator WHERE GeneratorType = " + type +
                                      " ORDER BY " + (k.byName ? "GeneratorName, GeneratorKey" : "rowid"));
        while (st.Step()) {
            // The map matches whole numbers only, so any other kind of key is left to the
            // database's own comparison by giving up on this path.
            if (st.ColumnType(0) != db::ValueType::Integer) return std::nullopt;
            units.emplace(st.GetInt64(0), std::make_pair(units.size(), st.GetValue(1)));
        }
    }
    std::unordered_map<std::int64_t, db::Value> types;  // data type → its description
    {
        // Taking the lowest rowid per data type leaves one description for each, so a schedule row
        // cannot come out twice. If type 3 stands at rowids 7 and 12, the description at 7 is
        // used.
        db::Statement st = db.Prepare(
            "SELECT DataTypeID, DataTypeDesc FROM MonthlyVariableScheduleType WHERE rowid IN (SELECT min(rowid) FROM "
            "MonthlyVariableScheduleType WHERE GeneratorType = " + type + " GROUP BY DataTypeID)");
        while (st.Step()) {
            if (st.ColumnType(0) != db::ValueType::Integer) return std::nullopt;
            types.emplace(st.GetInt64(0), st.GetValue(1));
        }
    }
    // The sort works on these small entries rather than on the rows of 17 values; index says where
    // the entry's row lies in rows.
    struct Entry {
        std::size_t unit;
        std::int64_t dataType;
        db::Value year;
        std::int64_t rowid;
        std::size_t index;
    };
    std::vector<Entry> order;
    std::vector<std::vector<db::Value>> rows;
    db::Statement st = db.Prepare(
        "SELECT rowid, GeneratorKey, DataTypeID, Year, V1, V2, V3, V4, V5, V6, V7, V8, V9, V10, V11, V12 "
        "FROM MonthlyVariableSchedule");
    while (st.Step()) {
        const auto keyType = st.ColumnType(1), dataType = st.ColumnType(2);
        // Nulls are tested before the integer test below: an inner join drops such a row, so it
        // must be skipped here and must not trigger the fallback.
        if (keyType == db::ValueType::Null || dataType == db::ValueType::Null) continue;  // joins nothing
        if (keyType != db::ValueType::Integer || dataType != db::ValueType::Integer) return std::nullopt;
        const auto unit = units.find(st.GetInt64(1));
        // A unit of another type, or one that is missing, is absent from the map. Skipping the row
        // gives the result of the inner join in the fallback query, and the description lookup
        // below does the same for data types.
        if (unit == units.end()) continue;
        const auto desc = types.find(st.GetInt64(2));
        if (desc == types.end()) continue;
        // The layout must equal that of the fallback query, since the export indexes both alike: 0
        // name, 1 description, 2 data type, 3 year, 4 to 15 the months, 16 the unit's key.
        std::vector<db::Value> row;
        row.reserve(17);
        row.push_back(unit->second.second);
        row.push_back(desc->second);
        // Statement columns 2 to 15 land at the same positions in the row, because the name and
        // description pushed before them take the places of rowid and GeneratorKey.
        for (int i = 2; i < 16; ++i) row.push_back(st.GetValue(i));
        row.push_back(st.GetValue(1));
        // The entry is built before the row is moved away: it copies the year from row[3], and
        // rows.size() is the index the row is about to receive.
        order.push_back({unit->second.first, desc->first, row[3], st.GetInt64(0), rows.size()});
        rows.push_back(std::move(row));
    }
    // Rowid as the last key leaves no ties, so the result is fixed even though std::sort is not
    // stable. The year alone was not checked to be a whole number, hence CompareAsSorted instead
    // of a plain comparison.
    std::sort(order.begin(), order.end(), [](const Entry& a, const Entry& b) {
        if (a.unit != b.unit) return a.unit < b.unit;
        if (a.dataType != b.dataType) return a.dataType < b.dataType;
        if (const int c = CompareAsSorted(a.year, b.year)) return c < 0;
        return a.rowid < b.rowid;
    });
    std::vector<std::vector<db::Value>> sorted;
    sorted.reserve(rows.size());
    // Each index occurs once in order, so every row can be moved out instead of copied. After this
    // loop rows holds only emptied vectors.
    for (const Entry& e : order) sorted.push_back(std::move(rows[e.index]));
    return sorted;
}

}  // namespace

// The lines written are the same in all three branches below; the flags of MonthlyKind decide only
// how the progress bar runs beside them.
Outcome ExportMonthlyVariables(ExchangeEnv& env, const CatalogueEntry& e, const MonthlyKind& k) {
    return RunExport(env, {e.ProposedFile(e.item, false), k.exportTitle}, [&](ExchangeWriter& w, Progress& p) {
        // The reader's keyword test is chosen by the same flag, so the two must change together.
        if (k.lineTest) w.Quoted({XValue::Text(e.keyword)});
        else WriteKeywordLine(w, e.keyword);
        Fields head{"Generator Name", "DataTypeName", k.dataTypeHeader, "Year"};
        for (const char* m : kMonths) head.push_back(m);
        WriteTexts(w, head);
        const std::string type = std::to_string(k.generatorType);
        auto ordered = MonthlyRowsInOrder(env.db, k);
        // Both sources deliver the same 17 columns in the same order. A change to the columns or
        // the sorting in one must be made in the other, or the output would depend on which path
        // was taken.
        const auto rows = ordered ? std::move(*ordered) : QueryRows(
            env.db,
            "SELECT g.GeneratorName, t.DataTypeDesc, m.DataTypeID, m.Year, m.V1, m.V2, m.V3, m.V4, m.V5, m.V6, m.V7, "
            "m.V8, m.V9, m.V10, m.V11, m.V12, g.GeneratorKey FROM Generator g INNER JOIN MonthlyVariableSchedule m ON "
            "m.GeneratorKey = g.GeneratorKey INNER JOIN (SELECT DataTypeID, DataTypeDesc FROM MonthlyVariableScheduleType WHERE rowid IN "
            "(SELECT min(rowid) FROM MonthlyVariableScheduleType WHERE GeneratorType = " + type +
            " GROUP BY DataTypeID)) t ON t.DataTypeID = m.DataTypeID WHERE g.GeneratorType = " + type + " ORDER BY " +
            (k.byName ? "g.GeneratorName, g.GeneratorKey" : "g.rowid") + ", m.DataTypeID, m.Year, m.rowid");
        std::vector<XValue> line;
        const auto write = [&](const std::vector<db::Value>& r) {
            line.clear();
            line.push_back(XValue::Of(r[0]));
            line.push_back(XValue::Of(r[1]));
            // Type and year as whole numbers, the twelve months as single-precision reals.
            for (std::size_t i = 2; i < 16; ++i) line.push_back(XValue::Number(i < 4 ? r[i] : SingleGeneral(r[i])));
            w.Quoted(line);
        };
        // Here the bar runs over all generators, whatever their type, and reaches its end before
        // the first schedule row is written.
        if (k.barCountsCollection) {
            const auto all = QueryRows(env.db, "SELECT count(*) FROM Generator");
            const std::int64_t count = all.empty() ? 0 : all[0][0].AsInt64();
            if (count > 0) p.Start(static_cast<int>(count));
            for (std::int64_t i = 0; i < count; ++i) p.Step();
            for (const auto& r : rows) write(r);
            return;
        }
        // In this variant the bar counts schedule rows, one step for each line written.
        if (!k.barCountsAllUnits) {
            if (!rows.empty()) p.Start(static_cast<int>(rows.size()));
            for (const auto& r : rows) {
                write(r);
                p.Step();
            }
            return;
        }
        // The bar counts every unit; each unit of the type steps it once and
        // writes its rows (they come in the units' order).
        const auto all = QueryRows(env.db, "SELECT count(*) FROM Generator");
        const std::int64_t count = all.empty() ? 0 : all[0][0].AsInt64();
        if (count > 0) p.Start(static_cast<int>(count));
        // The position in rows is kept across units and only moves forward, so each row is written
        // once.
        std::size_t next = 0;
        // The ORDER BY must match the order of rows. With units 7, 3, 9 and rows keyed 7, 7, 9,
        // unit 7 writes two lines, 3 none and 9 one. In a different order the cursor would stop at
        // a row whose unit had already passed, and the rest would come out only after the loop.
        for (const auto& u : QueryRows(env.db, "SELECT GeneratorKey FROM Generator WHERE GeneratorType = " + type +
                                                   " ORDER BY " + (k.byName ? "GeneratorName, GeneratorKey" : "rowid"))) {
            p.Step();
            while (next < rows.size() && CompareAsSorted(rows[next][16], u[0]) == 0) write(rows[next++]);
        }
        while (next < rows.size()) write(rows[next++]);
        // Only units of the type have stepped, while the bar was started with all of them: 40 such
        // units out of 100 leave it at 40, so it is filled here.
        if (count > 0) p.Fill();
    });
}

namespace {

// The initializers are positional and must follow the member order of MonthlyKind. Swapping two
// neighbouring flags or texts would still compile.
const MonthlyKind kThermalMonthly{1,
                                  true,
                                  false,
                                  "Continue to import may change all the existing thermal monthly variables!",
                                  "Import Thermal Monthly Variable Schedules",
                                  "Export Thermal Monthly Variable Schedules",
                                  "DataTypeID",
                                  ": Except the first two, an input item must be a non-negative numeric value",
                                  ": Input item 'Year' must be a 4-digit number",
                                  ": Generator name is not a thermal unit of the case",
                                  true,
                                  true};

Outcome ImportThermalMonthlyVarSchedule(ExchangeEnv& env, const CatalogueEntry& e, const std::string&) {
    return ImportMonthlyVariables(env, e, kThermalMonthly);
}

Outcome ExportThermalMonthlyVarSchedule(ExchangeEnv& env, const CatalogueEntry& e, const std::string&) {
    return ExportMonthlyVariables(env, e, kThermalMonthly);
}

// ---- Maintenance ----

OleDateTime DateAt(const ImportSession& s, const std::string& field, const char* column) {
    // Markers are dropped for parsing only; the message below quotes the field as the file has it.
    const OleDateTime d = app::ParseDateText(DropMarkers(field));
    if (!d.IsValid()) s.Fail(std::string(column) + ": '" + field + "' is not a date");
    return d;
}

// The file replaces the whole table. A TQ record must give its window and may leave the outage
// dates to be derived from it; a USER record must give its outage dates and may leave the window
// and duration to be derived. Unreadable dates go to s.Fail, while dates in the wrong order or in
// different years only log and skip the record.
Outcome ImportGeneratorMaintenance(ExchangeEnv& env, const CatalogueEntry& e, const std::string&) {
    ImportSpec spec;
    spec.hourglass = MainHourglass::SecondPass;  // after the question, as the table is emptied
    spec.confirm = "Continue to import may change all the existing maintenance data!\r\nAre you sure to continue?";
    spec.confirmIcon = MsgIcon::Critical;
    spec.confirmTitle = spec.formatTitle = "Import Maintenance Data";
    spec.title = "Import Maintenance Windows Data";  // the closing boxes
    spec.errorTitle = "Import Maintenance Need Data";
    spec.proposedFile = e.ProposedFile(e.item, true);
    spec.keyword = e.keyword;
    // Matches the lines the export writes before its first record: keyword, note on the options,
    // empty text and headings.
    spec.skipLines = 4;
    return RunImport(env, spec, [&](ImportSession& s) {
        // The answer affects USER records alone: Yes derives their window and duration from the
        // outage dates even where the file gives them. It is asked before the table is emptied.
        const bool sync = env.prompt.MessageBox(
                              "Synchronize Maintenance Window and Duration based on User-defined Maintenance Schedule?",
                              app::MsgButtons::YesNo, MsgIcon::Question, "Import Maintenance Data") == app::MsgResult::Yes;
        s.secondPass();
        EmptyTable(env.db, "GenMaint");
        // A maintenance row names a unit of the case.
        const KeySet units(env.db, "SELECT GeneratorKey FROM Generator");
        // Raised only as a record is inserted, so the IDs run 1, 2, 3 without gaps for skipped
        // records.
        long long counter = 0;
        Fields f;
        const auto isNA = [](const std::string& t) { return ToUpper(Trim(t)) == "NA"; };
        while (s.file.ReadRecord(11, f)) {
            if (Trim(f[0]).empty()) continue;
            // The upper-case form is what gets compared and stored, so "tq" in the file becomes
            // "TQ" in the table.
            const std::string option = ToUpper(Trim(f[5]));
            // This also drops the lines the export writes for units without maintenance, whose
            // option is "NA". The PassOver rule at registration makes the same choice and has to
            // stay in step.
            if (option != "TQ" && option != "USER") continue;
            const std::int32_t unit = WholeNumberAt(s, Trim(f[0]), "GeneratorKey");
            if (!units.Has(unit)) RefuseField(s, f, 0, "names no unit");
            OleDateTime windowStart, windowEnd, maintStart, maintEnd;
            long long duration = 0;
            // Kept as a lambda so that it runs only where the window fields are needed. A USER
            // record may hold "NA" there, which DateAt would refuse as no date.
            const auto window = [&] {
                windowStart = DateAt(s, f[2], "Window Start");
                windowEnd = DateAt(s, f[3], "Window End");
                try {
                    // With the default rounding mode a half goes to the even number: 2.5 gives 2
                    // days and 3.5 gives 4.
                    duration = static_cast<long long>(std::nearbyint(LeadingNumber(f[4])));
                } catch (const ExchangeError& err) {
                    s.Fail(std::string("Duration: ") + err.what());
                }
            };
            db::Value startHour, endHour;
            if (option == "TQ") {
                window();
                // "NA" in either the start date or the start hour places the outage at the
                // beginning of the window, for the length of the duration.
                if (isNA(f[6]) || isNA(f[7])) {
                    maintStart = windowStart;
                    // Both the first and the last day count, hence the minus one: a start on 1
                    // March with a duration of 10 ends on 10 March.
                    maintEnd = windowStart.AddDays(static_cast<double>(duration - 1));
                } else {
                    maintStart = DateAt(s, f[6], "M Start Date");
                    maintEnd = DateAt(s, f[8], "M End Date");
                }
            } else {
                maintStart = DateAt(s, f[6], "M Start Date");
                maintEnd = DateAt(s, f[8], "M End Date");
                // One "NA" among the three window fields is enough to derive all three, so given
                // and derived values are never mixed.
                if (sync || isNA(f[2]) || isNA(f[3]) || isNA(f[4])) {
                    // The floors remove the time of day and the added one counts both end days: 3
                    // May to 7 May gives 5. Reversed dates would give zero or less, but such a
                    // record is rejected below before it is stored.
                    duration = static_cast<long long>(std::floor(maintEnd.Value()) - std::floor(maintStart.Value())) + 1;
                    // The derived window is the full calendar year, from 1 January of the start's
                    // year to 31 December of the end's year.
                    windowStart = OleDateTime(maintStart.GetYear(), 1, 1);
                    windowEnd = OleDateTime(maintEnd.GetYear(), 12, 31);
                } else {
                    window();
                }
            }
            // "NA" hours of an outage the scheduler places are the whole days,
            // 1 to 24; a user-fixed outage gives its hours as numbers.
            const bool placed = option == "TQ";
            startHour = placed && isNA(f[7]) ? db::Value(1) : db::Value(Int16At(s, f, 7, "M Start Hour"));
            endHour = placed && isNA(f[9]) ? db::Value(24) : db::Value(Int16At(s, f, 9, "M End Hour"));
            // The arguments a and b are field positions, so the log shows the unit's name and the
            // two dates as the file wrote them.
            const auto log = [&](std::size_t a, std::size_t b, const std::string& reason) {
                s.log.Quoted({f[1], f[a], f[b]}, reason);
            };
            // TQ records are checked on their window and USER records on their outage dates, the
            // pair that each option has to supply.
            if (option == "TQ" && windowEnd < windowStart) {
                log(2, 3, " : WindowEnd cannot be earlier than WindowStart");
                continue;
            }
            // A window may not cross the turn of the year: 20 December to 10 January is logged and
            // skipped even though its dates are in order.
            if (option == "TQ" && windowEnd.GetYear() != windowStart.GetYear()) {
                log(2, 3, " : Year of WindowStart should be the same as the WindowEnd");
                continue;
            }
            if (option == "USER" && maintEnd < maintStart) {
                log(6, 8, " : MaintEnd cannot be earlier than MaintStart");
                continue;
            }
            if (option == "USER" && maintEnd.GetYear() != maintStart.GetYear()) {
                log(6, 8, " : Year of MaintStart should be the same as the MaintEnd");
                continue;
            }
            // A text that is no number, such as "NA", is stored as 0 and does not stop the import.
            const db::Value derated = IsNumberText(f[10]) ? db::Value(ToNumber(f[10])) : db::Value(0);
            // SubID is the literal 1, so the twelve columns take only eleven parameters, and the
            // list below must keep the order of ?1 to ?11.
            env.db.Execute("INSERT INTO GenMaint (ID, SubID, GeneratorKey, WindowStart, WindowEnd, ScheduleOption, Duration, "
                           "MaintStart, MaintStartHour, MaintEnd, MaintEndHour, DeratedCap) VALUES (?1, 1, ?2, ?3, ?4, ?5, "
                           "?6, ?7, ?8, ?9, ?10, ?11)",
                           {++counter, unit, windowStart, windowEnd, option,
                            duration, maintStart, startHour, maintEnd, endHour, derated});
        }
    });
}

// Two passes make up the file: first the maintenance rows of thermal units, then one filler line
// for each thermal unit that had none. The import skips the filler lines because their option is
// "NA".
Outcome ExportGeneratorMaintenance(ExchangeEnv& env, const CatalogueEntry& e, const std::string&) {
    return RunExport(env, {e.ProposedFile(e.item, false), "Export Thermal Maintenance Info."},
                     [&](ExchangeWriter& w, Progress& p) {
                         WriteKeywordLine(w, e.keyword);
                         WriteTexts(w, {"Schedule Option may be TQ or USER."});
                         WriteTexts(w, {""});
                         WriteTexts(w, {"GeneratorKey", "Gen Name", "Window Start", "Window End", "Duration",
                                        "Schedule Option", "M Start Date", "M Start Hour", "M End Date", "M End Hour",
                                        "Derated Cap(MW)"});
                         const auto rows = QueryRows(
                             env.db, "SELECT m.GeneratorKey, g.GeneratorName, m.WindowStart, m.WindowEnd, m.Duration, "
                                     "m.ScheduleOption, m.MaintStart, m.MaintStartHour, m.MaintEnd, m.MaintEndHour, "
                                     "m.DeratedCap FROM GenMaint m INNER JOIN Generator g ON m.GeneratorKey = g.GeneratorKey "
                                     "WHERE g.GeneratorType = 1 ORDER BY m.GeneratorKey, m.WindowStart, m.ID, m.rowid");
                         if (!rows.empty()) p.Start(static_cast<int>(rows.size()));
                         // Collects the units that got a line in the first pass; the second pass
                         // writes the ones not in it.
                         std::set<long long> withRows;
                         // A null date raises an error here instead of leaving an empty field.
                         const auto date = [](const db::Value& v) {
                             if (v.IsNull()) throw ExchangeError("a maintenance row has no date");
                             return XValue::Text(app::FormatDateMDY(v.AsDate()));
                         };
                         for (const auto& r : rows) {
                             withRows.insert(r[0].AsInt64());
                             w.Quoted({XValue::Number(r[0]), XValue::Of(r[1]), date(r[2]), date(r[3]),
                                       XValue::Number(r[4]), XValue::Of(r[5]), date(r[6]), XValue::Number(r[7]),
                                       date(r[8]), XValue::Number(r[9]), XValue::Number(r[10])});
                             p.Step();
                         }
                         const auto units = QueryRows(
                             env.db, "SELECT GeneratorKey, GeneratorName FROM Generator WHERE GeneratorType = 1 ORDER BY rowid");
                         // The bar is started a second time, now counting units, and steps for a
                         // unit whether or not it gets a line.
                         if (!units.empty()) p.Start(static_cast<int>(units.size()));
                         for (const auto& u : units) {
                             if (!withRows.count(u[0].AsInt64())) {
                                 std::vector<XValue> line{XValue::Number(u[0]), XValue::Of(u[1])};
                                 // Key and name plus nine "NA" texts fill the eleven columns of
                                 // the heading, which is also the record length the import reads.
                                 for (int i = 0; i < 9; ++i) line.push_back(XValue::Text("NA"));
                                 w.Quoted(line);
                             }
                             p.Step();
                         }
                     });
}

// ---- Operational limitation ----

Outcome ImportThermalOperationalLimitation(ExchangeEnv& env, const CatalogueEntry& e, const std::string&) {
    ImportSpec spec;
    spec.hourglass = MainHourglass::Records;
    spec.confirm = "Continue to import may change all the existing data!\r\nContinue?";
    spec.confirmIcon = MsgIcon::Exclamation;
    spec.proposedFile = e.ProposedFile(e.item, true);
    // The export writes the keyword as a bare line, so the line as a whole is tested.
    spec.test = KeywordTest::Line;
    spec.keyword = e.keyword;
    spec.skipLines = 2;
    spec.errorTitled = false;
    spec.pointerBeforeErrorBox = true;
    spec.rejected = "Error was found from import file.\r\nOpen log file?";
    spec.rejectedIcon = MsgIcon::Exclamation;
    spec.rejectedTitled = false;
    spec.logAt = ImportSpec::LogAt::AfterKeyword;
    return RunImport(env, spec, [&](ImportSession& s) {
        // Units of all types are accepted, unlike in the monthly import. The map only checks that
        // the name exists, since the table stores the name itself and not the key.
        const NameMap units(env.db, "SELECT GeneratorName, GeneratorKey FROM Generator ORDER BY rowid",
                            NameMap::Match::AsWritten);
        // The old constraints go before the first record is read, so the table ends up with the
        // accepted records of this file alone.
        EmptyTable(env.db, "ThermalOperationConstraint");
        Fields f;
        while (s.file.ReadRecord(4, f)) {
            if (!units.Find(f[0])) {
                s.log.Plain("Generator name cannot be found: " + f[0], {f[1], f[2], f[3]});
                continue;
            }
            // DataType must be a whole number and Value a number, while TimePeriod is passed on as
            // the text in the file.
            env.db.Execute("INSERT INTO ThermalOperationConstraint (GeneratorName, DataType, TimePeriod, Value) "
                           "VALUES (?1, ?2, ?3, ?4)",
                           {f[0], WholeAt(s, f, 1, "DataType"), f[2], NumberAt(s, f, 3, "Value")});
        }
    });
}

Outcome ExportThermalOperationalLimitation(ExchangeEnv& env, const CatalogueEntry& e, const std::string&) {
    return RunExport(env, {e.ProposedFile(e.item, false), "", "Export error: "}, [&](ExchangeWriter& w, Progress& p) {
        w.Line(e.keyword);
        w.Line("GeneratorName,DataType,TimePeriod,Value");
        // There is no join with Generator, so constraints are written even for names it does not
        // hold. Rowid keeps the stored order within one unit and data type, as TimePeriod is not a
        // sort key.
        const auto rows = QueryRows(env.db, "SELECT GeneratorName, DataType, TimePeriod, Value FROM "
                                            "ThermalOperationConstraint ORDER BY GeneratorName, DataType, rowid");
        if (!rows.empty()) p.Start(static_cast<int>(rows.size()));
        for (const auto& r : rows) {
            w.Plain({PlainValueText(r[0]), PlainValueText(r[1]), PlainValueText(r[2]), SingleGeneralText(r[3], "")});
            p.Step();
        }
    });
}

}  // namespace

void RegisterThermalScheduleKinds(Catalogue& c) {
    // The import reads this same column with WholeNumberAt.
    AddWholeColumns("GeneratorMaintenanceCsv", {{0, "GeneratorKey"}});
    // A line without a unit key, or whose schedule option is neither TQ nor
    // USER (a unit without maintenance), is not stored.
    PassOver("GeneratorMaintenanceCsv", [](const std::vector<std::string>& f) {
        // The length test comes first because f[5] is read below; a line with fewer than six
        // fields is passed over.
        if (f.size() < 6 || Trim(f[0]).empty()) return true;
        const std::string option = ToUpper(Trim(f[5]));
        return option != "TQ" && option != "USER";
    });
    // The last argument equals skipLines in the reader's ImportSpec, here 4 and for the other two
    // kinds 2. Adding a heading line to an export means changing both.
    c.RegisterReader("GeneratorMaintenanceCsv", ImportGeneratorMaintenance, 4);
    c.RegisterWriter("GeneratorMaintenanceCsv", ExportGeneratorMaintenance);
    c.RegisterReader("ThermalMonthlyVarScheduleCsv", ImportThermalMonthlyVarSchedule, 2);
    c.RegisterWriter("ThermalMonthlyVarScheduleCsv", ExportThermalMonthlyVarSchedule);
    c.RegisterReader("ThermalOperationalLimitationCsv", ImportThermalOperationalLimitation, 2);
    c.RegisterWriter("ThermalOperationalLimitationCsv", ExportThermalOperationalLimitation);
}

}  // namespace tq::csvx
