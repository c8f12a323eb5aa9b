// Post-contingency events with the circuits each opens or closes and the
// units each takes out, read whole before anything changes.
#include "app/core/csvx/ConstraintKinds.h"
#include "app/core/csvx/KindHelpers.h"
#include "app/core/csvx/NetworkKinds.h"

#include <cmath>

namespace tq::csvx {

namespace {

using app::MsgIcon;
using Fields = std::vector<std::string>;

// Reads a file of post-contingency events into memory, then replaces three tables with what it
// read, and writes those tables back out in the same layout. A record with a filled first field
// opens an event, and the CKT and GEN records after it, blank in that field, belong to the event
// opened last. The event's ID ties the circuit and unit rows to it in the database. The exporter's
// four heading rows and its field order have to stay in step with what the importer tests, skips
// and reads.
const char* const kEventsTitle = "Import Post-Contingency Events";

// One CKT record, held until the tables are rewritten. The bus numbers and circuit ID are kept as
// well as looked up, since the stored row carries them even when no branch matches.
struct EventCircuit {
    long long from, to;
    std::string ckt;
    bool close;
    std::string where;  // the file and line of its record
};
// One GEN record. It has no field for a capacity change, as the file carries none and the insert
// supplies fixed values.
struct EventUnit {
    long long bus;
    std::string unit;
    std::string where;
};
// Circuits and units stay in file order, so their rowids rise in that order and the exporter,
// which sorts by rowid, gives it back.
struct Event {
    long long id;
    std::string name, description;
    // Both are filled through a cast to float, so they hold single precision in spite of their
    // type.
    double frequency, duration;
    bool active;
    std::vector<EventCircuit> circuits;
    std::vector<EventUnit> units;
};

// A number rounded to a whole number, halves to the even number.
long long Rounded(const std::string& text) { return static_cast<long long>(RoundHalfEven(LeadingNumber(Trim(text)))); }

// A bus number of a circuit or unit line: a number rounded to a whole
// number, a half to the even one (a number beyond 32 bits stops the import
// naming its column); any other text is read by its leading number (an
// element not found is logged when the events are stored).
long long BusNumber(const ImportSession& s, const std::string& text, const char* column) {
    // Text such as "101A" is no number as a whole, so it takes the lenient branch and gives 101
    // instead of stopping on the column.
    const std::string t = Trim(text);
    return IsNumberText(t) ? LongAt(s, t, column) : Rounded(t);
}

// Works in two phases: every record is checked and collected in memory first, and only then are
// the tables emptied and filled. A refusal while reading therefore comes before the first DELETE.
Outcome ImportPostContingencyEvents(ExchangeEnv& env, const CatalogueEntry& e, const std::string&) {
    ImportSpec spec;
    spec.confirm = "Continue to import may change all the existing Post-Contingency events!\r\nAre you sure to continue?";
    spec.confirmIcon = MsgIcon::Information;
    spec.confirmTitle = spec.title = kEventsTitle;
    spec.proposedFile = e.ProposedFile(e.item, true);
    // The session's own keyword test is turned off because the body makes a stricter one, which
    // also wants four whole lines.
    spec.test = KeywordTest::None;
    spec.skipLines = 1;
    spec.systemErrorPrefix = "Import error:";
    spec.closingFirst = true;
    return RunImport(env, spec, [&](ImportSession& s) {
        // The keyword test: the first field of line 1, and four whole lines.
        {
            // A second reader on the same path looks at the heading, so the position of s.file is
            // not moved by the test.
            ExchangeReader head(s.file.Path());
            std::string line1, rest;
            bool complete = head.ReadLine(line1);
            for (int i = 0; i < 3 && complete; ++i) complete = head.ReadLine(rest);
            if (!complete || !KeywordFieldTest(line1, e.keyword)) {
                const std::string text = "Import file is not in the proper format or corrupt header.!";
                s.log.Quoted({}, text);
                s.Stop(text, MsgIcon::Critical, kEventsTitle);
            }
        }
        // Together with skipLines = 1 this passes the four heading rows, leaving the reader at the
        // first event.
        s.file.SkipLines(3);
        // The box names the file and the events read so far; the log line also the line and column.
        const auto refuse = [&](const std::string& text, int column) {
            // The log line is written before Stop, which ends the import. The column is the
            // zero-based field index: 0 for the ID, 1 for the tag.
            s.log.Quoted({}, text, column);
            s.Stop(text, MsgIcon::Critical, kEventsTitle);
        };
        std::vector<Event> events;
        Fields f;
        // A file ending inside a record is refused by the reader before any change.
        while (s.file.ReadRecord(6, f)) {
            // Trimmed first, so a field of blanks alone marks a circuit or unit line just as an
            // empty one does.
            const std::string first = Trim(f[0]);
            // The count is of events already opened: a bad tag under the third event reports 3,
            // while a bad ID on the record that would open the third reports 2.
            const std::string where = "Error in import file " + s.file.Path() + " in Contingency " +
                                      std::to_string(events.size());
            if (!first.empty()) {
                // An ID of 0, or a negative one such as -3, is refused here.
                if (!(LeadingNumber(first) > 0)) refuse(where, 0);
                // A name or description longer than its column stops the import.
                CheckFieldWidth(s, "PostContingency", "Name", f[1]);
                CheckFieldWidth(s, "PostContingency", "Description", f[2]);
                // Active is the text "1" exactly.
                events.push_back({Rounded(first), f[1], f[2], static_cast<float>(LeadingNumber(Trim(f[3]))),
                                  static_cast<float>(LeadingNumber(Trim(f[4]))),
                                  IsYesWordField(f[5], "1", WordMatch::Exact), {}, {}});
                continue;
            }
            // Blanks around the tag and its case are ignored, so " ckt " is taken as CKT.
            const std::string tag = ToUpper(Trim(f[1]));
            if (tag != "CKT" && tag != "GEN") refuse(where + ". Incorrect event tag (CKT, GEN).", 1);
            // A circuit or unit line needs an event to hang on; events.back() below is undefined
            // on an empty vector, so this check has to stay ahead of it.
            if (events.empty()) s.Fail("a " + tag + " line comes before the first event");
            if (tag == "CKT") {
                CheckFieldWidth(s, "PostContingencyCircuits", "CktID", f[4]);
                // The operation is stored as closing unless the field reads OPEN. The record's
                // place is taken now because the branch is looked up after the reader has moved
                // on.
                events.back().circuits.push_back(
                    {BusNumber(s, f[2], "column 3 (FromBus)"), BusNumber(s, f[3], "column 4 (ToBus)"), f[4],
                     !IsYesWordField(f[5], "OPEN"), s.file.Where()});
            } else {
                // A unit line has one bus where a circuit line has two, so its ID sits one field
                // earlier, in f[3]. The record is still read as six fields, and the last two are
                // not used.
                CheckFieldWidth(s, "PostContingencyUnits", "UnitID", f[3]);
                events.back().units.push_back({BusNumber(s, f[2], "column 3 (Bus)"), f[3], s.file.Where()});
            }
        }

        // Reached only when the whole file has been read. The old events go entirely, so a file
        // with headings and no records leaves the three tables empty.
        env.db.Execute("DELETE FROM PostContingency");
        env.db.Execute("DELETE FROM PostContingencyCircuits");
        env.db.Execute("DELETE FROM PostContingencyUnits");
        if (!events.empty()) s.progress.Start(static_cast<int>(events.size()));
        // The match is on from-bus, to-bus and circuit ID in the order the file gives them. Where
        // several branches share all three, the one with the lowest rowid is taken.
        db::Statement branch = env.db.Prepare("SELECT BranchID FROM Branch WHERE FromBus = ?1 AND ToBus = ?2 AND CKT = ?3 "
                                              "ORDER BY rowid LIMIT 1");
        db::Statement unit = env.db.Prepare("SELECT GeneratorKey FROM Generator WHERE BusID = ?1 AND GeneratorID = ?2 "
                                            "ORDER BY rowid LIMIT 1");
        // The index is kept for the log, which names an event by its position: the third event is
        // "# 3" even if its ID is 50.
        for (std::size_t n = 0; n < events.size(); ++n) {
            const Event& ev = events[n];
            const std::string number = std::to_string(n + 1);
            // Frequency and duration go in as their general text (seven significant digits).
            env.db.Execute("INSERT INTO PostContingency (ID, Name, Description, Frequency, Duration, Active) "
                           "VALUES (?1, ?2, ?3, ?4, ?5, ?6)",
                           {ev.id, ev.name, ev.description, SingleGeneral(ev.frequency), SingleGeneral(ev.duration),
                            ev.active});
            for (const auto& c : ev.circuits) {
                // The statement is shared by all circuits and may still stand on the last one's
                // row, so it is reset before new values are bound.
                branch.Reset();
                branch.BindAll({c.from, c.to, c.ckt});
                db::Value key;
                if (branch.Step()) key = branch.GetValue(0);
                // The key stays Null when no branch matches or the branch has no BranchID. Either
                // case is logged against the record's line and does not stop the import; the
                // circuit is stored with a Null TQBranchID.
                if (key.IsNull())
                    s.log.LineFor(c.where, QuotedLine({XValue::Text("Tarvolen Branch not found for contingency # " +
                                                                    number + " (CKT " + std::to_string(c.from) + " " +
                                                                    std::to_string(c.to) + " " + c.ckt + ")")}));
                env.db.Execute("INSERT INTO PostContingencyCircuits (ContingencyID, TQBranchID, FromBus, ToBus, CktID, "
                               "Operation) VALUES (?1, ?2, ?3, ?4, ?5, ?6)",
                               {ev.id, key, c.from, c.to, c.ckt, c.close});
            }
            for (const auto& u : ev.units) {
                unit.Reset();
                unit.BindAll({u.bus, u.unit});
                db::Value key;
                if (unit.Step()) key = unit.GetValue(0);
                // As with circuits, a unit without a generator is logged and still stored, with a
                // Null TQGenID beside its bus and unit ID.
                if (key.IsNull())
                    s.log.LineFor(u.where, QuotedLine({XValue::Text("Tarvolen Generator not found for contingency # " +
                                                                    number + " (GEN " + std::to_string(u.bus) + " " +
                                                                    u.unit + ")")}));
                // Every imported unit goes fully out.
                env.db.Execute("INSERT INTO PostContingencyUnits (ContingencyID, TQGenID, Bus, UnitID, CapChangeUnit, "
                               "CapChangeInPer, CapChangeInMW) VALUES (?1, ?2, ?3, ?4, 1, -100, 0)",
                               {ev.id, key, u.bus, u.unit});
            }
            // One step for each event, to match the total given to Start.
            s.progress.Step();
        }
    });
}

// Writes each event followed by its circuits and then its units, the grouping the importer relies
// on to know which event a line belongs to.
Outcome ExportPostContingencyEvents(ExchangeEnv& env, const CatalogueEntry& e, const std::string&) {
    return RunExport(env, {e.ProposedFile(e.item, false), "Export Post-Contingency Events", "Export error: "},
                     [&](ExchangeWriter& w, Progress& p) {
                         // The keyword has to be the first field of the first row, since the
                         // importer tests exactly that field.
                         WriteTexts(w, {e.keyword, "Please don't change these first four (4) rows, or this file may "
                                                   "not be valid anymore!"});
                         WriteTexts(w, {"ID#", "Name", "Description", "Frequency", "Duration", "Active"});
                         // This row and the next show the layouts of the two detail lines; their
                         // blank first field mirrors the real records.
                         WriteTexts(w, {"", "CKT", "FromBus", "ToBus", "CktID", "Operation"});
                         WriteTexts(w, {"", "GEN", "Bus", "UnitID"});
                         const auto events = QueryRows(env.db, "SELECT ID, Name, Description, Frequency, Duration, "
                                                               "Active FROM PostContingency ORDER BY rowid");
                         if (!events.empty()) p.Start(static_cast<int>(events.size()));
                         for (const auto& ev : events) {
                             // Active goes out as 1 or 0, with Null as 0; the importer takes only
                             // the text "1" as active.
                             w.Quoted({XValue::Number(ev[0]), XValue::Of(ev[1]), XValue::Of(ev[2]),
                                       XValue::Number(ev[3]), XValue::Number(ev[4]),
                                       XValue::Number(db::Value(!ev[5].IsNull() && ev[5].AsBool() ? 1 : 0))});
                             // The empty first text is what makes the importer read this as a
                             // detail line. A Null Operation is written as OPEN.
                             for (const auto& c : QueryRows(env.db, "SELECT FromBus, ToBus, CktID, Operation FROM "
                                                                    "PostContingencyCircuits WHERE ContingencyID = ?1 "
                                                                    "ORDER BY rowid",
                                                            {ev[0]}))
                                 w.Quoted({XValue::Text(""), XValue::Text("CKT"), XValue::Number(c[0]),
                                           XValue::Number(c[1]), XValue::Of(c[2]),
                                           XValue::Text(!c[3].IsNull() && c[3].AsBool() ? "CLOSE" : "OPEN")});
                             // Two empty texts fill the line up to the six fields the importer
                             // reads for every record.
                             for (const auto& u : QueryRows(env.db, "SELECT Bus, UnitID FROM PostContingencyUnits WHERE "
                                                                    "ContingencyID = ?1 ORDER BY rowid",
                                                            {ev[0]}))
                                 w.Quoted({XValue::Text(""), XValue::Text("GEN"), XValue::Number(u[0]), XValue::Of(u[1]),
                                           XValue::Text(""), XValue::Text("")});
                             p.Step();
                         }
                     });
}

}  // namespace

// Reader and writer share one key. The 4 agrees with the heading rows the reader passes, one by
// skipLines and three by SkipLines.
void RegisterPostContingencyKinds(Catalogue& c) {
    c.RegisterReader("PostContingencyEventsCsv", ImportPostContingencyEvents, 4);
    c.RegisterWriter("PostContingencyEventsCsv", ExportPostContingencyEvents);
}

}  // namespace tq::csvx
