// The commitment reserve model of the dispatch LP (ancillary services off):
// zone marks, the zones' generation totals, spin and total reserve rows, the
// units' reserve capacity rows, and the read-back of the reserve.
#include <algorithm>
#include <cstddef>
#include <string>

#include "common/Log.h"
#include "engine/core/TQData.h"
#include "engine/dispatch/ASRowItems.h"
#include "engine/dispatch/DispatchLP.h"
#include "engine/dispatch/DispatchSupport.h"
#include "engine/dispatch/ReserveSteps.h"
#include "engine/lp/XA.h"
#include "engine/lp/XALP.h"

using namespace reserve_rows;

namespace {

// Column positions of a zone's reserve group (registered in this order).
enum ZoneColumn { kUnservedSpin = 0, kUnservedTotal = 1, kTotalSpin = 2, kTotal = 3 };
// Row positions of a zone's reserve group.
enum ZoneRow { kSpinRequirement = 0, kTotalRequirement = 1, kSpinDefinition = 2, kTotalDefinition = 3 };

// With a first column of 120, kTotalSpin is 122. The test for a missing group is needed because -1
// plus a position would look like a valid column.
int ZoneCol(const ZoneDispatch& z, ZoneColumn k) { return z.m_reserveColumn < 0 ? -1 : z.m_reserveColumn + int(k); }
// Same rule as ZoneCol, for the zone's four rows.
int ZoneRowAt(const ZoneDispatch& z, ZoneRow k) { return z.m_reserveRow < 0 ? -1 : z.m_reserveRow + int(k); }

// The generation-share coefficient of a zone's spin or total row (0: none).
float GenerationTerm(const ReserveSettings& z, bool spin) {
    // Written as a negated comparison so that a NaN share also gives 0. A zone that is in the
    // model only as a member of a larger one, without enforcing reserve itself, gets no share
    // here.
    if (!z.m_enforceReserve || !(z.m_generationPercent > 1e-6f)) return 0.0f;
    // Negative because the share of generation stands on the left side of a "MIN" row, where it
    // raises the need. A share of 0.05 with a spin portion of 0.5 gives -0.025 for spin and -0.05
    // for the total.
    return spin ? -(z.m_generationPercent * z.m_spinPortion) : -z.m_generationPercent;
}

// The total requirement includes the spin part: 200 MW spin and 300 MW non-spin on a base of 100
// give 2.0 for the spin row and 5.0 for the total row.
double Requirement(const TQData& data, const ReserveSettings& z, bool spin) {
    const float mw = spin ? z.m_spinObligation : z.m_spinObligation + z.m_nonSpinObligation;
    return double(mw) / double(data.TQControl.m_baseMVA);
}

// Reserve rows of one family ("spin": spin columns and rows; otherwise the
// non-spin columns and the total rows).
void ReserveRows(TQData& data, bool spin) {
    DispatchRecords& dr = data.m_dispatchRecords;
    // The two families differ only in these positions and in the unit columns used. A definition
    // row sets a zone's total equal to what its units or members supply; a requirement row holds
    // that total against the obligation.
    const ZoneRow definition = spin ? kSpinDefinition : kTotalDefinition;
    const ZoneRow requirement = spin ? kSpinRequirement : kTotalRequirement;
    const ZoneColumn total = spin ? kTotalSpin : kTotal;
    const ZoneColumn unserved = spin ? kUnservedSpin : kUnservedTotal;

    for (int m = 0; m < data.m_loadAreaCount; ++m) {
        ZoneDispatch& z = dr.m_loadAreas[std::size_t(m)];
        // Relies on the marks of MarkReserveAreasAndRegions, which MakeupSpinReserve sets before
        // either family is built.
        if (!z.m_inReserveModel) continue;
        const int def = ZoneRowAt(z, definition);
        const ZonePlants& plants = z.m_plants;
        for (int j : plants.m_thermalPlants.m_units) {
            ThermalDispatch& t = dr.m_thermal[std::size_t(j)];
            if (t.m_commitStatus < kCommitCandidate) continue;
            const float c = ReserveCredit(data, data.TGenV[std::size_t(j)], m);
            // A zero credit skips the mark below as well, so a unit that serves no area gets no
            // terms from MakeupUnitReserveLimits.
            if (c == 0.0f) continue;
            Item(data, def, spin ? t.m_spinColumn : t.m_nonSpinColumn, c);
            // Read later by MakeupUnitReserveLimits. Nothing in this function clears it, so
            // supplying either spin or non-spin is enough.
            t.m_providesReserve = true;
        }
        // Hydro and pumped storage have no commitment status here, so being in service is what
        // lets them supply reserve.
        auto others = [&](const auto& units, std::vector<UnitColumns>& columns, const PlantIndexList& list) {
            for (int j : list.m_units) {
                if (!units[std::size_t(j)].InService) continue;
                const float c = ReserveCredit(data, units[std::size_t(j)], m);
                if (c == 0.0f) continue;
                UnitColumns& u = columns[std::size_t(j)];
                Item(data, def, spin ? u.m_spin : u.m_nonSpin, c);
                u.m_providesReserve = true;
            }
        };
        others(data.HydroGenV, dr.m_hydro, plants.m_hydroPlants);
        others(data.PSGenV, dr.m_pumpedStorage, plants.m_psPlants);
        // The total counts spin too, which lets spin beyond its own requirement help to meet the
        // total one.
        if (!spin) Item(data, def, ZoneCol(z, kTotalSpin), 1.0);
        // With the row fixed at 0 the total equals the credited sum: supplies of 0.4 at credit 1
        // and 0.3 at credit 0.5 make it 0.55.
        Item(data, def, ZoneCol(z, total), -1.0);
        RowBound(data, def, "FIX", 0.0);

        const ReserveSettings& area = data.LoadAreaV[std::size_t(m)];
        const int req = ZoneRowAt(z, requirement);
        Item(data, req, ZoneCol(z, total), 1.0);
        const float gp = GenerationTerm(area, spin);
        // Moves part of the need onto generation: with a share of 0.05, a requirement of 2.0 and
        // generation of 40, total plus unserved must reach 2.0 + 0.05 * 40 = 4.0.
        if (gp != 0.0f) Item(data, req, z.m_totalGenColumn, gp);
        // The unserved column fills the gap when the units can't reach the requirement, so a
        // shortage shows up as a value there instead of making the row impossible to meet.
        Item(data, req, ZoneCol(z, unserved), 1.0);
        RowBound(data, req, "MIN", Requirement(data, area, spin));
    }
    for (int r = 0; r < data.m_regionCount; ++r) {
        ZoneDispatch& z = dr.m_regions[std::size_t(r)];
        if (!z.m_inReserveModel) continue;
        const Region& region = data.RegionV[std::size_t(r)];
        const int def = ZoneRowAt(z, definition);
        // Sums the areas' total columns, in which the unit credits are already applied. This needs
        // the member areas to be in the model too, which the marking step sees to.
        RegionAreas(data, region, [&](int a) { Item(data, def, ZoneCol(dr.m_loadAreas[std::size_t(a)], total), 1.0); });
        Item(data, def, ZoneCol(z, total), -1.0);
        RowBound(data, def, "FIX", 0.0);
        const int req = ZoneRowAt(z, requirement);
        Item(data, req, ZoneCol(z, total), 1.0);
        const float gp = GenerationTerm(region, spin);
        if (gp != 0.0f) {
            // Uses the areas' generation columns, whose sum is what the region's own generation
            // column is defined as.
            RegionAreas(data, region, [&](int a) { Item(data, req, dr.m_loadAreas[std::size_t(a)].m_totalGenColumn, gp); });
        }
        Item(data, req, ZoneCol(z, unserved), 1.0);
        RowBound(data, req, "MIN", Requirement(data, region, spin));
    }
    for (int g = 0; g < data.m_combinedAreaRegionCount; ++g) {
        ZoneDispatch& z = dr.m_combined[std::size_t(g)];
        if (!z.m_inReserveModel) continue;
        const CombinedAreaRegion& combined = data.CombinedAreaRegionV[std::size_t(g)];
        const int def = ZoneRowAt(z, definition);
        // Members may be single areas or whole regions. A region enters through its own total
        // column, so it must have been marked and have its own definition row.
        CombinedMembers(
            data, combined, [&](int a) { Item(data, def, ZoneCol(dr.m_loadAreas[std::size_t(a)], total), 1.0); },
            [&](int r) { Item(data, def, ZoneCol(dr.m_regions[std::size_t(r)], total), 1.0); });
        Item(data, def, ZoneCol(z, total), -1.0);
        RowBound(data, def, "FIX", 0.0);
        const int req = ZoneRowAt(z, requirement);
        Item(data, req, ZoneCol(z, total), 1.0);
        const float gp = GenerationTerm(combined, spin);
        if (gp != 0.0f) {
            // Here a member region enters through its own generation column, defined in
            // MakeupGenerationTotals.
            CombinedMembers(
                data, combined, [&](int a) { Item(data, req, dr.m_loadAreas[std::size_t(a)].m_totalGenColumn, gp); },
                [&](int r) { Item(data, req, dr.m_regions[std::size_t(r)].m_totalGenColumn, gp); });
        }
        Item(data, req, ZoneCol(z, unserved), 1.0);
        RowBound(data, req, "MIN", Requirement(data, combined, spin));
    }
}

}  // namespace

