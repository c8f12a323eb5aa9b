// The ancillary-service part of a pass's LP: zone supply-total and
// requirement rows, shortfall costs, the units' offer columns with their
// capability and ramp rows, and the read-back of awards, prices and
// shortfalls.
//
// Layout of the registered names: a unit's offer columns follow its first
// one by position; a zone's shortfall and supply-total columns alternate by
// position ("SA", "SAT", ...), as do its requirement and supply-total rows
// ("RA", "RTA", ...); a unit's eight limit rows follow its first one in the
// order N, X, R, D, U, S, F, H.
#include <algorithm>
#include <array>
#include <cstddef>
#include <initializer_list>
#include <string>

#include "common/Log.h"
#include "engine/core/TQData.h"
#include "engine/dispatch/ASRowItems.h"
#include "engine/dispatch/ASSchedule.h"
#include "engine/dispatch/DispatchLP.h"
#include "engine/dispatch/DispatchSupport.h"
#include "engine/dispatch/ReserveSteps.h"
#include "engine/lp/XA.h"
#include "engine/lp/XALP.h"

using namespace reserve_rows;

namespace {

// These values index the per-type arrays (enforcement, percent, eligibility, ramp minutes). They
// are not positions: a position p counts the modelled types from 0 to m_numTypes - 1, and
// ASTypeIndices[p] gives its type.
enum ASType { kRDR = 0, kFDR = 1, kRUR = 2, kSR = 3, kNSR = 4, kFUR = 5 };
// A unit's limit rows after its first one.
enum UnitRow { kDownRow = 0, kUpRow, kRdrRow, kFdrRow, kRurRow, kSrRow, kFurRow, kNsrRow };

// Passes a missing first position on as -1; plain addition would turn -1 and offset 3 into 2, the
// position of some other name.
int At(int first, int offset) { return first < 0 ? -1 : first + offset; }
// Position p = 2 has its shortfall at offset 4 and its supply total at offset 5; the row helpers
// below use the same stride of two.
int ShortfallColumn(const ZoneDispatch& z, int p) { return At(z.m_asColumn, 2 * p); }
int SupplyColumn(const ZoneDispatch& z, int p) { return At(z.m_asColumn, 2 * p + 1); }
int RequirementRow(const ZoneDispatch& z, int p) { return At(z.m_asRow, 2 * p); }
int SupplyRow(const ZoneDispatch& z, int p) { return At(z.m_asRow, 2 * p + 1); }

// The zone kinds in the order of every zone walk.
enum ZoneKind { kArea = 0, kRegion = 1, kCombined = 2 };

// Row of a zone in the zone tables: load areas, regions, then the combined
// areas/regions where the table places them.
std::size_t TableRow(const TQData& data, ZoneKind kind, int index) {
    // With 3 load areas and 2 regions, area 2 is row 2 and region 1 is row 4.
    const std::size_t A = data.LoadAreaV.size(), R = data.RegionV.size();
    switch (kind) {
    case kArea: return std::size_t(index);
    case kRegion: return A + std::size_t(index);
    default: return ASCombinedZoneRow(A, R, std::size_t(index));
    }
}

// Null when the table has no such row or position. Callers then take the requirement as zero or
// skip the credit.
ASZoneService* Record(TQData& data, std::size_t row, int p) {
    if (row >= data.m_asZones.size() || std::size_t(p) >= data.m_asZones[row].size()) return nullptr;
    return &data.m_asZones[row][std::size_t(p)];
}

// Gives the three zone classes through their common settings base, or null when no element has
// that index.
const ASAreaSettings* Settings(const TQData& data, ZoneKind kind, int index) {
    switch (kind) {
    case kArea: return ValidIndex(index, data.LoadAreaV.size()) ? &data.LoadAreaV[std::size_t(index)] : nullptr;
    case kRegion: return ValidIndex(index, data.RegionV.size()) ? &data.RegionV[std::size_t(index)] : nullptr;
    default:
        return ValidIndex(index, data.CombinedAreaRegionV.size()) ? &data.CombinedAreaRegionV[std::size_t(index)] : nullptr;
    }
}

// Does no range check, so the index must lie below ZoneCount for the kind.
ZoneDispatch& ZoneRecord(TQData& data, ZoneKind kind, int index) {
    DispatchRecords& dr = data.m_dispatchRecords;
    return kind == kArea ? dr.m_loadAreas[std::size_t(index)]
           : kind == kRegion ? dr.m_regions[std::size_t(index)]
                             : dr.m_combined[std::size_t(index)];
}

// The casts give the three branches one reference type, which the conditional operator needs. The
// index is not checked here either.
ReserveSettings& ZoneSettings(TQData& data, ZoneKind kind, int index) {
    return kind == kArea ? static_cast<ReserveSettings&>(data.LoadAreaV[std::size_t(index)])
           : kind == kRegion ? static_cast<ReserveSettings&>(data.RegionV[std::size_t(index)])
                             : static_cast<ReserveSettings&>(data.CombinedAreaRegionV[std::size_t(index)]);
}

// The smaller of the record count and the element count, so that one index is valid in both lists.
int ZoneCount(const TQData& data, ZoneKind kind) {
    const std::size_t dispatch = kind == kArea     ? data.m_dispatchRecords.m_loadAreas.size()
                                 : kind == kRegion ? data.m_dispatchRecords.m_regions.size()
                                                   : data.m_dispatchRecords.m_combined.size();
    const std::size_t elements = kind == kArea     ? data.LoadAreaV.size()
                                 : kind == kRegion ? data.RegionV.size()
                                                   : data.CombinedAreaRegionV.size();
    return int(std::min(dispatch, elements));
}

// The offers of resource `r` (thermal, then hydro, then pumped storage).
std::vector<ASOffer>* Offers(TQData& data, std::size_t r) {
    // Thermal unit j is at r = j, hydro unit j at T + j and pumped storage unit j at T + H + j,
    // where T and H are the thermal and hydro counts.
    return r < data.m_asResources.size() ? &data.m_asResources[r].m_offers : nullptr;
}

// Accepts a null list, so the result of Offers can be passed in unchecked.
const ASOffer* OfferAt(const std::vector<ASOffer>* offers, int p) {
    return offers && std::size_t(p) < offers->size() ? &(*offers)[std::size_t(p)] : nullptr;
}

// The change a unit can make in the given minutes, per unit of the base: 120 per hour over 10
// minutes on a base of 100 gives 120 / 60 * 10 / 100 = 0.2.
float Ramp(float ratePerHour, int minutes, float base) { return ratePerHour / 60.0f * float(minutes) / base; }

// One unit's offers, as the capability and limit rows see them.
struct UnitOffers {
    const std::vector<ASOffer>* offers = nullptr;
    // Indexed by type, while the offers are indexed by position. It must be set before Counting is
    // called with a modelled type.
    const std::array<bool, 6>* eligible = nullptr;
    int firstColumn = -1;

