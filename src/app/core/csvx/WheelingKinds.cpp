// Wheeling charges: their tariffs and the regions and load areas on each side.
#include "app/core/csvx/ConstraintKinds.h"
#include "app/core/csvx/KindHelpers.h"
#include "app/core/csvx/NetworkKinds.h"

#include <array>

namespace tq::csvx {

namespace {

using app::MsgIcon;
using Fields = std::vector<std::string>;

const char* const kGeneralTitle = "Import Wheeling Charge";
const char* const kAssignmentTitle = "Import Wheeling Charge Assignments";

// Columns of the general file after ID, Name, Monitored and IfExempt.
const std::array<const char*, 13> kColumns = {"ForwardTariff",   "BackwardTariff",  "Commitment",     "Dispatch",
                                              "ForwardMW2",      "BackwardMW2",     "ForwardTariff2", "BackwardTariff2",
                                              "ForwardMW3",      "BackwardMW3",     "ForwardTariff3", "BackwardTariff3",
                                              "Type"};

// The file replaces all wheeling charges. One INSERT is built from kColumns and reused for each
// record. A blank ID skips the record without a log entry, while values that cannot be converted
// are refused.
Outcome ImportWheelingChargeGeneral(ExchangeEnv& env, const CatalogueEntry& e, const std::string&) {
    ImportSpec spec;
    spec.confirm = "Continue to import may change all the existing data!\r\nAre you sure to continue?";
    spec.confirmIcon = MsgIcon::Critical;
    spec.confirmTitle = spec.title = kGeneralTitle;
    spec.proposedFile = e.ProposedFile(e.item, true);
    spec.keyword = e.keyword;
    // Matches the five lines the export writes ahead of the data: keyword, three notes and
    // headings.
    spec.skipLines = 5;
    return RunImport(env, spec, [&](ImportSession& s) {
        // Only the charges are deleted. WheelingChargeDefinition refers to them by ID and no
        // statement here touches it, so an assignment keeps its meaning only if the file brings
        // the charge back under the same ID.
        env.db.Execute("DELETE FROM WheelingCharge");
        std::string columns = "ID, Name, Monitored, IfExempt", marks = "?1, ?2, ?3, ?4";
        // The first four columns use ?1 to ?4, so entry i takes ?(i + 5), from ?5 for
        // ForwardTariff up to ?17 for Type. That total is also the record length read below.
        for (std::size_t i = 0; i < kColumns.size(); ++i) {
            columns += std::string(", ") + kColumns[i];
            marks += ", ?" + std::to_string(i + 5);
        }
        db::Statement add = env.db.Prepare("INSERT INTO WheelingCharge (" + columns + ") VALUES (" + marks + ")");
        Fields f;
        while (s.file.ReadRecord(17, f)) {
            if (Trim(f[0]).empty()) continue;
            // Values are bound by position, so they must be pushed in the order of the column
            // list: ID, Name, Monitored, IfExempt, then kColumns.
            db::Params values;
            try {
                values.push_back(ToRoundedInt32(Trim(f[0])));  // a fraction goes to the nearest, a half to the even one
            } catch (const ExchangeError& err) {
                s.Fail(std::string("ID: ") + err.what());
            }
            values.push_back(Trim(f[1]));
            // The width is checked on the trimmed name, which is the text that gets stored.
            CheckFieldWidth(s, "WheelingCharge", "Name", Trim(f[1]));
            values.push_back(IsYesWordField(f[2]));
            values.push_back(IsYesWordField(f[3]));
            for (std::size_t i = 0; i < kColumns.size(); ++i) {
                const std::string& text = f[4 + i];
                // The conversion is chosen by column name and not by position, so reordering
                // kColumns needs no change here, though the file's columns and the export headings
                // must follow.
                const std::string column = kColumns[i];
                if (column == "Commitment" || column == "Dispatch") {
                    // The column takes a Yes/No word, a number or the writer's null mark; an empty text is none.
                    if (Trim(text).empty()) RefuseField(s, f, 4 + i, "is not a Yes/No value");
                    values.push_back(YesNoAnyField(text));
                } else if (column == "Type") {
                    CheckFieldWidth(s, "WheelingCharge", column, Trim(text));
                    values.push_back(Trim(text));
                }
                else
                    values.push_back(SingleAt(s, text, column));  // strict: an empty field is no number
            }
            // The statement is shared by all records, so the previous execution is reset before
            // new values are bound.
            add.Reset();
            add.BindAll(values);
            add.Execute();
        }
    });
}

Outcome ExportWheelingChargeGeneral(ExchangeEnv& env, const CatalogueEntry& e, const std::string&) {
    return RunExport(env, {e.ProposedFile(e.item, false), "Export Wheeling Charge"}, [&](ExchangeWriter& w, Progress& p) {
        WriteKeywordLine(w, e.keyword);
        WriteTexts(w, {"", "ID does not need to be continuous, but must be unique integer numbers."});
        WriteTexts(w, {"", "ID should not be changed for an existing Wheeling Charge."});
        WriteTexts(w, {"", "It is highly recommended to use a new ID number for a new Wheeling Charge. Don't try to "
                           "reuse old ID numbers."});
        // These headings are written for the reader of the file and differ from the column names,
        // but their order must follow the four fixed columns and then kColumns, because the import
        // goes by position.
        WriteTexts(w, {"ID", "Name", "Monitored", "IfExempt", "Forward Tariff ($/MWh)", "Backward Tariff ($/MWh)",
                       "Commitment", "Dispatch", "Forward MW 2", "Backward MW 2", "Forward Tariff 2($/MWh)",
                       "Backward Tariff 2($/MWh)", "Forward MW 3", "Backward MW 3", "Forward Tariff 3($/MWh)",
                       "Backward Tariff 3($/MWh)", "Wheeling Interface Type"});
        // Selecting in the order of kColumns is what lets the loop below take r[4 + i] as the
        // value of kColumns[i].
        std::string sql = "SELECT ID, Name, Monitored, IfExempt";
        for (const char* c : kColumns) sql += std::string(", ") + c;
        const auto rows = QueryRows(env.db, sql + " FROM WheelingCharge ORDER BY ID");
        if (!rows.empty()) p.Start(static_cast<int>(rows.size()));
        // Monitored and IfExempt have two states in the file, so a null is written as NO.
        const auto yes = [](const db::Value& v) { return XValue::Text(!v.IsNull() && v.AsBool() ? "YES" : "NO"); };
        // Commitment and Dispatch keep a third state: a null stays a null mark and does not turn
        // into a No.
        const auto flag = [](const db::Value& v) { return v.IsNull() ? XValue::Null() : XValue::Bool(v.AsBool()); };
        for (const auto& r : rows) {
            std::vector<XValue> line{XValue::Number(r[0]), XValue::Text(Trim(r[1].IsNull() ? "" : r[1].AsText())),
                                     yes(r[2]), yes(r[3])};
            for (std::size_t i = 0; i < kColumns.size(); ++i) {
                const std::string column = kColumns[i];
                const db::Value& v = r[4 + i];
                if (column == "Commitment" || column == "Dispatch")
                    line.push_back(flag(v));
                else if (column == "Type")
                    line.push_back(XValue::Text(Trim(v.IsNull() ? "" : v.AsText())));
                else
                    line.push_back(XValue::Number(SingleGeneral(v)));  // tariffs and MW are singles
            }
            w.Quoted(line);
            p.Step();
        }
    });
}

// Ties the wording of the file to the type number stored in the table. The region flag tells
// whether the member is looked up among regions or load areas.
struct SideWord {
    const char* word;
    int type;
    bool region;
};
// Words and type numbers are both unique, so the table serves in both directions: the import goes
// from word to number, the export from number to word.
const std::array<SideWord, 4> kSides = {SideWord{"From Region", 11, true}, SideWord{"To Region", 21, true},
                                        SideWord{"From Area", 12, false}, SideWord{"To Area", 22, false}};

// Assignments are rebuilt from the file, while existing charges stay and missing ones are added.
// An unknown side or member is logged and costs only that record.
Outcome ImportWheelingChargeAssignment(ExchangeEnv& env, const CatalogueEntry& e, const std::string&) {
    ImportSpec spec;
    spec.confirm = "Continue to import may change all the existing Wheeling Charge assignments!\r\n"
                   "Are you sure to continue?";
    spec.confirmTitle = spec.title = kAssignmentTitle;
    spec.proposedFile = e.ProposedFile(e.item, true);
    spec.keyword = e.keyword;
    spec.skipLines = 3;
    spec.closingFirst = true;
    spec.closingOverFullBar = false;
    return RunImport(env, spec, [&](ImportSession& s) {
        // Not const, unlike the two maps below, because charges created during the import are
        // added to it.
        NameMap charges(env.db, "SELECT Name, ID FROM WheelingCharge ORDER BY rowid");
        // Members are matched as the file writes their names, blanks included.
        const NameMap regions(env.db, "SELECT RegionName, RegionID FROM Region ORDER BY rowid", NameMap::Match::AsWritten);
        const NameMap areas(env.db, "SELECT LoadAreaName, LoadAreaID FROM LoadArea ORDER BY rowid",
                            NameMap::Match::AsWritten);
        env.db.Execute("DELETE FROM WheelingChargeDefinition");
        // The bar is started from the number of charges, yet it steps once per record, and a
        // charge may have several records or none.
        const long long count = env.db.Scalar("SELECT count(*) FROM WheelingCharge").AsInt64();
        s.progress.StartDoubling(static_cast<int>(count));
        Fields f;
        while (s.file.ReadRecord(3, f)) {
            s.progress.Step();
            // The record's wheeling charge, added under its name when the case
            // lacks it, before its side and member are looked at.
            auto charge = charges.Find(f[0]);
            if (!charge) {
                // The width is checked before the insert, and only for a new name; a name that was
                // found is already in the table.
                CheckFieldWidth(s, "WheelingCharge", "Name", f[0]);
                env.db.Execute("INSERT INTO WheelingCharge (Name) VALUES (?1)", {f[0]});
                // The insert gives only a name, so the ID comes from the database and has to be
                // read before another insert replaces it.
                charge = db::Value(static_cast<long long>(env.db.LastInsertId()));
                // Without this a second record of the same new charge would insert it again. Two
                // records for a new "A" give one charge and two assignments.
                charges.Add(f[0], *charge);
            }
            // Upper and lower case are ignored, so "from region" matches, but blanks around the
            // word are not trimmed. The loop needs no break, as the four words differ and at most
            // one can match.
            const SideWord* side = nullptr;
            for (const auto& w : kSides)
                if (ToUpper(f[1]) == ToUpper(w.word)) side = &w;
            if (!side) {
                s.log.Quoted({}, "Unknown From /To Type '" + f[1] + "' of WheelingCharge Definition " + f[0] + ".");
                continue;
            }
            // The side decides which map is searched, so a region and a load area with the same
            // name are not confused.
            const auto member = (side->region ? regions : areas).Find(f[2]);
            if (!member) {
                s.log.Quoted({}, "WheelingCharge Definition " + f[0] + (side->region ? " for region " : " for area ") +
                                     f[2] + " doesn't exist in the case database.");
                continue;
            }
            // AreaRegionID holds either kind of ID, and only Type tells which one it is.
            env.db.Execute("INSERT INTO WheelingChargeDefinition (ID, Type, AreaRegionID) VALUES (?1, ?2, ?3)",
                           {*charge, side->type, *member});
        }
    });
}

// Charges are walked by name and each one's assignments in stored order. A charge without
// assignments gives no line, and an assignment is left out when its type is not in kSides or its
// member no longer exists.
Outcome ExportWheelingChargeAssignment(ExchangeEnv& env, const CatalogueEntry& e, const std::string&) {
    return RunExport(env, {e.ProposedFile(e.item, false), "Export Wheeling Charge Assignments"},
                     [&](ExchangeWriter& w, Progress& p) {
                         WriteKeywordLine(w, e.keyword);
                         WriteTexts(w, {"", "The name of existing Wheeling Charge must not be changed in any way! "
                                            "However, you can add new Wheeling Charges (the name of the same Wheeling "
                                            "Charge must be in consistence)!"});
                         WriteTexts(w, {"WheelingCharge-Name", "From /To Type", "Area/Region_Name"});
                         const auto charges = QueryRows(env.db, "SELECT ID, Name FROM WheelingCharge ORDER BY Name, rowid");
                         // The bar counts charges, so it steps once after all the lines of a
                         // charge, however many there are.
                         if (!charges.empty()) p.Start(static_cast<int>(charges.size()));
                         for (const auto& c : charges) {
                             for (const auto& d : QueryRows(env.db, "SELECT Type, AreaRegionID FROM "
                                                                    "WheelingChargeDefinition WHERE ID = ?1 ORDER BY rowid",
                                                            {c[0]})) {
                                 // A null type becomes 0, which no entry of kSides has, so the row
                                 // is passed over.
                                 const long long type = d[0].IsNull() ? 0 : d[0].AsInt64();
                                 for (const auto& side : kSides) {
                                     if (side.type != type) continue;
                                     // The table is chosen by the side's region flag, as on
                                     // import. LIMIT 1 takes the first stored name, so an ID that
                                     // occurs twice still gives one line.
                                     const auto name = QueryRows(
                                         env.db,
                                         side.region ? "SELECT RegionName FROM Region WHERE RegionID = ?1 ORDER BY rowid LIMIT 1"
                                                     : "SELECT LoadAreaName FROM LoadArea WHERE LoadAreaID = ?1 ORDER BY "
                                                       "rowid LIMIT 1",
                                         {d[1]});
                                     if (!name.empty())
                                         w.Quoted({XValue::Of(c[1]), XValue::Text(side.word), XValue::Of(name[0][0])});
                                 }
                             }
                             p.Step();
                         }
                     });
}

}  // namespace

void RegisterWheelingKinds(Catalogue& c) {
    // The last argument repeats skipLines of the matching reader, 5 here and 3 for the
    // assignments.
    c.RegisterReader("WheelingChargeGeneralCsv", ImportWheelingChargeGeneral, 5);
    c.RegisterWriter("WheelingChargeGeneralCsv", ExportWheelingChargeGeneral);
    // A wheeling charge not in the case is added under its name.
    AddNameColumns("WheelingChargeAssignmentCsv",
                   {{.column = 0, .what = "wheeling charge", .existing = "SELECT Name FROM WheelingCharge"}});
    c.RegisterReader("WheelingChargeAssignmentCsv", ImportWheelingChargeAssignment, 3);
    c.RegisterWriter("WheelingChargeAssignmentCsv", ExportWheelingChargeAssignment);
}

}  // namespace tq::csvx
