// Pumped-storage price lines of a repeated day: from the first pass's prices
// each price-curve plant gets a pump line and a generation line, steered by
// its storage target, and its units' planned hours of the day are re-ordered
// by price and stretched to absorb the plant's storage surplus or deficit.
#include <algorithm>
#include <cmath>
#include <sstream>
#include <vector>

#include "common/CalendarDate.h"
#include "common/Log.h"
#include "common/SortHelpers.h"
#include "engine/core/TQData.h"
#include "engine/hydro/EnergySchedules.h"

namespace {

// Rounds to two decimals with an exact half going down: 2.346 becomes 2.35 and 2.344 becomes 2.34.
float Cents(float x) { return static_cast<float>(std::floor(x * 100.0 + 0.49) / 100.0); }

}  // namespace

// Blends neighbouring months over the first and last 8 days so the target does not jump at a
// month's edge. With 100 for the previous month and 200 for this one, day 4 gives 150 + 25 = 175
// and day 8 gives 200. January starts from startVolume and December ends on endVolume. m must be 1
// to 12, and t needs twelve entries.
float PSStorageTarget(const float* t, float startVolume, float endVolume, int d, int m, int days) {
    if (d <= 8) {
        if (m == 1) return startVolume + (t[0] - startVolume) * static_cast<float>(d) / 8;
        const float cur = t[m - 1], prev = t[m - 2];
        return (cur + prev) / 2 + (cur - prev) * static_cast<float>(d) / 8 / 2;
    }
    if (days - d <= 8) {
        if (m == 12) return endVolume - (endVolume - t[11]) * static_cast<float>(days - d) / 8;
        const float cur = t[m - 1], next = t[m];
        return (cur + next) / 2 - (next - cur) * static_cast<float>(days - d) / 8 / 2;
    }
    return t[m - 1];
}

