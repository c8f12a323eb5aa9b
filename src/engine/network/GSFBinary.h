// The shift-factor file GSF.bin: its layout (common/results/GSFLayout.h).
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
}  // namespace GSFBinary