// The factor by which a unit's reserve and output count in `area`: 1 when distribution is switched
// off or the unit has no entries, 0 when its entries give this area nothing. Callers take 0 as a
// reason to leave the unit out.
float ReserveCredit(const TQData& data, const Generator& unit, int area) {
    if (!data.TQControl.m_reserveDistribution || unit.ReserveDistribution.empty()) return 1.0f;
    // The first entry's type decides how the whole list is read. A type other than the two below
    // gives a credit of 0.
    const std::string& type = unit.ReserveDistribution.front().Type;
    // Several credits of one unit in one area enter as their sum.
    float credit = 0.0f;
    // Entries of 0.3 and 0.2 for the same area give 0.5; shares below 1e-6 are left out.
    if (type == "AREA") {
        for (const ReserveDistributionEntry& e : unit.ReserveDistribution) {
            if (e.Type == type && e.AreaIndex == area && e.Percentage >= 1e-6f) credit += e.Percentage;
        }
    } else if (type == "REGION") {
        // For regions the shares per area are read from two parallel lists, and only as far as the
        // shorter one goes.
        for (std::size_t k = 0; k < unit.ReserveAreaIndexes.size() && k < unit.ReserveAreaShares.size(); ++k) {
            if (unit.ReserveAreaIndexes[k] == area && unit.ReserveAreaShares[k] >= 1e-6f) credit += unit.ReserveAreaShares[k];
        }
    }
    return credit;
}

