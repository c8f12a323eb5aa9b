/*
 * Lends a data object's records to its network model and takes them back. The constructor swaps
 * the record tables into NetworkData, raises the m_networkLent flag and refreshes the network's
 * views of the other elements; the destructor writes results back, swaps again and lowers the
 * flag. Vector swaps undo themselves, but branch groups move between a table and a keyed
 * container, and SwapRecords reads the flag to know the direction. The flag may therefore change
 * only after a swap. Views are matched to their sources by position, so both directions must walk
 * the tables in the same order. The two functions at the end each take a lease of their own.
 */
#include "engine/network/service/NetworkLease.h"

#include <cstdio>
#include <stdexcept>
#include <utility>

#include "engine/core/TQData.h"
#include "engine/network/NetworkModel.h"
#include "engine/network/service/UnitOrder.h"

namespace {

// Every unit of the nine unit tables, in the order the network walks them.
template <class Fn>
void ForEachUnit(TQData& data, Fn fn) {
    // The tables hold different unit types; the cast to their Generator base lets one callback
    // serve them all, with the kind passed alongside.
    ForEachNetworkUnit(data, [&fn](auto& unit, UnitKind kind) { fn(static_cast<Generator&>(unit), kind); });
}

int BusIndexOfId(const TQData& data, int busId) {
    return LookupKeyIndex(busId, data.m_minBusID, data.m_maxBusID, data.m_busIndex);
}

// Runs at the start of each lease, so a control value changed between leases reaches the network
// with the next one, and a change made during a lease does not. Only m_screenContingencies travels
// back, in WriteBack.
void RefreshParams(const TQData& data, NetworkParams& p) {
    const ::TQControl& c = data.TQControl;
    p.m_baseMVA = c.m_baseMVA;
    p.m_runMode = c.m_runMode;
    p.m_monteCarlo = c.m_monteCarlo;
    p.m_firstHourOfStudy = data.IsFirstHourOfStudy();
    p.m_dispatchPhase = data.m_dispatchMode;
    p.m_useLossModel = c.m_useLossModel;
    p.m_distributedReference = c.m_distributedReference;
    p.m_ratingN0ED = c.m_ratingN0ED;
    p.m_ratingN1ED = c.m_ratingN1ED;
    p.m_lineRatingMultiplier = c.m_lineRatingMultiplier;
    p.m_flag1001 = c.m_flag1001 ? 1 : 0;
    p.m_busLoadDistribution = c.m_busLoadDistribution;
    p.m_version = c.m_version;
    p.m_caseFolder = c.m_caseFolder;
    p.m_screenContingencies = c.m_screenContingencies;
    p.m_odfTolerance = c.m_odfTolerance;
    p.m_param9008 = c.m_param9008;
    p.m_resetBaseFlowToZero = c.m_resetBaseFlowToZero;
    p.m_flag1011 = c.m_flag1011;
    p.m_marketType = c.m_marketType;
}

void RefreshLossInterface(const LossInterface& source, LossInterfaceView& view) {
    view.m_monitored = source.m_monitored ? 1 : 0;
    view.m_branches = source.m_branchPositions;
}

// Sizes the views to their source records and refreshes each view's inputs.
template <class Source, class View, class Refresh>
void RefreshEach(const std::vector<Source>& sources, std::vector<View>& views, Refresh refresh) {
    // resize keeps the existing views, and with them what the network stored there earlier. View i
    // belongs to source i, so a reordered source table would pair with the wrong leftovers.
    views.resize(sources.size());
    for (size_t i = 0; i < sources.size(); ++i) refresh(sources[i], views[i]);
}

}  // namespace

NetworkLease::NetworkLease(TQData& data) : m_data(data) {
    // Thrown before anything is moved, so a nested attempt leaves the outer lease and its records
    // untouched.
    if (m_data.m_networkLent) throw std::logic_error("The network records of this data object are already in use.");
    SwapRecords();
    // Set after the swap on purpose: with the flag already up, SwapRecords would take its return
    // branch and the groups would never reach the network.
    m_data.m_networkLent = true;
    try {
        RefreshViews();
    } catch (...) {
        // C++ runs no destructor for an object whose constructor throws, so the records must be
        // put back here. The flag is still up at this point, which makes SwapRecords move the
        // groups back to their table.
        SwapRecords();
        m_data.m_networkLent = false;
        throw;
    }
}

