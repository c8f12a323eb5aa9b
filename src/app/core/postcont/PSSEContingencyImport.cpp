/*
 * Turns a subsystem file and a contingency file into post-contingency event rows of the case
 * database. ImportPSSEContingencies runs the reader inside one transaction, subsystem file first,
 * because selections in the contingency file look subsystems up by name. Each line is cut into
 * tokens and dispatched on its first word: a CONTINGENCY block becomes one event filled line by
 * line, while SINGLE, DOUBLE, BUSDOUBLE and PARALLEL query the branches and create events
 * themselves. The nested readers share one stream and the line counter used in error texts.
 * Problems gather in two lists, shown and logged after the commit, and either list makes the
 * import partial.
 */
#include "app/core/postcont/PSSEContingencyImport.h"

#include <cmath>
#include <filesystem>
#include <fstream>
#include <stdexcept>

#include "app/core/postcont/PostContCommon.h"
#include "app/core/psse/FieldValues.h"
#include "app/core/psse/NetworkDataExIm.h"
#include "app/prompt/Prompt.h"
#include "common/OpenForWriting.h"
#include "common/db/Connection.h"
#include "common/db/DbError.h"
#include "common/db/Statement.h"
#include "common/NumberText.h"

namespace tq::app {

namespace {

// The streams are opened in binary mode, so the carriage return of a CRLF line is still there and
// is cut off here. The counter moves only when a line was read, which keeps Where() right across
// the nested loops that share the stream.
bool ReadLine(std::istream& in, std::string& line, int& number) {
    if (!std::getline(in, line)) return false;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    ++number;
    return true;
}

// The Bus column of a subsystem selection keyword; range when it ends in S
// (or is KVRANGE).
bool SelectionColumn(const std::string& key, std::string& column, bool& range) {
    static const struct {
        const char* single;
        const char* many;
        const char* column;
    } kinds[] = {{"BUS", "BUSES", "BusID"},
                 {"AREA", "AREAS", "PSSEAreaID"},
                 {"ZONE", "ZONES", "PSSEZoneID"},
                 {"OWNER", "OWNERS", "Owner"},
                 {"KV", "KVRANGE", "BaseKV"}};
    for (const auto& k : kinds) {
        if (key == k.single || key == k.many) {
            column = k.column;
            // The plural or range word asks for two values: "AREA 5" gives range false, while
            // "AREAS 5 8" gives range true. ReadSubsystem reads one or two tokens accordingly.
            range = key == k.many;
            return true;
        }
    }
    return false;
}

// A Bus column qualified for one end of a branch in the branch queries.
std::string Qualified(const std::string& column, bool toEnd) {
    // Bus numbers come from the Branch row itself, the other columns from the joined Bus row of
    // that end. The result is therefore valid only in a query that names its joins Bus (from end)
    // and Bus2 (to end), as kBranchBase does.
    if (column == "BusID") return toEnd ? "Branch.ToBus" : "Branch.FromBus";
    return std::string(toEnd ? "Bus2." : "Bus.") + column;
}

// The text stops after WHERE, so a condition must be appended. Both joins are inner joins: a
// branch with an end that has no Bus row is not selected.
const char* kBranchBase =
    "SELECT DISTINCT Branch.BranchID, Branch.FromBus, Branch.ToBus, Branch.CKT FROM Branch "
    "JOIN Bus ON Bus.BusID = Branch.FromBus JOIN Bus AS Bus2 ON Bus2.BusID = Branch.ToBus WHERE ";

}  // namespace

PSSEContingencyReader::Tokens PSSEContingencyReader::Split(const std::string& line) {
    Tokens out;
    std::string text = line, token, rest;
    while (true) {
        exchange::NetworkDataExIm::GetNextToken(text, token, rest);
        if (text.empty()) break;
        // The flag remembers that the token began with a quote mark, since Number refuses a quoted
        // token even when its text would parse as a number.
        const bool quoted = text[0] == '"' || text[0] == '\'';
        out.push_back({token, quoted});
        // A remainder that did not get shorter means nothing more can be split off; without this
        // test the loop would not end.
        if (rest.size() >= text.size()) break;
        text = rest;
    }
    return out;
}

// Only the letters a to z change, whatever the locale; other bytes pass through. Keywords are
// compared after this call, while subsystem names are compared as written.
std::string PSSEContingencyReader::Upper(const std::string& s) {
    std::string u = s;
    for (char& c : u)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return u;
}

std::string PSSEContingencyReader::Where() const { return m_file + " line " + std::to_string(m_line); }

// Failure takes one of two forms, chosen by m_numbersEndTheRecord. In the subsystem file it is a
// log line and false, so the caller drops that record; in the contingency file it is a
// domain_error, which ends the block or the whole reading depending on who catches it.
bool PSSEContingencyReader::Number(const Tokens& t, std::size_t i, double& v, const char* what) {
    if (i >= t.size()) {
        if (m_numbersEndTheRecord) throw std::domain_error(Where() + ": " + what + " is missing.");
        Log(Where() + ": " + what + " is missing; the record is skipped.");
        return false;
    }
    if (t[i].quoted || !TryParseNumber(t[i].text, v)) {
        if (m_numbersEndTheRecord)
            throw std::domain_error(Where() + ": " + what + " '" + t[i].text + "' is not a number.");
        Log(Where() + ": " + what + " '" + t[i].text + "' is not a number; the record is skipped.");
        return false;
    }
    return true;
}

bool PSSEContingencyReader::Whole(const Tokens& t, std::size_t i, long long& v, const char* what) {
    double d = 0;
    if (!Number(t, i, d, what)) return false;
    // The two files differ here: 101.4 is taken as 101 in the contingency file, but is logged and
    // skipped in the subsystem file. Both branches test the range before the cast below, because
    // converting a double that does not fit the integer type is undefined.
    if (m_numbersEndTheRecord) {
        // A bus number is taken to the nearest whole number, halves to the even one.
        d = std::nearbyint(d);
        if (std::fabs(d) > 2147483647.0)
            throw std::domain_error(Where() + ": " + what + " '" + t[i].text + "' is out of range.");
    } else if (d != std::floor(d) || std::fabs(d) > 2147483647.0) {
        Log(Where() + ": " + what + " '" + t[i].text + "' is not a whole number; the record is skipped.");
        return false;
    }
    v = static_cast<long long>(d);
    return true;
}

// Searching from the back lets a later definition replace an earlier one of the same name. The
// pointer leads into the subsystems vector, so it must not be kept across a change of that vector.
const Subsystem* PSSEContingencyReader::FindSubsystem(const std::string& name) const {
    for (auto it = subsystems.rbegin(); it != subsystems.rend(); ++it)
        if (it->name == name) return &*it;
    return nullptr;
}

// Subsystem file ------------------------------------------------------------------

void PSSEContingencyReader::ReadSubsystemFile(const std::string& path) {
    subsystems.clear();
    m_file = path;
    m_line = 0;
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        // Only a message is added and the method returns normally, so the contingency file is
        // still read, with no subsystem defined.
        messages.push_back("Error Occured. Error=Cannot open '" + path + "'.");
        return;
    }
    std::string line;
    try {
        while (ReadLine(in, line, m_line)) {
            const Tokens t = Split(line);
            const std::string key = t.empty() ? "" : Upper(t[0].text);
            if (key == "SUBSYSTEM" || key == "SYSTEM") {
                ReadSubsystem(in, t);
            } else if (key == "PARTICIPATE") {
                // The block is read over up to its own END. Otherwise that END would reach the
                // test below, count as the end of the file, and drop the subsystems that follow.
                while (ReadLine(in, line, m_line)) {
                    const Tokens p = Split(line);
                    if (!p.empty() && Upper(p[0].text) == "END") break;
                }
            } else if (key == "END") {
                return;
            }
        }
        throw std::runtime_error(m_file + ": the file ends before its END.");
    } catch (const std::exception& e) {
        // The try surrounds the whole loop, so an error from ReadSubsystem stops the file.
        // Subsystems stored before it remain usable.
        messages.push_back(std::string("Error Occured. Error=") + e.what());
    }
}

