// tqexchange csv-list
//   prints the Import and Export dialog's catalogue: one line per entry, in
//   dialog order: category, item, kind, proposed file, keyword, written and
//   read forms, separated by tabs.
// tqexchange csv-export <case folder> "<category>" "<item>" <file>
//   runs the entry's writer into file. Exit 0 when it was written.
// tqexchange csv-import <case folder> "<category>" "<item>" <file> [--sync yes|no]
//   runs the entry's reader on file, answering Yes to its confirmation and
//   --sync (default no) to the date synchronisation question; the boxes go to
//   standard error. Exit 0 after "Importing successful!", 2 after rejected
//   records (see Import_Log.txt in the case folder), 1 when nothing was imported
//   (or the case is held by a running study or another program: nothing is
//   touched then).
#include "CsvCommands.h"

#include "app/core/csvx/Catalogue.h"
#include "app/core/csvx/TQImEx.h"
#include "app/core/shell/CaseInputFiles.h"
#include "app/core/shell/ShellHost.h"
#include "app/prompt/Prompt.h"
#include "app/schema/CaseSchema.h"
#include "common/CaseLock.h"
#include "common/TextCase.h"
#include "common/db/Connection.h"

#include <iostream>

namespace {

using tq::app::MsgButtons;
using tq::app::MsgResult;

class CsvPrompt : public tq::app::Prompt {
public:
    CsvPrompt(std::string file, bool sync) : m_file(std::move(file)), m_sync(sync) {}
    MsgResult MessageBox(const std::string& text, MsgButtons buttons, tq::app::MsgIcon,
                         const std::string&) override {
        std::cerr << text << "\n";
        if (buttons == MsgButtons::OK) return MsgResult::OK;
        const std::string lower = ToLowerAscii(text);
        if (lower.find("what went wrong") != std::string::npos || lower.find("open log file") != std::string::npos)
            return MsgResult::No;
        if (lower.find("synchron") != std::string::npos) return m_sync ? MsgResult::Yes : MsgResult::No;
        return buttons == MsgButtons::OKCancel || buttons == MsgButtons::OKCancelDefaultCancel ? MsgResult::OK
                                                                                                : MsgResult::Yes;
    }
    std::optional<std::string> InputBox(const std::string& text, const std::string&, const std::string& d) override {
        std::cerr << text << "\n";
        return d;
    }
    std::optional<std::string> OpenFileDialog(const std::string&, const std::string&, const std::string&,
                                              const std::string&) override {
        return m_file;
    }
    std::optional<std::string> SaveFileDialog(const std::string&, const std::string&, const std::string&,
                                              const std::string&) override {
        return m_file;
    }
    std::optional<std::string> FolderDialog(const std::string&, const std::string&) override { return std::nullopt; }

private:
    std::string m_file;
    bool m_sync;
};

int CsvUsage() {
    std::cerr << "usage: tqexchange csv-list\n"
                 "       tqexchange csv-export <case folder> \"<category>\" \"<item>\" <file>\n"
                 "       tqexchange csv-import <case folder> \"<category>\" \"<item>\" <file> [--sync yes|no]\n";
    return 1;
}

int List() {
    const auto& catalogue = tq::csvx::ExchangeCatalogue();
    for (const auto& e : catalogue.Entries()) {
        if (!e.listed) continue;
        std::cout << e.category << "\t" << e.item << "\t" << e.kind << "\t"
                  << (e.item == "*" ? e.file + "<item>.csv" : e.file) << "\t" << e.keyword << "\t"
                  << (e.written.empty() ? "-" : e.written) << "\t" << (e.read.empty() ? "-" : e.read) << "\n";
    }
    return 0;
}

}  // namespace

bool HoldCase(CaseHold& hold, const std::string& folder, const std::string& command) {
    // No case yet: nothing to hold (opening it names the missing file).
    std::string refusal;
    if (hold.TakeIfThere(folder + "/" + tq::schema::kCaseDatabaseName, "tqexchange " + command, "tqexchange " + command, refusal)) return true;
    std::cerr << refusal << "\n";
    return false;
}

int RunCsvCommand(const std::vector<std::string>& args) {
    const std::string& command = args[0];
    if (command == "csv-list") return args.size() == 1 ? List() : CsvUsage();
    if ((command != "csv-export" && command != "csv-import") || args.size() < 5) return CsvUsage();
    std::string folder = args[1];
    while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
    bool sync = false;
    for (std::size_t i = 5; i < args.size(); ++i) {
        if (command == "csv-import" && args[i] == "--sync" && i + 1 < args.size() &&
            (args[i + 1] == "yes" || args[i + 1] == "no"))
            sync = args[++i] == "yes";
        else
            return CsvUsage();
    }
    try {
        tq::csvx::TQImEx dialog(tq::csvx::ExchangeCatalogue(), "");
        if (!dialog.SelectCategory(args[2])) {
            std::cerr << "tqexchange: no category \"" << args[2] << "\"\n";
            return 1;
        }
        // Entries the dialog does not list (Contingency Ownership) are reached here by their texts.
        const tq::csvx::CatalogueEntry* unlisted = nullptr;
        if (!dialog.SelectItem(args[3]) && !(args[3].empty() && dialog.Items().empty())) {
            unlisted = tq::csvx::ExchangeCatalogue().Find(args[2], args[3]);
            if (unlisted == nullptr || unlisted->listed) {
                std::cerr << "tqexchange: no item \"" << args[3] << "\" in \"" << args[2] << "\"\n";
                return 1;
            }
        }
        // An export never replaces a file the case reads, a log or the case's own files.
        if (command == "csv-export") {
            if (const std::string problem = tq::app::NamedOutputProblem(args[4]); !problem.empty()) {
                std::cerr << "tqexchange: " << problem << "\n";
                return 1;
            }
        }
        // An import changes the case: never one a study or another program holds.
        CaseHold hold;
        if (command == "csv-import" && !HoldCase(hold, folder, command)) return 1;
        tq::db::Connection db(folder + "/" + tq::schema::kCaseDatabaseName, tq::db::OpenMode::ReadWrite);
        CsvPrompt prompt(args[4], sync);
        tq::csvx::ExchangeEnv env{db, prompt, folder, {}, {}, {}, {}};
        // What the import log gets, on standard error as well: every refused
        // record with its file and line.
        env.logEcho = [](const std::string& line) { std::cerr << line << "\n"; };
        env.openForm = [&](const tq::app::FormRequest&) {
            std::cerr << args[3] << " is not available from the command line.\n";
            return false;
        };
        using tq::csvx::Outcome;
        if (command == "csv-export")
            return (unlisted ? tq::csvx::StartExport(env, *unlisted, args[3]) : dialog.Export(env)) == Outcome::Exported
                       ? 0
                       : 1;
        const Outcome outcome = unlisted ? tq::csvx::StartImport(env, *unlisted, args[3]) : dialog.Import(env);
        return outcome == Outcome::Imported ? 0 : outcome == Outcome::Rejected ? 2 : 1;
    } catch (const std::exception& e) {
        std::cerr << "tqexchange: " << e.what() << "\n";
        return 1;
    }
}
