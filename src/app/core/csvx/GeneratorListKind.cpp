// The general information of every generating unit (GeneratorList.csv): the
// only exchange that adds units; afterwards the unit tables of each type are
// completed with default rows.
#include "app/core/csvx/KindHelpers.h"
#include "app/core/csvx/UnitKinds.h"
#include "app/core/shell/HourglassOn.h"
#include "app/core/shell/PublicCalendar.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <optional>

namespace tq::csvx {

namespace {

using app::MsgIcon;
using Fields = std::vector<std::string>;

// The position of a name is the field index used throughout the import and the export, and the
// array is also written as the header line. The error texts begin with these same names so that
// the failing column can be found, so a name changed here must be changed in the Stored,
// StoredSingle, DateValue and Flag calls too.
const char* kHeader[] = {"GeneratorKey", "Name", "Bus ID", "Bus Name", "Bus KV", "Unit ID", "Generator TypeID",
                         "SubType", "Cogen", "Long ID", "Long Name", "Commission Date", "Retirement Date", "DevStatus",
                         "FOR", "Outage Duration(Hr)", "ServiceStatus", "InitialDispatch(MW)", "MinCap(MW)",
                         "MaxCap(MW)", "Must Run", "Minimum Up Time(Hr)", "Minimum Down Time(Hr)", "Area Name",
                         "Region Name", "Save To Binary", "State", "County", "City", "Zipcode", "Technology",
                         "TurbineType", "FuelType"};
// Must equal the number of names in kHeader; the import reads f[0] to f[32] on the strength of it.
constexpr int kFields = 33;

// A record that cannot be applied; its text goes to the log after "Error description: ".
struct RecordError {
    // Starts with a name from kHeader and a colon when one field is at fault, as in "FOR: 'x' is
    // not a number"; the import finds the log column from that prefix.
    std::string what;
};

// Turns the general conversion error into a record error that names its column. The result can be
// Null, so a caller that needs a number has to test for it, as the import does for the key.
db::Value Stored(const std::string& field, const char* column) {
    try {
        return NumberField(field);
    } catch (const ExchangeError&) {
        throw RecordError{std::string(column) + ": '" + field + "' is not a number"};
    }
}

// A number of a Single column: the value the column holds (7 significant digits).
db::Value StoredSingle(const std::string& field, const char* column) { return SingleGeneral(Stored(field, column)); }

// Empty text and #NULL# in any letter case give Null, which is no error. The markers are dropped
// before parsing, while the message quotes the field as it was read.
db::Value DateValue(const std::string& field, const char* column) {
    const std::string t = Trim(field);
    if (t.empty() || ToUpper(t) == "#NULL#") return db::Value();
    const OleDateTime d = app::ParseDateText(DropMarkers(t));
    if (!d.IsValid()) throw RecordError{std::string(column) + ": '" + field + "' is not a date"};
    return db::Value(d);
}

// Only a text of length zero is replaced; a field holding a blank is kept as it is.
std::string OrNA(const std::string& text) { return text.empty() ? "NA" : text; }

// A Yes/No flag (#TRUE#, #FALSE#, ...) of a column; empty and #NULL# are Null.
db::Value Flag(const std::string& text, const char* column) {
    try {
        return YesNoField(text);
    } catch (const ExchangeError& err) {
        throw RecordError{std::string(column) + ": " + err.what()};
    }
}

// The completion of the unit tables: rows of units of another type removed,
// default rows for units of the table's type that have none. `status` gets
// the text of each step as it starts.
void CompleteUnitTables(db::Connection& db, Progress& p, const std::function<void(const char*)>& status) {
    // Note the sense: of(1) selects the rows of units whose type is not 1. Rows whose key is
    // missing from Generator are not matched, and neither are those of a unit with a Null type,
    // because a comparison with Null is not true.
    const auto of = [](int type) {
        return " WHERE GeneratorKey IN (SELECT GeneratorKey FROM Generator WHERE GeneratorType <> " +
               std::to_string(type) + ")";
    };
    // "NOT IN" lets the database index the keys of the table once.
    const auto without = [](const char* table) {
        // The IS NOT NULL test is essential: a single Null key in the list would keep NOT IN from
        // ever being true, and no unit would get its default row.
        return std::string(" FROM Generator g WHERE g.GeneratorType = 1 AND g.GeneratorKey NOT IN (SELECT GeneratorKey FROM ") +
               table + " WHERE GeneratorKey IS NOT NULL)";
    };
    status("Updating BidCurve Table...");
    db.Execute("DELETE FROM BidCurve" + of(1));
    db.Execute("INSERT INTO BidCurve (GeneratorKey, MinInputBid) SELECT g.GeneratorKey, 0" + without("BidCurve"));
    p.Step();
    status("Updating Startup Cost Table...");
    db.Execute("DELETE FROM GenStartupCost" + of(1));
    // Cost and fuel are copied from the unit itself. A unit added by this import has the first
    // fuel of the case there, and whatever StartupCost its insert left.
    db.Execute("INSERT INTO GenStartupCost (GeneratorKey, StartupCostFixed, StartupFuelID) "
               "SELECT g.GeneratorKey, g.StartupCost, g.FuelID" + without("GenStartupCost"));
    p.Step();
    status("Updating IOCurve Table...");
    db.Execute("DELETE FROM IOCurve" + of(1));
    // A range above 0.01 gives two blocks, otherwise one. For a minimum of 50 and a maximum of 200
    // the row gets NumBlock 2, MinInput 500, IncCap2 150 and IncHR2 11. With both at 50 it gets
    // NumBlock 1 and MinInput 500, and the two increments stay Null because their CASE has no
    // ELSE. A Null capacity also falls to the one-block branch.
    db.Execute("INSERT INTO IOCurve (GeneratorKey, NumBlock, MinCap, MinInput, IncCap2, IncHR2) "
               "SELECT g.GeneratorKey, CASE WHEN g.PSSEMaxCap - g.PSSEMinCap > 0.01 THEN 2 ELSE 1 END, g.PSSEMinCap, "
               "g.PSSEMinCap * 10, CASE WHEN g.PSSEMaxCap - g.PSSEMinCap > 0.01 THEN g.PSSEMaxCap - g.PSSEMinCap END, "
               "CASE WHEN g.PSSEMaxCap - g.PSSEMinCap > 0.01 THEN 11 END" + without("IOCurve"));
    p.Step();
    status("Updating FuelSwitch Table...");
    // The secondary fuel of a new row needs some existing fuel, so a case without one ends the
    // completion here, even when no unit lacks a fuel-switch row.
    const db::Value firstFuel = db.Scalar("SELECT FuelID FROM Fuel ORDER BY rowid LIMIT 1");
    if (firstFuel.IsNull()) throw ExchangeError("the case has no fuel for the fuel-switch defaults");
    db.Execute("DELETE FROM FuelSwitch" + of(1));
    // The defaults leave switching disabled and both multipliers at 1.
    db.Execute("INSERT INTO FuelSwitch (GeneratorKey, SecondaryFuel, FSWEnabled, CAP_Multiplier, HR_Multiplier, FSW_TOL) "
               "SELECT g.GeneratorKey, ?1, 0, 1, 1, 0" + without("FuelSwitch"),
               {firstFuel});
    status("Updating FuelAssignment Table...");
    db.Execute("DELETE FROM FuelAssignment" + of(1));
    // Column names and values are built side by side and must stay equal in number. The minimum
    // block and increments 2 to 7 make seven pairs, each 100 percent primary and 0 percent
    // secondary fuel.
    std::string cols = "PctPrim_MinCap, PctSecd_MinCap", values = "100, 0";
    for (int k = 2; k <= 7; ++k) {
        cols += ", PctPrim_IncCap" + std::to_string(k) + ", PctSecd_IncCap" + std::to_string(k);
        values += ", 100, 0";
    }
    db.Execute("INSERT INTO FuelAssignment (GeneratorKey, " + cols + ") SELECT g.GeneratorKey, " + values +
               without("FuelAssignment"));
    p.Step();
    status("Updating EmissionGroup Table...");
    db.Execute("DELETE FROM EmissionGroup" + of(1));
    // Pairs each type 1 unit with each definition whose group name contains SYSTEM in any letter
    // case. The test is on unit and group together, so a unit that has other groups still gets the
    // missing one, while a group it already has is not extended by further emissions.
    db.Execute("INSERT INTO EmissionGroup (GeneratorKey, EmGroupID, EmissionID, Percentage) "
               "SELECT g.GeneratorKey, d.EmGroupID, d.EmissionID, 1.0 FROM Generator g, EmissionGroupDef d "
               "WHERE g.GeneratorType = 1 AND instr(upper(d.EmGroupName), 'SYSTEM') > 0 AND (g.GeneratorKey, d.EmGroupID) "
               "NOT IN (SELECT GeneratorKey, EmGroupID FROM EmissionGroup WHERE GeneratorKey IS NOT NULL AND EmGroupID IS NOT NULL) "
               "ORDER BY d.rowid, g.GeneratorKey");
    p.Step();
    status("Updating GenMaint Table...");
    // This table only loses rows; no defaults are added, so a unit without maintenance data stays
    // without.
    db.Execute("DELETE FROM GenMaint" + of(1));
    p.Step();
    // Covers units of every type, with one row for each data type listed for the unit's type. A
    // unit that has any row is passed over, so a partial set is not filled up. For this reason the
    // record loop deletes the rows of a unit that changes its type: otherwise it would keep those
    // of the old type.
    db.Execute("INSERT INTO MonthlyVariableSchedule (GeneratorKey, DataTypeID) "
               "SELECT g.GeneratorKey, t.DataTypeID FROM Generator g INNER JOIN MonthlyVariableScheduleType t "
               "ON t.GeneratorType = g.GeneratorType WHERE g.GeneratorKey NOT IN "
               "(SELECT GeneratorKey FROM MonthlyVariableSchedule WHERE GeneratorKey IS NOT NULL) "
               "ORDER BY g.GeneratorKey, t.rowid");
    p.Step();
    // The same selection as `without`, for a type given by the caller. It relies on the alias g,
    // which the column lists in front of it use.
    const auto typed = [](int type, const char* table) {
        return " FROM Generator g WHERE g.GeneratorType = " + std::to_string(type) +
               " AND g.GeneratorKey NOT IN (SELECT GeneratorKey FROM " + table + " WHERE GeneratorKey IS NOT NULL)";
    };
    status("Updating PumpedStorage Table...");
    // From here on the tables belong to one other type each: 3 for PumpedStorage, 2 for Hydro and
    // 4 for HourlyResource. The number in the DELETE and the one in the INSERT below it must
    // agree, or fresh default rows would go to units whose rows the next import removes.
    db.Execute("DELETE FROM PumpedStorage" + of(3));
    db.Execute("INSERT INTO PumpedStorage (GeneratorKey, CycleEfficiency) SELECT g.GeneratorKey, 0.8" +
               typed(3, "PumpedStorage"));
    p.Step();
    status("Updating Hydro Table...");
    db.Execute("DELETE FROM Hydro" + of(2));
    db.Execute("INSERT INTO Hydro (GeneratorKey, CurveID, ScheduleMode, Multiplier) SELECT g.GeneratorKey, 0, 2, 1" +
               typed(2, "Hydro"));
    p.Step();
    status("Updating Hourly Resource Table...");
    db.Execute("DELETE FROM HourlyResource" + of(4));
    db.Execute("INSERT INTO HourlyResource (GeneratorKey) SELECT g.GeneratorKey" + typed(4, "HourlyResource"));
    p.Step();
}

Outcome ImportGeneratorList(ExchangeEnv& env, const CatalogueEntry& e, const std::string&) {
    // Each record is matched by its key: a known key updates the unit, an unknown one adds it. The
    // first record that fails ends the import, so the completion of the unit tables runs only
    // after all records have been applied. Pointer, progress bar and panel are kept in variables
    // outside the RunImport call, because they are cleared up after it returns, whatever way the
    // import ended.
    ImportSpec spec;
    // The reader sets the main window's pointer itself: the hourglass once the
    // case has units, back before the log of a failed record opens, and after
    // the closing box.
    spec.hourglass = MainHourglass::None;
    spec.closingFirst = true;
    spec.confirm = "Import may change the general information of all generators.\r\nAre you sure to continue?";
    spec.confirmIcon = MsgIcon::Exclamation;
    spec.confirmTitle = "Import Generator General Info";
    spec.title = "Import Generator General Info";
    spec.systemErrorPrefix = "System error: ";
    spec.proposedFile = e.ProposedFile(e.item, true);
    spec.test = KeywordTest::Line;
    spec.keyword = e.keyword;
    // The keyword line and the column names, as ExportGeneratorList writes them.
    spec.skipLines = 2;
    // Panel 3 of the main window follows the import and is hidden at its end.
    const auto status = [&env](const char* text) {
        if (env.statusPanel) env.statusPanel(text, true);
    };
    // Set when the failure path has already hidden the panel, so that the clean-up at the end does
    // not do it a second time.
    bool panelHidden = false;
    // Optional because the hourglass begins partway through the import and may have to end early.
    // It is declared out here so that it outlasts the reading function and still covers the
    // closing box.
    std::optional<app::HourglassOn> pointer;
    // The progress bar shows from the opening of the file, before the keyword
    // test; until the records start it, the clean-up hides it here.
    bool barShown = false;
    // The test lets every case pass; it is used for the moment at which it runs.
    spec.caseTest = [&] {
        if (env.progress) env.progress(ProgressState{0, 100, 0, true});
        barShown = true;
        return true;
    };
    const Outcome outcome = RunImport(env, spec, [&](ImportSession& s) {
        const auto count = [&](const char* table) {
            return env.db.Scalar(std::string("SELECT count(*) FROM ") + table).AsInt64();
        };
        const long long units = count("Generator");
        // A case without units cannot be filled from this file. The stop comes before the
        // hourglass is set, with the bar still at its opening state, and the clean-up after
        // RunImport takes that bar away.
        if (units == 0) s.Stop("Network Data Not Imported!", MsgIcon::None);
        pointer.emplace(env.hourglass);
        const NameMap areas(env.db, "SELECT LoadAreaName, LoadAreaID FROM LoadArea ORDER BY LoadAreaID");
        // The file gives a status by its definition text while the unit stores the ID, so the map
        // runs from text to ID.
        const NameMap statuses(env.db, "SELECT DevDefinition, ID FROM GenDevStatus ORDER BY ID");
        // Null when the Fuel table is empty. That is judged only when a record adds a unit, since
        // an update leaves the fuel alone.
        const db::Value firstFuel = env.db.Scalar("SELECT FuelID FROM Fuel ORDER BY rowid LIMIT 1");
        db::Statement typeOf = env.db.Prepare("SELECT GeneratorType FROM Generator WHERE GeneratorKey = ?1");
        // The parameter numbers ?1 to ?30 are shared with the INSERT below, and one list of values
        // serves both. A column added or moved has to be changed in the two statements and in that
        // list together.
        const char* setList =
            "GeneratorName = ?2, BusID = ?3, GeneratorID = ?4, GeneratorType = ?5, SubType = ?6, Cogen = ?7, "
            "LongID = ?8, LongName = ?9, CommissionDate = ?10, RetirementDate = ?11, DevStatus = ?12, FOR = ?13, "
            "OutageDuration = ?14, ServiceStatus = ?15, InitialDispatch = ?16, PSSEMinCap = ?17, PSSEMaxCap = ?18, "
            "MustRun = ?19, MinimumUpTime = ?20, MinimumDownTime = ?21, LoadAreaID = ?22, SaveToBinary = ?23, "
            "State = ?24, County = ?25, City = ?26, Zipcode = ?27, Technology = ?28, TurbineType = ?29, "
            "FuelType = ?30";
        db::Statement update = env.db.Prepare(std::string("UPDATE Generator SET ") + setList + " WHERE GeneratorKey = ?1");
        // Takes one parameter more than the update: ?31 is the fuel, which the file does not give.
        // An existing unit therefore keeps its fuel.
        db::Statement insert = env.db.Prepare(
            "INSERT INTO Generator (GeneratorKey, GeneratorName, BusID, GeneratorID, GeneratorType, SubType, Cogen, "
            "LongID, LongName, CommissionDate, RetirementDate, DevStatus, FOR, OutageDuration, ServiceStatus, "
            "InitialDispatch, PSSEMinCap, PSSEMaxCap, MustRun, MinimumUpTime, MinimumDownTime, LoadAreaID, "
            "SaveToBinary, State, County, City, Zipcode, Technology, TurbineType, FuelType, FuelID) VALUES "
            "(?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12, ?13, ?14, ?15, ?16, ?17, ?18, ?19, ?20, ?21, ?22, "
            "?23, ?24, ?25, ?26, ?27, ?28, ?29, ?30, ?31)");
        // The range is the number of units in the case, not of records in the file, which is not
        // known beforehand. The limit of 1 << 30 keeps the count within an int.
        s.progress.Start(static_cast<int>(std::min<long long>(units, 1 << 30)));
        // From here s.progress looks after the bar, so the clean-up at the end must leave it
        // alone.
        barShown = false;
        status("Loading file and updating Generator Table...");
        Fields f;
        while (s.file.ReadRecord(kFields, f)) {
            s.progress.Step();
            std::string reason;
            try {
                const db::Value key = Stored(f[0], "GeneratorKey");
                if (key.IsNull()) throw RecordError{"GeneratorKey is empty"};
                std::int32_t bus = 0;
                try {
                    // Has its own try block so that the column name can be put in front; without
                    // it the log could not point at the Bus ID field.
                    bus = ToInt32(f[2]);
                } catch (const ExchangeError& err) {
                    throw RecordError{std::string("Bus ID: ") + err.what()};
                }
                const db::Value type = Stored(f[6], "Generator TypeID");
                const auto area = areas.Find(f[23]);
                const auto status = statuses.Find(f[13]);
                // The prepared statement is reused for each record. The old type must be fetched
                // before the second Reset, which ends the query so that it is not still open on
                // Generator while the same table is updated.
                typeOf.Reset();
                typeOf.BindAll({key});
                const bool exists = typeOf.Step();
                const db::Value oldType = exists ? typeOf.GetValue(0) : db::Value();
                typeOf.Reset();
                // At least one hour (a Null duration stays Null).
                const db::Value outageRead = Stored(f[15], "Outage Duration(Hr)");
                // The value is cut to single precision, raised to at least 1 and rounded to a
                // whole number: 0.2 gives 1, 7.6 gives 8, and under the default rounding mode 2.5
                // gives 2, as halves go to the even number.
                const db::Value outage =
                    outageRead.IsNull()
                        ? db::Value()
                        : db::Value(static_cast<long long>(std::nearbyint(
                              std::max(1.0, static_cast<double>(static_cast<float>(outageRead.AsDouble()))))));
                // Entry n, counted from zero, is bound to parameter n + 1. Fields 3, 4 and 24 (bus
                // name, bus KV and region name) are not used, because they follow from the bus and
                // the area. An unknown status becomes 0 here, which takes effect only for an
                // existing unit, as a new one is turned away below. An unknown area becomes Null
                // but is stored in neither case.
                db::Params values{key,
                                  f[1],
                                  bus,
                                  f[5],
                                  type,
                                  OrNA(f[7]),
                                  IsYesWordField(f[8], "YES", WordMatch::AnyCaseUntrimmed),
                                  OrNA(f[9]),
                                  OrNA(f[10]),
                                  DateValue(f[11], "Commission Date"),
                                  DateValue(f[12], "Retirement Date"),
                                  status.value_or(db::Value(0)),
                                  StoredSingle(f[14], "FOR"),
                                  outage,
                                  IsYesWordField(f[16], "TRUE", WordMatch::Contains),
                                  StoredSingle(f[17], "InitialDispatch(MW)"),
                                  StoredSingle(f[18], "MinCap(MW)"),
                                  StoredSingle(f[19], "MaxCap(MW)"),
                                  Flag(f[20], "Must Run"),
                                  StoredSingle(f[21], "Minimum Up Time(Hr)"),
                                  StoredSingle(f[22], "Minimum Down Time(Hr)"),
                                  area.value_or(db::Value()),
                                  IsYesWordField(f[25], "YES", WordMatch::AnyCaseUntrimmed),
                                  f[26],
                                  f[27],
                                  f[28],
                                  f[29],
                                  f[30],
                                  f[31],
                                  f[32]};
                // An existing unit needs only a known area to be updated. Without one it falls
                // through to the area error below, just as a new unit does.
                if (exists && area) {
                    // A unit of another type loses its monthly rows here; the
                    // completion removes its rows of the other unit tables.
                    const bool retyped = !(oldType == type) && !(oldType.IsNull() && type.IsNull()) &&
                                         db::CompareValues(oldType, type) != 0;
                    // Equal values, two Nulls and numbers that compare as equal do not count as a
                    // change of type. Once the old rows are gone, the completion sees a unit
                    // without monthly rows and adds those of its new type.
                    if (retyped) env.db.Execute("DELETE FROM MonthlyVariableSchedule WHERE GeneratorKey = ?1", {key});
                    update.Reset();
                    update.BindAll(values);
                    update.Execute();
                    continue;
                }
                // Only the first fault is reported, in the order area, status, fuel. The last two
                // checks concern new units alone.
                if (!area) throw RecordError{"Area Name: no load area is named '" + f[23] + "'"};
                if (!status) throw RecordError{"DevStatus: no development status is named '" + f[13] + "'"};
                if (firstFuel.IsNull()) throw RecordError{"FuelID: the Fuel table holds no fuel"};
                // Becomes ?31 and may be added only on this path, after the update has had its 30
                // values.
                values.push_back(firstFuel);
                insert.Reset();
                insert.BindAll(values);
                insert.Execute();
            } catch (const RecordError& err) {
                reason = err.what;
            } catch (const std::exception& err) {
                // Covers failures such as those of the database. Their text seldom begins with a
                // column name, in which case the log line marks no column.
                reason = err.what();
            }
            // Handled after the try block, so that the ImportStop thrown below leaves the loop and
            // is not taken for another record error.
            if (!reason.empty()) {
                // The first record that fails stops the import; the log opens at
                // once, its line naming the column a record error names first.
                int column = -1;
                // rfind with position 0 tests whether the text starts with the name, and the colon
                // makes it match the whole name. "Bus ID: ..." gives column 2 and "Area Name: ..."
                // gives 23, while "FuelID: ..." is no column of the file and leaves -1.
                for (int i = 0; i < static_cast<int>(std::size(kHeader)) && column < 0; ++i)
                    if (reason.rfind(std::string(kHeader[i]) + ":", 0) == 0) column = i;
                s.log.Quoted(f, "Error description: " + reason, column);
                // The pointer, the progress bar and the panel go before the log opens.
                pointer.reset();
                if (s.progress.State().visible) s.progress.Finish();
                if (env.statusPanel) env.statusPanel("", false);
                panelHidden = true;
                // The log must be closed before it is shown, so that the viewer finds its last
                // line written.
                s.log.Close();
                if (env.openInNotepad) env.openInNotepad(s.log.Path());
                throw ImportStop{};
            }
        }
        // Eleven steps: the one below and ten inside CompleteUnitTables. A step added or removed
        // there has to be counted here.
        s.progress.Start(11);
        s.progress.Step();
        CompleteUnitTables(env.db, s.progress, status);
        status("Generator General Info Importing Finished!");
    });
    // Runs on success and on failure alike; resetting an already empty pointer does nothing.
    pointer.reset();
    // Still set only if the import ended between the opening of the file and the start of the
    // records, for instance because the case has no units.
    if (barShown && env.progress) env.progress(ProgressState{0, 100, 100, false});
    if (env.statusPanel && !panelHidden) env.statusPanel("", false);
    return outcome;
}

// The generator list rows as the joined query gives them, assembled from
// single reads of the unit, bus, area, region and status tables. Exact when
// the bus, area, region and status IDs are whole numbers and unique in their
// tables (the usual case); otherwise nothing is returned and the caller lets
// the database join.
std::optional<std::vector<std::vector<db::Value>>> UnitRowsJoined(db::Connection& db) {
    KeyedRows buses, areas, regions, statuses;
    // The first column of each query becomes the key and the others the stored row, so index 0 of
    // a bus row is its name and index 1 its KV. For an area, index 0 is the name and index 1 the
    // region ID.
    if (!RowsByKey(db, "SELECT BusID, Name, BaseKV FROM Bus", buses) ||
        !RowsByKey(db, "SELECT LoadAreaID, LoadAreaName, RegionID FROM LoadArea", areas) ||
        !RowsByKey(db, "SELECT RegionID, RegionName FROM Region", regions) ||
        !RowsByKey(db, "SELECT ID, DevDefinition FROM GenDevStatus", statuses))
        return std::nullopt;
    // The row of id in rows; null when it joins nothing, false when id is no whole number.
    const auto find = [](const KeyedRows& rows, const db::Value& id, const std::vector<db::Value>*& row) {
        row = nullptr;
        if (id.IsNull()) return true;
        // The database may match such an ID by its own comparison rules, which a lookup by whole
        // number cannot reproduce. The caller therefore gives up the whole attempt.
        if (id.Type() != db::ValueType::Integer) return false;
        const auto it = rows.find(id.Integer());
        if (it != rows.end()) row = &it->second;
        return true;
    };
    std::vector<std::vector<db::Value>> out;
    // The columns stand in the order of the file, with those of other tables left out, so that
    // whole runs can be copied below. The two IDs needed only for lookups come last, at 28 and 29.
    db::Statement st = db.Prepare(
        "SELECT GeneratorKey, GeneratorName, BusID, GeneratorID, GeneratorType, SubType, Cogen, LongID, LongName, "
        "CommissionDate, RetirementDate, FOR, OutageDuration, ServiceStatus, InitialDispatch, PSSEMinCap, PSSEMaxCap, "
        "MustRun, MinimumUpTime, MinimumDownTime, SaveToBinary, State, County, City, Zipcode, Technology, TurbineType, "
        "FuelType, LoadAreaID, DevStatus FROM Generator ORDER BY GeneratorKey");
    const int n = st.ColumnCount();
    std::vector<db::Value> g(n);
    while (st.Step()) {
        for (int i = 0; i < n; ++i) g[i] = st.GetValue(i);
        // Rows already collected are dropped with this return; the result is either complete or
        // absent.
        if (g[0].Type() != db::ValueType::Integer) return std::nullopt;  // the database orders such keys
        const std::vector<db::Value>*bus, *area, *region, *status;
        if (!find(buses, g[2], bus) || !find(areas, g[28], area) || !find(statuses, g[29], status)) return std::nullopt;
        // A unit without a matching bus, area or status is left out, as the INNER JOINs of the
        // query in ExportGeneratorList would do.
        if (!bus || !area || !status) continue;
        // The region hangs on the area and not on the unit, so it can be looked up only once the
        // area has been found.
        if (!find(regions, (*area)[1], region)) return std::nullopt;
        if (!region) continue;
        std::vector<db::Value> r;
        r.reserve(33);
        // The pieces must add up to the 33 columns of kHeader in their order: 0 to 2 from the
        // unit, 3 and 4 from the bus, 5 to 12 unit, 13 status, 14 to 22 unit, 23 area, 24 region
        // and 25 to 32 unit. The end of each copied range is exclusive.
        r.insert(r.end(), g.begin(), g.begin() + 3);  // key, name, bus
        r.push_back((*bus)[0]);
        r.push_back((*bus)[1]);
        r.insert(r.end(), g.begin() + 3, g.begin() + 11);  // GeneratorID ... RetirementDate
        r.push_back((*status)[0]);
        r.insert(r.end(), g.begin() + 11, g.begin() + 20);  // FOR ... MinimumDownTime
        r.push_back((*area)[0]);
        r.push_back((*region)[0]);
        r.insert(r.end(), g.begin() + 20, g.begin() + 28);  // SaveToBinary ... FuelType
        out.push_back(std::move(r));
    }
    return out;
}

Outcome ExportGeneratorList(ExchangeEnv& env, const CatalogueEntry& e, const std::string&) {
    return RunExport(env, {e.ProposedFile(e.item, false), "Export Generator Name Change List"},
                     [&](ExchangeWriter& w, Progress& p) {
                         // Keyword and column names make the two lines that the import skips.
                         w.Quoted({XValue::Text(e.keyword)});
                         WriteTexts(w, Fields(std::begin(kHeader), std::end(kHeader)));
                         auto joined = UnitRowsJoined(env.db);
                         // Both ways must give the same 33 columns in the same order, because the
                         // formatting below goes by position alone. The query runs only when
                         // UnitRowsJoined returned nothing; an empty list of rows counts as a
                         // result.
                         const auto rows = joined ? std::move(*joined) : QueryRows(
                             env.db,
                             "SELECT g.GeneratorKey, g.GeneratorName, g.BusID, b.Name, b.BaseKV, g.GeneratorID, "
                             "g.GeneratorType, g.SubType, g.Cogen, g.LongID, g.LongName, g.CommissionDate, "
                             "g.RetirementDate, d.DevDefinition, g.FOR, g.OutageDuration, g.ServiceStatus, "
                             "g.InitialDispatch, g.PSSEMinCap, g.PSSEMaxCap, g.MustRun, g.MinimumUpTime, "
                             "g.MinimumDownTime, a.LoadAreaName, r.RegionName, g.SaveToBinary, g.State, g.County, "
                             "g.City, g.Zipcode, g.Technology, g.TurbineType, g.FuelType "
                             "FROM Generator g INNER JOIN Bus b ON g.BusID = b.BusID "
                             "INNER JOIN LoadArea a ON g.LoadAreaID = a.LoadAreaID "
                             "INNER JOIN Region r ON a.RegionID = r.RegionID "
                             "INNER JOIN GenDevStatus d ON g.DevStatus = d.ID ORDER BY g.GeneratorKey");
                         if (!rows.empty()) p.Start(static_cast<int>(rows.size()));
                         for (const auto& r : rows) {
                             std::vector<XValue> line;
                             for (std::size_t i = 0; i < r.size(); ++i) {
                                 const db::Value& v = r[i];
                                 // The cases are positions in kHeader. Cogen (8) and Save To
                                 // Binary (25) are written as Yes or No, the words the import
                                 // looks for in them, while ServiceStatus (16) and Must Run (20)
                                 // go out as Boolean values, with Null kept. A column inserted
                                 // into the header moves every number after it.
                                 switch (i) {
                                     case 8:
                                     case 25: line.push_back(XValue::Text(v.AsBool() ? "Yes" : "No")); break;
                                     case 11:
                                     case 12: line.push_back(v.IsNull() ? XValue::Null() : XValue::Date(v.AsDate())); break;
                                     case 16:
                                     case 20: line.push_back(v.IsNull() ? XValue::Null() : XValue::Bool(v.AsBool())); break;
                                     case 4:   // Bus KV and the unit's Single columns
                                     case 14:
                                     case 17:
                                     case 18:
                                     case 19:
                                     case 21:
                                     case 22: line.push_back(XValue::Number(SingleGeneral(v))); break;
                                     default: line.push_back(XValue::Of(v));
                                 }
                             }
                             w.Quoted(line);
                             p.Step();
                         }
                     });
}

}  // namespace

void RegisterGeneratorListKind(Catalogue& c) {
    // Column numbers in these rules are field positions in the file, as in kHeader. The key must
    // lie between 1 and the largest signed 32-bit number, and the two dates may be empty, which
    // agrees with DateValue storing Null for them.
    RecordRules rules;
    rules.fields = {
        {.column = 0, .name = "GeneratorKey", .check = FieldCheck::Whole, .low = 1, .high = 2147483647},
        // The unit types a case runs (7, demand-response load, exists in the application only).
        {.column = 6, .name = "Generator TypeID", .check = FieldCheck::Code, .codes = {1, 2, 3, 4, 5, 6, 8, 9}},
        {.column = 11, .name = "Commission Date", .check = FieldCheck::Date, .nullable = true},
        {.column = 12, .name = "Retirement Date", .check = FieldCheck::Date, .nullable = true},
    };
    // A unit is named by its key: a key given again updates its unit again,
    // a key the case lacks adds a unit, and the
    // name of another unit under it would renumber that unit away from its
    // rows in the unit tables.
    rules.names = {{.column = 1, .what = "unit", .existing = "SELECT GeneratorName, GeneratorKey FROM Generator",
                    .keyColumn = 0}};
    // Rules, reader and writer are tied together by the same kind name, so it has to be changed in
    // all three calls. The 2 given to the reader matches its skipLines.
    RegisterRules("GeneratorListCsv", std::move(rules));
    c.RegisterReader("GeneratorListCsv", ImportGeneratorList, 2);
    c.RegisterWriter("GeneratorListCsv", ExportGeneratorList);
}

}  // namespace tq::csvx
