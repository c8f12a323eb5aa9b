// Branch availability of the hour, the islands' net export and NILA, the
// hourly branch and check-line series, and the shift factors of the hour.
#include <algorithm>
#include <cmath>
#include <string>
#include <utility>

#include "common/CalendarDate.h"
#include "common/Log.h"
#include "engine/core/TQData.h"
#include "engine/elements/hourly/HourlyCallees.h"
#include "engine/elements/hourly/HourlySeries.h"
#include "engine/elements/updaters/TQHourlyUpdater.h"
#include "engine/network/BranchAvailability.h"
#include "engine/network/NetworkModel.h"
#include "engine/network/NetworkOfHour.h"
#include "engine/network/service/EngineNetworkService.h"
#include "engine/network/service/NetworkLease.h"

namespace {

constexpr float kOutReactance = 1e9f;

}  // namespace

// ---- Branch windows and availability ----

int TQHourlyUpdater::checkBranchWindow(TQData& data, const BranchMERWindow& window, int hour, bool& available) {
    return CheckBranchWindow(window, OleDateTime(data.m_year, data.m_month, data.m_day), hour, available);
}

int TQHourlyUpdater::applyBranchMaintenance(TQData& data, int hour) {
    if (!HasBranchWindows(data)) return 0;
    const OleDateTime today(data.m_year, data.m_month, data.m_day);
    const int result = ApplyBranchWindows(data.BranchV, data.BranchMERV, today, hour, [&data](int id) {
        return LookupKeyIndex(id, data.m_minBranchID, data.m_maxBranchID, data.m_branchIndex);
    });
    if (result != 0) LogError("A branch maintenance window has a mode other than 1, 2 or 3.");
    return result;
}

// Availability bytes of a branch: window availability m_maintenanceAvailable,
// outage availability m_notForcedOut, forced-in flag m_forcedIn, availability
// of the hour m_availableThisHour, commitment-phase availability
// m_savedAvailable1, stored (previous-hour) availability m_availablePrevPass.
// While a branch is out its reactance is 1e9; m_savedReactance stays the
// reactance as read, so a second pass with the branch out never saves 1e9.
int TQHourlyUpdater::setBranchAvailability(TQData& data) {
    if (!HasAvailabilitySources(data)) return 0;
    for (Branch& br : data.BranchV) {
        bool available = br.m_maintenanceAvailable != 0 && br.m_notForcedOut != 0;
        br.X = available ? br.m_savedReactance : kOutReactance;
        if (br.Status == 0) available = br.m_forcedIn != 0;
        br.m_availableThisHour = available ? 1 : 0;
    }
    if (data.TQControl.m_multiPeriod && data.m_dispatchMode) {
        for (Branch& br : data.BranchV) {
            br.m_savedAvailable1 = br.m_availableThisHour;
            if (br.m_availableThisHour == 0) br.X = br.m_savedReactance;
        }
    }
    return 0;
}

bool TQHourlyUpdater::branchAvailabilityChanged(TQData& data) {
    const ::TQControl& control = data.TQControl;
    if (data.IsFirstHourOfStudy() && (control.m_lookAheadLogic || !data.m_dispatchMode)) return false;
    if (!HasAvailabilitySources(data) || data.BranchV.empty()) return false;
    const bool commitReference = data.m_dispatchMode && !control.m_lookAheadLogic;
    for (const Branch& br : data.BranchV) {
        const std::uint8_t reference = commitReference ? br.m_savedAvailable1 : br.m_availablePrevPass;
        if ((br.m_availableThisHour != 0) != (reference != 0)) return true;
    }
    return false;
}

int TQHourlyUpdater::updateIslandNetExp(TQData& data, HourlyCallees& callees, bool changed) {
    if (!changed || data.TQControl.m_resetBaseFlowToZero) return 0;
    const bool external = data.m_externalGenCount > 0 || data.m_externalPsseLoadCount > 0 ||
                          data.m_externalDCLineCount > 0 || data.m_internalDCLineCount > 0 ||
                          data.m_internalShifterCount > 0 || data.m_externalShifterCount > 0;
    if (!external) return 0;
    return callees.CalcIslandNetExport(data) != 0 ? 1 : 0;
}

