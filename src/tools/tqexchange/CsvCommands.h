// The CSV exchange commands of tqexchange (csv-list, csv-export, csv-import).
#pragma once

#include <string>
#include <vector>

class CaseHold;

// args: the command and its arguments. Returns the exit code.
int RunCsvCommand(const std::vector<std::string>& args);

// Holds the case of `folder` for a command that changes it (common/CaseLock.h;
// a folder without a case database has nothing to hold); false, after the
// refusal naming the holder went to standard error, when another program
// holds it.
bool HoldCase(CaseHold& hold, const std::string& folder, const std::string& command);