NetworkLease::~NetworkLease() {
    WriteBack();
    // The flag drops only after this swap, as SwapRecords needs it to see that the records are on
    // their way home.
    SwapRecords();
    m_data.m_networkLent = false;
}

NetworkData& NetworkLease::Net() { return m_data.m_network; }

void NetworkLease::SwapRecords() {
    NetworkData& net = m_data.m_network;
    // A vector swap exchanges buffers, so positions and element addresses stay valid. Until the
    // lease ends, the object's own tables hold whatever the network had, not the loaded records.
    net.m_buses.swap(m_data.BusV);
    net.m_branches.swap(m_data.BranchV);
    net.m_contingencies.swap(m_data.ContingencyV);
    net.m_phaseShifters.swap(m_data.InternalShifterV);
    net.m_dcLines.swap(m_data.InternalDCLineV);
    net.m_externalShifters.swap(m_data.ExternalShifterV);
    net.m_externalDCLines.swap(m_data.ExternalDCLineV);
    net.m_loadDistributions.swap(m_data.BusLoadDistributionV);
    // Branch groups: keyed by ID in the network, in ID order in the table.
    if (!m_data.m_networkLent) {
        net.m_branchGroups.clear();
        for (BranchGroup& group : m_data.BranchGroupV) net.m_branchGroups.emplace(group.m_groupID, std::move(group));
    } else {
        // Walking the table, not the keyed container, returns each group to its own slot whatever
        // order the network holds them in.
        for (BranchGroup& group : m_data.BranchGroupV) {
            auto found = net.m_branchGroups.find(group.m_groupID);
            // A repeated ID was never moved out: its record is still in place.
            if (found == net.m_branchGroups.end()) continue;
            group = std::move(found->second);
            net.m_branchGroups.erase(found);
        }
        net.m_branchGroups.clear();
    }
}

