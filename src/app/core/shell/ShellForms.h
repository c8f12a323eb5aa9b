// What the shell's small forms do: new workspace, the workspace editor and
// new project. The Qt dialogs collect the fields and call these.
#pragma once

#include <string>
#include <vector>

namespace tq::app {

struct AppContext;
class Prompt;

// "New WorkSpace": true when the workspace was added (the form closes).
bool CreateWorkspace(AppContext& context, Prompt& prompt, const std::string& name, const std::string& creator,
                     const std::string& description);

// "Edit Workspace: <name>": the projects of the context's workspace.
class AssignProj {
public:
    struct Row {
        std::string name, author, description;
    };
    AssignProj(AppContext& context, Prompt& prompt) : m_context(context), m_prompt(prompt) {}

    std::string Caption() const;
    // Refills Rows() and Label(); UnloadEnabled() follows.
    void FillProjectList();
    const std::vector<Row>& Rows() const { return m_rows; }
    const std::string& Label() const { return m_label; }
    bool UnloadEnabled() const { return m_unloadEnabled; }

    // Load Project: asks for a "TQ Project.mdb", then adds its project to
    // the workspace (registering it first when it is new).
    void LoadProject();
    // Ok: adds the current project to the workspace unless it is a member.
    void Ok();
    // Unload Proj: removes each named project from every workspace and its
    // row from Rows(), in order, up to the first error (told); the label and
    // the button stay as they are. Gives the number of rows removed.
    int UnloadProjects(const std::vector<std::string>& names);

private:
    AppContext& m_context;
    Prompt& m_prompt;
    std::vector<Row> m_rows;
    std::string m_label;
    bool m_unloadEnabled = false;
    std::string m_loadedFolder;
    bool m_needsRegistration = false;
};

// "New Project": workspaces to choose from (id, name), by name.
std::vector<std::pair<long, std::string>> WorkspaceChoices(AppContext& context);
// Creates the project folder <location>/<name> with its database and
// registers it in the workspace. True when created (the form closes).
bool CreateProject(AppContext& context, Prompt& prompt, const std::string& name, const std::string& location,
                   const std::string& creator, const std::string& description, long workspaceId);

}  // namespace tq::app
