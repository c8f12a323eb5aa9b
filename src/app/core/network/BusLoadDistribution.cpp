/*
 * Keeps named load distributions in memory, each with its (month, TOU) periods and the name of the
 * case file its shares came from. Load fills the list from BusLoadDistDef, the editing calls
 * change it by index, and Close empties that table and writes the list back, so Load has to run
 * before Close. Shares take another path: the two case readers collect all loads of a file in a
 * vector first and then hand it to ReplaceShares, which writes BusLoadDist at once.
 */
#include "app/core/network/BusLoadDistribution.h"

#include "app/core/psse/NetworkDataExIm.h"
#include "common/db/Connection.h"
#include "common/db/Statement.h"
#include "common/NumberText.h"
#include "common/TextCase.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>

namespace tq::app {

namespace {

std::string Trim(std::string_view s) { return std::string(TrimWhitespace(s)); }

// The case files are opened in binary mode, so a CRLF file leaves a '\r' on each line; it is cut
// here so that later comparisons see the same text as in an LF file. number counts the lines read
// so far, for the error messages.
bool ReadLine(std::ifstream& in, std::string& line, int& number) {
    if (!std::getline(in, line)) return false;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    ++number;
    return true;
}

// A blank field counts as 0. Otherwise strtod has to consume the whole trimmed text: "12.5"
// passes, while "12.5x" stops before the x and throws.
double Number(const tq::exchange::Field& f, const std::string& path, int line) {
    const std::string t = Trim(f.Text());
    if (t.empty()) return 0.0;
    char* end = nullptr;
    const double v = std::strtod(t.c_str(), &end);
    if (end != t.c_str() + t.size())
        throw std::runtime_error("'" + path + "', line " + std::to_string(line) + ": '" + t + "' is not a number.");
    return v;
}

// Strips one pair of matching quotes and trims again inside it, so "'1 '" and "1" give the same
// ID. The size test keeps a lone quote from serving as both ends of a pair.
std::string Unquoted(const std::string& text) {
    std::string t = Trim(text);
    if (t.size() >= 2 && (t.front() == '\'' || t.front() == '"') && t.back() == t.front()) t = t.substr(1, t.size() - 2);
    return Trim(t);
}

}  // namespace

std::string BusLoadDistributions::GetMonthName(int month) {
    static const char* const kNames[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                         "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    return month >= 1 && month <= 12 ? kNames[month - 1] : "";
}

std::string BusLoadDistributions::GetTOUName(int tou) { return tou == 1 ? "Onpeak" : tou == 2 ? "Offpeak" : ""; }

// "load data [ 25 ]" gives 25. One missing bracket is tolerated, the text then running to that end
// of the string: "[25" and "25]" also give 25. Content that atoll cannot read gives 0.
long long ParseBracketNumber(std::string_view text) {
    std::size_t open = std::string_view::npos;
    const std::size_t close = text.find(']');
    // Looking for "[" only before the first "]" keeps a later pair out: "a [3] [4]" gives 3.
    const std::string_view head = text.substr(0, close);
    open = head.rfind('[');
    if (open == std::string_view::npos && close == std::string_view::npos) return 0;
    const std::size_t from = open == std::string_view::npos ? 0 : open + 1;
    const std::string inner(text.substr(from, (close == std::string_view::npos ? text.size() : close) - from));
    return std::atoll(Trim(inner).c_str());
}

void BusLoadDistributions::Load(tq::db::Connection& db) {
    m_items.clear();
    // The distinct rows in ascending order of name and file, as the list shows them.
    tq::db::Statement names = db.Prepare("SELECT DISTINCT Name, PowerFlow FROM BusLoadDistDef ORDER BY Name, PowerFlow");
    while (names.Step()) {
        // A name stored with several PowerFlow values comes back once per value. The first one in
        // the sorted order is kept, so that a name stands for one entry in the list.
        if (Find(names.GetText(0)) >= 0) continue;
        m_items.push_back({names.GetText(0), {}, names.GetText(1)});
    }
    for (Distribution& d : m_items) {
        // Selects by name alone, so the periods of all rows with this name are gathered, whatever
        // their PowerFlow.
        tq::db::Statement st = db.Prepare("SELECT Month, TOU FROM BusLoadDistDef WHERE Name = ?1 ORDER BY Month, TOU");
        st.BindText(1, d.name);
        while (st.Step()) d.periods.emplace_back(st.GetInt(0), st.GetInt(1));
    }
}

int BusLoadDistributions::Find(std::string_view name) const {
    for (std::size_t i = 0; i < m_items.size(); ++i)
        if (m_items[i].name == name) return static_cast<int>(i);
    return -1;
}

std::string BusLoadDistributions::Add(std::string_view text) {
    const std::string name = Trim(text);
    if (name.empty()) return {};
    if (CharacterCount(name) > 50) return "The given name is too long.\r\nPlease give a new name with less than 50 characters.";
    if (ToUpperAscii(name) == "BASE")
        return "'Base' is exclusively represented as PSSELoad distribution.\r\nPlease give an other name.";
    if (Find(name) >= 0) return "The provided name exists in the current name list.\r\nPlease give a new name.";
    // A new distribution starts with one cleared slot, which AddPeriods overwrites with the first
    // period it adds.
    m_items.push_back({name, {{0, 0}}, ""});
    return {};
}

// The shares go first, so the list is unchanged if the statement throws. The period rows stay in
// BusLoadDistDef until Close rewrites it. Distributions behind index move down by one, so indexes
// held by a caller must be taken again.
void BusLoadDistributions::Delete(tq::db::Connection& db, int index) {
    if (index < 0 || index >= static_cast<int>(m_items.size())) return;
    db.Execute("DELETE FROM BusLoadDist WHERE Name = ?1", {m_items[index].name});
    m_items.erase(m_items.begin() + index);
}

std::string BusLoadDistributions::AddPeriods(int index, const std::array<bool, 12>& months, PeriodChoice choice) {
    if (index < 0 || index >= static_cast<int>(m_items.size())) return {};
    if (std::none_of(months.begin(), months.end(), [](bool b) { return b; })) return "Please select the month.";
    // The scan covers every distribution, the one at index included, and runs before anything is
    // added, so a refusal changes nothing. If January Onpeak is held, January with OffPeak passes,
    // while January with AllHours is refused because that choice conflicts with any TOU of the
    // month.
    for (const Distribution& d : m_items)
        for (const auto& [month, tou] : d.periods)
            if (month >= 1 && month <= 12 && months[month - 1] &&
                (choice == PeriodChoice::AllHours || static_cast<int>(choice) == tou))
                return "The selected time peroid(s) has been assigned to other load distribution.";
    auto& periods = m_items[index].periods;
    // A cleared slot is reused only when it is the last one; cleared slots further up stay and are
    // skipped by the readers of the list.
    const auto add = [&](int month, int tou) {
        if (!periods.empty() && periods.back().first == 0) periods.back() = {month, tou};
        else periods.emplace_back(month, tou);
    };
    for (int m = 1; m <= 12; ++m) {
        if (!months[m - 1]) continue;
        if (choice == PeriodChoice::AllHours) {
            add(m, 1);
            add(m, 2);
        } else {
            add(m, static_cast<int>(choice));
        }
    }
    return {};
}

// shown counts as PeriodLines lists, without the cleared slots. With periods (1,1), (0,0), (2,2),
// shown = 1 clears the third slot. The slot is zeroed rather than erased; a shown beyond the last
// line changes nothing.
void BusLoadDistributions::ClearPeriod(int index, int shown) {
    if (index < 0 || index >= static_cast<int>(m_items.size()) || shown < 0) return;
    int k = 0;
    for (auto& slot : m_items[index].periods) {
        if (slot.first == 0) continue;
        if (k++ == shown) {
            slot = {0, 0};
            return;
        }
    }
}

std::vector<std::string> BusLoadDistributions::PeriodLines(int index) const {
    std::vector<std::string> lines;
    if (index < 0 || index >= static_cast<int>(m_items.size())) return lines;
    for (const auto& [month, tou] : m_items[index].periods)
        if (month != 0) lines.push_back(GetMonthName(month) + " - " + GetTOUName(tou));
    return lines;
}

// Deletes and inserts in one transaction. An index out of range throws from at() before the
// transaction starts, and powerFlow changes only after the commit, so a failed write keeps the old
// file name. The new name reaches BusLoadDistDef with the next Close.
void BusLoadDistributions::ReplaceShares(tq::db::Connection& db, int index, const std::string& path,
                                         const std::vector<Load_>& loads) {
    Distribution& d = m_items.at(index);
    tq::db::Transaction tx(db);
    db.Execute("DELETE FROM BusLoadDist WHERE Name = ?1", {d.name});
    tq::db::Statement st =
        db.Prepare("INSERT INTO BusLoadDist (Name, BusID, LoadID, PTotal, Status) VALUES (?1, ?2, ?3, ?4, ?5)");
    for (const Load_& l : loads) {
        st.Reset();
        st.BindAll({d.name, l.bus, l.id, SingleStored(l.total), l.status ? -1 : 0});
        st.Execute();
    }
    tx.Commit();
    d.powerFlow = std::filesystem::path(path).filename().string();
}

void BusLoadDistributions::ReadPSSELoads(tq::db::Connection& db, int index, const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("Cannot read '" + path + "'.");
    std::string line;
    int number = 0;
    for (int i = 0; i < 3; ++i)
        if (!ReadLine(in, line, number)) throw std::runtime_error("'" + path + "' ends in its case identification.");
    // Skips the bus records up to the line starting with 0 that ends them. If the file stops here,
    // the load loop below reads nothing, ended stays false and the read is refused.
    while (ReadLine(in, line, number))
        if (Trim(line).rfind('0', 0) == 0) break;
    std::vector<Load_> loads;
    tq::exchange::FieldSet f(12);
    bool ended = false;
    while (ReadLine(in, line, number)) {
        if (Trim(line).rfind('0', 0) == 0) {
            ended = true;
            break;
        }
        f.Clear();
        tq::exchange::NetworkDataExIm::ParseRecordFields(line, f, 12, 2);
        const double bus = Number(f[1], path, number);
        // The total adds the real parts of the constant power, constant current and constant
        // admittance load: fields 6, 8 and 10 of the RAW load record. Reactive parts are not read.
        loads.push_back({static_cast<long long>(bus), Unquoted(f[2].Text()),
                         Number(f[6], path, number) + Number(f[8], path, number) + Number(f[10], path, number),
                         Trim(f[3].Text()) == "1"});
    }
    if (!ended) throw std::runtime_error("'" + path + "' ends before the end of its load data.");
    ReplaceShares(db, index, path, loads);
}

void BusLoadDistributions::ReadPSLFLoads(tq::db::Connection& db, int index, const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("Cannot read '" + path + "'.");
    std::string line;
    int number = 0;
    // The data sections begin after the third line that holds nothing but "!".
    for (int bangs = 0; bangs < 3;) {
        if (!ReadLine(in, line, number)) throw std::runtime_error("'" + path + "' has no data sections.");
        if (Trim(line) == "!") ++bangs;
    }
    // Reads one logical record: a line ending in "/" continues on the next, so "1 2 /" and "3 4"
    // become one record with four fields. The empty test comes first because back() on an empty
    // string is undefined. If the file ends after a "/", the part read so far is returned as the
    // record.
    const auto record = [&](std::string& out) {
        if (!ReadLine(in, out, number)) return false;
        std::string next;
        while (!Trim(out).empty() && Trim(out).back() == '/') {
            out = Trim(out);
            out.pop_back();
            if (!ReadLine(in, next, number)) break;
            out += " " + next;
        }
        return true;
    };
    while (ReadLine(in, line, number)) {
        std::string header = Trim(line);
        // The section name ends at a blank, a tab or "[", so "Load data [12]" and "load[12]" both
        // give "load" once lowered.
        std::string first = header.substr(0, header.find_first_of(" \t["));
        for (char& c : first) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        const long long count = ParseBracketNumber(header);
        // Other sections are skipped by their record count, not by their content, so continuation
        // lines have to be joined here too or the next header would be missed. A line without a
        // bracket number counts 0 and skips nothing.
        if (first != "load") {
            std::string skipped;
            for (long long k = 0; k < count; ++k)
                if (!record(skipped)) throw std::runtime_error("'" + path + "' ends inside its '" + first + "' data.");
            continue;
        }
        std::vector<Load_> loads;
        tq::exchange::FieldSet f(20);
        for (long long k = 0; k < count; ++k) {
            std::string r;
            if (!record(r)) throw std::runtime_error("'" + path + "' ends inside its load data.");
            f.Clear();
            tq::exchange::NetworkDataExIm::ParseRecordFields(r, f, 20, 4);
            loads.push_back({static_cast<long long>(Number(f[1], path, number)), Unquoted(f[4].Text()),
                             Number(f[8], path, number) + Number(f[10], path, number) + Number(f[12], path, number),
                             Trim(f[7].Text()) == "1"});
        }
        // Reached only when all counted records were read. A count of 0 gives an empty vector,
        // which leaves the distribution without shares.
        ReplaceShares(db, index, path, loads);
        return;
    }
    throw std::runtime_error("'" + path + "' has no load data.");
}

// Rewrites the whole table in one transaction. Cleared slots are left out, so a distribution with
// no other slots gets no row and a later Load does not list it.
void BusLoadDistributions::Close(tq::db::Connection& db) const {
    tq::db::Transaction tx(db);
    db.Execute("DELETE FROM BusLoadDistDef");
    for (const Distribution& d : m_items)
        for (const auto& [month, tou] : d.periods)
            if (month != 0)
                db.Execute("INSERT INTO BusLoadDistDef (Name, Month, TOU, PowerFlow) VALUES (?1, ?2, ?3, ?4)",
                           {d.name, month, tou, d.powerFlow});
    tx.Commit();
}

}  // namespace tq::app
