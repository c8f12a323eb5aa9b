/*
 * Runs two file imports as a row of gates: a question, a file dialog, a check against the reserved
 * backup name and, for RAW files, a look at the first record. The NetworkImporters object is
 * called only after the last gate, so each earlier return of false leaves the importer untouched.
 * ReadRawFirstRecord reports trouble in two ways, by throwing when there is no line to read and by
 * nullopt when the line makes no sense, and the RAW import shows a different message for each. No
 * state is kept between calls.
 */
#include "app/core/shell/NetworkDataCommands.h"

#include "app/prompt/Prompt.h"
#include "app/core/shell/PublicText.h"
#include "app/core/shell/ShellErrors.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>

namespace fs = std::filesystem;

namespace tq::app {

namespace {

// Whether file is the named backup file of the case folder (names compared
// without regard to case, as the case folder's files are).
bool IsCaseFile(const std::string& file, const std::string& caseFolder, const std::string& name) {
    // The error_code overloads report a failure through ec and return an empty path instead of
    // throwing. weakly_canonical also accepts names that do not exist yet and resolves "..", so
    // different spellings of one folder compare equal.
    std::error_code ec;
    const fs::path p = fs::weakly_canonical(fs::path(file), ec);
    const fs::path folder = fs::weakly_canonical(fs::path(caseFolder), ec);
    // Only a file directly in the case folder is reserved; the same name in a subfolder or
    // elsewhere is accepted.
    if (p.parent_path() != folder) return false;
    const std::string a = p.filename().string();
    // Equal lengths are needed before the loop, which indexes both names with the same i.
    if (a.size() != name.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(name[i])))
            return false;
    return true;
}

}  // namespace

// For example "0, 100.00 / note" is cut to "0, 100.00 ", split into "0" and "100.00", and returned
// as change code 0 and base 100. Fields after the second are not looked at.
std::optional<RawFirstRecord> ReadRawFirstRecord(const std::string& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in.is_open()) throw std::runtime_error("Cannot open " + file);
    std::string line;
    // Lines of "@!" comments may stand before the case identification line.
    do {
        // An empty file, or one holding nothing but "@!" lines, ends here. In the loop condition
        // the position is clamped to the line's size because a blank line gives npos, which
        // compare would reject by throwing; a blank line thus ends the loop and is taken as the
        // record.
        if (!std::getline(in, line)) throw std::runtime_error("Input past end of file");
    } while (line.compare(std::min(line.find_first_not_of(" \t"), line.size()), 2, "@!") == 0);
    // The cut comes before commas are looked for, so a comma in the remark after the slash cannot
    // count as a field separator.
    const std::size_t slash = line.find('/');
    if (slash != std::string::npos) line.erase(slash);
    // The file is read in binary, so a Windows line end leaves '\r' on the line. Left there, it
    // would stick to the second field and make the number check fail.
    for (char& c : line)
        if (c == '\r' || c == '\t') c = ' ';
    // The first two fields, separated by commas or blanks; a field left blank
    // between commas takes the format's default (change code 0, 100 MVA).
    std::string fields[2];
    bool given[2] = {false, false};
    std::size_t i = 0;
    for (int k = 0; k < 2; ++k) {
        while (i < line.size() && line[i] == ' ') ++i;
        if (i >= line.size()) break;
        // A comma where a field should start means the field is blank: ",50" leaves the change
        // code at its default and reads 50 as the base.
        if (line[i] == ',') {
            ++i;
            continue;
        }
        const std::size_t end = line.find_first_of(", ", i);
        fields[k] = line.substr(i, end == std::string::npos ? std::string::npos : end - i);
        given[k] = true;
        // One comma after the field is swallowed together with the blanks before it, so "0 , 100"
        // is two fields, while "0,,"  still has a blank second one.
        i = end == std::string::npos ? line.size() : end;
        while (i < line.size() && line[i] == ' ') ++i;
        if (i < line.size() && line[i] == ',') ++i;
    }
    RawFirstRecord record{0, 100.0};
    char* end = nullptr;
    if (given[0]) {
        const long code = std::strtol(fields[0].c_str(), &end, 10);
        // The whole field must be a number: "1.5" or "2A" as change code stops before its end and
        // gives nullopt.
        if (end == fields[0].c_str() || *end != '\0') return std::nullopt;
        record.changeCode = static_cast<int>(code);
    }
    if (given[1]) {
        const double mva = std::strtod(fields[1].c_str(), &end);
        if (end == fields[1].c_str() || *end != '\0') return std::nullopt;
        record.baseMVA = mva;
    }
    // A line without fields still counts as a record if it has a comma, and then gets both
    // defaults; a blank line does not.
    if (!given[0] && !given[1] && line.find(',') == std::string::npos) return std::nullopt;
    return record;
}

