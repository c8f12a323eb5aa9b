// Hourly resources: their general data, and the monthly schedules of
// pumped-storage units and hourly resources (plain form, two passes).
#include "app/core/csvx/KindHelpers.h"
#include "app/core/csvx/UnitKinds.h"

#include <algorithm>
#include <map>

namespace tq::csvx {

namespace {

using app::MsgIcon;
using Fields = std::vector<std::string>;

// Codes other than 1 and 2 all read as Others, and the importer stores 3 for a word that is
// neither Solar nor Wind. A stored 0 or 7 therefore comes back as 3 after an export and an import.
std::string HourlyResourceTypeName(long long type) { return type == 1 ? "Solar" : type == 2 ? "Wind" : "Others"; }

// Replaces the whole table in a single pass: it is emptied first, then one row is inserted per
// record. Fields 1, 4 and 7, the unit and shape names, are not read. Units and shapes are
// identified by their keys alone, so editing a name in the file changes nothing.
Outcome ImportHourlyResourceGeneral(ExchangeEnv& env, const CatalogueEntry& e, const std::string&) {
    ImportSpec spec;
    spec.hourglass = MainHourglass::Records;
    spec.confirm = "Continue to import may change all the existing data!\r\nAre you sure to continue?";
    spec.confirmIcon = MsgIcon::Critical;
    spec.confirmTitle = spec.title = "Import Data - Hourly Resource";
    spec.proposedFile = e.ProposedFile(e.item, true);
    spec.keyword = e.keyword;
    // Matches the two lines the export writes ahead of the records, the keyword line and the
    // headings.
    spec.skipLines = 2;
    spec.keepsLog = false;
    return RunImport(env, spec, [&](ImportSession& s) {
        // A row of a unit that is not there would stop every run.
        const KeySet units(env.db, "SELECT GeneratorKey FROM Generator WHERE GeneratorType = 4");
        // Has to be read before the table is emptied, because afterwards nothing shows which units
        // had rows. The check at the end of the import needs this earlier state.
        const auto before = UnitsWithRows(env.db, "HourlyResource", 4);
        EmptyTable(env.db, "HourlyResource");
        Fields f;
        // The 15 matches the headings the export writes, and the indexes 0 to 14 below are
        // positions in that order.
        while (s.file.ReadRecord(15, f)) {
            std::int32_t key = 0;
            try {
                // The conversion error is caught only to put the column name in front of its text.
                key = ToInt32(f[0]);
            } catch (const ExchangeError& err) {
                s.Fail(std::string("GeneratorKey: ") + err.what());
            }
            if (!units.Has(key)) RefuseField(s, f, 0, "names no hourly-resource unit");
            // Trimmed and put in upper case, so " wind " is stored as 2.
            const std::string type = ToUpper(Trim(f[2]));
            // Every number is read as a single-precision real.
            const auto num = [&](std::size_t i, const char* c) { return SingleGeneral(NumberAt(s, f, i, c)); };
            // A distribution code goes into an Integer column: rounded half to
            // even, and beyond the column's range an overflow.
            const auto code = [&](std::size_t i, const char* c) {
                const db::Value v = num(i, c);
                // The bounds follow from rounding half to even. -32768.5 rounds to -32768, which
                // still fits, so the lower bound is included; 32767.5 rounds to 32768, which does
                // not, so the upper one is left out. Writing the test as a negated range also
                // makes it catch a NaN. Values that are not reals skip the test.
                if (v.Type() == db::ValueType::Real && !(v.Real() >= -32768.5 && v.Real() < 32767.5))
                    s.Fail(std::string(c) + ": Overflow");
                return WholeColumnValue(v);
            };
            // The parameters are bound by position, so their order must follow the column list.
            // CommitmentShapeID is turned into a whole number here, while DispatchShapeID is bound
            // as the single-precision value that was read.
            env.db.Execute("INSERT INTO HourlyResource (GeneratorKey, Type, CommitmentShapeID, CommitmentMultiplier, "
                           "DispatchShapeID, DispatchMultiplier, CommitmentVariation, CommitmentPdf, DispatchVariation, "
                           "DispatchPdf, Capacity, Spillage) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12)",
                           {key, type == "SOLAR" ? 1 : type == "WIND" ? 2 : 3, WholeColumnValue(num(3, "CommitmentShapeID")),
                            num(5, "CommitmentMultiplier"), num(6, "DispatchShapeID"), num(8, "DispatchMultiplier"),
                            num(9, "CommitmentVariation"), code(10, "CommitmentPdf"), num(11, "DispatchVariation"),
                            code(12, "DispatchPdf"), num(13, "Capacity"), IsYesWordField(f[14], "#TRUE#")});
        }
        // Runs after the last insert, so that it judges the finished table.
        RefuseUnitsLeftWithoutRows(s, "HourlyResource", before);
    });
}

Outcome ExportHourlyResourceGeneral(ExchangeEnv& env, const CatalogueEntry& e, const std::string&) {
    return RunExport(env, {e.ProposedFile(e.item, false), "Export Hourly Resource Data"}, [&](ExchangeWriter& w, Progress& p) {
        WriteKeywordLine(w, e.keyword, e.keyword);
        // The headings stand in the same order as the columns of the SELECT below, and the
        // importer reads by these positions. A new column has to be added in all three places.
        WriteTexts(w, {"GeneratorKey", "GeneratorName", "Type", "CommitmentShapeID", "CommitmentShapeName",
                       "CommitmentMultiplier", "DispatchShapeID", "DispatchShapeName", "DispatchMultiplier",
                       "CommitmentVariation", "CommitmentPdf", "DispatchVariation", "DispatchPdf", "Capacity", "Spillage"});
        // Units whose shapes are missing are written too (their shape names Null).
        const auto rows = QueryRows(
            env.db, "SELECT h.GeneratorKey, g.GeneratorName, h.Type, h.CommitmentShapeID, "
                    "(SELECT ShapeName FROM Shape WHERE ShapeID = h.CommitmentShapeID ORDER BY rowid LIMIT 1), "
                    "h.CommitmentMultiplier, h.DispatchShapeID, "
                    "(SELECT ShapeName FROM Shape WHERE ShapeID = h.DispatchShapeID ORDER BY rowid LIMIT 1), "
                    "h.DispatchMultiplier, h.CommitmentVariation, h.CommitmentPdf, h.DispatchVariation, h.DispatchPdf, "
                    "h.Capacity, h.Spillage FROM Generator g INNER JOIN HourlyResource h ON g.GeneratorKey = h.GeneratorKey "
                    "ORDER BY g.GeneratorName, h.rowid");
        if (!rows.empty()) p.Start(static_cast<int>(rows.size()));
        for (const auto& r : rows) {
            std::vector<XValue> line;
            // i is the position in the SELECT, so inserting a column there shifts each of the
            // numbers tested below.
            for (std::size_t i = 0; i < r.size(); ++i) {
                // A Null type is passed on as 0 and so is written as Others.
                if (i == 2) line.push_back(XValue::Text(HourlyResourceTypeName(r[i].IsNull() ? 0 : r[i].AsInt64())));
                else if (i == 14) line.push_back(r[i].IsNull() ? XValue::Null() : XValue::Bool(r[i].AsBool()));
                else if (i == 5 || i == 6 || i == 8 || i == 9 || i == 11 || i == 13)  // Single columns
                    line.push_back(XValue::Number(SingleGeneral(r[i])));
                else line.push_back(XValue::Of(r[i]));
            }
            w.Quoted(line);
            p.Step();
        }
    });
}

// ---- Monthly schedules of pumped storage and hourly resources ----

struct MonthlySchedule {
    // Limits the rows that are exported, the rows deleted on import and the stored years that are
    // looked up to units of this GeneratorType.
    int generatorType;
    // Tells whether a year stands between the data type and the months. It moves the first month
    // from field 2 to field 3 and the expected length from 14 to 15.
    bool hasYear;
    const char* header;
    // The export writes the word exactly as spelled here, while the import ignores case and outer
    // spaces. The numbers also form the SQL lists, so adding a pair widens what an import deletes.
    std::vector<std::pair<std::string, int>> words;  // as written, data type
};

// The static object is built on the first call and lives until the program ends, so the returned
// reference stays valid.
const MonthlySchedule& PumpedStorageSchedule() {
    static const MonthlySchedule m{3, true, "Generator, Type,Year, M1, M2, M3, M4, M5, M6, M7, M8, M9, M10, M11, M12",
                                   {{"Storage LEVEL", 7}, {"Capacity Factor", 8}, {"VOMCost", 1}, {"FixedCost", 2}}};
    return m;
}

// Data types 1 and 2 occur in the pumped-storage schedule as well. Only the generator type keeps
// the rows of the two apart.
const MonthlySchedule& HourlyResourceSchedule() {
    static const MonthlySchedule m{4, false, "Generator, Type, M1, M2, M3, M4, M5, M6, M7, M8, M9, M10, M11, M12",
                                   {{"VOMCost", 1}, {"FixedCost", 2}, {"DispatchCost", 9}}};
    return m;
}

// Returns -1 for an unknown word, which the check pass relies on. For pumped storage, " storage
// level" gives 7.
int DataTypeOf(const MonthlySchedule& m, const std::string& word) {
    const std::string u = ToUpper(Trim(word));
    for (const auto& [w, id] : m.words)
        if (ToUpper(w) == u) return id;
    return -1;
}

// Builds the inside of an SQL IN list, for pumped storage "7, 8, 1, 2".
std::string TypeList(const MonthlySchedule& m) {
    std::string list;
    for (const auto& [w, id] : m.words) list += (list.empty() ? "" : ", ") + std::to_string(id);
    return list;
}

// The first pass only checks names and data types and logs the lines that fail. The stored rows
// are replaced in the second pass, so a file with a bad name is reported before anything is
// deleted.
Outcome ImportMonthlySchedule(ExchangeEnv& env, const CatalogueEntry& e, const MonthlySchedule& m) {
    ImportSpec spec;
    spec.hourglass = MainHourglass::SecondPass;
    spec.confirm = "Continue to import may change all the existing data!\r\nContinue?";
    spec.confirmIcon = MsgIcon::Exclamation;
    spec.proposedFile = e.ProposedFile(e.item, true);
    spec.test = KeywordTest::Line;
    spec.keyword = e.keyword;
    spec.skipLines = 2;
    spec.errorTitled = false;
    spec.pointerBeforeErrorBox = true;
    spec.logAt = ImportSpec::LogAt::AfterKeyword;
    // Two leading fields and twelve months make 14; the year makes 15.
    const std::size_t count = m.hasYear ? 15 : 14;
    return RunImport(env, spec, [&](ImportSession& s) {
        const NameMap units(env.db, "SELECT GeneratorName, GeneratorKey FROM Generator ORDER BY GeneratorName",
                            NameMap::Match::AsWritten);
        // With no generators at all, the name check of the first pass is skipped and only data
        // types are checked there. The lookup in the second pass then fails on the first line.
        const bool anyUnit = env.db.Scalar("SELECT count(*) FROM Generator").AsInt64() > 0;
        bool failed = false;
        Fields f;
        while (s.file.ReadPlain(f)) {
            // Pads a short line so that fields 1 to 3 can be read for the log. The real length is
            // tested in the second pass.
            f.resize(std::max(f.size(), std::size_t{4}));
            const Fields rest{f[1], f[2], f[3]};
            if (anyUnit && !units.Find(Trim(f[0]))) {
                // The list holds the other three of the first four fields, and the last argument
                // is the index of the field left out. Reading goes on after a failure, so one run
                // reports all the bad lines.
                s.log.Plain("Invalid generator name: " + f[0], rest, 0);
                failed = true;
            } else if (DataTypeOf(m, f[1]) < 0) {
                s.log.Plain("Invalid data type: " + f[1], {f[0], f[2], f[3]}, 1);
                failed = true;
            }
        }
        if (failed) StopAfterCheckPass(s);
        s.Rewind();
        // A file without years gives the lines of a unit and data type the
        // years of its rows in the order the writer wrote them; lines beyond
        // them get year 0.
        std::map<std::pair<std::int64_t, std::int64_t>, std::vector<db::Value>> years;
        // Must run before the DELETE below, which removes the rows these years come from. The sort
        // order matches that of ExportMonthlySchedule, so the nth line of a unit and data type
        // meets its nth stored year.
        if (!m.hasYear)
            for (const auto& r : QueryRows(env.db, "SELECT m.GeneratorKey, m.DataTypeID, m.Year FROM "
                                                   "MonthlyVariableSchedule m INNER JOIN Generator g ON m.GeneratorKey "
                                                   "= g.GeneratorKey WHERE g.GeneratorType = " +
                                                       std::to_string(m.generatorType) + " AND m.DataTypeID IN (" +
                                                       TypeList(m) + ") AND typeof(m.GeneratorKey) = 'integer' "
                                                       "ORDER BY g.GeneratorName, m.DataTypeID, m.Year, m.rowid"))
                years[{r[0].AsInt64(), r[1].AsInt64()}].push_back(r[2]);
        // Counts the lines seen so far for each unit and data type; the count is the index of the
        // next stored year.
        std::map<std::pair<std::int64_t, std::int64_t>, std::size_t> taken;
        // The line that first gave a unit's data type (for a line that gives it again).
        std::map<std::pair<std::int64_t, std::int64_t>, long> givenAt;
        // Only the data types the file can carry are replaced.
        env.db.Execute("DELETE FROM MonthlyVariableSchedule WHERE GeneratorKey IN (SELECT GeneratorKey FROM Generator "
                       "WHERE GeneratorType = " + std::to_string(m.generatorType) + ") AND DataTypeID IN (" +
                       TypeList(m) + ")");
        // Prepared once and then reset and bound anew for each line.
        db::Statement insert = env.db.Prepare(
            "INSERT INTO MonthlyVariableSchedule (GeneratorKey, DataTypeID, Year, V1, V2, V3, V4, V5, V6, V7, V8, V9, V10, "
            "V11, V12) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12, ?13, ?14, ?15)");
        while (s.file.ReadPlain(f)) {
            // Guards the fixed indexes used below, the highest being count - 1. Fields beyond that
            // are not read here.
            if (f.size() < count)
                s.Fail("the line has " + std::to_string(f.size()) + " fields, " + std::to_string(count) + " expected");
            const auto unit = units.Find(Trim(f[0]));
            if (!unit) s.Fail("no unit is named '" + f[0] + "'");
            db::Value year = db::Value(0);
            if (m.hasYear) {
                // Here the year comes from the file, so neither the stored years nor the test for
                // repeated lines applies.
                year = WholeAt(s, f, 2, "Year");
            } else if (unit->Type() == db::ValueType::Integer) {
                // The stored years are keyed by integer unit keys only, so a unit whose key has
                // another type keeps year 0.
                const std::pair<std::int64_t, std::int64_t> at{unit->Integer(), DataTypeOf(m, f[1])};
                const auto known = years.find(at);
                // The count is raised after it is read, so the first line of a pair gets n = 0.
                const std::size_t n = taken[at]++;
                const std::size_t rows = known == years.end() ? 0 : known->second.size();
                if (n < rows) year = known->second[n];
                // A unit's data type is one row (of year 0), or one per year the
                // case has for it: a line beyond those gives a row again.
                const auto [first, added] = givenAt.emplace(at, s.file.RecordLine());
                // With stored years 2020 and 2021, the first two lines take them and a third (n =
                // 2) is refused. With no stored row, the first line gets year 0 and the second (n
                // = 1) is refused. emplace leaves an existing entry alone, so the message names
                // the line that came first.
                if (!added && n >= std::max<std::size_t>(rows, 1))
                    s.file.Refuse("the record '" + f[0] + ", " + f[1] + "' is given twice: on line " +
                                  std::to_string(first->second) + " and on line " +
                                  std::to_string(s.file.RecordLine()) + " (the case has " + std::to_string(rows) +
                                  " row" + (rows == 1 ? "" : "s") + " of it)");
            }
            // Three values here and twelve months fill the 15 parameters in order.
            db::Params values{*unit, DataTypeOf(m, f[1]), year};
            const std::size_t first = m.hasYear ? 3 : 2;
            // For i = 0 this reads field 3 with a year or field 2 without one, and calls it M1 in
            // either case.
            for (std::size_t i = 0; i < 12; ++i) values.push_back(SingleGeneral(NumberAt(s, f, first + i, "M" + std::to_string(i + 1))));
            insert.Reset();
            insert.BindAll(values);
            insert.Execute();
        }
    });
}

// Keep the ORDER BY in step with the query for stored years in ImportMonthlySchedule. In the form
// without years, the order of the lines is all that ties a line to its year.
Outcome ExportMonthlySchedule(ExchangeEnv& env, const CatalogueEntry& e, const MonthlySchedule& m) {
    return RunExport(env, {e.ProposedFile(e.item, false), "", "Export error: "}, [&](ExchangeWriter& w, Progress& p) {
        w.Line(e.keyword);
        w.Line(m.header);
        // Rows of data types without a word are not written.
        const auto rows = QueryRows(
            env.db, "SELECT g.GeneratorName, m.DataTypeID, m.Year, m.V1, m.V2, m.V3, m.V4, m.V5, m.V6, m.V7, m.V8, m.V9, "
                    "m.V10, m.V11, m.V12 FROM MonthlyVariableSchedule m INNER JOIN Generator g ON m.GeneratorKey = "
                    "g.GeneratorKey WHERE g.GeneratorType = " + std::to_string(m.generatorType) +
                    " AND m.DataTypeID IN (" + TypeList(m) + ") ORDER BY g.GeneratorName, m.DataTypeID, m.Year, m.rowid");
        if (!rows.empty()) p.Start(static_cast<int>(rows.size()));
        for (const auto& r : rows) {
            std::string word;
            // The query admits only data types from this same list, so a word is found for each
            // row.
            for (const auto& [wd, id] : m.words)
                if (id == r[1].AsInt64()) word = wd;
            Fields line{PlainValueText(r[0]), word};
            // Without a year column the year is dropped here, and the import finds it again by
            // position.
            if (m.hasYear) line.push_back(PlainValueText(r[2]));
            // The months start at 3 in the query result whether or not the year was written, since
            // the SELECT fetches it in both cases.
            for (std::size_t i = 3; i < r.size(); ++i) line.push_back(SingleGeneralText(r[i], ""));
            w.Plain(line);
            p.Step();
        }
    });
}

}  // namespace

// The rules, reader and writer of a kind are registered under the same string, so a renamed kind
// must be changed in all three calls.
void RegisterHourlyResourceKinds(Catalogue& c) {
    RecordRules general;
    // The upper limit is the largest 32-bit signed integer, in line with the ToInt32 conversion in
    // the importer.
    general.fields = {{.column = 0, .name = "GeneratorKey", .check = FieldCheck::Whole, .low = 1, .high = 2147483647}};
    general.key = {0};
    // The engine loads no hourly-resource unit without its row.
    general.emptyRefusedIf = "SELECT 1 FROM Generator WHERE GeneratorType = 4 LIMIT 1";
    RegisterRules("HourlyResourceGeneralCsv", std::move(general));
    c.RegisterReader("HourlyResourceGeneralCsv", ImportHourlyResourceGeneral, 2);
    c.RegisterWriter("HourlyResourceGeneralCsv", ExportHourlyResourceGeneral);
    // The fields every line of the monthly schedules needs: unit, data type, (year,) twelve months.
    RecordRules pumped, hourly;
    // Must agree with the field count worked out in ImportMonthlySchedule, as must the 14 for
    // hourly resources.
    pumped.plainFields = 15;
    // The year goes into an Integer column, which rounds a fraction half to even.
    pumped.fields = {{.column = 2, .name = "Year", .check = FieldCheck::Rounded, .low = 0, .high = 9999}};
    hourly.plainFields = 14;
    RegisterRules("PumpedStorageMonthlyScheduleCsv", std::move(pumped));
    RegisterRules("HourlyResourceMonthlyScheduleCsv", std::move(hourly));
    // The lambda supplies the schedule, so both monthly kinds share one importer and one exporter
    // behind the common three-argument form.
    c.RegisterReader(
        "PumpedStorageMonthlyScheduleCsv",
        [](ExchangeEnv& env, const CatalogueEntry& e, const std::string&) {
            return ImportMonthlySchedule(env, e, PumpedStorageSchedule());
        },
        2);
    c.RegisterWriter("PumpedStorageMonthlyScheduleCsv", [](ExchangeEnv& env, const CatalogueEntry& e, const std::string&) {
        return ExportMonthlySchedule(env, e, PumpedStorageSchedule());
    });
    c.RegisterReader(
        "HourlyResourceMonthlyScheduleCsv",
        [](ExchangeEnv& env, const CatalogueEntry& e, const std::string&) {
            return ImportMonthlySchedule(env, e, HourlyResourceSchedule());
        },
        2);
    c.RegisterWriter("HourlyResourceMonthlyScheduleCsv", [](ExchangeEnv& env, const CatalogueEntry& e, const std::string&) {
        return ExportMonthlySchedule(env, e, HourlyResourceSchedule());
    });
}

}  // namespace tq::csvx
