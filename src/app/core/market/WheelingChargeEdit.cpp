/*
 * Works out which branches a wheeling charge covers, and edits one charge. WheelingNetwork reads
 * regions, areas, buses and branches once and indexes the branches by the area pair they join;
 * Derive answers from that index without touching the database. WheelingChargeEdit loads a charge
 * into public fields and four lists, and its add and remove methods move entries between the
 * available lists and the from and to sides. Those methods do not derive anew: the branches and
 * the label change only when UpdateBranches runs. Save checks the input, then rewrites the charge
 * and its definition rows in one transaction.
 */
#include "app/core/market/WheelingChargeEdit.h"

#include "app/core/market/MarketData.h"
#include "app/core/shell/ShellErrors.h"
#include "app/prompt/Prompt.h"
#include "common/ListViewOrder.h"
#include "common/db/Connection.h"
#include "common/db/Statement.h"

#include <algorithm>
#include <cstdint>
#include <exception>
#include <set>
#include <stdexcept>

namespace tq::app::market {

namespace {

// Packs an ordered area pair into one number, `from` in the upper 32 bits: (2, 3) gives 2 *
// 4294967296 + 3 = 8589934595, while (3, 2) gives 12884901890. Casting `to` through 32 bits keeps
// a negative id from spilling into the upper half. Ids must fit in 32 bits, or two pairs could
// share a key.
std::uint64_t PairKey(long long from, long long to) {
    return (static_cast<std::uint64_t>(static_cast<std::uint32_t>(from)) << 32) | static_cast<std::uint32_t>(to);
}

}  // namespace

WheelingNetwork::WheelingNetwork(tq::db::Connection& db) {
    {
        tq::db::Statement st = db.Prepare("SELECT RegionID, RegionName, ExternalSys FROM Region ORDER BY rowid");
        while (st.Step()) {
            m_regionIndex.emplace(st.GetInt64(0), m_regions.size());
            m_regions.push_back({st.GetInt64(0), st.GetText(1), st.GetBool(2)});
        }
    }
    {
        tq::db::Statement st = db.Prepare("SELECT LoadAreaID, LoadAreaName, RegionID FROM LoadArea ORDER BY rowid");
        while (st.Step()) {
            m_areaIndex.emplace(st.GetInt64(0), m_areas.size());
            m_areas.push_back({st.GetInt64(0), st.GetText(1), st.GetInt64(2)});
            m_regionAreas[st.GetInt64(2)].push_back(st.GetInt64(0));
        }
    }
    {
        tq::db::Statement st = db.Prepare("SELECT BusID, Name, LoadAreaID FROM Bus");
        while (st.Step()) m_buses.emplace(st.GetInt64(0), std::make_pair(st.GetText(1), st.GetInt64(2)));
    }
    tq::db::Statement st = db.Prepare("SELECT BranchID, FromBus, ToBus, CKT FROM Branch ORDER BY BranchID");
    while (st.Step()) {
        const auto f = m_buses.find(st.GetInt64(1)), t = m_buses.find(st.GetInt64(2));
        // A branch with an unknown end bus has no area pair and is left out; Derive relies on this
        // when it calls m_buses.at.
        if (f == m_buses.end() || t == m_buses.end()) continue;
        // Filed once, under the direction it is stored in, which is why Derive looks up both
        // orders. The size before the push is the index the branch is about to get.
        m_ties[PairKey(f->second.second, t->second.second)].push_back(m_branches.size());
        m_branches.push_back({st.GetInt64(0), st.GetInt64(1), st.GetInt64(2), st.GetText(3)});
    }
}

const WheelingNetwork::Area* WheelingNetwork::FindArea(long long id) const {
    const auto i = m_areaIndex.find(id);
    return i == m_areaIndex.end() ? nullptr : &m_areas[i->second];
}

const WheelingNetwork::Region* WheelingNetwork::FindRegion(long long id) const {
    const auto i = m_regionIndex.find(id);
    return i == m_regionIndex.end() ? nullptr : &m_regions[i->second];
}

// Replaces each region by its areas in table order; a region without areas adds nothing. Ids are
// not made unique, so an area listed on its own and again through its region appears twice.
std::vector<long long> WheelingNetwork::Expand(const std::vector<AreaRegionEntry>& side) const {
    std::vector<long long> ids;
    for (const AreaRegionEntry& e : side) {
        if (!e.region) {
            ids.push_back(e.id);
            continue;
        }
        const auto i = m_regionAreas.find(e.id);
        if (i != m_regionAreas.end()) ids.insert(ids.end(), i->second.begin(), i->second.end());
    }
    return ids;
}

// Tries each from area against each to area. A branch stored from `a` to `b` is forward, one
// stored from `b` to `a` backward, and `seen` lists a branch once per direction. `found` counts
// repeats as well: with area 1 twice on the from side, area 2 once on the to side and one branch
// stored each way between them, `found` is 4 and the result has 2 entries.
std::vector<WheelingBranch> WheelingNetwork::Derive(const std::vector<AreaRegionEntry>& from,
                                                    const std::vector<AreaRegionEntry>& to,
                                                    std::size_t* found) const {
    std::vector<WheelingBranch> out;
    std::set<std::pair<long long, bool>> seen;
    std::size_t finds = 0;
    const auto append = [&](long long a, long long b, bool forward) {
        const auto i = m_ties.find(PairKey(a, b));
        if (i == m_ties.end()) return;
        for (std::size_t pos : i->second) {
            const BranchRow& r = m_branches[pos];
            ++finds;
            if (!seen.insert({r.id, forward}).second) continue;
            out.push_back({r.id, r.fromBus, r.toBus, m_buses.at(r.fromBus).first, m_buses.at(r.toBus).first, r.ckt,
                           forward});
        }
    };
    const std::vector<long long> f = Expand(from), t = Expand(to);
    for (long long a : f)
        for (long long b : t) {
            append(a, b, true);
            append(b, a, false);
        }
    if (found) *found = finds;
    return out;
}

// The order ties several places together: the constructor reads column i at position i + 5 into
// numbers[i], and Save binds it as parameter i + 6.
const std::array<const char*, 10> WheelingChargeEdit::kNumberColumns{
    "ForwardTariff",  "BackwardTariff",  "ForwardMW2", "BackwardMW2",    "ForwardTariff2",
    "BackwardTariff2", "ForwardMW3",     "BackwardMW3", "ForwardTariff3", "BackwardTariff3"};

WheelingChargeEdit::~WheelingChargeEdit() = default;

WheelingChargeEdit::WheelingChargeEdit(tq::db::Connection& db, Prompt& prompt, const std::string& wheelingName,
                                       bool ifWarning, const WheelingNetwork* net)
    : m_db(db), m_prompt(prompt), m_ifWarning(ifWarning), m_wheelingName(wheelingName), m_loadedName(wheelingName) {
    // Only the pointer to a passed network is kept, so it has to outlive the editor; without one
    // the editor reads and owns its own.
    if (!net) {
        m_ownNet = std::make_unique<WheelingNetwork>(db);
        net = m_ownNet.get();
    }
    m_net = net;
    // Stored names carry a leading character that is not shown for editing: "WNorth" becomes
    // "North", and Save puts the W back.
    nameText = wheelingName.empty() ? "" : wheelingName.substr(1);
    std::string columns = "ID, IfExempt, Commitment, Dispatch, Type";
    for (const char* c : kNumberColumns) columns += std::string(", ") + c;
    tq::db::Statement st = m_db.Prepare("SELECT " + columns + " FROM WheelingCharge WHERE Name = ?1 ORDER BY ID");
    st.Bind(1, wheelingName);
    if (!st.Step()) {
        m_prompt.MessageBox("Error has been detected in database!");
        return;
    }
    m_id = st.GetInt64(0);
    ifExempt = st.GetBool(1);
    commitment = st.GetBool(2);
    dispatch = st.GetBool(3);
    typeText = st.IsNull(4) ? "" : st.GetText(4);
    // Pairs each field as first shown with the raw column value, and Save consults the pairs when
    // it builds its parameters. The number texts are only single precision, so the raw value can
    // hold digits the text lacks.
    m_keptExempt = {ifExempt, st.GetValue(1)};
    m_keptCommitment = {commitment, st.GetValue(2)};
    m_keptDispatch = {dispatch, st.GetValue(3)};
    for (std::size_t i = 0; i < numbers.size(); ++i) {
        numbers[i] = FormatSingle(static_cast<float>(st.GetDouble(static_cast<int>(i) + 5)));
        m_keptNumbers[i] = {numbers[i], st.GetValue(static_cast<int>(i) + 5)};
    }

    std::set<long long> usedAreas, usedRegions;
    tq::db::Statement def =
        m_db.Prepare("SELECT Type, AreaRegionID FROM WheelingChargeDefinition WHERE ID = ?1 ORDER BY rowid");
    def.Bind(1, m_id);
    while (def.Step()) {
        const long long type = def.GetInt64(0), id = def.GetInt64(1);
        // 11 and 12 are a region and an area on the from side, 21 and 22 the same on the to side;
        // Save writes these codes. Rows with another code are skipped here and go when Save
        // replaces the definition.
        std::vector<AreaRegionEntry>* side = (type == 11 || type == 12) ? &fromList
                                             : (type == 21 || type == 22) ? &toList
                                                                          : nullptr;
        if (!side) continue;
        if (type == 11 || type == 21) {
            const auto* r = m_net->FindRegion(id);
            if (!r) continue;  // a deleted region: dropped at the next OK
            side->push_back({r->name, r->id, true, r->name, r->external});
            usedRegions.insert(id);
        } else {
            const auto* a = m_net->FindArea(id);
            if (!a) continue;
            const auto* r = m_net->FindRegion(a->regionId);
            side->push_back({a->name, a->id, false, r ? r->name : "", false});
            usedAreas.insert(id);
        }
    }
    // What neither side uses is offered for adding. An area stays on offer even if its region is
    // used; AddAreas checks it against the side.
    for (const auto& a : m_net->Areas()) {
        if (usedAreas.count(a.id)) continue;
        const auto* r = m_net->FindRegion(a.regionId);
        areas.push_back({a.name, a.id, false, r ? r->name : "", false});
    }
    for (const auto& r : m_net->Regions())
        if (!usedRegions.count(r.id)) regions.push_back({r.name, r.id, true, r.name, r.external});
    SortLists();
    m_loaded = true;
    UpdateBranches();
}

void WheelingChargeEdit::SortLists() {
    const auto byName = [](const AreaRegionEntry& a, const AreaRegionEntry& b) { return ListTextLess(a.name, b.name); };
    for (auto* list : {&fromList, &toList, &areas, &regions}) std::stable_sort(list->begin(), list->end(), byName);
}

// Stops at the first gap. A false `warn` silences only the messages about the two sides; an empty
// name is reported either way.
bool WheelingChargeEdit::CheckSides(bool warn) {
    if (nameText.empty()) {
        m_prompt.MessageBox("The wheeling charge name is empty!");
        return false;
    }
    if (toList.empty()) {
        if (warn) m_prompt.MessageBox("The to areas/regions is not assigned!");
        return false;
    }
    if (fromList.empty()) {
        if (warn) m_prompt.MessageBox("The from areas/regions is not assigned!");
        return false;
    }
    return true;
}

bool WheelingChargeEdit::UpdateBranches() {
    // With a side or the name missing, the previous branches and label stay as they were.
    if (!CheckSides(m_ifWarning)) return false;
    std::size_t found = 0;
    m_branches = m_net->Derive(fromList, toList, &found);
    // Bus numbers are compared as text, so 100 comes before 20 and 20 before 3; branches of one
    // from bus keep the order Derive gave.
    std::stable_sort(m_branches.begin(), m_branches.end(), [](const WheelingBranch& a, const WheelingBranch& b) {
        return std::to_string(a.fromBus) < std::to_string(b.fromBus);
    });
    m_label = "Branches and directions for this wheeling charge: (Branch Number " + std::to_string(found) +
              ")";
    return true;
}

bool WheelingChargeEdit::AddAreas(bool toSide) {
    // Sorts on each way out, the early return included, and not sooner, because the loop works by
    // index while it changes the lists.
    struct Resort {
        WheelingChargeEdit& e;
        ~Resort() { e.SortLists(); }
    } resort{*this};
    std::vector<AreaRegionEntry>& target = toSide ? toList : fromList;
    // Runs from the end so that erasing entry k shifts only entries already visited.
    for (std::size_t k = areas.size(); k-- > 0;) {
        if (!areas[k].selected) continue;
        // A region on this side already covers its areas. The refusal ends the loop, but areas
        // moved before it stay moved.
        for (const AreaRegionEntry& e : target)
            if (e.region && e.name == areas[k].assignedRegion) {
                m_prompt.MessageBox("This area's region is alreaded added!", MsgButtons::OK, MsgIcon::None, "Confirm");
                return false;
            }
        AreaRegionEntry moved = areas[k];
        moved.selected = false;
        target.push_back(std::move(moved));
        areas.erase(areas.begin() + static_cast<std::ptrdiff_t>(k));
    }
    return true;
}

bool WheelingChargeEdit::AddRegions(bool toSide) {
    struct Resort {
        WheelingChargeEdit& e;
        ~Resort() { e.SortLists(); }
    } resort{*this};
    std::vector<AreaRegionEntry>& target = toSide ? toList : fromList;
    bool asked = false;
    for (std::size_t k = regions.size(); k-- > 0;) {
        if (!regions[k].selected) continue;
        bool any = false;
        for (std::size_t j = target.size(); j-- > 0;) {
            if (target[j].region || target[j].assignedRegion != regions[k].name) continue;
            // One yes covers the remaining regions too. A no leaves this region and its areas
            // alone, while regions handled earlier stay moved.
            if (!asked) {
                if (!m_prompt.Question("There are areas in the same region. Are you sure you want to delete those "
                                       "areas?",
                                       MsgIcon::None, "Confirm delete"))
                    return false;
                asked = true;
            }
            target[j].selected = true;
            any = true;
        }
        // The areas marked above return to the available list before their region takes their
        // place, so the side does not hold both.
        if (any) MoveAreasBack(toSide);
        AreaRegionEntry moved = regions[k];
        moved.selected = false;
        target.push_back(std::move(moved));
        regions.erase(regions.begin() + static_cast<std::ptrdiff_t>(k));
    }
    return true;
}

void WheelingChargeEdit::RemoveAreas(bool toSide) {
    MoveAreasBack(toSide);
    SortLists();
}

// Leaves the lists unsorted, because AddRegions calls it in the middle of its loop; the callers
// sort afterwards.
void WheelingChargeEdit::MoveAreasBack(bool toSide) {
    std::vector<AreaRegionEntry>& side = toSide ? toList : fromList;
    for (std::size_t k = side.size(); k-- > 0;) {
        if (!side[k].selected || side[k].region) continue;
        AreaRegionEntry moved = side[k];
        moved.selected = false;
        areas.push_back(std::move(moved));
        side.erase(side.begin() + static_cast<std::ptrdiff_t>(k));
    }
}

void WheelingChargeEdit::RemoveRegions(bool toSide) {
    std::vector<AreaRegionEntry>& side = toSide ? toList : fromList;
    for (std::size_t k = side.size(); k-- > 0;) {
        if (!side[k].selected || !side[k].region) continue;
        AreaRegionEntry moved = side[k];
        moved.selected = false;
        const auto* r = m_net->FindRegion(moved.id);
        moved.external = r && r->external;
        regions.push_back(std::move(moved));
        side.erase(side.begin() + static_cast<std::ptrdiff_t>(k));
    }
    SortLists();
}

// Returns false on any refusal, but sets m_saveFailed only for an unreadable number or an
// exception, so those can be told from a missing side or a duplicate name.
bool WheelingChargeEdit::Save() {
    m_saveFailed = false;
    if (!CheckSides(true)) return false;
    const std::string name = "W" + nameText;
    std::array<float, 10> values{};
    for (std::size_t i = 0; i < numbers.size(); ++i) {
        const auto v = ParseNumber(numbers[i]);
        if (!v) {
            m_prompt.MessageBox(std::string("13 Type mismatch: ") + kNumberColumns[i] + " '" + numbers[i] +
                                    "' is not a number.");
            m_saveFailed = true;
            return false;
        }
        values[i] = static_cast<float>(*v);
    }
    try {
        CheckCaseTextWidth("WheelingCharge", "Name", name);
        CheckCaseTextWidth("WheelingCharge", "Type", typeText);
        // Charges are found by name (this editor, their time series): a name
        // another charge has, as the column compares, would mix up the two.
        if (name != m_loadedName &&
            m_db.Scalar("SELECT COUNT(*) FROM WheelingCharge WHERE Name = ?1 AND ID <> ?2", {name, m_id})
                    .AsInt64() > 0) {
            m_prompt.MessageBox("Wheeling charge name is not unique, please choose another one!", MsgButtons::OK,
                                MsgIcon::Exclamation);
            return false;
        }
        tq::db::Transaction t(m_db);
        std::string sql = "UPDATE WheelingCharge SET Name = ?1, IfExempt = ?2, Commitment = ?3, Dispatch = ?4, Type = ?5";
        for (std::size_t i = 0; i < kNumberColumns.size(); ++i)
            sql += std::string(", ") + kNumberColumns[i] + " = ?" + std::to_string(i + 6);
        sql += " WHERE ID = ?16";
        // Values in the order ?1 to ?16: five fields, the ten numbers, then the ID.
        tq::db::Params params{name, m_keptExempt.Or(ifExempt, ifExempt), m_keptCommitment.Or(commitment, commitment),
                              m_keptDispatch.Or(dispatch, dispatch), typeText};
        for (std::size_t i = 0; i < values.size(); ++i) params.push_back(m_keptNumbers[i].Or(numbers[i], values[i]));
        params.emplace_back(m_id);
        m_db.Execute(sql, params);
        // Time series rows refer to the charge by name, so a rename has to carry them along in the
        // same transaction.
        if (name != m_loadedName)
            m_db.Execute("UPDATE Temporal_Data SET Name = ?1 WHERE Name = ?2 AND Type = 'WHEELING'", {name, m_loadedName});
        m_db.Execute("DELETE FROM WheelingChargeDefinition WHERE ID = ?1", {m_id});
        tq::db::Statement ins =
            m_db.Prepare("INSERT INTO WheelingChargeDefinition (ID, Type, AreaRegionID) VALUES (?1, ?2, ?3)");
        const auto write = [&](const std::vector<AreaRegionEntry>& side, int regionType, int areaType) {
            for (const AreaRegionEntry& e : side) {
                ins.BindAll({m_id, e.region ? regionType : areaType, e.id});
                ins.Execute();
                ins.Reset();
            }
        };
        write(fromList, 11, 12);
        write(toList, 21, 22);
        t.Commit();
    } catch (const std::exception& e) {
        m_prompt.MessageBox(NumberedErrorText(e));
        m_saveFailed = true;
        return false;
    }
    // Set only after the commit: a failed save keeps the old name, which the next attempt needs
    // for the rename above.
    m_wheelingName = m_loadedName = name;
    return true;
}

}  // namespace tq::app::market
