// The hour writers of the result files, one per file, over the recorded sets
// of the year (gathered once per hour into vectors the writer keeps).
#pragma once

#include <algorithm>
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
    void Put(std::FILE* file, float value) { *Reserve(file, 1) = value; }
    // The selected values of `values` (flags `sel`, `n` of them) in order.
    void PutSelected(std::FILE* file, const float* values, const bool* sel, int n) {
        float* out = Reserve(file, static_cast<std::size_t>(n));
        std::size_t used = 0;
        for (int v = 0; v < n; ++v)
            if (sel[v]) out[used++] = values[v];
        m_used -= static_cast<std::size_t>(n) - used;
    }
    // Room for `n` more values of the record of `file` (a record of another
    // file is written out first).
    float* Reserve(std::FILE* file, std::size_t n) {
        if (file != m_recordFile) StartRecord(file);
        if (m_used + n > m_record.size()) m_record.resize(std::max(m_used + n, 2 * m_record.size()));
        float* at = m_record.data() + m_used;
        m_used += n;
        return at;
    }
    void StartRecord(std::FILE* file);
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
    std::vector<float> m_record;  // the first m_used values are the record
    std::size_t m_used = 0;
    std::FILE* m_recordFile = nullptr;
};
