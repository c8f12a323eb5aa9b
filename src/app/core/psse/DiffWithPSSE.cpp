#include "app/core/psse/DiffWithPSSE.h"

#include <algorithm>
#include <charconv>
#include <map>
#include <set>
#include <stdexcept>
#include <string>
#include <tuple>
#include <vector>

#include "app/core/psse/ExchangeFiles.h"
#include "app/core/psse/ExchangeHost.h"
#include "app/core/psse/NetworkDataExIm.h"
#include "app/core/psse/PSSEReader.h"
#include "app/core/psse/UpdateRows.h"
#include "common/db/Connection.h"
#include "common/db/Statement.h"

namespace tq::exchange {

namespace {

using NetworkDataExIm::Trim;

std::string Quoted(const std::string& text) {
    std::string out = "\"";
    for (const char c : text) out += c == '"' ? std::string("\"\"") : std::string(1, c);
    return out + "\"";
}

// Shortest decimal text of a single-precision value.
std::string SingleText(double value) {
    char buffer[32];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, static_cast<float>(value));
    return std::string(buffer, result.ptr);
}

// A number read from the file as a whole number, when it is one that fits;
// false for NaN, infinities and values beyond the 64-bit range.
bool WholeNumber(double value, long long& out) {
    if (!(value > -9.2e18 && value < 9.2e18)) return false;
    out = static_cast<long long>(value);
    return true;
}

// The whole-number text of a file value; a value that cannot be one is shown
// as the file gave it, in the shortest decimal text.
std::string WholeText(double value) {
    long long whole = 0;
    if (WholeNumber(value, whole)) return std::to_string(whole);
    char buffer[32];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    return std::string(buffer, result.ptr);
}

std::string Line(std::initializer_list<std::string> items) {
    std::string line;
    for (const auto& item : items) line += (line.empty() ? "" : ",") + item;
    return line;
}

struct CaseItem {
    std::vector<std::string> key;
    std::vector<std::string> shown;
    bool inFile = false;
};

class Report {
public:
    Report(ExchangeContext& context, LineSource& source, TextWriter& out, const std::string& version)
        : m_context(context), m_db(context.db), m_source(source), m_out(out), m_version(version) {
        m_stars = StarBuses();
    }

    void Buses();
    void Loads();
    void Generators();
    void Branches();

private:
    void BusAndId(const char* sql, RawRecordKind kind, const char* message, const std::string& what,
                  const char* idHeading, bool withName);
    // Case buses that are star points of three-winding transformers as the
    // import makes them: named by their number, the to-end of exactly three
    // branches of one circuit.
    std::set<long long> StarBuses() {
        std::set<long long> stars;
        db::Statement s = m_db.Prepare(
            "SELECT ToBus FROM Branch GROUP BY ToBus HAVING COUNT(*) = 3 AND COUNT(DISTINCT TRIM(CKT)) = 1 "
            "AND ToBus NOT IN (SELECT FromBus FROM Branch WHERE FromBus IS NOT NULL) "
            "AND ToBus IN (SELECT BusID FROM Bus WHERE TRIM(Name) = CAST(BusID AS TEXT))");
        while (s.Step()) stars.insert(s.GetInt64(0));
        return stars;
    }
    // The records of the next section without its terminator.
    std::vector<RAWRecord> Read(RawRecordKind kind, std::size_t hint) {
        std::vector<RAWRecord> records;
        ReadRAWRecords(m_source, records, kind, static_cast<std::int32_t>(hint), m_context.host);
        records.pop_back();
        return records;
    }
    // A part without case rows stops; its section is passed over.
    bool NoCaseRows(const std::vector<CaseItem>& items, const char* message) {
        if (!StopsWithoutCaseRows(m_context.host, items.size(), message)) return false;
        SkipRawSection(m_source);
        return true;
    }
    void Write(const std::string& line) { m_out.WriteLine(line); }

