// Monthly schedules of the energy-limited resources: each region's hydro
// energy spread over the month's hours (fixed curve, dispatch one, load
// following), its pumped storage (per unit, weekly pattern or plant days) and
// the dispatchable loads' charging, all taken off the monthly loads that the
// hourly dispatch sees. Levels act on the working shape: 100000 + load (MW),
// so that no level or threshold meets zero.
#pragma once

class TQData;

inline constexpr float kShapeOffset = 100000.0f;

// ---- Level helpers ----
// Per hour: 0 when level >= shape, shape - level when below cap, else cap.
// Returns the sum.
float ShaveAboveLevel(const float* shape, int n, float cap, float level, float* out);
// Per hour: 0 when shape - level < minCap (also at or below the level),
// shape - level when below cap, else cap; writes every hour; the sum.
float GenerateAboveLevel(const float* shape, int n, float cap, float minCap, float level, float* out);
// Only where level - shape >= minCap: -(level - shape), at most -cap. Other
// hours untouched. Returns the pumped sum (positive).
float PumpBelowLevel(const float* shape, int n, float cap, float minCap, float level, float* out);
// Per entry: 0 when load >= level, else min(level - load, cap). The sum.
float FillBelowLevel(const float* load, int n, float cap, float level, float* out);

// ---- Allocation methods (offset shapes) ----
// Energy `energy` above the minimum over the shape, at most `cap` an hour,
// on the highest hours. Writes n values; 0.
int AllocateDispatchOne(TQData& data, int unit, float energy, float cap, const float* shape, int n, float* out);
// One pumped-storage unit balanced so that generation = pumping x efficiency.
// 0, or 1 after the error line.
int AllocatePSHydro(float gcap, float gcapMin, float pcap, float pcapMin, float efficiency, const float* shape, int n,
                    float* out);
// The pumping level that goes with generating level `level` (offset shape):
// efficiency x the real generating level.
float PumpingLevel(float level, float efficiency);
// Valley filling of `energy` at most `cap` an hour. 0, or 1 after the error line.
int AllocateValleyFilling(float energy, float cap, const float* load, int n, float* out);

// ---- Pumped storage of a region ----
int SchedulePSWeeklyPattern(int month, int hours, TQData& data, int region, float* shape, float* out);
int SchedulePSPlants(int month, int hours, TQData& data, int region, float* shape, float (*out)[16]);
int SchedulePSPlantDays(TQData& data, int plant, float* shape, int hours, float (*out)[16]);
// Plants with more than 16 member units do not fit the plant day arrays: 1
// after an error line naming the first such plant, else 0 (checked before a run).
int CheckPSPlantSizes(const TQData& data);

// ---- Month entry points ----
// The month's hydro and pumped-storage allocation of every region (the
// routine registered with SetMonthlyHydroAllocation). 0, or 1 when a
// pumped-storage schedule failed.
int AllocateHydroPSMonth(int month, int year, TQData& data);
// The dispatchable loads' charging of the month. 0.
int DispatchableLoadPHEVDispatch(int month, int year, TQData& data);

// ---- Day corrections ----
// Pumped-storage price lines of the clock day (plants with ScheduleMode 4
// and above), from the first pass's prices; an hour of that pass with
// unserved load (the loop state's hourly record) marks the day short. 0.
int AdjustPSPriceLines(TQData& data, int day);
// The storage target of `day` of `month` from the monthly targets (8-day
// transitions at month boundaries).
float PSStorageTarget(const float* monthTargets, float startVolume, float endVolume, int day, int month,
                      int daysInMonth);
