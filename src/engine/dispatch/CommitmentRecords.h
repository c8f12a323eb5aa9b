// Records the quick-start and extra-commitment steps keep on a TQData: the
// own offers of quick-start units while their simplified offers are in the
// dispatch pass, and the run's extra-commitment records, which a commitment
// stage on another thread looks up.
#pragma once

#include <array>
#include <cstdint>
#include <mutex>
#include <vector>

// A thermal unit's offer of the hour as the quick-start step found it.
struct SavedThermalOffer {
    bool m_saved = false;
    int m_blockCount = 0;
    std::array<float, 7> m_blockMW{}, m_blockPrice{};
    float m_minCapacity = 0.0f, m_availableCapacity = 0.0f;  // MW
};

// Every non-empty extra-commitment record of the run: the hour of the year
// followed by the chosen thermal units. Appends and lookups are guarded; a
// lookup returns a copy.
class ExtraCommitHistory {
public:
    void Append(const std::vector<std::int32_t>& record);
    // The record of `hourIndex` (empty when none).
    std::vector<std::int32_t> Lookup(std::int32_t hourIndex) const;
    std::size_t Size() const;

private:
    mutable std::mutex m_mutex;
    std::vector<std::vector<std::int32_t>> m_records;
};