// Decides which zones take part. Areas are first set from their own settings; the later steps only
// add zones, so that each larger zone finds its members' columns. Combined zones come before
// regions because a region they add must in turn bring in its areas.
int MarkReserveAreasAndRegions(TQData& data) {
    DispatchRecords& dr = data.m_dispatchRecords;
    for (int a = 0; a < data.m_loadAreaCount; ++a) {
        const LoadArea& area = data.LoadAreaV[std::size_t(a)];
        // An area without a valid region position counts as not external.
        const bool external =
            ValidIndex(area.m_regionPosition, data.RegionV.size()) && data.RegionV[std::size_t(area.m_regionPosition)].m_externalSys;
        dr.m_loadAreas[std::size_t(a)].m_inReserveModel = area.m_enforceReserve && !external;
    }
    // Clears the marks of an earlier call, since the steps below only ever set them.
    for (ZoneDispatch& z : dr.m_regions) z.m_inReserveModel = false;
    for (ZoneDispatch& z : dr.m_combined) z.m_inReserveModel = false;
    for (int g = 0; g < data.m_combinedAreaRegionCount; ++g) {
        const CombinedAreaRegion& c = data.CombinedAreaRegionV[std::size_t(g)];
        if (!c.m_enforceReserve) continue;
        dr.m_combined[std::size_t(g)].m_inReserveModel = true;
        CombinedMembers(
            data, c, [&](int a) { dr.m_loadAreas[std::size_t(a)].m_inReserveModel = true; },
            [&](int r) { dr.m_regions[std::size_t(r)].m_inReserveModel = true; });
    }
    for (int r = 0; r < data.m_regionCount; ++r) {
        const Region& region = data.RegionV[std::size_t(r)];
        ZoneDispatch& z = dr.m_regions[std::size_t(r)];
        // A region already marked by a combined zone goes on even when it is external or doesn't
        // enforce reserve.
        if (!z.m_inReserveModel && (region.m_externalSys || !region.m_enforceReserve)) continue;
        z.m_inReserveModel = true;
        // Overrides the first loop for areas that don't enforce reserve themselves, as the
        // region's rows add up their columns.
        RegionAreas(data, region, [&](int a) { dr.m_loadAreas[std::size_t(a)].m_inReserveModel = true; });
    }
    return 0;
}

