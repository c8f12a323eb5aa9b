#include "app/core/csvx/KindHelpers.h"

namespace tq::csvx {

void EmptyTable(db::Connection& db, const std::string& table) {
    db.Execute("DELETE FROM \"" + table + "\"");
    if (db.Scalar("SELECT count(*) FROM sqlite_master WHERE name = 'sqlite_sequence'").AsInt64() > 0)
        db.Execute("DELETE FROM sqlite_sequence WHERE name = ?1", {table});
}

void UpsertMonthlyValues(db::Connection& db, const db::Value& generatorKey, const db::Value& dataType,
                         const db::Value& year, const db::Params& values) {
    db::Params p{generatorKey, dataType, year};
    p.insert(p.end(), values.begin(), values.end());
    const int changed = db.Execute(
        "UPDATE MonthlyVariableSchedule SET V1 = ?4, V2 = ?5, V3 = ?6, V4 = ?7, V5 = ?8, V6 = ?9, V7 = ?10, V8 = ?11, "
        "V9 = ?12, V10 = ?13, V11 = ?14, V12 = ?15 WHERE rowid = (SELECT min(rowid) FROM MonthlyVariableSchedule "
        "WHERE GeneratorKey = ?1 AND DataTypeID = ?2 AND Year IS ?3)",
        p);
    if (changed == 0)
        db.Execute("INSERT INTO MonthlyVariableSchedule (GeneratorKey, DataTypeID, Year, V1, V2, V3, V4, V5, V6, V7, V8, "
                   "V9, V10, V11, V12) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12, ?13, ?14, ?15)",
                   p);
}

void StopAfterCheckPass(ImportSession& s) {
    s.log.Close();
    if (s.env.prompt.MessageBox("Error was found from import file.\r\nOpen log file?", app::MsgButtons::YesNo,
                                app::MsgIcon::Exclamation) == app::MsgResult::Yes &&
        s.env.openInNotepad)
        s.env.openInNotepad(s.log.Path());
    throw ImportStop{};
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
