/*
 * Writes the opening part of each result file, which says what the records after it refer to.
 * TQData::WriteOutputHeaders drives it: it checks that the year's files are open, writes the study
 * dates into each binary file and hands the stream to the directory writer for that layout. A
 * directory writer asks the RecordedSets functions, or a whole vector of TQData, for its members,
 * writes their count and then one fixed-size entry per member. The CSV files get a title and a
 * column row instead of dates and a directory. Small helpers hold the shared layouts, so an hourly
 * file and its summary carry the same directory.
 */
#include "engine/output/writers/OutputHeaders.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "common/Log.h"
#include "engine/core/RunFiles.h"
#include "engine/core/TQData.h"
#include "engine/output/BinaryWriteBuffer.h"
#include "engine/output/writers/RecordedSets.h"

using namespace tq::results;

namespace {

// Limits held as multiples of the base power are scaled by this on the way out: 2.5 with a base of
// 100 is written as 250.
float MVA(const TQData& data) { return data.TQControl.m_baseMVA; }

// Counts are 32-bit in the files, so the size is narrowed here and has to stay within the int32
// range.
void WriteCount(std::FILE* file, std::size_t n) { WriteInt32(file, static_cast<std::int32_t>(n)); }

// From bus, to bus and circuit, in this order, are the one layout for a branch in the branch,
// contingency, shifter and DC line directories. A change here changes all of them.
void WriteBranchIdentity(std::FILE* file, const Branch& branch) {
    WriteInt32(file, branch.FromBus);
    WriteInt32(file, branch.ToBus);
    WriteTextField(file, branch.CKT, kCircuitBytes);
}

// Gives null for a negative index or one past the end, so callers can pass an unset -1 directly.
// The pointer looks into BranchV and lasts only until that vector is resized.
const Branch* BranchAt(const TQData& data, int index) {
    if (index < 0 || index >= static_cast<int>(data.BranchV.size())) return nullptr;
    return &data.BranchV[static_cast<std::size_t>(index)];
}

// The identity of branch `index`; zeros for an index that names no branch.
void WriteBranchIdentityAt(std::FILE* file, const TQData& data, int index) {
    // Built once, on first use. The bus numbers are set to 0 explicitly, so the entry doesn't
    // depend on the defaults of Branch.
    static const Branch none = [] {
        Branch b;
        b.FromBus = 0;
        b.ToBus = 0;
        return b;
    }();
    const Branch* branch = BranchAt(data, index);
    WriteBranchIdentity(file, branch != nullptr ? *branch : none);
}

// Entries of position, name (and for areas the region's name).
template <typename Name>
void WritePositioned(std::FILE* file, const std::vector<int>& members, std::size_t width, Name name) {
    // The members are positions counted from 0, while the file counts from 1: members 0 and 2 are
    // written as 1 and 3. Skipped members therefore leave gaps in the numbering and the rest keep
    // their own numbers.
    WriteCount(file, members.size());
    for (int m : members) {
        WriteInt32(file, m + 1);
        WriteTextField(file, name(m), width);
    }
}

std::vector<int> AllOf(int count) {
    // The clamp has to come before the cast, since a negative count turned into size_t would ask
    // for a huge vector. A count of 3 gives 0, 1, 2; a count of -1 gives an empty list.
    std::vector<int> all(static_cast<std::size_t>(std::max(count, 0)));
    for (std::size_t i = 0; i < all.size(); ++i) all[i] = static_cast<int>(i);
    return all;
}

// The result streams are opened in binary mode, so the carriage return has to be written out. A
// failing fputs isn't reported by the return value; it sets the stream's error flag, which
// CloseSlot tests before the year's files are accepted.
int WriteLines(std::FILE* file, const char* first, const char* second) {
    std::fputs(first, file);
    std::fputs("\r\n", file);
    std::fputs(second, file);
    std::fputs("\r\n", file);
    return 0;
}

}  // namespace

// Exactly `width` bytes leave here whatever the text length, which keeps entries at a fixed size.
// `width` may be at most kContingencyNameBytes, because the write reads that many bytes from the
// local field.
void WriteTextField(std::FILE* file, std::string_view text, std::size_t width) {
    unsigned char field[kContingencyNameBytes] = {};
    // The shortest of text, width and buffer wins. With a width of 8, "Northwest" is stored as
    // "Northwes" with no terminating zero, while "East" is followed by four zero bytes.
    const std::size_t n = std::min({text.size(), width, sizeof field});
    std::memcpy(field, text.data(), n);
    WriteBuffered(field, width, file);
}

