// Row helpers shared by the updates of a case from a power-flow file (RAW
// and EPC): rows read whole, rows written by rowid, case rows matched to file
// elements by key, and the deletion of the case rows no element matched.
// Table and column names come from the callers' fixed lists only.
#pragma once

#include <cstdint>
#include <deque>
#include <string>
#include <unordered_map>
#include <vector>

#include "app/prompt/Prompt.h"
#include "common/db/Value.h"

namespace tq::db {
class Connection;
}

namespace tq::exchange {

class ExchangeHost;
struct UpdateCounts;

// A part of an update or a change report (buses, loads, units, branches)
// whose case holds no row of its kind in scope stops: shows message and
// returns true; the part then reads, changes and reports nothing.
bool StopsWithoutCaseRows(ExchangeHost& host, std::size_t caseRows, const std::string& message,
                          app::MsgIcon icon = app::MsgIcon::None);
inline constexpr const char* kNoCaseBusMessage =
    "Exit. You have no bus in your Tarvolen system. Please check your data.";
inline constexpr const char* kNoCaseLoadMessage =
    "Exit. You have no load defined in your Tarvolen system. Please check your data.";
inline constexpr const char* kNoCaseGeneratorMessage =
    "Exit. You have no generator defined in your Tarvolen system. Please check your data.";

using UpdateRow = db::Params;

// The value as a whole number (0 for Null).
std::int64_t IntOf(const db::Value& value);
// The value as text ("" for Null).
std::string TextOf(const db::Value& value);

// Every row of a query, its columns in order.
std::vector<UpdateRow> ReadRows(db::Connection& db, const std::string& sql, const UpdateRow& params = {});
// Sets columns of the row with rowid.
void WriteRow(db::Connection& db, const std::string& table, const std::vector<std::string>& columns,
              const UpdateRow& values, std::int64_t rowid);
// Adds a row.
void InsertRow(db::Connection& db, const std::string& table, const std::vector<std::string>& columns,
               const UpdateRow& values);

// Case rows by key, each taken once: the first free one in case order.
// With shared, every element finds the first row of its key, however many
// elements found it before (a repeated element rewrites the same row).
class KeyMatcher {
public:
    explicit KeyMatcher(bool shared = false) : m_shared(shared) {}
    void Add(const std::string& key, std::size_t index) { m_free[key].push_back(index); }
    // The case index, or -1 when none is free.
    long Take(const std::string& key);

private:
    bool m_shared;
    std::unordered_map<std::string, std::deque<std::size_t>> m_free;
};

// One file element against the case rows (rowid in column 0): matched by key
// to a free row, that row's columns are rewritten (with modify); unmatched,
// a row is added with the columns and the add-only extras (with add). Marks
// the matched row in matched; returns its index, -1 when none.
struct ElementWrite {
    const std::string& table;
    const std::vector<std::string>& columns;
    std::vector<std::string> addColumns;
    UpdateRow addValues;
};
long ApplyElement(db::Connection& db, const ElementWrite& write, KeyMatcher& matcher, const std::string& key,
                  const std::vector<UpdateRow>& cases, std::vector<bool>& matched, const UpdateRow& values,
                  bool addNew, bool modify, UpdateCounts& counts);

// What hangs on a case row before it goes: a unit row (rowid, GeneratorKey,
// BusID, GeneratorID, GeneratorType) and a branch row (rowid, BranchID, ...).
using RowReferences = void (*)(db::Connection& db, const UpdateRow& row);
void DeleteUnitRowReferences(db::Connection& db, const UpdateRow& row);
void DeleteBranchRowReferences(db::Connection& db, const UpdateRow& row);

// Deletes the case rows (rowid in column 0) that matched no file element,
// with what hangs on each first; counts them.
void DeleteUnmatched(db::Connection& db, const std::string& table, const std::vector<UpdateRow>& cases,
                     const std::vector<bool>& matched, UpdateCounts& counts, RowReferences references = nullptr);

}  // namespace tq::exchange
