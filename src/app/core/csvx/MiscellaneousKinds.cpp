// Holidays, the hours at which the engine records its shift factors, the
// area and region loss monitors and the conditional constraints.
#include "app/core/csvx/ConstraintKinds.h"
#include "app/core/csvx/KindHelpers.h"
#include "app/core/csvx/NetworkKinds.h"
#include "app/core/shell/Module1.h"
#include "app/core/shell/PublicCalendar.h"

#include <set>

namespace tq::csvx {

namespace {

using app::MsgIcon;
using Fields = std::vector<std::string>;

// Null becomes an empty field here, where TextOrNull gives XValue::Null instead. The plain lines
// built through this function therefore show a missing value as nothing between the commas.
std::string TextOf(const db::Value& v) { return v.IsNull() ? std::string() : v.AsText(); }

// Replaces the Holiday table whole: its rows are deleted first, then each record adds one. Rows go
// in by file order, which the export's ORDER BY rowid follows.
Outcome ImportHolidayDefinition(ExchangeEnv& env, const CatalogueEntry& e, const std::string&) {
    ImportSpec spec;
    spec.hourglass = MainHourglass::Records;
    spec.confirm = "Are you sure to continue?";
    spec.confirmTitle = spec.title = "Import Data";
    spec.proposedFile = e.ProposedFile(e.item, true);
    spec.keepsLog = false;
    spec.keyword = e.keyword;
    spec.skipLines = 2;  // the keyword line and the header: the first holiday is the first record
    spec.systemErrorPrefix = "ImportHolidayDefinition error:";
    spec.success.clear();  // a successful import ends without a message
    return RunImport(env, spec, [&](ImportSession& s) {
        env.db.Execute("DELETE FROM Holiday");
        db::Statement add = env.db.Prepare("INSERT INTO Holiday (Name, Date) VALUES (?1, ?2)");
        Fields f;
        while (s.file.ReadRecord(2, f)) {
            // One prepared statement serves all the records, so it is reset before the next pair
            // of values is bound.
            add.Reset();
            // Both fields are bound as trimmed text, so the date keeps the form the file gives it.
            // ImportGSFRecordTime differs here: it parses its date before storing it.
            add.BindAll({Trim(f[0]), Trim(f[1])});
            add.Execute();
        }
    });
}

// Writes two quoted lines, the keyword and the header, and then one plain line per holiday. Those
// two lines are the ones the reader passes over with skipLines = 2, so a change to either side
// needs the same change on the other.
Outcome ExportHolidayDefinition(ExchangeEnv& env, const CatalogueEntry& e, const std::string&) {
    return RunExport(env, {e.ProposedFile(e.item, false), "", "Export error: "}, [&](ExchangeWriter& w, Progress& p) {
        WriteTexts(w, {e.keyword});
        WriteTexts(w, {"Name", "Date"});
        const auto rows = QueryRows(env.db, "SELECT Name, Date FROM Holiday ORDER BY rowid");
        // An empty table leaves the bar unstarted, so it is not given a maximum of 0.
        if (!rows.empty()) p.Start(static_cast<int>(rows.size()));
        for (const auto& r : rows) {
            w.Plain({TextOf(r[0]), TextOf(r[1])});
            p.Step();
        }
    });
}

// Takes whole lines and splits them itself instead of using ReadRecord, so that an empty line and
// a line without an hour each get their own message. Date and hour are both converted before
// anything is bound, so a bad value stops the import before its row is inserted.
Outcome ImportGSFRecordTime(ExchangeEnv& env, const CatalogueEntry& e, const std::string&) {
    ImportSpec spec;
    spec.hourglass = MainHourglass::Records;
    spec.confirm = "Continue to import may change all the existing data!\r\nContinue?";
    spec.title = "Import Data";
    spec.proposedFile = e.ProposedFile(e.item, true);
    spec.keepsLog = false;
    // The keyword anywhere in line 1.
    spec.test = KeywordTest::Contains;
    spec.keyword = e.keyword;
    spec.formatMessage = "The selected import file is not in proper format.";
    spec.formatIcon = MsgIcon::Exclamation;
    spec.formatTitled = false;
    spec.skipLines = 2;
    spec.errorTitled = false;
    spec.pointerBeforeErrorBox = true;
    return RunImport(env, spec, [&](ImportSession& s) {
        env.db.Execute("DELETE FROM GSFRecordTime");
        db::Statement add = env.db.Prepare("INSERT INTO GSFRecordTime (Date, Hour) VALUES (?1, ?2)");
        // Every line after the header is one record, split at every comma: an
        // empty line or one without an hour stops the import, and fields after
        // the hour are not read.
        std::string line;
        while (s.file.ReadLine(line)) {
            const Fields f = SplitPlain(line);
            // Comes before the field count so that a blank line is reported as empty and not as a
            // line with too few fields. A line of blanks alone counts as empty too.
            if (TrimWhitespace(line).empty()) s.Fail("the line is empty, a date and an hour expected");
            // Guards the reading of f[1] below. A line such as "1/5/2024" has one field and is
            // refused, while "1/5/2024,13" passes.
            if (f.size() < 2) s.Fail("the line has " + std::to_string(f.size()) + " field, 2 expected");
            // The date as a date literal takes it: as it stands, without # marks.
            const OleDateTime date = app::ParseDateText(f[0]);
            if (!date.IsValid() || date.IsNull()) s.Fail("Date: '" + f[0] + "' is not a date");
            std::int32_t hour = 0;
            // ToLong is given only the text, so its error is caught and raised again through the
            // session with the column named in front.
            try {
                hour = ToLong(f[1]);  // the Long column takes a fraction rounded half to even
            } catch (const ExchangeError& err) {
                s.Fail(std::string("Hour: ") + err.what());
            }
            add.Reset();
            add.BindAll({db::Value(date), hour});
            add.Execute();
        }
    });
}

Outcome ExportGSFRecordTime(ExchangeEnv& env, const CatalogueEntry& e, const std::string&) {
    return RunExport(env, {e.ProposedFile(e.item, false), "", "Export error: "}, [&](ExchangeWriter& w, Progress&) {
        w.Line(e.keyword);
        w.Line("Date,Hour");
        for (const auto& r : QueryRows(env.db, "SELECT Date, Hour FROM GSFRecordTime ORDER BY Date, Hour, rowid"))
            w.Plain({r[0].IsNull() ? "" : app::FormatGeneralDate(r[0].AsDate()), TextOf(r[1])});
    });
}

// ---- Loss monitors ----

Outcome ImportLossMonitor(ExchangeEnv& env, const CatalogueEntry& e, const std::string&) {
    ImportSpec spec;
    spec.confirm = "Continue to import may change all the existing data!\r\nAre you sure to continue?";
    spec.proposedFile = e.ProposedFile(e.item, true);
    spec.keyword = e.keyword;
    // Covers the four lines ExportLossMonitor writes before its rows: keyword, note, an empty text
    // and the column header.
    spec.skipLines = 4;
    spec.title = "";
    spec.success = "Import successfully completed.";
    spec.successIcon = MsgIcon::Exclamation;
    spec.successTitled = false;
    spec.systemErrorPrefix = "";
    spec.errorTitled = false;
    spec.errorIcon = MsgIcon::None;
    return RunImport(env, spec, [&](ImportSession& s) {
        // The table is replaced whole: the file's entries in its order.
        env.db.Execute("DELETE FROM LossInterface");
        // LIMIT 1 makes this a test for the presence of a row. One area and one region are enough
        // to go on.
        if (QueryRows(env.db, "SELECT 1 FROM LoadArea LIMIT 1").empty())
            s.Stop("LoadArea is not defined. Input stops.", MsgIcon::Exclamation);
        if (QueryRows(env.db, "SELECT 1 FROM Region LIMIT 1").empty())
            s.Stop("Region is not defined. Input stops.", MsgIcon::Exclamation);
        db::Statement add = env.db.Prepare("INSERT INTO LossInterface (LossInterfaceName, Monitored) VALUES (?1, ?2)");
        Fields f;
        while (s.file.ReadRecord(2, f)) {
            // A name longer than its column stops the import.
            CheckFieldWidth(s, "LossInterface", "LossInterfaceName", f[0]);
            add.Reset();
            // Only the word TRUE, in any letter case and with spaces around it, switches
            // monitoring on: " true " gives true, while "YES", "1" and an empty field give false.
            // The name is bound as read, without trimming.
            add.BindAll({f[0], EqualsNoCase(TrimCopy(f[1], " "), "TRUE")});
            add.Execute();
        }
    });
}

Outcome ExportLossMonitor(ExchangeEnv& env, const CatalogueEntry& e, const std::string&) {
    ExportSpec spec{e.ProposedFile(e.item, false), "", ""};
    spec.errorIcon = MsgIcon::None;  // the bare description
    spec.hourglass = true;
    spec.hourglassToEnd = true;
    return RunExport(env, spec, [&](ExchangeWriter& w, Progress&) {
        // The reader skips exactly these four lines, so adding or dropping one here would shift
        // where its first record begins.
        WriteKeywordLine(w, e.keyword);
        WriteTexts(w, {"", "Monitor can be set to TRUE or FALSE."});
        WriteTexts(w, {""});
        WriteTexts(w, {"Area/Region Name", "Monitor"});
        // LossInterfaceID settles the order of equal names. The null test precedes AsBool, so a
        // Null monitor is written as False.
        for (const auto& r : QueryRows(env.db, "SELECT LossInterfaceName, Monitored FROM LossInterface "
                                               "ORDER BY LossInterfaceName, LossInterfaceID"))
            w.Plain({TextOf(r[0]), !r[1].IsNull() && r[1].AsBool() ? "True" : "False"});
    });
}

// ---- Conditional constraints ----

Outcome ImportConditionalConstraint(ExchangeEnv& env, const CatalogueEntry& e, const std::string&) {
    // Works in two passes over the file. The first checks each record's element type, and for
    // areas and generators also the name, logging every mismatch instead of stopping at the first.
    // The second runs only when nothing failed, and it alone changes the table.
    ImportSpec spec;
    spec.hourglass = MainHourglass::FileChosen;
    spec.confirm = "Continue to import may change all the existing data!\r\nContinue?";
    spec.proposedFile = e.ProposedFile(e.item, true);
    // The writer puts no keyword line in this file, only the column header, so there is nothing to
    // test for and a single line to skip.
    spec.test = KeywordTest::None;
    spec.skipLines = 1;
    spec.title = "Import Data";
    spec.errorTitled = false;
    spec.closingFirst = true;
    spec.closingOverFullBar = false;  // the bar does not move
    return RunImport(env, spec, [&](ImportSession& s) {
        s.progress.Start(100);
        // Names compare as the case compares them: case aside, blanks count.
        const NameMap areas(env.db, "SELECT LoadAreaName, LoadAreaID FROM LoadArea", NameMap::Match::AsWritten);
        const NameMap units(env.db, "SELECT GeneratorName, GeneratorKey FROM Generator", NameMap::Match::AsWritten);
        // Types that are accepted without looking up their element name. The type is upper-cased
        // before the lookup, so entries here must be in upper case to match.
        static const std::set<std::string> kUnchecked = {"BRANCH",    "RIGHT HAND SIDE", "HVDC",
                                                         "INTERFACE", "NOMOGRAM",        "SIMULATION"};
        Fields f;
        bool failed = false;
        while (s.file.ReadRecord(7, f)) {
            // Trims spaces and raises ASCII letters, so " Area " is compared as "AREA". The second
            // pass stores the type through the same steps, so the value checked is the value
            // stored.
            const std::string type = ToUpper(TrimCopy(f[3], " "));
            // The log shows the record as its fields run together with no separator: "CC1", "IF"
            // appear as "CC1IF".
            std::string all;
            for (const auto& field : f) all += field;
            if (type == "AREA" || type == "GENERATOR") {
                // The name is looked up untrimmed because the maps were loaded AsWritten: " W1"
                // does not find "W1". It is also stored untrimmed below.
                if (!(type == "AREA" ? areas : units).Find(f[5])) {
                    s.log.Line(" No found for element '" + f[5] + "' from record: " + all, 5);
                    failed = true;
                }
            } else if (!kUnchecked.contains(type)) {
                s.log.Line(" No support for Type '" + type + "' from record: " + all, 3);
                failed = true;
            }
        }
        // The log is closed before it is handed to the viewer, and the viewer is called only if
        // one is set. The throw leaves before the DELETE below, so a file that fails the check
        // does not reach the table.
        if (failed) {
            s.log.Close();
            env.prompt.MessageBox("Error was found in the import file.\r\nImport was terminated.", app::MsgButtons::OK,
                                  MsgIcon::Exclamation);
            if (env.openInNotepad) env.openInNotepad(s.log.Path());
            throw ImportStop{Outcome::Rejected};
        }
        // The check pass has read to the end of the file. Without going back, the loop below would
        // find no record and the table would be left empty.
        s.Rewind();
        env.db.Execute("DELETE FROM ConditionalConstraint");
        db::Statement add = env.db.Prepare("INSERT INTO ConditionalConstraint (Name, IFTHEN, EquationID, ElementType, "
                                           "ElementAttribute, ElementName, Coefficient) VALUES (?1, ?2, ?3, ?4, ?5, "
                                           "?6, ?7)");
        while (s.file.ReadRecord(7, f)) {
            // A coefficient keeps seven significant digits, so 0.123456789 is stored as 0.1234568.
            // A text that is no number stops the import with the column named.
            double coefficient = 0;
            try {
                // Single precision, written into the statement in general form (seven digits).
                coefficient = SingleGeneral(ToNumber(f[6]));
            } catch (const ExchangeError& err) {
                s.Fail(std::string("Coefficient: ") + err.what());
            }
            // Blanks around the texts are dropped; tabs inside the quotes stay.
            const std::vector<std::string> texts{TrimCopy(f[0], " "),          ToUpper(TrimCopy(f[1], " ")),
                                                 TrimCopy(f[2], " "),          ToUpper(TrimCopy(f[3], " ")),
                                                 ToUpper(TrimCopy(f[4], " ")), f[5]};
            // A text longer than its column stops the import.
            for (const auto& [column, text] :
                 {std::pair<const char*, const std::string&>{"Name", texts[0]}, {"IFTHEN", texts[1]},
                  {"EquationID", texts[2]}, {"ElementType", texts[3]}, {"ElementAttribute", texts[4]},
                  {"ElementName", texts[5]}})
                CheckFieldWidth(s, "ConditionalConstraint", column, text);
            add.Reset();
            // IFTHEN, ElementType and ElementAttribute arrive here in upper case, while Name,
            // EquationID and ElementName keep the letter case of the file.
            add.BindAll({texts[0], texts[1], texts[2], texts[3], texts[4], texts[5], coefficient});
            add.Execute();
        }
    });
}

// Writes one header line and then the rows, sorted by the six text columns. The final rowid keeps
// rows that differ only in their coefficient in a fixed order.
Outcome ExportConditionalConstraint(ExchangeEnv& env, const CatalogueEntry& e, const std::string&) {
    ExportSpec spec{e.ProposedFile(e.item, false), "", "Export error: "};
    spec.barHiddenBeforeErrorBox = true;
    return RunExport(env, spec, [&](ExchangeWriter& w, Progress& p) {
        w.Line("CC Name,If_Then,Equation ID,Element Type,Element Attribute,Element Name,Coefficient");
        const auto rows = QueryRows(env.db, "SELECT Name, IFTHEN, EquationID, ElementType, ElementAttribute, "
                                            "ElementName, Coefficient FROM ConditionalConstraint ORDER BY Name, IFTHEN, "
                                            "EquationID, ElementType, ElementAttribute, ElementName, rowid");
        if (!rows.empty()) p.Start(static_cast<int>(rows.size()));
        for (const auto& r : rows) {
            Fields line;
            for (std::size_t i = 0; i < 6; ++i) line.push_back(TextOf(r[i]));
            // The seventh column is a number, so it takes its text from XValue::Number and not
            // from TextOf like the six before it.
            line.push_back(XValue::Number(r[6]).text);
            w.Plain(line);
            p.Step();
        }
    });
}

}  // namespace

// The readers and writers above are local to this source file, so the catalogue gets them only
// through this function. Each kind registers both under the same key.
void RegisterMiscellaneousKinds(Catalogue& c) {
    // Loss monitors are named entries.
    AddNameColumns("LossMonitorCsv",
                   {{.column = 0, .what = "loss monitor", .existing = "SELECT LossInterfaceName FROM LossInterface"}});
    // The last argument equals the skipLines the reader sets in its ImportSpec, here 4 and for the
    // other kinds 1, 2 and 2. A change to a file's leading lines touches both places.
    c.RegisterReader("LossMonitorCsv", ImportLossMonitor, 4);
    c.RegisterWriter("LossMonitorCsv", ExportLossMonitor);
    c.RegisterReader("ConditionalConstraintCsv", ImportConditionalConstraint, 1);
    c.RegisterWriter("ConditionalConstraintCsv", ExportConditionalConstraint);
    c.RegisterReader("HolidayDefinitionCsv", ImportHolidayDefinition, 2);
    c.RegisterWriter("HolidayDefinitionCsv", ExportHolidayDefinition);
    c.RegisterReader("GSFRecordTimeCsv", ImportGSFRecordTime, 2);
    c.RegisterWriter("GSFRecordTimeCsv", ExportGSFRecordTime);
}

}  // namespace tq::csvx