void NetworkLease::RefreshViews() {
    TQData& data = m_data;
    NetworkData& net = data.m_network;
    RefreshParams(data, net.m_params);

    // The ID lookup is rebuilt only when its size differs from the bus count, which saves the work
    // on later leases of an unchanged case.
    if (net.m_busKey.size() != net.m_buses.size()) {
        net.m_busKey.clear();
        for (size_t i = 0; i < net.m_buses.size(); ++i) net.m_busKey.emplace(net.m_buses[i].BusID, static_cast<int>(i));
    }
    net.m_swingBus = data.m_swingBusIndex;
    for (Bus& bus : net.m_buses) {
        // Reads the buses after they were swapped in, which is why the constructor calls
        // SwapRecords before this method.
        bus.m_loadArea = LookupKeyIndex(bus.LoadAreaID, data.m_minLoadAreaID, data.m_maxLoadAreaID, data.m_loadAreaIndex);
    }

    // Views keep what the network wrote into them; only their inputs are refreshed.
    RefreshEach(data.BusLoadV, net.m_busLoads, [](const BusLoad& load, NetworkBusLoad& view) {
        view.BusID = load.m_busID;
        view.m_busIndex = load.m_busPosition;
        view.m_loadArea = load.m_loadAreaPosition;
        view.MW = load.m_p;
        view.m_nilaFactor = load.m_nilaFraction;
        view.m_nilaAdder = load.m_nilaAdder;
    });

    RefreshEach(data.LoadAreaV, net.m_loadAreas, [](const LoadArea& area, NetworkLoadArea& view) {
        view.LoadAreaID = area.m_loadAreaID;
        view.Name = area.m_loadAreaName;
        view.m_region = area.m_regionPosition;
        RefreshLossInterface(area.m_lossInterface, view.m_lossInterface);
    });
    RefreshEach(data.RegionV, net.m_regions, [](const Region& region, NetworkRegion& view) {
        view.Name = region.m_regionName;
        view.ExternalSys = region.m_externalSys ? 1 : 0;
        view.ExtLossModeled = region.m_extLossModeled ? 1 : 0;
        RefreshLossInterface(region.m_lossInterface, view.m_lossInterface);
    });

    RefreshEach(data.InterfaceV, net.m_interfaces, [](const Interface& itf, NetworkInterface& view) {
        view.ID = itf.m_interfaceID;
        view.Name = itf.m_interfaceName;
        view.Commitment = itf.m_commitment ? 1 : 0;
        view.Dispatch = itf.m_dispatch ? 1 : 0;
        view.MaxLimit = itf.m_hourMaxLimit;
        // The flag tells an interface without monthly limits from one whose January limit really
        // is 0, since both give 0.0 in the next field.
        view.m_hasMonthlyMax = !itf.m_monthlyMaxLimits.empty();
        view.m_firstJanuaryMax = view.m_hasMonthlyMax ? itf.m_monthlyMaxLimits.front().Month(1) : 0.0f;
        view.m_members.resize(itf.m_branchIndices.size());
        for (size_t m = 0; m < itf.m_branchIndices.size(); ++m) {
            InterfaceMember& member = view.m_members[m];
            member.m_branchIndex = itf.m_branchIndices[m];
            // Directions and coefficients are lists parallel to the branch indices and may be
            // shorter; a missing entry counts as 1.0. With three branches and two directions, the
            // third branch gets direction 1.0.
            member.m_direction = m < itf.m_branchDirections.size() ? itf.m_branchDirections[m] : 1.0f;
            member.m_coefficient = m < itf.m_branchCoefficients.size() ? itf.m_branchCoefficients[m] : 1.0f;
        }
    });

    // Nomograms: only interface items have shift factors.
    RefreshEach(data.NomogramV, net.m_nomograms, [](const Nomogram& nomogram, NetworkNomogram& view) {
        view.Name = nomogram.m_name;
        view.m_limit = nomogram.m_dspLimit;
        // Rebuilt from nothing, because the filter below can change the number of elements from
        // one lease to the next.
        view.m_elements.clear();
        for (size_t k = 0; k < nomogram.m_itemTypes.size(); ++k) {
            // Skipped items leave no gap, so an element's position is not its item number: if
            // items 0 and 2 are interfaces and 1 is not, item 2 becomes element 1.
            if (nomogram.m_itemTypes[k] != kNomogramInterface) continue;
            NomogramElement element;
            element.m_kind = 1;
            // An item without an index gets -1 and one without a coefficient gets 0, so short
            // lists are never read past their end.
            element.m_interfaceIndex = k < nomogram.m_itemIndices.size() ? nomogram.m_itemIndices[k] : -1;
            element.m_coefficient = k < nomogram.m_itemC.size() ? nomogram.m_itemC[k] : 0.0f;
            view.m_elements.push_back(element);
        }
    });

    net.m_distributedReference.resize(data.m_distRefBusIndex.size());
    for (size_t i = 0; i < data.m_distRefBusIndex.size(); ++i) {
        net.m_distributedReference[i].m_busIndex = data.m_distRefBusIndex[i];
        net.m_distributedReference[i].m_weight = i < data.m_distRefWeight.size() ? data.m_distRefWeight[i] : 0.0f;
    }

    net.m_hasGenerationDistribution = data.m_hasGenerationDistribution != 0;
    size_t next = 0;
    ForEachUnit(data, [&](const Generator& unit, UnitKind kind) {
        // The list grows as the walk goes past its end. Existing views are reused, so fields not
        // assigned below keep their earlier content.
        if (next == net.m_units.size()) net.m_units.emplace_back();
        NetworkUnit& view = net.m_units[next++];
        view.m_kind = kind;
        view.m_name = unit.GeneratorName;
        view.m_unitId = unit.GeneratorID;
        view.m_busIndex = BusIndexOfId(data, unit.BusID);
        view.m_loadArea = unit.LoadAreaIndex;
        view.MaxCap = unit.MaxCap;
        view.InitialDispatch = unit.InitialDispatch;
        // The walk sees only the Generator base, which is why the bid type starts at 0 here and is
        // filled in for virtual bids after the loop.
        view.m_bidType = 0;
        // Emptied so that WriteBack can take a filled row as proof that the network produced one
        // during this lease.
        view.m_gsf.clear();
        view.m_generationDistribution.resize(unit.GenerationDistribution.size());
        for (size_t k = 0; k < unit.GenerationDistribution.size(); ++k) {
            const GenerationDistributionItem& item = unit.GenerationDistribution[k];
            GenerationDistributionEntry& entry = view.m_generationDistribution[k];
            entry.Type = item.Type;
            entry.m_name = item.Name;
            // Only an item of type "BUS" names a bus; for the other types the index is -1 and the
            // area position below applies.
            entry.m_busIndex = item.Type == "BUS" ? BusIndexOfId(data, item.BusID) : -1;
            entry.m_loadArea = item.AreaIndex;
            entry.m_ratio = item.Share;
        }
    });
    // Cuts off views left over from an earlier, longer unit list.
    net.m_units.resize(next);
    for (size_t v = 0; v < data.VirtualBidV.size(); ++v) {
        // Virtual bids lie in one block of the walk: with the block starting at 120, bid 2 is unit
        // 122. A new table in the walk order shifts this offset.
        const size_t at = NetworkUnitOffset(data, kUnitVirtualBid) + v;
        if (at < net.m_units.size()) net.m_units[at].m_bidType = data.VirtualBidV[v].m_vbType;
    }
    net.m_externalLoads.clear();
    for (const PSSELoadRecord& load : data.ExternalPSSELoadV) {
        ExternalBusLoad ext;
        ext.m_busIndex = BusIndexOfId(data, load.m_busID);
        ext.MW = load.m_totalP;
        net.m_externalLoads.push_back(ext);
    }
}