    // The offer column of type `t` when the offer counts (available and the
    // unit eligible for the type), else -1.
    int Counting(int t, const int* positionOf) const {
        // positionOf turns a type into its position and is negative for a type that is not
        // modelled, so limit rows can list types without checking them first.
        const int p = t >= 0 && t < 6 ? positionOf[t] : -1;
        if (p < 0 || firstColumn < 0 || !(*eligible)[std::size_t(t)]) return -1;
        const ASOffer* o = OfferAt(offers, p);
        return o && o->m_available ? firstColumn + p : -1;
    }
};

}  // namespace

// Finds the zones and types that need rows, in three steps: areas that enforce a type, combined
// zones with their members, then regions with their areas. Regions come last because a combined
// zone may have marked them, and that mark must still reach their areas.
int ASSchedule::MarkASZones(TQData& data) {
    // One row more than the number of zones, as the combined zones are placed by ASCombinedZoneRow
    // and not directly counted on from the regions.
    const std::size_t rows = data.LoadAreaV.size() + data.RegionV.size() + data.CombinedAreaRegionV.size() + 1;
    m_inModel.assign(rows, 0);
    // Clears the flags left by an earlier pass, since the code below only sets them.
    for (int kind = kArea; kind <= kCombined; ++kind) {
        for (int j = 0; j < ZoneCount(data, ZoneKind(kind)); ++j) ZoneRecord(data, ZoneKind(kind), j).m_inReserveModel = false;
    }
    auto mark = [&](ZoneKind kind, int index, int t) {
        // One bit for each type: kSR = 3 sets bit value 8, leaving the zone's other types as they
        // were.
        m_inModel[TableRow(data, kind, index)] |= (unsigned char)(1u << t);
        ZoneRecord(data, kind, index).m_inReserveModel = true;
    };
    auto inModel = [&](ZoneKind kind, int index, int t) { return (m_inModel[TableRow(data, kind, index)] >> t) & 1u; };
    for (int a = 0; a < ZoneCount(data, kArea); ++a) {
        const ASAreaSettings* s = Settings(data, kArea, a);
        for (int p = 0; p < m_numTypes && s; ++p) {
            if (s->m_asEnforce[ASTypeIndices[p]]) mark(kArea, a, ASTypeIndices[p]);
        }
    }
    for (int c = 0; c < ZoneCount(data, kCombined); ++c) {
        const ASAreaSettings* s = Settings(data, kCombined, c);
        for (int p = 0; p < m_numTypes && s; ++p) {
            const int t = ASTypeIndices[p];
            if (!s->m_asEnforce[t]) continue;
            // A combined zone's supply is summed from its members' supply totals, so each member
            // needs its own rows for this type even if it enforces nothing itself.
            mark(kCombined, c, t);
            CombinedMembers(
                data, data.CombinedAreaRegionV[std::size_t(c)], [&](int a) { mark(kArea, a, t); },
                [&](int r) {
                    // A member region without a dispatch record is passed over, because ZoneRecord
                    // would index past the list.
                    if (r < ZoneCount(data, kRegion)) mark(kRegion, r, t);
                });
        }
    }
    for (int r = 0; r < ZoneCount(data, kRegion); ++r) {
        const ASAreaSettings* s = Settings(data, kRegion, r);
        for (int p = 0; p < m_numTypes; ++p) {
            const int t = ASTypeIndices[p];
            // A region takes part either by its own setting or because a combined zone marked it
            // above.
            if (!inModel(kRegion, r, t) && !(s && s->m_asEnforce[t])) continue;
            mark(kRegion, r, t);
            RegionAreas(data, data.RegionV[std::size_t(r)], [&](int a) { mark(kArea, a, t); });
        }
    }
    return 0;
}

