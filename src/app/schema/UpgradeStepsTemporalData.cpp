// Temporal_Data: the AttParameter column and the identifier check, the one
// step that can end the upgrade.
#include "app/prompt/Prompt.h"
#include "app/schema/UpgradeSteps.h"
#include "common/db/Connection.h"
#include "common/db/Statement.h"

namespace tq::schema::upgrade {

namespace {

struct TemporalKind {
    std::vector<const char*> types;
    const char* table;
    const char* nameColumn;
    const char* idColumn;
    const char* logPrefix;
    const char* identifier;
};

const std::vector<TemporalKind>& TemporalKinds() {
    static const std::vector<TemporalKind> kinds = {
        {{"THERMAL", "HYDRO", "HOURLY_RESOURCE", "PUMPED_STORAGE", "ENERGY_STORAGE", "CAES", "DISPATCH_LOAD_PHEV",
          "VIRTUAL_BIDS"},
         "Generator", "GeneratorName", "GeneratorKey", "Generator: ", "GeneratorKey"},
        {{"REGION"}, "Region", "RegionName", "RegionID", "Region: ", "RegionID"},
        {{"AREA"}, "LoadArea", "LoadAreaName", "LoadAreaID", "Area: ", "LoadAreaID"},
        {{"COMBINED"}, "CombinedAreaRegion", "Name", "CombinedAreaRegionID", "Combined Area and Region : ",
         "CombinedAreaRegionID"},
        {{"INTERFACE"}, "Interface", "InterfaceName", "InterfaceID", "Interface: ", "InterfaceID"},
        {{"NOMOGRAM"}, "NomogramList", "Name", "ID", "Nomogram: ", "NomogramID"},
        {{"FUEL"}, "Fuel", "FuelName", "FuelID", "Fuel: ", "FuelID"},
        {{"WHEELING"}, "WheelingCharge", "Name", "ID", "Wheeling: ", "WheelingChargeID"},
    };
    return kinds;
}

// "Type IN (?1, ?2, ...)" with the kind names bound as parameters.
std::string TypeFilter(const TemporalKind& kind, db::Params& params) {
    std::string sql = "Temporal_Data.Type IN (";
    for (std::size_t i = 0; i < kind.types.size(); ++i) {
        params.push_back(kind.types[i]);
        sql += (i ? ", ?" : "?") + std::to_string(params.size());
    }
    return sql + ")";
}

// Sets the ID of the kind's rows from the names of their elements (the first
// element of a name, compared as the element's name column compares);
// rows whose name no element has keep theirs. The first elements are found
// in one grouped pass and joined to the rows; a row that already holds its
// element's ID is not written again.
void FillIds(db::Connection& db, const TemporalKind& kind) {
    db::Params params;
    const std::string filter = TypeFilter(kind, params);
    db.Execute("UPDATE Temporal_Data SET ID = m.id FROM (SELECT O." + Q(kind.nameColumn) + " AS name, O." +
                   Q(kind.idColumn) + " AS id, min(O.rowid) FROM " + Q(kind.table) + " AS O GROUP BY O." +
                   Q(kind.nameColumn) + ") AS m WHERE " + filter +
                   " AND m.name = Temporal_Data.Name AND Temporal_Data.ID IS NOT m.id",
               params);
}

}  // namespace

void FillTemporalDataIds(db::Connection& db) {
    for (const auto& kind : TemporalKinds()) FillIds(db, kind);
}

bool AddTemporalDataParameter(UpgradeContext& ctx) {
    AddColumnIfMissing(ctx, "Temporal_Data", "AttParameter", db::Value("NA"));
    return true;
}

bool UpdateTemporalData(UpgradeContext& ctx) {
    if (ctx.ColumnExists("ID", "Temporal_Data")) return true;
    db::Connection& db = ctx.Db();
    LogFile log(ctx.CaseFile("Update_TemporalData_Log.txt"));
    bool removed = false;

    std::vector<std::string> duplicates;
    {
        auto st = db.Prepare(
            "SELECT GeneratorName FROM Generator GROUP BY GeneratorName HAVING COUNT(GeneratorKey) > 1 "
            "ORDER BY GeneratorName");
        while (st.Step()) duplicates.push_back(st.GetText(0));
    }
    if (!duplicates.empty()) {
        ctx.SetStatusText("Failed to update temporal_data table!");
        log.Line("Following generator name has been defined for multiple units. Please check and revise the name at "
                 "first.");
        for (const auto& name : duplicates) log.Line(name);
        ctx.Prompt().MessageBox(
            "The update process for temporal data has failed. Please refer to the Update log file for details and "
            "click the case name to run the update process again.",
            app::MsgButtons::OK);
        log.Line("The update process for temporal data has failed. Please revise the above generator names and click "
                 "the case name to run the update process again.");
        log.Close();
        return false;
    }

    // From here on an error rolls the check back, is shown as its number and
    // description, and ends the upgrade; errors before this point are the
    // driver's.
    try {
        db::Transaction tr(db);
        if (!ctx.ColumnExists("PKey", "Temporal_Data")) AddDeclaredColumn(ctx, "Temporal_Data", "PKey");
        AddDeclaredColumn(ctx, "Temporal_Data", "ID");

        for (const auto& kind : TemporalKinds()) {
            const std::string match = "SELECT 1 FROM " + Q(kind.table) + " AS O WHERE O." + Q(kind.nameColumn) +
                                      " = Temporal_Data.Name";
            for (;;) {
                db::Params params;
                const std::string filter = TypeFilter(kind, params);
                auto st = db.Prepare(
                    "SELECT Name, Type, Attribute, Date, Hour, Value, AttParameter FROM Temporal_Data WHERE " + filter +
                    " AND NOT EXISTS (" + match + ") ORDER BY Name LIMIT 1");
                st.BindAll(params);
                if (!st.Step()) break;
                removed = true;
                const db::Value name = st.GetValue(0);
                log.Line(std::string(kind.logPrefix) + name.AsText() +
                         " in Temporal_Data table is not a valid name. Related data: Type [" + st.GetText(1) +
                         "] Attribute [" + st.GetText(2) + "] Date [" + st.GetText(3) + "] Hour [" + st.GetText(4) +
                         "] Value [" + st.GetText(5) + "] AttParameter [" + st.GetText(6) +
                         "] were removed from the database.");
                log.Line(" ");
                // Every row of the kind with that name goes; a row without a name
                // is matched too, so the loop always ends.
                db::Params delParams;
                const std::string delFilter = TypeFilter(kind, delParams);
                delParams.push_back(name);
                const int deleted = db.Execute("DELETE FROM Temporal_Data WHERE " + delFilter + " AND Name IS ?" +
                                                   std::to_string(delParams.size()),
                                               delParams);
                if (deleted == 0) throw std::logic_error("The orphan rows of Temporal_Data could not be removed");
            }
            FillIds(db, kind);
            log.Line(std::string("Update of ") + kind.identifier + " in Temporal_Data table is done successfully!");
            log.Line(" ");
        }
        tr.Commit();
    } catch (const std::exception& e) {
        log.Close();
        ctx.Prompt().MessageBox(std::to_string(ErrorNumber(e)) + ErrorDescription(e), app::MsgButtons::OK);
        return false;
    }
    log.Line("Data check of Temporal Data is done.");
    log.Close();
    if (removed &&
        ctx.Prompt().MessageBox("Error has been detected in Temporal Data table, do you want to check the log file?",
                                app::MsgButtons::YesNo, app::MsgIcon::Exclamation,
                                "Update Temporal Data") == app::MsgResult::Yes)
        ctx.OpenInNotepad(log.Path());
    return true;
}

}  // namespace tq::schema::upgrade
