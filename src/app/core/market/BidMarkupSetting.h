// "Bid Markup Parameter Setting" (frmBidMarkupSetting): the five mark-up
// coefficients, simulation parameters 731 to 735. A missing row shows "100"
// and stays missing after Save; values are stored trimmed, bound.
#pragma once

#include <array>
#include <string>

namespace tq::db {
class Connection;
}

namespace tq::app::market {

class BidMarkupSetting {
public:
    static constexpr std::array<int, 5> kParameters{731, 732, 733, 734, 735};
    static const std::array<const char*, 5>& Labels();  // "Intercept: " ...

    explicit BidMarkupSetting(tq::db::Connection& db);
    std::array<std::string, 5> values;  // txt_A .. txt_E
    // "Save": updates the rows that exist, in one transaction.
    void Save();

private:
    tq::db::Connection& m_db;
};

}  // namespace tq::app::market
