/*
 * Replays macro bytes against one small case on disk and checks that the replay did nothing but
 * add files to the case folder. The case is built once per process and kept in a function-local
 * static; its constructor takes a database dump and three folder listings as the reference state.
 * Each run writes the macro, replays it, compares the disk with that reference and then deletes
 * the additions, so the next input meets the same case. The runs share this folder, the context
 * and the registry, so they have to follow one another.
 */
#include "app/results/ReplayFuzz.h"

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <stdexcept>

#include "app/core/results/ElementReplays.h"
#include "app/core/results/MacroReplay.h"
#include "app/core/results/ReportReplays.h"
#include "app/core/shell/AppContext.h"
#include "app/prompt/Prompt.h"
#include "app/schema/DatabaseDump.h"
#include "app/schema/TemplateDatabases.h"
#include "app/results/ResultFixture.h"
#include "common/db/Connection.h"

namespace tq::app::testing {
namespace {

namespace fs = std::filesystem;

std::string ReadAll(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Every entry under a folder (links not followed) with its bytes; the
// entries under `skipped` are left out (the folder itself is listed).
std::map<std::string, std::string> Listing(const fs::path& folder, const fs::path& skipped = {}) {
    std::map<std::string, std::string> files;
    std::error_code ec;
    // The error code keeps a missing or unreadable folder from throwing: the walk stops and the
    // entries gathered so far are returned.
    for (auto it = fs::recursive_directory_iterator(folder, ec); !ec && it != fs::recursive_directory_iterator();
         it.increment(ec)) {
        const fs::path& p = it->path();
        // This has to run before the increment, which would otherwise step into the folder.
        if (!skipped.empty() && p == skipped) it.disable_recursion_pending();
        // The link test comes first because is_regular_file follows links: link.csv would
        // otherwise be listed with its target's bytes, and a link swapped for a plain copy would
        // go unnoticed.
        if (it->is_symlink()) files[p.string()] = "-> " + fs::read_symlink(p).string();
        else if (it->is_regular_file()) files[p.string()] = ReadAll(p);
        else files[p.string()] = "<folder>";
    }
    return files;
}

struct FuzzCase {
    fs::path root, folder, outside;
    std::string dump;
    std::map<std::string, std::string> caseFiles, outsideFiles, rootEntries;
    AppContext context;
    std::string boxes;
    std::unique_ptr<HeadlessPrompt> prompt;
    ReplayRegistry registry;

    FuzzCase() {
        // The process id keeps fuzzers running side by side apart; the removal below clears a
        // folder left by an earlier process with the same id.
        root = fs::temp_directory_path() / ("tq_replay_fuzz_" + std::to_string(::getpid()));
        fs::remove_all(root);
        folder = root / "case";
        outside = root / "outside";
        fs::create_directories(folder);
        fs::create_directories(outside);
        tq::schema::CreateCaseDatabase(folder.string());
        const std::string database = (folder / "TQ Case Template.mdb").string();
        {
            // The inner scope closes the writing connection before the dump is taken and the
            // read-only connection is opened.
            db::Connection db(database, db::OpenMode::ReadWrite);
            db.Execute("INSERT INTO Region (RegionID, RegionName) VALUES (1, 'R1')");
            db.Execute("INSERT INTO LoadArea (LoadAreaID, LoadAreaName, RegionID) VALUES (1, 'A1', 1)");
            db.Execute("INSERT INTO Bus (BusID, Name, BaseKV, LoadAreaID) VALUES (1, 'B1', 138, 1)");
            db.Execute("INSERT INTO Bus (BusID, Name, BaseKV, LoadAreaID) VALUES (2, 'B2', 138, 1)");
        }
        WriteText((folder / "SimulationControl.txt").string(), ControlText(0, 1, "1/1/2012", "1/2/2012"));
        WriteText((folder / "TQStatus.txt").string(), std::string(4, '\0'));
        // Two buses, 48 hours of one reference price and eight values each.
        ResultBytes bus;
        bus.Header(2012, 1, 1, 2012, 1, 2).I32(2).Bus(1, 138, "B1").Bus(2, 138, "B2");
        for (int h = 0; h < 48; ++h) {
            bus.F32(static_cast<float>(20 + h));
            // The first bus gets h to h + 7 and the second h + 8 to h + 15, so in hour 5 the
            // second bus starts at 13. Eight values a bus match the eight set bus flags
            // ControlText writes by default.
            for (int v = 0; v < 16; ++v) bus.F32(static_cast<float>(h + v));
        }
        bus.Save((folder / "HourlyBus_2012.bin").string());
        ResultBytes summary;
        summary.Header(2012, 1, 1, 2012, 1, 2).I32(2).Bus(1, 138, "B1").Bus(2, 138, "B2").F32(31).F32(32);
        summary.Save((folder / "SummaryBus_2012.bin").string());
        WriteText((outside / "victim.csv").string(), "outside");
        // A replay that writes through either link changes the outside folder, which the listing
        // of that folder then shows.
        fs::create_symlink(outside / "victim.csv", folder / "link.csv");
        fs::create_symlink(outside, folder / "linkdir");
        fs::create_directories(folder / "sub");

        // The reference state is taken after the last file, link and folder is made; anything
        // added to the case later would be reported as a replay's output and deleted.
        dump = tq::schema::DumpDatabase(database);
        caseFiles = Listing(folder);
        outsideFiles = Listing(outside);
        rootEntries = Listing(root, folder);
        context.CasePath = folder.string();
        context.CaseConnection.Open(database, db::OpenMode::ReadOnly);
        prompt = std::make_unique<HeadlessPrompt>([this](const std::string& text) { boxes += text + "\n"; });
        RegisterReportReplays(registry, {}, (root / "programs").string());
        RegisterElementReplays(registry, context, *prompt, std::make_shared<RecordedChartWindows>(), true);
    }
    ~FuzzCase() {
        // The connection is closed before its database file is removed, and the error code keeps a
        // failed removal from throwing out of the destructor.
        context.CaseConnection.Close();
        std::error_code ec;
        fs::remove_all(root, ec);
    }
};

FuzzCase& Case() {
    static FuzzCase c;
    return c;
}

}  // namespace

std::string ReplayFuzzCaseFolder() { return Case().folder.string(); }

ReplayInputResult RunReplayInput(const std::uint8_t* data, std::size_t size) {
    FuzzCase& c = Case();
    // The explicit size keeps NUL bytes inside the input, which a C string would cut off.
    const std::string macroText(reinterpret_cast<const char*>(data), size);
    const fs::path macro = c.folder / "m.rec";
    WriteText(macro.string(), macroText);
    c.boxes.clear();
    ReplayInputResult result;
    result.outcome = RunAutomaticOutput(c.context, c.registry, macro.string(), false, {}, true);
    result.log = ReadAll(c.folder / kReplayLogName);

    // The case's own files and everything outside the case folder.
    if (tq::schema::DumpDatabase((c.folder / "TQ Case Template.mdb").string()) != c.dump)
        throw std::logic_error("the case database changed");
    // One listing serves both the comparison and the removal below. The checks come before the
    // removal, so a throw leaves the folder as the replay left it.
    const auto now = Listing(c.folder);
    for (const auto& [path, bytes] : c.caseFiles) {
        const auto it = now.find(path);
        // A deleted file counts as changed, and so does one turned into a folder or link, since
        // its listed text differs.
        const bool replaced = it == now.end() || it->second != bytes;
        if (replaced && path != (c.folder / kReplayLogName).string() && path != (c.folder / "m.rec").string())
            throw std::logic_error("the case file " + path + " changed");
    }
    if (ReadAll(macro) != macroText) throw std::logic_error("the macro changed");
    if (Listing(c.outside) != c.outsideFiles) throw std::logic_error("a file outside the case folder changed");
    if (Listing(c.root, c.folder) != c.rootEntries) throw std::logic_error("a file beside the case folder appeared");
    // The outputs are removed: every input starts from the same case.
    for (const auto& [path, bytes] : now) {
        if (c.caseFiles.count(path) || path == macro.string() || path == (c.folder / kReplayLogName).string())
            continue;
        result.written.push_back(fs::path(path).lexically_relative(c.folder).string());
        std::error_code ec;
        // The map is sorted, so a new folder comes before its contents and takes them with it;
        // remove_all on a path already gone is no error, and each path has been recorded in
        // `written` by then.
        fs::remove_all(path, ec);
    }
    std::sort(result.written.begin(), result.written.end());
    return result;
}

}  // namespace tq::app::testing
