// Small queries on the open case that editors and exchanges repeat, and the
// two cascades that remove what depends on a branch or a unit before the row
// itself goes. None opens a transaction: the caller's level holds the writes.
#pragma once

#include "common/db/Value.h"

#include <string>
#include <string_view>

namespace tq::db {
class Connection;
}

namespace tq::app {

// SimulationControl parameter 101; 100 when missing or unreadable.
float GetMVABase(tq::db::Connection& db);
class Prompt;

// Year of the study start date (parameter 11); 2000 when the row is missing.
// An error (the table unreadable, a value that is empty or no date) is shown
// on prompt as
// "<number> - <description>" and gives 2000; without a prompt it is thrown.
int GetStartYear(tq::db::Connection& db, Prompt* prompt = nullptr);

// Smallest/largest value of a column: Null (empty) when the table is empty or
// every value is Null. Table and column must be declared in the database;
// otherwise std::invalid_argument naming them.
tq::db::Value GetMinValue(tq::db::Connection& db, std::string_view column, std::string_view table);
tq::db::Value GetMaxValue(tq::db::Connection& db, std::string_view column, std::string_view table);

// True when no row of table has column equal to value (compared as the
// column compares: text without case).
bool IsUniqueValue(tq::db::Connection& db, const tq::db::Value& value, std::string_view column,
                   std::string_view table);

// Empty when the trimmed text is the number of an existing bus; otherwise the
// message to show: "The Bus ID is not a numeric number.", "The Bus ID is
// not existing in Bus list." or, when the lookup fails, "Error Occured during
// validating BusID. Err=" and the error.
std::string ValidateBusID(tq::db::Connection& db, std::string_view text);
// The icon ValidateBusID's message is shown with: a warning for a text that
// is no number, an error box for a bus that is not there, none for a lookup
// that failed.
enum class MsgIcon;
MsgIcon ValidateBusIDIcon(const std::string& message);

// Deletes the rows of the eight tables that refer to the branch.
void DeleteBranchReferences(tq::db::Connection& db, long long branchId);
// Deletes the rows that refer to a unit, by type (1 thermal, 2 hydro, 3
// pumped storage: its plant loses one unit, 4 hourly resource), then its
// monthly schedules and nomogram items.
void DeleteGeneratorReferences(tq::db::Connection& db, long long generatorKey, int type);

}  // namespace tq::app
