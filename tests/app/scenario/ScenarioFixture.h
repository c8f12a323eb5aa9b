// A registered project "P" with cases A, B and C made from the template, the
// open case A, and the scenario folder; the prompt answers from a script.
#pragma once

#include <string>
#include <vector>

#include "../shell/ShellFixture.h"

namespace tq::app::testing {

class ScenarioFixture : public ShellFixture {
protected:
    void SetUp() override;

    std::string ProjectFolder() const { return work + "/P"; }
    std::string CaseFolder(const std::string& name) const { return ProjectFolder() + "/" + name; }
    std::string CaseDb(const std::string& name) const { return CaseFolder(name) + "/" + kCaseDBName; }
    std::string ScenarioDir() const { return ProjectFolder() + "/Scenario"; }
    // A small scenario database (current layout) at <scenario folder>/<name>.mdb.
    std::string MakeScenarioFile(const std::string& name);
    // Rows of table Scenario as "name|created|source|author|comment".
    std::vector<std::string> ScenarioTable();
};

std::string ReadText(const std::string& path);
void WriteText(const std::string& path, const std::string& text);

}  // namespace tq::app::testing
