/*
 * Turns a run's binary hourly result files and its case database into yearly figures and a text
 * report. SummarizeRun finds the years from the system file names, reads the selection, unit
 * groups and case facts once, and has SummarizeYear work through the system, generator, congestion
 * and reserve figures of each year in turn. The selection fixes the record sizes and value
 * offsets, so it has to be the one the run was made with. Failures come back as false with a text
 * in `error`, and the two public Summarize functions turn database exceptions into the same form.
 * FormatSummary works on the filled years alone and reads no file.
 */
#include "tools/tqsummary/ResultSummary.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <regex>
#include <set>

#include "common/BinaryWriters.h"
#include "common/db/Connection.h"
#include "common/db/Statement.h"
#include "common/results/ResultFileLayout.h"
#include "common/OpenForReading.h"
#include "common/results/ResultFileReader.h"

using namespace tq::results;

namespace {

const char* kCaseFile = "TQ Case Template.mdb";

// Reads the whole file into memory. When it cannot be opened, `bytes` keeps its earlier content,
// so a caller must not parse after false.
bool ReadBytes(const std::string& path, std::string& bytes) {
    FileReader in(path);
    if (!in) return false;
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return true;
}

// The run's selection: the variables of parameters 201 to 205 whatever 1105
// says (which chooses the units that are recorded, not their variables), and
// the counts the engine expands them by: the monitored emission types when
// emissions are modelled (701 at least 1) and the ancillary-service types
// parameter 801 turns on.
OutputSelection SelectionOf(tq::db::Connection& db) {
    // A parameter without a row reads as an empty text through operator[], which atoi turns into
    // 0, so emissions and services then count as off.
    std::map<int, std::string> values;
    tq::db::Statement st(db, "SELECT ParameterID, Value FROM SimulationControl WHERE ParameterID IN "
                             "(201, 202, 203, 204, 205, 701, 801)");
    while (st.Step()) values[static_cast<int>(st.GetInt64(0))] = st.GetText(1);
    int emissionTypes = 0;
    if (std::atoi(values[701].c_str()) >= 1) {
        tq::db::Statement types(db, "SELECT COUNT(*) FROM EmissionType WHERE Monitor <> 0 AND ID >= 0");
        if (types.Step()) emissionTypes = static_cast<int>(types.GetInt64(0));
    }
    // Counts the ones only in a text of exactly six 0/1 characters: "110100" gives 3 types, while
    // "1" or an empty text gives 0. The reference stays valid although the lookups below may
    // insert missing keys, because std::map does not move its elements.
    const std::string& services = values[801];
    const bool binary = services.size() == 6 && services.find_first_not_of("01") == std::string::npos;
    const int asTypes = binary ? static_cast<int>(std::count(services.begin(), services.end(), '1')) : 0;
    return OutputSelection::FromTexts(values[201], values[202], values[203], values[204], values[205], emissionTypes,
                                      asTypes);
}

// Offset of variable `variable` in one element's block: the selected
// variables before it (the ones read here all come before the expanded ones).
int VariableOffset(const bool* flags, int variable) {
    // Each selected variable counts as one value: with flags 1, 0, 1, 1 the offset of variable 3
    // is 2. Whether `variable` itself is selected is not checked here; callers test its flag
    // first.
    int offset = 0;
    for (int k = 0; k < variable; ++k) {
        if (flags[k]) ++offset;
    }
    return offset;
}

// Group of each unit name: FuelType, else the fuel's name, else the kind.
std::map<std::string, std::string> UnitGroups(tq::db::Connection& db) {
    // Indexed by GeneratorType, which starts at 1, hence the empty first entry. Types 6 and 7
    // share a label, so their energy ends up in one group.
    static const char* kKinds[] = {"", "Thermal", "Hydro", "Pumped storage", "Hourly resource", "Energy storage",
                                   "Dispatchable load", "Dispatchable load", "CAES", "Virtual bid"};
    std::map<std::string, std::string> groups;
    // The LEFT JOIN keeps units without a matching fuel, which an inner join would drop from the
    // groups.
    tq::db::Statement st(db, "SELECT g.GeneratorName, g.GeneratorType, g.FuelType, f.FuelName FROM Generator g "
                             "LEFT JOIN Fuel f ON f.FuelID = g.FuelID");
    while (st.Step()) {
        // Cut to the short length because the map is searched with the names in the result file's
        // directory.
        std::string name = st.GetText(0).substr(0, kShortNameBytes);
        const int type = static_cast<int>(st.GetInt64(1));
        std::string group = st.GetText(2);
        if (group.empty() || group == "NA") group = st.GetText(3);
        // The range test guards the table index. A type 2 unit without any fuel text becomes
        // "Hydro", and a type 12 unit falls through to "Other".
        if (group.empty() && type >= 1 && type <= 9) group = kKinds[type];
        groups[name] = group.empty() ? "Other" : group;
    }
    return groups;
}

// What the case says beyond the result files: each unit's kind, the hydro
// units' monthly energy targets by year, the regions' spinning-reserve
// requirements and the study's first day.
struct CaseFacts {
    std::map<std::string, int> unitTypes;                // by short name
    std::map<int, std::array<double, 12>> hydroTargets;  // by year, MWh
    std::map<std::string, int> unitRegion;               // by short name: the region of its load area
    std::map<int, double> regionReserve;                 // by region ID, MW (enforced only)
    // Year 0 matches no result file, so without a start date in the case every file is taken to
    // begin on 1 January.
    int startYear = 0, startMonth = 1, startDay = 1;
};

CaseFacts ReadCaseFacts(tq::db::Connection& db) {
    CaseFacts facts;
    {
        tq::db::Statement st(db, "SELECT GeneratorName, GeneratorType FROM Generator");
        while (st.Step()) facts.unitTypes[st.GetText(0).substr(0, kShortNameBytes)] = static_cast<int>(st.GetInt64(1));
    }
    {
        // Targets are summed over all hydro units (type 2) of a year, so they can be compared with
        // the summed hydro generation in SummarizeYear.
        tq::db::Statement st(db, "SELECT m.Year, m.V1, m.V2, m.V3, m.V4, m.V5, m.V6, m.V7, m.V8, m.V9, m.V10, m.V11, "
                                 "m.V12 FROM MonthlyVariableSchedule m JOIN Generator g ON g.GeneratorKey = "
                                 "m.GeneratorKey WHERE g.GeneratorType = 2 AND m.DataTypeID = 5");
        while (st.Step()) {
            // A new year begins with twelve zeros, since try_emplace value-initialises the array;
            // rows of further units of that year add to it. Column 0 is the year, so month m (from
            // 0) is column m + 1.
            auto& months = facts.hydroTargets.try_emplace(static_cast<int>(st.GetInt64(0))).first->second;
            for (int m = 0; m < 12; ++m) months[static_cast<std::size_t>(m)] += st.GetDouble(m + 1);
        }
    }
    {
        // A unit whose load area has no row gets no region, and its generation then stays out of
        // the reserve check.
        tq::db::Statement st(db, "SELECT g.GeneratorName, a.RegionID FROM Generator g JOIN LoadArea a ON "
                                 "a.LoadAreaID = g.LoadAreaID");
        while (st.Step()) facts.unitRegion[st.GetText(0).substr(0, kShortNameBytes)] = static_cast<int>(st.GetInt64(1));
    }
    {
        // Regions left out here are skipped by ReserveShortfallHours, and an empty map turns that
        // whole check off.
        tq::db::Statement st(db, "SELECT RegionID, MWReserve FROM Region WHERE EnforceReserve <> 0 AND MWReserve > 0");
        while (st.Step()) facts.regionReserve[static_cast<int>(st.GetInt64(0))] = st.GetDouble(1);
    }
    {
        tq::db::Statement st(db, "SELECT Value FROM SimulationControl WHERE ParameterID = 11");
        // The text is read as month/day/year: "7/1/2012" gives month 7, day 1, year 2012. Parts
        // that sscanf cannot match keep their defaults.
        if (st.Step()) std::sscanf(st.GetText(0).c_str(), "%d/%d/%d", &facts.startMonth, &facts.startDay, &facts.startYear);
    }
    return facts;
}

// Gregorian rule: 2012 and 2000 are leap years, 1900 is not.
bool LeapYear(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

// Month (1-12) of each hour of a year's file: the file starts on the study's
// first day in its first year and on 1 January after it.
std::vector<int> MonthOfHours(const CaseFacts& facts, int year, std::uint64_t hours) {
    static const int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // The clamp keeps the month a valid index into kDays whatever the case text holds.
    int month = year == facts.startYear ? std::clamp(facts.startMonth, 1, 12) : 1;
    int day = year == facts.startYear ? std::max(facts.startDay, 1) : 1;
    std::vector<int> months;
    months.reserve(static_cast<std::size_t>(hours));
    int hour = 0;
    for (std::uint64_t h = 0; h < hours; ++h) {
        months.push_back(month);
        // The date moves on only after each 24th hour. From 30 January, hours 0 to 47 belong to
        // month 1 and hour 48 is the first of month 2.
        if (++hour < 24) continue;
        hour = 0;
        const int days = kDays[month - 1] + (month == 2 && LeapYear(year) ? 1 : 0);
        // December does not roll over, so hours beyond the year's end still count as month 12 and
        // the result stays within 1 to 12.
        if (++day > days && month < 12) {
            day = 1;
            ++month;
        }
    }
    return months;
}

// Hours in which a region's committed capacity above its thermal units'
// generation falls short of its enforced spinning requirement; -1 without a
// requirement or without the region file and its variables.
bool ReserveShortfallHours(const std::string& folder, int year, const OutputSelection& selection,
                           const CaseFacts& facts, const std::vector<std::map<int, double>>& thermalByRegion,
                           int& hoursShort, std::string& error) {
    // Returning true with -1 means that nothing was checked, which is no error; FormatSummary then
    // leaves the line out.
    hoursShort = -1;
    const std::string path = folder + ResultFileName(ResultFile::HourlyRegion, year, false);
    std::string bytes;
    // Variable 14 is the committed capacity. The file is read last, so nothing is loaded when
    // there is no requirement or the variable was not recorded.
    if (facts.regionReserve.empty() || !selection.areaRegionZone[14] || !ReadBytes(path, bytes)) return true;
    ResultDirectory dir;
    if (!ParseResultDirectory(bytes, DirectoryKind::Region, path, dir, error)) return false;
    // Region IDs by the names the file gives them.
    std::map<std::string, int> regionIds;
    {
        // The result file names its regions, while the requirements and the thermal sums are kept
        // by region ID, so the names have to be translated. An exception from this connection is
        // caught in SummarizeRun.
        tq::db::Connection db;
        db.Open(folder + kCaseFile, tq::db::OpenMode::ReadOnly);
        tq::db::Statement st(db, "SELECT RegionName, RegionID FROM Region");
        while (st.Step()) regionIds[st.GetText(0).substr(0, kShortNameBytes)] = static_cast<int>(st.GetInt64(1));
    }
    const std::uint64_t recordBytes = RecordBytes(ResultFile::HourlyRegion, dir, selection);
    // Size of one region's block, expanded variables included; it is the step from one region to
    // the next within a record.
    const int perEntity = AreaValuesPerEntity(selection.areaRegionZone, kAreaRegionZoneFlags, selection.emissionTypes,
                                              selection.asTypes);
    const int committedAt = VariableOffset(selection.areaRegionZone, 14);
    std::vector<float> values;
    hoursShort = 0;
    // Compares only the hours that both files hold: `thermalByRegion` has one entry for each hour
    // of the generator file, and a longer region file would otherwise index past its end.
    const std::uint64_t hours = std::min<std::uint64_t>(RecordCount(dir, recordBytes), thermalByRegion.size());
    for (std::uint64_t h = 0; h < hours; ++h) {
        if (!ReadRecord(bytes, dir, recordBytes, h, values, error)) return false;
        bool shortHour = false;
        for (std::size_t r = 0; r < dir.positioned.size(); ++r) {
            const auto id = regionIds.find(dir.positioned[r].name);
            // A region unknown to the case, or one without an enforced requirement, cannot make an
            // hour short.
            if (id == regionIds.end()) continue;
            const auto required = facts.regionReserve.find(id->second);
            if (required == facts.regionReserve.end()) continue;
            const auto& thermal = thermalByRegion[static_cast<std::size_t>(h)];
            const auto generated = thermal.find(id->second);
            // Committed 500 MW less 420 MW of thermal generation leaves 80 MW, which is short of a
            // requirement of 100 MW. A region without an entry had no thermal unit to sum, so its
            // generation is 0.
            const double margin = values[r * static_cast<std::size_t>(perEntity) + static_cast<std::size_t>(committedAt)] -
                                  (generated == thermal.end() ? 0.0 : generated->second);
            // The 0.1 MW tolerance keeps float rounding from counting as a shortfall. The flag
            // makes an hour count once however many regions are short.
            if (margin < required->second - 0.1) shortHour = true;
        }
        hoursShort += shortHour ? 1 : 0;
    }
    return true;
}

// With ancillary services: the hours in which a region or combined
// area/region is served less of a service than it requires (variables 25
// and 26, one value per modelled service). False on a bad file; `hours`
// holds the short hours (of the file, from 0).
bool ServiceShortfallHours(const std::string& folder, int year, const OutputSelection& selection,
                           std::set<std::uint64_t>& hours, bool& recorded, std::string& error) {
    // While `recorded` stays false, SummarizeYear falls back on ReserveShortfallHours.
    recorded = false;
    if (selection.asTypes <= 0 || !selection.areaRegionZone[25] || !selection.areaRegionZone[26]) return true;
    const int perEntity = AreaValuesPerEntity(selection.areaRegionZone, kAreaRegionZoneFlags, selection.emissionTypes,
                                              selection.asTypes);
    // Offsets with the expanded variables before them counted.
    const int requiredAt = AreaValuesPerEntity(selection.areaRegionZone, 25, selection.emissionTypes, selection.asTypes);
    // Taking the size of the first 26 variables includes the several values of variable 25;
    // VariableOffset would count just one for it and land inside the required amounts.
    const int servedAt = AreaValuesPerEntity(selection.areaRegionZone, 26, selection.emissionTypes, selection.asTypes);
    for (const auto& [file, kind] : {std::pair{ResultFile::HourlyRegion, DirectoryKind::Region},
                                     std::pair{ResultFile::HourlyCombinedAreaRegion, DirectoryKind::CombinedAreaRegion}}) {
        const std::string path = folder + ResultFileName(file, year, false);
        std::string bytes;
        // Either file may be absent. One that is read is enough to set `recorded`, even when no
        // hour turns out short.
        if (!ReadBytes(path, bytes)) continue;
        ResultDirectory dir;
        if (!ParseResultDirectory(bytes, kind, path, dir, error)) return false;
        recorded = true;
        const std::uint64_t recordBytes = RecordBytes(file, dir, selection);
        std::vector<float> values;
        for (std::uint64_t h = 0; h < RecordCount(dir, recordBytes); ++h) {
            if (!ReadRecord(bytes, dir, recordBytes, h, values, error)) return false;
            for (std::size_t e = 0; e < dir.positioned.size(); ++e) {
                const std::size_t at = e * static_cast<std::size_t>(perEntity);
                for (int t = 0; t < selection.asTypes; ++t) {
                    const float required = values[at + static_cast<std::size_t>(requiredAt + t)];
                    const float served = values[at + static_cast<std::size_t>(servedAt + t)];
                    // The set makes an hour count once even if several entities, services or both
                    // files are short in it. Requirements up to 0.1 are ignored, and the same
                    // tolerance applies to the amount served: with 50 required, 49.95 passes and
                    // 49.8 is short.
                    if (required > 0.1f && served < required - 0.1f) hours.insert(h);
                }
            }
        }
    }
    return true;
}

// A shadow price of at most this ($/MWh) counts as 0: the line does not bind.
constexpr float kBindingPrice = 1e-3f;

// Calls `visit` with the number (from 0) and the values of every hour record
// of `path`, reading one record at a time (a year of a large grid's lines
// does not fit in memory whole). `found` is false, and nothing visited, when
// the file does not exist.
bool ForEachHour(const std::string& path, ResultFile file, DirectoryKind kind, const OutputSelection& selection,
                 ResultDirectory& dir, bool& found,
                 const std::function<void(std::uint64_t, const std::vector<float>&)>& visit, std::string& error) {
    found = std::filesystem::exists(path);
    if (!found) return true;
    // Fills the caller's `dir` before the first visit, so a visitor that captured it by reference
    // can use its lists.
    if (!ReadResultDirectory(path, kind, dir, error)) return false;
    const std::uint64_t recordBytes = RecordBytes(file, dir, selection);
    const std::uint64_t records = RecordCount(dir, recordBytes);
    FileReader in(path);
    in.seekg(static_cast<std::streamoff>(dir.DataOffset()));
    // One buffer for the raw record and one for its values, both reused every hour: a visitor has
    // to copy what it wants to keep. Each value takes 4 bytes.
    std::vector<unsigned char> record(static_cast<std::size_t>(recordBytes));
    std::vector<float> values(record.size() / 4);
    for (std::uint64_t h = 0; h < records; ++h) {
        // A record cut short ends the walk with an error, but the visitor has by then already seen
        // the earlier hours, so its totals must not be used.
        if (!in.read(reinterpret_cast<char*>(record.data()), static_cast<std::streamsize>(record.size()))) {
            error = path + ": record " + std::to_string(h) + " cannot be read";
            return false;
        }
        for (std::size_t k = 0; k < values.size(); ++k) values[k] = LoadFloat32LE(record.data() + 4 * k);
        visit(h, values);
    }
    return true;
}

bool CongestionOfYear(const std::string& folder, int year, const OutputSelection& selection, CongestionYear& out,
                      std::string& error) {
    // Starts from fresh figures, because the visitors below add to them and compare with them.
    out = CongestionYear();
    ResultDirectory dir;
    bool found = false;
    if (selection.branch[1]) {
        const std::size_t perLine = static_cast<std::size_t>(BranchValuesPerElement(selection.branch, kBranchVariables));
        // A line's block is addressed from the start of the record; the bus records below have
        // system prices in front.
        const std::size_t priceAt = static_cast<std::size_t>(VariableOffset(selection.branch, 1));
        std::vector<int> hours;
        const auto visit = [&](std::uint64_t, const std::vector<float>& values) {
            // Sized inside the visitor because `dir` is filled only when ForEachHour runs; after
            // the first hour this changes nothing. Without records `hours` stays empty and the
            // ranking below has nothing to sort.
            hours.resize(dir.branches.size(), 0);
            int binding = 0;
            for (std::size_t k = 0; k < dir.branches.size(); ++k) {
                // The absolute value lets a shadow price of either sign count as binding: -12
                // $/MWh does, 0.0005 does not.
                if (std::fabs(values[k * perLine + priceAt]) <= kBindingPrice) continue;
                ++hours[k];
                ++binding;
            }
            // Three lines binding in the same hour add 3 line-hours but only 1 hour.
            out.bindingLineHours += binding;
            out.bindingHours += binding > 0 ? 1 : 0;
        };
        if (!ForEachHour(folder + ResultFileName(ResultFile::HourlyBranch, year, false), ResultFile::HourlyBranch,
                         DirectoryKind::Branch, selection, dir, found, visit, error))
            return false;
        out.linesRecorded = found;
        // Most hours first; lines of equal hours in the file's order.
        std::vector<std::size_t> order;
        for (std::size_t k = 0; k < hours.size(); ++k)
            if (hours[k] > 0) order.push_back(k);
        std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return hours[a] > hours[b]; });
        // At most three lines are kept, named from bus, to bus and circuit, such as "101_205_1".
        for (std::size_t i = 0; i < order.size() && i < 3; ++i) {
            const BranchIdentity& line = dir.branches[order[i]].branch;
            out.most.push_back({std::to_string(line.fromBus) + "_" + std::to_string(line.toBus) + "_" + line.circuit,
                                hours[order[i]]});
        }
    }
    // Unrecorded bus prices are no failure; FormatCongestion reports them as not recorded.
    if (!selection.bus[0]) return true;
    // The directory of the branch file is no longer needed, as the names in `most` are copies, so
    // `dir` can serve the bus file.
    dir = ResultDirectory();
    const std::size_t perBus = static_cast<std::size_t>(BusValuesPerElement(selection.bus, kBusVariables));
    const auto visit = [&](std::uint64_t h, const std::vector<float>& values) {
        for (std::size_t b = 0; b < dir.buses.size(); ++b) {
            // The LMP is variable 0 and so the first value of each bus block, after the system
            // prices that lead the record.
            const float lmp = values[kLeadingSystemPriceValues + b * perBus];
            const int hour = static_cast<int>(h) + 1;
            // `pricesRecorded` also marks that a price has been seen: the first one sets both
            // extremes, whatever its value. The strict comparisons keep the earliest hour, and
            // within it the first bus, when prices are equal.
            if (!out.pricesRecorded || lmp < out.lowestLmp) {
                out.lowestLmp = lmp;
                out.lowestBus = dir.buses[b].busId;
                out.lowestHour = hour;
            }
            if (!out.pricesRecorded || lmp > out.highestLmp) {
                out.highestLmp = lmp;
                out.highestBus = dir.buses[b].busId;
                out.highestHour = hour;
            }
            out.pricesRecorded = true;
        }
    };
    return ForEachHour(folder + ResultFileName(ResultFile::HourlyBus, year, false), ResultFile::HourlyBus,
                       DirectoryKind::Bus, selection, dir, found, visit, error);
}

