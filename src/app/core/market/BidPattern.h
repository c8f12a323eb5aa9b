// "Bid Pattern Editor" (frmBidPattern): the hour, weekday and month adders
// and multipliers of a thermal unit's capacity blocks, or a predefined
// hourly bid curve file, and the hourly prices they give in a year. The
// editor holds one transaction level of the case connection from loading to
// OK (commit); Cancel, closing the window and destroying the editor roll it
// back, together with what the nested unit editor ("Base Bid") saved.
#pragma once

#include <array>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace tq::db {
class Connection;
}

namespace tq::app {
class Prompt;
}

namespace tq::app::market {

class BidPattern {
public:
    static constexpr int kMaxBlocks = 7;
    using Row = std::array<double, kMaxBlocks>;

    BidPattern(tq::db::Connection& db, Prompt& prompt, long long generatorKey, std::string name);
    ~BidPattern();
    BidPattern(const BidPattern&) = delete;
    BidPattern& operator=(const BidPattern&) = delete;

    // Reads the unit again (at load and after "Base Bid"). Shows "IO/BaseBid
    // curves not defined." when the unit has no IOCurve row.
    void LoadUnit();
    long long Key() const { return m_key; }
    const std::string& Name() const { return m_name; }
    int Blocks() const { return m_blocks; }
    bool Defined() const { return m_blocks > 0; }
    const std::vector<double>& BaseBids() const { return m_base; }

    std::array<Row, 24> hourAdder{};
    std::array<Row, 7> weekAdder{}, weekMultiplier{};
    std::array<Row, 12> monthAdder{}, monthMultiplier{};
    int block = 1;  // the block shown
    bool useCurveFile = false;
    std::string curveFile;

    // Double clicks on the grids (row from 0).
    bool EditHour(int row);
    bool EditWeek(int row);
    bool EditMonth(int row);
    // "...": false when refused or cancelled.
    bool AssignCurveFile(const std::string& caseFolder);

    // The hourly prices of every block in a year (8,760 or 8,784 points).
    std::vector<std::vector<double>> Curve(int year) const;
    std::string CurveTitle(int year) const;
    // The hourly curve file's prices; nullopt with the message when missing.
    struct FileCurve {
        std::vector<double> values;
        std::string title;
    };
    std::optional<FileCurve> ReadCurveFile(const std::string& caseFolder);

    // OK: false when refused (message shown); true when saved and committed.
    // The writes run under the hourglass.
    bool Ok();
    // The hourglass on (true) and off.
    std::function<void(bool)> hourglass;
    // Cancel and the close box: asks; true when rolled back.
    bool Cancel();
    bool IsOpen() const { return m_open; }

private:
    bool AskNumber(const std::string& text, const std::string& title, bool repeat, double& value);

    tq::db::Connection& m_db;
    Prompt& m_prompt;
    long long m_key;
    std::string m_name;
    int m_blocks = 0;
    std::vector<double> m_base;
    bool m_open = false;
};

}  // namespace tq::app::market
