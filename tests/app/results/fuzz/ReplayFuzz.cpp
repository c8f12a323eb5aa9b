// libFuzzer entry of the output-recording replay (see ReplayFuzz.h).
#include <cstddef>
#include <cstdint>

#include "app/results/ReplayFuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    tq::app::testing::RunReplayInput(data, size);
    return 0;
}
