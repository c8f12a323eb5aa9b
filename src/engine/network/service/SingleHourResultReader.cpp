/*
 * Rebuilds one hour of an earlier run from its binary result files and the areas' load text files
 * into a StoredHour. The binary files are read alike: LocateHour checks the dates in the header
 * and sets the record index, the entry table and the earlier hours are skipped, and one hour's
 * values are read. ReadGeneratorSelection must come before ReadGeneration, because its flags fix
 * the layout of a generator record. ReadAreaLoads expects the area losses to be estimated already
 * when losses are to be removed. Methods log a failure themselves and return 1, so callers need
 * only pass the code on.
 */
#include "engine/network/service/SingleHourResultReader.h"

#include <cstring>
#include <memory>
#include <vector>

#include "common/CalendarDate.h"
#include "common/Log.h"
#include "engine/network/FilePtr.h"
#include "common/SplitString.h"
#include "common/results/ResultFileLayout.h"
#include "engine/core/TQData.h"
#include "common/CaseFiles.h"
#include "engine/dbaccess/LoadFileReader.h"
#include "engine/network/SingleHour.h"
#include "engine/network/service/UnitOrder.h"
#include "common/OpenForReading.h"

namespace {

using tq::results::ResultFile;

// Logs the failed open itself. The returned FilePtr owns the handle, so the readers can return
// early without closing anything.
FilePtr OpenForRead(const std::string& path) {
    FilePtr file(OpenStdioForReading(path));
    if (!file) LogError("Can't open file: " + path);
    return file;
}

// True only when the full count was read; a partial read at the end of a file counts as failure.
bool ReadInts(std::FILE* file, std::int32_t* values, size_t count) {
    return std::fread(values, 4, count, file) == count;
}

// Moves on from the current position. fseek can succeed beyond the end of a file, so a file that
// is too short is usually noticed by the read that follows.
bool Skip(std::FILE* file, long long bytes) { return bytes == 0 || std::fseek(file, static_cast<long>(bytes), SEEK_CUR) == 0; }

int Short(const std::string& path) {
    LogError("The result file ends before the hour's record: " + path);
    return 1;
}

// Generator variables 4 (generation), 8 (commitment) and 10 (marginal unit).
constexpr int kGeneration = 4, kCommitment = 8, kMarginal = 10;

}  // namespace

SingleHourResultReader::SingleHourResultReader(TQData& data, NetworkData& net, int hourOfYear, int year, int generatorValues,
                                               int systemValues)
    : m_data(data),
      m_net(net),
      m_hour(hourOfYear),
      m_year(year),
      m_generatorValues(generatorValues),
      m_systemValues(systemValues) {}

std::string SingleHourResultReader::ResultPath(int kind) const {
    return m_data.TQControl.m_caseFolder +
           tq::results::ResultFileName(static_cast<ResultFile>(kind), m_year, m_data.TQControl.m_monteCarlo);
}

// Expects the file at its very start and leaves it just behind the six header numbers: first year,
// month and day, then last year, month and day. The record index belongs to the file checked last.
int SingleHourResultReader::LocateHour(std::FILE* file, const std::string& path) {
    std::int32_t header[6];
    if (!ReadInts(file, header, 6)) return Short(path);
    if (m_year < header[0] || m_year > header[3]) {
        LogInfo("The specified year is not in simulation time period");
        return 1;
    }
    const int first = DayOfYear(header[0], header[1], header[2]);
    const int last = DayOfYear(header[3], header[4], header[5]);
    // Counts hours from the first record, starting at 0. For a period that begins on day 182, hour
    // 4345 gives 4345 - 24 × 181 - 1 = 0, the first record.
    m_recordIndex = m_hour - 24 * (first - 1) - 1;
    // A negative index means an hour before the period. At the other end, a period closing on day
    // 90 accepts hours up to 24 × 90 = 2160.
    if (m_recordIndex < 0 || m_hour > 24 * last) {
        LogInfo("The specified hour is not in simulation time period");
        return 1;
    }
    return 0;
}

