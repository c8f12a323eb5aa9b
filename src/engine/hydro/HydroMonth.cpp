// The month's allocation of each region: fixed-curve hydro and hourly
// resources off the working shape, then pumped storage by the option, then
// the hydro energy of dispatch-one and load-following units; the rest is the
// region's net load of the month.
#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "common/CalendarDate.h"
#include "common/Log.h"
#include "common/SortHelpers.h"
#include "engine/core/TQData.h"
#include "engine/hydro/EnergySchedules.h"

namespace {

// The unit's weight for region `r`: 1 without scheduling regions (when its
// area lies in r), else its row's weight for r (0 without one).
float HydroWeight(const TQData& data, const HydroUnit& unit, int r) {
    if (unit.m_schedRegionCount <= 0 || unit.m_schedRegion.empty()) return unit.RegionIndex == r ? 1.0f : 0.0f;
    for (std::size_t k = 0; k < unit.m_schedRegion.size(); ++k) {
        // The first entry naming `r` decides, so repeated regions are not summed. An entry without
        // a matching weight counts as 0.
        if (unit.m_schedRegion[k] == r) return k < unit.m_schedRegionWeight.size() ? unit.m_schedRegionWeight[k] : 0.0f;
    }
    (void)data;
    return 0.0f;
}

// Membership ignores the weight: a unit listed for `r` with weight 0 still passes, with zero
// limits and energy. The fallback condition must stay the same as in HydroWeight.
bool ListedInRegion(const HydroUnit& unit, int r) {
    if (unit.m_schedRegionCount <= 0 || unit.m_schedRegion.empty()) return unit.RegionIndex == r;
    for (int s : unit.m_schedRegion) {
        if (s == r) return true;
    }
    return false;
}

// Null for an index outside LoadAreaV, in which case users leave out only the area's part. The
// pointer leads into the vector, so m_monthLoad must not be resized while it is held.
float* AreaLoad(TQData& data, int area) {
    if (area < 0 || area >= static_cast<int>(data.LoadAreaV.size())) return nullptr;
    return data.LoadAreaV[static_cast<std::size_t>(area)].m_monthLoad.data();
}

// No region has position -1, so output tied to an unknown area is taken off in no region.
int AreaRegion(const TQData& data, int area) {
    if (area < 0 || area >= static_cast<int>(data.LoadAreaV.size())) return -1;
    return data.LoadAreaV[static_cast<std::size_t>(area)].m_regionPosition;
}

// The service range includes its start and excludes its end: 0 to 720 covers a 30-day month, 300
// to 300 is empty.
bool EmptyRange(const Generator& g) { return g.MonthServiceStartHour >= g.MonthServiceEndHour; }

// Takes `v` off the shape (when `shape`), the area's and the region's loads.
void TakeOff(float* shape, float* areaLoad, double* netLoad, int h, float v) {
    if (shape != nullptr) shape[h] -= v;
    if (areaLoad != nullptr) areaLoad[h] -= v;
    if (netLoad != nullptr) netLoad[h] -= v;
}

// Takes off a given hourly curve rather than scheduling anything. A unit with region rows is
// handled once per region with that region's weight, so its area loses the sum of the shares.
// `shape` holds only the month's hours, so the service end must not lie beyond them; the loop
// itself stops only at 744.
void FixedCurveHydro(TQData& data, int r, int monthStart, float* shape, double* net) {
    for (HydroUnit& unit : data.HydroGenV) {
        if (unit.ScheduleMode != 1 || EmptyRange(unit)) continue;
        const bool rows = unit.m_schedRegionCount > 0 && !unit.m_schedRegion.empty();
        if (!rows && AreaRegion(data, unit.LoadAreaIndex) != r) continue;
        const double weight = rows ? HydroWeight(data, unit, r) : 1.0;
        // The curve is found in two steps: with a lowest ID of 100, CurveID 103 reads entry 3 of
        // m_hydroCurveIndex, which gives the position in HydroCurveV. A unit that falls outside
        // either table is skipped.
        const int ci = unit.CurveID - data.m_minCurveID;
        if (ci < 0 || ci >= static_cast<int>(data.m_hydroCurveIndex.size())) continue;
        const int curve = data.m_hydroCurveIndex[static_cast<std::size_t>(ci)];
        if (curve < 0 || curve >= static_cast<int>(data.HydroCurveV.size())) continue;
        const std::vector<double>& values = data.HydroCurveV[static_cast<std::size_t>(curve)].m_hourlyValue;
        float* area = AreaLoad(data, unit.LoadAreaIndex);
        for (int h = unit.MonthServiceStartHour; h < unit.MonthServiceEndHour && h < 744; ++h) {
            const std::size_t at = static_cast<std::size_t>(monthStart + h);  // hour of year monthStart + h + 1
            // Hours past the curve's end count as 0. A multiplier of 2, a value of 30 and a weight
            // of 0.25 take off 15.
            const double value = at < values.size() ? values[at] : 0.0;
            TakeOff(shape, area, net, h, static_cast<float>(unit.Multiplier * value * weight));
        }
    }
}

void HourlyResources(TQData& data, int r, int monthStart, float* shape, double* net) {
    const Region& region = data.RegionV[static_cast<std::size_t>(r)];
    for (HourlyResourceUnit& unit : data.HourlyResourceV) {
        if (EmptyRange(unit)) continue;
        const int si = unit.CommitmentShapeIndex;
        if (si < 0 || si >= static_cast<int>(data.ShapeV.size())) continue;
        const std::vector<double>& values = data.ShapeV[static_cast<std::size_t>(si)].m_values;
        // The coefficient is that of the region in hand, so a unit spread over areas of two
        // regions can be scaled by two different factors.
        const double scale = unit.Type == 1 ? region.m_solarCoefficient : unit.Type == 2 ? region.m_windCoefficient : 1.0;
        const auto& entries = unit.GenerationDistribution;
        // The first entry decides for the whole list. Without an AREA entry in front, the full
        // output goes to the unit's own load area.
        const bool byArea = !entries.empty() && entries.front().Type.size() == 4 && entries.front().Type == "AREA";
        for (int h = unit.MonthServiceStartHour; h < unit.MonthServiceEndHour && h < 744; ++h) {
            const std::size_t at = static_cast<std::size_t>(monthStart + h);
            const double base = unit.CommitmentMultiplier * (at < values.size() ? values[at] : 0.0);
            if (byArea) {
                for (const GenerationDistributionItem& e : entries) {
                    // Entries in other regions are left to those regions' own pass, so no share is
                    // taken off twice.
                    if (AreaRegion(data, e.AreaIndex) != r) continue;
                    // The product is rounded to float before scaling and again after it;
                    // regrouping the factors can change the last digits. A base of 30, a share of
                    // 0.25 and a coefficient of 0.8 give 7.5, then 6.
                    const float v = static_cast<float>(static_cast<float>(base * e.Share) * scale);
                    TakeOff(shape, AreaLoad(data, e.AreaIndex), net, h, v);
                }
            } else if (AreaRegion(data, unit.LoadAreaIndex) == r) {
                const float v = static_cast<float>(static_cast<float>(base) * scale);
                TakeOff(shape, AreaLoad(data, unit.LoadAreaIndex), net, h, v);
            }
        }
    }
}

// Option 1: the region's units by descending efficiency x sqrt(PCap GCap).
int PSPerUnit(TQData& data, int r, int hours, float* shape) {
    std::vector<int> units;
    for (std::size_t i = 0; i < data.PSGenV.size(); ++i) {
        if (data.PSGenV[i].RegionIndex == r) units.push_back(static_cast<int>(i));
    }
    std::vector<float> key(units.size());
    for (std::size_t k = 0; k < units.size(); ++k) {
        const PumpedStorageUnit& u = data.PSGenV[static_cast<std::size_t>(units[k])];
        // Negated so that the largest value sorts first: efficiency 0.75 with capacities 100 and
        // 144 gives -90 and goes before a unit at -80.
        key[k] = -(u.CycleEfficiency * std::sqrt(u.PCap * u.GCap));
    }
    std::vector<int> order(units.size());
    if (!units.empty()) SortedOrder(key.data(), order.data(), static_cast<int>(units.size()));
    std::vector<float> out(static_cast<std::size_t>(hours));
    // With flag 0 each unit sees the shape its predecessors left. Otherwise all of them are
    // scheduled against the same shape, though the area loads are still reduced.
    const bool takeOff = data.TQControl.m_hydroDispatchFlag == 0;
    for (int k : order) {
        PumpedStorageUnit& u = data.PSGenV[static_cast<std::size_t>(units[static_cast<std::size_t>(k)])];
        if (EmptyRange(u)) {
            // Storage schedules are not cleared at the start of the month as hydro schedules are,
            // so an idle unit needs its zeros written here.
            for (int h = 0; h < hours; ++h) u.m_monthHourly[static_cast<std::size_t>(h)] = 0.0f;
            continue;
        }
        if (AllocatePSHydro(u.GCap, u.GCapMin, u.PCap, u.PCapMin, u.CycleEfficiency, shape, hours, out.data()) != 0) {
            return 1;
        }
        float* area = AreaLoad(data, u.LoadAreaIndex);
        for (int h = 0; h < hours; ++h) {
            const float v = out[static_cast<std::size_t>(h)];
            if (takeOff) shape[h] -= v;
            // Assigned rather than added, since RegionIndex places a storage unit in a single
            // region.
            u.m_monthHourly[static_cast<std::size_t>(h)] = v;
            if (area != nullptr) area[h] -= v;
        }
    }
    return 0;
}

std::string Text(float v) {
    std::ostringstream s;
    s << v;
    return s.str();
}

// Follows the load's relative shape: each hour gets q + kf * q * (norm - 1), cut to the limits,
// and q is corrected until the total meets the month's energy. With q 100 and kf 0.5, an hour 20
// percent above the average load gets 110 and one 20 percent below gets 90.
void LoadFollowing(TQData& data, HydroUnit& unit, int r, float weight, int month, int hours, float* shape) {
    std::vector<float> norm(static_cast<std::size_t>(hours)), x(static_cast<std::size_t>(hours), 0.0f);
    double total = 0.0;
    for (int h = 0; h < hours; ++h) total += shape[h] - kShapeOffset;
    const double avg = total / hours;
    for (int h = 0; h < hours; ++h) {
        // A month without net load follows nothing: the schedule is flat.
        norm[static_cast<std::size_t>(h)] = avg == 0.0 ? 1.0f : static_cast<float>((shape[h] - kShapeOffset) / avg);
    }
    const float gmin = unit.GetMonthlyMinCap(month) * weight;
    const float gmax = unit.GetMonthlyMaxCap(month) * weight;
    const float e = unit.GetMonthlyEnergy(month) * weight;
    const float p = e / static_cast<float>(hours);
    const float kf = unit.GetMonthlyKLoadFollowing(month);
    if (!data.TQControl.m_lookAheadLogic) {
        LogQuiet(data.RegionV[static_cast<std::size_t>(r)].m_regionName + ": " + unit.GeneratorName + "," + Text(gmin) +
                 "," + Text(gmax) + "," + Text(p) + "," + Text(kf));
    }
    // Energy that the limits cannot meet gives a flat schedule at the nearer limit: 720 hours at a
    // gmin of 10 need 7200, so 7000 runs flat at 10. Between the limits, an energy of at most 1 in
    // size leaves the schedule at zero.
    if (static_cast<float>(hours) * gmin >= e) {
        for (float& v : x) v = gmin;
    } else if (e >= static_cast<float>(hours) * gmax) {
        for (float& v : x) v = gmax;
    } else if (std::fabs(e) > 1.0f) {
        float q = p;
        int pass = 1;
        for (;; ++pass) {
            int nMax = 0, nMin = 0;
            float sum = 0.0f;
            for (int h = 0; h < hours; ++h) {
                float v = q + kf * q * (norm[static_cast<std::size_t>(h)] - 1.0f);
                if (v > gmax) {
                    v = gmax;
                    ++nMax;
                }
                if (v < gmin) {
                    v = gmin;
                    ++nMin;
                }
                x[static_cast<std::size_t>(h)] = v;
                sum += v;
            }
            // With every hour at one limit a further correction has nothing to act on. Leaving
            // here also keeps both divisors below above zero.
            if (nMax == hours || nMin == hours) break;
            // The gap is spread only over hours not already at the limit in that direction: 1000
            // missing with 220 of 720 hours at gmax raises q by 1000 / 500 = 2.
            if (e > sum) q += (e - sum) / static_cast<float>(hours - nMax);
            else if (sum > e) q += (e - sum) / static_cast<float>(hours - nMin);
            if (std::fabs(e - sum) <= 1.0f) break;
            // The schedule of the last pass is still used after this message.
            if (pass >= 102) {
                LogConsole("Not converaged for Load following of hydro: " + unit.GeneratorName);
                break;
            }
        }
    }
    float* area = AreaLoad(data, unit.LoadAreaIndex);
    const bool takeOff = data.TQControl.m_hydroDispatchFlag == 0;
    for (int h = 0; h < hours; ++h) {
        const float v = x[static_cast<std::size_t>(h)];
        if (takeOff) shape[h] -= v;
        // Added, because a unit with several regions collects one weighted share from each of
        // them.
        unit.m_monthHourly[static_cast<std::size_t>(h)] += v;
        if (area != nullptr) area[h] -= v;
    }
}

// Schedules the mode 2 units first, those with the widest range leading, and then the mode 3 units
// on the shape that remains. Limits and energy are scaled by the unit's weight for this region, so
// each region allocates only its own share.
void HydroEnergy(TQData& data, int r, int month, int hours, float* shape) {
    std::vector<int> listed;
    for (std::size_t i = 0; i < data.HydroGenV.size(); ++i) {
        if (ListedInRegion(data.HydroGenV[i], r)) listed.push_back(static_cast<int>(i));
    }
    if (listed.empty()) return;
    const std::size_t n = listed.size();
    std::vector<float> gmin(n, 0.0f), gmax(n, 0.0f), energy(n, 0.0f), key(n);
    for (std::size_t k = 0; k < n; ++k) {
        const HydroUnit& u = data.HydroGenV[static_cast<std::size_t>(listed[k])];
        if (u.ScheduleMode != 1 && !EmptyRange(u)) {
            const float w = HydroWeight(data, u, r);
            gmin[k] = u.GetMonthlyMinCap(month) * w;
            gmax[k] = u.GetMonthlyMaxCap(month) * w;
            energy[k] = u.GetMonthlyEnergy(month) * w;
        }
        key[k] = -(gmax[k] - gmin[k]);
    }
    std::vector<int> order(n);
    SortedOrder(key.data(), order.data(), static_cast<int>(n));
    std::vector<float> base(static_cast<std::size_t>(hours)), out(static_cast<std::size_t>(hours));
    const bool takeOff = data.TQControl.m_hydroDispatchFlag == 0;
    for (int k : order) {
        const int idx = listed[static_cast<std::size_t>(k)];
        HydroUnit& u = data.HydroGenV[static_cast<std::size_t>(idx)];
        if (u.ScheduleMode != 2) continue;
        const float lo = gmin[static_cast<std::size_t>(k)], hi = gmax[static_cast<std::size_t>(k)];
        // Only the energy above the minimum is left to place. With 720 hours, limits 20 and 100
        // and energy 36000, a is 36000 - 14400 = 21600, well under the ceiling of 720 * 80 =
        // 57600.
        float a = energy[static_cast<std::size_t>(k)] - static_cast<float>(hours) * lo;
        if (a < 0.0f) {
            LogQuiet(" Warning:  " + u.GeneratorName + " Monthly energy is less than Gmin * NumberOfHoursInMonth!");
            a = 0.0f;
        }
        if (a > static_cast<float>(hours) * (hi - lo)) {
            LogQuiet(" Warning:  " + u.GeneratorName + " Monthly energy is greater than Gmax * NumberOfHoursInMonth!");
            a = static_cast<float>(hours) * (hi - lo);
        }
        for (int h = 0; h < hours; ++h) {
            // The minimum is taken first, but no more than the shape still holds: at 30 left and a
            // minimum of 50, the base is 30 and the shape drops to 0.
            if (shape[h] >= lo) {
                shape[h] -= lo;
                base[static_cast<std::size_t>(h)] = lo;
            } else {
                base[static_cast<std::size_t>(h)] = shape[h] > 0.0f ? shape[h] : 0.0f;
                shape[h] = 0.0f;
            }
        }
        // Gets the energy and range above the minimum only, so `base` has to be added back when
        // the unit's schedule is stored.
        AllocateDispatchOne(data, idx, a, hi - lo, shape, hours, out.data());
        float* area = AreaLoad(data, u.LoadAreaIndex);
        for (int h = 0; h < hours; ++h) {
            const float v = out[static_cast<std::size_t>(h)];
            if (takeOff) shape[h] -= v;
            const float all = base[static_cast<std::size_t>(h)] + v;
            u.m_monthHourly[static_cast<std::size_t>(h)] += all;
            if (area != nullptr) area[h] -= all;
        }
    }
    for (int idx : listed) {
        HydroUnit& u = data.HydroGenV[static_cast<std::size_t>(idx)];
        if (u.ScheduleMode != 3 || EmptyRange(u)) continue;
        LoadFollowing(data, u, r, HydroWeight(data, u, r), month, hours, shape);
    }
}

}  // namespace