// An entry names its bus by BusID; the BusV position from RecordedBuses serves only to look the
// record up.
int WriteBusDirectory(TQData& data, std::FILE* file) {
    std::vector<int> buses;
    RecordedBuses(data, buses);
    WriteCount(file, buses.size());
    for (int j : buses) {
        const Bus& bus = data.BusV[static_cast<std::size_t>(j)];
        WriteInt32(file, bus.BusID);
        WriteFloat32(file, bus.BaseKV);
        WriteTextField(file, bus.Name, kShortNameBytes);
    }
    return 0;
}

int WriteGeneratorDirectory(TQData& data, std::FILE* file) {
    std::vector<RecordedUnit> units;
    RecordedUnits(data, units);
    WriteCount(file, units.size());
    for (const RecordedUnit& ref : units) {
        // The reference holds a kind and an index within that kind, so one loop covers thermal,
        // hydro, storage and the other kinds without knowing their vectors.
        const Generator& unit = UnitOf(data, ref);
        WriteTextField(file, unit.GeneratorName, kShortNameBytes);
        // The same four bytes hold either the generator key or the bus number, depending on a
        // setting of the run. The entry size is equal in both cases.
        WriteInt32(file, data.TQControl.m_saveGeneratorKey ? unit.GeneratorKey : unit.BusID);
        WriteTextField(file, unit.GeneratorID, kCircuitBytes);
    }
    return 0;
}

int WriteBranchDirectory(TQData& data, std::FILE* file) {
    std::vector<RecordedLineRef> lines;
    RecordedLines(data, lines);
    const GSFLayout& layout = data.m_network.m_layout;
    WriteCount(file, lines.size());
    for (const RecordedLineRef& line : lines) {
        WriteBranchIdentityAt(file, data, line.branch);
        const std::size_t p = static_cast<std::size_t>(line.position);
        // `position` counts within one of two lists, and `monitored` tells which. Reading the
        // other list with it would give a different line's limit or run past the end.
        const float limit = line.monitored ? layout.m_monitoredLines[p].m_limit : layout.m_recordedLines[p].m_limit;
        WriteFloat32(file, limit * MVA(data));
    }
    return 0;
}

int WriteInterfaceDirectory(TQData& data, std::FILE* file) {
    const int interfaces = RecordedInterfaceCount(data);
    std::vector<RampPseudoInterface> ramps;
    RampPseudoInterfaces(data, ramps);
    // Ramp pseudo-interfaces share the count with the real ones: 3 interfaces and 2 penalised ramp
    // windows give 5 entries, the real ones first.
    WriteCount(file, static_cast<std::size_t>(interfaces) + ramps.size());
    for (int i = 0; i < interfaces; ++i) {
        const Interface& itf = data.InterfaceV[static_cast<std::size_t>(i)];
        WriteInt32(file, itf.m_interfaceID);
        WriteTextField(file, itf.m_interfaceName, kLongNameBytes);
    }
    for (const RampPseudoInterface& ramp : ramps) {
        const Interface& itf = data.InterfaceV[static_cast<std::size_t>(ramp.interfaceIndex)];
        const std::size_t k = static_cast<std::size_t>(ramp.window);
        // A window without an hour reference is named with 0 hours instead of reading past the
        // vector.
        const int hours = k < itf.m_hourReference.size() ? itf.m_hourReference[k] : 0;
        WriteInt32(file, itf.m_interfaceID);
        // The entry repeats the interface's own ID, so only the name tells it apart: interface
        // "West" with a 4-hour window becomes "West_4_Ramp". The suffix comes last and is the
        // first thing lost when the name exceeds the field.
        WriteTextField(file, itf.m_interfaceName + "_" + std::to_string(hours) + "_Ramp", kLongNameBytes);
    }
    return 0;
}

