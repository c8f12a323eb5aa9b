// One task of a data object's line-flow worker pools: the flow on one row of
// the shift-factor table against an injection vector, plus a base flow,
// optionally corrected for the generator and bus-load outages of one
// contingency. The worker that runs it writes only `result`.
#pragma once

#include <cstdint>

class TQData;

struct LineFlowTask {
    TQData* data = nullptr;          // data object whose shift factors, injections and elements are read
    std::int32_t row = -1;           // row of the shift-factor table
    std::int32_t contingency = -1;   // index into ContingencyV, -1 without contingency
    std::int32_t checkLine = -1;     // check line within that contingency (its make-up factors), or -1
    float baseFlow = 0.0f;           // added to the computed sum (per unit)
    float* result = nullptr;         // slot that receives the flow
    std::int32_t exemptIndex = -1;   // -1, or the constraint's generator-exemption entry (sign only)
};