void PSSEContingencyReader::ReadSubsystem(std::istream& in, const Tokens& header) {
    Subsystem s;
    s.name = header.size() > 1 ? header[1].text : std::string();
    // The substitute number is the position in the list: with two subsystems already stored, a
    // nameless one becomes "UNNAMED 3".
    if (Trimmed(s.name).empty()) s.name = "UNNAMED " + std::to_string(subsystems.size() + 1);
    const int startLine = m_line;
    int groups = 0;
    std::string line;
    while (true) {
        if (!ReadLine(in, line, m_line))
            throw std::runtime_error(m_file + ": subsystem '" + s.name + "' of line " + std::to_string(startLine) +
                                     " has no END.");
        const Tokens t = Split(line);
        const std::string key = t.empty() ? "" : Upper(t[0].text);
        if (key == "JOIN") {
            // JOIN opens a group with an END of its own. The counter pairs them: after JOIN, AREA
            // 1, END, END, the first END brings it back to 0 and only the second closes the
            // subsystem.
            ++groups;
            continue;
        }
        if (key == "END") {
            if (groups == 0) break;
            --groups;
            continue;
        }
        SubsystemTerm term;
        if (!SelectionColumn(key, term.column, term.range)) continue;
        const bool whole = term.column != "BaseKV";
        bool ok = true;
        // One value is read from token 1, or two from tokens 1 and 2 for a range. The loop stops
        // at the first bad value, so a line is logged once. Voltages may have decimals; the other
        // columns need whole numbers.
        for (int k = 0; k < (term.range ? 2 : 1) && ok; ++k) {
            double& v = k == 0 ? term.low : term.high;
            if (whole) {
                long long w = 0;
                ok = Whole(t, static_cast<std::size_t>(k + 1), w, "the value");
                v = static_cast<double>(w);
            } else {
                ok = Number(t, static_cast<std::size_t>(k + 1), v, "the value");
            }
        }
        // Number or Whole has already logged the line; only this term is dropped and the subsystem
        // goes on.
        if (!ok) continue;
        if (!term.range) term.high = term.low;
        s.terms.push_back(term);
    }
    // A subsystem without terms must not be stored: Condition would build "()" from it, which is
    // not a valid SQL condition.
    if (s.terms.empty())
        throw std::runtime_error(m_file + " line " + std::to_string(startLine) + ": subsystem '" + s.name +
                                 "' selects no bus.");
    subsystems.push_back(std::move(s));
}

