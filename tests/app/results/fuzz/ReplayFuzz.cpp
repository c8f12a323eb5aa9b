// libFuzzer entry of the output-recording replay (see ReplayFuzz.h).
#include <cstddef>
#include <cstdint>

#include "app/results/ReplayFuzz.h"

// The fuzz case is made before the first input, so that its set-up does not
// count against the first input's time limit.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
    tq::app::testing::ReplayFuzzCaseFolder();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    tq::app::testing::RunReplayInput(data, size);
    return 0;
}
