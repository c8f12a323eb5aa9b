/*
 * Moves one load area at a time between the database and the editor's text boxes, and also creates
 * areas, renames them and adds load years. Select is the centre: it saves the area being left,
 * resets the boxes and loads the next one, and FillTree ends by going through it. Loading copies
 * the boxes into the m_loaded members, and a save is made only when the boxes differ from that
 * copy. Percentages are shown as whole percents and stored as fractions. Problems come back as
 * PanelMessage values for the caller to show.
 */
#include "app/core/network/LoadAreaEditor.h"

#include "app/core/fuels/LoadModule.h"
#include "app/core/network/ReserveCommands.h"
#include "app/core/shell/PublicText.h"
#include "common/CalendarDate.h"
#include "common/db/Catalog.h"
#include "common/db/Connection.h"
#include "common/db/Statement.h"
#include "common/TextCase.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <utility>

namespace tq::app {

namespace {

constexpr const char* kInputsCheck = "Reserve inputs check";

// Text that is no number reads as 0, so callers ask IsNumericText first.
double Num(const std::string& text) { return std::strtod(text.c_str(), nullptr); }

// Cuts spaces and tabs at both ends. A text of nothing else becomes empty, which Rename refuses
// and NewYear takes as nothing to do.
std::string Trimmed(std::string_view s) {
    const auto b = s.find_first_not_of(" \t");
    if (b == std::string_view::npos) return {};
    const auto e = s.find_last_not_of(" \t");
    return std::string(s.substr(b, e - b + 1));
}

}  // namespace

// The position in this list is the number kept in MCDistribution, so the order must stay. A
// further entry also needs the upper bound 2 in LoadArea raised.
const std::vector<std::string>& DistributionNames() {
    static const std::vector<std::string> names = {"0-Uniform Distribution", "1-Normal Distribution",
                                                   "2-LogNormal Distribution"};
    return names;
}

// The name becomes part of a file name. "Load_", "_", a four-digit year and ".dat" take 5 + 1 + 4
// + 4 = 14 characters, so 241 for the name makes 255 in total.
std::string AreaNameProblem(std::string_view name) {
    if (name.empty()) return "The area name cannot be empty.";
    // "Load_<name>_<year>.dat" must fit LoadAreaLoad.LoadFile.
    if (CharacterCount(name) > 241) return "The area name must not be longer than 241 characters.";
    // Where char is signed, a byte of an accented letter is negative and would pass for a control
    // character without the cast. Slashes are barred because they would turn the file name into a
    // path.
    for (const char c : name)
        if (static_cast<unsigned char>(c) < 32 || c == 127 || c == '/' || c == '\\')
            return "The area name must not hold \"/\", \"\\\" or control characters.";
    if (name.find("..") != std::string_view::npos) return "The area name must not hold \"..\".";
    return {};
}

LoadAreaEditor::LoadAreaEditor() {
    ApplyResetValues();
    // ApplyResetValues does not touch the boxes set from here on, so they get their first texts in
    // the constructor.
    requirements.total.generation = "0";
    for (ServiceBoxes& service : requirements.services) service.generation = "0";
    extras.loadScalar = "100";
    extras.lossPercent = "0";
    extras.baseLoadMW = "0";
}

// Runs on construction and again in Select before the area's own values are read, so these texts
// remain when there is no area to load.
void LoadAreaEditor::ApplyResetValues() {
    requirements.total.baseLoad = "100";
    requirements.total.reserve = "10";
    requirements.total.mw = "0";
    extras.variation = "0";
    extras.percentile = "0.5";
    // The services' "Generation %" boxes, like the check boxes and combos,
    // keep what they show.
    for (ServiceBoxes& service : requirements.services)
        service.baseLoad = service.mw = service.capMultiplier = service.shapeMultiplier = "0";
}

// Ends with the last area of the list selected, or none when the list is empty. Messages from
// saving the old area come before those of the selection.
std::vector<PanelMessage> LoadAreaEditor::FillTree(tq::db::Connection& db) {
    std::vector<LoadAreaNode> fresh;
    // The narrower query joins Region, so an area whose RegionID matches no region is left out. A
    // region without an ExternalSys value counts as not external.
    tq::db::Statement st = db.Prepare(
        wholeSystem ? "SELECT LoadAreaID, LoadAreaName FROM LoadArea ORDER BY LoadAreaName"
                    : "SELECT LoadArea.LoadAreaID, LoadArea.LoadAreaName FROM LoadArea INNER JOIN Region ON "
                      "Region.RegionID = LoadArea.RegionID WHERE COALESCE(Region.ExternalSys, 0) = 0 "
                      "ORDER BY LoadArea.LoadAreaName");
    while (st.Step()) fresh.push_back({st.GetInt64(0), st.GetText(1)});
    // The area shown is saved under its own identifier before the tree changes.
    std::vector<PanelMessage> messages = SaveCurrent(db);
    nodes = std::move(fresh);
    // The old index means nothing in the new list. Clearing it also makes the SaveCurrent inside
    // Select return without writing.
    currentNode = -1;
    currentId = 0;
    currentName.clear();
    std::vector<PanelMessage> more = Select(db, nodes.empty() ? -1 : static_cast<int>(nodes.size()) - 1);
    messages.insert(messages.end(), more.begin(), more.end());
    return messages;
}

std::vector<PanelMessage> LoadAreaEditor::Select(tq::db::Connection& db, int node) {
    // Must come first: it reads the boxes and currentId that the following lines overwrite.
    std::vector<PanelMessage> messages = SaveCurrent(db);
    ApplyResetValues();
    // An index outside the list counts as no selection.
    currentNode = node >= 0 && node < static_cast<int>(nodes.size()) ? node : -1;
    extras.distribution = 0;
    years.clear();
    regionName.clear();
    if (currentNode < 0) {
        currentId = 0;
        currentName.clear();
        // The reset boxes become the comparison copy, so an empty selection does not look changed.
        m_loadedTotal = requirements.total;
        m_loadedServices = requirements.services;
        m_loadedExtras = extras;
        return messages;
    }
    currentId = nodes[currentNode].id;
    currentName = nodes[currentNode].name;
    LoadArea(db);
    return messages;
}

// Fills the boxes from the area's row. If the row is gone, the reset values stay and the
// comparison copy is not renewed; SaveCurrent still writes nothing then, because it checks that
// the row exists.
void LoadAreaEditor::LoadArea(tq::db::Connection& db) {
    tq::db::Statement st = db.Prepare(
        "SELECT EnforceReserve, IfApplyUC, IfApplyED, CapMultiplier, LargestOnLineUnit, SpinPortion, BaseLoadPercent, "
        "CommitmentReserve, GenerationPercent, MWReserve, MCVariation, MCPercentile, MCDistribution, LossPercentage, "
        "BaseLoadMW, LoadProfileScalar, ShapeAdderMultiplier, ShapeAdderFlag, ShapeAdderID, "
        "(SELECT RegionName FROM Region WHERE Region.RegionID = LoadArea.RegionID) FROM LoadArea WHERE LoadAreaID = ?1");
    st.Bind(1, currentId);
    if (!st.Step()) return;
    const auto num = [&](int c, double fallback) { return FormatSingle(st.IsNull(c) ? fallback : st.GetDouble(c)); };
    // Fallbacks for null columns are given in stored units: 0.1 for CommitmentReserve stands for
    // the 10 that ApplyResetValues puts in the box.
    const auto pct = [&](int c, double fallback) { return PercentText(st.IsNull(c) ? fallback : st.GetDouble(c)); };
    const auto flag = [&](int c, bool fallback) { return st.IsNull(c) ? fallback : st.GetBool(c); };
    TotalBoxes& t = requirements.total;
    t.enforce = flag(0, false);
    t.commit = flag(1, true);
    t.dispatch = flag(2, true);
    t.capMultiplier = num(3, 1.0);
    t.largestUnit = flag(4, false);
    t.spin = pct(5, 1.0);
    t.baseLoad = pct(6, 1.0);
    t.reserve = pct(7, 0.1);
    t.generation = pct(8, 0.0);
    t.mw = num(9, 0.0);
    extras.variation = num(10, 0.0);
    extras.percentile = num(11, 0.5);
    extras.distribution = st.IsNull(12) ? 0 : st.GetInt(12);
    // Keeps the number usable as an index into DistributionNames, which has three entries.
    if (extras.distribution < 0 || extras.distribution > 2) extras.distribution = 0;
    extras.lossPercent = pct(13, 0.0);
    extras.baseLoadMW = num(14, 0.0);
    extras.loadScalar = pct(15, 1.0);
    t.shapeMultiplier = num(16, 1.0);
    t.shapeFlag = flag(17, false);
    const long long shapeId = st.IsNull(18) ? 1 : st.GetInt64(18);
    regionName = st.IsNull(19) ? "" : st.GetText(19);
    years.clear();
    // Reading by rowid normally gives the years in the order they were added, which matches
    // NewYear appending a new one at the end.
    tq::db::Statement y = db.Prepare("SELECT Year FROM LoadAreaLoad WHERE LoadAreaID = ?1 ORDER BY rowid");
    y.Bind(1, currentId);
    while (y.Step()) years.push_back(y.GetInt(0));
    // The services must be loaded before the copies below are taken, or the area would look
    // changed at once.
    requirements.LoadServices(db, currentId, shapeId);
    m_loadedTotal = requirements.total;
    m_loadedServices = requirements.services;
    m_loadedExtras = extras;
}

// The comparison is with the last load or save, so a value set back by hand leaves nothing to
// write.
bool LoadAreaEditor::Changed() const {
    return !(requirements.total == m_loadedTotal) || !(requirements.services == m_loadedServices) ||
           !(extras == m_loadedExtras);
}

// Saves the shown area if its boxes changed. A refused box is reported and its column left out of
// the UPDATE, while the accepted ones are still written. The callers go on to the next area either
// way.
std::vector<PanelMessage> LoadAreaEditor::SaveCurrent(tq::db::Connection& db) {
    std::vector<PanelMessage> messages;
    // While firstSelection is set, one call is used up to clear it and nothing is saved.
    if (firstSelection) {
        firstSelection = false;
        return messages;
    }
    if (currentNode < 0 || currentName.empty() || currentId == 0 || !Changed()) return messages;
    // The area may have been deleted while it was shown; its boxes are then dropped without a
    // message.
    if (db.Scalar("SELECT COUNT(*) FROM LoadArea WHERE LoadAreaID = ?1", {currentId}).AsInt64() == 0) return messages;

    const TotalBoxes& t = requirements.total;
    // Columns and values are gathered as pairs, so leaving out a refused column cannot shift the
    // values of the others.
    std::vector<std::pair<const char*, tq::db::Value>> set;
    // True is stored as -1, so SQL that tests these columns for 1 would miss it.
    const auto yes = [](bool b) { return tq::db::Value(static_cast<long long>(b ? -1 : 0)); };
    const auto refuse = [&](const char* text, const char* title = kInputsCheck) {
        messages.push_back({text, title});
    };
    // A text of 12.5 is stored as 0.125. The limits 0 and 100 are accepted, while 100.1 is refused
    // and the stored value stays.
    const auto percent = [&](const char* column, const std::string& text, const char* message) {
        if (IsNumericText(text) && Num(text) >= 0.0 && Num(text) <= 100.0) set.emplace_back(column, Num(text) / 100.0);
        else refuse(message);
    };
    // The check boxes need no validation, so the list is never empty and the UPDATE always has
    // something to set.
    set.emplace_back("EnforceReserve", yes(t.enforce));
    set.emplace_back("IfApplyUC", yes(t.commit));
    set.emplace_back("IfApplyED", yes(t.dispatch));
    if (IsNumericText(t.capMultiplier)) set.emplace_back("CapMultiplier", Num(t.capMultiplier));
    else refuse("Invalid Largest Committed Unit Multiplier!");
    set.emplace_back("LargestOnLineUnit", yes(t.largestUnit));
    percent("SpinPortion", t.spin, "Invalid Spin Reserve Percentage!");
    percent("BaseLoadPercent", t.baseLoad, "Invalid Base Load Percent!");
    percent("CommitmentReserve", t.reserve, "Invalid Reserve Percent!");
    percent("GenerationPercent", t.generation, "Invalid Generation Percent!");
    if (IsNumericText(t.mw) && Num(t.mw) >= 0.0) set.emplace_back("MWReserve", Num(t.mw));
    else refuse("Invalid MW Reserve!");
    // Monte Carlo settings: a text that is no number is left out silently.
    for (const auto& [column, text] : {std::pair{"MCVariation", &extras.variation},
                                       std::pair{"MCPercentile", &extras.percentile}}) {
        if (!IsNumericText(*text)) continue;
        if (Num(*text) >= 0.0) set.emplace_back(column, Num(*text));
        else refuse("Invalid Variation for Load!", "Monte Carlo inputs check");
    }
    set.emplace_back("MCDistribution", static_cast<long long>(extras.distribution));
    if (IsNumericText(extras.lossPercent)) set.emplace_back("LossPercentage", Num(extras.lossPercent) / 100.0);
    else refuse("Invalid Loss Percentage!");
    if (IsNumericText(extras.baseLoadMW)) set.emplace_back("BaseLoadMW", Num(extras.baseLoadMW));
    else refuse("Invalid Load MW!");
    if (IsNumericText(extras.loadScalar)) set.emplace_back("LoadProfileScalar", Num(extras.loadScalar) / 100.0);
    else refuse("Invalid Base Load Adjustment!");
    if (IsNumericText(t.shapeMultiplier))
        set.emplace_back("ShapeAdderMultiplier", ShapeMultiplierValue(t.shapeMultiplier));
    else refuse("Invalid Shape Adder Multiplier!", "Reserve shape check");
    set.emplace_back("ShapeAdderFlag", yes(t.shapeFlag));
    set.emplace_back("ShapeAdderID", ReserveRequirements::ShapeId(db, t.shape));

    // Column names come from the fixed list above only.
    std::string sql = "UPDATE LoadArea SET ";
    tq::db::Params params;
    // Placeholders are numbered by position: with three columns the values take ?1 to ?3 and the
    // area's ID takes ?4. The parameters must be pushed in the same order.
    for (std::size_t i = 0; i < set.size(); ++i) {
        sql += std::string(i ? ", " : "") + set[i].first + " = ?" + std::to_string(i + 1);
        params.push_back(set[i].second);
    }
    sql += " WHERE LoadAreaID = ?" + std::to_string(set.size() + 1);
    params.push_back(currentId);

    tq::db::Transaction tx(db);
    db.Execute(sql, params);
    // Services that fail their check are reported and not saved, but the area's own row is still
    // committed below.
    if (const std::string failed = requirements.CheckServices(); !failed.empty()) messages.push_back({failed, ""});
    else requirements.SaveServices(db, messages);
    tx.Commit();
    // The copy takes the boxes as shown, refused texts included, so leaving the area without a
    // further edit neither saves again nor repeats the messages.
    m_loadedTotal = requirements.total;
    m_loadedServices = requirements.services;
    m_loadedExtras = extras;
    return messages;
}

// Adds a row with starting values and returns an empty message on success. nodes is not touched,
// so the area can appear only after a FillTree whose query takes it in.
PanelMessage LoadAreaEditor::NewArea(tq::db::Connection& db, std::string_view name) {
    if (const std::string problem = AreaNameProblem(name); !problem.empty()) return {problem, "", MsgIcon::Critical};
    tq::db::Statement st = db.Prepare("SELECT LoadAreaName FROM LoadArea");
    while (st.Step())
        if (st.GetText(0) == name)
            return {"This loadarea name is existing in database. Please use a new load area name", "",
                    MsgIcon::Critical};
    // As an auto-number does, a new area never takes an identifier the case
    // still uses: a deleted area's buses and units keep theirs, and would
    // otherwise come to the new area.
    long long id = 1;
    {
        std::vector<std::string> tables;
        // The tables are found through the schema, so one that gains a LoadAreaID column later is
        // searched without a change here.
        tq::db::Statement st = db.Prepare(
            "SELECT m.name FROM sqlite_master AS m JOIN pragma_table_info(m.name) AS p "
            "WHERE m.type = 'table' AND p.name = 'LoadAreaID' COLLATE NOCASE ORDER BY m.name");
        while (st.Step()) tables.push_back(st.GetText(0));
        for (const std::string& table : tables) {
            // Text and null entries are skipped, and a fraction is cut to its whole part. If
            // LoadArea ends at 4 but another table still holds 7, the new ID is 8; with no numbers
            // anywhere it stays 1.
            const tq::db::Value top = db.Scalar("SELECT MAX(CAST(LoadAreaID AS INTEGER)) FROM " +
                                                tq::db::QuoteIdentifier(table) +
                                                " WHERE typeof(LoadAreaID) IN ('integer', 'real')");
            if (!top.IsNull()) id = std::max<long long>(id, top.AsInt64() + 1);
        }
    }
    // Columns not named here take the table's defaults; where that is null, the LoadArea method
    // supplies its fallback.
    db.Execute(
        "INSERT INTO LoadArea (LoadAreaID, LoadAreaName, SpinPortion, BaseLoadPercent, CommitmentReserve, MWReserve, "
        "RegionID, MCVariation, MCPercentile, MCDistribution) VALUES (?1, ?2, 1.0, 1.0, 0.1, 0, 0, 0, 50, 0)",
        {id, std::string(name)});
    return {};
}

// Changes the name in one transaction, by LoadAreaID where the table has it and by the old name
// elsewhere. An unchanged name returns before anything is written.
LoadAreaEditor::RenameResult LoadAreaEditor::Rename(tq::db::Connection& db, std::string_view newName) {
    if (currentNode < 0 || currentName.empty()) return {false, {"Please select a load area.", ""}};
    const std::string name = Trimmed(newName);
    if (name.empty()) return {false, {"The area name cannot be empty.", "", MsgIcon::None}};
    if (name == currentName) return {};
    if (const std::string problem = AreaNameProblem(name); !problem.empty()) return {false, {problem, ""}};
    if (db.Scalar("SELECT COUNT(*) FROM LoadArea WHERE LoadAreaName = ?1 COLLATE NOCASE", {name}).AsInt64() > 0)
        return {false, {"This loadarea name is duplicate!", "", MsgIcon::Information}};
    // The tables linked by name need the old name in their WHERE, after which currentName is
    // replaced.
    const std::string old = currentName;
    {
        tq::db::Transaction tx(db);
        db.Execute("UPDATE LoadArea SET LoadAreaName = ?1 WHERE LoadAreaID = ?2", {name, currentId});
        // Builds the same pattern as NewYear: the name West and the year 2030 give
        // Load_West_2030.dat. Files on disk keep their old names, hence the closing message.
        db.Execute("UPDATE LoadAreaLoad SET LoadFile = 'Load_' || ?1 || '_' || Year || '.dat' WHERE LoadAreaID = ?2",
                   {name, currentId});
        db.Execute("UPDATE Temporal_Data SET Name = ?1 WHERE Name = ?2 AND Type = 'AREA'", {name, old});
        // What else names the area: its loss monitoring and its patterns and derations.
        db.Execute("UPDATE LossInterface SET LossInterfaceName = ?1 WHERE LossInterfaceName = ?2",
                   {name + "_Area", old + "_Area"});
        db.Execute("UPDATE LoadAreaLoadPattern SET AreaName = ?1 WHERE AreaName = ?2", {name, old});
        db.Execute("UPDATE GenCapacityDeration SET AreaName = ?1 WHERE AreaName = ?2", {name, old});
        tx.Commit();
    }
    // The members follow only after the commit, so a failed statement leaves the name shown equal
    // to the one in the database.
    currentName = name;
    if (currentNode >= 0) nodes[currentNode].name = name;
    return {true, {"Please rename your load data files accordingly.", "", MsgIcon::Information}};
}

// Adds a year to the current area: first the LoadAreaLoad row, then a load file of zeros in the
// case folder.
PanelMessage LoadAreaEditor::NewYear(tq::db::Connection& db, const std::string& caseFolder, std::string_view yearText) {
    const std::string text = Trimmed(yearText);
    // A currentId of 0 stands for no area, which fits with NewArea giving out IDs from 1 upwards.
    if (text.empty() || currentId == 0) return {};
    char* end = nullptr;
    const long year = std::strtol(text.c_str(), &end, 10);
    // strtol must have used up the whole text, so "2030a" and "abc" are refused. The range keeps
    // the year at four digits, which the length limit in AreaNameProblem counts on.
    if (*end != '\0' || year < 1000 || year > 9999) return {"Please input proper data type", ""};
    for (int y : years)
        if (y == year) return {"Simulation year already exists", "", MsgIcon::Information};
    const std::string file = "Load_" + currentName + "_" + std::to_string(year) + ".dat";
    db.Execute("INSERT INTO LoadAreaLoad (LoadAreaID, Year, LoadFile) VALUES (?1, ?2, ?3)",
               {currentId, static_cast<long long>(year), file});
    years.push_back(static_cast<int>(year));
    // A file that cannot be written is told; the year's row stays listed.
    try {
        // The file gets one zero for each hour of the year: 365 * 24 = 8760 values, or 8784 in a
        // leap year.
        WriteEEIYearFile((std::filesystem::path(caseFolder) / file).string(), static_cast<int>(year),
                         std::vector<float>(static_cast<std::size_t>(DaysInYear(static_cast<int>(year))) * 24, 0.0f),
                         EEIWidthRule::Always5);
    } catch (const std::exception& e) {
        return {e.what(), ""};
    }
    return {};
}

}  // namespace tq::app
