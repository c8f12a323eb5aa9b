// The working lists of the cascade and area-exchange editors: add, update,
// delete, the case file read when the form opens and written when it closes.
#pragma once

#include "app/core/hydrothermal/CoordinationFiles.h"
#include "common/db/Connection.h"

#include <string>
#include <utility>
#include <vector>

namespace tq::app::hydro {

inline constexpr const char* kWriteErrorPrefix = "Error Occured. Err=";

// rows in the order given by the positions of `order` (a permutation of the
// rows' positions); anything else leaves rows as they are.
template <class Row>
void ReorderRows(std::vector<Row>& rows, const std::vector<size_t>& order) {
    if (order.size() != rows.size()) return;
    std::vector<bool> seen(rows.size(), false);
    std::vector<Row> out;
    out.reserve(rows.size());
    for (size_t i : order) {
        if (i >= rows.size() || seen[i]) return;
        seen[i] = true;
        out.push_back(rows[i]);
    }
    rows = std::move(out);
}

class CascadeEditor {
public:
    // Plants in PlantID order; the case file when it exists and there is a
    // plant.
    void Load(db::Connection& caseDb, const std::string& caseFolder);
    const std::vector<std::pair<long, std::string>>& Plants() const { return m_plants; }
    const std::vector<CascadeRelation>& Rows() const { return m_rows; }
    // The first plant of that exact name; 0 when none.
    long GetPlantID(const std::string& name) const;
    // "" or the error shown.
    std::string Add(const std::string& present, const std::string& upstream, const std::string& ratio,
                    const std::string& delay);
    void Update(const std::string& present, const std::string& upstream, const std::string& ratio,
                const std::string& delay);
    void Delete(size_t row);
    // Puts the rows in the order of the list's display (order[i] = the row
    // shown i-th), which the files follow; an order of another size changes
    // nothing.
    void Reorder(const std::vector<size_t>& order) { ReorderRows(m_rows, order); }
    // Reads a chosen file; false (list unchanged) without the keyword.
    bool LoadFile(const std::string& text);
    std::string FileText() const;
    // Writes the case file; "" or the "Error Occured. Err=" message.
    std::string Save(const std::string& path) const;

private:
    std::vector<std::pair<long, std::string>> m_plants;
    std::vector<CascadeRelation> m_rows;
};

class ExchangeEditor {
public:
    // Areas in LoadAreaName order; the case file when it exists.
    void Load(db::Connection& caseDb, const std::string& caseFolder);
    const std::vector<std::pair<long, std::string>>& Areas() const { return m_areas; }
    const std::vector<AreaExchange>& Rows() const { return m_rows; }
    long GetAreaID(const std::string& name) const;
    // The five values of e are taken as typed; "" or the error shown.
    std::string Add(const AreaExchange& e);
    void Update(const AreaExchange& e);
    void Delete(size_t row);
    void Reorder(const std::vector<size_t>& order) { ReorderRows(m_rows, order); }
    bool LoadFile(const std::string& text);
    std::string FileText() const;
    std::string Save(const std::string& path) const;

private:
    std::vector<std::pair<long, std::string>> m_areas;
    std::vector<AreaExchange> m_rows;
};

}  // namespace tq::app::hydro
