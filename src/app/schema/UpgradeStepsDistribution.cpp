// Generation distribution tables: the reserve table, the unit identifier, the
// keys by unit, area and region (with their data check and log), and the name
// columns put back where only the keys are left.
#include "app/prompt/Prompt.h"
#include "app/schema/UpgradeSteps.h"
#include "common/db/Connection.h"
#include "common/db/Statement.h"

namespace tq::schema::upgrade {

namespace {

// The C++ calls take the table name from here, but the SQL texts below spell it out, so a changed
// name has to be changed in both.
constexpr const char* kReserve = "GenerationReserveDistribution";

// A share as the log writes it: a single-precision number.
std::string ShareText(const db::Value& v) {
    // A null share becomes an empty text, so the log shows "Percentage []" and not a zero that was
    // never stored.
    if (v.IsNull()) return {};
    return FormatSingle(v.AsDouble());
}

std::string FlagText(const db::Value& v) {
    if (v.IsNull()) return {};
    return v.AsBool() ? "True" : "False";
}

// Removes rows that name nothing, one invalid row at a time: select finds the
// first invalid row (its columns as the message needs them), message makes
// the log line, remove deletes the rows it stands for (bound to the row's
// values). A delete that removes nothing ends the step instead of looping.
template <class Message, class RemoveParams>
bool RemoveInvalidRows(UpgradeContext& ctx, LogFile& log, const std::string& select, const std::string& remove,
                       Message message, RemoveParams removeParams) {
    // Tells the caller whether anything was deleted, which later decides if the user is asked
    // about the log.
    bool removed = false;
    for (;;) {
        // Prepared anew on each pass, because the delete has changed which invalid row comes
        // first. The log gets one line per pass, not per deleted row: when the delete matches
        // three rows, only the first of them is described.
        auto st = ctx.Db().Prepare(select);
        if (!st.Step()) break;
        // The values are copied out because both the message and the delete need them after the
        // statement has been replaced.
        std::vector<db::Value> row;
        for (int i = 0; i < st.ColumnCount(); ++i) row.push_back(st.GetValue(i));
        st = ctx.Db().Prepare("SELECT 1");  // release the read before deleting
        log.Line(message(row));
        log.Line(" ");
        // The select must stop finding the row once this has run, so the delete has to match
        // everything that made the row invalid, nulls included. A count of zero would bring the
        // same row back forever, hence the exception.
        if (ctx.Db().Execute(remove, removeParams(row)) == 0)
            throw std::logic_error("Invalid rows of a distribution table could not be removed");
        removed = true;
    }
    return removed;
}

}  // namespace

// Builds the reserve table in one of two layouts, chosen by whether GenerationDistribution already
// has its unit key. A table that exists keeps its layout and gains at most IfExempt.
// KeyDistributionByGenerator works on this table without creating it, so this step has to come
// first.
bool CreateGenerationReserveDistributionTable(UpgradeContext& ctx) {
    if (!ctx.TableExists(kReserve)) {
        // The key step adds the row key, the unit key and the area or region
        // number and checks the rows. It runs only while the distribution
        // table has no unit key, so a case past it gets the reserve table
        // with its keys at once: the editors and the exchange key its rows.
        if (ctx.ColumnExists("GeneratorKey", "GenerationDistribution"))
            CreateDeclaredTable(ctx, kReserve);
        else
            CreateTableWith(ctx, kReserve, 20160501, {"GeneratorName", "Type", "Name", "Percentage", "IfExempt"});
    }
    // Needed for a reserve table that was there before and lacks the flag; its units count as not
    // exempt.
    AddColumnIfMissing(ctx, kReserve, "IfExempt", db::Value(false));
    return true;
}

// The two tables start differently: the distribution table is handed the text "1", not a number,
// while EPC_Generator is handed a null.
bool AddGeneratorIDToDistribution(UpgradeContext& ctx) {
    AddColumnIfMissing(ctx, "GenerationDistribution", "GeneratorID", db::Value("1"));
    AddColumnIfMissing(ctx, "EPC_Generator", "GeneratorID", db::Value());
    return true;
}

// Works in three stages, each in its own transaction: unit keys of the distribution table, unit
// keys of the reserve table, then area and region numbers of the reserve table. Each stage deletes
// the rows whose name finds no match and then fills the key from the name. GeneratorKey in
// GenerationDistribution marks the step as done, and in that case not even the log file is
// touched.
bool KeyDistributionByGenerator(UpgradeContext& ctx) {
    if (ctx.ColumnExists("GeneratorKey", "GenerationDistribution")) return true;
    db::Connection& db = ctx.Db();
    LogFile log(ctx.CaseFile("Update_GenDistribution_Log.txt"));
    bool removed = false;
    // Both fragments refer to the outer row as GenDis, so every statement that embeds them must
    // give its table that alias.
    const std::string unitMatch = "SELECT 1 FROM Generator WHERE Generator.GeneratorName = GenDis.GeneratorName";
    // Several units may share a name; the one with the lowest rowid supplies the key, which keeps
    // the result the same on every run.
    const std::string unitKey =
        "(SELECT Generator.GeneratorKey FROM Generator WHERE Generator.GeneratorName = GenDis.GeneratorName "
        "ORDER BY Generator.rowid LIMIT 1)";
    {
        // The new column and its values are committed together. A committed GeneratorKey column
        // without values would make the check above skip the step on the next open.
        db::Transaction tr(db);
        // PKey may be left from before and is tested; GeneratorKey cannot exist here, as the step
        // would have returned already.
        if (!ctx.ColumnExists("PKey", "GenerationDistribution")) AddDeclaredColumn(ctx, "GenerationDistribution", "PKey");
        AddDeclaredColumn(ctx, "GenerationDistribution", "GeneratorKey");
        // The delete goes by unit name alone, so all rows of an unknown unit go in one pass. It
        // compares with IS because a null name also fails the match and is selected here; with =
        // the delete would find nothing and the helper would throw.
        removed |= RemoveInvalidRows(
            ctx, log,
            "SELECT GeneratorName, Type, Name, Percentage FROM GenerationDistribution AS GenDis WHERE NOT EXISTS (" +
                unitMatch + ") ORDER BY GeneratorName LIMIT 1",
            "DELETE FROM GenerationDistribution WHERE GeneratorName IS ?1",
            [](const std::vector<db::Value>& r) {
                // The indexes follow the column order of the select: 0 unit, 1 Type, 2 Name, 3
                // Percentage. What the line calls ID is the Name column.
                return "Generator: " + r[0].AsText() +
                       " in GenerationDistribution table is not a valid name. Related data: Type [" + r[1].AsText() +
                       "] ID [" + r[2].AsText() + "] Percentage [" + ShareText(r[3]) +
                       "] were removed from the database.";
            },
            [](const std::vector<db::Value>& r) { return db::Params{r[0]}; });
        // Runs after the removal, so each remaining row has a unit to take its key from.
        db.Execute("UPDATE GenerationDistribution AS GenDis SET GeneratorKey = " + unitKey + " WHERE EXISTS (" +
                   unitMatch + ")");
        log.Line("Update of GeneratorKey in GenerationDistribution table is done successfully!");
        log.Line(" ");
        tr.Commit();
    }
    // Tested on its own because the reserve table can already carry the key while the distribution
    // table did not.
    if (!ctx.ColumnExists("GeneratorKey", kReserve)) {
        db::Transaction tr(db);
        if (!ctx.ColumnExists("PKey", kReserve)) AddDeclaredColumn(ctx, kReserve, "PKey");
        AddDeclaredColumn(ctx, kReserve, "GeneratorKey");
        // Narrower than the delete above: only rows with the same type, unit and name go together,
        // so an unknown unit with two areas gives two log lines. The parameters are bound as Type,
        // GeneratorName, Name, which is not the order of the selected columns.
        removed |= RemoveInvalidRows(
            ctx, log,
            "SELECT GeneratorName, Type, Name, Percentage, IfExempt FROM GenerationReserveDistribution AS GenDis "
            "WHERE NOT EXISTS (" + unitMatch + ") ORDER BY GenDis.rowid LIMIT 1",  // the table's own order
            "DELETE FROM GenerationReserveDistribution WHERE Type IS ?1 AND GeneratorName IS ?2 AND Name IS ?3",
            [](const std::vector<db::Value>& r) {
                return "Generator: " + r[0].AsText() +
                       " in GenerationReserverDistribution table is not a valid name. Related data: Type [" +
                       r[1].AsText() + "] Name [" + r[2].AsText() + "] Percentage [" + ShareText(r[3]) +
                       "] IfExempt [" + FlagText(r[4]) + "] were removed from the database.";
            },
            [](const std::vector<db::Value>& r) { return db::Params{r[1], r[0], r[2]}; });
        db.Execute("UPDATE GenerationReserveDistribution AS GenDis SET GeneratorKey = " + unitKey +
                   " WHERE EXISTS (" + unitMatch + ")");
        log.Line("Update of GeneratorKey in GenerationReserveDistribution table is done successfully!");
        log.Line(" ");
        tr.Commit();
    }
    // The ID column takes the number of the area or region that Name refers to, and its presence
    // marks this stage as done.
    if (!ctx.ColumnExists("ID", kReserve)) {
        db::Transaction tr(db);
        AddDeclaredColumn(ctx, kReserve, "ID");
        // Describes one value of Type: the table its names are looked up in, the name and number
        // columns there, and the log wording.
        struct Side {
            const char* type;
            const char* table;
            const char* nameColumn;
            const char* idColumn;
            const char* prefix;
            const char* done;
        };
        // Rows whose Type is neither REGION nor AREA are not checked and get no number from this
        // loop.
        const Side sides[] = {
            {"REGION", "Region", "RegionName", "RegionID", "Region: ",
             "Update of RegionID in GenerationReserveDistribution table is done successfully!"},
            {"AREA", "LoadArea", "LoadAreaName", "LoadAreaID", "Area: ",
             "Update of LoadAreaID in GenerationReserveDistribution table is done successfully!"},
        };
        for (const auto& side : sides) {
            const std::string match = "SELECT 1 FROM " + Q(side.table) + " AS O WHERE O." + Q(side.nameColumn) +
                                      " = GenDis.Name";
            // Only changes the order of the fields in the log line; the check and the update are
            // the same for both types.
            const bool region = std::string(side.type) == "REGION";
            // The type is fixed in the text and the name and unit are bound, so a region name that
            // is unknown does not touch an area row of the same name.
            removed |= RemoveInvalidRows(
                ctx, log,
                "SELECT GeneratorName, Type, Name, Percentage, IfExempt FROM GenerationReserveDistribution AS GenDis "
                "WHERE GenDis.Type = '" + std::string(side.type) + "' AND NOT EXISTS (" + match +
                    ") ORDER BY GeneratorName LIMIT 1",
                "DELETE FROM GenerationReserveDistribution WHERE Type = '" + std::string(side.type) +
                    "' AND Name IS ?1 AND GeneratorName IS ?2",
                [&](const std::vector<db::Value>& r) {
                    std::string text = side.prefix + r[2].AsText() +
                                       " in GenerationReserverDistribution table is not a valid name. Related data: ";
                    if (region)
                        text += "GeneratorName [" + r[0].AsText() + "] Type [" + r[1].AsText() + "]";
                    else
                        text += "Type [" + r[1].AsText() + "] GeneratorName [" + r[0].AsText() + "]";
                    return text + " Percentage [" + ShareText(r[3]) + "] IfExempt [" + FlagText(r[4]) +
                           "] were removed from the database.";
                },
                [](const std::vector<db::Value>& r) { return db::Params{r[2], r[0]}; });
            // Type limits the update to this side's rows, and among equal names the lowest rowid
            // supplies the number.
            db.Execute("UPDATE GenerationReserveDistribution AS GenDis SET ID = (SELECT O." + Q(side.idColumn) +
                       " FROM " + Q(side.table) + " AS O WHERE O." + Q(side.nameColumn) +
                       " = GenDis.Name ORDER BY O.rowid LIMIT 1) WHERE GenDis.Type = '" + side.type +
                       "' AND EXISTS (" + match + ")");
            log.Line(side.done);
            log.Line(" ");
        }
        tr.Commit();
    }
    log.Line("Data check of GenerationDistribution and GenerationReserveDistribution is done.");
    log.Line(" ");
    // Closed before the file may be opened in Notepad, so that the reader gets the complete text.
    log.Close();
    // The question appears only when one of the stages deleted rows; the left operand keeps the
    // prompt away otherwise. The answer has no effect on the result of the step.
    if (removed &&
        ctx.Prompt().MessageBox("Error has been detected in GenerationDistribution or GenerationReserveDistribution "
                                "table, do you want to check the log file?",
                                app::MsgButtons::YesNo, app::MsgIcon::Exclamation,
                                "Update GenDistribution") == app::MsgResult::Yes)
        ctx.OpenInNotepad(log.Path());
    return true;
}

// Goes the opposite way to KeyDistributionByGenerator: it reads the keys and fills the names from
// them. Columns that are already there are left alone, so a repeated run changes nothing.
bool RestoreDistributionNames(UpgradeContext& ctx) {
    db::Connection& db = ctx.Db();
    for (const char* t : {"GenerationDistribution", kReserve}) {
        // Needs a table with the key but without the name. If both exist, the stored name stays,
        // even where the unit is now called something else.
        if (!ctx.ColumnExists("GeneratorKey", t) || ctx.ColumnExists("GeneratorName", t)) continue;
        db::Transaction tr(db);
        AddDeclaredColumn(ctx, t, "GeneratorName");
        // A row whose key matches no unit is left out of the update and keeps what the new column
        // gave it.
        db.Execute("UPDATE " + Q(t) +
                   " AS D SET GeneratorName = (SELECT G.GeneratorName FROM Generator AS G WHERE G.GeneratorKey = "
                   "D.GeneratorKey ORDER BY G.rowid LIMIT 1) WHERE EXISTS (SELECT 1 FROM Generator AS G WHERE "
                   "G.GeneratorKey = D.GeneratorKey)");
        tr.Commit();
    }
    if (ctx.ColumnExists("ID", kReserve) && !ctx.ColumnExists("Name", kReserve)) {
        // The Name column is the mark that this part is done, so it must not be committed without
        // its values.
        db::Transaction tr(db);
        AddDeclaredColumn(ctx, kReserve, "Name");
        // Type has to choose the table, since areas and regions are numbered separately: ID 3
        // means LoadAreaID 3 in an AREA row and RegionID 3 in a REGION row.
        for (auto [type, table, nameCol, idCol] :
             {std::tuple{"AREA", "LoadArea", "LoadAreaName", "LoadAreaID"},
              std::tuple{"REGION", "Region", "RegionName", "RegionID"}})
            db.Execute("UPDATE GenerationReserveDistribution AS D SET Name = (SELECT O." + Q(nameCol) + " FROM " +
                       Q(table) + " AS O WHERE O." + Q(idCol) + " = D.ID ORDER BY O.rowid LIMIT 1) WHERE D.Type = '" +
                       type + "' AND EXISTS (SELECT 1 FROM " + Q(table) + " AS O WHERE O." + Q(idCol) + " = D.ID)");
        tr.Commit();
    }
    return true;
}

}  // namespace tq::schema::upgrade
