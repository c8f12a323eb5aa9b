/*
 * Drives the exchange readers, imports and updates with arbitrary bytes against one small
 * in-memory case that is kept for the whole process. The first byte picks the version or mode and
 * the rest becomes the input file. Each run opens a transaction, calls the chosen target, checks
 * that the transaction depth is unchanged and, for a refused import or store, that the tables and
 * folder files are too, then rolls back. The fixture dump must be taken before the first
 * transaction starts, because later runs compare against it.
 */
#include "app/psse/ExchangeFuzz.h"

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <stdexcept>

#include <unistd.h>

#include "app/core/pslf/ComparePSLFCont.h"
#include "app/core/pslf/ImportPSLF_Old.h"
#include "app/core/pslf/PSLFReading.h"
#include "app/core/pslf/UpdateFromEPC.h"
#include "app/core/psse/ACLoadFlowStep.h"
#include "app/core/psse/DiffWithPSSE.h"
#include "app/core/psse/ExchangeFiles.h"
#include "app/core/psse/PSSEReader.h"
#include "app/core/psse/UpdateFromRAW.h"
#include "app/prompt/Prompt.h"
#include "app/core/psse/ExchangeHost.h"
#include "app/core/psse/ImportPSSE.h"
#include "app/schema/CaseSchema.h"
#include "app/schema/DatabaseDump.h"
#include "app/schema/TemplateDatabases.h"
#include "common/db/Connection.h"

namespace {

using namespace tq::exchange;

// Drops status texts and messages, so the many errors that damaged input causes cost no output.
class QuietHost : public ExchangeHost {
public:
    void ShowStatus(const std::string&) override {}
    void ShowMessage(const std::string&, tq::app::MsgIcon = tq::app::MsgIcon::None) override {}
};

// The case and its folder, made once per process.
struct FuzzCase {
    FuzzCase() {
        // The process id in the name keeps fuzzers running side by side from writing into each
        // other's folder.
        folder = (std::filesystem::temp_directory_path() /
                  ("tq_exchange_fuzz_" + std::to_string(static_cast<long long>(::getpid()))))
                     .string();
        std::filesystem::create_directories(folder);
        db.Open(":memory:", tq::db::OpenMode::Create);
        tq::schema::CreateTables(db, tq::schema::CaseTables(), tq::schema::CaseSeeds());
        // A small network for the re-read and the appending import to find.
        db.Execute("INSERT INTO Bus (BusID, Name, BaseKV, Type, PSSEAreaID) VALUES (101, 'A', 138, 3, 1), "
                   "(102, 'B', 138, 1, 1)");
        db.Execute("INSERT INTO Generator (GeneratorKey, BusID, GeneratorID, GeneratorType) VALUES (1, 101, '1', 1)");
        db.Execute("INSERT INTO Branch (BranchID, FromBus, ToBus, CKT, DCLineNumber) VALUES (1, 101, 102, '1', 0)");
        // Both buses above carry area 1, so this row gives their area number a match.
        db.Execute("INSERT INTO PSSEArea (PSSEAreaID, PSSEAreaName) VALUES (1, 'A')");
    }
    ~FuzzCase() {
        // With an error code remove_all reports failure without throwing a filesystem error, which
        // must not leave a destructor.
        std::error_code ec;
        std::filesystem::remove_all(folder, ec);
    }
    std::string folder;
    tq::db::Connection db;
    QuietHost host;
};

FuzzCase& Case() {
    // Built on the first call and kept until the process exits, when its destructor removes the
    // folder.
    static FuzzCase fuzzCase;
    return fuzzCase;
}

// The files of the case folder but the input, with their contents.
std::map<std::string, std::string> FolderFiles(const std::string& folder) {
    std::map<std::string, std::string> files;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        const std::string name = entry.path().filename().string();
        // The input is left out because it is the harness's own file, rewritten for each run.
        if (name == "input.txt" || !entry.is_regular_file()) continue;
        std::ifstream in(entry.path(), std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        files[name] = text.str();
    }
    return files;
}

// The fixture case's dump, taken once (every input starts from it again).
const std::string& FixtureDump(FuzzCase& c) {
    // A static local, so only the first call dumps the database. That call has to come while the
    // case is still untouched.
    static const std::string dump = tq::schema::DumpDatabase(c.db);
    return dump;
}

// Selects the targets that get a file snapshot before the run. The AC solution and the contingency
// report are left out, which spares them that work.
bool ChangesTheCase(ExchangeTarget target) {
    return target == ExchangeTarget::RawImport || target == ExchangeTarget::RawReRead ||
           target == ExchangeTarget::EpcImport || target == ExchangeTarget::EpcStore ||
           target == ExchangeTarget::RawReader || target == ExchangeTarget::EpcReader;
}

}  // namespace

