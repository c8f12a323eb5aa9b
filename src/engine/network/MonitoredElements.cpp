// Rows and columns of the shift-factor table: which branches get a row, which
// injections get a column, their numbering and the per-unit limits of the
// monitored lines and check lines.
#include <cmath>
#include <iostream>

#include "engine/network/NetworkModel.h"

namespace {

// Decides the shape of the shift-factor table and the numbers that index it, writing them into the
// network's records and its layout. Rows come from PrepareMonitoredElements, which has
// MarkBranchRows flag and number the branches, then places interfaces, selected check lines and
// nomograms after them and sets the limits. Columns come from PrepareInjectionBuses, which raises
// a flag on each bus that needs one, numbers the flagged buses, then appends DC lines, phase
// shifters and load areas. Both parts work by flagging first and numbering afterwards, so a flag
// raised after the numbering gets no row or column.
float SelectRating(const Branch& br, int choice) {
    if (choice == 0) return br.RateA;
    if (choice == 1) return br.RateB;
    return br.RateC;
}

float BranchLimit(const NetworkData& net, const Branch& br, int choice) {
    const float rating = SelectRating(br, choice);
    if (br.m_type == kBranchDCLine) return rating / net.m_params.m_baseMVA;
    return rating * net.m_params.m_lineRatingMultiplier / net.m_params.m_baseMVA;
}

bool ValidBranch(const NetworkData& net, int index) {
    return index >= 0 && index < static_cast<int>(net.m_branches.size());
}

// Clears the row flags, raises them for each reason a branch can need a row, and only then
// rebuilds the layout's branch lists in one pass. Since flags are merely set, a branch wanted for
// several reasons still gets a single row.
void MarkBranchRows(NetworkData& net, bool includeLossElements) {
    // The mark lets a branch group be expanded once per call, however many check lines name it;
    // without this reset a second call would skip its members.
    for (auto& [id, group] : net.m_branchGroups) group.m_mark = 0;
    for (Branch& br : net.m_branches) {
        br.m_gsfRowNeeded = 0;
        br.m_positiveInAllInterfaces = 1;
        if (br.m_monitored != 0 || (includeLossElements && br.m_lossModeled != 0) ||
            (br.m_recorded != 0 && br.m_monitored == 0)) {
            br.m_gsfRowNeeded = 1;
        }
        if (br.TariffFrom > 0 || br.TariffTo > 0) {
            br.m_tariff = 1;
            br.m_gsfRowNeeded = 1;
        } else {
            br.m_tariff = 0;
        }
    }
    for (const NetworkInterface& itf : net.m_interfaces) {
        for (const InterfaceMember& member : itf.m_members) {
            if (!ValidBranch(net, member.m_branchIndex)) continue;
            Branch& br = net.m_branches[static_cast<size_t>(member.m_branchIndex)];
            br.m_gsfRowNeeded = 1;
            // One member with a negative direction, in whichever interface, is enough to clear the
            // flag set above.
            if (member.m_direction < 0) br.m_positiveInAllInterfaces = 0;
        }
    }
    for (const Contingency& cont : net.m_contingencies) {
        if (cont.OutagedBranchCount() <= 0) continue;
        for (int index : cont.m_outagedBranches) {
            if (index < 0 || !ValidBranch(net, index)) {
                std::cout << "\n Outaged line index = " << index;
                continue;
            }
            net.m_branches[static_cast<size_t>(index)].m_gsfRowNeeded = 1;
        }
        for (size_t j = 0; j < cont.m_checkLines.size(); ++j) {
            const ContingencyCheckLine& line = cont.m_checkLines[j];
            if (line.m_selected == 0) continue;
            // A check line without an entry in the id list counts as 0, which leads to the branch
            // case below and its own element index.
            const int identifier = j < cont.m_checkLineIds.size() ? cont.m_checkLineIds[j] : 0;
            // A negative identifier names a branch group by its key: -7 looks up group 7 and gives
            // each valid member a row.
            if (identifier < 0) {
                auto found = net.m_branchGroups.find(-identifier);
                if (found == net.m_branchGroups.end()) {
                    std::cout << "Can't to find branch group: - " << -identifier << "\n";
                } else if (found->second.m_mark == 0) {
                    found->second.m_mark = 1;
                    for (int member : found->second.m_members) {
                        if (ValidBranch(net, member)) net.m_branches[static_cast<size_t>(member)].m_gsfRowNeeded = 1;
                    }
                }
            } else if (line.CheckLineType == kCheckLineBranch && ValidBranch(net, line.m_elementIndex)) {
                // An interface check line carries an interface index; its rows
                // come from the interface's members, which have rows already.
                net.m_branches[static_cast<size_t>(line.m_elementIndex)].m_gsfRowNeeded = 1;
            }
        }
    }
    GSFLayout& layout = net.m_layout;
    layout.m_monitoredLines.clear();
    layout.m_recordedLines.clear();
    layout.m_tariffBranches.clear();
    layout.m_gsfBranches.clear();
    for (size_t i = 0; i < net.m_branches.size(); ++i) {
        Branch& br = net.m_branches[i];
        const int index = static_cast<int>(i);
        // A branch that is both monitored and recorded enters the monitored list only, so no
        // branch appears in both.
        if (br.m_monitored != 0) {
            MonitoredLine line;
            line.m_branchIndex = index;
            layout.m_monitoredLines.push_back(line);
        } else if (br.m_recorded != 0) {
            RecordedLine line;
            line.m_branchIndex = index;
            layout.m_recordedLines.push_back(line);
        }
        if (br.m_tariff != 0) {
            TariffBranch entry;
            entry.m_branchIndex = index;
            layout.m_tariffBranches.push_back(entry);
        }
        if (br.m_gsfRowNeeded != 0) {
            // Rows follow branch order: if only branches 0, 3 and 5 are flagged, they get rows 0,
            // 1 and 2, and m_gsfBranches holds 0, 3, 5 for the way back from row to branch.
            br.m_gsfRow = static_cast<int>(layout.m_gsfBranches.size());
            layout.m_gsfBranches.push_back(index);
        }
    }
}

// Copies the rows of a loss interface's branches, so it must run after the branches are numbered.
// An invalid branch yields -1 instead of being dropped, which keeps m_gsfRows parallel to
// m_branches; an unmonitored interface is left with no rows.
void SetLossInterfaceRows(const NetworkData& net, LossInterfaceView& view) {
    view.m_gsfRows.clear();
    if (view.m_monitored == 0 || view.m_branches.empty()) return;
    for (int branch : view.m_branches) {
        view.m_gsfRows.push_back(ValidBranch(net, branch) ? net.m_branches[static_cast<size_t>(branch)].m_gsfRow : -1);
    }
}

}  // namespace

