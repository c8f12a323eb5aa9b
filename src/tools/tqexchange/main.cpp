// tqexchange: the power-flow imports from the command line.
//
//   tqexchange import-raw <case folder> <file.raw> [--version 26|30|32] [--new] [--verbose]
//   tqexchange import-epc <case folder> <file.epc> [--version 14..18] [--append] [--new] [--verbose]
//   tqexchange reread-raw <case folder> <file.raw> [--version V26|V30] [--verbose]
//   tqexchange export-raw <case folder> <target.raw> --date m/d/yyyy --hour <hour of year> [--version V26|V30]
//   tqexchange store-epc <case folder> <reference.epc> [--version 16|18] [--verbose]
//   tqexchange export-epc <case folder> <target.epc> --date m/d/yyyy --hour <hour of year> [--version 16|17|18]
//   tqexchange update <case folder> <file.raw|file.epc> [--version 26|30|32] [--add] [--modify] [--delete]
//              [--bus] [--load] [--gen] [--branch] [--areas 1,2,...]
//   tqexchange diff-raw <case folder> <file.raw>
//   tqexchange diff-epc <case folder> <file.epc> [--version 14|15|16|17]
//   tqexchange snapshot <case folder> <target> --date m/d/yyyy --hour <hour of year> --format 26|30|16|18
//              [--ac] [--reference <file.raw|file.epc>] [--programs <folder>]
//
//   tqexchange csv-list | csv-export ... | csv-import ...   (the CSV exchange files: CsvCommands.cpp)
//
// snapshot is the hourly dispatch snapshot dialog without a window: the
// engine's single-hour power flow (Tarvolen beside tqexchange unless
// --programs names its folder), the export and, with --ac, Quarvin's AC
// solution; an existing target is overwritten; --reference imports the
// reference power-flow case first. Exit code 0 when the file was exported.
//
// update brings the case in line with a newer RAW or (by its extension) EPC
// file, the latter for the whole case (components: all when
// none is named; at least one operation); diff-raw writes the change report
// DataDiffReport_PSSE.csv in the case folder; diff-epc writes the EPC change
// workbook to a temporary folder and prints its path. Each exits 1 after a
// failure.
//
// export-raw and export-epc write one hour of the case's finished run (result
// files and BusAngle.bin of the hour in the case folder) as a RAW file or, on
// the reference EPC file kept by store-epc, as an EPC file; exit code 0 when
// it was written, 1 otherwise.
//
// The case folder holds "TQ Case Template.mdb"; --new creates it from the
// template first. A RAW file's version defaults to the revision on its case
// identification line (29 read as 30, 31 to 33 as 32; a line without one is
// read as revision 33, with a warning; another revision is refused unless
// --version forces a version); an EPC file's to 17. Exit code 0 after a clean import, 2 after
// an import with warnings (see the log in the case folder), 1 after an error.
// A failed import, re-read or update leaves the case and its folder's files
// as they were; a case that --new made for it is removed again. Where only a
// file of the run could not be put in place after its changes were kept, it
// says so instead.
//
// While a study (or another program) holds the case, every command that
// changes it (all but diff-raw, diff-epc, csv-list and csv-export) is refused
// with exit code 1 and a line naming the holder, before anything is touched;
// the others hold the case themselves while they work, except snapshot,
// whose engine run holds it.
#include <chrono>
#include <cstdio>
#include <optional>
#include <thread>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "app/core/pslf/ExportPSLF.h"
#include "app/core/pslf/DiffWithPSLF.h"
#include "app/core/pslf/ImportPSLF_Old.h"
#include "app/core/pslf/OutputToPSSE.h"
#include "app/core/psse/ACLoadFlowStep.h"
#include "app/core/shell/AppContext.h"
#include "app/core/shell/CaseInputFiles.h"
#include "app/prompt/Prompt.h"
#include "app/core/pslf/UpdateFromEPC.h"
#include "app/core/psse/ExchangeHost.h"
#include "app/core/psse/ExportPSSE.h"
#include "app/core/psse/FieldValues.h"
#include "app/core/psse/DiffWithPSSE.h"
#include "app/core/psse/ImportPSSE.h"
#include "app/core/psse/PSSEReader.h"
#include "app/core/psse/UpdateFromRAW.h"
#include "app/core/psse/NetworkDataExIm.h"
#include "app/schema/CaseSchema.h"
#include "app/schema/TemplateDatabases.h"
#include "CsvCommands.h"
#include "common/CaseLock.h"
#include "common/ReplaceFile.h"
#include "common/TextCase.h"
#include "common/db/Connection.h"
#include "common/OpenForReading.h"

