/*
 * Plans one day of output for storage units that receive an hourly input from a curve, and then
 * accounts the hours as they are dispatched. The day plan builds each unit's input, searches for
 * the shaving level whose output matches the energy at hand, and runs every trial through an
 * hour-by-hour store simulation that corrects the output in place. The hourly step books one hour
 * with its given output and simulates the remaining hours again from the new level. All steps
 * share the unit's StorageLoopState: m_level is overwritten by each simulation, while the
 * day-start store and the last-hour flags are only read once the state exists. The day plan must
 * run before the hourly step, which relies on the levels it left.
 */
#include "engine/hydro/EnergyStorageSchedule.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <vector>

#include "common/CalendarDate.h"
#include "common/SortHelpers.h"
#include "engine/core/TQData.h"
#include "engine/hydro/StorageSchedules.h"

namespace {

// Flows at or below this count as zero, so that rounding remainders create no starts or stops.
constexpr float kEps = 1e-6f;

// Starts, stops and spill of one simulated day.
struct DayCounts {
    // The two start counts are made equal again after each hour, so they work as a balance and not
    // as independent totals.
    int genStarts = 0, inputStarts = 0, stops = 0;
    float spill = 0.0f;
    // -1 means no hour has spilled yet.
    int firstSpillHour = -1;
};

// The state list grows on first use, and a new entry starts from the unit's InitialStorage while
// existing entries keep their values. The first call sizes the list for all units, so references
// held by callers stay valid through nested calls as long as no unit is added.
StorageLoopState& StateOf(TQData& data, int unit) {
    std::vector<StorageLoopState>& states = data.m_loopState.m_storage;
    if (states.size() < data.EnergyStorageV.size()) {
        const std::size_t old = states.size();
        states.resize(data.EnergyStorageV.size());
        for (std::size_t i = old; i < states.size(); ++i) states[i].m_storageDayStart = data.EnergyStorageV[i].InitialStorage;
    }
    return states[static_cast<std::size_t>(unit)];
}

// Start counting of one hour: a generation start after an hour without
// generation, an input start after an hour without input; the store pays or
// gets back one start-up loss while the two counts differ.
void CountStarts(const EnergyStorageUnit& u, float x, float input, bool prevGenerating, bool prevInput, DayCounts& c,
                 float& L) {
    if (x > kEps && !prevGenerating) ++c.genStarts;
    if (input > kEps && !prevInput) ++c.inputStarts;
    // Since the counts were equal before this hour, they differ only when exactly one kind of
    // start happened in it. With a StartupLoss of 5, input starting at hour 3 returns 5 to the
    // store and generation starting at hour 10 takes 5 out; both starting in the same hour change
    // nothing.
    if (c.inputStarts > c.genStarts) {
        L += u.StartupLoss;
        c.genStarts = c.inputStarts;
    } else if (c.genStarts > c.inputStarts) {
        L -= u.StartupLoss;
        c.inputStarts = c.genStarts;
    }
}

// One hour of the day simulation (store at the start P, input I, proposed
// output x, corrected in place); the store at the end of the hour.
// `prevOutput` is the previous hour's output (hour 0: the previous day's
// last hour given by the flags).
float SimulateHour(const EnergyStorageUnit& u, const StorageLoopState& s, int h, float P, float I, float prevOutput,
                   bool prevInput, float& x, DayCounts& c, bool countStops) {
    const float eff = u.StorageEfficiency;
    const bool first = h == 0;
    const bool prevGenerating = first ? s.m_generatedLastHour : prevOutput > kEps;
    // The tank loss can empty the store but not make it negative.
    float L = P <= u.TankLoss ? 0.0f : P - u.TankLoss;
    // Energy the store can give.
    if (first) {
        // In hour 0 the output is cut to the store first and raised to Gen_Min afterwards. Later
        // hours do it the other way round, so there the store limit may push x below Gen_Min
        // again, which the minimum-output step at the end settles.
        if (0.0f < x && P < x && P > u.TankLoss + u.PumpLoss) x = P - u.TankLoss - u.PumpLoss;
        if (x > kEps && x < u.Gen_Min) x = u.Gen_Min;
    } else {
        if (x > kEps && x < u.Gen_Min) x = u.Gen_Min;
        // An hour that follows an idle one must also leave room for the start-up loss; a running
        // unit is limited by the pump and tank losses alone.
        if (!(prevOutput > 0.0f) && P - u.StartupLoss - x + I - u.PumpLoss - u.TankLoss < 0.0f) {
            x = P - u.TankLoss - u.StartupLoss - u.PumpLoss + I;
        } else if (P - x + I - u.PumpLoss - u.TankLoss < 0.0f) {
            x = P - u.TankLoss - u.PumpLoss + I;
        }
    }
    // Flow limits into and out of the store. Input beyond what the store
    // takes in an hour is given out, up to the unit's maximum; the rest is
    // spilled (never a schedule above Gen_Max).
    if (I - x > u.MaxToStorage) {
        x = std::min(I - u.MaxToStorage, std::max(x, u.Gen_Max));
        I = std::min(I, x + u.MaxToStorage);
    }
    if (x - I > u.MaxFromStorage && I > kEps) x = I + u.MaxFromStorage;
    // This leaves no reserve yet; the withdrawal branch below takes it back. With L = 30, I = 10,
    // StorageMin = 5, PumpLoss = 2 and x = 60, x becomes 40 here, L then falls to -2, and the
    // branch lowers x by 7 to 33 and sets L to 5.
    if (!first && x > I + L - u.StorageMin) x = I + L;
    // When input and output match, the input passes straight through: no pump loss is charged and
    // the store loses only the tank loss.
    if (std::fabs(I - x) > kEps) {
        // Charging counts only if the net input after efficiency exceeds the pump loss.
        if ((I - x) * eff > u.PumpLoss) {
            L += (I - x) * eff - u.PumpLoss;
            if (L > u.StorageMAX) {
                float spilled = 0.0f;
                if (first) {
                    const float wanted = x + (eff > 0.0f ? (L - u.StorageMAX) / eff : 0.0f);
                    x = std::min(wanted, u.Gen_Max);
                    if (wanted - u.Gen_Max > 0.0f) spilled = wanted - u.Gen_Max;
                } else {
                    // An output above Gen_Max comes down to it here (a negative
                    // rise); the store takes the difference back.
                    const float rise = std::min(eff > 0.0f ? (L - u.StorageMAX) / eff : 0.0f, u.Gen_Max - x);
                    x += rise;
                    L -= rise * eff;
                    if (L > u.StorageMAX) spilled = L - u.StorageMAX;
                }
                if (spilled > 0.0f) {
                    c.spill += spilled;
                    if (c.firstSpillHour < 0) c.firstSpillHour = h;
                }
                L = u.StorageMAX;
            }
        } else if (x - I <= u.PumpLoss) {
            // The net flow is too small to pay for pumping in either direction. A small input is
            // either topped up from the store to Gen_Min, even if the hour was proposed as off, or
            // stored whole with the unit off; an input of at least Gen_Min is passed through up to
            // Gen_Max.
            if (I < u.Gen_Min) {
                const float loss = first ? 0.0f : u.PumpLoss;
                if (I + L - loss < u.Gen_Min) {
                    x = 0.0f;
                    L += eff * I;
                } else {
                    x = u.Gen_Min;
                    L -= u.Gen_Min - I + loss;
                }
            } else {
                x = std::min(I, u.Gen_Max);
            }
        } else {
            L += I - x - u.PumpLoss;
            // Output gives way to the reserve: x is lowered by just the shortfall, which leaves
            // the store at StorageMin.
            if (L < u.StorageMin) {
                x += L - u.StorageMin;
                L = u.StorageMin;
            }
            if (first) {
                if (!s.m_generatedLastHour && x > 0.0f && P - u.StartupLoss - x + I - u.PumpLoss - u.TankLoss < 0.0f)
                    x = P - u.TankLoss - u.StartupLoss - u.PumpLoss + I;
                if (x < 0.0f && I < 0.0f) x = I;
            } else if (x < 0.0f) {
                x = 0.0f;
            }
        }
    }
    // CountStarts sees the output as the flow limits left it, not the value that the
    // minimum-output step may set.
    const float afterFlows = x;
    // Minimum output, or off.
    if (first) {
        if (countStops && x <= kEps && s.m_generatedLastHour) ++c.stops;
    } else if (x <= kEps) {
        if (countStops && prevGenerating) ++c.stops;
    } else if (x < u.Gen_Min) {
        // Raising the output to Gen_Min draws the difference from the store. With x = 6, Gen_Min =
        // 10 and StorageMin = 15, a store of 20 allows it and ends at 16, while a store of 18
        // would fall to 14, so the unit is switched off.
        if (L - (u.Gen_Min - x) < u.StorageMin) {
            x = 0.0f;
            if (countStops) ++c.stops;
        } else {
            L -= u.Gen_Min - x;
            x = u.Gen_Min;
        }
    }
    // The start-up adjustment comes after the storage limits, so the returned level can pass them
    // by one StartupLoss; a caller that needs the cap applies it itself.
    CountStarts(u, afterFlows, I, prevGenerating, prevInput, c, L);
    return L;
}

// The input-free hours before the first input hour met after an input-free
// hour, over `n` hours from `from`; the mark carries over between scans.
int HoursBeforeInput(const float* input, int n, bool& mark) {
    // If the day starts with input, those hours are skipped until a gap has been seen: input in
    // hours 0 to 5, none in 6 to 9 and input at 10 gives 4. A gap that no input ends gives 0, and
    // so does a day without input. With the mark already set by the day before, input at hour 0
    // returns 0 at once and does not look for a later gap.
    int count = 0;
    for (int h = 0; h < n; ++h) {
        if (input[h] < kEps) {
            ++count;
            mark = true;
        } else if (mark) {
            return count;
        }
    }
    return 0;
}

// An invalid shape index or an hour past the end of the curve yields 0, so a unit without a usable
// curve simply has no input.
double ShapeValue(const TQData& data, int shape, std::size_t hour) {
    if (shape < 0 || static_cast<std::size_t>(shape) >= data.ShapeV.size()) return 0.0;
    const std::vector<double>& v = data.ShapeV[static_cast<std::size_t>(shape)].m_values;
    return hour < v.size() ? v[hour] : 0.0;
}

}  // namespace

