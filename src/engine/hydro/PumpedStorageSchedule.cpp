// Pumped storage of a region for the month: option 2 follows each unit's
// 24-hour capacity pattern of the month's mode, scaled to its weekly energy;
// option 3 and above place each plant's generating blocks in the dearest and
// its pumping blocks in the cheapest hours of every day within the pond.
#include <algorithm>
#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "common/Log.h"
#include "common/SortHelpers.h"
#include "engine/core/TQData.h"
#include "engine/hydro/EnergySchedules.h"

namespace {

// Must equal the 16 in the row type of the out parameters, since the schedulers clear and index
// those rows by this constant. The text in CheckPSPlantSizes repeats the number as well.
constexpr int kMaxPlantUnits = 16;

// A start hour at or past the end hour marks a unit as out of service for the whole month.
bool EmptyRange(const Generator& g) { return g.MonthServiceStartHour >= g.MonthServiceEndHour; }

// Returns null for an index outside LoadAreaV, which callers must test. Otherwise the pointer
// reaches into the shared area load, so writes through it change that load.
float* AreaLoad(TQData& data, int area) {
    if (area < 0 || area >= static_cast<int>(data.LoadAreaV.size())) return nullptr;
    return data.LoadAreaV[static_cast<std::size_t>(area)].m_monthLoad.data();
}

std::string Text(double v) {
    std::ostringstream s;
    s << v;
    return s.str();
}

// A plant belongs to the region of its first unit; one with no usable first unit gets -1.
int PlantRegion(const TQData& data, const PSPlant& plant) {
    if (plant.m_unitIndex.empty()) return -1;
    const int u = plant.m_unitIndex.front();
    return u >= 0 && u < static_cast<int>(data.PSGenV.size()) ? data.PSGenV[static_cast<std::size_t>(u)].RegionIndex : -1;
}

}  // namespace

// The schedulers cut a plant off at 16 units without a message, so this check is what reports a
// larger one.
int CheckPSPlantSizes(const TQData& data) {
    for (const PSPlant& plant : data.PSPlantV) {
        if (plant.m_unitIndex.size() > static_cast<std::size_t>(kMaxPlantUnits)) {
            LogError("Pumped storage plant " + plant.PlantName + " has " + std::to_string(plant.m_unitIndex.size()) +
                     " units; at most 16 are supported.");
            return 1;
        }
    }
    return 0;
}