int RunExchangeInput(ExchangeTarget target, const std::uint8_t* data, std::size_t size) {
    FuzzCase& c = Case();
    // Empty input counts as selector 0, so it still runs with the first version or mode.
    const std::uint8_t selector = size > 0 ? data[0] : 0;
    const std::string path = c.folder + "/input.txt";
    {
        // The inner block closes the stream, so the bytes are flushed before a reader opens the
        // path.
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        // The selector byte is not part of the file: bytes 07 41 give selector 7 and a file
        // holding "A". One byte alone gives an empty file.
        if (size > 1) out.write(reinterpret_cast<const char*>(data + 1), static_cast<std::streamsize>(size - 1));
    }
    ExchangeContext context{c.db, c.folder, c.host};
    const bool checked = ChangesTheCase(target);
    const std::string& fixture = FixtureDump(c);
    // Taken anew for each input, unlike the dump: a rollback restores the tables but not the
    // folder, so files from earlier runs may still be there.
    const auto filesBefore = checked ? FolderFiles(c.folder) : std::map<std::string, std::string>{};
    // The value is compared with TransDepth after the target has run, so it has to be the depth
    // with this transaction open.
    const int depth = c.db.BeginTrans();
    int result = 0;
    // An import or update that refused its input must leave the case as it was.
    bool rejected = false;
    switch (target) {
    case ExchangeTarget::RawImport: {
        static const char* versions[] = {"26", "30", "32"};
        ImportPSSE import(context);
        // Selector 7 gives 7 % 3 = 1, version "30".
        result = import.ImportPSSERAW(path, versions[selector % 3]);
        if (import.Failed()) result = -1;
        rejected = import.Failed();
        break;
    }
    case ExchangeTarget::RawReRead: {
        ImportPSSE import(context);
        import.SavePSSERawNonTQInfo(path, selector % 2 == 0 ? "V26" : "V30");
        result = import.Failed() ? -1 : import.WarningCount();
        rejected = import.Failed();
        break;
    }
    case ExchangeTarget::EpcImport: {
        static const char* versions[] = {"14", "15", "16", "17", "18"};
        ImportPSLF_Old import(context);
        // The lowest bit picks the mode and the remaining bits the version, so they vary
        // independently: selector 7 gives mode -1 and 3 % 5 = 3, version "17".
        result = import.ImportPSLFEPC(path, selector % 2 == 0 ? 0 : -1, versions[(selector / 2) % 5]);
        if (import.Failed()) result = -1;
        rejected = import.Failed();
        break;
    }
    case ExchangeTarget::EpcStore: {
        ImportPSLF_Old store(context);
        store.SavePSLFEpcRecords(path, selector % 2 == 0 ? "16" : "18");
        result = store.Failed() ? -1 : 0;
        rejected = store.Failed();
        break;
    }
    case ExchangeTarget::RawReader: {
        static const char* versions[] = {"26", "30", "32"};
        const char* version = versions[selector % 3];
        try {
            // One source is passed through all the reads and skips below and keeps its place in
            // the file, so their order must follow the order of the sections.
            LineSource source;
            source.Open(path);
            source.SetRawRecords(true);
            std::vector<RAWRecord> records;
            for (RawRecordKind kind : {RawRecordKind::Bus, RawRecordKind::Load, RawRecordKind::FixedShunt,
                                       RawRecordKind::Generator, RawRecordKind::Branch})
                ReadRAWRecords(source, records, kind, 1, c.host);
            // The branch update's sections after the branches, as branch records.
            if (std::string(version) != "26") ReadTransformersAsBranches(source, records, path, c.host);
            else SkipRawSection(source);
            // Passes over the one section that stands before the DC lines, whichever branch was
            // taken above.
            SkipRawSection(source);
            if (std::string(version) == "32") ReadDCLinesAsBranchesV32(source, records, c.db, c.host);
            else ReadDCLinesAsBranches(source, records, c.host);
        } catch (const ReportedError&) {
            // Only these two error types count as a refusal of the input. Another type escapes and
            // ends the run as a fault.
            result = -1;
        } catch (const ImportError&) {
            result = -1;
        }
        // The report runs even when the section reads above failed, and its own outcome does not
        // affect the result.
        DiffWithPSSE diff(context);
        diff.DiffFromPSSE(path);
        // A part of the update that fails keeps what the parts stored: only
        // the open transaction is checked.
        UpdateTQWithPSSE update(context);
        if (!update.UpdateFromRAW(RawUpdateRequest::Everything(path, version))) result = -1;
        break;
    }
    case ExchangeTarget::EpcReader: {
        for (const char* keyword : {"bus", "branch", "transformer", "generator", "load", "area", "zone", "owner",
                                    "dcline", "dcconverter"}) {
            // Caught per keyword, so a section that fails does not keep the later ones from being
            // tried.
            try {
                ReadEPCSection(keyword, path, selector % 2 == 1);
            } catch (const ImportError&) {
                result = -1;
            }
        }
        UpdateTQWithPSLF update(context);
        std::vector<std::string> log;
        bool notAdded = false;
        // As the RAW update: a failed part keeps what the parts stored.
        if (!update.UpdateFromEPC(RawUpdateRequest::Everything(path, "18"), log, notAdded)) result = -1;
        break;
    }
    case ExchangeTarget::ACSolution: {
        // Stands in for the external program: it refuses to run anything, so the step can only
        // read the solution file put in place below.
        struct NoProgram : ProgramRunner {
            bool Run(const std::vector<std::string>&, int&, std::string& error) override {
                error = "not in the fuzzer";
                return false;
            }
        } runner;
        // The step looks for the solution under its fixed name in the folder it is given, so the
        // input is moved there. The next run creates the input file afresh.
        std::filesystem::rename(path, c.folder + "/" + kACSolutionFile);
        ACLoadFlowStep step(context, runner, c.folder);
        step.ReadACSolution();
        // Counts the solution rows read: 3 buses and 2 generators give 5.
        result = static_cast<int>(step.BusSolution().size() + step.GeneratorSolution().size());
        break;
    }
    case ExchangeTarget::ContingencyReport: {
        // The prompt's texts go to an empty callback, so nothing is shown and nobody is asked.
        tq::app::HeadlessPrompt prompt([](const std::string&) {});
        ComparePSLFContForm form(c.folder, prompt);
        result = form.ReadContingencyReport(path) ? static_cast<int>(form.violations.size()) : -1;
        break;
    }
    }
    // Every section's transaction ended inside the import.
    if (c.db.TransDepth() != depth) throw std::logic_error("an import left a transaction open");
    // Compared while the transaction is still open. After the rollback the dump would match the
    // fixture whatever the import had left behind.
    if (checked && rejected) {
        if (tq::schema::DumpDatabase(c.db) != fixture)
            throw std::logic_error("a rejected input changed the case's tables");
        // The readers' targets write change reports of their own before the update.
        const bool reportsToo = target == ExchangeTarget::RawReader || target == ExchangeTarget::EpcReader;
        if (!reportsToo && FolderFiles(c.folder) != filesBefore)
            throw std::logic_error("a rejected input changed the case folder's files");
    }
    // Undoes what the target stored, accepted input included, so the next one starts from the
    // fixture's tables.
    c.db.RollbackTrans();
    return result;
}