namespace {

using namespace tq::exchange;

class ConsoleHost : public ExchangeHost {
public:
    explicit ConsoleHost(bool verbose) : m_verbose(verbose) {}
    void ShowStatus(const std::string& text) override {
        if (m_verbose) std::cout << text << "\n";
    }
    void ShowMessage(const std::string& text, tq::app::MsgIcon = tq::app::MsgIcon::None) override {
        std::cerr << text << "\n";
    }

private:
    bool m_verbose;
};

int Usage() {
    std::cerr << "usage: tqexchange import-raw <case folder> <file.raw> [--version 26|30|32] [--new] [--verbose]\n"
                 "       tqexchange import-epc <case folder> <file.epc> [--version 14..18] [--append] [--new] "
                 "[--verbose]\n"
                 "       tqexchange reread-raw <case folder> <file.raw> [--version V26|V30] [--verbose]\n"
                 "       tqexchange export-raw <case folder> <target.raw> --date m/d/yyyy --hour <hour> "
                 "[--version V26|V30] [--verbose]\n"
                 "       tqexchange store-epc <case folder> <reference.epc> [--version 16|18] [--verbose]\n"
                 "       tqexchange export-epc <case folder> <target.epc> --date m/d/yyyy --hour <hour> "
                 "[--version 16|17|18] [--verbose]\n"
                 "       tqexchange update <case folder> <file.raw|file.epc> [--version 26|30|32] [--add] [--modify] "
                 "[--delete] [--bus] [--load] [--gen] [--branch] [--areas 1,2,...] [--verbose]\n"
                 "       tqexchange diff-raw <case folder> <file.raw> [--verbose]\n"
                 "       tqexchange diff-epc <case folder> <file.epc> [--version 14|15|16|17] [--verbose]\n"
                 "       tqexchange snapshot <case folder> <target> --date m/d/yyyy --hour <hour> --format 26|30|16|18 "
                 "[--ac] [--reference <file>] [--programs <folder>] [--verbose]\n";
    return 1;
}

// The dialog's questions answered from the command line: overwrite yes, the
// reference import as --reference says; every message to standard error.
class CommandPrompt : public tq::app::Prompt {
public:
    explicit CommandPrompt(std::string reference) : m_reference(std::move(reference)) {}
    tq::app::MsgResult MessageBox(const std::string& text, tq::app::MsgButtons buttons, tq::app::MsgIcon,
                                  const std::string&) override {
        using tq::app::MsgButtons;
        using tq::app::MsgResult;
        if (text.rfind("Do you want to import the reference", 0) == 0)
            return m_reference.empty() ? MsgResult::No : MsgResult::Yes;
        if (buttons == MsgButtons::YesNo) return MsgResult::Yes;
        if (buttons == MsgButtons::OKCancel || buttons == MsgButtons::OKCancelDefaultCancel) return MsgResult::OK;
        std::cerr << text << "\n";
        return MsgResult::OK;
    }
    std::optional<std::string> InputBox(const std::string&, const std::string&, const std::string&) override {
        return std::nullopt;
    }
    std::optional<std::string> OpenFileDialog(const std::string&, const std::string&, const std::string&,
                                              const std::string&) override {
        if (m_reference.empty()) return std::nullopt;
        return m_reference;
    }
    std::optional<std::string> SaveFileDialog(const std::string&, const std::string&, const std::string&,
                                              const std::string&) override {
        return std::nullopt;
    }
    std::optional<std::string> FolderDialog(const std::string&, const std::string&) override { return std::nullopt; }

private:
    std::string m_reference;
};

bool ParseShortDate(const std::string& text, SnapshotDate& date);

int Snapshot(const std::string& folder, const std::string& target, const std::vector<std::string>& args) {
    std::string dateText, format, reference, programs = tq::app::ProgramFolder();
    long hour = 0;
    bool ac = false, verbose = false;
    for (std::size_t i = 3; i < args.size(); ++i) {
        if (args[i] == "--date" && i + 1 < args.size()) dateText = args[++i];
        else if (args[i] == "--hour" && i + 1 < args.size()) hour = std::strtol(args[++i].c_str(), nullptr, 10);
        else if (args[i] == "--format" && i + 1 < args.size()) format = args[++i];
        else if (args[i] == "--reference" && i + 1 < args.size()) reference = args[++i];
        else if (args[i] == "--programs" && i + 1 < args.size()) programs = args[++i];
        else if (args[i] == "--ac") ac = true;
        else if (args[i] == "--verbose") verbose = true;
        else return Usage();
    }
    SnapshotDate date;
    if (!ParseShortDate(dateText, date) || hour < 1 || hour > 8784) return Usage();
    // An existing target is overwritten, but never one of the case's files.
    if (const std::string problem = tq::app::NamedOutputProblem(target); !problem.empty()) {
        std::cerr << "tqexchange: " << problem << "\n";
        return 1;
    }
    using Option = OutputToPSSEForm::FileOption;
    Option option;
    if (format == "26") option = Option::PSSE26;
    else if (format == "30") option = Option::PSSE30;
    else if (format == "16") option = Option::PSLF16;
    else if (format == "18") option = Option::PSLF18;
    else return Usage();
    // The engine's single-hour run holds the case itself; a case another
    // program holds is not touched at all.
    const std::string database = folder + "/" + tq::schema::kCaseDatabaseName;
    if (const std::string holder = CaseHolder(database); !holder.empty()) {
        std::cerr << CaseInUseMessage("tqexchange snapshot", database, holder) << "\n";
        return 1;
    }
    tq::db::Connection db(database, tq::db::OpenMode::ReadWrite);
    ConsoleHost host(verbose);
    ExchangeContext context{db, folder, host};
    CommandPrompt prompt(reference);
    ChildProcessRunner runner;
    OutputToPSSEForm form(context, prompt, runner, programs);
    form.Load();
    form.ChooseFileOption(option);
    if (ac) form.ChooseLoadFlow(OutputToPSSEForm::LoadFlow::AC);
    (option == Option::PSSE26 || option == Option::PSSE30 ? form.targetRaw : form.targetEpc) = target;
    form.date = date;
    form.hourField = std::to_string(hour);
    if (!form.HourFieldLeft()) return 1;
    form.pause = [] { std::this_thread::sleep_for(std::chrono::seconds(1)); };
    if (!form.Export()) return 1;
    std::cout << "Hour " << hour << " was written to '" << target << "'.\n";
    return 0;
}

// update and diff-raw.
int UpdateOrDiff(const std::string& folder, const std::string& file, const std::vector<std::string>& args) {
    RawUpdateRequest request;
    request.path = file;
    bool verbose = false;
    for (std::size_t i = 3; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (a == "--version" && i + 1 < args.size()) request.version = args[++i];
        else if (a == "--add") request.addNew = true;
        else if (a == "--modify") request.modify = true;
        else if (a == "--delete") request.remove = true;
        else if (a == "--bus") request.buses = true;
        else if (a == "--load") request.loads = true;
        else if (a == "--gen") request.generators = true;
        else if (a == "--branch") request.branches = true;
        else if (a == "--verbose") verbose = true;
        else if (a == "--areas" && i + 1 < args.size()) {
            const std::string list = args[++i];
            std::size_t start = 0;
            while (start <= list.size()) {
                const std::size_t comma = list.find(',', start);
                const std::string item = list.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
                double area = 0;
                if (!TryParseNumber(item, area)) return Usage();
                request.areas.push_back(static_cast<std::int32_t>(area));
                if (comma == std::string::npos) break;
                start = comma + 1;
            }
        } else return Usage();
    }
    // An update changes the case; the change reports only read it.
    CaseHold hold;
    if (args[0] == "update" && !HoldCase(hold, folder, args[0])) return 1;
    tq::db::Connection db(folder + "/" + tq::schema::kCaseDatabaseName, tq::db::OpenMode::ReadWrite);
    ConsoleHost host(verbose);
    ExchangeContext context{db, folder, host};
    if (args[0] == "diff-epc") {
        DiffWithPSLF diff(context);
        const std::string version = request.version.empty() ? "17" : request.version;
        if (version != "14" && version != "15" && version != "16" && version != "17") return Usage();
        if (!diff.DiffFromPSLF(file, version)) return 1;
        std::cout << "The change report was written to '" << diff.WrittenPath() << "'.\n";
        return 0;
    }
    if (args[0] == "diff-raw") {
        DiffWithPSSE diff(context);
        if (!diff.DiffFromPSSE(file)) return 1;
        std::cout << "The change report was written to '" << context.CaseFile(kDiffReportName) << "'.\n";
        return 0;
    }
    if (!request.addNew && !request.modify && !request.remove) return Usage();
    if (!request.buses && !request.loads && !request.generators && !request.branches)
        request.buses = request.loads = request.generators = request.branches = true;
    if (file.size() > 4 && ToLowerAscii(file.substr(file.size() - 4)) == ".epc") {
        // The whole case from a PSLF file; notes go to the update log.
        UpdateTQWithPSLF update(context);
        std::vector<std::string> notes;
        bool notAdded = false;
        const bool ok = update.UpdateFromEPC(request, notes, notAdded);
        for (const auto& note : notes) std::cout << note << "\n";
        const std::pair<const char*, const UpdateCounts*> parts[] = {
            {"buses", &update.buses}, {"loads", &update.loads}, {"generators", &update.generators},
            {"lines", &update.lines}, {"transformers", &update.transformers}};
        for (const auto& [name, counts] : parts)
            std::cout << name << ": " << counts->added << " added, " << counts->modified << " modified, "
                      << counts->deleted << " deleted\n";
        if (!ok) std::cerr << "Parts of the update failed; what was stored before each failure is kept.\n";
        return ok ? 0 : 1;
    }
    if (request.version.empty()) {
        request.version = RawFileVersion(file);
        if (request.version.empty()) {
            std::cerr << file << ": the first line gives no revision; it is read as revision 33\n";
            request.version = "32";
        }
    }
    if (request.version != "26" && request.version != "30" && request.version != "32") return Usage();
    UpdateTQWithPSSE update(context);
    const bool ok = update.UpdateFromRAW(request);
    const std::pair<const char*, const UpdateCounts*> parts[] = {
        {"buses", &update.buses}, {"loads", &update.loads}, {"generators", &update.generators},
        {"branches", &update.branches}};
    for (const auto& [name, counts] : parts)
        std::cout << name << ": " << counts->added << " added, " << counts->modified << " modified, "
                  << counts->deleted << " deleted\n";
    if (!ok) std::cerr << "Parts of the update failed; what was stored before each failure is kept.\n";
    return ok ? 0 : 1;
}

// m/d/yyyy; false when the text is no such date.
bool ParseShortDate(const std::string& text, SnapshotDate& date) {
    char tail = 0;
    return std::sscanf(text.c_str(), "%d/%d/%d%c", &date.month, &date.day, &date.year, &tail) == 3 &&
           date.month >= 1 && date.month <= 12 && date.day >= 1 && date.day <= 31;
}

// export-raw (epc false) and export-epc.
int ExportHour(const std::string& folder, const std::string& target, const std::vector<std::string>& args, bool epc) {
    std::string version = epc ? "16" : "V30", dateText;
    long hour = 0;
    bool verbose = false;
    for (std::size_t i = 3; i < args.size(); ++i) {
        if (args[i] == "--version" && i + 1 < args.size()) version = args[++i];
        else if (args[i] == "--date" && i + 1 < args.size()) dateText = args[++i];
        else if (args[i] == "--hour" && i + 1 < args.size()) hour = std::strtol(args[++i].c_str(), nullptr, 10);
        else if (args[i] == "--verbose") verbose = true;
        else return Usage();
    }
    if (!epc && (version == "26" || version == "30")) version = "V" + version;
    SnapshotDate date;
    if (!ParseShortDate(dateText, date) || hour < 1 || hour > 8784) return Usage();
    // Never one of the case's own files, a folder or a link out of its folder.
    if (const std::string problem = tq::app::NamedOutputProblem(target); !problem.empty()) {
        std::cerr << "tqexchange: " << problem << "\n";
        return 1;
    }
    // The exports write into the case (work columns and tables, their logs).
    CaseHold hold;
    if (!HoldCase(hold, folder, epc ? "export-epc" : "export-raw")) return 1;
    tq::db::Connection db(folder + "/" + tq::schema::kCaseDatabaseName, tq::db::OpenMode::ReadWrite);
    ConsoleHost host(verbose);
    ExchangeContext context{db, folder, host};
    int result = 1;
    if (epc) {
        ExportPSLF exporter(context);
        result = exporter.ExportPLSF(target, date, static_cast<int>(hour), version);
    } else {
        ExportPSSE exporter(context);
        result = exporter.OutputPSSERAW(target, date, static_cast<int>(hour), version);
    }
    if (result == 0) std::cout << "Hour " << hour << " was written to '" << target << "'.\n";
    return result == 0 ? 0 : 1;
}

// A case database that --new created for this run (with its folder and
// shape file when they were made, too).
class NewCase {
public:
    explicit NewCase(const std::string& folder);
    void Remove();

private:
    std::string m_folder;
    bool m_folderMade = false;
    bool m_shapeMade = false;
};

// import-raw, import-epc, reread-raw and store-epc on an existing case.
// changed: the case's changes were kept (a file of the run may still have failed).
int ImportCommand(const std::string& command, const std::string& folder, const std::string& file,
                  std::string version, bool append, bool verbose, bool& changed);

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    if (!args.empty() && args[0].rfind("csv-", 0) == 0) return RunCsvCommand(args);
    if (args.size() < 3) return Usage();
    const std::string command = args[0];
    std::string folder = args[1];
    while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
    const std::string file = args[2];
    if (command == "snapshot") {
        try {
            return Snapshot(folder, file, args);
        } catch (const std::exception& e) {
            std::cerr << "tqexchange: " << e.what() << "\n";
            return 1;
        }
    }
    if (command == "update" || command == "diff-raw" || command == "diff-epc") {
        try {
            return UpdateOrDiff(folder, file, args);
        } catch (const std::exception& e) {
            std::cerr << "tqexchange: " << e.what() << "\n";
            return 1;
        }
    }
    if (command == "export-raw" || command == "export-epc") {
        try {
            return ExportHour(folder, file, args, command == "export-epc");
        } catch (const std::exception& e) {
            std::cerr << "tqexchange: " << e.what() << "\n";
            return 1;
        }
    }
    std::string version;
    bool append = false;
    bool create = false;
    bool verbose = false;
    for (std::size_t i = 3; i < args.size(); ++i) {
        if (args[i] == "--version" && i + 1 < args.size()) version = args[++i];
        else if (args[i] == "--append") append = true;
        else if (args[i] == "--new") create = true;
        else if (args[i] == "--verbose") verbose = true;
        else return Usage();
    }
    if (command != "import-raw" && command != "import-epc" && command != "reread-raw" && command != "store-epc")
        return Usage();
    const std::string database = folder + "/" + tq::schema::kCaseDatabaseName;
    // A case made by --new for an import that fails is removed again, so no
    // half-filled case is left behind.
    std::unique_ptr<NewCase> made;
    // The case is held before anything is written (a case --new makes, as
    // soon as it is there).
    CaseHold hold;
    const auto removeMade = [&] {
        hold.Release();
        made->Remove();
        std::cerr << "The new case in '" << folder << "' was removed.\n";
    };
    try {
        // A source that cannot be read changes nothing, not even with --new.
        if (FileReader source(file); !source) {
            std::cerr << file << ": Cannot open the file '" << file << "'. " << source.Error() << "\n";
            return 1;
        }
        if (!HoldCase(hold, folder, command)) return 1;
        if (create && !std::filesystem::exists(database)) made = std::make_unique<NewCase>(folder);
        if (made && !hold.IsHeld() && !HoldCase(hold, folder, command)) {
            removeMade();
            return 1;
        }
        bool changed = false;
        const int code = ImportCommand(command, folder, file, version, append, verbose, changed);
        if (made && code == 1) {
            removeMade();
        } else if (code == 1) {
            // Only a file of the run failed after its changes were kept.
            std::cerr << (changed ? "The case was changed; the file named above was not written.\n"
                                  : "The case was left as it was.\n");
        }
        return code;
    } catch (const std::exception& e) {
        std::cerr << "tqexchange: " << e.what() << "\n";
        if (made) removeMade();
        return 1;
    }
}

