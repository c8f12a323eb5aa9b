// Finds a unit of the non-external kinds by its name, for the readers whose
// rows name units (distributions). Kinds are searched in load order -
// thermal, hydro, pumped storage, hourly resource, energy storage,
// dispatchable load, CAES, virtual bid - and the first kind holding the name
// wins; within a kind, the first unit of that name. Names compare exactly.
#pragma once

#include <string>
#include <string_view>
#include <unordered_map>

class TQData;
struct Generator;

struct UnitRef {
    int m_kind = 0;        // GeneratorType code; 0 when not found
    int m_index = -1;      // position in the kind's vector
};

class UnitNameLookup {
public:
    // Indexes the units of `data` as loaded now.
    explicit UnitNameLookup(TQData& data);
    // `includeVirtualBids` false leaves virtual-bid units out of the search.
    UnitRef Find(std::string_view name, bool includeVirtualBids = true) const;
    // The unit of the LAST kind (virtual bids left out) holding the name, the
    // first unit of that name within the kind: the rule of the rows that name
    // units in user-defined constraints.
    UnitRef FindInLastKind(std::string_view name) const;
    Generator* Unit(const UnitRef& ref) const;

private:
    TQData& m_data;
    std::unordered_map<std::string, UnitRef> m_byName;        // first kind holding the name
    std::unordered_map<std::string, UnitRef> m_byNameNoVB;    // the same without virtual bids
    std::unordered_map<std::string, UnitRef> m_byNameLastKind;  // last kind holding the name, no virtual bids
};

// The unit of kind `kind` at `index`, or nullptr.
Generator* UnitOfKind(TQData& data, int kind, int index);
// Number of units of kind `kind`.
int UnitCountOfKind(const TQData& data, int kind);
