// A thermal unit's maintenance rows: adding, cell edits through the date
// dialog and input boxes, and the save's overlap and row checks.
#include "app/core/shell/Module1.h"
#include "app/core/units/DatePick.h"
#include "app/core/units/MaintenanceWindows.h"
#include "app/units/UnitsFixture.h"

namespace {

using namespace tq::app;

// The tests drive the maintenance grid of unit 5 against a scratch database and a scripted prompt.
// Answers are queued first, a grid call uses them, and then the messages shown, the grid's rows
// and the GenMaint table are compared with what is expected. Where a test changes GenMaint by SQL
// after the grid is built, it calls Reload before it looks at the grid again, because the checks
// work on the loaded rows. The fixture supplies the study start of 1 January 2012, on which the
// default windows and offered dates rest.
class MaintenanceTest : public tq::test::UnitsCase {
protected:
    void SetUp() override {
        UnitsCase::SetUp();
        Unit(5, "T", 1, 102, 1);
        Db().Execute("INSERT INTO SimulationControl (ParameterID, Name, Value) VALUES (11, 'Start', '1/1/2012')");
        Db().Execute("UPDATE SimulationControl SET Value = '1/1/2012' WHERE ParameterID = 11");
        // This row belongs to generator 99, so it stays out of unit 5's grid, but its ID still
        // counts: the first row a test adds gets 18, not 1.
        Db().Execute("INSERT INTO GenMaint (ID, GeneratorKey) VALUES (17, 99)");
    }
    // Gives a grid row a new window behind the grid's back. The row number serves only to look up
    // the record's ID, so exactly one record changes, and the reload brings the new dates into the
    // rows that the overlap check reads.
    void Window(MaintenanceWindows& w, int row, OleDateTime a, OleDateTime b) {
        Db().Execute("UPDATE GenMaint SET WindowStart = ?1, WindowEnd = ?2 WHERE ID = ?3",
                     {a, b, w.Rows()[static_cast<std::size_t>(row)].id});
        w.Reload();
    }
};

TEST_F(MaintenanceTest, AddedRowsCoverTheStudyYearAndOverlap) {
    MaintenanceWindows w(Db(), m_prompt, 5);
    w.Add();
    w.Add();
    ASSERT_EQ(w.Rows().size(), 2u);
    // New IDs follow the highest ID of the whole table (17, from the other generator), not the
    // highest of this unit.
    EXPECT_EQ(w.Rows()[0].id, 18);
    EXPECT_EQ(w.Rows()[1].id, 19);
    EXPECT_EQ(w.Rows()[0].windowStart, OleDateTime(2012, 1, 1));
    EXPECT_EQ(w.Rows()[0].windowEnd, OleDateTime(2012, 12, 31));
    EXPECT_EQ(w.Rows()[0].option, "TQ");
    EXPECT_EQ(w.Rows()[0].maintEndHour, 24);
    // Both added rows still hold the full year, so they collide. The message counts records from
    // 1, while Rows() counts from 0.
    EXPECT_FALSE(w.CheckWindowOverlap());
    EXPECT_EQ(m_prompt.Messages().back(),
              "Maintenance Information: Record 1  and Record 2 have overlaped interval. Please resolve and try again!");
    struct Case {
        int secondStartDay;
        int firstEndDay;
        bool pass;
    };
    // Both ends of a window belong to it. Windows of 1 to 10 March and 10 to 20 March share the
    // 10th and fail; ending the first on the 9th makes them neighbours, and they pass.
    for (const Case c : {Case{10, 10, false}, Case{10, 9, true}}) {
        Window(w, 0, OleDateTime(2012, 3, 1), OleDateTime(2012, 3, c.firstEndDay));
        Window(w, 1, OleDateTime(2012, 3, c.secondStartDay), OleDateTime(2012, 3, 20));
        EXPECT_EQ(w.CheckWindowOverlap(), c.pass) << c.firstEndDay;
    }
    // A USER row is never compared.
    Window(w, 1, OleDateTime(2012, 3, 1), OleDateTime(2012, 3, 9));
    // Both rows now run from 1 to 9 March, so only the USER option can explain the pass that
    // follows.
    Db().Execute("UPDATE GenMaint SET ScheduleOption = 'USER' WHERE ID = 19");
    w.Reload();
    EXPECT_TRUE(w.CheckWindowOverlap());
}

// All edits go to the one added row and each builds on what the last one stored, so the order of
// the cases matters.
TEST_F(MaintenanceTest, CellEdits) {
    MaintenanceWindows w(Db(), m_prompt, 5);
    w.Add();
    struct Case {
        MaintColumn column;
        std::optional<std::string> answer;  // nullopt: Cancel, which answers ""
        const char* message;  // "" none
        const char* stored;   // SQL expression read back
        const char* expect;
    };
    // A refused answer leaves the stored value alone, which is why expected values repeat from
    // case to case. Halves round to the even number: 2.5 is stored as 2 and 3.5 as 4. An end hour
    // of 30 is accepted here because only the row check limits it to 24. The option must be back
    // at TQ, through the answer "0", before the last case, whose refusal depends on it.
    const Case cases[] = {
        {MaintColumn::Option, "user", "", "ScheduleOption", "USER"},
        {MaintColumn::Option, "2", "Incorrect Format", "ScheduleOption", "USER"},
        {MaintColumn::Option, std::nullopt, "Incorrect Format", "ScheduleOption", "USER"},
        {MaintColumn::Option, " tq", "Incorrect Format", "ScheduleOption", "USER"},
        {MaintColumn::MaintEndHour, "2.5", "", "MaintEndHour", "2"},
        {MaintColumn::MaintEndHour, "30", "", "MaintEndHour", "30"},
        {MaintColumn::Option, "0", "", "ScheduleOption", "TQ"},
        {MaintColumn::Duration, std::nullopt, "Incorrect Format.", "Duration", "1"},
        {MaintColumn::Duration, "2.5", "", "Duration", "2"},
        {MaintColumn::Duration, "3.5", "", "Duration", "4"},
        {MaintColumn::Duration, "0.4", "Duration must be equal to or greater than 1.", "Duration", "4"},
        {MaintColumn::Duration, "x", "Incorrect Format.", "Duration", "4"},
        {MaintColumn::DeratedCap, std::nullopt, "Incorrect Format.", "DeratedCap", "0"},
        {MaintColumn::DeratedCap, "-1", "Capacity must be equal to or greater than 0.", "DeratedCap", "0"},
        {MaintColumn::DeratedCap, "12.5", "", "DeratedCap", "12.5"},
        {MaintColumn::MaintStartHour, "3", "You can't edit Maint Start Hour when ScheduleOption = TQ.", "MaintStartHour", "1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.answer.value_or("(cancel)") + " " + c.message);
        // Without this, a message from an earlier case would still be the last one when the
        // current edit shows none.
        m_prompt.ClearShown();
        // The start hour is refused before an input box opens. An answer queued for it would stay
        // in the queue and break the count of pending answers below.
        if (c.column != MaintColumn::MaintStartHour) m_prompt.QueueText(c.answer);
        w.DoubleClick(0, c.column);
        const auto m = m_prompt.Messages();
        EXPECT_EQ(m.empty() ? "" : m.back(), c.message);
        EXPECT_EQ(Text(std::string("SELECT ") + c.stored + " FROM GenMaint WHERE GeneratorKey = 5"), c.expect);
    }
    // An empty queue proves that every edit with a queued answer really opened its input box.
    EXPECT_EQ(m_prompt.PendingAnswers(), 0u);
    // Dates: the picked date, or the cell's own after Cancel.
    m_prompt.QueueDate(PickedDate{2012, 4, 2});
    w.DoubleClick(0, MaintColumn::WindowStart);
    EXPECT_EQ(w.Rows()[0].windowStart, OleDateTime(2012, 4, 2));
    EXPECT_EQ(m_prompt.Shown().back().text, "Select the starting date of the permissible window:");
    m_prompt.QueueDate(std::nullopt);
    w.DoubleClick(0, MaintColumn::WindowStart);
    EXPECT_EQ(w.Rows()[0].windowStart, OleDateTime(2012, 4, 2));
    m_prompt.ClearShown();
    // No date is queued: the option is TQ again after the cases above, so the refusal has to come
    // before the dialog.
    w.DoubleClick(0, MaintColumn::MaintStart);
    EXPECT_EQ(m_prompt.Messages(),
              std::vector<std::string>{"You can't edit Maint Start Date when ScheduleOption = TQ."});
}

TEST_F(MaintenanceTest, RowChecksAndSynchronisation) {
    MaintenanceWindows w(Db(), m_prompt, 5);
    w.Add();
    // The dates are in order and only the end hour is out of range, so the hour check alone can
    // stop this row.
    Db().Execute("UPDATE GenMaint SET ScheduleOption = 'USER', MaintStart = '2012-05-05', MaintEnd = '2012-05-14', "
                 "MaintEndHour = 30 WHERE GeneratorKey = 5");
    w.Reload();
    w.synchronize = true;
    EXPECT_FALSE(w.CheckMaintenanceRows());
    EXPECT_EQ(m_prompt.Messages().back(), "Maintenance hour should be from 1 to 24.");
    Db().Execute("UPDATE GenMaint SET MaintEndHour = 24 WHERE GeneratorKey = 5");
    w.Reload();
    EXPECT_TRUE(w.CheckMaintenanceRows());
    // The duration is worked out from the maintenance dates with both ends counted: 5 to 14 May is
    // 14 - 5 + 1 = 10 days, where the added row had 1. The window spans the whole year, not just
    // those ten days.
    EXPECT_EQ(w.Rows()[0].duration, 10);
    EXPECT_EQ(w.Rows()[0].windowStart, OleDateTime(2012, 1, 1));
    EXPECT_EQ(w.Rows()[0].windowEnd, OleDateTime(2012, 12, 31));
    // The window is in order, but it starts in 2012 and ends in 2013, so the check for a single
    // year is the one that refuses it.
    Db().Execute("UPDATE GenMaint SET ScheduleOption = 'TQ', WindowStart = '2012-12-01', WindowEnd = '2013-01-15' "
                 "WHERE GeneratorKey = 5");
    w.Reload();
    EXPECT_FALSE(w.CheckMaintenanceRows());
    EXPECT_EQ(m_prompt.Messages().back(), "WindowEnd and WindowEnd should be within the same year!");
}

// The grid keeps its rows where they stand: an edited row does not move, an
// added row goes to the end, and the overlap check counts rows in that order.
TEST_F(MaintenanceTest, RowsKeepTheirPlaceInTheGrid) {
    Db().Execute("INSERT INTO GenMaint (ID, SubID, GeneratorKey, WindowStart, WindowEnd, Duration, ScheduleOption, "
                 "MaintStart, MaintStartHour, MaintEnd, MaintEndHour, DeratedCap) VALUES (40, 1, 5, '2012-06-01', "
                 "'2012-06-30', 1, 'TQ', '2012-06-01', 1, '2012-06-01', 24, 0)");
    MaintenanceWindows w(Db(), m_prompt, 5);
    w.Add();  // id 41, the whole study year: earlier than row 40 by its window
    ASSERT_EQ(w.Rows().size(), 2u);
    EXPECT_EQ(w.Rows()[0].id, 40);
    EXPECT_EQ(w.Rows()[1].id, 41);
    // The index is zero-based and points at the new row, which sits at the end although its window
    // starts first.
    EXPECT_EQ(w.AddedRow(), 1);
    // Row 40 now starts in September and row 41 in January. A grid that sorted again after an edit
    // would swap them, and the ID check below would fail.
    m_prompt.QueueDate(PickedDate{2012, 9, 1});
    w.DoubleClick(0, MaintColumn::WindowStart);
    EXPECT_EQ(w.Rows()[0].id, 40);
    EXPECT_EQ(w.Rows()[0].windowStart, OleDateTime(2012, 9, 1));
    // Row 1 (id 40, September) lies within row 2 (id 41, the whole year).
    EXPECT_FALSE(w.CheckWindowOverlap());
    EXPECT_EQ(m_prompt.Messages().back(),
              "Maintenance Information: Record 1  and Record 2 have overlaped interval. Please resolve and try again!");
    // Delete takes the row's position, so the rest move up and record 41 becomes row 0. The count
    // confirms that the record has left the table as well.
    w.Delete(0);
    ASSERT_EQ(w.Rows().size(), 1u);
    EXPECT_EQ(w.Rows()[0].id, 41);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM GenMaint WHERE GeneratorKey = 5"), 1);
}

// A prompt that notes the date each date dialog offers.
class OfferingPrompt : public ScriptedPrompt {
public:
    // Notes the offered date, then leaves the answer to the scripted queue, so QueueDate works as
    // usual. The parameter hides the member of the same name, hence the "this->".
    std::optional<PickedDate> PickDate(const std::string& label, const PickedDate& offered) override {
        this->offered.push_back(offered);
        return ScriptedPrompt::PickDate(label, offered);
    }
    std::vector<PickedDate> offered;
};

TEST_F(MaintenanceTest, DateCellsOfferADateAndWriteOnlyAPickedOne) {
    OfferingPrompt prompt;
    // Cancel gives nothing back; the cell's own date is offered, or the study
    // start for a cell without one.
    prompt.QueueDate(std::nullopt);
    EXPECT_EQ(PickCellDate(prompt, Db(), "L", OleDateTime(2020, 5, 6)), std::nullopt);
    prompt.QueueDate(PickedDate{2021, 1, 2});
    EXPECT_EQ(PickCellDate(prompt, Db(), "L", OleDateTime::Null()), OleDateTime(2021, 1, 2));
    EXPECT_EQ(prompt.offered, (std::vector<PickedDate>{{2020, 5, 6}, {2012, 1, 1}}));

    MaintenanceWindows w(Db(), prompt, 5);
    w.Add();
    w.Add();
    // Record 18 stays TQ so that its window cells can be edited, and it keeps WindowEnd as the one
    // cell with a date of its own. Record 19 becomes USER, which opens its maintenance dates for
    // editing.
    Db().Execute("UPDATE GenMaint SET WindowStart = NULL, MaintStart = NULL, MaintEnd = NULL WHERE ID = 18");
    Db().Execute("UPDATE GenMaint SET ScheduleOption = 'USER', MaintEnd = NULL WHERE ID = 19");
    w.Reload();
    // NULL comes back as the text 'NULL', so an empty cell can be compared like any other value.
    const auto stored = [&](const char* column, long long id) {
        return Text(std::string("SELECT COALESCE(") + column + ", 'NULL') FROM GenMaint WHERE ID = ?1", {id});
    };
    // SQLite counts every row changed on this connection, even when an UPDATE writes the value
    // already there. Comparing the stored text alone would miss such a write.
    const auto changes = [&] { return Count("SELECT total_changes()"); };
    struct Case {
        long long id;
        MaintColumn column;
        std::optional<PickedDate> picked;  // nullopt: Cancel
        const char* stored;
        PickedDate offered;
    };
    // A cancelled case comes before the picked one on the same empty cell. The cell is still NULL
    // after the cancel, so the study start is offered both times.
    const Case cases[] = {
        {18, MaintColumn::WindowStart, std::nullopt, "NULL", {2012, 1, 1}},
        {18, MaintColumn::WindowStart, PickedDate{2012, 4, 2}, "2012-04-02 00:00:00", {2012, 1, 1}},
        {18, MaintColumn::WindowEnd, std::nullopt, "2012-12-31 00:00:00", {2012, 12, 31}},
        {19, MaintColumn::MaintEnd, std::nullopt, "NULL", {2012, 1, 1}},
        {19, MaintColumn::MaintEnd, PickedDate{2012, 6, 30}, "2012-06-30 00:00:00", {2012, 1, 1}},
    };
    // Indexed by the value of MaintColumn. The blank entries are columns that no case uses; a new
    // case on one of them needs its name here, or the SQL has no column to read.
    const char* columns[] = {"WindowStart", "WindowEnd", "", "", "MaintStart", "", "MaintEnd"};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(columns[static_cast<int>(c.column)]) + (c.picked ? " picked" : " cancelled"));
        prompt.offered.clear();
        prompt.QueueDate(c.picked);
        const long long before = changes();
        // The search below has no end check, so the ID of each case must be among the loaded rows.
        int row = 0;  // the grid row of the record (the grid sorts by window)
        while (w.Rows()[static_cast<std::size_t>(row)].id != c.id) ++row;
        w.DoubleClick(row, c.column);
        EXPECT_EQ(stored(columns[static_cast<int>(c.column)], c.id), c.stored);
        EXPECT_EQ(prompt.offered, std::vector<PickedDate>{c.offered});
        if (!c.picked) EXPECT_EQ(changes(), before) << "a cancelled dialog wrote";
    }
    // Without a study start the dialog offers today.
    Db().Execute("UPDATE SimulationControl SET Value = NULL WHERE ParameterID = 11");
    prompt.offered.clear();
    prompt.QueueDate(std::nullopt);
    EXPECT_EQ(PickCellDate(prompt, Db(), "L", OleDateTime::Null()), std::nullopt);
    const OleDateTime today = Today();
    EXPECT_EQ(prompt.offered, (std::vector<PickedDate>{{today.GetYear(), today.GetMonth(), today.GetDay()}}));
    EXPECT_EQ(prompt.PendingAnswers(), 0u);
}