// Checks one unit at a time and stops at the first error, so units handled earlier in the loop
// keep their schedules and their load changes. out is overwritten by each scheduled unit and ends
// up holding the last one. Each unit's m_monthHourly must already hold at least `hours` values.
int SchedulePSWeeklyPattern(int month, int hours, TQData& data, int region, float* shape, float* out) {
    // Only a flag of 0 takes the schedules off the region's shape, so that later units or plants
    // see the load that remains; the area loads are reduced either way.
    const bool takeOff = data.TQControl.m_hydroDispatchFlag == 0;
    for (PumpedStorageUnit& u : data.PSGenV) {
        if (u.RegionIndex != region) continue;
        if (EmptyRange(u)) {
            // Out of service all month: no schedule is left from an earlier month.
            std::fill(u.m_monthHourly.begin(), u.m_monthHourly.begin() + hours, 0.0f);
            continue;
        }
        const int mode = month >= 1 && month <= 12 ? u.MonthlyMode[static_cast<std::size_t>(month - 1)] : 0;
        if (mode < 1 || mode > 3) {
            LogQuiet("Error: Monthly mode " + std::to_string(mode) + " is not 1, 2 or 3 for PS Unit " + u.GeneratorName);
            return 1;
        }
        const std::array<float, 24>& pattern = u.HourlyCap[static_cast<std::size_t>(mode - 1)];
        // fsum is the negative sum of the pumping hours, l and hmin their largest and smallest
        // size; bsum, t and o are the same for generation. Zero hours do not enter o, which would
        // otherwise become 0 and be divided by below.
        float fsum = 0.0f, l = 0.0f, hmin = 1e9f, bsum = 0.0f, t = 0.0f, o = 1e9f;
        bool pumps = false, generates = false;
        for (float v : pattern) {
            if (v < 0.0f) {
                pumps = true;
                fsum += v;
                l = std::max(l, -v);
                hmin = std::min(hmin, -v);
            } else {
                bsum += v;
                t = std::max(t, v);
                if (v > 0.0f) {
                    generates = true;
                    o = std::min(o, v);
                }
            }
        }
        if (!pumps || !generates) {
            LogQuiet("Error: The daily schedule of PS Unit " + u.GeneratorName +
                     " needs both pumping and generating hours: check daily schedule");
            return 1;
        }
        const double eff = u.CycleEfficiency;
        // Weekly pumping energies at which the scaled pattern meets a capacity limit: c and i are
        // lower bounds from the smallest generating and pumping hours, g and e upper bounds from
        // the largest. Division by eff turns generation into pumping energy. Eight hours at -100
        // and six at 100, with PCap 200, GCap 150 and eff 0.75, give g = 11200 and e = 8400, so
        // 8400 is the maximum.
        const double c = static_cast<double>(u.GCapMin / o * bsum) * 7 / eff;
        const double g = -static_cast<double>(u.PCap / l * fsum) * 7;
        const double i = -static_cast<double>(u.PCapMin / hmin * fsum) * 7;
        const double e = static_cast<double>(u.GCap / t * bsum) * 7 / eff;
        // A lower bound above an upper bound means no weekly energy can fit this pattern, so the
        // pattern itself is reported before the energy is tested.
        if (c > g) {
            LogQuiet("Error: Generation weighs too much for PS Unit " + u.GeneratorName + ": check daily schedule");
            return 1;
        }
        if (i > e) {
            LogQuiet("Error: Pumping weighs too much for PS Unit " + u.GeneratorName + ": check daily schedule");
            return 1;
        }
        if (std::max(c, i) > u.WeeklyEnergy) {
            LogQuiet("Error: Weekly Energy too small for PS Unit " + u.GeneratorName +
                     ": minimum required = " + Text(std::max(c, i)));
            return 1;
        }
        if (u.WeeklyEnergy > std::min(g, e)) {
            LogQuiet("Error: Weekly Energy too large for PS Unit " + u.GeneratorName +
                     ": maximum possible = " + Text(std::min(g, e)));
            return 1;
        }
        const float m = u.WeeklyEnergy / 7;
        float profile[24];
        for (int k = 0; k < 24; ++k) {
            const float v = pattern[static_cast<std::size_t>(k)];
            // v and fsum are both negative, so the factor -1 keeps pumping negative. With 1000 a
            // day, eight equal pumping hours get -125 each; at efficiency 0.75 six equal
            // generating hours get 125 each, so the stored 750 is used up within the day.
            if (v < 0.0f) profile[k] = fsum == 0.0f ? 0.0f : m * -1.0f * v / fsum;
            else profile[k] = bsum == 0.0f ? 0.0f : m * u.CycleEfficiency * v / bsum;
        }
        float* area = AreaLoad(data, u.LoadAreaIndex);
        for (int h = 0; h < hours; ++h) {
            const float v = profile[h % 24];
            out[h] = v;
            u.m_monthHourly[static_cast<std::size_t>(h)] = v;
            // Pumping is negative, so subtracting v raises the load in pumping hours and lowers it
            // in generating hours.
            if (takeOff) shape[h] -= v;
            if (area != nullptr) area[h] -= v;
        }
    }
    return 0;
}