bool ImportPSSERawFile(Prompt& prompt, NetworkImporters& importers, const std::string& caseFolder,
                       const std::string& version) {
    if (prompt.MessageBox("New network data import will delete all existing network and generator data of present "
                          "case.\r\nDo you want to continue?\r\nNote: Please make sure all data in raw file are "
                          "divided by COMMA (NOT SPACE).",
                          MsgButtons::OKCancelDefaultCancel, MsgIcon::Exclamation) != MsgResult::OK)
        return false;
    const auto file = prompt.OpenFileDialog("", "PSS/E Raw Files(*.raw)|*.raw|", caseFolder);
    if (!file) return false;
    if (IsCaseFile(*file, caseFolder, "TempAAAImportedPSSE.raw")) {
        prompt.MessageBox("The file is reserved for backup purpose. Please rename it to continue.");
        return false;
    }
    std::optional<RawFirstRecord> record;
    try {
        record = ReadRawFirstRecord(*file);
    } catch (const std::exception& e) {
        prompt.MessageBox("ImportPSSERAW Err: " + ErrorDescription(e));
        return false;
    }
    // A missing record and a nonzero change code share one message; the order of the test keeps an
    // empty optional from being read.
    if (!record || record->changeCode != 0) {
        prompt.MessageBox("The specified file is not a PSSE base case.", MsgButtons::OK, MsgIcon::Critical);
        return false;
    }
    // The base is judged after rounding to a whole number: 0.4 becomes 0 and is refused, 0.6
    // becomes 1 and passes.
    if (std::nearbyint(record->baseMVA) <= 0) {
        prompt.MessageBox("The specified PSSE base case does not have a valid system base MVA.", MsgButtons::OK,
                          MsgIcon::Critical);
        return false;
    }
    int warnings = 0;
    try {
        warnings = importers.ImportPSSERAW(*file, version);
    } catch (const std::exception& e) {
        prompt.MessageBox("ImportPSSERAW Err: " + ErrorDescription(e));
        return false;
    }
    if (warnings <= 0) {
        prompt.MessageBox("Import from '" + *file + "' was successfully completed.", MsgButtons::OK,
                          MsgIcon::Information);
    } else if (prompt.MessageBox("Import was completed. Please refer warnings in 'ImportPSSELog.txt'.Do you want to "
                                 "open the log file?",
                                 MsgButtons::YesNo, MsgIcon::Exclamation, "Import PSSE") == MsgResult::Yes) {
        OpenInNotepad((fs::path(caseFolder) / "ImportPSSELog.txt").string());
    }
    return true;
}

bool ImportPSLFEpcFile(Prompt& prompt, NetworkImporters& importers, const std::string& caseFolder,
                       const std::string& version) {
    const MsgResult mode = prompt.MessageBox(
        "Are you importing a base case and building a new Tarvolen database?\r\nYes - Program will build a new "
        "Tarvolen case and delete all existing network and generator data.\r\nNo - Program will import append network "
        "data and keep existing records in database.",
        MsgButtons::YesNoCancelDefaultCancel, MsgIcon::Exclamation);
    // Both Yes and No go on; any other answer ends the command before a file is asked for.
    if (mode != MsgResult::Yes && mode != MsgResult::No) return false;
    const auto file = prompt.OpenFileDialog("", "PSLF EPC Files(*.epc)|*.epc|", caseFolder);
    if (!file) return false;
    if (IsCaseFile(*file, caseFolder, "TempAAAImportedPSLF.epc")) {
        prompt.MessageBox("The file name is reserved for backup purpose. Please select again.");
        return false;
    }
    int warnings = 0;
    try {
        // No is the append mode. There is no look into the file beforehand as for RAW files, so
        // the importer is the first to read it here.
        warnings = importers.ImportPSLFEPC(*file, mode == MsgResult::No, version);
    } catch (const std::exception& e) {
        prompt.MessageBox(ErrorText(e));
        return false;
    }
    if (warnings <= 0) {
        prompt.MessageBox("Import from " + *file + " was completed.", MsgButtons::OK, MsgIcon::Information);
    } else if (prompt.MessageBox("Import completed. Please refer warnings in 'ImportPSLFLog.txt'.\r\nDo you want to "
                                 "open it?",
                                 MsgButtons::YesNo, MsgIcon::Exclamation, "Import PSLF") == MsgResult::Yes) {
        OpenInNotepad((fs::path(caseFolder) / "ImportPSLFLog.txt").string());
    }
    return true;
}

}  // namespace tq::app
