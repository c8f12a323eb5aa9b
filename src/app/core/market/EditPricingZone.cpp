/*
 * Edits the pricing zones of a case, holding them in memory as a list with one selected row. Add,
 * Rename and Delete write straight to the database, then call Refill to read the list again and
 * set the selection anew. The selected row is either -1 or a valid index, and the methods that use
 * it rely on this. Zones are changed by identifier, while names serve to refuse duplicates and to
 * find a row again after a reread.
 */
#include "app/core/market/EditPricingZone.h"

#include "app/core/shell/ShellErrors.h"
#include "app/prompt/Prompt.h"
#include "app/schema/UpdateCaseDatabase.h"
#include "common/db/Connection.h"
#include "common/db/Statement.h"
#include "common/ListViewOrder.h"

#include <algorithm>
#include <exception>
#include <stdexcept>

namespace tq::app::market {

void EditPricingZone::CreatePricingZoneTable(tq::db::Connection& db, Prompt& prompt) {
    schema::UpgradeHost host;
    host.prompt = &prompt;
    schema::CreatePricingZoneTable(db, host);
}

EditPricingZone::EditPricingZone(tq::db::Connection& db, Prompt& prompt) : m_db(db), m_prompt(prompt) {
    // A list that cannot be read is told; the form opens with the rows read.
    try {
        CreatePricingZoneTable(m_db, m_prompt);
        Refill();
    } catch (const std::exception& e) {
        m_prompt.MessageBox(ErrorDescription(e));
    }
    // Outside the try, so a list that was read only in part also gets its first row selected.
    if (!m_zones.empty()) m_selected = 0;
}

// Drops the selection, because old row numbers mean nothing after a reread; callers select again.
// The descending sort swaps the arguments instead of reversing the list, so equal names keep their
// rowid order.
void EditPricingZone::Refill() {
    m_zones.clear();
    m_selected = -1;
    tq::db::Statement st =
        m_db.Prepare("SELECT PricingZoneID, PricingZoneName FROM PricingZone ORDER BY PricingZoneName, rowid");
    while (st.Step()) m_zones.push_back({st.GetInt64(0), st.GetText(1)});
    // The list keeps the order of its last header click.
    if (m_descending)
        std::stable_sort(m_zones.begin(), m_zones.end(),
                         [](const PricingZoneRow& a, const PricingZoneRow& b) { return ListTextLess(b.name, a.name); });
}

bool EditPricingZone::SelectByName(const std::string& name) {
    for (std::size_t i = 0; i < m_zones.size(); ++i)
        if (m_zones[i].name == name) {
            m_selected = static_cast<int>(i);
            return true;
        }
    return false;
}

// Each call flips the direction: the first sorts ascending, the second descending, the third
// ascending again. The direction used is remembered for Refill.
void EditPricingZone::SortList() {
    const bool descending = m_descendingNext;
    m_descending = descending;
    m_descendingNext = !m_descendingNext;
    // Sorting moves rows, so the selection is followed by identifier. A separate flag tells
    // whether there was one, as 0 could also be a row's identifier.
    const long long id = m_selected >= 0 ? m_zones[m_selected].id : 0;
    const bool had = m_selected >= 0;
    std::stable_sort(m_zones.begin(), m_zones.end(), [descending](const PricingZoneRow& a, const PricingZoneRow& b) {
        return descending ? ListTextLess(b.name, a.name) : ListTextLess(a.name, b.name);
    });
    if (had)
        for (std::size_t i = 0; i < m_zones.size(); ++i)
            if (m_zones[i].id == id) m_selected = static_cast<int>(i);
}

bool EditPricingZone::NameUsed(const std::string& name) {
    // Exact comparison: "north" and "North" are two names.
    return m_db.Scalar("SELECT COUNT(*) FROM PricingZone WHERE PricingZoneName = ?1 COLLATE BINARY", {name}).AsInt64() >
           0;
}

bool EditPricingZone::Add() {
    const auto answer = m_prompt.InputBox("Please input pricing zone name(<=24 charactors):");
    if (!answer) return false;
    const std::string name = Trim(*answer);
    if (name.empty()) return false;
    try {
        if (NameUsed(name)) {
            m_prompt.MessageBox("Zone Name already exists, please choose another one.");
            return false;
        }
        // Its result is not used, so a refusal has to come as an exception, which the handler
        // below shows. It must run before the insert.
        CheckCaseTextWidth("PricingZone", "PricingZoneName", name);
        // One more than the largest identifier: a new zone never takes the
        // identifier of a zone whose buses are still assigned to it.
        const long long id = m_db.Scalar("SELECT COALESCE(MAX(PricingZoneID), 0) + 1 FROM PricingZone").AsInt64();
        // Zones 1, 2 and 5 give the new one 6, and an empty table gives 1. The trimmed name is
        // stored, so SelectByName finds the row after Refill.
        m_db.Execute("INSERT INTO PricingZone (PricingZoneID, PricingZoneName) VALUES (?1, ?2)", {id, name});
    } catch (const std::exception& e) {
        m_prompt.MessageBox(NumberedErrorText(e));
        return false;
    }
    Refill();
    SelectByName(name);
    return true;
}

bool EditPricingZone::Rename() {
    if (m_selected < 0) return false;
    const PricingZoneRow zone = m_zones[m_selected];
    const auto answer =
        m_prompt.InputBox("Please enter a new name (<=24 charactors) for pricing zone '" + Trim(zone.name) + "'");
    if (!answer) return false;
    const std::string name = Trim(*answer);
    if (name.empty()) return false;
    try {
        if (m_db.Scalar("SELECT COUNT(*) FROM PricingZone").AsInt64() == 0) {
            m_prompt.MessageBox("Database error. Empty Zone table!");
            return false;
        }
        // Entering the unchanged name is refused too, because the zone itself is counted. Changing
        // "north" to "North" passes.
        if (NameUsed(name)) {
            m_prompt.MessageBox("Pricing Zone Name already exists, please choose another one.");
            return false;
        }
        CheckCaseTextWidth("PricingZone", "PricingZoneName", name);
        // Buses refer to the zone by identifier, so a rename touches no Bus row. A count of 0
        // means that the identifier is no longer in the table.
        if (m_db.Execute("UPDATE PricingZone SET PricingZoneName = ?1 WHERE PricingZoneID = ?2", {name, zone.id}) ==
            0) {
            m_prompt.MessageBox("Database error. Old name not found!");
            return false;
        }
    } catch (const std::exception& e) {
        m_prompt.MessageBox(NumberedErrorText(e));
        return false;
    }
    Refill();
    SelectByName(name);
    return true;
}

bool EditPricingZone::Delete() {
    if (m_selected < 0) {
        m_prompt.MessageBox("No pricing zone selected! Please select one first");
        return false;
    }
    const PricingZoneRow zone = m_zones[m_selected];
    if (!m_prompt.Question("Are you sure you want to delete Pricing Zone '" + Trim(zone.name) + "'?", MsgIcon::None,
                           "Confirm delete"))
        return false;
    try {
        // Both statements succeed or neither does, so no bus is left pointing at a deleted zone
        // and none is reset while its zone remains.
        tq::db::Transaction t(m_db);
        m_db.Execute("UPDATE Bus SET PricingZoneID = 0 WHERE PricingZoneID = ?1", {zone.id});
        m_db.Execute("DELETE FROM PricingZone WHERE PricingZoneID = ?1", {zone.id});
        t.Commit();
    } catch (const std::exception& e) {
        m_prompt.MessageBox("In cmdDelete!  " + ErrorDescription(e));
        return false;
    }
    Refill();
    if (!m_zones.empty()) m_selected = 0;
    return true;
}

// Returns the identifier rather than the row number, which a sort or Refill would make stale.
std::optional<long long> EditPricingZone::ZoneForBusEdit() {
    if (m_selected < 0) {
        m_prompt.MessageBox("No Pricing Zone selected! Please select one first");
        return std::nullopt;
    }
    return m_zones[m_selected].id;
}

}  // namespace tq::app::market
