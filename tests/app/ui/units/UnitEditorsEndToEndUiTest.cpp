// End to end through the real forms, offscreen: the generator list adds one
// unit of every type that is not thermal and edits it in its own editor
// (the pumped storage unit in a new plant, the hourly resource on a new
// shape), changes a thermal unit to hydro and back, and the engine runs the
// case.
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QTableWidget>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <sstream>

#include "app/core/shell/AppContext.h"
#include "app/core/shell/ShellHost.h"
#include "app/prompt/Prompt.h"
#include "app/ui/NetworkUiFixture.h"
#include "app/ui/units/UnitEditorForms.h"
#include "app/ui/units/UnitForms.h"
#include "app/ui/units/UnitFormsImpl.h"
#include "engine/fixtures/CaseBuilder.h"
#include "engine/fixtures/CaseRun.h"

using namespace tq;
using tq::test::ClickButton;
using tq::test::WhenShown;

namespace {

// Lines of the text that hold `what`, but not `but`.
std::string LinesWith(const std::string& text, const std::string& what, const std::string& but) {
    // The match is by plain substring and is case-sensitive. Each hit is kept whole with its
    // newline, so an empty result means no offending line, and a failed comparison with "" prints
    // exactly the lines at fault.
    std::istringstream in(text);
    std::string line, out;
    while (std::getline(in, line))
        if (line.find(what) != std::string::npos && line.find(but) == std::string::npos) out += line + "\n";
    return out;
}

// Accepts a form, reporting the messages when it stays open.
template <class Form>
void Accept(Form& form, const char* ok, app::ScriptedPrompt& prompt) {
    // The test takes a form that is still visible after its OK button as refused. ADD_FAILURE
    // records this without leaving the function, and reject() then closes the form, so the code
    // that opened it can carry on instead of waiting on a form nobody will answer.
    ClickButton(&form, ok);
    if (form.isVisible()) {
        ADD_FAILURE() << form.objectName().toStdString() << ": " << ::testing::PrintToString(prompt.Messages());
        form.reject();
    }
}

// Works the generator list as a user would. Each method that opens a dialog arms its WhenShown
// handler before the click, because the dialog is answered while the click is still being
// processed. It holds references only, so the list and the prompt must outlive it.
class Driver {
public:
    Driver(ui::GeneratorListForm& list, app::ScriptedPrompt& prompt) : m_list(list), m_prompt(prompt) {}

