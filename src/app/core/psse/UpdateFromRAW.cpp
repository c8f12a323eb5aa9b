/*
 * Brings a case's buses, loads, generators and branches in line with a PSS/E raw file. The file is
 * imported into a separate in-memory case, whose rows are matched by key to the case's own;
 * matches are modified, new rows added and unmatched case rows deleted, as far as the request
 * allows. MapStarBuses has to run first, because the bus and branch steps use its mapping. Buses
 * come before the other sections, which look up areas in the case's Bus table. A failed step is
 * reported and the next one still runs, with one commit at the end.
 */
#include "app/core/psse/UpdateFromRAW.h"

#include <algorithm>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <stdexcept>
#include <tuple>
#include <unordered_map>
#include <unordered_set>

#include "app/core/psse/ExchangeFiles.h"
#include "app/core/psse/ExchangeHost.h"
#include "app/core/psse/FieldValues.h"
#include "app/core/psse/ImportPSSE.h"
#include "app/core/psse/NetworkDataExIm.h"
#include "app/core/psse/PSSEReader.h"
#include "app/core/psse/RawSections.h"
#include "app/core/psse/RowWriter.h"
#include "app/core/psse/UpdateRows.h"
#include "app/core/shell/CaseDataHelpers.h"
#include "app/schema/CaseSchema.h"
#include "app/schema/TemplateDatabases.h"
#include "common/TextCase.h"
#include "common/db/Connection.h"
#include "common/db/Statement.h"

namespace tq::exchange {

namespace {

using Row = UpdateRow;

// Stands in for the user's host during the scratch import: messages are collected instead of shown
// and status texts are dropped, so the import puts nothing on the screen.
class QuietHost : public ExchangeHost {
public:
    void ShowStatus(const std::string&) override {}
    void ShowMessage(const std::string& text, app::MsgIcon = app::MsgIcon::None) override {
        messages.push_back(text);
    }
    std::vector<std::string> messages;
};

// The file imported into a case of its own, in memory, with a private folder
// for the import's log and backup.
class ImportedFile {
public:
    // Owned by this object: the constructor makes it and Remove deletes it with everything in it.
    std::filesystem::path folder;
    // Lives in memory until Remove closes it, so queries on it need the ImportedFile to be alive.
    db::Connection db;
    std::unordered_set<std::int64_t> fileBuses;  // buses the bus section lists
    std::unordered_set<std::int64_t> starBuses;  // buses the import made for three-winding transformers
    // Later records of a bus the bus section gives more than once, in file order.
    std::multimap<std::int64_t, db::Params> repeatedBuses;
    // The generator section as the reader gives it (terminator last), when
    // asked for: units take their values from their records.
    std::vector<RAWRecord> generatorRecords;

