// Planned branch and substation outages (TransmissionScheduling.csv, with
// the substation rows kept in SubStationOutage.DAT) and transmission
// forced-outage events (Transmission Forced Outage.csv).
#include "app/core/csvx/KindHelpers.h"
#include "app/core/csvx/NetworkKinds.h"
#include "app/core/shell/Module1.h"
#include "app/core/shell/PublicCalendar.h"
#include "common/ReplaceFile.h"

#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <unordered_map>

namespace tq::csvx {

namespace {

using app::MsgButtons;
using app::MsgIcon;
using Fields = std::vector<std::string>;

// The exchange between the two scheduling methods below: the import writes one line per substation
// row, with bus number, mode, Date1 and Date2 parted by commas and ended by CR LF, and the export
// reads the values back by position. A change to their order or number has to be made on both
// sides.
constexpr const char* kSubstationFile = "SubStationOutage.DAT";

std::string SubstationPath(const ExchangeEnv& env) { return env.casePath + "/" + kSubstationFile; }

// Blanks and markers are taken off before the text is parsed. A failure names the column and
// quotes the field as it stood in the file, untrimmed, so the user can find it there.
OleDateTime DateAt(const ImportSession& s, const std::string& field, const char* column) {
    const OleDateTime d = app::ParseDateText(DropMarkers(Trim(field)));
    if (!d.IsValid()) s.Fail(std::string(column) + ": '" + field + "' is not a date");
    return d;
}

// The day of a date, its time of day dropped.
OleDateTime DayOf(const OleDateTime& d) { return OleDateTime(d.GetYear(), d.GetMonth(), d.GetDay()); }

// A fraction goes to the nearest whole number, a half to the even one.
std::int32_t Int32At(const ImportSession& s, const std::string& field, const char* column) {
    return LongAt(s, field, column);
}

// Replaces the whole branch schedule in one pass over records of 15 fields. A record with a
// BranchID becomes a row of BranchMER. One without it, but with a FromBusID and no ToBusName,
// becomes a substation line gathered in memory. A record that is neither is passed over. Rows with
// an impossible mode or reversed dates are logged and left out, and the reading goes on.
Outcome ImportTransmissionScheduling(ExchangeEnv& env, const CatalogueEntry& e, const std::string&) {
    ImportSpec spec;
    spec.confirm = "Continue to import may change all the existing data!\r\nAre you sure to continue?";
    spec.confirmTitle = spec.title = "Import Transmission Scheduling";
    spec.confirmButtons = MsgButtons::OKCancel;
    spec.proposedFile = e.ProposedFile(e.item, true);
    spec.keyword = e.keyword;
    // The export writes exactly six lines before the data: the keyword, three notes, a blank line
    // and the column heads. This number has to follow any change to those lines.
    spec.skipLines = 6;
    spec.systemErrorPrefix = "ImportTransmissionScheduling:";
    // The substation lines reach SubStationOutage.DAT only when the import is kept.
    std::string substations;
    const Outcome outcome = RunImport(env, spec, [&](ImportSession& s) {
        // Nothing of the old schedule is merged: a row that the file doesn't hold is gone after
        // the import, and the IDs are counted from 1 again.
        EmptyTable(env.db, "BranchMER");
        // Hour2 stays null for modes 2 and 3, because their branch below doesn't set it, and
        // coalesce then stores 24.
        db::Statement insert = env.db.Prepare(
            "INSERT INTO BranchMER (ID, BranchID, Mode, Date1, Hour1, Date2, Hour2) VALUES (?1, ?2, ?3, ?4, ?5, ?6, "
            "coalesce(?7, 24))");
        db::Statement remove = env.db.Prepare("DELETE FROM BranchMER WHERE rowid = ?1");
        // Rows of this file by their values: a later row of the same values
        // replaces the earlier one. A later row is compared by the days of
        // its dates, so only rows whose dates hold no time of day are found.
        std::map<std::string, long long> added;
        // Counts insertions, not rows kept, so a replaced row leaves a gap. If the first two rows
        // are equal, ID 1 is deleted and the second row is stored with ID 2.
        long long counter = 0;
        Fields f;
        while (s.file.ReadRecord(15, f)) {
            // This is the pattern the export gives its substation rows: fields 0 (BranchID) and 5
            // (ToBusName) blank, field 2 (FromBusID) filled.
            if (Trim(f[0]).empty() && Trim(f[5]).empty() && !Trim(f[2]).empty()) {
                const std::int32_t bus = Int32At(s, f[2], "FromBusID");
                // Both dates are needed here whatever the mode is, and mode 0 is not passed over
                // as it is for a branch. The hours are not carried into the substation line.
                const int mode = Int16At(s, f, 10, "Mode(=0,1,2,3)");
                substations += std::to_string(bus) + "," + std::to_string(mode) + "," +
                               app::FormatShortDate(DateAt(s, f[11], "Date1(=mm/dd/yyyy)")) + "," +
                               app::FormatShortDate(DateAt(s, f[13], "Date2(=mm/dd/yyyy)")) + "\r\n";
            }
            // Substation rows end here too, so what follows can count on a BranchID.
            if (Trim(f[0]).empty()) continue;
            const std::int32_t branch = Int32At(s, f[0], "BranchID");
            const std::int32_t mode = LongAt(s, f[10], "Mode(=0,1,2,3)");  // a fraction rounds half to even
            const std::string at = "BranchID=" + f[0] + ", Mode=" + f[10] + ", Date1=" + f[11] + ", Date2=" + f[13];
            // This test has to come before any date is read. The export writes each branch without
            // a schedule with mode 0 and "NA" in the date and hour fields, and "NA" would fail as
            // a date.
            if (mode == 0) continue;
            OleDateTime date1, date2;
            db::Value hour1, hour2;
            std::string key;
            if (mode == 1) {
                date1 = DateAt(s, f[11], "Date1(=mm/dd/yyyy)");
                hour1 = db::Value(static_cast<long long>(LongAt(s, f[12], "Hour1")));
                date2 = DateAt(s, f[13], "Date2(=mm/dd/yyyy)");
                hour2 = db::Value(static_cast<long long>(LongAt(s, f[14], "Hour2")));
                // Only the days are compared, so an outage that starts and ends on the same day
                // passes whatever its hours are.
                if (DayOf(date2) < DayOf(date1)) {
                    s.log.Zoned({"If Mode=1(Maintenance), Date1 should be no later than Date2. At: ", at});
                    continue;
                }
                // The hours are part of the key. Two maintenances of one branch on the same days
                // but with hours 8 to 12 and 13 to 17 are therefore both kept, while a repeat of 8
                // to 12 replaces the first.
                key = std::to_string(branch) + "|1|" + app::FormatDateMDY(date1) + "|" + app::FormatDateMDY(date2) +
                      "|" + hour1.AsText() + "|" + hour2.AsText();
            } else if (mode == 2 || mode == 3) {
                date1 = DateAt(s, f[11], "Date1(=mm/dd/yyyy)");
                hour1 = db::Value(static_cast<long long>(LongAt(s, f[12], "Hour1")));
                // Modes 2 and 3 have no end, so fields 13 and 14 are not read and a fixed far date
                // is stored. The key leaves Date2 out because it is the same for all these rows.
                // The export writes "NA" in its place.
                date2 = OleDateTime(2099, 1, 1);
                key = std::to_string(branch) + "|" + std::to_string(mode) + "|" + app::FormatDateMDY(date1) + "|" +
                      hour1.AsText();
            } else {
                s.log.Zoned({"Invalid Mode! Range of Mode = {0,1,2,3}. At:", at});
                continue;
            }
            // The old key must be erased along with its row, since emplace below doesn't overwrite
            // an existing key. With three equal rows, a key left behind would still hold the first
            // rowid when the third row came, so the second row would stay in the table beside the
            // third.
            if (const auto it = added.find(key); it != added.end()) {
                remove.Reset();
                remove.BindAll({db::Value(it->second)});
                remove.Execute();
                added.erase(it);
            }
            insert.Reset();
            insert.BindAll({db::Value(++counter), db::Value(static_cast<long long>(branch)),
                            db::Value(static_cast<long long>(mode)), db::Value(date1), hour1, db::Value(date2), hour2});
            insert.Execute();
            // The rowid is taken right after the insertion, before another statement can add a
            // row. Date2 of modes 2 and 3 has no time of day, so for them Date1 alone decides.
            if (date1 == DayOf(date1) && date2 == DayOf(date2)) added.emplace(key, env.db.LastInsertId());
        }
        // Reached only after the last record has been read, and called even if no substation row
        // was found.
        s.files.Add(SubstationPath(env), substations, {env.casePath});
    });
    return outcome;
}

// Writes up to three groups of lines in one 15-column layout: the scheduled branches, then the
// branches without a schedule as mode 0, then the substation rows from the DAT file. The first two
// share the line lambda and the joins, so their branch columns can't drift apart.
Outcome ExportTransmissionScheduling(ExchangeEnv& env, const CatalogueEntry& e, const std::string&) {
    return RunExport(env, {e.ProposedFile(e.item, false), "Export Transmission Scheduling"}, [&](ExchangeWriter& w,
                                                                                                 Progress& p) {
        // The lines from here to the column heads are the six that the import skips. The blank one
        // counts as well.
        WriteKeywordLine(w, e.keyword);
        WriteTexts(w, {"Note A: Range of Mode = {0,1,2,3}. Mode 0 = [Do Nothing], 1 = [Maintenance], Mode 2 = "
                       "[Expansion], Mode 3 = [Retirement]."});
        WriteTexts(w, {"Note B: For Mode = 0, Date1=Date2='NA'. For Mode = 2 or 3, Date2 = 'NA'. For Mode = 1, you must "
                       "input both Date1 and Date2 in the format is mm/dd/yyyy."});
        WriteTexts(w, {"Note C: Only BranchID is used as the identifier for branches. The nine fields between FromBusID "
                       "and CKT are displayed only for your informatin. You may check BranchID by exporting BranchXABC. "});
        WriteTexts(w, {""});
        WriteTexts(w, {"BranchID", "FromBusName", "FromBusID", "FromBusKV", "FromLoadArea", "ToBusName", "ToBusID",
                       "ToBusKV", "ToLoadArea", "CKT", "Mode(=0,1,2,3)", "Date1(=mm/dd/yyyy)", "Hour1",
                       "Date2(=mm/dd/yyyy)", "Hour2"});
        // The branch columns: a branch whose buses or their load areas are
        // missing is not written.
        const std::string branchColumns =
            "b1.Name, br.FromBus, b1.BaseKV, a1.LoadAreaName, b2.Name, br.ToBus, b2.BaseKV, a2.LoadAreaName, br.CKT";
        // The order of the joins matters: each load area is found through the bus joined just
        // before it. Both queries below must bring in Branch under the alias br ahead of this
        // text.
        const std::string joins = FirstRowJoin("INNER JOIN", "Bus", "BusID", "b1", "br.FromBus") +
                                  FirstRowJoin("INNER JOIN", "LoadArea", "LoadAreaID", "a1", "b1.LoadAreaID") +
                                  FirstRowJoin("INNER JOIN", "Bus", "BusID", "b2", "br.ToBus") +
                                  FirstRowJoin("INNER JOIN", "LoadArea", "LoadAreaID", "a2", "b2.LoadAreaID");
        // Builds one line of 15 fields: the BranchID from r[0], nine branch columns starting at
        // r[first], and a tail of five for mode, dates and hours. The value of first is 6 for the
        // scheduled query, which has six BranchMER columns in front, and 1 for the other, which
        // has only the BranchID there.
        const auto line = [&](const std::vector<db::Value>& r, std::size_t first, std::vector<XValue> tail) {
            std::vector<XValue> v{XValue::Of(r[0])};
            for (std::size_t i = 0; i < 9; ++i) {
                const db::Value& x = r[first + i];
                // The bus numbers as stored, the base voltages as singles.
                if (i == 2 || i == 6) v.push_back(XValue::Of(SingleGeneral(x)));
                else v.push_back(i == 1 || i == 5 ? XValue::Of(x) : XValue::Text(x.AsText()));
            }
            v.insert(v.end(), tail.begin(), tail.end());
            w.Quoted(v);
        };
        const auto scheduled = QueryRows(env.db, "SELECT m.BranchID, m.Mode, m.Date1, m.Hour1, m.Date2, m.Hour2, " +
                                                     branchColumns + " FROM BranchMER m" +
                                                     FirstRowJoin("INNER JOIN", "Branch", "BranchID", "br", "m.BranchID") +
                                                     joins + " ORDER BY m.BranchID, m.Mode, m.Date1, m.Date2, m.rowid");
        if (!scheduled.empty()) p.Start(static_cast<int>(scheduled.size()));
        // Matched by index with the 15 columns of the query above, for the error text only. A
        // column added or moved there needs the same change here, and in the indexes 4 and 5 of
        // the check.
        static const char* const kScheduledColumns[] = {
            "BranchID", "Mode", "Date1", "Hour1", "Date2", "Hour2", "the from-bus Name", "FromBus", "the from-bus BaseKV",
            "the from-bus LoadAreaName", "the to-bus Name", "ToBus", "the to-bus BaseKV", "the to-bus LoadAreaName", "CKT"};
        for (const auto& r : scheduled) {
            // A null mode is taken as 0 only to get as far as the check below, which then reports
            // it as missing, since nulls are allowed only in Date2 and Hour2.
            const long long mode = r[1].IsNull() ? 0 : r[1].AsInt64();
            // Every value the line writes must be there: Date2 and Hour2 only for a maintenance.
            for (std::size_t i = 0; i < r.size(); ++i)
                if (r[i].IsNull() && !((i == 4 || i == 5) && mode != 1))
                    throw ExchangeError("BranchMER: the schedule of branch " + r[0].AsText() + " (mode " +
                                        r[1].AsText() + ") has no " + kScheduledColumns[i]);
            const auto date = [](const db::Value& d) { return XValue::Text(app::FormatDateMDY(d.AsDate())); };
            // The end date and hour stored for modes 2 and 3 are fillers, so they appear as "NA"
            // and not as 2099 and 24.
            line(r, 6,
                 {XValue::Of(r[1]), date(r[2]), XValue::Of(r[3]), mode == 1 ? date(r[4]) : XValue::Text("NA"),
                  mode == 1 ? XValue::Of(r[5]) : XValue::Text("NA")});
            p.Step();
        }
        // The subquery must leave out null BranchIDs. In SQL, NOT IN against a list that holds a
        // null is never true, so a single such row would make every unscheduled branch vanish from
        // the file.
        const auto unscheduled = QueryRows(env.db, "SELECT br.BranchID, " + branchColumns + " FROM Branch br" + joins +
                                                       " WHERE br.BranchID NOT IN (SELECT BranchID FROM BranchMER "
                                                       "WHERE BranchID IS NOT NULL) ORDER BY br.BranchID, br.rowid");
        if (unscheduled.empty()) return;
        p.Start(static_cast<int>(unscheduled.size()));
        for (const auto& r : unscheduled) {
            // On import these lines are passed over by their mode 0 before the "NA" texts are
            // looked at, so an exported file can be read back without adding schedules for them.
            line(r, 1, {XValue::Number(db::Value(0LL)), XValue::Text("NA"), XValue::Text("NA"), XValue::Text("NA"),
                        XValue::Text("NA")});
            p.Step();
        }
        // Substation rows follow the branches without schedule; a bus that
        // is missing, or whose PSS/E area is, gives no row.
        std::ifstream dat(SubstationPath(env), std::ios::binary);
        std::string text;
        db::Statement bus = env.db.Prepare(
            "SELECT b.Name, b.BusID, b.BaseKV, a.PSSEAreaName FROM Bus b INNER JOIN PSSEArea a ON "
            "a.rowid = (SELECT rowid FROM PSSEArea WHERE PSSEAreaID = b.PSSEAreaID ORDER BY rowid LIMIT 1) "
            "WHERE b.BusID = ?1 ORDER BY b.rowid LIMIT 1");
        long lineNumber = 0;
        // A file that can't be opened, for instance because none was ever written, simply gives no
        // substation rows. It is not an error.
        while (dat && std::getline(dat, text)) {
            ++lineNumber;
            // The file is opened in binary and its lines end in CR LF, so getline leaves the CR
            // behind. It would otherwise end up in the last value, Date2.
            if (!text.empty() && text.back() == '\r') text.pop_back();
            const std::string where = std::string(kSubstationFile) + " line " + std::to_string(lineNumber) + ": ";
            // The bus first: a line whose bus is missing gives no row, whatever
            // else it holds; a found bus needs the mode and both dates.
            const Fields v = SplitPlain(text);
            long long busId = 0;
            int mode = 0;
            try {
                // The number is converted before the bus is looked up, so a line that doesn't
                // begin with a number raises an error with its line number, whereas a valid number
                // without a bus is passed over quietly.
                busId = ToLong(v[0]);
            } catch (const ExchangeError& x) {
                throw ExchangeError(where + "bus '" + v[0] + "': " + x.what());
            }
            bus.Reset();
            bus.BindAll({db::Value(busId)});
            if (!bus.Step()) continue;
            if (v.size() < 4) throw ExchangeError(where + "'" + text + "' has no four values");
            try {
                mode = ToInt16(v[1]);
            } catch (const ExchangeError& x) {
                throw ExchangeError(where + "mode '" + v[1] + "': " + x.what());
            }
            // Fifteen fields again, with BranchID and ToBusName blank so that the import knows the
            // row as a substation. The fifth field, headed FromLoadArea, holds the PSS/E area name
            // here. The two dates are copied as text without being parsed, and the hours stay
            // blank.
            w.Quoted({XValue::Text(""), XValue::Text(bus.GetText(0)), XValue::Text(bus.GetValue(1).AsText()),
                      XValue::Text(SingleGeneralText(bus.GetValue(2), "")), XValue::Text(bus.GetText(3)),
                      XValue::Text(""), XValue::Text(""), XValue::Text(""), XValue::Text(""), XValue::Text(""),
                      XValue::Number(db::Value(static_cast<long long>(mode))), XValue::Text(v[2]), XValue::Text(""),
                      XValue::Text(v[3]), XValue::Text("")});
        }
    });
}

// ---- Forced outages ----

Outcome ImportTransmissionForcedOutage(ExchangeEnv& env, const CatalogueEntry& e, const std::string&) {
    // The file has one row per event and branch, which the import splits into two tables:
    // ForcedOutage_Trans gets one row per event name, and ForcedOutage_Trans_Branches one row per
    // accepted branch, tied to the event by its ID. Rows with an unknown action or branch are
    // logged and add no branch.
    ImportSpec spec;
    spec.confirm = "Continue to import may change all the existing Transmission Forced Outage Data!\r\nAre you sure to "
                   "continue?";
    spec.confirmIcon = MsgIcon::Critical;
    spec.confirmTitle = "Import Transmission Forced Outage ";
    spec.title = "Import Transmission Forced Outage";
    spec.confirmAfterFile = true;  // the file is chosen before the question
    spec.errorTitle = "Import";
    spec.proposedFile = e.ProposedFile(e.item, true);
    spec.keyword = e.keyword;
    spec.skipLines = 6;
    // A case without branches is told before the file's keyword is looked at.
    spec.caseTest = [&] {
        // With no branches every row would fail its branch lookup, after both outage tables had
        // already been emptied.
        if (env.db.Scalar("SELECT count(*) FROM Branch").AsInt64() > 0) return true;
        env.prompt.MessageBox("Table 'Branch' of the case database is empty. Importing aborted!", MsgButtons::OK,
                              MsgIcon::Information, spec.title);
        return false;
    };
    return RunImport(env, spec, [&](ImportSession& s) {
        // Branches by from-bus, to-bus and trimmed circuit (case included), first in table order.
        std::map<std::string, long long> branches;
        {
            // The rowid order matters because emplace keeps the first entry of a key. A branch
            // from bus 101 to bus 205 with circuit 1 gets the key "101_205_1".
            db::Statement st = env.db.Prepare("SELECT FromBus, ToBus, CKT, BranchID FROM Branch ORDER BY rowid");
            while (st.Step())
                branches.emplace(st.GetValue(0).AsText() + "_" + st.GetValue(1).AsText() + "_" + Trim(st.GetText(2)),
                                 st.GetInt64(3));
        }
        // Events are rebuilt from the file alone: names are matched only against earlier rows of
        // the same file, and the IDs start again from 1.
        EmptyTable(env.db, "ForcedOutage_Trans");
        EmptyTable(env.db, "ForcedOutage_Trans_Branches");
        std::map<std::string, long long> events;  // name as names compare (NameKey) → ID
        long long lastId = 0;
        db::Statement addEvent =
            env.db.Prepare("INSERT INTO ForcedOutage_Trans (ID, Name, Frequency, Duration) VALUES (?1, ?2, ?3, ?4)");
        // Name is not updated, so an event keeps the spelling of its first row even if later rows
        // write it differently but compare as equal.
        db::Statement setEvent =
            env.db.Prepare("UPDATE ForcedOutage_Trans SET Frequency = ?2, Duration = ?3 WHERE ID = ?1");
        db::Statement addBranch =
            env.db.Prepare("INSERT INTO ForcedOutage_Trans_Branches (FO_Trans_ID, BranchID, Action) VALUES (?1, ?2, ?3)");
        Fields f;
        while (s.file.ReadRecord(11, f)) {
            const std::string name = Trim(f[0]);
            double frequency = 0, duration = 0;
            std::int32_t from = 0, to = 0;
            try {
                // Both numbers are converted before the event is stored, so a bad one is reported
                // before this row changes anything.
                frequency = SingleGeneral(ToNumber(f[1]));
            } catch (const ExchangeError& x) {
                s.Fail(std::string("Freq.(1/yr): ") + x.what());
            }
            try {
                duration = SingleGeneral(ToNumber(f[2]));
            } catch (const ExchangeError& x) {
                s.Fail(std::string("Duration(hour): ") + x.what());
            }
            // The event first: a row whose branch or action is rejected still
            // adds its event, or gives it the row's frequency and duration.
            long long id;
            // The last row of an event decides its numbers. Two rows of one name with frequencies
            // 0.1 and 0.2 leave a single event with 0.2, to which both branches are attached.
            if (const auto it = events.find(NameKey(name)); it != events.end()) {
                id = it->second;
                setEvent.Reset();
                setEvent.BindAll({db::Value(id), db::Value(frequency), db::Value(duration)});
                setEvent.Execute();
            } else {
                id = ++lastId;
                events.emplace(NameKey(name), id);
                addEvent.Reset();
                addEvent.BindAll({db::Value(id), db::Value(name), db::Value(frequency), db::Value(duration)});
                addEvent.Execute();
            }
            from = Int32At(s, f[3], "From_Bus_ID");
            to = Int32At(s, f[6], "To_Bus_ID");
            // Kept as written in the file, for the log messages only. The lookup below uses the
            // converted numbers instead.
            const std::string branchText = f[3] + "_" + f[6] + "_" + f[9];
            const std::string action = ToUpper(Trim(f[10]));
            if (action != "OPEN" && action != "CLOSE") {
                s.log.Quoted({}, "Action of Branch " + branchText + " for Outage Event '" + f[0] +
                                     "' cannot be identified.");
                continue;
            }
            // The key is put together just as in the map above, from whole numbers and the trimmed
            // circuit. The direction counts: a row from 205 to 101 doesn't find the branch stored
            // from 101 to 205.
            const auto branch = branches.find(std::to_string(from) + "_" + std::to_string(to) + "_" + Trim(f[9]));
            if (branch == branches.end()) {
                s.log.Quoted({}, "Branch " + branchText + " for Outage Event '" + f[0] +
                                     "' doesn't exist in the case database.");
                continue;
            }
            addBranch.Reset();
            // OPEN is stored as 0 and CLOSE as 1, and the export turns them back the same way.
            addBranch.BindAll({db::Value(id), db::Value(branch->second), db::Value(action == "OPEN" ? 0LL : 1LL)});
            addBranch.Execute();
        }
    });
}

// Writes one line for each branch of an event and repeats the event's name, frequency and duration
// on each, which is the form the import gathers again by name. Through the inner joins, an event
// without branches, or a branch whose row or buses are missing, gives no line.
Outcome ExportTransmissionForcedOutage(ExchangeEnv& env, const CatalogueEntry& e, const std::string&) {
    return RunExport(env, {e.ProposedFile(e.item, false), "Export Transmission Forced Outage Assignments"},
                     [&](ExchangeWriter& w, Progress& p) {
        // The keyword, four notes and the column heads make up the six lines that the import
        // skips.
        WriteKeywordLine(w, e.keyword);
        WriteTexts(w, {"", "Each outage event may have multiple branches. "});
        WriteTexts(w, {"", "The name of existing outage events should not be changed! Otherwise, it will be treated as "
                           "new outage event."});
        WriteTexts(w, {"", "BusKV and Bus Name are for info only! Bus ID will be used for import."});
        WriteTexts(w, {"", "Action of branches in contingency events need to be either 'OPEN' or 'CLOSE'."});
        WriteTexts(w, {"OutageEventName", "Freq.(1/yr)", "Duration(hour)", "From_Bus_ID", "From_Bus_Name",
                       "From_Bus_kV", "To_Bus_ID", "To_Bus_Name", "To_Bus_kV", "CKT", "Action"});
        const auto rows = QueryRows(
            env.db,
            "SELECT t.Name, t.Frequency, t.Duration, fb.BusID, fb.Name, fb.BaseKV, tb.BusID, tb.Name, tb.BaseKV, "
            "br.CKT, tbr.Action FROM ForcedOutage_Trans t "
            "INNER JOIN ForcedOutage_Trans_Branches tbr ON tbr.FO_Trans_ID = t.ID"
            + FirstRowJoin("INNER JOIN", "Branch", "BranchID", "br", "tbr.BranchID") +
                FirstRowJoin("INNER JOIN", "Bus", "BusID", "fb", "br.FromBus") +
                FirstRowJoin("INNER JOIN", "Bus", "BusID", "tb", "br.ToBus") + "ORDER BY t.Name, t.ID, tbr.rowid");
        if (!rows.empty()) p.Start(static_cast<int>(rows.size()));
        // The eleven values follow the column heads above and the field positions the import
        // reads. An action that is null or other than 0 is written as CLOSE.
        for (const auto& r : rows) {
            // Frequency, duration and the base voltages are singles.
            // A bus without a name is written #NULL#; the reader passes the names over.
            w.Quoted({XValue::Text(r[0].AsText()), XValue::Of(SingleGeneral(r[1])), XValue::Of(SingleGeneral(r[2])),
                      XValue::Of(r[3]), TextOrNull(r[4]), XValue::Of(SingleGeneral(r[5])), XValue::Of(r[6]),
                      TextOrNull(r[7]), XValue::Of(SingleGeneral(r[8])), XValue::Text(r[9].AsText()),
                      XValue::Text(!r[10].IsNull() && r[10].AsInt64() == 0 ? "OPEN" : "CLOSE")});
            p.Step();
        }
    });
}

}  // namespace

// The four methods are local to this file, so this registration is how the rest of the program
// gets at them. Each reader and its writer share one kind name, and the 6 given with a reader
// equals the skipLines in its import.
void RegisterBranchScheduleKinds(Catalogue& c) {
    c.RegisterReader("TransmissionSchedulingCsv", ImportTransmissionScheduling, 6);
    c.RegisterWriter("TransmissionSchedulingCsv", ExportTransmissionScheduling);
    c.RegisterReader("TransmissionForcedOutageCsv", ImportTransmissionForcedOutage, 6);
    c.RegisterWriter("TransmissionForcedOutageCsv", ExportTransmissionForcedOutage);
}

}  // namespace tq::csvx
