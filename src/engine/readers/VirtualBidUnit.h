// VirtualBidUnit: a financial unit (GeneratorType 9) that offers a stepped
// price-quantity curve of up to ten blocks into the market: a complete
// Generator followed by its VirtualBid rows, its monthly schedules, the block
// series of its Temporal_Data and the curve the market uses. Plain record,
// stored by value in VirtualBidV.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "engine/elements/Generator.h"
#include "engine/elements/MonthlyVariable.h"
#include "engine/elements/TemporalDataSeries.h"

// The bid curve of a virtual-bid unit as the market uses it.
struct VirtualBidCurve {
    std::int32_t BlockCount = 0;
    float FirstBlockCap = 0;
    float TotalBlockCap = 0;
    std::array<float, 10> BlockCap{};
    std::array<float, 10> BlockPrice{};
    std::array<float, 10> BlockOfferPrice{};  // price + price adder
    float AverageOfferPrice = 1000000.0f;
};

struct VirtualBidUnit : Generator {
    std::vector<MonthlyVariable> m_monthlyVOM;
    std::vector<MonthlyVariable> m_monthlyFOM;
    float m_priceAdder = 0;
    std::int32_t m_vbType = 1;
    std::vector<float> m_bidPrice;        // one per PRICE row
    std::vector<float> m_bidCapacity;     // one per CAP row
    // Ten pairs (capacity series, price series) for blocks 0 to 9:
    // INCCAP0, INCPRICE0, INCCAP1, INCPRICE1, ...
    std::array<TemporalDataSeries, 20> m_bidBlockSeries;
    bool m_curveChanged = true;
    VirtualBidCurve m_bidCurve;
    float MonthlyVOM = 0;                 // VOM of the month (monthly update)
    std::array<std::int32_t, 10> m_blockColumn{-1, -1, -1, -1, -1, -1, -1, -1, -1, -1};
    std::array<std::int32_t, 2> m_monthlyRow{-1, -1};  // VOM, FOM

    void UpdateVOMRow(int year);
    void UpdateFOMRow(int year);
    float GetMonthlyVOM(int month) const;
    float GetMonthlyFOM(int month) const;
    bool CheckMonthlyVariables();
};
