// The main window's registry work on a large installation: building the tree
// (one workspace, 60 projects of 25 cases), selecting a project (its cases
// read from its project database and checked against the registry) and
// opening a case (lock test, user list, upgrade, revision history).
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "app/core/shell/AppContext.h"
#include "app/prompt/Prompt.h"
#include "app/core/shell/ShellHost.h"
#include "app/core/shell/Tarvolen.h"
#include "app/schema/TemplateDatabases.h"
#include "common/db/Connection.h"

namespace fs = std::filesystem;
using namespace tq;

namespace {

// Three benchmarks share one installation, built in a temporary folder on first use, and time the
// window's own calls against it. Setup fills the registry through the window's system connection
// after Load, so each benchmark calls InitTreeView before it looks up a node. The window's state
// carries over from one benchmark to the next.
constexpr int kProjects = 60;
constexpr int kCases = 25;

// Empty overrides keep display work and pauses out of the measured times.
class QuietHost : public app::ShellHost {
public:
    void SetStatusPanel(int, const std::string&, bool) override {}
    void SetProgress(int, bool) override {}
    void SetBusy(bool) override {}
    void Refresh() override {}
    void Quit(int) override {}
    void Pause(int) override {}
};

struct Installation {
    fs::path root;
    app::AppContext context;
    app::ScriptedPrompt prompt;
    QuietHost host;
    app::FormOpeners openers;
    std::unique_ptr<app::Tarvolen> window;

    Installation() {
        std::string pattern = (fs::temp_directory_path() / "tq_shell_bench_XXXXXX").string();
        // mkdtemp writes the real folder name over the X's in place, so pattern must be writable
        // and holds the path afterwards.
        if (!mkdtemp(pattern.data())) std::abort();
        root = pattern;
        const fs::path install = root / "install";
        schema::CreateCaseDatabase((root / "case").string());
        fs::create_directories(install);
        fs::copy_file(root / "case" / app::kCaseDBName, install / app::kCaseDBName);
        schema::CreateSystemDatabase((install / app::kSystemDBName).string());
        schema::CreateProjectDatabase((install / app::kProjectDBName).string());
        context.folders = {(root / "bin").string(), install.string(), (root / "home").string()};
        context.CurrentUser = "bench";
        window = std::make_unique<app::Tarvolen>(context, prompt, host, openers);
        window->Load();
        db::Connection& s = context.SystemConnection;
        // One transaction holds all 120 registry rows (60 projects, 2 rows each); each project
        // database has its own for its 25 cases.
        db::Transaction tx(s);
        for (int p = 0; p < kProjects; ++p) {
            const std::string name = "Project" + std::to_string(p);
            const fs::path folder = root / "work" / name;
            fs::create_directories(folder);
            fs::copy_file(install / app::kProjectDBName, folder / app::kProjectDBName);
            db::Connection pdb((folder / app::kProjectDBName).string());
            db::Transaction ptx(pdb);
            for (int c = 0; c < kCases; ++c)
                pdb.Execute("INSERT INTO Cases (CaseName, Author, DateOfCreation) VALUES (?1, 'bench', '2020-01-01 00:00:00')",
                            {"Case" + std::to_string(c)});
            ptx.Commit();
            s.Execute("INSERT INTO Projects (ProjectName, Location) VALUES (?1, ?2)", {name, (root / "work").string()});
            // LastInsertId is read while the arguments are built, before this insert runs, so it
            // still gives the id of the Projects row above.
            s.Execute("INSERT INTO WSProjRelation (WorkspaceID, ProjectID) VALUES (1, ?1)", {s.LastInsertId()});
        }
        tx.Commit();
        // Of the 1500 registered cases only this one gets a folder and database here, so
        // BM_OpenCase has to open it.
        fs::create_directories(root / "work" / "Project0" / "Case0");
        fs::copy_file(install / app::kCaseDBName, root / "work" / "Project0" / "Case0" / app::kCaseDBName);
    }
    ~Installation() {
        // The window goes first, while the connections in context are still open; the files are
        // removed only after both are closed.
        window.reset();
        context.CaseConnection.Close();
        context.SystemConnection.Close();
        // With an error code remove_all does not throw on a failed removal, which would end the
        // program from a destructor.
        std::error_code ec;
        fs::remove_all(root, ec);
    }
    app::TreeNode* Project(int p) {
        return window->Tree().Root()->ChildByText("Default")->ChildByText("Project" + std::to_string(p));
    }
};

// The static is built on the first call, which each benchmark makes before its loop, so setup is
// not timed.
Installation& Shared() {
    static Installation installation;
    return installation;
}

void BM_InitTreeView(benchmark::State& state) {
    Installation& i = Shared();
    for (auto _ : state) i.window->InitTreeView();
    state.counters["projects"] = kProjects;
}

void BM_SelectProject(benchmark::State& state) {
    Installation& i = Shared();
    i.window->InitTreeView();
    int p = 0;
    for (auto _ : state) {
        i.window->NodeExpand(i.Project(p));
        // Projects are taken in turn, 0 to 59 and then 0 again, so successive passes expand
        // different ones.
        p = (p + 1) % kProjects;
    }
    state.counters["cases"] = kCases;
}

void BM_OpenCase(benchmark::State& state) {
    Installation& i = Shared();
    i.window->InitTreeView();
    i.window->NodeExpand(i.Project(0));
    for (auto _ : state) {
        i.window->NodeClick(i.Project(0)->ChildByText("Case0"));
        if (!i.window->CaseIsOpen()) state.SkipWithError("the case did not open");
        // Going back to the workspace and expanding Project0 again prepares the next pass; both
        // steps are inside the loop and count in the reported time.
        i.window->NodeClick(i.window->Tree().Root()->ChildByText("Default"));
        i.window->NodeExpand(i.Project(0));
    }
}

}  // namespace

BENCHMARK(BM_InitTreeView)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SelectProject)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OpenCase)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
