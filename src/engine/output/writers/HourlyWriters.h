// The hour writers of the result files, one per file, over the recorded sets
// of the year (gathered once per hour into vectors the writer keeps).
#pragma once

#include <algorithm>
#include <cstdio>
#include <vector>

#include "common/results/ResultFileLayout.h"
#include "engine/output/StagedRecords.h"
#include "engine/output/writers/RecordedSets.h"

class CommitStatusFile;
class TQData;
class TQOutputAccumulator;
struct HourlyResultBlock;
struct UnitHour;

// The hour line of the commitment status file (saving runs): the code of
// every recorded thermal unit.
void WriteCommitmentRecord(TQData& data);

// The commitment code of a thermal unit's "Commitment" variable.
int HourlyCommitmentCode(int status, int reason, bool asEnabled, bool asCommitted);

class HourWriters {
public:
    explicit HourWriters(TQData& data);

    void WriteBranchHour();
    void WriteInterfaceHour();
    void WriteContingencyHour();
    void LogGeneratorTrip(int contingency);
    void WriteNomogramHour();
    void WriteTransMultiMarketHour();
    int WriteBusHour();  // 1 when its record does not match the recorded buses
    void WriteGeneratorHour();
    void WriteBlocks();  // areas, regions, combined, system, zones, owners
    void WriteShifterHour();
    void WriteDCLineHour();
    // Hands every file's staged records that fill a block to its stream.
    void WriteFullBlocks();
    // The hour line of the commitment status file: the code of every
    // recorded thermal unit.
    void WriteCommitmentCodes(CommitStatusFile& status);

private:
    using ResultFile = tq::results::ResultFile;
    // The values of a record are staged in the file's slot and go to the
    // stream in blocks of many hours (StagedRecords.h).
    void Put(ResultFile file, float value) { *Reserve(file, 1) = value; }
    // The selected values of `values` (flags `sel`, `n` of them) in order.
    void PutSelected(ResultFile file, const float* values, const bool* sel, int n) {
        float* out = Reserve(file, static_cast<std::size_t>(n));
        std::size_t used = 0;
        for (int v = 0; v < n; ++v)
            if (sel[v]) out[used++] = values[v];
        ReturnStagedValues(Slot(file), static_cast<std::size_t>(n) - used);
    }
    // Room for `n` more values of the record of `file`; a full block staged
    // before goes to the file first.
    float* Reserve(ResultFile file, std::size_t n) {
        ResultFileSlot& slot = Slot(file);
        if (4 * slot.stagedCount >= kStagedBlockBytes) WriteStagedValues(slot);
        return StageValues(slot, n);
    }
    ResultFileSlot& Slot(ResultFile file);
    void PutPerType(ResultFile file, const std::vector<float>& values, int count, bool enabled);
    enum class BlockKind { Area, System, PricingZone, Owner };
    void WriteBlock(ResultFile f, const HourlyResultBlock& b, BlockKind kind,
                    const std::vector<float>* asRequirement = nullptr, const std::vector<float>* asServed = nullptr,
                    const std::vector<float>* asPrice = nullptr);
    // The unit's record from `out` on; returns the place after it.
    float* WriteUnit(float* out, const RecordedUnit& ref, const UnitHour& h);
    float MVA() const;
    std::FILE* File(tq::results::ResultFile file) const;

    TQData& m_data;
    TQOutputAccumulator& m_acc;
    std::vector<int> m_buses, m_areas, m_regions;
    std::vector<RecordedUnit> m_units;
    std::vector<RecordedLineRef> m_lines;
    std::vector<RampPseudoInterface> m_ramps;
    std::vector<SelectedCheckLine> m_selected;
    std::vector<int> m_commitCodes;
};