int SingleHourResultReader::ReadSystemValues(StoredHour& hour) {
    const std::string path = ResultPath(static_cast<int>(ResultFile::HourlySystem));
    FilePtr file = OpenForRead(path);
    if (!file) return 1;
    if (LocateHour(file.get(), path) != 0) return 1;
    std::int32_t count = 0;
    if (!ReadInts(file.get(), &count, 1)) return Short(path);
    if (!Skip(file.get(), static_cast<long long>(tq::results::kSystemEntryBytes) * count)) return Short(path);
    // System records are plain floats with nothing in front. With index 23 and 40 values per hour,
    // 4 × 23 × 40 = 3680 bytes are skipped.
    if (!Skip(file.get(), 4LL * m_recordIndex * m_systemValues)) return Short(path);
    // The max keeps a negative value count from becoming an enormous size. With no values nothing
    // is read, and the lookups below give 0.
    hour.m_systemValues.assign(static_cast<size_t>(std::max(m_systemValues, 0)), 0.0f);
    if (std::fread(hour.m_systemValues.data(), 4, hour.m_systemValues.size(), file.get()) != hour.m_systemValues.size()) {
        return Short(path);
    }
    // k counts from 1, so value(10) reads element 9. A value beyond the recorded ones gives 0, not
    // a read past the end.
    auto value = [&hour](size_t k) { return k <= hour.m_systemValues.size() ? static_cast<double>(hour.m_systemValues[k - 1]) : 0.0; };
    // With value 10 at 5000 and value 8 at 200, the load of the hour is 4800. Unlike the flows and
    // generation, it is not divided by the base MVA.
    hour.m_loadOfHour = value(10) - value(8);
    return 0;
}

int SingleHourResultReader::ReadGeneratorSelection() {
    CaseTextFile file;
    // A case without this file is no error: the flags already held in TQControl stay in force.
    if (!file.Open(m_data.TQControl.m_caseFolder + "SimulationControl.txt")) return 0;
    std::string line;
    std::vector<std::string> fields;
    while (file.ReadLine(line)) {
        // Each matching line sets all 27 flags again, so the last one in the file decides.
        if (line.size() <= 27 || line.find("Hour Var Selection Generator") == std::string::npos) continue;
        // Fields between spaces, empty ones kept, the first character never a separator.
        SplitString(fields, std::string_view(line).substr(1), " ");
        // Puts back the character cut off before the split. A single leading blank thus ends up in
        // the first field and does not shift the flags away from field 4.
        if (!fields.empty()) fields.front().insert(0, 1, line.front());
        const std::string flags = fields.size() > 4 ? fields[4] : std::string();
        // Flag i stands for variable i, counted from 0. Only '1' selects, and variables beyond the
        // end of a short flag string are switched off.
        for (size_t i = 0; i < 27; ++i) m_data.TQControl.m_outputGenerator[i] = i < flags.size() && flags[i] == '1';
    }
    return 0;
}

int SingleHourResultReader::ReadGeneration(StoredHour& hour) {
    const ::TQControl& control = m_data.TQControl;
    const OleDateTime studyStart = control.m_startDate.ToOleDateTime();
    const OleDateTime studyEnd = control.m_endDate.ToOleDateTime();
    // Units with records, in the file's order; the network's unit positions.
    std::vector<size_t> listed;
    std::vector<UnitKind> kinds;
    size_t position = 0;
    size_t thermalListed = 0;
    ForEachNetworkUnit(m_data, [&](const Generator& unit, UnitKind kind) {
        // Counted before any return, so skipped units use up a position too and "at" stays the
        // unit's place in the full network walk.
        const size_t at = position++;
        // These units have no records in the file; virtual bids appear there only with market type
        // 1.
        if (kind == kUnitFixedExternal || (kind == kUnitVirtualBid && control.m_marketType != 1)) return;
        // Leaves out units commissioned after the study ends or retired before it starts. An
        // invalid date excludes nothing, and a unit commissioned exactly on the end date still
        // counts.
        const bool inStudy = !(unit.CommissionDate.IsValid() && studyEnd.IsValid() && unit.CommissionDate > studyEnd) &&
                             !(unit.RetirementDate.IsValid() && studyStart.IsValid() && unit.RetirementDate < studyStart);
        if (!inStudy || !(control.m_saveAllToBinary || unit.SaveToBinary)) return;
        listed.push_back(at);
        kinds.push_back(kind);
        thermalListed += kind == kUnitThermal ? 1 : 0;
    });
    // Sized for the whole walk, so a unit without a record simply stays at zero output,
    // uncommitted and not marginal.
    hour.m_generation.assign(position, 0.0f);
    hour.m_committed.assign(position, 0);
    hour.m_marginal.assign(position, 0);
    const std::string path = ResultPath(static_cast<int>(ResultFile::HourlyGenerator));
    FilePtr file = OpenForRead(path);
    if (!file) return 1;
    if (LocateHour(file.get(), path) != 0) return 1;
    std::int32_t count = 0;
    if (!ReadInts(file.get(), &count, 1)) return Short(path);
    // The unit entries are skipped, not compared, and records are matched by order alone. The
    // counts must therefore agree, or values would go to the wrong units.
    if (count != static_cast<std::int32_t>(listed.size())) {
        LogError("The result file lists " + std::to_string(count) + " units where the case records " +
                 std::to_string(listed.size()) + ": " + path);
        return 1;
    }
    // Position of a variable among a unit's values: the selected variables before it.
    auto positionOf = [&control](int variable) {
        if (!control.m_outputGenerator[variable]) return -1;
        int p = 0;
        // With variables 0, 4 and 8 selected, variable 4 is at position 1, variable 8 at position
        // 2, and variable 10 gives -1.
        for (int v = 0; v < variable; ++v) p += control.m_outputGenerator[v] ? 1 : 0;
        return p;
    };
    const int generation = positionOf(kGeneration);
    const int commitment = positionOf(kCommitment);
    const int marginal = positionOf(kMarginal);
    for (const auto& [variable, at] : {std::pair{kGeneration, generation}, {kCommitment, commitment}, {kMarginal, marginal}}) {
        // Asks only for what will be used: nothing when no unit is listed, and commitment and
        // marginal flags only when a thermal unit is among them.
        if (count == 0 || (variable != kGeneration && thermalListed == 0)) continue;
        // Also holds the position below the caller's value count; a larger one would read into the
        // next unit's values.
        if (at < 0 || at >= m_generatorValues) {
            LogError("Generator variable " + std::to_string(variable) + " is not recorded in " + path);
            return 1;
        }
    }
    // An hour opens with one extra float ahead of the units. Three units with five values make 1 +
    // 3 × 5 = 16 floats, or 64 bytes per hour.
    const long long recordValues = 1 + static_cast<long long>(count) * m_generatorValues;
    if (!Skip(file.get(), static_cast<long long>(tq::results::kGeneratorEntryBytes) * count + 4 * m_recordIndex * recordValues)) {
        return Short(path);
    }
    std::vector<float> values(static_cast<size_t>(recordValues));
    if (std::fread(values.data(), 4, values.size(), file.get()) != values.size()) return Short(path);
    const float base = control.m_baseMVA;
    for (size_t u = 0; u < listed.size(); ++u) {
        // The 1 steps over the leading float: with five values per unit, the second unit starts at
        // float 6.
        const float* own = values.data() + 1 + u * static_cast<size_t>(m_generatorValues);
        // Stored output becomes per unit of the base: 250 on a base of 100 gives 2.5.
        hour.m_generation[listed[u]] = own[generation] / base;
        // Must come before the next two lines: without thermal units their positions were not
        // checked and may be -1.
        if (kinds[u] != kUnitThermal) continue;
        hour.m_committed[listed[u]] = own[commitment] == 1.0f ? 1 : 0;
        hour.m_marginal[listed[u]] = own[marginal] == 1.0f ? 1 : 0;
    }
    return 0;
}