// Works region by region on a temporary shape. The order matters, as each step sees what the
// earlier ones left: fixed curves, hourly resources, pumped storage, then hydro energy. A return
// of 1 ends the month at once and leaves regions already finished as they are.
int AllocateHydroPSMonth(int month, int year, TQData& data) {
    const int hours = DaysInMonth(year, month) * 24;
    if (hours <= 0 || hours > 744) return 0;
    // Zero-based hour of the year: 1 March of a common year is day 60, which gives 59 * 24 = 1416.
    const int monthStart = (DayOfYear(year, month, 1) - 1) * 24;
    if (data.HydroGenV.empty() && data.PSGenV.empty()) return 0;
    // Plants beyond the plant-day arrays are refused before anything is scheduled.
    if (data.m_psOption >= 3 && CheckPSPlantSizes(data) != 0) return 1;
    // Regions add their shares to these schedules, so they must start at zero or a repeated run
    // would count the output twice.
    for (HydroUnit& u : data.HydroGenV) {
        if (u.m_monthHourly.size() < 744) u.m_monthHourly.resize(744, 0.0f);
        for (int h = 0; h < hours; ++h) u.m_monthHourly[static_cast<std::size_t>(h)] = 0.0f;
    }
    for (PumpedStorageUnit& u : data.PSGenV) {
        if (u.m_monthHourly.size() < 744) u.m_monthHourly.resize(744, 0.0f);
    }
    const int flag = data.TQControl.m_hydroDispatchFlag;
    std::vector<float> shape(static_cast<std::size_t>(hours));
    for (int r = 0; r < static_cast<int>(data.RegionV.size()); ++r) {
        Region& region = data.RegionV[static_cast<std::size_t>(r)];
        bool hasHydro = false, hasPS = false;
        for (const HydroUnit& u : data.HydroGenV) hasHydro = hasHydro || ListedInRegion(u, r);
        for (const PumpedStorageUnit& u : data.PSGenV) hasPS = hasPS || u.RegionIndex == r;
        // Such a region keeps its m_monthNetLoad as it stands; hourly resources are not taken off
        // it here either.
        if (!hasHydro && !hasPS) continue;
        double* net = region.m_monthNetLoad.data();
        // The shape is rebuilt for each region, but area loads are reduced in place. A second call
        // for the same month would reduce them again unless they are reloaded first.
        for (int h = 0; h < hours; ++h) {
            shape[static_cast<std::size_t>(h)] =
                kShapeOffset + static_cast<float>(region.m_monthLoad[static_cast<std::size_t>(h)]);
        }
        // Flag 0 takes off both kinds, flag 1 only the hourly resources, and 2 or more neither.
        if (flag == 0) FixedCurveHydro(data, r, monthStart, shape.data(), net);
        if (flag < 2) HourlyResources(data, r, monthStart, shape.data(), net);
        if (hasPS) {
            const int option = data.m_psOption;
            if (option == 2) {
                std::vector<float> out(static_cast<std::size_t>(hours));
                if (SchedulePSWeeklyPattern(month, hours, data, r, shape.data(), out.data()) != 0) return 1;
            } else if (option >= 3) {
                // One flat block seen as rows of 16, so hour 3, column 2 is element 50. It is not
                // read after the call.
                std::vector<float> out(static_cast<std::size_t>(hours) * 16);
                SchedulePSPlants(month, hours, data, r, shape.data(), reinterpret_cast<float (*)[16]>(out.data()));
            } else if (option == 1) {
                if (PSPerUnit(data, r, hours, shape.data()) != 0) return 1;
            }
        }
        if (hasHydro) HydroEnergy(data, r, month, hours, shape.data());
        // Overwrites what was subtracted from `net` along the way, so the shape alone decides the
        // result. The offset added at the start has to come off exactly once.
        for (int h = 0; h < hours; ++h) net[h] = shape[static_cast<std::size_t>(h)] - kShapeOffset;
    }
    return 0;
}
