/*
 * Loads a virtual bid unit into the form fields, checks them and writes them back. Load must run
 * first: it sets the key, the area list, the kept stored values and the snapshot of the blocks
 * that Ok later relies on. Ok validates, then does its database work in one transaction and
 * updates the current list row only after the commit. The bid rows are rewritten only when the
 * blocks were edited or the stored rows differ from what the form can show.
 */
#include "app/core/units/VirtualBidEditor.h"

#include <algorithm>
#include <cctype>

#include "app/core/shell/AppContext.h"
#include "app/core/units/UnitFieldText.h"
#include "app/core/shell/ShellErrors.h"
#include "app/prompt/Prompt.h"
#include "common/db/Recordset.h"

namespace tq::app {

namespace {

using tq::db::Recordset;
using unitfields::IsNumber;
using unitfields::Number;
using unitfields::Shown;
using unitfields::Trim;

// The cast to unsigned char matters: std::toupper is undefined for negative char values other than
// EOF.
std::string Upper(std::string s) {
    for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

}  // namespace

VirtualBidEditor::VirtualBidEditor(AppContext& context, Prompt& prompt) : m_context(context), m_prompt(prompt) {}

bool VirtualBidEditor::Load() {
    tq::db::Connection& db = m_context.CaseConnection;
    m_key = m_context.CurrentGenerator[0].AsInt64();
    areas.clear();
    {
        Recordset rs;
        rs.Open(db, "SELECT LoadAreaID, LoadAreaName FROM LoadArea ORDER BY LoadAreaID");
        for (; !rs.IsEOF(); rs.MoveNext()) areas.emplace_back(rs.GetLong(0), rs.GetText(1));
    }
    Recordset g;
    if (!unitfields::OpenGeneralRow(g, db, m_key, m_prompt)) return false;
    unitfields::ReadGeneralRow(g, f);
    // Values kept by an earlier Load must go before this unit's fields are registered.
    m_kept.Clear();
    unitfields::KeepGeneralFields(m_kept, f, db, m_key);
    // f.area is a position in areas, not a LoadAreaID; it stays -1 when the unit has no area or
    // one that is not in the list.
    f.area = -1;
    for (std::size_t i = 0; i < areas.size(); ++i)
        if (!g.IsNull(10) && areas[i].first == g.GetLong(10)) f.area = static_cast<int>(i);

    // The unit's rows by their upper-case type; the first of a type counts.
    std::vector<std::pair<std::string, tq::db::Value>> rows;
    Recordset b;
    b.Open(db, "SELECT Type, Value FROM VirtualBid WHERE GeneratorKey = ?1 ORDER BY rowid", {m_key});
    for (; !b.IsEOF(); b.MoveNext()) rows.emplace_back(Upper(b.IsNull(0) ? std::string() : b.GetText(0)), b.GetValue(1));
    // Returns a pointer into rows, valid because rows no longer grows. Rows are in rowid order, so
    // a duplicate type yields its oldest row.
    const auto find = [&](const std::string& type) -> const tq::db::Value* {
        for (const auto& [t, v] : rows)
            if (t == type) return &v;
        return nullptr;
    };
    f.kind = 0;
    if (const auto* v = find("VBTYPE"); v && !v->IsNull()) {
        const double k = v->AsDouble();
        // Values other than 1 (supply) and 2 (demand) show as no kind.
        f.kind = k == 1 ? 1 : k == 2 ? 2 : 0;
    }
    f.used.fill(false);
    f.boxesEnabled.fill(false);
    // A block with only one of its two rows shows the other value carried over from the block
    // before it, or "0" at the start. With PRICE0 = 20 and a CAP1 row but no PRICE1, the second
    // block shows price 20.
    std::string lastCap = "0", lastPrice = "0";
    for (int n = 0; n < 10; ++n) {
        const auto* cap = find("CAP" + std::to_string(n));
        const auto* price = find("PRICE" + std::to_string(n));
        if (!cap && !price) continue;
        if (cap) lastCap = unitfields::ShownColumn(*cap, "VirtualBid", "Value");
        if (price) lastPrice = unitfields::ShownColumn(*price, "VirtualBid", "Value");
        const std::size_t k = static_cast<std::size_t>(n);
        f.cap[k] = lastCap;
        f.price[k] = lastPrice;
        // Only values that have a stored row are kept, under the address of their text field; a
        // carried-over text has none.
        if (cap) m_kept.Keep(&f.cap[k], *cap);
        if (price) m_kept.Keep(&f.price[k], *price);
        CheckBlock(n, true);
        f.boxesEnabled[k] = true;
    }
    m_kept.Seal();
    // Taken after the loop, so it holds the blocks as CheckBlock left them; Ok compares against it
    // to detect an edit.
    m_loadedBlocks = VirtualBidBlocks::Of(f);
    // The rows are as the form shows them when each is shown once: the type
    // row with the kind, and both rows of each block in use.
    const auto* type = find("VBTYPE");
    const auto count = static_cast<std::size_t>(std::count(f.used.begin(), f.used.end(), true));
    // Two blocks in use need exactly 5 rows. Duplicate rows, rows of other types or a type value
    // such as 3 make this false, and Ok then rewrites the bid even without an edit.
    m_rowsAsShown = type && (f.kind != 0 || type->IsNull() || type->AsDouble() == 0.0) && rows.size() == 1 + 2 * count;
    // The row count alone is not enough: a duplicate CAP0 could make up for a missing PRICE0.
    for (int n = 0; n < 10 && m_rowsAsShown; ++n)
        if (f.used[static_cast<std::size_t>(n)])
            m_rowsAsShown = find("CAP" + std::to_string(n)) && find("PRICE" + std::to_string(n));
    return true;
}

// Checking a block needs the one before it in use; a refusal leaves it unchecked and returns
// false. Unchecking does not look at later blocks, so a gap can arise, which Validate allows for.
bool VirtualBidEditor::CheckBlock(int i, bool checked) {
    if (i < 0 || i > 9) return false;
    if (checked && i > 0 && !f.used[static_cast<std::size_t>(i - 1)]) {
        m_prompt.MessageBox("Previous block must be used first.", MsgButtons::OK, MsgIcon::Exclamation);
        f.used[static_cast<std::size_t>(i)] = false;
        f.boxesEnabled[static_cast<std::size_t>(i)] = false;
        return false;
    }
    f.used[static_cast<std::size_t>(i)] = checked;
    f.boxesEnabled[static_cast<std::size_t>(i)] = checked;
    return true;
}

bool VirtualBidEditor::Validate() {
    const auto say = [&](const std::string& text) {
        m_prompt.MessageBox(text, MsgButtons::OK, MsgIcon::Exclamation);
        return false;
    };
    for (int n = 0; n < 10; ++n) {
        const std::size_t k = static_cast<std::size_t>(n);
        // Unchecked blocks are not checked, so leftover text in them does not stop the save.
        if (!f.used[k]) continue;
        if (Trim(f.cap[k]).empty() || Trim(f.price[k]).empty())
            return say("Please fill out information for all checked blocks.");
        if (!IsNumber(f.cap[k])) return say("The capacity of Block " + std::to_string(n + 1) + " is not a number.");
        if (!IsNumber(f.price[k])) return say("The price of Block " + std::to_string(n + 1) + " is not a number.");
    }
    // Without a kind there is no price order to keep.
    if (f.kind == 0) return true;
    // Each checked block against the nearest checked block before it.
    int previous = -1;
    for (int n = 0; n < 10; ++n) {
        if (!f.used[static_cast<std::size_t>(n)]) continue;
        if (previous >= 0) {
            // Prices are compared in single precision, and equal ones are refused: supply prices
            // 10, 12, 12 fail at the third, as do 20 and 20.00000001, which become the same float.
            const float before = static_cast<float>(Number(f.price[static_cast<std::size_t>(previous)]));
            const float now = static_cast<float>(Number(f.price[static_cast<std::size_t>(n)]));
            if (f.kind == 1 && !(now > before))
                return say("Please make sure that supply bid prices do monotonically increase.");
            if (f.kind == 2 && !(now < before))
                return say("Please make sure that demand bid prices do monotonically decrease.");
        }
        previous = n;
    }
    return true;
}

bool VirtualBidEditor::Ok() {
    if (!Validate()) return false;
    tq::db::Connection& db = m_context.CaseConnection;
    auto& g = m_context.CurrentGenerator;
    try {
        tq::db::Transaction save(db);
        unitfields::WriteGeneralRow(db, f, m_key, m_kept);
        // The area is the first of the list with the chosen name.
        if (f.area >= 0 && f.area < static_cast<int>(areas.size())) {
            const std::string& areaName = areas[static_cast<std::size_t>(f.area)].second;
            for (const auto& [id, name] : areas)
                if (name == areaName) {
                    db.Execute("UPDATE Generator SET LoadAreaID = ?1 WHERE GeneratorKey = ?2", {id, m_key});
                    break;
                }
        }
        // Null without a kind: SubType then keeps what it has, both in the table and in the list
        // row.
        const char* subType = f.kind == 1 ? "VirtualBid Supply" : f.kind == 2 ? "VirtualBid Demand" : nullptr;
        // The sub type follows the chosen kind. A bid left as loaded keeps
        // its rows as stored, unless they hold what the form could not show.
        const bool bidEdited = !(VirtualBidBlocks::Of(f) == m_loadedBlocks) || !m_rowsAsShown;
        if (subType)
            db.Execute("UPDATE Generator SET SubType = ?1 WHERE GeneratorKey = ?2", {std::string(subType), m_key});
        if (bidEdited) {
            // All bid rows of the unit go, including duplicates and types the form does not show,
            // so the inserts below start from nothing.
            db.Execute("DELETE FROM VirtualBid WHERE GeneratorKey = ?1", {m_key});
            // Without a kind the type row takes the column's default.
            if (f.kind)
                db.Execute("INSERT INTO VirtualBid (GeneratorKey, Type, Value) VALUES (?1, 'VBType', ?2)",
                           {m_key, f.kind});
            else
                db.Execute("INSERT INTO VirtualBid (GeneratorKey, Type) VALUES (?1, 'VBType')", {m_key});
            for (int n = 0; n < 10; ++n) {
                const std::size_t k = static_cast<std::size_t>(n);
                if (!f.used[k]) continue;
                // Row names count from 0 while messages count from 1: Block 1 is stored as CAP0
                // and PRICE0.
                db.Execute("INSERT INTO VirtualBid (GeneratorKey, Type, Value) VALUES (?1, ?2, ?3), (?1, ?4, ?5)",
                           {m_key, "CAP" + std::to_string(n), m_kept.Number(f.cap[k], "Capacity"),
                            "PRICE" + std::to_string(n), m_kept.Number(f.price[k], "Price")});
            }
        }
        // The list's row shows the area and region as the other editors leave them.
        Recordset place;
        // Read before the commit, so it sees the area just written and a failure here still
        // prevents the commit. The left joins return a row even when the unit has no area or
        // region.
        place.Open(db,
                   "SELECT LoadArea.LoadAreaName, Region.RegionName FROM Generator LEFT JOIN LoadArea ON "
                   "LoadArea.LoadAreaID = Generator.LoadAreaID LEFT JOIN Region ON Region.RegionID = "
                   "LoadArea.RegionID WHERE Generator.GeneratorKey = ?1",
                   {m_key});
        save.Commit();
        // Changed only after the commit, so a failed statement leaves the list row as it was.
        g[1] = f.name;
        g[2] = f.bus;
        g[3] = f.unitId;
        if (subType) g[6] = std::string(subType);
        if (!place.IsEOF()) {
            g[14] = place.GetValue(0);
            g[15] = place.GetValue(1);
        }
    } catch (const std::exception& e) {
        m_prompt.MessageBox(ErrorDescription(e));
        return false;
    }
    return true;
}

}  // namespace tq::app
