/*
 * Builds one flat, ordered list of menu commands and answers lookups from it: an id leads to its
 * entry, a node kind to its pop-up items, a shortcut category to buttons that name commands by id.
 * The list is built on first use and then stays fixed, so pointers handed out by the lookup remain
 * valid. Enabling is kept apart from the list, in a MenuState that three routines fill for the
 * disabled, project and case situations. An item's state comes from its top-level menu's flag
 * first and its own flag second.
 */
#include "app/core/shell/MenuTable.h"

#include <map>

namespace tq::app {

namespace {

// Each caption doubles as a key, "&" marks included: entries store it in menu, menuEnabled is
// indexed by it and MenuObjectName looks it up. A retyped "Database" without its mark would match
// nothing, so use the constants.
constexpr const char* kWs = "&WS/Proj/Case";
constexpr const char* kDb = "&Database";
constexpr const char* kEdit = "&Edit";
constexpr const char* kImEx = "&Im/Ex";
constexpr const char* kSimu = "&Simulation";
constexpr const char* kOut = "&Output";
constexpr const char* kUtil = "&Utility";
constexpr const char* kHelp = "&Help";

// Push order is display order, for the menus and also for the Project and Case pop-ups, which are
// filtered from this list. Ids must stay unique because FindMenuEntry stops at the first match; a
// form reachable from two menus therefore needs two ids, as with mnuScenarioMngt and
// mnuScenarioMngt2.
std::vector<MenuEntry> BuildEntries() {
    std::vector<MenuEntry> e;
    // The other helpers build on this one. It returns a pointer into the vector, which the next
    // push_back may leave dangling by reallocating, so a caller must finish changing an entry
    // before adding another.
    auto shell = [&](const char* id, const char* menu, const char* sub, const char* caption) {
        MenuEntry m;
        m.id = id;
        m.menu = menu;
        m.submenu = sub;
        m.caption = caption;
        e.push_back(std::move(m));
        return &e.back();
    };
    // Turns a fresh Shell entry into one that opens a form. Without the trailing flags it shows
    // neither the hourglass nor the wait text.
    auto form = [&](const char* id, const char* menu, const char* sub, const char* caption, const char* formName,
                    bool busy = false, bool wait = false) {
        MenuEntry* m = shell(id, menu, sub, caption);
        m->action = MenuAction::Form;
        m->form = formName;
        m->busy = busy;
        m->wait = wait;
        return m;
    };
    // The hourglass (and "Please wait...") only while the form loads.
    auto loading = [&](const char* id, const char* menu, const char* sub, const char* caption, const char* formName,
                       bool busy = true, bool wait = false) {
        // busy defaults to true here, unlike in form, so the calls below that still pass true
        // either need the position to reach wait or just restate the default.
        MenuEntry* m = form(id, menu, sub, caption, formName, busy, wait);
        m->loadOnly = true;
        return m;
    };
    // Goes through loading, form and shell in turn, so a report starts as a busy, load-only form
    // entry of the Output menu and is then adjusted.
    auto report = [&](const char* id, const char* caption, const char* formName, const char* kind,
                      const char* setType = nullptr) {
        MenuEntry* m = loading(id, kOut, "", caption, formName);
        // Has to follow the call above, since form has already set the action to Form; left at
        // that, the entry would bypass the report guard and the result-file check.
        m->action = MenuAction::Report;
        m->resultKind = kind;
        // setType tells apart reports that share one form; with nullptr the members list stays
        // empty.
        if (setType) m->members.push_back({"setType", setType});
        return m;
    };

    // WS/Proj/Case
    shell("mnuWSNew", kWs, "Workspace", "&New");
    shell("mnuWSDelete", kWs, "Workspace", "&Unload");
    shell("mnuExportWSProj", kWs, "Workspace", "&Export Workspace-Project Relation Info");
    shell("mnuProjectNewItem", kWs, "Project", "&New");
    shell("mnuProjectLoadItem", kWs, "Project", "&Load");
    shell("mnuProjectRemoveItem", kWs, "Project", "&Unload");
    shell("mnuProjectRefresh", kWs, "Project", "&Refresh");
    shell("mnuProjectDeleteItem", kWs, "Project", "&Destroy");
    shell("mnuProjCase", kWs, "Project", "Export Project-Case Relation Info");
    form("mnuScenarioMngt", kWs, "Project", "Scenario Management", "frmScenarioMngt", true);
    shell("mnuCaseNewItem", kWs, "Case", "&New");
    shell("mnuCaseLoadItem", kWs, "Case", "&Load");
    shell("mnuCaseRemoveItem", kWs, "Case", "&Unload");
    shell("mnuCaseCreateRTItem", kWs, "Case", "&Create RT");
    shell("munCaseDefinition", kWs, "Case", "Case Definition");
    shell("mnuCaseDeleteItem", kWs, "Case", "&Destroy");
    shell("mnuCaseOpenExclusively", kWs, "Case", "&Access Exclusively");
    // User is the first item of this menu outside the three submenus, hence the separator above
    // it.
    shell("mnuUser", kWs, "", "User")->separatorBefore = true;
    shell("mnuExit", kWs, "", "E&xit");

    // Database
    form("mnuScenarioHistory", kDb, "", "Case History", "frmScenarioHistory", true);
    shell("munCaseDefinition2", kDb, "", "Case Definition");
    shell("mnuRunCaseMngtMacro", kDb, "", "Case Management Macro");
    form("mnuScenarioMngt2", kDb, "", "Scenario Management", "frmScenarioMngt", true);
    form("mnuTrackChange", kDb, "", "Track Change", "frmTrackChange", true);
    // Assigning members replaces the whole list, which loses nothing because form leaves it empty.
    // The values are text even where they look like numbers.
    form("munScenarioAppendSelf", kDb, "", "Apply Scenario", "frmScenarioAppend", true)->members = {
        {"AppendWhom", "2"}, {"FormType", "1"}};
    form("mnuMergeScenarios", kDb, "", "Merge Scenarios", "frmScenarioMerge");
    form("mnuDBCompare", kDb, "", "Database Comparison", "frmDBCompare");
    form("mnuReviewDiff", kDb, "", "Review Diff", "frmTrackChangeDetail", true)->members = {{"ChangeFile", ""}};
    form("mnuDataChecking", kDb, "", "Data Sanity Checking", "frmDataIntegrity");

    // Edit
    loading("mnuEditGenerationItem", kEdit, "", "Generator", "Generator", true, true);
    loading("mnuMaintenance", kEdit, "", "Maintenance", "frmMaintenance", true);
    form("mnuHRTemplate", kEdit, "", "Heat Rate Template", "frmIOTemplate");
    form("mnuEmissionDef", kEdit, "", "Emission", "frmEmissionDef");
    form("mnuEditFuelItem", kEdit, "", "Fuel", "AllFuelEditForm");
    form("mnuEditLoadArea", kEdit, "", "Area", "frmLoadArea");
    form("mnuRegion", kEdit, "", "Region", "Region");
    form("mnuAreasAndRegions", kEdit, "", "Areas and Regions", "CombinedAreaRegion");
    form("mnuZone", kEdit, "", "Pricing Zone", "frmEditPricingZone");
    form("mnuOwner", kEdit, "", "Owner", "frmEditOwner");
    form("mnuBusLoadDistribution", kEdit, "", "Bus Load Distribution", "frmBusLoadDistribution");
    form("mnuTariff", kEdit, "", "Transmission Tariff", "frmTariff", true);
    loading("mnuPenalty", kEdit, "", "Transmission Overloading Penalty", "frmOverLoadPenalty", true);
    form("mnuTransSched", kEdit, "", "Transmission Scheduling", "frmTransSched", true);
    form("nemuCRRFTR", kEdit, "", "Congestion Revenue Rights (CRR)", "frmFTRPair");
    // Bus Monitoring, Line Monitoring and Line Recording all open frmFilter; setType 1, 2 or 6 is
    // what tells them apart.
    form("mnuBusCLP", kEdit, "", "Bus Monitoring", "frmFilter", true)->members = {{"setType", "1"}};
    loading("mnuMonitoredLine", kEdit, "", "Line Monitoring", "frmFilter", true, true)->members = {{"setType", "2"}};
    loading("mnuRecordedLine", kEdit, "", "Line Recording", "frmFilter", true, true)->members = {{"setType", "6"}};
    loading("mnuMonitoredInterface", kEdit, "", "Interface Monitoring", "frmMonitoredInterface", true);
    form("mnuNomogram", kEdit, "", "Nomogram Monitoring", "frmNomogramList", true);
    form("mnuContingency", kEdit, "", "Contingency Monitoring", "Contingency", true);
    loading("mnuWheelChargeMonitoring", kEdit, "", "Wheeling Charge Monitoring", "frmMonitoredWheelCharge", true);
    loading("mnuAreaRegionLossMon", kEdit, "", "Area, Region Loss Monitoring", "frmAreaRegionInterface", true);
    form("mnuPostContingencyDefinition", kEdit, "", "Post-Contingency Events", "frmPostContDef");
    form("mnuPostContMonArea", kEdit, "", "Post-Contingency Monitored Area", "frmPostContMonDef");
    // The same form serves Start Simulation further down; the cmdUpdate member, "OK" here and "Go"
    // there, is the difference between the two commands.
    form("mnuEditSystemConfigurationItem", kEdit, "", "Simulation Parameter", "SimulationControl")->members = {
        {"cmdUpdate", "OK"}};
    form("mnuEditTOUHoliday", kEdit, "", "Time-Of-Use and Holiday", "frmHoliday");
    form("mnuNetworkBusItem", kEdit, "Network", "&Bus", "Bus", true);
    form("mnuNetworkBranchItem", kEdit, "Network", "B&ranch", "Branch", true);
    form("menuLoad", kEdit, "Network", "&Load Distribution", "frmLoad", true);
    form("mnuEditNetworkConnViewer", kEdit, "Network", "Connectivity Viewer", "frmConnViewer", true);
    shell("mnuNetworkGenerator", kEdit, "Network", "Generator");  // no action
    form("mnuEditEEIData", kEdit, "", "EEI Data", "ShapeEditForm")->members = {{"setType", "3"}};
    form("nemuImportPowerDat", kEdit, "", "Map to RDI PowerDat", "frmPowerDat");
    form("mnuGISData", kEdit, "", "GIS Data Collection", "frmGISData", true);

    // Im/Ex
    form("mnuTQImEx", kImEx, "", "Import && Export", "frmTQImEx")->members = {{"strCat", ""}};
    form("mnuImportYearlyBusLMP", kImEx, "", "Import Yearly Bus LMP", "TQImport.ImportYearlyBusLMP");
    for (const char* v : {"26", "30", "32"}) {
        // The id and caption depend on v, so they are passed empty and filled in through the
        // pointer before the next pass adds an entry. For "26" the result is id
        // menuImportPSSERAW26, caption V26 and member version = 26.
        MenuEntry* m = form("", kImEx, "Import Network Data - PSS/E", "", "ImportPSSERAW");
        m->id = std::string("menuImportPSSERAW") + v;
        m->caption = std::string("V") + v;
        m->members = {{"version", v}};
    }
    // These ids carry "_V" before the number, unlike the PSS/E ones: "14" gives
    // menuImportPSLFEPC_V14. The caption V14 appears again under Identify Network Changes, so the
    // caption alone does not identify a command.
    for (const char* v : {"14", "15", "16", "17", "18"}) {
        MenuEntry* m = form("", kImEx, "Import Network Data - PSLF", "", "ImportPSLFEPC");
        m->id = std::string("menuImportPSLFEPC_V") + v;
        m->caption = std::string("V") + v;
        m->members = {{"version", v}};
    }
    form("menuDiffFromPSSE", kImEx, "", "Identify Network Changes - PSS/E", "DiffFromPSSE");
    // This list is separate from the import list above, so a version added to one does not appear
    // in the other.
    for (const char* v : {"14", "15", "16", "17"}) {
        MenuEntry* m = form("", kImEx, "Identify Network Changes - PSLF", "", "DiffFromPSLF");
        m->id = std::string("menuDiffFromPSLF_V") + v;
        m->caption = std::string("V") + v;
        m->members = {{"version", v}};
    }
    form("menuImportUpdateWithNewRawFile", kImEx, "", "Update Data with Network Data", "frmUpdateTQWithPSSE");

    // Simulation
    form("mnuStartSimulationItem", kSimu, "", "S&tart Simulation", "SimulationControl")->members = {{"cmdUpdate", "Go"}};
    form("mnuPostContingencyAnalysis", kSimu, "", "Single Hour Post-Contingency Analysis", "frmPostContingency");
    form("mnuHydroThermalCoord", kSimu, "", "Hydro Thermal Coordination", "frmHydroThermalCood");

    // Output
    form("menuSysSum", kOut, "", "System Data Summary", "frmSysSum", true);
    form("menuGSFOutput", kOut, "", "GSF Output", "frmGSFOutput", true);
    report("mnuPlotBus", "Bus", "PlotBus", "Bus");
    report("mnuPlotGenerator", "Generator", "PlotGenerator", "Generator");
    report("mnuPlotLine", "Transmission Line", "PlotLine", "Branch");
    report("mnuPlotContingency", "Monitored Line Under Contingency", "PlotContingency", "Contingency");
    report("mnuPlotInterface", "Transmission Interface", "PlotInterface", "Interface");
    report("mnuPlotNomogram", "Nomogram", "PlotNomogram", "Nomogram");
    // Phase Shifter and HVDC Line share a form, but each names its own result kind, so the file
    // check differs as well as setType.
    report("mnuPlotShifter", "Phase Shifter", "PlotShifter_HVDC", "Shifter", "1");
    report("mnuPlotHVDC", "HVDC Line", "PlotShifter_HVDC", "DCLine", "2");
    // Six summaries share PlotAZR and differ by setType and result kind. The numbers do not follow
    // the menu order: Combined is 6 but stands before System with 4, so a row that is moved must
    // keep its number.
    report("mnuAreaSummary", "Area Summary", "PlotAZR", "Area", "1");
    report("mnuPricingZoneSummary", "Pricing Zone Summary", "PlotAZR", "PricingZone", "2");
    report("mnuRegionSummary", "Region Summary", "PlotAZR", "Region", "3");
    report("mnuCombinedSummary", "Combined Area/Region Summary", "PlotAZR", "CombinedAreaRegion", "6");
    report("mnuSystemSummary", "System Summary", "PlotAZR", "System", "4");
    report("mnuOwnerSummary", "Owner Summary", "PlotAZR", "Owner", "5");
    shell("mnuCRRAllocation", kOut, "", "CRR Allocation");
    // An empty kind leaves out the result-file check, while the Report action keeps the guard.
    report("mnuSummaryReport", "Summary Report", "frmZOZIReport", "");
    report("mnuGenReportBySubType", "Generation Report By Subtype", "frmGenReportBySubType", "");
    // Undoes the flag that loading set, so the hourglass lasts until this form closes.
    report("menuDebugTool", "Analytical Tool for Single Hour", "DebugTool", "")->loadOnly = false;
    form("menuHourlySnapshot", kOut, "", "Hourly Dispatch Snapshot (PSSE or PSLF)", "frmOutputToPSSE");
    form("mnuGIS", kOut, "", "Visualization of System Utilization", "frmGIS", true);
    form("menuOutputRecording", kOut, "", "Output Recording", "frmOutputRecording", true);
    form("menuPythonPostProcess", kOut, "", "Python Post Processing", "PythonPostProcessing");

    // Utility
    form("mnuDatYearShift", kUtil, "", "Shift for Dat Files", "frmDatYearShift");
    form("menuAreaLoadAdjust", kUtil, "", "Area Load Adjust", "frmLoadDataAdjust");
    form("mnuMultipleCase", kUtil, "", "Multiple Cases Result Summary", "MultipleCaseResultSummary", true);
    form("mnuHourConverter", kUtil, "", "Hour-Calendar Day Conversion", "frmHourFormatConverter", true);
    form("menuMergeCaseResults", kUtil, "", "Merge Case Results from Distributed Runs", "frmMergeCaseResults", true);
    form("mnuCSV2MDB", kUtil, "", "Import CSV to MDB", "CSV2MDB");
    shell("menuBatchMode", kUtil, "", "Batch Mode Simulation");
    form("mnuAutomaticDownload", kUtil, "", "Update Data From Market", "AutomaticDownload");

    // Help
    shell("mnuHelpContents", kHelp, "", "&Contents");
    shell("mnuAbout", kHelp, "", "&About Tarvolen");
    return e;
}

}  // namespace

const std::vector<std::string>& TopMenus() {
    // Nothing derives this list from the entries, so a new top-level menu has to be added here as
    // well as in BuildEntries.
    static const std::vector<std::string> menus = {kWs, kDb, kEdit, kImEx, kSimu, kOut, kUtil, kHelp};
    return menus;
}

const std::vector<MenuEntry>& MenuEntries() {
    // Built once, on the first call. Being const it never grows afterwards, which is what keeps
    // the addresses returned by FindMenuEntry good.
    static const std::vector<MenuEntry> entries = BuildEntries();
    return entries;
}

// Compares ids exactly, case included. The pop-ups' own ids, such as "pop.ws.edit", are not in the
// table and give nullptr.
const MenuEntry* FindMenuEntry(const std::string& id) {
    for (const auto& e : MenuEntries())
        if (e.id == id) return &e;
    return nullptr;
}

std::string PlainCaption(const std::string& caption) {
    std::string out;
    for (std::size_t i = 0; i < caption.size(); ++i) {
        if (caption[i] == '&') {
            // A doubled mark stands for a literal "&": one is copied and the second skipped, so
            // "Import && Export" becomes "Import & Export".
            if (i + 1 < caption.size() && caption[i + 1] == '&') {
                out.push_back('&');
                ++i;
            }
            // A single mark is dropped and the letter after it is copied on the next pass, so
            // "E&xit" gives "Exit". A mark at the very end just disappears.
            continue;
        }
        out.push_back(caption[i]);
    }
    return out;
}

// Items without the "pop." prefix reuse ids of the table and so stand for the same commands as the
// menu bar. An unknown kind gives an empty list.
std::vector<PopupItem> PopupMenuItems(const std::string& kind) {
    if (kind == "Tarvolen")
        return {{"mnuWSNew", "&New"}, {"mnuWSDelete", "&Unload"},
                {"mnuExportWSProj", "&Export Workspace-Project Relation Info"}};
    if (kind == "Workspace")
        return {{"pop.ws.edit", "Edit Workspace"}, {"pop.ws.unload", "Unload Workspace"}, {"pop.ws.cancel", "Cancel"}};
    // For these two the kind is also the submenu's caption, so the pop-up is copied from the table
    // and follows later changes to it. "Project" yields seven items, from New to Scenario
    // Management.
    if (kind == "Project" || kind == "Case") {
        std::vector<PopupItem> items;
        for (const auto& e : MenuEntries())
            if (e.menu == kWs && e.submenu == kind) items.push_back({e.id, e.caption});
        return items;
    }
    if (kind == "Info") return {{"pop.info.add", "Add Record"}, {"pop.info.delete", "Delete Record"}};
    return {};
}

// Top-level menus are looked up with their "&" marks, submenus by plain caption. Menus not in the
// map, such as "&Help" or "Network", give "".
std::string MenuObjectName(const std::string& caption) {
    static const std::map<std::string, std::string> names = {
        {kEdit, "menuEdit"},         {kImEx, "menuImport"},       {kSimu, "menuSimulation"},
        {kOut, "menuReport"},        {kUtil, "menuUtility"},      {"Workspace", "mnuWorkspace"},
        {"Project", "mnuProject"},   {"Case", "menuCase"}};
    auto it = names.find(caption);
    return it == names.end() ? std::string() : it->second;
}

// "Tarvolen" takes the name of the Workspace submenu, whose three items it repeats, and Project
// and Case match MenuObjectName. "Workspace" and "Info" have names found only here.
std::string PopupMenuName(const std::string& kind) {
    if (kind == "Tarvolen") return "mnuWorkspace";
    if (kind == "Workspace") return "mnuPopUpWS";
    if (kind == "Project") return "mnuProject";
    if (kind == "Case") return "menuCase";
    if (kind == "Info") return "menuInfo";
    return {};
}

// The position is the category index used by ShortcutButtonsOf and categoryEnabled, so these
// cannot be reordered alone: 0 is proj, 5 output, 6 utility.
const std::array<const char*, kShortcutCategories>& ShortcutCategoryCaptions() {
    static const std::array<const char*, kShortcutCategories> captions = {"proj", "data", "edit", "im/ex",
                                                                          "simu", "output", "utility"};
    return captions;
}

std::array<ShortcutButton, kShortcutButtons> ShortcutButtonsOf(int category) {
    // Value-initialised, so slots a category does not fill keep an empty caption and stay hidden.
    std::array<ShortcutButton, kShortcutButtons> b{};
    // Fills from slot 0 in list order with no bounds test, so a list may hold at most
    // kShortcutButtons entries. Categories 0, 2 and 5 already use all ten.
    auto set = [&](std::initializer_list<ShortcutButton> list) {
        int i = 0;
        for (const auto& s : list) b[static_cast<std::size_t>(i++)] = s;
    };
    switch (category) {
        case 0:
            // "p dsty" runs Project > Unload, as "p unld" does.
            set({{"p new", "Project - New", "mnuProjectNewItem"},
                 {"p load", "Project - Load", "mnuProjectLoadItem"},
                 {"p unld", "Project - Unload", "mnuProjectRemoveItem"},
                 {"p dsty", "Project - Destroy", "mnuProjectRemoveItem"},
                 {"c new", "Case - New", "mnuCaseNewItem"},
                 {"c load", "Case - Load", "mnuCaseLoadItem"},
                 {"c unld", "Case - Unload", "mnuCaseRemoveItem"},
                 {"c dsty", "Case - Destroy", "mnuCaseDeleteItem"},
                 {"user", "User", "mnuUser"},
                 {"exit", "Exit", "mnuExit"}});
            break;
        // "scnro" names the Scenario Management entry of WS/Proj/Case, not its twin under
        // Database, so ItemEnabled judges it by the former menu's flag.
        case 1:
            set({{"track", "Track Change", "mnuTrackChange"},
                 {"scnro", "Scenario Management", "mnuScenarioMngt"},
                 {"hist", "Scenario History", "mnuScenarioHistory"},
                 {"apply", "Apply Scenario", "munScenarioAppendSelf"},
                 {"review", "Review Diff", "mnuReviewDiff"},
                 {"comp", "Database Comparison", "mnuDBCompare"},
                 {"check", "Data Sanity Checking", "mnuDataChecking"}});
            break;
        case 2:
            set({{"fuel", "Fuel", "mnuEditFuelItem"},
                 {"gen", "Generator", "mnuEditGenerationItem"},
                 {"area", "Area", "mnuEditLoadArea"},
                 {"regn", "Region", "mnuRegion"},
                 {"line", "Line Monitoring", "mnuMonitoredLine"},
                 {"intf", "Interface Monitoring", "mnuMonitoredInterface"},
                 {"nomo", "Nomogram Monitoring", "mnuNomogram"},
                 {"cont", "Contingency Monitoring", "mnuContingency"},
                 {"simu", "Simulation Control", "mnuEditSystemConfigurationItem"},
                 {"conn", "Connectivity Viewer", "mnuEditNetworkConnViewer"}});
            break;
        case 5:
            set({{"bus", "Bus", "mnuPlotBus"},
                 {"gen", "Generator", "mnuPlotGenerator"},
                 {"line", "Transmission Line", "mnuPlotLine"},
                 {"cont", "Monitored Line Under Contingency", "mnuPlotContingency"},
                 {"intf", "Transmission Interface", "mnuPlotInterface"},
                 {"nomo", "Nomogram", "mnuPlotNomogram"},
                 {"area", "Area", "mnuAreaSummary"},
                 {"regn", "Region", "mnuRegionSummary"},
                 {"crr", "CRR Allocation", "mnuCRRAllocation"},
                 {"summ", "Summary", "mnuSummaryReport"}});
            break;
        // The first three commands belong to the Output menu. After EnableProjectMenus this
        // category is on, yet ItemEnabled is false for those three because Output is off, while
        // the last two follow Utility, which is on.
        case 6:
            set({{"summ", "System Data Summary", "menuSysSum"},
                 {"GSF", "GSF Output", "menuGSFOutput"},
                 {"analyt", "Analytical Tool For Single Hour", "menuDebugTool"},
                 {"time", "Hour-Calendar Day Conversion", "mnuHourConverter"},
                 {"merg", "Merge Case Results from Distributed", "menuMergeCaseResults"}});
            break;
        // Categories 3 and 4 have captions on the bar but no buttons, so they end here with any
        // out-of-range index and return ten hidden buttons.
        default: break;
    }
    return b;
}

// The top-level menu wins: with "&Edit" set to false, "mnuRegion" is off even if its own flag is
// true.
bool MenuState::ItemEnabled(const std::string& id) const {
    const MenuEntry* e = FindMenuEntry(id);
    if (e) {
        // Uses find because a menu without a flag must count as enabled; the method is const, so
        // operator[] could not be used anyway.
        auto m = menuEnabled.find(e->menu);
        if (m != menuEnabled.end() && !m->second) return false;
    }
    // Ids outside the table also get here, having no menu to ask; without a flag of their own they
    // count as enabled.
    auto it = itemEnabled.find(id);
    return it == itemEnabled.end() || it->second;
}

namespace {
// Writes the flags that switch together with a case. WS/Proj/Case and Help are not touched, so
// with no flag set they count as enabled.
void SetCaseMenus(MenuState& s, bool on) {
    for (const char* menu : {kDb, kEdit, kSimu, kImEx, kOut}) s.menuEnabled[menu] = on;
    s.menuEnabled[kUtil] = true;
    // Covers data to output. Categories 0 and 6 do not follow the case switch, so each caller sets
    // them itself.
    for (int c = 1; c <= 5; ++c) s.categoryEnabled[static_cast<std::size_t>(c)] = on;
}
}  // namespace

// Switches off the utility category although the Utility menu itself stays on. Item flags are not
// written, so those left by an earlier EnableProjectMenus or EnableCaseMenus remain.
void DisableCaseMenus(MenuState& s) {
    SetCaseMenus(s, false);
    s.categoryEnabled[6] = false;
    s.categoryEnabled[0] = true;
}

// The same state object can be switched repeatedly, so the true values matter as much as the false
// ones: after EnableCaseMenus, New and Load are false and would stay so without an explicit true.
void EnableProjectMenus(MenuState& s) {
    SetCaseMenus(s, false);
    s.categoryEnabled[6] = true;
    s.categoryEnabled[0] = true;
    s.itemEnabled["mnuCaseNewItem"] = true;
    s.itemEnabled["mnuCaseLoadItem"] = true;
    s.itemEnabled["mnuCaseRemoveItem"] = false;
    s.itemEnabled["mnuCaseDeleteItem"] = false;
}

// Reverses the four case item flags of EnableProjectMenus; an item flag added to one routine needs
// its counterpart in the other. Items not listed, such as Create RT, keep the state they had.
void EnableCaseMenus(MenuState& s) {
    SetCaseMenus(s, true);
    s.categoryEnabled[6] = true;
    s.categoryEnabled[0] = true;
    s.itemEnabled["mnuCaseNewItem"] = false;
    s.itemEnabled["mnuCaseLoadItem"] = false;
    s.itemEnabled["mnuCaseRemoveItem"] = true;
    s.itemEnabled["mnuCaseDeleteItem"] = true;
}

}  // namespace tq::app
