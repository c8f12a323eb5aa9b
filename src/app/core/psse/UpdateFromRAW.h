// The update of the open case from a newer PSS/E RAW file: buses, loads,
// generators and branches, for the whole system or some PSS/E areas, with the
// three operations (add what only the file has, modify what both have,
// delete what only the case has).
//
// The file is read by the import's own routine into a case in memory, so an
// update takes buses, loads and branches exactly as an import of the same
// file would. Generators take their initial dispatch and capacities from
// their records as the RAW reader gives them (PG; 1.1 x PG when PT is above
// 9000, else PT; PB), and a new one is named, typed and set in service as the
// import does. The
// file's three-winding transformers map onto the star buses the case has for
// them (the common end of the windings with that circuit); two-terminal DC
// lines match by rectifier and inverter; deletions also remove the rows that
// depend on what goes.
//
// The reader's converters of transformers and DC lines into branch records
// are not the update's way in: they give a three-winding transformer as three
// branches between its windings' buses with the pair impedances (where the
// case, as imported, holds three windings to a star bus), a two-winding
// transformer with other impedances and ratio than the import, and DC lines
// with another reactance, angle and cost (and, in version 32 files, new
// numbers on every run). An update of a case from its own file would add a
// second transformer or DC line beside each one, or rewrite them with values
// an import of that file never gives.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace tq::db {
class Connection;
}

namespace tq::exchange {

struct ExchangeContext;

struct RawUpdateRequest {
    std::string path;
    std::string version;  // "26", "30" or "32" (33 files read as "32")
    bool addNew = false;
    bool modify = false;
    bool remove = false;
    bool buses = false;
    bool loads = false;
    bool generators = false;
    bool branches = false;
    std::vector<std::int32_t> areas;  // empty: the whole system

    // Every component, every operation, the whole system.
    static RawUpdateRequest Everything(const std::string& path, const std::string& version) {
        RawUpdateRequest r;
        r.path = path;
        r.version = version;
        r.addNew = r.modify = r.remove = true;
        r.buses = r.loads = r.generators = r.branches = true;
        return r;
    }
};

struct UpdateCounts {
    long added = 0;
    long modified = 0;
    long deleted = 0;
};

class UpdateTQWithPSSE {
public:
    explicit UpdateTQWithPSSE(ExchangeContext& context);

    // Runs the checked components in file order. A component that fails is
    // reported ("Error occured. Err=...", for branches "Error occured in
    // updating branches. Err=...") and the run goes on with the next; the rows
    // every component stored, a failed one's before its failure included, are
    // kept. False when any step failed (Errors() lists them).
    bool UpdateFromRAW(const RawUpdateRequest& request);
    // When set, a file that cannot be read (or a case change that cannot
    // start) is thrown as std::runtime_error before anything is shown or
    // changed, for a caller that reports it itself.
    bool throwWhenUnreadable = false;

    const std::vector<std::string>& Errors() const { return m_errors; }
    UpdateCounts buses, loads, generators, branches;

    // Deletes what depends on a bus: its loads, bus ownership, its units and
    // branches with their dependent rows, distributed-reference and FTR rows.
    static void DeleteBusReferences(db::Connection& db, std::int64_t busID);

private:
    ExchangeContext& m_context;
    std::vector<std::string> m_errors;
};

}  // namespace tq::exchange
