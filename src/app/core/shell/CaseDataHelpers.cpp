/*
 * Runs short SQL statements on the open case's connection and turns each result into a plain
 * value, a message or a set of deletions. The settings readers fall back to a default when a row
 * is missing, whereas the column queries check their table and column names first and throw on an
 * unknown one, since names are built into the SQL text and cannot be bound as parameters. The bus
 * check gives its result as text, from which a second function picks the icon. The deletions run
 * one statement after another on the caller's connection, so an error part way leaves the earlier
 * ones to the caller's transaction.
 */
#include "app/core/shell/CaseDataHelpers.h"

#include "app/core/shell/PublicText.h"
#include "app/core/shell/ShellErrors.h"
#include "app/prompt/Prompt.h"

#include "common/db/Catalog.h"
#include "common/db/Connection.h"
#include "common/db/Statement.h"
#include "common/TextCase.h"

#include <cctype>
#include <cstdlib>
#include <stdexcept>

namespace tq::app {

namespace {

// Gives an owned string, not a view, because strtod in ValidateBusID needs the terminating zero.
std::string Trimmed(std::string_view s) { return std::string(TrimWhitespace(s)); }

// Both names checked against the database's own tables, then quoted.
void CheckColumn(tq::db::Connection& db, std::string_view column, std::string_view table) {
    // The table is tested first, so the column is looked up only in a table that exists.
    if (!tq::db::TableExists(db, table) || !tq::db::ColumnExists(db, column, table))
        throw std::invalid_argument("No column '" + std::string(column) + "' in table '" + std::string(table) + "'.");
}

tq::db::Value Aggregate(tq::db::Connection& db, const char* function, std::string_view column, std::string_view table) {
    CheckColumn(db, column, table);
    // An aggregate without GROUP BY gives one row even for an empty table, which is where the
    // callers' Null comes from.
    return db.Scalar(std::string("SELECT ") + function + "(" + tq::db::QuoteIdentifier(column) + ") FROM " +
                     tq::db::QuoteIdentifier(table));
}

}  // namespace

float GetMVABase(tq::db::Connection& db) {
    try {
        const tq::db::Value v = db.Scalar("SELECT Value FROM SimulationControl WHERE ParameterID = 101");
        if (v.IsNull()) return 100.0f;
        return static_cast<float>(v.AsDouble());
    } catch (const std::exception&) {
        return 100.0f;
    }
}

int GetStartYear(tq::db::Connection& db, Prompt* prompt) {
    try {
        tq::db::Statement st = db.Prepare("SELECT Value FROM SimulationControl WHERE ParameterID = 11");
        // A missing row is an ordinary case and gives the default without a message; only the
        // errors below reach the prompt.
        if (!st.Step()) return 2000;
        // A row without a value holds no date.
        if (st.IsNull(0)) throw std::runtime_error("Invalid use of Null");
        const std::string text = Trimmed(st.GetText(0));
        // Stored dates read 'YYYY-MM-DD ...' or, as typed, 'M/D/YYYY'.
        int year = 0;
        // '2024-03-01' has its first '-' at position 4 and gives 2024; '3/1/2024' has none there,
        // so the four characters after the last '/' give 2024. Text of neither form leaves year at
        // 0.
        if (text.size() >= 4 && text.find('-') == 4) year = std::atoi(text.substr(0, 4).c_str());
        else if (const std::size_t slash = text.rfind('/'); slash != std::string::npos)
            year = std::atoi(text.substr(slash + 1, 4).c_str());
        // Catches both unparsed text (0) and two-digit years: '3/1/24' gives 24 and is refused,
        // not taken as 2024.
        if (year < 100) throw std::runtime_error("Type mismatch");
        return year;
    } catch (const std::exception& e) {
        if (!prompt) throw;
        prompt->MessageBox(ErrorText(e));
        return 2000;
    }
}

tq::db::Value GetMinValue(tq::db::Connection& db, std::string_view column, std::string_view table) {
    return Aggregate(db, "MIN", column, table);
}

tq::db::Value GetMaxValue(tq::db::Connection& db, std::string_view column, std::string_view table) {
    return Aggregate(db, "MAX", column, table);
}

bool IsUniqueValue(tq::db::Connection& db, const tq::db::Value& value, std::string_view column,
                   std::string_view table) {
    // Counts every matching row, including one the caller may be editing, so an unchanged name
    // reports false. A Null value equals nothing in SQL, so it counts 0 rows and reports true.
    CheckColumn(db, column, table);
    // Compared as the column compares (names without regard to letter
    // case): every lookup of the case finds a row by the same comparison, so
    // a second name that differs in case alone would be taken for the first.
    return db.Scalar("SELECT COUNT(*) FROM " + tq::db::QuoteIdentifier(table) + " WHERE " +
                         tq::db::QuoteIdentifier(column) + " = ?1",
                     {value})
               .AsInt64() == 0;
}

namespace {
// Shared by ValidateBusID and ValidateBusIDIcon, which recognises a message by its exact text;
// keep one definition for both.
const char* const kBusNotNumeric = "The Bus ID is not a numeric number.";
const char* const kBusNotListed = "The Bus ID is not existing in Bus list.";
}  // namespace

std::string ValidateBusID(tq::db::Connection& db, std::string_view text) {
    const std::string t = Trimmed(text);
    if (!IsNumericText(t)) return kBusNotNumeric;
    // The lookup compares numbers, not text, so leading zeros do not matter: '007' becomes 7.
    const double number = std::strtod(t.c_str(), nullptr);
    try {
        if (db.Scalar("SELECT COUNT(*) FROM Bus WHERE BusID = ?1", {number}).AsInt64() == 0) return kBusNotListed;
    } catch (const std::exception& e) {
        return "Error Occured during validating BusID. Err=" + ErrorDescription(e);
    }
    return {};
}

MsgIcon ValidateBusIDIcon(const std::string& message) {
    if (message == kBusNotNumeric) return MsgIcon::Exclamation;
    if (message == kBusNotListed) return MsgIcon::Critical;
    // Reached by the lookup error, whose text varies, and by the empty message of a valid bus.
    return MsgIcon::None;
}

void DeleteBranchReferences(tq::db::Connection& db, long long branchId) {
    static const char* const kStatements[] = {
        "DELETE FROM BranchMER WHERE BranchID = ?1",
        "DELETE FROM BranchSubsection WHERE BranchID = ?1",
        "DELETE FROM ContingencyCheckLines WHERE BranchID = ?1",
        "DELETE FROM ContingencyDefinition WHERE BranchID = ?1",
        "DELETE FROM ForcedOutage_Trans_Branches WHERE BranchID = ?1",
        "DELETE FROM InterfaceBranches WHERE BranchID = ?1",
        "DELETE FROM Ownership_Branch WHERE BranchID = ?1",
        "DELETE FROM PostContingencyCircuits WHERE TQBranchID = ?1",
    };
    // Each statement takes the branch ID as ?1, whatever the column is called;
    // PostContingencyCircuits names it TQBranchID. The branch row itself stays for the caller to
    // delete.
    for (const char* sql : kStatements) db.Execute(sql, {branchId});
}

void DeleteGeneratorReferences(tq::db::Connection& db, long long key, int type) {
    const auto run = [&](const char* sql) { db.Execute(sql, {key}); };
    switch (type) {
    case 1:
        for (const char* t : {"BidCurve", "BidModifier", "IOCurve", "GenMaint", "ThermalPlantAssignment",
                              "GenStartupCost", "EmissionGroup", "FuelAssignment", "FuelSwitch"})
            db.Execute("DELETE FROM " + tq::db::QuoteIdentifier(t) + " WHERE GeneratorKey = ?1", {key});
        break;
    case 2:
        run("DELETE FROM Hydro WHERE GeneratorKey = ?1");
        break;
    case 3: {
        // The plant must be read before the PumpedStorage row is deleted below, because that row
        // is the only link used here from the unit to its plant.
        const tq::db::Value plant = db.Scalar("SELECT PlantID FROM PumpedStorage WHERE GeneratorKey = ?1", {key});
        if (!plant.IsNull() && plant.AsInt64() > 0) {
            const tq::db::Value units =
                db.Scalar("SELECT NumUnits FROM PumpedStoragePlant WHERE PlantID = ?1", {plant.AsInt64()});
            // A plant with 3 units is written back with 2; one with no stored count is left alone.
            if (!units.IsNull())
                db.Execute("UPDATE PumpedStoragePlant SET NumUnits = ?1 WHERE PlantID = ?2",
                           {units.AsInt64() - 1, plant.AsInt64()});
        }
        run("DELETE FROM PumpedStorage WHERE GeneratorKey = ?1");
        run("DELETE FROM \"PS Option2 Monthly Mode\" WHERE GeneratorKey = ?1");
        run("DELETE FROM \"PS Option2 Hourly Cap\" WHERE GeneratorKey = ?1");
        break;
    }
    case 4:
        run("DELETE FROM HourlyResource WHERE GeneratorKey = ?1");
        break;
    // An unknown type has no table of its own here but still gets the two shared deletions below.
    default:
        break;
    }
    run("DELETE FROM MonthlyVariableSchedule WHERE GeneratorKey = ?1");
    // ItemID is matched only together with these three types, so an item of another type that
    // happens to have the same number stays.
    run("DELETE FROM NomogramDef WHERE (Type = 0 OR Type = 4 OR Type = 5) AND ItemID = ?1");
}

}  // namespace tq::app