int TQHourlyUpdater::removeNILAUnderIslands(TQData& data) {
    HourlyRunState& state = data.m_hourlyState;
    const size_t areas = data.LoadAreaV.size();
    state.m_areaNILA.resize(areas, 0.0f);
    double s = 0;
    for (float v : state.m_areaNILA) s += std::fabs(v);
    if (data.m_network.m_sysTopo.ModelingIslandCount() < 2) return 0;
    if (s < 0.01 && !(data.m_hour == 1 && data.m_day == 1)) return 0;
    // Each area's island is that of the bus of its first bus load; an area
    // without bus loads has none.
    std::vector<int> island(areas, -1);
    state.m_areaSplit.assign(areas, 0);
    std::vector<NetworkLoadArea>& areaIslands = data.m_network.m_loadAreas;
    for (NetworkLoadArea& area : areaIslands) {
        area.m_islandId = -1;
        area.m_islandIndex = -1;
    }
    const std::vector<Bus>& buses = data.BusV;
    auto areaOf = [&](const BusLoad& load) {
        const int area = load.m_loadAreaPosition;
        return area >= 0 && area < static_cast<int>(areas) && load.m_busPosition >= 0 &&
                       load.m_busPosition < static_cast<int>(buses.size())
                   ? area
                   : -1;
    };
    // The in-service byte of a bus load is the one the topology check sets
    // (a load on a small isolated island is out of service).
    const std::vector<NetworkBusLoad>& loadViews = data.m_network.m_busLoads;
    for (size_t i = 0; i < data.BusLoadV.size(); ++i) {
        const BusLoad& load = data.BusLoadV[i];
        const bool inService = i >= loadViews.size() || loadViews[i].m_inService != 0;
        const int area = areaOf(load);
        if (area < 0 || state.m_areaSplit[static_cast<size_t>(area)]) continue;
        const Bus& bus = buses[static_cast<size_t>(load.m_busPosition)];
        const int id = bus.m_islandId;
        if (island[static_cast<size_t>(area)] == -1) {
            island[static_cast<size_t>(area)] = id;
            if (static_cast<size_t>(area) < areaIslands.size()) {
                areaIslands[static_cast<size_t>(area)].m_islandId = id;
                areaIslands[static_cast<size_t>(area)].m_islandIndex = bus.m_islandIndex;
            }
        } else if (id != island[static_cast<size_t>(area)] && inService) {
            state.m_areaSplit[static_cast<size_t>(area)] = 1;
        }
    }
    state.m_busLoadNILA.resize(data.BusLoadV.size(), 0.0f);
    state.m_busLoadHour.resize(data.BusLoadV.size(), 0.0f);
    for (size_t a = 0; a < areas; ++a) {
        if (state.m_areaSplit[a]) state.m_areaNILA[a] = 0.0f;
    }
    for (size_t i = 0; i < data.BusLoadV.size(); ++i) {
        const int area = areaOf(data.BusLoadV[i]);
        if (area < 0 || !state.m_areaSplit[static_cast<size_t>(area)]) continue;
        state.m_busLoadHour[i] += state.m_busLoadNILA[i];
        state.m_busLoadNILA[i] = 0.0f;
    }
    return 0;
}

// ---- Shift factors ----

namespace {

// Both per-system loss-estimate arrays hold one slot per modelling island and
// per region (resized with the islands of the hour); slots added start at 0.
void SizeLossEstimates(TQData& data, const NetworkData& net) {
    DispatchRecords& dr = data.m_dispatchRecords;
    const size_t slots = static_cast<size_t>(std::max(net.m_sysTopo.ModelingIslandCount(), 0)) + data.RegionV.size();
    dr.m_estimatedLoss.resize(slots, 0.0);
    dr.m_prevEstimatedLoss.resize(slots, 0.0);
}

// The table of the hour with the second reference bus as swing bus, kept as
// the second network state's table (and the second loss model's stored one).
// The primary table and the topology of the primary swing bus are in force
// again afterwards. 0, or 1 after an error line.
int RefreshSecondReference(TQData& data, NetworkData& net, NetworkOfHour& tables) {
    NetworkOfHour& second = tables.SecondReference();
    const int swing = net.m_swingBus;
    net.m_swingBus = data.m_altSwingBusIndex;
    GSFMatrix primary = net.m_gsf;  // the second table is formed in its place
    NetworkState& state = net.m_states[1];
    if (state.m_saved && state.m_gsf.RowCount() == net.m_gsf.RowCount()) net.m_gsf = state.m_gsf;
    int result = CheckSystemTopology(net);
    if (result == 0) {
        if (second.Captured()) {
            result = second.Refresh(net, 0.0f);
        } else {
            // Its start-up state: the full table of the availability in force.
            result = BuildGSF(net, 1);
            if (result == 0 && second.Capture(net) != 0) {
                LogError("The B matrix of the second reference bus could not be factorised.");
                result = 1;
            }
        }
    }
    if (result == 0 && data.TQControl.m_useLossModel) {
        result = data.m_lossModels[1].StoreGSF(net);
        if (result == 0 && state.m_saved) state.m_gsf = net.m_gsf;
    }
    net.m_gsf = std::move(primary);
    net.m_swingBus = swing;
    if (CheckSystemTopology(net) != 0) result = 1;
    if (result != 0) LogError("The shift factors of the second reference bus could not be rebuilt.");
    return result;
}

}  // namespace

