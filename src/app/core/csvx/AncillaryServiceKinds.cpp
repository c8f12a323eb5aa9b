// Ancillary services: the generators' service bids and the requirements of
// load areas, regions and combined areas/regions.
#include "app/core/csvx/ConstraintKinds.h"
#include "app/core/csvx/KindHelpers.h"
#include "app/core/csvx/NetworkKinds.h"

#include <array>

namespace tq::csvx {

namespace {

using app::MsgIcon;
using Fields = std::vector<std::string>;

// Moves two ancillary service tables, ASBidInfo and AreaRegionAS, between the case database and
// CSV files. The writers put a fixed block of heading rows before the data, and the readers skip a
// block of the same length, so the heading rows and the skip counts have to change together. An
// import empties its table first and then inserts the file's records one by one, which makes the
// file a full replacement and not a merge. Requirements belong to an area, region or combined
// element, and kElements drives that choice in both directions.
const char* const kServiceTypes = "ASType: 1-Regulation Down  2-Load Following Down  3-Regulation Up  4-Spinning Reserve  "
                                  "5-nonSpinng Reserve  6-Load Following Up   ";
// Both imports ask this, since both delete the whole table before they read the first record.
const char* const kConfirm = "Continue to import may change all the existing data!\r\nAre you sure to continue?";

// The short name of a service type; a type outside the list is written as its number.
std::string ServiceShortName(const db::Value& type) {
    // The order follows the numbers in kServiceTypes, so type 4 gives names[3], "SR". Reordering
    // the list would label bids with the wrong service.
    static const std::array<const char*, 6> names = {"RD", "LFD", "RU", "SR", "NSR", "LFU"};
    if (type.IsNull()) return "";
    const long long t = type.AsInt64();
    // The range test guards the array index: 0 or 7 is written as "0" or "7" and never reaches
    // names.
    return t >= 1 && t <= 6 ? names[t - 1] : std::to_string(t);
}


// A generator key or service type: the nearest whole number, a half going to
// the even one.
std::int32_t RoundedAt(const ImportSession& s, const std::string& text, const std::string& column) {
    // Converts the text and, when that fails, reports the column name with the converter's
    // message. No value is returned after the catch, so the function relies on Fail not coming
    // back.
    try {
        return ToRoundedInt32(text);
    } catch (const ExchangeError& x) {
        s.Fail(column + ": " + x.what());
    }
}

// Writes five heading rows (keyword, service types, identifiers, blank, column names) and then one
// row per bid. ImportASBid skips these same five rows.
Outcome ExportASBid(ExchangeEnv& env, const CatalogueEntry& e, const std::string&) {
    return RunExport(env, {e.ProposedFile(e.item, false), "Export Ancillary Service - Bid"}, [&](ExchangeWriter& w, Progress& p) {
        WriteKeywordLine(w, e.keyword);
        WriteTexts(w, {"", kServiceTypes});
        WriteTexts(w, {"", "GeneratorKey and ASTypeID are the identifiers."});
        WriteTexts(w, {"", ""});
        WriteTexts(w, {"GeneratorName", "GeneratorKey", "ASTypeID", "ASTypeName", "Available", "BidAmount(MW)",
                       "BidPrice($MWh)", "OnPeakHour"});
        // The inner join leaves out a bid whose GeneratorKey has no Generator row. The final rowid
        // keeps the order stable when one generator has several bids of the same type.
        const auto rows = QueryRows(
            env.db, "SELECT Generator.GeneratorName, ASBidInfo.GeneratorKey, ASBidInfo.ASType, ASBidInfo.Available, "
                    "ASBidInfo.BidAmount, ASBidInfo.[BidPrice($/MWh)], ASBidInfo.PeakHour FROM Generator INNER JOIN "
                    "ASBidInfo ON Generator.GeneratorKey = ASBidInfo.GeneratorKey ORDER BY Generator.GeneratorName, "
                    "ASBidInfo.ASType, ASBidInfo.rowid");
        if (!rows.empty()) p.Start(static_cast<int>(rows.size()));
        for (const auto& r : rows) {
            // The type is written twice, as its number and as its short name. The import reads the
            // number back from field 2 and does not use the name in field 3.
            w.Quoted({TextOrNull(r[0]), XValue::Number(r[1]), XValue::Number(r[2]),
                      XValue::Text(ServiceShortName(r[2])), YesNoWord(r[3]), XValue::Number(SingleGeneral(r[4])),
                      XValue::Number(SingleGeneral(r[5])),
                      YesNoWord(r[6])});
            p.Step();
        }
    });
}

// Replaces all bids with those of the file. The generator is identified by the key in field 1; the
// name in field 0 only shows whether the record is filled.
Outcome ImportASBid(ExchangeEnv& env, const CatalogueEntry& e, const std::string&) {
    ImportSpec spec;
    spec.confirm = kConfirm;
    spec.confirmIcon = MsgIcon::Critical;
    spec.confirmTitle = spec.title = "Import Ancillary Service - Bid";
    spec.proposedFile = e.ProposedFile(e.item, true);
    spec.keyword = e.keyword;
    // Must equal the number of rows ExportASBid writes before the data, and the 5 given to
    // RegisterReader.
    spec.skipLines = 5;
    spec.keywordAfterSkip = true;
    return RunImport(env, spec, [&](ImportSession& s) {
        env.db.Execute("DELETE FROM ASBidInfo");
        db::Statement add = env.db.Prepare("INSERT INTO ASBidInfo (GeneratorKey, ASType, Available, BidAmount, "
                                           "[BidPrice($/MWh)], PeakHour) VALUES (?1, ?2, ?3, ?4, ?5, ?6)");
        Fields f;
        while (s.file.ReadRecord(8, f)) {
            // A record with a blank generator name is passed over without a message, even when its
            // other fields hold values.
            if (Trim(f[0]).empty()) continue;
            // The order matches ?1 to ?6 of the insert. Field 3, the type's short name, is
            // skipped, so Available comes from field 4 and PeakHour from field 7.
            db::Params values{RoundedAt(s, f[1], "GeneratorKey"), Int16At(s, f, 2, "ASTypeID"), IsYesWordField(f[4]),
                              SingleAt(s, f[5], "BidAmount(MW)"), SingleAt(s, f[6], "BidPrice($MWh)"), IsYesWordField(f[7])};
            add.Reset();
            add.BindAll(values);
            add.Execute();
        }
    });
}

// Ties the word used in the file to the number stored in the database and to the two queries that
// translate between name and key. The import uses names, the export byKey.
struct ElementKind {
    const char* word;  // the file's kind word
    int type;          // AreaRegionAS.Type
    const char* names; // SELECT name, key
    const char* byKey; // the name of a key
};
// The three types have separate key spaces, so an ID has a meaning only together with its Type.
// The same ID may stand for an area in one row and a region in another.
const std::array<ElementKind, 3> kElements = {
    ElementKind{"Area", 1, "SELECT LoadAreaName, LoadAreaID FROM LoadArea ORDER BY rowid",
                "SELECT LoadAreaName FROM LoadArea WHERE LoadAreaID = ?1 ORDER BY rowid LIMIT 1"},
    ElementKind{"Region", 2, "SELECT RegionName, RegionID FROM Region ORDER BY rowid",
                "SELECT RegionName FROM Region WHERE RegionID = ?1 ORDER BY rowid LIMIT 1"},
    ElementKind{"Combined", 3, "SELECT Name, CombinedAreaRegionID FROM CombinedAreaRegion ORDER BY rowid",
                "SELECT Name FROM CombinedAreaRegion WHERE CombinedAreaRegionID = ?1 ORDER BY rowid LIMIT 1"}};

// Writes four heading rows and then one row per requirement, with the element and shape keys
// replaced by their names. ImportASRequirement looks those names up again.
Outcome ExportASRequirement(ExchangeEnv& env, const CatalogueEntry& e, const std::string&) {
    return RunExport(
        env, {e.ProposedFile(e.item, false), "Export Ancillary Service - Requirement"}, [&](ExchangeWriter& w, Progress& p) {
            WriteKeywordLine(w, e.keyword);
            WriteTexts(w, {"", "", kServiceTypes});
            WriteTexts(w, {""});
            WriteTexts(w, {"Name", "Area/Region", "ASType", "Enforced", "Ratio of Load", "Ratio of Generation",
                           "AS Adder (MW)", "IfUseLargestOnlineUnit", "UnitCapMultiplier", "IfUseShapeAdder",
                           "ShapeAdderMultiplier", "ShapeName"});
            const auto rows = QueryRows(env.db, "SELECT ID, Type, ASType, EnforceReserve, BaseLoadPercent, GenerationPercent, "
                                                "MWReserve, LargestOnLineUnit, CapMultiplier, ShapeAdderFlag, "
                                                "ShapeAdderMultiplier, ShapeAdderID FROM AreaRegionAS "
                                                "ORDER BY Type, ID, ASType, rowid");
            if (!rows.empty()) p.Start(static_cast<int>(rows.size()));
            for (const auto& r : rows) {
                // These defaults remain when nothing is found. A null type becomes 0, which no
                // element has, so such a row gets "[No Match]" and an empty word.
                std::string name = "[No Match]", word;
                const long long type = r[1].IsNull() ? 0 : r[1].AsInt64();
                for (const auto& k : kElements) {
                    if (k.type != type) continue;
                    word = k.word;
                    const auto found = QueryRows(env.db, k.byKey, {r[0]});
                    // A key without a row, or with a null name, keeps "[No Match]" but still has
                    // its kind word.
                    if (!found.empty() && !found[0][0].IsNull()) name = found[0][0].AsText();
                }
                // "N/A" stands for a row without a shape. The import stores -1 for it.
                std::string shape = "N/A";
                const auto found = QueryRows(
                    env.db, "SELECT ShapeName FROM AreaRegionReserveShape WHERE ID = ?1 ORDER BY rowid LIMIT 1", {r[11]});
                if (!found.empty() && !found[0][0].IsNull()) shape = found[0][0].AsText();
                // The ratios, adder and multipliers are singles.
                const auto single = [&](std::size_t i) { return XValue::Number(SingleGeneral(r[i])); };
                w.Quoted({XValue::Text(name), XValue::Text(word), XValue::Number(r[2]), YesNoWord(r[3]), single(4),
                          single(5), single(6), YesNoWord(r[7]), single(8), YesNoWord(r[9]), single(10),
                          XValue::Text(shape)});
                p.Step();
            }
        });
}

// Replaces all requirements with those of the file. Records whose element can't be found are
// logged and left out, while the rest go on being imported.
Outcome ImportASRequirement(ExchangeEnv& env, const CatalogueEntry& e, const std::string&) {
    ImportSpec spec;
    spec.confirm = kConfirm;
    spec.confirmIcon = MsgIcon::Critical;
    spec.confirmTitle = spec.title = "Import Ancillary Service - Requirement";
    spec.proposedFile = e.ProposedFile(e.item, true);
    spec.keyword = e.keyword;
    spec.skipLines = 4;
    spec.keywordAfterSkip = true;
    return RunImport(env, spec, [&](ImportSession& s) {
        // One map per element type, at the same index as in kElements, so that an area and a
        // region with the same name don't get mixed up.
        std::array<NameMap, 3> names;
        // Names are matched as the file writes them, blanks included.
        for (std::size_t i = 0; i < kElements.size(); ++i)
            names[i] = NameMap(env.db, kElements[i].names, NameMap::Match::AsWritten);
        const NameMap shapes(env.db, "SELECT ShapeName, ID FROM AreaRegionReserveShape ORDER BY rowid",
                             NameMap::Match::AsWritten);
        env.db.Execute("DELETE FROM AreaRegionAS");
        db::Statement add = env.db.Prepare(
            "INSERT INTO AreaRegionAS (ID, Type, ASType, EnforceReserve, BaseLoadPercent, GenerationPercent, MWReserve, "
            "LargestOnLineUnit, CapMultiplier, ShapeAdderFlag, ShapeAdderMultiplier, ShapeAdderID) "
            "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12)");
        Fields f;
        while (s.file.ReadRecord(12, f)) {
            if (Trim(f[0]).empty()) continue;
            // Converted before the name is looked up, so a bad service type is reported as a
            // failure even for a record that would otherwise just be logged as unmatched.
            const std::int32_t serviceType = RoundedAt(s, f[2], "ASType");
            std::optional<db::Value> id;
            int type = 0;
            for (std::size_t i = 0; i < kElements.size(); ++i)
                if (ToUpper(f[1]) == ToUpper(kElements[i].word)) {
                    // The kind word is compared without regard to case, so "region" finds
                    // "Region", though the name itself must match as written. A word outside the
                    // three leaves id empty and the record is logged as unmatched.
                    id = names[i].Find(f[0]);
                    type = kElements[i].type;
                }
            if (!id) {
                std::vector<XValue> line{XValue::Text("Unmatched name : '" + f[0] + "'at record: ")};
                for (std::size_t i = 0; i < 8; ++i) line.push_back(XValue::Text(f[i]));
                // The log shows the message and the first 8 of the 12 fields, enough to find the
                // record in the file.
                s.log.Line(QuotedLine(line));
                continue;
            }
            // -1 is stored for an empty field, for "N/A" in any case, and also for a shape name
            // that isn't in the table. None of these is logged.
            db::Value shape(static_cast<long long>(-1));
            if (!f[11].empty() && ToUpper(f[11]) != "N/A")
                if (const auto found = shapes.Find(f[11])) shape = *found;
            // The order matches ?1 to ?12 of the insert. The element's name and word are replaced
            // by id and type, so the values no longer line up with the file's fields.
            db::Params values{*id,
                              type,
                              serviceType,
                              IsYesWordField(f[3]),
                              SingleAt(s, f[4], "Ratio of Load"),
                              SingleAt(s, f[5], "Ratio of Generation"),
                              SingleAt(s, f[6], "AS Adder (MW)"),
                              IsYesWordField(f[7]),
                              SingleAt(s, f[8], "UnitCapMultiplier"),
                              IsYesWordField(f[9]),
                              SingleAt(s, f[10], "ShapeAdderMultiplier"),
                              shape};
            add.Reset();
            add.BindAll(values);
            add.Execute();
        }
    });
}

}  // namespace

// The number given with each reader is the count of heading rows and agrees with skipLines in its
// import function.
void RegisterAncillaryServiceKinds(Catalogue& c) {
    // A bid or requirement given twice is stored twice.
    c.RegisterReader("ASBidCsv", ImportASBid, 5);
    c.RegisterWriter("ASBidCsv", ExportASBid);
    c.RegisterReader("ASRequirementCsv", ImportASRequirement, 4);
    c.RegisterWriter("ASRequirementCsv", ExportASRequirement);
}

}  // namespace tq::csvx
