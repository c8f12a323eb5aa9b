// libFuzzer entry of the ACSolution target (see ExchangeFuzz.h).
#include <cstddef>
#include <cstdint>

#include "app/psse/ExchangeFuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    RunExchangeInput(ExchangeTarget::ACSolution, data, size);
    return 0;
}