// Plants are handled one after another in order of size, and out is a shared work table: each
// plant's rows must be copied to its units before the next plant clears them.
int SchedulePSPlants(int month, int hours, TQData& data, int region, float* shape, float (*out)[16]) {
    (void)month;
    std::vector<int> plants;
    for (std::size_t p = 0; p < data.PSPlantV.size(); ++p) {
        if (PlantRegion(data, data.PSPlantV[p]) == region) plants.push_back(static_cast<int>(p));
    }
    if (plants.empty()) return 0;
    std::vector<float> key(plants.size());
    for (std::size_t k = 0; k < plants.size(); ++k) {
        const PSPlant& plant = data.PSPlantV[static_cast<std::size_t>(plants[k])];
        double g = plant.m_totalGCap, p = plant.m_totalPCap;
        for (int u : plant.m_unitIndex) {
            const PumpedStorageUnit& unit = data.PSGenV[static_cast<std::size_t>(u)];
            if (EmptyRange(unit)) {
                g -= unit.GCap;
                p -= unit.PCap;
            }
        }
        // SortedOrder sorts ascending, so the minus sign puts the plant with the largest capacity
        // times efficiency first. The geometric mean of pumping and generating capacity keeps a
        // plant that is strong in one direction only from ranking high.
        key[k] = -static_cast<float>(std::sqrt(p * g) * plant.PlantEfficiency);
    }
    std::vector<int> order(plants.size());
    SortedOrder(key.data(), order.data(), static_cast<int>(plants.size()));
    const bool takeOff = data.TQControl.m_hydroDispatchFlag == 0;
    for (int k : order) {
        const int p = plants[static_cast<std::size_t>(k)];
        if (SchedulePSPlantDays(data, p, shape, hours, out) != 0) return 1;
        const PSPlant& plant = data.PSPlantV[static_cast<std::size_t>(p)];
        for (std::size_t j = 0; j < plant.m_unitIndex.size() && j < kMaxPlantUnits; ++j) {
            PumpedStorageUnit& unit = data.PSGenV[static_cast<std::size_t>(plant.m_unitIndex[j])];
            float* area = AreaLoad(data, unit.LoadAreaIndex);
            for (int h = 0; h < hours; ++h) {
                const float v = out[h][j];
                unit.m_monthHourly[static_cast<std::size_t>(h)] = v;
                if (area != nullptr) area[h] -= v;
                if (takeOff) shape[h] -= v;
            }
        }
    }
    return 0;
}

namespace {

// Hours of the day ordered by ascending working load.
void Order(const float* w, int* order) { SortedOrder(w, order, 24); }

}  // namespace

