/*
 * Checks that the bid markup form reads its values from SimulationControl and that Save writes
 * them back, trimmed of blanks, to rows that exist.
 */
#include "MarketFixture.h"

#include "app/core/market/BidMarkupSetting.h"

using tq::app::market::BidMarkupSetting;

namespace tq::test {

TEST_F(MarketCase, BidMarkupMissingRowStaysMissingAndValuesAreTrimmed) {
    m_db.Execute("DELETE FROM SimulationControl WHERE ParameterID = 733");
    BidMarkupSetting form(m_db);
    EXPECT_EQ(form.values[0], "0.14");
    EXPECT_EQ(form.values[1], "-0.53");
    // The row of this value was deleted above, yet the form still shows 100.
    EXPECT_EQ(form.values[2], "100");
    form.values[1] = " 0.2 ";
    form.values[2] = "7";
    form.values[3] = "\t0.3 ";  // only blanks are trimmed
    form.values[4] = "it's";  // stored as typed, bound
    // Save updates rows but adds none, so the 7 typed for parameter 733 is dropped.
    form.Save();
    EXPECT_EQ(Text("SELECT Value FROM SimulationControl WHERE ParameterID = 732"), "0.2");
    EXPECT_EQ(Count("SELECT COUNT(*) FROM SimulationControl WHERE ParameterID = 733"), 0);
    EXPECT_EQ(Text("SELECT Value FROM SimulationControl WHERE ParameterID = 735"), "it's");
    EXPECT_EQ(Text("SELECT Value FROM SimulationControl WHERE ParameterID = 731"), "0.14");
    EXPECT_EQ(Text("SELECT Value FROM SimulationControl WHERE ParameterID = 734"), "\t0.3");
}

}  // namespace tq::test
