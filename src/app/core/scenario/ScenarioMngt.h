// "Scenario Management" (frmScenarioMngt): the project's scenario list,
// Start and End Creation with the working copy of the case, Import One,
// Import List, Export List, Delete, Refresh and the write-back at close. The
// list is the dialog's working state; the table is rewritten from it when
// the dialog closes.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app/core/scenario/ScenarioList.h"
#include "common/db/Connection.h"

namespace tq::app {

struct AppContext;
class Prompt;

inline constexpr const char* kScenarioCopyName = "TQ Case Template_ScenarioCreation.mdb";

class ScenarioMngt {
public:
    // openFile shows a log (text viewer) or the exported list (spreadsheet).
    ScenarioMngt(AppContext& context, Prompt& prompt, std::function<void(const std::string&)> openFile = {});

    // How End Creation's recovery closes and reopens the open case (the main
    // window's own routines); by default the context's case connection.
    void SetCaseReopen(std::function<void()> close, std::function<void()> open) {
        m_closeCase = std::move(close);
        m_openCase = std::move(open);
    }

    // The hourglass on (true) and off around End Creation's build.
    std::function<void(bool)> hourglass;
    // The focus to Start Creation (after a refused name or creation).
    std::function<void()> focusStart;
    // Opens the exported list in the spreadsheet program (empty: openFile).
    std::function<void(const std::string&)> openSheet;

    // Reads the table by name into the list.
    void Load();
    std::vector<ScenarioRow>& Rows() { return m_rows; }
    const std::vector<ScenarioRow>& Rows() const { return m_rows; }

    // End Creation is enabled for a Creating row, Review for a finished one.
    static bool IsCreating(const ScenarioRow& row) { return row.createdDate == kCreating; }

    // Each gives the row to select afterwards (nullopt: keep the selection).
    std::optional<std::size_t> StartCreation();
    // selected: the selected row (nullopt: none). The engine runs with the
    // case as A and the working copy as B.
    void EndCreation(std::optional<std::size_t> selected, const DiffEngineFn& engine,
                     const std::function<void(const std::string&)>& progress = {});
    // The scenario file to review, or nullopt after the error box.
    std::optional<std::string> ReviewPath(std::optional<std::size_t> selected);
    void Delete(std::optional<std::size_t> selected);
    void Refresh();
    void ImportOne();
    void ImportList();
    void ExportList();
    // Double click: the comment of the row.
    void EditComment(std::optional<std::size_t> selected);
    void Sort(int column);
    // The table from the list (the dialog closes); throws on failure with
    // the table unchanged.
    void WriteBack();

private:
    std::string CaseDatabase() const;
    std::string CopyPath() const;
    std::optional<std::size_t> FindRow(const std::string& name) const;
    void Open(const std::string& path) const;

    AppContext& m_context;
    Prompt& m_prompt;
    std::function<void(const std::string&)> m_openFile;
    std::vector<ScenarioRow> m_rows;
    SortToggle m_sort;
    std::function<void()> m_closeCase, m_openCase;
};

}  // namespace tq::app
