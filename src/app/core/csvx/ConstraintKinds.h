// The readers and writers of the constraint kinds: interfaces and their
// branch assignments and limits, nomograms, contingencies, ownership, holidays
// and shift-factor recording hours.
#pragma once

#include "app/core/csvx/Catalogue.h"

#include <string>
#include <vector>

namespace tq::db {
class Connection;
}

namespace tq::csvx {

// Adds an interface under the name with the year-0 limit pair the interface
// editor writes; returns its identifier (one past the largest).
long long AddInterface(db::Connection& db, const std::string& name);

// Items of a log line, each after the first at the next print zone (14 columns).
std::string Zoned(const std::vector<std::string>& items);

// The branch check of the contingency files run before anything changes:
// every data line must name a branch of the case as stored (from-bus, to-bus,
// circuit); failures are written to the log, which it creates anew, and
// asked about. False when the file is refused.
bool CheckContingencyBranches(ExchangeEnv& env, const std::string& path);

// The yearly price import of one bus: asks the year ("Year Selection") and
// the file, copies fields 3-5 of every record after the first line into
// LMP_Bus_<bus>_<year>.DAT in the case folder and registers the bus and year
// in LMP_Element_NonSimulation (replacing an earlier row of the same bus and
// year). Bad input changes nothing and shows "ImportYearlyBusLMP error: ...".
Outcome ImportYearlyBusLMP(ExchangeEnv& env);

void RegisterInterfaceKinds(Catalogue& catalogue);
void RegisterNomogramKinds(Catalogue& catalogue);
void RegisterContingencyKinds(Catalogue& catalogue);
void RegisterOwnershipKinds(Catalogue& catalogue);
void RegisterMiscellaneousKinds(Catalogue& catalogue);
void RegisterPostContingencyKinds(Catalogue& catalogue);
void RegisterWheelingKinds(Catalogue& catalogue);
void RegisterAncillaryServiceKinds(Catalogue& catalogue);
void RegisterCrrKinds(Catalogue& catalogue);

// Every constraint kind built in this program.
void RegisterConstraintKinds(Catalogue& catalogue);

}  // namespace tq::csvx