// Writes the whole reserve part of the LP. Zone marking comes first, as it decides which rows
// exist; the area rows then set m_providesReserve on the units they use, and the offer columns and
// unit limits are written for those units only. Returns 1 when building the zone rows throws, in
// which case costs, offer bounds and unit limits are not written.
int ASSchedule::MakeupAS(TQData& data) {
    DispatchRecords& dr = data.m_dispatchRecords;
    const double base = double(data.TQControl.m_baseMVA);
    const bool dispatchPass = data.m_dispatchMode;
    MarkASZones(data);
    (void)MakeupGenerationTotals(data);
    // Cleared for every unit, so that a flag from an earlier pass cannot bring in a unit that no
    // area row uses now.
    for (ThermalDispatch& t : dr.m_thermal) t.m_providesReserve = false;
    for (UnitColumns& u : dr.m_hydro) u.m_providesReserve = false;
    for (UnitColumns& u : dr.m_pumpedStorage) u.m_providesReserve = false;
    const std::size_t T = data.TGenV.size(), H = data.HydroGenV.size();
    auto inModel = [&](ZoneKind kind, int index, int t) { return (m_inModel[TableRow(data, kind, index)] >> t) & 1u; };
    // Converts the requirement to per unit: 250 on a base of 100 becomes 2.5. A zone without a
    // record requires nothing.
    auto requirement = [&](ZoneKind kind, int index, int p) {
        const ASZoneService* r = Record(data, TableRow(data, kind, index), p);
        return r ? double(r->capRequiredModified) / base : 0.0;
    };
    // The two rows of zone (kind, j) for position p: its supply-total row
    // ("members" adds the items of what it sums, then the zone's own total at
    // -1) and its requirement row: own total, cumulated services (RUR into
    // SR; RUR and SR into NSR) that the zone enforces itself, minus the
    // running generation percent on the generation-total columns ("totals"
    // adds them; a later item replaces an earlier one, so each column ends at
    // minus the full sum), shortfall, at least the requirement. `ownPercent`:
    // the zone's own percent of the service counts.
    auto zoneRows = [&](ZoneKind kind, int j, const ASAreaSettings& s, int p, bool ownPercent, auto members,
                        auto totals) {
        const ZoneDispatch& z = ZoneRecord(data, kind, j);
        const int t = ASTypeIndices[p];
        const int total = SupplyRow(z, p), req = RequirementRow(z, p);
        MarkRow(data, total);
        members(total);
        // With the fixed bound of zero below, the row reads: sum of the members minus the supply
        // total equals zero. Offers of 0.3 and 0.2 thus force the column to 0.5.
        Item(data, total, SupplyColumn(z, p), -1.0);
        RowBound(data, total, "FIX", 0.0);
        MarkRow(data, req);
        Item(data, req, SupplyColumn(z, p), 1.0);
        float sum = 0.0f;
        // A requirement that grows with generation has to stand on the left side, as generation is
        // itself a variable. At a fraction of 0.05 and a generation total of 10, supply plus
        // shortfall must exceed the fixed requirement by 0.5.
        if (ownPercent && s.m_asGenerationPercent[t] > 1e-6f) {
            sum = s.m_asGenerationPercent[t];
            totals(req, -double(sum));
        }
        // Only positions before p are searched, so a service is cumulated only if it precedes this
        // one in ASTypeIndices.
        for (int i = 0; i < p && (t == kNSR || t == kSR); ++i) {
            const int u = ASTypeIndices[i];
            if (!(u == kRUR || (u == kSR && t == kNSR)) || !s.m_asEnforce[u]) continue;
            Item(data, req, SupplyColumn(z, i), 1.0);
            if (s.m_asGenerationPercent[u] > 1e-6f) {
                // With 0.03 for SR and 0.01 for RUR, the generation columns first get -0.03 and
                // then -0.04. Writing -0.01 alone would lose the first share.
                sum += s.m_asGenerationPercent[u];
                totals(req, -double(sum));
            }
        }
        // Lets the row be met when the offers fall short, at the price that MakeupShortfallCosts
        // puts on the column.
        Item(data, req, ShortfallColumn(z, p), 1.0);
        RowBound(data, req, "MIN", requirement(kind, j, p));
    };
    try {
        for (int w = 0; w < ZoneCount(data, kArea); ++w) {
            ZoneDispatch& z = dr.m_loadAreas[std::size_t(w)];
            const ASAreaSettings& s = data.LoadAreaV[std::size_t(w)];
            for (int p = 0; p < m_numTypes; ++p) {
                if (!inModel(kArea, w, ASTypeIndices[p])) continue;
                // The offers of the area's units, by their credits in it.
                auto offers = [&](int total) {
                    const ZonePlants& plants = z.m_plants;
                    for (int j : plants.m_thermalPlants.m_units) {
                        ThermalDispatch& td = dr.m_thermal[std::size_t(j)];
                        // A commitment pass also counts units that are still candidates; a
                        // dispatch pass counts only those above that status. MakeupOfferColumns
                        // and GetDispResultForAS repeat this test and must agree with it.
                        const bool online =
                            dispatchPass ? td.m_commitStatus > kCommitCandidate : td.m_commitStatus >= kCommitCandidate;
                        const ASOffer* o = OfferAt(Offers(data, std::size_t(j)), p);
                        if (!online || !o || !o->m_available || td.m_asColumn < 0) continue;
                        // The factor with which the unit's reserve counts in area w. A unit with
                        // credit in two areas appears in both rows, on the same offer column.
                        const float credit = ReserveCredit(data, data.TGenV[std::size_t(j)], w);
                        if (credit == 0.0f) continue;
                        Item(data, total, td.m_asColumn + p, credit);
                        // Set only once the unit has really entered a row. The later steps skip
                        // units without it, leaving their offer columns without bounds or costs
                        // from here.
                        td.m_providesReserve = true;
                    }
                    // Handles hydro and pumped storage alike. These units have no commitment
                    // status, so being in service takes its place, and `offset` leads to their
                    // part of the resource list.
                    auto others = [&](const auto& units, std::vector<UnitColumns>& columns, const PlantIndexList& list,
                                      std::size_t offset) {
                        for (int j : list.m_units) {
                            const ASOffer* o = OfferAt(Offers(data, offset + std::size_t(j)), p);
                            UnitColumns& u = columns[std::size_t(j)];
                            if (!units[std::size_t(j)].InService || !o || !o->m_available || u.m_asColumn < 0) continue;
                            const float credit = ReserveCredit(data, units[std::size_t(j)], w);
                            if (credit == 0.0f) continue;
                            Item(data, total, u.m_asColumn + p, credit);
                            u.m_providesReserve = true;
                        }
                    };
                    others(data.HydroGenV, dr.m_hydro, plants.m_hydroPlants, T);
                    others(data.PSGenV, dr.m_pumpedStorage, plants.m_psPlants, T + H);
                };
                // An area has a single generation total, so its percent share falls on one column.
                zoneRows(kArea, w, s, p, true, offers, [&](int req, double v) { Item(data, req, z.m_totalGenColumn, v); });
            }
        }
        const auto genTotal = [](const ZoneDispatch& m) { return m.m_totalGenColumn; };
        for (int r = 0; r < ZoneCount(data, kRegion); ++r) {
            const Region& region = data.RegionV[std::size_t(r)];
            // Adds one column of each member area, chosen by `column`: the supply total for the
            // first row, the generation total for the percent share. Units are not listed again,
            // since the area rows have already summed them.
            auto members = [&](int row, auto column, double v) {
                RegionAreas(data, region, [&](int a) { Item(data, row, column(dr.m_loadAreas[std::size_t(a)]), v); });
            };
            for (int p = 0; p < m_numTypes; ++p) {
                const int t = ASTypeIndices[p];
                if (!inModel(kRegion, r, t)) continue;
                const auto supply = [p](const ZoneDispatch& m) { return SupplyColumn(m, p); };
                // A region may be here only because a combined zone needs its supply. Its own
                // percent then must not add to the requirement, hence the enforcement flag in
                // place of the plain true used for areas and combined zones.
                zoneRows(
                    kRegion, r, region, p, region.m_asEnforce[t], [&](int total) { members(total, supply, 1.0); },
                    [&](int req, double v) { members(req, genTotal, v); });
            }
        }
        for (int g = 0; g < ZoneCount(data, kCombined); ++g) {
            // Built like a region, except that the members can be areas and regions together, each
            // represented by its own total columns.
            const CombinedAreaRegion& combined = data.CombinedAreaRegionV[std::size_t(g)];
            // Member areas and member regions alike.
            auto members = [&](int row, auto column, double v) {
                CombinedMembers(
                    data, combined, [&](int a) { Item(data, row, column(dr.m_loadAreas[std::size_t(a)]), v); },
                    [&](int m) { Item(data, row, column(dr.m_regions[std::size_t(m)]), v); });
            };
            for (int p = 0; p < m_numTypes; ++p) {
                if (!inModel(kCombined, g, ASTypeIndices[p])) continue;
                const auto supply = [p](const ZoneDispatch& m) { return SupplyColumn(m, p); };
                zoneRows(
                    kCombined, g, combined, p, true, [&](int total) { members(total, supply, 1.0); },
                    [&](int req, double v) { members(req, genTotal, v); });
            }
        }
    } catch (...) {
        // The rows written before the exception stay; only the rest of the reserve model is left
        // out.
        LogError("Unknown exception in makking up commitment reserve");
        return 1;
    }
    (void)MakeupShortfallCosts(data);
    // Has to follow the zone rows, which decide through m_providesReserve which units get bounds
    // and costs.
    MakeupOfferColumns(data);
    MakeupUnitLimits(data);
    return 0;
}

