// libFuzzer entry of the EPC record store (see ExchangeFuzz.h).
#include <cstddef>
#include <cstdint>

#include "app/psse/ExchangeFuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    RunExchangeInput(ExchangeTarget::EpcStore, data, size);
    return 0;
}
