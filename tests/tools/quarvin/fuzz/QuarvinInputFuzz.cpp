// libFuzzer entries of Quarvin's two readers. QUARVIN_FUZZ_PARAMETERS builds
// the ACPara.DAT target; otherwise the RAW target, which also solves what it
// read (a few iterations), so that odd but readable networks reach the solver.
#include <cstddef>
#include <cstdint>
#include <string>

#include "tools/quarvin/Quarvin.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    std::vector<std::string> notes;
    try {
#ifdef QUARVIN_FUZZ_PARAMETERS
        tq::quarvin::ParseParameters(text, "ACPara.DAT");
#else
        const tq::quarvin::Network net = tq::quarvin::ParseRaw(text, "fuzz.raw", notes);
        if (net.buses.size() <= 2000) {
            tq::quarvin::Parameters p;
            p.maxIteration = 4;
            p.varLimits = 1;
            tq::quarvin::Solve(net, p, notes);
        }
#endif
    } catch (const tq::quarvin::InputError&) {
    }
    return 0;
}