// Contingency file ------------------------------------------------------------------

long long PSSEContingencyReader::NewEvent(const std::string& name) {
    // Numbering continues from m_lastId, which ReadContingencyFile sets to the highest ID in the
    // table before any event is made. With a highest ID of 12, the next automatic event is 13 and,
    // having no name, is called "Contingency_13".
    const long long id = ++m_lastId;
    if (!m_insertEvent)
        m_insertEvent = std::make_unique<db::Statement>(
            m_db, "INSERT INTO PostContingency (ID, Name, Description, Frequency, Duration, Active, MonTerrID) "
                  "VALUES (?1, ?2, '', 0, 0, -1, 0)");
    m_insertEvent->Reset();
    m_insertEvent->BindInt64(1, id);
    m_insertEvent->BindText(2, name.empty() ? "Contingency_" + std::to_string(id) : name);
    m_insertEvent->Execute();
    return id;
}

void PSSEContingencyReader::AddCircuitRow(long long event, const Branch& b, bool close) {
    if (!m_insertCircuit)
        m_insertCircuit = std::make_unique<db::Statement>(
            m_db, "INSERT INTO PostContingencyCircuits (ContingencyID, TQBranchID, FromBus, ToBus, CktID, Operation) "
                  "VALUES (?1, ?2, ?3, ?4, ?5, ?6)");
    // The statement is used again for each row, so it has to be reset before new values are bound.
    // A constraint error from Execute passes to the caller: within a block it ends that block, for
    // an automatic event it ends the reading.
    m_insertCircuit->Reset();
    m_insertCircuit->BindAll({event, b.id, b.from, b.to, b.ckt, close});
    m_insertCircuit->Execute();
}

void PSSEContingencyReader::ReadContingencyFile(const std::string& path) {
    m_file = path;
    m_line = 0;
    m_lastId = m_db.Scalar("SELECT COALESCE(MAX(ID), 0) FROM PostContingency").AsInt64();
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        messages.push_back("Error Occured outer loop. Error=Cannot open '" + path + "'.");
        return;
    }
    m_numbersEndTheRecord = true;
    // The destructor clears the flag on each way out, exceptions included. If it stayed set, a bad
    // value in a later subsystem file would throw instead of being logged and skipped.
    struct Reset {
        bool& flag;
        ~Reset() { flag = false; }
    } reset{m_numbersEndTheRecord};
    std::string line;
    while (ReadLine(in, line, m_line)) try {
        const Tokens t = Split(line);
        const std::string key = t.empty() ? "" : Upper(t[0].text);
        if (key == "CONTINGENCY") {
            // The line is split once more to keep the unsplit text after the keyword;
            // AddUnitRemoval puts it into its log line.
            std::string text = line, token, rest;
            exchange::NetworkDataExIm::GetNextToken(text, token, rest);
            // False means the block stopped before its END. The event row and the rows written
            // ahead of the faulty line are not removed. If the file itself ran out, the loop below
            // ends at once and the message after the main loop is added as well.
            if (!ReadBlock(in, t, Trimmed(rest))) {
                // Skip the rest of the block, up to its END: the blocks after
                // a faulty one are read still.
                while (ReadLine(in, line, m_line)) {
                    const Tokens s = Split(line);
                    if (!s.empty() && Upper(s[0].text) == "END") break;
                }
            }
        } else if (key == "SINGLE") {
            // Each selected branch becomes an event of its own, with that one branch opened.
            for (const Branch& b : SelectBranches(t, 1)) AddCircuitRow(NewEvent(""), b, false);
        } else if (key == "DOUBLE" || key == "BUSDOUBLE" || key == "PARALLEL") {
            const std::vector<Branch> set = SelectBranches(t, 1);
            // Starting q after p forms each pair once and pairs no branch with itself: four
            // selected branches give six events under DOUBLE.
            for (std::size_t p = 0; p < set.size(); ++p)
                for (std::size_t q = p + 1; q < set.size(); ++q) {
                    const Branch& a = set[p];
                    const Branch& b = set[q];
                    bool take = true;
                    // BUSDOUBLE keeps two branches that share a bus, such as 1-2 and 2-3. PARALLEL
                    // keeps two between the same pair of buses in either direction, such as 1-2
                    // and 2-1. A rejected pair is left before NewEvent, so it uses up no ID.
                    if (key == "BUSDOUBLE")
                        take = a.from == b.from || a.from == b.to || a.to == b.from || a.to == b.to;
                    else if (key == "PARALLEL")
                        take = (a.from == b.from && a.to == b.to) || (a.from == b.to && a.to == b.from);
                    if (!take) continue;
                    const long long id = NewEvent("");
                    AddCircuitRow(id, a, false);
                    AddCircuitRow(id, b, false);
                }
        } else if (key == "END") {
            return;
        }
    } catch (const std::domain_error& e) {
        // A selection value that is not a number ends the reading; what was
        // read before stays.
        messages.push_back(std::string("Error Occured outer loop. Error=") + e.what());
        Log(std::string("Error Occured outer loop. Error=") + e.what());
        return;
    } catch (const db::DbError& e) {
        // So does a row the database refuses (a second row of one circuit in
        // an automatic event).
        if (e.Kind() != db::DbErrorKind::Constraint) throw;
        messages.push_back(std::string("Error Occured outer loop. Error=") + e.what());
        Log(Where() + ": Error Occured outer loop. Error=" + e.what());
        return;
    }
    messages.push_back("Error Occured outer loop. Error=" + m_file + ": the file ends before its END.");
}

