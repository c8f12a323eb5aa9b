// Emission-rate lookups on the loaded emission data. Every list lookup keeps
// the last matching row, as the tables are ordered by year.
#pragma once

#include <vector>

struct FuelEmissionRate;
struct UnitEmissionCurve;
struct UnitEmissionData;

// The rate of emission type `typeID` for fuel `fuelID` (lb/MMBtu): the last
// EmissionFuel row of the type and fuel whose year is not after `year`; 0
// when none.
float FuelEmissionRateOf(const std::vector<FuelEmissionRate>& rates, int typeID, int fuelID, int year);

// The unit's last emission curve of the type and fuel with Year not after
// `year`; nullptr when none.
const UnitEmissionCurve* FindUnitEmissionCurve(const UnitEmissionData& unit, int typeID, int fuelID, int year);

// Maps every curve of `unit` onto the effective blocks of its hour (the
// minimum block, then blocks 2 to `blocks`): each unit block takes the
// emission of the curve's MW it covers over its own MW. The curve's blocks
// are walked beside the unit's, the part of a curve block a unit block does
// not take carried to the next one.
void MapEmissionCurvesToBlocks(UnitEmissionData& unit, float effMin, const float* effBlock, int blocks);

// lb of `mw` walked over the curve's segments (the part beyond its last
// segment emits nothing).
float CurveEmission(const UnitEmissionCurve& curve, float mw);
