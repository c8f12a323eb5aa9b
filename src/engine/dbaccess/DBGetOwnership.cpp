// Owners and the ownership shares of units, load buses and branches; a branch
// without shares of its own takes half of each end bus's shares.
#include <string>
#include <vector>

#include "common/Log.h"
#include "engine/core/TQData.h"
#include "engine/dbaccess/DBReader.h"
#include "engine/dbaccess/EngineRecordset.h"
#include "engine/dbaccess/ReaderSupport.h"

namespace {

// The unit of `key` among `units`, or nullptr.
template <typename Unit>
Generator* FindUnit(std::vector<Unit>& units, int key, int minKey, int maxKey, const std::vector<int>& keyIndex) {
    // LookupKeyIndex turns the key into a position in the vector, negative when the key is not
    // loaded. It is a template because each kind of unit has its own vector; the result is a
    // Generator pointer into that vector, so it holds just while the vector keeps its size.
    const int position = LookupKeyIndex(key, minKey, maxKey, keyIndex);
    if (position < 0 || position >= static_cast<int>(units.size())) return nullptr;
    return &units[static_cast<size_t>(position)];
}

// The unit of `key` and kind `type`; `known` is false for a kind outside the list.
Generator* FindUnitOfKind(TQData& d, int type, int key, bool& known) {
    // nullptr can mean two things, and `known` tells them apart: true with nullptr is a listed
    // kind whose key is not loaded, false is a kind missing from the switch. The caller logs just
    // the second.
    known = true;
    switch (type) {
        case kGenThermal: return FindUnit(d.TGenV, key, d.m_minThermalKey, d.m_maxThermalKey, d.m_thermalKeyIndex);
        case kGenHydro: return FindUnit(d.HydroGenV, key, d.m_minHydroKey, d.m_maxHydroKey, d.m_hydroKeyIndex);
        case kGenPumpedStorage: return FindUnit(d.PSGenV, key, d.m_minPSKey, d.m_maxPSKey, d.m_psKeyIndex);
        case kGenHourlyResource:
            return FindUnit(d.HourlyResourceV, key, d.m_minHourlyResourceKey, d.m_maxHourlyResourceKey,
                            d.m_hourlyResourceKeyIndex);
        case kGenEnergyStorage:
            return FindUnit(d.EnergyStorageV, key, d.m_minEnergyStorageKey, d.m_maxEnergyStorageKey,
                            d.m_energyStorageKeyIndex);
        case kGenDispatchLoad: return FindUnit(d.PHEVLoadV, key, d.m_minPHEVKey, d.m_maxPHEVKey, d.m_phevKeyIndex);
        case kGenCAES: return FindUnit(d.CAESV, key, d.m_minCAESKey, d.m_maxCAESKey, d.m_caesKeyIndex);
        case kGenVirtualBid:
            return FindUnit(d.VirtualBidV, key, d.m_minVirtualBidKey, d.m_maxVirtualBidKey, d.m_virtualBidKeyIndex);
        default: known = false; return nullptr;
    }
}

// Position of the owner of a share row; -1 (after a log line naming the table
// and the row) when no loaded owner has that ID.
int OwnerPosition(const TQData& d, const char* table, const char* keyColumn, int key, int ownerID) {
    // Shares store the position in OwnerV, not the OwnerID, so later code can index the owners
    // directly. That is also why the owners must be read before the shares.
    const int position = LookupKeyIndex(ownerID, d.m_minOwnerID, d.m_maxOwnerID, d.m_ownerIndex);
    if (position < 0)
        LogWarning(std::string(table) + ": the row of " + keyColumn + " " + std::to_string(key) +
                   " names an unknown OwnerID " + std::to_string(ownerID) + "; the row is skipped.");
    return position;
}

}  // namespace