// Takes gen as a proposal and corrects it in place. The first pass may spread spilled energy over
// other hours, a second pass follows only if the unit stopped during the first, and a last loop
// recomputes the levels. Both passes begin from the same day-start store. runHours counts the
// hours at or above Gen_Min and serves the level search as its step measure.
float EnergyStorage_SimulateDay(TQData& data, int unit, const float* input, const float*, float* gen, int& runHours) {
    const EnergyStorageUnit& u = data.EnergyStorageV[static_cast<std::size_t>(unit)];
    StorageLoopState& s = StateOf(data, unit);
    const float start = s.m_storageDayStart;
    float generation = 0.0f;
    for (int pass = 1; pass <= 2; ++pass) {
        // Done only if the store above its minimum can carry the whole wait: 6 hours at a Gen_Min
        // of 10 need 60.
        if (pass == 1 && static_cast<float>(s.m_hoursBeforeInput) * u.Gen_Min <= start - u.StorageMin) {
            // Pre-fill the hours before the first input with the minimum output.
            bool zeroSeen = false;
            // Fills the first idle stretch and holds the hours before input at the minimum. With 3
            // hours before input, an output of 0, 0, 20, 0, 30, 0 gets the minimum in its first
            // four hours; the loop ends at the 30 and the last 0 stays.
            for (int h = 0; h < 24; ++h) {
                if (gen[h] < kEps) {
                    gen[h] = u.Gen_Min;
                    zeroSeen = true;
                } else if (h < s.m_hoursBeforeInput) {
                    gen[h] = u.Gen_Min;
                } else if (zeroSeen) {
                    break;
                }
            }
        }
        DayCounts c;
        runHours = 0;
        generation = 0.0f;
        for (int h = 0; h < 24; ++h) {
            // Each hour starts from the level this same pass has just written, so the hours must
            // run in order.
            const float P = h == 0 ? start : s.m_level[static_cast<std::size_t>(h - 1)];
            const float prevOutput = h == 0 ? (s.m_generatedLastHour ? 1.0f : 0.0f) : gen[h - 1];
            const bool prevInput = h == 0 ? s.m_chargedLastHour : input[h - 1] > kEps;
            s.m_level[static_cast<std::size_t>(h)] = SimulateHour(u, s, h, P, input[h], prevOutput, prevInput, gen[h], c, true);
            if (gen[h] >= u.Gen_Min) ++runHours;
            generation += gen[h];
        }
        // Only the first pass moves spill. More output before the spilling hour empties the store
        // in time to take the input in.
        if (pass == 1 && c.spill > kEps && c.firstSpillHour >= 0) {
            // What the store could not keep goes to earlier running hours,
            // then to the spilling hour and after.
            const int j0 = c.firstSpillHour;
            float room1 = 0.0f;
            for (int h = 0; h < j0; ++h) {
                // Idle hours are left out here, so moving energy forward creates no new start.
                if (gen[h] >= u.Gen_Min) room1 += u.Gen_Max - gen[h];
            }
            const float early = std::min(c.spill, room1);
            float rest = c.spill - early;
            if (room1 > 0.0f) {
                for (int h = 0; h < j0; ++h) {
                    // Each hour receives a share in proportion to its room: with rooms of 30 and
                    // 10 and a spill of 20, they get 15 and 5, and no hour passes Gen_Max.
                    if (gen[h] >= u.Gen_Min) gen[h] += (u.Gen_Max - gen[h]) * early / room1;
                }
                generation += early;
            }
            if (rest > kEps) {
                float room2 = 0.0f;
                for (int h = j0; h < 24; ++h) room2 += u.Gen_Max - gen[h];
                // Energy beyond the room of all remaining hours cannot be placed; it is reported
                // and dropped.
                if (rest > room2) {
                    std::printf("%s  ***  Spilling Energy ***   %g\n", u.GeneratorName.c_str(), static_cast<double>(rest - room2));
                    rest = room2;
                }
                if (room2 > 0.0f) {
                    for (int h = j0; h < 24; ++h) gen[h] += (u.Gen_Max - gen[h]) * rest / room2;
                    generation += rest;
                }
            }
        }
        if (c.stops == 0 || pass == 2) break;
        // A second pass keeps the unit running at its minimum where it stopped.
        for (int h = 1; h < 24; ++h) {
            if (gen[h] >= 0.0f && gen[h] < kEps) gen[h] = u.Gen_Min;
        }
        if (std::fabs(gen[0]) < kEps && start == u.StorageMin && input[0] < 0.0f) gen[0] = input[0];
    }
    // The levels of the final schedule.
    DayCounts c;
    // Moving spill changes gen after the levels were written, so they are computed again here.
    // This loop can still lower an hour that the store cannot cover, but it neither moves spill
    // nor enforces the minimum output.
    for (int h = 0; h < 24; ++h) {
        const float P = h == 0 ? start : s.m_level[static_cast<std::size_t>(h - 1)];
        const float I = input[h];
        float& x = gen[h];
        float L = P <= u.TankLoss ? 0.0f : P - u.TankLoss;
        if (h >= 1) {
            if (!(gen[h - 1] > 0.0f) && x > 0.0f && P - u.StartupLoss - x + I - u.PumpLoss - u.TankLoss < 0.0f) {
                x = P - u.TankLoss - u.StartupLoss - u.PumpLoss + I;
            } else if (P - x + I - u.PumpLoss - u.TankLoss < 0.0f) {
                x = P - u.TankLoss - u.PumpLoss + I;
            }
        }
        if (std::fabs(I - x) > kEps) {
            if ((I - x) * u.StorageEfficiency > u.PumpLoss) {
                L += (I - x) * u.StorageEfficiency - u.PumpLoss;
                if (h >= 1) L = std::min(L, u.StorageMAX);
            } else if (x - I > u.PumpLoss) {
                L = std::max(L + I - x - u.PumpLoss, u.StorageMin);
            }
        }
        const bool prevGenerating = h == 0 ? s.m_generatedLastHour : gen[h - 1] > kEps;
        const bool prevInput = h == 0 ? s.m_chargedLastHour : input[h - 1] > kEps;
        CountStarts(u, x, I, prevGenerating, prevInput, c, L);
        s.m_level[static_cast<std::size_t>(h)] = L;
    }
    return generation;
}

