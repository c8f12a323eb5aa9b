// Import of PSS/E contingency-analysis input: the subsystem file (.sub)
// names groups of buses, the contingency file (.con) defines events that
// become post-contingency events of the case. Values are parsed strictly
// and every statement is bound; subsystems are kept as term lists.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "common/db/Statement.h"

namespace tq::db {
class Connection;
}

namespace tq::app {

class Prompt;

// One selection line of a subsystem: a Bus column equal to a value or
// within a range.
struct SubsystemTerm {
    std::string column;  // BusID, PSSEAreaID, PSSEZoneID, Owner or BaseKV
    double low = 0, high = 0;
    bool range = false;
};
struct Subsystem {
    std::string name;
    std::vector<SubsystemTerm> terms;  // a bus belongs when any term holds
};

class PSSEContingencyReader {
public:
    explicit PSSEContingencyReader(tq::db::Connection& db) : m_db(db) {}

    std::vector<Subsystem> subsystems;  // in file order
    // Log lines (the log file quotes each) and message boxes to show.
    std::vector<std::string> log, messages;

    // Reads the subsystem definitions (emptying the list first).
    void ReadSubsystemFile(const std::string& path);
    // Reads the contingency file into the event tables (the caller's
    // transaction level holds the writes).
    void ReadContingencyFile(const std::string& path);

    // The last definition of a name; nullptr when there is none.
    const Subsystem* FindSubsystem(const std::string& name) const;

private:
    struct Token {
        std::string text;
        bool quoted = false;
    };
    struct Branch {
        long long id, from, to;
        std::string ckt;
    };
    using Tokens = std::vector<Token>;
    static Tokens Split(const std::string& line);
    static std::string Upper(const std::string& s);
    std::string Where() const;
    // Strict values: false after a log line naming file and line.
    bool Whole(const Tokens& t, std::size_t i, long long& v, const char* what);
    bool Number(const Tokens& t, std::size_t i, double& v, const char* what);
    void Log(const std::string& text) { log.push_back(text); }

    void ReadSubsystem(std::istream& in, const Tokens& header);
    bool ReadBlock(std::istream& in, const Tokens& header, const std::string& headerText);
    long long NewEvent(const std::string& name);
    void AddCircuit(const Tokens& t, std::size_t first, bool close, const std::string& text);
    void AddBusDisconnection(const Tokens& t);
    void AddUnitRemoval(const Tokens& t, const std::string& headerText);
    bool AddModification(std::istream& in, const Tokens& t);
    double AddGenerationChange(long long bus, bool set, double x, bool percent);
    void AddTransfer(const Tokens& t);
    std::vector<Branch> SelectBranches(const Tokens& t, std::size_t first);
    // The subsystem's condition over one end of a branch, its values added
    // to params. Empty when the name is not defined.
    std::string Condition(const Subsystem& s, bool toEnd, std::vector<double>& params) const;
    void AddCircuitRow(long long event, const Branch& b, bool close);

    tq::db::Connection& m_db;
    std::string m_file;
    int m_line = 0;
    // While the contingency file is read, a token that is not the number a
    // record needs is an error of that record (it ends the block or the reading).
    bool m_numbersEndTheRecord = false;
    long long m_event = 0;  // the current event
    long long m_lastId = 0;
    // Prepared once: the automatic events write many rows.
    std::unique_ptr<tq::db::Statement> m_insertEvent, m_insertCircuit;
};

// The Import button: both files must exist ("The source file <path> does not
// exist."); the subsystem file, then the contingency file, are read in one
// transaction; the log ImportContingency_Log.txt of the case folder gets the
// log lines. Returns the closing message ("Data has been successfully
// imported." or the partial-import text); *partial tells which. filesFound
// runs once both files are found, before anything is read (the caller's
// hourglass).
std::string ImportPSSEContingencies(tq::db::Connection& db, Prompt& prompt, const std::string& caseFolder,
                                    const std::string& subPath, const std::string& conPath, bool* partial,
                                    const std::function<void()>& filesFound = {});
// Delete All of the import dialog: every post-contingency row, territories
// ("Default" too) included, in one transaction.
void DeleteAllPostContRows(tq::db::Connection& db);

}  // namespace tq::app
