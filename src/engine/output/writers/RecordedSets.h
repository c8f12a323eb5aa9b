// The recorded sets of the result files: which buses, units, lines, areas,
// regions, ramp pseudo-interfaces and contingency check lines the files carry,
// in file order. One function per set serves the directory's count, its
// entries and the hour and summary writers, so the count always equals the
// number of entries that follow. Each fills a vector it is given (cleared
// first), so a caller that keeps the vector allocates nothing per hour.
#pragma once

#include <cstdint>
#include <vector>

class TQData;
struct Generator;

// A unit of any kind: its kind (UnitKind of the network model) and its
// position in that kind's vector.
struct RecordedUnit {
    std::int32_t kind = 0;
    std::int32_t index = 0;
};

// A line of the line files: the monitored lines, then the recorded-only lines.
struct RecordedLineRef {
    std::int32_t branch = -1;
    bool monitored = true;
    std::int32_t position = 0;  // in its list
};

// A ramp pseudo-interface: interface index and ramp window.
struct RampPseudoInterface {
    std::int32_t interfaceIndex = 0;
    std::int32_t window = 0;
};

// A selected check line of a contingency.
struct SelectedCheckLine {
    std::int32_t contingency = 0;
    std::int32_t checkLine = 0;
};

// Buses whose results are recorded, in bus order (BusV positions).
void RecordedBuses(const TQData& data, std::vector<int>& out);
// Units in service during the study with "Save All To Binary" or their own
// SaveToBinary set; thermal, hydro, pumped storage, hourly resource, energy
// storage, dispatchable load, CAES, and virtual bids in a day-ahead run.
void RecordedUnits(const TQData& data, std::vector<RecordedUnit>& out);
// The recorded thermal units alone (the commitment status file's list).
void RecordedThermalUnits(const TQData& data, std::vector<int>& out);
void RecordedLines(const TQData& data, std::vector<RecordedLineRef>& out);
// Load areas and regions that do not belong to an external system.
void RecordedAreas(const TQData& data, std::vector<int>& out);
void RecordedRegions(const TQData& data, std::vector<int>& out);
void RampPseudoInterfaces(const TQData& data, std::vector<RampPseudoInterface>& out);
// Selected check lines of contingency `c`, in list order.
void SelectedCheckLines(const TQData& data, int contingency, std::vector<SelectedCheckLine>& out);

// The interfaces of the interface files (the wheeling tiers that follow them
// in InterfaceV are not recorded).
int RecordedInterfaceCount(const TQData& data);

// The unit record behind a recorded unit.
const Generator& UnitOf(const TQData& data, const RecordedUnit& unit);
Generator& UnitOf(TQData& data, const RecordedUnit& unit);