// Puts the penalty of each position on the shortfall columns of zones that enforce the type and
// apply it in this kind of pass. A zone modelled only because a larger one counts on it gets no
// penalty here.
int ASSchedule::MakeupShortfallCosts(TQData& data) const {
    const bool dispatchPass = data.m_dispatchMode;
    for (int kind = kArea; kind <= kCombined; ++kind) {
        for (int j = 0; j < ZoneCount(data, ZoneKind(kind)); ++j) {
            const ASAreaSettings* s = Settings(data, ZoneKind(kind), j);
            const ReserveSettings& zone = ZoneSettings(data, ZoneKind(kind), j);
            // Dispatch and commitment passes have separate switches, so a zone can be priced in
            // one and not in the other.
            if (!s || !(dispatchPass ? zone.m_ifApplyED : zone.m_ifApplyUC)) continue;
            const ZoneDispatch& z = ZoneRecord(data, ZoneKind(kind), j);
            for (int p = 0; p < m_numTypes; ++p) {
                if (s->m_asEnforce[ASTypeIndices[p]]) ColumnBound(data, "OBJ", ShortfallColumn(z, p), double(m_penalties[p]));
            }
        }
    }
    return 0;
}

// Gives each usable offer an upper bound and an objective cost. The column of an offer is the
// unit's first column plus the position, the same rule that the zone rows and the read-back use.
void ASSchedule::MakeupOfferColumns(TQData& data) const {
    DispatchRecords& dr = data.m_dispatchRecords;
    const float base = data.TQControl.m_baseMVA;
    const bool dispatchPass = data.m_dispatchMode;
    const std::size_t T = data.TGenV.size(), H = data.HydroGenV.size();
    // The eligibility array goes by type, so the position is translated first.
    auto counts = [&](const ASOffer* o, const std::array<bool, 6>& eligible, int p) {
        return o && o->m_available && eligible[std::size_t(ASTypeIndices[p])];
    };
    for (std::size_t j = 0; j < dr.m_thermal.size() && j < T; ++j) {
        const ThermalDispatch& t = dr.m_thermal[j];
        if (!t.m_providesReserve || t.m_asColumn < 0) continue;
        const bool online = dispatchPass ? t.m_commitStatus > kCommitCandidate : t.m_commitStatus >= kCommitCandidate;
        if (!online) continue;
        // Such a unit gets a bound of zero for each of its offers in a dispatch pass.
        const bool quickStart = dispatchPass && t.m_commitStatus == kCommitQuickStart;
        // The cost of the unit's last commitment segment in a commitment pass.
        double segment = double(t.m_costMultiplier) * (t.m_secondSegmentWidth > 0.0 ? t.m_secondOrderCost : t.m_orderCost);
        // A unit that was on before has its segment cost cut by 5 percent, for example from 20 to
        // 19, which makes its reserve cheaper in the objective.
        if (t.m_prevStatus == kCommitOn) segment *= 0.95;
        const std::vector<ASOffer>* offers = Offers(data, j);
        for (int p = 0; p < m_numTypes; ++p) {
            const ASOffer* o = OfferAt(offers, p);
            if (!counts(o, t.m_asEligible, p)) continue;
            // With 300 available, a minimum of 100, an offer of 150 and a base of 100, the bound
            // is min(200, 150) / 100 = 1.5.
            float b = quickStart ? 0.0f : std::min(t.m_availableCapacity - t.m_minCapacity, o->m_amount) / base;
            // Available capacity can lie below the minimum, and the difference would then be a
            // negative bound.
            ColumnBound(data, "MAX", t.m_asColumn + p, std::max(0.0f, b));
            // The commitment pass adds the segment cost to the offer price; the dispatch pass uses
            // the price alone.
            ColumnBound(data, "OBJ", t.m_asColumn + p, dispatchPass ? double(o->m_price) : double(o->m_price) + segment);
        }
    }
    const int month = data.m_month;
    for (std::size_t j = 0; j < dr.m_hydro.size() && j < H; ++j) {
        const UnitColumns& u = dr.m_hydro[j];
        const HydroUnit& h = data.HydroGenV[j];
        if (!h.InService || !u.m_providesReserve || u.m_asColumn < 0) continue;
        const float d = h.m_output;
        // m_output is per unit and the capacities are not, hence the factor. A minimum of 20 with
        // an output of 0.1 on a base of 100 gives min(20, 10) = 10.
        const float lo = std::min(h.GetMonthlyMinCap(month), d * base);
        const std::vector<ASOffer>* offers = Offers(data, T + j);
        for (int p = 0; p < m_numTypes; ++p) {
            const ASOffer* o = OfferAt(offers, p);
            if (!counts(o, u.m_asEligible, p)) continue;
            const int type = ASTypeIndices[p];
            const float headroom = std::min(h.GetMonthlyMaxCap(month) - lo, o->m_amount) / base;
            float v = headroom;
            // Downward services can only give up what the unit is producing, so the output is
            // their bound and headroom plays no part. At zero or negative output nothing can be
            // given up.
            if (type == kRDR || type == kFDR) v = d > 0.0f ? d : 0.0f;
            else if (type == kNSR) v = 0.0f;
            ColumnBound(data, "MAX", u.m_asColumn + p, std::max(0.0f, v));
            ColumnBound(data, "OBJ", u.m_asColumn + p, double(o->m_price));
        }
    }
    for (std::size_t j = 0; j < dr.m_pumpedStorage.size() && j < data.PSGenV.size(); ++j) {
        const UnitColumns& u = dr.m_pumpedStorage[j];
        const PumpedStorageUnit& ps = data.PSGenV[j];
        if (!ps.InService || !u.m_providesReserve || u.m_asColumn < 0) continue;
        // The sign selects the case below: a negative output gets the pumping limits, zero or more
        // the generating ones.
        const float d = ps.m_output;
        const float lo = std::min(ps.GCapMin, d * base);
        const std::vector<ASOffer>* offers = Offers(data, T + H + j);
        for (int p = 0; p < m_numTypes; ++p) {
            const ASOffer* o = OfferAt(offers, p);
            if (!counts(o, u.m_asEligible, p)) continue;
            const int type = ASTypeIndices[p];
            const int column = u.m_asColumn + p;
            if (d >= 0.0f) {
                float v = std::min(ps.GCap - lo, o->m_amount) / base;
                // No test for a negative d is needed as in the hydro loop, because this branch is
                // entered only at zero or above.
                if (type == kRDR || type == kFDR) v = d;
                else if (type == kNSR) v = 0.0f;
                ColumnBound(data, "MAX", column, std::max(0.0f, v));
            } else if (type == kNSR) {
                // At negative output this is the only type left open, up to the full pumping
                // capacity. The offered amount does not enter the bound.
                ColumnBound(data, "MAX", column, ps.PCap / base);
            } else {
                // Fixing the column at zero rules out the other types at negative output.
                ColumnBound(data, "FIX", column, 0.0);
            }
            ColumnBound(data, "OBJ", column, double(o->m_price));
        }
    }
    (void)Finalize(data);
}

