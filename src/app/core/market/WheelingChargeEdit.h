// "Wheeling Charge Edit" (FrmWheelingChargeEdit): one charge's name, type,
// flags and two three-step tariffs, its from and to sides (load areas and
// whole regions) and the branches those sides yield. Branches are derived,
// never stored: a branch from a from-side area to a to-side area counts
// forward, one running the other way backward, areas matched by LoadAreaID
// as the engine matches them. Rows are keyed by (branch, direction), so the
// branches inside an area that is on one side while its region is on the
// other are listed once each way, as the engine counts them.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "app/core/shell/KeptValue.h"

namespace tq::db {
class Connection;
}

namespace tq::app {
class Prompt;
}

namespace tq::app::market {

// The type a charge without one has ("Type of Wheeling Interface:").
inline constexpr const char* kDefaultWheelingType = "Wheeling";

// An entry of the side lists and of the available area and region lists.
struct AreaRegionEntry {
    std::string name;
    long long id = 0;
    bool region = false;         // "Region" or "Area"
    std::string assignedRegion;  // the region's own name, or the area's region
    bool external = false;       // regions: ExternalSys
    bool selected = false;
};

struct WheelingBranch {
    long long branchId = 0;
    long long fromBus = 0, toBus = 0;
    std::string fromName, toName, ckt;
    bool forward = true;  // "Positive" (ticked) or "Negative"
};

// Areas, regions, buses and branches of the case, read once; a derivation
// is then a walk over hash maps.
class WheelingNetwork {
public:
    explicit WheelingNetwork(tq::db::Connection& db);

    struct Area {
        long long id;
        std::string name;
        long long regionId;
    };
    struct Region {
        long long id;
        std::string name;
        bool external;
    };
    const std::vector<Area>& Areas() const { return m_areas; }
    const std::vector<Region>& Regions() const { return m_regions; }
    const Area* FindArea(long long id) const;
    const Region* FindRegion(long long id) const;
    // The load areas of each side in list order (regions expanded in area
    // order), then the branches per (from area, to area) pair: forward ones,
    // then backward ones, each (branch, direction) once. `found` receives the
    // number of finds, a (branch, direction) found again counted each time.
    std::vector<WheelingBranch> Derive(const std::vector<AreaRegionEntry>& from,
                                       const std::vector<AreaRegionEntry>& to, std::size_t* found = nullptr) const;

private:
    std::vector<long long> Expand(const std::vector<AreaRegionEntry>& side) const;

    std::vector<Area> m_areas;  // by LoadAreaID
    std::vector<Region> m_regions;
    std::unordered_map<long long, std::size_t> m_areaIndex, m_regionIndex;
    std::unordered_map<long long, std::vector<long long>> m_regionAreas;
    struct BranchRow {
        long long id, fromBus, toBus;
        std::string ckt;
    };
    std::vector<BranchRow> m_branches;
    std::unordered_map<long long, std::pair<std::string, long long>> m_buses;  // name, LoadAreaID
    // (from area, to area) -> positions in m_branches, in BranchID order.
    std::unordered_map<std::uint64_t, std::vector<std::size_t>> m_ties;
};

class WheelingChargeEdit {
public:
    static const std::array<const char*, 10> kNumberColumns;

    // Loads the charge of that name. net: the network read once by a caller
    // that derives many charges (nullptr: read here). Loaded() is false after
    // "Error has been detected in database!".
    WheelingChargeEdit(tq::db::Connection& db, Prompt& prompt, const std::string& wheelingName, bool ifWarning,
                       const WheelingNetwork* net = nullptr);
    ~WheelingChargeEdit();

    bool Loaded() const { return m_loaded; }
    long long ID() const { return m_id; }

    // The fields: the name after its leading "W", the flags, the ten numbers
    // as texts (ForwardTariff, BackwardTariff, ForwardMW2, BackwardMW2,
    // ForwardTariff2, BackwardTariff2, ForwardMW3, BackwardMW3,
    // ForwardTariff3, BackwardTariff3) and the type.
    std::string nameText;
    bool ifExempt = true, commitment = false, dispatch = false;
    std::array<std::string, 10> numbers;
    std::string typeText;

    std::vector<AreaRegionEntry> fromList, toList, areas, regions;

    // Moves with the entries marked selected; false when a notice or a No
    // ended the walk. The four lists stay sorted by name, and the branches
    // by the text of their from-bus ID.
    bool AddAreas(bool toSide);
    bool AddRegions(bool toSide);
    void RemoveAreas(bool toSide);
    void RemoveRegions(bool toSide);

    // "Update Branches": false when a check stopped it.
    bool UpdateBranches();
    const std::vector<WheelingBranch>& Branches() const { return m_branches; }
    const std::string& BranchLabel() const { return m_label; }

    // OK: the charge row, a Temporal_Data rename and the definition rows in
    // one transaction; a flag or number left as loaded keeps its stored
    // value. False with the message shown (nothing written) when
    // a check or the database refused it; SaveFailed() then tells an error
    // (a field that is no number, a database error), after which the form
    // closes, from a check's refusal, after which it stays open.
    bool Save();
    bool SaveFailed() const { return m_saveFailed; }
    // The name saved (WheelingName after OK).
    const std::string& WheelingName() const { return m_wheelingName; }

private:
    bool CheckSides(bool warn);
    void MoveAreasBack(bool toSide);
    void SortLists();

    tq::db::Connection& m_db;
    Prompt& m_prompt;
    std::unique_ptr<WheelingNetwork> m_ownNet;
    const WheelingNetwork* m_net = nullptr;
    bool m_loaded = false;
    bool m_ifWarning = false;
    bool m_saveFailed = false;
    long long m_id = 0;
    std::string m_wheelingName, m_loadedName;
    // The flags and numbers as read: saved back as stored while unchanged.
    KeptValue<bool> m_keptExempt, m_keptCommitment, m_keptDispatch;
    std::array<KeptValue<std::string>, 10> m_keptNumbers;
    std::vector<WheelingBranch> m_branches;
    std::string m_label = "Branches and directions for this wheeling charge: (Branch Number 0)";
};

}  // namespace tq::app::market
