// Emission cost adders of the unit costs: what the emission options add to a
// thermal unit's commitment order cost and block costs, and to a CAES unit's
// generating cost.
#include <cmath>
#include <cstddef>

#include "engine/core/TQData.h"
#include "engine/dispatch/DispatchSupport.h"
#include "engine/elements/EmissionData.h"
#include "engine/output/writers/EmissionPrices.h"

namespace {

enum : int { kFuelBased = 0, kOutputBased = 1 };

int TypeBasis(const TQData& data, std::size_t typePosition) {
    return typePosition < data.m_EMTypeBasis.size() ? data.m_EMTypeBasis[typePosition] : kFuelBased;
}

float FuelRate(const TQData& data, int typeID, int fuelID, int year) {
    return FuelEmissionRateOf(data.m_fuelEmissionRates, typeID, fuelID, year);
}

// The unit's emission curve of the type and fuel in `year`, or nullptr (also
// for no fuel).
const UnitEmissionCurve* FindCurve(const TQData& data, int unit, int typeID, int fuelID, int year) {
    if (fuelID < 0 || std::size_t(unit) >= data.m_thermalEmission.size()) return nullptr;
    return FindUnitEmissionCurve(data.m_thermalEmission[std::size_t(unit)], typeID, fuelID, year);
}

struct UnitFuels {
    int primary = -1;
    int secondary = -1;    // -1: none (also when equal to the primary)
    bool switching = false;
    bool onSecondary = false;
};

// Fuel switching is in effect when the unit has it and the case turns it on
// (parameter 1021); otherwise the unit burns its fuel blend.
UnitFuels FuelsOf(const TQData& data, const ThermalUnit& u) {
    UnitFuels f;
    f.primary = u.FuelID;
    f.secondary = u.SecondaryFuelID == u.FuelID ? -1 : u.SecondaryFuelID;
    f.switching = u.FuelSwitchEnabled && data.TQControl.m_fuelSwitching && u.FuelSwitchIndex >= 0;
    f.onSecondary = u.OnSecondaryFuel == 1;
    return f;
}

int FuelInUse(const UnitFuels& f) { return f.onSecondary ? f.secondary : f.primary; }

// Heat rate of LP block `block` (MMBtu/MWh); the average heat rate for 0.
double BlockHeatRate(const ThermalUnit& u, int block) {
    if (block <= 0 || block >= int(u.IOCurveInput.size())) return u.m_hour.AvgHeatRate;
    return u.IOCurveInput[std::size_t(block)];
}

// The rate the hourly update mapped onto LP block `block` of the unit
// (lb/MWh).
double BlockRate(const UnitEmissionCurve& curve, int block) {
    const auto& rates = curve.m_unitBlockRate;
    return block >= 0 && block < int(rates.size()) ? rates[std::size_t(block)] : 0.0;
}

// The unit's emission over its LP blocks at their MW (lb/h).
double BlockWeightedSum(const TQData& data, int unit, const UnitEmissionCurve& curve) {
    const auto& rates = curve.m_unitBlockRate;
    const ThermalDispatch& t = data.m_dispatchRecords.m_thermal[std::size_t(unit)];
    double s = 0.0;
    for (int k = 0; k < t.m_blockCount && k < int(rates.size()); ++k) {
        s += double(rates[std::size_t(k)]) * t.m_blockMW[std::size_t(k)];
    }
    return s;
}

// The unit's available capacity of the hour (MW).
double HourCapacity(const TQData& data, int unit) {
    return double(data.m_dispatchRecords.m_thermal[std::size_t(unit)].m_availableCapacity);
}

// The rate term of an output-based curve (lb/MWh): the block's rate, or for
// block 0 the MW-weighted rate of the unit's blocks over its capacity.
double CurveRate(const TQData& data, int unit, const UnitEmissionCurve& curve, int block) {
    if (block >= 1) return BlockRate(curve, block);
    const double s = BlockWeightedSum(data, unit, curve);
    const double capacity = HourCapacity(data, unit);
    return s > 0.0 && capacity > 0.0 ? s / capacity : 0.0;
}

// The credit cost `cw` times the rate term, for a unit burning one fuel:
// the block's rate times cw, or for block 0 the MW-weighted sum times cw
// over the capacity.
double CurveCost(const TQData& data, int unit, const UnitEmissionCurve& curve, int block, double cw) {
    if (block >= 1) return cw * BlockRate(curve, block);
    const double s = BlockWeightedSum(data, unit, curve);
    const double capacity = HourCapacity(data, unit);
    return s > 0.0 && capacity > 0.0 ? s * cw / capacity : 0.0;
}

// The primary fuel's share of a blended unit's fuel: the primary
// percentages over the primary and secondary ones of its blocks.
double PrimaryShare(const TQData& data, const ThermalUnit& u) {
    if (u.FuelAssignIndex < 0 || std::size_t(u.FuelAssignIndex) >= data.FuelAssignmentV.size()) return 1.0;
    const FuelAssignmentRecord& a = data.FuelAssignmentV[std::size_t(u.FuelAssignIndex)];
    double primary = 0.0, secondary = 0.0;
    for (int k = 0; k < u.NumBlock && k < int(a.PctPrim.size()); ++k) {
        primary += std::fabs(a.PctPrim[std::size_t(k)]) / 100.0;
        secondary += std::fabs(a.PctSecd[std::size_t(k)]) / 100.0;
    }
    return primary + secondary > 0.0 ? primary / (primary + secondary) : 1.0;
}

// Option 1: the cost adders of the unit's output-based curves for the fuel
// in use.
double SimpleCostAdder(const TQData& data, int unit) {
    const ThermalUnit& u = data.TGenV[std::size_t(unit)];
    const int fuel = u.OnSecondaryFuel == 1 ? u.SecondaryFuelID : u.FuelID;
    double cost = 0.0;
    for (std::size_t t = 0; t < data.m_EMTypeID.size(); ++t) {
        if (TypeBasis(data, t) != kOutputBased) continue;
        const UnitEmissionCurve* curve = FindCurve(data, unit, data.m_EMTypeID[t], fuel, data.m_year);
        if (curve != nullptr) cost += curve->m_costAdder;
    }
    return cost;
}

// Option 3: the credit costs in force times the unit's emission rates.
double UnitEmissionCost(const TQData& data, int unit, int block) {
    if (std::size_t(unit) >= data.m_thermalEmission.size()) return 0.0;
    const ThermalUnit& u = data.TGenV[std::size_t(unit)];
    const UnitEmissionData& e = data.m_thermalEmission[std::size_t(unit)];
    const UnitFuels fuels = FuelsOf(data, u);
    const int year = data.m_year;
    const double heatRate = BlockHeatRate(u, block);
    double cost = 0.0;
    for (std::size_t t = 0; t < data.m_EMTypeID.size(); ++t) {
        const int type = data.m_EMTypeID[t];
        // The credit cost of the unit's last membership of a group of the type.
        const double cw = UnitLastCreditPrice(data, e, type);
        const bool outputBased = TypeBasis(data, t) == kOutputBased;
        if (fuels.switching) {
            const int fuel = FuelInUse(fuels);
            if (outputBased) {
                const UnitEmissionCurve* curve = FindCurve(data, unit, type, fuel, year);
                if (curve != nullptr) cost += CurveCost(data, unit, *curve, block, cw);
                continue;
            }
            const double x = fuel < 0 ? 0.0 : cw * FuelRate(data, type, fuel, year) * heatRate;
            if (fuels.onSecondary) {
                const FuelSwitchRecord& s = data.FuelSwitchV[std::size_t(u.FuelSwitchIndex)];
                cost += x * s.HR_Multiplier;
            } else {
                cost += x;
            }
            continue;
        }
        const double d = PrimaryShare(data, u);
        if (outputBased) {
            if (const UnitEmissionCurve* c = FindCurve(data, unit, type, fuels.primary, year)) {
                cost += d * cw * CurveRate(data, unit, *c, block);
            }
            if (const UnitEmissionCurve* c = FindCurve(data, unit, type, fuels.secondary, year)) {
                cost += (1.0 - d) * cw * CurveRate(data, unit, *c, block);
            }
            continue;
        }
        const double primary = fuels.primary < 0 ? 0.0 : FuelRate(data, type, fuels.primary, year);
        const double secondary = fuels.secondary < 0 ? 0.0 : FuelRate(data, type, fuels.secondary, year);
        cost += d * cw * primary * heatRate + (1.0 - d) * cw * secondary * heatRate;
    }
    return cost;
}

}  // namespace

int ThermalEmissionCost(const TQData& data, int unit, int block, double& cost) {
    cost = 0.0;
    if (unit < 0 || std::size_t(unit) >= data.TGenV.size()) return 0;
    switch (data.TQControl.m_modelEmission) {
        case 1:
            cost = SimpleCostAdder(data, unit);
            break;
        case 2: {
            // The adders the emission iteration published for the pass (none
            // before the first update: the first pass runs without adders).
            const std::vector<double>& adders = data.m_emissionGroupCostAdder;
            if (std::size_t(unit) < adders.size()) cost = adders[std::size_t(unit)];
            break;
        }
        case 3:
            cost = UnitEmissionCost(data, unit, block);
            break;
        default:
            break;
    }
    return 0;
}

double CAESEmissionCost(const TQData& data, int caesUnit) {
    if (data.TQControl.m_modelEmission < 2 || caesUnit < 0 || std::size_t(caesUnit) >= data.CAESV.size()) return 0.0;
    return data.CAESV[std::size_t(caesUnit)].m_emission.m_emissionCostPerMWh;
}