    ExchangeContext& m_context;
    db::Connection& m_db;
    LineSource& m_source;
    TextWriter& m_out;
    std::string m_version;
    std::set<long long> m_stars;
};

// Lists the file records without a case row, then the case rows without a
// file record. key gives a record's identity; fileLine its report line. The
// file record at place i (1-based) takes the first case row of its key met
// going forward from case row i - 3, around from the last row to the first;
// the rows of each key are kept in order, so the first at or after that
// place is found without comparing the rows between. eitherWay: the first
// two key parts are the ends of a branch, matched in either orientation.
template <typename KeyOf, typename FileLine>
void ListDifferences(std::vector<CaseItem>& items, const std::vector<RAWRecord>& records, KeyOf keyOf,
                     FileLine fileLine, std::vector<std::string>& fileOnly, bool eitherWay = false) {
    std::map<std::vector<std::string>, std::vector<std::size_t>> rowsOfKey;
    for (std::size_t k = 0; k < items.size(); ++k) {
        items[k].inFile = false;
        rowsOfKey[items[k].key].push_back(k);
        if (eitherWay && items[k].key[0] != items[k].key[1]) {
            std::vector<std::string> reversed = items[k].key;
            std::swap(reversed[0], reversed[1]);
            rowsOfKey[reversed].push_back(k);
        }
    }
    for (auto& entry : rowsOfKey) std::sort(entry.second.begin(), entry.second.end());
    const std::size_t n = items.size();
    for (std::size_t i = 0; i < records.size(); ++i) {
        const RAWRecord& r = records[i];
        const auto found = rowsOfKey.find(keyOf(r));
        if (found == rowsOfKey.end()) {
            fileOnly.push_back(fileLine(r));
            continue;
        }
        // File record i + 1 starts at case row i - 2 (0-based i - 3); before
        // the first row or after the last the search starts at the first.
        const std::size_t start = i >= 3 && i - 2 <= n ? i - 3 : 0;
        const std::vector<std::size_t>& rows = found->second;
        const auto at = std::lower_bound(rows.begin(), rows.end(), start);
        items[at != rows.end() ? *at : rows.front()].inFile = true;
    }
}

std::vector<CaseItem> CaseItems(db::Connection& db, const std::string& sql, int keyColumns,
                                const std::function<bool(db::Statement&)>& keep = {}) {
    std::vector<CaseItem> items;
    db::Statement s = db.Prepare(sql);
    while (s.Step()) {
        if (keep && !keep(s)) continue;
        CaseItem item;
        for (int c = 0; c < s.ColumnCount(); ++c) {
            std::string text = s.IsNull(c) ? "" : Trim(s.GetText(c));
            if (c < keyColumns) item.key.push_back(text);
            item.shown.push_back(std::move(text));
        }
        items.push_back(std::move(item));
    }
    return items;
}

void Report::Buses() {
    std::vector<CaseItem> items;
    std::vector<long long> stars;  // star-like case buses, left out unless the file lists them
    {
        db::Statement s = m_db.Prepare("SELECT BusID, Name, BaseKV FROM Bus ORDER BY BusID");
        while (s.Step()) {
            if (m_stars.count(s.GetInt64(0))) stars.push_back(s.GetInt64(0));
            CaseItem item;
            item.key = {std::to_string(s.GetInt64(0))};
            item.shown = {std::to_string(s.GetInt64(0)), Quoted(s.IsNull(1) ? "" : s.GetText(1)),
                          SingleText(s.IsNull(2) ? 0.0 : s.GetDouble(2))};
            items.push_back(std::move(item));
        }
    }
    if (NoCaseRows(items, kNoCaseBusMessage)) return;
    const auto records = Read(RawRecordKind::Bus, items.size());
    std::set<long long> listed;
    for (const auto& r : records) {
        long long bus = 0;
        if (WholeNumber(r.Num(1), bus)) listed.insert(bus);
    }
    for (const long long bus : stars)
        if (listed.count(bus)) m_stars.erase(bus);
    std::erase_if(items, [&](const CaseItem& item) { return m_stars.count(std::stoll(item.key[0])) > 0; });
    std::vector<std::string> fileOnly;
    ListDifferences(
        items, records, [](const RAWRecord& r) { return std::vector<std::string>{WholeText(r.Num(1))}; },
        [](const RAWRecord& r) { return Line({WholeText(r.Num(1)), Quoted(r.Text(2)), SingleText(r.Num(3))}); },
        fileOnly);
    Write(Line({Quoted("Buses in the raw file but not in the Tarvolen model:")}));
    Write(Line({Quoted("BusID"), Quoted("Name"), Quoted("KV")}));
    for (const auto& l : fileOnly) Write(l);
    Write(Quoted(""));
    Write(Quoted("Buses in the Tarvolen model but not in the raw file:"));
    Write(Line({Quoted("BusID"), Quoted("Name"), Quoted("KV")}));
    for (const auto& item : items)
        if (!item.inFile) Write(Line({item.shown[0], item.shown[1], item.shown[2]}));
}


// Loads and generators: (bus, trimmed identifier), identifiers compared
// letter for letter; the case side of generators also shows the name.
void Report::BusAndId(const char* sql, RawRecordKind kind, const char* message, const std::string& what,
                      const char* idHeading, bool withName) {
    auto items = CaseItems(m_db, sql, 2);
    if (NoCaseRows(items, message)) return;
    const auto records = Read(kind, items.size());
    std::vector<std::string> fileOnly;
    auto key = [](const RAWRecord& r) { return std::vector<std::string>{WholeText(r.Num(1)), Trim(r.Text(2))}; };
    ListDifferences(
        items, records, key, [&](const RAWRecord& r) { const auto k = key(r); return Line({k[0], Quoted(k[1])}); },
        fileOnly);
    Write(Quoted(""));
    Write(Quoted(what + " in the raw file but not in the Tarvolen model:"));
    Write(Line({Quoted("BusID"), Quoted(idHeading)}));
    for (const auto& l : fileOnly) Write(l);
    Write(Quoted(""));
    Write(Quoted(what + " in the Tarvolen model but not in the raw file:"));
    Write(withName ? Line({Quoted("BusID"), Quoted(idHeading), Quoted("Name")}) : Line({Quoted("BusID"), Quoted(idHeading)}));
    for (const auto& item : items) {
        if (item.inFile) continue;
        Write(withName ? Line({item.shown[0], Quoted(item.shown[1]), Quoted(item.shown[2])})
                       : Line({item.shown[0], Quoted(item.shown[1])}));
    }
}

void Report::Loads() {
    BusAndId("SELECT BusID, LoadID FROM PSSELoad ORDER BY BusID, LoadID", RawRecordKind::Load,
             kNoCaseLoadMessage, "Loads", "LoadID",
             false);
}

void Report::Generators() {
    BusAndId("SELECT BusID, GeneratorID, GeneratorName FROM Generator ORDER BY BusID, GeneratorID",
             RawRecordKind::Generator,
             kNoCaseGeneratorMessage, "Generators",
             "GenID", true);
}

void Report::Branches() {
    const bool transformersApart = m_version != "26";
    const std::set<long long>& stars = m_stars;
    auto items = CaseItems(
        m_db, "SELECT FromBus, ToBus, CKT, DCLineNumber, Ratio FROM Branch ORDER BY FromBus, ToBus, CKT", 3,
        [&](db::Statement& s) {
            if (!s.IsNull(3) && s.GetInt64(3) != 0) return false;
            if (!transformersApart) return true;
            if (!s.IsNull(4) && s.GetDouble(4) != 0) return false;
            return !stars.count(s.GetInt64(0)) && !stars.count(s.GetInt64(1));
        });
    if (NoCaseRows(items, "Exit. You have no branch defined in your Tarvolen system. Please check your data."))
        return;
    const auto records = Read(RawRecordKind::Branch, items.size());
    std::vector<std::string> fileOnly;
    auto key = [](const RAWRecord& r) {
        return std::vector<std::string>{WholeText(r.Num(1)), WholeText(r.Num(2)), Trim(r.Text(3))};
    };
    ListDifferences(
        items, records, key,
        [&](const RAWRecord& r) { const auto k = key(r); return Line({k[0], k[1], Quoted(k[2])}); }, fileOnly, true);
    Write(Quoted(""));
    Write(Quoted("Branches in the raw file but not in the Tarvolen model:"));
    Write(Line({Quoted("FromBusID"), Quoted("ToBusID"), Quoted("CKT")}));
    for (const auto& l : fileOnly) Write(l);
    Write(Quoted(""));
    Write(Quoted("Branches in the Tarvolen model but not in the raw file:"));
    Write(Line({Quoted("FromBusID"), Quoted("ToBusID"), Quoted("CKT")}));
    for (const auto& item : items)
        if (!item.inFile) Write(Line({item.shown[0], item.shown[1], Quoted(item.shown[2])}));
}

}  // namespace

