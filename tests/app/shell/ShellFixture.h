// A temporary installation for the shell's tests: an install folder with the
// template databases, a per-user folder, a workspace folder for projects, a
// scripted prompt, a recording host and form openers.
#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/core/shell/AppContext.h"
#include "app/prompt/Prompt.h"
#include "app/core/shell/ShellHost.h"
#include "app/core/shell/Tarvolen.h"

namespace tq::app::testing {

class RecordingHost : public ShellHost {
public:
    void SetStatusPanel(int panel, const std::string& text, bool visible) override {
        texts[static_cast<std::size_t>(panel - 1)] = text;
        visibles[static_cast<std::size_t>(panel - 1)] = visible;
    }
    void SetProgress(int, bool) override {}
    void SetBusy(bool b) override { busy = b; }
    void Refresh() override { ++refreshes; }
    void Quit(int code) override { quitCode = code; }
    void Pause(int) override {}

    std::string texts[3];
    bool visibles[3] = {};
    bool busy = false;
    int refreshes = 0;
    int quitCode = -1;
};

// The template databases, made once per test program.
const std::filesystem::path& TemplateFolder();

class ShellFixture : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // A project folder <root>/work/<name> with its database (an empty
    // Projects table, as `tqschema create-project` leaves it).
    std::string MakeProjectFolder(const std::string& name);
    // A case folder <project>/<name> with a case database from the template.
    std::string MakeCaseFolder(const std::string& projectFolder, const std::string& name);
    // Starts the main window's logic (load, tree built).
    Tarvolen& StartWindow();
    // A project folder registered and shown in the Default workspace, with
    // cases registered in its project database.
    void RegisterProject(const std::string& name, const std::vector<std::string>& cases);
    // Clicks the tree node of that key path ("Default", "P1", "C1").
    TreeNode* Node(const std::vector<std::string>& texts);
    void Click(const std::vector<std::string>& texts);
    std::vector<std::string> Messages() const { return prompt.Messages(); }
    // The last file or folder dialog shown.
    ShownPrompt LastDialog() const {
        for (auto it = prompt.Shown().rbegin(); it != prompt.Shown().rend(); ++it)
            if (it->kind != ShownPrompt::Kind::Message && it->kind != ShownPrompt::Kind::Input) return *it;
        return {};
    }

    std::filesystem::path root;
    std::string work;  // where projects are made
    AppContext context;
    ScriptedPrompt prompt;
    RecordingHost host;
    FormOpeners openers;
    std::vector<std::string> opened;  // forms opened through the openers
    std::unique_ptr<Tarvolen> window;
};

// Writes bytes to a file.
void WriteFile(const std::filesystem::path& path, const std::string& bytes);
// The 4 little-endian bytes of an int32.
std::string Int32Bytes(int value);

}  // namespace tq::app::testing
