// "Case Definition": a case as a reference case plus an ordered list of
// scenarios of its project; imported and exported as Case_Definition.csv,
// and on Create the open case's database is rebuilt from it.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace tq::app {

class Tarvolen;

class CaseDefinitionForm {
public:
    explicit CaseDefinitionForm(Tarvolen& window) : m_window(window) {}

    // Load: the stored definition (newest reference; scenarios newest first).
    void Load();
    // The reference row: database path ("" none), its case and project names.
    const std::string& ReferencePath() const { return m_reference; }
    std::string ReferenceCase() const;
    std::string ReferenceProject() const;
    const std::vector<std::string>& Scenarios() const { return m_scenarios; }

    // Reference "Edit": checks the database chosen in the save-style pick.
    // True when it became the reference.
    bool EditReference();
    // Sets the reference without a dialog (same checks).
    bool SetReference(const std::string& databasePath);
    // "Delete All": clears the reference and deletes its stored row at once.
    void DeleteAllReference();
    // Scenario "Edit": through the scenario selection service.
    void EditScenarios();
    // "Export" and "Import" with a dialog; the *File forms without.
    void Export();
    void ExportFile(const std::string& path);
    void Import();
    bool ImportFile(const std::string& path);
    // "Create": rebuilds the case database. True when it was rebuilt.
    bool Create();
    // "?": the help text.
    static std::string InfoText();
    const std::string& StatusText() const { return m_status; }
    bool CloseEnabled() const { return m_closeEnabled; }
    // Runs whenever the status text or the state of "Close" changes, so that
    // the form shows them while "Create" works.
    std::function<void()> statusChanged;

    // The scenario database of a name in the current project.
    std::string ScenarioDatabase(const std::string& name) const;

private:
    void EnsureCaseOpen();
    void SetStatus(std::string text);
    void SetCloseEnabled(bool enabled);

    Tarvolen& m_window;
    std::string m_reference;
    std::vector<std::string> m_scenarios;
    std::string m_status;
    bool m_closeEnabled = true;
};

}  // namespace tq::app
