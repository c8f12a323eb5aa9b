// The catalogue of simulation parameters: every row of SimulationControl that a
// new case starts with, with its name, default value and comment exactly as the
// system stores them.
#pragma once

#include <string>
#include <vector>

namespace tq::schema {

struct ParameterDef {
    long id = 0;
    std::string name;
    std::string value;     // always text (switches "0"/"1", numbers, dates m/d/yyyy, flag strings)
    std::string comments;  // empty: the row carries no comment (NULL)
};

// The schema version stamp a new case carries in rows 9998 and 9999.
inline constexpr const char* kCurrentSchemaStamp = "20160501";
inline constexpr long kVersionParameterId = 9999;
inline constexpr long kPreviousVersionParameterId = 9998;

// Every catalogue row in ascending ParameterID order.
const std::vector<ParameterDef>& ParameterCatalogue();

// The catalogue row of a parameter; nullptr when the catalogue has none.
const ParameterDef* FindParameter(long id);

}  // namespace tq::schema
