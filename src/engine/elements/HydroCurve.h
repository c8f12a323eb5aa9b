// HydroCurve: one HydroCurve row: a named hourly profile that scales the
// output of the hydro units that refer to it, with its values for the current
// year (from HydroFixedSchedule, or read from its curve file each year).
// Plain record, stored by value in HydroCurveV.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct HydroCurve {
    std::int32_t CurveID = -1;
    std::vector<double> m_hourlyValue = std::vector<double>(8784, 0.0);  // hour of year h at h - 1
    std::string CurveName;
    std::string CurveFile;                // relative to the case folder; "0": no file
    float LargestValue = -9999.0f;
    float m_sumValue = 0;
};
