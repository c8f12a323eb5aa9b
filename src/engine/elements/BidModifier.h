// BidModifier: a thermal unit's base bid (BidCurve) and its modifiers by hour
// of the day, day of the week and month (BidModifier table), at the unit's own
// position in the bid vector. Tables are [modifier type][bid block][period],
// type 0 the adders (0 by default) and type 1 the multipliers (1 by default).
#pragma once

#include <array>

struct BidModifier {
    template <int Periods>
    using Table = std::array<std::array<std::array<float, Periods>, 7>, 2>;

    BidModifier() {
        for (auto& block : m_hourlyModifier[1]) block.fill(1.0f);
        for (auto& block : m_dayOfWeekModifier[1]) block.fill(1.0f);
        for (auto& block : m_monthlyModifier[1]) block.fill(1.0f);
    }

    std::array<float, 7> m_baseBid{};   // MinInputBid, Bid2..Bid7
    float m_mdtBid = 1.0f;
    float m_mutBid = 1.0f;
    float m_startupCostBid = 0;
    Table<24> m_hourlyModifier{};
    Table<7> m_dayOfWeekModifier{};
    Table<12> m_monthlyModifier{};
};
