// The hourly updates of hydro, pumped-storage, hourly-resource,
// energy-storage, dispatchable-load, CAES and virtual-bid units: their
// date-keyed series of the hour, the first-hour stored-energy value of CAES
// units and the bid blocks of virtual bids.
#pragma once

class CalendarDate;
class TQData;
struct CAESUnit;
struct DispatchLoadPHEVUnit;
struct EnergyStorageUnit;
struct HourlyResourceUnit;
struct HydroUnit;
struct PumpedStorageUnit;
struct VirtualBidUnit;

// `position` is the unit's position among the units of its kind.
void UpdateHydroHourly(TQData& data, HydroUnit& unit, int position, const CalendarDate& day, int hour);
void UpdatePumpedStorageHourly(TQData& data, PumpedStorageUnit& unit, int position, const CalendarDate& day, int hour);
void UpdateHourlyResourceHourly(TQData& data, HourlyResourceUnit& unit, const CalendarDate& day, int hour);
void UpdateEnergyStorageHourly(TQData& data, EnergyStorageUnit& unit, const CalendarDate& day, int hour);
void UpdateDispatchLoadHourly(TQData& data, DispatchLoadPHEVUnit& unit, const CalendarDate& day, int hour);
void UpdateCAESHourly(TQData& data, CAESUnit& unit, int position, const CalendarDate& day, int hour);
void UpdateVirtualBidHourly(TQData& data, VirtualBidUnit& unit, const CalendarDate& day, int hour);
// Offer prices of the blocks (monthly VOM + block price), totals and the
// capacity-weighted average. 0, or 1 when the block count is outside 1..10.
int RebuildBidBlocks(VirtualBidUnit& unit);
// The stored-energy value of a CAES unit at the start of a trial or study:
// MaxPumpPrice x PumpRequired x InitialStorage, and its price MaxPumpPrice.
void InitializeStoredEnergy(TQData& data, const CAESUnit& unit, int position);