// Reads one block into a new event, which m_event names for the Add methods. Returns true only at
// the block's END; after false the caller must skip to that END itself. Errors are caught per line
// here, so a faulty block does not stop the file.
bool PSSEContingencyReader::ReadBlock(std::istream& in, const Tokens& header, const std::string& headerText) {
    std::string label = header.size() > 1 ? header[1].text : std::string();
    // Text from a slash on is cut from the label: "ABC/note" is stored as "ABC".
    if (const auto slash = label.find('/'); slash != std::string::npos) label.resize(slash);
    label = Trimmed(label);
    m_event = ++m_lastId;
    m_db.Execute("INSERT INTO PostContingency (ID, Name, Description, Frequency, Duration, Active, MonTerrID) "
                 "VALUES (?1, ?2, '', 0, 0, ?3, 0)",
                 {m_event, label, true});  // a block without a label keeps an empty name
    std::string line;
    while (ReadLine(in, line, m_line)) {
        const Tokens t = Split(line);
        const std::string key = t.empty() ? "" : Upper(t[0].text);
        const std::string second = t.size() > 1 ? Upper(t[1].text) : "";
        try {
            if (key == "END") return true;
            if (key.empty() || key == "ADD") continue;
            if (key == "DISCONNECT" || key == "TRIP" || key == "OPEN" || key == "CLOSE") {
                if (second == "BRANCH" || second == "LINE") {
                    // Two splits take off the verb and the word BRANCH or LINE; what is left is
                    // the text AddCircuit logs when no such branch exists.
                    std::string text = line, token, rest;
                    exchange::NetworkDataExIm::GetNextToken(text, token, rest);
                    text = rest;
                    exchange::NetworkDataExIm::GetNextToken(text, token, rest);
                    AddCircuit(t, 2, key == "CLOSE", Trimmed(rest));
                } else if (second == "BUS" && key != "CLOSE") {
                    AddBusDisconnection(t);
                }
            } else if (key == "SET" || key == "CHANGE" || key == "ALTER" || key == "MODIFY" || key == "INCREASE" ||
                       key == "RAISE" || key == "DECREASE" || key == "REDUCE") {
                if (!AddModification(in, t)) return false;
            } else if (key == "MOVE") {
                AddTransfer(t);
            } else if (key == "REMOVE") {
                AddUnitRemoval(t, headerText);
            } else {
                // Shown, and logged so that the import is not told as a success.
                messages.push_back("Unknown parameter. Line input =" + Trimmed(line));
                Log(Where() + ": Unknown parameter. Line input =" + Trimmed(line));
                return false;
            }
        } catch (const db::DbError& e) {
            if (e.Kind() != db::DbErrorKind::Constraint) throw;
            messages.push_back(std::string("Error Occured. Error=") + e.what());
            Log(Where() + ": Error Occured. Error=" + e.what());
            return false;
        } catch (const std::domain_error& e) {
            messages.push_back(std::string("Error Occured. Error=") + e.what());
            Log(Where() + ": Error Occured. Error=" + e.what());
            return false;
        }
    }
    // The file ends inside the block: the block's error, then the file's.
    messages.push_back("Error Occured. Error=" + m_file + ": the file ends before the block's END.");
    Log(Where() + ": Error Occured. Error=the file ends before the block's END.");
    return false;
}

