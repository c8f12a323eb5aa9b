// Helpers of the fixed-output step shared with the Monte Carlo redraw.
#pragma once

#include <cstddef>
#include <vector>

class TQData;
struct HourlyResourceUnit;
class RandomGenerator;

// Clears the totals of one kind (sized to the data object's tables).
void ResetFixedTotals(TQData& data, int kind);
// Adds v to the system total of `kind`, to load area `area` and its region,
// and to pricing zone `zone` (-1 for none).
void AddFixedOutput(TQData& data, int kind, double v, int area, int zone);
// An hourly resource's output v into the totals: through its reserve
// distribution's areas when the list is an area list, else its own area.
void AddHourlyResourceOutput(TQData& data, const HourlyResourceUnit& unit, double v);
// Hourly resource `index` produces v this hour (per unit): its output, its
// dispatch copy and the totals.
void SetHourlyResourceOutput(TQData& data, size_t index, double v);
// An hourly resource out of service produces nothing: true (output and
// dispatch copy set to 0) when unit `index` is not in service.
bool HourlyResourceOutOfService(TQData& data, size_t index);
// The value of shape position `shape` at hour of the year `hy` (from 1); 0
// without one. Served from the data object's table of the day's shape
// values (HourlyRunState::m_shapeDay), which it fills.
double ShapeValueAt(TQData& data, int shape, int hy);
// v (per unit) with the Monte Carlo variation of `variation` percent of
// `capacity` (MW) drawn by `pdf`, at most the capacity (and at least 0 when
// `floorAtZero`); v itself when the variation is 0.1 MW or less.
double VariedResourceOutput(TQData& data, double v, float variation, float capacity, int pdf, bool floorAtZero);
// With the look-ahead logic on, `value` into slot `slot` of a unit's window
// array (the slot of the current hour, HourlyRunState::m_lookAheadSlot);
// nothing outside the window.
void RecordLookAheadSlot(const TQData& data, std::vector<float>& window, int slot, double value);
// A draw by distribution code: 0 uniform in [-1, 1], 1 standard normal, 2 e
// to a standard normal, other codes 0.
double DrawByPdf(RandomGenerator& generator, int pdf);