// Ties each unit's reserve to its energy and its ramping. Capability rows keep generation and
// reserve together within the unit's range; ramp rows cap what can be delivered in a service's
// minutes. Most ramp rows are shared by several services, so that the same ramping ability is not
// sold twice. Needs the m_providesReserve flags set while the zone rows were built.
void ASSchedule::MakeupUnitLimits(TQData& data) const {
    DispatchRecords& dr = data.m_dispatchRecords;
    const TQControl& c = data.TQControl;
    const float base = c.m_baseMVA;
    const bool dispatchPass = data.m_dispatchMode;
    const bool down = data.m_asDownRequired, up = data.m_asUpRequired;
    const int* pos = m_positionOfType;
    // True if at least one of the types has a position. It guards the ramp rows, which would
    // otherwise be written without an offer in them.
    auto modelled = [&](std::initializer_list<int> types) {
        for (int t : types)
            if (pos[t] >= 0) return true;
        return false;
    };
    // In the order of ASType, not in that of the limit rows, where FUR comes before NSR.
    const int minutes[6] = {c.m_rampMinutesRDR, c.m_rampMinutesFDR, c.m_rampMinutesRUR,
                            c.m_rampMinutesSR,  c.m_rampMinutesNSR, c.m_rampMinutesFUR};
    // A limit row: the counting offers of `types` at +1 and an upper bound.
    auto limitRow = [&](int row, const UnitOffers& unit, std::initializer_list<int> types, double upper) {
        for (int t : types) Item(data, row, unit.Counting(t, pos), 1.0);
        RowBound(data, row, "MAX", upper);
    };
    const std::size_t T = data.TGenV.size(), H = data.HydroGenV.size();
    for (std::size_t j = 0; j < dr.m_thermal.size() && j < T; ++j) {
        ThermalDispatch& t = dr.m_thermal[j];
        if (!t.m_providesReserve || t.m_asRow < 0) continue;
        const ThermalUnit& g = data.TGenV[j];
        const UnitOffers unit{Offers(data, j), &t.m_asEligible, t.m_asColumn};
        const bool online = dispatchPass ? t.m_commitStatus >= kCommitOn : t.m_commitStatus >= kCommitCandidate;
        // In a dispatch pass, a unit between candidate and on is not running, but can still offer
        // services that need no running unit.
        const bool candidate = dispatchPass && t.m_commitStatus > kCommitCandidate && t.m_commitStatus < kCommitOn;
        const int first = t.m_asRow;
        const float upRamp = g.RampUpRate, downRamp = g.RampDownRate;
        if (online) {
            // The generation columns (at most the six blocks above block 0),
            // without an allocation per unit and pass.
            std::array<int, 7> generation{};
            int generationCount = 0;
            if (dispatchPass) {
                // Block 0 is left out in a dispatch pass, so these columns measure output above
                // the minimum. The capacity used in the upward row is reduced by the minimum to
                // match.
                for (int k = 1; k < std::min(t.m_blockCount, 7); ++k) {
                    generation[std::size_t(generationCount++)] = t.m_blockColumns[std::size_t(k)];
                }
            } else {
                // In a commitment pass the first column is included, and the second one only if
                // that segment has a width; the full capacity is then the right limit.
                generation[std::size_t(generationCount++)] = t.m_blockColumns[0];
                if (t.m_secondSegmentWidth > 0.0) generation[std::size_t(generationCount++)] = t.m_blockColumns[1];
            }
            if (down) {
                const int row = first + kDownRow;
                // The row reads generation minus RDR and FDR at least zero. With 0.5 on the
                // dispatch blocks, the two downward awards together cannot exceed 0.5.
                for (int k = 0; k < generationCount; ++k) Item(data, row, generation[std::size_t(k)], 1.0);
                for (int type : {kRDR, kFDR}) Item(data, row, unit.Counting(type, pos), -1.0);
                RowBound(data, row, "MIN", 0.0);
            }
            if (up) {
                const int row = first + kUpRow;
                for (int k = 0; k < generationCount; ++k) Item(data, row, generation[std::size_t(k)], 1.0);
                // For 300 available, a minimum of 100 and a base of 100, a dispatch pass allows
                // 2.0 for generation plus reserve, and a commitment pass 3.0.
                const float cap = dispatchPass ? t.m_availableCapacity - t.m_minCapacity : t.m_availableCapacity;
                limitRow(row, unit, {kRUR, kSR, kNSR, kFUR}, cap / base);
            }
            if (modelled({kRDR})) limitRow(first + kRdrRow, unit, {kRDR}, Ramp(downRamp, minutes[kRDR], base));
            if (modelled({kFDR})) limitRow(first + kFdrRow, unit, {kFDR}, Ramp(downRamp, minutes[kFDR], base));
            if (modelled({kRUR})) limitRow(first + kRurRow, unit, {kRUR}, Ramp(upRamp, minutes[kRUR], base));
            // RUR and SR draw on the same upward ramp. At 120 per hour, 10 minutes and a base of
            // 100 they share 0.2; an RUR award of 0.15 leaves 0.05 for SR.
            if (modelled({kRUR, kSR})) limitRow(first + kSrRow, unit, {kRUR, kSR}, Ramp(upRamp, minutes[kSR], base));
            // All four upward services together are held to what the FUR minutes allow.
            if (modelled({kRUR, kSR, kNSR, kFUR}))
                limitRow(first + kFurRow, unit, {kRUR, kSR, kNSR, kFUR}, Ramp(upRamp, minutes[kFUR], base));
            if (modelled({kRUR, kSR, kNSR}))
                limitRow(first + kNsrRow, unit, {kRUR, kSR, kNSR}, Ramp(upRamp, minutes[kNSR], base));
        } else if (candidate) {
            // There are no generation columns here, so the upward row holds reserve alone, limited
            // by both capacity and ramp. RUR is left out of the list.
            limitRow(first + kUpRow, unit, {kSR, kNSR, kFUR},
                     std::min(t.m_availableCapacity / base, Ramp(upRamp, minutes[kFUR], base)));
            if (modelled({kNSR})) limitRow(first + kNsrRow, unit, {kNSR}, Ramp(upRamp, minutes[kNSR], base));
        }
    }
    const int month = data.m_month;
    for (std::size_t j = 0; j < dr.m_hydro.size() && j < H; ++j) {
        UnitColumns& u = dr.m_hydro[j];
        const HydroUnit& h = data.HydroGenV[j];
        if (!h.InService || !u.m_providesReserve || u.m_asRow < 0) continue;
        const UnitOffers unit{Offers(data, T + j), &u.m_asEligible, u.m_asColumn};
        const float d = h.m_output, q = u.m_scheduledOutput;
        // Not yet per unit, unlike d and q; it is divided by the base where it enters a bound.
        const float lo = std::max(0.0f, h.GetMonthlyMinCap(month));
        const float spin = u.m_spinContribution / base;
        float Y = h.Capacity;
        // When this holds, the unit's output is an LP column and belongs on the left of the
        // downward row. Otherwise the output is a known number and moves into the bound.
        const bool dispatched = c.m_enableSpillage && h.Spillage;
        const int first = u.m_asRow;
        if (down) {
            const int row = first + kDownRow;
            if (dispatched) Item(data, row, u.m_output, 1.0);
            for (int type : {kRDR, kFDR}) Item(data, row, unit.Counting(type, pos), -1.0);
            // A schedule below the monthly minimum lowers the floor to the schedule itself, so the
            // row can still be met without any reserve.
            const float loq = std::min(lo, q * base);
            float bound;
            if (dispatched) bound = q < 0.0f ? q : loq / base;
            else bound = -(q < 0.0f ? q : q - loq / base);
            RowBound(data, row, "MIN", bound);
        }
        if (up) {
            const int row = first + kUpRow;
            if (c.m_enableSpillage) Item(data, row, u.m_output, 1.0);
            // Raises the capacity to the present output if that is higher, so the room above the
            // output does not turn negative.
            Y = std::max(Y, d * base);
            limitRow(row, unit, {kRUR, kSR, kNSR, kFUR}, dispatched ? Y / base : std::max(Y / base - d, 0.0f));
        }
        // A negative output does not enlarge the room: the full capacity is the limit then.
        const float headroom = d < 0.0f ? Y / base : Y / base - d;
        // The smallest of the three limits, but not below zero, as an upper bound under zero could
        // not be met by offers that start at zero.
        auto capped = [](float a, float b, float c3) { return std::max(0.0f, std::min({a, b, c3})); };
        const float output = std::max(d, 0.0f);
        // Downward reserve is held by three things at once: the present output, the ramp in the
        // service's minutes and the spin contribution.
        if (modelled({kRDR}))
            limitRow(first + kRdrRow, unit, {kRDR}, capped(output, Ramp(h.RampDownRate, minutes[kRDR], base), spin));
        if (modelled({kFDR}))
            limitRow(first + kFdrRow, unit, {kFDR}, capped(output, Ramp(h.RampDownRate, minutes[kFDR], base), spin));
        if (modelled({kRUR}))
            limitRow(first + kRurRow, unit, {kRUR}, capped(headroom, Ramp(h.RampUpRate, minutes[kRUR], base), spin));
        // The spin contribution caps RUR and SR jointly here, not each one separately.
        if (modelled({kRUR, kSR}))
            limitRow(first + kSrRow, unit, {kRUR, kSR}, capped(headroom, Ramp(h.RampUpRate, minutes[kSR], base), spin));
        // The spin contribution is not applied to this row or the next, since both include NSR;
        // only headroom and ramp count.
        if (modelled({kRUR, kSR, kNSR, kFUR})) {
            limitRow(first + kFurRow, unit, {kRUR, kSR, kNSR, kFUR},
                     std::max(0.0f, std::min(headroom, Ramp(h.RampUpRate, minutes[kFUR], base))));
        }
        if (modelled({kRUR, kSR, kNSR})) {
            limitRow(first + kNsrRow, unit, {kRUR, kSR, kNSR},
                     std::max(0.0f, std::min(headroom, Ramp(h.RampUpRate, minutes[kNSR], base))));
        }
    }
    // In this case the unit's output can still move in the LP, through its four adjustment
    // columns.
    const bool redispatch = data.m_psOption == 4 && dr.m_finalDayPass;
    for (std::size_t j = 0; j < dr.m_pumpedStorage.size() && j < data.PSGenV.size(); ++j) {
        UnitColumns& u = dr.m_pumpedStorage[j];
        const PumpedStorageUnit& ps = data.PSGenV[j];
        if (!ps.InService || !u.m_providesReserve || u.m_asRow < 0) continue;
        const UnitOffers unit{Offers(data, T + H + j), &u.m_asEligible, u.m_asColumn};
        const float d = ps.m_output, G = ps.GCap / base, C = u.m_spinContribution / base;
        const int first = u.m_asRow;
        // Adds the net change in output to a capability row, two columns raising it and two
        // lowering it. Without redispatch the output is fixed at d and the bound alone describes
        // it.
        auto adjustments = [&](int row) {
            if (!redispatch) return;
            const double sign[4] = {1.0, -1.0, -1.0, 1.0};
            for (int k = 0; k < 4; ++k) Item(data, row, u.m_adjust[std::size_t(k)], sign[k]);
        };
        if (down && d > 0.0f) {
            const int row = first + kDownRow;
            adjustments(row);
            for (int type : {kRDR, kFDR}) Item(data, row, unit.Counting(type, pos), -1.0);
            // Without adjustments the row allows downward reserve up to d: at d = 0.4, RDR and FDR
            // share 0.4. An adjustment that lowers the output takes away from that.
            RowBound(data, row, "MIN", -d);
        }
        if (up) {
            const int row = first + kUpRow;
            adjustments(row);
            // Generation capacity less present output. A negative d widens the room: G = 3 and d =
            // -1 give 4.
            limitRow(row, unit, {kRUR, kSR, kNSR, kFUR}, std::max(G - d, 0.0f));
        }
        // The present output is included here only with redispatch.
        const float downCap = std::max(0.0f, redispatch ? std::min(std::max(d, 0.0f), C) : C);
        if (d > 0.0f && modelled({kRDR})) limitRow(first + kRdrRow, unit, {kRDR}, downCap);
        if (d > 0.0f && modelled({kFDR})) limitRow(first + kFdrRow, unit, {kFDR}, downCap);
        // With G = 3, d = 1 and C = 1.5 the cap is min(2, 1.5) = 1.5; at negative output G takes
        // the place of G - d. Ramp rates and minutes do not enter, so the four upward rows below
        // share this one cap.
        const float upCap = std::max(0.0f, std::min(d < 0.0f ? G : G - d, C));
        if (modelled({kRUR})) limitRow(first + kRurRow, unit, {kRUR}, upCap);
        if (modelled({kRUR, kSR})) limitRow(first + kSrRow, unit, {kRUR, kSR}, upCap);
        if (modelled({kRUR, kSR, kNSR, kFUR})) limitRow(first + kFurRow, unit, {kRUR, kSR, kNSR, kFUR}, upCap);
        if (modelled({kRUR, kSR, kNSR})) limitRow(first + kNsrRow, unit, {kRUR, kSR, kNSR}, upCap);
    }
    (void)Finalize(data);
}