    // sections: how many sections of the file the update needs (0: all);
    // the file is read no further.
    ImportedFile(const std::string& path, const std::string& version, int sections, bool generators) {
        // mkdtemp replaces the six X characters in place, so it needs a writable buffer, and the
        // string holds the real folder name afterwards.
        std::string pattern = (std::filesystem::temp_directory_path() / "tq_update_XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr) throw ImportError("Cannot create a temporary folder.");
        folder = pattern;
        // The destructor does not run for an object whose constructor threw, so the folder has to
        // be removed here before the exception goes on.
        try {
            Load(path, version, sections, generators);
        } catch (...) {
            Remove();
            throw;
        }
    }
    ~ImportedFile() { Remove(); }

private:
    void Remove() {
        // The database is closed before its folder goes. The error code keeps a failed removal
        // from throwing, which matters because the destructor calls this.
        db.Close();
        std::error_code ec;
        std::filesystem::remove_all(folder, ec);
    }

    // The file's first sections (single-line records only), then an end line
    // for every section after them.
    std::string FirstSections(const std::string& path, int sections) {
        // With sections = 2 the copy holds the three header lines, everything up to the second end
        // line, and then 40 lines of "0" that end the later sections at once.
        const std::string copy = (folder / "sections.raw").string();
        LineSource source;
        source.Open(path);
        source.SetRawRecords(true);
        TextWriter out;
        out.Create(copy);
        for (int k = 0; k < 3; ++k) out.WriteLine(source.ReadLine());
        for (int ended = 0; ended < sections;) {
            const std::string line = source.ReadLine();
            out.WriteLine(line);
            // A blank line ends a section just as an end line does. The line is copied before it
            // is counted, so each copied section keeps its terminator.
            if (IsRawEndLine(line) || NetworkDataExIm::Trim(line).empty()) ++ended;
        }
        for (int k = 0; k < 40; ++k) out.WriteLine("0");
        out.Close();
        return copy;
    }

    void Load(const std::string& path, const std::string& version, int sections, bool generators) {
        db.Open(":memory:", db::OpenMode::Create);
        schema::CreateTables(db, schema::CaseTables(), schema::CaseSeeds());
        QuietHost host;
        ExchangeContext context{db, folder.string(), host};
        ImportPSSE import(context);
        import.KeepRepeatedBuses(true);
        import.ImportPSSERAW(sections > 0 ? FirstSections(path, sections) : path, version);
        // A failed import becomes an exception here, so the constructor cleans up and
        // UpdateFromRAW handles it like any other read failure.
        if (import.Failed()) throw ImportError(import.ErrorMessage());
        for (const auto& repeated : import.RepeatedBuses()) repeatedBuses.emplace(repeated.bus, repeated.values);
        // The file is read a second time, from its start, for what the imported tables do not
        // tell: which buses the bus section itself lists and which ones the import made.
        LineSource source;
        source.Open(path);
        source.SetRawRecords(true);
        for (int k = 0; k < 3; ++k) source.ReadLine();
        std::vector<RAWRecord> records;
        ReadRAWRecords(source, records, RawRecordKind::Bus, 1000, host);
        // The last record is the section's terminator and is left out. Writing the test as k + 1 <
        // size also avoids an unsigned underflow when the list is empty.
        for (std::size_t k = 0; k + 1 < records.size(); ++k)
            fileBuses.insert(static_cast<std::int64_t>(records[k].Num(1)));
        if (generators) {
            // The reader moves through the file in order, so the loads, and for version 32 the
            // fixed shunts, have to be read to get to the generators. Their records are not used;
            // fileBuses has been filled by now, so the vector can be reused.
            ReadRAWRecords(source, records, RawRecordKind::Load, 1000, host);
            if (version == "32") ReadRAWRecords(source, records, RawRecordKind::FixedShunt, 1000, host);
            ReadRAWRecords(source, generatorRecords, RawRecordKind::Generator, 1000, host);
        }
        // This needs the complete fileBuses: whatever the scratch Bus table holds beyond it counts
        // as a star bus.
        db::Statement all = db.Prepare("SELECT BusID FROM Bus");
        while (all.Step())
            if (!fileBuses.count(all.GetInt64(0))) starBuses.insert(all.GetInt64(0));
    }
};

// Trimming and lowercasing make ids such as "A " and "a" the same key.
std::string Key(const db::Value& v) { return ToLowerAscii(NetworkDataExIm::Trim(TextOf(v))); }
std::int64_t Int(const db::Value& v) { return IntOf(v); }

std::string JoinColumns(const std::vector<std::string>& columns) {
    std::string text;
    for (const auto& c : columns) text += (text.empty() ? "" : ", ") + c;
    return text;
}

bool InAreas(const std::vector<std::int32_t>& areas, std::int64_t area) {
    return std::find(areas.begin(), areas.end(), area) != areas.end();
}

// Buses builds the rows of repeated records by position to fit this order, so a change here needs
// the same change there.
const std::vector<std::string> kBusColumns{"Name", "BaseKV", "Type", "PSSEAreaID", "PSSEZoneID", "VM", "VA", "Owner"};
// Loads reads positions 0, 1 and 3 as bus, id and area, so these columns have to keep their
// places.
const std::vector<std::string> kLoadColumns{"BusID", "LoadID", "Status", "PSSELoadAreaID", "PSSELoadZoneID", "PL",
                                            "QL", "IP", "IQ", "YP", "YQ", "Owner"};
const std::vector<std::string> kGenModify{"InitialDispatch", "PSSEMaxCap", "PSSEMinCap"};
// Ends with the three columns of kGenModify in the same order, so Generators can append one
// capacities row after the five leading values.
const std::vector<std::string> kGenNew{"BusID", "GeneratorName", "GeneratorID", "GeneratorType", "ServiceStatus",
                                       "InitialDispatch", "PSSEMaxCap", "PSSEMinCap"};
// Branch columns an update writes: lines and transformers, and DC lines
// (whose circuit and number stay the case's).
const std::vector<std::string> kLineColumns{
    "FromBus", "ToBus", "CKT", "R", "X", "B", "RateA", "RateB", "RateC", "Ratio", "Angle", "Status", "GI", "BI", "GJ",
    "BJ", "Length", "PhaseShiftUB", "PhaseShiftLB", "PhaseShiftMWUB", "PhaseShiftMWLB", "Cost", "DCLineNumber"};
// Each name has to occur in kLineColumns or kNewBranchExtra too, because Branches looks up its
// position there and uses it as an index without a further check.
const std::vector<std::string> kDCColumns{"FromBus", "ToBus", "R", "X", "B", "Status", "BusIDofRectifier",
                                          "BusIDofInverter", "DCLineMWLevel", "RateA", "RateB", "RateC", "Cost",
                                          "LineFlowMonitored", "Ratio", "Angle"};
// Read for each file branch but written mainly for new ones: a matched line or transformer keeps
// its own monitoring flags and derates, while a matched DC line takes over those that kDCColumns
// names.
const std::vector<std::string> kNewBranchExtra{"LineFlowMonitored", "LineFlowRecorded", "DerateA", "DerateB",
                                               "DerateC", "BusIDofRectifier", "BusIDofInverter", "DCLineMWLevel"};

// One update of one case. It holds references to the context, the request and the imported file,
// so all three have to outlive it. The star bus mapping is its shared state: MapStarBuses fills
// it, NewStarBus extends it, and Buses and Branches read it.
class RawUpdate {
public:
    RawUpdate(ExchangeContext& context, const RawUpdateRequest& request, ImportedFile& file)
        : m_context(context), m_db(context.db), m_request(request), m_file(file) {}