int AdjustPSPriceLines(TQData& data, int day) {
    // A day whose first pass left load unserved keeps its pump line up and
    // does not carry its lines over to the next day.
    const auto& unserved = data.m_loopState.m_hourlyUnservedLoad;
    const bool shortage = std::any_of(unserved.begin(), unserved.end(), [](float mw) { return mw > 0.0f; });
    const TQControl& control = data.TQControl;
    const float adjusted = control.m_adjustedPumpingPrice;
    const int month = data.m_month >= 1 && data.m_month <= 12 ? data.m_month : 1;
    const int days = DaysInMonth(data.m_year, month);
    std::vector<PSPlantLoopState>& states = data.m_loopState.m_psPlant;
    // Grown but not shrunk or reset, because each plant's storage change and last lines carry over
    // from day to day.
    if (states.size() < data.PSPlantV.size()) states.resize(data.PSPlantV.size());
    for (std::size_t p = 0; p < data.PSPlantV.size(); ++p) {
        PSPlant& plant = data.PSPlantV[p];
        PSPlantLoopState& st = states[p];
        if (plant.ScheduleMode <= 3 || plant.NumUnits < 1 || plant.m_unitIndex.empty()) continue;
        const float eta = plant.PlantEfficiency, cbr = plant.CostBenefitRatio;
        float gcapSum = 0.0f, pcapSum = 0.0f;
        std::vector<float> gcap, pcap;
        for (int ui : plant.m_unitIndex) {
            PumpedStorageUnit& u = data.PSGenV[static_cast<std::size_t>(ui)];
            // A unit whose maximum equals its minimum cannot be varied and counts as zero
            // capacity. The entry is still pushed, so gcap[j] and pcap[j] stay aligned with
            // m_unitIndex[j].
            gcap.push_back(u.GCap == u.GCapMin ? 0.0f : u.GCap);
            pcap.push_back(u.PCap == u.PCapMin ? 0.0f : u.PCap);
            gcapSum += gcap.back();
            pcapSum += pcap.back();
            u.CycleEfficiency = eta;
        }
        float price[24];
        for (int h = 0; h < 24; ++h) {
            float v = st.m_hourPrice[static_cast<std::size_t>(h)];
            if (v < 0.0f) v = 1.0f;
            if (v > 200.0f) v = 200.0f;
            price[h] = v;
        }
        int order[24];
        SortedOrder(price, order, 24);
        const float pmin = price[order[0]], pmax = price[order[23]];
        const float e = gcapSum * plant.PlantCapFactor * 24;
        // Hours needed at full capacity, rounded up by the added 1: a capacity factor of 0.2 gives
        // 4.8 and so 5 generating hours; with eta 0.75 and equal pump capacity, 6.4 gives 7
        // pumping hours.
        const int nG = gcapSum > 0.0f ? static_cast<int>(e / gcapSum) + 1 : 1;
        const int nP = pcapSum > 0.0f && eta > 0.0f ? static_cast<int>(e / eta / pcapSum) + 1 : 1;
        // a is the highest pumping price that generation at pmax repays, b the lowest generating
        // price that repays pumping at pmin. The branches below keep pumpLine / genLine at eta /
        // cbr, except the shortage case, which moves the pump line alone.
        const float a = eta * pmax / cbr, b = pmin / eta * cbr;
        float pumpLine = 0.0f, genLine = 0.0f;
        if (pmin > a) {
            genLine = pmax;
            pumpLine = a;
        } else if (a < b) {
            // The spread is narrow, so both lines are drawn in. With eta / cbr 0.8, pmin 40 and
            // pmax 55, a is 44 and b is 50; s is about 0.953, giving lines near 41.95 and 52.44.
            const float s = std::sqrt((eta / cbr) * b / a);
            pumpLine = a * s;
            genLine = b / s;
        } else {
            const int hi = std::min(24, (nG + 1) / 2), lo = std::min(24, (nP + 1) / 2);
            float hsum = 0.0f, lsum = 0.0f;
            for (int k = 0; k < hi; ++k) hsum += price[order[23 - k]];
            for (int k = 0; k < lo; ++k) lsum += price[order[k]];
            const float hMean = hi > 0 ? hsum / static_cast<float>(hi) : pmax;
            const float lMean = lo > 0 ? lsum / static_cast<float>(lo) : pmin;
            // Means of 80 and 30 with eta / cbr 0.81 give m = 55 and r = 0.9, so lines of 49.5 and
            // 61.1. With adjusted 1.1, ex is 33 and replaces the pump line, which takes the
            // generation line down to 40.7.
            const float m = (hMean + lMean) / 2, r = std::sqrt(eta / cbr);
            pumpLine = m * r;
            genLine = m / r;
            const float ex = lMean * adjusted;
            if (ex < pumpLine) {
                if (!shortage) {
                    pumpLine = ex;
                    genLine = ex / eta * cbr;
                } else {
                    pumpLine = ex * 1.2f;
                }
            }
        }
        const float target = PSStorageTarget(plant.m_storageLevelByMonth.data(), plant.StartVolume, plant.EndVolume, day,
                                             month, days);
        // The storage change counts from StartVolume, so q is the surplus over the target.
        // Dividing by the room left on that side of the pond makes rho a signed share.
        const float q = st.m_storageChange + plant.StartVolume - target;
        const float denom = q >= 0.0f ? plant.MaxPondSize - target : target - plant.MinPondSize;
        const float rho = denom > 0.0f ? q / denom : 1.0f;
        const bool helms = plant.PlantName == "HELMS";
        // A surplus lowers both lines, favouring generation, and a deficit raises them: with
        // adjusted 1.1, rho 0.5 gives 0.95 and rho -0.5 gives 1.05. The plant matched by name
        // responds four times as strongly.
        const float f = 1 - (adjusted - 1) * rho * (helms ? 4.0f : 1.0f);
        if (helms) {
            std::ostringstream line;
            line << "HELM price adjustment, " << f << ", " << target << ", " << q << ", " << pumpLine << ", " << genLine;
            LogQuiet(line.str());
        }
        // At a full pond the pump line drops to 0; at an empty one the generation line doubles, to
        // hold back generation.
        if (st.m_storageChange >= plant.MaxPondSize - plant.StartVolume) {
            st.m_pumpLine = 0.0f;
            st.m_genLine = Cents(f * genLine);
        } else {
            st.m_pumpLine = Cents(f * pumpLine);
            st.m_genLine = Cents(st.m_storageChange <= plant.MinPondSize - plant.StartVolume ? genLine * 2 : f * genLine);
        }
        if (!shortage) {
            if (st.m_lastGenLine > 0.0f && st.m_pumpLine > st.m_lastGenLine) {
                st.m_pumpLine = st.m_lastGenLine - 0.1f;
                st.m_genLine = st.m_pumpLine / (eta / cbr);
            }
            if (st.m_lastPumpLine > 0.0f && st.m_lastPumpLine > st.m_genLine) {
                st.m_genLine = st.m_lastPumpLine + 0.1f;
                st.m_pumpLine = (eta / cbr) * st.m_genLine;
            }
            st.m_lastGenLine = st.m_genLine;
            st.m_lastPumpLine = st.m_pumpLine;
        }
        // Each unit's planned hours of the day, re-ordered by price and
        // stretched towards the storage target.
        // The surplus is shared by the plant's number of units as the plant
        // record gives it.
        float x = st.m_storageChange / static_cast<float>(plant.NumUnits);
        const int first = (day - 1) * 24;
        for (std::size_t j = 0; j < plant.m_unitIndex.size(); ++j) {
            PumpedStorageUnit& u = data.PSGenV[static_cast<std::size_t>(plant.m_unitIndex[j])];
            if (static_cast<int>(u.m_monthHourly.size()) < first + 24) continue;
            float* plan = u.m_monthHourly.data() + first;
            float sorted[24];
            std::copy(plan, plan + 24, sorted);
            std::sort(sorted, sorted + 24);
            // Ascending plan values go to hours in ascending price, so the strongest pumping lands
            // in the cheapest hour and the strongest generation in the dearest. The day's total
            // stays the same.
            for (int k = 0; k < 24; ++k) plan[order[k]] = sorted[k];
            if (std::fabs(x) <= 0.1f) continue;
            const float g = gcap[j], pc = pcap[j];
            float roomGen = 0.0f, roomPump = 0.0f;
            // Room is counted only in hours that already run in that direction; idle hours are
            // used later, and only if this room is too small.
            for (int h = 0; h < 24; ++h) {
                if (plan[h] > 0.0f) roomGen += g - plan[h];
                if (plan[h] < 0.0f) roomPump += plan[h] + pc;
            }
            if (x > 0.0f && roomGen > 1.0f) {
                if (x <= roomGen) {
                    for (int h = 0; h < 24; ++h) {
                        // Each hour gives up the same share of its spare capacity: with g 100,
                        // plans of 60 and 80 leave room 60, so x = 30 raises them to 80 and 90.
                        if (plan[h] > 0.0f) plan[h] += (g - plan[h]) * x / roomGen;
                    }
                    st.m_storageChange -= x;
                    x = 0.0f;
                } else {
                    for (int h = 0; h < 24; ++h) {
                        if (plan[h] > 0.0f) plan[h] = g;
                    }
                    st.m_storageChange -= roomGen;
                    x -= roomGen;
                    for (int h = 0; h < 24 && x > 1.0f; ++h) {
                        // What is left goes to idle hours in clock order, and only where the price
                        // reaches the generation line set above.
                        if (plan[h] != 0.0f || price[h] < st.m_genLine) continue;
                        plan[h] = std::min(x, g);
                        st.m_storageChange -= plan[h];
                        x -= plan[h];
                    }
                }
            } else if (x < 0.0f && roomPump > 1.0f) {
                // Storage gains only eta per unit pumped, so the room is compared after losses.
                // With x = -30, eta 0.75 and room 80, each hour uses half its room: 40 pumped, 30
                // stored.
                if (-x <= roomPump * eta) {
                    for (int h = 0; h < 24; ++h) {
                        if (plan[h] < 0.0f) plan[h] -= (plan[h] + pc) * (-x / roomPump / eta);
                    }
                    st.m_storageChange += -x;
                    x = 0.0f;
                } else {
                    for (int h = 0; h < 24; ++h) {
                        if (plan[h] < 0.0f) plan[h] = -pc;
                    }
                    st.m_storageChange += roomPump * eta;
                    x += roomPump * eta;
                    for (int h = 0; h < 24 && x < -1.0f; ++h) {
                        if (plan[h] != 0.0f || price[h] > st.m_pumpLine) continue;
                        // Dividing by eta turns the missing storage into the pumping energy that
                        // fills it.
                        const float pumped = std::min(pc, -x / eta);
                        plan[h] = -pumped;
                        st.m_storageChange += eta * pumped;
                        x += eta * pumped;
                    }
                }
            }
        }
    }
    return 0;
}
