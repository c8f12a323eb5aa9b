// The virtual bid editor: a supply or demand bid of up to ten blocks of
// capacity and price, with the unit's general data. OK writes the unit's
// Generator row and, when the bid was edited, replaces its VirtualBid rows,
// in one savepoint; values left as loaded keep their stored values. Cancel
// writes nothing.
#pragma once

#include <array>
#include <string>
#include <utility>
#include <vector>

#include "app/core/units/UnitFieldText.h"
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
    // Whether a block's two boxes take typing: as its check box after a
    // click; at load every block with stored rows, a refused one included.
    std::array<bool, 10> boxesEnabled{};
    std::array<std::string, 10> cap, price;
};

// The bid part of the fields: what decides whether the VirtualBid rows are
// rewritten.
struct VirtualBidBlocks {
    int kind = 0;
    std::array<bool, 10> used{};
    std::array<std::string, 10> cap, price;
    bool operator==(const VirtualBidBlocks&) const = default;
    static VirtualBidBlocks Of(const VirtualBidFields& f) { return {f.kind, f.used, f.cap, f.price}; }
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
    unitfields::KeptFields m_kept;  // the stored values behind the fields
    VirtualBidBlocks m_loadedBlocks;
    bool m_rowsAsShown = false;  // the VirtualBid rows hold exactly the bid shown
};

}  // namespace tq::app
