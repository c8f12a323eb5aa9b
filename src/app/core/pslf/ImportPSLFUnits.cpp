// EPC sections of generators and loads.
#include <set>
#include <utility>

#include "app/core/pslf/ImportPSLF_Old.h"
#include "app/core/psse/ExchangeHost.h"
#include "app/core/psse/FieldValues.h"
#include "app/core/psse/RowWriter.h"
#include "common/TextCase.h"
#include "common/db/Connection.h"
#include "common/db/Statement.h"

namespace tq::exchange {

using namespace NetworkDataExIm;

namespace {

// A unit that only supplies reactive power: almost no real power and a wide
// reactive range.
bool IsCondenser(double p, double q) {
    return (q > 5 && -0.1 <= p && p <= 0) || (q >= 10 && -2 < p && p < -0.1);
}

// The duplicate load refusal of the case's load table.
class DuplicateLoad : public ImportError {
public:
    using ImportError::ImportError;
};

}  // namespace

void ImportPSLF_Old::ImportGenerators(std::int32_t count) {
    m_context.host.ShowStatus("Importing generator data...");
    db::Connection& db = m_context.db;
    std::int64_t last = db.Scalar("SELECT COALESCE(MAX(GeneratorKey), 0) FROM Generator").AsInt64();
    RowWriter rows(db, "Generator",
                   {"GeneratorKey", "BusID", "GeneratorName", "GeneratorID", "LongID", "LongName", "GeneratorType",
                    "SubType", "ServiceStatus", "InitialDispatch", "PSSEMaxCap", "PSSEMinCap"});
    SectionTransaction tx(db);
    for (std::int32_t k = 1; k <= count; ++k) {
        try {
            ReadRecord(62);
            const double p = Num(15);
            if (IsCondenser(p, Num(19) - Num(20))) continue;
            const std::string name = "Gen@BUS_" + Field(1) + "_ID_" + Trim(Field(4));
            const double maxCap = ToSingle(Num(16)) > 9000.0f ? 1.1 * p : Num(16);
            const std::int64_t key = ++last;
            rows.Insert({key, Whole(1), name, Field(4), Field(5).empty() ? std::string("NA") : Field(5), "NA", 1, "NA",
                         true, ToSingle(Num(7) == 1 ? p : 0.0), ToSingle(maxCap),
                         ToSingle(Num(17))});
            // An appended unit gets its default data at once.
            if (m_append) SetDefaultDataForGenerator(m_context, static_cast<long>(key), &m_log);
            if (p < 0) m_log.Warn("Negative Initial Dispatch for generator: '" + name + "'");
            if (Num(16) < 0) m_log.Warn("Negative MaxCap for generator: '" + name + "'");
            if (Num(17) < 0) m_log.Warn("Negative MinCap for generator: '" + name + "'");
            Counting("Importing generator data...", k, " generators counted !");
        } catch (const std::exception& e) {
            const std::string description = WhereFailed(e);
            m_context.host.ShowMessage("Error Occured. Err=" + description);
            m_log.Warn("Error Occured. " + description);
            // Past the end of the file every further record would fail the same way.
            if (m_source.AtEnd()) return;
        }
    }
}

void ImportPSLF_Old::ImportLoads(std::int32_t count) {
    m_context.host.ShowStatus("Importing load data...");
    db::Connection& db = m_context.db;
    // The transaction is committed before the reader returns, also after an error.
    SectionTransaction tx(db);
    try {
        RowWriter rows(db, "PSSELoad",
                       {"BusID", "LoadID", "Status", "PSSELoadAreaID", "PSSELoadZoneID", "PL", "QL", "IP", "IQ", "YP",
                        "YQ", "Owner", "MWAdderNILA", "PercentNILA"});
        // A bus holds a load identifier once (compared as the case compares text).
        std::set<std::pair<std::int64_t, std::string>> known;
        {
            db::Statement all = db.Prepare("SELECT BusID, LoadID FROM PSSELoad");
            while (all.Step()) known.emplace(all.GetInt64(0), ToLowerAscii(all.GetText(1)));
        }
        for (std::int32_t k = 1; k <= count; ++k) {
            ReadRecord(26);
            const std::string id = Trim(Field(4)).empty() ? std::string("1") : Field(4);
            const std::int32_t bus = Whole(1);
            if (!known.emplace(bus, ToLowerAscii(id)).second)
                throw DuplicateLoad("Duplicated load at Bus:" + Field(1) + " -- LoadID:" + id);
            const double pl = Num(8);
            rows.Insert({bus, id, Num(7) == 1, Whole(14), Whole(15), ToSingle(pl), ToSingle(Num(9)),
                         ToSingle(Num(10)), ToSingle(Num(11)), ToSingle(Num(12)),
                         ToSingle(Num(13)), Whole(20), ToSingle(Num(22) == 1 ? pl : 0.0), 100});
            if (pl + Num(10) + Num(12) < 0)
                m_log.Warn("Negative load found at Bus:" + Field(1) + " -- LoadID:" + id);
            Counting("Importing load data...", k, " loads counted !");
        }
    } catch (const DuplicateLoad& e) {
        // A warning of the import: the loads before it stay and the import goes on.
        m_log.Warn(e.what());
        m_context.host.ShowMessage(std::string(e.what()) + "\r\nPlease correct your load data first.");
    } catch (const std::exception& e) {
        // The loads before it stay and the import goes on.
        m_context.host.ShowMessage(std::string("Eccor Occured. Err=") + WhereFailed(e));
    }
}

}  // namespace tq::exchange
