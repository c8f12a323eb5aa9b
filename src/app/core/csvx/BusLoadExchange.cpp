// Bus loads: the share of each bus's load modelled at the level of its area
// (AreaLevel_Load.csv) and the base loads with the named bus load
// distributions (Bus_Load_Distribution.csv).
#include "app/core/csvx/KindHelpers.h"
#include "app/core/csvx/NetworkKinds.h"

#include <map>

namespace tq::csvx {

namespace {

using app::MsgButtons;
using app::MsgIcon;
using Fields = std::vector<std::string>;

// A load, a single-precision column.
db::Value NumberOf(const ImportSession& s, const std::string& field, const char* column) {
    return db::Value(SingleAt(s, field, column));
}

db::Value BusAt(const ImportSession& s, const std::string& field, const char* column) {
    try {
        return db::Value(static_cast<long long>(ToLong(field)));
    } catch (const ExchangeError& x) {
        s.Fail(std::string(column) + ": " + x.what());
    }
}

Outcome ImportAreaLevelLoad(ExchangeEnv& env, const CatalogueEntry& e, const std::string&) {
    ImportSpec spec;
    spec.confirm = "Continue to import may change all the existing data!\r\nAre you sure to continue?";
    spec.confirmTitle = spec.formatTitle = "Import Area Level Load";
    spec.title = "Import Non-Curtailable Load";
    spec.proposedFile = e.ProposedFile(e.item, true);
    spec.keepsLog = false;
    spec.keyword = e.keyword;
    spec.skipLines = 8;
    spec.success = "Import Successful. ";
    spec.successTitled = false;
    // The status panel is shown as the records start (its text empty, as
    // every user of the panel leaves it) and counts them: every 100th, then
    // the last; it is hidden once the closing box (success or error) has
    // been answered.
    struct Panel {
        const ExchangeEnv& env;
        bool shown = false;
        ~Panel() {
            if (shown && env.statusPanel) env.statusPanel("", false);
        }
    } panel{env};
    return RunImport(env, spec, [&](ImportSession& s) {
        if (env.db.Scalar("SELECT count(*) FROM PSSELoad").AsInt64() == 0)
            s.Stop("There is no load defined in the system. Please check your data. ", MsgIcon::None);
        db::Statement update = env.db.Prepare("UPDATE PSSELoad SET PercentNILA = ?2, MWAdderNILA = ?3 WHERE BusID = ?1");
        long count = 0;
        const auto show = [&](bool visible) {
            panel.shown = true;
            if (env.statusPanel)
                env.statusPanel("Has imported    " + std::to_string(count) + " records.", visible);
        };
        panel.shown = true;
        if (env.statusPanel) env.statusPanel("", true);
        Fields f;
        while (s.file.ReadRecord(4, f)) {
            if (Trim(f[0]).empty()) continue;
            update.Reset();
            // Every load of the bus; a bus without loads changes nothing.
            update.BindAll({BusAt(s, f[0], "BusID"), SingleOrNullAt(s, f[2], "Multiplier(%)"), SingleOrNullAt(s, f[3], "Adder(MW)")});
            update.Execute();
            // The record is counted once its loads are updated.
            if (++count % 100 == 0) show(true);
        }
        show(true);
    });
}

Outcome ExportAreaLevelLoad(ExchangeEnv& env, const CatalogueEntry& e, const std::string&) {
    return RunExport(env, {e.ProposedFile(e.item, false), "Export Non-Curtailable Load"}, [&](ExchangeWriter& w,
                                                                                              Progress& p) {
        WriteKeywordLine(w, e.keyword);
        for (const char* note :
             {"Note 1: BusID is the indentifier for importing this table. BusName are displayed only for your information.",
              "Note 2: The hourly total load at each bus is the sum of Area-Level load and Bus-level Load. ",
              "Note 3: Area-level Load = HourlyLoad * (Multiplier /100) + Adder. Bus-level Load =  HourlyLoad minus "
              "Area-level Load.",
              "If Multiplier=100% and Adder=0, load are modeled at the Area-level.",
              "If Multiplier=0% and Adder=0, load are modeled at each individual bus."})
            WriteTexts(w, {"", note});
        WriteTexts(w, {""});
        WriteTexts(w, {"BusID", "BusName", "Multiplier(%)", "Adder(MW)"});
        const auto rows = QueryRows(env.db,
                                    "SELECT DISTINCT l.BusID, b.Name, l.PercentNILA, l.MWAdderNILA FROM PSSELoad l" +
                                        FirstRowJoin("INNER JOIN", "Bus", "BusID", "b", "l.BusID") + "ORDER BY l.BusID");
        if (!rows.empty()) p.Start(static_cast<int>(rows.size()));
        for (const auto& r : rows) {
            w.Quoted({XValue::Of(r[0]), TextOrNull(r[1]), XValue::Of(SingleGeneral(r[2])), XValue::Of(SingleGeneral(r[3]))});
            p.Step();
        }
    });
}

// ---- Distributions ----

Outcome ImportBusLoadDistribution(ExchangeEnv& env, const CatalogueEntry& e, const std::string&) {
    ImportSpec spec;
    spec.hourglass = MainHourglass::FileChosen;
    spec.proposedFile = e.ProposedFile(e.item, true);
    spec.test = KeywordTest::None;
    spec.skipLines = 1;
    spec.systemErrorPrefix = "";  // the bare description
    spec.errorTitled = false;
    spec.errorIcon = MsgIcon::None;
    spec.pointerBeforeErrorBox = true;
    spec.success = "Import successfully.";
    spec.successTitled = false;
    // A base load the case lacks is logged; the question that offers the log
    // is untitled as the reader's other boxes.
    spec.rejected = "Importing was partially complete. Please refer message in log file.\r\nDo you want to open log file?";
    spec.rejectedIcon = MsgIcon::Information;
    spec.rejectedTitled = false;
    return RunImport(env, spec, [&](ImportSession& s) {
        EmptyTable(env.db, "BusLoadDist");
        // The loads by bus and trimmed identifier (case counts), first in identifier order.
        std::map<std::pair<long long, std::string>, long long> loads;
        {
            db::Statement st = env.db.Prepare("SELECT BusID, LoadID, rowid FROM PSSELoad WHERE BusID IS NOT NULL "
                                              "ORDER BY BusID, LoadID, rowid");
            while (st.Step()) loads.emplace(std::make_pair(st.GetInt64(0), Trim(st.GetText(1))), st.GetInt64(2));
        }
        db::Statement base = env.db.Prepare(
            "UPDATE PSSELoad SET PL = ?2, IP = 0, YP = 0, Status = ?3 WHERE rowid = ?1");
        db::Statement insert =
            env.db.Prepare("INSERT INTO BusLoadDist (Name, BusID, LoadID, PTotal, Status) VALUES (?1, ?2, ?3, ?4, ?5)");
        Fields f;
        while (s.file.ReadRecord(8, f)) {
            const db::Value bus = BusAt(s, f[1], "BusID");
            const std::string name = Trim(f[0]);
            if (ToUpper(name) == "BASE") {
                // A base load the case does not have is logged (not stored as a distribution).
                const auto it = loads.find({bus.AsInt64(), Trim(f[3])});
                if (it == loads.end()) {
                    s.log.Line("Load " + f[3] + " at bus " + f[1] + " cannot be found: " + PlainLine(f));
                    continue;
                }
                base.Reset();
                base.BindAll({db::Value(it->second), NumberOf(s, f[6], "PTotal"), YesNoAnyField(f[7])});
                base.Execute();
                continue;
            }
            if (name == "0") continue;
            // A distribution line is stored whatever bus it names: a bus the
            // case lacks joins nothing when the distribution is read.
            // A name or load identifier longer than its column does not fit it.
            CheckFieldWidth(s, "BusLoadDist", "Name", f[0]);
            CheckFieldWidth(s, "BusLoadDist", "LoadID", f[3]);
            insert.Reset();
            insert.BindAll({db::Value(f[0]), bus, db::Value(f[3]), NumberOf(s, f[6], "PTotal"), YesNoAnyField(f[7])});
            insert.Execute();
        }
    });
}

Outcome ExportBusLoadDistribution(ExchangeEnv& env, const CatalogueEntry& e, const std::string&) {
    ExportSpec spec{e.ProposedFile(e.item, false), "", "ExportBusLoadDistribution error: "};
    spec.errorIcon = MsgIcon::None;
    return RunExport(env, spec, [&](ExchangeWriter& w,
                                                                                                          Progress&) {
        w.Line("DistName, BusID, BusName, LoadID, LoadArea, Region, PTotal, Status");
        const auto joins = [&](const std::string& bus) {
            return FirstRowJoin("INNER JOIN", "Bus", "BusID", "b", bus) +
                   FirstRowJoin("INNER JOIN", "LoadArea", "LoadAreaID", "a", "b.LoadAreaID") +
                   FirstRowJoin("INNER JOIN", "Region", "RegionID", "r", "a.RegionID");
        };
        // Base loads: the total of the three parts, a null part counted as 0.
        for (const auto& r : QueryRows(env.db,
                                       "SELECT l.BusID, b.Name, l.LoadID, a.LoadAreaName, r.RegionName, "
                                       "coalesce(l.PL, 0) + coalesce(l.IP, 0) + coalesce(l.YP, 0), l.Status "
                                       "FROM PSSELoad l" + joins("l.BusID") + " ORDER BY l.BusID, l.LoadID, l.rowid"))
            w.Line("Base, " + PlainLine({r[0].AsText(), r[1].AsText(), r[2].AsText(), r[3].AsText(), r[4].AsText(),
                                         SingleGeneralText(r[5], ""), r[6].AsText()}));
        for (const auto& r : QueryRows(env.db,
                                       "SELECT DISTINCT d.Name, d.BusID, b.Name, d.LoadID, a.LoadAreaName, r.RegionName, "
                                       "d.PTotal, d.Status FROM BusLoadDist d" + joins("d.BusID") +
                                           " WHERE EXISTS (SELECT 1 FROM BusLoadDistDef f WHERE f.Name = d.Name) "
                                           "ORDER BY d.Name, d.BusID, d.LoadID"))
            w.Plain({r[0].AsText(), r[1].AsText(), r[2].AsText(), r[3].AsText(), r[4].AsText(), r[5].AsText(),
                     SingleGeneralText(r[6], ""), r[7].IsNull() ? std::string() : (r[7].AsBool() ? "True" : "False")});
    });
}

}  // namespace

void RegisterBusLoadKinds(Catalogue& c) {
    c.RegisterReader("AreaLevelLoadCsv", ImportAreaLevelLoad, 8);
    c.RegisterWriter("AreaLevelLoadCsv", ExportAreaLevelLoad);
    c.RegisterReader("BusLoadDistributionCsv", ImportBusLoadDistribution, 1);
    c.RegisterWriter("BusLoadDistributionCsv", ExportBusLoadDistribution);
}

}  // namespace tq::csvx