// The order of the blocks matters: owners first, because share rows are resolved against them, and
// bus shares before the final loop, because branches fall back on them. Units, buses and branches
// must be loaded with their key indexes. Returns 1 as soon as a query cannot be opened, which
// leaves the earlier blocks' results in place, and 0 at the end.
int DBReader::GetOwnership(TQData* data) {
    TQData& d = *data;

    // Owners, in ID order.
    {
        EngineRecordset ownerSet(*m_database);
        if (!OpenRecordsetReported(ownerSet, "Select ID, Name, Type FROM Owner ORDER BY ID")) return 1;
        d.OwnerV.clear();
        std::vector<int> keys;
        for (; !ownerSet.IsEOF(); ownerSet.MoveNext()) {
            OwnerRecord owner;
            owner.m_ownerID = static_cast<int>(ownerSet.GetLong("ID"));
            owner.m_ownerName = ownerSet.GetFieldValue("Name").AsText();
            owner.m_ownerType = static_cast<int>(ownerSet.GetLong("Type"));
            // Keys and owners are appended in step, so a position in the key index is also the
            // position in OwnerV.
            keys.push_back(owner.m_ownerID);
            d.OwnerV.push_back(std::move(owner));
        }
        d.m_ownerCount = static_cast<int>(d.OwnerV.size());
        if (!keys.empty()) BuildReportedKeyIndex("Owner", "ID", keys, d.m_minOwnerID, d.m_maxOwnerID, d.m_ownerIndex);
    }

    // Unit shares.
    {
        EngineRecordset shareSet(*m_database);
        // The joins let through units in service, on a bus of type 3 or lower, in a region that is
        // not external. The region is found through the unit's own load area, not that of its bus.
        // GeneratorType is read along because it decides which vector FindUnitOfKind searches.
        const std::string sql =
            std::string("SELECT Ownership_Gen.GenKey, Ownership_Gen.OwnerID, Ownership_Gen.Percentage, Generator.GeneratorType ") +
            "FROM Ownership_Gen INNER JOIN " + "( " + " (Generator INNER JOIN Bus ON Generator.BusID=Bus.BusID) INNER JOIN " +
            " (LoadArea INNER JOIN Region ON LoadArea.RegionID=Region.RegionID) " +
            " ON Generator.LoadAreaID=LoadArea.LoadAreaID " + ") " + "ON OwnerShip_Gen.GenKey = Generator.GeneratorKey " +
            "WHERE Bus.Type<=3 AND Region.ExternalSys=0 AND Generator.ServiceStatus<>0 " + "ORDER BY GenKey, OwnerID ";
        if (!OpenRecordsetReported(shareSet, sql)) return 1;
        for (; !shareSet.IsEOF(); shareSet.MoveNext()) {
            const int key = static_cast<int>(shareSet.GetLong("GenKey"));
            const int type = static_cast<int>(shareSet.GetLong("GeneratorType"));
            bool known = true;
            Generator* unit = FindUnitOfKind(d, type, key, known);
            if (!known) {
                LogQuiet("Invalid generator type for generator key: " + std::to_string(key));
                continue;
            }
            if (!unit) continue;  // not loaded
            const int owner = OwnerPosition(d, "Ownership_Gen", "GenKey", key,
                                            static_cast<int>(shareSet.GetLong("OwnerID")));
            if (owner < 0) continue;
            // The two vectors run in parallel: entry k of the shares belongs to entry k of the
            // positions, so they must grow together. The percentage is stored as read, without
            // scaling, and a repeated owner gives a second entry.
            unit->m_ownerPositions.push_back(owner);
            unit->m_ownerShares.push_back(static_cast<float>(shareSet.GetNumber("Percentage")));
        }
    }

    // Bus shares; a repeated bus and owner pair counts once.
    d.m_busOwnerShares.assign(d.BusV.size(), OwnerShares());
    {
        EngineRecordset shareSet(*m_database);
        const std::string sql =
            std::string("SELECT Ownership_Bus.BusID, Ownership_Bus.OwnerID, Ownership_Bus.Percentage ") +
            "FROM Ownership_Bus INNER JOIN " + "( Bus INNER JOIN " +
            " (LoadArea INNER JOIN Region ON LoadArea.RegionID=Region.RegionID) " +
            " ON Bus.LoadAreaID=LoadArea.LoadAreaID " + ") " + "ON Ownership_Bus.BusID = Bus.BusID " +
            "WHERE Bus.Type<=3 AND Region.ExternalSys=0 " + "ORDER BY Ownership_Bus.BusID, OwnerID ";
        if (!OpenRecordsetReported(shareSet, sql)) return 1;
        // The sort order puts repeated pairs next to each other, so comparing with the previous
        // row is enough: of (5,1), (5,1), (5,2) the second is dropped. The `first` flag keeps a
        // real pair of bus 0 and owner 0 from being taken for a repeat of the starting values.
        int lastBus = 0, lastOwner = 0;
        bool first = true;
        for (; !shareSet.IsEOF(); shareSet.MoveNext()) {
            const int busID = static_cast<int>(shareSet.GetLong("BusID"));
            const int ownerID = static_cast<int>(shareSet.GetLong("OwnerID"));
            if (!first && busID == lastBus && ownerID == lastOwner) continue;
            first = false;
            // Remembered before the lookups below, so a repeated pair with an unknown owner is
            // warned about once.
            lastBus = busID;
            lastOwner = ownerID;
            const int bus = LookupKeyIndex(busID, d.m_minBusID, d.m_maxBusID, d.m_busIndex);
            // The bus is checked before the owner, so a row of a bus that is not loaded causes no
            // warning.
            if (bus < 0 || bus >= static_cast<int>(d.BusV.size())) continue;
            const int owner = OwnerPosition(d, "Ownership_Bus", "BusID", busID, ownerID);
            if (owner < 0) continue;
            OwnerShares& shares = d.m_busOwnerShares[static_cast<size_t>(bus)];
            shares.m_ownerPositions.push_back(owner);
            shares.m_ownerShares.push_back(static_cast<float>(shareSet.GetNumber("Percentage")));
        }
    }

    // Branch shares (repeated pairs are kept).
    d.m_branchOwnerShares.assign(d.BranchV.size(), OwnerShares());
    {
        EngineRecordset shareSet(*m_database);
        // Branches are filtered by their status alone; unlike units and buses, they are not
        // restricted by bus type or region.
        const std::string sql =
            std::string("SELECT Ownership_Branch.BranchID, Ownership_Branch.OwnerID, Ownership_Branch.Percentage ") +
            "FROM Ownership_Branch INNER JOIN Branch ON Ownership_Branch.BranchID=Branch.BranchID " +
            "WHERE Branch.Status<>0 " + "ORDER BY Ownership_Branch.BranchID, OwnerID ";
        if (!OpenRecordsetReported(shareSet, sql)) return 1;
        for (; !shareSet.IsEOF(); shareSet.MoveNext()) {
            const int branchID = static_cast<int>(shareSet.GetLong("BranchID"));
            const int branch = LookupKeyIndex(branchID, d.m_minBranchID, d.m_maxBranchID, d.m_branchIndex);
            if (branch < 0 || branch >= static_cast<int>(d.BranchV.size())) continue;
            const int owner = OwnerPosition(d, "Ownership_Branch", "BranchID", branchID,
                                            static_cast<int>(shareSet.GetLong("OwnerID")));
            if (owner < 0) continue;
            OwnerShares& shares = d.m_branchOwnerShares[static_cast<size_t>(branch)];
            shares.m_ownerPositions.push_back(owner);
            shares.m_ownerShares.push_back(static_cast<float>(shareSet.GetNumber("Percentage")));
        }
    }

    // Branches without shares take half of each end bus's shares.
    for (size_t j = 0; j < d.BranchV.size(); ++j) {
        // Entry j belongs to BranchV[j], since the vector was sized from it above. A branch whose
        // own rows were all skipped, for instance for unknown owners, is also empty here and takes
        // the bus shares.
        OwnerShares& shares = d.m_branchOwnerShares[j];
        if (!shares.m_ownerPositions.empty()) continue;
        for (int busPosition : {d.BranchV[j].m_fromBusIndex, d.BranchV[j].m_toBusIndex}) {
            // An end bus that is not loaded contributes nothing, so the branch then holds just the
            // other end's half.
            if (busPosition < 0 || busPosition >= static_cast<int>(d.m_busOwnerShares.size())) continue;
            const OwnerShares& bus = d.m_busOwnerShares[static_cast<size_t>(busPosition)];
            // With owner 0 at 100 on the from bus, and owner 0 at 60 and owner 1 at 40 on the to
            // bus, the branch gets 50, 30 and 20. Owner 0 appears twice: entries are not merged,
            // so a reader has to add them up.
            for (size_t k = 0; k < bus.m_ownerPositions.size(); ++k) {
                shares.m_ownerPositions.push_back(bus.m_ownerPositions[k]);
                shares.m_ownerShares.push_back(bus.m_ownerShares[k] * 0.5f);
            }
        }
    }

    LogInfo("Data extraction on Owner successful.");
    return 0;
}
