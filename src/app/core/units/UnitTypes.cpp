/*
 * Keeps the nine unit types in one constant table and converts between type codes, dialog texts
 * and list positions. Type 7 has a table row but no entry in either dialog, so the index
 * conversions skip a place there. The type change dialog has its own list of texts, whose order
 * must agree with the two conversions below it.
 */
#include "app/core/units/UnitTypes.h"

#include <cctype>

namespace tq::app {

const std::vector<UnitType>& UnitTypes() {
    static const std::vector<UnitType> types = {
        {1, "Thermal", "Steam", "1 -- Thermal unit", "THERMAL", "ThermalGenerator"},
        {2, "Hydro", "Hydro", "2 -- Hydro unit", "HYDRO", "HydroGenerator"},
        {3, "Pumped", "PumpedStorage", "3 -- Pumped storage unit", "PUMPED_STORAGE", "frmPumpedStorage"},
        {4, "Hourly", "HourlyResource", "4 -- Hourly Resource unit", "HOURLY_RESOURCE", "frmHourlyResource"},
        {5, "CSP_Storage", "CSP_Storage", "5 -- CSP Storage unit", "ENERGY_STORAGE", "EnergyStorage"},
        {6, "DP_PHEV", "DispatchLoad_PHEV", "6 -- Dispatchable Load (PHEV)", "DISPATCH_LOAD_PHEV", "DispatchLoadPHEV"},
        {7, "DP_DR", "DispatchLoad_DR", "", "", "DispatchLoadDR"},
        {8, "CAES", "CompressedAirEnergyStorage", "8 -- Compressed Air Energy Storage", "CAES", "EnergyStorage_CAES"},
        {9, "VBid", "VirtualBid Supply", "9 -- Virtual Bid", "VIRTUAL_BIDS", "VirtualBid"},
    };
    return types;
}

const UnitType* FindUnitType(int code) {
    if (code < 1 || code > 9) return nullptr;
    // Code n sits at position n - 1, so the table must stay in code order without gaps: code 8
    // reads element 7.
    return &UnitTypes()[static_cast<std::size_t>(code - 1)];
}

std::string UnitTypeWord(int code) {
    const UnitType* t = FindUnitType(code);
    return t ? t->word : "";
}

std::vector<std::string> AddDialogTypeEntries() {
    std::vector<std::string> out;
    for (const UnitType& t : UnitTypes())
        if (*t.addEntry) out.emplace_back(t.addEntry);
    return out;
}

// Skips leading blanks, then reads digits up to the first other character, so "8 -- Compressed Air
// Energy Storage" gives 8.
int TypeCodeOfEntry(const std::string& entry) {
    int code = 0;
    std::size_t i = 0;
    while (i < entry.size() && entry[i] == ' ') ++i;
    bool any = false;
    for (; i < entry.size() && std::isdigit(static_cast<unsigned char>(entry[i])); ++i) {
        code = code * 10 + (entry[i] - '0');
        any = true;
    }
    return any ? code : 0;
}

// Types 8 and 9 sit one place lower because 7 is not listed: 8 gives 6.
int AddDialogIndexOfType(int code) { return code < 7 ? code - 1 : code - 2; }

const std::vector<std::string>& ChangeTypeEntries() {
    static const std::vector<std::string> entries = {
        "1 -- Thermal", "2 -- Hydro", "3 -- Pumped Storage", "4 -- Hourly Resource", "5 -- CSP Storage",
        "6 -- Dispatchable Load (PHEV)", "8 -- Compressed Air Energy Storage", "9 -- Virtual Bids"};
    return entries;
}

// The inverse of ChangeTypeIndexOfCode: index 5 gives code 6, index 6 gives code 8.
int ChangeTypeCodeOfIndex(int index) {
    if (index < 0 || index > 7) return 0;
    return index <= 5 ? index + 1 : index + 2;
}

int ChangeTypeIndexOfCode(int code) {
    if (code < 1 || code > 9 || code == 7) return -1;
    return code < 7 ? code - 1 : code - 2;
}

}  // namespace tq::app