int TQHourlyUpdater::updateNodalGSF(TQData& data, bool changed) {
    if (!data.m_networkOfHour) data.m_networkOfHour = std::make_shared<NetworkOfHour>();
    NetworkOfHour& tables = *data.m_networkOfHour;
    if (!tables.Captured() && !data.m_network.m_layout.m_gsfBranches.empty()) {
        // The table in force was built for the availability in force.
        NetworkLease lease(data);
        if (tables.Capture(lease.Net()) != 0) return 1;
    }
    if (!changed) return 0;
    int result = 0;
    {
        NetworkLease lease(data);
        NetworkData& net = lease.Net();
        net.m_sysTopo.SetOwner(net);
        net.m_sysTopo.buildTopo();
        SizeLossEstimates(data, net);
        if (data.m_hasAltSwingBus != 0 && data.m_altSwingBusIndex >= 0) {
            result = RefreshSecondReference(data, net, tables);
        }
        // The table as built: the loss model stores it whole; the negligible
        // factors are cut later in the hour.
        if (result == 0) result = tables.Refresh(net, 0.0f);
    }
    data.m_hourlyState.m_gsfRowsWritten = true;
    if (result != 0) {
        LogError("The shift factors of the hour could not be rebuilt.");
        return 1;
    }
    if (data.TQControl.m_useLossModel) {
        EngineNetworkService service;
        if (service.StoreGSF(data, 0) != 0) return 1;
    }
    return 0;
}

int TQHourlyUpdater::calcDeliveryFactor(TQData& data, HourlyCallees& callees) {
    const ::TQControl& control = data.TQControl;
    if ((control.m_lookAheadLogic && data.m_hourlyState.m_passType > 1) || !control.m_useLossModel) return 0;
    if (callees.CalcDeliveryFactor(data) != 0) return 1;
    data.m_hourlyState.m_gsfRowsWritten = data.m_hourlyState.m_gsfRowsWritten || control.m_updateGSFHourly;
    return 0;
}

