// "Scenario Append" (frmScenarioAppend): the ordered selection of finished
// scenarios, the tree of the project's cases, Apply (every selected scenario
// on every ticked case), Append (on the open case), Generate Macro, and the
// selection editor of the case definition dialog (FormType 2).
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app/core/scenario/CaseMngtMacro.h"
#include "app/core/scenario/ScenarioList.h"

namespace tq::app {

struct AppContext;
class Prompt;

struct CaseTick {
    std::string name;
    bool ticked = false;
};

class ScenarioAppend {
public:
    ScenarioAppend(AppContext& context, Prompt& prompt, ApplyScenarioFn apply,
                   std::function<void(const std::string&)> openFile = {});

    // formType 1: every finished scenario is available. formType 2: those in
    // handed (up to its first blank entry) are selected in its order, names
    // no longer in the project dropped; those not named in handed at all are
    // available.
    void Load(int formType, const std::vector<std::string>& handed = {});
    // The project's cases by name, the open case ticked. Shows the warning
    // "No case exists in current project." when there is none.
    void LoadCases();

    std::vector<ScenarioRow>& Available() { return m_available; }
    std::vector<ScenarioRow>& Selected() { return m_selected; }
    std::vector<CaseTick>& Cases() { return m_cases; }
    // Ticking the project node ticks every case.
    void TickAll(bool ticked);

    // ">" and "<": the rows at these positions move to the end of the other
    // list in list order. ">>" and "<<": every row, taken from the last up.
    void Add(const std::vector<std::size_t>& rows);
    void AddAll();
    void Remove(const std::vector<std::size_t>& rows);
    void RemoveAll();
    // The row's new position (unchanged at the ends).
    std::size_t MoveUp(std::size_t row);
    std::size_t MoveDown(std::size_t row);

    // The scenario file of an available row to review, or nullopt after the
    // error box.
    std::optional<std::string> OpenPath(std::optional<std::size_t> availableRow);

    // 0 when the selection is usable (cases filled with the ticked ones),
    // 1 after saying why not.
    int CheckSelection(std::vector<std::string>& cases);
    // Apply on the ticked cases; label shows which scenario goes on which
    // case, progress the engine's texts. Gives the number of failed pairs,
    // -1 when nothing ran.
    long Apply(const std::function<void(const std::string&)>& label = {});
    // Append on the open case; the number of failed scenarios, -1 when
    // nothing ran.
    long Append();
    void GenerateMacro();
    // Save: the selected names (one empty entry when none).
    std::vector<std::string> SelectedNames() const;

    std::string CaseDatabase(const std::string& caseName) const;
    // Creates the system database's Depen_Relationship with its rows when it
    // is missing (Apply does this before its first scenario).
    void CheckDepenRelationshipTable();

    // The hourglass on (true) and off, in pairs: Apply and Append set it after
    // their checks. Apply gives the normal pointer back after its closing box
    // or error box; Append after its closing box, and before its error box.
    // May be empty.
    std::function<void(bool)> hourglass;

private:
    void AskOpenLog(const std::string& log);

    AppContext& m_context;
    Prompt& m_prompt;
    ApplyScenarioFn m_apply;
    std::function<void(const std::string&)> m_openFile;
    std::vector<ScenarioRow> m_available, m_selected;
    std::vector<CaseTick> m_cases;
};

}  // namespace tq::app
