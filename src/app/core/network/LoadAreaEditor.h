// The load area editor without its controls: the tree of areas ("Study
// System" or "Whole System"), the field table of the selected area, its
// yearly load files and requirement panel, and the new area, rename and new
// study year commands. A node selection saves the area shown, then loads
// the node; the first selection after opening saves nothing, and an area
// whose boxes still show what was loaded is not written.
#pragma once

#include "app/core/network/ReserveRequirements.h"

#include <string>
#include <string_view>
#include <vector>

namespace tq::db {
class Connection;
}

namespace tq::app {

struct LoadAreaNode {
    long long id = 0;
    std::string name;
};

// The load area's boxes beyond the requirement panel (texts as shown).
struct LoadAreaExtraBoxes {
    std::string variation;
    std::string percentile;
    int distribution = 0;  // 0 uniform, 1 normal, 2 lognormal
    std::string lossPercent;
    std::string baseLoadMW;
    std::string loadScalar;  // percent
    bool operator==(const LoadAreaExtraBoxes&) const = default;
};

// The distribution list's entries, by code.
const std::vector<std::string>& DistributionNames();

class LoadAreaEditor {
public:
    LoadAreaEditor();

    // Rebuilds the tree (study-system areas, or all) and selects the last
    // area in name order (the root when there is none).
    std::vector<PanelMessage> FillTree(tq::db::Connection& db);
    // Selects a node: -1 the root, else an index into nodes.
    std::vector<PanelMessage> Select(tq::db::Connection& db, int node);
    // Writes the boxes into the current area's rows when they were changed:
    // the LoadArea columns field by field (a refused field keeps its
    // column), the six service rows only when their twelve checks pass.
    // One transaction: a database error rolls the save back and is thrown.
    std::vector<PanelMessage> SaveCurrent(tq::db::Connection& db);
    // The values before every node selection.
    void ApplyResetValues();

    // New area: "" when created (the caller rebuilds the tree and asks about
    // its region), else the message to show.
    PanelMessage NewArea(tq::db::Connection& db, std::string_view name);
    // Rename of the current area: done is false when nothing changed.
    struct RenameResult {
        bool done = false;
        PanelMessage message;  // empty text: none
    };
    RenameResult Rename(tq::db::Connection& db, std::string_view newName);
    // New study year of the current area with an empty load file; the
    // message text is empty when the year was added (or nothing was asked).
    // A load file that cannot be written gives its error as the message,
    // with the year's row added and listed.
    PanelMessage NewYear(tq::db::Connection& db, const std::string& caseFolder, std::string_view yearText);

    bool wholeSystem = false;
    std::vector<LoadAreaNode> nodes;
    int currentNode = -1;  // -1 the root
    long long currentId = 0;
    std::string currentName;  // "" for the root
    std::string regionName;   // the status bar's region of the node
    std::vector<int> years;   // LoadAreaLoad rows of the area
    bool firstSelection = true;
    ReserveRequirements requirements{ReserveOwner::LoadArea};
    LoadAreaExtraBoxes extras;

private:
    bool Changed() const;
    void LoadArea(tq::db::Connection& db);

    // The boxes as loaded, to tell a browse from an edit.
    TotalBoxes m_loadedTotal;
    std::array<ServiceBoxes, kServiceCount> m_loadedServices;
    LoadAreaExtraBoxes m_loadedExtras;
};

// Why an area name cannot name its load files ("" when it can).
std::string AreaNameProblem(std::string_view name);

}  // namespace tq::app