bool SummarizeYear(const std::string& folder, int year, const OutputSelection& selection,
                   const std::map<std::string, std::string>& groups, const CaseFacts& facts, YearSummary& out,
                   std::string& error) {
    // The order of the parts matters: `bytes`, `dir` and `values` are reused from file to file,
    // and the reserve check at the end needs the thermal sums from the generator pass. Totals are
    // added to `out`, so it must come in fresh.
    out.year = year;
    // System: generation cost (k$) and load-weighted LMP of every hour.
    const std::string systemPath = folder + ResultFileName(ResultFile::HourlySystem, year, false);
    std::string bytes;
    ResultDirectory dir;
    if (!ReadBytes(systemPath, bytes) ||
        !ParseResultDirectory(bytes, DirectoryKind::System, systemPath, dir, error)) {
        // ReadBytes gives no text of its own, so it is supplied here; a parser's message is kept.
        if (error.empty()) error = systemPath + ": cannot be read";
        return false;
    }
    const std::uint64_t systemBytes = RecordBytes(ResultFile::HourlySystem, dir, selection);
    const std::uint64_t hours = RecordCount(dir, systemBytes);
    // Cost and price are required. An unselected variable has no place in the record, and its
    // offset would point at another variable's value.
    if (!selection.areaRegionZone[1] || !selection.areaRegionZone[11]) {
        error = systemPath + ": the run did not record the system's load-weighted LMP and generation cost";
        return false;
    }
    const int priceAt = VariableOffset(selection.areaRegionZone, 1);
    const int costAt = VariableOffset(selection.areaRegionZone, 11);
    // Unserved load (8) and, for the system, dumped energy (20), when recorded.
    const int shedAt = selection.areaRegionZone[8] ? VariableOffset(selection.areaRegionZone, 8) : -1;
    // An offset of -1 marks a variable that was not recorded; its total and its list of hours then
    // get nothing added.
    const int dumpAt = selection.areaRegionZone[20] ? VariableOffset(selection.areaRegionZone, 20) : -1;
    std::vector<float> values;
    double priceSum = 0.0;
    for (std::uint64_t h = 0; h < hours; ++h) {
        if (!ReadRecord(bytes, dir, systemBytes, h, values, error)) return false;
        // Recorded in k$, so 1250 becomes 1.25 M$.
        out.totalCostMillions += values[static_cast<std::size_t>(costAt)] / 1000.0;
        // The yearly mean is a plain average over hours; load weights the price within an hour,
        // not between hours.
        priceSum += values[static_cast<std::size_t>(priceAt)];
        const int hourOfFile = static_cast<int>(h) + 1;
        // Amounts up to 0.1 are taken as 0, both in the sum and in the list, so the two agree.
        // Listed hours count from 1.
        if (shedAt >= 0 && values[static_cast<std::size_t>(shedAt)] > 0.1f) {
            out.shedMWh += values[static_cast<std::size_t>(shedAt)];
            out.shedHours.push_back(hourOfFile);
        }
        if (dumpAt >= 0 && values[static_cast<std::size_t>(dumpAt)] > 0.1f) {
            out.dumpedMWh += values[static_cast<std::size_t>(dumpAt)];
            out.dumpHours.push_back(hourOfFile);
        }
    }
    out.hours = static_cast<int>(hours);
    out.meanSystemPrice = hours > 0 ? priceSum / static_cast<double>(hours) : 0.0;

    // Generators: generation (MWh) of every unit and hour.
    const std::string unitPath = folder + ResultFileName(ResultFile::HourlyGenerator, year, false);
    if (!ReadBytes(unitPath, bytes) ||
        !ParseResultDirectory(bytes, DirectoryKind::Generator, unitPath, dir, error)) {
        if (error.empty()) error = unitPath + ": cannot be read";
        return false;
    }
    if (!selection.generator[4]) {
        error = unitPath + ": the run did not record the units' generation";
        return false;
    }
    const std::uint64_t unitBytes = RecordBytes(ResultFile::HourlyGenerator, dir, selection);
    // The step between units includes the expanded emission and service values, while variable 4
    // comes before them and can be found by counting flags.
    const int perUnit = GeneratorValuesPerUnit(selection.generator, kGeneratorFlags, selection.emissionTypes,
                                               selection.asTypes);
    const int generationAt = VariableOffset(selection.generator, 4);
    const std::uint64_t unitHours = RecordCount(dir, unitBytes);
    const std::vector<int> monthOf = MonthOfHours(facts, year, unitHours);
    std::vector<int> types(dir.generators.size(), 0);
    for (std::size_t u = 0; u < dir.generators.size(); ++u) {
        const auto it = facts.unitTypes.find(dir.generators[u].name);
        // A unit the case does not know gets type 0, which none of the type tests below match; its
        // energy still counts, under "Other" when it has no group.
        types[u] = it == facts.unitTypes.end() ? 0 : it->second;
    }
    // Thermal generation of each region and hour, for the reserve check.
    std::vector<int> regionOf(dir.generators.size(), -1);
    for (std::size_t u = 0; u < dir.generators.size(); ++u) {
        const auto it = facts.unitRegion.find(dir.generators[u].name);
        // Only thermal units (type 1) get a region; -1 keeps the others out of the reserve check.
        if (it != facts.unitRegion.end() && types[u] == 1) regionOf[u] = it->second;
    }
    std::vector<std::map<int, double>> thermalByRegion;
    std::vector<double> energy(dir.generators.size(), 0.0), charged(dir.generators.size(), 0.0);
    std::array<double, 12> hydroByMonth{};
    std::array<int, 12> hoursByMonth{};
    for (std::uint64_t h = 0; h < unitHours; ++h) {
        if (!ReadRecord(bytes, dir, unitBytes, h, values, error)) return false;
        const std::size_t month = static_cast<std::size_t>(monthOf[static_cast<std::size_t>(h)] - 1);
        ++hoursByMonth[month];
        // An entry is added every hour, even without thermal units, because ReserveShortfallHours
        // uses the position in this vector as the hour.
        std::map<int, double>& thermal = thermalByRegion.emplace_back();
        for (std::size_t u = 0; u < dir.generators.size(); ++u) {
            const std::size_t at = kLeadingSystemPriceValues + u * static_cast<std::size_t>(perUnit);
            const float mw = values[at + static_cast<std::size_t>(generationAt)];
            energy[u] += mw;
            // Negative output is charging, kept as a positive amount. Hours of -40 and +30 MW
            // leave energy -10 and charged 40, so the released amount below is -10 + 40 = 30.
            if (mw < 0.0f) charged[u] -= mw;
            if (types[u] == 2) hydroByMonth[month] += mw;
            if (regionOf[u] >= 0) thermal[regionOf[u]] += mw;
        }
    }
    for (std::size_t u = 0; u < dir.generators.size(); ++u) {
        const auto it = groups.find(dir.generators[u].name);
        // This is net energy, so charging lowers the group's total and a storage group can come
        // out negative.
        out.energyByFuelGWh[it == groups.end() ? "Other" : it->second] += energy[u] / 1000.0;
        // FormatSummary compares the kind with the exact text "Energy storage", so the two places
        // have to change together.
        if (types[u] == 3 || types[u] == 5 || types[u] == 8) {
            out.storage.push_back({dir.generators[u].name, types[u] == 5 ? "Energy storage" : "Pumped storage",
                                   charged[u], energy[u] + charged[u]});
        }
    }
    const auto targets = facts.hydroTargets.find(year);
    for (std::size_t m = 0; m < 12; ++m) {
        // Months the file does not cover are left out. Without targets for the year, a month also
        // needs some hydro generation to appear, and its target is then given as 0.
        if (hoursByMonth[m] == 0) continue;
        if (targets == facts.hydroTargets.end() && hydroByMonth[m] == 0.0) continue;
        out.hydro.push_back({static_cast<int>(m) + 1, targets == facts.hydroTargets.end() ? 0.0 : targets->second[m],
                             hydroByMonth[m], hoursByMonth[m]});
    }
    if (!CongestionOfYear(folder, year, selection, out.congestion, error)) return false;
    std::set<std::uint64_t> shortHours;
    bool servicesRecorded = false;
    if (!ServiceShortfallHours(folder, year, selection, shortHours, servicesRecorded, error)) return false;
    // Recorded service figures take the place of the committed-capacity check, as both fill the
    // same field. The size of the set is the number of different short hours.
    if (servicesRecorded) {
        out.reserveShortfallHours = static_cast<int>(shortHours.size());
        return true;
    }
    return ReserveShortfallHours(folder, year, selection, facts, thermalByRegion, out.reserveShortfallHours, error);
}