// Defines a generation column for each zone in the model, which the requirement rows use for the
// generation share. Output the LP decides enters as columns and fixed output as a constant on the
// right side. Needs the marks to be set first.
int MakeupGenerationTotals(TQData& data) {
    const TQControl& c = data.TQControl;
    DispatchRecords& dr = data.m_dispatchRecords;
    const float base = c.m_baseMVA;
    const bool adjustedPS = data.m_psOption == 4 && dr.m_finalDayPass;
    for (int m = 0; m < data.m_loadAreaCount; ++m) {
        ZoneDispatch& z = dr.m_loadAreas[std::size_t(m)];
        if (!z.m_inReserveModel) continue;
        const int row = z.m_totalGenRow;
        const ZonePlants& plants = z.m_plants;
        double constant = 0.0;
        for (int j : plants.m_thermalPlants.m_units) {
            ThermalDispatch& t = dr.m_thermal[std::size_t(j)];
            if (t.m_commitStatus < kCommitCandidate) continue;
            const float credit = ReserveCredit(data, data.TGenV[std::size_t(j)], m);
            if (credit == 0.0f) continue;
            if (data.m_dispatchMode) {
                // In dispatch mode block 0 is fixed output and goes into the constant, so the
                // columns start at block 1 and end at block 6 at the latest.
                for (int k = 1; k < std::min(t.m_blockCount, 7); ++k) Item(data, row, t.m_blockColumns[std::size_t(k)], credit);
                constant += double(credit) * t.m_blockMW[0];
            } else {
                // In the commitment stage the first block column carries the first segment, and
                // the second one is used only when the unit has a second segment.
                Item(data, row, t.m_blockColumns[0], credit);
                if (t.m_secondSegmentWidth > 0.0) Item(data, row, t.m_blockColumns[1], credit);
            }
            t.m_providesReserve = true;
        }
        // At this point the constant holds only thermal MW. The outputs added below are per-unit
        // already, so dividing later would scale them twice.
        constant /= base;
        for (int j : plants.m_hydroPlants.m_units) {
            const HydroUnit& h = data.HydroGenV[std::size_t(j)];
            if (!h.InService) continue;
            const float credit = ReserveCredit(data, h, m);
            if (credit == 0.0f) continue;
            UnitColumns& u = dr.m_hydro[std::size_t(j)];
            // With spillage the LP may lower the output, so it is a column; otherwise the schedule
            // is fixed and goes into the constant.
            if (c.m_enableSpillage && h.Spillage) Item(data, row, u.m_output, credit);
            else constant += double(credit) * u.m_scheduledOutput;
            u.m_providesReserve = true;
        }
        for (int j : plants.m_psPlants.m_units) {
            const PumpedStorageUnit& p = data.PSGenV[std::size_t(j)];
            if (!p.InService) continue;
            const float credit = ReserveCredit(data, p, m);
            if (credit == 0.0f) continue;
            UnitColumns& u = dr.m_pumpedStorage[std::size_t(j)];
            // The adjustments come on top of the scheduled m_output added below: columns 0 and 3
            // raise the net output, columns 1 and 2 lower it. MakeupUnitReserveLimits must use the
            // same signs.
            if (adjustedPS) {
                Item(data, row, u.m_adjust[0], credit);
                Item(data, row, u.m_adjust[1], -credit);
                Item(data, row, u.m_adjust[2], -credit);
                Item(data, row, u.m_adjust[3], credit);
            }
            constant += double(credit) * p.m_output;
            u.m_providesReserve = true;
        }
        // Hourly resources count towards generation but aren't marked as reserve providers, and
        // ReserveRows has no terms for them.
        for (int j : plants.m_hourlyResourcePlants.m_units) {
            const HourlyResourceUnit& h = data.HourlyResourceV[std::size_t(j)];
            if (!h.InService) continue;
            const float credit = ReserveCredit(data, h, m);
            if (credit == 0.0f) continue;
            const UnitColumns& u = dr.m_hourlyResource[std::size_t(j)];
            if (c.m_enableSpillage && h.Spillage) Item(data, row, u.m_output, credit);
            else constant += double(credit) * u.m_scheduledOutput;
        }
        // For these units the output is entirely the LP's decision, so there is no constant part.
        auto outputColumn = [&](const auto& units, const std::vector<UnitColumns>& columns, const PlantIndexList& list) {
            for (int j : list.m_units) {
                if (!units[std::size_t(j)].InService) continue;
                const float credit = ReserveCredit(data, units[std::size_t(j)], m);
                if (credit != 0.0f) Item(data, row, columns[std::size_t(j)].m_output, credit);
            }
        };
        outputColumn(data.EnergyStorageV, dr.m_energyStorage, plants.m_storagePlants);
        outputColumn(data.PHEVLoadV, dr.m_phev, plants.m_phevPlants);
        for (int j : plants.m_caesPlants.m_units) {
            const CAESUnit& u = data.CAESV[std::size_t(j)];
            if (!u.InService) continue;
            const float credit = ReserveCredit(data, u, m);
            if (credit == 0.0f) continue;
            // Same signs as for pumped storage, but these adjustment columns enter in every pass,
            // not just the final one.
            const auto& a = dr.m_caes[std::size_t(j)].m_adjust;
            Item(data, row, a[0], credit);
            Item(data, row, a[1], -credit);
            Item(data, row, a[2], -credit);
            Item(data, row, a[3], credit);
            constant += double(credit) * u.m_output;
        }
        if (c.m_marketType == 1) {
            for (int j : plants.m_virtualBidPlants.m_units) {
                const VirtualBidUnit& v = data.VirtualBidV[std::size_t(j)];
                if (!v.InService) continue;
                const float credit = ReserveCredit(data, v, m);
                if (credit == 0.0f) continue;
                // A bid of type 2 counts against the zone's generation.
                const float f = v.m_vbType == 2 ? -credit : credit;
                const int first = dr.m_virtualBid[std::size_t(j)].m_output;
                if (first < 0) continue;
                if (data.m_dispatchMode) {
                    for (int k = 0; k < std::min(v.m_bidCurve.BlockCount, 10); ++k) {
                        // Block k sits at first + k + 1, so with first = 300 block 0 is column
                        // 301. An empty block is skipped but keeps its place, and the numbers of
                        // later blocks don't shift.
                        if (v.m_bidCurve.BlockCap[std::size_t(k)] >= 1e-6f) Item(data, row, first + k + 1, f);
                    }
                } else {
                    Item(data, row, first, f);
                }
            }
        }
        Item(data, row, z.m_totalGenColumn, -1.0);
        // Lets the total go below zero, which can happen when negative terms such as type 2 bids
        // or lowered storage output outweigh the rest.
        AddColumnItem(data, "MIN", z.m_totalGenColumn, -999999.0);
        // The constant changes sign because it moves to the right side: columns of 12 and a
        // constant of 3 give 12 - total = -3, so the total is 15.
        RowBound(data, row, "FIX", -constant);
    }
    for (int r = 0; r < data.m_regionCount; ++r) {
        ZoneDispatch& z = dr.m_regions[std::size_t(r)];
        if (!z.m_inReserveModel) continue;
        // Built from the area columns defined in the loop above; unit credits must not be applied
        // a second time here.
        RegionAreas(data, data.RegionV[std::size_t(r)],
                    [&](int a) { Item(data, z.m_totalGenRow, dr.m_loadAreas[std::size_t(a)].m_totalGenColumn, 1.0); });
        Item(data, z.m_totalGenRow, z.m_totalGenColumn, -1.0);
        AddColumnItem(data, "MIN", z.m_totalGenColumn, -999999.0);
        RowBound(data, z.m_totalGenRow, "FIX", 0.0);
    }
    for (int g = 0; g < data.m_combinedAreaRegionCount; ++g) {
        ZoneDispatch& z = dr.m_combined[std::size_t(g)];
        if (!z.m_inReserveModel) continue;
        // A member region adds its own total, defined just before, so its areas aren't listed one
        // by one.
        CombinedMembers(
            data, data.CombinedAreaRegionV[std::size_t(g)],
            [&](int a) { Item(data, z.m_totalGenRow, dr.m_loadAreas[std::size_t(a)].m_totalGenColumn, 1.0); },
            [&](int r) { Item(data, z.m_totalGenRow, dr.m_regions[std::size_t(r)].m_totalGenColumn, 1.0); });
        Item(data, z.m_totalGenRow, z.m_totalGenColumn, -1.0);
        AddColumnItem(data, "MIN", z.m_totalGenColumn, -999999.0);
        RowBound(data, z.m_totalGenRow, "FIX", 0.0);
    }
    return 0;
}

