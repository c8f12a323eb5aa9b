// Layout constants of the shift-factor file GSF.bin, shared by its writer and
// its readers.
#pragma once

#include <cstdint>
#include <string>

struct NetworkData;

namespace GSFBinary {
constexpr int kHeaderBytes = 40;          // 10 x int32
constexpr int kBranchIdentityBytes = 51;  // int32, char[20], int32, char[20], char[3]
constexpr int kNameBytes = 50;            // interface and nomogram names
constexpr int kContingencyNameBytes = 255;
constexpr int kCheckLineBytes = kContingencyNameBytes + kBranchIdentityBytes;  // 306
constexpr int kInjectionBusBytes = 28;    // int32, char[20], float32
constexpr int kLoadAreaBytes = 40;        // char[20], char[20]
constexpr int kBusNameBytes = 20;
constexpr int kCktBytes = 3;

// Counts of the header, in file order after version and loss flags.
struct Counts {
    std::int32_t B = 0, I = 0, C = 0, N = 0, J = 0, D = 0, P = 0, A = 0;
    std::int64_t Rows() const { return static_cast<std::int64_t>(B) + I + C + N; }
    std::int64_t Columns() const { return static_cast<std::int64_t>(J) + D + P + A; }
    // Byte offset of row r (from 0).
    std::int64_t RowOffset(std::int64_t r) const {
        return kHeaderBytes + static_cast<std::int64_t>(kBranchIdentityBytes) * (B + D + P) +
               static_cast<std::int64_t>(kNameBytes) * (I + N) + static_cast<std::int64_t>(kCheckLineBytes) * C +
               static_cast<std::int64_t>(kInjectionBusBytes) * J + static_cast<std::int64_t>(kLoadAreaBytes) * A +
               4 * Columns() * r;
    }
    std::int64_t FileBytes() const { return RowOffset(Rows()); }
};

// Integer value of the leading decimal digits of the version text (0 if none).
std::int32_t VersionNumber(const std::string& version);
// The fingerprint of everything the table is computed from (reactances,
// statuses, topology, layout lists, interface, nomogram, load and contingency
// definitions), kept next to GSF.bin so that a changed network is recalculated.
std::uint64_t Fingerprint(const NetworkData& net);
// Name of the fingerprint file kept next to GSF.bin.
constexpr const char* kFingerprintFile = "GSF.bin.key";
}  // namespace GSFBinary