// Searches for the shaving level at which the unit delivers `energy`. Every trial writes a fresh
// shaved schedule into out, which the day simulation then corrects. The simulation works on 24
// hours, so out and input must hold 24 values whatever n is.
int EnergyStorage_ShaveUnit(TQData& data, int unit, float energy, float genMax, float genMin, const float* input,
                            const float* target, int n, float* out) {
    const EnergyStorageUnit& u = data.EnergyStorageV[static_cast<std::size_t>(unit)];
    StorageLoopState& s = StateOf(data, unit);
    std::fill(out, out + n, 0.0f);
    double sumT = 0.0, sumCap = 0.0;
    for (int h = 0; h < n; ++h) {
        sumT += target[h];
        sumCap += std::min(target[h], genMax);
    }
    if (sumT < 0.0) {
        std::printf(" Warning:  %s **** Modified Load shape is less than zero!!! \n", u.GeneratorName.c_str());
        return 0;
    }
    if (energy < 1.0f || genMax < 0.01f) return 0;
    int runHours = 0;
    // The energy covers everything the unit could shave, so no level is needed and each hour runs
    // at the target or at genMax.
    if (double(energy) >= sumCap) {
        for (int h = 0; h < n; ++h) out[h] = std::min(target[h], genMax);
        EnergyStorage_SimulateDay(data, unit, input, target, out, runHours);
    } else {
        float level = static_cast<float>(sumT / n);
        int partial = 0;
        float s1 = PeakShaveAtLevel(target, n, genMax, level, out, partial);
        float s2 = EnergyStorage_SimulateDay(data, unit, input, target, out, runHours);
        // The search goes on while the raw shaved energy and the simulated energy both lie on the
        // same side of the goal, for at most 20 steps. Once they enclose it, the store's own
        // corrections account for the gap.
        for (int k = 0; k < 20 && ((s1 > energy && s2 > energy) || (s1 < energy && s2 < energy)); ++k) {
            // Without a running hour the level step has no measure: the
            // search ends with the last schedule.
            if (runHours == 0) break;
            // The error is spread over the running hours: 1200 shaved against a goal of 1000 with
            // 10 running hours raises the level by 20.
            level += (s1 - energy) / static_cast<float>(runHours);
            const float sNew = PeakShaveAtLevel(target, n, genMax, level, out, partial);
            s2 = EnergyStorage_SimulateDay(data, unit, input, target, out, runHours);
            // Stops when the previous trial was within 5 % of the goal or the last step moved the
            // energy by less than 0.1 % of it; out already holds the newest schedule.
            if (std::fabs(s1 - energy) < 0.05f * energy || std::fabs(sNew - s1) < 0.001f * energy) break;
            s1 = sNew;
        }
    }
    // Keep enough in the store to run at the minimum through the input-free
    // hours of the next morning.
    const int k = s.m_nextHoursBeforeInput;
    const float end = s.m_level[23];
    if (end > static_cast<float>(k) * 0.5f * genMin && u.StorageEfficiency > 0.0f) {
        int equalHours = 0;
        for (int h = 0; h < n; ++h) {
            if (out[h] == input[h] && out[h] > kEps) ++equalHours;
        }
        // With genMin = 10, both losses at 1, k = 5 and efficiency 0.8, this is 12 x 5 / 0.8 = 75;
        // two hours whose output equals the input add 2 x PumpLoss, giving 77.
        const float need = (genMin + u.PumpLoss + u.TankLoss) * static_cast<float>(k) / u.StorageEfficiency +
                           static_cast<float>(equalHours) * u.PumpLoss;
        if (need > end - u.StorageMin && need < u.StorageMAX - u.StorageMin) {
            float room = 0.0f;
            for (int h = 0; h < n; ++h) {
                if (out[h] > genMin) room += out[h] - genMin;
            }
            if (room > 0.0f) {
                // All hours above the minimum give up the same fraction of their excess. For a
                // need of 77, an end level of 50 and 54 of room, f is 0.5, so an hour at 30 with a
                // minimum of 10 comes down to 20. None is cut below genMin.
                const float f = std::min(1.0f, (need - end) / room);
                for (int h = 0; h < n; ++h) {
                    if (out[h] > genMin) out[h] -= (out[h] - genMin) * f;
                }
                // The cut changes the store's course, so the levels have to be simulated again.
                EnergyStorage_SimulateDay(data, unit, input, target, out, runHours);
            }
        }
    }
    return 0;
}

