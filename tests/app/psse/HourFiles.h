// Synthetic hourly result files for the export tests, on the layout the
// engine writes: the date header, the element count and directory, then one
// record per hour at a 64-bit offset. A record can be placed far beyond the
// directory (the file is left sparse).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace hourfiles {

struct Header {
    int startYear = 2010, startMonth = 1, startDay = 1, endYear = 2010, endMonth = 12, endDay = 31;
};

// A file: header, count, directory bytes, and the given records at their hour
// (1-based record numbers; records not given stay zero or sparse).
struct File {
    Header header;
    std::int32_t count = 0;
    std::string directory;
    std::uint64_t recordBytes = 0;
    std::vector<std::pair<std::uint64_t, std::vector<float>>> records;
    // Writes the file; its length ends after the last record of the year.
    void Write(const std::string& path, std::uint64_t totalRecords) const;
};

struct Unit {
    std::string name;
    std::int32_t busOrKey = 0;
    std::string id;
};
std::string GeneratorDirectory(const std::vector<Unit>& units);
std::string ShifterDirectory(const std::vector<std::pair<std::int32_t, std::int32_t>>& branches, const std::string& ckt = "1");
std::string AreaDirectory(int areas);
struct DCLine {
    std::int32_t from = 0, to = 0;
    std::string ckt = "1";
};
std::string DCLineDirectory(const std::vector<DCLine>& lines);
// GenForLoss.bin: the total, then the per-unit values.
void WriteGenForLoss(const std::string& path, float total, const std::vector<float>& perUnit);

// BusAngle.bin: bus, angle, type per record.
struct Angle {
    std::int32_t bus;
    float degrees;
    std::int32_t type;
};
void WriteBusAngles(const std::string& path, const std::vector<Angle>& rows);

// SimulationControl.txt with generation and commitment recorded (K = 2:
// generation then commitment) and area load (K' = 1), plus extra lines.
std::string ControlFile(bool saveGeneratorKey = false);

}  // namespace hourfiles
