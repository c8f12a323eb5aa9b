/*
 * Brings the open case in line with a PSLF EPC file, one kind of element at a time. UpdateFromEPC
 * opens one CaseChange, runs the requested steps through a common error handler and commits at the
 * end. Each step reads its case rows, reads its section of the file, pairs the two by a text key,
 * then adds and modifies rows and lastly deletes the case rows that the file does not name. The
 * steps share one EPCUpdate object, and through it the connection, the log and the flag for
 * generators left out. Each step queries the case afresh, so it works on what the earlier steps
 * left.
 */
#include "app/core/pslf/UpdateFromEPC.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <deque>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <stdexcept>
#include <unordered_map>

#include "app/core/pslf/PSLFReading.h"
#include "app/core/psse/ExchangeFiles.h"
#include "app/core/psse/ExchangeHost.h"
#include "app/core/psse/FieldValues.h"
#include "app/core/psse/NetworkDataExIm.h"
#include "app/core/psse/RowWriter.h"
#include "app/core/psse/UpdateRows.h"
#include "app/core/shell/CaseDataHelpers.h"
#include "app/core/shell/PublicStatistics.h"
#include "app/core/shell/ShellErrors.h"
#include "common/TextCase.h"
#include "common/db/Connection.h"
#include "common/db/Statement.h"

namespace tq::exchange {

namespace {

using NetworkDataExIm::Trim;
using Row = UpdateRow;

// The form in which load, generator and line IDs are compared: " A1 " and "a1" give the same key.
// The stored ID keeps the spelling of the file.
std::string Low(const std::string& text) { return ToLowerAscii(Trim(text)); }
std::int64_t Int(const db::Value& v) { return IntOf(v); }
std::string Str(const db::Value& v) { return TextOf(v); }

// Adds (rowid 0) or rewrites a row.
void Write(db::Connection& db, const std::string& table, const std::vector<std::string>& columns, const Row& values,
           std::int64_t rowid) {
    // SQLite numbers ordinary rows from 1, so 0 is free to mean that there is no row yet.
    if (rowid > 0) WriteRow(db, table, columns, values, rowid);
    else InsertRow(db, table, columns, values);
}

// The bar keeps the two parts apart: bus 1 with ID "12" gives "1|12" and bus 11 with ID "2" gives
// "11|2". Without it both would read "112".
std::string Key2(std::int64_t bus, const std::string& id) { return std::to_string(bus) + "|" + id; }
// The lower bus number goes first, so a branch gives the same key from either end: 20 to 10 and 10
// to 20 with circuit 1 both become "10|20|1". Transformers are matched this way. The circuit is
// used as passed, so the caller has to trim it.
std::string BranchKey(std::int64_t a, std::int64_t b, const std::string& ckt) {
    return std::to_string(std::min(a, b)) + "|" + std::to_string(std::max(a, b)) + "|" + ckt;
}
// A branch in its stored direction.
std::string DirectedKey(std::int64_t from, std::int64_t to, const std::string& ckt) {
    // Unlike BranchKey this keeps the direction: 20 to 10 gives "20>10|1", which differs from
    // "10>20|1". Lines needs that to prefer a row stored the same way round as the file's record.
    return std::to_string(from) + ">" + std::to_string(to) + "|" + ckt;
}

// Holds the five steps of one update run. It keeps references to the caller's request, log and
// flag, so those must outlive it, and its one state of its own is whether the missing MVA base was
// already noted.
class EPCUpdate {
public:
    EPCUpdate(ExchangeContext& c, const RawUpdateRequest& r, std::vector<std::string>& log, bool& notAdded)
        : m_context(c), m_db(c.db), m_request(r), m_log(log), m_notAdded(notAdded) {}

    void Buses(UpdateCounts& counts);
    void Loads(UpdateCounts& counts);
    void Generators(UpdateCounts& counts);
    void Lines(UpdateCounts& counts);
    void Transformers(UpdateCounts& counts);

private:
    // Reads one section of the request's file. As each step comes through here, m_baseNoted keeps
    // a file without sbase from putting the same note into the log once per section.
    EPCSection Read(const std::string& keyword) {
        EPCSection section = ReadEPCSection(keyword, m_request.path);
        if (!section.sbaseGiven && !m_baseNoted) {
            m_log.push_back(m_request.path + ": the file gives no system MVA base (sbase); 100 MVA is used.");
            m_baseNoted = true;
        }
        return section;
    }
    // The maximum is taken over the whole Branch table, without the filters of Lines and
    // Transformers, because both kinds of row share the BranchID numbering. The callers ask once
    // and then count up themselves.
    std::int64_t NextBranchID() { return Int(m_db.Scalar("SELECT MAX(BranchID) FROM Branch")) + 1; }

