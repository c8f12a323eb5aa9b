// Combined areas and regions: their reserve settings
// (CombinedAreaRegion_General.csv) and their member areas and regions
// (CombinedAreaRegion_Assignment.csv).
#include "app/core/csvx/KindHelpers.h"
#include "app/core/csvx/NetworkKinds.h"

#include <algorithm>
#include <unordered_map>

namespace tq::csvx {

namespace {

using app::MsgIcon;
using Fields = std::vector<std::string>;

// Moves combined-area settings and memberships between the database and two quoted text files, one
// import and export pair for each. The imports load names and identifiers into lookups first, then
// turn each record into prepared statements; the exports query everything and write it back in the
// same field order. One column table drives both directions of the settings file, so its order is
// part of the file format. The functions are reached through the registration at the end, which
// also attaches the field and key rules. An assignment needs its combined area to exist already,
// so new ones must come in with the settings file first.
constexpr int kCombinedFields = 15;
// Written by the export as the last of its five leading lines. The import skips that line and goes
// by position alone, so these texts may differ from the table's column names (field 2 is headed
// "EnforcedReserve" but fills EnforceReserve), while their order must follow kColumns.
const char* kCombinedHeader[kCombinedFields] = {
    "CombinedAreaRegionID", "Name",          "EnforcedReserve",   "Commitment",    "Dispatch",
    "Reserve (%)",          "BaseLoad (%)",  "Generation (%)",    "MWReserve",     "Spin Portion (%)",
    "LargestOnLineUnit",    "CapMultiplier", "IfUseShspeAdder",   "ShapeAdderMultiplier", "ShapeAdderFile"};

// Selects the conversion of a field in both directions: the import's switch turns text into a
// stored value and the export's switch turns it back. A new form needs a case in both, or its
// column adds no value and everything after it shifts by one place.
enum class Form { YesNo, Percent, Number, Flag };
// One settings column. The name is spliced unquoted into the UPDATE and SELECT texts, so it must
// be a plain column name of CombinedAreaRegion.
struct Column {
    const char* name;
    Form form;
};
// Fields 3 to 14 (0-based 2 to 13).
const Column kColumns[] = {{"EnforceReserve", Form::YesNo},      {"IfApplyUC", Form::YesNo},
                           {"IfApplyED", Form::YesNo},           {"CommitmentReserve", Form::Percent},
                           {"BaseLoadPercent", Form::Percent},   {"GenerationPercent", Form::Percent},
                           {"MWReserve", Form::Number},          {"SpinPortion", Form::Percent},
                           {"LargestOnLineUnit", Form::YesNo},   {"CapMultiplier", Form::Number},
                           {"ShapeAdderFlag", Form::Flag},       {"ShapeAdderMultiplier", Form::Percent}};

// Settings shared by both imports; only the title, the proposed file and the keyword differ
// between them.
ImportSpec CombinedSpec(const CatalogueEntry& e, const std::string& title) {
    ImportSpec spec;
    spec.confirm = "Continue to import may change all the existing data!\r\nAre you sure to continue?";
    spec.confirmIcon = MsgIcon::Critical;
    spec.confirmTitle = spec.title = title;
    spec.rejectedTitle = title + " Data";
    spec.successTitle = "Import Area General";
    spec.proposedFile = e.ProposedFile(e.item, true);
    spec.keyword = e.keyword;
    // The five lines both exports write before their first record: keyword, description, warning,
    // blank and column headings. An added or dropped heading line has to change here, in the
    // exports and in the reader registrations together.
    spec.skipLines = 5;
    return spec;
}

// Updates the combined areas the file names and adds those it does not find; ones the file leaves
// out keep their settings. Each record ends in the same UPDATE, whether its row was there before
// or has just been inserted.
Outcome ImportCombinedAreaRegionGeneral(ExchangeEnv& env, const CatalogueEntry& e, const std::string&) {
    const ImportSpec spec = CombinedSpec(e, "Import Combined Area Region General");
    return RunImport(env, spec, [&](ImportSession& s) {
        // A shape is named as the file writes it (letter case aside).
        const NameMap shapes(env.db, "SELECT ShapeName, ID FROM AreaRegionReserveShape ORDER BY rowid",
                             NameMap::Match::AsWritten);
        // Rows come ordered by rowid within an identifier and emplace keeps the entry already
        // there, so when an identifier is stored twice only its first row is updated.
        RowidsByKey rows;  // CombinedAreaRegionID → first rowid
        {
            db::Statement st = env.db.Prepare("SELECT CombinedAreaRegionID, rowid FROM CombinedAreaRegion WHERE "
                                              "CombinedAreaRegionID IS NOT NULL ORDER BY CombinedAreaRegionID, rowid");
            while (st.Step()) rows.emplace(st.GetInt64(0), st.GetInt64(1));
        }
        // Parameter ?1 is the rowid, ?2 the name and ?3 the shape, so the table's columns start at
        // ?4 and its twelve entries end at ?15. The values bound below must follow exactly this
        // order.
        std::string set = "Name = ?2, ShapeAdderID = ?3";
        int n = 4;
        for (const auto& c : kColumns) set += std::string(", ") + c.name + " = ?" + std::to_string(n++);
        db::Statement update = env.db.Prepare("UPDATE CombinedAreaRegion SET " + set + " WHERE rowid = ?1");
        // Inserts the identifier alone; the UPDATE that follows fills in the name, shape and
        // settings.
        db::Statement insert = env.db.Prepare("INSERT INTO CombinedAreaRegion (CombinedAreaRegionID) VALUES (?1)");
        s.progress.StartFloor(static_cast<int>(rows.size()), 2000);
        // Declared outside the try so that the handler can still report the record being worked on
        // when something throws.
        Fields f;
        try {
            while (s.file.ReadRecord(kCombinedFields, f)) {
                s.progress.Step();
                // The shape by its name; a name of no shape (the writer's "N/A"
                // included) gives no shape and is logged with the record.
                db::Value shape(0LL);
                // A name not found leaves 0 as the shape's identifier. The export writes "N/A"
                // when no shape has the stored identifier, so "N/A" comes back as "N/A", with a
                // log entry on the way.
                if (const auto found = shapes.Find(f[14])) {
                    shape = *found;
                } else {
                    Fields items{"Error for Shape file name--"};
                    items.insert(items.end(), f.begin(), f.end());
                    s.log.Zoned(items);
                }
                long long row;
                if (const auto it = FindKey(rows, LeadingNumber(f[0])); it != rows.end()) {
                    row = it->second;
                } else {
                    s.log.Head(QuotedLine(
                        {XValue::Text("CombinedAreaRegionID: " + f[0] + " not found in the CombinedAreaRegion table")}));
                    const db::Value key = NewKeyAt(s, f, 0, "CombinedAreaRegionID", "CombinedAreaRegion", rows);
                    insert.Reset();
                    insert.BindAll({key});
                    insert.Execute();
                    // Must be read before another insert runs on this connection, as it gives the
                    // rowid of the latest one.
                    row = env.db.LastInsertId();
                    // Remembers the new row, so a later line with the same identifier updates it
                    // instead of inserting a second one; the values of the last such line remain.
                    rows.emplace(key.AsInt64(), row);
                }
                // A name wider than the table's Name ends the import.
                CheckFieldWidth(s, "CombinedAreaRegion", "Name", f[1]);
                db::Params v{db::Value(row), f[1], shape};
                for (std::size_t i = 0; i < std::size(kColumns); ++i) {
                    // The first two fields are identifier and name, hence the offset. For example,
                    // entry 3, CommitmentReserve, reads f[5], headed "Reserve (%)", and lands in
                    // parameter ?7.
                    const std::string& x = f[2 + i];
                    switch (kColumns[i].form) {
                        case Form::YesNo: v.push_back(db::Value(IsYesWordField(x, "YES", WordMatch::Exact))); break;
                        case Form::Percent: v.push_back(PercentField(x)); break;
                        case Form::Number: v.push_back(SingleGeneral(LenientField(x))); break;
                        case Form::Flag: v.push_back(YesNoAnyField(x)); break;
                    }
                }
                update.Reset();
                update.BindAll(v);
                update.Execute();
            }
        } catch (const std::exception& x) {
            StopWithReexport(s, x, f, 9, "Combined Area Region General", spec.title, spec.rejectedTitle);
        }
    });
}

// Writes one line of fifteen fields for each stored row, ordered by identifier, in the layout the
// import reads back.
Outcome ExportCombinedAreaRegionGeneral(ExchangeEnv& env, const CatalogueEntry& e, const std::string&) {
    return RunExport(env, {e.ProposedFile(e.item, false), "Export CombinedAreasRegionsGeneral"}, [&](ExchangeWriter& w,
                                                                                                     Progress& p) {
        WriteKeywordLine(w, e.keyword);
        WriteTexts(w, {"", "Combined Area Region Reserve Requirements, Reserve: percent of load; MWReserve: MW reserve"});
        WriteTexts(w, {"", "Do Not Change ID and Name"});
        WriteTexts(w, {""});
        WriteTexts(w, Fields(std::begin(kCombinedHeader), std::end(kCombinedHeader)));
        std::string columns;
        for (const auto& c : kColumns) columns += std::string(", c.") + c.name;
        // Result columns are identifier, name, the twelve table columns from index 2, and the
        // shape name last. The subquery takes one name even if several shapes share an ID, so a
        // row is never doubled, and coalesce gives "N/A" for a missing shape or a null name.
        const auto rows = QueryRows(env.db,
                                    "SELECT c.CombinedAreaRegionID, c.Name" + columns +
                                        ", coalesce((SELECT ShapeName FROM AreaRegionReserveShape WHERE ID = "
                                        "c.ShapeAdderID ORDER BY rowid LIMIT 1), 'N/A') FROM CombinedAreaRegion c "
                                        "ORDER BY c.CombinedAreaRegionID, c.rowid");
        if (!rows.empty()) p.Start(static_cast<int>(rows.size()));
        for (const auto& r : rows) {
            std::vector<XValue> line{XValue::Of(r[0]), TextOrNull(r[1])};
            for (std::size_t i = 0; i < std::size(kColumns); ++i) {
                const db::Value& v = r[2 + i];
                switch (kColumns[i].form) {
                    case Form::YesNo: line.push_back(YesNoWord(v)); break;
                    case Form::Percent: line.push_back(PercentValue(v)); break;
                    case Form::Number: line.push_back(XValue::Of(SingleGeneral(v))); break;
                    // A null flag is written as null rather than false, so an unset value stays
                    // distinct in the file.
                    case Form::Flag: line.push_back(v.IsNull() ? XValue::Null() : XValue::Bool(v.AsBool())); break;
                }
            }
            line.push_back(XValue::Text(r.back().AsText()));
            w.Quoted(line);
            p.Step();
        }
    });
}

// Replaces the whole membership table with the file's records, unlike the settings import, which
// merges. Lines naming an unknown combined area or member are logged and skipped, and the import
// goes on.
Outcome ImportCombinedAreaRegionAssignment(ExchangeEnv& env, const CatalogueEntry& e, const std::string&) {
    ImportSpec spec = CombinedSpec(e, "Import Combined Area Region Assignment");
    return RunImport(env, spec, [&](ImportSession& s) {
        // Members are named as the file writes them (letter case aside).
        const NameMap regions(env.db, "SELECT RegionName, RegionID FROM Region ORDER BY rowid", NameMap::Match::AsWritten);
        const NameMap areas(env.db, "SELECT LoadAreaName, LoadAreaID FROM LoadArea ORDER BY rowid",
                            NameMap::Match::AsWritten);
        // Serves as a set: only the presence of an identifier is checked, and the stored value is
        // not read.
        RowidsByKey combined;  // CombinedAreaRegionID → 1
        {
            db::Statement st = env.db.Prepare(
                "SELECT CombinedAreaRegionID FROM CombinedAreaRegion WHERE CombinedAreaRegionID IS NOT NULL");
            while (st.Step()) combined.emplace(st.GetInt64(0), true);
        }
        // Emptied before the first record is read, so memberships the file does not list are gone
        // afterwards and a partial file cannot be used to add a few members.
        EmptyTable(env.db, "CombinedAreaRegionDefinition");
        db::Statement insert = env.db.Prepare(
            "INSERT INTO CombinedAreaRegionDefinition (CombinedAreaRegionID, Type, AreaOrRegionID) VALUES (?1, ?2, ?3)");
        s.progress.StartFloor(0, 200);
        Fields f;
        try {
            while (s.file.ReadRecord(4, f)) {
                s.progress.Step();
                if (FindKey(combined, LeadingNumber(f[0])) == combined.end()) {
                    s.log.Quoted({}, f[1] + " not found in the CombinedAreaRegion table");
                    continue;
                }
                // Only the exact text "Region" selects the region names; any other text, "region"
                // included, is looked up among the load areas.
                const bool region = f[2] == "Region";
                const auto member = region ? regions.Find(f[3]) : areas.Find(f[3]);
                if (!member) {
                    s.log.Quoted({}, region ? "RegionName: " + f[3] + " not found in the Region table"
                                            : "LoadAreaName: " + f[3] + " not found in the LoadArea table");
                    continue;
                }
                insert.Reset();
                // Type 1 marks a region and 2 a load area, the codes the export's CASE tells
                // apart. They also decide which table the member's identifier belongs to, since a
                // region and an area may share a number.
                insert.BindAll({WholeColumnValue(NumberAt(s, f, 0, "CombinedAreaRegionID")), db::Value(region ? 1LL : 2LL),
                                *member});
                insert.Execute();
            }
        } catch (const std::exception& x) {
            StopWithReexport(s, x, f, 4, "Combined Area Region Assignment", spec.title, spec.rejectedTitle);
        }
    });
}

// Writes one line for each membership with the member's current name instead of its identifier,
// which is what the import looks up.
Outcome ExportCombinedAreaRegionAssignment(ExchangeEnv& env, const CatalogueEntry& e, const std::string&) {
    ExportSpec spec{e.ProposedFile(e.item, false), "Export AreasRegionsAssignment"};
    spec.opensAfterError = true;  // what was written is shown all the same
    return RunExport(env, spec, [&](ExchangeWriter& w, Progress& p) {
        WriteKeywordLine(w, e.keyword);
        WriteTexts(w, {"", "Combined Area Region assignment"});
        WriteTexts(w, {"", "Do Not Change ID and Name"});
        WriteTexts(w, {""});
        WriteTexts(w, {"CombinedAreaRegionID", "Name", "Type", "Area/Region Name"});
        // Joining on the first rowid of the identifier keeps a membership to one line even when
        // the combined area is stored twice. A membership whose combined area no longer exists
        // drops out through the inner join.
        const auto rows = QueryRows(
            env.db,
            "SELECT c.CombinedAreaRegionID, c.Name, d.Type, CASE d.Type "
            "WHEN 1 THEN (SELECT RegionName FROM Region WHERE RegionID = d.AreaOrRegionID ORDER BY rowid LIMIT 1) "
            "WHEN 2 THEN (SELECT LoadAreaName FROM LoadArea WHERE LoadAreaID = d.AreaOrRegionID ORDER BY rowid LIMIT 1) "
            "END FROM CombinedAreaRegionDefinition d INNER JOIN CombinedAreaRegion c ON c.rowid = (SELECT rowid FROM "
            "CombinedAreaRegion WHERE CombinedAreaRegionID = d.CombinedAreaRegionID ORDER BY rowid LIMIT 1) "
            "ORDER BY d.CombinedAreaRegionID, d.rowid");
        if (!rows.empty()) p.Start(static_cast<int>(rows.size()));
        for (const auto& r : rows) {
            // Counted before the skip below, so progress reaches the row total announced above.
            p.Step();
            if (r[3].IsNull()) continue;  // a member that is gone, or a type of neither kind
            // Only types 1 and 2 can have a member name, so after the null check anything other
            // than 1 is an area.
            w.Quoted({XValue::Of(r[0]), TextOrNull(r[1]),
                      XValue::Text(r[2].AsInt64() == 1 ? "Region" : "Area"), XValue::Text(r[3].AsText())});
        }
    });
}

}  // namespace

// Attaches the rules and handlers of both kinds. The catalogue must already hold the two kinds,
// because registering a reader or writer for an unknown one throws std::logic_error.
void RegisterCombinedAreaKinds(Catalogue& c) {
    // A combined area or region not in the case is added under its identifier
    // and name; it may not take the name of another, which the requirement
    // files, naming combined areas and regions by name, could not tell apart.
    AddNameColumns("CombinedAreaRegionGeneralCsv",
                   {{.column = 1, .what = "combined area or region",
                     .existing = "SELECT Name, CombinedAreaRegionID FROM CombinedAreaRegion", .keyColumn = 0,
                     .lookAlikes = false}});
    // The identifier is a number within the column's range: a text such as
    // "3x" is refused, naming file, line and column, so that no line meant for
    // none updates combined area 3.
    AddFieldRules("CombinedAreaRegionGeneralCsv", {{.column = 0, .name = "CombinedAreaRegionID", .check = FieldCheck::Rounded,
                                                    .nullable = true, .low = kLongLow, .high = kLongHigh}});
    {
        // A member is given once to a combined area or region.
        RecordRules rules;
        // Identifier, type and member name make up the key. Column 1, the combined area's name, is
        // left out because it only repeats the identifier, and the type is included because a
        // region and an area may bear the same name.
        rules.key = {0, 2, 3};
        RegisterRules("CombinedAreaRegionAssignmentCsv", std::move(rules));
    }
    // Same rule as for the settings file: here a text such as "3x" would otherwise attach the
    // line's member to combined area 3.
    AddFieldRules("CombinedAreaRegionAssignmentCsv", {{.column = 0, .name = "CombinedAreaRegionID",
                                                       .check = FieldCheck::Rounded, .nullable = true,
                                                       .low = kLongLow, .high = kLongHigh}});
    c.RegisterReader("CombinedAreaRegionGeneralCsv", ImportCombinedAreaRegionGeneral, 5);
    c.RegisterWriter("CombinedAreaRegionGeneralCsv", ExportCombinedAreaRegionGeneral);
    c.RegisterReader("CombinedAreaRegionAssignmentCsv", ImportCombinedAreaRegionAssignment, 5);
    c.RegisterWriter("CombinedAreaRegionAssignmentCsv", ExportCombinedAreaRegionAssignment);
}

}  // namespace tq::csvx
