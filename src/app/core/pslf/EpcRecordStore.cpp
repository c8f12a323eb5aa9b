// The EPC record store: the header lines and every section record of a
// reference EPC file kept as text in the EPC_* tables, with the key columns
// the EPC export finds them by.
#include <algorithm>
#include <cstdlib>
#include <map>
#include <set>

#include "app/core/pslf/ImportPSLF_Old.h"
#include "app/core/psse/ExchangeHost.h"
#include "app/core/psse/FieldValues.h"
#include "app/core/psse/RowWriter.h"
#include "common/TextCase.h"
#include "common/db/Connection.h"
#include "common/db/Statement.h"

namespace tq::exchange {

using namespace NetworkDataExIm;

namespace {

// Puts a blank in place of each apostrophe, so the length stays the same and a width check gives
// the same answer before and after.
std::string NoApostrophes(std::string text) {
    std::replace(text.begin(), text.end(), '\'', ' ');
    return text;
}

// The group of a section from the first two fields of its header line.
std::string GroupOf(const std::string& f1, const std::string& f2) {
    // Expects both fields lower-cased, as the caller passes them. The names returned here are
    // compared literally in SaveEpcSection, so a changed spelling would send a group's records to
    // EPC_Others.
    for (const char* g : {"bus", "branch", "transformer", "generator", "load", "shunt", "svd", "area", "zone"})
        if (f1 == g) return g;
    // These headers need the second field as well: "interface" followed by "branch" is a group of
    // its own, and "dc" or "z" with an unexpected second word falls through to the empty group.
    if (f1 == "interface") return f2 == "branch" ? "interface branch" : "interface";
    if (f1 == "dc" && (f2 == "bus" || f2 == "line" || f2 == "converter")) return "dc " + f2;
    if (f1 == "z" && f2 == "table") return "z table";
    for (const char* g : {"transaction", "owner", "qtable"})
        if (f1 == g) return g;
    // An unknown section is not dropped: its records go to EPC_Others under an empty group name.
    return {};
}

}  // namespace

void ImportPSLF_Old::StoreHeaderLine(std::int32_t& row, const std::string& line) {
    const std::string value = NoApostrophes(line);
    CheckTextWidth("EPC_GenInfo", "Value", value);  // a longer line does not fit the column
    m_context.db.Execute("INSERT INTO EPC_GenInfo (RowNumber, Value) VALUES (?, ?)",
                         {static_cast<long long>(row), value});
    // Advances the caller's counter after the insert succeeded, so the row numbers follow the file
    // order without gaps.
    ++row;
}

// Reads one logical record into m_line and splits its first count fields. With count 0 the text is
// kept unsplit, which is enough for groups stored without key columns.
void ImportPSLF_Old::ReadStoreRecord(int count) {
    m_line = Trim(m_source.ReadLine());
    // A trailing "/" continues the record. The joined text is tested again, so "1 2 /", "3 4 /"
    // and "5" become one record holding 1 to 5; the blanks put in between keep neighbouring fields
    // apart.
    while (!m_line.empty() && m_line.back() == '/') {
        const std::string next = Trim(m_source.ReadLine());
        m_line.pop_back();
        m_line += "  " + next;
    }
    m_fields.Clear();
    if (count > 0) ParseRecordFields(m_line, m_fields, count, 0);
}

// Replaces the whole record store in one transaction: the tables are emptied, then the header and
// the sections are stored in file order. An exception that reaches this level leaves tx
// uncommitted, while errors in single records are dealt with inside SaveEpcSection.
void ImportPSLF_Old::SavePSLFEpcRecords(const std::string& path, const std::string& version) {
    m_failed = false;
    m_changed = false;
    m_error.clear();
    m_version = Trim(version);
    // "V18" becomes "18", and "V17" becomes "17" and then "16". The prefix has to go first, or the
    // comparisons with "17" here and "18" in SaveEpcSection would not match.
    if (m_version.size() == 3 && (m_version[0] == 'V' || m_version[0] == 'v')) m_version.erase(0, 1);
    if (m_version == "17") m_version = "16";
    // The backup copy's own name is refused before anything is emptied.
    if (IsSameFile(path, m_context.CaseFile(kPslfBackupName))) {
        Fail("The file name is reserved for backup purpose. Please rename it to continue.", app::MsgIcon::Exclamation);
        return;
    }
    // The error message below quotes m_line, so a line left from an earlier run must not show up
    // when the file cannot even be opened.
    m_line.clear();
    db::Connection& db = m_context.db;
    try {
        // Opened before the change and the deletes, so a file that fails to open ends the run
        // before a table is touched.
        m_source.Open(path);
        OpenChange();
        SectionTransaction tx(db);
        for (const char* table : {"EPC_GenInfo", "EPC_Bus", "EPC_Branch", "EPC_Load", "EPC_Generator",
                                  "EPC_Transformer", "EPC_Others"})
            db.Execute(std::string("DELETE FROM ") + table);
        // Header: title and comment blocks, then the solution parameters.
        std::int32_t row = 1;
        for (;;) {
            m_context.host.Yield();
            m_line = m_source.ReadLine();
            if (m_line.empty()) continue;
            StoreHeaderLine(row, m_line);
            m_fields.Clear();
            ParseRecordFields(m_line, m_fields, 2, 0);
            const std::string f1 = ToLowerAscii(Field(1));
            if (f1 == "title" || f1 == "comments") {
                // The opening line is already stored. This stores the block's lines up to and
                // including the one whose first field is "!", leaving out blank ones.
                do {
                    m_line = m_source.ReadLine();
                    if (!Trim(m_line).empty()) StoreHeaderLine(row, m_line);
                    m_fields.Clear();
                    ParseRecordFields(m_line, m_fields, 1, 0);
                } while (Field(1) != "!");
            } else if (f1 == "solution" && ToLowerAscii(Field(2)) == "parameters") {
                // Leaves the header loop with the "solution parameters" line stored; the loop
                // below takes the parameter lines up to their own "!".
                break;
            }
        }
        do {
            m_line = m_source.ReadLine();
            if (!Trim(m_line).empty()) StoreHeaderLine(row, m_line);
            m_fields.Clear();
            ParseRecordFields(m_line, m_fields, 3, 0);
        } while (Field(1) != "!");
        // Sections up to "end".
        while (!m_source.AtEnd()) {
            m_line = m_source.ReadLine();
            m_fields.Clear();
            ParseRecordFields(m_line, m_fields, 2, 0);
            const std::int32_t count = GetSectionCount(m_line);
            const std::string f1 = ToLowerAscii(Field(1));
            if (f1 == "end") break;
            // Consumes exactly the announced number of records, continuation lines included, so
            // that the next line read is the following section header. A wrong count would make a
            // record be taken for a header.
            SaveEpcSection(count, GroupOf(f1, ToLowerAscii(Field(2))));
        }
        tx.Commit();
    } catch (const std::exception& e) {
        // Shown once; the tables keep what they held before.
        const std::string where = m_source.LineNumber() > 0 ? m_source.Where() : path + ": ";
        AbandonChange();
        Fail("Error Occured when importing " + m_line + "\r\nErr=" + where + e.what());
        m_context.host.HideStatus();
        return;
    }
    m_context.host.HideStatus();
    FinishChange("Error Occured when importing \r\nErr=");
}

// Stores count records of one group. Bus, branch, generator, load and transformer have their own
// tables with key columns; the other groups share EPC_Others.
void ImportPSLF_Old::SaveEpcSection(std::int32_t count, const std::string& group) {
    db::Connection& db = m_context.db;
    m_context.host.ShowStatus("Importing " + group + " data...");
    // "From the first row" lookups as maps keeping the first match.
    std::map<std::string, std::string> genByBusId, genByBus;
    std::set<std::string> branchNames;
    if (group == "generator") {
        db::Statement st = db.Prepare("SELECT GeneratorName, BusID, GeneratorID FROM Generator ORDER BY BusID, GeneratorID");
        while (st.Step()) {
            const std::string bus = std::to_string(st.GetInt64(1));
            // emplace ignores a key that already exists, so the sort order decides. If bus 101 has
            // units "1" and "2", genByBus keeps the name of unit "1", and a file record with ID
            // "3" on that bus gets this name too.
            genByBusId.emplace(ToLowerAscii(bus + "_" + st.GetText(2)), st.GetText(0));
            genByBus.emplace(bus, st.GetText(0));
        }
    } else if (group == "transformer") {
        db::Statement st = db.Prepare("SELECT FromBus, ToBus, CKT FROM Branch");
        while (st.Step())
            branchNames.insert(ToLowerAscii(std::to_string(st.GetInt64(0)) + "_" + std::to_string(st.GetInt64(1)) + "_" +
                                             st.GetText(2)));
    }
    // Number of fields to split for the key columns. It stays 0 for the groups that go to
    // EPC_Others, whose records are kept as plain text.
    int fieldCount = 0;
    if (group == "bus") fieldCount = 21;
    else if (group == "branch") fieldCount = 51;
    else if (group == "transformer") fieldCount = 92;
    else if (group == "generator") fieldCount = 60;
    else if (group == "load") fieldCount = m_version == "18" ? 26 : 20;
    db::Statement bus = db.Prepare("INSERT INTO EPC_Bus (BusID, Record) VALUES (?, ?)");
    db::Statement branch = db.Prepare("INSERT INTO EPC_Branch (FromBus, ToBus, CKT, Section, Record) VALUES (?, ?, ?, ?, ?)");
    db::Statement generator = db.Prepare("INSERT INTO EPC_Generator (Name, GeneratorID, Record, BusID) VALUES (?, ?, ?, ?)");
    db::Statement load = db.Prepare("INSERT INTO EPC_Load (BusID, LoadID, Record) VALUES (?, ?, ?)");
    db::Statement transformer = db.Prepare("INSERT INTO EPC_Transformer (BrName, XfrmID, WindingID, Record) VALUES (?, ?, ?, ?)");
    db::Statement others = db.Prepare("INSERT INTO EPC_Others (RecordGroup, Record) VALUES (?, ?)");
    // A text longer than its column holds fails the record.
    auto fits = [](const char* table, const char* column, const std::string& text) {
        CheckTextWidth(table, column, text);
        return text;
    };
    // The statements are prepared once for the section and used for many records, so each must be
    // reset before new values are bound.
    auto run = [](db::Statement& st, const db::Params& values) {
        st.Reset();
        st.BindAll(values);
        st.Execute();
    };
    for (std::int32_t i = 1; i <= count; ++i) {
        // Each record has its own try. ReadStoreRecord takes in the whole record before splitting
        // it, so a record that cannot be split leaves the source at the start of the next one.
        try {
            ReadStoreRecord(fieldCount);
            // The key columns take the fields as split; only the record text
            // has its apostrophes blanked.
            const std::string text = NoApostrophes(m_line);
            const auto whole = [&](int k) { return static_cast<long long>(Whole(k)); };
            if (group == "bus") {
                run(bus, {whole(1), text});
            } else if (group == "branch") {
                run(branch, {whole(1), whole(4), fits("EPC_Branch", "CKT", Field(7)), whole(8), text});
            } else if (group == "generator") {
                const std::string b = std::to_string(whole(1));
                std::string name;
                // The exact unit is looked up first, then the first unit of the bus; if neither
                // exists the name stays empty and the record is stored all the same.
                auto it = genByBusId.find(ToLowerAscii(b + "_" + Field(4)));
                if (it != genByBusId.end()) name = it->second;
                else if ((it = genByBus.find(b)) != genByBus.end()) name = it->second;
                run(generator, {fits("EPC_Generator", "Name", name), fits("EPC_Generator", "GeneratorID", Field(4)), text,
                               whole(1)});
            } else if (group == "load") {
                run(load, {whole(1), fits("EPC_Load", "LoadID", Field(4)), text});
            } else if (group == "transformer" && m_fields[16].IsEmpty()) {
                // Not stored; it still counts towards the progress.
            } else if (group == "transformer") {
                const long long star = whole(16);
                // Returns the name only if the case has such a branch, otherwise an empty string.
                // The lookup ignores the case of the circuit but not the direction: "10_900_1" is
                // not found by a branch stored from 900 to 10.
                auto nameOf = [&](long long a, long long b) {
                    const std::string name = std::to_string(std::llabs(a)) + "_" + std::to_string(std::llabs(b)) + "_" + Field(7);
                    return branchNames.count(ToLowerAscii(name)) ? name : std::string();
                };
                if (star != -1 && star != 0) {
                    // Field numbers of the three winding buses. Buses 10, 20 and 30 with star bus
                    // 900 and circuit 1 give three rows, named "10_900_1", "20_900_1" and
                    // "30_900_1" where the case has them, with WindingID 1 to 3. They share the
                    // record's position i as XfrmID and repeat the full text.
                    const int windingBus[3] = {1, 4, 19};
                    for (int w = 1; w <= 3; ++w) {
                        const long long b = whole(windingBus[w - 1]);
                        if (b == -1 || b == 0) continue;
                        run(transformer, {fits("EPC_Transformer", "BrName", nameOf(b, star)), static_cast<long long>(i),
                                          static_cast<long long>(w), text});
                    }
                } else {
                    // WindingID 0 marks a transformer without a star bus, which is one branch
                    // between its fields 1 and 4. XfrmID is the position in the section, so
                    // records that are skipped leave gaps in it.
                    run(transformer,
                        {fits("EPC_Transformer", "BrName", nameOf(whole(1), whole(4))), static_cast<long long>(i), 0LL, text});
                }
            } else {
                run(others, {group, text});
            }
        } catch (const std::exception& e) {
            // The record is not stored; the records before it stay and the
            // store goes on with the next one.
            m_context.host.ShowMessage(e.what());
            if (m_source.AtEnd()) break;  // the rest of the section is missing: one message
        }
        if (i % 100 == 0) {
            m_context.host.ShowStatus("Importing " + group + " data... " + std::to_string(i));
            m_context.host.Yield();
        }
    }
}

}  // namespace tq::exchange