int PrepareMonitoredElements(NetworkData& net, bool includeLossElements, bool renumberOnly) {
    if (!renumberOnly) MarkBranchRows(net, includeLossElements);
    GSFLayout& layout = net.m_layout;
    const int branchRows = layout.BranchRows();
    const int interfaceCount = static_cast<int>(net.m_interfaces.size());
    for (int i = 0; i < interfaceCount; ++i) net.m_interfaces[static_cast<size_t>(i)].m_gsfRow = branchRows + i;
    int row = branchRows + interfaceCount;
    int selected = 0;
    for (Contingency& cont : net.m_contingencies) {
        if (!cont.HasOutage()) continue;
        for (ContingencyCheckLine& line : cont.m_checkLines) {
            if (line.m_selected == 0) continue;
            line.m_gsfRow = row++;
            ++selected;
        }
    }
    layout.m_selectedCheckLines = selected;
    for (size_t k = 0; k < net.m_nomograms.size(); ++k) net.m_nomograms[k].m_gsfRow = row++;
    layout.m_totalRows = row;
    if (net.m_params.m_useLossModel) {
        for (NetworkLoadArea& area : net.m_loadAreas) SetLossInterfaceRows(net, area.m_lossInterface);
        for (NetworkRegion& region : net.m_regions) SetLossInterfaceRows(net, region.m_lossInterface);
    }
    // Positions are cleared on every branch first, so one that has left a list does not keep
    // pointing into it.
    for (Branch& br : net.m_branches) {
        br.m_monitoredLinePos = -1;
        br.m_recordedLinePos = -1;
    }
    for (size_t p = 0; p < layout.m_monitoredLines.size(); ++p) {
        MonitoredLine& line = layout.m_monitoredLines[p];
        Branch& br = net.m_branches[static_cast<size_t>(line.m_branchIndex)];
        br.m_monitoredLinePos = static_cast<int>(p);
        line.m_limit = BranchLimit(net, br, net.m_params.m_ratingN0ED);
    }
    for (size_t p = 0; p < layout.m_recordedLines.size(); ++p) {
        RecordedLine& line = layout.m_recordedLines[p];
        Branch& br = net.m_branches[static_cast<size_t>(line.m_branchIndex)];
        br.m_recordedLinePos = static_cast<int>(p);
        line.m_limit = BranchLimit(net, br, net.m_params.m_ratingN0ED);
    }
    for (Contingency& cont : net.m_contingencies) {
        for (ContingencyCheckLine& line : cont.m_checkLines) {
            if (line.CheckLineType == kCheckLineBranch) {
                // An index outside the branches leaves the limit as it was. Selection is not
                // tested here, so unselected check lines get limits too.
                if (ValidBranch(net, line.m_elementIndex)) {
                    line.m_limit = BranchLimit(net, net.m_branches[static_cast<size_t>(line.m_elementIndex)],
                                               net.m_params.m_ratingN1ED);
                }
            } else if (line.CheckLineType == kCheckLineInterface) {
                if (line.m_elementIndex < 0 || line.m_elementIndex >= interfaceCount) continue;
                const NetworkInterface& itf = net.m_interfaces[static_cast<size_t>(line.m_elementIndex)];
                // The same interface can be monitored in one phase and not in the other, so these
                // limits depend on the phase in force when this runs.
                const bool monitored = net.m_params.m_dispatchPhase ? itf.Dispatch != 0 : itf.Commitment != 0;
                if (!monitored) {
                    // A per-unit value this large leaves the check line in place but practically
                    // without a limit.
                    line.m_limit = 99999.0f;
                } else if (line.Rating == -1.0f) {
                    line.m_limit = itf.MaxLimit;
                } else {
                    line.m_limit = line.Rating / net.m_params.m_baseMVA;
                }
            }
        }
    }
    return 0;
}