int TQData::SelectBusLoadDistributionGSF(const CalendarDate& day, bool changed) {
    if (!TQControl.m_busLoadDistribution) return 0;
    NetworkData& net = m_network;
    std::vector<BusLoadDistribution>& dists = net.m_loadDistributions;
    if (dists.empty()) return 0;
    HourlyRunState& state = m_hourlyState;
    state.m_distributionComputed.resize(dists.size(), 0);
    if (IsFirstHourOfStudy()) net.m_currentDistribution = -1;
    if (changed) {
        for (size_t d = 0; d + 1 < dists.size(); ++d) state.m_distributionComputed[d] = 0;
    }
    const int kind = m_isPeakHour ? 1 : 2;
    int b = -1;
    for (size_t d = 0; d + 1 < dists.size() && b < 0; ++d) {
        for (size_t e = 0; e < dists[d].m_months.size() && e < dists[d].m_touPeriods.size(); ++e) {
            if (dists[d].m_months[e] == day.GetMonth() && dists[d].m_touPeriods[e] == kind) {
                b = static_cast<int>(d);
                break;
            }
        }
    }
    const bool computed = b >= 0 && state.m_distributionComputed[static_cast<size_t>(b)] != 0;
    if (!changed && b == net.m_currentDistribution && b >= 0 && computed) return 0;
    if (TQControl.m_useLossModel && (b < 0 || (!computed && TQControl.m_updateGSFHourly))) {
        const GSFMatrix& stored = m_lossModels[0].m_storedGSF;
        if (stored.RowCount() == net.m_gsf.RowCount()) net.m_gsf = stored;
    }
    const size_t areas = net.m_loadAreas.size();
    const BusLoadDistribution& source = b < 0 ? dists.back() : dists[static_cast<size_t>(b)];
    LogInfo(b < 0 ? std::string("Taking base GSF ...") : "Taking GSF from: " + source.m_name);
    for (int r = 0; r < net.m_gsf.RowCount() && r < static_cast<int>(source.m_gsfRows.size()); ++r) {
        std::vector<float>& row = net.m_gsf[r];
        const std::vector<float>& from = source.m_gsfRows[static_cast<size_t>(r)];
        for (size_t k = 0; k < areas && k < from.size(); ++k) {
            const NetworkLoadArea& area = net.m_loadAreas[k];
            const bool external = area.m_region >= 0 && area.m_region < static_cast<int>(net.m_regions.size()) &&
                                  net.m_regions[static_cast<size_t>(area.m_region)].ExternalSys != 0;
            if (external || area.m_column < 0 || area.m_column >= static_cast<int>(row.size())) continue;
            row[static_cast<size_t>(area.m_column)] = from[k];
        }
    }
    net.m_currentDistribution = b;
    state.m_gsfRowsWritten = true;
    if (changed || b < 1 || !computed) {
        EngineHourlyCallees callees;
        if (callees.RebuildDerivedRows(*this) != 0) return 1;
        if (b >= 0) {
            BusLoadDistribution& target = dists[static_cast<size_t>(b)];
            const int branchRows = net.m_layout.BranchRows();
            for (int r = branchRows; r < net.m_gsf.RowCount() && r < static_cast<int>(target.m_gsfRows.size()); ++r) {
                for (size_t k = 0; k < areas && k < target.m_gsfRows[static_cast<size_t>(r)].size(); ++k) {
                    const int column = net.m_loadAreas[k].m_column;
                    const std::vector<float>& row = std::as_const(net.m_gsf)[r];
                    if (column >= 0 && column < static_cast<int>(row.size())) {
                        target.m_gsfRows[static_cast<size_t>(r)][k] = row[static_cast<size_t>(column)];
                    }
                }
            }
            state.m_distributionComputed[static_cast<size_t>(b)] = 1;
        }
        if (m_hasGenerationDistribution) BuildUnitGSF();
    }
    return 0;
}

int TQData::ApplyGSFThreshold() {
    const float x = TQControl.m_gsfThreshold;
    HourlyRunState& state = m_hourlyState;
    // The threshold is idempotent and the units' own rows were built from the
    // table: rows not written since it last ran are done.
    if (!state.m_gsfRowsWritten) return 0;
    if (x >= 0.000001f) ApplyGSFThresholdToRows(m_network.m_gsf, x);
    // The units' own rows are sums over the table's columns: built again
    // from the columns of the hour (as the threshold left them), also when
    // no threshold applies.
    if (m_hasGenerationDistribution) BuildUnitGSF();
    state.m_gsfRowsWritten = false;
    return 0;
}

void TQData::BuildUnitGSF() {
    NetworkLease lease(*this);
    BuildUnitDistributionGSF(lease.Net());
}

// ---- Hourly branch and check-line series ----

void UpdateBranchTemporalData(const TQData& data, Branch& br, const CalendarDate& day, int hour) {
    if (br.m_hasTemporalData == 0) return;
    const OleDateTime when = HourMoment(day, hour);
    const bool peak = data.m_isPeakHour;
    float* fields[8] = {&br.RateA, &br.RateB, &br.RateC, &br.PhaseShiftMWUB, &br.PhaseShiftMWLB,
                        &br.PhaseShiftUB, &br.PhaseShiftLB, &br.Penalty};
    const TemporalDataSeries* series[8] = {&br.m_rateASeries, &br.m_rateBSeries, &br.m_rateCSeries,
                                           &br.m_parMWUpSeries, &br.m_parMWLbSeries, &br.m_parAngleUpSeries,
                                           &br.m_parAngleLbSeries, &br.m_overLoadCostSeries};
    for (int i = 0; i < 8; ++i) SeriesValueAt(*series[i], peak, when, *fields[i]);
}

// The check line's RATING and OVER_LOAD_COST series by the rule of the
// branch series.
void UpdateCheckLineHourly(const TQData& data, ContingencyCheckLine& line, const CalendarDate& day, int hour) {
    if (line.m_ratingSeries.empty() && line.m_overLoadCostSeries.empty()) return;
    const OleDateTime when = HourMoment(day, hour);
    SeriesValueAt(line.m_ratingSeries, data.m_isPeakHour, when, line.Rating);
    SeriesValueAt(line.m_overLoadCostSeries, data.m_isPeakHour, when, line.m_overloadCost);
}
