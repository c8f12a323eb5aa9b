// The network model's data: the records it owns (branches, contingencies,
// phase shifters, DC lines), the fields of the other elements that it reads and
// writes (buses, bus loads, units, load areas, regions, interfaces,
// nomograms), the run's parameters it needs, and what it builds (topology,
// shift-factor layout and table, base B matrix).
//
// The engine's central data object holds one NetworkData per copy; its readers
// fill the inputs, and the network routines (NetworkModel.h) work on it.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/elements/BusLoadDistribution.h"
#include "engine/network/Branch.h"
#include "engine/network/Bus.h"
#include "engine/network/Contingency.h"
#include "engine/network/GSFMatrix.h"
#include "engine/network/Topo.h"

class ThreadTeam;

class SparseMatrix;

// Bus types.
enum BusType : std::int32_t { kBusSecondReference = 0, kBusSwing = 3, kBusIsolated = 4 };

// Unit kinds in the order the network walks them.
enum UnitKind : std::int32_t {
    kUnitThermal = 0,
    kUnitHydro,
    kUnitPumpedStorage,
    kUnitHourlyResource,
    kUnitEnergyStorage,
    kUnitDispatchLoad,
    kUnitCAES,
    kUnitVirtualBid,
    kUnitFixedExternal,  // generator of an external system (fixed injection)
};

struct NetworkParams {
    float m_baseMVA = 100.0f;               // 101
    int m_runMode = 0;                      // 0 full, 1 post-contingency, 2 loss, 3 power flow
    bool m_monteCarlo = false;              // 21
    bool m_firstHourOfStudy = false;        // clock at hour 1 of the study start date
    bool m_dispatchPhase = false;           // false while committing
    bool m_useLossModel = false;            // 401
    bool m_distributedReference = false;    // 403
    int m_ratingN0ED = 0;                   // 45: 0 RateA, 1 RateB, else RateC
    int m_ratingN1ED = 0;                   // 46
    float m_lineRatingMultiplier = 1.0f;    // 40
    int m_flag1001 = 0;                     // 1001 "Recalculate GSF"
    bool m_busLoadDistribution = false;     // 76
    std::string m_version;                  // 9999, text
    std::string m_caseFolder;               // ends with a path separator
    int m_threadCount = 0;                  // shift-factor solves; 0 = hardware threads
    bool m_screenContingencies = false;     // 49
    float m_odfTolerance = 0.01f;           // 50
    int m_param9008 = 0;                    // 9008: LODF trace
    bool m_resetBaseFlowToZero = false;     // 440
    bool m_flag1011 = true;                 // 1011 "Recalculate Base Flow"
    int m_marketType = 1;                   // 16
};

// The network model works on the loaded bus records.
using NetworkBus = Bus;

// A bus's internal load (PSSE load record).
struct NetworkBusLoad {
    std::int32_t BusID = -1;
    std::int32_t m_busIndex = -1;
    std::int32_t m_loadArea = -1;
    std::uint8_t m_inService = 1;
    std::uint8_t m_needsOwnColumn = 1;
    float MW = 0;                            // total active load, MW
    float m_nilaFactor = 0;                  // PercentNILA as a fraction
    float m_nilaAdder = 0;                   // NILA MW adder, per unit
    float m_share = 0;                       // share of its area's load
};

struct GenerationDistributionEntry {
    std::string Type;                        // "BUS" or "AREA"
    std::string m_name;
    std::int32_t m_busIndex = -1;
    std::int32_t m_loadArea = -1;
    float m_ratio = 0;
};

struct NetworkUnit {
    std::string m_name;                      // GeneratorName
    std::string m_unitId;                    // UnitID
    std::int32_t m_kind = kUnitThermal;
    std::int32_t m_busIndex = -1;
    std::int32_t m_loadArea = -1;            // position of the unit's own load area (LoadAreaID)
    float MaxCap = 0;
    float InitialDispatch = 0;               // MW; scaled in place by the external flows
    std::int32_t m_bidType = 0;              // virtual bids: 2 withdraws
    std::uint8_t m_hourlyAvailable = 1;      // thermal: available this hour
    std::uint8_t m_trippedByPostContEvent = 0;
    std::vector<std::int32_t> m_reserveBuses;  // buses of "BUS" reserve-distribution entries
    std::vector<GenerationDistributionEntry> m_generationDistribution;
    std::vector<float> m_gsf;                // one value per table row
    float m_deliveryFactor = 1.0f;           // units with a generation distribution
};

struct LossInterfaceView {
    std::uint8_t m_monitored = 0;
    std::vector<std::int32_t> m_branches;
    std::vector<std::int32_t> m_gsfRows;     // written by the layout
};

struct NetworkRegion {
    std::string Name;
    std::uint8_t ExternalSys = 0;
    std::uint8_t ExtLossModeled = 0;         // its external branches are loss-modelled
    LossInterfaceView m_lossInterface;
    double m_netExport = 0;                  // per unit
    std::vector<float> m_lossInterfaceBaseFlows;
};

struct NetworkLoadArea {
    std::int32_t LoadAreaID = -1;
    std::string Name;
    std::int32_t m_region = -1;              // region index
    std::uint8_t m_loadsInAnotherIsland = 0;
    std::int32_t m_column = -1;
    std::int32_t m_islandId = -1;
    std::int32_t m_islandIndex = -1;
    LossInterfaceView m_lossInterface;
    double m_netExport = 0;                  // per unit, from the units' initial dispatch
    std::vector<float> m_lossInterfaceBaseFlows;
    // Loss model.
    float m_deliveryFactor = 1.0f;
    double m_prevDeliveryFactor = 1.0;
    double m_savedDeliveryFactor = 1.0;
    double m_estimatedLosses = 0;            // MW (per unit for areas of external regions)
};