void PSSEContingencyReader::AddCircuit(const Tokens& t, std::size_t first, bool close, const std::string& text) {
    long long i = 0, j = 0;
    // Positions count from first. In "DISCONNECT BRANCH FROM BUS 101 TO BUS 102 CKT 1", first is
    // 2, so the buses are tokens 4 and 7 and the circuit is token 9. If the line stops after CKT,
    // the circuit is an empty string, not "1".
    if (!Whole(t, first + 2, i, "the from bus") || !Whole(t, first + 5, j, "the to bus")) return;
    // Without text after j the circuit is "1"; with text, the eighth token.
    const std::string ckt =
        t.size() > first + 6 ? (t.size() > first + 7 ? Trimmed(t[first + 7].text) : std::string()) : std::string("1");
    // The branch may be stored in either direction, so both are tried. The new row still carries
    // the buses in the order of the file.
    const db::Value id = m_db.Scalar(
        "SELECT BranchID FROM Branch WHERE (FromBus = ?1 AND ToBus = ?2 AND CKT = ?3) OR "
        "(FromBus = ?2 AND ToBus = ?1 AND CKT = ?3) ORDER BY BranchID LIMIT 1",
        {i, j, ckt});
    // A branch that is not in the case costs only this line: it is logged and the block continues.
    if (id.IsNull()) {
        Log("Unfound line: " + text);
        return;
    }
    // A second row of the same buses and circuit in the event is refused by
    // the table's key.
    AddCircuitRow(m_event, {id.AsInt64(), i, j, ckt}, close);
}

void PSSEContingencyReader::AddBusDisconnection(const Tokens& t) {
    long long bus = 0;
    if (!Whole(t, 2, bus, "the bus")) return;
    // Branches already in the event are left out, because a second row for one would break the
    // table's key and end the block. This happens when two neighbouring buses are disconnected:
    // their common branch is written with the first. The NOT NULL test is needed because a NULL in
    // a NOT IN list keeps the condition from being true for any branch.
    db::Statement st(m_db, "SELECT BranchID, FromBus, ToBus, CKT FROM Branch WHERE (FromBus = ?1 OR ToBus = ?1) "
                           "AND BranchID NOT IN (SELECT TQBranchID FROM PostContingencyCircuits WHERE "
                           "ContingencyID = ?2 AND TQBranchID IS NOT NULL) ORDER BY BranchID");
    st.BindAll({bus, m_event});
    // The rows are collected before any is written, since the query reads the table that the loop
    // below fills.
    std::vector<Branch> set;
    while (st.Step()) set.push_back({st.GetInt64(0), st.GetInt64(1), st.GetInt64(2), st.GetText(3)});
    for (const Branch& b : set) AddCircuitRow(m_event, b, false);
}

void PSSEContingencyReader::AddUnitRemoval(const Tokens& t, const std::string& headerText) {
    long long bus = 0;
    // In "REMOVE UNIT 1 FROM BUS 101" the bus is token 5 and the unit token 2. Reading the bus
    // first also proves that the line is long enough for the later uses of tokens 2 and 5.
    if (!Whole(t, 5, bus, "the bus")) return;
    const std::string unit = Trimmed(t[2].text);
    const db::Value key = m_db.Scalar(
        "SELECT GeneratorKey FROM Generator WHERE BusID = ?1 AND GeneratorID = ?2 ORDER BY GeneratorKey LIMIT 1",
        {bus, unit});
    if (key.IsNull()) {
        Log("Unfound generator: " + headerText + ", " + t[5].text);
        return;
    }
    m_db.Execute("INSERT INTO PostContingencyUnits (ContingencyID, TQGenID, Bus, UnitID, CapChangeUnit, "
                 "CapChangeInPer, CapChangeInMW) VALUES (?1, ?2, ?3, ?4, 1, -100, 0)",
                 {m_event, key.AsInt64(), bus, unit});
}

// Writes one MW change for each generator at the bus and returns their sum, which the callers use
// to balance the change elsewhere. A bus without generators writes nothing and returns 0; the
// division by n happens only inside the loop, so n is not 0 there.
double PSSEContingencyReader::AddGenerationChange(long long bus, bool set, double x, bool percent) {
    struct Unit {
        long long key, bus;
        std::string id;
        double cap;
    };
    std::vector<Unit> units;
    db::Statement st(m_db, "SELECT GeneratorKey, BusID, GeneratorID, PSSEMaxCap FROM Generator WHERE BusID = ?1 "
                           "ORDER BY GeneratorKey");
    st.BindInt64(1, bus);
    while (st.Step()) units.push_back({st.GetInt64(0), st.GetInt64(1), st.GetText(2), st.GetDouble(3)});
    const double n = static_cast<double>(units.size());
    double total = 0;
    for (const Unit& u : units) {
        double a = 0;
        // For a unit of 200 MW, setting 80 percent gives 200 * (80 - 100) / 100 = -40, and a
        // change of 10 percent gives 20. In MW the value is split equally: setting 100 on units of
        // 60 and 80 gives 50 - 60 = -10 and 50 - 80 = -30, in total -40.
        if (percent)
            a = set ? u.cap * (x - 100.0) / 100.0 : u.cap * x / 100.0;
        else
            a = set ? x / n - u.cap : x / n;
        // The row gets the value rounded to single precision, while the returned total adds up the
        // unrounded values.
        const double stored = static_cast<double>(static_cast<float>(a));
        m_db.Execute("INSERT INTO PostContingencyUnits (ContingencyID, TQGenID, Bus, UnitID, CapChangeUnit, "
                     "CapChangeInPer, CapChangeInMW) VALUES (?1, ?2, ?3, ?4, 2, 0, ?5)",
                     {m_event, u.key, u.bus, u.id, stored});
        total += a;
    }
    return total;
}

