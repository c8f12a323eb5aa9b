// ShapeRecord: one hourly profile of table Shape, kept in a text file of the
// case folder; hourly resources refer to it by ShapeID. The yearly update reads
// the file of each simulated year into m_values and sets the year's peak
// (largest value) and energy (sum). Stored by value in TQData::ShapeV in ShapeID
// order.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct ShapeRecord {
    std::int32_t m_shapeID = -1;
    std::string m_shapeFile;                 // relative to the case folder
    float m_peak = 0.0f;
    float m_energy = 0.0f;
    std::vector<double> m_values = std::vector<double>(8784, 0.0);  // one per hour of the year
};
