// How the shell words an error it reports: the provider number of a
// database error (or the generic one) and the description.
#pragma once

#include <exception>
#include <functional>
#include <string>

namespace tq::app {

class Prompt;
enum class MsgIcon;

long ErrorNumber(const std::exception& error);
std::string ErrorDescription(const std::exception& error);
// "<number> - <description>".
std::string ErrorText(const std::exception& error);
// "<number> <description>".
std::string ErrorNumberAndDescription(const std::exception& error);

// How an editor's step words an error it shows: "<number> <description>",
// the description alone, "Error occured. Err=<description>", or
// "<number>: <description>".
enum class ErrorWording { NumberAndDescription, Description, Occurred, NumberColonDescription };
// Runs step; an error it throws ends it and is shown so worded in a box with
// an OK button and no icon (or the given icon, the text after prefix). False
// when the step failed.
bool ShowingErrors(Prompt& prompt, ErrorWording wording, const std::function<void()>& step);
bool ShowingErrors(Prompt& prompt, ErrorWording wording, const std::function<void()>& step, MsgIcon icon,
                   const std::string& prefix = {});

// A folder that a destroy command may delete: directly inside parent (the
// same text as GetParentFolder gives), not a symbolic link, and holding
// marker (its database). Gives the reason when it may not ("" when it may).
std::string DeletableFolderProblem(const std::string& folder, const std::string& parent, const std::string& marker);
// The destroy commands' last steps: refuses (throws) a folder that exists
// but may not be deleted, then runs unregister (the registry rows), then
// deletes the folder with everything in it (from parent as the working
// folder). A folder that does not exist is only unregistered. Throws
// std::runtime_error at the first step that fails.
void DestroyRegisteredFolder(const std::string& folder, const std::string& parent, const std::string& marker,
                             const std::function<void()>& unregister);

}  // namespace tq::app