    // "Add" with the add dialog's answers; the new unit is current.
    void Add(const char* name, const char* id, int typeIndex, const std::function<void()>& then = {}) {
        // The handler copies the name and id pointers, not their text, so the strings must still
        // exist when the dialog appears.
        WhenShown<ui::AddGeneratorDialog>([=, this](ui::AddGeneratorDialog& dialog) {
            dialog.NameBox()->setText(name);
            dialog.IdBox()->setText(id);
            dialog.TypeBox()->setCurrentIndex(typeIndex);
            // Sets the selection state of every row, so bus 2 is picked and any row selected
            // beforehand is cleared.
            for (int i = 0; i < dialog.BusList()->topLevelItemCount(); ++i)
                dialog.BusList()->topLevelItem(i)->setSelected(dialog.BusList()->topLevelItem(i)->text(0) == "2");
            dialog.Ok();
            if (dialog.isVisible()) {
                ADD_FAILURE() << name << ": " << ::testing::PrintToString(m_prompt.Messages());
                dialog.reject();
            }
            // Runs after the dialog has been answered but before the click on "btnADD" returns. A
            // caller can therefore arm a handler here for a form that the list opens straight
            // after the add.
            if (then) then();
        });
        ClickButton(&m_list, "btnADD");
        EXPECT_EQ(m_list.View()->currentItem()->text(0), name);
    }
    void Select(const char* name) {
        // Emits the view's signal directly in place of a mouse click. A name that is not in the
        // list matches nothing and raises no failure here.
        for (int i = 0; i < m_list.View()->topLevelItemCount(); ++i)
            if (m_list.View()->topLevelItem(i)->text(0) == name)
                m_list.View()->itemClicked(m_list.View()->topLevelItem(i), 0);
    }
    void ChangeType(int index) {
        WhenShown<ui::ChangeTypeDialog>([index](ui::ChangeTypeDialog& d) {
            d.TypeBox()->setCurrentIndex(index);
            ClickButton(&d, "cmdOK");
        });
        ClickButton(&m_list, "cmdType");
    }

private:
    ui::GeneratorListForm& m_list;
    app::ScriptedPrompt& m_prompt;
};

TEST(UnitEditorsEndToEndUi, EveryUnitTypeThroughItsEditorRuns) {
    CaseBuilder c;
    c.BuildMinimalCase(2020);
    c.SetParameter(12, "1/3/2020");
    c.AddBusLoad(1, "1", 60);
    c.AddBusLoad(2, "1", 40);
    for (int key : {10, 11})
        c.Exec("INSERT INTO MonthlyVariableSchedule (GeneratorKey, DataTypeID, Year, V1, V2, V3, V4, V5, V6, V7, V8, "
               "V9, V10, V11, V12) VALUES (?, 2, 2020, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0)",
               {key});

    app::AppContext context;
    // The connection moves out of the builder, so the fixture rows must all be written before this
    // point; later queries go through the context.
    context.CaseConnection = std::move(c.Db());
    context.CasePath = c.Folder();
    context.MonthNames = {"Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    app::ScriptedPrompt prompt;
    app::FormOpeners openers;
    ui::RegisterUnitForms(nullptr, context, prompt, openers);
    const std::string thermal = context.CaseConnection.Scalar("SELECT GeneratorName FROM Generator WHERE GeneratorKey = 10").AsText();

    // Only arms the handler. The whole body runs inside openers.Open further down, so capturing
    // the locals by reference is sound.
    WhenShown<ui::GeneratorListForm>([&](ui::GeneratorListForm& list) {
        Driver d(list, prompt);
        // The argument arms the handler for the editor, and only then is Edit clicked. It works on
        // the current unit, which is the one just added.
        const auto edit = [&](auto accept) {
            accept();
            ClickButton(&list, "btnEDIT");
        };
        // Hydro.
        d.Add("River", "21", 1);
        edit([&] { WhenShown<ui::HydroGeneratorForm>([&](ui::HydroGeneratorForm& f) { Accept(f, "cmdOk", prompt); }); });
        // Pumped storage: its editor opens at once; the plant is made from it.
        prompt.QueueAnswer(app::MsgResult::Yes);  // edit it now
        // Three handlers nest here, each armed just before the click that opens its form: the unit
        // editor, the plant list, then the plant editor. They finish in reverse order, so the
        // plant exists before the unit picks it.
        d.Add("Pond", "22", 2, [&] {
            WhenShown<ui::PumpedStorageForm>([&](ui::PumpedStorageForm& f) {
                WhenShown<ui::PSPlantListForm>([&](ui::PSPlantListForm& plants) {
                    WhenShown<ui::PSPlantEditForm>([&](ui::PSPlantEditForm& e) {
                        const char* values[][2] = {{"txtPlantID", "1"},        {"txtPlantName", "Hill"},
                                                   {"txtMaxPondSize", "100"},  {"txtMinPondSize", "0"},
                                                   {"txtStartVol", "50"},      {"txtPlantEff", "0.8"},
                                                   {"txtPlantCapFactor", "0.2"}, {"txtRatio", "1"}};
                        // The names must match the widgets' object names, since findChild returns
                        // null for an unknown one and the result is used unchecked.
                        for (const auto& [n, v] : values) e.findChild<QLineEdit*>(n)->setText(v);
                        Accept(e, "cmdOk", prompt);
                    });
                    ClickButton(&plants, "cmdAdd");
                    ClickButton(&plants, "cmdClose");
                });
                ClickButton(&f, "CmdEditPSPlant");
                auto* plant = f.findChild<QComboBox*>("CmbPSPlant");
                plant->setCurrentIndex(0);
                // Qt emits activated only for a user's choice, not for setCurrentIndex, so it is
                // emitted by hand.
                emit plant->activated(0);
                for (const auto& [n, v] : {std::pair{"TxtPcap", "10"}, std::pair{"TxtGcap", "10"},
                                           std::pair{"TxtWeeklyEnergy", "0"}})
                    f.findChild<QLineEdit*>(n)->setText(v);
                Accept(f, "cmdOk", prompt);
            });
        });
        // Hourly resource on a new shape.
        d.Add("Breeze", "23", 3);
        edit([&] {
            WhenShown<ui::HourlyResourceForm>([&](ui::HourlyResourceForm& f) {
                // The answer must be queued before the click that asks for the shape's name.
                prompt.QueueText(std::string("Windy"));
                ClickButton(&f, "cmdNewShape");
                for (const char* n : {"cmbShape", "cmbDispatchHrShape"}) f.findChild<QComboBox*>(n)->setCurrentIndex(0);
                f.findChild<QComboBox*>("cmbType")->setCurrentIndex(1);
                Accept(f, "cmdOK", prompt);
            });
        });
        // The storage frame's three kinds.
        const char* storage[][2] = {{"Mirror", "24"}, {"Plugs", "25"}, {"Cavern", "26"}};
        // The type index is 4 + k, so Mirror, Plugs and Cavern use 4, 5 and 6. One handler serves
        // all three: findChild returns null for a control the form lacks, and that step is
        // skipped.
        for (int k = 0; k < 3; ++k) {
            d.Add(storage[k][0], storage[k][1], 4 + k);
            edit([&] {
                WhenShown<ui::StorageUnitForm>([&](ui::StorageUnitForm& f) {
                    // The CSP unit's inflow is the new shape; CAES needs its pumping and fuel.
                    if (auto* profile = f.findChild<QComboBox*>("cmbInCurve")) profile->setCurrentIndex(0);
                    if (auto* pump = f.findChild<QLineEdit*>("txtPumpRequired")) pump->setText("1.2");
                    if (auto* fuel = f.findChild<QComboBox*>("cmbFuel")) fuel->setCurrentIndex(0);
                    Accept(f, "cmdOk", prompt);
                });
            });
        }
        // A virtual bid of one block.
        d.Add("Bidder", "27", 7);
        edit([&] {
            WhenShown<ui::VirtualBidForm>([&](ui::VirtualBidForm& f) {
                f.Block(0)->click();
                f.findChild<QLineEdit*>("txtCap0")->setText("5");
                f.findChild<QLineEdit*>("txtPrice0")->setText("500");
                Accept(f, "cmdOk", prompt);
            });
        });
        // The thermal unit to hydro and back.
        d.Select(thermal.c_str());
        d.ChangeType(1);
        d.ChangeType(0);
        EXPECT_EQ(list.View()->currentItem()->text(3), "Thermal");
        // Closing the list lets the Open call below return.
        ClickButton(&list, "btnCLOSE");
    });
    ASSERT_TRUE(openers.Open(app::FormRequest{"Generator", "Generator", {}}, prompt));
    tq::db::Connection& db = context.CaseConnection;
    // Checked first because the reads below use the same connection and would see uncommitted rows
    // too.
    ASSERT_EQ(db.TransDepth(), 0);
    // Two units from the minimal case plus the seven added above.
    EXPECT_EQ(db.Scalar("SELECT COUNT(*) FROM Generator").AsInt64(), 9) << ::testing::PrintToString(prompt.Messages());
    // One digit per unit in key order: 11 for the two original units, then 2, 3, 4, 5, 6, 8, 9 for
    // the seven added. The leading 1 also shows that unit 10 came back to its first type.
    EXPECT_EQ(db.Scalar("SELECT group_concat(GeneratorType, '') FROM (SELECT GeneratorType FROM Generator ORDER BY "
                        "GeneratorKey)")
                  .AsText(),
              "112345689");
    EXPECT_EQ(db.Scalar("SELECT NumUnits FROM PumpedStoragePlant WHERE PlantID = 1").AsInt64(), 1);
    EXPECT_EQ(db.Scalar("SELECT COUNT(*) FROM Shape").AsInt64(), 1);
    // After the round trip unit 10 must have exactly one curve, neither lost nor doubled, and no
    // hydro row left behind.
    EXPECT_EQ(db.Scalar("SELECT COUNT(*) FROM IOCurve WHERE GeneratorKey = 10").AsInt64(), 1);
    EXPECT_EQ(db.Scalar("SELECT COUNT(*) FROM Hydro WHERE GeneratorKey = 10").AsInt64(), 0);
    // Closed before the run, so the engine does not share the case with an open connection.
    context.CaseConnection.Close();

    const CaseRun run = RunCase(TARVOLEN_PATH, c);
    EXPECT_EQ(run.exitCode, 0) << run.log << run.console;
    // Lines naming GSF.bin are let through: "Can't open file GSF.bin" passes, while the same
    // message about another file fails the test.
    for (const char* bad : {"skipped", "Can't open file", "Error"}) {
        EXPECT_EQ(LinesWith(run.log, bad, "GSF.bin"), "") << run.log;
        EXPECT_EQ(LinesWith(run.console, bad, "GSF.bin"), "") << run.console;
    }
}

}  // namespace