    ExchangeContext& m_context;
    db::Connection& m_db;
    const RawUpdateRequest& m_request;
    std::vector<std::string>& m_log;
    bool& m_notAdded;
    bool m_baseNoted = false;
};

// Matches buses by number alone. The adds and modifies run as two separate passes over the file,
// and the case map is not extended in between, so a bus added by the first pass is not rewritten
// or counted by the second.
void EPCUpdate::Buses(UpdateCounts& counts) {
    m_context.host.ShowStatus("Reading bus data from database...");
    std::map<std::int64_t, std::int64_t> cases;  // BusID -> rowid
    // The map serves the lookup of a file bus and the walk over the case buses when deleting.
    // emplace keeps the first rowid should a BusID occur twice.
    for (const Row& r : ReadRows(m_db, "SELECT BusID, rowid FROM Bus ORDER BY BusID")) cases.emplace(Int(r[0]), Int(r[1]));
    if (StopsWithoutCaseRows(m_context.host, cases.size(),
                             "There is no bus data in present Tarvolen system. Please check data.", app::MsgIcon::Critical))
        return;
    m_context.host.ShowStatus("Reading bus data from epc file...");
    const EPCSection section = Read("bus");
    const EPCSectionTable& t = section.table;
    // Every key is read and matched before the first change.
    std::vector<std::int64_t> keys(t.Count());
    for (std::size_t r = 0; r < t.Count(); ++r) keys[r] = t.WholeKey(1, r);
    // Holds the buses found in both file and case. The add pass skips them, and the delete pass
    // spares them.
    std::set<std::int64_t> seen;
    for (const std::int64_t bus : keys)
        if (cases.count(bus)) seen.insert(bus);
    SectionTransaction tx(m_db);
    m_context.host.ShowStatus("Updating bus data...");
    // Added and modified buses alike: shunts, pricing zone and LMP weight 0.
    const std::vector<std::string> columns{"Name", "BaseKV",   "Type",       "GL",        "BL",           "VM",
                                           "VA",   "Owner",    "PSSEAreaID", "PSSEZoneID", "PricingZoneID", "PZLMPWeight"};
    // Builds the values in the order of the column list above, so the two must be changed
    // together. A type of 0 is stored as 3, and other types lose their sign and are rounded: -2
    // becomes 2.
    const auto map = [&](std::size_t r) {
        const double type = t.Num(5, r);
        return Row{t.Text(2, r), ToSingle(t.Num(3, r)), type == 0 ? 3 : RoundToLong(std::fabs(type)), 0, 0,
                   ToSingle(t.Num(7, r)), ToSingle(t.Num(8, r)), t.WholeKey(17, r), t.Whole(9, r), t.Whole(10, r), 0, 0};
    };
    // Adds first, then modifies, each in file order.
    if (m_request.addNew) {
        std::set<std::int64_t> added;
        for (std::size_t r = 0; r < t.Count(); ++r) {
            const std::int64_t bus = keys[r];
            if (seen.count(bus) || !added.insert(bus).second) continue;  // a repeated bus is added once
            std::vector<std::string> insert = columns;
            // BusID is appended for an insert only, and its value is pushed last in the same way,
            // so name and value stay at the same position. A modified row keeps the BusID by which
            // it was found.
            insert.push_back("BusID");
            Row values = map(r);
            values.push_back(bus);
            Write(m_db, "Bus", insert, values, 0);
            ++counts.added;
        }
    }
    if (m_request.modify) {
        for (std::size_t r = 0; r < t.Count(); ++r) {
            // A bus that stands twice in the file is written twice and counted twice, and the
            // values of its last record remain.
            const auto found = cases.find(keys[r]);
            if (found == cases.end()) continue;
            Write(m_db, "Bus", columns, map(r), found->second);
            ++counts.modified;
        }
    }
    if (!m_request.remove) return;
    for (const auto& [bus, rowid] : cases) {
        if (seen.count(bus)) continue;
        // What refers to the bus goes before the bus row itself, so that no reference is left
        // pointing at a bus that has gone.
        UpdateTQWithPSSE::DeleteBusReferences(m_db, bus);
        m_db.Execute("DELETE FROM Bus WHERE rowid = ?1", {rowid});
        ++counts.deleted;
    }
}

// Matches loads by bus and ID. A case without loads ends the step with a message before the file
// is read, so this step does not fill an empty load table.
void EPCUpdate::Loads(UpdateCounts& counts) {
    m_context.host.ShowStatus("Reading load data from database...");
    std::vector<Row> cases = ReadRows(m_db, "SELECT rowid, BusID, LoadID FROM PSSELoad ORDER BY BusID");
    if (cases.empty()) {
        m_context.host.ShowMessage("There is no load in present Tarvolen system. Please check data.", app::MsgIcon::Critical);
        return;
    }
    KeyMatcher matcher(true);
    // The matcher hands back the position k in the case list, which leads to the rowid in column 0
    // of that row.
    for (std::size_t k = 0; k < cases.size(); ++k) matcher.Add(Key2(Int(cases[k][1]), Low(Str(cases[k][2]))), k);
    m_context.host.ShowStatus("Reading load data from epc file...");
    const EPCSection section = Read("load");
    const EPCSectionTable& t = section.table;
    // Every key is read and matched before the first change.
    std::vector<std::int64_t> buses(t.Count());
    // For each file record, the index of its case row, or a negative number when there is none.
    // The add pass and the modify pass both choose their records by this sign.
    std::vector<long> hits(t.Count(), -1);
    std::vector<bool> matched(cases.size(), false);
    for (std::size_t r = 0; r < t.Count(); ++r) buses[r] = t.WholeKey(1, r);
    for (std::size_t r = 0; r < t.Count(); ++r) {
        hits[r] = matcher.Take(Key2(buses[r], Low(t.Text(4, r))));
        if (hits[r] >= 0) matched[static_cast<std::size_t>(hits[r])] = true;
    }
    const std::vector<std::string> columns{"BusID", "LoadID", "Status", "PSSELoadAreaID", "PSSELoadZoneID", "PL",
                                           "QL", "IP", "IQ", "YP", "YQ", "Owner", "PercentNILA", "MWAdderNILA"};
    // The load's columns in their order. A column that cannot be filled
    // shows its error and ends the filling: the row is saved with the
    // columns filled before it.
    const auto map = [&](std::size_t r) {
        // One function per entry of the column list, in the same order. Keeping them as functions
        // delays each read until its turn, so a bad field stops the row at its own column. A blank
        // ID is stored as "1", fields 12 and 13 change sign on the way to YP and YQ, and
        // MWAdderNILA repeats the PL value when field 22 is 1.
        const std::function<db::Value()> fill[] = {
            [&] { return db::Value(buses[r]); },
            [&] { return db::Value(Trim(t.Text(4, r)).empty() ? std::string("1") : t.Text(4, r)); },
            [&] { return db::Value(t.Num(7, r) == 1); },
            [&] { return db::Value(t.Whole(14, r)); },
            [&] { return db::Value(t.Whole(15, r)); },
            [&] { return db::Value(ToSingle(t.Num(8, r))); },
            [&] { return db::Value(ToSingle(t.Num(9, r))); },
            [&] { return db::Value(ToSingle(t.Num(10, r))); },
            [&] { return db::Value(ToSingle(t.Num(11, r))); },
            [&] { return db::Value(ToSingle(-t.Num(12, r))); },
            [&] { return db::Value(ToSingle(-t.Num(13, r))); },
            [&] { return db::Value(t.Whole(20, r)); },
            [&] { return db::Value(100); },
            [&] { return db::Value(t.Num(22, r) == 1 ? ToSingle(t.Num(8, r)) : 0.0f); },
        };
        Row values;
        for (const auto& f : fill) {
            try {
                values.push_back(f());
            } catch (const std::exception& e) {
                m_context.host.ShowMessage(app::ErrorDescription(e));
                // Leaving the loop keeps the values a gapless prefix of the columns. Going on to
                // the next column would shift the later values under the wrong names.
                break;
            }
        }
        return values;
    };
    // Cuts the column list to the length of the row. If field 10 cannot be read, the row holds
    // seven values and the names run from BusID to QL, so IP and what follows are not written.
    const auto filled = [&](const Row& values) {
        return std::vector<std::string>(columns.begin(), columns.begin() + static_cast<std::ptrdiff_t>(values.size()));
    };
    SectionTransaction tx(m_db);
    m_context.host.ShowStatus("Updating load data...");
    // Adds first, then modifies, each in file order.
    if (m_request.addNew) {
        for (std::size_t r = 0; r < t.Count(); ++r) {
            if (hits[r] >= 0) continue;
            const Row values = map(r);
            InsertRow(m_db, "PSSELoad", filled(values), values);
            ++counts.added;
        }
    }
    if (m_request.modify) {
        for (std::size_t r = 0; r < t.Count(); ++r) {
            if (hits[r] < 0) continue;
            const Row values = map(r);
            // A row without any value would give an update with no column to set, so it is not
            // written. The record still counts as modified.
            if (!values.empty())
                WriteRow(m_db, "PSSELoad", filled(values), values, Int(cases[static_cast<std::size_t>(hits[r])][0]));
            ++counts.modified;
        }
    }
    // Deletes by the matched flags, which were set while the keys were read. Loads added above are
    // not in the case list and so are not touched.
    if (m_request.remove) DeleteUnmatched(m_db, "PSSELoad", cases, matched, counts);
}

// Matches generators by bus and ID, but treats synchronous condensers apart: a matched one is
// deleted from the case and an unmatched one is not added. Unlike loads, adds and modifies happen
// in one pass in file order.
void EPCUpdate::Generators(UpdateCounts& counts) {
    m_context.host.ShowStatus("Reading generator data from database...");
    std::vector<Row> cases =
        ReadRows(m_db, "SELECT rowid, GeneratorKey, BusID, GeneratorID, GeneratorType FROM Generator "
                       "ORDER BY BusID, GeneratorID");
    if (cases.empty()) {
        m_context.host.ShowMessage("There is no generator in present Tarvolen system. Please check data.",
                                    app::MsgIcon::Critical);
        return;
    }
    KeyMatcher matcher(true);
    // Runs parallel to the case list. BinarySearchRun needs ascending numbers, which the ORDER BY
    // BusID of the query provides, so the sort order must not be changed alone.
    std::vector<std::int32_t> caseBuses;  // in recordset order, ascending
    for (std::size_t k = 0; k < cases.size(); ++k) {
        matcher.Add(Key2(Int(cases[k][2]), Low(Str(cases[k][3]))), k);
        caseBuses.push_back(static_cast<std::int32_t>(Int(cases[k][2])));
    }
    // The case IDs at a bus in the order they are tried (empty when the case
    // has no generator at the bus).
    auto idsAtBus = [&](std::int64_t bus) {
        std::vector<std::string> ids;
        for (int k : app::BinarySearchRun(bus, caseBuses)) ids.push_back(Low(Str(cases[static_cast<std::size_t>(k)][3])));
        return ids;
    };
    m_context.host.ShowStatus("Reading generator data from epc file...");
    const EPCSection section = Read("generator");
    const EPCSectionTable& t = section.table;
    std::vector<bool> matched(cases.size(), false);
    std::vector<long> hits(t.Count(), -1);
    for (std::size_t r = 0; r < t.Count(); ++r) {
        const std::int64_t bus = t.WholeKey(1, r);
        const std::string id = EPCGeneratorKey(t.Text(4, r));
        hits[r] = matcher.Take(Key2(bus, id));
        if (hits[r] >= 0) {
            // The record has no partner, yet its bus has generators in the case, so the IDs may
            // just be spelled differently. The log lists them for the user to compare. The flag is
            // raised here even when the record is added in the loop below.
            matched[static_cast<std::size_t>(hits[r])] = true;
        } else if (const std::vector<std::string> others = idsAtBus(bus); !others.empty()) {
            std::string list;
            for (const auto& other : others) list += (list.empty() ? "" : ", ") + other;
            m_log.push_back("Generator " + id + " on bus " + std::to_string(bus) +
                            " cannot be found in Tarvolen. Potential mapped generators on the same bus are: " + list);
            m_notAdded = true;
        }
    }
    SectionTransaction tx(m_db);
    m_context.host.ShowStatus("Updating generator data...");
    auto condenser = [&](std::size_t r) { return IsCondenser(t.Num(15, r), t.Num(16, r), t.Num(19, r), t.Num(20, r)); };
    // A matched generator takes over just its dispatch and its two capacities. Its name, IDs, type
    // and service status stay as the case has them.
    const std::vector<std::string> modify{"InitialDispatch", "PSSEMaxCap", "PSSEMinCap"};
    std::set<long> gone;  // rows a condenser of the file deleted
    for (std::size_t r = 0; r < t.Count(); ++r) {
        const std::int64_t bus = t.WholeKey(1, r);
        const std::string id = EPCGeneratorKey(t.Text(4, r));
        // The capacities are stored as the fields stand: each must be a number.
        auto capacity = [&] {
            // Being a lambda, this runs only when a row is about to be written. The strict reading
            // of fields 16 and 17 therefore does not stop the step for condensers or for records
            // that are skipped.
            return Row{ToSingle(t.Num(15, r)), ToSingle(t.StrictNum(16, r)), ToSingle(t.StrictNum(17, r))};
        };
        if (hits[r] >= 0) {
            if (!m_request.modify) continue;
            const Row& c = cases[static_cast<std::size_t>(hits[r])];
            // A repeated element whose row an earlier one deleted finds no row.
            if (gone.count(hits[r])) continue;
            // This deletion belongs to the modify operation and happens even when the delete
            // operation is off. The references go first, then the row, and the index is remembered
            // in gone for repeated records.
            if (condenser(r)) {
                gone.insert(hits[r]);
                DeleteUnitRowReferences(m_db, c);
                m_db.Execute("DELETE FROM Generator WHERE rowid = ?1", {c[0]});
                ++counts.deleted;
            } else {
                Write(m_db, "Generator", modify, capacity(), Int(c[0]));
                ++counts.modified;
            }
            continue;
        }
        if (!m_request.addNew) continue;
        const std::string name = t.Text(2, r);
        // A generator already spread over buses by the GenerationDistribution table would be
        // counted a second time if it were added here too. The ID is lower-case already, so only
        // the table's side needs LOWER.
        if (Int(m_db.Scalar("SELECT COUNT(*) FROM GenerationDistribution WHERE Type = 'BUS' AND Name = ?1 AND "
                            "LOWER(GeneratorID) = ?2",
                            {std::to_string(bus), id})) > 0) {
            m_log.push_back("Generator: " + name + " with ID " + id + "  at Bus " + std::to_string(bus) +
                            " is not added becuase it's already defined in GenerationDistribution table.");
            m_notAdded = true;
            continue;
        }
        // A condenser delivers no power of its own, so it is not added as a generator. The log
        // gives the four fields on which IsCondenser decided, so that the user can check the
        // choice.
        if (condenser(r)) {
            m_log.push_back("Generator: " + name + " with ID " + id + " at Bus " + std::to_string(bus) +
                            " is not added becuase it's a condenser. Its Pgen is " + t.Text(15, r) +
                            " MW, Pmax is " + t.Text(16, r) + " MW, Qmax is " + t.Text(19, r) +
                            " Mvar, and Qmin is " + t.Text(20, r) + " Mvar.");
            m_notAdded = true;
            continue;
        }
        // Asked anew for each record, because the insert of the previous one has raised the
        // maximum.
        const std::int64_t key = Int(m_db.Scalar("SELECT MAX(GeneratorKey) FROM Generator")) + 1;
        // The order follows the column list of the insert below, with the three capacities
        // appended after the type. Bus 101 with ID 1 gets the name "Gen@BUS_101_ID_1", and an
        // empty field 5 gives the LongID "NA".
        Row values{key,
                   bus,
                   t.Text(4, r),
                   "Gen@BUS_" + t.Text(1, r) + "_ID_" + t.Text(4, r),
                   t.Text(5, r).empty() ? "NA" : t.Text(5, r),
                   t.WholeKey(7, r) != 0,  // a Yes/No column: any status but 0 is in service
                   "NA",
                   "NA",
                   1};
        const Row caps = capacity();
        values.insert(values.end(), caps.begin(), caps.end());
        Write(m_db, "Generator",
              {"GeneratorKey", "BusID", "GeneratorID", "GeneratorName", "LongID", "ServiceStatus", "LongName",
               "SubType", "GeneratorType", "InitialDispatch", "PSSEMaxCap", "PSSEMinCap"},
              values, 0);
        // Comes after the insert because it works on the generator by its key, and the row must
        // exist by then.
        NetworkDataExIm::SetDefaultDataForGenerator(m_context, static_cast<long>(key));
        ++counts.added;
    }
    if (m_request.remove) DeleteUnmatched(m_db, "Generator", cases, matched, counts, DeleteUnitRowReferences);
}

// Updates the AC lines without a tap ratio. The query leaves out DC lines and rows with a ratio,
// and as the deletion at the end works on this list alone, it cannot remove a transformer or a DC
// line for being absent from the branch section.
void EPCUpdate::Lines(UpdateCounts& counts) {
    m_context.host.ShowStatus("Reading branch data from database...");
    std::vector<Row> cases = ReadRows(m_db, "SELECT rowid, BranchID, FromBus, ToBus, CKT FROM Branch "
                                            "WHERE IFNULL(DCLineNumber, 0) = 0 AND IFNULL(Ratio, 0) = 0 ORDER BY FromBus, ToBus");
    if (StopsWithoutCaseRows(m_context.host, cases.size(),
                             "There is no branch in present Tarvolen system. Please check data.", app::MsgIcon::Critical))
        return;
    // A file line finds the case line stored in its own direction first,
    // then one stored from its to bus to its from bus.
    KeyMatcher matcher(true);
    // Tells whether a directed key exists without taking anything from the matcher, so the
    // direction can be chosen before the one lookup.
    std::set<std::string> stored;
    for (std::size_t k = 0; k < cases.size(); ++k) {
        const std::string key = DirectedKey(Int(cases[k][2]), Int(cases[k][3]), Low(Str(cases[k][4])));
        matcher.Add(key, k);
        stored.insert(key);
    }
    m_context.host.ShowStatus("Reading branch data from epc file...");
    const EPCSection section = Read("branch");
    const EPCSectionTable& t = section.table;
    std::vector<bool> matched(cases.size(), false);
    const std::vector<std::string> columns{"FromBus", "ToBus", "CKT", "R", "X", "B", "RateA", "RateB", "RateC",
                                           "Status", "Length", "PhaseShiftMWUB", "PhaseShiftMWLB",
                                           "LineFlowRecorded", "Cost", "DerateA", "DerateB", "DerateC"};
    std::int64_t nextID = NextBranchID();
    SectionTransaction tx(m_db);
    m_context.host.ShowStatus("Updating branch data...");
    for (std::size_t r = 0; r < t.Count(); ++r) {
        // The sign of a bus number is dropped, so -20 and 20 mean the same bus in keys and in
        // stored values.
        const std::int64_t from = std::abs(t.WholeKey(1, r)), to = std::abs(t.WholeKey(4, r));
        const double status = t.Num(11, r);
        // RateC falls back on field 16, the RateB value, when field 17 is not above zero: ratings
        // of 250 and 0 store 250 for both. The line is out of service for status 0 and -4 and in
        // service for any other.
        Row values{from, to, t.Text(7, r), ToSingle(t.Num(12, r)), ToSingle(t.Num(13, r)), ToSingle(t.Num(14, r)),
                   ToSingle(t.Num(15, r)), ToSingle(t.Num(16, r)),
                   ToSingle(t.Num(17, r) > 0 ? t.Num(17, r) : t.Num(16, r)), !(status == 0 || status == -4),
                   ToSingle(t.Num(20, r)), 0, 0, false, 0, 1.0, 1.0, 1.0};
        const std::string ckt = Low(t.Text(7, r));
        // With "10>20|1" stored, a record from 20 to 10 misses its own direction and is looked up
        // as "10>20|1". If both directions are stored, each record finds its own. The values
        // written keep the direction of the file.
        const std::string key =
            stored.contains(DirectedKey(from, to, ckt)) ? DirectedKey(from, to, ckt) : DirectedKey(to, from, ckt);
        // A negative result means that no case row matched. With adding switched on the record has
        // then used up nextID, so the number moves on. A new row gets DCLineNumber 0 and Ratio 0,
        // by which the query above recognises a line.
        if (ApplyElement(m_db, {"Branch", columns, {"BranchID", "DCLineNumber", "Ratio"}, {nextID, 0, 0}}, matcher,
                         key, cases, matched, values, m_request.addNew,
                         m_request.modify, counts) < 0 &&
            m_request.addNew)
            ++nextID;
    }
    if (m_request.remove) DeleteUnmatched(m_db, "Branch", cases, matched, counts, DeleteBranchRowReferences);
}

// Updates the Branch rows with a nonzero ratio. Unlike Lines it does not stop when the case has
// none, so the transformers of the file can be added to a case without any.
void EPCUpdate::Transformers(UpdateCounts& counts) {
    m_context.host.ShowStatus("Reading transformer data from database...");
    std::vector<Row> cases =
        ReadRows(m_db, "SELECT rowid, BranchID, FromBus, ToBus, CKT FROM Branch WHERE IFNULL(Ratio, 0) <> 0 ORDER BY FromBus, ToBus");
    KeyMatcher matcher(true);
    // The key ignores the direction, so a transformer is found whichever end the file names first.
    // The circuit is trimmed here but keeps its letter case, and the lookup below builds its key
    // the same way.
    for (std::size_t k = 0; k < cases.size(); ++k)
        matcher.Add(BranchKey(Int(cases[k][2]), Int(cases[k][3]), Trim(Str(cases[k][4]))), k);
    m_context.host.ShowStatus("Reading transformer data from epc file...");
    EPCSection section;
    try {
        section = Read("transformer");
    } catch (const ImportError& e) {
        // Only the division by zero gets the special treatment; any other import error goes on to
        // the common handler of the steps.
        if (std::string(e.what()).find("Division by zero") == std::string::npos) throw;
        // The description is followed directly by the error's number (11).
        const std::string text = std::string("Error occured. Err=") + e.what() + "11";
        m_context.host.PointerBack();
        m_context.host.ShowMessage(text);
        m_context.host.ShowMessage("The MAVBase of some transformer is zero. Please change and re-update the case.");
        // Thrown as ReportedError because both boxes were already shown. The handler then logs the
        // text without showing it again.
        throw ReportedError(text);
    }
    const EPCSectionTable& t = section.table;
    std::vector<bool> matched(cases.size(), false);
    const std::vector<std::string> columns{"FromBus", "ToBus", "CKT", "Status", "Ratio", "R", "X", "RateA", "RateB",
                                           "RateC", "Angle", "Length", "PhaseShiftMWUB", "PhaseShiftMWLB",
                                           "PhaseShiftUB", "PhaseShiftLB", "LineFlowMonitored", "Cost",
                                           "LineFlowRecorded", "DerateA", "DerateB", "DerateC"};
    std::int64_t nextID = NextBranchID();
    SectionTransaction tx(m_db);
    m_context.host.ShowStatus("Updating transformer data...");
    for (std::size_t r = 0; r < t.Count(); ++r) {
        // This table has its own field order: the to bus is field 2 and the circuit field 3, where
        // the branch table of Lines has them in 4 and 7.
        const std::int64_t from = t.Whole(1, r), to = t.Whole(2, r);
        Row values{from, to, t.Text(3, r), t.Num(4, r) == 1, ToSingle(t.Num(5, r)), ToSingle(t.Num(6, r)),
                   ToSingle(t.Num(7, r)), ToSingle(t.Num(8, r)), ToSingle(t.Num(9, r)), ToSingle(t.Num(10, r)),
                   ToSingle(t.Num(11, r)), 0, ToSingle(t.Num(12, r)), ToSingle(t.Num(13, r)), ToSingle(t.Num(14, r)),
                   ToSingle(t.Num(15, r)), t.Num(16, r) != 0, ToSingle(t.Num(17, r)), false, 1.0, 1.0, 1.0};
        // Ratio is among the regular columns here, so just BranchID and DCLineNumber are supplied
        // in addition for a new row.
        if (ApplyElement(m_db, {"Branch", columns, {"BranchID", "DCLineNumber"}, {nextID, 0}}, matcher,
                         BranchKey(from, to, Trim(t.Text(3, r))), cases, matched, values, m_request.addNew,
                         m_request.modify, counts) < 0 &&
            m_request.addNew)
            ++nextID;
    }
    if (m_request.remove) DeleteUnmatched(m_db, "Branch", cases, matched, counts, DeleteBranchRowReferences);
}

}  // namespace

// With Pmax 0, a reactive range above 5 suffices for a Pgen from -0.1 to 0, while a Pgen between
// -2 and -0.1 needs a range of at least 10. Qmax 4 and Qmin -4 give 8: a Pgen of -0.05 is a
// condenser, one of -1 is not. A positive Pgen never is.
bool IsCondenser(double pgen, double pmax, double qmax, double qmin) {
    if (pmax != 0) return false;
    const double range = qmax - qmin;
    return (range > 5 && pgen >= -0.1 && pgen <= 0) || (range >= 10 && pgen > -2 && pgen < -0.1);
}

std::string EPCGeneratorKey(const std::string& id) {
    std::string key = Low(id);
    // Keeps the last character when the ID starts with 0 and ends in a digit: "01" becomes "1".
    // "0A" ends in a letter and stays "0a", and a single "0" is too short to be cut.
    if (key.size() > 1 && key[0] == '0' && std::isdigit(static_cast<unsigned char>(key.back())))
        key = key.substr(key.size() - 1);
    return key;
}

UpdateTQWithPSLF::UpdateTQWithPSLF(ExchangeContext& context) : m_context(context) {}

bool UpdateTQWithPSLF::UpdateFromEPC(const RawUpdateRequest& request, std::vector<std::string>& logLines,
                                     bool& generatorsNotAdded) {
    // The counts are members that the caller reads afterwards, so a second run on the same object
    // must start from zero.
    buses = loads = generators = lines = transformers = UpdateCounts{};
    // One change of the case, committed once every step ran.
    std::optional<CaseChange> change;
    try {
        // If the change cannot be opened, nothing has been touched yet, so the run ends here with
        // the error logged and shown.
        change.emplace(m_context);
    } catch (const std::exception& e) {
        const std::string text = std::string("Error occured. Err=") + e.what();
        logLines.push_back(text);
        m_context.host.ShowMessage(text);
        return false;
    }
    EPCUpdate update(m_context, request, logLines, generatorsNotAdded);
    bool ok = true;
    // The transformer step's box ends with the error's number, written
    // directly after the description. The load step puts the pointer back
    // after its box, every other step before it.
    enum class Pointer { Kept, BackFirst, BackAfter };
    // Runs one step and turns its exceptions into a log line and a message, so the next step still
    // runs. A ReportedError was shown where it arose and is only logged. A null status leaves the
    // status line as it is.
    auto step = [&](const char* status, auto&& run, bool numbered = false, Pointer pointer = Pointer::Kept) {
        if (status != nullptr) m_context.host.ShowStatus(status);
        try {
            run();
        } catch (const ReportedError& e) {
            ok = false;
            logLines.push_back(e.what());
        } catch (const std::exception& e) {
            ok = false;
            const std::string text = std::string("Error occured. Err=") + e.what() +
                                     (numbered ? std::to_string(app::ErrorNumber(e)) : std::string());
            logLines.push_back(text);
            if (pointer == Pointer::BackFirst) m_context.host.PointerBack();
            m_context.host.ShowMessage(text);
            if (pointer == Pointer::BackAfter) m_context.host.PointerBack();
        }
    };
    if (request.buses) step("Processing Buses...", [&] { update.Buses(buses); }, false, Pointer::BackFirst);
    if (request.loads) step("Processing Loads...", [&] { update.Loads(loads); }, false, Pointer::BackAfter);
    if (request.generators)
        step("Processing Generators...", [&] { update.Generators(generators); }, false, Pointer::BackFirst);
    if (request.branches) {
        step("Processing Branches...", [&] { update.Lines(lines); }, false, Pointer::BackFirst);
        // Runs as a step of its own, so a failure among the lines does not keep the transformers
        // from being updated.
        step(nullptr, [&] { update.Transformers(transformers); }, true, Pointer::BackFirst);
    }
    // A step that failed showed its message and the run went on: what every
    // step changed, a failed one's rows before its failure included, is kept.
    bool kept = true;
    // The commit goes through the same handler, so its failure is logged and shown like that of a
    // step. The inner catch notes the failure and passes the exception on.
    step(nullptr, [&] {
        try {
            change->Commit();
        } catch (...) {
            kept = false;
            throw;
        }
    });
    // Without the commit no change was kept, so the counts must not report any. The result is
    // false already, since the handler cleared ok.
    if (!kept) buses = loads = generators = lines = transformers = UpdateCounts{};
    return ok;
}

}  // namespace tq::exchange
