/*
 * Holds the reserve panel as box texts and flags and moves it between the form and the database:
 * the owner's own row and its service rows in AreaRegionAS. Load fills the total block, resets the
 * services and hands over to LoadServices, which records the owner id and shape that the save
 * methods use, so loading must come first. Check judges only percent boxes, and the save methods
 * convert the texts without testing those ranges again. They open no transaction themselves, so
 * grouping them is up to the caller.
 */
#include "app/core/network/ReserveRequirements.h"

#include "app/core/fuels/LoadModule.h"
#include "app/core/network/ReserveCommands.h"
#include "app/core/shell/PublicText.h"
#include "common/db/Connection.h"
#include "common/db/Statement.h"
#include "common/NumberText.h"
#include "common/TextCase.h"

#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>

namespace tq::app {

namespace {

// This array and the two below run in parallel, each indexed by ASType - 1: a row with ASType 4
// uses index 3, which gives "spinning", "Spinning" and "SR". Reordering one of them would attach
// stored rows to the wrong service.
constexpr const char* kNames[kServiceCount] = {"regulation down", "load following down", "regulation up",
                                               "spinning",        "non spinning",        "load following up"};
constexpr const char* kCaptions[kServiceCount] = {"Regulation Down", "Load Following Down", "Regulation Up",
                                                  "Spinning",        "Non Spinning",        "Load Following Up"};
constexpr const char* kInfixes[kServiceCount] = {"RD", "FD", "RU", "SR", "NS", "FU"};

struct OwnerNames {
    const char* table;
    const char* key;
};

// Only these fixed names go into the SQL text.
OwnerNames NamesOf(ReserveOwner owner) {
    switch (owner) {
    case ReserveOwner::LoadArea: return {"LoadArea", "LoadAreaID"};
    case ReserveOwner::Region: return {"Region", "RegionID"};
    case ReserveOwner::Combined: return {"CombinedAreaRegion", "CombinedAreaRegionID"};
    }
    throw std::logic_error("unknown reserve owner");
}

// The enumerator's number is what AreaRegionAS.Type stores, so renumbering ReserveOwner would cut
// owners off from their existing rows.
long long TypeOf(ReserveOwner owner) { return static_cast<long long>(owner); }

std::string Number(const tq::db::Statement& st, int column, double fallback) {
    return FormatSingle(st.IsNull(column) ? fallback : st.GetDouble(column));
}
// The fallback is a fraction like the column itself, not a percentage: 0.1 shows as "10".
std::string Percent(const tq::db::Statement& st, int column, double fallbackFraction) {
    return PercentText(st.IsNull(column) ? fallbackFraction : st.GetDouble(column));
}
bool Flag(const tq::db::Statement& st, int column, bool fallback) {
    return st.IsNull(column) ? fallback : st.GetBool(column);
}
// The number form of a flag for the UPDATE statements; Flag turns it back into a bool on loading.
long long YesNo(bool b) { return b ? -1 : 0; }

// A percent box passes when its text is a number from 0 to 100.
bool PercentOk(const std::string& text) {
    // Without this test strtod would turn a word into 0, and the box would pass.
    if (!IsNumericText(text)) return false;
    const double v = std::strtod(text.c_str(), nullptr);
    return v >= 0.0 && v <= 100.0;
}
// Turns box text back into the stored fraction, "12.5" into 0.125. It tests nothing, so the range
// has to be settled by PercentOk beforehand.
double PercentValue(const std::string& text) { return std::strtod(text.c_str(), nullptr) / 100.0; }

std::string BetweenMessage(const std::string& what) {
    return "Please set a number between 0 and 100 for " + what + "!";
}

}  // namespace

// The index is used unchecked in these three functions and must lie between 0 and kServiceCount -
// 1.
const char* ServiceName(int index) { return kNames[index]; }
const char* ServiceCaption(int index) { return kCaptions[index]; }
const char* ServiceInfix(int index) { return kInfixes[index]; }

double ShapeMultiplierValue(const std::string& text) { return SingleStored(std::strtod(text.c_str(), nullptr)); }

std::string PercentText(double fraction) { return FormatSingle(100.0 * fraction); }

// The limits apply after the step: "99.5" up reaches 100.5 and gives "100", while "0.4" down
// reaches -0.6 and gives "0".
std::string StepPercentText(const std::string& text, bool up) {
    const double v = LeadingNumber(text) + (up ? 1.0 : -1.0);
    return FormatSingle(v < 0.0 ? 0.0 : v > 100.0 ? 100.0 : v);
}

// The rules exist because NewShape puts the name between "Shape_" and ".dat": a separator or ".."
// in it could lead the path out of the case folder.
std::string ShapeNameProblem(std::string_view name) {
    if (name.empty()) return "The shape name cannot be empty.";
    if (CharacterCount(name) > 40) return "The shape name must not be longer than 40 characters.";
    // The cast matters where char is signed: a byte of 128 or more, as in UTF-8 letters, would be
    // negative there and be refused as a control character.
    for (const char c : name)
        if (static_cast<unsigned char>(c) < 32 || c == 127 || c == '/' || c == '\\')
            return "The shape name must not hold \"/\", \"\\\" or control characters.";
    if (name.find("..") != std::string_view::npos) return "The shape name must not hold \"..\".";
    return {};
}

std::string ReserveShapeFileText(float value) {
    // 2008 is a leap year, hence 366 * 24 = 8784 hourly values.
    return FormatEEIYear(2008, std::vector<float>(366 * 24, value), EEIWidthRule::Always5);
}

// Columns are read by position, so the SELECT list and the indexes 0 to 12 must change together.
// The last argument of each helper is what a NULL column shows. When the row is gone, the boxes
// and the recorded owner stay as they were.
bool ReserveRequirements::Load(tq::db::Connection& db, long long ownerId) {
    const OwnerNames n = NamesOf(m_owner);
    tq::db::Statement st = db.Prepare(
        std::string("SELECT BaseLoadPercent, CommitmentReserve, GenerationPercent, MWReserve, LargestOnLineUnit, "
                    "CapMultiplier, ShapeAdderFlag, ShapeAdderID, ShapeAdderMultiplier, SpinPortion, EnforceReserve, "
                    "IfApplyUC, IfApplyED FROM ") +
        n.table + " WHERE " + n.key + " = ?1");
    st.Bind(1, ownerId);
    if (!st.Step()) return false;
    total.baseLoad = Percent(st, 0, 1.0);
    total.reserve = Percent(st, 1, 0.1);
    total.generation = Percent(st, 2, 0.0);
    total.mw = Number(st, 3, 0.0);
    total.largestUnit = Flag(st, 4, false);
    total.capMultiplier = Number(st, 5, 1.0);
    total.shapeFlag = Flag(st, 6, false);
    // total.shape is not set here: LoadServices looks the name up from this id while it fills the
    // lists. NULL counts as shape 1, the same value ShapeId falls back to.
    const long long shapeId = st.IsNull(7) ? 1 : st.GetInt64(7);
    total.shapeMultiplier = Number(st, 8, 1.0);
    total.spin = Percent(st, 9, 1.0);
    total.enforce = Flag(st, 10, false);
    total.commit = Flag(st, 11, true);
    total.dispatch = Flag(st, 12, true);
    // Has to precede LoadServices, which leaves the boxes of a service without a row untouched;
    // otherwise numbers of a previously loaded owner could remain there.
    ResetServices();
    LoadServices(db, ownerId, shapeId);
    return true;
}

// Resets the five number texts only. The three flags stay as they are, and the shape is chosen
// anew by LoadServices.
void ReserveRequirements::ResetServices() {
    for (ServiceBoxes& s : services) {
        s.baseLoad = s.generation = s.mw = s.capMultiplier = s.shapeMultiplier = "0";
    }
}

void ReserveRequirements::LoadServices(tq::db::Connection& db, long long ownerId, long long ownerShapeId) {
    // The save methods address their rows through m_id, and SaveServices gives m_ownerShapeId to
    // the rows it inserts.
    m_id = ownerId;
    m_ownerShapeId = ownerShapeId;
    const long long type = TypeOf(m_owner);
    // An owner without any service row gets one per service. They are shown
    // as the new rows they will be (the owner's shape, nothing else set) and
    // added only when the editor saves (SaveServices): looking changes
    // nothing. An owner with some of the rows gets none added; a service
    // without its row keeps what its boxes showed.
    std::string missingRows;
    // Each added SELECT supplies the ten columns of the main query: the ASType, seven NULLs, the
    // owner's shape and a last NULL. The NULLs pass through the same fallbacks as stored ones, so
    // the boxes show "0" and cleared flags.
    if (!HasAnyServiceRow(db, ownerId))
        for (int k = 1; k <= kServiceCount; ++k)
            missingRows += " UNION ALL SELECT " + std::to_string(k) +
                           ", NULL, NULL, NULL, NULL, NULL, NULL, NULL, ?3, NULL";

    // Slot 0 belongs to the total block and slots 1 to 6 to the services by ASType. All start with
    // the owner's shape, which a service without a row therefore keeps.
    long long shapeIds[kServiceCount + 1];
    for (long long& s : shapeIds) s = ownerShapeId;
    {
        tq::db::Statement st = db.Prepare(
            "SELECT ASType, EnforceReserve, BaseLoadPercent, GenerationPercent, MWReserve, LargestOnLineUnit, "
            "CapMultiplier, ShapeAdderFlag, ShapeAdderID, ShapeAdderMultiplier FROM AreaRegionAS "
            "WHERE Type = ?1 AND ID = ?2" + missingRows + " ORDER BY 1");
        st.Bind(1, type);
        st.Bind(2, ownerId);
        // The SQL text contains ?3 only when the substitute rows were added.
        if (!missingRows.empty()) st.Bind(3, ownerShapeId);
        while (st.Step()) {
            const long long k = st.GetInt64(0);
            // Guards the array accesses below: an ASType outside 1 to 6 has no box and would index
            // past services and shapeIds.
            if (k < 1 || k > kServiceCount) continue;
            ServiceBoxes& s = services[k - 1];
            s.enforce = Flag(st, 1, false);
            s.baseLoad = Percent(st, 2, 0.0);
            s.generation = Percent(st, 3, 0.0);
            s.mw = Number(st, 4, 0.0);
            s.largestUnit = Flag(st, 5, false);
            s.capMultiplier = Number(st, 6, 0.0);
            s.shapeFlag = Flag(st, 7, false);
            shapeIds[k] = st.IsNull(8) ? 1 : st.GetInt64(8);
            s.shapeMultiplier = Number(st, 9, 0.0);
        }
    }
    // Emptied first, so that loading again does not list the shapes twice.
    for (auto& list : shapeLists) list.clear();
    std::string selected[kServiceCount + 1];
    tq::db::Statement st = db.Prepare("SELECT ID, ShapeName FROM AreaRegionReserveShape ORDER BY ShapeName");
    while (st.Step()) {
        const long long id = st.GetInt64(0);
        const std::string name = st.GetText(1);
        for (int b = 0; b <= kServiceCount; ++b) {
            shapeLists[b].push_back(name);
            // The first match is kept. An id that no shape has leaves the name empty, which means
            // no selection.
            if (id == shapeIds[b] && selected[b].empty()) selected[b] = name;
        }
    }
    total.shape = selected[0];
    for (int k = 0; k < kServiceCount; ++k) services[k].shape = selected[k + 1];
}

// Two checks for each of the six services, 12 in all, stopping at the first failure. A message
// reads, for example, "Please set a number between 0 and 100 for AS spinning base load percent!".
std::string ReserveRequirements::CheckServices() const {
    for (int k = 0; k < kServiceCount; ++k) {
        const std::string name = std::string("AS ") + kNames[k];
        if (!PercentOk(services[k].baseLoad)) return BetweenMessage(name + " base load percent");
        if (!PercentOk(services[k].generation)) return BetweenMessage(name + " generation percent");
    }
    return {};
}

// The order of the tests decides which message appears when several boxes are wrong. MW amounts
// and multipliers are not judged here; saving takes the number their text begins with, or, for
// shape multipliers, reports text that is not numeric.
std::string ReserveRequirements::Check() const {
    if (m_owner == ReserveOwner::Region) {
        if (!PercentOk(total.generation)) return BetweenMessage("generation percent");
        if (!PercentOk(total.baseLoad)) return BetweenMessage("base load percent");
    } else if (m_owner == ReserveOwner::Combined) {
        if (!PercentOk(total.baseLoad)) return BetweenMessage("base load percent");
        if (!PercentOk(total.generation)) return BetweenMessage("generation percent");
    }
    // A load area skips these two tests as well and goes straight to its services.
    if (m_owner != ReserveOwner::LoadArea) {
        if (!PercentOk(total.reserve)) return BetweenMessage("reserve percent");
        if (!PercentOk(total.spin)) return BetweenMessage("spinning reserve");
    }
    return CheckServices();
}

// Writes to the row of the last loaded owner. The value list follows the parameter numbers, not
// the order of the boxes: the generation percent is ?2 and the reserve percent ?3.
void ReserveRequirements::SaveOwnerColumns(tq::db::Connection& db) const {
    const OwnerNames n = NamesOf(m_owner);
    db.Execute(std::string("UPDATE ") + n.table +
                   " SET BaseLoadPercent = ?1, GenerationPercent = ?2, CommitmentReserve = ?3, MWReserve = ?4, "
                   "SpinPortion = ?5, CapMultiplier = ?6" +
                   (m_owner == ReserveOwner::Region ? ", ReserveSelect = 0" : "") + " WHERE " + n.key + " = ?7",
               {PercentValue(total.baseLoad), PercentValue(total.generation), PercentValue(total.reserve),
                LeadingNumber(total.mw), PercentValue(total.spin), LeadingNumber(total.capMultiplier), m_id});
    db.Execute(std::string("UPDATE ") + n.table +
                   " SET EnforceReserve = ?1, IfApplyUC = ?2, IfApplyED = ?3, LargestOnLineUnit = ?4 WHERE " + n.key +
                   " = ?5",
               {YesNo(total.enforce), YesNo(total.commit), YesNo(total.dispatch), YesNo(total.largestUnit), m_id});
}

void ReserveRequirements::SaveTotalShape(tq::db::Connection& db, std::vector<PanelMessage>& messages) const {
    const OwnerNames n = NamesOf(m_owner);
    // The three updates share this ending, so each has its new value as ?1 and the owner id as ?2.
    const std::string where = std::string(" WHERE ") + n.key + " = ?2";
    // When the text is refused, the column keeps its stored multiplier; the flag and shape id
    // below are written either way.
    if (IsNumericText(total.shapeMultiplier))
        db.Execute(std::string("UPDATE ") + n.table + " SET ShapeAdderMultiplier = ?1" + where,
                   {ShapeMultiplierValue(total.shapeMultiplier), m_id});
    else
        messages.push_back({"Invalid Shape Adder Multiplier!", "Reserve shape check"});
    db.Execute(std::string("UPDATE ") + n.table + " SET ShapeAdderFlag = ?1" + where, {YesNo(total.shapeFlag), m_id});
    db.Execute(std::string("UPDATE ") + n.table + " SET ShapeAdderID = ?1" + where, {ShapeId(db, total.shape), m_id});
}

// The query selects a constant, so a NULL result can only mean that no row matched. LoadServices
// and SaveServices both ask here, which keeps the rows shown and the rows inserted in agreement.
bool ReserveRequirements::HasAnyServiceRow(tq::db::Connection& db, long long ownerId) const {
    return !db.Scalar("SELECT 1 FROM AreaRegionAS WHERE Type = ?1 AND ID = ?2 LIMIT 1", {TypeOf(m_owner), ownerId})
                .IsNull();
}

// Missing rows are inserted first because what follows is UPDATE only. An owner with just some of
// its rows gets none added, and the updates for the absent services match nothing.
void ReserveRequirements::SaveServices(tq::db::Connection& db, std::vector<PanelMessage>& messages) const {
    const long long type = TypeOf(m_owner);
    // An owner without any service row gets its six rows now, with the
    // owner's shape as they were shown.
    if (!HasAnyServiceRow(db, m_id))
        for (int k = 1; k <= kServiceCount; ++k)
            db.Execute("INSERT INTO AreaRegionAS (ID, Type, ASType, ShapeAdderID) VALUES (?1, ?2, ?3, ?4)",
                       {m_id, type, static_cast<long long>(k), m_ownerShapeId});
    // Fixes ?2 to ?4 as type, service and owner for all the updates below. That is why the first
    // one, which sets four columns, numbers its values ?1, ?5, ?6 and ?7.
    const char* where = " WHERE Type = ?2 AND ASType = ?3 AND ID = ?4";
    for (int k = 0; k < kServiceCount; ++k) {
        const ServiceBoxes& s = services[k];
        const long long as = k + 1;
        db.Execute(std::string("UPDATE AreaRegionAS SET BaseLoadPercent = ?1, GenerationPercent = ?5, MWReserve = ?6, "
                               "CapMultiplier = ?7") +
                       where,
                   {PercentValue(s.baseLoad), type, as, m_id, PercentValue(s.generation), LeadingNumber(s.mw),
                    LeadingNumber(s.capMultiplier)});
        db.Execute(std::string("UPDATE AreaRegionAS SET EnforceReserve = ?1") + where, {YesNo(s.enforce), type, as, m_id});
        db.Execute(std::string("UPDATE AreaRegionAS SET LargestOnLineUnit = ?1") + where,
                   {YesNo(s.largestUnit), type, as, m_id});
        if (IsNumericText(s.shapeMultiplier))
            db.Execute(std::string("UPDATE AreaRegionAS SET ShapeAdderMultiplier = ?1") + where,
                       {ShapeMultiplierValue(s.shapeMultiplier), type, as, m_id});
        else
            messages.push_back(
                {std::string("Invalid AS ") + kNames[k] + " Shape Adder Multiplier!", "Reserve shape check"});
        db.Execute(std::string("UPDATE AreaRegionAS SET ShapeAdderFlag = ?1") + where,
                   {YesNo(s.shapeFlag), type, as, m_id});
        db.Execute(std::string("UPDATE AreaRegionAS SET ShapeAdderID = ?1") + where,
                   {ShapeId(db, s.shape), type, as, m_id});
    }
}

// Sorting by ID makes the choice definite when several shapes share a name: the lowest ID wins.
long long ReserveRequirements::ShapeId(tq::db::Connection& db, std::string_view shapeName) {
    const tq::db::Value v = db.Scalar("SELECT ID FROM AreaRegionReserveShape WHERE ShapeName = ?1 ORDER BY ID LIMIT 1",
                                      {std::string(shapeName)});
    return v.IsNull() ? 1 : v.AsInt64();
}

// box must be from 0 to 6, since box - 1 indexes services. The row and the list entries come
// before the file, so if writing fails they remain and the exception's text is returned as the
// message.
std::vector<PanelMessage> ReserveRequirements::NewShape(tq::db::Connection& db, const std::string& caseFolder,
                                                        int box, std::string_view name) {
    if (name.empty()) return {};
    if (const std::string problem = ShapeNameProblem(name); !problem.empty()) return {{problem, ""}};
    if (!db.Scalar("SELECT ID FROM AreaRegionReserveShape WHERE ShapeName = ?1", {std::string(name)}).IsNull())
        return {{"Shape File already exists", "", MsgIcon::Information}};
    const std::string file = "Shape_" + std::string(name) + ".dat";
    db.Execute("INSERT INTO AreaRegionReserveShape (ShapeName, ShapeFile) VALUES (?1, ?2)", {std::string(name), file});
    // A shape made in the total block joins all seven lists. One made in a service box joins the
    // six service lists; the total block's list shows it once LoadServices refills it.
    for (int b = 0; b <= kServiceCount; ++b)
        if (b == box || b > 0) shapeLists[b].emplace_back(name);
    (box == 0 ? total.shape : services[box - 1].shape) = std::string(name);
    // The combined zone's total requirement starts at 10 MW every hour.
    const float value = (box == 0 && m_owner == ReserveOwner::Combined) ? 10.0f : 0.0f;
    try {
        WriteEEIYearFile((std::filesystem::path(caseFolder) / file).string(), 2008,
                         std::vector<float>(366 * 24, value), EEIWidthRule::Always5);
    } catch (const std::exception& e) {
        return {{e.what(), ""}};
    }
    return {};
}

}  // namespace tq::app
