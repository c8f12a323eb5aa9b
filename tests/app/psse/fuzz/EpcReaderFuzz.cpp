// libFuzzer entry of the EpcReader target (see ExchangeFuzz.h).
#include <cstddef>
#include <cstdint>

#include "app/psse/ExchangeFuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    RunExchangeInput(ExchangeTarget::EpcReader, data, size);
    return 0;
}
