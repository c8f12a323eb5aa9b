// The CSV exchange commands of tqexchange (csv-list, csv-export, csv-import).
#pragma once

#include <string>
#include <vector>

// args: the command and its arguments. Returns the exit code.
int RunCsvCommand(const std::vector<std::string>& args);
