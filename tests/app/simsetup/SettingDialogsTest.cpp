/*
 * Drives the settings objects behind the simulation setup dialogs against a real case database.
 * The usual path is Load from SimulationControl, a change to public fields as a user would make
 * it, Save, and then a look at the stored rows with Row or plain SQL. Save answers with an
 * optional ConfigError, and the tests check that a refused save leaves the earlier rows in place.
 * The correlation and holiday tests also cover lists kept in tables of their own.
 */
#include <gtest/gtest.h>

#include "SimsetupFixture.h"
#include "app/core/simsetup/SettingDialogs.h"
#include "common/db/Connection.h"
#include "common/db/Statement.h"

namespace tq::app::testing {
namespace {

using SettingDialogs = SimsetupFixture;

// Gives "" for no error, so a table of cases can hold passes and refusals in one text column.
std::string Message(const std::optional<ConfigError>& e) { return e ? e->message : ""; }

TEST(HourVarSettingTest, GroupsAreCutAndPaddedToTheirCounts) {
    HourVarSetting s;
    // The first text has 16 characters with a 0 at index 5, so boxes 16 to 25 are padded as off.
    // The second grows from 5 to 8 characters, and the last is cut from 29 to 28.
    s.Show({"1111101111111111", "11111", "1111", "111", std::string(29, '1')});
    for (int i = 0; i < 26; ++i) EXPECT_EQ(s.boxes[0][static_cast<std::size_t>(i)], i != 5 && i < 16) << i;
    const auto out = s.Ok();
    EXPECT_EQ(out[0], "11111011111111110000000000");
    EXPECT_EQ(out[1], "11111000");
    EXPECT_EQ(out[4], std::string(28, '1'));
    s.SelectAll(false);
    EXPECT_EQ(s.Ok()[3], "000");
}

TEST_F(SettingDialogs, AreaLossAndHydroThermal) {
    db::Connection& c = context.CaseConnection;
    c.Execute("DELETE FROM SimulationControl WHERE ParameterID IN (405, 406)");
    // Asks for the row itself rather than its value, so a missing row is not confused with an
    // empty one.
    const auto present = [&](long id) {
        return !c.Scalar("SELECT 1 FROM SimulationControl WHERE ParameterID = ?1", {id}).IsNull();
    };
    AreaLossSettings loss;
    loss.Load(c);
    EXPECT_FALSE(present(405));
    EXPECT_EQ(loss.quadratic, "0.5");
    loss.linear = "abc";
    // The quadratic field is valid here, but row 405 is still absent afterwards: the fields are
    // checked before the first write.
    EXPECT_EQ(Message(loss.Save(c)), "The field should be numeric !");
    EXPECT_FALSE(present(405));
    loss.linear = "0.25";
    EXPECT_FALSE(loss.Save(c));
    EXPECT_EQ(Row(405), "0.5");
    EXPECT_EQ(c.Scalar("SELECT Name FROM SimulationControl WHERE ParameterID = 405").AsText(), "Quadrtic factor");
    EXPECT_EQ(Row(406), "0.25");

    SetRow(68, "HTC Method", "1");
    SetRow(69, "HTC Iteration", "3");
    HTCSettings htc;
    htc.Load(c);
    // A stored 3 matches no entry, so the index is -1, and the save leaves row 69 at "3". The
    // method is stored as index plus one: index 1 becomes "2".
    EXPECT_EQ(htc.iterationIndex, -1);
    htc.methodIndex = 1;
    htc.Save(c);
    EXPECT_EQ(Row(68), "2");
    EXPECT_EQ(Row(69), "3");
}

TEST_F(SettingDialogs, LookAhead) {
    db::Connection& c = context.CaseConnection;
    c.Execute("DELETE FROM SimulationControl WHERE ParameterID IN (1108, 1110, 1113, 1114)");
    LookAheadSettings la;
    la.Load(c);
    EXPECT_EQ(la.daysIndex, 1);
    EXPECT_EQ(la.baseMUT, "24");
    EXPECT_EQ(la.baseMDT, "12");
    // One query covers the four deleted rows; a null result means that Load showed its defaults
    // without adding a single one of them.
    EXPECT_TRUE(c.Scalar("SELECT 1 FROM SimulationControl WHERE ParameterID IN (1108, 1110, 1113, 1114)").IsNull());
    // The order of the cases matters, because refusals are judged by the value stored before them.
    // Halves round to the even neighbour, so 2.5 is stored as 2 and 3.5 as 4. The third case has a
    // valid peaker MUT of 3, but the bad MDT stops the whole save and row 1115 stays at 4.
    struct Case {
        std::string peakerMUT, baseMDT, message, stored;
    } cases[] = {
        {"2.5", "12", "", "2"},
        {"3.5", "12", "", "4"},
        {"3", "-1", "Baseload unit MDT must be non-negative!", "4"},
        {"x", "12", "Peaker unit MUT must be a positive integer!", "4"},
    };
    for (const Case& k : cases) {
        la.peakerMUT = k.peakerMUT;
        la.baseMDT = k.baseMDT;
        la.daysIndex = 8;
        EXPECT_EQ(Message(la.Save(c)), k.message);
        EXPECT_EQ(Row(1115), k.stored);
    }
    EXPECT_EQ(Row(1108), "8");
    EXPECT_EQ(Row(1110), "2");
    EXPECT_EQ(Row(1114), "12");
}

TEST_F(SettingDialogs, MonteCarlo) {
    FillCleanCase();
    db::Connection& c = context.CaseConnection;
    c.Execute("INSERT INTO FuelGroup (FuelGroupID, FuelGroupName) VALUES (70000, 'F')");
    // Two flags are enough: the missing ones read as off, and the save writes the text back at its
    // full length, "11000".
    SetRow(25, "Monte Carlo Variable Selection", "11");
    MonteCarloSettings mc;
    mc.Load(c);
    EXPECT_TRUE(mc.components[1]);
    EXPECT_FALSE(mc.components[4]);
    // The total must be above zero and not below the hourly number, so 5 per hour against a total
    // of 3 is refused. The last case leaves the hourly box empty and passes; the rows read after
    // the loop come from that save.
    struct Case {
        bool gen;
        std::string total, hourly, message;
    } cases[] = {
        {true, "3", "5",
         "The maximum number of generator random outage for each hour cannot be greater than the number of system."},
        {true, "", "", "The maximum number of generator random outage must be greater than zero."},
        {true, "5", "", ""},
    };
    for (const Case& k : cases) {
        mc.oneGenCont = k.gen;
        mc.maxGenOutage = k.total;
        mc.maxGenOutageHourly = k.hourly;
        EXPECT_EQ(Message(mc.Save(c)), k.message);
    }
    EXPECT_EQ(Row(27), "5");
    EXPECT_EQ(Row(29), "0");
    EXPECT_EQ(Row(25), "11000");
    EXPECT_EQ(Row(28), "-1");
    mc.randomStart = false;
    mc.seed = "0";
    EXPECT_EQ(Message(mc.Save(c)), "The Seed of Random Number Generator must be >= 1. Please modify.");
    // With tqRating off, row 28 holds ratingIndex, here 2, in place of the -1 stored earlier.
    mc.tqRating = false;
    mc.ratingIndex = 2;
    mc.seed = "7";
    EXPECT_FALSE(mc.Save(c));
    EXPECT_EQ(Row(28), "2");

    mc.components[2] = mc.components[3] = true;
    EXPECT_EQ(mc.AddCorrelation(c, "AreaLoad", "A1", "AreaLoad", "A1", "0.5"),
              "Please define correlation between different items.");
    EXPECT_EQ(mc.AddCorrelation(c, "AreaLoad", "A1", "FuelGroup", "F", "0.5"), std::nullopt);
    // The same two items in reverse order count as the same pair.
    EXPECT_EQ(mc.AddCorrelation(c, "FuelGroup", "F", "AreaLoad", "A1", "0.5"), "The coorelation is already existing.");
    // The table keeps the id found for the name: group 'F' is stored as 70000.
    EXPECT_EQ(c.Scalar("SELECT BID FROM MonCarCorrelation").AsInt64(), 70000);
    // The pair checks come before the value is read; a value that is no
    // number is a run-time error, one out of range is refused; nothing stored.
    EXPECT_EQ(mc.AddCorrelation(c, "FuelGroup", "F", "AreaLoad", "A1", "x"), "The coorelation is already existing.");
    EXPECT_EQ(mc.AddCorrelation(c, "AreaLoad", "A1", "AreaLoad", "A1", ""),
              "Please define correlation between different items.");
    // F with G is a new pair, so the pair checks pass and the value is reached. Text that is no
    // number throws, while 1.5 further down comes back as a message.
    for (const char* bad : {"", "x"}) {
        try {
            (void)mc.AddCorrelation(c, "FuelGroup", "F", "FuelGroup", "G", bad);
            ADD_FAILURE() << "accepted '" << bad << "'";
        } catch (const std::runtime_error& e) {
            EXPECT_STREQ(e.what(), "Type mismatch");
        }
    }
    EXPECT_EQ(mc.AddCorrelation(c, "FuelGroup", "F", "FuelGroup", "G", "1.5"), "Please input number between 1 and 0.");
    EXPECT_EQ(c.Scalar("SELECT count(*) FROM MonCarCorrelation").AsInt64(), 1);
    EXPECT_EQ(CheckCorrelationValue("x"), "Please input numerical value!");
    EXPECT_EQ(CheckCorrelationValue("1.5"), "Please input number between 1 and 0.");
    // Leaving the box refuses only a number out of range.
    for (const char* text : {"", ".", "0", "1", "0.25"}) EXPECT_EQ(CorrelationBoxRefusal(text), std::nullopt) << text;
    for (const char* text : {"-0.1", "1.01"})
        EXPECT_EQ(CorrelationBoxRefusal(text), "Please input number between 1 and 0.") << text;
}

// The grid follows the Load and Fuel boxes; Update and Delete act on one row.
TEST_F(SettingDialogs, CorrelationGridUpdateAndDelete) {
    FillCleanCase();
    db::Connection& c = context.CaseConnection;
    c.Execute("INSERT INTO FuelGroup (FuelGroupID, FuelGroupName) VALUES (70000, 'F'), (70001, 'G')");
    MonteCarloSettings mc;
    mc.Load(c);
    mc.components[2] = mc.components[3] = true;
    ASSERT_EQ(mc.AddCorrelation(c, "FuelGroup", "F", "FuelGroup", "G", "0.25"), std::nullopt);
    ASSERT_EQ(mc.AddCorrelation(c, "AreaLoad", "A1", "FuelGroup", "F", "0.5"), std::nullopt);
    // Reads the grid again at each call, so it reflects the component boxes and the table as they
    // stand at that moment.
    const auto names = [&] {
        std::vector<std::string> out;
        for (const auto& r : mc.Correlations(c)) out.push_back(r.aName + "-" + r.bName);
        return out;
    };
    // A row shows when the boxes for both of its sides are on. F-G needs the fuel box alone, A1-F
    // needs load and fuel, so with load alone the grid is empty.
    struct Boxes {
        bool load, fuel;
        std::vector<std::string> rows;
    } views[] = {{true, true, {"F-G", "A1-F"}}, {false, true, {"F-G"}}, {true, false, {}}, {false, false, {}}};
    for (const Boxes& b : views) {
        mc.components[2] = b.load;
        mc.components[3] = b.fuel;
        EXPECT_EQ(names(), b.rows) << b.load << b.fuel;
    }
    mc.components[2] = mc.components[3] = true;
    // This copy supplies the row keys for the update and delete below, while the values are read
    // afresh from the table.
    const auto rows = mc.Correlations(c);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[1].aTypeName, "AreaLoad");
    EXPECT_EQ(rows[1].bId, 70000);
    EXPECT_DOUBLE_EQ(rows[1].value, 0.5);