// Each end is tested separately, so a bad index at one end does not stop the other bus from being
// flagged.
void MarkBranchEnds(NetworkData& net, int branchIndex) {
    if (!ValidBranch(net, branchIndex)) return;
    const Branch& br = net.m_branches[static_cast<size_t>(branchIndex)];
    const int busCount = static_cast<int>(net.m_buses.size());
    if (br.m_fromBusIndex >= 0 && br.m_fromBusIndex < busCount) net.m_buses[static_cast<size_t>(br.m_fromBusIndex)].m_injection = 1;
    if (br.m_toBusIndex >= 0 && br.m_toBusIndex < busCount) net.m_buses[static_cast<size_t>(br.m_toBusIndex)].m_injection = 1;
}

int PrepareInjectionBuses(NetworkData& net, bool includeLossTerminals) {
    const int busCount = static_cast<int>(net.m_buses.size());
    auto validBus = [busCount](int bus) { return bus >= 0 && bus < busCount; };
    auto flag = [&](int bus) {
        if (validBus(bus)) net.m_buses[static_cast<size_t>(bus)].m_injection = 1;
    };
    // Island of each area's first bus.
    std::vector<int> areaFirstBusIsland(net.m_loadAreas.size(), -1);
    // Kept apart from the island ids so that the first bus settles the area even when its own
    // island id is -1.
    std::vector<char> areaSeen(net.m_loadAreas.size(), 0);
    for (const NetworkBus& bus : net.m_buses) {
        const int area = bus.m_loadArea;
        if (area < 0 || area >= static_cast<int>(net.m_loadAreas.size()) || areaSeen[static_cast<size_t>(area)]) continue;
        areaSeen[static_cast<size_t>(area)] = 1;
        areaFirstBusIsland[static_cast<size_t>(area)] = bus.m_islandId;
    }
    for (const NetworkBusLoad& load : net.m_busLoads) {
        if (load.m_loadArea < 0 || load.m_loadArea >= static_cast<int>(net.m_loadAreas.size())) continue;
        NetworkLoadArea& area = net.m_loadAreas[static_cast<size_t>(load.m_loadArea)];
        if (area.m_loadsInAnotherIsland != 0 || load.m_inService == 0 || !validBus(load.m_busIndex)) continue;
        // One in-service load in a different island from the area's first bus flags the whole
        // area, and the pass below then gives the buses of that area's loads a column.
        if (net.m_buses[static_cast<size_t>(load.m_busIndex)].m_islandId !=
            areaFirstBusIsland[static_cast<size_t>(load.m_loadArea)]) {
            area.m_loadsInAnotherIsland = 1;
        }
    }
    for (NetworkBus& bus : net.m_buses) bus.m_injection = 0;
    // Runs before units, prices and contingencies raise their flags, so m_needsOwnColumn reflects
    // load reasons alone; moving it further down would change its result.
    for (NetworkBusLoad& load : net.m_busLoads) {
        load.m_needsOwnColumn = 0;
        const bool areaFlagged = load.m_loadArea >= 0 && load.m_loadArea < static_cast<int>(net.m_loadAreas.size()) &&
                                 net.m_loadAreas[static_cast<size_t>(load.m_loadArea)].m_loadsInAnotherIsland != 0;
        if (std::fabs(load.m_nilaAdder) > 1e-6f || std::fabs(load.m_nilaFactor - 1.0f) > 1e-6f || areaFlagged ||
            load.MW < -0.001) {
            flag(load.m_busIndex);
        }
        if (validBus(load.m_busIndex) && net.m_buses[static_cast<size_t>(load.m_busIndex)].m_injection != 0) {
            load.m_needsOwnColumn = 1;
        }
    }
    for (NetworkBus& bus : net.m_buses) {
        if (bus.m_priceMonitored != 0 || (includeLossTerminals && bus.m_lossTerminal != 0)) bus.m_injection = 1;
    }
    // The range stops at virtual bids, which leaves out fixed external units, the next kind in the
    // enum.
    for (int kind = kUnitThermal; kind <= kUnitVirtualBid; ++kind) {
        for (const NetworkUnit& unit : net.m_units) {
            if (unit.m_kind != kind) continue;
            flag(unit.m_busIndex);
            for (int bus : unit.m_reserveBuses) flag(bus);
        }
    }
    if (net.m_params.m_useLossModel) {
        for (const DCLine& line : net.m_dcLines) MarkBranchEnds(net, line.m_branchIndex);
        for (const NetworkLoadArea& area : net.m_loadAreas) {
            if (area.m_lossInterface.m_monitored == 0) continue;
            for (int branch : area.m_lossInterface.m_branches) MarkBranchEnds(net, branch);
        }
    }
    for (const Contingency& cont : net.m_contingencies) {
        if (cont.OutagedBranchCount() <= 0) continue;
        for (int branch : cont.m_outagedBranches) MarkBranchEnds(net, branch);
        for (int bus : cont.m_outagedUnitBus) flag(bus);
        for (int bus : cont.m_droppedLoadBus) flag(bus);
        for (const ContingencyCheckLine& line : cont.m_checkLines) {
            if (line.m_selected == 0) continue;
            // For an interface check line the element index counts interfaces, so using it here
            // would flag the ends of an unrelated branch.
            if (line.CheckLineType == kCheckLineBranch) MarkBranchEnds(net, line.m_elementIndex);
            for (int bus : cont.m_substituteBuses) flag(bus);
        }
    }
    GSFLayout& layout = net.m_layout;
    layout.m_injectionBuses.clear();
    for (int j = 0; j < busCount; ++j) {
        NetworkBus& bus = net.m_buses[static_cast<size_t>(j)];
        bus.m_injectionColumn = -1;
        if (bus.m_injection == 0) continue;
        bus.m_injectionColumn = static_cast<int>(layout.m_injectionBuses.size());
        layout.m_injectionBuses.push_back(j);
    }
    int column = layout.InjectionColumns();
    // CleanColumns in NetworkOfHour.cpp counts on this order, with load areas last. With 200 bus
    // columns, 2 DC lines, 3 shifters and 10 areas, these take 200 to 201, 202 to 204 and 205 to
    // 214, making 215 columns.
    for (DCLine& line : net.m_dcLines) line.m_column = column++;
    for (PhaseShifter& shifter : net.m_phaseShifters) shifter.m_column = column++;
    for (NetworkLoadArea& area : net.m_loadAreas) area.m_column = column++;
    layout.m_totalColumns = column;
    layout.m_columnWork1.assign(static_cast<size_t>(column), 0.0f);
    layout.m_columnWork2.assign(static_cast<size_t>(column), 0.0f);
    layout.m_priceBuses.clear();
    for (int j = 0; j < busCount; ++j) {
        // Each of these buses was flagged above, so it is sure to have an injection column.
        if (net.m_buses[static_cast<size_t>(j)].m_priceMonitored != 0) layout.m_priceBuses.push_back(j);
    }
    return 0;
}
