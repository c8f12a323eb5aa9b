// Nomograms: the list with limits and penalties, and the items with their
// coefficients.
#include "app/core/csvx/ConstraintKinds.h"
#include "app/core/csvx/KindHelpers.h"
#include "common/TextCase.h"

#include <array>
#include <map>

namespace tq::csvx {

namespace {

using app::MsgIcon;
using Fields = std::vector<std::string>;

const char* const kNomogramTitle = "Import Nomogram";
const char* const kDefinitionTitle = "Import Nomogram Definition";
// The limit itself still fits: a name of 50 characters is imported, one of 51 is logged and
// skipped.
constexpr std::size_t kNameLimit = 50;


// ---- General information ----

Outcome ImportNomogramGeneral(ExchangeEnv& env, const CatalogueEntry& e, const std::string&) {
    // The import merges into NomogramList: a name already there has its row updated, a new one is
    // inserted, and nomograms the file does not name stay as they are.
    ImportSpec spec;
    spec.confirm = "Continue to import may change all the existing data!\r\nAre you sure to continue?";
    spec.confirmTitle = spec.title = kNomogramTitle;
    spec.proposedFile = e.ProposedFile(e.item, true);
    KeywordAnywhereInLine1(spec, e.keyword);
    // These are the keyword line and the column headings, the two lines ExportNomogramGeneral
    // writes before its rows. The 2 given to RegisterReader is the same count.
    spec.skipLines = 2;
    return RunImport(env, spec, [&](ImportSession& s) {
        // On an empty table max() gives NULL, so numbering starts at 1. With IDs 1, 2 and 7 the
        // next new nomogram gets 8; gaps are not filled.
        const db::Value largest = env.db.Scalar("SELECT max(ID) FROM NomogramList");
        long long last = largest.IsNull() ? 0 : largest.AsInt64();
        // A name is matched as the file writes it, blanks included.
        NameMap names(env.db, "SELECT Name, ID FROM NomogramList ORDER BY Name, rowid", NameMap::Match::AsWritten);
        Fields f;
        while (s.file.ReadRecord(6, f)) {
            // The length is tested before the other fields are converted, so a record with too
            // long a name costs one log line and the rest of the file is still read.
            if (CharacterCount(f[0]) > kNameLimit) {
                s.log.Line("Nomogram Name is longer than 50 characters: " + f[0]);
                continue;
            }
            const db::Value active(IsYesWordField(f[1]));
            // The UC values go to C and Penalty, the ED values to C2 and Penalty2. The order of
            // the fields must stay that of the headings the export writes.
            const double c = SingleAt(s, f[2], "Limit_UC"), c2 = SingleAt(s, f[3], "Limit_ED");
            const double penalty = SingleAt(s, f[4], "Penalty_UC($/MWh)"), penalty2 = SingleAt(s, f[5], "Penalty_ED($/MWh)");
            if (const auto id = names.Find(f[0])) {
                // Should an ID occur in several rows, only the one with the lowest rowid is
                // changed. The stored name is left alone.
                env.db.Execute("UPDATE NomogramList SET Active = ?2, C = ?3, C2 = ?4, Penalty = ?5, Penalty2 = ?6 "
                               "WHERE rowid = (SELECT min(rowid) FROM NomogramList WHERE ID = ?1)",
                               {*id, active, c, c2, penalty, penalty2});
            } else {
                ++last;
                env.db.Execute("INSERT INTO NomogramList (ID, Name, Active, C, C2, Penalty, Penalty2) "
                               "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7)",
                               {last, f[0], active, c, c2, penalty, penalty2});
                // The new name joins the map at once, so a later record of the same name in this
                // file updates the row just added and does not insert a second one.
                names.Add(f[0], db::Value(last));
            }
        }
    });
}

Outcome ExportNomogramGeneral(ExchangeEnv& env, const CatalogueEntry& e, const std::string&) {
    return RunExport(env, {e.ProposedFile(e.item, false), "Export Nomogram"}, [&](ExchangeWriter& w, Progress& p) {
        WriteTexts(w, {e.keyword});
        WriteTexts(w, {"Name", "Monitored", "Limit_UC", "Limit_ED", "Penalty_UC($/MWh)", "Penalty_ED($/MWh)"});
        const auto rows = QueryRows(env.db, "SELECT Name, Active, C, C2, Penalty, Penalty2 FROM NomogramList "
                                            "ORDER BY Name, rowid");
        if (!rows.empty()) p.Start(static_cast<int>(rows.size()));
        for (const auto& r : rows) {
            // A NULL name is written as empty text and a NULL Active as NO, so neither is read as
            // a value it does not have.
            w.Quoted({XValue::Text(Trim(r[0].IsNull() ? "" : r[0].AsText())),
                      XValue::Text(!r[1].IsNull() && r[1].AsBool() ? "YES" : "NO"),
                      XValue::Number(SingleGeneral(r[2])), XValue::Number(SingleGeneral(r[3])),
                      XValue::Number(SingleGeneral(r[4])), XValue::Number(SingleGeneral(r[5]))});
            p.Step();
        }
    });
}

// ---- Items and coefficients ----

// Names of one kind as the file gives them (blanks included), letter case
// aside → key and stored name.
class ItemNames {
public:
    ItemNames() = default;
    // The query must give the name in column 0 and the key in column 1. Since emplace keeps an
    // entry that is already there, the query's ORDER BY decides which of several equal names wins.
    ItemNames(db::Connection& db, const std::string& sql) {
        for (const auto& r : QueryRows(db, sql)) {
            if (r[0].IsNull()) continue;
            m_items.emplace(ToUpper(r[0].AsText()), std::pair{r[1], r[0]});
        }
    }
    // The name goes through the same ToUpper as the stored ones. The pointer leads into the map,
    // so it holds only while this object lives; an unknown name gives nullptr.
    const std::pair<db::Value, db::Value>* Find(const std::string& name) const {
        const auto at = m_items.find(ToUpper(name));
        return at == m_items.end() ? nullptr : &at->second;
    }

private:
    std::map<std::string, std::pair<db::Value, db::Value>> m_items;  // first row of a name wins
};

Outcome ImportNomogramDefinition(ExchangeEnv& env, const CatalogueEntry& e, const std::string&) {
    // The file is read twice. The first pass only checks names and logs errors; the second empties
    // NomogramDef and fills it, and is reached only when the log has no lines.
    ImportSpec spec;
    spec.confirm = "Continue to import may change all the existing nomogram definition!\r\nAre you sure to continue?";
    spec.confirmTitle = spec.title = kDefinitionTitle;
    spec.proposedFile = e.ProposedFile(e.item, true);
    KeywordAnywhereInLine1(spec, e.keyword);
    spec.skipLines = 2;
    spec.closingFirst = true;
    spec.barFromFile = true;  // shown once the file is chosen, before the log and the keyword test
    return RunImport(env, spec, [&](ImportSession& s) {
        // The position in this array is the ItemTypeID of the file: 0, 4 and 5 look among
        // generators, 1 among interfaces, 2 among load buses and 3 among load areas. Reordering
        // the entries would change what stored types mean.
        const std::array<ItemNames, 6> items = {
            ItemNames(env.db, "SELECT GeneratorName, GeneratorKey FROM Generator ORDER BY rowid"),
            ItemNames(env.db, "SELECT InterfaceName, InterfaceID FROM Interface ORDER BY rowid"),
            ItemNames(env.db, "SELECT b.Name, l.BusID FROM PSSELoad l INNER JOIN Bus b ON l.BusID = b.BusID "
                              "ORDER BY l.rowid"),
            ItemNames(env.db, "SELECT LoadAreaName, LoadAreaID FROM LoadArea ORDER BY rowid"),
            ItemNames(env.db, "SELECT GeneratorName, GeneratorKey FROM Generator ORDER BY rowid"),
            ItemNames(env.db, "SELECT GeneratorName, GeneratorKey FROM Generator ORDER BY rowid")};
        const NameMap nomograms(env.db, "SELECT Name, ID FROM NomogramList ORDER BY rowid", NameMap::Match::AsWritten);
        s.log.Head(Zoned({"NomogramID", "NomogramName", "ItemID", "ItemName", "ItemC", ": Error description"}));
        Fields f;
        while (s.file.ReadRecord(4, f)) {
            const std::int32_t type = LongAt(s, f[1], "ItemTypeID");  // a fraction rounds half to even
            // The value is not needed in this pass. Converting it here means that each coefficient
            // has been tried before the old definitions are deleted.
            SingleAt(s, f[3], "ItemCoefficient");
            // A type outside 0 to 5 has no list to search and counts as found. The range tests
            // come first because they guard the index: type 7 never reaches the array, while type
            // 3 with an unknown load area is an error.
            const bool itemFound = type < 0 || type > 5 || items[static_cast<std::size_t>(type)].Find(f[2]);
            const bool nomogramFound = nomograms.Find(f[0]).has_value();
            if (!nomogramFound || !itemFound)
                s.log.Line(Zoned({"Error is found in record: " + f[0], f[1], f[2], f[3]}), nomogramFound ? 2 : 0);
        }
        if (s.log.Lines() > 0) {
            s.log.Close();
            // The question is asked even when no openInNotepad is set, as that is tested last. The
            // log has been closed by then, before another program opens it.
            if (env.prompt.MessageBox("Errors in importing! Data were not imported. Please correct records at first. "
                                      "Do you want to see what went wrong?",
                                      app::MsgButtons::YesNo, MsgIcon::Critical, kDefinitionTitle) ==
                    app::MsgResult::Yes &&
                env.openInNotepad)
                env.openInNotepad(s.log.Path());
            // Leaving here comes before the DELETE below, so a file with errors leaves the old
            // definitions in place.
            throw ImportStop{Outcome::Failed};
        }
        // The checking pass has read the file to its end, so the second pass needs it from the
        // start again.
        s.Rewind();
        env.db.Execute("DELETE FROM NomogramDef");
        db::Statement add = env.db.Prepare("INSERT INTO NomogramDef (ID, Type, ItemC, ItemID, ItemName) "
                                           "VALUES (?1, ?2, ?3, ?4, coalesce(?5, 'N/A'))");
        while (s.file.ReadRecord(4, f)) {
            const std::int32_t type = LongAt(s, f[1], "ItemTypeID");  // a fraction rounds half to even
            const double coefficient = SingleAt(s, f[3], "ItemCoefficient");
            // The same range test as in the first pass guards the index here, and a type outside
            // it gives no item.
            const auto* item = type >= 0 && type <= 5 ? items[static_cast<std::size_t>(type)].Find(f[2]) : nullptr;
            add.Reset();
            // The nomogram is dereferenced untested because the first pass stops the import on any
            // unknown name. The item's name is stored as the database spells it, not the file;
            // without an item the ID is NULL and the name becomes 'N/A'.
            add.BindAll({*nomograms.Find(f[0]), type, coefficient, item ? item->first : db::Value(),
                         item ? item->second : db::Value()});
            add.Execute();
        }
    });
}

Outcome ExportNomogramDefinition(ExchangeEnv& env, const CatalogueEntry& e, const std::string&) {
    return RunExport(env, {e.ProposedFile(e.item, false), "Export Nomogram Definitions"},
                     [&](ExchangeWriter& w, Progress& p) {
                         WriteTexts(w, {e.keyword});
                         WriteTexts(w, {"NomogramName", "ItemTypeID", "ItemName", "ItemCoefficient"});
                         // The inner join leaves out definitions whose ID is not in NomogramList.
                         const auto rows = QueryRows(env.db, "SELECT l.Name, d.Type, d.ItemName, d.ItemC FROM "
                                                             "NomogramList l INNER JOIN NomogramDef d ON l.ID = d.ID "
                                                             "ORDER BY l.ID, d.Type, d.ItemName, d.rowid");
                         if (!rows.empty()) p.Start(static_cast<int>(rows.size()));
                         for (const auto& r : rows) {
                             w.Quoted({XValue::Of(r[0]), XValue::Number(r[1]), XValue::Of(r[2]),
                                       XValue::Number(SingleGeneral(r[3]))});
                             p.Step();
                         }
                     });
}

}  // namespace

// This stands outside the unnamed namespace and so has external linkage; the definition import
// above builds its log lines with it.
std::string Zoned(const std::vector<std::string>& items) { return ZonedText(items); }

void RegisterNomogramKinds(Catalogue& c) {
    // A nomogram not in the case is added under its name.
    RecordRules nomograms;
    nomograms.names = {{.column = 0, .what = "nomogram", .existing = "SELECT Name FROM NomogramList"}};
    RegisterRules("NomogramGeneralCsv", std::move(nomograms));
    c.RegisterReader("NomogramGeneralCsv", ImportNomogramGeneral, 2);
    c.RegisterWriter("NomogramGeneralCsv", ExportNomogramGeneral);
    // Only the type column gets a range, that of a signed 16-bit number: 7 and -1 lie within it
    // although they name no item, 40000 does not.
    RecordRules items;
    // Types beyond 0 to 5 name no item: they are stored without one.
    items.fields = {{.column = 1, .name = "ItemTypeID", .check = FieldCheck::Rounded, .low = -32768, .high = 32767}};
    // An item given twice is stored twice.
    RegisterRules("NomogramDefinitionCsv", std::move(items));
    c.RegisterReader("NomogramDefinitionCsv", ImportNomogramDefinition, 2);
    c.RegisterWriter("NomogramDefinitionCsv", ExportNomogramDefinition);
}

}  // namespace tq::csvx
