// Load areas: their settings (Area_General.csv) and the assignment of buses,
// with their generators, to areas (LoadArea_Bus.csv).
#include "app/core/csvx/KindHelpers.h"
#include "app/core/csvx/NetworkKinds.h"
#include "app/core/shell/HourglassOn.h"

#include <algorithm>
#include <optional>
#include <unordered_map>

namespace tq::csvx {

namespace {

using app::MsgIcon;
using Fields = std::vector<std::string>;

// Reads and writes the settings of load areas, and which area a bus belongs to. For the settings,
// kAreaColumns is the shared description: it builds the SQL of both directions, and its positions
// decide how a field is converted. The settings import updates areas it finds and adds those it
// doesn't, leaving the other areas in place. The bus import changes existing buses and their
// generators only, and logs records it can't place.
constexpr int kAreaFields = 23;
// The heading row of the file. Entries 3 to 21 run parallel to kAreaColumns, so a column added to
// one needs its place in the other and a new kAreaFields.
const char* kAreaHeader[kAreaFields] = {
    "LoadAreaID",       "LoadAreaName",   "RegionName",      "EnforcedReserve",       "Commitment",
    "Dispatch",         "Reserve (%)",    "BaseLoad (%)",    "Generation (%)",        "MWReserve",
    "Spin Portion (%)", "MC Variation",   "MC Percentile",   "MC Distribution",       "Cost_UB",
    "Cost_LB",          "Cost_Blocks",    "BaseLoad (MW)",   "loadProfileScalar (%)", "LossPercentage (%)",
    "IfUseShspeAdder",  "ShapeAdderMultiplier", "ShapeAdderFile"};

// The columns of fields 4 to 22 (0-based 3 to 21) and whether the file holds them as percentages.
struct AreaColumn {
    // The database column. It is put straight into the SQL text, so it has to be a valid column
    // name of LoadArea.
    const char* name;
    bool percent;
};
// The position matters as well as the name: both directions treat 0 to 2 as yes/no, 10 as a whole
// number and 17 as a flag. Inserting a column before one of these means changing the index tests
// in the import and the export.
const AreaColumn kAreaColumns[] = {
    {"EnforceReserve", false},    {"IfApplyUC", false},      {"IfApplyED", false},        {"CommitmentReserve", true},
    {"BaseLoadPercent", true},    {"GenerationPercent", true}, {"MWReserve", false},      {"SpinPortion", true},
    {"MCVariation", false},       {"MCPercentile", false},   {"MCDistribution", false},   {"Cost_UB", false},
    {"Cost_LB", false},           {"Cost_Blocks", false},    {"BaseLoadMW", false},       {"LoadProfileScalar", true},
    {"LossPercentage", true},     {"ShapeAdderFlag", false}, {"ShapeAdderMultiplier", true}};

// Updates LoadArea from the file, one record per area. RegionName in field 2 is not stored, so an
// area keeps the region it has, and a new area gets none from here.
Outcome ImportAreaGeneral(ExchangeEnv& env, const CatalogueEntry& e, const std::string&) {
    ImportSpec spec;
    spec.confirm = "Continue to import may change all the existing data!\r\nAre you sure to continue?";
    spec.confirmIcon = MsgIcon::Critical;
    spec.confirmTitle = spec.title = "Import Area General";
    spec.proposedFile = e.ProposedFile(e.item, true);
    spec.keyword = e.keyword;
    // The keyword, three notes, a blank row and the column names, as ExportAreaGeneral writes
    // them.
    spec.skipLines = 6;
    return RunImport(env, spec, [&](ImportSession& s) {
        const NameMap shapes(env.db, "SELECT ShapeName, ID FROM AreaRegionReserveShape ORDER BY rowid",
                             NameMap::Match::AsWritten);
        RowidsByKey areas;  // LoadAreaID → first rowid
        {
            // Sorted by rowid within an identifier, so that the first row of a repeated LoadAreaID
            // is the one entered and later updated.
            db::Statement st = env.db.Prepare("SELECT LoadAreaID, rowid FROM LoadArea WHERE LoadAreaID IS NOT NULL "
                                              "ORDER BY LoadAreaID, rowid");
            while (st.Step()) areas.emplace(st.GetInt64(0), st.GetInt64(1));
        }
        // ?1 is the rowid, ?2 the name and ?3 the shape; the 19 columns of kAreaColumns follow as
        // ?4 to ?22. The values in v have to be pushed in this same order.
        std::string set = "LoadAreaName = ?2, ShapeAdderID = ?3";
        int n = 4;
        for (const auto& c : kAreaColumns) set += std::string(", ") + c.name + " = ?" + std::to_string(n++);
        db::Statement update = env.db.Prepare("UPDATE LoadArea SET " + set + " WHERE rowid = ?1");
        // Creates a row with the identifier alone. The update below then fills it, so new and
        // existing areas share one path.
        db::Statement insert = env.db.Prepare("INSERT INTO LoadArea (LoadAreaID) VALUES (?1)");
        s.progress.StartFloor(static_cast<int>(areas.size()), 2000);
        // Declared outside the try so that the handler can still pass on the record that was being
        // read when the error came.
        Fields f;
        try {
            while (s.file.ReadRecord(kAreaFields, f)) {
                s.progress.Step();
                // The shape by its name; a name no shape has (the writer's "N/A"
                // included) gives 0 and an error line, and the area is still read.
                db::Value shape(0LL);
                // Field 22 is the last of the 23, after the fields of kAreaColumns.
                if (const auto found = shapes.Find(f[22])) {
                    shape = *found;
                } else {
                    s.log.Zoned({"Error for Shape file name--", f[0], f[1], f[2], f[3], f[4], f[5], f[6], f[7], f[8],
                                 f[9], f[10], f[11], f[12], f[13], f[14], f[15], f[16], f[17], f[18], f[19]});
                }
                // The area whose identifier is the field's leading number; a
                // new one stores the field as its Long column converts it.
                const auto it = FindKey(areas, LeadingNumber(f[0]));
                // The update goes by rowid and not by LoadAreaID, so when several rows share an
                // identifier only the first one changes.
                long long row;
                if (it != areas.end()) {
                    row = it->second;
                } else {
                    // Adding an area is noted in the log but does not stop the import.
                    s.log.Head(QuotedLine({XValue::Text("LoadAreaID: " + f[0] + " not found in the LoadArea table")}));
                    const db::Value key = NewKeyAt(s, f, 0, "LoadAreaID", "LoadArea", areas);
                    insert.Reset();
                    insert.BindAll({key});
                    insert.Execute();
                    // Has to be read right after the insert, before another insert changes the
                    // last rowid.
                    row = env.db.LastInsertId();
                    // Enters the new area, so that a later record with the same identifier updates
                    // this row and does not add a second one.
                    areas.emplace(key.AsInt64(), row);
                }
                db::Params v{db::Value(row), f[1], shape};
                for (std::size_t i = 0; i < std::size(kAreaColumns); ++i) {
                    // Column i sits in field 3 + i, after the identifier, name and region:
                    // MCDistribution, i = 10, is field 13.
                    const std::string& x = f[3 + i];
                    // The order of these tests counts. The first three fields accept "YES" as an
                    // exact word, while the flag at 17 goes through a different yes/no reader.
                    // What none of the tests catches is stored as a single.
                    if (i < 3) v.push_back(db::Value(IsYesWordField(x, "YES", WordMatch::Exact)));
                    else if (i == 17) v.push_back(YesNoAnyField(x));
                    else if (kAreaColumns[i].percent) v.push_back(PercentField(x));
                    else if (i == 10) v.push_back(WholeColumnValue(LenientField(x)));  // MCDistribution, an Integer column
                    else v.push_back(SingleGeneral(LenientField(x)));
                }
                update.Reset();
                update.BindAll(v);
                update.Execute();
            }
        } catch (const std::exception& x) {
            // A failure in any record ends up here, with the record and the import's titles passed
            // on for the message.
            StopWithReexport(s, x, f, 10, "Area General", spec.title, spec.title);
        }
    });
}

Outcome ExportAreaGeneral(ExchangeEnv& env, const CatalogueEntry& e, const std::string&) {
    return RunExport(env, {e.ProposedFile(e.item, false), "Export Area General"}, [&](ExchangeWriter& w, Progress& p) {
        WriteKeywordLine(w, e.keyword);
        WriteTexts(w, {"", "Area Reserve Requirements, Reserve: percent of load; MWReserve: MW reserve"});
        WriteTexts(w, {"", "Do Not Change Load Area ID and Name"});
        WriteTexts(w, {"", "Monte Carlo Simulation Parameters  --- Distribution: 0-Uniform, 1-Normal, 2-LogNormal"});
        WriteTexts(w, {""});
        WriteTexts(w, Fields(std::begin(kAreaHeader), std::end(kAreaHeader)));
        // Built from the same table as the import's update, so the two can't drift apart in column
        // order.
        std::string columns;
        for (const auto& c : kAreaColumns) columns += std::string(", a.") + c.name;
        const auto rows = QueryRows(
            env.db,
            "SELECT a.LoadAreaID, a.LoadAreaName, coalesce((SELECT RegionName FROM Region WHERE RegionID = a.RegionID "
            "ORDER BY RegionID, rowid LIMIT 1), 'N/A')" + columns +
                ", coalesce((SELECT ShapeName FROM AreaRegionReserveShape WHERE ID = a.ShapeAdderID ORDER BY rowid "
                "LIMIT 1), 'N/A'), a.RegionID, a.ShapeAdderID FROM LoadArea a ORDER BY a.rowid");
        // Tells whether the table has any rows at all. With an empty Region or shape table, a null
        // key is accepted and the name is written as "N/A".
        const bool anyRegion = !QueryRows(env.db, "SELECT 1 FROM Region LIMIT 1").empty();
        const bool anyShape = !QueryRows(env.db, "SELECT 1 FROM AreaRegionReserveShape LIMIT 1").empty();
        // The result row holds the identifier, name and region at 0 to 2, then the 19 columns at 3
        // to 21. The shape name is therefore at 22, RegionID at 23 and ShapeAdderID at 24.
        const std::size_t shapeName = 3 + std::size(kAreaColumns);
        if (!rows.empty()) p.Start(static_cast<int>(rows.size()));
        for (const auto& r : rows) {
            // An empty identifier cannot be searched for (while there is a
            // table to search): the export stops at that area.
            const auto missing = [&](const db::Value& id, const char* column, const char* table) {
                if (id.IsNull())
                    throw ExchangeError("LoadArea " + r[0].AsText() + " ('" + r[1].AsText() + "'): its " + column +
                                        " is empty, so its " + table + " cannot be looked up");
            };
            // The keys are fetched for these checks and not written. A key that is filled but
            // matches no row doesn't stop the export; its name becomes "N/A".
            if (anyRegion) missing(r[shapeName + 1], "RegionID", "region");
            if (anyShape) missing(r[shapeName + 2], "ShapeAdderID", "reserve shape");
            std::vector<XValue> line{XValue::Of(r[0]), TextOrNull(r[1]), XValue::Text(r[2].AsText())};
            for (std::size_t i = 0; i < std::size(kAreaColumns); ++i) {
                const db::Value& v = r[3 + i];
                // Mirrors the conversions of the import, index by index. A null flag at 17 is
                // passed on as null and not turned into false.
                if (i < 3) line.push_back(YesNoWord(v));
                else if (i == 17) line.push_back(v.IsNull() ? XValue::Null() : XValue::Bool(v.AsBool()));
                else if (kAreaColumns[i].percent) line.push_back(PercentValue(v));
                else if (i == 10) line.push_back(XValue::Of(v));  // MCDistribution
                else line.push_back(XValue::Of(SingleGeneral(v)));
            }
            line.push_back(XValue::Text(r[shapeName].AsText()));
            w.Quoted(line);
            p.Step();
        }
    });
}

// ---- Bus assignment ----

const char* kAssignmentTitle = "Import  Bus Assignment for Load Area";

// Moves each listed bus, together with the generators on it, to the load area named in the record.
// Bad records are logged and skipped; buses not in the file stay where they are.
Outcome ImportLoadAreaBusAssignment(ExchangeEnv& env, const CatalogueEntry& e, const std::string&) {
    ImportSpec spec;
    spec.hourglass = MainHourglass::Records;
    spec.confirm = "Continue to import may change all the existing data!\r\nContinue?";
    spec.confirmTitle = spec.title = kAssignmentTitle;
    spec.proposedFile = e.ProposedFile(e.item, true);
    spec.test = KeywordTest::Contains;
    spec.keyword = e.keyword;
    spec.skipLines = 2;
    spec.success = "Import Successful.";
    spec.successTitled = false;
    spec.rejected = "Import was partially successful. Please refer to the log file to get the warning.\r\nOpen the log "
                    "file?";
    spec.rejectedIcon = MsgIcon::Exclamation;
    spec.rejectedTitled = false;
    return RunImport(env, spec, [&](ImportSession& s) {
        // Sorted by LoadAreaID and then rowid, so the order is fixed when two areas have the same
        // name.
        const NameMap areas(env.db, "SELECT LoadAreaName, LoadAreaID FROM LoadArea ORDER BY LoadAreaID, rowid");
        std::unordered_map<long long, bool> buses;
        {
            db::Statement st = env.db.Prepare("SELECT BusID FROM Bus WHERE BusID IS NOT NULL");
            while (st.Step()) buses.emplace(st.GetInt64(0), true);
        }
        // Checked before the first record, so a case without buses gives one clear message and not
        // a log line per record.
        if (env.db.Scalar("SELECT count(*) FROM Bus").AsInt64() == 0)
            s.Stop("There is no bus defined in the system. Please check your data. ", MsgIcon::None);
        db::Statement moveBus = env.db.Prepare("UPDATE Bus SET LoadAreaID = ?2 WHERE BusID = ?1");
        // Generator holds its own LoadAreaID, which would disagree with its bus if only the Bus
        // row were changed.
        db::Statement moveUnits = env.db.Prepare("UPDATE Generator SET LoadAreaID = ?2 WHERE BusID = ?1");
        Fields f;
        while (s.file.ReadRecord(5, f)) {
            std::int32_t bus = 0;
            try {
                // A BusID that can't be converted goes to Fail, unlike an unknown area or bus,
                // which costs just that record.
                bus = ToLong(f[0]);
            } catch (const ExchangeError& x) {
                s.Fail(std::string("BusID: ") + x.what());
            }
            // Of the five fields, the import uses the bus in field 0 and the area in field 3. The
            // name, voltage and region serve the log alone.
            const auto area = areas.Find(Trim(f[3]));
            if (!area) {
                // The area is tested first, so a record with both a wrong area and a wrong bus is
                // logged once, for its area.
                s.log.Zoned({"Invalid load area: " + f[0], f[1], f[2], f[3], f[4]});
                continue;
            }
            if (!buses.count(bus)) {
                s.log.Zoned({"Invalid bus number: " + f[0], f[1], f[2], f[3], f[4]});
                continue;
            }
            // Both statements take the bus as ?1 and the area as ?2, so one loop serves them.
            for (db::Statement* st : {&moveBus, &moveUnits}) {
                st->Reset();
                st->BindAll({db::Value(static_cast<long long>(bus)), *area});
                st->Execute();
            }
        }
    });
}

// Writes one row per bus, with the names of its area and of that area's region.
Outcome ExportLoadAreaBusAssignment(ExchangeEnv& env, const CatalogueEntry& e, const std::string&) {
    return RunExport(env, {e.ProposedFile(e.item, false), "Export Bus Assignment for Load Area"},
                     [&](ExchangeWriter& w, Progress& p) {
        WriteTexts(w, {e.keyword});
        WriteTexts(w, {"BusID", "Name", "BaseKV", "LoadArea", "Region"});
        // Joining on the lowest rowid gives at most one area per bus, so a repeated LoadAreaID
        // doesn't repeat the bus. The left join keeps a bus whose area doesn't exist, with "N/A"
        // for both names.
        const auto rows = QueryRows(
            env.db,
            "SELECT b.BusID, b.Name, b.BaseKV, coalesce(a.LoadAreaName, 'N/A'), coalesce((SELECT RegionName FROM Region "
            "WHERE RegionID = a.RegionID ORDER BY rowid LIMIT 1), 'N/A'), b.LoadAreaID, a.rowid, a.RegionID FROM Bus b "
            "LEFT JOIN LoadArea a ON a.rowid = "
            "(SELECT rowid FROM LoadArea WHERE LoadAreaID = b.LoadAreaID ORDER BY rowid LIMIT 1) ORDER BY b.BusID, "
            "b.rowid");
        const bool anyArea = !QueryRows(env.db, "SELECT 1 FROM LoadArea LIMIT 1").empty();
        const bool anyRegion = !QueryRows(env.db, "SELECT 1 FROM Region LIMIT 1").empty();
        // The main window's hourglass while the buses are written.
        std::optional<app::HourglassOn> mainPointer;
        if (!rows.empty()) {
            p.Start(static_cast<int>(rows.size()));
            // The optional lives until the lambda ends, so the pointer object is also destroyed
            // when one of the checks below throws.
            mainPointer.emplace(env.hourglass);
        }
        for (const auto& r : rows) {
            // An empty identifier cannot be searched for (while there is a
            // table to search): the export stops at that bus.
            if (anyArea && r[5].IsNull())
                throw ExchangeError("Bus " + r[0].AsText() + ": its LoadAreaID is empty, so its load area cannot be "
                                    "looked up");
            // r[6] is the rowid of the joined area and is null when none was found. Such a bus has
            // no region to look for and is written with "N/A".
            if (anyRegion && !r[6].IsNull() && r[7].IsNull())
                throw ExchangeError("Bus " + r[0].AsText() + ": the RegionID of its load area '" + r[3].AsText() +
                                    "' is empty, so its region cannot be looked up");
            w.Quoted({XValue::Of(r[0]), TextOrNull(r[1]), XValue::Of(SingleGeneral(r[2])), XValue::Text(r[3].AsText()),
                      XValue::Text(r[4].AsText())});
            p.Step();
        }
    });
}

}  // namespace

void RegisterAreaKinds(Catalogue& c) {
    // Rules for the settings file: the identifier in column 0 has to round to a number within the
    // Long range, and the name in column 1 is compared with the existing areas, with column 0 as
    // its key.
    RecordRules areas;
    // An area not in the case is added under its identifier and name.
    areas.fields = {{.column = 0, .name = "LoadAreaID", .check = FieldCheck::Rounded, .low = kLongLow, .high = kLongHigh}};
    areas.names = {{.column = 1, .what = "area", .existing = "SELECT LoadAreaName, LoadAreaID FROM LoadArea",
                    .keyColumn = 0}};
    RegisterRules("AreaGeneralCsv", std::move(areas));
    // 6 and, below, 2 are the heading rows of the two files, the same as skipLines in their
    // imports.
    c.RegisterReader("AreaGeneralCsv", ImportAreaGeneral, 6);
    c.RegisterWriter("AreaGeneralCsv", ExportAreaGeneral);
    c.RegisterReader("LoadAreaBusAssignmentCsv", ImportLoadAreaBusAssignment, 2);
    c.RegisterWriter("LoadAreaBusAssignmentCsv", ExportLoadAreaBusAssignment);
}

}  // namespace tq::csvx
