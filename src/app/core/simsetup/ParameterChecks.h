// The values each simulation parameter allows, as the comments of the
// parameter catalogue state them (penalties >= 0, 0/1 switches, the listed
// choices, ranges, flag strings), and the check of one stored or typed value
// against them. The configuration form, its setting dialogs and the data
// check before a run all refuse through this one check, with the same
// message naming the parameter and what it allows.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace tq::db {
class Connection;
}

namespace tq::app {

// What parameter `id` allows, e.g. "a number >= 0 (in $/MWh; >=0)"; empty
// when it has no rule (texts, dates, file names).
std::string AllowedParameterValues(long id);

// nullopt when `text` is allowed for parameter `id` (always for a parameter
// without a rule); otherwise the refusal, e.g. "Parameter 31 (Load Shedding
// Penalty) has the value 'abc', which is not a number. Allowed: a number >= 0
// (in $/MWh; >=0)." `name` empty: the catalogue's name.
std::optional<std::string> CheckParameterValue(long id, const std::string& text, const std::string& name = {});

// Every row of SimulationControl checked, in ParameterID order: the refusals.
std::vector<std::string> CheckStoredParameters(db::Connection& caseConnection);

}  // namespace tq::app