// Has to run before MakeupNonSpinReserve, which uses the marks made here and adds to the provider
// flags. Any exception is logged and returned as 1.
int MakeupSpinReserve(TQData& data) {
    try {
        MarkReserveAreasAndRegions(data);
        MakeupGenerationTotals(data);
        DispatchRecords& dr = data.m_dispatchRecords;
        // The flags are cleared after the generation totals, which also set them, and before
        // ReserveRows. What remains is therefore tied to units with a reserve term in a zone's
        // rows.
        for (ThermalDispatch& t : dr.m_thermal) t.m_providesReserve = false;
        for (UnitColumns& u : dr.m_hydro) u.m_providesReserve = false;
        for (UnitColumns& u : dr.m_pumpedStorage) u.m_providesReserve = false;
        ReserveRows(data, true);
        return 0;
    } catch (...) {
        LogError("Unknown exception in makking up commitment reserve");
        return 1;
    }
}

// Adds the total rows to a model whose zones MakeupSpinReserve has already marked, and leaves the
// provider flags from the spin rows in place.
int MakeupNonSpinReserve(TQData& data) {
    try {
        ReserveRows(data, false);
        return 0;
    } catch (...) {
        LogError("Unknown exception in making up commitment reserve");
        return 1;
    }
}

// Keeps output and reserve together within each provider's capacity, so the same MW can't serve
// both. Must follow both reserve families, since it goes by the provider flags they set.
int MakeupUnitReserveLimits(TQData& data) {
    const TQControl& c = data.TQControl;
    DispatchRecords& dr = data.m_dispatchRecords;
    const float base = c.m_baseMVA;
    for (int j = 0; j < data.m_thermalCount; ++j) {
        const ThermalDispatch& t = dr.m_thermal[std::size_t(j)];
        if (t.m_commitStatus <= 0 || !t.m_providesReserve || t.m_reserveRow < 0) continue;
        const int row = t.m_reserveRow;
        float bound = t.m_availableCapacity / base;
        if (data.m_dispatchMode) {
            for (int k = 1; k < std::min(t.m_blockCount, 7); ++k) Item(data, row, t.m_blockColumns[std::size_t(k)], 1.0);
            // Block 0 has no term in this row, so the minimum is taken off the bound: 300 MW
            // available and 100 MW minimum on a base of 100 leave 2.0. A quick-start unit under
            // m_quickStartUC keeps the full 3.0.
            if (!(c.m_quickStartUC && t.m_commitStatus == kCommitQuickStart))
                bound = (t.m_availableCapacity - t.m_minCapacity) / base;
        } else {
            // Here the first block column holds the whole first segment, minimum included, so the
            // bound stays at the full available capacity.
            Item(data, row, t.m_blockColumns[0], 1.0);
            if (t.m_secondSegmentWidth > 0.0) Item(data, row, t.m_blockColumns[1], 1.0);
        }
        Item(data, row, t.m_spinColumn, 1.0);
        Item(data, row, t.m_nonSpinColumn, 1.0);
        RowBound(data, row, "MAX", bound);
        // Each thermal unit owns two neighbouring rows. This second one limits spin and non-spin
        // together to the larger of the two capabilities, whatever room the capacity row leaves.
        Item(data, row + 1, t.m_spinColumn, 1.0);
        Item(data, row + 1, t.m_nonSpinColumn, 1.0);
        RowBound(data, row + 1, "MAX", std::max(t.m_rampSpinCapability, t.m_offlineCapability) / base);
    }
    for (int j = 0; j < data.m_hydroCount; ++j) {
        const UnitColumns& u = dr.m_hydro[std::size_t(j)];
        if (!u.m_providesReserve || u.m_reserveRow < 0) continue;
        const HydroUnit& h = data.HydroGenV[std::size_t(j)];
        float bound = h.Capacity / base;
        // Output enters once, either as a column in the row or as a deduction from the bound. With
        // 200 MW capacity on a base of 100 and a fixed output of 1.5, reserve can reach 0.5.
        if (c.m_enableSpillage && h.Spillage) Item(data, u.m_reserveRow, u.m_output, 1.0);
        else bound = h.Capacity / base - u.m_scheduledOutput;
        Item(data, u.m_reserveRow, u.m_spin, 1.0);
        Item(data, u.m_reserveRow, u.m_nonSpin, 1.0);
        // A schedule above the capacity would make the bound negative, which reserve of zero or
        // more could not meet; 0 just leaves no reserve.
        RowBound(data, u.m_reserveRow, "MAX", std::max(0.0f, bound));
    }
    const bool adjustedPS = data.m_psOption == 4 && dr.m_finalDayPass;
    for (int j = 0; j < data.m_psUnitCount; ++j) {
        const UnitColumns& u = dr.m_pumpedStorage[std::size_t(j)];
        if (!u.m_providesReserve || u.m_reserveRow < 0) continue;
        const PumpedStorageUnit& p = data.PSGenV[std::size_t(j)];
        if (adjustedPS) {
            // The scheduled output is already taken off the bound below, so only the changes to it
            // enter here, with the signs used in MakeupGenerationTotals.
            Item(data, u.m_reserveRow, u.m_adjust[0], 1.0);
            Item(data, u.m_reserveRow, u.m_adjust[1], -1.0);
            Item(data, u.m_reserveRow, u.m_adjust[2], -1.0);
            Item(data, u.m_reserveRow, u.m_adjust[3], 1.0);
        }
        Item(data, u.m_reserveRow, u.m_spin, 1.0);
        Item(data, u.m_reserveRow, u.m_nonSpin, 1.0);
        // A negative m_output widens the room: GCap of 300 MW on a base of 100 with an output of
        // -1.0 gives 4.0.
        RowBound(data, u.m_reserveRow, "MAX", std::max(0.0f, p.GCap / base - p.m_output));
    }
    return 0;
}