namespace {

// The hour's four values of every shifter or DC line of a flow file.
int ReadFlowFile(SingleHourResultReader& reader, const std::string& path, size_t entryBytes, size_t expected,
                 std::vector<float>& values) {
    FilePtr file = OpenForRead(path);
    if (!file) return 1;
    if (reader.LocateHour(file.get(), path) != 0) return 1;
    std::int32_t count = 0;
    if (!ReadInts(file.get(), &count, 1)) return Short(path);
    if (count != static_cast<std::int32_t>(expected)) {
        LogError("The result file lists " + std::to_string(count) + " elements where the case has " +
                 std::to_string(expected) + ": " + path);
        return 1;
    }
    const long long perHour = 4LL * count;
    // RecordIndex is valid here because LocateHour has just run on this same file. Three elements
    // make 12 floats or 48 bytes an hour, so index 10 skips 480 bytes after the entries.
    if (!Skip(file.get(), static_cast<long long>(entryBytes) * count + 4 * reader.RecordIndex() * perHour)) return Short(path);
    values.assign(static_cast<size_t>(perHour), 0.0f);
    if (std::fread(values.data(), 4, values.size(), file.get()) != values.size()) return Short(path);
    return 0;
}

}  // namespace

int SingleHourResultReader::ReadShifterFlows(StoredHour& hour) {
    std::vector<float> values;
    const size_t count = m_net.m_phaseShifters.size();
    // Zeroed before the file is opened, so a caller that carries on after a failure has a list of
    // the right length.
    hour.m_shifterFlows.assign(count, 0.0);
    if (ReadFlowFile(*this, ResultPath(static_cast<int>(ResultFile::HourlyShifter)), tq::results::kShifterEntryBytes, count,
                     values) != 0) {
        return 1;
    }
    // Takes the second of a shifter's four values, for shifter 2 values[9], and turns it into per
    // unit.
    for (size_t i = 0; i < count; ++i) hour.m_shifterFlows[i] = values[4 * i + 1] / m_data.TQControl.m_baseMVA;
    return 0;
}

