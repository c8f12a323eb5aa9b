/*
 * Collects the hour's injections, bus loads, line flows and run settings into one input record,
 * and has the loss model turn it into delivery factors on a leased network. In the hourly update
 * the inputs are copied before the lease is taken. A second reference bus is handled first by
 * swapping its network state into place for that step alone, after which the first state gets its
 * own factors. Both entry points copy the area factors to the dispatch records last, and only when
 * every earlier step succeeded, so an error leaves the previous factors there.
 */
#include "engine/elements/hourly/DeliveryFactors.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "common/Log.h"
#include "engine/core/TQData.h"
#include "engine/network/LossModel.h"
#include "engine/network/NetworkModel.h"
#include "engine/network/service/NetworkLease.h"

namespace {

// Hours outside 1 to 24 are clamped, so hour 0 reads slot 0 and hour 25 reads slot 23 instead of
// leaving the day table.
size_t HourSlot(int hour) { return static_cast<size_t>(std::clamp(hour, 1, 24) - 1); }

// The load areas' factors are read by the dispatch from its area records.
void PublishAreaFactors(TQData& data) {
    std::vector<ZoneDispatch>& areas = data.m_dispatchRecords.m_loadAreas;
    const std::vector<NetworkLoadArea>& views = data.m_network.m_loadAreas;
    // Areas are matched by position, and the loop ends with the shorter list.
    for (size_t k = 0; k < areas.size() && k < views.size(); ++k) areas[k].m_deliveryFactor = views[k].m_deliveryFactor;
}

// The second network state (the second reference bus as swing bus) in place
// of the first for the lifetime of the exchange: its shift factors, layout,
// bus records and load-area records. The factors computed on it stay with it.
class SecondStateInPlace {
public:
    explicit SecondStateInPlace(NetworkData& net) : m_net(net), m_state(net.m_states[1]) {
        // The bus and area counts must match because callers go on using the data object's
        // positions on the exchanged records. If they differ, nothing is swapped and Ok() is
        // false.
        m_ok = m_state.m_saved && m_state.m_buses.size() == net.m_buses.size() &&
               m_state.m_loadAreas.size() == net.m_loadAreas.size();
        if (m_ok) Exchange();
    }
    ~SecondStateInPlace() {
        // The same swap undoes itself, so leaving the block, also through an early error return,
        // puts the first state back.
        if (m_ok) Exchange();
    }
    // A copy would swap once more on destruction and leave the two states crossed.
    SecondStateInPlace(const SecondStateInPlace&) = delete;
    SecondStateInPlace& operator=(const SecondStateInPlace&) = delete;
    bool Ok() const { return m_ok; }

private:
    void Exchange() {
        std::swap(m_net.m_gsf, m_state.m_gsf);
        std::swap(m_net.m_layout, m_state.m_layout);
        std::swap(m_net.m_buses, m_state.m_buses);
        std::swap(m_net.m_loadAreas, m_state.m_loadAreas);
    }
    NetworkData& m_net;
    NetworkState& m_state;
    bool m_ok = false;
};

}  // namespace

