/*
 * Keeps two editable lists, plant cascades and area exchanges, whose rows are identified by their
 * pair of names. Load fills the names from the database and passes the case file to LoadFile,
 * which replaces the rows; Add, Update and Delete then work in memory until Save writes FileText.
 * The IDs are looked up from the names only when the text is made, so Load must have run before
 * FileText or Save.
 */
#include "app/core/hydrothermal/RelationEditors.h"

#include "common/db/Statement.h"

#include <tuple>

#include <algorithm>
#include <filesystem>
#include <stdexcept>

namespace tq::app::hydro {

namespace {

// Surrounding blanks off (spaces only; a tab is part of the name).
std::string Trim(const std::string& s) {
    size_t b = s.find_first_not_of(' ');
    if (b == std::string::npos) return "";
    size_t e = s.find_last_not_of(' ');
    return s.substr(b, e - b + 1);
}

// Turns a failed write into the message the form shows, so Save does not throw for a
// std::exception.
std::string SaveText(const std::string& path, const std::string& text) {
    try {
        WriteCaseFile(path, text);
    } catch (const std::exception& e) {
        return std::string(kWriteErrorPrefix) + e.what();
    }
    return "";
}

}  // namespace

void CascadeEditor::Load(db::Connection& caseDb, const std::string& caseFolder) {
    m_plants.clear();
    m_rows.clear();
    // The order decides GetPlantID for plants of the same name: the lowest ID wins.
    db::Statement st(caseDb, "SELECT PlantID, PlantName FROM HydroPlant ORDER BY PlantID");
    while (st.Step()) m_plants.emplace_back(static_cast<long>(st.GetInt64(0)), st.GetText(1));
    // With no plants the case file is not read, and the rows stay empty.
    if (m_plants.empty()) return;
    const std::string path = caseFolder + kCascadeFile;
    // An exception from ReadCaseFile leaves this method, unlike in ExchangeEditor::Load. A file
    // without the keyword leaves the rows empty.
    if (std::filesystem::exists(path)) LoadFile(ReadCaseFile(path));
}

long CascadeEditor::GetPlantID(const std::string& name) const {
    for (const auto& [id, n] : m_plants)
        if (n == name) return id;
    return 0;
}

// A pair already listed gets the new ratio and delay instead of a second row.
std::string CascadeEditor::Add(const std::string& present, const std::string& upstream, const std::string& ratio,
                               const std::string& delay) {
    if (present == upstream) return "Present plant and upstream plant cannot be identical. Please select again.";
    for (auto& r : m_rows)
        if (r.PresentName == present && r.UpstreamName == upstream) {
            r.Ratio = ratio;
            r.Delay = delay;
            return "";
        }
    CascadeRelation r{present, 0, upstream, 0, ratio, delay};
    // Inserts before the first row with a greater pair, present name first: (B, A) goes between
    // (A, B) and (C, A). Sorted rows stay sorted; after Reorder the place depends on the order
    // shown.
    auto at = std::find_if(m_rows.begin(), m_rows.end(), [&](const CascadeRelation& x) {
        return std::tie(x.PresentName, x.UpstreamName) > std::tie(present, upstream);
    });
    m_rows.insert(at, r);
    return "";
}

void CascadeEditor::Update(const std::string& present, const std::string& upstream, const std::string& ratio,
                           const std::string& delay) {
    // No early exit, so duplicate rows from a file all change; an unknown pair changes nothing.
    for (auto& r : m_rows)
        if (r.PresentName == present && r.UpstreamName == upstream) {
            r.Ratio = ratio;
            r.Delay = delay;
        }
}

void CascadeEditor::Delete(size_t row) {
    if (row < m_rows.size()) m_rows.erase(m_rows.begin() + static_cast<long>(row));
}

// The rows are replaced only after the keyword test, so a wrong file does not cost the user the
// list.
bool CascadeEditor::LoadFile(const std::string& text) {
    auto read = ParseCascadeFile(text);
    if (!read.KeywordOk) return false;
    m_rows = read.Relations;
    return true;
}

std::string CascadeEditor::FileText() const {
    // Works on a copy, as the method is const. IDs that came with a file are overwritten by name,
    // and a name not in m_plants gets 0.
    auto rows = m_rows;
    for (auto& r : rows) {
        r.PresentID = GetPlantID(r.PresentName);
        r.UpstreamID = GetPlantID(r.UpstreamName);
    }
    return CascadeFileText(rows);
}

std::string CascadeEditor::Save(const std::string& path) const { return SaveText(path, FileText()); }

void ExchangeEditor::Load(db::Connection& caseDb, const std::string& caseFolder) {
    m_areas.clear();
    m_rows.clear();
    db::Statement st(caseDb, "SELECT LoadAreaID, LoadAreaName FROM LoadArea ORDER BY LoadAreaName");
    while (st.Step()) m_areas.emplace_back(static_cast<long>(st.GetInt64(0)), Trim(st.GetText(1)));
    // A case file that cannot be read leaves the list empty, without a word.
    const std::string path = caseFolder + kExchangeFile;
    if (!std::filesystem::exists(path)) return;
    std::string text;
    try {
        text = ReadCaseFile(path);
    } catch (const std::exception&) {
        return;
    }
    // Outside the try, so only a failed read is silenced.
    LoadFile(text);
}

// The argument is compared as given, so it must come without surrounding blanks.
long ExchangeEditor::GetAreaID(const std::string& name) const {
    for (const auto& [id, n] : m_areas)
        if (Trim(n) == name) return id;
    return 0;
}

std::string ExchangeEditor::Add(const AreaExchange& e) {
    if (e.FromName == e.ToName) return "From Area and To Area cannot be identical. Please select again.";
    for (auto& r : m_rows)
        if (r.FromName == e.FromName && r.ToName == e.ToName) {
            // Replaces the whole record, its IDs too, which FileText sets again anyway.
            r = e;
            return "";
        }
    auto at = std::find_if(m_rows.begin(), m_rows.end(), [&](const AreaExchange& x) {
        // Same placing as in CascadeEditor::Add, by from-name and then to-name.
        return std::tie(x.FromName, x.ToName) > std::tie(e.FromName, e.ToName);
    });
    m_rows.insert(at, e);
    return "";
}

void ExchangeEditor::Update(const AreaExchange& e) {
    for (auto& r : m_rows)
        if (r.FromName == e.FromName && r.ToName == e.ToName) r = e;
}

void ExchangeEditor::Delete(size_t row) {
    if (row < m_rows.size()) m_rows.erase(m_rows.begin() + static_cast<long>(row));
}

bool ExchangeEditor::LoadFile(const std::string& text) {
    auto read = ParseExchangeFile(text);
    if (!read.KeywordOk) return false;
    m_rows = read.Exchanges;
    for (auto& r : m_rows) {
        // Trimmed to match the area names, which Load trims too; otherwise GetAreaID would return
        // 0 for a padded name.
        r.FromName = Trim(r.FromName);
        r.ToName = Trim(r.ToName);
    }
    return true;
}

std::string ExchangeEditor::FileText() const {
    auto rows = m_rows;
    for (auto& r : rows) {
        // As in the cascade, IDs follow the names, and an unknown area is written as 0.
        r.FromID = GetAreaID(r.FromName);
        r.ToID = GetAreaID(r.ToName);
    }
    return ExchangeFileText(rows);
}

std::string ExchangeEditor::Save(const std::string& path) const { return SaveText(path, FileText()); }

}  // namespace tq::app::hydro
