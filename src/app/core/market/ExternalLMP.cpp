/*
 * Imports hourly prices from CSV files into a separate SQLite file in the case folder, with one
 * table per node, and reads them back by day. ExternalLMP lists the source or sink nodes of the
 * case, and Import takes the one checked node and a chosen file to ImportFile.
 * ExternalLmpStore::Day reads the same tables. Both sides trim the node name, check it with
 * CheckNodeTableName and quote it, and they must go on doing so alike, or prices stored under a
 * name would not be found.
 */
#include "app/core/market/ExternalLMP.h"

#include "app/core/psse/FieldValues.h"
#include "app/core/shell/HourglassOn.h"
#include "app/core/shell/PublicCalendar.h"
#include "app/prompt/Prompt.h"
#include "common/SplitString.h"
#include "common/db/Connection.h"
#include "common/db/Statement.h"

#include <cmath>
#include <filesystem>
#include <limits>
#include <fstream>
#include <stdexcept>

namespace tq::app::market {

namespace {

// Table names cannot be bound as parameters, so the name goes into the SQL text in double quotes
// with inner quotes doubled: a"b becomes "a""b".
std::string QuoteIdentifier(const std::string& name) {
    std::string q = "\"";
    for (char c : name) {
        if (c == '"') q += '"';
        q += c;
    }
    return q + "\"";
}

bool NodeTableExists(tq::db::Connection& db, const std::string& name) {
    return db.Scalar("SELECT COUNT(*) FROM sqlite_master WHERE type = 'table' AND name = ?1 COLLATE BINARY", {name})
               .AsInt64() > 0;
}

}  // namespace

// Throws for a name that cannot serve as a table name. Bytes are tested as unsigned, so those of
// 0x80 and above, as in UTF-8 text, are not taken for control characters.
void CheckNodeTableName(const std::string& name) {
    if (name.empty()) throw std::invalid_argument("A PNode without a name has no price table.");
    for (unsigned char c : name)
        if (c < 0x20 || c == 0x7f)
            throw std::invalid_argument("The PNode name '" + name + "' holds a control character.");
    // SQLite reserves names starting with sqlite_ in any letter case, so "SQLite_A" is refused.
    // The length test keeps the comparison from reading past a shorter name.
    if (name.size() >= 7 && std::equal(name.begin(), name.begin() + 7, "sqlite_",
                                       [](char a, char b) { return std::tolower(static_cast<unsigned char>(a)) == b; }))
        throw std::invalid_argument("The PNode name '" + name + "' cannot name a price table.");
}

ExternalLmpStore::ExternalLmpStore(const std::string& caseFolder) : m_path(caseFolder + "/" + kExternalLmpFile) {}

bool ExternalLmpStore::Exists() const { return std::filesystem::exists(m_path); }

std::vector<ExternalLmpHour> ExternalLmpStore::Day(const std::string& nodeIn, const OleDateTime& date) const {
    std::vector<ExternalLmpHour> out;
    const std::string node = Trim(nodeIn);
    CheckNodeTableName(node);
    tq::db::Connection db(m_path, tq::db::OpenMode::ReadOnly);
    // A node without a table gives an empty day; preparing the query below would fail instead.
    if (!NodeTableExists(db, node)) return out;
    tq::db::Statement st = db.Prepare("SELECT Hour, TotalLMP, Congestion FROM " + QuoteIdentifier(node) +
                                      " WHERE Date = ?1 ORDER BY Hour");
    st.Bind(1, tq::db::Value(date));
    while (st.Step()) out.push_back({st.GetInt(0), st.GetDouble(1), st.GetDouble(2)});
    return out;
}

ExternalLMP::ExternalLMP(tq::db::Connection& caseDb, Prompt& prompt, std::string caseFolder)
    : m_caseDb(caseDb), m_prompt(prompt), m_folder(std::move(caseFolder)) {
    ChooseSink(false);
}

// Switches between the two node tables and drops the ticks of the former list. The flag chooses
// between two fixed table names, so no outside text enters the SQL.
void ExternalLMP::ChooseSink(bool sink) {
    m_sink = sink;
    nodes.clear();
    tq::db::Statement st =
        m_caseDb.Prepare(std::string("SELECT Name, SubType FROM ") + (sink ? "FTR_Sink" : "FTR_Source") + " ORDER BY Name");
    while (st.Step()) nodes.push_back({{st.GetText(0), st.GetText(1)}});
    // One flag per row of nodes, at the same index; Import uses the index of a flag to pick the
    // node.
    checked.assign(nodes.size(), 0);
}

void ExternalLMP::SetStatus(const std::string& text) {
    status = text;
    if (onStatus) onStatus(text);
}

bool ExternalLMP::Import() {
    const std::string path = m_folder + "/" + kExternalLmpFile;
    try {
        // Opened only to make sure that the price file exists or can be created, before the user
        // is asked for anything. It closes at the end of this block, and ImportFile opens its own
        // connection.
        tq::db::Connection create(path, tq::db::OpenMode::OpenOrCreate);
    } catch (const std::exception& e) {
        m_prompt.MessageBox(std::string("ImportLMP error: ") + e.what());
        return false;
    }
    int count = 0, row = -1;
    for (std::size_t i = 0; i < checked.size(); ++i)
        if (checked[i]) {
            ++count;
            row = static_cast<int>(i);
        }
    // Past this test exactly one flag was set, so row is a valid index; with none set it would
    // still be -1.
    if (count != 1) {
        m_prompt.MessageBox("Please select one PNodes each time.", MsgButtons::OK, MsgIcon::Exclamation);
        return false;
    }
    const std::string node = Trim(nodes[row].cells[0]);
    const auto file = m_prompt.OpenFileDialog("Open", "*.csv|*.csv", m_folder, node + "_LMP.csv");
    if (!file) return false;
    return ImportFile(node, *file);
}

// Stores line by line and stops at the first bad one, naming the file and line in the message.
// Returns true only when every line was read and committed.
bool ExternalLMP::ImportFile(const std::string& nodeIn, const std::string& csvPath) {
    const std::string node = Trim(nodeIn);
    long lines = 0;
    try {
        const HourglassOn busy(hourglass);  // off again before either message
        CheckNodeTableName(node);
        tq::db::Connection db(m_folder + "/" + kExternalLmpFile, tq::db::OpenMode::OpenOrCreate);
        const std::string table = QuoteIdentifier(node);
        // Created before the transaction starts, so the table stays, perhaps empty, when the
        // import fails.
        if (!NodeTableExists(db, node))
            db.Execute("CREATE TABLE " + table +
                       " (Date TEXT NOT NULL, Hour INTEGER NOT NULL, TotalLMP DOUBLE NOT NULL, Energy DOUBLE NOT NULL, "
                       "Losses DOUBLE NOT NULL, Congestion DOUBLE NOT NULL, PRIMARY KEY (Date, Hour))");
        // The rows go in one transaction for speed; a line that fails ends
        // the import with the rows before it kept.
        tq::db::Transaction t(db);
        // Declared after t and before the statement, so on an error the statement is destroyed
        // first, then this commits, then t ends. The destructor catches everything because an
        // exception leaving it during unwinding would end the program.
        struct KeepRowsSoFar {
            tq::db::Transaction& t;
            bool done = false;
            ~KeepRowsSoFar() {
                if (done) return;
                try {
                    t.Commit();
                } catch (...) {
                    // The transaction rolls back; the error already ends the import.
                }
            }
        } keep{t};
        // Importing a day again replaces its hours instead of failing on the primary key. If one
        // file holds the same date and hour twice, the later line wins.
        tq::db::Statement up = db.Prepare(
            "INSERT INTO " + table +
            " (Date, Hour, TotalLMP, Energy, Losses, Congestion) VALUES (?1, ?2, ?3, ?4, ?5, ?6) "
            "ON CONFLICT (Date, Hour) DO UPDATE SET TotalLMP = excluded.TotalLMP, Energy = excluded.Energy, "
            "Losses = excluded.Losses, Congestion = excluded.Congestion");
        SetStatus("Importing Records... ");
        std::ifstream in(csvPath, std::ios::binary);
        if (!in) throw std::runtime_error("Cannot open '" + csvPath + "'.");
        std::string line;
        std::getline(in, line);  // the header
        std::vector<std::string> f;
        while (std::getline(in, line)) {
            ++lines;
            if (lines % 100 == 0) SetStatus("Importing Records... " + std::to_string(lines));
            if (!line.empty() && line.back() == '\r') line.pop_back();
            const std::string where = csvPath + " line " + std::to_string(lines + 1);
            SplitString(f, line, ",");
            if (f.size() < 6) throw std::runtime_error(where + ": fewer than six fields.");
            const OleDateTime date = ParseDateText(Trim(f[0]));
            if (!date.IsValid()) throw std::runtime_error(where + ": '" + f[0] + "' is not a date.");
            // The hour is a 16-bit integer (a fraction rounded half to even),
            // the prices single-precision numbers (stored in the double
            // columns as such).
            const auto hour = ParseNumber(f[1]);
            if (!hour) throw std::runtime_error(where + ": '" + f[1] + "' is not a number.");
            int wholeHour = 0;
            try {
                wholeHour = tq::exchange::RoundToInt16(*hour);
            } catch (const std::exception& e) {
                throw std::runtime_error(where + ": '" + f[1] + "': " + e.what() + ".");
            }
            tq::db::Params p{date, wholeHour};
            // Fields 2 to 5 fill ?3 to ?6 in the order TotalLMP, Energy, Losses, Congestion.
            for (int i = 2; i < 6; ++i) {
                const auto v = ParseNumber(f[static_cast<std::size_t>(i)]);
                // The range is tested before the cast below, because converting a double beyond
                // the float range is undefined.
                if (!v || std::fabs(*v) > std::numeric_limits<float>::max())
                    throw std::runtime_error(where + ": '" + f[static_cast<std::size_t>(i)] + "' is not a number.");
                // The detour through float changes the stored value slightly: 25.1 is kept as
                // about 25.10000038.
                p.emplace_back(static_cast<double>(static_cast<float>(*v)));
            }
            up.BindAll(p);
            up.Execute();
            up.Reset();
        }
        // Set before Commit, so that if Commit throws, the destructor does not try it a second
        // time.
        keep.done = true;
        t.Commit();
        SetStatus("Importing Records " + std::to_string(lines));
    } catch (const std::exception& e) {
        m_prompt.MessageBox(std::string("ImportLMP error: ") + e.what());
        return false;
    }
    m_prompt.MessageBox("PNode '" + node + "' LMP was saved successfully.", MsgButtons::OK, MsgIcon::Exclamation);
    return true;
}

}  // namespace tq::app::market
