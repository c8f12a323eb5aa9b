// Upgrade steps of cases older than 20141001: bookkeeping tables, the
// system, project and comparison databases, power-flow and PSLF record
// tables, column defaults, and the change tables of old scenario files.
#include "app/schema/UpgradeSteps.h"

#include <algorithm>
#include <filesystem>

#include "app/schema/CaseSchema.h"
#include "app/schema/LegacyLayouts.h"
#include "app/schema/SchemaSql.h"
#include "app/schema/TemplateDatabases.h"
#include "common/TextCase.h"
#include "common/db/Catalog.h"
#include "common/db/Connection.h"
#include "common/db/DbError.h"
#include "common/db/Statement.h"

namespace tq::schema::upgrade {

namespace fs = std::filesystem;

namespace {

void CreateMissing(UpgradeContext& ctx, const char* table, long stamp) {
    if (!ctx.TableExists(table)) CreateTableOfStamp(ctx, table, stamp);
}

// Creates the table with the seed rows a new case has for it, when it is missing.
void CreateSeeded(UpgradeContext& ctx, const char* table, long stamp) {
    if (ctx.TableExists(table)) return;
    CreateTableOfStamp(ctx, table, stamp);
    for (const auto& s : CaseSeeds())
        if (s.table == table) InsertSeedRows(ctx.Db(), CaseTables(), s);
}

// <data folder>/<name>; empty when the host has no data folder.
std::string DataFile(const UpgradeContext& ctx, const char* name) {
    if (ctx.DataFolder().empty()) return {};
    return (fs::path(ctx.DataFolder()) / name).string();
}

}  // namespace

// A step that creates one table, in its layout of the stamp, when it is missing.
#define TQ_CREATE_STEP(Name, Table, Stamp)  \
    bool Name(UpgradeContext& ctx) {         \
        CreateMissing(ctx, Table, Stamp);    \
        return true;                         \
    }

// ---- case bookkeeping ----

TQ_CREATE_STEP(CreateTemporalDataTable, "Temporal_Data", 20100608)
TQ_CREATE_STEP(CreateHolidayTable, "Holiday", 20080601)
TQ_CREATE_STEP(CreateGSFRecordTimeTable, "GSFRecordTime", 20100608)

bool CreateMSysInfoTable(UpgradeContext& ctx) {
    CreateSeeded(ctx, "MSysInfo", 20090529);
    return true;
}

bool CreateCompareDatabase(UpgradeContext& ctx) {
    const std::string path = DataFile(ctx, "Compare.mdb");
    if (path.empty() || fs::exists(path)) return true;
    // An empty database, but a valid one: the data layer refuses a file of 0 bytes.
    db::Connection compare(path, db::OpenMode::Create);
    compare.Execute("PRAGMA user_version = 1");
    compare.Close();
    return true;
}

// ---- system and project databases ----

bool CreateDepenRelationship(UpgradeContext& ctx) {
    const std::string path = DataFile(ctx, kSystemDatabaseName);
    if (path.empty() || !fs::exists(path)) return true;
    db::Connection systemDb(path, db::OpenMode::ReadWrite);
    if (db::TableExists(systemDb, "Depen_Relationship")) return true;
    db::Transaction tr(systemDb);
    const TableDef* t = FindTable(SystemTables(), "Depen_Relationship");
    systemDb.Execute(CreateTableSql(*t));
    for (const auto& s : SystemSeeds())
        if (s.table == "Depen_Relationship") InsertSeedRows(systemDb, SystemTables(), s);
    tr.Commit();
    return true;
}

bool RefreshScenarioMetadata(UpgradeContext& ctx) {
    CreateMissing(ctx, "TrackChange", 20141001);
    CreateMissing(ctx, "ScenarioHistory", 20141001);
    const fs::path project = fs::path(ctx.ProjectFolder());
    const fs::path projectDb = project / kProjectDatabaseName;
    if (fs::exists(projectDb)) {
        db::Connection p(projectDb.string(), db::OpenMode::ReadWrite);
        if (!db::TableExists(p, "Scenario")) p.Execute(CreateTableSql(*FindTable(ProjectTables(), "Scenario")));
    }
    std::error_code ec;
    fs::create_directories(project / "Scenario", ec);
    if (ec) throw std::runtime_error("Cannot create the folder " + (project / "Scenario").string() + ": " + ec.message());

    const std::string update = DataFile(ctx, "TQ System_Update.mdb");
    const std::string systemPath = DataFile(ctx, kSystemDatabaseName);
    if (update.empty() || !fs::exists(update)) return true;
    {
        db::Connection systemDb(systemPath, db::OpenMode::ReadWrite);
        // The update database is opened as a database of its own first, so
        // that a file that is not one is named in the error.
        { db::Connection check(update, db::OpenMode::ReadOnly); }
        systemDb.Execute("ATTACH DATABASE ?1 AS upd", {update});
        try {
            // Each table in turn; a table whose rows cannot be copied keeps its
            // old rows (its delete is undone), the tables before keep the new.
            const std::pair<const char*, const char*> tables[] = {
                {"ColumnDef", "\"Table\", Attribute, \"Column\", Value"},
                {"ColumnCompare", "\"Table\", Attribute, \"Column\", Value"},
                {"Depen_Relationship", "DepenTbl, ParentTbl, DepColumn, ParentColumn"}};
            for (const auto& [table, columns] : tables) {
                db::Transaction tr(systemDb);
                systemDb.Execute(std::string("DELETE FROM main.") + Q(table));
                systemDb.Execute(std::string("INSERT INTO main.") + Q(table) + " (" + columns + ") SELECT " + columns +
                               " FROM upd." + Q(table) + " ORDER BY rowid");
                tr.Commit();
            }
        } catch (...) {
            systemDb.Execute("DETACH DATABASE upd");
            throw;
        }
        systemDb.Execute("DETACH DATABASE upd");
    }
    // Deleted only once all three tables hold the new rows.
    fs::remove(update);
    return true;
}

// ---- power-flow and PSLF record tables ----

bool CreateNTGenInfoTable(UpgradeContext& ctx) {
    CreateSeeded(ctx, "NT_GenInfo", 20070514);
    return true;
}

TQ_CREATE_STEP(CreateNTBusTable, "NT_Bus", 20070514)
TQ_CREATE_STEP(CreateNTBranchTable, "NT_Branch", 20070514)
TQ_CREATE_STEP(CreateNTAreaTable, "NT_Area", 20070514)
TQ_CREATE_STEP(CreateNTLoadTable, "NT_Load", 20070514)
TQ_CREATE_STEP(CreateNTOwnerTable, "NT_Owner", 20070514)
TQ_CREATE_STEP(CreateNTMultiTermDCTable, "NT_MultiTermDC_RAW", 20070514)
TQ_CREATE_STEP(CreateNTTwoTermDCTable, "NT_TwoTermDC_RAW", 20070514)
TQ_CREATE_STEP(CreateNTXfmrTable, "NT_Xfmr_RAW", 20070514)
TQ_CREATE_STEP(CreateNTFACTSTable, "NT_FACTS_RAW", 20070514)
TQ_CREATE_STEP(CreateNTInterareaTransferTable, "NT_InterareaTransfer_RAW", 20070514)
TQ_CREATE_STEP(CreateNTMultiSectionLineTable, "NT_MultiSectionLine_RAW", 20070514)
TQ_CREATE_STEP(CreateNTSwitchedShuntTable, "NT_SwitchedShunt_RAW", 20070514)
TQ_CREATE_STEP(CreateNTXfmrZCorrectionTable, "NT_XfmrZCorrection", 20070514)

bool CreateNTConverterAndTransformerTables(UpgradeContext& ctx) {
    CreateMissing(ctx, "NT_VoltageSourceConverter_RAW", 20100608);
    CreateMissing(ctx, "NT_Transformer", 20100608);
    return true;
}

bool CreateNTGeneratorTable(UpgradeContext& ctx) {
    if (ctx.TableExists("NT_Generator")) return true;
    // The machine base defaults to the case's MVA base, its text as stored
    // (every digit kept). A missing parameter 101, or one that is not a
    // plain decimal number, ends the upgrade.
    const auto mvaBase = ParameterValue(ctx, 101);
    if (!mvaBase) throw UpgradeError(3021, "SimulationControl has no row with ParameterID 101");
    const std::string base(TrimBlanks(*mvaBase));
    ParseNumber(base);
    if (base.find_first_not_of("0123456789+-.eE") != std::string::npos)
        throw UpgradeError(kTypeMismatchNumber, "Type mismatch: \"" + *mvaBase + "\" is not a number");
    TableDef t = TableAsOf("NT_Generator", 20070514);
    for (auto& c : t.columns)
        if (c.name == "MBASE_mbase") c.defaultValue = base;
    ctx.Db().Execute(CreateTableSql(t));
    return true;
}

bool CreateEPCTables(UpgradeContext& ctx) {
    for (const char* t : {"EPC_GenInfo", "EPC_Bus", "EPC_Branch", "EPC_Generator", "EPC_Load", "EPC_Transformer", "EPC_Others"})
        CreateMissing(ctx, t, 20111201);
    return true;
}

// ---- column defaults ----

bool SetColumnProperties(UpgradeContext& ctx) {
    // Allow-zero-length needs no step here: every text column may hold ''.
    const std::pair<const char*, const char*> columns[] = {
        {"Bus", "PricingZoneID"},          {"Bus", "PZLMPWeight"},          {"Bus", "SearchStr"},
        {"Bus", "Name"},                   {"LoadAreaLoad", "SourceLoadFiles"}, {"PSSELoad", "Name"},
        {"Generator", "LongName"},         {"Generator", "LongID"},         {"Generator", "SubType"},
        {"BusLoadDistDef", "PowerFlow"},   {"FTR_Sink", "Description"},     {"FTR_Sink", "SubType"},
        {"FTR_Source", "Description"},     {"FTR_Source", "SubType"},       {"NomogramDef", "ItemName"},
        {"Shape", "SourceShapeFile"},      {"TransMultiControlArea", "Comments"}, {"IOTemplate", "MinInput"}};
    for (const auto& [table, column] : columns)
        SetColumnDefault(ctx, table, column, DeclaredColumn(table, column).defaultValue);
    return true;
}

// ---- change tables of old scenario files ----

namespace {

bool Has(db::Connection& db, const char* table, const char* column) { return db::ColumnExists(db, column, table); }

void AddAndSet(db::Connection& db, const char* table, const char* column, const char* type, const std::string& value) {
    db.Execute(std::string("ALTER TABLE ") + Q(table) + " ADD COLUMN " + Q(column) + " " + type);
    db.Execute(std::string("UPDATE ") + Q(table) + " SET " + Q(column) + " = " + value);
}

void UpgradeChangeTables(db::Connection& db) {
    const auto tables = db::ListTables(db);
    auto has = [&](const char* t) { return std::find(tables.begin(), tables.end(), t) != tables.end(); };
    if (has("IOCurve")) {
        if (!Has(db, "IOCurve", "RampDownRate")) AddAndSet(db, "IOCurve", "RampDownRate", "REAL", "RampRate");
        if (!Has(db, "IOCurve", "QuickStart")) AddAndSet(db, "IOCurve", "QuickStart", "INTEGER", "0");
    }
    if (has("Hydro")) {
        if (Has(db, "Hydro", "UseGivenSchedule")) {
            // A change table without ScheduleMode fails here, naming its file.
            db.Execute("UPDATE Hydro SET ScheduleMode = CASE WHEN UseGivenSchedule IS NULL THEN 0 "
                       "WHEN UseGivenSchedule <> 0 THEN 1 ELSE 2 END");
            db.Execute("ALTER TABLE Hydro DROP COLUMN UseGivenSchedule");
        }
        if (!Has(db, "Hydro", "Spillage")) AddAndSet(db, "Hydro", "Spillage", "INTEGER", "-1");
    }
    if (has("HourlyResource") && !Has(db, "HourlyResource", "Spillage"))
        AddAndSet(db, "HourlyResource", "Spillage", "INTEGER", "-1");
    if (has("Branch") && Has(db, "Branch", "SummerLRate")) {
        // Each column on its own, so that a half-done table finishes.
        for (const char* c : {"DerateA", "DerateB", "DerateC"})
            if (!Has(db, "Branch", c)) AddAndSet(db, "Branch", c, "REAL", "SummerLRate");
        db.Execute("ALTER TABLE Branch DROP COLUMN SummerLRate");
    }
    if (has("BranchMER")) {
        if (!Has(db, "BranchMER", "Hour1")) AddAndSet(db, "BranchMER", "Hour1", "INTEGER", "1");
        if (!Has(db, "BranchMER", "Hour2")) AddAndSet(db, "BranchMER", "Hour2", "INTEGER", "24");
    }
    if (has("GenMaint")) {
        if (!Has(db, "GenMaint", "MaintStartHour")) AddAndSet(db, "GenMaint", "MaintStartHour", "INTEGER", "1");
        if (!Has(db, "GenMaint", "MaintEndHour")) AddAndSet(db, "GenMaint", "MaintEndHour", "INTEGER", "24");
    }
    if (has("Interface")) {
        if (!Has(db, "Interface", "Commitment")) AddAndSet(db, "Interface", "Commitment", "INTEGER", "-1");
        if (!Has(db, "Interface", "Dispatch")) AddAndSet(db, "Interface", "Dispatch", "INTEGER", "-1");
    }
    if (has("PumpedStorage")) {
        if (!Has(db, "PumpedStorage", "PumpingPrice")) AddAndSet(db, "PumpedStorage", "PumpingPrice", "REAL", "0.0");
        if (!Has(db, "PumpedStorage", "GeneratingPrice")) AddAndSet(db, "PumpedStorage", "GeneratingPrice", "REAL", "200.0");
    }

    // Dispatch-cost rows: one per hydro unit or hourly resource whose last
    // schedule row comes from the reference case.
    if (has("MonthlyVariableSchedule") && has("Generator") &&
        !db.Scalar("SELECT 1 FROM MonthlyVariableSchedule LIMIT 1").IsNull() &&
        db.Scalar("SELECT 1 FROM MonthlyVariableSchedule WHERE DataTypeID = 9").IsNull()) {
        std::vector<std::vector<db::Value>> rows;
        {
            auto st = db.Prepare(
                "SELECT s.File_name, s.GeneratorKey, s.GeneratorName FROM MonthlyVariableSchedule AS s "
                "WHERE s.GeneratorName IN (SELECT GeneratorName FROM Generator WHERE GeneratorType = 2 OR GeneratorType = 4) "
                "ORDER BY s.GeneratorName, s.File_name, s.rowid");
            std::string group;
            bool first = true;
            while (st.Step()) {
                const std::string name = st.GetText(2);
                if (first || ToLowerAscii(name) != ToLowerAscii(group)) rows.push_back({});
                first = false;
                group = name;
                rows.back() = {st.GetValue(0), st.GetValue(1), st.GetValue(2)};
            }
        }
        std::string months;
        for (int m = 1; m <= 12; ++m) months += ", V" + std::to_string(m);
        for (const auto& r : rows) {
            if (!r[0].IsNull() && r[0].AsText() == "B") continue;
            db.Execute("INSERT INTO MonthlyVariableSchedule (File_name, DataTypeID, Year, GeneratorKey" + months +
                           ", GeneratorName) VALUES (?1, 9, 0, ?2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, ?3)",
                       {r[0], r[1], r[2]});
        }
    }

    // Start-up costs of the thermal units, from the Generator change table.
    if (has("Generator") && !has("GenStartupCost")) {
        db.Execute(CreateTableSql(*FindTable(ScenarioTables(), "GenStartupCost")));
        std::vector<std::vector<db::Value>> units;
        auto st = db.Prepare(
            "SELECT File_name, GeneratorKey, StartupCost, FuelID, GeneratorName, FuelName FROM Generator "
            "WHERE GeneratorType = 1 ORDER BY GeneratorName, File_name, rowid");
        while (st.Step()) {
            std::vector<db::Value> row;
            for (int i = 0; i < 6; ++i) row.push_back(st.GetValue(i));
            units.push_back(std::move(row));
        }
        auto same = [](const db::Value& a, const db::Value& b) {
            if (a.IsNull() || b.IsNull()) return a.IsNull() && b.IsNull();
            return ToLowerAscii(a.AsText()) == ToLowerAscii(b.AsText());
        };
        auto cost = [](const db::Value& v) { return v.IsNull() ? 0.0f : static_cast<float>(v.AsDouble()); };
        auto insert = [&](const std::vector<db::Value>& u) {
            db.Execute("INSERT INTO GenStartupCost (File_name, GeneratorKey, StartupCostFixed, ColdStartCost, "
                       "StartupFuelID, Alpha, GeneratorName, FuelName) VALUES (?1, ?2, ?3, 0, ?4, 1, ?5, ?6)",
                       {u[0], u[1], u[2], u[3], u[4], u[5]});
        };
        for (std::size_t i = 0; i < units.size(); ++i) {
            if (i + 1 < units.size() && same(units[i][4], units[i + 1][4])) {
                const bool differ = cost(units[i][2]) != cost(units[i + 1][2]) || !same(units[i][5], units[i + 1][5]);
                if (differ) {
                    insert(units[i]);
                    insert(units[i + 1]);
                }
                ++i;
                continue;
            }
            insert(units[i]);
        }
    }
}

}  // namespace

bool UpdateScenarioTables(UpgradeContext& ctx) {
    for (const auto& path : ScenarioFolderFiles(ctx)) {
        // Every database of the folder is opened and its tables of the plain
        // case-table names brought forward, whatever else it holds. One
        // transaction per file: a file that fails is left as it was. The
        // failure ends the upgrade through the driver, naming the file; later
        // files are met at the next open.
        try {
            db::Connection db(path.string(), db::OpenMode::ReadWrite);
            db::Transaction tr(db);
            UpgradeChangeTables(db);
            tr.Commit();
        } catch (const std::exception& e) {
            throw UpgradeError(ErrorNumber(e), ErrorDescription(e) + " (scenario file " + path.string() + ")");
        }
    }
    return true;
}

#undef TQ_CREATE_STEP

}  // namespace tq::schema::upgrade