bool PSSEContingencyReader::AddModification(std::istream& in, const Tokens& t) {
    // Verbs, kinds and units are read without regard to letter case: a
    // small-letter "decrease" must not raise the value.
    const std::string verb = Upper(t[0].text);
    long long bus = 0;
    double x = 0;
    // Tokens are taken by position, as in "SET BUS 101 GENERATION TO 50 MW DISPATCH": bus 2, kind
    // 3, value 5, unit 6, DISPATCH 7. The words between them are not checked.
    if (!Whole(t, 2, bus, "the bus") || !Number(t, 5, x, "the value")) return true;
    x = static_cast<double>(static_cast<float>(x));
    std::string kind = t.size() > 3 ? Upper(t[3].text) : "";
    const std::string unit = t.size() > 6 ? Upper(t[6].text) : "";
    const bool dispatch = t.size() > 7 && Upper(t[7].text) == "DISPATCH";
    // A negative set value counts as the opposite kind: SET LOAD TO -50 is handled as SET
    // GENERATION TO 50. This must come before the test of kind below, which lets only generation
    // through.
    if (verb == "SET" && x < 0) {
        if (kind == "GENERATION")
            kind = "LOAD";
        else if (kind == "LOAD")
            kind = "GENERATION";
        x = -x;
    }
    if (verb == "DECREASE" || verb == "REDUCE") x = -x;
    if (kind != "GENERATION") return true;
    const double total = AddGenerationChange(bus, verb == "SET", x, unit == "PERCENT");
    if (!dispatch) return true;
    // The participation list up to its END: word, bus, factor.
    struct Share {
        long long bus;
        double factor;
    };
    std::vector<Share> shares;
    double sum = 0;
    // A bad line ends the record once its list has been read to its END.
    std::string bad;
    std::string line;
    while (true) {
        // At the end of the file no share is written. ReadBlock then fails to read its next line
        // and reports the missing END.
        if (!ReadLine(in, line, m_line)) return true;
        const Tokens d = Split(line);
        if (d.empty() || d[0].text.empty()) continue;
        if (Upper(d[0].text) == "END") break;
        Share s{0, 0};
        // The error is held back until the list's END has been consumed. Thrown at once, it would
        // make the skipping in ReadContingencyFile stop at the list's END, and the rest of the
        // block would be read as top-level lines.
        try {
            if (!Whole(d, 1, s.bus, "the bus") || !Number(d, 2, s.factor, "the factor")) continue;
        } catch (const std::domain_error& e) {
            if (bad.empty()) bad = e.what();
            continue;
        }
        s.factor = std::fabs(s.factor);
        sum += s.factor;
        shares.push_back(s);
    }
    if (!bad.empty()) throw std::domain_error(bad);
    // Covers an empty list as well as factors that are all 0, and keeps the division below from
    // dividing by 0.
    if (sum == 0) throw std::domain_error("the dispatch factors add up to 0");
    // The shares cancel the change made at the first bus. With a total of -40 and factors 1 and 3,
    // the two buses get 40 * 1 / 4 = 10 and 40 * 3 / 4 = 30 MW, each split equally over the
    // generators there.
    for (const Share& s : shares) AddGenerationChange(s.bus, false, -total * s.factor / sum, false);
    return true;
}

void PSSEContingencyReader::AddTransfer(const Tokens& t) {
    double x = 0;
    long long from = 0, to = 0;
    // In "MOVE 50 MW LOAD FROM BUS 101 TO BUS 102" the amount is token 1 and the buses are tokens
    // 6 and 9. Once token 9 has been read, tokens 2 and 3 exist too.
    if (!Number(t, 1, x, "the amount") || !Whole(t, 6, from, "the from bus") || !Whole(t, 9, to, "the to bus"))
        return;
    x = static_cast<double>(static_cast<float>(x));
    const std::string unit = Upper(t[2].text);
    const std::string kind = Upper(t[3].text);
    if (kind == "LOAD") {
        // A load transfer is a single row naming both buses. Here unit code 1 goes with the MW
        // column and 2 with the percent column, the reverse of the codes written to
        // PostContingencyUnits.
        const bool mw = unit == "MW";
        m_db.Execute("INSERT INTO PostContingencyLoads (ContingencyID, BusID, ToBusID, LoadChangeUnit, "
                     "LoadChangeInPer, LoadChangeInMW) VALUES (?1, ?2, ?3, ?4, ?5, ?6)",
                     {m_event, from, to, mw ? 1 : 2, mw ? 0.0 : x, mw ? x : 0.0});
    } else if (kind == "GENERATION" && x >= 0) {
        // The percentage applies to the sending bus only, and the receiving bus gets the resulting
        // MW. Moving 10 percent from a bus with 200 MW returns -20, so the other bus gains 20.
        const double total = AddGenerationChange(from, false, -x, unit == "PERCENT");
        AddGenerationChange(to, false, -total, false);
    }
}