int WriteContingencyDirectory(TQData& data, std::FILE* file) {
    const std::size_t count = data.ContingencyV.size();
    std::size_t outaged = 0, checked = 0;
    std::vector<SelectedCheckLine> selected;
    // A first pass is needed because the totals over all contingencies stand ahead of the first
    // entry. It has to count by the same rules as the second pass below; SelectedCheckLines,
    // called in both, sees to that for the check lines.
    for (std::size_t c = 0; c < count; ++c) {
        outaged += data.ContingencyV[c].m_outagedBranches.size();
        SelectedCheckLines(data, static_cast<int>(c), selected);
        checked += selected.size();
    }
    WriteCount(file, count);
    WriteCount(file, outaged);
    WriteCount(file, checked);
    for (std::size_t c = 0; c < count; ++c) {
        const Contingency& contingency = data.ContingencyV[c];
        // Contingencies are numbered from 1 by their place in ContingencyV.
        WriteInt32(file, static_cast<std::int32_t>(c + 1));
        WriteTextField(file, contingency.Name, kContingencyNameBytes);
        WriteCount(file, contingency.m_outagedBranches.size());
        // An outaged index that names no branch still produces an entry of zeros, so the count
        // written just before stays right.
        for (int b : contingency.m_outagedBranches) WriteBranchIdentityAt(file, data, b);
        SelectedCheckLines(data, static_cast<int>(c), selected);
        WriteCount(file, selected.size());
        for (const SelectedCheckLine& s : selected) {
            const std::size_t k = static_cast<std::size_t>(s.checkLine);
            const ContingencyCheckLine& line = contingency.m_checkLines[k];
            // The ID list may be shorter than the list of check lines; a line without an ID gets
            // 0.
            const std::int32_t id = k < contingency.m_checkLineIds.size() ? contingency.m_checkLineIds[k] : 0;
            const Branch* branch = BranchAt(data, line.m_elementIndex);
            // A branch line with a negative ID, or whose element index lies outside BranchV, falls
            // through to the zero entry at the end.
            if (line.CheckLineType == kCheckLineBranch && id >= 0 && branch != nullptr) {
                WriteBranchIdentity(file, *branch);
            } else if (line.CheckLineType == kCheckLineInterface) {
                // Interfaces use the branch layout with the ID negated in the from-bus place: ID 7
                // is written as -7, 0, "-1".
                WriteInt32(file, -id);
                WriteInt32(file, 0);
                WriteTextField(file, "-1", kCircuitBytes);
            } else {
                // Another kind (a branch group) has no identity of its own;
                // zeros keep the entry at its 14 bytes.
                WriteBranchIdentityAt(file, data, -1);
            }
            // A rating of exactly -1 means none was given, and the limit scaled by the base power
            // takes its place. Another rating is written unscaled.
            WriteFloat32(file, line.Rating == -1.0f ? line.m_limit * MVA(data) : line.Rating);
        }
    }
    return 0;
}

int WriteNomogramDirectory(TQData& data, std::FILE* file) {
    WriteCount(file, data.NomogramV.size());
    for (const Nomogram& nomogram : data.NomogramV) {
        WriteInt32(file, nomogram.m_id);
        WriteTextField(file, nomogram.m_name, kLongNameBytes);
        WriteFloat32(file, nomogram.m_dspLimit * MVA(data));
    }
    return 0;
}

int WriteAreaDirectory(TQData& data, std::FILE* file) {
    std::vector<int> areas;
    RecordedAreas(data, areas);
    WriteCount(file, areas.size());
    for (int a : areas) {
        const LoadArea& area = data.LoadAreaV[static_cast<std::size_t>(a)];
        WriteInt32(file, a + 1);
        WriteTextField(file, area.m_loadAreaName, kShortNameBytes);
        // An area's region position may point at no region. The name is then written blank, so the
        // entry keeps its length.
        const int r = area.m_regionPosition;
        const bool known = r >= 0 && r < static_cast<int>(data.RegionV.size());
        WriteTextField(file, known ? data.RegionV[static_cast<std::size_t>(r)].m_regionName : std::string(),
                       kShortNameBytes);
    }
    return 0;
}

int WriteRegionDirectory(TQData& data, std::FILE* file) {
    std::vector<int> regions;
    RecordedRegions(data, regions);
    WritePositioned(file, regions, kShortNameBytes,
                    [&](int r) -> const std::string& { return data.RegionV[static_cast<std::size_t>(r)].m_regionName; });
    return 0;
}

int WriteCombinedAreaRegionDirectory(TQData& data, std::FILE* file) {
    WritePositioned(file, AllOf(static_cast<int>(data.CombinedAreaRegionV.size())), kShortNameBytes,
                    [&](int c) -> const std::string& { return data.CombinedAreaRegionV[static_cast<std::size_t>(c)].m_name; });
    return 0;
}

int WritePricingZoneDirectory(TQData& data, std::FILE* file) {
    WritePositioned(file, AllOf(static_cast<int>(data.PricingZoneV.size())), kShortNameBytes,
                    [&](int z) -> const std::string& { return data.PricingZoneV[static_cast<std::size_t>(z)].m_pricingZoneName; });
    return 0;
}

