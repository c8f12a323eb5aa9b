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

// The number VB gives the failure a description tells of: 53 a file to read
// or a program to start that is missing, 76 a folder to write into that is missing, 70 no
// permission, 62 a read past the end of a file, 75 any other failure to read
// or write a file, 13 a text that is no number, 11 a division by zero; the
// generic number for every other failure.
long VbErrorNumber(const std::string& description);
// VB's own text of the numbers above ("" for the generic one).
std::string VbErrorDescription(long number);
// The description as a handler that shows only the error's description
// words it: VB's text of the failure, followed by the description in
// brackets where it says more; the description itself for a failure VB has
// no number for.
std::string VbDescribedText(const std::string& description);
// "<number> <description>" as a handler that shows the error's number and
// description words it: VB's number and text, followed by the description in
// brackets where it says more (the file or record it names); the generic
// number and the description for a failure VB has no number for.
std::string NumberedErrorText(const std::string& description);
// The same of a caught error: a database error with its provider number
// (as ErrorNumberAndDescription), any other by its description as above.
std::string NumberedErrorText(const std::exception& error);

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
// folder), also when unregistering failed. A folder that does not exist is
// only unregistered. Throws the first failure after both steps.
void DestroyRegisteredFolder(const std::string& folder, const std::string& parent, const std::string& marker,
                             const std::function<void()>& unregister);

}  // namespace tq::app
