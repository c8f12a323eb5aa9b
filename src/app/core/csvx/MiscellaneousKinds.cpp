// Holidays and the hours at which the engine records its shift factors.
#include "app/core/csvx/ConstraintKinds.h"
#include "app/core/csvx/KindHelpers.h"
#include "app/core/shell/Module1.h"
#include "app/core/shell/PublicCalendar.h"

namespace tq::csvx {

namespace {

using app::MsgIcon;
using Fields = std::vector<std::string>;

std::string TextOf(const db::Value& v) { return v.IsNull() ? std::string() : v.AsText(); }

Outcome ImportHolidayDefinition(ExchangeEnv& env, const CatalogueEntry& e, const std::string&) {
    ImportSpec spec;
    spec.confirm = "Are you sure to continue?";
    spec.confirmTitle = spec.title = "Import Data";
    spec.proposedFile = e.ProposedFile(e.item, true);
    spec.keepsLog = false;
    spec.keyword = e.keyword;
    spec.skipLines = 2;  // the keyword line and the header: the first holiday is the first record
    spec.systemErrorPrefix = "ImportHolidayDefinition error:";
    return RunImport(env, spec, [&](ImportSession& s) {
        env.db.Execute("DELETE FROM Holiday");
        db::Statement add = env.db.Prepare("INSERT INTO Holiday (Name, Date) VALUES (?1, ?2)");
        Fields f;
        while (s.file.ReadRecord(2, f)) {
            add.Reset();
            add.BindAll({Trim(f[0]), Trim(f[1])});
            add.Execute();
        }
    });
}

Outcome ExportHolidayDefinition(ExchangeEnv& env, const CatalogueEntry& e, const std::string&) {
    return RunExport(env, {e.ProposedFile(e.item, false), "", "Export error: "}, [&](ExchangeWriter& w, Progress& p) {
        WriteTexts(w, {e.keyword});
        WriteTexts(w, {"Name", "Date"});
        const auto rows = QueryRows(env.db, "SELECT Name, Date FROM Holiday ORDER BY rowid");
        if (!rows.empty()) p.Start(static_cast<int>(rows.size()));
        for (const auto& r : rows) {
            w.Plain({TextOf(r[0]), TextOf(r[1])});
            p.Step();
        }
    });
}

Outcome ImportGSFRecordTime(ExchangeEnv& env, const CatalogueEntry& e, const std::string&) {
    ImportSpec spec;
    spec.confirm = "Continue to import may change all the existing data!\r\nContinue?";
    spec.title = "Import Data";
    spec.proposedFile = e.ProposedFile(e.item, true);
    spec.keepsLog = false;
    spec.test = KeywordTest::Line;
    spec.keyword = e.keyword;
    spec.skipLines = 2;
    spec.errorTitled = false;
    return RunImport(env, spec, [&](ImportSession& s) {
        env.db.Execute("DELETE FROM GSFRecordTime");
        db::Statement add = env.db.Prepare("INSERT INTO GSFRecordTime (Date, Hour) VALUES (?1, ?2)");
        Fields f;
        while (s.file.ReadPlain(f)) {
            if (f.size() < 2) s.Fail("the line has " + std::to_string(f.size()) + " fields, 2 expected");
            const OleDateTime date = app::ParseDateText(DropMarkers(f[0]));
            if (!date.IsValid() || date.IsNull()) s.Fail("Date: '" + f[0] + "' is not a date");
            std::int32_t hour = 0;
            try {
                hour = ToInt32(f[1]);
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

}  // namespace

void RegisterMiscellaneousKinds(Catalogue& c) {
    c.RegisterReader("HolidayDefinitionCsv", ImportHolidayDefinition, 2);
    c.RegisterWriter("HolidayDefinitionCsv", ExportHolidayDefinition);
    c.RegisterReader("GSFRecordTimeCsv", ImportGSFRecordTime, 2);
    c.RegisterWriter("GSFRecordTimeCsv", ExportGSFRecordTime);
}

}  // namespace tq::csvx
