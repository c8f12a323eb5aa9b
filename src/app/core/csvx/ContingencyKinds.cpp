// Contingencies: the list with its flags and the branch, generator and
// bus-load outages of each, the buses that take over lost generation, and
// the branches, branch groups and interfaces monitored under each; N-1
// contingencies built from a list of branches.
#include "app/core/constraints/ContingencyList.h"
#include "app/core/csvx/ConstraintKinds.h"
#include "app/core/csvx/KindHelpers.h"
#include "app/core/csvx/NetworkKinds.h"
#include "app/core/shell/PublicText.h"

#include <sqlite3.h>

#include <algorithm>
#include <map>
#include <set>
#include <tuple>
#include <unordered_map>
#include <unordered_set>
#include <utility>

namespace tq::csvx {

namespace {

using app::MsgIcon;
using Fields = std::vector<std::string>;

const char* const kNameTitle = "Import Contingency Name";
const char* const kDefinitionTitle = "Import Contingency Definition";

// The whole number of a field, blanks around it ignored; a fraction goes to
// the nearest, a half to the even one.
long long WholeAt(const ImportSession& s, const std::string& text, const std::string& column) {
    return LongAt(s, Trim(text), column);
}

// The keyword line and the two notes every contingency list file begins with.
void WriteContingencyNotes(ExchangeWriter& w, const std::string& keyword) {
    WriteKeywordLine(w, keyword);
    WriteTexts(w, {"", "Adding or deleting contingencies may be done through GUI or Export menu | Contingency "
                       "Definition - Name."});
    WriteTexts(w, {"", "To modify rows after copy/paste operations, the first two columns ('ContingencyID' and "
                       "'ContingencyName') should not be changed in any way!"});
}

// ---- General information ----

Outcome ImportContingencyName(ExchangeEnv& env, const CatalogueEntry& e, const std::string&) {
    // The import replaces the Contingency table record by record inside the callback given to
    // RunImport. The five skipped lines match the head that ExportContingencyName writes: the
    // keyword line, three notes and the column names. If the exported head gains or loses a line,
    // skipLines here and the count in RegisterContingencyKinds must follow.
    ImportSpec spec;
    spec.hourglass = MainHourglass::Records;
    spec.closingFirst = true;
    spec.confirm = "Continue to import may change all the existing data!\r\nAre you sure to continue?";
    spec.confirmIcon = MsgIcon::Critical;
    spec.confirmTitle = "Import Contingency Names";
    spec.title = kNameTitle;
    spec.errorTitle = "Import Contingnecy Name";  // the error box's title is spelt so
    spec.proposedFile = e.ProposedFile(e.item, true);
    spec.keyword = e.keyword;
    spec.skipLines = 5;
    return RunImport(env, spec, [&](ImportSession& s) {
        // Only the contingencies are replaced: the outages, monitored
        // elements and substitute buses keep their contingency numbers, and
        // those of a number the file no longer gives stay as they are.
        // The identifier counter keeps counting after the explicit identifiers.
        env.db.Execute("DELETE FROM Contingency");
        // Prepared once and reset for each record. The six parameters follow the file's column
        // order; the column the file calls Monitored is the one stored in Active.
        db::Statement add = env.db.Prepare("INSERT INTO Contingency (ID, Name, Active, Commitment, Dispatch, MaxLimit) "
                                           "VALUES (?1, ?2, ?3, ?4, ?5, ?6)");
        Fields f;
        while (s.file.ReadRecord(6, f)) {
            if (Trim(f[0]).empty()) continue;
            // A record whose ID is blank was passed over above without a log line. An ID that is
            // there must convert, and the conversion stands outside the try block below, so its
            // failure is reported by WholeAt under the column name and not as a database error of
            // the contingency.
            const long long id = WholeAt(s, f[0], "ID");
            const db::Params values{id, Trim(f[1]), IsYesWordField(f[2]), IsYesWordField(f[3]), IsYesWordField(f[4]),
                                    SingleGeneral(LeadingNumberField(f[5]))};
            try {
                add.Reset();
                add.BindAll(values);
                add.Execute();
            } catch (const std::exception& err) {
                // Names the contingency in the error, since the database's own message does not
                // say which record it was. An ID given twice in the file ends up here if the table
                // refuses it, and Fail ends the import instead of going on with the next record.
                s.Fail("contingency " + std::to_string(id) + ": " + err.what());
            }
        }
    });
}

// Writes the contingencies in order of ID. The rows are first made into one string and then
// written from it, because the progress bar needs the number of lines before the first one goes
// out.
Outcome ExportContingencyName(ExchangeEnv& env, const CatalogueEntry& e, const std::string&) {
    return RunExport(env, {e.ProposedFile(e.item, false), "Export Contingency Name"},
                     [&](ExchangeWriter& w, Progress& p) {
                         WriteKeywordLine(w, e.keyword);
                         WriteTexts(w, {"", "ID does not need to be continuous, but must be unique integer numbers."});
                         WriteTexts(w, {"", "ID should not be changed for an existing contingency."});
                         WriteTexts(w, {"", "It is highly recommended to use a new ID number for a new contingency. "
                                            "Don't try to reuse old ID numbers."});
                         WriteTexts(w, {"ID", "Name", "Monitored", "Commitment", "Dispatch", "MaxLimit"});
                         // Each line made as it is read; the bar counts them out as they are written.
                         std::string lines;
                         // The end offset of each finished line within the string above. With ends
                         // 30 and 64, the first line is characters 0 to 29 and the second starts
                         // at 30 and is 34 long. The lines carry no separator of their own, so
                         // these offsets are the sole mark of where one stops.
                         std::vector<std::size_t> ends;
                         {
                             db::Statement st = env.db.Prepare(
                                 "SELECT ID, Name, Active, Commitment, Dispatch, MaxLimit FROM Contingency ORDER BY ID");
                             while (st.Step()) {
                                 AppendNumber(lines, st.GetValue(0));
                                 lines += ',';
                                 AppendQuotedText(lines, st.IsNull(1) ? std::string() : Trim(st.GetValue(1).AsText()));
                                 for (int i = 2; i <= 4; ++i) {
                                     const db::Value flag = st.GetValue(i);
                                     // A null flag is written as NO. The comma is part of the
                                     // literal, so the three flags need no separator of their own.
                                     lines += !flag.IsNull() && flag.AsBool() ? R"(,"YES")" : R"(,"NO")";
                                 }
                                 lines += ',';
                                 AppendNumber(lines, SingleGeneral(st.GetValue(5)));  // MaxLimit, a single
                                 ends.push_back(lines.size());
                             }
                         }
                         // With no contingencies the bar is not started, and the file consists of
                         // its head alone.
                         if (!ends.empty()) p.Start(static_cast<int>(ends.size()));
                         std::size_t begin = 0;
                         for (const std::size_t end : ends) {
                             w.Line(std::string_view(lines).substr(begin, end - begin));
                             begin = end;
                             p.Step();
                         }
                     });
}

// ---- Branch outages ----

const char* const kBranchOrBusEmpty =
    "At least one of the following tables is empty! Import cannot proceed!\r\n'Branch', 'Bus'";

// The import of a file of branch lines (outages or monitored lines). Its
// branches are all checked before anything changes; the file is read anew
// from its records, past the eight head lines.
ImportSpec BranchListSpec(const CatalogueEntry& e) {
    // Shared by the branch-outage and the monitored-line import. The keyword test is switched off
    // here because OpenBranchList makes it after the branch check. One line is skipped here and
    // OpenBranchList skips seven more, which gives the eight lines that WriteContingencyHead
    // writes.
    ImportSpec spec;
    spec.confirm = "Continue to import may change all the existing contingency definition!\r\nAre you sure to continue?";
    spec.confirmIcon = MsgIcon::Critical;
    spec.confirmTitle = spec.title = kDefinitionTitle;
    spec.proposedFile = e.ProposedFile(e.item, true);
    spec.test = KeywordTest::None;
    spec.keepsLog = false;  // the branch check creates it, then the reader anew
    spec.closingFirst = true;
    spec.skipLines = 1;
    return spec;
}

// Must be the first call in the callback of both branch-line imports, before anything is deleted.
// It runs the check of the whole file, creates the session's log, tests the keyword and leaves the
// session's reader at the first record.
void OpenBranchList(ExchangeEnv& env, const CatalogueEntry& e, ImportSession& s) {
    s.progress.Start(100);
    // The check has already shown its message to the user when it returns false, so the import is
    // left with ImportStop and no further text. Creating the session's log has to wait until after
    // this call, since the check creates a log for the same case path.
    if (!CheckContingencyBranches(env, s.file.Path())) throw ImportStop{};
    s.log.Create(env.casePath);
    std::string line1;
    // A second reader looks at the first line, because the session's own reader has already moved
    // past it.
    ExchangeReader head(s.file.Path());
    if (!head.ReadLine(line1) || !KeywordFieldTest(line1, e.keyword))
        s.Stop("Selected file is not in the proper format!", MsgIcon::Information, kDefinitionTitle);
    // Together with the one line skipped by BranchListSpec this makes eight, so the next
    // ReadRecord gives the first record.
    s.file.SkipLines(7);
}

// The log line of a rejected branch-line record.
void RejectBranchLine(ImportSession& s, const Fields& f, const std::string& reason) {
    // Fields 2 and 3, the two bus voltages, are left out of the log; for a branch group they hold
    // the group word and the group's name instead.
    s.log.Line(Zoned({f[0], f[1], f[4], f[5], f[6], f[7], f[8], f[9], f[10]}) + reason);
}

// Used when the branch of a record, or the branch group, is not found. The rating is left out here
// and the reason is a zone of its own, so it stands under the error column of the log's head.
void BranchLineNotFound(ImportSession& s, const Fields& f) {
    s.log.Line(Zoned({f[0], f[1], f[4], f[5], f[6], f[7], f[8], f[9],
                      ": The ContingencyID or Branch was not found in the database!"}));
}

// False, the record logged, when it has no contingency number or misses its line type, bus names or circuit.
bool BranchLineComplete(ImportSession& s, const Fields& f) {
    if (!IsNumberText(f[0])) {
        RejectBranchLine(s, f, ": ContingencyID must be a number!");
        return false;
    }
    // The bus names must be filled although the branch is found by its bus numbers: a record with
    // both numbers right but a blank FromBusName is rejected. A branch-group record has to pass
    // this test too, which is why its export writes NA into the fields it does not use.
    if (Trim(f[9]).empty() || Trim(f[8]).empty() || Trim(f[6]).empty() || !IsNumberText(f[4])) {
        RejectBranchLine(s, f, ": LineType, FromBusName,ToBusName or CKT not defined!");
        return false;
    }
    return true;
}

// A branch as the outage import looks it up. The bus numbers come from the joined Bus rows, so a
// branch with a missing bus does not get this far.
struct BranchRow {
    long long id;
    long long from, to;
    std::string ckt;  // trimmed
};

// Replaces the branch outages, which are the definition rows of OutageType 2, and leaves generator
// and bus-load outages alone. Branches are read once into memory and each record is matched there.
// Bad records are logged and passed over; a contingency the table does not have yet is created
// with the name from the file.
Outcome ImportBranchOutageDefinition(ExchangeEnv& env, const CatalogueEntry& e, const std::string&) {
    return RunImport(env, BranchListSpec(e), [&](ImportSession& s) {
        OpenBranchList(env, e, s);

        std::vector<BranchRow> branches;
        for (const auto& r : QueryRows(env.db, "SELECT br.BranchID, f.BusID, t.BusID, br.CKT FROM Branch br "
                                               "INNER JOIN Bus f ON f.BusID = br.FromBus "
                                               "INNER JOIN Bus t ON t.BusID = br.ToBus ORDER BY br.rowid"))
            branches.push_back({r[0].AsInt64(), r[1].AsInt64(), r[2].AsInt64(), Trim(r[3].IsNull() ? "" : r[3].AsText())});
        // Stops before the DELETE below, so the old outages stay as they are when there is nothing
        // to match against. The inner joins make the list empty when either table is, or when no
        // branch has both its buses.
        if (branches.empty())
            s.Stop(kBranchOrBusEmpty, MsgIcon::Information, kDefinitionTitle);
        // The first branch (in table order) of each from bus, to bus and circuit.
        std::map<std::tuple<long long, long long, std::string>, const BranchRow*> branchOf;
        // emplace leaves an existing key alone, so the first row wins where two branches share
        // buses and circuit. The map holds pointers into the vector, so nothing may be added to
        // branches from here on.
        for (const auto& b : branches) branchOf.emplace(std::tuple{b.from, b.to, b.ckt}, &b);
        db::Statement addContingency =
            env.db.Prepare("INSERT INTO Contingency (ID, Name, Active, MaxLimit) VALUES (?1, ?2, -1, 0)");
        db::Statement addOutage = env.db.Prepare("INSERT INTO ContingencyDefinition (ContingencyID, BranchID, "
                                                 "OutageType, LoadID) VALUES (?1, ?2, 2, 'NA')");

        // Comes after the file has been checked and the branches have been read, so the stops
        // above leave the old rows in place.
        env.db.Execute("DELETE FROM ContingencyDefinition WHERE OutageType = 2");
        // The contingencies known so far. Inserting a number here tells in one step whether the
        // contingency still has to be created, so several records of a new contingency create it
        // once, with the name the first of them gives.
        std::set<long long> contingencies;
        for (const auto& r : QueryRows(env.db, "SELECT ID FROM Contingency")) contingencies.insert(r[0].AsInt64());
        // Starts empty because the outages of this type were just deleted; it therefore catches
        // repeats within the file.
        std::set<std::pair<long long, long long>> outages;
        s.log.Head(Zoned({"ContingencyID", "ContingencyName", "LineType", "FromBusID", "FromBusName", "ToBusID",
                          "ToBusName", "CKT", ": Error description"}));
        Fields f;
        while (s.file.ReadRecord(11, f)) {
            s.progress.Step();
            const auto reject = [&](const std::string& reason) { RejectBranchLine(s, f, reason); };
            if (!BranchLineComplete(s, f)) continue;
            const auto whole = [&](const std::string& text, const char* column) { return WholeAt(s, text, column); };
            const long long id = whole(f[0], "ContingencyID");
            const std::string ckt = Trim(f[9]);
            const BranchRow* found = nullptr;
            // The numbers are tested before they are converted, so that a word in place of a bus
            // number is logged as a branch not found. Converting it directly would end the whole
            // import.
            if (IsNumberText(f[5]) && IsNumberText(f[7])) {
                const long long from = whole(f[5], "FromBusID"), to = whole(f[7], "ToBusID");
                auto it = branchOf.find(std::tuple{from, to, ckt});
                if (it == branchOf.end()) it = branchOf.find(std::tuple{to, from, ckt});
                if (it != branchOf.end()) found = it->second;
            }
            if (!found) {
                BranchLineNotFound(s, f);
                continue;
            }
            // The contingency is made before the line type is looked at: a
            // record of another line type still makes its contingency.
            if (contingencies.insert(id).second) {
                addContingency.Reset();
                addContingency.BindAll({id, f[1]});
                addContingency.Execute();
            }
            // With this rounding 0.5 becomes 0 and passes as an outage line, while 0.6 becomes 1
            // and is rejected.
            if (LongAt(s, Trim(f[4]), "LineType") != 0) {  // a fraction rounds half to even
                reject(": Unknown line type!");
                continue;
            }
            // The pair uses the branch found and not the text of the record, so two records that
            // write the same branch differently still count as one. The second is logged and adds
            // no row.
            if (!outages.insert({id, found->id}).second) {
                reject(": This line was already counted as an outage line for this contingency!");
                continue;
            }
            addOutage.Reset();
            addOutage.BindAll({id, found->id});
            addOutage.Execute();
        }
    });
}

// The eight lines before the records of the branch-outage and monitored-line files.
void WriteContingencyHead(ExchangeWriter& w, const std::string& keyword) {
    WriteContingencyNotes(w, keyword);
    WriteTexts(w, {"", "'LineType' must be 0 for outage lines or 1 for monitoring lines. Values in FromBusID/ToBusID/CKT "
                       "columns must match the exisitng bus data!"});
    WriteTexts(w, {"", "BusKV, FromBusName, ToBusName columns are for information only. They are not used when this "
                       "table is imported."});
    WriteTexts(w, {"", "Rating is for thermal limit of monitored line under contingency condition. Rating is either "
                       "'TQ' (Tarvolen setting) or user defined positive value."});
    // This line groups the columns: blank above the two contingency columns, then Branch eight
    // times, from FromBusKV to CKT. It is the seventh of the eight head lines and the column names
    // are the eighth.
    WriteTexts(w, {"", "", "Branch", "Branch", "Branch", "Branch", "Branch", "Branch", "Branch", "Branch"});
    WriteTexts(w, {"ContingencyID", "ContingencyName", "FromBusKV", "ToBusKV", "LineType", "FromBusID", "FromBusName",
                   "ToBusID", "ToBusName", "CKT", "Rating"});
}

// The branch outages joined in memory (each table read once): the lines the
// database join writes, in its order (contingency, definition row). False,
// with nothing written, when an identifier repeats or is no whole number.
bool WriteBranchOutages(db::Connection& db, ExchangeWriter& w, Progress& p) {
    // The contingencies' names by identifier.
    std::vector<std::int64_t> ids;
    // Runs parallel to ids: the name at position i belongs to the identifier at position i. A row
    // with a null identifier is left out of both, since it could not join a definition row.
    std::vector<db::Value> names;
    {
        db::Statement st = db.Prepare("SELECT ID, Name FROM Contingency");
        while (st.Step()) {
            const auto type = st.ColumnType(0);
            if (type == db::ValueType::Null) continue;
            if (type != db::ValueType::Integer) return false;
            ids.push_back(st.GetInt64(0));
            names.push_back(st.GetValue(1));
        }
    }
    // Gives each identifier a slot holding the position of its name. A slot below zero is still
    // unset, so finding zero or more means the identifier came before. The join would then write
    // the outage once per contingency row, which this lookup cannot do, and the caller falls back
    // to the join.
    IdSlots nameAt;
    nameAt.Build(ids);
    for (std::size_t i = 0; i < ids.size(); ++i) {
        int* place = nameAt.Find(ids[i]);
        if (*place >= 0) return false;
        *place = static_cast<int>(i);
    }
    // One outage row on its way to a line. The rowid is kept for the sort, name is a position in
    // names, and line stays null until the branches are loaded. It points into branches, which
    // therefore has to outlive the writing loop.
    struct Outage {
        std::int64_t contingency, rowid, branch;
        int name;
        const JoinedBranch* line = nullptr;
    };
    std::vector<Outage> outages;
    // The branches the outages name, handed to Load so that it knows which ones matter here.
    std::unordered_set<std::int64_t> wanted;
    {
        db::Statement st =
            db.Prepare("SELECT ContingencyID, BranchID, rowid FROM ContingencyDefinition WHERE OutageType = 2");
        sqlite3_stmt* h = st.Handle();
        while (st.Step()) {
            // A null or otherwise non-integer number finds no partner here, and the row is dropped
            // just as a row without its contingency is two lines further on.
            if (sqlite3_column_type(h, 0) != SQLITE_INTEGER || sqlite3_column_type(h, 1) != SQLITE_INTEGER) continue;
            const int* name = nameAt.Find(sqlite3_column_int64(h, 0));
            if (!name) continue;
            outages.push_back(
                {sqlite3_column_int64(h, 0), sqlite3_column_int64(h, 2), sqlite3_column_int64(h, 1), *name});
            wanted.insert(outages.back().branch);
        }
    }
    BranchJoin branches;
    // The last point at which false can be returned. Up to here no line has been written, so the
    // caller can run the database join without doubling any output.
    if (!branches.Load(db, "Name, BaseKV", &wanted)) return false;
    for (Outage& o : outages) o.line = branches.Find(o.branch);
    // Drops outages whose branch was not found, as an inner join would. It must come before the
    // loop below, which follows the pointer without testing it, and before the bar is given its
    // length.
    std::erase_if(outages, [](const Outage& o) { return !o.line; });
    // The same order as the ORDER BY of the database join in ExportBranchOutageDefinition. The two
    // have to stay alike, or the file would depend on which way it was made.
    std::sort(outages.begin(), outages.end(), [](const Outage& a, const Outage& b) {
        return std::tie(a.contingency, a.rowid) < std::tie(b.contingency, b.rowid);
    });
    if (!outages.empty()) p.Start(static_cast<int>(outages.size()));
    std::string line;
    for (const Outage& o : outages) {
        const JoinedBranch& b = *o.line;
        // The bus columns stand in the order passed to Load: index 0 is Name and index 1 is
        // BaseKV. Changing that list changes what these indexes mean.
        const auto& from = branches.Buses()[static_cast<std::size_t>(b.fromBus)];
        const auto& to = branches.Buses()[static_cast<std::size_t>(b.toBus)];
        line.clear();
        AppendNumberText(line, db::Value(static_cast<long long>(o.contingency)));
        line += ',';
        AppendValue(line, names[static_cast<std::size_t>(o.name)]);
        line += ',';
        AppendNumber(line, SingleGeneral(from[1]));  // BaseKV, a single
        line += ',';
        AppendNumber(line, SingleGeneral(to[1]));
        // The 0 is the LineType of an outage line, the value ImportBranchOutageDefinition asks for
        // in field 4.
        line += ",0,";
        AppendNumberText(line, db::Value(static_cast<long long>(b.from)));
        line += ',';
        AppendValue(line, from[0]);
        line += ',';
        AppendNumberText(line, db::Value(static_cast<long long>(b.to)));
        line += ',';
        AppendValue(line, to[0]);
        line += ',';
        AppendValue(line, b.ckt);
        // An outage has no rating, so the column is filled with NA. The outage import does not
        // convert this field; it just repeats it in the log of a rejected record.
        line += R"(,"NA")";
        w.Line(line);
        p.Step();
    }
    return true;
}

// The head is written first, then the lines from memory. When WriteBranchOutages returns false it
// has written no line, so the join below starts directly after the head.
Outcome ExportBranchOutageDefinition(ExchangeEnv& env, const CatalogueEntry& e, const std::string&) {
    return RunExport(env, {e.ProposedFile(e.item, false), "Export Contingency Branch Outage Definitions"},
                     [&](ExchangeWriter& w, Progress& p) {
                         WriteContingencyHead(w, e.keyword);
                         if (WriteBranchOutages(env.db, w, p)) return;
                         // The fallback. It must give the same columns and order as
                         // WriteBranchOutages, including the fixed LineType 0 and rating NA.
                         const auto rows = QueryRows(
                             env.db, "SELECT c.ID, c.Name, f.BaseKV, t.BaseKV, f.BusID, f.Name, t.BusID, t.Name, br.CKT "
                                     "FROM ContingencyDefinition d INNER JOIN Contingency c ON c.ID = d.ContingencyID "
                                     "INNER JOIN Branch br ON br.BranchID = d.BranchID "
                                     "INNER JOIN Bus f ON f.BusID = br.FromBus INNER JOIN Bus t ON t.BusID = br.ToBus "
                                     "WHERE d.OutageType = 2 ORDER BY c.ID, d.rowid");
                         if (!rows.empty()) p.Start(static_cast<int>(rows.size()));
                         for (const auto& r : rows) {
                             w.Quoted({XValue::Number(r[0]), XValue::Of(r[1]), XValue::Number(SingleGeneral(r[2])),
                                       XValue::Number(SingleGeneral(r[3])), XValue::Number(db::Value(0)), XValue::Number(r[4]),
                                       XValue::Of(r[5]), XValue::Number(r[6]), XValue::Of(r[7]), XValue::Of(r[8]),
                                       XValue::Text("NA")});
                             p.Step();
                         }
                     });
}

// ---- Generator and bus-load outages ----

struct OutageKind {
    // What tells generator outages from bus-load outages, so that one import and one export serve
    // both. In ContingencyDefinition the element goes into BranchID for either kind: a generator
    // key under OutageType 1, a bus number under OutageType 4 with the load's identifier in
    // LoadID. The header serves as the column line of the file, as the head of the log and as the
    // source of column names in errors; its length must equal fields.
    bool loads;
    int outageType;
    int fields;
    const char* confirm;
    std::vector<std::string> header;
};
const OutageKind kGeneratorOutages{false, 1, 7,
                                   "Continue to import may change all the existing generator outage definition!",
                                   {"ContingencyID", "ContingencyName", "GeneratorName", "GeneratorKey", "BusName",
                                    "BusID", "BasekV"}};
const OutageKind kLoadOutages{true, 4, 5, "Continue to import may change all the existing bus load outage definition!",
                              {"ContingencyID", "ContingencyName", "BusID", "BusName", "LoadID"}};

// A record's element is searched among the rows of a table: with none at all
// the search fails the import.
void NeedRows(const ImportSession& s, bool any, const char* table, const char* element) {
    // Called from within the record loop, once a record has passed its number tests. A file
    // without records therefore imports even when the table searched is empty.
    if (!any) s.Fail(std::string(table) + ": the table holds no " + element + " to search");
}

// The same for a writer that looks its rows' elements up.
void NeedRowsToExport(db::Connection& db, const std::string& rowsSql, const char* table, const char* element) {
    // The first query asks whether there is a row to write, the second whether the table to search
    // has rows. The export fails when there is something to write and nothing to search; with no
    // rows to write an empty table does no harm.
    if (!QueryRows(db, rowsSql + " LIMIT 1").empty() &&
        QueryRows(db, std::string("SELECT 1 FROM ") + table + " LIMIT 1").empty())
        throw ExchangeError(std::string(table) + ": the table holds no " + element + " to search for the rows");
}

// Replaces the outages of one kind. Unlike the branch-outage import it creates no contingency: a
// record naming an unknown one is logged and dropped. A repeated outage is skipped without a log
// line.
Outcome ImportOutages(ExchangeEnv& env, const CatalogueEntry& e, const OutageKind& k) {
    ImportSpec spec;
    spec.confirm = std::string(k.confirm) + "\r\nAre you sure to continue?";
    spec.confirmIcon = MsgIcon::Critical;
    spec.confirmTitle = spec.title = kDefinitionTitle;
    spec.proposedFile = e.ProposedFile(e.item, true);
    spec.keyword = e.keyword;
    spec.skipLines = 6;
    spec.closingFirst = true;
    spec.barFromFile = true;  // shown once the file is chosen, before the log and the keyword test
    return RunImport(env, spec, [&](ImportSession& s) {
        // Deletes this kind's rows before the set of existing outages is read further down. In the
        // other order the old rows would count as present and their records in the file would be
        // skipped as repeats.
        env.db.Execute("DELETE FROM ContingencyDefinition WHERE OutageType = ?1", {k.outageType});
        std::vector<std::string> head = k.header;
        head.push_back(": Error description");
        s.log.Head(Zoned(head));
        std::set<long long> contingencies, units, buses;
        std::set<std::string> loads;
        bool anyContingency = false, anyUnit = false, anyBus = false, anyLoad = false;
        for (const auto& r : QueryRows(env.db, "SELECT ID FROM Contingency"))
            contingencies.insert(r[0].AsInt64()), anyContingency = true;
        for (const auto& r : QueryRows(env.db, "SELECT GeneratorKey FROM Generator"))
            units.insert(r[0].AsInt64()), anyUnit = true;
        for (const auto& r : QueryRows(env.db, "SELECT BusID FROM Bus")) buses.insert(r[0].AsInt64()), anyBus = true;
        // A load is known by its bus and identifier together, as in 101_1 for load 1 at bus 101.
        // The lookup in the record loop builds its key the same way, and both have to change
        // together.
        for (const auto& r : QueryRows(env.db, "SELECT BusID, LoadID FROM PSSELoad"))
            loads.insert(r[0].AsText() + "_" + (r[1].IsNull() ? "" : r[1].AsText())), anyLoad = true;
        // Outages already there, by contingency, element, load and outage type.
        std::set<std::string> outages;
        // The outage type is part of the key because the numbers of different kinds may coincide:
        // 7|5|NA|1 is generator 5 and 7|5|NA|2 is branch 5, both out under contingency 7, and
        // neither blocks the other.
        const auto outageKey = [](long long c, long long element, const std::string& load, int type) {
            return std::to_string(c) + "|" + std::to_string(element) + "|" + load + "|" + std::to_string(type);
        };
        for (const auto& r : QueryRows(env.db, "SELECT ContingencyID, BranchID, LoadID, OutageType FROM "
                                               "ContingencyDefinition WHERE ContingencyID IS NOT NULL AND BranchID IS "
                                               "NOT NULL"))
            outages.insert(outageKey(r[0].AsInt64(), r[1].AsInt64(), r[2].IsNull() ? "" : r[2].AsText(),
                                     static_cast<int>(r[3].IsNull() ? 0 : r[3].AsInt64())));
        Fields f;
        while (s.file.ReadRecord(k.fields, f)) {
            s.progress.Step();
            const auto log = [&](const std::string& reason) { s.log.Line(Zoned(f) + reason); };
            // Where the element's number stands: field 2 is BusID in a load file, field 3 is
            // GeneratorKey in a generator file. The same index picks the column name from the
            // header for the conversion error below.
            const std::size_t element = k.loads ? 2 : 3;
            if (!IsNumberText(f[0])) {
                log(": ContingencyID must be a number!");
                continue;
            }
            if (!IsNumberText(f[element])) {
                log(k.loads ? ": BusID must be a number!" : ": GeneratorKey must be a number!");
                continue;
            }
            if (!k.loads && !IsNumberText(f[5])) {
                log(": BusID must be a number!");
                continue;
            }
            const auto whole = [&](const std::string& text, const std::string& column) {
                return WholeAt(s, text, column);
            };
            const long long id = whole(f[0], "ContingencyID");
            const long long key = whole(f[element], k.header[element]);
            // The tests above end at the first fault, since the numbers are needed to go on. From
            // here on the faults are collected: a record with an unknown contingency and an
            // unknown generator gets two log lines before it is dropped.
            bool ok = true;
            NeedRows(s, anyContingency, "Contingency", "contingency");
            if (!contingencies.contains(id)) {
                log(": ContingencyID can't be found!");
                ok = false;
            }
            const std::string loadId = k.loads ? Trim(f[4]) : "NA";
            if (k.loads) {
                NeedRows(s, anyLoad, "PSSELoad", "load");
                if (!loads.contains(std::to_string(key) + "_" + loadId)) {
                    log(": Load cannot be found!");
                    ok = false;
                }
            } else {
                NeedRows(s, anyUnit, "Generator", "generator");
                if (!units.contains(key)) {
                    log(": GeneratorKey can't be found!");
                    ok = false;
                }
                // The bus has to exist but is not stored; the definition row holds the generator's
                // key. Whether the generator stands at that bus is not compared.
                const long long bus = whole(f[5], "BusID");
                NeedRows(s, anyBus, "Bus", "bus");
                if (!buses.contains(bus)) {
                    log(": BusID can't be found!");
                    ok = false;
                }
            }
            if (!ok) continue;
            // The same element of the same outage type once per contingency.
            if (!outages.insert(outageKey(id, key, loadId, k.outageType)).second) continue;
            env.db.Execute("INSERT INTO ContingencyDefinition (ContingencyID, BranchID, OutageType, LoadID) "
                           "VALUES (?1, ?2, ?3, ?4)",
                           {id, key, k.outageType, loadId});
        }
    });
}

// The counterpart of ImportOutages. With the blank line and the column names the head comes to six
// lines, the number the import skips.
Outcome ExportOutages(ExchangeEnv& env, const CatalogueEntry& e, const OutageKind& k) {
    return RunExport(
        env, {e.ProposedFile(e.item, false), "Export Contingency Generator Outage Definitions"},
        [&](ExchangeWriter& w, Progress& p) {
            WriteContingencyNotes(w, e.keyword);
            WriteTexts(w, {"", k.loads ? "BusName column are for information only. They are not used when this table "
                                         "is imported."
                                       : "BusName, BasekV columns are for information only. They are not used when "
                                         "this table is imported."});
            WriteTexts(w, {""});
            WriteTexts(w, k.header);
            // The type numbers here and in the two queries below are written out and have to agree
            // with the outageType of the kinds: 1 for generators, 4 for bus loads.
            const std::string outageRows = std::string("SELECT d.BranchID FROM ContingencyDefinition d INNER JOIN "
                                                       "Contingency c ON c.ID = d.ContingencyID WHERE d.OutageType = ") +
                                           (k.loads ? "4" : "1");
            if (k.loads) {
                NeedRowsToExport(env.db, outageRows, "PSSELoad", "load");
            } else {
                NeedRowsToExport(env.db, outageRows, "Generator", "generator");
                // The bus is searched for the rows whose generator is there.
                NeedRowsToExport(env.db, outageRows + " AND d.BranchID IN (SELECT GeneratorKey FROM Generator)", "Bus",
                                 "bus");
            }
            // GROUP BY d.rowid keeps one line per outage row even where a join finds several
            // partners, such as a load listed twice. A load whose bus is missing is still written,
            // with an empty name, through the LEFT JOIN; a generator without its bus is dropped by
            // the inner join.
            const auto rows =
                k.loads ? QueryRows(env.db, "SELECT c.ID, c.Name, d.BranchID, b.Name, d.LoadID FROM ContingencyDefinition d "
                                            "INNER JOIN Contingency c ON c.ID = d.ContingencyID "
                                            "INNER JOIN PSSELoad l ON l.BusID = d.BranchID AND l.LoadID = d.LoadID "
                                            "LEFT JOIN Bus b ON b.BusID = l.BusID "
                                            "WHERE d.OutageType = 4 GROUP BY d.rowid ORDER BY c.ID, d.rowid")
                        : QueryRows(env.db, "SELECT c.ID, c.Name, g.GeneratorName, g.GeneratorKey, b.Name, b.BusID, "
                                            "b.BaseKV FROM ContingencyDefinition d "
                                            "INNER JOIN Contingency c ON c.ID = d.ContingencyID "
                                            "INNER JOIN Generator g ON g.GeneratorKey = d.BranchID "
                                            "INNER JOIN Bus b ON b.BusID = g.BusID "
                                            "WHERE d.OutageType = 1 GROUP BY d.rowid ORDER BY c.ID, d.rowid");
            std::vector<std::vector<db::Value>> lines = rows;
            if (!k.loads)
                for (auto& r : lines) r[6] = SingleGeneral(r[6]);  // BaseKV is a single
            WriteQuotedRows(w, p, lines);
        });
}

Outcome ImportGeneratorOutageDefinition(ExchangeEnv& env, const CatalogueEntry& e, const std::string&) {
    return ImportOutages(env, e, kGeneratorOutages);
}
Outcome ExportGeneratorOutageDefinition(ExchangeEnv& env, const CatalogueEntry& e, const std::string&) {
    return ExportOutages(env, e, kGeneratorOutages);
}
Outcome ImportLoadOutageDefinition(ExchangeEnv& env, const CatalogueEntry& e, const std::string&) {
    return ImportOutages(env, e, kLoadOutages);
}
Outcome ExportLoadOutageDefinition(ExchangeEnv& env, const CatalogueEntry& e, const std::string&) {
    return ExportOutages(env, e, kLoadOutages);
}

// ---- Substitute buses ----

Outcome ImportGeneratorSubstituteBusList(ExchangeEnv& env, const CatalogueEntry& e, const std::string&) {
    ImportSpec spec;
    spec.confirm = "Continue to import may change all the existing generator outage definition!\r\n"
                   "Are you sure to continue?";
    spec.confirmIcon = MsgIcon::Critical;
    spec.confirmTitle = spec.title = kDefinitionTitle;
    spec.proposedFile = e.ProposedFile(e.item, true);
    spec.keyword = e.keyword;
    spec.skipLines = 6;
    spec.closingFirst = true;
    spec.barFromFile = true;  // shown once the file is chosen, before the log and the keyword test
    return RunImport(env, spec, [&](ImportSession& s) {
        // Clears the whole list, whatever contingency its rows belong to. The set of added pairs
        // below can therefore start empty.
        env.db.Execute("DELETE FROM ContingencyBusList");
        s.log.Head(Zoned({"ContingencyID", "ContingencyName", "BusName", "BusID", "BasekV", "Weight",
                          ": Error description"}));
        std::set<long long> contingencies, buses;
        bool anyContingency = false, anyBus = false;
        for (const auto& r : QueryRows(env.db, "SELECT ID FROM Contingency"))
            contingencies.insert(r[0].AsInt64()), anyContingency = true;
        for (const auto& r : QueryRows(env.db, "SELECT BusID FROM Bus")) buses.insert(r[0].AsInt64()), anyBus = true;
        // Contingency and bus pairs already written from this file. With records of weight 0.4 and
        // then 0.6 for contingency 3 and bus 101, the first is kept and the second is skipped
        // without a log line.
        std::set<std::pair<long long, long long>> added;
        Fields f;
        while (s.file.ReadRecord(6, f)) {
            s.progress.Step();
            const auto log = [&](const std::string& reason) { s.log.Line(Zoned(f) + reason); };
            // These three tests reject the record with a log line. Without them a blank or a word
            // would reach the conversion, where an error ends the import instead.
            if (!IsNumberText(f[0])) {
                log(": ContingencyID must be a number!");
                continue;
            }
            if (!IsNumberText(f[3])) {
                log(": BusID must be a number!");
                continue;
            }
            if (!IsNumberText(f[5])) {
                log(": Weight must be a number!");
                continue;
            }
            long long id = 0, bus = 0;
            try {
                id = ToLong(Trim(f[0]));
                bus = ToLong(Trim(f[3]));
            } catch (const ExchangeError& err) {
                s.Fail(std::string("ContingencyID or BusID: ") + err.what());
            }
            // Both lookups are made before the record is dropped, so an unknown contingency and an
            // unknown bus are both logged.
            bool ok = true;
            NeedRows(s, anyContingency, "Contingency", "contingency");
            if (!contingencies.contains(id)) {
                log(": ContingencyID can't be found!");
                ok = false;
            }
            NeedRows(s, anyBus, "Bus", "bus");
            if (!buses.contains(bus)) {
                log(": BusID can't be found!");
                ok = false;
            }
            // The first record of a contingency and bus wins.
            if (!ok || !added.insert({id, bus}).second) continue;
            env.db.Execute("INSERT INTO ContingencyBusList (ContingencyID, BusID, Weight) VALUES (?1, ?2, ?3)",
                           {id, bus, SingleGeneral(ToNumber(f[5]))});
        }
    });
}

Outcome ExportGeneratorSubstituteBusList(ExchangeEnv& env, const CatalogueEntry& e, const std::string&) {
    return RunExport(env, {e.ProposedFile(e.item, false), "Export Contingency Generator Outage Definitions"},
                     [&](ExchangeWriter& w, Progress& p) {
                         WriteContingencyNotes(w, e.keyword);
                         WriteTexts(w, {"", "BusName, BasekV columns are for information only. They are not used when "
                                            "this table is imported."});
                         WriteTexts(w, {""});
                         WriteTexts(w, {"ContingencyID", "ContingencyName", "BusName", "BusID", "BasekV", "Weight"});
                         // Fails the export when the list has rows of known contingencies but the
                         // Bus table is empty. Otherwise the inner join below would yield nothing
                         // and the file would look as if no substitute bus had been defined.
                         NeedRowsToExport(env.db,
                                          "SELECT 1 FROM ContingencyBusList l INNER JOIN Contingency c ON c.ID = "
                                          "l.ContingencyID",
                                          "Bus", "bus");
                         // Grouping by l.rowid writes one line per list row even if a bus or
                         // contingency number occurs more than once in its table. Within a
                         // contingency the rows keep the order in which they were stored.
                         const auto rows = QueryRows(
                             env.db, "SELECT c.ID, c.Name, b.Name, b.BusID, b.BaseKV, l.Weight FROM ContingencyBusList l "
                                     "INNER JOIN Contingency c ON c.ID = l.ContingencyID INNER JOIN Bus b ON b.BusID = "
                                     "l.BusID GROUP BY l.rowid ORDER BY c.ID, l.rowid");
                         std::vector<std::vector<db::Value>> singles = rows;  // BaseKV and Weight are singles
                         for (auto& r : singles) r[4] = SingleGeneral(r[4]), r[5] = SingleGeneral(r[5]);
                         WriteQuotedRows(w, p, singles);
                     });
}

// ---- Monitored lines and interfaces ----

// "TQ" for the system's own rating (-1), else the number.
XValue RatingWord(const db::Value& rating) {
    // The reverse of RatingAt: TQ is stored as -1 and comes back as TQ, and a missing rating is
    // written as TQ too. Because -1 carries this meaning, it cannot also stand for a rating of its
    // own.
    if (rating.IsNull() || rating.AsDouble() == -1) return XValue::Text("TQ");
    return XValue::Text(XValue::Number(SingleGeneral(rating)).text);
}

// Turns a rating field into what is stored: -1 for TQ in any letter case, otherwise the number as
// a single. naIsOwn lets NA mean the same as TQ; the monitored-line import passes true for branch
// groups and false for branches. Text that is no number ends the import and is not logged as a
// rejected record.
double RatingAt(const ImportSession& s, const std::string& text, bool naIsOwn) {
    const std::string word = ToUpper(Trim(text));
    if (word == "TQ" || (naIsOwn && word == "NA")) return -1;
    try {
        return SingleGeneral(ToNumber(text));
    } catch (const ExchangeError& err) {
        s.Fail(std::string("Rating: ") + err.what());
    }
}

// Removes the monitored elements of a type of the contingencies that have outaged elements.
void DeleteMonitored(db::Connection& db, int type) {
    // Monitored rows of a contingency without any definition row stay. That is why the importers
    // read the surviving rows into a set afterwards, so that a record repeating one of them is not
    // stored a second time.
    db.Execute("DELETE FROM ContingencyCheckLines WHERE CheckLineType = ?1 AND ContingencyID IN "
               "(SELECT DISTINCT ContingencyID FROM ContingencyDefinition)",
               {type});
}

// The monitored elements of one type, with columns name, contingency, element and rating in that
// order. It is limited to contingencies that have a definition row, the same ones DeleteMonitored
// clears. Rows alike in all four columns come out once, and the order follows the first stored row
// of each group.
const char* const kMonitoredSql =
    "SELECT c.Name, l.ContingencyID, l.BranchID, l.Rating FROM ContingencyCheckLines l INNER JOIN Contingency c ON "
    "c.ID = l.ContingencyID WHERE l.CheckLineType = ?1 AND l.ContingencyID IN (SELECT ContingencyID FROM "
    "ContingencyDefinition) GROUP BY l.ContingencyID, l.BranchID, l.Rating, c.Name ORDER BY min(l.rowid)";

// Replaces the monitored branches and branch groups, both kept under CheckLineType 1. The sign of
// BranchID tells them apart: positive for a branch, negative for a group. A branch record creates
// a missing contingency; a group record does not, nor is it compared with the lines already
// stored.
Outcome ImportContingencyMonitoredLines(ExchangeEnv& env, const CatalogueEntry& e, const std::string&) {
    return RunImport(env, BranchListSpec(e), [&](ImportSession& s) {
        OpenBranchList(env, e, s);
        if (QueryRows(env.db, "SELECT 1 FROM Branch br INNER JOIN Bus f ON f.BusID = br.FromBus INNER JOIN Bus t ON "
                              "t.BusID = br.ToBus LIMIT 1")
                .empty())
            s.Stop(kBranchOrBusEmpty, MsgIcon::Information, kDefinitionTitle);
        // Has to stand after the two stops above, which leave the old rows untouched, and before
        // the set of present lines is read.
        DeleteMonitored(env.db, 1);
        s.log.Head(Zoned({"ContingencyID", "ContingencyName", "LineType", "FromBusID", "FromBusName", "ToBusID",
                          "ToBusName", "CKT", ": Error description"}));
        // A group is named as the file writes it (letter case aside).
        const NameMap groups(env.db, "SELECT Name, ID FROM BranchGroup ORDER BY rowid", NameMap::Match::AsWritten);
        const bool noGroups = QueryRows(env.db, "SELECT 1 FROM BranchGroup LIMIT 1").empty();
        std::set<long long> contingencies;
        for (const auto& r : QueryRows(env.db, "SELECT ID FROM Contingency")) contingencies.insert(r[0].AsInt64());
        // Filled with what DeleteMonitored left, then extended by the records as they are stored,
        // so it catches repeats of surviving rows as well as repeats within the file.
        std::set<std::pair<long long, long long>> lines;
        for (const auto& r : QueryRows(env.db, "SELECT ContingencyID, BranchID FROM ContingencyCheckLines WHERE "
                                               "CheckLineType = 1 AND ContingencyID IS NOT NULL AND BranchID IS NOT NULL"))
            lines.insert({r[0].AsInt64(), r[1].AsInt64()});
        db::Statement find = env.db.Prepare("SELECT BranchID FROM Branch WHERE FromBus = ?1 AND ToBus = ?2 AND CKT = ?3 "
                                            "ORDER BY rowid LIMIT 1");
        db::Statement add = env.db.Prepare("INSERT INTO ContingencyCheckLines (ContingencyID, BranchID, Rating, "
                                           "CheckLineType) VALUES (?1, ?2, ?3, 1)");
        Fields f;
        while (s.file.ReadRecord(11, f)) {
            s.progress.Step();
            const auto reject = [&](const std::string& reason) { RejectBranchLine(s, f, reason); };
            const auto notFound = [&] { BranchLineNotFound(s, f); };
            if (!BranchLineComplete(s, f)) continue;
            const auto whole = [&](const std::string& text, const char* column) { return WholeAt(s, text, column); };
            // In a group record field 2 holds this word and field 3 the group's name, where a
            // branch record has its two bus voltages. Fields 5 to 9 are not used for a group.
            if (ToUpper(Trim(f[2])) == "BRANCHGROUP") {
                // The group is looked for before the line type is read.
                if (noGroups) s.Fail("BranchGroup holds no branch group: group '" + f[3] + "' cannot be found");
                // Compared as text, not as a number: 1 is taken, 1.0 is not. A group record with
                // another line type is passed over without a log line, whereas a branch record
                // with a wrong type is logged.
                if (Trim(f[4]) != "1") continue;
                const auto group = groups.Find(f[3]);
                if (!group) {
                    notFound();
                    continue;
                }
                // The contingency's number is converted once its element is found.
                const long long id = whole(f[0], "ContingencyID");
                add.Reset();
                // The group's identifier is stored negated, so group 12 becomes -12 and cannot be
                // mistaken for branch 12. ExportContingencyMonitoredLines turns the sign back.
                add.BindAll({id, -group->AsInt64(), RatingAt(s, f[10], true)});
                add.Execute();
                continue;
            }
            db::Value branch;
            if (IsNumberText(f[5]) && IsNumberText(f[7])) {
                const long long from = whole(f[5], "FromBusID"), to = whole(f[7], "ToBusID");
                for (const auto& [a, b] : {std::pair{from, to}, std::pair{to, from}}) {
                    find.Reset();
                    find.BindAll({a, b, f[9]});
                    if (find.Step()) {
                        branch = find.GetValue(0);
                        break;
                    }
                }
            }
            // Null covers both a bus field that is no number and a search without a hit; either
            // way the record is logged and creates no contingency.
            if (branch.IsNull()) {
                notFound();
                continue;
            }
            // A contingency created below is given no MaxLimit and takes the column's default,
            // while the branch-outage import writes 0 there.
            const long long id = whole(f[0], "ContingencyID");
            // The contingency is made before the line type is looked at.
            if (contingencies.insert(id).second)
                env.db.Execute("INSERT INTO Contingency (ID, Name, Active) VALUES (?1, ?2, -1)", {id, f[1]});
            // Here 1.4 becomes 1 and passes, while 0.5 becomes 0 and 1.5 becomes 2, and both are
            // rejected.
            if (LongAt(s, Trim(f[4]), "LineType") != 1) {  // a fraction rounds half to even
                reject(": Unknown line type!");
                continue;
            }
            if (!lines.insert({id, branch.AsInt64()}).second) {
                reject(": This line was already counted for this contingency!");
                continue;
            }
            // Read after the repeat test, so a bad rating on a repeated line does not matter. On a
            // line that would be stored it ends the import.
            const double rating = RatingAt(s, f[10], false);
            add.Reset();
            add.BindAll({id, branch, rating});
            add.Execute();
        }
    });
}

// Writes monitored branches and groups in one list, in the order kMonitoredSql gives. The element
// of each row is looked up singly, and a row whose own branch or group is gone is left out, while
// a table with no usable entry at all fails the export.
Outcome ExportContingencyMonitoredLines(ExchangeEnv& env, const CatalogueEntry& e, const std::string&) {
    return RunExport(env, {e.ProposedFile(e.item, false), "Export Contingency Definitions"},
                     [&](ExchangeWriter& w, Progress& p) {
                         WriteContingencyHead(w, e.keyword);
                         const auto rows = QueryRows(env.db, kMonitoredSql, {1});
                         const bool noBranches =
                             QueryRows(env.db, "SELECT 1 FROM Branch br INNER JOIN Bus f ON f.BusID = br.FromBus "
                                               "INNER JOIN Bus t ON t.BusID = br.ToBus LIMIT 1")
                                 .empty();
                         const bool noGroups = QueryRows(env.db, "SELECT 1 FROM BranchGroup LIMIT 1").empty();
                         if (!rows.empty()) p.Start(static_cast<int>(rows.size()));
                         for (const auto& r : rows) {
                             p.Step();
                             // The sign decides between branch and group: 25 is branch 25, -12 is
                             // group 12. A null element is taken as 0 and falls on the group side.
                             const long long id = r[2].IsNull() ? 0 : r[2].AsInt64();
                             // A monitored element of a kind the case has none of cannot be written.
                             if (id > 0 && noBranches)
                                 throw ExchangeError("contingency " + r[1].AsText() + " monitors branch " +
                                                     std::to_string(id) + ", but no branch joins two buses of the case");
                             if (id <= 0 && noGroups)
                                 throw ExchangeError("contingency " + r[1].AsText() + " monitors branch group " +
                                                     std::to_string(-id) + ", but the case has no branch group");
                             if (id > 0) {
                                 const auto b = QueryRows(
                                     env.db, "SELECT f.BaseKV, t.BaseKV, f.BusID, f.Name, t.BusID, t.Name, br.CKT FROM "
                                             "Branch br INNER JOIN Bus f ON f.BusID = br.FromBus INNER JOIN Bus t ON "
                                             "t.BusID = br.ToBus WHERE br.BranchID = ?1 ORDER BY br.rowid LIMIT 1",
                                     {id});
                                 if (b.empty()) continue;
                                 w.Quoted({XValue::Number(r[1]), XValue::Of(r[0]), XValue::Number(SingleGeneral(b[0][0])),
                                           XValue::Number(SingleGeneral(b[0][1])), XValue::Number(db::Value(1)),
                                           XValue::Number(b[0][2]),
                                           XValue::Of(b[0][3]), XValue::Number(b[0][4]), XValue::Of(b[0][5]),
                                           XValue::Of(b[0][6]), RatingWord(r[3])});
                             } else {
                                 // The identifier is stored negated and is turned positive for the
                                 // lookup. The NA words written below are not decoration:
                                 // BranchLineComplete wants the bus names and the circuit filled,
                                 // and the line type has to read exactly 1 for the import to take
                                 // the group.
                                 const auto g = QueryRows(env.db, "SELECT Name FROM BranchGroup WHERE ID = ?1 ORDER BY "
                                                                  "rowid LIMIT 1",
                                                          {-id});
                                 if (g.empty()) continue;
                                 // The group's rating travels as its word.
                                 w.Quoted({XValue::Number(r[1]), XValue::Of(r[0]), XValue::Text("BRANCHGROUP"),
                                           XValue::Of(g[0][0]), XValue::Text("1"), XValue::Text("NA"),
                                           XValue::Text("NA"), XValue::Text("NA"), XValue::Text("NA"),
                                           XValue::Text("NA"), RatingWord(r[3])});
                             }
                         }
                     });
}

// Replaces the monitored interfaces, kept in ContingencyCheckLines under CheckLineType 2 with the
// interface's identifier in BranchID. A missing contingency is created with the name from the
// file; unknown interfaces and repeats are logged and skipped.
Outcome ImportContingencyMonitoredInterfaces(ExchangeEnv& env, const CatalogueEntry& e, const std::string&) {
    ImportSpec spec;
    spec.confirm = "Continue to import may change all the existing contingency definition!\r\nAre you sure to continue?";
    spec.confirmIcon = MsgIcon::Critical;
    spec.confirmTitle = spec.title = kDefinitionTitle;
    spec.proposedFile = e.ProposedFile(e.item, true);
    spec.keyword = e.keyword;
    spec.skipLines = 5;
    spec.closingFirst = true;
    spec.barFromFile = true;
    return RunImport(env, spec, [&](ImportSession& s) {
        const NameMap interfaces(env.db, "SELECT InterfaceName, InterfaceID FROM Interface ORDER BY rowid",
                                 NameMap::Match::AsWritten);
        // Tested before the old rows are deleted, so a case without interfaces keeps what it has.
        if (QueryRows(env.db, "SELECT 1 FROM Interface LIMIT 1").empty())
            s.Stop("Interface table is empty! Import cannot proceed!", MsgIcon::Information, kDefinitionTitle);
        DeleteMonitored(env.db, 2);
        s.log.Head(Zoned({"ContingencyID", "ContingencyName", "InterfaceName", ": Error description"}));
        std::set<long long> contingencies;
        for (const auto& r : QueryRows(env.db, "SELECT ID FROM Contingency")) contingencies.insert(r[0].AsInt64());
        // Starts with the interface rows DeleteMonitored left, those of contingencies without an
        // outage, so that the file does not store them twice.
        std::set<std::pair<long long, long long>> monitored;
        for (const auto& r : QueryRows(env.db, "SELECT ContingencyID, BranchID FROM ContingencyCheckLines WHERE "
                                               "CheckLineType = 2 AND ContingencyID IS NOT NULL AND BranchID IS NOT NULL"))
            monitored.insert({r[0].AsInt64(), r[1].AsInt64()});
        Fields f;
        while (s.file.ReadRecord(4, f)) {
            s.progress.Step();
            const auto reject = [&](const std::string& reason) { s.log.Line(Zoned({f[0], f[1], f[2], f[3], reason})); };
            if (!IsNumberText(f[0])) {
                reject(": ContingencyID must be a number!");
                continue;
            }
            const auto iface = interfaces.Find(f[2]);
            if (!iface) {
                reject(": The Interface Name is not found in the database!");
                continue;
            }
            // The contingency's number is converted once its interface is found.
            const long long id = WholeAt(s, f[0], "ContingencyID");
            if (contingencies.insert(id).second)
                env.db.Execute("INSERT INTO Contingency (ID, Name, Active) VALUES (?1, ?2, -1)", {id, f[1]});
            if (!monitored.insert({id, iface->AsInt64()}).second) {
                reject(": This interface was already counted for this contingency!");
                continue;
            }
            // Ratings follow the rule for branches: NA is not taken as TQ here, and text that is
            // no number ends the import.
            const double rating = RatingAt(s, f[3], false);
            env.db.Execute("INSERT INTO ContingencyCheckLines (ContingencyID, BranchID, Rating, CheckLineType) "
                           "VALUES (?1, ?2, ?3, 2)",
                           {id, *iface, rating});
        }
    });
}

// The counterpart of the interface import, with a head of five lines to match its skipLines. Rows
// whose interface no longer exists are left out; if the Interface table is empty, the first row
// fails the export.
Outcome ExportContingencyMonitoredInterfaces(ExchangeEnv& env, const CatalogueEntry& e, const std::string&) {
    return RunExport(env, {e.ProposedFile(e.item, false), "Export Contingency Monitored Interfaces"},
                     [&](ExchangeWriter& w, Progress& p) {
                         WriteContingencyNotes(w, e.keyword);
                         WriteTexts(w, {"", "Rating is for thermal limit of monitored line under contingency "
                                            "condition. Rating is either 'TQ' (Tarvolen setting) or user defined "
                                            "positive value."});
                         WriteTexts(w, {"ContingencyID", "ContingencyName", "InterfaceName", "Rating"});
                         const auto rows = QueryRows(env.db, kMonitoredSql, {2});
                         const bool noInterfaces = QueryRows(env.db, "SELECT 1 FROM Interface LIMIT 1").empty();
                         if (!rows.empty()) p.Start(static_cast<int>(rows.size()));
                         for (const auto& r : rows) {
                             p.Step();
                             if (noInterfaces)
                                 throw ExchangeError("contingency " + r[1].AsText() + " monitors interface " +
                                                     r[2].AsText() + ", but the case has no interface");
                             const auto i = QueryRows(env.db, "SELECT InterfaceName FROM Interface WHERE InterfaceID = "
                                                              "?1 ORDER BY rowid LIMIT 1",
                                                      {r[2]});
                             if (i.empty()) continue;
                             w.Quoted({XValue::Number(r[1]), XValue::Of(r[0]), XValue::Of(i[0][0]), RatingWord(r[3])});
                         }
                     });
}

// ---- N-1 contingencies ----

// The contingencies with exactly one outage row: the N-1 contingencies,
// which a recreating import removes.
const char* const kSingleOutageSql = "SELECT ContingencyID FROM ContingencyDefinition WHERE ContingencyID IS NOT NULL "
                                     "GROUP BY ContingencyID HAVING count(*) = 1";
// The N-1 contingency of a branch: its one outage row takes out that branch
// (a single generator or bus-load outage whose number equals a branch's is
// not that branch's).
const char* const kN1Sql = "SELECT ContingencyID, min(BranchID) FROM ContingencyDefinition WHERE ContingencyID IS NOT "
                           "NULL GROUP BY ContingencyID HAVING count(*) = 1 AND min(OutageType) = 2";

// A branch of the list, ready to become a contingency. The name is built from buses and circuit,
// for example 101-NORTH_205-SOUTH_1, and is used as the contingency's name.
struct N1Branch {
    long long id;
    std::string name;
};

// Makes one contingency per listed branch, in which that branch is out and the others of the list
// are monitored. It works in two passes: the first reads the whole file and matches the branches,
// the second writes. No row is deleted or added until every record has found its branch.
Outcome ImportN1Contingency(ExchangeEnv& env, const CatalogueEntry& e, const std::string&) {
    const app::MsgResult mode = env.prompt.MessageBox(
        "Import may only change N-1 contingency definition.\r\nYes: Append monitored line for existing N-1 contingency "
        "and create for new ones.\r\nNo: Recreate all N-1 contingency constraints.\r\nCancel: Stop the operation.",
        app::MsgButtons::YesNoCancel, MsgIcon::Exclamation);
    // Asked before RunImport, so cancelling, or closing the box with any result other than Yes or
    // No, leaves before a file is chosen.
    if (mode != app::MsgResult::Yes && mode != app::MsgResult::No) return Outcome::Cancelled;
    const bool append = mode == app::MsgResult::Yes;
    ImportSpec spec;
    spec.hourglass = MainHourglass::FileChosen;
    spec.closingFirst = true;
    spec.proposedFile = e.ProposedFile(e.item, true);
    spec.test = KeywordTest::None;
    spec.logAt = ImportSpec::LogAt::AfterFile;  // the log is made anew once the file could be read
    spec.skipLines = 5;
    spec.success = "N-1 contingency monitoring is created successfully.";
    spec.successIcon = MsgIcon::Exclamation;
    spec.successTitled = false;
    spec.systemErrorPrefix = "Import N-1 Contingency Error: ";
    spec.closingOverFullBar = false;  // the closing box over the bar as the branches left it
    spec.errorTitled = false;
    spec.errorIcon = MsgIcon::None;
    return RunImport(env, spec, [&](ImportSession& s) {
        // Both passes count the records against the file's lines less its head.
        const int steps = static_cast<int>(std::max(1L, app::CountFileLines(s.file.Path()) - 4));
        // A file of 25 lines gives 25 - 4 = 21 steps, and one of four lines or fewer gives 1, so
        // the bar is not started with zero or a negative length.
        s.progress.Start(steps);
        // The branches by their buses, each with the first row of either bus
        // (as the join finds them): read once, matched in memory. The
        // circuit is compared as SQLite's trim() leaves it (blanks only),
        // letter case aside as the column compares.
        struct BusRow {
            db::Value id, name;
        };
        // The bus pointers lead into the buses map. An unordered_map keeps its elements in place
        // when it grows, and this one is complete before the first branch is read, so the pointers
        // hold for the whole import.
        struct BranchRow {
            db::Value id, ckt;
            const BusRow* from;
            const BusRow* to;
        };
        std::unordered_map<long long, BusRow> buses;
        {
            db::Statement st = env.db.Prepare("SELECT BusID, Name FROM Bus ORDER BY rowid");
            while (st.Step())
                if (st.ColumnType(0) == db::ValueType::Integer)
                    buses.emplace(st.GetInt64(0), BusRow{st.GetValue(0), st.GetValue(1)});
        }
        // Keyed by the from and to bus in the stored direction; the lookup does not try them
        // reversed. Parallel branches share one entry, in rowid order, and the circuit then picks
        // among them, the first match winning.
        std::map<std::pair<long long, long long>, std::vector<BranchRow>> branches;
        {
            db::Statement st = env.db.Prepare("SELECT BranchID, FromBus, ToBus, CKT FROM Branch ORDER BY rowid");
            while (st.Step()) {
                if (st.ColumnType(1) != db::ValueType::Integer || st.ColumnType(2) != db::ValueType::Integer) continue;
                const auto from = buses.find(st.GetInt64(1));
                const auto to = buses.find(st.GetInt64(2));
                if (from == buses.end() || to == buses.end()) continue;
                branches[{st.GetInt64(1), st.GetInt64(2)}].push_back(
                    BranchRow{st.GetValue(0), st.GetValue(3), &from->second, &to->second});
            }
        }
        // Takes off blanks at either end and leaves tabs and other white space, so that ' 1 '
        // becomes '1' and a value of blanks alone becomes empty.
        const auto blankTrimmed = [](const db::Value& v) {
            std::string t = v.AsText();
            const std::size_t first = t.find_first_not_of(' ');
            if (first == std::string::npos) return std::string();
            return t.substr(first, t.find_last_not_of(' ') - first + 1);
        };
        std::vector<N1Branch> list;
        // A missing branch does not end the reading. The loop goes on so that the log names all
        // the missing ones at once, and the import stops afterwards.
        bool missing = false;
        Fields f;
        while (s.file.ReadRecord(7, f)) {
            s.progress.Step();
            long long from = 0, to = 0;
            try {
                from = ToLong(Trim(f[0]));
                to = ToLong(Trim(f[3]));
            } catch (const ExchangeError& err) {
                s.Fail(std::string("FromBusID or ToBusID: ") + err.what());
            }
            const std::string ckt = Trim(f[6]);
            const BranchRow* hit = nullptr;
            if (const auto it = branches.find({from, to}); it != branches.end())
                for (const BranchRow& b : it->second)
                    if (!b.ckt.IsNull() && ToUpper(blankTrimmed(b.ckt)) == ToUpper(ckt)) {
                        hit = &b;
                        break;
                    }
            if (!hit) {
                s.log.Quoted({}, f[0] + "_" + f[3] + "_" + f[6]);
                missing = true;
                continue;
            }
            const auto text = [&](const db::Value& v) { return Trim(v.IsNull() ? "" : v.AsText()); };
            list.push_back({hit->id.AsInt64(), text(hit->from->id) + "-" + text(hit->from->name) + "_" +
                                                   text(hit->to->id) + "-" + text(hit->to->name) + "_" + text(hit->ckt)});
        }
        // Still before any change to the tables. The log is closed first so that its text is
        // complete when it is opened for the user.
        if (missing) {
            s.log.Close();
            env.prompt.MessageBox("Certain branch(es) cannot be found in the database. Please verify.",
                                  app::MsgButtons::OK, MsgIcon::Critical);
            if (env.openInNotepad) env.openInNotepad(s.log.Path());
            throw ImportStop{};
        }
        // Contingencies are made from the list: a file without records has none to make.
        if (list.empty()) throw ExchangeError(s.file.FileName() + " holds no records");
        // Recreating removes the contingencies with exactly one definition row, whatever its type,
        // so one that takes out a single generator or bus load goes as well. Contingencies with
        // several outages, or with none, remain.
        if (!append) {
            for (const auto& r : QueryRows(env.db, kSingleOutageSql)) app::DeleteContingencyRows(env.db, r[0]);
        }
        // Read after the deletion, so numbering goes on from the largest identifier left: with 40
        // the new ones begin at 41, with an empty table at 1. The numbers of deleted contingencies
        // may thus be used again.
        const db::Value largest = env.db.Scalar("SELECT max(ID) FROM Contingency");
        long long next = largest.IsNull() ? 1 : largest.AsInt64() + 1;
        db::Statement addContingency =
            env.db.Prepare("INSERT INTO Contingency (ID, Name, Active, Commitment, Dispatch) VALUES (?1, ?2, -1, -1, -1)");
        // OutageType is not given and takes the column's default. The append mode and the export
        // recognise the row as a branch outage only when that type is 2.
        db::Statement addOutage =
            env.db.Prepare("INSERT INTO ContingencyDefinition (ContingencyID, BranchID, Status) VALUES (?1, ?2, 0)");
        // The rating -1 stands for the system's own rating and is exported as TQ.
        db::Statement addWatched =
            env.db.Prepare("INSERT INTO ContingencyCheckLines (ContingencyID, BranchID, Rating) VALUES (?1, ?2, -1)");
        const auto execute = [](db::Statement& st, const db::Params& params) {
            st.Reset();
            st.BindAll(params);
            st.Execute();
        };
        // Writes the contingency, its one outage and a monitored row for each other branch. Three
        // branches give 3 contingencies with 2 monitored rows each, 6 in all; 200 give 200 x 199 =
        // 39800. The branch itself is left out by its position in the list and not by its
        // identifier, hence the request in the exported head that no branch be listed twice.
        const auto create = [&](std::size_t j) {
            const long long id = next++;
            execute(addContingency, {id, list[j].name});
            execute(addOutage, {id, list[j].id});
            for (std::size_t k = 0; k < list.size(); ++k)
                if (k != j) execute(addWatched, {id, list[k].id});
        };
        // The bar is started again for the second pass, which takes one step per branch.
        s.progress.Start(steps);
        for (std::size_t j = 0; j < list.size(); ++j) {
            s.progress.Step();
            if (!append) {
                create(j);
                continue;
            }
            bool found = false;
            // Asked anew for every branch, so contingencies created earlier in this loop are seen
            // too. There is no break after a match: if several N-1 contingencies take out the same
            // branch, each gets the monitored rows it lacks.
            for (const auto& r : QueryRows(env.db, kN1Sql)) {
                if (r[1].AsInt64() != list[j].id) continue;
                found = true;
                // What this contingency monitors already. Branches in the set are passed over, so
                // their stored ratings stay; only new ones are added, with the rating -1.
                std::set<long long> watched;
                for (const auto& w : QueryRows(env.db, "SELECT BranchID FROM ContingencyCheckLines WHERE "
                                                       "ContingencyID = ?1 AND BranchID IS NOT NULL",
                                               {r[0]}))
                    watched.insert(w[0].AsInt64());
                for (std::size_t k = 0; k < list.size(); ++k)
                    if (k != j && !watched.contains(list[k].id)) execute(addWatched, {r[0], list[k].id});
            }
            // A branch without an N-1 contingency gets a new one, just as when recreating.
            if (!found) create(j);
        }
    });
}

// The N-1 list joined in memory: the outage rows of each contingency from
// one read of the definitions, their branches and buses looked up by
// identifier. Only the contingencies of the Contingency table are walked. A
// contingency is listed when exactly one of its outage rows
// names a branch whose two buses exist, and that row is a branch outage; the
// lines go by contingency. False, with nothing written, when an identifier
// that matters repeats or is no whole number.
bool WriteN1Lines(db::Connection& db, ExchangeWriter& w) {
    struct Outage {
        std::int64_t branch;
        bool isBranch;  // a branch outage (not a generator or bus load)
    };
    std::map<std::int64_t, std::vector<Outage>> byContingency;  // ordered: the lines go by contingency
    // wanted collects the branches to load. contingencies holds the identifiers of the Contingency
    // table, so that definition rows left behind by a removed contingency are not listed.
    std::unordered_set<std::int64_t> wanted, contingencies;
    {
        db::Statement st = db.Prepare("SELECT ID FROM Contingency WHERE ID IS NOT NULL");
        while (st.Step()) {
            if (st.ColumnType(0) != db::ValueType::Integer) return false;
            contingencies.insert(st.GetInt64(0));
        }
    }
    {
        db::Statement st = db.Prepare("SELECT ContingencyID, BranchID, OutageType FROM ContingencyDefinition");
        while (st.Step()) {
            const auto type = st.ColumnType(0);
            if (type == db::ValueType::Null) continue;
            if (type != db::ValueType::Integer) return false;
            if (!contingencies.contains(st.GetInt64(0))) continue;  // a definition row without its contingency
            if (st.ColumnType(1) != db::ValueType::Integer) continue;  // joins no branch
            // A null type, or one that is no integer, counts as not being a branch outage.
            const bool isBranch = st.ColumnType(2) == db::ValueType::Integer && st.GetInt64(2) == 2;
            byContingency[st.GetInt64(0)].push_back({st.GetInt64(1), isBranch});
            wanted.insert(st.GetInt64(1));
        }
    }
    BranchJoin branches;
    if (!branches.Load(db, "Name, BaseKV", &wanted)) return false;
    const auto text = [](std::string& line, const db::Value& v) {
        if (!v.IsNull()) line += v.AsText();
    };
    std::string line;
    for (const auto& [id, outages] : byContingency) {
        const JoinedBranch* b = nullptr;
        // Counts the outage rows whose number belongs to a joined branch, whatever their type.
        // Branch 7 with generator 900 is listed when there is no branch 900. If there is a branch
        // 900, the count is 2 and the contingency is not listed. The fallback query counts in the
        // same way.
        int joined = 0;
        bool isBranch = false;
        for (const Outage& o : outages)
            if (const JoinedBranch* found = branches.Find(o.branch)) {
                ++joined;
                b = found;
                isBranch = o.isBranch;
            }
        if (joined != 1 || !isBranch) continue;
        const auto& from = branches.Buses()[static_cast<std::size_t>(b->fromBus)];
        const auto& to = branches.Buses()[static_cast<std::size_t>(b->toBus)];
        line.clear();
        // Names and circuit go out as plain text without quotes, as in the fallback, which writes
        // its fields through Plain.
        AppendNumberText(line, db::Value(b->from));
        line += ',';
        text(line, from[0]);
        line += ',';
        line += SingleGeneralText(from[1], "");  // BaseKV, a single
        line += ',';
        AppendNumberText(line, db::Value(b->to));
        line += ',';
        text(line, to[0]);
        line += ',';
        line += SingleGeneralText(to[1], "");  // BaseKV, a single
        line += ',';
        text(line, b->ckt);
        w.Line(line);
    }
    return true;
}

// Writes the outaged branches alone, since the import derives the monitored ones from the list.
// Ratings and contingency names are therefore not carried by this file. The number of lines is not
// known beforehand and no bar is shown.
Outcome ExportN1Contingency(ExchangeEnv& env, const CatalogueEntry& e, const std::string&) {
    return RunExport(env, {e.ProposedFile(e.item, false), "Export Contingency Definitions"}, [&](ExchangeWriter& w, Progress&) {
        WriteKeywordLine(w, e.keyword);
        WriteTexts(w, {"", "Each of the following branches will be created for a N-1 contingency constraint. Once "
                           "anyone is tripped, every other ones will be monitored."});
        WriteTexts(w, {"", "FromBusID, ToBusID, CKT will be used for indentify Branch. FromBusName, FromBuskV, "
                           "ToBusName, ToBuskV are information only."});
        WriteTexts(w, {"", "Make sure there is no duplicate branch in the whole list."});
        WriteTexts(w, {"FromBusID", "FromBusName", "FromBusKV", "ToBusID", "ToBusName", "ToBusKV", "CKT"});
        // False means that nothing but the head has been written, so the query below can write the
        // list from its start.
        if (WriteN1Lines(env.db, w)) return;
        for (const auto& r : QueryRows(
                 env.db, "SELECT f.BusID, f.Name, f.BaseKV, t.BusID, t.Name, t.BaseKV, br.CKT FROM ContingencyDefinition d "
                         "INNER JOIN Branch br ON br.BranchID = d.BranchID INNER JOIN Bus f ON f.BusID = br.FromBus "
                         "INNER JOIN Bus t ON t.BusID = br.ToBus WHERE d.OutageType = 2 AND d.ContingencyID IN (SELECT ID FROM "
                         "Contingency) AND d.ContingencyID IN (SELECT "
                         "d2.ContingencyID FROM ContingencyDefinition d2 INNER JOIN Branch b2 ON b2.BranchID = "
                         "d2.BranchID INNER JOIN Bus f2 ON f2.BusID = b2.FromBus INNER JOIN Bus t2 ON t2.BusID = "
                         "b2.ToBus GROUP BY d2.ContingencyID HAVING count(*) = 1) ORDER BY d.ContingencyID")) {
            Fields line;
            // Fields 1, 4 and 6 are the bus names and the circuit, taken as text; 2 and 5 are the
            // base voltages, written as singles; 0 and 3 are the bus numbers. A null becomes an
            // empty field.
            for (std::size_t i = 0; i < r.size(); ++i)
                line.push_back(r[i].IsNull()                ? ""
                               : i == 1 || i == 4 || i == 6 ? r[i].AsText()
                               : i == 2 || i == 5           ? SingleGeneralText(r[i], "")  // BaseKV, a single
                                                            : XValue::Number(r[i]).text);
            w.Plain(line);
        }
    });
}

}  // namespace

// Checks a file of branch lines against the Branch table without changing the database. True means
// every line past the head names a known branch or is a branch-group line. On false the user has
// already been told, so the caller just stops. A line with too few fields throws instead of being
// logged.
bool CheckContingencyBranches(ExchangeEnv& env, const std::string& path) {
    ImportLog log;
    log.Create(env.casePath);
    ExchangeReader file(path);
    std::string line;
    file.ReadHeadLine(line);  // an empty file is read past its end
    if (line.find("CONTINGENCY") == std::string::npos) {
        env.prompt.MessageBox("The selected import file is not in proper format.", app::MsgButtons::OK,
                              MsgIcon::Exclamation);
        return false;
    }
    // With the line read above, this passes the eight head lines that WriteContingencyHead writes.
    for (int i = 0; i < 7; ++i) file.ReadHeadLine(line);
    std::set<std::string> keys;
    bool anyBranch = false;
    for (const auto& r : QueryRows(env.db, "SELECT FromBus, ToBus, CKT FROM Branch")) {
        // The key is text made of from bus, to bus and circuit, such as 101_205_1, in the
        // direction the table stores. The file's bus numbers are compared as written, so 0101 does
        // not match 101; the circuit is trimmed on both sides.
        keys.insert(r[0].AsText() + "_" + r[1].AsText() + "_" + Trim(r[2].IsNull() ? "" : r[2].AsText()));
        anyBranch = true;
    }
    bool failed = false;
    // Every line past the head is a branch line: an empty one has too few
    // fields and stops the import.
    const auto tooFew = [&](std::size_t pieces, std::size_t needed) {
        return ExchangeError(file.FileName() + " line " + std::to_string(file.LineNumber()) + ", the line has " +
                             std::to_string(pieces) + " fields, " + std::to_string(needed) + " expected");
    };
    while (file.ReadLine(line)) {
        std::vector<std::string> pieces = SplitPlain(line);
        // Quotes are removed after the split, so that a quoted 101 matches the number from the
        // table.
        for (auto& piece : pieces) std::erase(piece, '"');
        // Guards the look at field 2 just below. The ten fields of a branch line are demanded
        // after group lines have been passed over, since those are not checked here; their groups
        // are searched by the import itself.
        if (pieces.size() < 3) throw tooFew(pieces.size(), 10);
        if (pieces[2] == "BRANCHGROUP") continue;
        if (pieces.size() < 10) throw tooFew(pieces.size(), 10);
        // The search of a case without branches fails the import.
        if (!anyBranch)
            throw ExchangeError(file.FileName() + " line " + std::to_string(file.LineNumber()) +
                                ", Branch: the table holds no branch to search");
        if (!keys.contains(pieces[5] + "_" + pieces[7] + "_" + Trim(pieces[9]))) {
            // The from-bus, to-bus and circuit name the branch: the from-bus is named.
            log.LineFor(file.Where() + ", column 6", line + ": Branch cannot be found.");
            // The loop goes on after a missing branch, so the log lists all of them and the user
            // can correct the file in one go.
            failed = true;
        }
    }
    // Closed before the question below, since the log may be opened right after it.
    log.Close();
    if (!failed) return true;
    if (env.prompt.MessageBox("Error was found from import file. Import is terminated.\r\nOpen log file?",
                              app::MsgButtons::YesNo, MsgIcon::Exclamation) == app::MsgResult::Yes &&
        env.openInNotepad)
        env.openInNotepad(log.Path());
    return false;
}

// Ties each kind's name to its reader and writer. The number given with a reader equals the head
// lines its writer puts before the records: 5, 6 or 8. It has to be changed together with the head
// and with the lines the import skips.
void RegisterContingencyKinds(Catalogue& c) {
    {
        RecordRules rules;
        // Field 0, the ID, identifies a record of the names file.
        rules.key = {0};
        RegisterRules("ContingencyNameCsv", std::move(rules));
    }
    c.RegisterReader("ContingencyNameCsv", ImportContingencyName, 5);
    c.RegisterWriter("ContingencyNameCsv", ExportContingencyName);
    {
        // The engine loads no active contingency when no monitored element is left.
        RecordRules lines;
        // Finds a row when some contingency is active and no monitored element would survive an
        // import of this kind. The inner query looks for what DeleteMonitored leaves with type 1:
        // rows of another type, and rows of contingencies without a definition row. If the
        // condition of that DELETE changes, this one has to change with it.
        lines.emptyRefusedIf = "SELECT 1 FROM Contingency WHERE Active <> 0 AND NOT EXISTS (SELECT 1 FROM "
                               "ContingencyCheckLines WHERE CheckLineType <> 1 OR ContingencyID NOT IN (SELECT "
                               "ContingencyID FROM ContingencyDefinition)) LIMIT 1";
        RegisterRules("ContingencyMonitoredLinesCsv", std::move(lines));
    }
    c.RegisterReader("BranchOutageDefinitionCsv", ImportBranchOutageDefinition, 8);
    c.RegisterWriter("BranchOutageDefinitionCsv", ExportBranchOutageDefinition);
    c.RegisterReader("GeneratorOutageDefinitionCsv", ImportGeneratorOutageDefinition, 6);
    c.RegisterWriter("GeneratorOutageDefinitionCsv", ExportGeneratorOutageDefinition);
    c.RegisterReader("LoadOutageDefinitionCsv", ImportLoadOutageDefinition, 6);
    c.RegisterWriter("LoadOutageDefinitionCsv", ExportLoadOutageDefinition);
    c.RegisterReader("GeneratorSubstituteBusListCsv", ImportGeneratorSubstituteBusList, 6);
    c.RegisterWriter("GeneratorSubstituteBusListCsv", ExportGeneratorSubstituteBusList);
    c.RegisterReader("ContingencyMonitoredLinesCsv", ImportContingencyMonitoredLines, 8);
    c.RegisterWriter("ContingencyMonitoredLinesCsv", ExportContingencyMonitoredLines);
    c.RegisterReader("ContingencyMonitoredInterfacesCsv", ImportContingencyMonitoredInterfaces, 5);
    c.RegisterWriter("ContingencyMonitoredInterfacesCsv", ExportContingencyMonitoredInterfaces);
    c.RegisterReader("N1ContingencyCsv", ImportN1Contingency, 5);
    c.RegisterWriter("N1ContingencyCsv", ExportN1Contingency);
}

}  // namespace tq::csvx
