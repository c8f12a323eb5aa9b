// Registration of the readers and writers of the network kinds (buses,
// branches, areas, regions, loads, temporal data and load data files), one
// function per family (one source file each).
#pragma once

#include "app/core/csvx/Catalogue.h"

#include <exception>
#include <string>
#include <vector>

namespace tq::csvx {

void RegisterBusKinds(Catalogue& catalogue);
void RegisterBranchKinds(Catalogue& catalogue);
void RegisterBranchScheduleKinds(Catalogue& catalogue);
void RegisterBranchGroupKinds(Catalogue& catalogue);

void RegisterAreaKinds(Catalogue& catalogue);

// All of the above.
void RegisterNetworkKinds(Catalogue& catalogue);

// Ends a reader after an error with the re-export message: "System error: "
// + the error (naming file and line) + "." + CR LF + "You may re-export data
// using the menu of Export|<words>.", the record read last (its first
// `logged` fields) as a quoted log line, then the errors question. Nothing
// of the file is kept.
[[noreturn]] void StopWithReexport(ImportSession& s, const std::exception& error, const std::vector<std::string>& record,
                                   std::size_t logged, const std::string& words, const std::string& title,
                                   const std::string& questionTitle);

}  // namespace tq::csvx