// Hours as ranges: "5-7, 12".
std::string HourRanges(const std::vector<int>& hours) {
    std::string text;
    // Needs hours in ascending order without repeats, as SummarizeYear adds them. For 5, 6, 7, 12
    // the inner loop runs `end` to 7, writes "5-7" and goes on at 12, which stands alone.
    for (std::size_t k = 0; k < hours.size();) {
        std::size_t end = k;
        while (end + 1 < hours.size() && hours[end + 1] == hours[end] + 1) ++end;
        if (!text.empty()) text += ", ";
        text += std::to_string(hours[k]);
        if (end > k) text += "-" + std::to_string(hours[end]);
        k = end + 1;
    }
    return text.empty() ? "none" : text;
}

std::string FormatCongestion(const CongestionYear& c) {
    std::string text = "  Congestion\n";
    // snprintf cuts a line that is longer than the buffer instead of writing past it, so a very
    // long name loses its tail and the line its newline.
    char line[160];
    if (!c.linesRecorded) {
        text += "    Lines                not recorded (the run wrote no line shadow prices)\n";
    } else {
        std::snprintf(line, sizeof line, "    Hours with a binding line %10d\n", c.bindingHours);
        text += line;
        std::snprintf(line, sizeof line, "    Line-hours at the limit   %10d\n", c.bindingLineHours);
        text += line;
        text += "    Most congested lines     ";
        // An empty list, recorded but without a binding line, prints "none"; this differs from the
        // case above, where nothing was recorded.
        for (std::size_t i = 0; i < c.most.size(); ++i) {
            std::snprintf(line, sizeof line, "%s %s (%d h)", i ? "," : "", c.most[i].name.c_str(), c.most[i].hours);
            text += line;
        }
        text += c.most.empty() ? " none\n" : "\n";
    }
    if (!c.pricesRecorded) {
        text += "    Bus LMP              not recorded (the run wrote no bus prices)\n";
        return text;
    }
    std::snprintf(line, sizeof line, "    Lowest hourly bus LMP     %10.2f $/MWh (bus %d, hour %d)\n", c.lowestLmp,
                  c.lowestBus, c.lowestHour);
    text += line;
    std::snprintf(line, sizeof line, "    Highest hourly bus LMP    %10.2f $/MWh (bus %d, hour %d)\n", c.highestLmp,
                  c.highestBus, c.highestHour);
    text += line;
    return text;
}

}  // namespace