namespace {

// Credits an award (MW) of a unit to the zone records it serves.
void CreditAward(TQData& data, const Generator& unit, int p, float award) {
    const std::size_t A = data.LoadAreaV.size();
    // Credits an area and also the region that holds it, so an award spread over areas of two
    // regions is split between those regions too.
    auto credit = [&](int area, float amount) {
        if (!ValidIndex(area, A)) return;
        if (ASZoneService* r = Record(data, std::size_t(area), p)) r->m_served += amount;
        const int region = data.LoadAreaV[std::size_t(area)].m_regionPosition;
        if (ValidIndex(region, data.RegionV.size())) {
            if (ASZoneService* r = Record(data, A + std::size_t(region), p)) r->m_served += amount;
        }
    };
    // A unit with distribution entries is credited by its shares; without them, or with the option
    // off, the award goes whole to its own area and region.
    if (data.TQControl.m_reserveDistribution && !unit.ReserveDistribution.empty()) {
        const std::string& type = unit.ReserveDistribution.front().Type;
        if (type == "AREA") {
            // Entries of another kind than the first are not credited.
            for (const ReserveDistributionEntry& e : unit.ReserveDistribution) {
                // The percentage is used as a fraction: an award of 50 at 0.4 credits 20 to the
                // area.
                if (e.Type == type) credit(e.AreaIndex, award * e.Percentage);
            }
        } else if (type == "REGION") {
            for (std::size_t k = 0; k < unit.ReserveAreaIndexes.size() && k < unit.ReserveAreaShares.size(); ++k) {
                // The shares of the areas are used, and `credit` passes them on to the regions;
                // the region is not credited separately.
                if (unit.ReserveAreaShares[k] >= 1e-6f) credit(unit.ReserveAreaIndexes[k], award * unit.ReserveAreaShares[k]);
            }
        }
        // Leaving here keeps the award from being counted a second time by the default below.
        return;
    }
    // Area and region are credited independently of each other, from the unit's own two indexes,
    // so one may be missing without affecting the other.
    if (ValidIndex(unit.LoadAreaIndex, A)) {
        if (ASZoneService* r = Record(data, std::size_t(unit.LoadAreaIndex), p)) r->m_served += award;
    }
    if (ValidIndex(unit.RegionIndex, data.RegionV.size())) {
        if (ASZoneService* r = Record(data, A + std::size_t(unit.RegionIndex), p)) r->m_served += award;
    }
}

}  // namespace

