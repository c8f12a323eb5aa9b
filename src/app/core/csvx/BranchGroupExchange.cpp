// Named groups of branches (Branch_Group_Definition.csv) and the loss
// functions of two-terminal DC lines (DC_Loss_Function.csv). Both readers
// test every line before they replace their table.
#include "app/core/csvx/KindHelpers.h"
#include "app/core/csvx/NetworkKinds.h"
#include "common/OpenForWriting.h"

#include <fstream>
#include <map>
#include <set>

namespace tq::csvx {

namespace {

using app::MsgButtons;
using app::MsgIcon;
using app::MsgResult;
using Fields = std::vector<std::string>;

// The settings both readers of this file share; what differs, the proposed file and the keyword,
// comes from the catalogue entry. The two skipped lines are the keyword and the column titles that
// the writers put first.
ImportSpec PlainSpec(const CatalogueEntry& e) {
    ImportSpec s;
    s.hourglass = MainHourglass::SecondPass;
    s.confirm = "Continue to import may change all the existing data!\r\nContinue?";
    s.proposedFile = e.ProposedFile(e.item, true);
    KeywordAnywhereInLine1(s, e.keyword);
    s.logAt = ImportSpec::LogAt::AfterKeyword;
    s.skipLines = 2;
    s.errorTitled = false;
    return s;
}

// Has to run before a field is used by its index. Extra fields at the end of a line are accepted.
void NeedFields(const ImportSession& s, const Fields& f, std::size_t count) {
    if (f.size() < count)
        s.Fail("the line has " + std::to_string(f.size()) + " fields, " + std::to_string(count) + " expected");
}

// A number the insert statement holds as written: an empty field or #NULL#
// is no number there and fails the import.
db::Value InsertedNumberAt(const ImportSession& s, const Fields& f, std::size_t index, const std::string& column) {
    db::Value v = NumberAt(s, f, index, column);
    if (v.IsNull()) s.Fail(column + ": '" + f[index] + "' is not a number");
    return v;
}

// A record's branch is searched among the case's branches: with none at all
// the search fails the import.
void NeedBranches(const ImportSession& s, bool any) {
    // Called for each line rather than once before the loop, so a file without records does not
    // fail here even when the table is empty.
    if (!any) s.Fail("Branch: the table holds no branch to search");
}

// The key of a branch: from-bus, to-bus (as numbers) and trimmed circuit.
std::string BranchKey(double from, double to, const std::string& ckt) {
    // The buses pass through double, so different spellings of one number, such as 101 and 101.0,
    // give one key. The stored and the imported side must both use this function. The circuit
    // keeps its case: A and a are two circuits.
    return db::Value(from).AsText() + "_" + db::Value(to).AsText() + "_" + Trim(ckt);
}

// Works in two passes over the file. The first looks up every line's branch and logs those not
// found; when none was logged, the table is emptied and the second pass fills it. The file
// replaces all groups, so a group it leaves out is gone afterwards.
Outcome ImportBranchGroupDefinition(ExchangeEnv& env, const CatalogueEntry& e, const std::string&) {
    return RunImport(env, PlainSpec(e), [&](ImportSession& s) {
        // emplace keeps the first entry, so among branches with the same buses and circuit the
        // group gets the BranchID of the lowest rowid.
        std::map<std::string, long long> branches;  // first in from, to, circuit order
        {
            db::Statement st = env.db.Prepare("SELECT FromBus, ToBus, CKT, BranchID FROM Branch WHERE FromBus IS NOT "
                                              "NULL AND ToBus IS NOT NULL ORDER BY FromBus, ToBus, CKT, rowid");
            while (st.Step())
                branches.emplace(BranchKey(st.GetValue(0).AsDouble(), st.GetValue(1).AsDouble(), st.GetText(2)),
                                 st.GetInt64(3));
        }
        // Points to the BranchID inside the map, or is null when a bus field is not a number or no
        // branch matches. The map does not change after loading, so the pointer stays good. Fields
        // 2, 5 and 8 are from-bus, to-bus and circuit.
        const auto find = [&](const Fields& f) -> const long long* {
            if (!IsNumberText(f[2]) || !IsNumberText(f[5])) return nullptr;
            const auto it = branches.find(BranchKey(ToNumber(f[2]), ToNumber(f[5]), f[8]));
            return it == branches.end() ? nullptr : &it->second;
        };
        // Counts the branches without a bus too, which the map leaves out. A table holding nothing
        // but such branches therefore gets its lines logged as invalid instead of failing the
        // import.
        const bool anyBranch = env.db.Scalar("SELECT count(*) FROM Branch").AsInt64() > 0;
        Fields f;
        while (s.file.ReadPlain(f, true)) {
            NeedLine(s, f);
            NeedFields(s, f, 9);
            NeedBranches(s, anyBranch);
            // The from-bus, to-bus and circuit name the branch: the from-bus is named.
            if (!find(f)) s.log.Zoned({"Invalid branch: " + f[0], f[1], f[2], f[3], f[4], f[5], f[6], f[7], f[8]}, 2);
        }
        // The second pass relies on this stop: it dereferences the result of find without a test,
        // which holds because every line found its branch in the first pass.
        if (s.log.Lines() > 0) StopAfterCheckPass(s);
        EmptyTable(env.db, "BranchGroup");
        db::Statement insert = env.db.Prepare("INSERT INTO BranchGroup (ID, Name, BranchID) VALUES (?1, ?2, ?3)");
        s.Rewind();
        while (s.file.ReadPlain(f, true)) {
            NeedLine(s, f);
            // The lines are read afresh, so the length is tested again before the fields are used.
            NeedFields(s, f, 9);
            insert.Reset();
            insert.BindAll({InsertedNumberAt(s, f, 0, "GroupID"), f[1], db::Value(*find(f))});
            insert.Execute();
        }
    });
}

Outcome ExportBranchGroupDefinition(ExchangeEnv& env, const CatalogueEntry& e, const std::string&) {
    // Counted inside the export and read after it, so it lives outside the lambda, as does the
    // path of the log.
    int missing = 0;
    std::string logPath = env.casePath + "/export_Log.txt";
    const Outcome outcome = RunExport(env, {e.ProposedFile(e.item, false), "", "Export error: "},
                                      [&](ExchangeWriter& w, Progress&) {
        w.Line(e.keyword);
        w.Line("GroupID,GroupName,FrBusID,FrBusName,FrBusKV,ToBusID,ToBusName,ToBusKV,CKT");
        // Local to the lambda, so the log is finished with before the code below may open it in
        // Notepad.
        FileWriter log(logPath);
        // The left joins keep a group row whose branch is missing. Such a row shows as a null in
        // column 3, the joined BranchID, while column 2 still holds the identifier the group
        // names, for the log. If an identifier occurs in two branches and the first lacks a bus,
        // the second is used.
        const auto rows = QueryRows(
            env.db,
            "SELECT g.ID, g.Name, g.BranchID, br.BranchID, br.FromBus, fb.Name, fb.BaseKV, br.ToBus, tb.Name, tb.BaseKV, "
            "br.CKT FROM BranchGroup g "
            // the first branch of the identifier whose two buses exist
            "LEFT JOIN (SELECT b.BranchID AS k, min(b.rowid) AS r FROM Branch b WHERE b.FromBus IN (SELECT BusID FROM "
            "Bus) AND b.ToBus IN (SELECT BusID FROM Bus) GROUP BY b.BranchID) br_first ON br_first.k = g.BranchID "
            "LEFT JOIN Branch br ON br.rowid = br_first.r" +
                FirstRowJoin("LEFT JOIN", "Bus", "BusID", "fb", "br.FromBus") +
                FirstRowJoin("LEFT JOIN", "Bus", "BusID", "tb", "br.ToBus") + "ORDER BY g.ID, g.Name, g.rowid");
        // A group row's branch is searched among the branches whose buses
        // exist: with none at all the search fails the export.
        if (!rows.empty() && QueryRows(env.db, "SELECT 1 FROM Branch b WHERE b.FromBus IN (SELECT BusID FROM Bus) AND "
                                               "b.ToBus IN (SELECT BusID FROM Bus) LIMIT 1")
                                 .empty())
            throw ExchangeError("Branch: no branch with both buses in Bus to search for the group rows");
        for (const auto& r : rows) {
            if (r[3].IsNull()) {
                log << "BranchID is not valid: " << r[2].AsText() << "\r\n";
                // A missing branch costs its own line and no more: the export goes on, and the
                // outcome returned below is not changed by the count.
                ++missing;
                continue;
            }
            w.Plain({r[0].AsText(), r[1].AsText(), r[4].AsText(), r[5].AsText(), r[6].AsText(), r[7].AsText(),
                     r[8].AsText(), r[9].AsText(), r[10].AsText()});
        }
    });
    // The tests run from left to right, so the question is asked just when the export succeeded
    // and some row was left out. The callback may be unset and is tested last, after the answer.
    if (outcome == Outcome::Exported && missing > 0 &&
        env.prompt.MessageBox("Error was found from import file.\r\nOpen log file?", MsgButtons::YesNo,
                              MsgIcon::Exclamation) == MsgResult::Yes &&
        env.openInNotepad)
        env.openInNotepad(logPath);
    return outcome;
}

// Uses the same two passes as ImportBranchGroupDefinition: check every line against the branches,
// then empty the table and fill it from the file. The file replaces all stored loss functions.
Outcome ImportDCLossFunction(ExchangeEnv& env, const CatalogueEntry& e, const std::string&) {
    return RunImport(env, PlainSpec(e), [&](ImportSession& s) {
        // Held as doubles to match what ToNumber gives for the file's text, so 12 and 12.0 name
        // the same branch.
        std::set<double> branches;
        {
            db::Statement st = env.db.Prepare("SELECT BranchID FROM Branch WHERE BranchID IS NOT NULL");
            while (st.Step()) branches.insert(st.GetValue(0).AsDouble());
        }
        const auto found = [&](const Fields& f) { return IsNumberText(f[0]) && branches.count(ToNumber(f[0])) > 0; };
        Fields f;
        while (s.file.ReadPlain(f, true)) {
            NeedLine(s, f);
            NeedFields(s, f, 4);
            // The set leaves out branches without an identifier, so when it is empty the table
            // itself is counted. Thanks to the short circuit that query is not run while the set
            // has entries.
            NeedBranches(s, !branches.empty() || env.db.Scalar("SELECT count(*) FROM Branch").AsInt64() > 0);
            if (!found(f)) s.log.Zoned({"Invalid branch ID: " + f[0], f[1], f[2], f[3]}, 0);
        }
        if (s.log.Lines() > 0) StopAfterCheckPass(s);
        // Reached after the whole file has passed the check, so an unknown branch leaves the old
        // loss functions in place.
        EmptyTable(env.db, "TwoTerminalDCLossFunction");
        db::Statement insert = env.db.Prepare(
            "INSERT INTO TwoTerminalDCLossFunction (BranchID, QuadCoeff, LinearCoeff, Constant) VALUES (?1, ?2, ?3, ?4)");
        s.Rewind();
        while (s.file.ReadPlain(f, true)) {
            NeedLine(s, f);
            NeedFields(s, f, 4);
            insert.Reset();
            // The coefficients are singles.
            insert.BindAll({InsertedNumberAt(s, f, 0, "DC Branch ID"), SingleGeneral(InsertedNumberAt(s, f, 1, "Quad Coeff")),
                            SingleGeneral(InsertedNumberAt(s, f, 2, "Linear Coeff")),
                            SingleGeneral(InsertedNumberAt(s, f, 3, "Constant"))});
            insert.Execute();
        }
    });
}

Outcome ExportDCLossFunction(ExchangeEnv& env, const CatalogueEntry& e, const std::string&) {
    return RunExport(env, {e.ProposedFile(e.item, false), "", "Export error: "}, [&](ExchangeWriter& w, Progress&) {
        w.Line(e.keyword);
        w.Line("DC Branch ID,Quad Coeff, Linear Coeff, Constant");
        // EXISTS filters without multiplying: two branches with the same BranchID still give one
        // line per loss function. Rows whose branch is gone are left out without a log entry,
        // unlike in the export of the groups.
        const auto rows = QueryRows(env.db,
                                    "SELECT d.BranchID, d.QuadCoeff, d.LinearCoeff, d.Constant FROM "
                                    "TwoTerminalDCLossFunction d WHERE EXISTS (SELECT 1 FROM Branch b WHERE b.BranchID "
                                    "= d.BranchID) ORDER BY d.BranchID, d.rowid");
        for (const auto& r : rows)
            w.Plain({r[0].AsText(), SingleGeneral(r[1]).AsText(), SingleGeneral(r[2]).AsText(),
                     SingleGeneral(r[3]).AsText()});
    });
}

}  // namespace

// As with the other branch kinds, a reader and its writer share one key.
void RegisterBranchGroupKinds(Catalogue& c) {
    c.RegisterReader("BranchGroupDefinitionCsv", ImportBranchGroupDefinition, 2);
    c.RegisterWriter("BranchGroupDefinitionCsv", ExportBranchGroupDefinition);
    c.RegisterReader("DCLossFunctionCsv", ImportDCLossFunction, 2);
    c.RegisterWriter("DCLossFunctionCsv", ExportDCLossFunction);
}

}  // namespace tq::csvx