// Works in two rounds. The first sets every unit's input and its waits for input today and
// tomorrow; the second shaves the units one after another, each writing its residual back to its
// shape before the next one reads.
int EnergyStorage_ScheduleDay(const CalendarDate& date, TQData& data) {
    const int units = static_cast<int>(data.EnergyStorageV.size());
    if (units == 0) return 0;
    // Hour of the year from 0, the index into the input curves.
    const std::size_t first =
        static_cast<std::size_t>(DayOfYear(date.GetYear(), date.GetMonth(), date.GetDay()) - 1) * 24;
    const int daysInYear = DaysInYear(date.GetYear());
    const bool lastDay = first / 24 + 1 >= static_cast<std::size_t>(daysInYear);
    std::vector<float> energy(static_cast<std::size_t>(units), 0.0f);
    for (int i = 0; i < units; ++i) {
        const EnergyStorageUnit& u = data.EnergyStorageV[static_cast<std::size_t>(i)];
        StorageLoopState& s = StateOf(data, i);
        float e = 0.0f;
        for (std::size_t h = 0; h < 24; ++h) {
            s.m_input[h] = static_cast<float>(double(u.InMultiplier) * ShapeValue(data, u.InCurve, first + h));
            e += s.m_input[h];
        }
        energy[static_cast<std::size_t>(i)] = e;
        // The mark is shared by both scans, so a gap this evening makes input at hour 0 tomorrow
        // count as the end of that gap.
        bool mark = false;
        s.m_hoursBeforeInput = HoursBeforeInput(s.m_input.data(), 24, mark);
        // The curve has no next day on the year's last day, so today's wait stands in for
        // tomorrow's.
        if (lastDay) {
            s.m_nextHoursBeforeInput = s.m_hoursBeforeInput;
        } else {
            std::array<float, 24> next{};
            for (std::size_t h = 0; h < 24; ++h)
                next[h] = static_cast<float>(double(u.InMultiplier) * ShapeValue(data, u.InCurve, first + 24 + h));
            s.m_nextHoursBeforeInput = HoursBeforeInput(next.data(), 24, mark);
        }
    }
    std::vector<float> keys(static_cast<std::size_t>(units));
    std::vector<int> order(static_cast<std::size_t>(units));
    // Negated so that the unit with the largest Gen_Max comes first and shaves the shape before
    // the smaller ones.
    for (int i = 0; i < units; ++i) keys[static_cast<std::size_t>(i)] = -data.EnergyStorageV[static_cast<std::size_t>(i)].Gen_Max;
    SortedOrder(keys.data(), order.data(), units);
    // The shapes are indexed by hour of the month, unlike the input curves: day 3 starts at 48.
    const std::size_t dm = static_cast<std::size_t>(date.GetDay() - 1) * 24;
    for (int i : order) {
        EnergyStorageUnit& u = data.EnergyStorageV[static_cast<std::size_t>(i)];
        StorageLoopState& s = StateOf(data, i);
        StorageShape shape;
        // A unit without a shape is passed over and keeps its previous schedule and end level.
        if (!shape.Select(data, u.GeneratorName, u.ScheduleMode, u.IndexAreaRegion)) continue;
        std::array<float, 24> target{};
        shape.Read(dm, target.data());
        std::array<float, 24> out{};
        // The energy to place is the day's input plus what the store held at the start, for
        // example 400 + 100 = 500. Losses are not taken off here; the simulation accounts for
        // them.
        EnergyStorage_ShaveUnit(data, i, energy[static_cast<std::size_t>(i)] + s.m_storageDayStart, u.Gen_Max, u.Gen_Min,
                                s.m_input.data(), target.data(), 24, out.data());
        u.m_daySchedule = out;
        shape.WriteResidual(dm, target.data(), out.data());
        s.m_storageEnd = s.m_level[23];
        s.m_charging = s.m_input[23];
    }
    return 0;
}