int WriteOwnerDirectory(TQData& data, std::FILE* file) {
    // The owner count may differ from the size of OwnerV; the smaller one applies, and AllOf turns
    // a negative count into an empty list.
    const int owners = std::min(data.m_ownerCount, static_cast<int>(data.OwnerV.size()));
    WritePositioned(file, AllOf(owners), kLongNameBytes,
                    [&](int o) -> const std::string& { return data.OwnerV[static_cast<std::size_t>(o)].m_ownerName; });
    return 0;
}

// The system is a single entry, so count and position are both the constant 1 and nothing is read
// from `data`.
int WriteSystemDirectory(TQData& data, std::FILE* file) {
    WriteInt32(file, 1);
    WriteInt32(file, 1);
    WriteTextField(file, "System", kShortNameBytes);
    return 0;
}

int WriteShifterDirectory(TQData& data, std::FILE* file) {
    WriteCount(file, data.InternalShifterV.size());
    for (const PhaseShifter& shifter : data.InternalShifterV) {
        WriteBranchIdentityAt(file, data, shifter.m_branchIndex);
        const Branch* branch = BranchAt(data, shifter.m_branchIndex);
        // A shifter whose index names no branch gets zero identity fields and the default limits
        // of Branch, which keeps the entry complete.
        const Branch none;
        const Branch& b = branch != nullptr ? *branch : none;
        WriteFloat32(file, b.PhaseShiftUB);
        WriteFloat32(file, b.PhaseShiftLB);
        WriteFloat32(file, b.PhaseShiftMWUB);
        WriteFloat32(file, b.PhaseShiftMWLB);
    }
    return 0;
}

int WriteDCLineDirectory(TQData& data, std::FILE* file) {
    WriteCount(file, data.InternalDCLineV.size());
    for (const DCLine& line : data.InternalDCLineV) {
        WriteBranchIdentityAt(file, data, line.m_branchIndex);
    }
    return 0;
}

int WriteTransInternalP2PDirectory(TQData& data, std::FILE* file) {
    WriteCount(file, data.InternalTransactionV.size());
    for (const InternalTransaction& t : data.InternalTransactionV) {
        WriteInt32(file, t.m_transID);
        WriteTextField(file, t.m_transName, kLongNameBytes);
        // Either group position may lie outside its vector. The ID is then 0 and the name blank,
        // so each transaction takes the same number of bytes.
        const bool gen = t.m_genGroup >= 0 && t.m_genGroup < static_cast<int>(data.TransGenGroupV.size());
        const bool load = t.m_loadGroup >= 0 && t.m_loadGroup < static_cast<int>(data.TransLoadGroupV.size());
        WriteInt32(file, gen ? data.TransGenGroupV[static_cast<std::size_t>(t.m_genGroup)].m_genGroupID : 0);
        WriteTextField(file, gen ? data.TransGenGroupV[static_cast<std::size_t>(t.m_genGroup)].m_genGroupName : "",
                       kLongNameBytes);
        WriteInt32(file, load ? data.TransLoadGroupV[static_cast<std::size_t>(t.m_loadGroup)].m_loadGroupID : 0);
        WriteTextField(file,
                       load ? data.TransLoadGroupV[static_cast<std::size_t>(t.m_loadGroup)].m_loadGroupName : "",
                       kLongNameBytes);
        WriteFloat32(file, t.m_amountMin);
        WriteFloat32(file, t.m_amountMax);
    }
    return 0;
}

int WriteTransMultiMarketHeader(std::FILE* file) {
    return WriteLines(file, "====================Multi-Market Transaction Results====================",
                      "\"Date\",\"Hour\",\"TransID\",\"Scheduled Flow\",\"Min Amount\",\"Max Amount\","
                      "\"Contract Price($/MWh)\",\"Wheeling Charge($/MWh)\",\"Stauts\"");
}

int WriteBidMarkupHeader(std::FILE* file) {
    // The row ends in a comma after its eight columns, unlike the multi-market row above.
    return WriteLines(file, "==================== Bid Cost Markup Summary ====================",
                      "\"Date\",\"Hour\",\"Zone\",\"Import Flow\",\"Residuel Supply Index\","
                      "\"Percent of Load Unhedged\",\"Price Cost Markup\",\"Load (MWh)\",");
}

int WriteThermalExtraCommitHeader(std::FILE* file) {
    return WriteLines(file,
                      "==================== Thermal Generator Extra Commitment Summary ====================",
                      "\"Date\",\"Hour\",\"Generator Name\",\"Generator ID\",");
}

int WriteThermalCommitRecordHeader(std::FILE* file) {
    return WriteLines(
        file,
        "==================== Thermal Generator Extra Commitment in Real-time Market Summary ====================",
        "\"Date\",\"Hour\",\"Generator Name\",\"Generator ID\",");
}

