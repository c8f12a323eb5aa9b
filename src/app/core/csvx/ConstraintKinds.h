// The readers and writers of the constraint kinds: interfaces and their
// branch assignments and limits, and nomograms.
#pragma once

#include "app/core/csvx/Catalogue.h"

#include <string>

namespace tq::db {
class Connection;
}

namespace tq::csvx {

// Adds an interface under the name with the year-0 limit pair the interface
// editor writes; returns its identifier (one past the largest).
long long AddInterface(db::Connection& db, const std::string& name);

void RegisterInterfaceKinds(Catalogue& catalogue);
void RegisterNomogramKinds(Catalogue& catalogue);

// Every constraint kind built in this program.
void RegisterConstraintKinds(Catalogue& catalogue);

}  // namespace tq::csvx
