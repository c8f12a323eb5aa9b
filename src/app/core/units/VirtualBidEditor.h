// The virtual bid editor: a supply or demand bid of up to ten blocks of
// capacity and price, with the unit's general data. OK writes the unit's
// Generator row and replaces its VirtualBid rows in one savepoint; Cancel
// writes nothing.
#pragma once

#include <array>
#include <string>
#include <utility>
#include <vector>

#include "common/OleDateTime.h"

namespace tq::app {

struct AppContext;
class Prompt;

struct VirtualBidFields {
    std::string name, bus, unitId, longId, longName, initialDispatch;
    bool inService = false, saveToBinary = false;
    int area = -1;  // index into areas
    OleDateTime commission, retirement;
    int kind = 0;  // 1 supply, 2 demand, 0 neither
    std::array<bool, 10> used{};
    std::array<std::string, 10> cap, price;
};

class VirtualBidEditor {
public:
    VirtualBidEditor(AppContext& context, Prompt& prompt);
    // False after "Error in database table Generator".
    bool Load();
    VirtualBidFields f;
    std::vector<std::pair<long long, std::string>> areas;  // by ID

    // A block's check box: checking block i needs block i - 1 checked
    // ("Previous block must be used first."); false when refused.
    bool CheckBlock(int i, bool checked);
    bool Validate();
    // True when saved (the dialog closes).
    bool Ok();

private:
    AppContext& m_context;
    Prompt& m_prompt;
    long long m_key = 0;
};

}  // namespace tq::app
