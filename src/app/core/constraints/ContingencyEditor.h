// The contingency definition editor ("Contingency Definition"): one
// contingency's name, flags, outaged branches, generators and bus loads and
// its monitored branches and interfaces with their ratings, held as texts in
// memory until Save. Adding a branch outage first asks the island check of
// the contingency list's graph.
#pragma once

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "app/core/shell/KeptValue.h"

namespace tq::db {
class Connection;
}

namespace tq::app {

class CheckIslanding;
class Prompt;

// One row of an editor list: its column texts as shown.
struct TextRow {
    std::vector<std::string> cols;
    bool selected = false;
    const std::string& operator[](std::size_t i) const { return cols[i]; }
};

enum class CandidateKind { Branches, Generators, Loads, Interfaces };
enum class MonitorTarget { None, Branches, Interfaces };

// Interface rows as the interface list shows them: name, "Monitored",
// "Defined", "Penalty($/MWh)", "Scope", and the InterfaceID.
struct InterfaceRow {
    long long id = 0;
    std::string name;
    bool monitored = false;
    bool defined = false;
    std::string penalty;
    std::string scope;
};
std::vector<InterfaceRow> LoadInterfaceRows(tq::db::Connection& db);

// Generator type code as the lists show it ("TM", "HY", ...; "" for 7).
std::string GeneratorTypeCode(int type);

class ContingencyEditor {
public:
    // Column positions of the rows.
    enum BranchCol { FrBusID, FrBusName, FrBusKV, ToBusID, ToBusName, ToBusKV, CKT, BranchRating };
    enum GenCol { UnitName, GenBusID, GenBusName, GenKey, GenKV, GenType };
    enum LoadCol { LoadBusID, LoadBusName, LoadID, LoadName, LoadP, LoadAdder };
    enum IntfCol { IntfName, IntfMonitored, IntfDefined, IntfScope, IntfRating };

    // Loads the contingency of that name; Loaded() is false (after "Error in
    // Contingency table!") when there is none.
    ContingencyEditor(tq::db::Connection& db, CheckIslanding& graph, const std::string& activeName, Prompt& prompt);

    bool Loaded() const { return m_loaded; }
    long long Id() const { return m_id; }

    std::string name;
    bool active = false;
    bool commitment = false;
    bool dispatch = false;
    std::string genLimit;
    bool genControlsShown = false;
    long long lastGeneratorBus = -1;

    std::vector<TextRow> candidates;
    std::vector<TextRow> outBranches;
    std::vector<TextRow> outGenerators;
    std::vector<TextRow> outLoads;
    std::vector<TextRow> monBranches;
    std::vector<TextRow> monInterfaces;

    CandidateKind Kind() const { return m_kind; }
    MonitorTarget Target() const { return m_target; }
    int Tab() const { return m_tab; }
    void SetTab(int tab) { m_tab = tab; }
    std::string TipsLabel() const;
    // ChkCommit and ChkDispatch are enabled while "Monitored" is ticked.
    bool FlagsEnabled() const { return active; }

    void ShowBranches(Prompt& prompt);
    void ShowGenerators(Prompt& prompt);
    void ShowLoads(Prompt& prompt);
    void ShowInterfaces(Prompt& prompt);

    // The ">" buttons. listOrder: the candidates' indexes in the order the
    // list shows them (empty: as stored).
    void AddOutBranches(Prompt& prompt, const std::vector<int>& listOrder = {});
    void AddOutGenerator(Prompt& prompt);
    void AddOutLoads(Prompt& prompt);
    void AddMonitored(Prompt& prompt);
    // ">>" of the monitored tab.
    void AddMonitoredAll(Prompt& prompt);
    // The "<" and "<<" buttons; each shows its candidates again.
    void RemoveOutBranches(Prompt& prompt);
    void RemoveOutGenerator(Prompt& prompt);
    void RemoveOutLoads(Prompt& prompt);
    void RemoveMonBranches(Prompt& prompt, bool all);
    void RemoveMonInterfaces(Prompt& prompt, bool all);

    // Double click in the monitored branches (interfaces false) or interfaces.
    void EditRating(Prompt& prompt, bool interfaces, int row);

    // OK: checks, then writes everything in one transaction. True when saved
    // (the editor closes).
    bool Save(Prompt& prompt);

private:
    void LoadMembers(Prompt& prompt);
    void MoveSelected(std::vector<TextRow>& from, std::vector<TextRow>& to, const char* rating);

    tq::db::Connection& m_db;
    CheckIslanding& m_graph;
    std::string m_activeName;
    long long m_id = 0;
    double m_storedMaxLimit = 0;
    // The limit and the ratings (by check line type and ID) as read: saved
    // back as stored while their texts are unchanged.
    KeptValue<std::string> m_keptMaxLimit;
    std::map<std::pair<int, long long>, KeptValue<std::string>> m_keptRatings;
    bool m_loaded = false;
    CandidateKind m_kind = CandidateKind::Branches;
    MonitorTarget m_target = MonitorTarget::None;
    int m_tab = 0;
};

}  // namespace tq::app
