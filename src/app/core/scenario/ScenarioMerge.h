// "Merge Scenarios" (frmScenarioMerge): several scenarios of the project
// combined, in list order, into one new scenario (where two hold records of
// one identity, the lower one in the list wins), registered in the project's
// list; optionally the merged ones are removed.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "app/core/scenario/DiffReview.h"
#include "app/core/scenario/ScenarioList.h"

namespace tq::app {

struct AppContext;
class Prompt;

struct MergeEntry {
    ScenarioRow row;
    bool checked = false;
};

// Merges the difference database at source into the open target: tables the
// target lacks are copied whole; in the others, every identity the source
// holds is replaced by the source's rows of that identity. The revision
// history of the target stays. One transaction: a failure (thrown, naming
// the table) leaves the target as it was.
void MergeInto(db::Connection& target, const std::string& source, const CompareColumnsLoader& loader);

class ScenarioMerge {
public:
    ScenarioMerge(AppContext& context, Prompt& prompt, CompareColumnsLoader loader);

    // The project's scenarios by name, none checked.
    void Load();
    std::vector<MergeEntry>& Entries() { return m_entries; }
    std::string mergedName = "ScenarioMerger";
    bool removeOld = false;
    // The hourglass on (true) and off: from the start of the merge's work
    // until after its closing message; may be empty.
    std::function<void(bool)> hourglass;

    // The entry's new position (unchanged at the ends); checks move along.
    std::size_t MoveUp(std::size_t row);
    std::size_t MoveDown(std::size_t row);

    // False after the warning that says why.
    bool Validate();
    // True when the merged scenario was written and registered (the dialog
    // closes). The merged file is built beside its place and renamed into
    // it at the end: a failure leaves no file and no row.
    bool Merge();

private:
    AppContext& m_context;
    Prompt& m_prompt;
    CompareColumnsLoader m_loader;
    std::vector<MergeEntry> m_entries;
};

}  // namespace tq::app