// Reads the solved reserve columns back into the zones' settings and adds up the system's unserved
// amounts. A failed read makes the result 1, but the remaining zones are still read.
int GetUnservedReserve(TQData& data) {
    DispatchRecords& dr = data.m_dispatchRecords;
    int result = 0;
    try {
        dr.m_systemUnservedSpin = dr.m_systemUnservedNonSpin = 0.0f;
        // A failed read stores 0.
        auto read = [&](int column) {
            double v = 0.0;
            // A missing column gives 0 without counting as an error.
            if (column < 0) return 0.0f;
            if (XAACTC(*data.xalp, ColumnName(data, column), &v) != 0) {
                data.xalp->ReportError("GetUnservedReserve-1");
                result = 1;
                return 0.0f;
            }
            return float(v);
        };
        auto zone = [&](ReserveSettings& s, const ZoneDispatch& z) {
            s.m_unservedSpin = s.m_unservedNonSpin = 0.0f;
            const int first = ZoneCol(z, kUnservedSpin);
            // The four columns are registered as one group, so testing the first one is enough to
            // tell whether the zone has them in this LP.
            if (first < 0 || !ColumnInUse(data, first)) return;
            // The system sums are float, each addition rounded to it.
            s.m_unservedSpin = read(first);
            dr.m_systemUnservedSpin = float(double(dr.m_systemUnservedSpin) + s.m_unservedSpin);
            // This is the shortfall against the total requirement, spin included, not against
            // non-spin alone.
            s.m_unservedNonSpin = read(ZoneCol(z, kUnservedTotal));
            dr.m_systemUnservedNonSpin = float(double(dr.m_systemUnservedNonSpin) + s.m_unservedNonSpin);
            s.m_totalSpin = read(ZoneCol(z, kTotalSpin));
            // kTotal is spin plus non-spin, as the total definition row adds the spin total to the
            // non-spin supplies.
            s.m_totalNonSpin = read(ZoneCol(z, kTotal));
        };
        // Areas, combined zones and regions all add to the same system sums, so a shortage in an
        // area and one in its region both count. As each addition is rounded to float, changing
        // the order of the loops could change the last digits.
        for (int a = 0; a < data.m_loadAreaCount; ++a) zone(data.LoadAreaV[std::size_t(a)], dr.m_loadAreas[std::size_t(a)]);
        for (int g = 0; g < data.m_combinedAreaRegionCount; ++g)
            zone(data.CombinedAreaRegionV[std::size_t(g)], dr.m_combined[std::size_t(g)]);
        for (int r = 0; r < data.m_regionCount; ++r) zone(data.RegionV[std::size_t(r)], dr.m_regions[std::size_t(r)]);
    } catch (...) {
        LogError("Unknown exception in makking up commitment reserve");
        return 1;
    }
    return result;
}