// Turns the solved offer columns into awards and sums them by zone. Served amounts are cleared
// first, units then credit their areas and regions, and the combined zones are added up last from
// those finished sums. A solver error ends the walk with 1, leaving results read so far in place.
int ASSchedule::GetDispResultForAS(TQData& data) const {
    DispatchRecords& dr = data.m_dispatchRecords;
    const float base = data.TQControl.m_baseMVA;
    const bool dispatchPass = data.m_dispatchMode;
    for (int kind = kArea; kind <= kCombined; ++kind) {
        for (int j = 0; j < ZoneCount(data, ZoneKind(kind)); ++j) {
            const std::size_t row = TableRow(data, ZoneKind(kind), j);
            if (row < data.m_asZones.size()) {
                // The credits are additions, so a value kept from an earlier pass would be counted
                // again.
                for (ASZoneService& r : data.m_asZones[row]) r.m_served = 0.0f;
            }
        }
    }
    // Reads an offer's activity into its award and credits it; false after a
    // solver error.
    auto read = [&](const Generator& unit, ASOffer& offer, int column, int p) {
        offer.m_column = column;
        // A column that took no part keeps the zero award which the caller has set, and this is
        // not an error.
        if (!ColumnInUse(data, column)) return true;
        double v = 0.0;
        if (XAACTC(*data.xalp, ColumnName(data, column), &v) != 0) {
            data.xalp->ReportError("ASSchedule::GetDispResultForAS()-1");
            return false;
        }
        // The solver works per unit, so an activity of 0.25 on a base of 100 becomes an award of
        // 25.
        offer.m_award = float(v * base);
        CreditAward(data, unit, p, offer.m_award);
        return true;
    };
    const std::size_t T = data.TGenV.size(), H = data.HydroGenV.size();
    for (std::size_t j = 0; j < dr.m_thermal.size() && j < T; ++j) {
        const ThermalDispatch& t = dr.m_thermal[j];
        std::vector<ASOffer>* offers = Offers(data, j);
        if (!offers) continue;
        // Done before the status test, so a unit that is now off does not keep an old award.
        for (ASOffer& o : *offers) o.m_award = 0.0f;
        const bool online = dispatchPass ? t.m_commitStatus > kCommitCandidate : t.m_commitStatus >= kCommitCandidate;
        if (!online || t.m_asColumn < 0) continue;
        for (int p = 0; p < m_numTypes && std::size_t(p) < offers->size(); ++p) {
            ASOffer& o = (*offers)[std::size_t(p)];
            if (o.m_available && !read(data.TGenV[j], o, t.m_asColumn + p, p)) return 1;
        }
    }
    auto others = [&](const auto& units, const std::vector<UnitColumns>& columns, std::size_t offset) {
        for (std::size_t j = 0; j < columns.size() && j < units.size(); ++j) {
            std::vector<ASOffer>* offers = Offers(data, offset + j);
            if (!offers) continue;
            for (int p = 0; p < m_numTypes && std::size_t(p) < offers->size(); ++p) {
                ASOffer& o = (*offers)[std::size_t(p)];
                // Cleared ahead of the tests for the same reason as with the thermal units.
                o.m_award = 0.0f;
                if (!o.m_available || !units[j].InService || columns[j].m_asColumn < 0) continue;
                if (!read(units[j], o, columns[j].m_asColumn + p, p)) return false;
            }
        }
        return true;
    };
    if (!others(data.HydroGenV, dr.m_hydro, T) || !others(data.PSGenV, dr.m_pumpedStorage, T + H)) return 1;
    // CreditAward writes to area and region rows only, so this step fills the combined rows, and
    // it needs all units to have been credited.
    for (int g = 0; g < ZoneCount(data, kCombined); ++g) {
        const std::size_t row = TableRow(data, kCombined, g);
        for (int p = 0; p < m_numTypes; ++p) {
            ASZoneService* r = Record(data, row, p);
            if (!r) continue;
            CombinedMembers(
                data, data.CombinedAreaRegionV[std::size_t(g)],
                [&](int a) {
                    if (const ASZoneService* m = Record(data, TableRow(data, kArea, a), p)) r->m_served += m->m_served;
                },
                [&](int m) {
                    if (const ASZoneService* e = Record(data, TableRow(data, kRegion, m), p)) r->m_served += e->m_served;
                });
        }
    }
    return 0;
}