DiffWithPSSE::DiffWithPSSE(ExchangeContext& context) : m_context(context) {}

bool DiffWithPSSE::DiffFromPSSE(const std::string& path) {
    const std::string reportPath = m_context.CaseFile(kDiffReportName);
    try {
        // A file that gives no revision is read as version 26.
        std::string version = RawFileVersion(path);
        if (version.empty()) version = "26";
        LineSource source;
        source.Open(path);
        source.SetRawRecords(true);
        TextWriter out;
        out.Create(reportPath);
        for (int k = 0; k < 3; ++k) source.ReadLine();
        out.WriteLine(Quoted("The difference of Bus/Generator/Branch/Load data between the PSSE file and this "
                             "Tarvolen data is as follows."));
        out.WriteLine(Quoted(""));
        if (hourglass) hourglass();
        Report report(m_context, source, out, version);
        // A part's failure is shown as the part's own; it leaves the stream
        // inside its section, so the parts after it cannot be read: the
        // report ends there.
        auto part = [&](const char* status, void (Report::*run)()) {
            m_context.host.ShowStatus(status);
            try {
                (report.*run)();
            } catch (const ReportedError&) {
                throw;
            } catch (const std::exception& e) {
                m_context.host.ShowMessage(std::string("Error occured. Err=") + e.what());
                throw ReportedError(e.what());
            }
        };
        part("Processing Buses...", &Report::Buses);
        part("Processing Loads...", &Report::Loads);
        if (version == "32") SkipRawSection(source);
        part("Processing Generators...", &Report::Generators);
        part("Processing Branches...", &Report::Branches);
        out.Close();
    } catch (const ReportedError&) {
        // The reader said why.
        m_context.host.ShowStatus("");
        return false;
    } catch (const std::exception& e) {
        // The panel keeps the part it stood at; the normal pointer is back
        // before the box.
        m_context.host.PointerBack();
        m_context.host.ShowMessage(std::string("Error Occured. Err=") + e.what());
        return false;
    }
    // The report is shown before the panel is emptied.
    if (openReport) openReport(reportPath);
    m_context.host.ShowStatus("");
    return true;
}

}  // namespace tq::exchange
