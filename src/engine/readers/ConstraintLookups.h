// Lookups the constraint readers (contingencies, interfaces, wheeling
// charges, nomograms, conditional constraints, transactions) make in the
// tables that earlier readers loaded: key-to-index tables and name searches.
#pragma once

#include <string>
#include <unordered_map>
#include <vector>

#include "engine/readers/UnitNameLookup.h"

class TQData;

// Position of a loaded branch / bus / interface, or -1 (key outside the
// table's range or not loaded).
int BranchPosition(const TQData& data, int branchID);
int BusPosition(const TQData& data, int busID);
int InterfacePosition(const TQData& data, int interfaceID);

// A generating unit found by its GeneratorKey: GeneratorType code of the kind
// (1 thermal, 2 hydro, 3 pumped storage, 4 hourly resource, 5 energy storage,
// 6 dispatchable load, 8 CAES, 9 virtual bid) and position in that kind's
// unit vector.
struct UnitKeyRef {
    int m_kind = 0;
    int m_position = -1;
    int m_busID = -1;
    bool Found() const { return m_position >= 0; }
};
// Searches the kinds of `kinds` in the given order; the first kind whose key
// table holds the key wins.
UnitKeyRef FindUnitByKey(const TQData& data, int key, const std::vector<int>& kinds);
// Position of the unit of one kind, or -1.
int UnitPositionOfKind(const TQData& data, int kind, int key);

// Loaded elements by name (exact, letter case significant), indexed once for
// a reader that resolves many rows: each method gives the first position of
// the name in its list, or -1.
class ElementNameLookup {
public:
    explicit ElementNameLookup(TQData& data);
    int FindLoadArea(const std::string& name) const;
    int FindInterface(const std::string& name) const;
    int FindNomogram(const std::string& name) const;
    // `name` is FromBus_ToBus_CKT, split at "_": the first two pieces are
    // decimal bus numbers, the third equals the circuit.
    int FindBranch(const std::string& name) const;
    const UnitNameLookup& Units() const { return m_units; }

private:
    UnitNameLookup m_units;
    std::unordered_map<std::string, int> m_loadAreas;
    std::unordered_map<std::string, int> m_interfaces;
    std::unordered_map<std::string, int> m_nomograms;
    std::unordered_map<std::string, int> m_branches;  // by BranchEndsKey
};

// Load areas and regions.
int LoadAreaPosition(const TQData& data, int loadAreaID);
int LoadAreaCount(const TQData& data);
int LoadAreaIDAt(const TQData& data, int position);
int RegionPosition(const TQData& data, int regionID);
// Load-area positions of the first region whose RegionID is `regionID`, in
// the region's order; empty when there is none.
std::vector<int> RegionLoadAreas(const TQData& data, int regionID);

// Bus loads: the position of the bus load of a bus (bus-load list), or -1.
int BusLoadPositionOfBus(const TQData& data, int busID);
// The first bus load with this BusID and load identifier (exact), or -1.
int FindBusLoad(const TQData& data, int busID, const std::string& loadID);
// Marks a bus load as taken out by a contingency: its contingency-outage flag,
// its 24-hour outage array and the outage flag of its bus's BusLoad entry.
void MarkBusLoadContingencyOutage(TQData& data, int busLoadPosition);