namespace {

NewCase::NewCase(const std::string& folder) : m_folder(folder) {
    namespace fs = std::filesystem;
    m_folderMade = !fs::exists(folder);
    if (m_folderMade) fs::create_directories(folder);
    m_shapeMade = !fs::exists(fs::path(folder) / "Shape_None.dat");
    tq::schema::CreateCaseDatabase(folder);
}

void NewCase::Remove() {
    namespace fs = std::filesystem;
    std::error_code ec;
    fs::remove(fs::path(m_folder) / tq::schema::kCaseDatabaseName, ec);
    if (m_shapeMade) fs::remove(fs::path(m_folder) / "Shape_None.dat", ec);
    if (m_folderMade && fs::is_empty(m_folder, ec)) fs::remove(m_folder, ec);
}

int ImportCommand(const std::string& command, const std::string& folder, const std::string& file,
                  std::string version, bool append, bool verbose, bool& changed) {
    {
        const std::string database = folder + "/" + tq::schema::kCaseDatabaseName;
        tq::db::Connection db(database, tq::db::OpenMode::ReadWrite);
        ConsoleHost host(verbose);
        ExchangeContext context{db, folder, host};
        int warnings = 0;
        bool failed = false;
        std::string log;
        if (command == "store-epc") {
            ImportPSLF_Old store(context);
            store.SavePSLFEpcRecords(file, version.empty() ? "16" : version);
            changed = store.Changed();
            if (store.Failed()) return 1;
            std::cout << "The records of '" << file << "' were stored.\n";
            return 0;
        }
        if (command == "import-epc") {
            ImportPSLF_Old import(context);
            warnings = import.ImportPSLFEPC(file, append ? -1 : 0, version.empty() ? "17" : version);
            failed = import.Failed();
            changed = import.Changed();
            log = kPslfLogName;
        } else {
            // --version forces the layout whatever revision the file gives.
            const bool forced = !version.empty();
            if (version.empty()) version = command == "reread-raw" ? "V30" : RawFileVersion(file);
            if (version.empty()) {
                std::cerr << file << ": the first line gives no revision; it is read as revision 33\n";
                version = "32";
            }
            ImportPSSE import(context);
            import.ForceVersion(forced);
            if (command == "import-raw") {
                if (const auto refused = CheckRawBaseCase(context, file)) {
                    std::cerr << *refused << "\n";
                    return 1;
                }
                warnings = import.ImportPSSERAW(file, version);
            } else {
                import.SavePSSERawNonTQInfo(file, version);
                warnings = import.WarningCount();
            }
            failed = import.Failed();
            changed = import.Changed();
            log = kPsseLogName;
        }
        if (failed) return 1;
        if (warnings > 0) {
            std::cout << "Import was completed with " << warnings << " warning(s); see " << context.CaseFile(log)
                      << "\n";
            return 2;
        }
        std::cout << "Import from '" << file << "' was successfully completed.\n";
        return 0;
    }
}

}  // namespace
