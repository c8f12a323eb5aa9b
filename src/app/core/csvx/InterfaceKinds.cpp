// Interfaces: the general list, the branches that make up each interface,
// their monthly and hourly flow limits, ramping limits and transition rates.
#include "app/core/constraints/Interfaces.h"
#include "app/core/csvx/ConstraintKinds.h"
#include "app/core/csvx/KindHelpers.h"
#include "app/core/csvx/NetworkKinds.h"
#include "app/core/shell/Module1.h"
#include "app/core/shell/PublicCalendar.h"
#include "common/TextCase.h"

#include <algorithm>
#include <cmath>
#include <map>

namespace tq::csvx {

namespace {

using app::MsgIcon;
using Fields = std::vector<std::string>;

// The general import uses this title for its confirmation and its messages, and the ramping import
// reuses it for its confirmation and error titles, so a change of wording shows up in both.
const char* const kInterfaceTitle = "Import Interface";
const char* const kAssignmentTitle = "Import Interface Branch Assignments";

// A fraction goes to the nearest whole number, a half to the even one.
std::int32_t WholeAt(const ImportSession& s, const std::string& text, const char* column) {
    // Surrounding whitespace goes before the conversion, so " 12 " is read as 12. The column name
    // is handed on with the text so that the conversion knows which column it is working on.
    return LongAt(s, TrimWhitespace(text), column);
}

// ---- General information ----

Outcome ImportInterfaceGeneral(ExchangeEnv& env, const CatalogueEntry& e, const std::string&) {
    // Makes the Interface table mirror the file: each record updates or inserts one row, and the
    // rows whose identifier was not seen are deleted at the end. Identifiers stay stable this way,
    // which matters because limits, ramping rates and branch assignments refer to an interface by
    // InterfaceID.
    ImportSpec spec;
    spec.confirm = "Continue to import may change all the existing data!\r\nAre you sure to continue?";
    spec.confirmIcon = MsgIcon::Critical;
    spec.confirmTitle = kInterfaceTitle;
    spec.title = kInterfaceTitle;
    spec.proposedFile = e.ProposedFile(e.item, true);
    spec.keyword = e.keyword;
    // Five lines stand before the records, matching what ExportInterfaceGeneral writes: the
    // keyword line, three notes and the column header. A note added or dropped there must be
    // followed here and in the count given to RegisterReader.
    spec.skipLines = 5;
    return RunImport(env, spec, [&](ImportSession& s) {
        // Every column of an interface comes from the file: interfaces are
        // updated by identifier, and identifiers the file lacks are removed
        // afterwards, which leaves the rows a delete and insert would.
        std::vector<long long> kept;
        Fields f;
        while (s.file.ReadRecord(6, f)) {
            // A record with a blank ID is passed over before any conversion, so a trailing row of
            // empty cells does no harm and adds nothing to the kept list.
            if (Trim(f[0]).empty()) continue;
            const long long id = WholeAt(s, f[0], "ID");
            // Monitored is the word YES in any case, blanks around; any other text is No.
            const bool monitored = IsYesWordField(f[2]);
            // One parameter list serves both statements below, so its order must agree with the ?1
            // to ?6 numbering in the UPDATE and in the INSERT alike.
            const db::Params values{id, Trim(f[1]), monitored, SingleAt(s, f[3], "Penalty"),
                                    YesNoAnyField(f[4]), YesNoAnyField(f[5])};
            // Execute gives the number of rows changed, and zero means the identifier is new and
            // has to be inserted. If the file lists an ID twice, the second record finds the row
            // of the first and overwrites it, so the last record wins.
            if (env.db.Execute("UPDATE Interface SET InterfaceName = ?2, Monitored = ?3, Penalty = ?4, "
                               "Commitment = ?5, Dispatch = ?6 WHERE InterfaceID = ?1",
                               values) == 0)
                env.db.Execute("INSERT INTO Interface (InterfaceID, InterfaceName, Monitored, Penalty, Commitment, "
                               "Dispatch) VALUES (?1, ?2, ?3, ?4, ?5, ?6)",
                               values);
            kept.push_back(id);
        }
        // The binary search below needs sorted input. Repeated identifiers may stay in the list,
        // since they don't affect the search.
        std::sort(kept.begin(), kept.end());
        // Whatever the file did not name is removed here. With 1, 2 and 3 in the table and records
        // for 1 and 3, only 2 goes; a file without any usable record empties the table.
        for (const auto& r : QueryRows(env.db, "SELECT DISTINCT InterfaceID FROM Interface")) {
            // A row without an identifier can't have come from the file and is removed too. The
            // null test must come before AsInt64, and the statement compares with IS because "=
            // NULL" would match no row in SQL.
            if (r[0].IsNull() || !std::binary_search(kept.begin(), kept.end(), r[0].AsInt64()))
                env.db.Execute("DELETE FROM Interface WHERE InterfaceID IS ?1", {r[0]});
        }
    });
}

// Writes the layout ImportInterfaceGeneral reads back, with the columns in the order of its field
// indexes 0 to 5. The lines ahead of the data must stay as many as that import skips.
Outcome ExportInterfaceGeneral(ExchangeEnv& env, const CatalogueEntry& e, const std::string&) {
    return RunExport(env, {e.ProposedFile(e.item, false), "Export Interface"}, [&](ExchangeWriter& w, Progress& p) {
        WriteKeywordLine(w, e.keyword);
        WriteTexts(w, {"ID does not need to be continuous, but must be unique integer numbers."});
        WriteTexts(w, {"ID should not be changed for an existing interface."});
        WriteTexts(w, {"It is highly recommended to use a new ID number for a new interface. Don't try to reuse old "
                       "ID numbers."});
        WriteTexts(w, {"ID", "Name", "Monitored", "Penalty", "Commitment", "Dispatch"});
        // Commitment and Dispatch keep the difference between no value and No. Monitored is
        // treated otherwise below: a null there is written as NO.
        const auto flag = [](const db::Value& v) { return v.IsNull() ? XValue::Null() : XValue::Bool(v.AsBool()); };
        const auto rows = QueryRows(env.db, "SELECT InterfaceID, InterfaceName, Monitored, Penalty, Commitment, "
                                            "Dispatch FROM Interface ORDER BY InterfaceID");
        // The progress display is started only when there are rows, so an empty table goes through
        // without a range of zero.
        if (!rows.empty()) p.Start(static_cast<int>(rows.size()));
        for (const auto& r : rows) {
            w.Quoted({XValue::Number(r[0]), XValue::Text(Trim(r[1].AsText())),
                      XValue::Text(!r[2].IsNull() && r[2].AsBool() ? "YES" : "NO"), XValue::Number(SingleGeneral(r[3])), flag(r[4]),
                      flag(r[5])});
            p.Step();
        }
    });
}

// ---- Branch assignment ----

struct BranchRow {
    long long id;
    std::int32_t from, to;
    // Trimmed when loaded, because the import trims the circuit text of the record as well and
    // compares the two exactly.
    std::string ckt;  // trimmed
};

// What the file says about one interface, gathered before InterfaceBranches is touched. The three
// vectors run in parallel: index i in each belongs to the same branch, so an entry must be added
// to all of them together. A branch occurs at most once in an entry.
struct Assignment {
    long long interfaceId;
    std::vector<long long> branches;
    std::vector<db::Value> directions;
    std::vector<double> coefficients;
};

// Reads all records into a list of assignments first and only then brings InterfaceBranches into
// line, one interface at a time. Interfaces the file does not mention keep their branches. New
// interfaces are the exception to this order: they are added to the database while the records are
// still being read.
Outcome ImportInterfaceBranchAssignment(ExchangeEnv& env, const CatalogueEntry& e, const std::string&) {
    ImportSpec spec;
    spec.confirm = "Continue to import may change all the existing interface branch assignments!\r\n"
                   "Are you sure to continue?";
    spec.confirmIcon = MsgIcon::Exclamation;
    spec.confirmTitle = kAssignmentTitle;
    spec.title = kAssignmentTitle;
    spec.proposedFile = e.ProposedFile(e.item, true);
    spec.keyword = e.keyword;
    // Four lines come first: the keyword line, two notes and the header, as
    // ExportInterfaceBranchAssignment writes them.
    spec.skipLines = 4;
    spec.closingFirst = true;
    spec.keepsLog = false;  // created by the case test, once the case has branches
    // The branches whose two buses exist; none ends the import before the
    // log is created or the file's keyword is looked at.
    std::vector<BranchRow> branches;
    // Besides deciding whether the import may go on, this test fills the branches vector that the
    // record loop searches later. Both lambdas hold it by reference, so the test has to run before
    // the loop does.
    spec.caseTest = [&] {
        // The inner joins leave out a branch whose from-bus or to-bus is not in the Bus table. Row
        // order matters, since the searches below take the first branch that fits when several
        // share the same buses and circuit.
        for (const auto& r : QueryRows(env.db, "SELECT br.BranchID, br.FromBus, br.ToBus, br.CKT FROM Branch br "
                                               "INNER JOIN Bus f ON f.BusID = br.FromBus "
                                               "INNER JOIN Bus t ON t.BusID = br.ToBus ORDER BY br.rowid"))
            branches.push_back({r[0].AsInt64(), static_cast<std::int32_t>(r[1].AsInt64()),
                                static_cast<std::int32_t>(r[2].AsInt64()), Trim(r[3].IsNull() ? "" : r[3].AsText())});
        if (!branches.empty()) {
            // The log is made anew before the file's keyword is looked at.
            ImportLog log;
            log.Create(env.casePath);
            // Closed again at once, because the import body creates the log for the same case path
            // through the session.
            log.Close();
            return true;
        }
        env.prompt.MessageBox("Table 'Branch' of the case database is empty. Importing aborted!", app::MsgButtons::OK,
                              MsgIcon::Information, kAssignmentTitle);
        return false;
    };
    return RunImport(env, spec, [&](ImportSession& s) {
        s.log.Create(env.casePath);

        // Not const, unlike the maps in the other imports, because interfaces created during the
        // loop are added to it.
        NameMap interfaces(env.db, "SELECT InterfaceName, InterfaceID FROM Interface ORDER BY rowid");
        const long long count = env.db.Scalar("SELECT count(*) FROM Interface").AsInt64();
        // The range comes from the number of interfaces, while the loop below steps once per
        // record. There can be many more records than interfaces, hence the doubling form of the
        // progress display.
        s.progress.StartDoubling(static_cast<int>(count));
        s.progress.DoubleInsteadOfStep();

        std::vector<Assignment> list;
        Fields f;
        while (s.file.ReadRecord(10, f)) {
            // The from-bus is converted once per record, before any search, so its text has to be
            // a number even when no branch of the case would fit.
            const std::int32_t from = WholeAt(s, f[1], "Br-From_Bus_Num");
            const std::string ckt = Trim(f[7]);
            const BranchRow* found = nullptr;
            bool reversed = false;
            // The to-bus number is read for each branch that touches the from-bus.
            for (const auto& b : branches)
                if (b.from == from && b.to == WholeAt(s, f[4], "Br-To_Bus_Num") && b.ckt == ckt) {
                    found = &b;
                    break;
                }
            if (!found) {
                // The opposite direction is tried only after every branch has failed in the
                // written one, so a match as written wins over a reversed match that stands
                // earlier in the table. For a branch stored from 10 to 20, a record from 20 to 10
                // with the same circuit is found here.
                for (const auto& b : branches)
                    if (b.to == from && b.from == WholeAt(s, f[4], "Br-To_Bus_Num") && b.ckt == ckt) {
                        found = &b;
                        reversed = true;
                        break;
                    }
            }
            if (!found) {
                // The line cites the from-bus, its kV and the circuit as read.
                s.log.Quoted({}, "Interface " + f[0] + ": Branch " + f[1] + "_" + f[3] + "_" + f[7] +
                                     " doesn't exist in the case database.");
            } else {
                // Interfaces are looked up only once the branch is known, so a record with an
                // unknown branch never creates an interface.
                const std::string name = Trim(f[0]);
                long long id;
                if (const auto key = interfaces.Find(name)) {
                    id = key->AsInt64();
                } else {
                    // The first interface of a case without any keeps its name as read.
                    const bool none = env.db.Scalar("SELECT count(*) FROM Interface").AsInt64() == 0;
                    id = AddInterface(env.db, none ? f[0] : name);
                    // Registered under the trimmed name that later records are looked up by.
                    // Without this the next record of the same new interface would add it a second
                    // time with another identifier.
                    interfaces.Add(name, db::Value(id));
                }
                // The stored flag is relative to the branch's own from and to buses. When the
                // record names them the other way round the flag has to be turned: for the stored
                // branch 10 to 20, a record 20 to 10 with #TRUE# is kept as #FALSE#. Text other
                // than these two exact markers is passed on as read.
                std::string direction = f[8];
                if (reversed) {
                    if (direction == "#FALSE#")
                        direction = "#TRUE#";
                    else if (direction == "#TRUE#")
                        direction = "#FALSE#";
                }
                // The direction is converted before the coefficient.
                const db::Value directionValue = YesNoAnyField(direction);
                const double coefficient = SingleAt(s, f[9], "Br-Coefficient");
                auto entry = std::find_if(list.begin(), list.end(),
                                          [&](const Assignment& a) { return a.interfaceId == id; });
                // The insert returns an iterator to the new element, so entry is valid afterwards
                // whether or not the vector had to move its storage.
                if (entry == list.end()) entry = list.insert(list.end(), Assignment{id, {}, {}, {}});
                // A branch named again for the same interface replaces the direction and
                // coefficient it had but keeps its place in the list. This also covers one record
                // written forwards and another reversed, as both resolve to the same BranchID.
                const auto at = std::find(entry->branches.begin(), entry->branches.end(), found->id);
                if (at == entry->branches.end()) {
                    entry->branches.push_back(found->id);
                    entry->directions.push_back(directionValue);
                    entry->coefficients.push_back(coefficient);
                } else {
                    const auto i = static_cast<std::size_t>(at - entry->branches.begin());
                    entry->directions[i] = directionValue;
                    entry->coefficients[i] = coefficient;
                }
            }
            s.progress.Step();
        }

        for (const auto& a : list) {
            // Rows of this interface whose branch is null or not among the file's branches are
            // removed first. Deleting by rowid takes out exactly the row examined. An interface
            // whose records all went to the log is not in the list, so its old rows stay.
            for (const auto& r : QueryRows(env.db, "SELECT rowid, BranchID FROM InterfaceBranches WHERE InterfaceID = ?1",
                                           {a.interfaceId}))
                if (r[1].IsNull() ||
                    std::find(a.branches.begin(), a.branches.end(), r[1].AsInt64()) == a.branches.end())
                    env.db.Execute("DELETE FROM InterfaceBranches WHERE rowid = ?1", {r[0]});
            for (std::size_t i = 0; i < a.branches.size(); ++i) {
                const db::Params values{a.interfaceId, a.branches[i], a.directions[i], a.coefficients[i]};
                // If a branch is stored several times for the interface, only the row with the
                // lowest rowid is updated. When there is none, min gives NULL, no row matches, the
                // changed count is zero and the pair is inserted instead.
                if (env.db.Execute("UPDATE InterfaceBranches SET UseDefaultDirection = ?3, Coefficient = ?4 "
                                   "WHERE rowid = (SELECT min(rowid) FROM InterfaceBranches WHERE InterfaceID = ?1 "
                                   "AND BranchID = ?2)",
                                   values) == 0)
                    env.db.Execute("INSERT INTO InterfaceBranches (InterfaceID, BranchID, UseDefaultDirection, "
                                   "Coefficient) VALUES (?1, ?2, ?3, ?4)",
                                   values);
            }
        }
    });
}

// Writes one line per assignment in the ten columns the import reads by position. Both bus names
// and the to-bus kV are there for the reader only; the import uses the from-bus kV just for its
// log line.
Outcome ExportInterfaceBranchAssignment(ExchangeEnv& env, const CatalogueEntry& e, const std::string&) {
    return RunExport(
        env, {e.ProposedFile(e.item, false), "Export Interface Branch Assignments"}, [&](ExchangeWriter& w, Progress& p) {
            WriteKeywordLine(w, e.keyword);
            WriteTexts(w, {"The name of existing interfaces must not be changed in any way! However, you can add new "
                           "interfaces (the name of the same interface must be in consistence)!"});
            WriteTexts(w, {"The Bus Number and Branch CKT must match those in Tarvolen database to have effects. "
                           "BusName and BusKV are for info only."});
            WriteTexts(w, {"Interface-Name", "Br-From_Bus_Num", "Br-From_Bus_Name", "Br-From_Bus_kV", "Br-To_Bus_Num",
                           "Br-To_Bus_Name", "Br-To_Bus_kV", "Br-CKT", "Br-Normal_Direction", "Br-Coefficient"});
            // Every join is an inner one, so an assignment whose interface, branch or either bus
            // is absent does not appear in the file. Such a row can still be dropped by a later
            // import, which compares branches per interface.
            const auto rows = QueryRows(
                env.db, "SELECT i.InterfaceName, f.BusID, f.Name, f.BaseKV, t.BusID, t.Name, t.BaseKV, br.CKT, "
                        "ib.UseDefaultDirection, ib.Coefficient FROM InterfaceBranches ib "
                        "INNER JOIN Interface i ON i.InterfaceID = ib.InterfaceID "
                        "INNER JOIN Branch br ON br.BranchID = ib.BranchID "
                        "INNER JOIN Bus f ON f.BusID = br.FromBus INNER JOIN Bus t ON t.BusID = br.ToBus "
                        "ORDER BY i.InterfaceName, ib.rowid");
            if (!rows.empty()) p.Start(static_cast<int>(rows.size()));
            for (const auto& r : rows) {
                w.Quoted({XValue::Of(r[0]), XValue::Number(r[1]), XValue::Of(r[2]), XValue::Number(SingleGeneral(r[3])),
                          XValue::Number(r[4]), XValue::Of(r[5]), XValue::Number(SingleGeneral(r[6])), XValue::Of(r[7]),
                          r[8].IsNull() ? XValue::Null() : XValue::Bool(r[8].AsBool()),
                          XValue::Number(SingleGeneral(r[9]))});
                p.Step();
            }
        });
}

// ---- Monthly and hourly limits ----

const char* const kLimitTitle = "Import Interface Limit Schedules";

// Describes what differs between the monthly and the hourly limit table, so that one import and
// one export serve both. The table and column names are pasted into SQL text and must therefore be
// fixed identifiers, never text from a file or a user.
struct LimitKind {
    bool hourly;
    const char* table;
    const char* timeColumn;  // Year or Date
    const char* valuePrefix; // V or Hour
    // Sets the width of everything built for the table: the value columns, the placeholders and
    // the record length, which is this number plus three for name, time and mode. That makes 15
    // fields for a monthly record and 27 for an hourly one.
    int values;              // 12 or 24
    const char* timeHeader;
};
const LimitKind kMonthlyLimits{false, "InterfaceLimitMonthly", "Year", "V", 12, "Year"};
const LimitKind kHourlyLimits{true, "InterfaceLimitHourly", "Date", "Hour", 24, "Date"};

// Each name is preceded by a comma, so the result can only follow another column. For the monthly
// kind it is ", V1, V2" and so on up to ", V12".
std::string ValueColumns(const LimitKind& k) {
    std::string s;
    for (int i = 1; i <= k.values; ++i) s += std::string(", ") + k.valuePrefix + std::to_string(i);
    return s;
}

// The key a record finds its limit row by: the interface, the year or the
// day, and the mode (a monthly mode as it stands, an hourly one in upper case).
std::string LimitKey(const LimitKind& k, long long id, const db::Value& time, const std::string& mode) {
    // The floor cuts off the time of day, so a stored date with a time meets the file's plain
    // date. Interface 7, year 2030 and mode "On" give "7|2030|On" in the monthly table; in the
    // hourly one the mode part would be "ON", so "on" and "ON" share a row there.
    const std::string when = k.hourly ? std::to_string(static_cast<long long>(std::floor(time.AsDate().Linear())))
                                      : std::to_string(time.AsInt64());
    return std::to_string(id) + "|" + when + "|" + (k.hourly ? ToUpper(mode) : mode);
}

// True means that the import must stop and that the user has already been told, so the caller
// returns without another message.
bool NoInterfaceDefined(ExchangeEnv& env) {
    if (!QueryRows(env.db, "SELECT 1 FROM Interface LIMIT 1").empty()) return false;
    env.prompt.MessageBox("No interface was defined! Please define interfaces first!", app::MsgButtons::OK,
                          MsgIcon::Information, kLimitTitle);
    return true;
}

// Updates the limit rows found by interface, time and mode and inserts the others. Rows the file
// does not mention are left as they are, unlike in the general interface import. The check for
// interfaces comes before the user is asked to confirm anything.
Outcome ImportInterfaceLimits(ExchangeEnv& env, const CatalogueEntry& e, const LimitKind& k) {
    if (NoInterfaceDefined(env)) return Outcome::Message;
    ImportSpec spec;
    spec.confirm = k.hourly ? "Continue to import may change all the existing hourly interface limit!\r\n"
                              "Are you sure to continue?"
                            : "Continue to import may change all the existing interface limit schedules!\r\n"
                              "Are you sure to continue?";
    spec.confirmIcon = k.hourly ? MsgIcon::Critical : MsgIcon::Exclamation;
    spec.confirmTitle = spec.formatTitle = k.hourly ? "Import Interface Limit - Hourly" : kLimitTitle;
    spec.title = kLimitTitle;
    spec.proposedFile = e.ProposedFile(e.item, true);
    spec.keyword = e.keyword;
    spec.skipLines = 4;
    spec.closingFirst = true;
    return RunImport(env, spec, [&](ImportSession& s) {
        const NameMap interfaces(env.db, "SELECT InterfaceName, InterfaceID FROM Interface ORDER BY rowid",
                                 NameMap::Match::AsWritten);
        // Maps each key to the rowid of its row. As emplace does not replace an existing key and
        // the rows come in rowid order, the oldest of several rows with the same key is the one
        // that gets updated.
        std::map<std::string, long long> rows;
        for (const auto& r : QueryRows(env.db, std::string("SELECT rowid, InterfaceID, ") + k.timeColumn +
                                                   ", Mode FROM " + k.table + " ORDER BY rowid")) {
            // A row without interface or time has no key. It is never matched by a record and
            // stays untouched.
            if (r[1].IsNull() || r[2].IsNull()) continue;
            rows.emplace(LimitKey(k, r[1].AsInt64(), r[2], r[3].IsNull() ? "" : r[3].AsText()), r[0].AsInt64());
        }
        std::string marks;
        // Numbered placeholders for interface, time, mode and the values: "?1, ?2" up to "?15" for
        // monthly limits and up to "?27" for hourly ones.
        for (int i = 1; i <= k.values + 3; ++i) marks += (i > 1 ? ", ?" : "?") + std::to_string(i);
        db::Statement insert = env.db.Prepare(std::string("INSERT INTO ") + k.table + " (InterfaceID, " +
                                              k.timeColumn + ", Mode" + ValueColumns(k) + ") VALUES (" + marks + ")");
        // The numbering is kept the same as in the INSERT so that one parameter list fits both.
        // Hence ?1, the interface, is unused here, the first value column is ?4, and the rowid
        // takes the extra last number: ?16 for monthly, ?28 for hourly limits.
        std::string sets = std::string(k.timeColumn) + " = ?2, Mode = ?3";
        for (int i = 1; i <= k.values; ++i)
            sets += std::string(", ") + k.valuePrefix + std::to_string(i) + " = ?" + std::to_string(i + 3);
        db::Statement update = env.db.Prepare(std::string("UPDATE ") + k.table + " SET " + sets + " WHERE rowid = ?" +
                                              std::to_string(k.values + 4));
        const long long count = env.db.Scalar("SELECT count(*) FROM Interface").AsInt64();
        s.progress.StartDoubling(static_cast<int>(count));
        Fields f;
        while (s.file.ReadRecord(k.values + 3, f)) {
            const auto id = interfaces.Find(f[0]);
            if (!id) {
                // An unknown name doesn't end the import: the record is logged and left out, and
                // no interface is created for it, in contrast to the branch assignment import.
                s.log.Quoted({f[0], f[1]}, " -- this row's InterfaceName cannot be found in the database");
                continue;
            }
            db::Value time;
            if (k.hourly) {
                const OleDateTime d = app::ParseDateText(DropMarkers(f[1]));
                if (!d.IsValid() || d.IsNull()) s.Fail("Date: '" + f[1] + "' is not a date");
                // Rebuilt from year, month and day only, so that a time written in the file is not
                // stored.
                time = db::Value(OleDateTime(d.GetYear(), d.GetMonth(), d.GetDay()));
            } else {
                try {
                    time = db::Value(ToInt16(f[1]));
                } catch (const ExchangeError& err) {
                    s.Fail(std::string("Year: ") + err.what());
                }
            }
            if (CharacterCount(f[2]) > 3) s.Fail("Mode: '" + f[2] + "' is longer than 3 characters");
            // The order follows the placeholder numbers: interface, time, mode, then the values
            // from field 3 onwards.
            db::Params values{*id, time, f[2]};
            for (int i = 0; i < k.values; ++i) {
                const std::string column = std::string(k.valuePrefix) + std::to_string(i + 1);
                values.push_back(SingleAt(s, f[3 + i], column.c_str()));
            }
            const std::string key = LimitKey(k, id->AsInt64(), time, f[2]);
            const auto row = rows.find(key);
            if (row != rows.end()) {
                // Added for the update alone, as the INSERT has no placeholder for a rowid. On an
                // update the mode is written as the file spells it, even where the key matched
                // through upper case.
                values.push_back(row->second);
                update.Reset();
                update.BindAll(values);
                update.Execute();
            } else {
                insert.Reset();
                insert.BindAll(values);
                insert.Execute();
                // The new row joins the map at once, so a later record with the same key updates
                // it rather than inserting a duplicate.
                rows.emplace(key, env.db.LastInsertId());
            }
            s.progress.Step();
        }
    });
}

// Builds header and query from the same LimitKind as the import, so both agree on the columns. Two
// notes stand between the keyword line and the header, which gives the four lines the import
// skips.
Outcome ExportInterfaceLimits(ExchangeEnv& env, const CatalogueEntry& e, const LimitKind& k) {
    return RunExport(env, {e.ProposedFile(e.item, false), "Export Interface Limit Schedules"},
                     [&](ExchangeWriter& w, Progress& p) {
                         WriteKeywordLine(w, e.keyword);
                         WriteTexts(w, {"You can define more schedule years for a interface by copy/paste/modify."});
                         WriteTexts(w, {"However, you cannot add new interfaces or change an interface name."});
                         std::vector<std::string> header{"Interface Name", k.timeHeader, "Mode"};
                         static const char* const months[12] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                                "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
                         for (int i = 1; i <= k.values; ++i)
                             header.push_back(k.hourly ? "Hour" + std::to_string(i) : std::string(months[i - 1]));
                         WriteTexts(w, header);
                         std::string sql = std::string("SELECT i.InterfaceName, l.") + k.timeColumn + ", l.Mode";
                         for (int i = 1; i <= k.values; ++i)
                             sql += std::string(", l.") + k.valuePrefix + std::to_string(i);
                         // Limits whose interface no longer exists are left out by the join.
                         // Hourly rows are sorted by date and mode within an interface, monthly
                         // ones stay in the order they were stored.
                         sql += std::string(" FROM Interface i INNER JOIN ") + k.table +
                                " l ON l.InterfaceID = i.InterfaceID ORDER BY i.InterfaceName" +
                                (k.hourly ? ", l.Date, l.Mode, l.rowid" : ", l.rowid");
                         const auto rows = QueryRows(env.db, sql);
                         if (!rows.empty()) p.Start(static_cast<int>(rows.size()));
                         for (const auto& r : rows) {
                             p.Step();
                             std::vector<XValue> line{XValue::Of(r[0]),
                                                      k.hourly ? XValue::Text(app::FormatShortDate(r[1].AsDate()))
                                                               : XValue::Number(r[1]),
                                                      XValue::Of(r[2])};
                             // The first three columns of the query are name, time and mode, so
                             // the values begin at index 3.
                             for (int i = 0; i < k.values; ++i) line.push_back(XValue::Number(SingleGeneral(r[3 + i])));
                             w.Quoted(line);
                         }
                     });
}

Outcome ImportInterfaceLimitMonthly(ExchangeEnv& env, const CatalogueEntry& e, const std::string&) {
    return ImportInterfaceLimits(env, e, kMonthlyLimits);
}
Outcome ExportInterfaceLimitMonthly(ExchangeEnv& env, const CatalogueEntry& e, const std::string&) {
    return ExportInterfaceLimits(env, e, kMonthlyLimits);
}
Outcome ImportInterfaceLimitHourly(ExchangeEnv& env, const CatalogueEntry& e, const std::string&) {
    return ImportInterfaceLimits(env, e, kHourlyLimits);
}
Outcome ExportInterfaceLimitHourly(ExchangeEnv& env, const CatalogueEntry& e, const std::string&) {
    return ExportInterfaceLimits(env, e, kHourlyLimits);
}

// ---- Ramping and transition rates ----

Outcome ImportInterfaceRamping(ExchangeEnv& env, const CatalogueEntry& e, const std::string&) {
    // Replaces the whole ramping table rather than updating it row by row: all rates are deleted
    // first and the file's records inserted afterwards. Rates the file does not list are therefore
    // gone after the import.
    ImportSpec spec;
    spec.confirm = "Continue to import may change all the existing data!\r\nAre you sure to continue?";
    spec.confirmIcon = MsgIcon::Critical;
    spec.confirmTitle = spec.errorTitle = kInterfaceTitle;
    spec.title = "Import Interface Ramping Rate";
    spec.proposedFile = e.ProposedFile(e.item, true);
    spec.keyword = e.keyword;
    spec.skipLines = 4;
    // A case without interfaces: the rates are emptied and the import ends
    // there, without reading the records and without a message.
    const bool noInterface = QueryRows(env.db, "SELECT 1 FROM Interface LIMIT 1").empty();
    if (noInterface) spec.success.clear();
    return RunImport(env, spec, [&](ImportSession& s) {
        env.db.Execute("DELETE FROM InterfaceRampingRate");
        Fields f;
        if (noInterface) return;  // no interface to rate: the records are not read
        // NameMap searches by text, so the identifiers are cast to text here and the record's
        // number goes through to_string below. An ID written as "07" is thus found as "7".
        const NameMap ids(env.db, "SELECT CAST(InterfaceID AS TEXT), InterfaceID FROM Interface");
        while (s.file.ReadRecord(8, f)) {
            if (Trim(f[0]).empty()) continue;
            const std::int32_t id = WholeAt(s, f[0], "ID");
            // All columns are converted before the identifier is checked, so the numbers must be
            // readable even in a record that is then passed over. Field 1, the name, is not used:
            // the interface is identified by ID alone.
            const db::Params values{id,
                                    IsYesWordField(f[2]),
                                    LongAt(s, TrimWhitespace(f[3]), "HourReference"),  // a fraction rounds half to even
                                    SingleAt(s, f[4], "RampUpLimit (MW)"),
                                    SingleAt(s, f[5], "RampUpPenalty"),
                                    SingleAt(s, f[6], "RampDownLimit (MW)"),
                                    SingleAt(s, f[7], "RampDownPenalty")};
            if (!ids.Find(std::to_string(id))) continue;  // not an interface of the case: passed over
            env.db.Execute("INSERT INTO InterfaceRampingRate (InterfaceID, IfUseRampingPenalty, HourReference, "
                           "RampUpLimit, RampUpPenalty, RampDownLimit, RampDownPenalty) VALUES (?1, ?2, ?3, ?4, ?5, "
                           "?6, ?7)",
                           values);
        }
    });
}

Outcome ExportInterfaceRamping(ExchangeEnv& env, const CatalogueEntry& e, const std::string&) {
    return RunExport(env, {e.ProposedFile(e.item, false), "Export Interface Ramping Rate"},
                     [&](ExchangeWriter& w, Progress& p) {
                         WriteKeywordLine(w, e.keyword);
                         WriteTexts(w, {"ID should not be changed for an existing interface."});
                         // The empty line counts as one of the four the import skips, along with
                         // the keyword line, the note and the header.
                         WriteTexts(w, {""});
                         // The column headed Monitored carries IfUseRampingPenalty here, not the
                         // Monitored flag of the Interface table. The import reads it back into
                         // the same place.
                         WriteTexts(w, {"ID", "Name", "Monitored", "HourReference", "RampUpLimit (MW)", "RampUpPenalty",
                                        "RampDownLimit (MW)", "RampDownPenalty"});
                         const auto rows = QueryRows(
                             env.db, "SELECT i.InterfaceID, i.InterfaceName, r.IfUseRampingPenalty, "
                                     "r.HourReference, r.RampUpLimit, r.RampUpPenalty, r.RampDownLimit, "
                                     "r.RampDownPenalty FROM InterfaceRampingRate r INNER JOIN Interface i ON "
                                     "r.InterfaceID = i.InterfaceID ORDER BY i.InterfaceID, r.rowid");
                         if (!rows.empty()) p.Start(static_cast<int>(rows.size()));
                         for (const auto& r : rows) {
                             w.Quoted({XValue::Number(r[0]), XValue::Text(Trim(r[1].IsNull() ? "" : r[1].AsText())),
                                       XValue::Text(!r[2].IsNull() && r[2].AsBool() ? "YES" : "NO"),
                                       XValue::Number(r[3]), XValue::Number(SingleGeneral(r[4])),
                                       XValue::Number(SingleGeneral(r[5])), XValue::Number(SingleGeneral(r[6])),
                                       XValue::Number(SingleGeneral(r[7]))});
                             p.Step();
                         }
                     });
}

// Replaces the whole transition rate table from a plain file with a single header line. Unlike the
// limit import, which logs an unknown interface and goes on, this one stops at the first name the
// case lacks.
Outcome ImportInterfaceTransitionRate(ExchangeEnv& env, const CatalogueEntry& e, const std::string&) {
    ImportSpec spec;
    spec.hourglass = MainHourglass::Records;
    spec.closingFirst = true;
    spec.confirm = "Continue to import may change all the existing data!\r\nContinue?";
    spec.proposedFile = e.ProposedFile(e.item, true);
    // The matching export writes no keyword line, only the column header, so there is no keyword
    // to test and one line to skip.
    spec.test = KeywordTest::None;
    spec.keepsLog = false;
    spec.skipLines = 1;
    spec.keywordAfterSkip = true;  // an empty file (no line 1) is an error
    return RunImport(env, spec, [&](ImportSession& s) {
        // A name is matched as the file writes it, blanks included.
        const NameMap names(env.db, "SELECT InterfaceName, InterfaceID FROM Interface", NameMap::Match::AsWritten);
        env.db.Execute("DELETE FROM InterfaceTransitionRate");
        db::Statement add = env.db.Prepare("INSERT INTO InterfaceTransitionRate (Name, BlockKey, B1, B2, B3, B4, B5, "
                                           "B6, B7) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9)");
        Fields f;
        while (s.file.ReadRecord(9, f)) {
            // A name the case does not have stops the import; nothing is kept.
            if (!names.Find(f[0])) s.StopAt(0, "No found interface: " + f[0], MsgIcon::None);
            // The table holds the interface name itself instead of its identifier. The map above
            // serves only to check that the name exists; the identifier it finds is not used.
            db::Params values{f[0]};
            try {
                values.push_back(ToInt16(f[1]));
            } catch (const ExchangeError& err) {
                s.Fail(std::string("Block Key: ") + err.what());
            }
            // Field 0 is the name and field 1 the block key, so B1 is read from field 2 and B7
            // from field 8. Each conversion has its own handler so that the error text can name
            // the column.
            for (int b = 1; b <= 7; ++b) {
                try {
                    values.push_back(ToNumber(f[1 + b]));  // double columns
                } catch (const ExchangeError& err) {
                    s.Fail("B" + std::to_string(b) + ": " + err.what());
                }
            }
            add.Reset();
            add.BindAll(values);
            add.Execute();
        }
    });
}

// Writes the nine columns in the order the import reads them, below a one-line header. No notes
// may be added above the data unless the import's skip count changes with them.
Outcome ExportInterfaceTransitionRate(ExchangeEnv& env, const CatalogueEntry& e, const std::string&) {
    return RunExport(env, {e.ProposedFile(e.item, false), "", "Export error: "}, [&](ExchangeWriter& w, Progress& p) {
        w.Line("Name, Block Key, B1, B2, B3, B4, B5, B6, B7");
        const auto rows = QueryRows(env.db, "SELECT Name, BlockKey, B1, B2, B3, B4, B5, B6, B7 FROM "
                                            "InterfaceTransitionRate ORDER BY Name, BlockKey, rowid");
        if (!rows.empty()) p.Start(static_cast<int>(rows.size()));
        for (const auto& r : rows) {
            Fields line{r[0].IsNull() ? "" : r[0].AsText()};
            // Plain takes strings, so only the text of each formatted number is passed on. The
            // name is already in the line, hence the start at 1.
            for (std::size_t i = 1; i < r.size(); ++i) line.push_back(XValue::Number(r[i]).text);
            w.Plain(line);
            p.Step();
        }
    });
}

}  // namespace

// Adds an interface under the next free number after the highest one: 1 in an empty table, 8 if
// the highest is 7. Gaps below are not filled, but the number of a removed interface can return if
// it was the highest. Only identifier and name are set, and the other columns are left to the
// table's defaults.
long long AddInterface(db::Connection& db, const std::string& name) {
    const db::Value last = db.Scalar("SELECT max(InterfaceID) FROM Interface");
    const long long id = last.IsNull() ? 1 : last.AsInt64() + 1;
    db.Execute("INSERT INTO Interface (InterfaceID, InterfaceName) VALUES (?1, ?2)", {id, name});
    // Comes after the insert, so the interface exists by the time its monthly limits are written
    // for it.
    app::WriteDefaultMonthlyLimits(db, id);
    return id;
}

// Ties each file kind to its import and export functions, which can't be reached by name from
// outside because they sit in the unnamed namespace. The number given with a reader repeats the
// skipLines value in its import function, 5, 4 or 1, and the two must be changed together.
void RegisterInterfaceKinds(Catalogue& c) {
    {
        // The file holds every interface (the others are removed): its names
        // are compared with each other.
        RecordRules rules;
        // Column 1 holds the interface name and column 0 the ID that tells records apart, both
        // counted from zero as in the import's field indexes.
        rules.names = {{.column = 1, .what = "interface", .existing = "", .keyColumn = 0}};
        RegisterRules("InterfaceGeneralCsv", std::move(rules));
    }
    // An interface not in the case is added under its name.
    AddNameColumns("InterfaceBranchAssignmentCsv",
                   {{.column = 0, .what = "interface", .existing = "SELECT InterfaceName FROM Interface"}});
    c.RegisterReader("InterfaceGeneralCsv", ImportInterfaceGeneral, 5);
    c.RegisterWriter("InterfaceGeneralCsv", ExportInterfaceGeneral);
    c.RegisterReader("InterfaceBranchAssignmentCsv", ImportInterfaceBranchAssignment, 4);
    c.RegisterWriter("InterfaceBranchAssignmentCsv", ExportInterfaceBranchAssignment);
    c.RegisterReader("InterfaceLimitMonthlyCsv", ImportInterfaceLimitMonthly, 4);
    c.RegisterWriter("InterfaceLimitMonthlyCsv", ExportInterfaceLimitMonthly);
    c.RegisterReader("InterfaceLimitHourlyCsv", ImportInterfaceLimitHourly, 4);
    c.RegisterWriter("InterfaceLimitHourlyCsv", ExportInterfaceLimitHourly);
    c.RegisterReader("InterfaceRampingCsv", ImportInterfaceRamping, 4);
    c.RegisterWriter("InterfaceRampingCsv", ExportInterfaceRamping);
    c.RegisterReader("InterfaceTransitionRateCsv", ImportInterfaceTransitionRate, 1);
    c.RegisterWriter("InterfaceTransitionRateCsv", ExportInterfaceTransitionRate);
}

// Single entry point for all constraint kinds. A new family of kinds needs its own call here to
// get into the catalogue by this route.
void RegisterConstraintKinds(Catalogue& c) {
    RegisterInterfaceKinds(c);
    RegisterNomogramKinds(c);
    RegisterContingencyKinds(c);
    RegisterOwnershipKinds(c);
    RegisterMiscellaneousKinds(c);
    RegisterPostContingencyKinds(c);
    RegisterWheelingKinds(c);
    RegisterAncillaryServiceKinds(c);
    RegisterCrrKinds(c);
}

}  // namespace tq::csvx