// Returns 0 without writing when there are no run files or the status file isn't both saving and
// open; that counts as nothing to do, not as a failure.
int WriteCommitmentUnitList(TQData& data) {
    if (data.m_runFiles == nullptr) return 0;
    CommitStatusFile& status = data.m_runFiles->CommitStatus();
    if (!status.IsSaving() || !status.IsOpen()) return 0;
    std::vector<int> thermal;
    RecordedThermalUnits(data, thermal);
    std::vector<CommitUnitIdentity> units;
    units.reserve(thermal.size());
    for (int i : thermal) {
        const ThermalUnit& unit = data.TGenV[static_cast<std::size_t>(i)];
        units.push_back({unit.GeneratorName, unit.BusID, unit.GeneratorID});
    }
    status.WriteUnitList(units);
    return 0;
}

int TQData::WriteOutputHeaders() {
    const int year = m_year;
    ResultFileHandles& f = m_outputFiles;
    // All slots are tested before the first byte is written, so a missing stream can't leave some
    // files with a header and others without.
    for (const ResultFileSlot& slot : f.slots) {
        if (!f.open || slot.file == nullptr) {
            LogError("The result files of " + std::to_string(year) + " are not open.");
            return 1;
        }
    }
    // Writes the six date values and returns the stream. Used as an argument, it runs before the
    // body of the directory writer, which puts the dates ahead of the directory.
    const auto header = [&](ResultFile which) {
        std::FILE* file = f[which];
        WriteFileHeader(file, year);
        return file;
    };
    int r = 0;
    r |= WriteBusDirectory(*this, header(ResultFile::HourlyBus));
    r |= WriteGeneratorDirectory(*this, header(ResultFile::HourlyGenerator));
    if (CommitStatusFile::IsSaveMode(TQControl.m_readCommitment)) r |= WriteCommitmentUnitList(*this);
    r |= WriteBranchDirectory(*this, header(ResultFile::HourlyBranch));
    r |= WriteInterfaceDirectory(*this, header(ResultFile::HourlyInterface));
    r |= WriteContingencyDirectory(*this, header(ResultFile::HourlyContingency));
    r |= WriteNomogramDirectory(*this, header(ResultFile::HourlyNomogram));
    r |= WriteBranchDirectory(*this, header(ResultFile::SummaryBranch));
    r |= WriteInterfaceDirectory(*this, header(ResultFile::SummaryInterface));
    r |= WriteContingencyDirectory(*this, header(ResultFile::SummaryContingency));
    r |= WriteNomogramDirectory(*this, header(ResultFile::SummaryNomogram));
    r |= WriteBusDirectory(*this, header(ResultFile::SummaryBus));
    r |= WriteGeneratorDirectory(*this, header(ResultFile::SummaryGenerator));
    r |= WriteAreaDirectory(*this, header(ResultFile::SummaryArea));
    r |= WriteRegionDirectory(*this, header(ResultFile::SummaryRegion));
    // CSV files take their stream straight from `f`; going through `header` would put binary dates
    // in front of the text.
    r |= WriteTransMultiMarketHeader(f[ResultFile::HourlyTransMultiMarket]);
    r |= WriteTransInternalP2PDirectory(*this, header(ResultFile::HourlyTransInternalP2P));
    r |= WriteAreaDirectory(*this, header(ResultFile::HourlyArea));
    r |= WritePricingZoneDirectory(*this, header(ResultFile::HourlyPricingZone));
    r |= WriteRegionDirectory(*this, header(ResultFile::HourlyRegion));
    r |= WriteCombinedAreaRegionDirectory(*this, header(ResultFile::HourlyCombinedAreaRegion));
    r |= WriteSystemDirectory(*this, header(ResultFile::HourlySystem));
    r |= WriteOwnerDirectory(*this, header(ResultFile::HourlyOwner));
    r |= WriteShifterDirectory(*this, header(ResultFile::HourlyShifter));
    r |= WriteDCLineDirectory(*this, header(ResultFile::HourlyDCLine));
    r |= WriteBidMarkupHeader(f[ResultFile::HourlyBidMarkup]);
    // The two thermal commitment files get their column rows only for market type 2.
    if (TQControl.m_marketType == 2) {
        r |= WriteThermalExtraCommitHeader(f[ResultFile::ThermalExtraCommit]);
        r |= WriteThermalCommitRecordHeader(f[ResultFile::ThermalCommitRecord]);
    }
    return r != 0 ? 1 : 0;
}
