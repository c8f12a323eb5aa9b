// How the shell words an error it reports: the provider number of a
// database error (or the generic one) and the description.
#pragma once

#include <exception>
#include <string>

namespace tq::app {

long ErrorNumber(const std::exception& error);
std::string ErrorDescription(const std::exception& error);
// "<number> - <description>".
std::string ErrorText(const std::exception& error);

// A folder that a destroy command may delete: directly inside parent (the
// same text as GetParentFolder gives), not a symbolic link, and holding
// marker (its database). Gives the reason when it may not ("" when it may).
std::string DeletableFolderProblem(const std::string& folder, const std::string& parent, const std::string& marker);

}  // namespace tq::app