    void Buses(UpdateCounts& counts);
    void Loads(UpdateCounts& counts);
    void Generators(UpdateCounts& counts);
    void Branches(UpdateCounts& counts);
    void MapStarBuses();

private:
    // An empty area list means the whole system, not an empty scope.
    bool Whole() const { return m_request.areas.empty(); }
    std::int64_t CaseBusArea(std::int64_t bus) {
        // Asks the case and not the file, so a bus that the bus step has just added or moved
        // counts with its new area.
        const db::Value v = m_db.Scalar("SELECT PSSEAreaID FROM Bus WHERE BusID = ?1", {bus});
        return Int(v);
    }
    std::int64_t NewStarBus(std::int64_t scratchStar);

    ExchangeContext& m_context;
    db::Connection& m_db;
    const RawUpdateRequest& m_request;
    ImportedFile& m_file;
    // The case's star buses of the file's three-winding transformers: files
    // never list them, so the bus update leaves them alone. A star bus whose
    // transformer left the file is an unlisted bus like any other.
    std::set<std::int64_t> m_caseStars;
    std::map<std::int64_t, std::int64_t> m_starOf;  // star bus of the file's import -> the case's
};

// Finds the case bus that plays the part of each star bus the import made. The two numbers may
// differ, so the match goes by the windings: with ends 10, 20 and 30 on circuit 1, case branches
// 10-900, 20-900 and 30-900 of circuit 1 make 900 the match.
void RawUpdate::MapStarBuses() {
    // The windings of each transformer of the file, by its star bus.
    std::map<std::int64_t, std::vector<std::int64_t>> ends;
    std::map<std::int64_t, std::string> circuit;
    for (const Row& r : ReadRows(m_file.db, "SELECT FromBus, ToBus, CKT FROM Branch ORDER BY rowid")) {
        const std::int64_t to = Int(r[1]);
        // The star bus is looked for on the ToBus side; a branch whose ToBus is not one is no
        // winding and is passed over.
        if (!m_file.starBuses.count(to)) continue;
        ends[to].push_back(Int(r[0]));
        circuit[to] = Key(r[2]);
    }
    if (ends.empty()) return;
    // Case branches by (end, circuit): their other ends.
    std::map<std::pair<std::int64_t, std::string>, std::set<std::int64_t>> others;
    for (const Row& r : ReadRows(m_db, "SELECT FromBus, ToBus, CKT FROM Branch")) {
        // Entered from both ends, because a case branch may hold the star bus on either side.
        others[{Int(r[0]), Key(r[2])}].insert(Int(r[1]));
        others[{Int(r[1]), Key(r[2])}].insert(Int(r[0]));
    }
    std::set<std::int64_t> taken;
    for (const auto& [star, windings] : ends) {
        std::set<std::int64_t> common;
        bool first = true;
        // Narrows the candidates one winding at a time: the first end fills the set and each later
        // end keeps what it shares. An end with no branch of this circuit empties the set, so the
        // star stays unmapped and counts as new.
        for (const std::int64_t end : windings) {
            const auto found = others.find({end, circuit[star]});
            std::set<std::int64_t> next;
            if (found != others.end()) {
                for (const std::int64_t o : found->second)
                    if (first || common.count(o)) next.insert(o);
            }
            common = std::move(next);
            first = false;
        }
        for (const std::int64_t candidate : common) {
            // A bus the file lists is an ordinary bus, and a taken one already stands for another
            // transformer. Two transformers with the same ends and circuit thus get different
            // buses, the lowest number first.
            if (m_file.fileBuses.count(candidate) || taken.count(candidate)) continue;
            m_starOf[star] = candidate;
            taken.insert(candidate);
            m_caseStars.insert(candidate);
            break;
        }
    }
}

std::int64_t RawUpdate::NewStarBus(std::int64_t scratchStar) {
    // The first winding of a new transformer creates the bus and its other windings find it here,
    // so all of them meet at one bus.
    const auto known = m_starOf.find(scratchStar);
    if (known != m_starOf.end()) return known->second;
    // As the import numbers them: down from 999999, or above the largest bus
    // by 1000000 when buses reach that far.
    const std::int64_t largest = Int(m_db.Scalar("SELECT MAX(BusID) FROM Bus"));
    // A largest bus of 5000 gives 999999 as the first try, and 960000 gives 1960000. The loop then
    // steps down past numbers already in use.
    std::int64_t number = largest > 959999 ? largest + 1000000 : 999999;
    while (Int(m_db.Scalar("SELECT COUNT(*) FROM Bus WHERE BusID = ?1", {number})) > 0) --number;
    std::vector<std::string> columns{"Name", "GL", "BL", "BaseKV", "Type", "PSSEAreaID", "PSSEZoneID", "VM", "VA",
                                     "Owner", "PricingZoneID", "PZLMPWeight"};
    Row values = ReadRows(m_file.db, "SELECT " + JoinColumns(columns) + " FROM Bus WHERE BusID = ?1", {scratchStar})
                     .at(0);
    // Position 0 is still the Name column here, so the name has to be set before the bus number is
    // inserted in front. The new bus is named after its number.
    values[0] = std::to_string(number);
    columns.insert(columns.begin(), "BusID");
    values.insert(values.begin(), number);
    InsertRow(m_db, "Bus", columns, values);
    m_starOf[scratchStar] = number;
    m_caseStars.insert(number);
    return number;
}

void RawUpdate::Buses(UpdateCounts& counts) {
    m_context.host.ShowStatus("Bus: Opening Tarvolen database...");
    std::vector<std::string> columns = kBusColumns;
    // A version 32 file gives fixed shunts in a section of their own, so for that version the bus
    // update leaves GL and BL alone.
    if (m_request.version != "32") {
        columns.push_back("GL");
        columns.push_back("BL");
    }
    // Case buses in scope by number (star buses never: files do not list them).
    std::map<std::int64_t, std::int64_t> caseRow;
    // Covers the whole case whatever the chosen areas, so a file bus that already exists outside
    // them is not inserted a second time.
    std::set<std::int64_t> allBuses;
    for (const Row& r : ReadRows(m_db, "SELECT rowid, BusID, PSSEAreaID FROM Bus ORDER BY BusID")) {
        allBuses.insert(Int(r[1]));
        if (m_caseStars.count(Int(r[1]))) continue;
        if (Whole() || InAreas(m_request.areas, Int(r[2]))) caseRow.emplace(Int(r[1]), Int(r[0]));
    }
    // A stop here comes before the transaction and skips adding and deleting as well as modifying.
    if (StopsWithoutCaseRows(m_context.host, caseRow.size(), kNoCaseBusMessage)) return;
    m_context.host.ShowStatus("Bus: Reading PSS/E records...");
    m_context.host.ShowStatus("Bus: Mapping Tarvolen to PSS/E...");
    std::set<std::int64_t> seen;
    SectionTransaction tx(m_db);
    m_context.host.ShowStatus("Bus: Updating database...");
    // Every record of the bus section in turn: a bus given twice is added
    // once, and modified by each of its records.
    std::vector<Row> records;
    for (Row& r :
         ReadRows(m_file.db, "SELECT BusID, PSSEAreaID, " + JoinColumns(columns) + " FROM Bus ORDER BY rowid")) {
        const std::int64_t bus = Int(r[0]);
        records.push_back(std::move(r));
        // Repeats are placed right behind the first record in file order, so for a modified bus
        // the values of its last record are the ones that stay.
        const auto again = m_file.repeatedBuses.equal_range(bus);
        for (auto it = again.first; it != again.second; ++it) {
            // The import's row: BusID, Name, BaseKV, Type, PSSEAreaID, PSSEZoneID, VM, VA, Owner,
            // PricingZoneID, PZLMPWeight[, GL, BL].
            const db::Params& v = it->second;
            // The layout has to equal that of the query above: number and area first, then the
            // kBusColumns. The area, v[4], therefore appears twice, once for the scope test and
            // once as a value to write.
            Row row{v[0], v[4], v[1], v[2], v[3], v[4], v[5], v[6], v[7], v[8]};
            // Positions 9 and 10 are passed over, since an update does not write them; GL and BL
            // from 11 on are taken only when columns asks for them.
            if (columns.size() > kBusColumns.size()) row.insert(row.end(), v.begin() + 11, v.end());
            records.push_back(std::move(row));
        }
    }
    for (const Row& r : records) {
        const std::int64_t bus = Int(r[0]);
        // The scratch table also holds star buses made by the import. They are passed over here,
        // and Branches creates them when it adds a winding.
        if (!m_file.fileBuses.count(bus)) continue;
        if (!Whole() && !InAreas(m_request.areas, Int(r[1]))) continue;
        const Row values(r.begin() + 2, r.end());
        const auto found = caseRow.find(bus);
        if (found != caseRow.end()) {
            // Marked even when modify is off, because the deletion below goes by this set.
            seen.insert(bus);
            if (m_request.modify) {
                WriteRow(m_db, "Bus", columns, values, found->second);
                ++counts.modified;
            }
        } else if (m_request.addNew && !allBuses.count(bus)) {
            std::vector<std::string> insert{"BusID", "PricingZoneID", "PZLMPWeight"};
            insert.insert(insert.end(), columns.begin(), columns.end());
            Row row{bus, 0, 0};
            row.insert(row.end(), values.begin(), values.end());
            InsertRow(m_db, "Bus", insert, row);
            // A second record of this bus is not in caseRow either, so this entry is what keeps it
            // from being inserted again.
            allBuses.insert(bus);
            ++counts.added;
        }
    }
    if (!m_request.remove) return;
    for (const auto& [bus, rowid] : caseRow) {
        if (seen.count(bus)) continue;
        // The references go first, while the bus number still ties them to the row being deleted.
        UpdateTQWithPSSE::DeleteBusReferences(m_db, bus);
        m_db.Execute("DELETE FROM Bus WHERE rowid = ?1", {rowid});
        ++counts.deleted;
    }
}

// The separator keeps the two parts apart: bus 1 with id "12" gives "1|12" and bus 11 with id "2"
// gives "11|2", which would otherwise both read "112".
std::string PairKey(std::int64_t bus, const std::string& id) { return std::to_string(bus) + "|" + id; }

void RawUpdate::Loads(UpdateCounts& counts) {
    m_context.host.ShowStatus("Load: Opening Tarvolen Database...");
    std::vector<Row> cases;
    // A load the file gives twice finds the same case row again.
    KeyMatcher matcher(true);
    for (Row& r : ReadRows(m_db, "SELECT rowid, BusID, LoadID, PSSELoadAreaID FROM PSSELoad ORDER BY BusID, LoadID")) {
        // A load is placed by its own area column, not by the area of its bus.
        if (!Whole() && !InAreas(m_request.areas, Int(r[3]))) continue;
        // The key is stored with the index its row is about to get in cases, so the push has to
        // follow directly.
        matcher.Add(PairKey(Int(r[1]), Key(r[2])), cases.size());
        cases.push_back(std::move(r));
    }
    if (StopsWithoutCaseRows(m_context.host, cases.size(), kNoCaseLoadMessage)) return;
    m_context.host.ShowStatus("Load: Mapping Tarvolen to PSS/E...");
    std::vector<bool> matched(cases.size(), false);
    SectionTransaction tx(m_db);
    m_context.host.ShowStatus("Load: Updating Tarvolen Database...");
    for (const Row& r : ReadRows(m_file.db, "SELECT " + JoinColumns(kLoadColumns) + " FROM PSSELoad ORDER BY rowid")) {
        if (!Whole() && !InAreas(m_request.areas, Int(r[3]))) continue;
        // The file's key is built just as the case's was above, from the bus number and the
        // trimmed, lowercased id; the two have to change together.
        ApplyElement(m_db, {"PSSELoad", kLoadColumns, {"PercentNILA", "MWAdderNILA"}, {100, 0}}, matcher,
                     PairKey(Int(r[0]), Key(r[1])), cases, matched, r, m_request.addNew, m_request.modify, counts);
    }
    // Has to come last: matched is complete only after each file load has been tried.
    if (m_request.remove) DeleteUnmatched(m_db, "PSSELoad", cases, matched, counts);
}

void RawUpdate::Generators(UpdateCounts& counts) {
    m_context.host.ShowStatus("Gen: Opening Tarvolen database...");
    std::vector<Row> cases;
    // A unit the file gives twice finds the same case row again.
    KeyMatcher matcher(true);
    // The unit's area is taken from its bus in the case through the subquery, and lands in
    // position 5 for the scope test.
    for (Row& r : ReadRows(m_db, "SELECT g.rowid, g.GeneratorKey, g.BusID, g.GeneratorID, g.GeneratorType, "
                                 "(SELECT b.PSSEAreaID FROM Bus b WHERE b.BusID = g.BusID LIMIT 1) "
                                 "FROM Generator g ORDER BY g.BusID, g.GeneratorID")) {
        if (!Whole() && !InAreas(m_request.areas, Int(r[5]))) continue;
        matcher.Add(PairKey(Int(r[2]), Key(r[3])), cases.size());
        cases.push_back(std::move(r));
    }
    if (StopsWithoutCaseRows(m_context.host, cases.size(), kNoCaseGeneratorMessage)) return;
    m_context.host.ShowStatus("Gen: Reading PSS/E file...");
    m_context.host.ShowStatus("Gen: Mapping Tarvolen to PSS/E...");
    std::vector<bool> matched(cases.size(), false);
    SectionTransaction tx(m_db);
    m_context.host.ShowStatus("Gen: Updating Tarvolen database...");
    const std::vector<RAWRecord>& records = m_file.generatorRecords;
    // Stops before the terminator, which is no unit.
    for (std::size_t k = 0; k + 1 < records.size(); ++k) {
        // A unit's dispatch and capacities as its record gives them (the
        // reader has set a negative PG and PT, and a negative PB given, to 0).
        const RAWRecord& g = records[k];
        const std::int64_t bus = RoundToLong(g.Num(1));
        // The area comes from the case's bus, so a unit on a bus added earlier in this run can be
        // in scope.
        if (!Whole() && !InAreas(m_request.areas, CaseBusArea(bus))) continue;
        const std::string id = g.Text(2);
        const double pg = g.Num(3), pt = g.Num(17);
        // The order follows kGenModify. A PT above 9000 is replaced by 1.1 times PG, so PG 200
        // with PT 9999 gives a maximum of 220; a negative PT gives 0 and any other PT stands as it
        // is.
        const Row capacities{ToSingle(pg), ToSingle(pt > 9000 ? 1.1 * pg : pt < 0 ? 0.0 : pt), ToSingle(g.Num(18))};
        const long hit = matcher.Take(PairKey(bus, ToLowerAscii(NetworkDataExIm::Trim(id))));
        // A hit is an index into cases; a negative value means the case has no such unit.
        if (hit >= 0) {
            matched[static_cast<std::size_t>(hit)] = true;
            if (m_request.modify) {
                WriteRow(m_db, "Generator", kGenModify, capacities, Int(cases[static_cast<std::size_t>(hit)][0]));
                ++counts.modified;
            }
        } else if (m_request.addNew) {
            // The maximum is queried again for each new unit, so it includes those inserted just
            // before and the keys stay distinct.
            const std::int64_t key = Int(m_db.Scalar("SELECT MAX(GeneratorKey) FROM Generator")) + 1;
            std::vector<std::string> columns = kGenNew;
            // Bus 101 with id 1 is named "Gen@BUS_101_ID_1". The id is stored as the file writes
            // it; just the matching key is lowercased.
            Row values{bus, "Gen@BUS_" + std::to_string(bus) + "_ID_" + id, id, 1, true};
            values.insert(values.end(), capacities.begin(), capacities.end());
            // Columns and values grow in step, and the four names here have to stay in the order
            // of the four values added below.
            columns.insert(columns.end(), {"GeneratorKey", "LongID", "LongName", "SubType"});
            values.insert(values.end(), {key, "NA", "NA", "NA"});
            // Only the Generator row and its default data: a new unit has no
            // kept machine record, so exports write it with the defaults.
            InsertRow(m_db, "Generator", columns, values);
            NetworkDataExIm::SetDefaultDataForGenerator(m_context, static_cast<long>(key));
            ++counts.added;
        }
    }
    if (m_request.remove) DeleteUnmatched(m_db, "Generator", cases, matched, counts, DeleteUnitRowReferences);
}

void RawUpdate::Branches(UpdateCounts& counts) {
    m_context.host.ShowStatus("Branch: Opening Tarvolen database...");
    // Read from the case after the bus step, so areas that step added or changed already count.
    std::set<std::int64_t> areaBuses;
    if (!Whole())
        for (const Row& r : ReadRows(m_db, "SELECT BusID, PSSEAreaID FROM Bus"))
            if (InAreas(m_request.areas, Int(r[1]))) areaBuses.insert(Int(r[0]));
    // One end in a chosen area is enough, so ties to neighbouring areas are updated too.
    auto inScope = [&](std::int64_t a, std::int64_t b) {
        return Whole() || areaBuses.count(a) > 0 || areaBuses.count(b) > 0;
    };
    // The smaller bus number goes first, so 20-10 and 10-20 on circuit 1 both give "L10|20|1" and
    // a line matches whichever way round it is stored.
    auto lineKey = [](std::int64_t a, std::int64_t b, const std::string& ckt) {
        return "L" + std::to_string(std::min(a, b)) + "|" + std::to_string(std::max(a, b)) + "|" + ckt;
    };
    // A DC line keeps its direction and has no circuit in its key. The leading letter keeps it
    // from matching a line or transformer between the same buses.
    auto dcKey = [](std::int64_t a, std::int64_t b) { return "D" + std::to_string(a) + "|" + std::to_string(b); };
    std::vector<Row> cases;
    KeyMatcher matcher;
    std::set<std::int64_t> dcNumbers;
    std::size_t caseBranches = 0;  // the whole table's, in scope or not
    for (Row& r : ReadRows(m_db, "SELECT rowid, BranchID, FromBus, ToBus, CKT, DCLineNumber FROM Branch "
                                 "ORDER BY FromBus, ToBus")) {
        ++caseBranches;
        const std::int64_t dc = Int(r[5]);
        // Collected before the scope test, so a new DC line cannot be given the number of one
        // outside the chosen areas.
        if (dc != 0) dcNumbers.insert(dc);
        if (!inScope(Int(r[2]), Int(r[3]))) continue;
        matcher.Add(dc != 0 ? dcKey(Int(r[2]), Int(r[3])) : lineKey(Int(r[2]), Int(r[3]), Key(r[4])), cases.size());
        cases.push_back(std::move(r));
    }
    // Tests the whole table and not just the scope, so chosen areas that have no branch yet can
    // still receive new ones.
    if (StopsWithoutCaseRows(m_context.host, caseBranches,
                             "Exit. There is no branch defined in present Tarvolen system. Please check data."))
        return;
    m_context.host.ShowStatus("Branch: Reading PSS/E file...");
    std::vector<bool> matched(cases.size(), false);
    std::vector<std::string> all = kLineColumns;
    all.insert(all.end(), kNewBranchExtra.begin(), kNewBranchExtra.end());
    std::vector<std::string> dcFromAll;  // positions of kDCColumns in all
    // Looked up once, since the positions are the same for each row read below.
    std::vector<std::size_t> dcPositions;
    for (const auto& c : kDCColumns)
        dcPositions.push_back(static_cast<std::size_t>(std::find(all.begin(), all.end(), c) - all.begin()));
    // Counted up before each insert, so the first new branch gets the highest existing number plus
    // one.
    std::int64_t nextBranch = Int(m_db.Scalar("SELECT MAX(BranchID) FROM Branch"));
    SectionTransaction tx(m_db);
    m_context.host.ShowStatus("Branch: Updating Tarvolen database...");
    // Taken by value, because the ends, the circuit and the DC number in the row may be
    // overwritten before it is stored.
    for (Row r : ReadRows(m_file.db, "SELECT " + JoinColumns(all) + " FROM Branch ORDER BY rowid")) {
        // Position 22 is DCLineNumber, the last of the 23 kLineColumns that lead the row. The
        // literal positions 0, 1, 2, 22 and 23 below depend on that order.
        const std::int64_t dc = Int(r[22]);
        std::int64_t ends[2] = {Int(r[0]), Int(r[1])};
        bool newStar = false;
        // ends receives the case's numbers for star buses, while the row keeps the file's numbers
        // until it is written.
        for (std::int64_t& e : ends) {
            if (!m_file.starBuses.count(e)) continue;
            const auto star = m_starOf.find(e);
            if (star != m_starOf.end()) e = star->second;
            else newStar = true;
        }
        if (!inScope(ends[0], ends[1])) continue;
        // A star bus without a counterpart cannot belong to a case branch, and its scratch number
        // might be that of an unrelated case bus, so the lookup is skipped.
        const long hit = newStar ? -1 : matcher.Take(dc != 0 ? dcKey(ends[0], ends[1]) : lineKey(ends[0], ends[1], Key(r[2])));
        if (hit >= 0) {
            const Row& c = cases[static_cast<std::size_t>(hit)];
            // Marked before the test on modify, so a branch that is in the file is not deleted
            // when only removal was asked for.
            matched[static_cast<std::size_t>(hit)] = true;
            if (!m_request.modify) continue;
            // The ends are stored in the file's order, so a line the case held the other way round
            // is turned together with its end-dependent values such as GI and GJ.
            r[0] = ends[0];
            r[1] = ends[1];
            if (dc != 0) {
                Row values;
                for (const std::size_t p : dcPositions) values.push_back(r[p]);
                WriteRow(m_db, "Branch", kDCColumns, values, Int(c[0]));
            } else {
                WriteRow(m_db, "Branch", kLineColumns, Row(r.begin(), r.begin() + 23), Int(c[0]));
            }
            ++counts.modified;
        } else if (m_request.addNew) {
            for (int k = 0; k < 2; ++k) {
                const std::int64_t original = Int(r[static_cast<std::size_t>(k)]);
                // The star bus is made only when a winding is really being added, so a run without
                // addNew creates none.
                r[static_cast<std::size_t>(k)] = m_file.starBuses.count(original) ? NewStarBus(original) : original;
            }
            if (dc != 0) {
                std::int64_t number = dc;
                if (dcNumbers.count(number)) number = *dcNumbers.rbegin() + 1;
                dcNumbers.insert(number);
                r[22] = number;
                r[2] = std::to_string(number);
            }
            std::vector<std::string> columns = all;
            columns.push_back("BranchID");
            r.push_back(++nextBranch);
            InsertRow(m_db, "Branch", columns, r);
            ++counts.added;
        }
    }
    if (m_request.remove) DeleteUnmatched(m_db, "Branch", cases, matched, counts, DeleteBranchRowReferences);
}

}  // namespace

UpdateTQWithPSSE::UpdateTQWithPSSE(ExchangeContext& context) : m_context(context) {}

// Clears what hangs on bus n but leaves the Bus row to the caller. The units and branches are
// listed before their rows are deleted, since their own references are found through keys held in
// those rows.
void UpdateTQWithPSSE::DeleteBusReferences(db::Connection& db, std::int64_t n) {
    db.Execute("DELETE FROM PSSELoad WHERE BusID = ?1", {n});
    db.Execute("DELETE FROM Ownership_Bus WHERE BusID = ?1", {n});
    for (const Row& r : ReadRows(db, "SELECT GeneratorKey, GeneratorType FROM Generator WHERE BusID = ?1", {n}))
        app::DeleteGeneratorReferences(db, Int(r[0]), static_cast<int>(Int(r[1])));
    db.Execute("DELETE FROM Generator WHERE BusID = ?1", {n});
    for (const Row& r : ReadRows(db, "SELECT BranchID FROM Branch WHERE FromBus = ?1 OR ToBus = ?1", {n}))
        app::DeleteBranchReferences(db, Int(r[0]));
    db.Execute("DELETE FROM Branch WHERE FromBus = ?1 OR ToBus = ?1", {n});
    db.Execute("DELETE FROM DistributedReference WHERE BusID = ?1", {n});
    // The test on ElementType limits the deletion to entries whose ElementID is a bus number; the
    // same number under another type is left alone.
    db.Execute("DELETE FROM FTR_Sink_Element WHERE ElementType = 1 AND ElementID = ?1", {n});
    db.Execute("DELETE FROM FTR_Source_Element WHERE ElementType = 1 AND ElementID = ?1", {n});
}

// Returns true only when no error was recorded. A false result does not mean that nothing was
// stored, since the work of the other steps is still committed after one of them failed.
bool UpdateTQWithPSSE::UpdateFromRAW(const RawUpdateRequest& request) {
    m_errors.clear();
    // Counts and errors are cleared so that they describe this call alone.
    buses = loads = generators = branches = UpdateCounts{};
    std::unique_ptr<ImportedFile> file;
    // One change of the case, committed once every step ran.
    std::optional<CaseChange> change;
    try {
        change.emplace(m_context);
        // Without branches the update needs the sections up to the units only
        // (single-line records), and reads the file no further.
        int sections = 0;
        if (!request.branches) {
            // The sections come as buses, loads, fixed shunts (version 32 only) and generators.
            // Reaching the units therefore takes 3 sections, or 4 for version 32; loads take 2 and
            // buses 1.
            const int shunts = request.version == "32" ? 1 : 0;
            sections = request.generators ? 3 + shunts : request.loads ? 2 : 1;
        }
        file = std::make_unique<ImportedFile>(request.path, request.version, sections, request.generators);
    } catch (const std::exception& e) {
        // Leaves with the message text as a runtime_error, before any step has run.
        if (throwWhenUnreadable) throw std::runtime_error(e.what());
        m_errors.push_back(std::string("Error Occured. Err=") + e.what());
        m_context.host.ShowMessage(m_errors.back());
        return false;
    }
    RawUpdate update(m_context, request, *file);
    // Runs one section and turns its exception into a recorded and shown message that starts with
    // the given failure text. Nothing is thrown on, which lets the next section start.
    auto step = [&](const char* status, const char* failure, auto&& run) {
        m_context.host.ShowStatus(status);
        try {
            run();
        } catch (const std::exception& e) {
            m_errors.push_back(failure + std::string(e.what()));
            m_context.host.ShowMessage(m_errors.back());
        }
    };
    const char* failed = "Error occured. Err=";
    // Each section the file is read up to says so, updated or passed over.
    step("Processing Buses...", failed, [&] { update.MapStarBuses(); });
    if (request.buses) step("Processing Buses...", failed, [&] { update.Buses(buses); });
    if (request.loads || request.generators || request.branches) {
        m_context.host.ShowStatus("Processing Loads...");
        if (request.loads) step("Processing Loads...", failed, [&] { update.Loads(loads); });
    }
    if (request.generators || request.branches) {
        m_context.host.ShowStatus("Processing Generators...");
        if (request.generators) step("Processing Generators...", failed, [&] { update.Generators(generators); });
    }
    if (request.branches)
        step("Processing Branches...", "Error occured in updating branches. Err=", [&] { update.Branches(branches); });
    // A step that failed showed its message and the run went on: what every
    // step stored, a failed one's rows before its failure included, is kept.
    try {
        change->Commit();
    } catch (const std::exception& e) {
        // Nothing was stored when the commit fails, so the counts gathered by the steps no longer
        // hold and go back to zero.
        buses = loads = generators = branches = UpdateCounts{};
        m_errors.push_back(std::string("Error Occured. Err=") + e.what());
        m_context.host.ShowMessage(m_errors.back());
        return false;
    }
    return m_errors.empty();
}

}  // namespace tq::exchange
