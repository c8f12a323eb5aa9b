/*
 * Writes and reads a text file of parameters, one per line as a quoted name, a space and the
 * value. The writer checks every row and program line before it builds any text, so a refused
 * input leaves the file untouched. The reader passes each line through ParseSimulationControlLine
 * and gathers the results by name for LookupSimulationControlValue.
 */
#include "app/schema/SimulationControlFile.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <stdexcept>

#include "common/OpenForReading.h"
#include "common/ReplaceFile.h"

namespace tq::schema {

namespace {

bool HasLineBreak(const std::string& text) { return text.find_first_of("\r\n") != std::string::npos; }

// Keeps each row readable again: a line break would split the record, and a quote in the name
// would end the name early. Quotes in the value do no harm, since the parser looks only for the
// first two on the line.
void CheckRow(const std::string& path, const ParameterDef& row) {
    const std::string where = "Cannot write \"" + path + "\": parameter " + std::to_string(row.id) + " (\"";
    if (HasLineBreak(row.name))
        throw std::invalid_argument(where + row.name + "\") has a line break in its name.");
    if (row.name.find('"') != std::string::npos)
        throw std::invalid_argument(where + row.name + "\") has a double quote in its name.");
    if (HasLineBreak(row.value))
        throw std::invalid_argument(where + row.name + "\") has a line break in its value.");
}

}  // namespace

void WriteSimulationControlFile(const std::string& path, const std::vector<ParameterDef>& rows,
                                const std::vector<std::string>& programLines) {
    std::vector<const ParameterDef*> sorted;
    sorted.reserve(rows.size());
    for (const auto& row : rows) {
        CheckRow(path, row);
        sorted.push_back(&row);
    }
    for (std::size_t i = 0; i < programLines.size(); ++i)
        if (HasLineBreak(programLines[i]))
            throw std::invalid_argument("Cannot write \"" + path + "\": program line " + std::to_string(i + 1) +
                                        " has a line break.");
    // Sorts pointers, so the caller's rows are neither copied nor reordered; rows with equal IDs
    // keep the order they were given in.
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](const ParameterDef* a, const ParameterDef* b) { return a->id < b->id; });

    std::string text;
    for (const ParameterDef* row : sorted) {
        text += '"';
        text += row->name;
        text += "\" ";
        text += row->value;
        text += "\r\n";
    }
    for (const auto& line : programLines) {
        text += line;
        text += "\r\n";
    }

    ReplaceFileContents(path, text);
}

// For the line "Base" a b the quotes are at 0 and 5, the name is Base and the value is a b. Just
// one space after the closing quote is dropped, so further leading blanks belong to the value. On
// false, name and value are unchanged.
bool ParseSimulationControlLine(const std::string& line, std::string& name, std::string& value) {
    const auto open = line.find('"');
    if (open == std::string::npos) return false;
    const auto close = line.find('"', open + 1);
    if (close == std::string::npos) return false;
    name = line.substr(open + 1, close - open - 1);
    std::size_t start = close + 1;
    if (start < line.size() && line[start] == ' ') ++start;
    value = line.substr(start);
    return true;
}

SimulationControlValues ReadSimulationControlFile(const std::string& path, bool laterLinesOverride) {
    FileReader in;
    if (std::string error; !in.TryOpen(path, error)) throw std::runtime_error(error);
    SimulationControlValues values;
    std::string line, name, value;
    while (std::getline(in, line)) {
        // The writer ends lines with CRLF and getline removes only the LF; a CR left behind would
        // become part of the value.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (!ParseSimulationControlLine(line, name, value)) continue;
        // When a name repeats, assignment keeps the last value and emplace keeps the first.
        if (laterLinesOverride) values[name] = value;
        else values.emplace(name, value);
    }
    // The loop ends the same way at end of file and on a read error; this keeps a partial read
    // from passing as complete.
    if (in.bad()) throw std::runtime_error("Cannot read \"" + path + "\"");
    return values;
}

std::optional<std::string> LookupSimulationControlValue(const SimulationControlValues& values,
                                                        const std::string& name) {
    auto it = values.find(name);
    if (it == values.end()) return std::nullopt;
    return it->second;
}

}  // namespace tq::schema
