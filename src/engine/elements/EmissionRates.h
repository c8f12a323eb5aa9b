// Emission-rate lookups on the loaded emission data.
#pragma once

#include <vector>

struct FuelEmissionRate;

// The rate of emission type `typeID` for fuel `fuelID` (lb/MMBtu): the last
// EmissionFuel row of the type and fuel whose year is not after `year`; 0
// when none.
float FuelEmissionRateOf(const std::vector<FuelEmissionRate>& rates, int typeID, int fuelID, int year);
