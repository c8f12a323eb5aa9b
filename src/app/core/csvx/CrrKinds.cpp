// Congestion revenue rights: the rights, their sources and sinks, and the
// pairs that tie each right to its sources and sinks.
#include "app/core/csvx/ConstraintKinds.h"
#include "app/core/csvx/KindHelpers.h"
#include "app/core/csvx/NetworkKinds.h"

#include <algorithm>
#include <cstdio>
#include <map>

namespace tq::csvx {

namespace {

using app::MsgButtons;
using app::MsgIcon;
using app::MsgResult;
using Fields = std::vector<std::string>;

const char* const kTitle = "Import Data";
const char* const kPartial = "Importing was partially complete. Please refer message in log file.\r\n"
                             "Do you want to open log file?";

// Builds the settings that the five imports below share. Callers that need something else change
// the returned spec before RunImport, as those that set another hourglass do. The skip count has
// to match the lines that stand above the records in the file.
ImportSpec CrrSpec(const CatalogueEntry& e, const std::string& confirm, int skip, const std::string& errorPrefix) {
    ImportSpec spec;
    // An empty confirm text leaves spec.confirm as it was constructed. The pair import relies on
    // this because it has already put its own question to the user.
    if (!confirm.empty()) spec.confirm = confirm + "\r\nAre you sure to continue?";
    spec.confirmTitle = spec.title = kTitle;
    spec.proposedFile = e.ProposedFile(e.item, true);
    spec.keyword = e.keyword;
    spec.skipLines = skip;
    spec.systemErrorPrefix = errorPrefix;
    spec.rejected = kPartial;
    spec.rejectedIcon = MsgIcon::Information;
    spec.hourglass = MainHourglass::Records;
    spec.closingFirst = true;
    // The log is made anew once the chosen file is open.
    spec.logAt = ImportSpec::LogAt::AfterFile;
    return spec;
}

// A key: a fraction goes to the nearest whole number, a half to the even one.
std::int32_t Whole(const ImportSession& s, const std::string& text, const std::string& column) {
    return LongAt(s, Trim(text), column);
}
double Number(const ImportSession& s, const std::string& text, const std::string& column) {
    return SingleAt(s, Trim(text), column);
}

// A date of the file: "#yyyy-mm-dd#" or "#m/d/yyyy#".
OleDateTime CrrDate(const ImportSession& s, const std::string& field, const std::string& column) {
    const std::string text = Trim(field);
    OleDateTime date = OleDateTime::Invalid();
    // More than two characters are required so that something is left between the two marks: "##"
    // stays invalid and is reported below.
    if (text.size() > 2 && text.front() == '#' && text.back() == '#') {
        const std::string inner = text.substr(1, text.size() - 2);
        int m = 0, d = 0, y = 0;
        char tail = 0;
        if (inner.find('/') != std::string::npos) {
            // The extra %c catches text after the year. "3/31/2024" converts three items and is
            // taken as y=2024, m=3, d=31, while "3/31/2024x" converts four and the date stays
            // invalid. Month comes first in the file, but SetDateTime is given the year first.
            if (std::sscanf(inner.c_str(), "%d/%d/%d%c", &m, &d, &y, &tail) == 3) date.SetDateTime(y, m, d);
        } else {
            date = OleDateTime::FromDbText(inner);
        }
    }
    if (!date.IsValid()) s.Fail(column + ": '" + field + "' is not a date (#yyyy-mm-dd# or #m/d/yyyy#)");
    return date;
}

// Tests for Null before reading the date, so a right without a start or end date is exported as a
// Null and not as some default day.
XValue DateOrNull(const db::Value& v) { return v.IsNull() ? XValue::Null() : XValue::Date(v.AsDate()); }

// ---- Rights ----

Outcome ExportCrrGeneral(ExchangeEnv& env, const CatalogueEntry& e, const std::string&) {
    // Writes the keyword, three lines of notes and the column names, then one quoted record per
    // right. These five lines are what ImportCrrGeneral skips, so adding or removing one means
    // changing the counts there and in RegisterCrrKinds too.
    return RunExport(env, {e.ProposedFile(e.item, false), "Export CRR General"}, [&](ExchangeWriter& w, Progress& p) {
        WriteKeywordLine(w, e.keyword);
        WriteTexts(w, {"CRR_ID/CRR_Title/Start_Date/End_Date and MW will be save in database."});
        WriteTexts(w, {"Start Date and End Date need to be #mm/dd/yyyy#  format."});
        WriteTexts(w, {"Time pattern will be 'All', 'Onpeak' or 'Offpeak'."});
        WriteTexts(w, {"CRR_ID", "CRR_Title", "Start_Date", "End_Date", "MW", "Pattern", "Type"});
        // The column order here is the field order of the file, which the import reads back by
        // position. The rowid breaks ties between equal IDs, so repeated exports keep one order.
        const auto rows = QueryRows(
            env.db, "SELECT ID, Name, StartDate, EndDate, FTRMW, TimePattern, FTRType FROM FTR ORDER BY ID, rowid");
        if (!rows.empty()) p.Start(static_cast<int>(rows.size()));
        for (const auto& r : rows) {
            w.Quoted({XValue::Number(r[0]), TextOrNull(r[1]), DateOrNull(r[2]), DateOrNull(r[3]), XValue::Number(r[4]),
                      TextOrNull(r[5]), TextOrNull(r[6])});
            p.Step();
        }
    });
}

// Replaces the whole FTR table: the old rights are deleted first, then each record of the file
// becomes one new row. Rights that are not in the file are therefore gone afterwards.
Outcome ImportCrrGeneral(ExchangeEnv& env, const CatalogueEntry& e, const std::string&) {
    const ImportSpec spec =
        CrrSpec(e, "Import will change the CRRs definition in existing database.", 5, "ImportCRR_General error:");
    return RunImport(env, spec, [&](ImportSession& s) {
        env.db.Execute("DELETE FROM FTR");
        db::Statement add = env.db.Prepare("INSERT INTO FTR (ID, Name, StartDate, EndDate, FTRMW, TimePattern, FTRType) "
                                           "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7)");
        Fields f;
        while (s.file.ReadRecord(7, f)) {
            // The three known patterns are stored in one spelling whatever the case in the file,
            // so "ONPEAK" and "onpeak" both become "Onpeak". Other text is kept as written, apart
            // from the trimming.
            std::string pattern = Trim(f[5]);
            const std::string upper = ToUpper(pattern);
            if (upper == "ALL") pattern = "All";
            else if (upper == "ONPEAK") pattern = "Onpeak";
            else if (upper == "OFFPEAK") pattern = "Offpeak";
            // A text wider than its column does not fit it.
            CheckFieldWidth(s, "FTR", "Name", Trim(f[1]));
            CheckFieldWidth(s, "FTR", "TimePattern", pattern);
            CheckFieldWidth(s, "FTR", "FTRType", Trim(f[6]));
            // Values in braces are evaluated from left to right, so when several fields of a
            // record are bad, the leftmost converted one is met first. The order must also stay
            // that of ?1 to ?7 in the insert.
            db::Params values{Whole(s, f[0], "CRR_ID"),
                              Trim(f[1]),
                              CrrDate(s, f[2], "Start_Date"),
                              CrrDate(s, f[3], "End_Date"),
                              Number(s, f[4], "MW"),
                              pattern,
                              Trim(f[6])};
            // One prepared insert serves all records, so it has to be reset before the next set of
            // values is bound.
            add.Reset();
            add.BindAll(values);
            add.Execute();
        }
    });
}

// ---- Sources and sinks ----

Outcome ExportCrrSourceSinkList(ExchangeEnv& env, const CatalogueEntry& e, const std::string&) {
    // Writes sources and sinks into one list, with the first column telling them apart. The
    // keyword, the note and the column names make up the three lines that the import skips.
    return RunExport(env, {e.ProposedFile(e.item, false), "Export Source and Sink List"}, [&](ExchangeWriter& w, Progress& p) {
        WriteKeywordLine(w, e.keyword);
        WriteTexts(w, {"Type: Source or Sink. SubType: G or LAP or SP or HUB. Please DO NOT include COMMA and QUOTE in any "
                       "data cell. "});
        WriteTexts(w, {"Type", "PNode_ID", "PNode_Name", "PNode_Type", "PNode_Description"});
        const auto sources = QueryRows(env.db, "SELECT ID, Name, SubType, Description FROM FTR_Source ORDER BY ID, rowid");
        if (sources.empty()) return;  // the sinks follow only sources
        const auto sinks = QueryRows(env.db, "SELECT ID, Name, SubType, Description FROM FTR_Sink ORDER BY ID, rowid");
        // Both tables go through the same loop because their queries return the same columns in
        // the same order. Progress is started anew for the sinks with their own row count.
        for (const auto& [word, rows] : {std::pair{"Source", &sources}, std::pair{"Sink", &sinks}}) {
            if (!rows->empty()) p.Start(static_cast<int>(rows->size()));
            for (const auto& r : *rows) {
                w.Quoted({XValue::Text(word), XValue::Number(r[0]), TextOrNull(r[1]), TextOrNull(r[2]), TextOrNull(r[3])});
                p.Step();
            }
        }
    });
}

// Splits one file over two tables, both emptied first. The word in the first field picks the
// prepared insert, so the two statements must keep the same parameter order for the shared binding
// code.
Outcome ImportCrrSourceSinkList(ExchangeEnv& env, const CatalogueEntry& e, const std::string&) {
    ImportSpec spec = CrrSpec(e, "Import will change the CRRs source and sink List in existing database.", 3,
                              "Import Source and Sink List error:");
    spec.hourglass = MainHourglass::FileChosen;
    return RunImport(env, spec, [&](ImportSession& s) {
        env.db.Execute("DELETE FROM FTR_Source");
        env.db.Execute("DELETE FROM FTR_Sink");
        db::Statement source =
            env.db.Prepare("INSERT INTO FTR_Source (ID, Name, SubType, Description) VALUES (?1, ?2, ?3, ?4)");
        db::Statement sink = env.db.Prepare("INSERT INTO FTR_Sink (ID, Name, SubType, Description) VALUES (?1, ?2, ?3, ?4)");
        Fields f;
        while (s.file.ReadRecord(5, f)) {
            const std::string type = ToUpper(Trim(f[0]));
            // The pointer is both the choice of table and the test for a usable record. Case does
            // not matter, and a record with another word is passed over without a log line.
            db::Statement* add = type == "SOURCE" ? &source : type == "SINK" ? &sink : nullptr;
            if (!add) continue;
            std::string description = Trim(f[4]);
            // A blank description is stored as a single space, which keeps it distinct from a
            // Null. For example, an empty field gives " ", while "#null#" in any case gives a Null
            // further down.
            if (description.empty()) description = " ";
            const char* table = add == &source ? "FTR_Source" : "FTR_Sink";
            CheckFieldWidth(s, table, "Name", Trim(f[2]));
            CheckFieldWidth(s, table, "SubType", Trim(f[3]));
            CheckFieldWidth(s, table, "Description", description);
            // #NULL#: no description (the writer's form of a Null).
            db::Params values{Whole(s, f[1], "PNode_ID"), Trim(f[2]), Trim(f[3]),
                              ToUpper(description) == "#NULL#" ? db::Value() : db::Value(description)};
            add->Reset();
            add->BindAll(values);
            add->Execute();
        }
    });
}

// ---- Pairs ----

Outcome ExportCrrPair(ExchangeEnv& env, const CatalogueEntry& e, const std::string&) {
    // Writes one record per source or sink of a right. The inner join leaves out elements whose
    // right is not in FTR. The two text lines between the keyword and the column names count
    // towards the four lines that the import skips.
    return RunExport(env, {e.ProposedFile(e.item, false), "Export CRR Pairs"}, [&](ExchangeWriter& w, Progress& p) {
        WriteKeywordLine(w, e.keyword);
        WriteTexts(w, {"CRR_ID/SourceID/Sink_ID will be save in database. CRR_Name are only for information."});
        WriteTexts(w, {"."});
        WriteTexts(w, {"CRR_ID", "CRR_Title", "Type", "PNode_ID", "PNode_Weight", "PNode_Name"});
        const auto rows = QueryRows(
            env.db, "SELECT FTR_Element.FTRID, FTR.Name, FTR_Element.ElementType, FTR_Element.ElementID, "
                    "FTR_Element.ElementWeight FROM FTR INNER JOIN FTR_Element ON FTR_Element.FTRID = FTR.ID "
                    "ORDER BY FTR.ID, FTR_Element.ElementType, FTR_Element.ElementID, FTR.rowid, FTR_Element.rowid");
        if (!rows.empty()) p.Start(static_cast<int>(rows.size()));
        for (const auto& r : rows) {
            // A type other than Source and Sink has no node table: its name is left empty.
            const std::string type = r[2].IsNull() ? "" : r[2].AsText();
            std::string name;
            // The comparison is exact and relies on the spelling "Source" and "Sink" that
            // ImportCrrPair stores. Of several nodes with one ID the first by rowid gives the
            // name.
            const char* sql = type == "Source" ? "SELECT Name FROM FTR_Source WHERE ID = ?1 ORDER BY rowid LIMIT 1"
                              : type == "Sink" ? "SELECT Name FROM FTR_Sink WHERE ID = ?1 ORDER BY rowid LIMIT 1"
                                               : nullptr;
            if (sql) {
                const auto found = QueryRows(env.db, sql, {r[3]});
                // A node that is not in its table, or has a Null name, leaves the name empty, and
                // the record is still written.
                if (!found.empty() && !found[0][0].IsNull()) name = found[0][0].AsText();
            }
            w.Quoted({XValue::Number(r[0]), TextOrNull(r[1]), TextOrNull(r[2]), XValue::Number(r[3]), XValue::Number(r[4]),
                      XValue::Text(name)});
            p.Step();
        }
    });
}

// Asks first how the file identifies its nodes, then replaces all pairs. With Yes the ID field is
// stored as given. With No the name field is looked up among the sources or sinks now in the
// database, so those must have been imported before the pairs.
Outcome ImportCrrPair(ExchangeEnv& env, const CatalogueEntry& e, const std::string&) {
    const MsgResult answer = env.prompt.MessageBox(
        "Import will change the CRRs source and sink pair in existing database.\r\nDo you use PNode ID as identifier for "
        "PNode?\r\nYes: use PNode ID,\r\nNo: use PNode Name,\r\nCancel: stop the action.",
        MsgButtons::YesNoCancel, MsgIcon::Exclamation, kTitle);
    // Tests for the two wanted answers rather than for Cancel, so any other result of the box also
    // stops before a row is touched.
    if (answer != MsgResult::Yes && answer != MsgResult::No) return Outcome::Cancelled;
    const bool byId = answer == MsgResult::Yes;
    const ImportSpec spec = CrrSpec(e, "", 4, "ImportCRRPair error:");
    return RunImport(env, spec, [&](ImportSession& s) {
        env.db.Execute("DELETE FROM FTR_Element");
        using NameList = std::vector<std::pair<std::string, db::Value>>;
        // The lists are filled only when nodes are found by name. They hold the rows in rowid
        // order and keep duplicates, so a search from the front returns the oldest node of that
        // name. Names are trimmed here and in the record, but their case has to agree.
        NameList sources, sinks;
        if (!byId)
            for (auto [list, table] : {std::pair{&sources, "FTR_Source"}, std::pair{&sinks, "FTR_Sink"}})
                for (const auto& r : QueryRows(env.db, std::string("SELECT ID, Name FROM ") + table + " ORDER BY rowid"))
                    list->emplace_back(Trim(r[1].IsNull() ? "" : r[1].AsText()), r[0]);
        db::Statement add = env.db.Prepare(
            "INSERT INTO FTR_Element (FTRID, ElementType, ElementID, ElementWeight) VALUES (?1, ?2, ?3, ?4)");
        Fields f;
        while (s.file.ReadRecord(6, f)) {
            std::string type = Trim(f[2]);
            const std::string upper = ToUpper(type);
            // Gives the two known types the spelling that ExportCrrPair compares with. When IDs
            // are used, another type is stored as written; when names are used, it has no list to
            // search and the record is logged and skipped.
            if (upper == "SOURCE") type = "Source";
            else if (upper == "SINK") type = "Sink";
            // A node found by name comes first: a record whose name is not
            // found is logged whatever its other fields hold.
            db::Value node;
            if (!byId) {
                const NameList* list = upper == "SOURCE" ? &sources : upper == "SINK" ? &sinks : nullptr;
                const std::string name = Trim(f[5]);
                if (list)
                    for (const auto& [n, id] : *list)
                        if (n == name) {
                            node = id;
                            break;
                        }
                // Null means that no entry matched or that the matching node has no ID. An ID of 0
                // is treated the same way, so a node numbered 0 cannot be reached by name.
                if (node.IsNull() || node.AsInt64() == 0) {
                    s.log.Line("Accounding to the name, PNode cannot be found: " + f[5]);
                    continue;
                }
            }
            const std::int32_t right = Whole(s, f[0], "CRR_ID");
            CheckFieldWidth(s, "FTR_Element", "ElementType", type);
            // In this mode the ID is converted but not looked up, so a pair can be stored before
            // its node exists.
            if (byId) node = Whole(s, f[3], "PNode_ID");
            db::Params values{right, type, node, Number(s, f[4], "PNode_Weight")};
            // By now node holds an ID from either route, so the insert is the same for both.
            add.Reset();
            add.BindAll(values);
            add.Execute();
        }
    });
}


// ---- Elements of the sources and sinks ----

struct ElementWord {
    // Must be in upper case, because the import raises the field to upper case before comparing.
    const char* word;
    // The code stored in ElementType. It may not be 0, which ImportCrrDef uses for "no match".
    int type;
    const char* name;  // the element's name by identifier
};
// Read in both directions: the import turns a word into its code and the export turns the code
// back. Code 1 is also written out in the SQL of this file that stores aggregated nodes and marks
// monitored buses, so changing it here means changing it there.
const ElementWord kElementWords[] = {
    {"BUS", 1, "SELECT Name FROM Bus WHERE BusID = ?1 ORDER BY rowid LIMIT 1"},
    {"LOADAREA", 2, "SELECT LoadAreaName FROM LoadArea WHERE LoadAreaID = ?1 ORDER BY rowid LIMIT 1"},
    {"HUB", 3, "SELECT PricingZoneName FROM PricingZone WHERE PricingZoneID = ?1 ORDER BY rowid LIMIT 1"}};

// The name of a source's or sink's element; "" when there is none or its type is unknown.
std::string CrrElementName(db::Connection& db, const db::Value& id, const db::Value& type) {
    // Finds the entry for the type code and runs its query with the element's ID. Type 2 with ID
    // 7, for instance, reads LoadAreaName of load area 7. The loop ends at the first matching
    // code, whether or not a row is found.
    for (const auto& w : kElementWords) {
        if (type.IsNull() || type.AsInt64() != w.type) continue;
        const auto found = QueryRows(db, w.name, {id});
        return found.empty() || found[0][0].IsNull() ? "" : found[0][0].AsText();
    }
    return "";
}

// Writes one record per element of a source, then of a sink, with the element's name looked up for
// the reader's benefit. The names of node and element are not read back by ImportCrrDef, which
// goes by the IDs and the type word.
Outcome ExportCrrDef(ExchangeEnv& env, const CatalogueEntry& e, const std::string&) {
    return RunExport(env, {e.ProposedFile(e.item, false), ""}, [&](ExchangeWriter& w, Progress& p) {
        WriteKeywordLine(w, e.keyword);
        WriteTexts(w, {"Type: Source or Sink. Element_Type: BUS or LOADAREA or HUB. Element_Name is for information only."});
        WriteTexts(w, {"Type", "PNode_ID", "PNode_Name", "TQ_Element_ID", "TQ_Element_Name", "TQ_Element_Type",
                       "TQ_Element_Weight"});
        const auto sources = QueryRows(
            env.db, "SELECT FTR_Source.ID, FTR_Source.Name, FTR_Source_Element.ElementID, FTR_Source_Element.ElementType, "
                    "FTR_Source_Element.Weight FROM FTR_Source_Element INNER JOIN FTR_Source ON "
                    "FTR_Source_Element.SourceID = FTR_Source.ID ORDER BY FTR_Source.ID, FTR_Source.rowid, "
                    "FTR_Source_Element.rowid");
        if (sources.empty()) return;  // the sinks follow only source elements
        // Returns the same five columns as the source query, which lets the loop below treat both
        // sides alike by position.
        const auto sinks = QueryRows(
            env.db, "SELECT FTR_Sink.ID, FTR_Sink.Name, FTR_Sink_Element.ElementID, FTR_Sink_Element.ElementType, "
                    "FTR_Sink_Element.Weight FROM FTR_Sink_Element INNER JOIN FTR_Sink ON "
                    "FTR_Sink_Element.SinkID = FTR_Sink.ID ORDER BY FTR_Sink.ID, FTR_Sink.rowid, FTR_Sink_Element.rowid");
        for (const auto& [side, rows] : {std::pair{"Source", &sources}, std::pair{"Sink", &sinks}}) {
            if (!rows->empty()) p.Start(static_cast<int>(rows->size()));
            for (const auto& r : *rows) {
                std::string word;  // an unknown type gets no word
                for (const auto& k : kElementWords)
                    if (!r[3].IsNull() && r[3].AsInt64() == k.type) word = k.word;
                w.Quoted({XValue::Text(side), XValue::Number(r[0]), TextOrNull(r[1]), XValue::Number(r[2]),
                          XValue::Text(CrrElementName(env.db, r[2], r[3])), XValue::Text(word), XValue::Number(r[4])});
                p.Step();
            }
        }
    });
}

// Replaces the elements of all sources and sinks, leaving the sources and sinks themselves alone.
// Records are stored by node ID without checking that the node exists.
Outcome ImportCrrDef(ExchangeEnv& env, const CatalogueEntry& e, const std::string&) {
    ImportSpec spec = CrrSpec(e, "Import will change the CRRs source and sink definition in existing database.", 3,
                                        "ImportCRRDef error:");
    spec.hourglass = MainHourglass::FileChosen;
    return RunImport(env, spec, [&](ImportSession& s) {
        env.db.Execute("DELETE FROM FTR_Source_Element");
        env.db.Execute("DELETE FROM FTR_Sink_Element");
        db::Statement source = env.db.Prepare(
            "INSERT INTO FTR_Source_Element (SourceID, ElementID, ElementType, Weight) VALUES (?1, ?2, ?3, ?4)");
        db::Statement sink =
            env.db.Prepare("INSERT INTO FTR_Sink_Element (SinkID, ElementID, ElementType, Weight) VALUES (?1, ?2, ?3, ?4)");
        Fields f;
        while (s.file.ReadRecord(7, f)) {
            const std::string side = ToUpper(Trim(f[0]));
            db::Statement* add = side == "SOURCE" ? &source : side == "SINK" ? &sink : nullptr;
            if (!add) continue;
            int type = 0;
            // Turns the type word into its code, ignoring case and outer spaces: " hub " gives 3.
            // A word that is not in the table leaves the 0.
            for (const auto& k : kElementWords)
                if (ToUpper(Trim(f[5])) == k.word) type = k.type;
            if (type == 0) {
                s.log.Line(QuotedLine({XValue::Text("Unknown TQ_Element_Type '" + f[5] + "' of " + Trim(f[0]) + " " +
                                                    Trim(f[1]) + ", element " + Trim(f[3]) + ": record skipped.")}));
                continue;
            }
            // The element ID is stored whatever table it belongs to; only together with the type
            // does it say whether a bus, a load area or a pricing zone is meant.
            db::Params values{Whole(s, f[1], "PNode_ID"), Whole(s, f[3], "TQ_Element_ID"), type,
                              Number(s, f[6], "TQ_Element_Weight")};
            add->Reset();
            add->BindAll(values);
            add->Execute();
        }
        // Buses that are elements get their prices monitored (never cleared here).
        env.db.Execute("UPDATE Bus SET ClearingPriceMonitored = -1 WHERE BusID IN (SELECT ElementID FROM "
                       "FTR_Source_Element WHERE ElementType = 1 UNION SELECT ElementID FROM FTR_Sink_Element WHERE "
                       "ElementType = 1)");
    });
}


// ---- Sources and sinks rebuilt from an aggregated pricing node file ----

struct ApNode {
    // Name, season and time of use together identify a node and are compared exactly as they stand
    // in the file. The subtype is not part of the identity and can be replaced by a later row.
    std::string name, season, timeOfUse, subtype;
    // Holds each bus once, in order of first appearance, which is also the order in which the
    // elements are stored.
    std::vector<std::pair<std::int32_t, double>> buses;  // bus, factor (scaled once stored)
};

// An empty part is found in any text, so callers that filter by it must pass something.
bool Contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// The node's name by time of use: the APNode's own for ALL, with the season and On/Off otherwise.
std::string NodeName(const ApNode& n) {
    const std::string tou = ToUpper(n.timeOfUse);
    // Node "A" in season "S1" becomes "A_S1On" or "A_S1Off", which keeps the variants of one node
    // apart in a table that has no season column.
    if (tou == "ON") return n.name + "_" + n.season + "On";
    if (tou == "OFF") return n.name + "_" + n.season + "Off";
    return n.name;
}

// Works in three stages. All rows are first gathered into nodes in memory. The source and sink
// tables are then emptied and written again with scaled weights. Last, the weights are spread over
// the bus load distributions that fit each node's season and time of use. The order matters:
// scaling needs every row of a node, and the last stage reads the scaled factors.
Outcome ImportCrrDefUpdate(ExchangeEnv& env, const CatalogueEntry& e, const std::string&) {
    ImportSpec spec = CrrSpec(e, "Import will change the CRRs source and sink definition in existing database.", 1,
                              "ImportCRRDef error:");
    spec.test = KeywordTest::None;
    spec.hourglass = MainHourglass::FileChosen;
    return RunImport(env, spec, [&](ImportSession& s) {
        const auto logLine = [&](const std::string& text) { s.log.Line(QuotedLine({XValue::Text(text)})); };
        // Lines about the distributions the nodes make, after the file is read.
        const auto note = [&](const std::string& text) { s.log.Note(QuotedLine({XValue::Text(text)})); };
        Fields f;  // the header line is skipped before the records
        std::vector<ApNode> sinks, sources;
        while (s.file.ReadRecord(7, f)) {
            const std::int32_t bus = Whole(s, f[2], "bus number");
            const double factor = Number(s, f[3], "factor");
            const std::string tou = ToUpper(f[6]);
            if (tou != "ALL" && tou != "ON" && tou != "OFF") {
                logLine("Unknown time of use '" + f[6] + "' of APNode " + f[0] + " at bus " + std::to_string(bus) +
                        ": row skipped.");
                continue;
            }
            // The name alone decides the side: one that contains "DLAP_" or "SLAP_" is a sink, any
            // other a source.
            auto& list = Contains(f[0], "DLAP_") || Contains(f[0], "SLAP_") ? sinks : sources;
            ApNode* node = nullptr;
            // Rows of one node need not be next to each other in the file, so the whole list is
            // searched for each row.
            for (auto& n : list)
                if (n.name == f[0] && n.season == f[5] && n.timeOfUse == f[6]) {
                    node = &n;
                    break;
                }
            if (!node) {
                // The values follow the members of ApNode, not the file's columns, which is why
                // field 4 comes last. The pointer taken next is used only for this row, since a
                // later push_back may move the nodes.
                list.push_back({f[0], f[5], f[6], f[4], {}});
                node = &list.back();
            }
            auto known = std::find_if(node->buses.begin(), node->buses.end(), [&](const auto& b) { return b.first == bus; });
            if (known == node->buses.end()) {
                node->buses.emplace_back(bus, factor);
                // Only a bus that is new to the node brings its subtype along, so the last such
                // row decides. A repeated bus just adds its factor: 0.25 and then 0.5 give 0.75.
                node->subtype = f[4];
            } else {
                known->second = SingleGeneral(known->second + factor);  // factors are singles
            }
        }

        // Deleting waits until the whole file has been read, because the new contents exist only
        // once the nodes are complete.
        for (const char* table : {"FTR_Source", "FTR_Sink", "FTR_Source_Element", "FTR_Sink_Element"})
            env.db.Execute(std::string("DELETE FROM ") + table);
        // Writes one side: a row per node, then a row per bus with element type 1. Table and
        // column names cannot be bound as parameters, so they are joined into the SQL and must
        // come from the fixed texts of the two calls below. The list is not const because the
        // factors are scaled in place.
        const auto store = [&](std::vector<ApNode>& list, const std::string& table, const std::string& key) {
            db::Statement node =
                env.db.Prepare("INSERT INTO " + table + " (ID, Name, SubType, Description) VALUES (?1, ?2, ?3, ?4)");
            db::Statement element = env.db.Prepare("INSERT INTO " + table + "_Element (" + key +
                                                   ", ElementID, ElementType, Weight) VALUES (?1, ?2, 1, ?3)");
            // IDs are given anew from 1 in the order in which the nodes first appear, separately
            // for sources and sinks.
            long long id = 0;
            for (auto& n : list) {
                ++id;
                // A text wider than its column does not fit it.
                CheckFieldWidth(s, table, "Name", NodeName(n));
                CheckFieldWidth(s, table, "SubType", n.subtype);
                CheckFieldWidth(s, table, "Description", n.name);
                node.Reset();
                node.BindAll({id, NodeName(n), n.subtype, n.name});
                node.Execute();
                float sum = 0;  // single precision, as the factors
                for (const auto& b : n.buses) sum += static_cast<float>(b.second);
                // Avoids dividing by zero or turning the signs round. Such a node keeps its row
                // but gets no elements, and its factors stay unscaled in memory.
                if (sum <= 0) continue;
                for (auto& b : n.buses) {
                    // Scales the weights of a node to add up to about 1: factors 2 and 6 have the
                    // sum 8 and become 0.25 and 0.75.
                    b.second = SingleGeneral(static_cast<float>(b.second) / sum);
                    element.Reset();
                    element.BindAll({id, static_cast<long long>(b.first), b.second});
                    element.Execute();
                }
            }
        };
        store(sources, "FTR_Source", "SourceID");
        store(sinks, "FTR_Sink", "SinkID");

        // Also limits what follows: if no node has a usable season, this stays empty, no
        // distribution is selected and no load is changed.
        std::string seasons;  // the season numbers in order of first appearance
        for (const auto* list : {&sinks, &sources})
            for (const auto& n : *list) {
                const std::string& se = n.season;
                // Takes the digit of a season that ends in S1 to S4, so "S3" gives '3'. The length
                // test comes first because the next one looks at the last character but one.
                if (se.size() >= 2 && se[se.size() - 2] == 'S' && se.back() >= '1' && se.back() <= '4' &&
                    !Contains(seasons, std::string(1, se.back())))
                    seasons += se.back();
            }
        std::vector<std::string> distributions;
        // Grouping gives each name once, at the place of its first row.
        for (const auto& r : QueryRows(env.db, "SELECT Name FROM BusLoadDistDef WHERE Name IS NOT NULL GROUP BY Name "
                                               "ORDER BY MIN(rowid)")) {
            const std::string name = r[0].AsText();
            // A name is taken when it holds one of the season digits at any place. The break keeps
            // a name with several of them from being listed twice.
            for (char c : seasons)
                if (Contains(name, std::string(1, c))) {
                    distributions.push_back(name);
                    break;
                }
        }
        // The first load of every bus (one added here counts for the later distributions).
        std::map<long long, db::Value> loads;
        for (const auto& r : QueryRows(env.db, "SELECT BusID, LoadID FROM PSSELoad WHERE BusID IS NOT NULL ORDER BY rowid"))
            loads.emplace(r[0].AsInt64(), r[1]);
        // Keeps the first row of each bus. The columns are used by position further down: 1 is the
        // name, 2 the area and 3 the zone.
        std::map<long long, std::vector<db::Value>> buses;
        for (const auto& r : QueryRows(env.db, "SELECT BusID, Name, PSSEAreaID, PSSEZoneID FROM Bus WHERE BusID IS NOT "
                                               "NULL ORDER BY rowid"))
            buses.emplace(r[0].AsInt64(), r);
        // Without any loads or buses the distributions are left as they are, and not even set to
        // zero.
        if (!loads.empty() && !buses.empty()) {
            // Writes a node's factors as PTotal of its buses in one distribution. A bus that
            // already has a positive value keeps it, a bus at zero is updated, and a bus with no
            // row gets one, along with a load if it has none.
            const auto apply = [&](const ApNode& n, const std::string& dist) {
                for (const auto& [bus, factor] : n.buses) {
                    const std::string head = "BusID " + std::to_string(bus) + " ";
                    // If a bus has several rows in the distribution, only the first is examined
                    // and updated.
                    const auto row = QueryRows(env.db, "SELECT rowid, PTotal FROM BusLoadDist WHERE Name = ?1 AND "
                                                       "BusID = ?2 ORDER BY rowid LIMIT 1",
                                               {dist, static_cast<long long>(bus)});
                    if (row.empty()) {
                        const auto load = loads.find(bus);
                        if (load == loads.end()) {
                            note(head + "doesn't exist in ANNode " + n.name + " for " + dist +
                                    " bus load distribution and not defined in PSSELoad table.");
                            // A new load needs the name, area and zone of its bus, so a bus that
                            // is not in the Bus table is noted and passed over.
                            const auto b = buses.find(bus);
                            if (b == buses.end()) {
                                note(head + "doesn't exist in ANNode " + n.name + " for " + dist +
                                        " bus load distribution and not defined in Bus table.");
                                continue;
                            }
                            env.db.Execute("INSERT INTO BusLoadDist (Name, BusID, LoadID, PTotal, Status) VALUES "
                                           "(?1, ?2, '1', ?3, -1)",
                                           {dist, static_cast<long long>(bus), factor});
                            // The load is created with all its power, current and admittance
                            // values at zero; the factor itself goes only into the distribution
                            // row.
                            env.db.Execute("INSERT INTO PSSELoad (BusID, Name, LoadID, Status, PSSELoadAreaID, "
                                           "PSSELoadZoneID, PL, QL, IP, IQ, YP, YQ, Owner, PercentNILA, MWAdderNILA) "
                                           "VALUES (?1, ?2, '1', -1, ?3, ?4, 0, 0, 0, 0, 0, 0, 1, 100, 0)",
                                           {static_cast<long long>(bus), b->second[1], b->second[2], b->second[3]});
                            // Records the new load in memory as well. Otherwise the next
                            // distribution that lacks this bus would insert the same load a second
                            // time.
                            loads.emplace(bus, db::Value(std::string("1")));
                        } else {
                            note(head + "doesn't exist in ANNode " + n.name + " for " + dist +
                                    " bus load distribution but defined in PSSELoad table.");
                            env.db.Execute("INSERT INTO BusLoadDist (Name, BusID, LoadID, PTotal, Status) VALUES "
                                           "(?1, ?2, ?3, ?4, -1)",
                                           {dist, static_cast<long long>(bus), load->second, factor});
                        }
                    } else if (!row[0][1].IsNull() && row[0][1].AsDouble() > 0) {
                        // All values of the distribution are set to zero before the nodes are
                        // applied, so a positive one was put there by an earlier node in this run.
                        // The first node to reach a bus therefore wins.
                        note(head + "already defined before ANNode " + n.name + " for " + dist +
                                " bus load distribution.");
                    } else {
                        env.db.Execute("UPDATE BusLoadDist SET PTotal = ?2 WHERE rowid = ?1", {row[0][0], factor});
                    }
                }
            };
            for (const auto& dist : distributions) {
                // Takes the first digit, in the order of seasons, that the name contains. One is
                // always found, since the list holds only names that have such a digit, so the
                // season filters below never work with an empty text.
                std::string season;
                for (char c : seasons)
                    if (Contains(dist, std::string(1, c))) {
                        season = std::string(1, c);
                        break;
                    }
                // Clears old values so that buses no longer in any node end at zero and the test
                // for a positive value in apply means "set in this run". A name with neither peak
                // word keeps these zeros.
                env.db.Execute("UPDATE BusLoadDist SET PTotal = 0 WHERE Name = ?1", {dist});
                const std::string upper = ToUpper(dist);
                // The two words do not contain each other, so "S3 Offpeak" matches only OFFPEAK
                // and takes nodes marked OFF or ALL.
                for (const auto& [peak, word] : {std::pair{"ONPEAK", "ON"}, std::pair{"OFFPEAK", "OFF"}}) {
                    if (!Contains(upper, peak)) continue;
                    // A plain copy, because before C++20 a lambda cannot capture a name that comes
                    // from a structured binding.
                    const std::string peakWord = word;
                    // A node for ALL hours counts in both peak and off-peak distributions.
                    const auto inPeak = [&](const ApNode& n) {
                        const std::string tou = ToUpper(n.timeOfUse);
                        return tou == "ALL" || tou == peakWord;
                    };
                    for (const auto& n : sources)
                        if (Contains(n.name, "MLAP_DRUV-APND") && Contains(n.season, season)) {
                            if (inPeak(n)) apply(n, dist);
                            break;
                        }
                    // Every sink that fits is applied, in file order. Sinks come after the source
                    // above, so a bus that already has a positive factor from there keeps it.
                    for (const auto& n : sinks)
                        if (ToUpper(n.subtype) == "DEFAULT_LAP" && Contains(n.season, season) && inPeak(n)) apply(n, dist);
                }
            }
        }
        // Buses that are elements get their prices monitored (never cleared here).
        env.db.Execute("UPDATE Bus SET ClearingPriceMonitored = -1 WHERE BusID IN (SELECT ElementID FROM "
                       "FTR_Source_Element WHERE ElementType = 1 UNION SELECT ElementID FROM FTR_Sink_Element WHERE "
                       "ElementType = 1)");
    });
}

}  // namespace

// The number given with each reader equals the skip count that its import passes to CrrSpec, so
// the two must be changed together. CRRDefUpdateCsv has a reader only, as nothing here writes that
// format.
void RegisterCrrKinds(Catalogue& c) {
    c.RegisterReader("CRR_GeneralCsv", ImportCrrGeneral, 5);
    c.RegisterWriter("CRR_GeneralCsv", ExportCrrGeneral);
    c.RegisterReader("CRRSourceSinkListCsv", ImportCrrSourceSinkList, 3);
    c.RegisterWriter("CRRSourceSinkListCsv", ExportCrrSourceSinkList);
    c.RegisterReader("CRRPairCsv", ImportCrrPair, 4);
    c.RegisterWriter("CRRPairCsv", ExportCrrPair);
    c.RegisterReader("CRRDefCsv", ImportCrrDef, 3);
    c.RegisterWriter("CRRDefCsv", ExportCrrDef);
    c.RegisterReader("CRRDefUpdateCsv", ImportCrrDefUpdate, 1);
}

}  // namespace tq::csvx