// Placeholders are numbered by the size of params after each push, so several conditions can share
// one list. AREA 1 with KVRANGE 100 200 gives "((Bus.PSSEAreaID = ?1) OR (Bus.BaseKV >= ?2 AND
// Bus.BaseKV <= ?3))", and a next call starts at ?4. The outer brackets hold the ORs together when
// the caller adds AND or NOT.
std::string PSSEContingencyReader::Condition(const Subsystem& s, bool toEnd, std::vector<double>& params) const {
    std::string out;
    for (const SubsystemTerm& term : s.terms) {
        if (!out.empty()) out += " OR ";
        const std::string col = Qualified(term.column, toEnd);
        params.push_back(term.low);
        const std::string a = "?" + std::to_string(params.size());
        if (term.range) {
            params.push_back(term.high);
            out += "(" + col + " >= " + a + " AND " + col + " <= ?" + std::to_string(params.size()) + ")";
        } else {
            out += "(" + col + " = " + a + ")";
        }
    }
    return "(" + out + ")";
}

// Builds the query text and its values side by side, then runs them at the end. The whole set is
// read before the caller writes any event. A selection it does not recognise returns an empty set,
// so no event is created for it.
std::vector<PSSEContingencyReader::Branch> PSSEContingencyReader::SelectBranches(const Tokens& t, std::size_t first) {
    std::vector<Branch> set;
    std::string sql;
    std::vector<double> params;
    const std::string kind = t.size() > first ? Upper(t[first].text) : "";
    auto column = [](const std::string& k) -> std::string {
        if (k == "AREA") return "PSSEAreaID";
        if (k == "ZONE") return "PSSEZoneID";
        if (k == "OWNER") return "Owner";
        if (k == "KV") return "BaseKV";
        return {};
    };
    // A subsystem that is not defined leaves the selection without its
    // condition: the selection's error is shown (once) and it is empty.
    bool told = false;
    auto subsystem = [&](std::size_t i) -> const Subsystem* {
        const Subsystem* s = i < t.size() ? FindSubsystem(t[i].text) : nullptr;
        if (!s) {
            const std::string what = Where() + ": subsystem '" + (i < t.size() ? t[i].text : "") + "' is not defined.";
            Log(what);
            if (!told) messages.push_back("Error occured. Error=" + what);
            told = true;
        }
        return s;
    };
    if (kind == "BRANCH" || kind == "LINE") {
        const std::string how = t.size() > first + 1 ? Upper(t[first + 1].text) : "";
        if (how == "FROM") {
            long long bus = 0;
            if (t.size() <= first + 2 || Upper(t[first + 2].text) != "BUS" || !Whole(t, first + 3, bus, "the bus"))
                return set;
            // No join is needed here, so the branch is found even when a bus row is absent. The
            // query brings its own ORDER BY, which is why one is added further down only if
            // missing.
            sql = "SELECT BranchID, FromBus, ToBus, CKT FROM Branch WHERE FromBus = ?1 OR ToBus = ?1 ORDER BY BranchID";
            params.push_back(static_cast<double>(bus));
        } else if (how == "IN") {
            const std::string what = t.size() > first + 2 ? Upper(t[first + 2].text) : "";
            if (what == "SYSTEM" || what == "SUBSYSTEM") {
                const Subsystem* s = subsystem(first + 3);
                if (!s) return set;
                // Both ends must lie in the subsystem, though each may do so through a different
                // term.
                const std::string a = Condition(*s, false, params);
                sql = std::string(kBranchBase) + a + " AND " + Condition(*s, true, params);
            } else if (const std::string col = column(what); !col.empty()) {
                double v = 0;
                if (col == "BaseKV") {
                    if (!Number(t, first + 3, v, "the value")) return set;
                } else {
                    long long w = 0;
                    if (!Whole(t, first + 3, w, "the value")) return set;
                    v = static_cast<double>(w);
                }
                params.push_back(v);
                sql = std::string(kBranchBase) + "Bus." + col + " = ?1 AND Bus2." + col + " = ?1";
            } else {
                return set;
            }
        } else {
            return set;
        }
    } else if (kind == "TIE") {
        // TIE FROM <kind> p [TO <kind> q]: the word after TIE is not looked at.
        const std::size_t at = first + 2;
        const std::string what = t.size() > at ? Upper(t[at].text) : "";
        // In "SINGLE TIE FROM AREA 1 TO AREA 2" first is 1, so the kind is token 3 and the values
        // are tokens 4 and 7. The second kind word is not read; the first one applies to both
        // sides.
        const bool two = t.size() > at + 4;
        if (what == "SYSTEM" || what == "SUBSYSTEM") {
            const Subsystem* s1 = subsystem(at + 1);
            const Subsystem* s2 = two ? subsystem(at + 4) : nullptr;
            // Both names have been looked up by now, so two undefined subsystems give two log
            // lines but one message.
            if (!s1 || (two && !s2)) return set;
            auto cond = [&](const Subsystem* s, bool toEnd) {
                // Without a second subsystem the other end has to lie outside the first, which
                // selects the ties to everywhere else.
                return s ? Condition(*s, toEnd, params) : "NOT " + Condition(*s1, toEnd, params);
            };
            const std::string a = cond(s1, false), b = cond(s2, true), c = cond(s1, true), d = cond(s2, false);
            sql = std::string(kBranchBase) + "((" + a + " AND " + b + ") OR (" + c + " AND " + d + "))";
        } else if (const std::string col = column(what); !col.empty()) {
            long long p = 0, q = 0;
            if (col == "BaseKV") {
                double dp = 0, dq = 0;
                if (!Number(t, at + 1, dp, "the value") || (two && !Number(t, at + 4, dq, "the value")))
                    return set;
                p = std::llrint(std::nearbyint(dp));
                q = std::llrint(std::nearbyint(dq));
            } else if (!Whole(t, at + 1, p, "the value") || (two && !Whole(t, at + 4, q, "the value"))) {
                return set;
            }
            params = {static_cast<double>(p), static_cast<double>(q)};
            const std::string f = "Bus." + col, g = "Bus2." + col;
            // With two values a branch between areas 1 and 2 matches in either direction; with one
            // value exactly one end must match. The one-value form does not need the second
            // parameter, so "?2 = ?2" keeps it in the query and the binding loop can bind both
            // values.
            sql = std::string(kBranchBase) +
                  (two ? "((" + f + " = ?1 AND " + g + " = ?2) OR (" + f + " = ?2 AND " + g + " = ?1))"
                       : "((" + f + " = ?1 AND " + g + " <> ?1) OR (" + f + " <> ?1 AND " + g + " = ?1)) AND ?2 = ?2");
        } else {
            return set;
        }
    } else {
        return set;
    }
    if (sql.find("ORDER BY") == std::string::npos) sql += " ORDER BY Branch.BranchID";
    try {
        db::Statement st(m_db, sql);
        // Element i belongs to placeholder ?i+1, so the order of params has to follow the numbers
        // written into the query.
        for (std::size_t i = 0; i < params.size(); ++i) st.BindDouble(static_cast<int>(i + 1), params[i]);
        while (st.Step()) set.push_back({st.GetInt64(0), st.GetInt64(1), st.GetInt64(2), st.GetText(3)});
    } catch (const db::DbError& e) {
        // A query the database refuses gives an empty selection.
        messages.push_back(std::string("Error occured. Error=") + e.what());
        Log(Where() + ": Error occured. Error=" + e.what());
        // Rows read before the failure are dropped, so no events arise from half a selection.
        set.clear();
    }
    return set;
}

