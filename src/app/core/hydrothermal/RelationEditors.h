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

class CascadeEditor {
public:
    // Plants in PlantID order; the case file when it exists.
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
    bool LoadFile(const std::string& text);
    std::string FileText() const;
    std::string Save(const std::string& path) const;

private:
    std::vector<std::pair<long, std::string>> m_areas;
    std::vector<AreaExchange> m_rows;
};

}  // namespace tq::app::hydro
