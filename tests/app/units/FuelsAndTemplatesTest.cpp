// Multiple fuel options of a thermal unit and the heat-rate templates.
#include "app/core/units/IOTemplates.h"
#include "app/core/units/MultiFuelPeriods.h"
#include "app/core/units/ThermalUnitEditor.h"
#include "app/core/units/UnitRows.h"
#include "app/units/UnitsFixture.h"

namespace {

using namespace tq::app;

// Gives each case a thermal unit and a fixed start date, so that the default dates of a new fuel
// period are known. Dialog answers are queued in m_prompt before the call that asks for them.
class FuelPeriodsTest : public tq::test::UnitsCase {
protected:
    void SetUp() override {
        UnitsCase::SetUp();
        Db().Execute("UPDATE SimulationControl SET Value = '1/1/2015' WHERE ParameterID = 11");
        // The UPDATE does nothing if parameter 11 has no row yet, so the row is then inserted.
        // Either way the start is 1/1/2015.
        if (Count("SELECT COUNT(*) FROM SimulationControl WHERE ParameterID = 11") == 0)
            Db().Execute("INSERT INTO SimulationControl (ParameterID, Name, Value) VALUES (11, 'Start', '1/1/2015')");
        m_key = AddUnit(Db(), m_prompt, {"T", "1", 102, 1})->key;
    }
    // Sets both dates of a row as a user would, by double clicks on column 1 (from) and column 2
    // (to). Each date is queued first because the click takes it at once.
    void Period(MultiFuelPeriods& p, int row, OleDateTime from, OleDateTime to) {
        m_prompt.QueueDate(PickedDate{from.GetYear(), from.GetMonth(), from.GetDay()});
        p.DoubleClick(row, 1);
        m_prompt.QueueDate(PickedDate{to.GetYear(), to.GetMonth(), to.GetDay()});
        p.DoubleClick(row, 2);
    }
    long long m_key = 0;
};

TEST_F(FuelPeriodsTest, AddChooseAndOverlap) {
    MultiFuelPeriods p(Db(), m_prompt, m_key);
    p.Add();
    p.Add();
    ASSERT_EQ(p.Rows().size(), 2u);
    EXPECT_EQ(p.Rows()[0].fuelName, "Coal");
    EXPECT_EQ(p.Rows()[0].fromDate, OleDateTime(2015, 1, 1));
    EXPECT_EQ(p.Rows()[0].toDate, OleDateTime(2015, 12, 31));
    EXPECT_EQ(p.Rows()[0].toHour, 24);
    m_prompt.QueueText("Gas");
    p.DoubleClick(1, 0);
    EXPECT_EQ(p.Rows()[1].fuelId, 5);
    EXPECT_EQ(p.Rows()[1].fuelName, "Gas");
    // An empty answer is a cancelled choice, and the fuel picked before must remain.
    m_prompt.QueueText(std::nullopt);
    p.DoubleClick(1, 0);
    EXPECT_EQ(p.Rows()[1].fuelId, 5);
    // Rows are ordered by fuel: row 0 Coal, row 1 Gas.
    Period(p, 0, OleDateTime(2015, 1, 1), OleDateTime(2015, 6, 30));
    // Both periods now contain 30 June, and row 0 runs to hour 24 of that day, so they overlap
    // although they share a single day. Ending row 0 on 29 June, further down, clears it.
    Period(p, 1, OleDateTime(2015, 6, 30), OleDateTime(2015, 12, 31));
    EXPECT_FALSE(p.Ok());
    EXPECT_EQ(m_prompt.Messages().back(),
              "Multiple Fuel Options: Record 1  and Record 2 have overlaped interval. Please resolve and try again!");
    m_prompt.QueueAnswer(MsgResult::No);  // No acts as OK: still refused
    EXPECT_FALSE(p.Cancel());
    Period(p, 0, OleDateTime(2015, 1, 1), OleDateTime(2015, 6, 29));
    EXPECT_TRUE(p.Ok());
    EXPECT_EQ(Count("SELECT COUNT(*) FROM GenMultiFuel"), 2);
}

// The grid lists the stored rows by fuel; a row added follows them and a
// changed row keeps its place, so record numbers stay those on screen.
TEST_F(FuelPeriodsTest, AddedRowsFollowAndChangedRowsStay) {
    Db().Execute("INSERT INTO GenMultiFuel (GenMultiFuelID, GeneratorKey, FuelID, FuelName, FromDate, FromHour, ToDate, "
                 "ToHour) VALUES (9, ?1, 5, 'Gas', '2015-01-01 00:00:00', 1, '2015-03-31 00:00:00', 24)",
                 {m_key});
    MultiFuelPeriods p(Db(), m_prompt, m_key);
    p.Add();  // Coal, the first fuel: listed after Gas although its id is smaller
    ASSERT_EQ(p.Rows().size(), 2u);
    EXPECT_EQ(p.Rows()[0].fuelName, "Gas");
    EXPECT_EQ(p.Rows()[1].fuelName, "Coal");
    // AddedRow gives the place in the list, 1, and not the id of the record.
    EXPECT_EQ(p.AddedRow(), 1);
    m_prompt.QueueText("Coal");
    p.DoubleClick(0, 0);
    m_prompt.QueueText("Gas");
    p.DoubleClick(1, 0);
    // The fuels were swapped, so sorting again by fuel would have swapped the rows. Ids 9 and 10
    // in their old places show that the order held; 10 is the id given to the added row, one above
    // the stored 9.
    EXPECT_EQ(p.Rows()[0].id, 9);
    EXPECT_EQ(p.Rows()[0].fuelName, "Coal");
    EXPECT_EQ(p.Rows()[1].id, 10);
    EXPECT_EQ(p.Rows()[1].fuelName, "Gas");
    p.Delete(0);
    ASSERT_EQ(p.Rows().size(), 1u);
    EXPECT_EQ(p.Rows()[0].id, 10);
}

TEST_F(FuelPeriodsTest, TheThermalCancelDiscardsTheirCommit) {
    // The editor finds its unit through element 0 of the shared context, so the key is set before
    // Load.
    m_context.CurrentGenerator[0] = m_key;
    {
        ThermalUnitEditor editor(m_context, m_prompt);
        ASSERT_TRUE(editor.Load());
        {
            // The periods dialog opens and closes inside the life of the editor, so its Ok is
            // nested in the editor's pending changes.
            MultiFuelPeriods p(Db(), m_prompt, m_key);
            p.Add();
            EXPECT_TRUE(p.Ok());
        }
        // After the inner Ok the row can be read, but it lasts only if the editor keeps it: the
        // Yes queued next confirms the cancel, and the row is gone at the end.
        EXPECT_EQ(Count("SELECT COUNT(*) FROM GenMultiFuel"), 1);
        m_prompt.QueueAnswer(MsgResult::Yes);
        EXPECT_TRUE(editor.Cancel());
    }
    EXPECT_EQ(Count("SELECT COUNT(*) FROM GenMultiFuel"), 0);
}

// Without fuels the dialog warns once as it opens; Add takes fuel 1 without
// a name, and only the fuel cell refuses.
TEST_F(FuelPeriodsTest, WithoutFuelsAddTakesFuelOneUnnamed) {
    // The fuels must go before the dialog is built, because the warning comes from its
    // constructor.
    Db().Execute("DELETE FROM Fuel");
    MultiFuelPeriods p(Db(), m_prompt, m_key);
    ASSERT_EQ(m_prompt.Messages().size(), 1u);
    EXPECT_EQ(m_prompt.Messages().back(), "Warning: No Fuel Available. Please create your fuel data first.");
    p.Add();
    // Still one message, so Add itself raised none.
    EXPECT_EQ(m_prompt.Messages().size(), 1u) << m_prompt.Messages().back();
    ASSERT_EQ(p.Rows().size(), 1u);
    EXPECT_EQ(p.Rows()[0].fuelId, 1);
    EXPECT_EQ(p.Rows()[0].fuelName, "");
    EXPECT_EQ(p.Rows()[0].fromDate, OleDateTime(2015, 1, 1));
    EXPECT_EQ(p.Rows()[0].toDate, OleDateTime(2015, 12, 31));
    p.DoubleClick(0, 0);
    EXPECT_EQ(m_prompt.Messages().back(), "No Fuel Existed. Please add fuel first.");
    EXPECT_TRUE(p.Ok());
    // The missing name is stored as an empty string; a Null would not match this comparison.
    EXPECT_EQ(Count("SELECT COUNT(*) FROM GenMultiFuel WHERE FuelID = 1 AND FuelName = ''"), 1);
}

TEST_F(FuelPeriodsTest, TemplatesGetTheDefaultAndCancelEmptiesIt) {
    {
        IOTemplateEditor t(Db());
        // Opening the editor on an empty table supplies one default row. It has five blocks, whose
        // capacities 0.5, 0.2, 0.1, 0.1 and 0.1 add up to 1, and the columns of blocks six and
        // seven are 0.
        ASSERT_EQ(t.Rows().size(), 1u);
        std::string row;
        for (const auto& v : t.Rows()[0]) row += v.AsText() + " ";
        EXPECT_EQ(row, "1 5 0.5 20 0.2 40 0.1 48 0.1 50 0.1 52 0 0 0 0 ");
        t.Cancel();
    }
    // Cancel takes back the default row as well, so the next editor starts from an empty table
    // again.
    EXPECT_EQ(Count("SELECT COUNT(*) FROM IOTemplate"), 0);
    {
        IOTemplateEditor t(Db());
        t.SetCell(0, 0, "7");
        // Text in a number column throws, and the edit made before it is still saved by Ok.
        EXPECT_THROW(t.SetCell(0, 2, "x"), std::invalid_argument);
        t.Ok();
    }
    EXPECT_EQ(Count("SELECT IOCurveTemplateID FROM IOTemplate"), 7);
    {
        // Single columns show the seven digits they hold; Null shows empty.
        Db().Execute("UPDATE IOTemplate SET MinCap = ?1, IncHR2 = ?2, IncCap7 = NULL",
                     {static_cast<double>(0.3f), static_cast<double>(9.123456789f)});
        IOTemplateEditor t(Db());
        const struct {
            int column;
            const char* shown;
        } cells[] = {{0, "7"}, {1, "5"}, {2, "0.3"}, {5, "9.123457"}, {14, ""}};
        for (const auto& c : cells) EXPECT_EQ(t.CellText(0, c.column), c.shown) << "column " << c.column;
        t.Cancel();
    }
    m_context.CurrentGenerator[0] = m_key;
    ThermalUnitEditor editor(m_context, m_prompt);
    ASSERT_TRUE(editor.Load());
    // The thermal editor offers the stored template ids, so the renumbered 7 appears and the
    // default 1 does not.
    EXPECT_EQ(editor.lists.templates, std::vector<long long>{7});
}

// TemplateID and NumBlock take a typed number as their whole-number columns
// hold it (a half to the even neighbour) and refuse one beyond their range;
// the other columns keep the number typed.
TEST_F(FuelPeriodsTest, TemplateWholeNumberColumnsRoundAndRefuseOverflow) {
    IOTemplateEditor t(Db());
    // The limits are those of a 16-bit NumBlock, 32767, and a 32-bit template id, 2147483647; one
    // more is refused. For halves, 2.5 goes down to 2 while 3.5 goes up to 4, as the even
    // neighbour wins.
    const struct {
        int column;
        const char* typed;
        const char* stored;  // nullptr: refused, the cell keeps its value
    } cases[] = {
        {1, "2.5", "2"},      {1, "3.5", "4"},        {1, "6.4", "6"},          {1, "32767", "32767"},
        {1, "32768", nullptr}, {1, "-32769", nullptr}, {0, "7.5", "8"},          {0, "2147483647", "2147483647"},
        {0, "2147483648", nullptr}, {2, "0.25", "0.25"}, {3, "17.5", "17.5"},
    };
    // Indexed by the grid column, so the names must stay in the order of columns 0 to 3.
    const char* names[] = {"IOCurveTemplateID", "NumBlock", "MinCap", "MinInput"};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        const std::string sql = std::string("SELECT ") + names[c.column] + " FROM IOTemplate";
        const std::string before = Db().Scalar(sql).AsText();
        if (c.stored) {
            t.SetCell(0, c.column, c.typed);
            // SetCell writes through at once, so the new value is read from the table before any
            // Ok.
            EXPECT_EQ(Db().Scalar(sql).AsText(), c.stored);
            EXPECT_EQ(t.CellText(0, c.column), c.stored);
        } else {
            EXPECT_THROW(t.SetCell(0, c.column, c.typed), std::invalid_argument);
            EXPECT_EQ(Db().Scalar(sql).AsText(), before);
        }
    }
    // SQLite keeps a type with each value, so this shows that the number was not stored as text or
    // as a real.
    EXPECT_EQ(Db().Scalar("SELECT typeof(NumBlock) FROM IOTemplate").AsText(), "integer");
    t.Cancel();
}

}  // namespace
