// The Import and Export dialog's logic and catalogue, and the tqexchange
// csv commands.
#include "CsvxFixture.h"

#include "app/core/csvx/Catalogue.h"
#include "app/core/csvx/TQImEx.h"
#include "app/core/shell/ShellHost.h"
#include "engine/fixtures/ProgramRun.h"

#include <algorithm>
#include <cstdlib>
#include <set>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>

namespace tq::test {
namespace {

using csvx::Outcome;
using csvx::TQImEx;

// Kinds must be unique over the whole catalogue, unlisted entries included, because FindKind takes
// nothing but the kind. The listed flag counts towards the total and decides which entries have to
// appear in an item list.
TEST(CsvxCatalogue, HoldsEveryDialogEntryOnceInDialogOrder) {
    const auto& c = csvx::ExchangeCatalogue();
    int listed = 0;
    std::set<std::string> kinds;
    for (const auto& e : c.Entries()) {
        listed += e.listed ? 1 : 0;
        EXPECT_TRUE(kinds.insert(e.kind).second) << e.kind;
        // Every listed entry is offered by its category's item list.
        const auto items = c.Items(e.category);
        // An entry whose item is "*" has no literal text to look up in the item list, so it is
        // left out of this check.
        if (e.listed && e.item != "*") {
            EXPECT_NE(std::find(items.begin(), items.end(), e.item), items.end()) << e.category << "/" << e.item;
        }
    }
    EXPECT_EQ(listed, 102);
    const auto* owner = c.FindKind("ContingencyOwnershipCsv");
    // Stops the test here if the kind is missing, since the next lines dereference the pointer.
    ASSERT_NE(owner, nullptr);
    EXPECT_FALSE(owner->listed);
    // Comparing pointers shows that looking up by texts and looking up by kind reach the same
    // entry, even for one that is not listed.
    EXPECT_EQ(c.Find("Ownership", "Contingency Ownership"), owner);
    EXPECT_EQ(c.Items("Ownership").size(), 7u);
    // The second argument decides the extension: true gives the bare name, false adds ".csv".
    EXPECT_EQ(c.FindKind("GeneratorListCsv")->ProposedFile("General Information", true), "GeneratorList");
    EXPECT_EQ(c.FindKind("GeneratorListCsv")->ProposedFile("General Information", false), "GeneratorList.csv");
    EXPECT_EQ(c.FindKind("FuelListCsv")->Name(), "FuelList");
    // A reader can be registered only for a kind the catalogue holds. This one is
    // default-constructed and the kind is unknown to it, so the call throws instead of adding an
    // entry.
    EXPECT_THROW(csvx::Catalogue().RegisterReader("NoSuchCsv", {}), std::logic_error);
}

TEST(CsvxDialog, ListsAndNotes) {
    TQImEx menu(csvx::ExchangeCatalogue(), "  ");
    EXPECT_EQ(menu.SelectedCategory(), -1);
    EXPECT_TRUE(menu.Items().empty());
    EXPECT_EQ(menu.Notes(), "");
    EXPECT_EQ(menu.Categories().size(), 31u);
    EXPECT_EQ(menu.Categories()[9], std::string(32, '-'));

    // A category name passed to the constructor selects that category and its first item, so
    // ItemText is filled without a SelectItem call.
    TQImEx owner(csvx::ExchangeCatalogue(), "Ownership");
    EXPECT_EQ(owner.CategoryText(), "Ownership");
    EXPECT_EQ(owner.Items().size(), 7u);
    EXPECT_EQ(owner.ItemText(), "Owner Definition");
    EXPECT_EQ(owner.Notes(), "");

    TQImEx d(csvx::ExchangeCatalogue(), "");
    ASSERT_TRUE(d.SelectCategory("Generator"));
    EXPECT_EQ(d.ItemText(), "General Information");
    // The note is compared character for character, with its \r\n breaks, so a change of wording
    // in the catalogue must be repeated here.
    EXPECT_EQ(d.Notes(),
              "- Please do not change 'GeneratorKey', 'Bus ID', 'Bus Name', 'Bus KV', 'Area Name', 'Region Name' and "
              "'Unit ID' fields in each row! They are for your informaiton only.\r\n\r\n"
              "- Area and Region should be defined and generators should be assigned to areas before this table is "
              "exported.\r\n\r\n"
              "- 'Generator TypeID: 1-Thermal, 2-Hydro, 3-Pumped Storage, 4-Hourly Resource, 5-CSP Storage, "
              "6-Dispatchable Load (PHEV), 8-Compressed Air Energy Storage'. SubType is for information only.\r\n");
    // An item without a note clears the one shown before. General Information is then selected
    // again so that there is a note to keep when the separator is chosen.
    ASSERT_TRUE(d.SelectItem("Transition Rate"));
    EXPECT_EQ(d.Notes(), "");
    ASSERT_TRUE(d.SelectItem("General Information"));
    d.SelectCategory(9);  // a separator: no items, the note stays
    EXPECT_TRUE(d.Items().empty());
    EXPECT_EQ(d.ItemText(), "");
    EXPECT_FALSE(d.Notes().empty());
    ASSERT_TRUE(d.SelectCategory("Congestion Revenue Rights (CRR)"));
    EXPECT_EQ(d.Items()[4], std::string(39, '-'));
}

// Walks one dialog through the possible results of a button. The prompt's record is shared by the
// steps, so it is cleared wherever a later check needs an empty or exact list.
TEST_F(CsvxCase, DialogDispatch) {
    TQImEx d(csvx::ExchangeCatalogue(), "");
    // Nothing selected, a separator: both buttons do nothing.
    EXPECT_EQ(d.Import(m_env), Outcome::Nothing);
    d.SelectCategory(9);
    EXPECT_EQ(d.Export(m_env), Outcome::Nothing);
    EXPECT_TRUE(m_prompt.Shown().empty());

    d.SelectCategory("Area");
    d.SelectItem("Load Profile Statistics");
    EXPECT_EQ(d.Import(m_env), Outcome::Message);
    // The whole list is compared, so exactly one message may have been shown since the test began.
    EXPECT_EQ(m_prompt.Messages(), std::vector<std::string>{"No import is provided for this function."});
    EXPECT_EQ(m_prompt.Shown().back().icon, app::MsgIcon::Exclamation);

    m_prompt.ClearShown();
    d.SelectCategory("Miscellaneous");
    d.SelectItem("Post-contingency Events - PSS/E");
    EXPECT_EQ(d.Export(m_env), Outcome::Message);
    EXPECT_EQ(m_prompt.Messages(), std::vector<std::string>{"No export is provide for this function."});
    std::vector<std::string> opened;
    // Records the requested form and answers true, as if it had opened. Import then returns
    // Outcome::Message although no message box appears, which is why Shown is expected to stay
    // empty.
    m_env.openForm = [&](const app::FormRequest& r) {
        opened.push_back(r.form);
        return true;
    };
    m_prompt.ClearShown();
    EXPECT_EQ(d.Import(m_env), Outcome::Message);
    EXPECT_EQ(opened, std::vector<std::string>{"frmPostContImportPSSE"});
    EXPECT_TRUE(m_prompt.Shown().empty());

    // Export on the daily pattern and on the CRR update and separator does nothing.
    d.SelectCategory("Hydro");
    d.SelectItem("Monthly Scheduling by Daily Pattern");
    EXPECT_EQ(d.Export(m_env), Outcome::Nothing);
    d.SelectCategory("Congestion Revenue Rights (CRR)");
    d.SelectItem("Update Source & Sink APNode Definition");
    EXPECT_EQ(d.Export(m_env), Outcome::Nothing);
    // Index 4 is the dashed line in this category's items, the one ListsAndNotes checks by its
    // text.
    d.SelectItem(4);
    EXPECT_EQ(d.Import(m_env), Outcome::Nothing);
    EXPECT_TRUE(m_prompt.Shown().empty());

    // A kind not built in this program says so (every item is built now: a catalogue without one reader).
    csvx::Catalogue partial = csvx::ExchangeCatalogue();
    // The change is made to a copy, so the shared catalogue keeps its reader. A null reader leaves
    // the entry selectable, and Import answers NotAvailable with a message instead of Nothing.
    partial.RegisterReader("CRRDefUpdateCsv", nullptr);
    csvx::TQImEx unbuilt(partial, "Congestion Revenue Rights (CRR)");
    unbuilt.SelectCategory("Congestion Revenue Rights (CRR)");
    unbuilt.SelectItem("Update Source & Sink APNode Definition");
    EXPECT_EQ(unbuilt.Import(m_env), Outcome::NotAvailable);
    EXPECT_EQ(m_prompt.Messages().back(), "Update Source & Sink APNode Definition is not available in this build.");

    // Temporal Data items propose their own file name (one kind for all items).
    d.SelectCategory("Temporal Data");
    const auto* e = csvx::ExchangeCatalogue().Find("Temporal Data", "Wheeling Charge");
    ASSERT_NE(e, nullptr);
    // Both texts lead to one entry, so the proposed file name has to come from the item text
    // handed to ProposedFile. A text outside the category's items still finds nothing.
    EXPECT_EQ(e, csvx::ExchangeCatalogue().Find("Temporal Data", "All"));
    EXPECT_EQ(e->ProposedFile("Wheeling Charge", false), "Temporal_Data-Wheeling Charge.csv");
    EXPECT_EQ(csvx::ExchangeCatalogue().Find("Temporal Data", "Nothing"), nullptr);

    // A built kind goes through the dispatch by its texts.
    d.SelectCategory("Fuel");
    // The path must be queued before Export asks for it. No item is selected by hand: choosing the
    // category already put the selection on the fuel list.
    m_prompt.QueuePath(Path("fl.csv"));
    EXPECT_EQ(d.Export(m_env), Outcome::Exported);
    // The last thing shown is the save prompt itself, so a successful export adds no message after
    // it.
    EXPECT_EQ(m_prompt.Shown().back().proposedName, "FuelList.csv");
}

// Runs the real program on the case folder and tells results apart by exit code: 0 for success, 2
// for a file with a bad line, 1 for a wrong title line or an unknown item.
TEST_F(CsvxCase, CommandLineListExportAndImport) {
    const std::string exe = TQEXCHANGE_PATH;
    const std::string folder = m_folder.string() + "/";
    const auto run = [&](const std::vector<std::string>& args) { return RunProgram(exe, folder, args); };
    const ProgramOutcome list = run({"csv-list"});
    ASSERT_EQ(list.exitCode, 0);
    EXPECT_EQ(list.console, ReadFile(std::string(TQ_CSVX_TEST_DATA) + "/csv-list.golden"));

    m_db.Execute("INSERT INTO Generator (GeneratorKey, GeneratorName, GeneratorType) VALUES (77, 'U', 1)");
    // The connection is closed before another process works on the same case file. Unit 77,
    // inserted just above, is the one the maintenance line refers to.
    m_db.Close();
    const std::string fuels = Path("fuels.csv");
    EXPECT_EQ(run({"csv-export", m_folder.string(), "Fuel", "Fuel List", fuels}).exitCode, 0);
    EXPECT_EQ(run({"csv-import", m_folder.string(), "Fuel", "Fuel List", fuels}).exitCode, 0);
    // The fourth line has an ID but an empty fuel name, which makes the import end with errors
    // rather than refuse the file.
    WriteFile("bad.csv", {"\"FUELLIST\"", "", "", "1,\"\""});
    const ProgramOutcome bad = run({"csv-import", m_folder.string(), "Fuel", "Fuel List", Path("bad.csv"), "--sync", "no"});
    EXPECT_EQ(bad.exitCode, 2);
    EXPECT_NE(bad.console.find("Errors in importing!"), std::string::npos);
    WriteFile("wrong.csv", {"\"OTHER\"", "", "", "1,\"x\""});
    EXPECT_EQ(run({"csv-import", m_folder.string(), "Fuel", "Fuel List", Path("wrong.csv")}).exitCode, 1);
    EXPECT_EQ(run({"csv-import", m_folder.string(), "Fuel", "No Such", fuels}).exitCode, 1);
    // --sync answers the maintenance reader's synchronisation question.
    const std::string maintenance = WriteFile(
        "m.csv", {"\"GENERATOR_MAINTENANCE\",\"x\"", "\"note\"", "\"\"", "h",
                  "77,\"U\",\"3/1/2021\",\"3/31/2021\",2,\"USER\",\"7/1/2021\",1,\"7/2/2021\",24,0"});
    for (const char* sync : {"no", "yes"}) {
        EXPECT_EQ(run({"csv-import", m_folder.string(), "Thermal", "Maintenance", maintenance, "--sync", sync}).exitCode, 0);
        // Opened anew in each pass because m_db is closed, and released at the end of the pass,
        // before the program runs again. With "no" WindowStart keeps 3/1/2021 from the line; with
        // "yes" it becomes 2021-01-01.
        db::Connection db(Path("TQ Case Template.mdb"));
        EXPECT_EQ(db.Scalar("SELECT substr(WindowStart, 1, 10) FROM GenMaint").AsText(),
                  std::string(sync) == "yes" ? "2021-01-01" : "2021-03-01");
    }
    // The unlisted Contingency Ownership entry is reached from the command line.
    const std::string owners = Path("owners.csv");
    const ProgramOutcome owner = run({"csv-export", m_folder.string(), "Ownership", "Contingency Ownership", owners});
    EXPECT_EQ(owner.exitCode, 0) << owner.console;
    // rfind with position 0 matches at the start of the text only, so this tests the title line's
    // first field.
    EXPECT_EQ(ReadFile(owners).rfind("\"OWNER_CONTINGENCY\",", 0), 0u);
    // The case has no contingency lines: the file holds no records and empties the shares.
    const ProgramOutcome back = run({"csv-import", m_folder.string(), "Ownership", "Contingency Ownership", owners});
    EXPECT_EQ(back.exitCode, 0) << back.console;
    EXPECT_EQ(back.console.find("holds no records"), std::string::npos) << back.console;
}

}  // namespace
}  // namespace tq::test
