// The AC load-flow parameters dialog: the seeded rows, the checks of Save
// and the values stored.
#include <gtest/gtest.h>

#include "app/core/psse/ACPFPara.h"
#include "app/prompt/Prompt.h"
#include "app/psse/ExchangeCase.h"

using namespace tq::exchange;

namespace {

// Joins the eight stored values in parameter order, one per line, so a single string comparison
// shows a change in any of them.
std::string Stored(ExchangeCase& c) {
    return c.Rows("SELECT Value FROM SimulationControl WHERE ParameterID BETWEEN 901 AND 908 ORDER BY ParameterID");
}

}  // namespace

TEST(ACParameters, SeededValuesSaveUnchangedAndChecksRefuse) {
    ExchangeCase c;
    tq::app::ScriptedPrompt prompt;
    ACPFParaForm form(c.Db(), prompt);
    form.Load();
    EXPECT_EQ(form.maxIteration, "20");
    EXPECT_TRUE(form.tapDirect);
    EXPECT_FALSE(form.phaseShifterAdjust || form.varLimitsImpose || form.switchedShuntAdjust);
    ASSERT_TRUE(form.Save());
    EXPECT_EQ(Stored(c), "20\n1\n0\n0\n0\n1\n1\n1\n");

    struct Case {
        const char *iterations, *volt, *angle, *tolerance;
        const char* message;  // "" when saved
        // Parameter 901 after a save, compared for saved cases only. The count is stored as a
        // whole number: 20.6 becomes 21, while the tie 20.5 goes to 20.
        const char* stored901;
    } cases[] = {
        {"20.6", "1", "1", "0.5", "", "21"},
        {"20.5", "0.9", "1", "1", "", "20"},
        {"20", "1.01", "1", "1", "Voltage Acceleration Factor must be less than 1. Please modify it.", "20"},
        {"20", "1", "1.5", "1", "Angle Acceleration Factor must be less than 1. Please modify it.", "20"},
        {"20", "", "1", "1", "Please make sure that all parameters are provided.", "20"},
        {"1..2", "1", "1", "1", "'1..2' is not a number. Please modify it.", "20"},
        // Only an empty box is a missing one; blanks are no number.
        {"20", " ", "1", "1", "' ' is not a number. Please modify it.", "20"},
    };
    for (const Case& k : cases) {
        // Reloading drops the text a refused case left in the boxes. Four boxes are then
        // overwritten, and the rest hold the stored values again.
        form.Load();
        form.maxIteration = k.iterations;
        form.voltageAcc = k.volt;
        form.angleAcc = k.angle;
        form.tolerance = k.tolerance;
        // Taken anew for each case, because saved cases change the rows: parameter 901 holds 21
        // after the first case and 20 after the second.
        const std::string before = Stored(c);
        EXPECT_EQ(form.Save(), std::string(k.message).empty()) << k.iterations;
        if (std::string(k.message).empty()) {
            EXPECT_EQ(c.Scalar("SELECT Value FROM SimulationControl WHERE ParameterID = 901").AsText(), k.stored901);
        } else {
            EXPECT_EQ(prompt.Messages().back(), k.message);
            // A refusal must leave all eight rows alone, also those whose own boxes hold valid
            // values.
            EXPECT_EQ(Stored(c), before);
        }
    }
    EXPECT_TRUE(ACPFParaForm::AcceptsKey('.'));
    EXPECT_FALSE(ACPFParaForm::AcceptsKey('-'));
}
