/*
 * Builds a throwaway installation for one test and drives the shell inside it. Template databases
 * are made on first use and then copied, so each test changes only its own files. SetUp lays out
 * the folders and fills the context but opens no database; the system connection that
 * RegisterProject writes through comes from StartWindow, so that call goes first. Rows added
 * afterwards appear in the tree once the test calls InitTreeView, and Click then walks it by node
 * text.
 */
#include "ShellFixture.h"

#include <cstdlib>
#include <fstream>

#include "app/schema/TemplateDatabases.h"
#include "common/db/Connection.h"

namespace fs = std::filesystem;

namespace tq::app::testing {

namespace {

fs::path MakeTempDir(const std::string& stem) {
    std::string pattern = (fs::temp_directory_path() / (stem + "XXXXXX")).string();
    // mkdtemp overwrites the X's in place, so pattern holds the real directory name afterwards.
    if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed for " + pattern);
    return pattern;
}

}  // namespace

const fs::path& TemplateFolder() {
    static const fs::path folder = [] {
        fs::path f = MakeTempDir("tq_shell_templates_");
        schema::CreateCaseDatabase((f / "case").string());
        // Lifted out of its subfolder so that SetUp finds all four files side by side.
        fs::copy_file(f / "case" / kCaseDBName, f / kCaseDBName);
        schema::CreateSystemDatabase((f / kSystemDBName).string());
        schema::CreateProjectDatabase((f / kProjectDBName).string());
        std::ofstream(f / "About.txt") << "1.2.3\nbuilt for tests\n";
        return f;
    }();
    return folder;
}

void WriteFile(const fs::path& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
}

std::string Int32Bytes(int value) {
    std::string b(4, '\0');
    // Going through unsigned keeps the shift well defined for negatives: 258 gives 02 01 00 00,
    // and -1 gives four ff bytes.
    for (int i = 0; i < 4; ++i) b[static_cast<std::size_t>(i)] = static_cast<char>((static_cast<unsigned>(value) >> (8 * i)) & 0xff);
    return b;
}

void ShellFixture::SetUp() {
    root = MakeTempDir("tq_shell_");
    fs::create_directories(root / "install");
    for (const char* f : {kCaseDBName, kSystemDBName, kProjectDBName, "About.txt"})
        fs::copy_file(TemplateFolder() / f, root / "install" / f);
    fs::create_directories(root / "work");
    work = (root / "work").string();
    context.folders.programs = (root / "bin").string();
    context.folders.install = (root / "install").string();
    context.folders.user = (root / "home").string();
    context.CurrentUser = "tester";
    for (const char* form : {"WorkspaceNew", "ProjectNew", "CaseNew", "CreateRTDialog", "frmCaseDefinition", "AboutTQ",
                             "PlotBus", "ReportCRRFTR", "frmTQImEx", "SimulationControl", "frmAssignProj"})
        openers.Register(form, [this](const FormRequest& r) { opened.push_back(r.form); });
}

void ShellFixture::TearDown() {
    // The window goes first because it was built on the context, whose connections close next,
    // before their files are deleted.
    window.reset();
    context.CaseConnection.Close();
    context.SystemConnection.Close();
    std::error_code ec;
    // With an error code, a failed removal does not throw out of the teardown.
    fs::remove_all(root, ec);
}

std::string ShellFixture::MakeProjectFolder(const std::string& name) {
    const std::string folder = work + "/" + name;
    fs::create_directories(folder);
    // copy_file throws if the target exists, so a name can be used once per test.
    fs::copy_file(TemplateFolder() / kProjectDBName, folder + "/" + kProjectDBName);
    return folder;
}

std::string ShellFixture::MakeCaseFolder(const std::string& projectFolder, const std::string& name) {
    const std::string folder = projectFolder + "/" + name;
    fs::create_directories(folder);
    fs::copy_file(TemplateFolder() / kCaseDBName, folder + "/" + kCaseDBName);
    return folder;
}

Tarvolen& ShellFixture::StartWindow() {
    window = std::make_unique<Tarvolen>(context, prompt, host, openers);
    window->Load();
    return *window;
}

void ShellFixture::RegisterProject(const std::string& name, const std::vector<std::string>& cases) {
    const std::string folder = MakeProjectFolder(name);
    {
        db::Connection p(folder + "/" + kProjectDBName);
        p.Execute("INSERT INTO Projects (ProjectName, Location, Author, DateOfCreation, Description) VALUES (?1, ?2, 'a', "
                  "'2020-01-01 00:00:00', ?1)",
                  {name, work});
        // Cases go into the project database alone; the shell registers them in the system
        // database when the project is selected.
        for (const auto& c : cases) {
            MakeCaseFolder(folder, c);
            p.Execute("INSERT INTO Cases (CaseName, Description, Author, DateOfCreation, DateOfLastAccess, "
                      "DateOfLastSimulation) VALUES (?1, ?1, 'a', '2020-01-01 00:00:00', '2020-01-01 00:00:00', "
                      "'1900-01-01 00:00:00')",
                      {c});
        }
    }
    db::Connection& s = context.SystemConnection;
    s.Execute("INSERT INTO Projects (ProjectName, Location, Author, DateOfCreation, Description) VALUES (?1, ?2, 'a', "
              "'2020-01-01 00:00:00', ?1)",
              {name, work});
    // Workspace 1 is Default. The id must be read before another insert replaces it.
    s.Execute("INSERT INTO WSProjRelation (WorkspaceID, ProjectID) VALUES (1, ?1)", {s.LastInsertId()});
}

TreeNode* ShellFixture::Node(const std::vector<std::string>& texts) {
    TreeNode* node = window->Tree().Root();
    for (const auto& t : texts) {
        // A miss at any level ends in nullptr, while an empty path gives the root.
        if (!node) return nullptr;
        node = node->ChildByText(t);
    }
    return node;
}

void ShellFixture::Click(const std::vector<std::string>& texts) {
    TreeNode* node = Node(texts);
    ASSERT_NE(node, nullptr) << texts.back();
    // Clicking a project would select it without showing its cases, so it is expanded instead.
    if (node->image == kProjectImage) window->NodeExpand(node);
    else window->NodeClick(node);
}

}  // namespace tq::app::testing
