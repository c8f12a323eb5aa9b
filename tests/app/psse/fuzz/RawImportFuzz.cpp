// libFuzzer entry of the raw import (see ExchangeFuzz.h).
#include <cstddef>
#include <cstdint>

#include "app/psse/ExchangeFuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    RunExchangeInput(ExchangeTarget::RawImport, data, size);
    return 0;
}
