// The update of the open case from a PSLF EPC file (version 18 layout):
// buses, loads, generators, and branches (lines, then transformers), for the
// whole case. Elements match by key; the three operations of the update
// dialog add, modify and delete. Deletions also remove what depends on the
// row; an added or modified bus gets shunts, pricing zone and LMP weight 0.
// DC lines are not updated.
#pragma once

#include <string>
#include <vector>

#include "app/core/psse/UpdateFromRAW.h"

namespace tq::exchange {

struct ExchangeContext;

class UpdateTQWithPSLF {
public:
    explicit UpdateTQWithPSLF(ExchangeContext& context);

    // Runs the checked components (areas are ignored). Notes for the update
    // log go to logLines; generatorsNotAdded is set when a generator was left
    // out or matched no generator at its bus. A component's failure is shown
    // ("Error occured. Err=...") and the next component runs; what every
    // component changed, a failed one's rows before its failure included, is
    // kept. False when any failed.
    bool UpdateFromEPC(const RawUpdateRequest& request, std::vector<std::string>& logLines, bool& generatorsNotAdded);

    UpdateCounts buses, loads, generators, lines, transformers;

private:
    ExchangeContext& m_context;
};

// True when a generator record (Pgen field 15, Pmax 16, Qmax 19, Qmin 20) is
// a synchronous condenser.
bool IsCondenser(double pgen, double pmax, double qmax, double qmin);

// The generator ID of an EPC record as matched: trimmed, lower-cased, and a
// leading "0" dropped from an ID ending in a digit ("01" -> "1").
std::string EPCGeneratorKey(const std::string& id);

}  // namespace tq::exchange