    // Refused answers change nothing; an empty answer does nothing.
    struct Answer {
        // An empty reply and no reply differ: std::string() means that nothing was entered and
        // nothing done, nullopt means that the value was stored.
        std::string text;
        std::optional<std::string> reply;
        double stored;
    } answers[] = {{"", std::string(), 0.25},
                   {"x", std::string("Please input numerical value!"), 0.25},
                   {"1.5", std::string("Please input number between 1 and 0."), 0.25},
                   {"-0.1", std::string("Please input number between 1 and 0."), 0.25},
                   {"0.75", std::nullopt, 0.75}};
    for (const Answer& a : answers) {
        EXPECT_EQ(MonteCarloSettings::UpdateCorrelation(c, rows[0].key, a.text), a.reply) << a.text;
        EXPECT_DOUBLE_EQ(mc.Correlations(c)[0].value, a.stored) << a.text;
        // The second row must keep 0.5, which shows that the update is limited to the key it was
        // given.
        EXPECT_DOUBLE_EQ(mc.Correlations(c)[1].value, 0.5);
    }
    MonteCarloSettings::DeleteCorrelation(c, rows[0].key);
    EXPECT_EQ(names(), std::vector<std::string>{"A1-F"});
    // The deleted pair may be added again.
    EXPECT_EQ(mc.AddCorrelation(c, "FuelGroup", "G", "FuelGroup", "F", "0.1"), std::nullopt);
    EXPECT_EQ(names(), (std::vector<std::string>{"A1-F", "G-F"}));
}

TEST_F(SettingDialogs, TimeOfUseAndHolidays) {
    db::Connection& c = context.CaseConnection;
    // Two-digit years are widened on the way through: 49 becomes 2049 and 51 becomes 1951, as the
    // rows read at the end show.
    c.Execute("INSERT INTO Holiday (Name, Date) VALUES ('Old', '1/1/49'), ('Older', '7/4/51'), ('Xmas', '12/25/2020')");
    TimeOfUseSettings tou;
    tou.Load(c);
    std::vector<std::string> msgs;
    // A date already in the list is refused even under a new name.
    EXPECT_FALSE(tou.Add("New", 12, 25, 2020, msgs));
    EXPECT_EQ(msgs.back(), "The new holiday is already in the holiday list.");
    // Names are trimmed before they are compared, so " Old " meets the existing "Old", and a name
    // of blanks alone counts as empty.
    EXPECT_FALSE(tou.Add(" Old ", 3, 3, 2020, msgs));
    EXPECT_FALSE(tou.Add("  ", 3, 3, 2020, msgs));
    EXPECT_EQ(msgs.back(), "Please give the holiday name.");
    // The message for 14 February comes along with a successful add, so a message alone does not
    // mean refusal; the return value decides.
    EXPECT_TRUE(tou.Add("O'Brien", 2, 14, 2020, msgs));
    EXPECT_EQ(msgs.back(), "Do not forget chocolate and roses, enjoy :)");
    // The list keeps its rows by name without regard to case.
    EXPECT_TRUE(tou.Add("labor", 9, 7, 2020, msgs));
    // The first two entries are a start and an end hour: 9 to 8 is refused, 8 to 8 is allowed.
    tou.hours = {9, 8, 1, 1, 1, 1};
    EXPECT_EQ(Message(tou.Save(c)), "Start hour cannot be later than end hour.");
    tou.hours = {8, 8, 1, 1, 1, 1};
    EXPECT_FALSE(tou.Save(c));
    // Reading by rowid shows the order in which the rows were written. A comparison that respects
    // case would put "labor" after "Xmas".
    db::Statement st = c.Prepare("SELECT Name, Date FROM Holiday ORDER BY rowid");
    std::vector<std::string> rows;
    while (st.Step()) rows.push_back(st.GetText(0) + "=" + st.GetText(1));
    EXPECT_EQ(rows, (std::vector<std::string>{"labor=9/7/2020", "O'Brien=2/14/2020", "Old=1/1/2049", "Older=7/4/1951",
                                              "Xmas=12/25/2020"}));
}

TEST_F(SettingDialogs, RampingMinutes) {
    ASRampingSettings r;
    r.Load(context.CaseConnection);
    // The passing cases use 10 to 60, while 0, 61 and "x" are refused. A regulation value may
    // equal its load following value but not exceed it: 15 against 10 for the down pair fails. The
    // array is replaced whole for each case, so no bad value is carried over.
    struct Case {
        std::array<std::string, 6> m;
        std::string message;
    } cases[] = {
        {{"10", "20", "10", "10", "20", "20"}, ""},
        {{"60", "60", "60", "60", "60", "60"}, ""},
        {{"10", "10", "10", "10", "10", "10"}, ""},
        {{"0", "20", "10", "10", "20", "20"}, "The ramping minutes for regulation down is not valid."},
        {{"10", "20", "10", "10", "61", "20"}, "The ramping minutes for non-spin reserve is not valid."},
        {{"15", "10", "10", "10", "20", "20"},
         "The ramping minutes for regulation down should be less than or equla to load following down."},
        {{"10", "x", "10", "10", "20", "20"}, "The ramping minutes for load following down is not valid."},
    };
    for (const Case& k : cases) {
        r.minutes = k.m;
        EXPECT_EQ(Message(r.Save(context.CaseConnection)), k.message) << k.m[0];
    }
}

}  // namespace
}  // namespace tq::app::testing