void NetworkLease::WriteBack() {
    TQData& data = m_data;
    NetworkData& net = data.m_network;
    // Bounded by the shorter list, so entries without a counterpart on the other side are left
    // alone.
    for (size_t i = 0; i < data.InterfaceV.size() && i < net.m_interfaces.size(); ++i) {
        data.InterfaceV[i].m_gsfRow = net.m_interfaces[i].m_gsfRow;
    }
    for (size_t i = 0; i < data.NomogramV.size() && i < net.m_nomograms.size(); ++i) {
        data.NomogramV[i].m_gsfRow = net.m_nomograms[i].m_gsfRow;
    }
    size_t next = 0;
    // Repeats the walk of RefreshViews, so view n goes back to the unit it was made from. Adding
    // or removing units during a lease would shift the pairs.
    ForEachUnit(data, [&](Generator& unit, UnitKind) {
        if (next >= net.m_units.size()) return;
        NetworkUnit& view = net.m_units[next++];
        unit.InitialDispatch = view.InitialDispatch;
        // An empty row means no factors were produced in this lease, and the unit keeps those it
        // had. A filled row is moved, not copied.
        if (!view.m_gsf.empty()) unit.m_distributionGSF = std::move(view.m_gsf);
        view.m_gsf.clear();
    });
    data.TQControl.m_screenContingencies = net.m_params.m_screenContingencies;
    // Copied, not moved, because the network's layout stays in use after the lease.
    data.m_injectionBuses = net.m_layout.m_injectionBuses;
    data.m_injectionBusCount = static_cast<int>(data.m_injectionBuses.size());
}

// Must be called with no lease open; code inside one can call BuildGSF on its own network
// directly.
int UpdateNetworkGSF(TQData& data) {
    NetworkLease lease(data);
    return BuildGSF(lease.Net(), 1);
}

int RecordGSFAtHour(TQData& data) {
    bool due = false;
    // Due when year, month, day and hour all match the clock. The search stops at the first match,
    // so a time listed twice still writes one file.
    for (const auto& [date, hour] : data.GSFRecordTimes) {
        if (date.GetYear() == data.m_year && date.GetMonth() == data.m_month && date.GetDay() == data.m_day &&
            hour == data.m_hour) {
            due = true;
            break;
        }
    }
    if (!due) return 0;
    // Four ints take at most 11 characters each, so with three dashes and the terminator 48 bytes
    // are enough.
    char name[64];
    // Numbers are not padded: 4 July 2030, hour 15, gives "2030-7-4-15".
    std::snprintf(name, sizeof name, "%d-%d-%d-%d", data.m_year, data.m_month, data.m_day, data.m_hour);
    // Taken only when a record is due; other hours cost no more than the scan of the list.
    NetworkLease lease(data);
    return WriteGSFBinary(lease.Net(), name);
}