// Books hour k with gen[k] as given and returns its spill, then adapts gen and the levels of the
// later hours to the new store. Calls must follow the order of the hours, since each starts from
// the level stored for the hour before.
float EnergyStorage_CalcHour(TQData& data, int unit, const float* input, float* gen, int hourIndex) {
    const EnergyStorageUnit& u = data.EnergyStorageV[static_cast<std::size_t>(unit)];
    StorageLoopState& s = StateOf(data, unit);
    const int k = std::clamp(hourIndex, 0, 23);
    const float eff = u.StorageEfficiency;
    const float P = k == 0 ? s.m_storageDayStart : s.m_level[static_cast<std::size_t>(k - 1)];
    const bool prevGenerating = k == 0 ? s.m_generatedLastHour : gen[k - 1] >= u.Gen_Min;
    const bool prevInput = k == 0 ? s.m_chargedLastHour : input[k - 1] > kEps;
    const float g = gen[k];
    float I = input[k];
    float L = P <= u.TankLoss ? 0.0f : P - u.TankLoss;
    const float L0 = L;
    float spill = 0.0f;
    if (I - g - u.MaxToStorage > 0.0f) {
        spill = I - g - u.MaxToStorage;
        I = g + u.MaxToStorage;
    }
    if (std::fabs(I - g) > kEps) {
        if ((I - g) * eff > u.PumpLoss) {
            L += (I - g) * eff - u.PumpLoss;
            if (L > u.StorageMAX) {
                // Spill is measured as input, before efficiency. With L0 = 90, StorageMAX = 100,
                // PumpLoss = 2, efficiency 0.8 and a net input of 25, the store accepts 12 / 0.8 =
                // 15 and 10 is spilled.
                spill += eff > 0.0f ? (I - g) - (u.StorageMAX - L0 + u.PumpLoss) / eff : 0.0f;
                L = u.StorageMAX;
            }
        } else if (g - I > u.PumpLoss && g > 0.0f) {
            L = std::max(L + I - g - u.PumpLoss, u.StorageMin);
        } else if (I > 0.0f && L + (I - g) * eff - u.PumpLoss > 0.0f) {
            L += (I - g) * eff - u.PumpLoss;
        }
    }
    DayCounts c;
    CountStarts(u, g, I, prevGenerating, prevInput, c, L);
    // A second cap is needed because an input start may just have returned a start-up loss to a
    // full store.
    if (L > u.StorageMAX) {
        if (eff > 0.0f) spill += (L - u.StorageMAX) / eff;
        L = u.StorageMAX;
    }
    // When the store held less than the tank loss, only P was taken above; the rest now comes out
    // of the inflow. With P = 3, TankLoss = 5 and L = 10, the level becomes 8.
    if (P < u.TankLoss && P > kEps && L > 0.0f) L += P - u.TankLoss;
    s.m_level[static_cast<std::size_t>(k)] = L;
    s.m_hourSpill = spill;
    // The rest of the day from the accounted hour on.
    for (int h = k + 1; h < 24; ++h) {
        const float prevP = s.m_level[static_cast<std::size_t>(h - 1)];
        float x = gen[h];
        // Stops are not counted because no second pass follows; the start counts carry on from the
        // booked hour.
        float level = SimulateHour(u, s, h, prevP, input[h], gen[h - 1], input[h - 1] > kEps, x, c, false);
        if (level > u.StorageMAX) level = u.StorageMAX;
        if (x < 0.0f) x = input[h - 1];
        gen[h] = x;
        s.m_level[static_cast<std::size_t>(h)] = level;
    }
    // This is the level after the booked hour, not the planned end of the day; the two agree once
    // hour 23 is booked.
    s.m_storageEnd = s.m_level[static_cast<std::size_t>(k)];
    s.m_charging = input[k];
    return spill;
}
