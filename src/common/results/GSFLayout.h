// Layout of the shift-factor file GSF.bin (and its hourly copies
// GSF_<y>-<m>-<d>-<h>.bin), shared by the engine's writer and the
// application's readers. Little-endian, packed: a header of ten int32
// (version, loss flag, then the counts below), the directory of rows and
// columns, then Rows() x Columns() float32 values, row by row.
#pragma once

#include <cstdint>

namespace tq::results::gsf {

inline constexpr int kHeaderBytes = 40;          // 10 x int32
inline constexpr int kBranchIdentityBytes = 51;  // int32 from, char[20], int32 to, char[20], char[3] circuit
inline constexpr int kNameBytes = 50;            // interface and nomogram names
inline constexpr int kContingencyNameBytes = 255;
inline constexpr int kCheckLineBytes = kContingencyNameBytes + kBranchIdentityBytes;  // 306
inline constexpr int kInjectionBusBytes = 28;    // int32, char[20], float32 base kV
inline constexpr int kLoadAreaBytes = 40;        // char[20] area, char[20] region
inline constexpr int kBusNameBytes = 20;
inline constexpr int kCktBytes = 3;

// Counts of the header, in file order after version and loss flag: rows are
// B monitored lines, I interfaces, C contingency check lines, N nomograms;
// columns J injection buses, D DC lines, P phase shifters, A load areas.
struct Counts {
    std::int32_t B = 0, I = 0, C = 0, N = 0, J = 0, D = 0, P = 0, A = 0;
    std::int64_t Rows() const { return static_cast<std::int64_t>(B) + I + C + N; }
    std::int64_t Columns() const { return static_cast<std::int64_t>(J) + D + P + A; }
    std::int64_t DirectoryBytes() const {
        return static_cast<std::int64_t>(kBranchIdentityBytes) * (B + static_cast<std::int64_t>(D) + P) +
               static_cast<std::int64_t>(kNameBytes) * (I + static_cast<std::int64_t>(N)) +
               static_cast<std::int64_t>(kCheckLineBytes) * C + static_cast<std::int64_t>(kInjectionBusBytes) * J +
               static_cast<std::int64_t>(kLoadAreaBytes) * A;
    }
    // Byte offset of row r (from 0).
    std::int64_t RowOffset(std::int64_t r) const { return kHeaderBytes + DirectoryBytes() + 4 * Columns() * r; }
    std::int64_t FileBytes() const { return RowOffset(Rows()); }
};

}  // namespace tq::results::gsf