// The leading :: picks the free function; without it the name would find this member and call
// itself without end.
int CommitmentReserveHooks::MakeupSpinReserve(TQData& data) { return ::MakeupSpinReserve(data); }
int CommitmentReserveHooks::MakeupNonSpinReserve(TQData& data) { return ::MakeupNonSpinReserve(data); }
int CommitmentReserveHooks::MakeupUnitReserveLimits(TQData& data) { return ::MakeupUnitReserveLimits(data); }
int CommitmentReserveHooks::EstimateTransferAfterUC(TQData& data) { return ::EstimateTransferAfterUC_AreaAndRegion(data); }
int CommitmentReserveHooks::AcctCapForReserveAndReport(TQData& data) { return ::AcctCapForReserveAndReport(data); }
int CommitmentReserveHooks::AdjustReserveObligation(TQData& data) { return ::AdjustReserveObligation(data); }
int CommitmentReserveHooks::GetUnservedReserve(TQData& data) { return ::GetUnservedReserve(data); }
// The ancillary service hooks hand over to the schedule object held by the same data object and
// return its result unchanged.
int CommitmentReserveHooks::ClearASCap(TQData& data) { return data.TQASSchedule.ClearASCap(data); }
int CommitmentReserveHooks::MakeupAS(TQData& data) { return data.TQASSchedule.MakeupAS(data); }
int CommitmentReserveHooks::GetDispResultForAS(TQData& data) { return data.TQASSchedule.GetDispResultForAS(data); }
int CommitmentReserveHooks::GetASPriceAndSlack(TQData& data) { return data.TQASSchedule.GetASPriceAndSlack(data); }
