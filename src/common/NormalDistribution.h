// Conversions between percentiles and standard normal deviates, and between
// percents and the unit range, used by the load and resource uncertainty draws.
#pragma once

// The standard normal deviates of the whole percentiles 0..100: increasing,
// symmetric, -3.0 at 0, 0 at 50 and 3.0 at 100.
extern const double kPercentileDeviates[101];

// Approximate deviate of p percent: 3.5 for p >= 100, -3.5 for p <= 0.
double NormalDeviateOfPercentile(double percentile);
// Percentile 0..100 of a deviate, by linear interpolation in the table above.
double PercentileOfNormalDeviate(double deviate);

inline double PercentToUnitRange(double percent) { return percent * 0.02 - 1.0; }
inline double UnitRangeToPercent(double x) { return (x + 1.0) * 50.0; }
