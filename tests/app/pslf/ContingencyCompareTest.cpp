// The PSLF contingency report comparison: reading the report, ticking two
// base cases, and the rows, groups and footer of the workbook.
#include <gtest/gtest.h>

#include <filesystem>

#include "app/core/pslf/ComparePSLFCont.h"
#include "app/prompt/Prompt.h"
#include "app/psse/ExchangeCase.h"

using namespace tq::exchange;

namespace {

// contingency; equipment; rating; loading; area; int; amps; MVA; num; t; t; n; n; n; base case
std::string Line(const std::string& cont, const std::string& equipment, double loading, int area,
                 const std::string& baseCase) {
    return cont + ";" + equipment + "; RateA ;" + std::to_string(loading) + ";" + std::to_string(area) + ";;500;" +
           std::to_string(loading) + ";;x;y;;;;" + baseCase + "\n";
}

std::string Cell(const ReportSheet& s, int row, int col) {
    const ReportCell* c = s.Cell(row, col);
    return c == nullptr ? "-" : c->isNumber ? std::to_string(static_cast<long>(c->number)) : c->text;
}

}  // namespace

TEST(ContingencyComparison, RowsByLowerBoundSideAndArea) {
    ExchangeCase c;
    const std::string report = Line("C1", "L1", 100.0, 2, "A") + Line("C1", "L1", 102.9, 2, "B") +
                               Line("C2", "L2", 100.0, 1, "A") + Line("C2", "L2", 103.0, 1, "B") +
                               Line("C3", "L3", 110.0, 2, "B") + "C9;DIVERGE Excessive P/Q mismatch;;;;;;;;;;;;;B\n" +
                               "C8;DIVERGE Excessive P/Q mismatch;;;;;;;;;;;;;Z\n" + Line("C4", "L4", 1, 1, "Z") +
                               "   \n" + Line("C5", "L5", 1, 1, "AFTER");
    tq::app::ScriptedPrompt prompt;
    ComparePSLFContForm form(c.builder.Folder(), prompt);
    form.Load();
    form.today = [] {
        std::tm t{};
        t.tm_year = 124;
        t.tm_mon = 2;
        t.tm_mday = 1;
        t.tm_wday = 5;
        return t;
    };
    std::string shown;
    form.openReport = [&](const std::string& p) { shown = p; };
    std::vector<bool> pointer;  // the hourglass on and off
    form.hourglass = [&](bool on) { pointer.push_back(on); };
    prompt.QueuePath(c.Write("report.txt", report));
    form.SelectFile();
    EXPECT_EQ(form.baseCases, (std::vector<std::string>{"A", "B", "Z"}));
    EXPECT_EQ(pointer, (std::vector<bool>{true, false}));
    // The file dialog as the form sets it up.
    ASSERT_FALSE(prompt.Shown().empty());
    EXPECT_EQ(prompt.Shown().front().kind, tq::app::ShownPrompt::Kind::OpenFile);
    EXPECT_EQ(prompt.Shown().front().text, "File Selection");
    EXPECT_EQ(prompt.Shown().front().folder, c.builder.Folder());
    // The lower bound is read first, then the ticks: none yet; a third tick
    // is refused.
    form.diffLimit = "";
    EXPECT_FALSE(form.GenerateReport());
    EXPECT_EQ(prompt.Messages().back().rfind("Generate Report Error: ", 0), 0u) << prompt.Messages().back();
    form.diffLimit = "3";
    EXPECT_FALSE(form.GenerateReport());
    EXPECT_EQ(prompt.Messages().back(), "Please select two basecases to make the comparison.");
    form.CheckBaseCase(0, true);
    form.CheckBaseCase(1, true);
    form.CheckBaseCase(2, true);
    EXPECT_EQ(prompt.Messages().back(), "Only two cases can be selected to make comparison.");
    EXPECT_EQ(form.ticked, (std::vector<bool>{true, true, false}));
    ASSERT_TRUE(form.GenerateReport());
    EXPECT_EQ(pointer, (std::vector<bool>{true, false, true, false}));
    const ReportSheet& s = form.Workbook().Sheets().at(0);
    EXPECT_EQ(Cell(s, 1, 1), "Comparison of A  /  B");
    EXPECT_EQ(Cell(s, 3, 3) + "|" + Cell(s, 3, 8), "A|B");
    EXPECT_EQ(Cell(s, 4, 13), "Delta %");
    // 102.9 gives no row, 103.0 gives 3.00 (area 1, the first row added);
    // L3 only in B follows in its area 2.
    EXPECT_EQ(Cell(s, 5, 1) + "|" + Cell(s, 5, 13) + "|" + Cell(s, 5, 14), "L2|3.00|C2");
    EXPECT_EQ(Cell(s, 6, 1) + "|" + Cell(s, 6, 2) + "|" + Cell(s, 6, 3) + "|" + Cell(s, 6, 6) + "|" + Cell(s, 6, 11) +
                  "|" + Cell(s, 6, 13),
              "L3|2||0.00|110.00|N/A");
    EXPECT_EQ(Cell(s, 7, 1), "-");
    EXPECT_EQ(Cell(s, 9, 1), "Note: Only differences greater than 3% between A & B reported.");
    EXPECT_EQ(Cell(s, 10, 1), "Friday, Mar 1 2024");
    EXPECT_EQ(Cell(s, 12, 1), "Contingency List For DIVERGE Excessive P/Q mismatch ");
    EXPECT_EQ(Cell(s, 13, 1) + "|" + Cell(s, 14, 1), "C9 of B|-");
    ASSERT_FALSE(shown.empty());
    // Shown from a private temporary folder, not saved into the case folder.
    EXPECT_EQ(std::filesystem::path(shown).filename(), "PSLF Contingency Comparison.xlsx");
    EXPECT_NE(std::filesystem::path(shown).parent_path(), std::filesystem::path(c.builder.Folder()));
    std::filesystem::remove_all(std::filesystem::path(shown).parent_path());
}

