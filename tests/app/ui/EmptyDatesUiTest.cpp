// Forms that show a date, opened on a case whose dates are missing: the date
// field shows no date (never 30 Dec 1899, never a made-up one), the button
// that needs the date asks for it in the form's words, opening and closing
// writes nothing, and a typed date is taken whole.
#include <QDialog>
#include <QLineEdit>
#include <QPushButton>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/core/postcont/PostContEvents.h"
#include "app/core/simsetup/ScriptRunner.h"
#include "app/schema/DatabaseDump.h"
#include "app/ui/DateFieldTesting.h"
#include "app/ui/NetworkUiFixture.h"
#include "app/ui/exchange/ExchangeForms.h"
#include "app/ui/postcont/PostContForms.h"

using namespace tq;

namespace {

class NoLauncher : public app::ProgramLauncher {
public:
    std::unique_ptr<app::RunningProgram> Start(const std::vector<std::string>&, std::string& error) override {
        error = "not started";
        return nullptr;
    }
};

class EmptyDatesUi : public tq::test::NetworkFormsUi {
protected:
    void SetUp() override {
        NetworkFormsUi::SetUp();
        Db().ExecuteScript(
            "UPDATE SimulationControl SET Value = NULL WHERE ParameterID = 11 OR Name = 'Simulation Start Date';");
    }
    std::string Dump() const { return schema::DumpDatabase(m_context.CaseConnection); }

    NoLauncher m_launcher;
};

// One form: how it opens (and what the user did first), its date field, the
// button that needs the date and what it says without one, and a typed date
// with the control that shows what it became.
struct DateForm {
    const char* form;
    std::function<void()> prepare;  // what the form's first opening adds, done before the dump
    std::function<std::unique_ptr<QDialog>()> open;
    const char* field;
    const char* button;
    const char* message;
    const char* typed;
    std::function<std::string(QDialog&)> shows;
    const char* expected;
};

std::string TextOf(QDialog& form, const char* name) {
    auto* edit = form.findChild<QLineEdit*>(name);
    return edit ? edit->text().toStdString() : "<no " + std::string(name) + ">";
}

TEST_F(EmptyDatesUi, FormsOpenWithoutADateAskForOneAndTakeATypedOne) {
    const std::vector<DateForm> forms = {
        {"frmOutputToPSSE", nullptr,
         [this] { return ui::MakeOutputToPSSEForm(nullptr, m_context, m_prompt, m_openers); },
         "DTPicker1", "cmdExport", "Please give the date of the snapshot.", "3/1/2024",
         [](QDialog& f) { return TextOf(f, "txtHour"); }, "1441"},
        {"frmPostContingency",
         [this] { app::PreparePostContTables(Db(), m_prompt, m_context.CasePath); },
         [this] { return ui::MakePostContingencyForm(nullptr, m_context, m_prompt, m_openers, m_launcher, nullptr, 10); },
         "DTPicker1", "cmdGo", "Please give the Start Date.", "2/1/2015",
         [](QDialog& f) { return TextOf(f, "txtHour"); }, "745"},
    };
    for (const DateForm& c : forms) {
        SCOPED_TRACE(c.form);
        m_prompt.ClearShown();
        if (c.prepare) c.prepare();
        const std::string before = Dump();
        {
            std::unique_ptr<QDialog> form = c.open();
            ASSERT_NE(form, nullptr);
            ui::DateField* date = test::DateFieldNamed(form.get(), c.field);
            ASSERT_NE(date, nullptr);
            EXPECT_EQ(date->text().toStdString(), "");
            EXPECT_TRUE(date->OleDate().IsNull());
            EXPECT_TRUE(m_prompt.Messages().empty());
            test::ClickButton(form.get(), c.button);
            ASSERT_FALSE(m_prompt.Messages().empty());
            EXPECT_EQ(m_prompt.Messages().back(), c.message);
            EXPECT_EQ(date->text().toStdString(), "");
            test::TypeDate(date, c.typed);
            EXPECT_EQ(c.shows(*form), c.expected);
            form->reject();
        }
        EXPECT_TRUE(Dump() == before) << "opening and closing changed the case";
    }
}

}  // namespace