// `caseFolder` must end in a path separator, because file names are appended to it directly; the
// same holds for SummarizeRun. A missing result file still returns true, with the figures marked
// as not recorded.
bool SummarizeCongestion(const std::string& caseFolder, int year, CongestionYear& out, std::string& error) {
    try {
        tq::db::Connection db;
        db.Open(caseFolder + kCaseFile, tq::db::OpenMode::ReadOnly);
        return CongestionOfYear(caseFolder, year, SelectionOf(db), out, error);
    } catch (const std::exception& e) {
        error = caseFolder + kCaseFile + ": " + e.what();
        return false;
    }
}

// On failure `years` may still hold the years finished before the bad one, so use it only after
// true.
bool SummarizeRun(const std::string& caseFolder, std::vector<YearSummary>& years, std::string& error) {
    years.clear();
    const std::string database = caseFolder + kCaseFile;
    if (!std::filesystem::exists(database)) {
        error = database + ": no case database";
        return false;
    }
    std::vector<int> found;
    // regex_match needs the whole name to fit, so names with anything beyond the four-digit year
    // are passed over, and stoi gets four digits at most.
    const std::regex systemFile("HourlySystem_([0-9]{4})\\.bin");
    for (const auto& entry : std::filesystem::directory_iterator(caseFolder)) {
        std::smatch m;
        const std::string name = entry.path().filename().string();
        if (std::regex_match(name, m, systemFile)) found.push_back(std::stoi(m[1].str()));
    }
    if (found.empty()) {
        error = caseFolder + ": no HourlySystem_<year>.bin result file";
        return false;
    }
    // The directory iterator promises no order; sorting puts the years, and with them the report,
    // in ascending order.
    std::sort(found.begin(), found.end());
    try {
        tq::db::Connection db;
        db.Open(database, tq::db::OpenMode::ReadOnly);
        const OutputSelection selection = SelectionOf(db);
        const std::map<std::string, std::string> groups = UnitGroups(db);
        const CaseFacts facts = ReadCaseFacts(db);
        for (int year : found) {
            // A new summary for every year, since SummarizeYear adds to the figures it is given.
            YearSummary summary;
            if (!SummarizeYear(caseFolder, year, selection, groups, facts, summary, error)) return false;
            years.push_back(summary);
        }
    } catch (const std::exception& e) {
        error = database + ": " + e.what();
        return false;
    }
    return true;
}