// Plans each day on its own, in up to 20 attempts. An attempt sizes the generating and pumping
// slots, places them by load on a working copy and checks the result; a failure starts over with a
// smaller capacity factor. shape itself is not changed, which is left to the caller, and the
// result is 0 even when the last attempt still fails its checks.
int SchedulePSPlantDays(TQData& data, int plantIndex, float* shape, int hours, float (*out)[16]) {
    PSPlant& plant = data.PSPlantV[static_cast<std::size_t>(plantIndex)];
    const int u = static_cast<int>(std::min<std::size_t>(plant.m_unitIndex.size(), kMaxPlantUnits));
    float gcap[kMaxPlantUnits] = {}, gmin[kMaxPlantUnits] = {}, pcap[kMaxPlantUnits] = {}, pmin[kMaxPlantUnits] = {};
    float sumGMin = 0.0f, sumPMin = 0.0f;
    for (int j = 0; j < u; ++j) {
        const PumpedStorageUnit& unit = data.PSGenV[static_cast<std::size_t>(plant.m_unitIndex[static_cast<std::size_t>(j)])];
        // Skipped units keep zero capacity but also keep their column, so j still matches
        // m_unitIndex[j].
        if (EmptyRange(unit)) continue;
        gcap[j] = unit.GCap;
        gmin[j] = unit.GCapMin;
        pcap[j] = unit.PCap;
        pmin[j] = unit.PCapMin;
        sumGMin += gmin[j];
        sumPMin += pmin[j];
    }
    const float sg = static_cast<float>(plant.m_totalGCap), sp = static_cast<float>(plant.m_totalPCap);
    const float eta = plant.PlantEfficiency;
    for (int h = 0; h < hours; ++h) {
        for (int j = 0; j < kMaxPlantUnits; ++j) out[h][j] = 0.0f;
    }
    // 744 is 31 days of 24 hours, enough for the longest month.
    if (plant.m_monthHourly.size() < 744) plant.m_monthHourly.resize(744, 0.0);
    const int month = data.m_month >= 1 && data.m_month <= 12 ? data.m_month : 1;
    // Only whole days are planned; hours past the last full day keep the zeros written above.
    const int days = hours / 24;
    for (int d = 0; d < days; ++d) {
        const float* day = shape + 24 * d;
        // Taken afresh for each day, so the cuts made for one difficult day do not carry into the
        // next.
        float cf = plant.m_capacityFactorByMonth[static_cast<std::size_t>(month - 1)];
        int mark[24][kMaxPlantUnits];
        float amount[24][kMaxPlantUnits];
        float lev[24];
        for (int attempt = 0; attempt < 20; ++attempt) {
            float w[24];
            int order[24];
            for (int k = 0; k < 24; ++k) {
                // Each attempt starts again from the untouched day load, empty marks and
                // StartVolume; the pond level does not carry over from the day before.
                w[k] = day[k];
                lev[k] = plant.StartVolume;
                for (int j = 0; j < kMaxPlantUnits; ++j) {
                    mark[k][j] = 0;
                    amount[k][j] = 0.0f;
                }
            }
            Order(w, order);
            bool retry = false;
            // Slots are hours of plant operation. With sg and sp 400, cf 0.2 and eta 0.75, f is
            // 1920 and gives 5 generating slots; hEnergy is 2560 and gives 7 pumping slots.
            float f = sg * cf * 24;
            int g = sg > 0.0f ? static_cast<int>(f / sg) + 1 : 0;
            float hEnergy = eta > 0.0f ? f / eta : 0.0f;
            int n = sp > 0.0f ? static_cast<int>(hEnergy / sp) + 1 : 0;
            // A day has 24 hours, so pumping is capped at the energy of 23 full slots, and
            // generation is derived again from what that pumping stores.
            if (n > 24) {
                n = 24;
                hEnergy = 23 * sp;
                f = hEnergy * eta;
                g = static_cast<int>(f / sg + 1);
            }
            g = std::min(g, 24);
            float genSlot[24][kMaxPlantUnits] = {}, pumpSlot[24][kMaxPlantUnits] = {};
            for (int s = 0; s < g; ++s) {
                for (int j = 0; j < u; ++j) genSlot[s][j] = gcap[j];
            }
            for (int s = 0; s < n; ++s) {
                for (int j = 0; j < u; ++j) pumpSlot[s][j] = pcap[j];
            }
            // The partial slot 0 (or slots 0 and 1 at the minimums).
            auto partial = [&](float (*slot)[kMaxPlantUnits], int count, float energy, float total, float sumMin,
                               const float* cap, const float* mins, const char* what) {
                if (count <= 0 || total <= 0.0f) return;
                // Full slots are taken out first and slot 0 gets the rest. With 5 slots, total 400
                // and energy 1920 the rest is 320; a unit with cap 100 and minimum 50, one of four
                // alike, gets 50 + 0.25 x 120 = 80.
                const float rest = energy - static_cast<float>(count - 1) * total;
                if (rest >= sumMin) {
                    for (int j = 0; j < u; ++j) slot[0][j] = mins[j] + cap[j] / total * (rest - sumMin);
                    return;
                }
                // A rest below the summed minimums cannot run alone, so it is pooled with one full
                // slot and split evenly over slots 0 and 1. For those four units a rest of 100
                // gives r2 = 100 and 62.5 per unit and slot, 500 in all.
                float r2 = rest + total - 2 * sumMin;
                if (r2 < 0.0f) {
                    LogQuiet("PS Units in plant " + plant.PlantName + ": " + what + " > 50% " +
                             (what[0] == 'G' ? "GenMaxCap" : "PumpMaxCap") + ", check data");
                    r2 = 0.0f;
                }
                for (int j = 0; j < u; ++j) {
                    slot[0][j] = mins[j] + cap[j] / total * r2 * 0.5f;
                    slot[1][j] = slot[0][j];
                }
            };
            partial(genSlot, g, f, sg, sumGMin, gcap, gmin, "GenMinCap");
            partial(pumpSlot, n, hEnergy, sp, sumPMin, pcap, pmin, "PumpMinCap");
            if (plant.FixedPumping) {
                float change = 0.0f;
                for (int s = 0; s < n; ++s) {
                    for (int j = 0; j < u; ++j) {
                        const float v = pumpSlot[s][j];
                        // Fixed pumping runs at full capacity or not at all, so each unit's slot
                        // is rounded at half its capacity. If the rounding shifts the total by
                        // more than 5% of one full plant hour, the attempt is repeated with less
                        // energy.
                        const float to = v < 0.5f * pcap[j] ? 0.0f : pcap[j];
                        change += v - to;
                        pumpSlot[s][j] = to;
                    }
                }
                if (std::fabs(change) > 0.05f * sp) retry = true;
            }
            // Placing a slot reorders the hours at once, so the next choice sees the load
            // including this one. The pond level changes from hour h to the end of the day, and
            // only eta of the pumped energy arrives in it.
            auto placePump = [&](int h, int j, float v) {
                w[h] += v;
                // Pumping marks count 100 and generation marks 1, so the sum over at most 16 units
                // shows both: 201 means two units pumping and one generating.
                mark[h][j] = 100;
                amount[h][j] = -v;
                Order(w, order);
                for (int k = h; k < 24; ++k) lev[k] += eta * v;
            };
            auto placeGen = [&](int h, int j, float v) {
                w[h] -= v;
                mark[h][j] = 1;
                amount[h][j] = v;
                Order(w, order);
                for (int k = h; k < 24; ++k) lev[k] -= v;
            };
            // Unequal counts: the surplus slots of one kind first, without a pond check.
            if (n > g) {
                float top = 0.0f;
                for (int j = 0; j < u; ++j) top += pumpSlot[n - 1][j];
                // The pond room in full slots, rounded to nearest: room 1000 and slots of 400 give
                // 3. It is then limited to the surplus n - g.
                int k = top > 0.0f ? static_cast<int>((plant.MaxPondSize - plant.StartVolume) / top + 0.5f) : 0;
                k = std::min(k, n - g);
                if (k > 0) {
                    const int from = n - 1;
                    // Slots placed here leave the count, so the main assignment does not place
                    // them again. They are taken from the top, which leaves the partial slot 0 for
                    // later.
                    n -= k;
                    for (int s = from; s > from - k; --s) {
                        for (int j = 0; j < u; ++j) {
                            for (int q = 0; q < 24; ++q) {
                                const int h = order[q];
                                // One slot per unit and hour: the search passes over hours this
                                // unit already uses and takes the next in load order.
                                if (mark[h][j] != 0) continue;
                                placePump(h, j, pumpSlot[s][j]);
                                break;
                            }
                        }
                    }
                }
            } else if (g > n) {
                float top = 0.0f;
                for (int j = 0; j < u; ++j) top += genSlot[g - 1][j];
                // The mirror case draws on the water above MinPondSize at the start of the day,
                // and the slots go to the highest loads.
                int k = top > 0.0f ? static_cast<int>((plant.StartVolume - plant.MinPondSize) / top + 0.5f) : 0;
                k = std::min(k, g - n);
                if (k > 0) {
                    const int from = g - 1;
                    g -= k;
                    for (int s = from; s > from - k; --s) {
                        for (int j = 0; j < u; ++j) {
                            for (int q = 23; q >= 0; --q) {
                                const int h = order[q];
                                if (mark[h][j] != 0) continue;
                                placeGen(h, j, genSlot[s][j]);
                                break;
                            }
                        }
                    }
                }
            }
            // Main assignment: pumping and generating slots alternately, highest first.
            bool ended = false;
            for (int j = 0; j < u && !ended; ++j) {
                int pumpLeft = n, genLeft = g;
                // When the starting pond holds less than a tenth of an hour of this unit's full
                // generation, its pumping is limited to hours 0 to 12, so that water is in place
                // for later generation.
                const bool early = 0.1f * gcap[j] > plant.StartVolume - plant.MinPondSize;
                bool pumpTurn = true;
                // Turns alternate so that pumping makes water for generation and generation makes
                // room for pumping. When one kind runs out, its turn passes without effect and the
                // other continues.
                while ((pumpLeft > 0 || genLeft > 0) && !ended) {
                    if (pumpTurn && pumpLeft > 0) {
                        const float v = pumpSlot[pumpLeft - 1][j];
                        int found = -1;
                        for (int q = 0; q < 24 && found < 0; ++q) {
                            const int h = order[q];
                            if (mark[h][j] != 0 || (early && h > 12)) continue;
                            bool fits = true;
                            // The limit is tested for each hour from h on, because a slot shifts
                            // the level for the rest of the day; a fit at h alone could overfill
                            // the pond later.
                            for (int k = h; k < 24 && fits; ++k) fits = lev[k] + eta * v <= plant.MaxPondSize;
                            if (fits) found = h;
                        }
                        // No hour fits, so the whole attempt ends here; the remaining slots and
                        // units are not tried.
                        if (found < 0) {
                            retry = true;
                            ended = true;
                            break;
                        }
                        placePump(found, j, v);
                        --pumpLeft;
                    } else if (!pumpTurn && genLeft > 0) {
                        const float v = genSlot[genLeft - 1][j];
                        int found = -1;
                        for (int q = 23; q >= 0 && found < 0; --q) {
                            const int h = order[q];
                            if (mark[h][j] != 0) continue;
                            bool fits = true;
                            for (int k = h; k < 24 && fits; ++k) fits = lev[k] - v >= plant.MinPondSize;
                            if (fits) found = h;
                        }
                        if (found < 0) {
                            retry = true;
                            ended = true;
                            break;
                        }
                        placeGen(found, j, v);
                        --genLeft;
                    }
                    pumpTurn = !pumpTurn;
                }
                if (!ended && retry) ended = true;
            }
            if (!retry) {
                for (int k = 0; k < 24 && !retry; ++k) {
                    int sum = 0;
                    for (int j = 0; j < u; ++j) sum += mark[k][j];
                    // Rejects an hour in which some units of the plant pump while others generate.
                    if (sum > 100 && sum % 100 >= 1) retry = true;
                }
                if (!retry) {
                    float genLow = 1000000.0f, pumpHigh = 0.0f;
                    for (int k = 0; k < 24; ++k) {
                        const float placed = day[k] - w[k];
                        if (placed > 0.0f) genLow = std::min(genLow, w[k]);
                        if (placed < 0.0f) pumpHigh = std::max(pumpHigh, w[k]);
                    }
                    // Compares the highest load left in a pumping hour with the lowest left in a
                    // generating hour, both above kShapeOffset. Values of 960 and 1000 give 0.96,
                    // so the two are too close to be worth the cycle and the attempt is repeated.
                    if ((pumpHigh - kShapeOffset) / (genLow - kShapeOffset) > 0.95f) retry = true;
                }
            }
            // Stored on each attempt, so the levels kept belong to the same attempt as the amounts
            // copied out below.
            for (int k = 0; k < 24; ++k) plant.m_monthHourly[static_cast<std::size_t>(24 * d + k)] = lev[k];
            if (!retry) break;
            // The cuts compound: the 20th attempt runs at about 38% of the month's capacity
            // factor, and its placement is kept whatever the checks say.
            cf = cf * 0.95f;
        }
        for (int k = 0; k < 24; ++k) {
            for (int j = 0; j < u; ++j) out[24 * d + k][j] = amount[k][j];
        }
    }
    return 0;
}
