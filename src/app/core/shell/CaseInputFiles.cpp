#include "app/core/shell/CaseInputFiles.h"

#include <fnmatch.h>

#include <filesystem>
#include <stdexcept>

#include "app/core/shell/AppContext.h"
#include "app/prompt/Prompt.h"
#include "common/CaseFiles.h"
#include "common/ReplaceFile.h"
#include "common/TextCase.h"
#include "common/db/Catalog.h"
#include "common/db/Connection.h"
#include "common/db/Statement.h"

namespace tq::app {

namespace {

namespace fs = std::filesystem;

// File names (lower case) a case folder keeps whatever its database says.
const char* const kPatterns[] = {
    "*.dat",          // load, shape, inflow, hydro and substation-outage files; AC exchange files
    "*.sav",          // unit-commitment status files
    "*.bin.key",      // the engine's cache keys
    "*.rec",          // output recordings
    "*log.txt",       // the logs
    "predatacheck.txt",
    "multi-market transactions.txt",
};

// The columns of the case database that name files of the case folder.
struct NamedColumn {
    const char* table;
    const char* column;
};
const NamedColumn kNamedFiles[] = {
    {"LoadAreaLoad", "LoadFile"},      {"Shape", "ShapeFile"},         {"AreaRegionReserveShape", "ShapeFile"},
    {"DC_ConverterShape", "ShapeFile"}, {"HydroCurve", "CurveFile"},    {"BidHourlyCurve", "Curve"},
};

fs::path Canonical(const fs::path& path) {
    std::error_code ec;
    const fs::path absolute = fs::absolute(path, ec);
    if (ec) return path;
    const fs::path canonical = fs::weakly_canonical(absolute, ec);
    return ec ? absolute : canonical;
}

bool MatchesPattern(const std::string& lowerName) {
    for (const char* pattern : kPatterns)
        if (::fnmatch(pattern, lowerName.c_str(), 0) == 0) return true;
    return false;
}

// The names the case database of `folder` gives to files of the folder (a
// database that cannot be read names none).
std::vector<std::string> NamedFiles(const std::string& folder) {
    std::vector<std::string> names;
    try {
        db::Connection c(folder + "/" + kCaseDBName, db::OpenMode::ReadOnly);
        for (const NamedColumn& n : kNamedFiles) {
            if (!db::TableExists(c, n.table) || !db::ColumnExists(c, n.column, n.table)) continue;
            db::Statement st = c.Prepare(std::string("SELECT DISTINCT \"") + n.column + "\" FROM \"" + n.table +
                                         "\" WHERE \"" + n.column + "\" IS NOT NULL");
            while (st.Step()) names.push_back(st.GetText(0));
        }
        if (db::TableExists(c, "SimulationControl")) {
            db::Statement st =
                c.Prepare("SELECT Value FROM SimulationControl WHERE Name = 'Commitment Code File' AND Value IS NOT NULL");
            while (st.Step()) names.push_back(st.GetText(0));
        }
    } catch (const std::exception&) {
        // An unreadable database: the fixed patterns still hold.
    }
    return names;
}

bool IsInputOfItsFolder(const fs::path& file) {
    fs::path folder = file.parent_path();
    if (folder.empty()) folder = ".";
    std::error_code ec;
    if (!fs::is_regular_file(folder / kCaseDBName, ec)) return false;
    if (MatchesPattern(ToLowerAscii(file.filename().string()))) return true;
    const std::string target = ToLowerAscii(Canonical(file).string());
    for (const std::string& name : NamedFiles(folder.string())) {
        if (TrimWhitespace(name).empty()) continue;
        std::string full, error;
        if (!ResolveCaseFile(folder.string() + "/", name, full, error)) continue;
        if (ToLowerAscii(Canonical(full).string()) == target) return true;
    }
    return false;
}

}  // namespace

bool IsCaseInputFile(const std::string& path) {
    if (path.empty()) return false;
    const fs::path given(path);
    if (IsInputOfItsFolder(given)) return true;
    // A link at the name: the file it leads to counts too.
    const fs::path resolved = Canonical(given);
    return resolved != Canonical(given.parent_path()) / given.filename() && IsInputOfItsFolder(resolved);
}

std::string NamedOutputProblem(const std::string& path, const std::vector<std::string>& allowedFolders) {
    std::string problem = OutputPathProblem(path, allowedFolders);
    if (problem.empty() && IsCaseInputFile(path))
        problem = "The output file \"" + ShownFileName(path) + "\" is a file of the case and is not written over.";
    return problem;
}

bool ConfirmSaveOverCaseFile(Prompt& prompt, const std::string& path) {
    if (!IsCaseInputFile(path)) return true;
    return prompt.MessageBox("The file " + ShownFileName(path) +
                                 " is a file the case reads or a log of it.\r\nReplacing it changes the case. "
                                 "Do you want to replace it?",
                             MsgButtons::YesNoDefaultNo, MsgIcon::Exclamation) == MsgResult::Yes;
}

}  // namespace tq::app
