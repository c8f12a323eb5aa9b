// Day schedules of energy-storage units: a store fed by an hourly input (a
// solar field, say) that generates from the input and from the store. Each
// unit's 24-hour schedule shaves the peaks of its load area's or region's
// month shape within its limits and the energy it can have; the store is
// simulated through the schedule (tank, pump and start-up losses, flow
// limits, minimum output) and the schedule corrected to what it can carry.
// After the dispatch of an hour the hour is accounted again from what was
// dispatched and the rest of the day re-simulated.
#pragma once

class CalendarDate;
class TQData;

// Every unit's schedule of `date`, largest Gen_Max first; each unit's
// schedule is taken off its shape. 0.
int EnergyStorage_ScheduleDay(const CalendarDate& date, TQData& data);
// Shaves `target` (lifted shape, n hours) with at most `energy` MWh. 0.
int EnergyStorage_ShaveUnit(TQData& data, int unit, float energy, float genMax, float genMin, const float* input,
                            const float* target, int n, float* out);
// Corrects the proposed generation `gen` (24 hours, MW) to what the store can
// carry and fills the unit's levels; the day's generation. `runHours`: hours
// at or above Gen_Min.
float EnergyStorage_SimulateDay(TQData& data, int unit, const float* input, const float* target, float* gen,
                                int& runHours);
// After the dispatch of hour `hourIndex` (0..23; `gen` already holds the
// dispatched MW and any shortfall moved to later hours): the hour's store and
// spill, then the rest of the day again. The hour's spill (MWh).
float EnergyStorage_CalcHour(TQData& data, int unit, const float* input, float* gen, int hourIndex);
