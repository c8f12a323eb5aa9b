// tqexchange: the power-flow imports from the command line.
//
//   tqexchange import-raw <case folder> <file.raw> [--version 26|30|32] [--new] [--verbose]
//   tqexchange import-epc <case folder> <file.epc> [--version 14..18] [--append] [--new] [--verbose]
//   tqexchange reread-raw <case folder> <file.raw> [--version V26|V30] [--verbose]
//   tqexchange export-raw <case folder> <target.raw> --date m/d/yyyy --hour <hour of year> [--version V26|V30]
//   tqexchange store-epc <case folder> <reference.epc> [--version 16|18] [--verbose]
//   tqexchange export-epc <case folder> <target.epc> --date m/d/yyyy --hour <hour of year> [--version 16|17|18]
//
// export-raw and export-epc write one hour of the case's finished run (result
// files and BusAngle.bin of the hour in the case folder) as a RAW file or, on
// the reference EPC file kept by store-epc, as an EPC file; exit code 0 when
// it was written, 1 otherwise.
//
// The case folder holds "TQ Case Template.mdb"; --new creates it from the
// template first. A RAW file's version defaults to the revision on its first
// line (31 to 33 read as 32); an EPC file's to 17. Exit code 0 after a clean
// import, 2 after an import with warnings (see the log in the case folder),
// 1 after an error.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include "app/core/pslf/ExportPSLF.h"
#include "app/core/pslf/ImportPSLF_Old.h"
#include "app/core/psse/ExchangeHost.h"
#include "app/core/psse/ExportPSSE.h"
#include "app/core/psse/FieldValues.h"
#include "app/core/psse/ImportPSSE.h"
#include "app/core/psse/NetworkDataExIm.h"
#include "app/schema/CaseSchema.h"
#include "app/schema/TemplateDatabases.h"
#include "common/db/Connection.h"

namespace {

using namespace tq::exchange;

class ConsoleHost : public ExchangeHost {
public:
    explicit ConsoleHost(bool verbose) : m_verbose(verbose) {}
    void ShowStatus(const std::string& text) override {
        if (m_verbose) std::cout << text << "\n";
    }
    void ShowMessage(const std::string& text) override { std::cerr << text << "\n"; }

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
                 "[--version 16|17|18] [--verbose]\n";
    return 1;
}

// The RAW version from the revision on the file's first line.
std::string RawVersionOfFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::string line;
    std::getline(in, line);
    FieldSet f(3);
    NetworkDataExIm::ParseRecordFields(line, f, 3, 0);
    double revision = 0;
    if (!TryParseNumber(f[3].Text(), revision)) return {};
    if (revision >= 31 && revision <= 33) return "32";
    if (revision == 26 || revision == 30) return std::to_string(static_cast<int>(revision));
    return {};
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

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    if (args.size() < 3) return Usage();
    const std::string command = args[0];
    std::string folder = args[1];
    while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
    const std::string file = args[2];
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
    try {
        const std::string database = folder + "/" + tq::schema::kCaseDatabaseName;
        if (create && !std::filesystem::exists(database)) tq::schema::CreateCaseDatabase(folder);
        tq::db::Connection db(database, tq::db::OpenMode::ReadWrite);
        ConsoleHost host(verbose);
        ExchangeContext context{db, folder, host};
        int warnings = 0;
        bool failed = false;
        std::string log;
        if (command == "store-epc") {
            ImportPSLF_Old store(context);
            store.SavePSLFEpcRecords(file, version.empty() ? "16" : version);
            if (store.Failed()) return 1;
            std::cout << "The records of '" << file << "' were stored.\n";
            return 0;
        }
        if (command == "import-epc") {
            ImportPSLF_Old import(context);
            warnings = import.ImportPSLFEPC(file, append ? -1 : 0, version.empty() ? "17" : version);
            failed = import.Failed();
            log = kPslfLogName;
        } else {
            if (version.empty()) version = command == "reread-raw" ? "V30" : RawVersionOfFile(file);
            if (version.empty()) {
                std::cerr << file << ": the first line gives no revision; name it with --version 26, 30 or 32\n";
                return 1;
            }
            ImportPSSE import(context);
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
    } catch (const std::exception& e) {
        std::cerr << "tqexchange: " << e.what() << "\n";
        return 1;
    }
}
