/*
 * Turns exceptions into the texts the shell shows and runs the last steps of deleting a registered
 * folder. Database errors carry their own number and description; for other errors a VB number can
 * be derived by searching the description for known phrases. ShowingErrors wraps a step and
 * reports its failure in one of several wordings. DestroyRegisteredFolder relies on
 * DeletableFolderProblem to decide whether the folder may be removed, and reports its own failures
 * by throwing.
 */
#include "app/core/shell/ShellErrors.h"

#include <exception>
#include <filesystem>
#include <stdexcept>

#include "app/core/shell/Module1.h"
#include "app/prompt/Prompt.h"
#include "common/db/DbError.h"

namespace fs = std::filesystem;

namespace tq::app {

long ErrorNumber(const std::exception& error) {
    if (auto* db = dynamic_cast<const db::DbError*>(&error)) return db->Number();
    return db::kUnspecifiedErrorNumber;
}

std::string ErrorDescription(const std::exception& error) {
    if (auto* db = dynamic_cast<const db::DbError*>(&error)) {
        std::string text = db->Description();
        if (!db->File().empty()) text += " (" + db->File() + ")";
        return text;
    }
    return error.what();
}

std::string ErrorText(const std::exception& error) {
    return std::to_string(ErrorNumber(error)) + " - " + ErrorDescription(error);
}

std::string ErrorNumberAndDescription(const std::exception& error) {
    return std::to_string(ErrorNumber(error)) + " " + ErrorDescription(error);
}

// The tests run from the specific to the general, and the match is case-sensitive. "Cannot read
// a.txt: No such file or directory" gives 53, the same ending after "Cannot write" gives 76, and
// "Cannot write a.txt: Permission denied" gives 70. Only a read or write failure that matched
// nothing earlier reaches 75, so moving that test up would hide the closer numbers.
long VbErrorNumber(const std::string& d) {
    const auto has = [&](const char* text) { return d.find(text) != std::string::npos; };
    const auto starts = [&](const char* text) { return d.rfind(text, 0) == 0; };
    const bool reading = starts("Cannot read") || has("Can't read") || has("Can't open") || starts("Cannot start");
    const bool writing = starts("Cannot write") || starts("Cannot create") || has("The output file");
    if (starts("Type mismatch")) return 13;
    if (starts("Division by zero")) return 11;
    if (starts("Input past end of file") || has("the file ends before")) return 62;
    if (has("Permission denied") || has("Read-only file system")) return 70;
    if (has("No such file or directory")) {
        if (reading) return 53;
        if (writing) return 76;
    }
    if (starts("File not found")) return 53;
    if (starts("Path not found") || starts("The folder of the output file")) return 76;
    if (reading || writing || starts("Path/File access error")) return 75;
    return db::kUnspecifiedErrorNumber;
}

std::string VbErrorDescription(long number) {
    switch (number) {
    case 11: return "Division by zero";
    case 13: return "Type mismatch";
    case 53: return "File not found";
    case 62: return "Input past end of file";
    case 70: return "Permission denied";
    case 75: return "Path/File access error";
    case 76: return "Path not found";
    default: return {};
    }
}

std::string VbDescribedText(const std::string& description) {
    const std::string text = VbErrorDescription(VbErrorNumber(description));
    // A description that already begins with VB's text is kept, so "File not found: a.txt" stays
    // as it is, while "Cannot read a.txt: No such file or directory" becomes "File not found
    // (Cannot read a.txt: No such file or directory)".
    if (text.empty() || description.rfind(text, 0) == 0) return description;
    return text + " (" + description + ")";
}

std::string NumberedErrorText(const std::string& description) {
    return std::to_string(VbErrorNumber(description)) + " " + VbDescribedText(description);
}

std::string NumberedErrorText(const std::exception& error) {
    if (dynamic_cast<const db::DbError*>(&error)) return ErrorNumberAndDescription(error);
    return NumberedErrorText(std::string(error.what()));
}

bool ShowingErrors(Prompt& prompt, ErrorWording wording, const std::function<void()>& step) {
    return ShowingErrors(prompt, wording, step, MsgIcon::None);
}

bool ShowingErrors(Prompt& prompt, ErrorWording wording, const std::function<void()>& step, MsgIcon icon,
                   const std::string& prefix) {
    try {
        step();
        // Only exceptions derived from std::exception are shown; anything else thrown by step
        // passes through to the caller.
        return true;
    } catch (const std::exception& e) {
        std::string text;
        switch (wording) {
        case ErrorWording::NumberAndDescription: text = ErrorNumberAndDescription(e); break;
        case ErrorWording::Description: text = ErrorDescription(e); break;
        case ErrorWording::Occurred: text = "Error occured. Err=" + ErrorDescription(e); break;
        case ErrorWording::NumberColonDescription:
            text = std::to_string(ErrorNumber(e)) + ": " + ErrorDescription(e);
            break;
        }
        prompt.MessageBox(prefix + text, MsgButtons::OK, icon);
        return false;
    }
}

std::string DeletableFolderProblem(const std::string& folder, const std::string& parent, const std::string& marker) {
    // The parent is compared as text, so another spelling of the same directory is refused.
    if (folder.empty() || GetParentFolder(folder) != parent)
        return "The folder " + folder + " does not lie directly in " + parent + ".";
    std::error_code ec;
    // symlink_status looks at the link itself, where status would follow it and report the target
    // as a plain folder.
    const fs::file_status status = fs::symlink_status(folder, ec);
    if (ec || !fs::exists(status)) return "The folder " + folder + " does not exist.";
    if (fs::is_symlink(status)) return "The folder " + folder + " is a symbolic link and is not deleted.";
    if (!fs::is_directory(status)) return "The path " + folder + " is not a folder.";
    const fs::file_status markerStatus = fs::symlink_status(fs::path(folder) / marker, ec);
    if (ec || !fs::is_regular_file(markerStatus))
        return "The folder " + folder + " holds no " + marker + ".";
    return {};
}

void DestroyRegisteredFolder(const std::string& folder, const std::string& parent, const std::string& marker,
                             const std::function<void()>& unregister) {
    const std::string problem = DeletableFolderProblem(folder, parent, marker);
    std::error_code ec;
    // A missing folder also has a problem text, but it must not stop here, so that its registry
    // rows can still be removed. This test comes before unregister, so a refused folder keeps its
    // rows.
    if (!problem.empty() && fs::exists(fs::symlink_status(folder, ec))) throw std::runtime_error(problem);
    // Each step goes on when the one before failed; the first failure is told.
    std::exception_ptr failure;
    try {
        unregister();
    } catch (...) {
        failure = std::current_exception();
    }
    if (problem.empty()) {
        // The working directory is moved out first, so the process is not left standing in a
        // deleted folder. This changes it for the whole process, and a failure here is not
        // reported, because remove_all sets ec anew.
        fs::current_path(parent, ec);
        fs::remove_all(folder, ec);
        // A failure of unregister takes precedence; a deletion error is kept only when there was
        // none before.
        if (ec && !failure)
            failure = std::make_exception_ptr(std::runtime_error("Cannot delete " + folder + ": " + ec.message()));
    }
    if (failure) std::rethrow_exception(failure);
}

}  // namespace tq::app