// The import -----------------------------------------------------------------------

std::string ImportPSSEContingencies(db::Connection& db, Prompt& prompt, const std::string& caseFolder,
                                    const std::string& subPath, const std::string& conPath, bool* partial,
                                    const std::function<void()>& filesFound) {
    namespace fs = std::filesystem;
    // Both paths are checked before the case or the log is touched. An empty return value tells
    // the caller that nothing was imported; *partial is left unset in that case. The error_code
    // overload reports a failing file query without throwing.
    for (const std::string& p : {Trimmed(subPath), Trimmed(conPath)}) {
        std::error_code ec;
        if (p.empty() || !fs::is_regular_file(p, ec)) {
            prompt.MessageBox("The source file " + p + " does not exist.", MsgButtons::OK, MsgIcon::Critical);
            return {};
        }
    }
    if (filesFound) filesFound();
    // The log is opened first: one that cannot be opened ends the import
    // before the case changes.
    const std::string logPath = (fs::path(caseFolder) / "ImportContingency_Log.txt").string();
    FileWriter logFile(logPath);
    PSSEContingencyReader reader(db);
    {
        // Faulty input does not undo the import: the reader turns it into messages and the rows
        // written so far are committed. The inner scope ends the transaction before the message
        // boxes open, so it is not held while the user reads them.
        db::Transaction tr(db);
        reader.ReadSubsystemFile(Trimmed(subPath));
        reader.ReadContingencyFile(Trimmed(conPath));
        tr.Commit();
    }
    for (const std::string& m : reader.messages) prompt.MessageBox(m);
    for (const std::string& l : reader.log) logFile << '"' << l << "\"\r\n";
    logFile.close();
    // One log line is enough, for example a branch that was not found, even if everything else was
    // stored.
    const bool isPartial = !reader.log.empty() || !reader.messages.empty();
    if (partial) *partial = isPartial;
    return isPartial ? std::string("Data has been partially imported. Please refer the import log file.\r\n") +
                           "Do you want to open the log file?"
                     : std::string("Data has been successfully imported.");
}

void DeleteAllPostContRows(db::Connection& db) {
    db::Transaction tr(db);
    // A table name cannot be bound as a parameter, so the statements are put together from this
    // fixed list.
    for (const char* table : {"PostContingency", "PostContingencyUnits", "PostContingencyCircuits",
                              "PostContingencyLoads", "PostContingencyMonTerr", "PostContingencyMonTerrDetails"})
        db.Execute(std::string("DELETE FROM ") + table);
    tr.Commit();
}

}  // namespace tq::app