struct InterfaceMember {
    std::int32_t m_branchIndex = -1;
    float m_direction = 1.0f;                // -1 when UseDefaultDirection is off
    float m_coefficient = 1.0f;
};

struct NetworkInterface {
    std::int32_t ID = -1;
    std::string Name;
    std::vector<InterfaceMember> m_members;
    std::uint8_t Commitment = 1;             // monitored while committing
    std::uint8_t Dispatch = 1;               // monitored while dispatching
    float MaxLimit = 0;                      // per unit
    std::int32_t m_gsfRow = -1;
    float m_baseFlow = 0;                    // per unit, from external systems
    bool m_hasMonthlyMax = false;            // at least one monthly maximum-limit row
    float m_firstJanuaryMax = 0;             // January of the first such row, as stored
};

struct NomogramElement {
    std::int32_t m_kind = 1;                 // 1 = interface
    std::int32_t m_interfaceIndex = -1;
    float m_coefficient = 0;
};

struct NetworkNomogram {
    std::string Name;
    std::vector<NomogramElement> m_elements;
    std::int32_t m_gsfRow = -1;
    float m_limit = 0;                       // per unit
    float m_baseFlow = 0;                    // per unit, from external systems
};

// An external-system bus load.
struct ExternalBusLoad {
    std::int32_t m_busIndex = -1;
    float MW = 0;
};

struct DistributedReferenceBus {
    std::int32_t m_busIndex = -1;
    float m_weight = 0;
};

// Owner of the base B matrix; a copy starts without a matrix.
struct BMatrixSlot {
    std::unique_ptr<SparseMatrix> m_matrix;
    BMatrixSlot();
    ~BMatrixSlot();
    BMatrixSlot(const BMatrixSlot&);
    BMatrixSlot& operator=(const BMatrixSlot&);
    BMatrixSlot(BMatrixSlot&&) noexcept;
    BMatrixSlot& operator=(BMatrixSlot&&) noexcept;
};

// A kept network state (the case with the bus of Type 0 keeps a second one):
// the shift-factor table with its layout, the bus records, the load-area views
// and every branch's window availability and availability of the hour. The
// hourly refresh switches between states with the same copies.
struct NetworkState {
    bool m_saved = false;
    GSFMatrix m_gsf;
    GSFLayout m_layout;
    std::vector<NetworkBus> m_buses;
    std::vector<NetworkLoadArea> m_loadAreas;
    std::vector<std::uint8_t> m_maintenanceAvailable;
    std::vector<std::uint8_t> m_availableThisHour;
};

struct NetworkData {
    NetworkParams m_params;
    std::vector<NetworkBus> m_buses;
    std::map<std::int32_t, std::int32_t> m_busKey;   // BusID -> bus index
    std::int32_t m_swingBus = -1;                    // bus of Type 3
    std::vector<Branch> m_branches;
    std::vector<Contingency> m_contingencies;
    std::vector<PhaseShifter> m_phaseShifters;       // internal
    std::vector<DCLine> m_dcLines;                   // internal
    std::map<std::int32_t, BranchGroup> m_branchGroups;
    std::vector<NetworkBusLoad> m_busLoads;
    std::vector<NetworkUnit> m_units;
    std::vector<NetworkLoadArea> m_loadAreas;
    std::vector<NetworkRegion> m_regions;
    std::vector<NetworkInterface> m_interfaces;
    std::vector<NetworkNomogram> m_nomograms;
    std::vector<DistributedReferenceBus> m_distributedReference;
    bool m_hasGenerationDistribution = false;
    std::vector<PhaseShifter> m_externalShifters;
    std::vector<DCLine> m_externalDCLines;
    std::vector<ExternalBusLoad> m_externalLoads;
    // Bus-load distributions (parameter 76); the last one is the base ("BASE").
    std::vector<BusLoadDistribution> m_loadDistributions;
    double m_externalNetLoad = 0;                    // per unit
    std::array<NetworkState, 2> m_states;
    // Current bus-load distribution (parameter 76), -1 for the base table.
    int m_currentDistribution = -1;
    // The loss model's "not in the same island" lines are written once.
    bool m_islandMessageShown = false;
    // Set by the contingency rows after each start-up build.
    bool m_noNILAAdder = true;
    bool m_conformingBusLoads = true;

    CTQSysTopo m_sysTopo;
    GSFLayout m_layout;
    GSFMatrix m_gsf;
    BMatrixSlot m_bMatrix;
    bool m_gsfFirstBuild = true;
    // The threads the row work of the hour runs on (its data object's team),
    // or null: threads of its own for each table.
    ThreadTeam* m_team = nullptr;

    // Region of a bus (through its load area), or nullptr.
    const NetworkRegion* RegionOfBus(int busIndex) const;
    const NetworkLoadArea* LoadAreaOfBus(int busIndex) const;
    int BusIndexOf(std::int32_t busId) const;  // -1 when unknown
    // At least one fixed external unit, external bus load, external DC line or
    // external phase shifter.
    bool HasExternalElements() const;
    // Injection column of a bus, -1 when it has none.
    int ColumnOfBus(int busIndex) const;
};

// Keeps / brings back a network state; restoring a state never saved, or of
// another network, returns 1 and changes nothing.
void SaveNetworkState(NetworkData& net, NetworkState& state);
int RestoreNetworkState(NetworkData& net, const NetworkState& state);
