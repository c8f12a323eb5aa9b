// Hydro general information, hydro plants and hydro region scheduling.
#include "app/core/csvx/KindHelpers.h"
#include "app/core/csvx/UnitKinds.h"

namespace tq::csvx {

namespace {

using app::MsgIcon;
using Fields = std::vector<std::string>;

// Fills the settings that the three hydro imports here have in common; each caller then changes
// single fields on the returned copy. The title serves both the confirmation box and the import
// itself. The skip count has to equal the number of head lines written by the export of the same
// kind.
ImportSpec QuotedSpec(const CatalogueEntry& e, const std::string& confirm, MsgIcon icon, const std::string& title,
                      int skip) {
    ImportSpec s;
    s.hourglass = MainHourglass::Records;
    // The question is added here on its own line, so callers pass only the warning sentence.
    s.confirm = confirm + "\r\nAre you sure to continue?";
    s.confirmIcon = icon;
    s.confirmTitle = s.title = title;
    s.proposedFile = e.ProposedFile(e.item, true);
    s.keyword = e.keyword;
    s.skipLines = skip;
    return s;
}

// ---- Hydro general ----

Outcome ImportHydroGeneral(ExchangeEnv& env, const CatalogueEntry& e, const std::string&) {
    // Three head lines are skipped: the keyword line, the ScheduleMode legend and the column
    // heads, as ExportHydroGeneral writes them.
    ImportSpec spec = QuotedSpec(e, "Continue to import may change all existing hydro General Data.", MsgIcon::Exclamation,
                                 "Import Hydro General Data", 3);
    spec.formatTitle = "Import Hydro General";
    // The closing box comes over the full bar, which is hidden after it.
    spec.closingFirst = true;
    spec.logAt = ImportSpec::LogAt::AfterKeyword;
    return RunImport(env, spec, [&](ImportSession& s) {
        s.progress.Start();
        // GeneratorType 2 selects the hydro units, the same filter the export uses. A thermal
        // unit's name in the file is therefore reported as not found.
        const NameMap units(env.db, "SELECT GeneratorName, GeneratorKey FROM Generator WHERE GeneratorType = 2 ORDER BY rowid",
                            NameMap::Match::AsWritten);
        const NameMap curves(env.db, "SELECT CurveName, CurveID FROM HydroCurve ORDER BY CurveID, rowid",
                             NameMap::Match::AsWritten);
        // Wraps a message as a quoted line with a single text field, so commas inside the message
        // do not split it.
        const auto logOne = [&](const std::string& text) { s.log.Line(QuotedLine({XValue::Text(text)})); };
        Fields f;
        while (s.file.ReadRecord(9, f)) {
            const std::string& name = f[0];
            // Only the Multiplier is checked up front. A value that is not numeric or is negative
            // costs just this line, which is logged and skipped, while an exception from the
            // second check stops the whole import through Fail.
            bool multiplierOk = AreFieldsNumeric(f, 3, 3);
            if (multiplierOk) {
                try {
                    multiplierOk = AreFieldsNonNegative(f, 3, 3, true);
                } catch (const ExchangeError& err) {
                    s.Fail(std::string("Multiplier: ") + err.what());
                }
            }
            if (!multiplierOk) {
                logOne("Hydro Unit '" + name + "' : Multiplier should be a non-negative value");
                continue;
            }
            // The step comes after the Multiplier check, so a line rejected there does not move
            // the bar, while a line with an unknown unit does.
            s.progress.Step();
            const auto unit = units.Find(name);
            if (!unit) {
                logOne("Hydro Genertor '" + name + "' cannot be found in TQ database");
                continue;
            }
            // 0 stands for no curve. It is stored for NA, for an empty field and for an unknown
            // curve name; the unknown name is logged as well, but the rest of the line is still
            // imported.
            db::Value curve = 0;
            if (f[1] != "NA" && !f[1].empty()) {
                if (const auto c = curves.Find(f[1])) curve = *c;
                else logOne("Curve '" + f[1] + "' of Hydro Unit '" + name + "' cannot be found in TQ database.");
            }
            // Both statements below share these values, so their order must follow ?1 to ?9 in
            // each. The UPDATE runs first and the INSERT follows only when no row was changed; a
            // unit listed twice is thus updated by its later line, and the last one counts.
            const db::Params values{*unit,
                                    curve,
                                    WholeAt(s, f, 2, "ScheduleMode"),
                                    SingleGeneral(NumberAt(s, f, 3, "Multiplier")),
                                    SingleGeneral(NumberAt(s, f, 4, "Capacity")),
                                    IsYesWordField(f[5], "#TRUE#", WordMatch::Exact),
                                    SingleGeneral(NumberAt(s, f, 6, "RampUpRate")),
                                    SingleGeneral(NumberAt(s, f, 7, "RampDownRate")),
                                    SingleGeneral(NumberAt(s, f, 8, "ReserveContribution"))};
            // An existing row keeps its plant; a new row has none (0).
            if (env.db.Execute("UPDATE Hydro SET CurveID = ?2, ScheduleMode = ?3, Multiplier = ?4, Capacity = ?5, "
                               "Spillage = ?6, RampUpRate = ?7, RampDownRate = ?8, ReserveContribution = ?9 "
                               "WHERE GeneratorKey = ?1",
                               values) == 0)
                env.db.Execute("INSERT INTO Hydro (GeneratorKey, CurveID, ScheduleMode, Multiplier, Capacity, Spillage, "
                               "RampUpRate, RampDownRate, ReserveContribution, PlantID) VALUES (?1, ?2, ?3, ?4, ?5, ?6, "
                               "?7, ?8, ?9, 0)",
                               values);
        }
    });
}

// Writes the layout that ImportHydroGeneral reads back: three head lines, then nine fields per
// unit in the same order. A change to the columns has to be made in both.
Outcome ExportHydroGeneral(ExchangeEnv& env, const CatalogueEntry& e, const std::string&) {
    return RunExport(env, {e.ProposedFile(e.item, false), ""}, [&](ExchangeWriter& w, Progress& p) {
        WriteKeywordLine(w, e.keyword);
        w.Line("ScheduleMode: 1-UseGivenSchedule; 2-PeakShaving; 3-LoadFollowing");
        WriteTexts(w, {"Generator Name", "CurveName", "ScheduleMode", "Multiplier", "Capacity", "Spillage", "RampUpRate",
                       "RampDownRate", "ReserveContribution"});
        // Every hydro unit in table order with its first Hydro row, if any:
        // the bar counts the units, a unit without a row writes no line.
        const auto rows = QueryRows(env.db,
                                    "SELECT g.GeneratorName, (SELECT CurveName FROM HydroCurve c WHERE c.CurveID = h.CurveID "
                                    "ORDER BY c.rowid LIMIT 1), h.ScheduleMode, h.Multiplier, h.Capacity, h.Spillage, "
                                    "h.RampUpRate, h.RampDownRate, h.ReserveContribution, h.rowid FROM Generator g LEFT JOIN "
                                    "Hydro h ON h.rowid = (SELECT min(x.rowid) FROM Hydro x WHERE x.GeneratorKey = "
                                    "g.GeneratorKey) WHERE g.GeneratorType = 2 ORDER BY g.rowid");
        if (!rows.empty()) p.Start(static_cast<int>(rows.size()));
        for (const auto& r : rows) {
            p.Step();
            // Column 9 is the Hydro rowid, which is Null only when the LEFT JOIN found no row.
            // Testing a data column instead would also drop units whose value is merely empty.
            if (r[9].IsNull()) continue;
            // A CurveID without a curve is written as NA. The import turns NA back into 0 without
            // logging anything, so a unit without a curve survives the round trip.
            w.Quoted({XValue::Of(r[0]), XValue::Text(r[1].IsNull() ? "NA" : r[1].AsText()), XValue::Number(r[2]),
                      XValue::Number(SingleGeneral(r[3])), XValue::Number(r[4]), r[5].IsNull() ? XValue::Null() : XValue::Bool(r[5].AsBool()),
                      XValue::Number(r[6]), XValue::Number(r[7]), XValue::Number(r[8])});
        }
    });
}

// ---- Hydro plants ----

Outcome ImportHydroPlantInfo(ExchangeEnv& env, const CatalogueEntry& e, const std::string&) {
    // The four skipped lines are the keyword line, two notes and the column heads.
    ImportSpec spec = QuotedSpec(e, "Continue to import may change all the existing data!", MsgIcon::Critical,
                                 "Import Data - Hydro Plant", 4);
    // The loop below rejects no single line and writes no messages, so there is nothing to keep a
    // log for.
    spec.keepsLog = false;
    return RunImport(env, spec, [&](ImportSession& s) {
        // The file replaces the table as a whole: a plant missing from it is gone after the
        // import, and no row is matched or updated.
        EmptyTable(env.db, "HydroPlant");
        // The names go with fields 2 to 8 in file order and are handed to NumberAt to identify the
        // value being read. The order also has to match ?3 to ?9 of the INSERT.
        const char* cols[] = {"NumUnits", "MaxHydroCap", "MinHydroCap", "StartVolume", "EndVolume", "Efficiency", "LoadAreaID"};
        Fields f;
        while (s.file.ReadRecord(9, f)) {
            db::Params values{Int16At(s, f, 0, "Plant ID"), f[1]};
            // Seven single-precision numbers, the area's number among them.
            // NumUnits a Long column: the single rounded as the column takes it.
            for (std::size_t i = 0; i < 7; ++i) {
                // Field 2 + i lands in parameter ?(i + 3): i = 0 reads field 2 into ?3, NumUnits,
                // and i = 6 reads field 8 into ?9, LoadAreaID.
                const db::Value value = SingleGeneral(NumberAt(s, f, 2 + i, cols[i]));
                values.push_back(i == 0 ? WholeColumnValue(value) : value);
            }
            // PlantType has no column in the file, so every imported plant gets 0.
            env.db.Execute("INSERT INTO HydroPlant (PlantID, PlantName, NumUnits, MaxHydroCap, MinHydroCap, StartVolume, "
                           "EndVolume, Efficiency, LoadAreaID, PlantType) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, 0)",
                           values);
        }
    });
}

Outcome ExportHydroPlantInfo(ExchangeEnv& env, const CatalogueEntry& e, const std::string&) {
    // The rows are read before the export starts, because whether there are any decides how the
    // environment is set up below.
    const auto rows = QueryRows(env.db, "SELECT PlantID, PlantName, NumUnits, MaxHydroCap, MinHydroCap, StartVolume, "
                                        "EndVolume, Efficiency, LoadAreaID FROM HydroPlant ORDER BY rowid");
    // An empty table gives the head lines and does not open the file.
    ExchangeEnv quiet = env;
    // The opener is cleared on the copy only; the caller's environment keeps its own for later
    // exports.
    if (rows.empty()) quiet.openInExcel = nullptr;
    return RunExport(quiet, {e.ProposedFile(e.item, false), ""}, [&](ExchangeWriter& w, Progress& p) {
        WriteKeywordLine(w, e.keyword);
        WriteTexts(w, {"Please do not modify Plant ID and Plant Name."});
        WriteTexts(w, {"Efficiency should be less than 1"});
        WriteTexts(w, {"Plant ID", "Plant Name", "Num Units", "Maximum Hydro Capacity (kcfs)",
                       "Minimum Hydro Capacity (kcfs)", "Start Volume (kcf)", "End Volume (kcf)", "Efficiency",
                       "LoadAreaID"});
        // The rows go out as selected, so the SELECT list must stay in the order of the column
        // heads above.
        WriteQuotedRows(w, p, rows);
    });
}

// ---- Region scheduling ----

Outcome ImportHydroRegionScheduling(ExchangeEnv& env, const CatalogueEntry& e, const std::string&) {
    ImportSpec spec = QuotedSpec(e, "Import will change the Hydro_Region_Scheduling in existing database.",
                                 MsgIcon::Exclamation, "Import Data", 4);
    spec.systemErrorPrefix = "";
    // The pointer comes back after the closing box.
    spec.closingFirst = true;
    return RunImport(env, spec, [&](ImportSession& s) {
        // As with the plants, the old rows go first and each record is then a plain INSERT, so the
        // file has to hold the complete scheduling.
        EmptyTable(env.db, "HydroSchedRegion");
        Fields f;
        // Of the seven fields only 0, 4 and 6 are stored. The names, bus number and generator ID
        // between them are there for the reader, and editing them changes nothing.
        while (s.file.ReadRecord(7, f)) {
            std::int32_t key = 0, region = 0;
            try {
                // Keys are trimmed and converted here; a text that does not convert ends the
                // import with the converter's own message instead of skipping the line.
                key = ToInt32(Trim(f[0]));
                region = ToInt32(Trim(f[4]));
            } catch (const ExchangeError& err) {
                s.Fail(err.what());
            }
            env.db.Execute("INSERT INTO HydroSchedRegion (GeneratorKey, RegionID, Weight) VALUES (?1, ?2, ?3)",
                           {key, region, SingleGeneral(NumberAt(s, f, 6, "Weight"))});
        }
    });
}

Outcome ExportHydroRegionScheduling(ExchangeEnv& env, const CatalogueEntry& e, const std::string&) {
    return RunExport(env, {e.ProposedFile(e.item, false), "", "Export error: "}, [&](ExchangeWriter& w, Progress& p) {
        WriteKeywordLine(w, e.keyword);
        WriteTexts(w, {"Generator_Key/Region_ID/Weight will be save in database."});
        WriteTexts(w, {"Generator_Name/Bus_Number/Region_Name are only for information."});
        WriteTexts(w, {"Generator_Key", "Generator_Name", "Bus_Number", "Generator_ID", "Region_ID", "Region_Name", "Weight"});
        // The inner joins supply the names. A scheduling row whose generator or region does not
        // exist gets no line in the file.
        const auto rows = QueryRows(env.db, "SELECT s.GeneratorKey, g.GeneratorName, g.BusID, g.GeneratorID, s.RegionID, "
                                            "r.RegionName, s.Weight FROM HydroSchedRegion s INNER JOIN Generator g ON "
                                            "s.GeneratorKey = g.GeneratorKey INNER JOIN Region r ON s.RegionID = r.RegionID "
                                            "ORDER BY s.GeneratorKey, s.rowid");
        WriteQuotedRows(w, p, rows);
    });
}

}  // namespace

// The functions above are local to this file and are reached only through these entries. Reader
// and writer of a kind share one key, and the number given with a reader repeats the skip count of
// its import settings, so the two must be changed together.
void RegisterHydroKinds(Catalogue& c) {
    c.RegisterReader("HydroGeneralCsv", ImportHydroGeneral, 3);
    c.RegisterWriter("HydroGeneralCsv", ExportHydroGeneral);
    c.RegisterReader("HydroPlantInfoCsv", ImportHydroPlantInfo, 4);
    c.RegisterWriter("HydroPlantInfoCsv", ExportHydroPlantInfo);
    c.RegisterReader("HydroRegionSchedulingCsv", ImportHydroRegionScheduling, 4);
    c.RegisterWriter("HydroRegionSchedulingCsv", ExportHydroRegionScheduling);
}

}  // namespace tq::csvx
