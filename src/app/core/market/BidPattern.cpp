/*
 * Edits a generator's bid modifiers in memory and turns them into hourly prices per capacity
 * block. The constructor opens a transaction and loads the unit; the Edit methods change only the
 * arrays, and Curve computes from them without touching the database. Ok replaces the stored rows
 * and commits, while Cancel or destruction rolls back. m_open records whether that outer
 * transaction is still pending, so it is ended just once. A curve file is kept by name only and
 * looked up in the case folder when read.
 */
#include "app/core/market/BidPattern.h"

#include "app/core/market/MarketData.h"
#include "app/core/shell/CsvImport.h"
#include "app/core/shell/HourglassOn.h"
#include "app/core/shell/PublicCalendar.h"
#include "app/core/shell/PublicText.h"
#include "app/prompt/Prompt.h"
#include "common/OpenForReading.h"
#include "common/TextCase.h"
#include "common/db/Connection.h"
#include "common/db/Statement.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>

namespace tq::app::market {

BidPattern::BidPattern(tq::db::Connection& db, Prompt& prompt, long long generatorKey, std::string name)
    : m_db(db), m_prompt(prompt), m_key(generatorKey), m_name(std::move(name)) {
    m_db.BeginTrans();
    m_open = true;
    // The destructor does not run when a constructor throws, so the transaction has to be rolled
    // back here.
    try {
        LoadUnit();
        const auto curve = m_db.Scalar("SELECT Curve FROM BidHourlyCurve WHERE GenKey = ?1", {m_key});
        useCurveFile = m_db.Scalar("SELECT COUNT(*) FROM BidHourlyCurve WHERE GenKey = ?1", {m_key}).AsInt64() > 0;
        curveFile = curve.AsText();
    } catch (...) {
        m_db.RollbackTrans();
        m_open = false;
        throw;
    }
}

BidPattern::~BidPattern() {
    // An exception leaving a destructor would end the program, so a failed rollback is swallowed.
    try {
        if (m_open) m_db.RollbackTrans();
    } catch (...) {
        // Closing the connection rolls back what is left open.
    }
}

void BidPattern::LoadUnit() {
    const auto n = m_db.Scalar("SELECT Numblock FROM IOCurve WHERE GeneratorKey = ?1", {m_key});
    // The count is held within 0 to kMaxBlocks because it bounds every index into a Row and into
    // the Bid columns.
    m_blocks = static_cast<int>(std::min<long long>(n.AsInt64(), kMaxBlocks));
    if (m_blocks < 0) m_blocks = 0;
    m_base.assign(static_cast<std::size_t>(m_blocks), 0.0);
    if (m_blocks > 0) {
        const double minCap = m_db.Scalar("SELECT MinCap FROM IOCurve WHERE GeneratorKey = ?1", {m_key}).AsDouble();
        tq::db::Statement st = m_db.Prepare(
            "SELECT MinInputBid, Bid2, Bid3, Bid4, Bid5, Bid6, Bid7 FROM BidCurve WHERE GeneratorKey = ?1");
        st.Bind(1, m_key);
        if (st.Step()) {
            // The first block's bid is stored as a total for MinCap and is divided down: 500 at a
            // MinCap of 50 gives 10. A zero MinCap gives 0 instead of a division by zero.
            m_base[0] = minCap != 0 ? st.GetDouble(0) / minCap : 0;
            // Block k sits in result column k - 1, so block 2 reads Bid2 from column 1. Without a
            // BidCurve row all base bids stay 0.
            for (int k = 2; k <= m_blocks; ++k) m_base[static_cast<std::size_t>(k - 1)] = st.GetDouble(k - 1);
        }
    } else {
        m_prompt.MessageBox("IO/BaseBid curves not defined.", MsgButtons::OK, MsgIcon::Exclamation,
                            "Bid Pattern Editor Warning");
    }
    // Every row starts neutral, adders at 0 and multipliers at 1, because Ok stores no neutral
    // rows. Loading again therefore discards edits that are still only in the arrays.
    const auto fill = [](auto& rows, double v) {
        for (Row& r : rows) r.fill(v);
    };
    fill(hourAdder, 0);
    fill(weekAdder, 0);
    fill(monthAdder, 0);
    fill(weekMultiplier, 1);
    fill(monthMultiplier, 1);
    // The first row of a pattern, modifier and sequence number counts.
    tq::db::Statement st = m_db.Prepare(
        "SELECT PatternType, Seq, ModifierType, V1, V2, V3, V4, V5, V6, V7 FROM BidModifier WHERE GeneratorKey = ?1 "
        "ORDER BY rowid");
    st.Bind(1, m_key);
    std::set<std::array<int, 3>> taken;
    while (st.Step()) {
        const int type = st.GetInt(0), seq = st.GetInt(1), mod = st.GetInt(2);
        Row* row = nullptr;
        if (type == 0 && mod == 0 && seq >= 1 && seq <= 24) row = &hourAdder[static_cast<std::size_t>(seq - 1)];
        if (type == 1 && seq >= 1 && seq <= 7)
            row = &(mod == 0 ? weekAdder : weekMultiplier)[static_cast<std::size_t>(seq - 1)];
        if (type == 2 && seq >= 1 && seq <= 12)
            row = &(mod == 0 ? monthAdder : monthMultiplier)[static_cast<std::size_t>(seq - 1)];
        // The insert comes last in the test, so a row with an unusable type, sequence or modifier
        // never takes the place of a usable one. Hour rows are accepted only as adders.
        if (!row || (mod != 0 && mod != 1) || !taken.insert({type, seq, mod}).second) continue;
        // V1 is result column 3. A NULL becomes the neutral value of its modifier, 0 for an adder
        // and 1 for a multiplier.
        for (int k = 0; k < m_blocks; ++k)
            (*row)[static_cast<std::size_t>(k)] = st.IsNull(3 + k) ? (mod == 0 ? 0.0 : 1.0) : st.GetDouble(3 + k);
    }
    block = 1;
}

// Without repeat, a cancelled or unreadable answer returns false and leaves value untouched, so
// the caller can keep its old number.
bool BidPattern::AskNumber(const std::string& text, const std::string& title, bool repeat, double& value) {
    for (;;) {
        const auto answer = m_prompt.InputBox(text, title);
        const auto v = answer ? ParseNumber(*answer) : std::nullopt;
        if (v) {
            value = *v;
            return true;
        }
        // The weekday and month grids ask again until a number comes, an
        // empty answer or Cancel included.
        if (!repeat) return false;
    }
}

bool BidPattern::EditHour(int row) {
    if (row < 0 || row >= 24 || block < 1 || block > m_blocks) return false;
    double v = 0;
    if (!AskNumber("Change Adder to:", "Adder Input", false, v)) return false;
    hourAdder[static_cast<std::size_t>(row)][static_cast<std::size_t>(block - 1)] = v;
    return true;
}

// Both prompts repeat until a number is given. The adder is stored before the multiplier is asked
// for.
bool BidPattern::EditWeek(int row) {
    if (row < 0 || row >= 7 || block < 1 || block > m_blocks) return false;
    double a = 0, m = 1;
    if (!AskNumber("Change Adder to:", "Adder Input", true, a)) return false;
    weekAdder[static_cast<std::size_t>(row)][static_cast<std::size_t>(block - 1)] = a;
    if (!AskNumber("Change Multiplier to:", "Multiplier Input", true, m)) return true;
    weekMultiplier[static_cast<std::size_t>(row)][static_cast<std::size_t>(block - 1)] = m;
    return true;
}

bool BidPattern::EditMonth(int row) {
    if (row < 0 || row >= 12 || block < 1 || block > m_blocks) return false;
    double a = 0, m = 1;
    if (!AskNumber("Change Adder to:", "Adder Input", true, a)) return false;
    monthAdder[static_cast<std::size_t>(row)][static_cast<std::size_t>(block - 1)] = a;
    if (!AskNumber("Change Multiplier to:", "Multiplier Input", true, m)) return true;
    monthMultiplier[static_cast<std::size_t>(row)][static_cast<std::size_t>(block - 1)] = m;
    return true;
}

bool BidPattern::AssignCurveFile(const std::string& caseFolder) {
    const auto path = m_prompt.PickFileDialog("", "*.csv|*.csv", caseFolder);
    if (!path) return false;
    namespace fs = std::filesystem;
    // Only the file name is kept, and ReadCurveFile joins it to the case folder, so a file picked
    // elsewhere could not be found again.
    const std::string folder = fs::path(*path).parent_path().lexically_normal().string();
    const std::string cases = fs::path(caseFolder).lexically_normal().string();
    // Normalizing keeps a trailing slash, so "/cases/a/" would differ from the parent path
    // "/cases/a". The size test keeps the root "/" whole.
    const auto strip = [](std::string s) {
        while (s.size() > 1 && s.back() == '/') s.pop_back();
        return s;
    };
    if (!EqualsNoCase(strip(folder), strip(cases))) {
        m_prompt.MessageBox("Please select the file from present case folder.", MsgButtons::OK, MsgIcon::Exclamation);
        return false;
    }
    curveFile = fs::path(*path).filename().string();
    return true;
}

// One series per block, hour by hour from January 1, so all series have the same length and an
// index means the same hour in each.
std::vector<std::vector<double>> BidPattern::Curve(int year) const {
    std::vector<std::vector<double>> curves(static_cast<std::size_t>(m_blocks));
    for (auto& c : curves) c.reserve(static_cast<std::size_t>(GetDaysInYear(year)) * 24);
    for (int m = 1; m <= 12; ++m)
        for (int d = 1; d <= GetDaysInMonth(m, year); ++d) {
            // Used as a 1-based index into the weekday rows, so w must lie in 1 to 7.
            const int w = GetDayOfWeek(m, d, year);
            for (int h = 1; h <= 24; ++h)
                for (int k = 0; k < m_blocks; ++k) {
                    const std::size_t b = static_cast<std::size_t>(k);
                    // The weekday multiplier scales only the hour adder, and the month multiplier
                    // scales the hour and weekday part together; the base bid is never scaled.
                    // With base 20, hour adder 2, weekday 1.5 and 1, month 2 and 3: 20 + (2 * 1.5
                    // + 1) * 2 + 3 = 31.
                    const double price =
                        m_base[b] +
                        (hourAdder[static_cast<std::size_t>(h - 1)][b] * weekMultiplier[static_cast<std::size_t>(w - 1)][b] +
                         weekAdder[static_cast<std::size_t>(w - 1)][b]) *
                            monthMultiplier[static_cast<std::size_t>(m - 1)][b] +
                        monthAdder[static_cast<std::size_t>(m - 1)][b];
                    curves[b].push_back(price);
                }
        }
    return curves;
}

std::string BidPattern::CurveTitle(int year) const {
    return "Bid Curve Pattern for Generator " + m_name + " in Year " + std::to_string(year);
}

std::optional<BidPattern::FileCurve> BidPattern::ReadCurveFile(const std::string& caseFolder) {
    const std::string path = caseFolder + "/" + curveFile;
    FileReader in(path);
    // A blank name is tested separately, since the path would then point at the folder and not at
    // a file.
    if (Trim(curveFile).empty() || !in) {
        m_prompt.MessageBox("The following hourly bid curve does not exist. Please modify\n" + path, MsgButtons::OK,
                            MsgIcon::Exclamation);
        return std::nullopt;
    }
    FileCurve curve;
    std::string line, first, last;
    // The first line is read and dropped as a heading.
    std::getline(in, line);
    while (std::getline(in, line)) {
        // getline leaves the CR of a CR LF ending on the line.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (Trim(line).empty()) continue;
        const auto f = ParseCsvFields(line);
        if (first.empty()) first = f[0];
        last = f[0];
        // The price is the third field. A missing or unreadable one counts as 0, so each non-blank
        // line still gives one point and later hours do not shift.
        curve.values.push_back(f.size() > 2 ? ParseNumber(f[2]).value_or(0) : 0);
    }
    curve.title = "Bid Curve '" + curveFile + "' From " + first + " to " + last;
    return curve;
}

bool BidPattern::Ok() {
    if (useCurveFile && Trim(curveFile).empty()) {
        m_prompt.MessageBox("No hourly bid curve is assigned to the current unit.", MsgButtons::OK,
                            MsgIcon::Exclamation);
        return false;
    }
    const HourglassOn busy(hourglass);
    const int n = m_blocks;
    // This transaction nests inside the one opened by the constructor. If a write throws, m_open
    // is still true and the outer level can still be rolled back.
    tq::db::Transaction t(m_db);  // the writes of OK succeed or fail together
    // Deleting first makes the save a replacement. With useCurveFile off no row remains, which is
    // how the next load finds the option off.
    m_db.Execute("DELETE FROM BidHourlyCurve WHERE GenKey = ?1", {m_key});
    if (useCurveFile) m_db.Execute("INSERT INTO BidHourlyCurve (GenKey, Curve) VALUES (?1, ?2)", {m_key, curveFile});
    m_db.Execute("DELETE FROM BidModifier WHERE GeneratorKey = ?1", {m_key});
    std::string cols = "GeneratorKey, PatternType, Seq, ModifierType", marks = "?1, ?2, ?3, ?4";
    // Only the unit's blocks get columns, after the four key parameters: two blocks add V1, V2
    // with ?5, ?6.
    for (int k = 1; k <= n; ++k) {
        cols += ", V" + std::to_string(k);
        marks += ", ?" + std::to_string(k + 4);
    }
    tq::db::Statement ins = m_db.Prepare("INSERT INTO BidModifier (" + cols + ") VALUES (" + marks + ")");
    // A row is written only if some block differs from the neutral value; LoadUnit restores
    // skipped rows from its defaults. The neutral value must match the one LoadUnit fills in, or a
    // skipped row would come back changed.
    const auto write = [&](int type, int seq, int mod, const Row& r, double neutral) {
        bool any = false;
        for (int k = 0; k < n; ++k) any = any || r[static_cast<std::size_t>(k)] != neutral;
        if (!any) return;
        tq::db::Params p{m_key, type, seq, mod};
        for (int k = 0; k < n; ++k) p.emplace_back(r[static_cast<std::size_t>(k)]);
        ins.BindAll(p);
        ins.Execute();
        // The prepared statement is used again for the next row and has to be reset first.
        ins.Reset();
    };
    for (int h = 0; h < 24; ++h) write(0, h + 1, 0, hourAdder[static_cast<std::size_t>(h)], 0);
    for (int d = 0; d < 7; ++d) {
        write(1, d + 1, 0, weekAdder[static_cast<std::size_t>(d)], 0);
        write(1, d + 1, 1, weekMultiplier[static_cast<std::size_t>(d)], 1);
    }
    for (int m = 0; m < 12; ++m) {
        write(2, m + 1, 0, monthAdder[static_cast<std::size_t>(m)], 0);
        write(2, m + 1, 1, monthMultiplier[static_cast<std::size_t>(m)], 1);
    }
    t.Commit();
    // The inner commit alone leaves the changes pending; this one ends the constructor's
    // transaction. m_open is cleared only afterwards, so a failing commit still leaves the
    // rollback to the destructor.
    m_db.CommitTrans();
    m_open = false;
    return true;
}

bool BidPattern::Cancel() {
    // With the transaction already ended there is nothing to lose, so no question is asked.
    if (!m_open) return true;
    if (!m_prompt.Question("You will lose all the bid pattern changes you have made for this generator!\nAre you sure "
                           "to continue?",
                           MsgIcon::Exclamation, "Bid Pattern Editor"))
        return false;
    m_db.RollbackTrans();
    m_open = false;
    return true;
}

}  // namespace tq::app::market
