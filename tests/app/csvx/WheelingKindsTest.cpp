// Wheeling charges: round trips, and assignment records that create the
// charges they name.
#include "CsvxFixture.h"

#include "app/core/csvx/Catalogue.h"

#include <gtest/gtest.h>

namespace tq::test {
namespace {

using app::MsgResult;
using csvx::Outcome;

// The fixture leaves one charge, W3, with three definition rows, and only R1, A1 and A2 as regions
// and areas, so the tests can expect whole lines and exact ID lists.
class WheelingExchange : public CsvxCase {
protected:
    void SetUp() override {
        CsvxCase::SetUp();
        // R1 and A1 share ID 1, so an AreaRegionID means something only together with its Type: 12
        // is From Area and 22 is To Area, as the tests below read them back.
        m_db.ExecuteScript(
            "DELETE FROM WheelingCharge; DELETE FROM WheelingChargeDefinition; DELETE FROM Region; DELETE FROM LoadArea;"
            "INSERT INTO Region (RegionID, RegionName) VALUES (1, 'R1');"
            "INSERT INTO LoadArea (LoadAreaID, LoadAreaName) VALUES (1, 'A1'), (2, 'A2');"
            "INSERT INTO WheelingCharge (ID, Name, Monitored, IfExempt, ForwardTariff, BackwardTariff, Commitment,"
            " Dispatch, ForwardMW2, Type) VALUES (3, 'W3', -1, 0, 2.5, 1, -1, 0, 50, 'Wheeling');"
            "INSERT INTO WheelingChargeDefinition (ID, Type, AreaRegionID) VALUES (3, 12, 1), (3, 22, 2), (3, 11, 1);");
    }
};

TEST_F(WheelingExchange, BothKindsReadBackTheirOwnFilesUnchanged) {
    for (const char* kind : {"WheelingChargeGeneralCsv", "WheelingChargeAssignmentCsv"}) {
        // The dump is taken again for each kind, so a difference is blamed on the kind that made
        // it.
        const std::string before = Dump();
        const std::string file = Path(std::string(kind) + ".csv");
        ASSERT_EQ(Export(kind, file), Outcome::Exported) << kind;
        ASSERT_EQ(Import(kind, file), Outcome::Imported) << kind << "\n" << ReadFile(file) << LogText();
        EXPECT_EQ(DumpDifference(before, Dump()), "") << kind << "\n" << ReadFile(file);
    }
    EXPECT_EQ(FileLines(Path("WheelingChargeGeneralCsv.csv"))[5],
              "3,\"W3\",\"YES\",\"NO\",2.5,1,#TRUE#,#FALSE#,50,0,0,0,0,0,0,0,\"Wheeling\"");
    EXPECT_EQ(FileLines(Path("WheelingChargeAssignmentCsv.csv"))[3], "\"W3\",\"From Area\",\"A1\"");
}

TEST_F(WheelingExchange, AssignmentsCreateTheChargesTheyNameAndLogWhatTheyCannotAssign) {
    const std::string file = WriteFile("a.csv", {"\"WHEELINGCHARGE_ASSIGNMENT\",\"x\"", "\"\",\"n\"", "\"h\"",
                                                 "\"NEW\",\"from area\",\"A1\"", "\"NEW\",\"TO AREA\",\"A2\"",
                                                 "\"GHOST\",\"To Region\",\"R9\"", "\"GHOST2\",\"From Region \",\"R1\""});
    // Rejected does not undo the import: the two NEW records of the same file are stored, as the
    // queries below check.
    ASSERT_EQ(Import("WheelingChargeAssignmentCsv", file, {MsgResult::No}), Outcome::Rejected);
    EXPECT_EQ(m_prompt.Shown().back().title, "Import Wheeling Charge Assignments");
    EXPECT_EQ(LogText(), "a.csv line 6: \"WheelingCharge Definition GHOST for region R9 doesn't exist in the case "
                         "database.\"\r\n"
                         "a.csv line 7: \"Unknown From /To Type 'From Region ' of WheelingCharge Definition GHOST2.\"\r\n");
    // A charge the case lacks is added from its first record, also when that
    // record's member or side is not found.
    EXPECT_EQ(m_db.Scalar("SELECT group_concat(Name) FROM WheelingCharge ORDER BY ID").AsText(), "W3,NEW,GHOST,GHOST2");
    // The two GHOST charges stay in the case without a definition row.
    EXPECT_EQ(m_db.Scalar("SELECT count(*) FROM WheelingChargeDefinition d INNER JOIN WheelingCharge w ON w.ID = d.ID "
                          "WHERE w.Name LIKE 'GHOST%'").AsInt64(), 0);
    // The three values run together: Type "Wheeling", IfExempt -1, ForwardTariff 0.0. A charge
    // created from an assignment is thus exempt and has no forward tariff.
    EXPECT_EQ(m_db.Scalar("SELECT Type || IfExempt || ForwardTariff FROM WheelingCharge WHERE Name = 'NEW'").AsText(),
              "Wheeling-10.0");
    EXPECT_EQ(m_db.Scalar("SELECT group_concat(d.Type || ':' || d.AreaRegionID) FROM WheelingChargeDefinition d "
                          "INNER JOIN WheelingCharge w ON w.ID = d.ID WHERE w.Name = 'NEW'").AsText(),
              "12:1,22:2");

    // Taken after the assignments, so the failed import below must keep the added charges too.
    const std::string before = Dump();
    // The fifth field, ForwardTariff, is empty. Unlike a record that is merely rejected, this ends
    // the import as Failed with nothing changed.
    const std::string bad = WriteFile("g.csv", {"\"WHEELINGCHARGE_GENERAL\",\"x\"", "\"\",\"n\"", "\"\",\"n\"",
                                                "\"\",\"n\"", "\"h\"",
                                                "7,\"W7\",\"YES\",\"NO\",,1,#TRUE#,#FALSE#,0,0,0,0,0,0,0,0,\"Wheeling\""});
    EXPECT_EQ(Import("WheelingChargeGeneralCsv", bad), Outcome::Failed);
    EXPECT_EQ(m_prompt.Messages().back().rfind("System error:g.csv line 6", 0), 0u) << m_prompt.Messages().back();
    EXPECT_EQ(DumpDifference(before, Dump()), "");
}

TEST_F(WheelingExchange, GeneralFieldsConvertAsTheirColumnsDoAndMembersMatchAsWritten) {
    const auto general = [&](const std::string& record) {
        return WriteFile("g.csv", {"\"WHEELINGCHARGE_GENERAL\",\"x\"", "\"\",\"n\"", "\"\",\"n\"", "\"\",\"n\"",
                                   "\"h\"", record});
    };
    const std::string fifty(50, 'N');
    struct Case {
        std::string record;
        // The layout is ID, length of Name, Monitored, IfExempt, ForwardTariff, Commitment,
        // Dispatch, Type, with flags as 1 or 0.
        const char* result;  // the stored charge, or the start of the error
    };
    // In the first record the blanks around the name are cut, so 52 characters fit as 50, while 51
    // without blanks fail. " yes " counts as Yes, but "Y" in IfExempt is stored as No. Commitment
    // takes #NULL# but refuses an empty field.
    const std::vector<Case> cases{
        {"7,\" " + fifty + " \",\" yes \",\"Y\",1E-09,1,\"Yes\",0,0,0,0,0,0,0,0,0,\" T \"",
         "7|50|1|0|1.0e-09|1|0|T"},
        {"7,\"W\",\"NO\",\"NO\",1,1,#NULL#,-1,0,0,0,0,0,0,0,0,\"\"", "7|1|0|0|1.0|null|1|"},
        // An ID with a fraction is the nearest whole number, a half going to the even one.
        {"7.5,\"W\",\"NO\",\"NO\",1,1,0,0,0,0,0,0,0,0,0,0,\"\"", "8|1|0|0|1.0|0|0|"},
        {" 6.5 ,\"W\",\"NO\",\"NO\",1,1,0,0,0,0,0,0,0,0,0,0,\"\"", "6|1|0|0|1.0|0|0|"},
        {"7,\"" + fifty + "N\",\"NO\",\"NO\",1,1,0,0,0,0,0,0,0,0,0,0,\"\"",
         "System error:g.csv line 6, The field Name is too small"},
        {"7,\"W\",\"NO\",\"NO\",1,1,0,0,0,0,0,0,0,0,0,0,\"" + fifty + "T\"",
         "System error:g.csv line 6, The field Type is too small"},
        {"7,\"W\",\"NO\",\"NO\",1,1,,0,0,0,0,0,0,0,0,0,\"\"",
         "System error:g.csv line 6, column 7: '' is not a Yes/No value"},
    };
    for (const Case& c : cases) {
        const std::string unchanged = Dump();
        const Outcome got = Import("WheelingChargeGeneralCsv", general(c.record));
        if (std::string(c.result).starts_with("System error:")) {
            EXPECT_EQ(got, Outcome::Failed) << c.record;
            EXPECT_EQ(m_prompt.Messages().back().rfind(c.result, 0), 0u) << m_prompt.Messages().back();
            EXPECT_EQ(DumpDifference(unchanged, Dump()), "");
        } else {
            ASSERT_EQ(got, Outcome::Imported) << c.record << ": " << m_prompt.Messages().back();
            // Without a WHERE, this relies on a general import leaving its own record as the only
            // charge. The coalesce is needed because joining a NULL Commitment with || would make
            // the whole text NULL.
            EXPECT_EQ(m_db.Scalar("SELECT ID || '|' || length(Name) || '|' || (Monitored <> 0) || '|' || (IfExempt <> 0) "
                                  "|| '|' || ForwardTariff || '|' || coalesce(Commitment <> 0, 'null') || '|' || "
                                  "(Dispatch <> 0) || '|' || Type FROM WheelingCharge")
                          .AsText(),
                      c.result);
        }
    }

    // A member's name is matched as written: blanks around it find none.
    const std::string file = WriteFile("a.csv", {"\"WHEELINGCHARGE_ASSIGNMENT\",\"x\"", "\"\",\"n\"", "\"h\"",
                                                 "\"W\",\"From Area\",\" A1\"", "\"W\",\"To Area\",\"a2\""});
    ASSERT_EQ(Import("WheelingChargeAssignmentCsv", file, {MsgResult::No}), Outcome::Rejected);
    // Two blanks stand before A1: one belongs to the message, the other to the name as written.
    EXPECT_EQ(LogText(), "a.csv line 4: \"WheelingCharge Definition W for area  A1 doesn't exist in the case "
                         "database.\"\r\n");
    // "a2" still finds A2, so letter case is ignored where blanks are not. None of W3's
    // definitions is left by now.
    EXPECT_EQ(m_db.Scalar("SELECT group_concat(Type || ':' || AreaRegionID) FROM WheelingChargeDefinition").AsText(),
              "22:2");
}

}  // namespace
}  // namespace tq::test
