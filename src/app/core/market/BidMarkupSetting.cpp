/*
 * Loads five simulation parameters as texts when constructed and writes them back on Save. The
 * position in kParameters ties each text to its row, so both arrays must keep the same order.
 */
#include "app/core/market/BidMarkupSetting.h"

#include "app/core/market/MarketData.h"
#include "common/TextCase.h"
#include "common/db/Connection.h"

namespace tq::app::market {

const std::array<const char*, 5>& BidMarkupSetting::Labels() {
    static const std::array<const char*, 5> labels{"Intercept: ", "RSI: ", "PLU: ", "Peaking Hour: ",
                                                   "Summer Months: "};
    return labels;
}

BidMarkupSetting::BidMarkupSetting(tq::db::Connection& db) : m_db(db) {
    for (std::size_t i = 0; i < kParameters.size(); ++i) {
        const auto v = m_db.Scalar("SELECT Value FROM SimulationControl WHERE ParameterID = ?1", {kParameters[i]});
        // The row count, not the value, decides on the default, so a row holding empty text is not
        // shown as "100".
        values[i] = m_db.Scalar("SELECT COUNT(*) FROM SimulationControl WHERE ParameterID = ?1", {kParameters[i]})
                                .AsInt64() > 0
                        ? v.AsText()
                        : "100";
    }
}

void BidMarkupSetting::Save() {
    // One transaction covers the five updates, so the stored coefficients change as a set once
    // Commit is reached.
    tq::db::Transaction t(m_db);
    // Blanks around a value go; any other character is stored as typed.
    for (std::size_t i = 0; i < kParameters.size(); ++i)
        m_db.Execute("UPDATE SimulationControl SET Value = ?1 WHERE ParameterID = ?2", {std::string(TrimBlanks(values[i])), kParameters[i]});
    t.Commit();
}

}  // namespace tq::app::market
