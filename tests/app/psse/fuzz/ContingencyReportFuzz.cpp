// libFuzzer entry of the ContingencyReport target (see ExchangeFuzz.h).
#include <cstddef>
#include <cstdint>

#include "app/psse/ExchangeFuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    RunExchangeInput(ExchangeTarget::ContingencyReport, data, size);
    return 0;
}