TEST(ContingencyComparison, BadReportsAndKeys) {
    ExchangeCase c;
    tq::app::ScriptedPrompt prompt;
    ComparePSLFContForm form(c.builder.Folder(), prompt);
    // The pointer is normal again before the error message shows.
    std::vector<std::pair<bool, std::size_t>> pointer;  // (hourglass, messages shown by then)
    form.hourglass = [&](bool on) { pointer.emplace_back(on, prompt.Messages().size()); };
    EXPECT_FALSE(form.ReadContingencyReport(c.Write("short.txt", "a;b;c\n")));
    EXPECT_EQ(prompt.Messages().back().rfind("Reading File Error: ", 0), 0u);
    EXPECT_EQ(pointer, (std::vector<std::pair<bool, std::size_t>>{{true, 0}, {false, 0}}));
    EXPECT_FALSE(form.ReadContingencyReport(c.Write("bad.txt", "C;L;R;abc;1;;1;1;;x;y;;;;A\n")));
    EXPECT_TRUE(form.baseCases.empty());
    // Fields read as 16-bit integers or single-precision numbers fail out of
    // their range (the unreported ones too); in range they read.
    const struct {
        const char* line;
        bool read;
    } ranges[] = {{"C;L;R;1;1;32767;1;1;1e38;x;y;;;;A\n", true},
                  {"C;L;R;1;1;40000;1;1;;x;y;;;;A\n", false},
                  {"C;L;R;1;1;;1;1e39;;x;y;;;;A\n", false},
                  {"C;L;R;1;1;;1;1;;x;y;;;-1e40;A\n", false}};
    for (const auto& k : ranges) {
        EXPECT_EQ(form.ReadContingencyReport(c.Write("range.txt", k.line)), k.read) << k.line;
        if (!k.read) {
            EXPECT_EQ(prompt.Messages().back(), "Reading File Error: Overflow") << k.line;
        }
    }
    const std::size_t shown = prompt.Messages().size();
    prompt.QueuePath(std::nullopt);
    form.SelectFile();
    EXPECT_EQ(prompt.Messages().size(), shown);
    const struct {
        char key;
        bool taken;
    } keys[] = {{'5', true}, {'.', true}, {8, true}, {'a', false}, {'-', false}};
    for (const auto& k : keys) EXPECT_EQ(ComparePSLFContForm::AcceptsKey(k.key), k.taken) << k.key;
}