// Reads the zone results: the dual value of the requirement row as price, and the activities of
// the shortfall, supply-total and generation-total columns. Types that a zone does not enforce are
// reported as zero, even if the zone was modelled for a larger one. Returns 1 at the first solver
// error.
int ASSchedule::GetASPriceAndSlack(TQData& data) const {
    const double base = double(data.TQControl.m_baseMVA);
    // Activity (or dual value) of a registered name; 0 without a call when
    // the name took no part in the pass.
    auto value = [&](bool row, int position, const char* tag, double& out) {
        // Set before the early return, so an unused name yields zero and not what the variable
        // held before.
        out = 0.0;
        if (row ? !RowInUse(data, position) : !ColumnInUse(data, position)) return true;
        double v = 0.0;
        const int status = row ? XADUALC(*data.xalp, RowName(data, position), &v)
                               : XAACTC(*data.xalp, ColumnName(data, position), &v);
        if (status != 0) {
            data.xalp->ReportError(tag);
            return false;
        }
        out = v;
        return true;
    };
    for (int kind = kArea; kind <= kCombined; ++kind) {
        for (int j = 0; j < ZoneCount(data, ZoneKind(kind)); ++j) {
            const ASAreaSettings* s = Settings(data, ZoneKind(kind), j);
            const ZoneDispatch& z = ZoneRecord(data, ZoneKind(kind), j);
            ReserveSettings& zone = ZoneSettings(data, ZoneKind(kind), j);
            const std::size_t row = TableRow(data, ZoneKind(kind), j);
            // Stays zero if the zone enforces no type; otherwise each enforced type writes the
            // same generation total again.
            zone.m_genTotal = 0.0f;
            for (int p = 0; p < m_numTypes; ++p) {
                ASZoneService* r = Record(data, row, p);
                // Written out below even when nothing is read, which replaces results of an
                // earlier pass.
                double price = 0.0, slack = 0.0, supplied = 0.0, total = 0.0;
                if (s && s->m_asEnforce[ASTypeIndices[p]]) {
                    if (!value(true, RequirementRow(z, p), "ASSchedule::GetASPriceAndSlack()-1", price) ||
                        !value(false, ShortfallColumn(z, p), "ASSchedule::GetASPriceAndSlack()-2", slack) ||
                        !value(false, SupplyColumn(z, p), "ASSchedule::GetASPriceAndSlack()-1", supplied) ||
                        !value(false, z.m_totalGenColumn, "ASSchedule::GetASPriceAndSlack()-1", total))
                        return 1;
                    zone.m_genTotal = float(total * base);
                }
                if (r) {
                    // The price is stored as the solver gives it; only the quantities are scaled
                    // by the base.
                    r->m_price = float(price);
                    r->m_slack = float(slack * base);
                }
                // Stored by position p, unlike m_asEnforce, which goes by type.
                zone.m_asSupplied[p] = float(supplied * base);
            }
        }
    }
    return 0;
}
