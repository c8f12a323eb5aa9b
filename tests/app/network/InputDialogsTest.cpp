/*
 * Runs the one-field and two-field input dialogs against a scripted prompt and checks what reaches
 * the caller's strings. The form index selects the rules: numeric check, rounding, list of years,
 * and what Cancel leaves in the target. Texts are queued first and consumed in order, with an
 * empty optional standing for Cancel. Messages and recorded requests pile up over a test, so the
 * checks look at the last entry or compare sizes.
 */
#include "app/core/shell/InputDialogs.h"
#include "app/prompt/Prompt.h"

#include <gtest/gtest.h>

namespace {

using namespace tq::app;

// Leaves items unset, so a list seen in a recorded request was filled in by RunInput1.
InputRequest Request(int index, const std::string& caption, const std::string& text) {
    InputRequest r;
    r.formIndex = index;
    r.caption = caption;
    r.prompt = text;
    return r;
}

// Records the requests the dialog was shown with.
class RecordingPrompt : public ScriptedPrompt {
public:
    // Stores the request as it arrives, then lets the base class answer from its queue.
    std::optional<std::string> Input1(const InputRequest& request) override {
        requests.push_back(request);
        return ScriptedPrompt::Input1(request);
    }
    std::vector<InputRequest> requests;
};

TEST(InputDialogs, NumericIndexesKeepTheDialogOpen) {
    RecordingPrompt p;
    std::string target = "old";
    // Hexadecimal and infinity are no numbers either.
    for (const char* refused : {"12a", "0x10", "inf"}) p.QueueText(refused);
    p.QueueText(" 12 ");
    EXPECT_TRUE(RunInput1(p, Request(2, "Interface", "Value:"), target));
    EXPECT_EQ(target, "12");
    EXPECT_EQ(p.Messages(), std::vector<std::string>(3, "This field should be numeric value!"));
    // Three refused texts and one accepted make four showings.
    EXPECT_EQ(p.requests.size(), 4u);

    // A whole number as a Long takes it: a half to the even neighbour.
    for (const auto& [typed, whole] : std::vector<std::pair<std::string, std::string>>{
             {"7.0", "7"}, {"12.5", "12"}, {"13.5", "14"}, {"7.6", "8"}}) {
        for (int index : {12, 13}) {
            p.QueueText(typed);
            EXPECT_TRUE(RunInput1(p, Request(index, "Branch", "Bus:"), target));
            EXPECT_EQ(target, whole) << typed << " index " << index;
        }
    }
    // Cancel writes "0" for this index. The target held "8" from the loop, so the value cannot be
    // a leftover.
    p.QueueText(std::nullopt);
    EXPECT_FALSE(RunInput1(p, Request(13, "Branch", "Bus:"), target));
    EXPECT_EQ(target, "0");
    EXPECT_EQ(p.PendingAnswers(), 0u);
}

TEST(InputDialogs, YearsListsAndCancelTargets) {
    RecordingPrompt p;
    std::string target = "kept";
    p.QueueText(std::nullopt);
    EXPECT_FALSE(RunInput1(p, Request(9, "Fuel", "Year:"), target));
    EXPECT_EQ(target, "kept");
    // 1990 to 2040 inclusive makes 51 entries. The assertion also guards front() and back(), which
    // need a list that is not empty.
    ASSERT_EQ(p.requests.back().items.size(), 51u);
    EXPECT_EQ(p.requests.back().items.front(), "1990");
    EXPECT_EQ(p.requests.back().items.back(), "2040");
    EXPECT_EQ(p.requests.back().kind, 1);

    // The target still holds "kept" here, so the empty text afterwards comes from Cancel; index 9
    // above left it alone.
    p.QueueText(std::nullopt);
    EXPECT_FALSE(RunInput1(p, Request(4, "Area", "Name:"), target));
    EXPECT_EQ(target, "");
    p.QueueText("  New area ");
    EXPECT_TRUE(RunInput1(p, Request(4, "Area", "Name:"), target));
    EXPECT_EQ(target, "New area");
    p.QueueText(" Gas ");
    InputRequest fuels = Request(16, "Fuel", "Fuel:");
    // A list supplied by the caller is passed on as it is, and the chosen entry is trimmed only in
    // the result.
    fuels.items = {"Coal", " Gas "};
    EXPECT_TRUE(RunInput1(p, fuels, target));
    EXPECT_EQ(target, "Gas");
    EXPECT_EQ(p.requests.back().items.size(), 2u);  // no years
    // The yearly price import's question: the years; Cancel leaves an empty text.
    ASSERT_NE(FindInputIndex(21), nullptr);
    p.QueueText("2012");
    EXPECT_TRUE(RunInput1(p, Request(21, "Year Selection", "Year :"), target));
    EXPECT_EQ(target, "2012");
    EXPECT_EQ(p.requests.back().items.front(), "1990");
    EXPECT_EQ(p.requests.back().items.back(), "2040");
    p.QueueText(std::nullopt);
    EXPECT_FALSE(RunInput1(p, Request(21, "Year Selection", "Year :"), target));
    EXPECT_EQ(target, "");
    EXPECT_EQ(FindInputIndex(25), nullptr);
    // An index unknown to FindInputIndex throws before any answer is needed; none is queued here.
    EXPECT_THROW(RunInput1(p, Request(25, "", ""), target), std::invalid_argument);
}

TEST(InputDialogs, NewLoadDialog) {
    ScriptedPrompt p;
    std::string bus = "x", load = "y";
    p.QueueText("101");
    p.QueueText("ABC");
    EXPECT_TRUE(RunInput2(p, {"101", "102"}, {"1", "2"}, bus, load));
    EXPECT_EQ(bus, "101");
    EXPECT_EQ(load, "AB");
    EXPECT_EQ(p.Messages().back(), "Program only takes first two characters for Load ID.");
    // The bad bus number is noticed after both fields are read, so the first "7" is used up and
    // both texts are queued again.
    p.QueueText("1o1");
    p.QueueText("7");
    p.QueueText(" 102 ");
    p.QueueText("7");
    EXPECT_TRUE(RunInput2(p, {"101", "102"}, {"1"}, bus, load));
    EXPECT_EQ(bus, "102");
    EXPECT_EQ(load, "7");
    EXPECT_EQ(p.Messages().back(), "This field should be numeric value!");
    // A numeric bus text is taken as a whole number, a half to the even neighbour.
    for (const auto& [typed, whole] : std::vector<std::pair<std::string, std::string>>{
             {"101.5", "102"}, {"102.5", "102"}, {"101.0", "101"}}) {
        // Earlier messages remain in the list, so an unchanged size proves that rounding gave no
        // warning.
        const std::size_t shown = p.Messages().size();
        p.QueueText(typed);
        p.QueueText("7");
        EXPECT_TRUE(RunInput2(p, {"101", "102"}, {"1"}, bus, load));
        EXPECT_EQ(bus, whole) << typed;
        EXPECT_EQ(p.Messages().size(), shown) << typed;
    }
    p.QueueText(std::nullopt);
    // One Cancel clears both targets, which held "101" and "7" from the last round.
    EXPECT_FALSE(RunInput2(p, {}, {}, bus, load));
    EXPECT_TRUE(bus.empty() && load.empty());
}

}  // namespace
