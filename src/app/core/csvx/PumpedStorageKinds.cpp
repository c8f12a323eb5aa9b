// Pumped-storage units, plants, monthly modes and hourly capacities.
#include "app/core/csvx/KindHelpers.h"
#include "app/core/csvx/UnitKinds.h"

namespace tq::csvx {

namespace {

using app::MsgIcon;
using Fields = std::vector<std::string>;

// Moves four pumped-storage tables between the database and CSV files. The unit and plant files
// replace their whole table, while the monthly-mode and hourly-capacity files update rows by a
// two-part key and add those that are missing. The last two share one importer and one exporter,
// driven by an Option2 description of the table. Units are checked against the plants already
// stored, so a new plant has to be imported before the units that name it.
const char* kGeneralColumns[] = {"GeneratorKey", "GeneratorName", "CycleEfficiency", "PCap", "GCap", "WeeklyEnergy",
                                 "PCapMin", "GCapMin", "PlantID", "PlantName", "PumpingPrice", "GeneratingPrice",
                                 "ReserveContribution"};

// The settings common to the importers here. The skip value has to equal the number of heading
// rows the matching exporter writes. ImportOption2 changes the question's title and the log
// settings afterwards.
ImportSpec Spec(const CatalogueEntry& e, const std::string& title, MsgIcon icon, int skip) {
    ImportSpec s;
    s.hourglass = MainHourglass::Records;
    s.confirm = "Continue to import may change all the existing data!\r\nAre you sure to continue?";
    s.confirmIcon = icon;
    s.confirmTitle = s.title = title;
    s.proposedFile = e.ProposedFile(e.item, true);
    s.keyword = e.keyword;
    s.skipLines = skip;
    s.keepsLog = false;
    return s;
}

// Replaces the unit table from records of 13 fields. The key and the plant are checked against the
// case before a row is inserted.
Outcome ImportPumpedStorageGeneral(ExchangeEnv& env, const CatalogueEntry& e, const std::string&) {
    return RunImport(env, Spec(e, "Import Data - PumpedStorage", MsgIcon::Critical, 2), [&](ImportSession& s) {
        // A row of a unit or a plant that is not there would stop every run.
        const KeySet units(env.db, "SELECT GeneratorKey FROM Generator WHERE GeneratorType = 3");
        // Plants are taken from the database, not from this file, whose plant name is for reading
        // only.
        const KeySet plants(env.db, "SELECT PlantID FROM PumpedStoragePlant");
        // The old rows go before the first record is read, so units missing from the file have no
        // row afterwards.
        EmptyTable(env.db, "PumpedStorage");
        Fields f;
        while (s.file.ReadRecord(13, f)) {
            // Keys and plant IDs as 16-bit integers; the names are not stored.
            db::Params values{Int16At(s, f, 0, "GeneratorKey")};
            // Only generators of type 3 are in the set, so the key of another kind of generator is
            // refused as well.
            if (!units.Has(values[0].AsInt64())) RefuseField(s, f, 0, "names no pumped-storage unit");
            if (!plants.Has(Int16At(s, f, 8, "PlantID"))) RefuseField(s, f, 8, "names no pumped-storage plant");
            // Field 1 (GeneratorName) and field 9 (PlantName) are left out. The key and the ten
            // remaining values make the eleven parameters, in the order of the INSERT's columns.
            for (std::size_t i = 2; i < 13; ++i) {
                if (i == 9) continue;
                // The plant ID is bound as a whole number, while the other fields pass through
                // single precision. The index i picks both the field and its name in
                // kGeneralColumns, so that array has to follow the file's order.
                values.push_back(i == 8 ? db::Value(Int16At(s, f, 8, "PlantID"))
                                        : SingleGeneral(NumberAt(s, f, i, kGeneralColumns[i])));
            }
            env.db.Execute("INSERT INTO PumpedStorage (GeneratorKey, CycleEfficiency, PCap, GCap, WeeklyEnergy, PCapMin, "
                           "GCapMin, PlantID, PumpingPrice, GeneratingPrice, ReserveContribution) VALUES (?1, ?2, ?3, ?4, "
                           "?5, ?6, ?7, ?8, ?9, ?10, ?11)",
                           values);
        }
    });
}

// Lists the units by generator name. A PumpedStorage row whose generator is gone is left out by
// the inner join.
Outcome ExportPumpedStorageGeneral(ExchangeEnv& env, const CatalogueEntry& e, const std::string&) {
    return RunExport(env, {e.ProposedFile(e.item, false), "Export Pumped Storage Data"}, [&](ExchangeWriter& w, Progress& p) {
        WriteKeywordLine(w, e.keyword, e.keyword);
        // The heading comes from the same array the importer names its columns by; the SELECT
        // below has to keep that order.
        WriteTexts(w, Fields(std::begin(kGeneralColumns), std::end(kGeneralColumns)));
        // Units of a plant that is not there are written too (their plant name Null).
        WriteQuotedRows(w, p,
                  QueryRows(env.db, "SELECT s.GeneratorKey, g.GeneratorName, s.CycleEfficiency, s.PCap, s.GCap, "
                                    "s.WeeklyEnergy, s.PCapMin, s.GCapMin, s.PlantID, pl.PlantName, s.PumpingPrice, "
                                    "s.GeneratingPrice, s.ReserveContribution FROM Generator g INNER JOIN PumpedStorage s "
                                    "ON g.GeneratorKey = s.GeneratorKey LEFT JOIN PumpedStoragePlant pl ON "
                                    "s.PlantID = pl.PlantID ORDER BY g.GeneratorName, s.rowid"));
    });
}

// Replaces the plant table from records of ten fields. Columns the file does not carry get fixed
// values, so an import also resets those for plants that were there before.
Outcome ImportPumpedStoragePlant(ExchangeEnv& env, const CatalogueEntry& e, const std::string&) {
    return RunImport(env, Spec(e, "Import Data - PumpedStoragePlant", MsgIcon::Exclamation, 4), [&](ImportSession& s) {
        EmptyTable(env.db, "PumpedStoragePlant");
        Fields f;
        while (s.file.ReadRecord(10, f)) {
            // Read once and bound as ?6, which the INSERT uses for both StartVolume and EndVolume;
            // a plant therefore ends at the volume it starts with.
            const db::Value start = SingleGeneral(NumberAt(s, f, 5, "Start Volume"));
            // Ten parameters fill fourteen columns: ?6 serves two, and ScheduleCycle, LoadCurveID
            // and PriceCurveID take the constants 24, 1 and 1.
            env.db.Execute("INSERT INTO PumpedStoragePlant (PlantID, PlantName, NumUnits, MaxPondSize, MinPondSize, "
                           "StartVolume, EndVolume, PlantEfficiency, PlantCapFactor, ScheduleMode, ScheduleCycle, "
                           "LoadCurveID, PriceCurveID, CostBenefitRatio) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?6, ?7, ?8, ?9, "
                           "24, 1, 1, ?10)",
                           {Int16At(s, f, 0, "Plant ID"), f[1], WholeColumnValue(SingleGeneral(NumberAt(s, f, 2, "Number of Units"))),
                            SingleGeneral(NumberAt(s, f, 3, "Max Pond Size")),
                            SingleGeneral(NumberAt(s, f, 4, "Min Pond Size")), start,
                            SingleGeneral(NumberAt(s, f, 6, "Plant Efficiency")),
                            SingleGeneral(NumberAt(s, f, 7, "Plant Capacity Factor")), LongAt(s, f[8], "Schedule Mode"),
                            SingleGeneral(NumberAt(s, f, 9, "Cost Benefit Ratio"))});
        }
    });
}

// Leaves out the end volume, schedule cycle and curve IDs, which the importer fills by itself.
Outcome ExportPumpedStoragePlant(ExchangeEnv& env, const CatalogueEntry& e, const std::string&) {
    return RunExport(env, {e.ProposedFile(e.item, false), "Export Pumped Storage Data"}, [&](ExchangeWriter& w, Progress& p) {
        WriteKeywordLine(w, e.keyword, e.keyword);
        // The two notes stand between the keyword and the column names, which makes four heading
        // rows, the number the plant importer skips.
        WriteTexts(w, {"Number of Units is for information only. "});
        WriteTexts(w, {"Schedule Mode: 3-Load Curve, 4-Price Cuve"});
        WriteTexts(w, {"Plant ID", "Plant Name", "Number of Units", "Max Pond Size", "Min Pond Size",
                       "Start Volume (End Volume)", "Plant Efficiency", "Plant Capacity Factor", "Schedule Mode",
                       "Cost Benefit Ratio"});
        WriteQuotedRows(w, p,
                  QueryRows(env.db, "SELECT PlantID, PlantName, NumUnits, MaxPondSize, MinPondSize, StartVolume, "
                                    "PlantEfficiency, PlantCapFactor, ScheduleMode, CostBenefitRatio FROM "
                                    "PumpedStoragePlant ORDER BY rowid"));
    });
}

// ---- Option-2 tables: update by key, add the missing rows ----

struct Option2 {
    // Kept without quotes: the SQL adds them because the name contains spaces, and the log shows
    // it in brackets.
    const char* table;
    const char* second;                  // the second key column
    // These names serve as SQL columns, as file headings and in error messages, and their number
    // sets the width of a record.
    std::vector<std::string> columns;    // the value columns
    const char* title;
    const char* confirmTitle;  // the question's title
    const char* logName;
};

// Built on the first call and kept for the life of the program, so the reference stays valid. The
// month names are column names of the table, so "June", "July" and "Sept" must not be shortened to
// match the others.
const Option2& MonthlyMode() {
    static const Option2 o{"PS Option2 Monthly Mode", "Year",
                           {"Jan", "Feb", "Mar", "Apr", "May", "June", "July", "Aug", "Sept", "Oct", "Nov", "Dec"},
                           "Import Pumped Storage - Monthly Mode", "Import Pumped Storage - Monthly Mode", "PS_MonthlyMode.txt"};
    return o;
}

const Option2& HourlyCap() {
    // A lambda fills the object because its 24 columns come from a loop; the static is then set
    // once, on the first call.
    static const Option2 o = [] {
        Option2 x{"PS Option2 Hourly Cap", "Mode", {}, "Import Pumped Storage - Hourly Capacity",
                  "Import Pumped Storage - Hourly Cap", "PS_HourlyCap.txt"};
        // Gives Hour1 to Hour24, without leading zeros.
        for (int h = 1; h <= 24; ++h) x.columns.push_back("Hour" + std::to_string(h));
        return x;
    }();
    return o;
}

// Changes only the rows the file names; unlike the unit and plant imports it does not empty the
// table. Each record first tries an update and is inserted when no row was changed.
Outcome ImportOption2(ExchangeEnv& env, const CatalogueEntry& e, const Option2& o) {
    ImportSpec spec = Spec(e, o.title, MsgIcon::Exclamation, 2);
    spec.confirmTitle = o.confirmTitle;
    // Spec turns the log off, but here it has to be kept, as each added row is noted in it.
    spec.keepsLog = true;
    spec.logName = o.logName;
    return RunImport(env, spec, [&](ImportSession& s) {
        const std::string table = "\"" + std::string(o.table) + "\"";
        std::string set, cols, marks;
        // Parameters 1 and 2 are the two keys, so value column i is number i + 3. For the monthly
        // table the first pass gives "Jan" = ?3 and the last "Dec" = ?14; the hourly table ends at
        // ?26.
        for (std::size_t i = 0; i < o.columns.size(); ++i) {
            const std::string n = "?" + std::to_string(i + 3);
            set += (i ? ", \"" : "\"") + o.columns[i] + "\" = " + n;
            cols += ", \"" + o.columns[i] + "\"";
            marks += ", " + n;
        }
        // If a key pair occurs twice, only the row with the lowest rowid is changed. With no match
        // min(rowid) is Null, which equals no rowid, so nothing is updated.
        db::Statement update = env.db.Prepare("UPDATE " + table + " SET " + set + " WHERE rowid = (SELECT min(rowid) FROM " +
                                              table + " WHERE GeneratorKey = ?1 AND \"" + o.second + "\" = ?2)");
        // Uses the same parameter numbers as the update, so one list of values can be bound to
        // either statement.
        db::Statement insert = env.db.Prepare("INSERT INTO " + table + " (GeneratorKey, \"" + o.second + "\"" + cols +
                                              ") VALUES (?1, ?2" + marks + ")");
        Fields f;
        // Two keys and the value columns: 14 fields for the monthly table, 26 for the hourly one.
        while (s.file.ReadRecord(static_cast<int>(2 + o.columns.size()), f)) {
            // For finding a row the generator key is read leniently by its leading number, with
            // any fraction cut off.
            db::Params values{static_cast<long long>(LeadingNumber(f[0])), LongAt(s, f[1], o.second)};
            // Singles stored in Long columns, rounded as the columns take them.
            for (std::size_t i = 0; i < o.columns.size(); ++i)
                values.push_back(WholeColumnValue(SingleGeneral(NumberAt(s, f, 2 + i, o.columns[i]))));
            update.Reset();
            update.BindAll(values);
            // Execute gives the number of rows changed; above zero means the row was there and the
            // record is done.
            if (update.Execute() > 0) continue;
            // A row added is no error: the log says so and is not offered.
            s.log.Head(QuotedLine({XValue::Text("GeneratorKey: " + f[0] + " not found in the [" + o.table +
                                                "] Table. Insert it into the table")}));
            // The key about to be stored is read again through LongAt under its column name; the
            // lenient reading served only the search.
            values[0] = db::Value(LongAt(s, f[0], "GeneratorKey"));
            insert.Reset();
            insert.BindAll(values);
            insert.Execute();
        }
    });
}

// Writes the keyword, the column names and all rows of the described table. The order argument
// goes into the SQL as it stands, so it has to be a valid column name.
Outcome ExportOption2(ExchangeEnv& env, const CatalogueEntry& e, const Option2& o, const char* title, const char* order) {
    return RunExport(env, {e.ProposedFile(e.item, false), title}, [&](ExchangeWriter& w, Progress& p) {
        WriteKeywordLine(w, e.keyword);
        // Heading and SELECT list are built from the same columns in one loop, so they cannot
        // drift apart, and they match the field order ImportOption2 reads.
        Fields head{"GeneratorKey", o.second};
        std::string cols;
        for (const auto& c : o.columns) {
            head.push_back(c);
            cols += ", \"" + c + "\"";
        }
        WriteTexts(w, head);
        // The rowid breaks ties, so rows with equal sort values come out in a fixed order.
        WriteQuotedRows(w, p,
                  QueryRows(env.db, "SELECT GeneratorKey, \"" + std::string(o.second) + "\"" + cols + " FROM \"" + o.table +
                                        "\" ORDER BY " + order + ", rowid"));
    });
}

Outcome ImportPumpedStorageMonthlyMode(ExchangeEnv& env, const CatalogueEntry& e, const std::string&) {
    return ImportOption2(env, e, MonthlyMode());
}
Outcome ExportPumpedStorageMonthlyMode(ExchangeEnv& env, const CatalogueEntry& e, const std::string&) {
    // Sorted by year, so the generators of one year stand together.
    return ExportOption2(env, e, MonthlyMode(), "Export Pumped Storage - Monthly Mode", "Year");
}
Outcome ImportPumpedStorageHourlyCap(ExchangeEnv& env, const CatalogueEntry& e, const std::string&) {
    return ImportOption2(env, e, HourlyCap());
}
Outcome ExportPumpedStorageHourlyCap(ExchangeEnv& env, const CatalogueEntry& e, const std::string&) {
    // Sorted by generator, so the modes of one unit stand together.
    return ExportOption2(env, e, HourlyCap(), "Export Pumped Storage - ourly Capacity", "GeneratorKey");
}

}  // namespace

// Sets rules for the unit file and whole-number columns for the two option-2 files, then ties each
// of the four keys to its importer and exporter.
void RegisterPumpedStorageKinds(Catalogue& c) {
    {
        RecordRules rules;
        // Field 0 has to be a whole number from 1 to the largest signed 32-bit value; it is also
        // the record's key below.
        rules.fields = {{.column = 0, .name = "GeneratorKey", .check = FieldCheck::Whole, .low = 1, .high = 2147483647}};
        rules.key = {0};
        // The engine loads no pumped-storage unit without its row.
        rules.emptyRefusedIf = "SELECT 1 FROM Generator WHERE GeneratorType = 3 LIMIT 1";
        // The rules are moved out here, so the local object must not be used after this call.
        RegisterRules("PumpedStorageGeneralCsv", std::move(rules));
    }
    // The number agrees with the heading rows skipped by each importer: 4 for the plant file with
    // its two notes, 2 for the other three.
    c.RegisterReader("PumpedStorageGeneralCsv", ImportPumpedStorageGeneral, 2);
    c.RegisterWriter("PumpedStorageGeneralCsv", ExportPumpedStorageGeneral);
    c.RegisterReader("PumpedStoragePlantCsv", ImportPumpedStoragePlant, 4);
    c.RegisterWriter("PumpedStoragePlantCsv", ExportPumpedStoragePlant);
    // Names field 0 of both option-2 files, the key their importer otherwise reads leniently when
    // it looks for a row.
    AddWholeColumns("PumpedStorageMonthlyModeCsv", {{0, "GeneratorKey"}});
    AddWholeColumns("PumpedStorageHourlyCapCsv", {{0, "GeneratorKey"}});
    c.RegisterReader("PumpedStorageMonthlyModeCsv", ImportPumpedStorageMonthlyMode, 2);
    c.RegisterWriter("PumpedStorageMonthlyModeCsv", ExportPumpedStorageMonthlyMode);
    c.RegisterReader("PumpedStorageHourlyCapCsv", ImportPumpedStorageHourlyCap, 2);
    c.RegisterWriter("PumpedStorageHourlyCapCsv", ExportPumpedStorageHourlyCap);
}

}  // namespace tq::csvx