// A row that comes without a date (from outside: the grid only ever writes a
// picked one) is refused by the date checks, and its window is not
// synchronised from a date that is not there.
TEST_F(MaintenanceTest, RowsWithoutADateAreRefusedByTheDateChecks) {
    MaintenanceWindows w(Db(), m_prompt, 5);
    w.Add();
    struct Case {
        const char* set;  // the row's columns
        const char* message;
    };
    // Each UPDATE touches only the columns it names, so the cases add up. The last one clears
    // MaintStart while MaintEnd is still NULL from the case before, which is how the row comes to
    // have neither date.
    const Case cases[] = {
        {"ScheduleOption = 'TQ', WindowStart = NULL", "WindowEnd and WindowEnd should be within the same year!"},
        {"ScheduleOption = 'TQ', WindowStart = '2012-01-01', WindowEnd = NULL",
         "WindowEnd should be no later than WindowEnd!"},
        {"ScheduleOption = 'USER', WindowStart = '2012-02-01', WindowEnd = '2012-12-31', MaintEnd = NULL",
         "MaintEnd should be no later than MaintEnd!"},
        {"MaintStart = NULL", ""},  // neither date: nothing to compare
    };
    w.synchronize = true;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.set);
        Db().Execute(std::string("UPDATE GenMaint SET ") + c.set + " WHERE GeneratorKey = 5");
        w.Reload();
        m_prompt.ClearShown();
        // An empty message stands for a row that must pass, so one field gives both expected
        // results.
        EXPECT_EQ(w.CheckMaintenanceRows(), *c.message == 0);
        const auto m = m_prompt.Messages();
        EXPECT_EQ(m.empty() ? "" : m.back(), c.message);
    }
    // The window start of 1 February differs from the 1 January that synchronising would give, so
    // an unchanged start and a duration of 1 show that nothing was rewritten.
    EXPECT_EQ(Text("SELECT WindowStart || ' ' || Duration FROM GenMaint WHERE GeneratorKey = 5"),
              "2012-02-01 1");
}

}  // namespace
