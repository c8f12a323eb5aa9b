// Flow limits of the hour's pass: monitored and recorded lines, contingency
// check lines.
#include "engine/core/TQData.h"
#include "engine/core/WorkerPool.h"
#include "engine/dispatch/DispatchLP.h"

namespace {

// Turns branch and interface ratings into the per-unit flow limits of one dispatch or commitment
// pass. SetTransmissionLimits picks a rating selector from the mode, sets the monitored and
// recorded lines with it, then goes through the contingency check lines with a selector of their
// own. SelectedRating supplies a rating together with its matching derate (1.0 outside summer),
// and Limit scales the two; a selector other than 0 or 1 means RateC. Check lines on interfaces
// bypass both helpers.
float SelectedRating(const Branch& b, int selector, bool summer, float& derate) {
    switch (selector) {
    case 0:
        derate = summer ? b.DerateA : 1.0f;
        return b.RateA;
    case 1:
        derate = summer ? b.DerateB : 1.0f;
        return b.RateB;
    default:
        derate = summer ? b.DerateC : 1.0f;
        return b.RateC;
    }
}

// Rating (MW) to per-unit limit: summer derate, line multiplier (not for DC
// lines), MVA base.
float Limit(const TQData& data, const Branch& b, float ratingMW, float derate) {
    float v = ratingMW * derate;
    if (b.m_type != kBranchDCLine) v *= data.TQControl.m_lineRatingMultiplier;
    return v / data.TQControl.m_baseMVA;
}

} // namespace

void SetTransmissionLimits(TQData& data) {
    const TQControl& c = data.TQControl;
    const bool summer = data.m_dispatchRecords.m_isSummer;
    int selector = data.m_dispatchMode ? c.m_ratingN0ED : c.m_ratingN0UC;
    // In a Monte Carlo dispatch pass, one outage event with m_state 0 is enough to switch all
    // monitored and recorded lines to m_mcTransRating; -1 there keeps the normal rating.
    if (data.m_dispatchMode && c.m_monteCarlo && c.m_mcTransRating != -1) {
        for (const auto& e : data.TransOutageEventV) {
            if (e.m_state == 0) {
                selector = c.m_mcTransRating;
                break;
            }
        }
    }
    GSFLayout& layout = data.m_network.m_layout;
    auto lineLimit = [&](int branch) {
        // A branch index out of range gives a limit of 0, not an unlimited line.
        if (branch < 0 || std::size_t(branch) >= data.BranchV.size()) return 0.0f;
        const Branch& b = data.BranchV[std::size_t(branch)];
        float derate = 1.0f;
        const float rating = SelectedRating(b, selector, summer, derate);
        return Limit(data, b, rating, derate);
    };
    // A large network's lines are shared with the workers: each reads its
    // branch record (a cache miss each) and writes only its own limit.
    auto setLimits = [&](auto& lines) {
        const int count = int(lines.size());
        auto set = [&](int begin, int end) {
            for (int k = begin; k < end; ++k) lines[std::size_t(k)].m_limit = lineLimit(lines[std::size_t(k)].m_branchIndex);
        };
        data.LinePool().RunTasks(count, set, WorkerPool::kMinSharedRecordTasks);
    };
    setLimits(layout.m_monitoredLines);
    setLimits(layout.m_recordedLines);

    const int checkSelector = data.m_dispatchMode ? c.m_ratingN1ED : c.m_ratingN1UC;
    for (auto& ct : data.ContingencyV) {
        const bool enforced = data.m_dispatchMode ? ct.m_dispatch != 0 : ct.m_commitment != 0;
        for (auto& line : ct.m_checkLines) {
            // A check line the screening left out keeps the limit it had.
            if (line.m_selected == 0) continue;
            if (line.CheckLineType == 2) {
                const int k = line.m_elementIndex;
                if (k < 0 || k >= data.m_interfaceCount) continue;
                const Interface& f = data.InterfaceV[std::size_t(k)];
                const bool on = data.m_dispatchMode ? f.m_dispatch : f.m_commitment;
                // A switched-off interface gets 99999 directly in per unit. Otherwise the line's
                // own Rating wins over the interface's contingency limit, with -1 meaning that
                // none was given.
                if (!on) line.m_limit = 99999.0f;
                else if (line.Rating != -1.0f) line.m_limit = line.Rating / c.m_baseMVA;
                else line.m_limit = data.m_dispatchRecords.m_interfaces[std::size_t(k)].m_contingencyLimit;
                continue;
            }
            const int bi = line.m_elementIndex;
            if (bi < 0 || std::size_t(bi) >= data.BranchV.size()) continue;
            const Branch& b = data.BranchV[std::size_t(bi)];
            float derate = 1.0f;
            float rating = SelectedRating(b, checkSelector, summer, derate);
            if (line.Rating != -1.0f) rating = line.Rating;
            // Comes after the line's own Rating so that it overrides that too. This 99999 is in MW
            // and still passes through Limit: with a base of 100 and both factors at 1 it becomes
            // 999.99 per unit.
            if (!enforced) rating = 99999.0f;
            line.m_limit = Limit(data, b, rating, derate);
        }
    }
}