std::string FormatSummary(const std::vector<YearSummary>& years) {
    std::string text;
    char line[160];
    for (const YearSummary& y : years) {
        std::snprintf(line, sizeof line, "Summary of %d (%d hours)\n", y.year, y.hours);
        text += line;
        std::snprintf(line, sizeof line, "  Total generation cost   %12.3f M$\n", y.totalCostMillions);
        text += line;
        std::snprintf(line, sizeof line, "  Mean system price       %12.2f $/MWh\n", y.meanSystemPrice);
        text += line;
        text += "  Energy by fuel (GWh)\n";
        for (const auto& [fuel, gwh] : y.energyByFuelGWh) {
            std::snprintf(line, sizeof line, "    %-20s %12.1f\n", fuel.c_str(), gwh);
            text += line;
        }
        if (!y.storage.empty()) {
            text += "  Storage (MWh)                stored     released\n";
            for (const StorageYear& s : y.storage) {
                // An energy-storage unit stores its own input, not the grid's.
                if (s.kind == "Energy storage") {
                    std::snprintf(line, sizeof line, "    %-20s %12s %12.1f  (stores its own input)\n",
                                  s.name.c_str(), "-", s.releasedMWh);
                } else {
                    std::snprintf(line, sizeof line, "    %-20s %12.1f %12.1f\n", s.name.c_str(), s.chargedMWh,
                                  s.releasedMWh);
                }
                text += line;
            }
        }
        if (!y.hydro.empty()) {
            text += "  Hydro energy (GWh)    month   target  generated\n";
            for (const HydroMonth& m : y.hydro) {
                // 672 hours is 28 days, the shortest month, so anything below it is surely
                // incomplete: a study starting on 15 January has 17 days or 408 hours of that
                // month. Energies change from MWh to GWh.
                std::snprintf(line, sizeof line, "    %24d %8.1f %10.1f%s\n", m.month, m.targetMWh / 1000.0,
                              m.generatedMWh / 1000.0, m.hours < 672 ? "  (part of the month)" : "");
                text += line;
            }
        }
        // 0 is a result and is printed; -1 means that the check could not be made.
        if (y.reserveShortfallHours >= 0) {
            std::snprintf(line, sizeof line, "  Reserve shortfall hours %12d\n", y.reserveShortfallHours);
            text += line;
        }
        std::snprintf(line, sizeof line, "  Dumped energy           %12.1f MWh in %zu hours: ", y.dumpedMWh,
                      y.dumpHours.size());
        // The ranges are appended outside the fixed buffer, because a list of many separate hours
        // can be longer than `line` holds.
        text += line + HourRanges(y.dumpHours) + "\n";
        std::snprintf(line, sizeof line, "  Shed load               %12.1f MWh in %zu hours: ", y.shedMWh,
                      y.shedHours.size());
        text += line + HourRanges(y.shedHours) + "\n";
        text += FormatCongestion(y.congestion);
    }
    return text;
}
