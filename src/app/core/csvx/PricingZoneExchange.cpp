// The pricing zone and LMP weighting factor of every bus
// (LMPWeight_PricingZone.csv); the reader adds the zones the case lacks.
#include "app/core/csvx/KindHelpers.h"
#include "app/core/csvx/NetworkKinds.h"
#include "common/TextCase.h"

#include <unordered_map>
#include <unordered_set>

namespace tq::csvx {

namespace {

using app::MsgIcon;
using Fields = std::vector<std::string>;

// Sets the pricing zone and LMP weight of each bus from a file, adding zones the case lacks, and
// writes one row for each bus that has a known zone. The importer loads the bus IDs, zone IDs and
// zone names first, then changes the database record by record as it reads. Those sets answer the
// lookups for each record, and the zone sets grow with every zone added, so later records see it.
// A zone the case already has keeps its stored name, whatever the file says.
Outcome ImportPricingZoneLMPWeight(ExchangeEnv& env, const CatalogueEntry& e, const std::string&) {
    ImportSpec spec;
    spec.hourglass = MainHourglass::SecondPass;  // on once the case is known to have buses
    spec.closingFirst = true;
    spec.confirm = "Continue to import may change all the existing data!\r\nAre you sure to continue?";
    spec.confirmTitle = spec.formatTitle = "Import Pricing Zone";
    spec.title = "Import Pricing Zone - LMP Weight";
    spec.proposedFile = e.ProposedFile(e.item, true);
    spec.keyword = e.keyword;
    // Covers the three rows the exporter writes first: the keyword, the note and the column names.
    spec.skipLines = 3;
    spec.logAt = ImportSpec::LogAt::AfterFile;  // a file that cannot be opened leaves the earlier log
    spec.rejected = "Importing was partially complete. Please refer message in log file.\r\nDo you want to open log file?";
    spec.rejectedIcon = MsgIcon::Information;
    spec.rejectedTitle = spec.successTitle = "Import Data";
    return RunImport(env, spec, [&](ImportSession& s) {
        std::unordered_set<long long> buses;
        {
            db::Statement st = env.db.Prepare("SELECT BusID FROM Bus WHERE BusID IS NOT NULL");
            while (st.Step()) buses.insert(st.GetInt64(0));
        }
        // Counts the rows of the table rather than the set above, which leaves out buses with a
        // Null ID. It has to come before secondPass, which is meant for a case that has buses.
        if (env.db.Scalar("SELECT count(*) FROM Bus").AsInt64() == 0)
            s.Stop("There is no bus defined in the system. Please check your data. ", MsgIcon::None);
        s.secondPass();
        std::unordered_set<long long> zones;
        // The zones' names as names compare (blanks around and case aside): a
        // new zone may not take the name of another, which the bus file's
        // zone names could then not tell apart.
        std::unordered_map<std::string, long long> zoneNames;
        {
            // Read in rowid order because emplace keeps the first entry: if zones 3 and 7 share a
            // name, a clash is reported against the one stored first.
            db::Statement st = env.db.Prepare("SELECT PricingZoneID, PricingZoneName FROM PricingZone "
                                              "WHERE PricingZoneID IS NOT NULL ORDER BY rowid");
            while (st.Step()) {
                zones.insert(st.GetInt64(0));
                if (!st.IsNull(1)) zoneNames.emplace(NameKey(st.GetText(1)), st.GetInt64(0));
            }
        }
        // The parameters are numbered by role, not by place: ?1 is the bus although it comes last,
        // so values are bound as bus, zone, weight.
        db::Statement update = env.db.Prepare("UPDATE Bus SET PricingZoneID = ?2, PZLMPWeight = ?3 WHERE BusID = ?1");
        db::Statement addZone =
            env.db.Prepare("INSERT INTO PricingZone (PricingZoneID, PricingZoneName) VALUES (?1, ?2)");
        Fields f;
        // The zone name in f[1] is used only for a zone that is added, and the bus name in f[3] is
        // not read at all.
        while (s.file.ReadRecord(5, f)) {
            // A record without a zone ID is passed over, so its bus keeps the zone and weight it
            // had.
            if (Trim(f[0]).empty()) continue;
            long long zone = 0, bus = 0;
            // Each number has its own try block so that the message can name the column it came
            // from.
            try {
                zone = ToLong(f[0]);
            } catch (const ExchangeError& x) {
                s.Fail(std::string("PricingZoneID: ") + x.what());
            }
            try {
                bus = ToLong(f[2]);
            } catch (const ExchangeError& x) {
                s.Fail(std::string("BusID: ") + x.what());
            }
            // Read before the bus is looked up, so the field is checked even on a record whose bus
            // is missing.
            const db::Value weight = SingleOrNullAt(s, f[4], "LMP-Weight");
            // An unknown bus is logged and the import goes on.
            if (!buses.count(bus)) {
                s.log.Line("Bus '" + std::to_string(bus) + "' cannot be found in present case.");
            } else {
                update.Reset();
                update.BindAll({db::Value(bus), db::Value(zone), weight});
                update.Execute();
            }
            // The record's zone is added when the case lacks it, whether or not its bus was found.
            if (zones.insert(zone).second) {
                // The length matters only here, where the name is about to be stored; for a known
                // zone it is not checked.
                if (CharacterCount(f[1]) > 25) s.Fail("PricingZoneName: '" + f[1] + "' is longer than 25 characters");
                const std::string name = NameKey(f[1]);
                // With a zone named "North" in the case, a new zone called " north " is refused.
                // Blank names are exempt, so several zones may go without one.
                if (const auto other = zoneNames.find(name); !name.empty() && other != zoneNames.end())
                    s.file.Refuse(s.file.ColumnText(1) + ": '" + f[1] + "' is the name of the pricing zone of " +
                                  "PricingZoneID " + std::to_string(other->second));
                // Entered so that a later new zone in the same file is held against this name too.
                if (!name.empty()) zoneNames.emplace(name, zone);
                addZone.Reset();
                // The name is stored as the file has it; the NameKey form serves only for
                // comparing.
                addZone.BindAll({db::Value(zone), db::Value(f[1])});
                addZone.Execute();
            }
        }
    });
}

// Writes the rows in bus order, with the columns in the positions the importer reads by index.
Outcome ExportPricingZoneLMPWeight(ExchangeEnv& env, const CatalogueEntry& e, const std::string&) {
    return RunExport(env, {e.ProposedFile(e.item, false), "Export Pricing Zone - LMP Weights"}, [&](ExchangeWriter& w,
                                                                                                    Progress& p) {
        WriteKeywordLine(w, e.keyword);
        WriteTexts(w, {"(Note: PricingZoneID, BusID, LMP-Weight are used as the indentifier for importing this table. "
                       "PricingZoneName and BusName are displayed only for your information.)"});
        WriteTexts(w, {"PricingZoneID", "PricingZoneName", "BusID", "BusName", "LMP-Weight"});
        // The subquery picks the first zone row with the bus's ID, so a duplicated zone ID does
        // not repeat the bus. The inner join leaves out buses whose zone is Null or not in the
        // table.
        const auto rows = QueryRows(env.db,
                                    "SELECT z.PricingZoneID, z.PricingZoneName, b.BusID, b.Name, b.PZLMPWeight FROM Bus b "
                                    "INNER JOIN PricingZone z ON z.rowid = (SELECT rowid FROM PricingZone WHERE "
                                    "PricingZoneID = b.PricingZoneID ORDER BY rowid LIMIT 1) ORDER BY b.rowid");
        if (!rows.empty()) p.Start(static_cast<int>(rows.size()));
        for (const auto& r : rows) {
            w.Quoted({XValue::Of(r[0]), TextOrNull(r[1]), XValue::Of(r[2]), TextOrNull(r[3]),
                      XValue::Of(SingleGeneral(r[4]))});
            p.Step();
        }
    });
}

}  // namespace

// The 3 agrees with the skipLines of the importer.
void RegisterPricingZoneKinds(Catalogue& c) {
    c.RegisterReader("PricingZoneLMPWeightCsv", ImportPricingZoneLMPWeight, 3);
    c.RegisterWriter("PricingZoneLMPWeightCsv", ExportPricingZoneLMPWeight);
}

}  // namespace tq::csvx
