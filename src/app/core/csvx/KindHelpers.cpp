#include "app/core/csvx/KindHelpers.h"

namespace tq::csvx {

void EmptyTable(db::Connection& db, const std::string& table) {
    db.Execute("DELETE FROM \"" + table + "\"");
    if (db.Scalar("SELECT count(*) FROM sqlite_master WHERE name = 'sqlite_sequence'").AsInt64() > 0)
        db.Execute("DELETE FROM sqlite_sequence WHERE name = ?1", {table});
}

NameMap::NameMap(db::Connection& db, const std::string& sql) {
    db::Statement st = db.Prepare(sql);
    while (st.Step()) Add(st.GetText(0), st.GetValue(1));
}

std::optional<db::Value> NameMap::Find(std::string_view name) const {
    const auto it = m_keys.find(ToLowerAscii(name));
    if (it == m_keys.end()) return std::nullopt;
    return it->second;
}

void NameMap::Add(std::string_view name, const db::Value& key) { m_keys.emplace(ToLowerAscii(name), key); }

namespace {

std::string Reason(const std::exception& e) {
    std::string what = e.what();
    const auto colon = what.find(": ");
    // "Type mismatch: 'abc' is not a number" → "'abc' is not a number"
    return colon == std::string::npos ? what : what.substr(colon + 2);
}

}  // namespace

db::Value NumberAt(const ImportSession& s, const std::vector<std::string>& f, std::size_t index,
                   const std::string& column) {
    try {
        return NumberField(index < f.size() ? f[index] : std::string());
    } catch (const ExchangeError& e) {
        s.Fail(column + ": " + Reason(e));
    }
}

int Int16At(const ImportSession& s, const std::vector<std::string>& f, std::size_t index, const std::string& column) {
    try {
        return ToInt16(index < f.size() ? f[index] : std::string());
    } catch (const ExchangeError& e) {
        s.Fail(column + ": " + e.what());
    }
}

}  // namespace tq::csvx
