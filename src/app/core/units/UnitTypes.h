// The unit types 1 to 9: the word the list shows, the standard SubType of a
// new unit, the add dialog's entry, the Temporal_Data keyword of its items
// and the editor form that "Edit" opens.
#pragma once

#include <string>
#include <vector>

namespace tq::app {

struct UnitType {
    int code = 0;
    const char* word = "";           // "Thermal", "Hydro", ...
    const char* subType = "";        // standard SubType word of a new unit
    const char* addEntry = "";       // the add dialog's type entry ("" for none)
    const char* temporalKeyword = "";  // Temporal_Data.Type of the unit's items ("" none)
    const char* editorForm = "";     // the form "Edit" opens
};

// Types 1 to 9 in code order.
const std::vector<UnitType>& UnitTypes();
// nullptr for a code outside 1 to 9.
const UnitType* FindUnitType(int code);
// The type word of a code; "" for an unknown code.
std::string UnitTypeWord(int code);
// The add dialog's type list, in order (no entry for type 7).
std::vector<std::string> AddDialogTypeEntries();
// The type code of an add-dialog entry: the number in front of its text; 0
// when there is none.
int TypeCodeOfEntry(const std::string& entry);
// The add dialog's list index of a type (the duplicate preselects it).
int AddDialogIndexOfType(int code);

// The type change dialog's list, in order: "1 -- Thermal" to "9 -- Virtual
// Bids" (no entry for type 7).
const std::vector<std::string>& ChangeTypeEntries();
// The code of the type change dialog's entry `index`; 0 outside the list.
int ChangeTypeCodeOfIndex(int index);
// The entry the type change dialog selects for a unit of `code`; -1 (none)
// for type 7 and unknown codes.
int ChangeTypeIndexOfCode(int code);

}  // namespace tq::app
