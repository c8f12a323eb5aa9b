// Owners and the owners' percentage shares of generators, branches, load
// buses, load areas, interfaces, contingency lines and nomograms.
#include "app/core/csvx/ConstraintKinds.h"
#include "app/core/csvx/KindHelpers.h"
#include "app/core/shell/Registry.h"

#include <algorithm>
#include <map>
#include <set>
#include <sqlite3.h>
#include <tuple>

namespace tq::csvx {

namespace {

using app::MsgIcon;
using Fields = std::vector<std::string>;

// One entry describes a kind of owned element, and ImportOwnership and ExportOwnership work from
// it alone save for a few tests on the kind or table. The columns of shareSql must follow the
// header field by field, and those of elementSql the header without its last three.
struct OwnershipKind {
    // This text links the entry to its catalogue entry in KindOf and is the name under which
    // rules, reader and writer are registered.
    const char* kind;
    const char* table;
    // Runs parallel to keyFields: entry i here is filled from the record field that entry i there
    // names. For contingencies, field 0 goes to ContingencyID and field 2 to MonitoredBrID.
    std::vector<const char*> keyColumns;  // of the table
    // The export uses the same positions on rows of both queries to tell which elements already
    // have a share.
    std::vector<int> keyFields;           // 0-based fields of the record giving the keys
    // The last three must be owner ID, owner name and percentage, since readers and writers find
    // them by counting back from the end. The length is also the number of fields read per record.
    std::vector<std::string> header;
    const char* note1;
    const char* note2;
    const char* importTitle;
    const char* exportTitle;
    // Besides being the error text, it selects the kind of error box in ExportOwnership, by
    // comparison with "System error: ".
    const char* exportError;
    // Element fields as written, then owner ID, owner name, percentage.
    const char* shareSql;
    // Element fields as written.
    const char* elementSql;
};

// The table is built on the first call and lives until the program ends, so the references KindOf
// hands out stay valid.
const std::vector<OwnershipKind>& Kinds() {
    static const std::vector<OwnershipKind> kinds = {
        {"GeneratorOwnershipCsv", "Ownership_Gen", {"GenKey"}, {0},
         {"GeneratorKey", "GeneratorName", "OwnerID", "OwnerName", "Percentage(%)"},
         "OwnerName and GeneratorName are displayed for your information only.",
         "OwnerID and GeneratorKey are used for importing.", "Import Ownership of Generators",
         "Export Ownership of Generators", "System error: ",
         "SELECT s.GenKey, g.GeneratorName, s.OwnerID, o.Name, s.Percentage FROM Ownership_Gen s "
         "INNER JOIN Owner o ON s.OwnerID = o.ID INNER JOIN Generator g ON s.GenKey = g.GeneratorKey "
         "ORDER BY g.GeneratorName, o.Name, s.rowid",
         "SELECT GeneratorKey, GeneratorName FROM Generator ORDER BY GeneratorKey"},
        {"BranchOwnershipCsv", "Ownership_Branch", {"BranchID"}, {0},
         {"BranchID", "FromBusID", "FromBusName", "ToBusID", "ToBusName", "CKT", "OwnerID", "OwnerName",
          "Percentage(%)"},
         "OwnerName, FromBusID, FromBusName, ToBusID, ToBusName, CKT are displayed for your information only.",
         "OwnerID and BranchID are used for importing.", "Import Ownership of Branches", "Export Ownership of Branches",
         "System error: ",
         "SELECT s.BranchID, br.FromBus, f.Name, br.ToBus, t.Name, br.CKT, s.OwnerID, o.Name, s.Percentage "
         "FROM Ownership_Branch s INNER JOIN Owner o ON s.OwnerID = o.ID INNER JOIN Branch br ON s.BranchID = "
         "br.BranchID INNER JOIN Bus f ON br.FromBus = f.BusID INNER JOIN Bus t ON br.ToBus = t.BusID "
         "ORDER BY br.FromBus, br.ToBus, o.Name, s.rowid",
         "SELECT br.BranchID, br.FromBus, f.Name, br.ToBus, t.Name, br.CKT FROM Branch br INNER JOIN Bus f ON "
         "br.FromBus = f.BusID INNER JOIN Bus t ON br.ToBus = t.BusID ORDER BY br.FromBus, br.ToBus, br.rowid"},
        {"BusLoadOwnershipCsv", "Ownership_Bus", {"BusID"}, {0},
         {"BusID", "BusName", "OwnerID", "OwnerName", "Percentage(%)"},
         "OwnerName and BusName are displayed for your information only.", "OwnerID and BusID are used for importing.",
         "Import Ownership of Load Buses", "Export Ownership of Load Buses", "System error: ",
         "SELECT s.BusID, b.Name, s.OwnerID, o.Name, s.Percentage FROM Ownership_Bus s INNER JOIN Owner o ON "
         "s.OwnerID = o.ID INNER JOIN Bus b ON s.BusID = b.BusID ORDER BY s.BusID, s.OwnerID, s.rowid",
         "SELECT BusID, Name FROM Bus ORDER BY BusID"},
        {"LoadAreaOwnershipCsv", "Ownership_LoadArea", {"LoadAreaID"}, {0},
         {"LoadAreaID", "LoadAreaName", "OwnerID", "OwnerName", "Percentage(%)"},
         "OwnerName and LoadAreaName are displayed for your information only.",
         "OwnerID and LoadAreaID are used for importing.", "Import Ownership of Load Areas",
         "Export Ownership of Load Areas", "ExportLoadAreaOwnership Error: ",
         "SELECT s.LoadAreaID, a.LoadAreaName, s.OwnerID, o.Name, s.Percentage FROM Ownership_LoadArea s INNER "
         "JOIN Owner o ON s.OwnerID = o.ID INNER JOIN LoadArea a ON s.LoadAreaID = a.LoadAreaID "
         "ORDER BY s.LoadAreaID, s.rowid",
         "SELECT LoadAreaID, LoadAreaName FROM LoadArea ORDER BY LoadAreaID"},
        {"InterfaceOwnershipCsv", "Ownership_Interface", {"InterfaceID"}, {0},
         {"InterfaceID", "InterfaceName", "OwnerID", "OwnerName", "Percentage(%)"},
         "OwnerName and InterfaceName are displayed for your information only.",
         "OwnerID and InterfaceID are used for importing.", "Import Ownership of Interfaces",
         "Export Ownership of Interfaces", "ExportInterfaceOwnership Error: ",
         "SELECT s.InterfaceID, i.InterfaceName, s.OwnerID, o.Name, s.Percentage FROM Ownership_Interface s INNER "
         "JOIN Owner o ON s.OwnerID = o.ID INNER JOIN Interface i ON s.InterfaceID = i.InterfaceID "
         "ORDER BY s.InterfaceID, s.rowid",
         "SELECT InterfaceID, InterfaceName FROM Interface ORDER BY InterfaceID"},
        {"ContingencyOwnershipCsv", "Ownership_Contingency", {"ContingencyID", "MonitoredBrID"}, {0, 2},
         {"ContingencyID", "ContingencyName", "BranchID", "FromBusID", "FromBusName", "ToBusID", "ToBusName", "CKT",
          "OwnerID", "OwnerName", "Percentage(%)"},
         "OwnerName, ContingencyName, BusID and BusName are displayed for your information only.",
         "OwnerID, ContingencyID and BranchID are used for importing.", "Import Ownership of Contingency",
         "Export Ownership of Contingency", "ExportOwneroptContingency Error: ",
         "SELECT c.ID, c.Name, l.BranchID, br.FromBus, f.Name, br.ToBus, t.Name, br.CKT, s.OwnerID, o.Name, "
         "s.Percentage FROM Ownership_Contingency s INNER JOIN Owner o ON s.OwnerID = o.ID INNER JOIN Contingency c "
         "ON c.ID = s.ContingencyID INNER JOIN ContingencyCheckLines l ON l.ContingencyID = c.ID AND l.BranchID = "
         "s.MonitoredBrID INNER JOIN Branch br ON l.BranchID = br.BranchID INNER JOIN Bus f ON f.BusID = br.FromBus "
         "INNER JOIN Bus t ON t.BusID = br.ToBus ORDER BY c.ID, s.rowid, l.rowid",
         "SELECT c.ID, c.Name, l.BranchID, br.FromBus, f.Name, br.ToBus, t.Name, br.CKT FROM ContingencyCheckLines l "
         "INNER JOIN Contingency c ON l.ContingencyID = c.ID INNER JOIN Branch br ON l.BranchID = br.BranchID "
         "INNER JOIN Bus f ON f.BusID = br.FromBus INNER JOIN Bus t ON t.BusID = br.ToBus "
         "ORDER BY c.ID, l.BranchID, l.rowid"},
        {"NomogramOwnershipCsv", "Ownership_Nomogram", {"NomogramID"}, {0},
         {"NomogramID", "NomogramName", "OwnerID", "OwnerName", "Percentage(%)"},
         "OwnerName and NomogramName are displayed for your information only.",
         "OwnerID and NomogramID are used for importing.", "Import Ownership of Nomograms",
         "Export Ownership of Nomograms", "ExportNomogramOwnership Error: ",
         "SELECT s.NomogramID, n.Name, s.OwnerID, o.Name, s.Percentage FROM Ownership_Nomogram s INNER JOIN Owner o "
         "ON s.OwnerID = o.ID INNER JOIN NomogramList n ON s.NomogramID = n.ID ORDER BY s.NomogramID, s.rowid",
         "SELECT ID, Name FROM NomogramList ORDER BY ID"},
    };
    return kinds;
}

const OwnershipKind& KindOf(const CatalogueEntry& e) {
    for (const auto& k : Kinds())
        if (e.kind == k.kind) return k;
    // The kinds are registered from the same table, so only an entry whose kind is not in it gets
    // here.
    throw std::logic_error("no ownership kind " + e.kind);
}

// A key: a fraction goes to the nearest whole number, a half to the even one.
std::int32_t WholeAt(const ImportSession& s, const std::string& text, const std::string& column) {
    // Blanks around the number are dropped first. As for the rounding, 2.5 becomes 2 and 3.5
    // becomes 4.
    return LongAt(s, Trim(text), column);
}

Outcome ImportOwnership(ExchangeEnv& env, const CatalogueEntry& e, const std::string&) {
    const OwnershipKind& k = KindOf(e);
    ImportSpec spec;
    spec.confirm = "Continue to import may change all the existing data!\r\nAre you sure to continue?";
    spec.confirmTitle = spec.title = k.importTitle;
    spec.proposedFile = e.ProposedFile(e.item, true);
    spec.keyword = e.keyword;
    // The five lines are those of WriteOwnershipHead: keyword, two notes, the N/A hint or a blank
    // line, and the headings. A line added there must be counted here and in the RegisterReader
    // call as well.
    spec.skipLines = 5;
    return RunImport(env, spec, [&](ImportSession& s) {
        // The file replaces all shares of this kind; an element it does not list has no owner
        // afterwards.
        env.db.Execute(std::string("DELETE FROM ") + k.table);
        std::string columns = "OwnerID, Percentage", marks = "?1, ?2";
        // Owner and share hold marks 1 and 2, so the keys start at 3. For contingencies this gives
        // the columns OwnerID, Percentage, ContingencyID, MonitoredBrID with the marks ?1, ?2, ?3,
        // ?4.
        for (std::size_t i = 0; i < k.keyColumns.size(); ++i) {
            columns += std::string(", ") + k.keyColumns[i];
            marks += ", ?" + std::to_string(i + 3);
        }
        db::Statement add = env.db.Prepare(std::string("INSERT INTO ") + k.table + " (" + columns + ") VALUES (" +
                                           marks + ")");
        const int count = static_cast<int>(k.header.size());
        // Shares are stored as read: whether the owner and the element
        // exist, and what the shares add up to, is the data check's.
        Fields f;
        while (s.file.ReadRecord(count, f)) {
            if (Trim(f[0]).empty()) continue;
            // The owner's fields are counted from the end, as the number of element fields
            // differs: 5 fields for a generator put the owner at 2, 11 for a contingency at 8.
            const std::size_t owner = static_cast<std::size_t>(count - 3);
            // Such lines are what the export writes for elements without an owner. They have to go
            // before the conversions below, because "N/A" is no number. The comparison minds
            // letter case, so "n/a" is not passed over.
            if (Trim(f[owner]) == "N/A" || Trim(f[owner + 1]) == "N/A" || Trim(f[owner + 2]) == "N/A") continue;
            // The owner, the element's keys, then the share.
            const std::int32_t ownerId = WholeAt(s, f[owner], "OwnerID");
            std::vector<std::int32_t> keys;
            // Keys are converted in the order of keyFields, which is also the order in which they
            // are bound to their columns below.
            for (int field : k.keyFields) keys.push_back(WholeAt(s, f[field], k.header[field]));
            double share = 0;
            // This field is converted without a column name, so the name is put before the message
            // here when the text is no number.
            try {
                share = SingleGeneral(ToNumber(f[owner + 2]));
            } catch (const ExchangeError& err) {
                s.Fail(std::string("Percentage(%): ") + err.what());
            }
            // The values must stand in the order of the marks: owner, share, then the keys from
            // mark 3 on.
            db::Params values{ownerId, share};
            for (const std::int32_t key : keys) values.push_back(key);
            // SQLite refuses new bindings on a statement that has been stepped and not reset, so
            // the reset comes before the binding.
            add.Reset();
            add.BindAll(values);
            add.Execute();
        }
    });
}

void WriteOwnershipHead(ExchangeWriter& w, const CatalogueEntry& e, const OwnershipKind& k) {
    WriteKeywordLine(w, e.keyword);
    WriteTexts(w, {"", k.note1});
    WriteTexts(w, {"", k.note2});
    // Only contingencies get the hint. The other kinds get an empty line in its place, which keeps
    // the head at five lines for the reader.
    if (e.kind == "ContingencyOwnershipCsv")
        WriteTexts(w, {"", "Put N/A for Owner if no assignment."});
    else
        WriteTexts(w, {""});
    WriteTexts(w, k.header);
}

// Two owner names equal as the Name column compares them (ASCII case ignored).
bool SameName(const db::Value& a, const db::Value& b) {
    // Text is compared only with text; a text and a number or NULL are never the same name. Two
    // values that are both not text are left to CompareAsSorted.
    if (a.Type() == db::ValueType::Text && b.Type() == db::ValueType::Text) return EqualsNoCase(a.Text(), b.Text());
    if (a.Type() == db::ValueType::Text || b.Type() == db::ValueType::Text) return false;
    return CompareAsSorted(a, b) == 0;
}

// The branch shares joined in memory (each table read once, the owners'
// names ranked by the database): the lines the database join writes, in its
// order (FromBus, ToBus, owner name, share row), then the branches no share
// names. False, with nothing written, when an identifier repeats or is no
// whole number. The texts of a branch and of an owner are made once.
bool WriteBranchShares(db::Connection& db, ExchangeWriter& w, Progress& p) {
    struct Owner {
        // Owners whose names compare equal share a rank, so that their shares are ordered by rowid
        // just as the database join would order them.
        int rank = 0;
        std::string text;  // OwnerID,"OwnerName"
    };
    // Each Share below keeps a pointer to its owner in this map. Elements of an unordered_map do
    // not move when it grows, but the map must outlive the shares and lose no owner while they are
    // in use.
    std::unordered_map<std::int64_t, Owner> owners;
    {
        // The rows are loaded only to learn whether the IDs can serve as keys; nothing reads them
        // afterwards, and the block frees them.
        KeyedRows rows;
        if (!RowsByKey(db, "SELECT ID, Name FROM Owner", rows)) return false;
        // The database does the sorting, so the ranks follow the collation of the Name column and
        // need no copy of its rules here.
        db::Statement st = db.Prepare("SELECT ID, Name FROM Owner WHERE ID IS NOT NULL ORDER BY Name");
        int rank = 0;
        db::Value last;
        bool first = true;
        while (st.Step()) {
            db::Value name = st.GetValue(1);
            // The rank rises only when the name differs from the one before: "Alpha", "alpha",
            // "Beta" get 0, 0 and 1.
            if (!first && !SameName(last, name)) ++rank;
            first = false;
            Owner& o = owners[st.GetInt64(0)];
            o.rank = rank;
            AppendNumberText(o.text, st.GetValue(0));
            o.text += ',';
            AppendValue(o.text, name);
            // The name is moved away last, since the owner's text above is made from it.
            last = std::move(name);
        }
    }
    BranchJoin join;
    // Nothing has been written up to here, so the caller can still fall back on the database join.
    if (!join.Load(db, "Name")) return false;
    const auto& branches = join.Branches();
    // BranchID,FromBusID,"FromBusName",ToBusID,"ToBusName","CKT" of a branch.
    std::vector<std::string> busNames;
    // A bus can be the end of many branches, so its name is put in its written form once. The
    // places in this vector match those in Buses(), which fromBus and toBus refer to.
    busNames.reserve(join.Buses().size());
    for (const auto& bus : join.Buses()) AppendValue(busNames.emplace_back(), bus[0]);
    // Appends to whatever the line already holds and ends without a comma, so callers clear the
    // line first and put the comma before what follows.
    const auto branchText = [&](std::string& line, const JoinedBranch& b) {
        AppendNumber(line, b.id);
        line += ',';
        AppendNumberText(line, db::Value(static_cast<long long>(b.from)));
        line += ',';
        line += busNames[static_cast<std::size_t>(b.fromBus)];
        line += ',';
        AppendNumberText(line, db::Value(static_cast<long long>(b.to)));
        line += ',';
        line += busNames[static_cast<std::size_t>(b.toBus)];
        line += ',';
        AppendValue(line, b.ckt);
    };

    // Holds just the sort keys and places, so sorting moves small records and leaves the texts and
    // percentages where they are.
    struct Share {
        std::int64_t from, to, rowid;
        int rank;
        std::uint32_t branch, percentage;  // places in the branches and in percentages
        const Owner* owner;
    };
    std::vector<Share> shares;
    std::vector<db::Value> percentages;
    {
        db::Statement st = db.Prepare("SELECT OwnerID, BranchID, Percentage, rowid FROM Ownership_Branch");
        sqlite3_stmt* h = st.Handle();
        while (st.Step()) {
            // Only keys stored as integers are looked up; a NULL or text in either column passes
            // the row over.
            if (sqlite3_column_type(h, 0) != SQLITE_INTEGER || sqlite3_column_type(h, 1) != SQLITE_INTEGER) continue;
            const auto owner = owners.find(sqlite3_column_int64(h, 0));
            // A share whose owner is not defined gets no line, as with the inner join in shareSql.
            if (owner == owners.end()) continue;
            const JoinedBranch* b = join.Find(sqlite3_column_int64(h, 1));
            if (!b) continue;
            // The branch's place is its distance from the start of the vector, which requires Find
            // to point into that same vector. The percentage's place is the size before the
            // push_back below, so the two steps must stay together and in this order.
            shares.push_back({b->from, b->to, sqlite3_column_int64(h, 3), owner->second.rank,
                              static_cast<std::uint32_t>(b - branches.data()),
                              static_cast<std::uint32_t>(percentages.size()), &owner->second});
            const int type = sqlite3_column_type(h, 2);
            percentages.push_back(type == SQLITE_FLOAT ? db::Value(sqlite3_column_double(h, 2)) : st.GetValue(2));
        }
    }
    // The rowid is unique in the table and comes last, so no two shares tie and the order is fixed
    // although std::sort is not stable.
    std::sort(shares.begin(), shares.end(), [](const Share& a, const Share& b) {
        return std::tie(a.from, a.to, a.rank, a.rowid) < std::tie(b.from, b.to, b.rank, b.rowid);
    });
    // Only the lines with a share are counted and stepped; the branches without an owner follow
    // without progress.
    if (!shares.empty()) p.Start(static_cast<int>(shares.size()));
    // An empty text also marks a branch that no share names, which the search for the rest below
    // relies on. A text once made is never empty, as it contains at least its commas.
    std::vector<std::string> texts(branches.size());  // made on a branch's first share
    std::string line;
    for (const Share& s : shares) {
        std::string& text = texts[s.branch];
        if (text.empty()) branchText(text, branches[s.branch]);
        line.assign(text);
        line += ',';
        line += s.owner->text;
        line += ',';
        AppendNumber(line, percentages[s.percentage]);
        w.Line(line);
        p.Step();
    }
    std::vector<const JoinedBranch*> rest;
    // Leaves out branches that are not Joined() and those that had a share above.
    for (std::size_t i = 0; i < branches.size(); ++i)
        if (branches[i].Joined() && texts[i].empty()) rest.push_back(&branches[i]);
    // This is the order of elementSql: FromBus, ToBus, then the branch's own row.
    std::sort(rest.begin(), rest.end(), [](const JoinedBranch* a, const JoinedBranch* b) {
        return std::tie(a->from, a->to, a->rowid) < std::tie(b->from, b->to, b->rowid);
    });
    for (const JoinedBranch* b : rest) {
        line.clear();
        branchText(line, *b);
        // Stands for owner ID, owner name and percentage. ImportOwnership passes over such a line,
        // so an exported file can be read back without filling these in.
        line += R"(,"N/A","N/A","N/A")";
        w.Line(line);
    }
    return true;
}

Outcome ExportOwnership(ExchangeEnv& env, const CatalogueEntry& e, const std::string&) {
    const OwnershipKind& k = KindOf(e);
    ExportSpec spec{e.ProposedFile(e.item, false), k.exportTitle, k.exportError};
    // The text itself is the switch: generators, branches and load buses have this prefix and keep
    // title and icon. Changing it in the table would change the box as well.
    if (spec.errorPrefix != "System error: ") {
        // The writers with an error text of their own show it in a plain box.
        spec.title.clear();
        spec.errorIcon = MsgIcon::None;
    }
    return RunExport(env, spec,
                     [&](ExchangeWriter& w, Progress& p) {
                         WriteOwnershipHead(w, e, k);
                         // The head is already written at this point. When the join in memory
                         // gives up it has written nothing, so the general way below carries on
                         // under the same head.
                         if (e.kind == "BranchOwnershipCsv" && WriteBranchShares(env.db, w, p)) return;
                         const std::size_t elementFields = k.header.size() - 3;
                         // The bar after each key keeps pairs apart: keys 1 and 23 give "1|23|",
                         // keys 12 and 3 give "12|3|". It works on rows of both queries because
                         // their leading columns are the same.
                         const auto keyOf = [&](const std::vector<db::Value>& r) {
                             std::string key;
                             for (int field : k.keyFields) key += r[static_cast<std::size_t>(field)].AsText() + "|";
                             return key;
                         };
                         // Collects the keys of elements that got a line with a share, so the
                         // second loop can leave them out.
                         std::set<std::string> owned;
                         // Generator, branch and load-bus shares are singles; the others are doubles, written in full.
                         const std::string_view table = k.table;
                         const bool singleShare =
                             table == "Ownership_Gen" || table == "Ownership_Branch" || table == "Ownership_Bus";
                         const auto shares = QueryRows(env.db, k.shareSql);
                         if (!shares.empty()) p.Start(static_cast<int>(shares.size()));
                         for (const auto& r : shares) {
                             std::vector<XValue> line;
                             // The element fields come first in the row, then owner ID, owner name
                             // and share at elementFields, +1 and +2. For a generator these are 2,
                             // 3 and 4.
                             for (std::size_t i = 0; i < elementFields; ++i) line.push_back(XValue::Of(r[i]));
                             line.push_back(XValue::Number(r[elementFields]));
                             line.push_back(XValue::Of(r[elementFields + 1]));
                             const db::Value& share = r[elementFields + 2];
                             line.push_back(XValue::Number(singleShare ? SingleGeneral(share) : share));
                             w.Quoted(line);
                             owned.insert(keyOf(r));
                             p.Step();
                         }
                         // Elements without any share follow at the end with "N/A" in the owner's
                         // three fields, ready to be filled in for an import.
                         for (const auto& r : QueryRows(env.db, k.elementSql)) {
                             if (owned.contains(keyOf(r))) continue;
                             std::vector<XValue> line;
                             for (const auto& v : r) line.push_back(XValue::Of(v));
                             for (int i = 0; i < 3; ++i) line.push_back(XValue::Text("N/A"));
                             w.Quoted(line);
                         }
                     });
}

// ---- Owners ----

Outcome ImportOwnerDefinition(ExchangeEnv& env, const CatalogueEntry& e, const std::string&) {
    ImportSpec spec;
    spec.confirm = "Continue to import may change all the existing data!\r\nAre you sure to continue?";
    spec.confirmTitle = spec.title = "Import Owner Definition";
    spec.formatTitle = "Import Ownership Definition";
    spec.proposedFile = e.ProposedFile(e.item, true);
    spec.keyword = e.keyword;
    // These are the keyword, the line on types, an empty line and the headings, as
    // ExportOwnerDefinition writes them.
    spec.skipLines = 4;
    return RunImport(env, spec, [&](ImportSession& s) {
        // The file replaces the whole list of owners. The share tables are not touched here, so
        // shares may name an owner that is gone.
        env.db.Execute("DELETE FROM Owner");
        Fields f;
        while (s.file.ReadRecord(3, f)) {
            if (Trim(f[0]).empty()) continue;
            // Converted ahead of the try block because the failure message below names the owner
            // by this number.
            const std::int32_t id = WholeAt(s, f[0], "OwnerID");
            // Whatever the width check or the insert throws, such as a constraint of the table,
            // ends up in one message with the owner's ID.
            try {
                const std::string name = Trim(f[1]);
                app::CheckTextWidth("case", "Owner", "Name", name);  // a longer name does not fit the column
                // "IPP" in any letter case is stored as 0; any other text, an empty one included,
                // is stored as 1.
                env.db.Execute("INSERT INTO Owner (ID, Name, Type) VALUES (?1, ?2, ?3)",
                               {id, name, ToUpper(Trim(f[2])) == "IPP" ? 0 : 1});
            } catch (const std::exception& err) {
                s.Fail("owner " + std::to_string(id) + ": " + err.what());
            }
        }
    });
}

Outcome ExportOwnerDefinition(ExchangeEnv& env, const CatalogueEntry& e, const std::string&) {
    return RunExport(env, {e.ProposedFile(e.item, false), "Export Owner Definition"}, [&](ExchangeWriter& w, Progress& p) {
        WriteKeywordLine(w, e.keyword);
        WriteTexts(w, {", Type: 0-IPP, 1-Utility"});
        WriteTexts(w, {""});
        WriteTexts(w, {"OwnerID", "OwnerName", "OwnerType"});
        const auto rows = QueryRows(env.db, "SELECT ID, Name, Type FROM Owner ORDER BY ID, Type, rowid");
        if (!rows.empty()) p.Start(static_cast<int>(rows.size()));
        for (const auto& r : rows) {
            // The NULL test comes first, and an owner without a type is written as UTILITY, like
            // one of any type other than 0.
            const bool ipp = !r[2].IsNull() && r[2].AsInt64() == 0;
            w.Quoted({XValue::Number(r[0]), XValue::Of(r[1]), XValue::Text(ipp ? "IPP" : "UTILITY")});
            p.Step();
        }
    });
}

}  // namespace

void RegisterOwnershipKinds(Catalogue& c) {
    // An owner is defined once.
    RecordRules owners;
    owners.fields = {{.column = 0, .name = "OwnerID", .check = FieldCheck::Rounded, .nullable = true,
                      .low = kLongLow, .high = kLongHigh}};
    // Names the column that identifies a record, here the OwnerID.
    owners.key = {0};
    RegisterRules("OwnerDefinitionCsv", std::move(owners));
    c.RegisterReader("OwnerDefinitionCsv", ImportOwnerDefinition, 4);
    c.RegisterWriter("OwnerDefinitionCsv", ExportOwnerDefinition);
    // The kinds share one reader and one writer, which find their own entry again through KindOf.
    for (const auto& k : Kinds()) {
        // The share and the keys of the owned element and the owner; "N/A" marks a line without an owner.
        const int owner = static_cast<int>(k.header.size()) - 3;
        RecordRules rules;
        // Checked in the order the reader converts them: owner, keys, share.
        rules.fields = {{.column = owner, .name = k.header[owner], .check = FieldCheck::Rounded, .nullable = true,
                         .low = kLongLow, .high = kLongHigh, .words = {"N/A"}}};
        // A contingency gets two such rules, for fields 0 and 2; the other kinds get one, for
        // field 0.
        for (const int field : k.keyFields)
            rules.fields.push_back({.column = field, .name = k.header[field], .check = FieldCheck::Rounded,
                                    .nullable = true, .low = kLongLow, .high = kLongHigh});
        // The share has neither a range nor whole-number rounding, so a value such as 33.3 is not
        // bound to whole steps.
        rules.fields.push_back({.column = owner + 2, .name = k.header[owner + 2], .nullable = true, .words = {"N/A"}});
        // A line without an element or with "N/A" for the owner's number or
        // name or the share is passed over by the reader.
        rules.passedOver = [owner](const std::vector<std::string>& f) {
            // A record may be shorter than the header; a field beyond its end reads as empty text
            // and is not indexed.
            const auto field = [&f](int i) {
                return static_cast<std::size_t>(i) < f.size() ? Trim(f[static_cast<std::size_t>(i)]) : std::string();
            };
            // These tests must stay the same as those at the top of the loop in ImportOwnership,
            // or the check and the reader would disagree on which lines count.
            return field(0).empty() || field(owner) == "N/A" || field(owner + 1) == "N/A" ||
                   field(owner + 2) == "N/A";
        };
        // A share given twice is stored twice.
        RegisterRules(k.kind, std::move(rules));
        // The 5 is the number of head lines, the same as skipLines in ImportOwnership.
        c.RegisterReader(k.kind, ImportOwnership, 5);
        c.RegisterWriter(k.kind, ExportOwnership);
    }
}

}  // namespace tq::csvx
