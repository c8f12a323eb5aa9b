// SimulationControl.txt: the text copy of a case's parameters that a run
// leaves in the case folder, one line per parameter under its name, then the
// lines that identify the program files of the run.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "app/schema/ParameterCatalogue.h"

namespace tq::schema {

inline constexpr const char* kSimulationControlFileName = "SimulationControl.txt";

// Writes the file at path: one line `"<Name>" <Value>` per row in ascending
// ParameterID order (rows of equal id keep their order), then the program
// lines as given, every line ended by CR LF. Comments are not written.
// A name or value holding CR or LF, a name holding a double quote, or a program
// line holding CR or LF is refused with std::invalid_argument naming the
// parameter; nothing is written then. Write failures throw std::runtime_error
// naming the file; an existing file is replaced only once the new one is complete.
void WriteSimulationControlFile(const std::string& path, const std::vector<ParameterDef>& rows,
                                const std::vector<std::string>& programLines = {});

// Name -> value of every line of the file that carries a name between double
// quotes: the name is the text between the first pair of quotes, the value the
// rest of the line after the blank that follows. Where a name occurs twice the
// first line counts, or the last with laterLinesOverride. Accepts CR LF and LF
// line ends. Throws std::runtime_error naming the file when it cannot be read.
using SimulationControlValues = std::map<std::string, std::string>;
SimulationControlValues ReadSimulationControlFile(const std::string& path, bool laterLinesOverride = false);

// The value stored under a name (compared exactly); nullopt when absent.
std::optional<std::string> LookupSimulationControlValue(const SimulationControlValues& values,
                                                        const std::string& name);

// Splits one line by the reading rule; false when it carries no quoted name.
bool ParseSimulationControlLine(const std::string& line, std::string& name, std::string& value);

}  // namespace tq::schema