DeliveryFactorInputs DeliveryFactorInputsOf(const TQData& data, bool hourly) {
    const ::TQControl& control = data.TQControl;
    const DispatchRecords& dr = data.m_dispatchRecords;
    const HourlyRunState& state = data.m_hourlyState;
    DeliveryFactorInputs in;
    in.m_hourly = hourly;
    in.m_hour = data.m_hour;
    // Only month and day are compared, so this flag does not depend on the year;
    // m_firstHourOfStudy is set separately.
    in.m_firstHourOfStartDate =
        data.m_hour == 1 && data.m_month == control.m_startDate.GetMonth() && data.m_day == control.m_startDate.GetDay();
    in.m_firstHourOfStudy = data.IsFirstHourOfStudy();
    in.m_dispatchCount = state.m_dispatchCount;
    in.m_busInjections = dr.m_busInjection;
    // Sizing after the copy pads buses without a value with 0 and cuts any surplus, giving exactly
    // one entry per bus.
    in.m_busInjections.resize(data.BusV.size(), 0.0);
    in.m_prevBusInjections = state.m_busPrevInjection;
    in.m_prevBusInjections.resize(data.BusV.size(), 0.0);
    in.m_columnInjections = dr.m_injectionVector;
    in.m_areaDispatchResults.assign(data.LoadAreaV.size(), 0.0f);
    for (size_t k = 0; k < in.m_areaDispatchResults.size() && k < dr.m_loadAreas.size(); ++k) {
        in.m_areaDispatchResults[k] = dr.m_loadAreas[k].m_shedLoad;
    }
    // The bus-load records' load of the previous hour (hourly) or of this hour.
    if (data.m_hour > 1) {
        // At hour 5 the hourly update reads slot 3 (hour 4), while the recalculation reads slot 4
        // (hour 5). At hour 1 neither mode adds anything.
        const size_t slot = HourSlot(hourly ? data.m_hour - 1 : data.m_hour);
        for (const BusLoadDispatch& load : dr.m_busLoads) in.m_busLoadSum += load.m_dayLoad[slot];
    }
    in.m_dcLineFlows.assign(data.InternalDCLineV.size(), 0.0);
    for (size_t i = 0; i < in.m_dcLineFlows.size() && i < dr.m_dcLines.size(); ++i) {
        const std::vector<double>& flows = dr.m_dcLines[i].m_segmentFlows;
        // A negative section count becomes 0 before the cast, which would otherwise turn it into a
        // huge unsigned number.
        const size_t sections = std::min(flows.size(), static_cast<size_t>(std::max<int>(data.InternalDCLineV[i].m_sections, 0)));
        for (size_t s = 0; s < sections; ++s) in.m_dcLineFlows[i] += flows[s];
    }
    in.m_shifterFlows.assign(data.InternalShifterV.size(), 0.0);
    for (size_t i = 0; i < in.m_shifterFlows.size() && i < dr.m_shifters.size(); ++i) in.m_shifterFlows[i] = dr.m_shifters[i].m_shift;
    for (const PSPlant& plant : data.PSPlantV) {
        std::vector<int> buses;
        for (int u : plant.m_unitIndex) {
            if (u < 0 || u >= static_cast<int>(data.PSGenV.size())) continue;
            buses.push_back(LookupKeyIndex(data.PSGenV[static_cast<size_t>(u)].BusID, data.m_minBusID, data.m_maxBusID,
                                           data.m_busIndex));
        }
        // A plant gets an entry even if none of its units were valid, so that positions match
        // PSPlantV.
        in.m_psPlantBuses.push_back(std::move(buses));
    }
    in.m_repeatDayHourOne = data.m_psOption == 4 && data.m_hour == 1 && !control.m_lookAheadLogic;
    in.m_dayRepeatPass = state.m_dayRepeatPass;
    // The band is taken by magnitude, so settings of -0.5 and 0.5 act alike.
    in.m_band = std::fabs(control.m_lossParam402);
    in.m_weight = control.m_lossParam408;
    in.m_marketType1 = control.m_marketType == 1;
    return in;
}

int CalcHourlyDeliveryFactors(TQData& data) {
    const ::TQControl& control = data.TQControl;
    const DeliveryFactorInputs in = DeliveryFactorInputsOf(data, true);
    {
        NetworkLease lease(data);
        NetworkData& net = lease.Net();
        if (data.m_hasAltSwingBus != 0) {
            // The exchange ends with this block, so the first model's update below runs on the
            // first state again.
            SecondStateInPlace second(net);
            if (!second.Ok()) {
                LogError("The delivery factors of the second reference bus need its network state, which was not kept.");
                return 1;
            }
            if (UpdateLossDeliveryFactors(data, net, 1, in, control.m_updateGSFHourly) != 0) return 1;
        }
        if (UpdateLossDeliveryFactors(data, net, 0, in, false) != 0) return 1;
        if (data.IsFirstHourOfStudy() && data.m_useEstimatedLosses && !data.m_dispatchMode) {
            DispatchRecords& dr = data.m_dispatchRecords;
            // With 2 islands and 5 regions, both loss vectors get 7 zeros.
            const size_t slots = static_cast<size_t>(net.m_sysTopo.ModelingIslandCount()) + data.RegionV.size();
            dr.m_estimatedLoss.assign(slots, 0.0);
            dr.m_prevEstimatedLoss.assign(slots, 0.0);
        }
        if (control.m_updateGSFHourly && AdjustGSFForLosses(data, net, 0) != 0) return 1;
    }
    // This reads the data object's own network, so it comes after the lease's block has closed.
    PublishAreaFactors(data);
    return 0;
}

int CalcDispatchDeliveryFactors(TQData& data) {
    const DeliveryFactorInputs in = DeliveryFactorInputsOf(data, false);
    {
        NetworkLease lease(data);
        if (UpdateLossDeliveryFactors(data, lease.Net(), 0, in, false) != 0) return 1;
    }
    PublishAreaFactors(data);
    return 0;
}
