// The hour writers of the result files, one per file, over the recorded sets
// of the year (gathered once per hour into vectors the writer keeps).
#pragma once

#include <cstdio>
#include <vector>

#include "common/results/ResultFileLayout.h"
#include "engine/output/writers/RecordedSets.h"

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
    void WriteNomogramHour();
    void WriteTransMultiMarketHour();
    void WriteBusHour();
    void WriteGeneratorHour();
    void WriteBlocks();  // areas, regions, combined, system, zones, owners
    void WriteShifterHour();
    void WriteDCLineHour();
    // Writes out the values held for the file written last.
    void Emit();

private:
    // The values of a record are gathered and go to the shared buffer in one
    // call per file (the same bytes and blocks as one call per value).
    void Put(std::FILE* file, float value);
    void PutPerType(std::FILE* file, const std::vector<float>& values, int count, bool enabled);
    enum class BlockKind { Area, System, PricingZone, Owner };
    void WriteBlock(std::FILE* f, const HourlyResultBlock& b, BlockKind kind,
                    const std::vector<float>* asRequirement = nullptr, const std::vector<float>* asServed = nullptr,
                    const std::vector<float>* asPrice = nullptr);
    void WriteUnit(std::FILE* f, const RecordedUnit& ref, const UnitHour& h);
    float MVA() const;
    std::FILE* File(tq::results::ResultFile file) const;

    TQData& m_data;
    TQOutputAccumulator& m_acc;
    std::vector<int> m_buses, m_areas, m_regions;
    std::vector<RecordedUnit> m_units;
    std::vector<RecordedLineRef> m_lines;
    std::vector<RampPseudoInterface> m_ramps;
    std::vector<SelectedCheckLine> m_selected;
    std::vector<float> m_record;
    std::FILE* m_recordFile = nullptr;
};
