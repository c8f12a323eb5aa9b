/*
 * Looks up emission rates by type, fuel and year, and turns a unit's stepped emission curve into
 * either a rate per effective block or a total for a given output. The block mapping writes into
 * the curves it is given, while the lookups and CurveEmission change nothing.
 */
#include "engine/elements/EmissionRates.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

#include "engine/elements/EmissionData.h"

float FuelEmissionRateOf(const std::vector<FuelEmissionRate>& rates, int typeID, int fuelID, int year) {
    float rate = 0.0f;
    for (const FuelEmissionRate& row : rates) {
        if (row.m_emissionID == typeID && row.m_fuelID == fuelID && row.m_year <= year) rate = row.m_emissionRate;
    }
    return rate;
}

const UnitEmissionCurve* FindUnitEmissionCurve(const UnitEmissionData& unit, int typeID, int fuelID, int year) {
    const UnitEmissionCurve* found = nullptr;
    for (const UnitEmissionCurve& curve : unit.m_emissionCurves) {
        // The result points into the unit's own vector, so it is valid only until that vector
        // reallocates or is destroyed.
        if (curve.m_emissionID == typeID && curve.m_fuelID == fuelID && curve.m_year <= year) found = &curve;
    }
    return found;
}

namespace {

// Curve blocks of 50 MW at 2 and 50 MW at 4 against unit blocks of 30 and 70 MW give rates 2 and
// 240 / 70 = 3.43: the first leaves 20 MW carrying 40, to which the second adds 50 MW carrying
// 200.
void MapCurveToBlocks(UnitEmissionCurve& curve, float effMin, const float* effBlock, int blocks) {
    const int rows = std::clamp(curve.m_numBlock, 0, 7);
    const int units = std::clamp(blocks, 0, 7);
    if (rows < 1 || units < 1) return;
    const auto width = [&curve](int k) { return curve.m_blockCap[static_cast<std::size_t>(k)]; };
    const auto rate = [&curve](int k) { return curve.m_blockRate[static_cast<std::size_t>(k)]; };
    // effBlock[0] is never read, since the minimum block comes from effMin.
    const auto unitBlock = [effMin, effBlock](int j) { return j == 0 ? effMin : effBlock[j]; };
    int j = 0, k = 0;
    float u = unitBlock(0);
    float r = width(0);            // MW of the curve not yet matched
    float e = width(0) * rate(0);  // and its emission
    while (j < units && k < rows) {
        float& out = curve.m_unitBlockRate[static_cast<std::size_t>(j)];
        if (std::fabs(u - r) < 1e-6f) {
            out = std::fabs(e) < 1e-6f || std::fabs(u) < 1e-6f ? 0.0f : e / u;
            if (++j < units) u = unitBlock(j);
            if (++k < rows) {
                r = width(k);
                e = width(k) * rate(k);
            }
        } else if (u < 1e-6f) {
            // An empty unit block is stepped over without a division, and its rate stays as it
            // was.
            if (++j < units) u = unitBlock(j);
        } else if (r > u) {
            // The unit block ends inside curve block k: the rest stays with it.
            out = (e - (r - u) * rate(k)) / u;
            r -= u;
            e = r * rate(k);
            if (++j < units) {
                u = unitBlock(j);
                if (u > r && ++k < rows) {
                    r += width(k);
                    e += width(k) * rate(k);
                }
            }
        } else if (++k < rows) {
            r += width(k);
            e += width(k) * rate(k);
        }
    }
}

}  // namespace

void MapEmissionCurvesToBlocks(UnitEmissionData& unit, float effMin, const float* effBlock, int blocks) {
    for (UnitEmissionCurve& curve : unit.m_emissionCurves) MapCurveToBlocks(curve, effMin, effBlock, blocks);
}

float CurveEmission(const UnitEmissionCurve& curve, float mw) {
    float amount = 0.0f;
    float remaining = mw;
    const int segments = std::clamp(curve.m_numBlock, 0, 7);
    for (int k = 0; k < segments; ++k) {
        const float width = curve.m_blockCap[static_cast<std::size_t>(k)];
        const float rate = curve.m_blockRate[static_cast<std::size_t>(k)];
        // 70 MW over blocks of 50 at 2 and 50 at 4 gives 100 + 20 x 4 = 180.
        if (remaining <= width) {
            amount += remaining * rate;
            break;
        }
        amount += width * rate;
        remaining -= width;
    }
    return amount;
}