int SingleHourResultReader::ReadDCLineFlows(StoredHour& hour) {
    std::vector<float> values;
    const size_t count = m_net.m_dcLines.size();
    hour.m_dcLineFlows.assign(count, 0.0);
    if (ReadFlowFile(*this, ResultPath(static_cast<int>(ResultFile::HourlyDCLine)), tq::results::kDCLineEntryBytes, count,
                     values) != 0) {
        return 1;
    }
    for (size_t i = 0; i < count; ++i) hour.m_dcLineFlows[i] = values[4 * i] / m_data.TQControl.m_baseMVA;
    return 0;
}

int SingleHourResultReader::ReadAreaLoads(StoredHour& hour) {
    const ::TQControl& control = m_data.TQControl;
    int line = m_hour / 12 + 1;
    int column = m_hour % 12;
    if (column == 0) {
        line = m_hour / 12;
        column = 12;
    }
    std::vector<double> areaLoad(m_data.LoadAreaV.size(), 0.0);
    for (size_t a = 0; a < m_data.LoadAreaV.size(); ++a) {
        LoadArea& area = m_data.LoadAreaV[a];
        const int region = area.m_regionPosition;
        // Areas of an external region count as zero load and need no load file; their hourly loads
        // in the data object are cleared as well. An area without a valid region is handled as
        // internal.
        if (region >= 0 && region < static_cast<int>(m_data.RegionV.size()) && m_data.RegionV[static_cast<size_t>(region)].m_externalSys) {
            std::fill(area.m_hourlyLoad.begin(), area.m_hourlyLoad.end(), 0.0f);
            continue;
        }
        // Load files are listed by study year: with a start in 2028, year 2030 uses slot 2.
        const int slot = m_year - control.m_startDate.GetYear();
        if (slot < 0 || slot >= static_cast<int>(area.m_loadFiles.size())) {
            LogError("Can't find Loadfile for Area: " + area.m_loadAreaName);
            return 1;
        }
        std::string path, error;
        if (!ResolveCaseFile(control.m_caseFolder, area.m_loadFiles[static_cast<size_t>(slot)], path, error)) {
            LogError(error);
            return 1;
        }
        CaseTextFile file;
        if (!file.Open(path)) {
            LogError("Can't open file: " + path);
            return 1;
        }
        std::string text;
        float values[kValuesPerLoadLine] = {};
        // Text lines have no fixed length, so the file is read from the top. The earlier lines are
        // parsed too, and a bad one among them fails the read.
        for (int l = 1; l <= line; ++l) {
            if (!file.ReadLine(text) || !ParseLoadLineValues(text, values)) {
                LogError("Incomplete load data record: " + path + " (line " + std::to_string(l) + ")");
                return 1;
            }
        }
        areaLoad[a] = values[column - 1];
    }
    // The same condition under which the single-hour runs call CalcAreaBranchLosses, so the
    // estimates used here belong to the open lease.
    if (control.m_useLossModel && control.m_removeLossesInLoads) {
        for (size_t a = 0; a < areaLoad.size() && a < m_net.m_loadAreas.size(); ++a) {
            double total = 0.0;
            // Adds up the loaded MW of the area's bus loads, which RemoveLossesFromLoad takes
            // together with the area's load for the hour.
            for (const BusLoad& load : m_data.BusLoadV) total += load.m_loadAreaPosition == static_cast<int>(a) ? load.m_p : 0.0f;
            areaLoad[a] = RemoveLossesFromLoad(areaLoad[a], total, control.m_lossQuadraticFactor, control.m_lossLinearFactor,
                                               m_net.m_loadAreas[a].m_estimatedLosses);
        }
    }
    // Each bus load takes its share of its area's load, as the preparation
    // after loading set it (single precision).
    const std::vector<BusLoadDispatch>& shares = m_data.m_dispatchRecords.m_busLoads;
    const double base = control.m_baseMVA;
    hour.m_busLoad.assign(m_net.m_buses.size(), 0.0f);
    for (size_t k = 0; k < m_data.BusLoadV.size(); ++k) {
        const BusLoad& load = m_data.BusLoadV[k];
        const int a = load.m_loadAreaPosition;
        // A load without a valid area or bus is left out, which also keeps both subscripts below
        // in range.
        if (a < 0 || a >= static_cast<int>(areaLoad.size()) || load.m_busPosition < 0 ||
            load.m_busPosition >= static_cast<int>(hour.m_busLoad.size())) {
            continue;
        }
        const float share = k < shares.size() ? shares[k].m_areaShare : 0.0f;
        // Added, not assigned, since several loads can sit on one bus. An area load of 1200 with
        // share 0.05 on a base of 100 adds 0.6; a load without a share record adds 0.
        hour.m_busLoad[static_cast<size_t>(load.m_busPosition)] += static_cast<float>(areaLoad[static_cast<size_t>(a)] * share / base);
    }
    return 0;
}
