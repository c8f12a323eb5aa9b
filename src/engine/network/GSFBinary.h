// The shift-factor file GSF.bin: its layout (common/results/GSFLayout.h) and
// the fingerprint that tells when it must be recalculated.
#pragma once

#include <cstdint>
#include <string>

#include "common/results/GSFLayout.h"

struct NetworkData;

namespace GSFBinary {
using tq::results::gsf::kHeaderBytes;
using tq::results::gsf::kBranchIdentityBytes;
using tq::results::gsf::kNameBytes;
using tq::results::gsf::kContingencyNameBytes;
using tq::results::gsf::kCheckLineBytes;
using tq::results::gsf::kInjectionBusBytes;
using tq::results::gsf::kLoadAreaBytes;
using tq::results::gsf::kBusNameBytes;
using tq::results::gsf::kCktBytes;
using Counts = tq::results::gsf::Counts;

// Integer value of the leading decimal digits of the version text (0 if none).
std::int32_t VersionNumber(const std::string& version);
// The fingerprint of everything the table is computed from (reactances,
// statuses, topology, layout lists, interface, nomogram, load and contingency
// definitions), kept next to GSF.bin so that a changed network is recalculated.
std::uint64_t Fingerprint(const NetworkData& net);
// Revision of the rules the table is computed by, part of the fingerprint.
constexpr std::int64_t kTableRulesRevision = 2;
// The fingerprint as an engine of another rules revision computes it.
std::uint64_t Fingerprint(const NetworkData& net, std::int64_t rulesRevision);
// Name of the fingerprint file kept next to GSF.bin.
constexpr const char* kFingerprintFile = "GSF.bin.key";
}  // namespace GSFBinary
