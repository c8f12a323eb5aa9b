// The Import and Export dialog: its lists, the worker-thread exchange with
// the buttons off, and its look with "Generator" selected.
#include <QApplication>
#include <QDialog>
#include <QFocusEvent>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>

#include <filesystem>
#include <stdexcept>

#include <gtest/gtest.h>

#include "app/ui/NetworkUiFixture.h"
#include "app/ui/Screenshot.h"
#include "app/ui/csvx/ImExForms.h"

namespace tq::test {
namespace {

class ImExFormUi : public NetworkFormsUi {
protected:
    std::unique_ptr<QDialog> Open(const std::string& strCat) {
        return ui::MakeTQImExForm(nullptr, m_context, m_prompt, m_openers, strCat,
                                  [this](const std::string& path) { m_opened.push_back(path); });
    }
    static void Select(QListWidget* list, const QString& text) {
        ASSERT_NE(list, nullptr);
        const auto found = list->findItems(text, Qt::MatchExactly);
        ASSERT_FALSE(found.isEmpty()) << text.toStdString();
        list->setCurrentItem(found.front());
    }
    std::vector<std::string> m_opened;
};

// The pricing zone editor's Import and Export start the LMP weight exchange
// by its reader's and writer's names: each shows its own file dialog.
TEST_F(ImExFormUi, PricingZoneWeightsStartByTheirExchangeNames) {
    ui::RegisterCsvxForms(nullptr, m_context, m_prompt, m_openers);
    ASSERT_TRUE(m_openers.Has("TQImport.ImportPricingZoneLMPWeight"));
    ASSERT_TRUE(m_openers.Has("TQExport.ExportPricingZoneLMPWeight"));
    m_prompt.QueuePath(std::nullopt);  // the save dialog cancelled: nothing written
    m_openers.Open(app::FormRequest{"TQExport.ExportPricingZoneLMPWeight", "Export Pricing Zone", {}}, m_prompt);
    ASSERT_FALSE(m_prompt.Shown().empty());
    EXPECT_EQ(m_prompt.Shown().back().kind, app::ShownPrompt::Kind::SaveFile);
    m_prompt.QueueAnswer(app::MsgResult::No);  // the import's question
    m_openers.Open(app::FormRequest{"TQImport.ImportPricingZoneLMPWeight", "Import Pricing Zone", {}}, m_prompt);
    EXPECT_EQ(m_prompt.PendingAnswers(), 0u);
}

// From the main menu the dialog opens with no category selected, an empty
// item list and an empty note, also once the category list has the focus;
// Import and Export then do nothing.
TEST_F(ImExFormUi, MainMenuOpensWithNothingSelected) {
    auto form = Open("");
    form->show();
    auto* cats = form->findChild<QListWidget*>("lstCat");
    auto* items = form->findChild<QListWidget*>("lstItem");
    ASSERT_TRUE(cats && items);
    cats->setFocus(Qt::TabFocusReason);
    QFocusEvent focusIn(QEvent::FocusIn, Qt::TabFocusReason);
    QApplication::sendEvent(cats, &focusIn);
    EXPECT_TRUE(cats->selectedItems().isEmpty());
    EXPECT_EQ(items->count(), 0);
    EXPECT_TRUE(form->findChild<QPlainTextEdit*>("txtNotes")->toPlainText().isEmpty());
    ClickButton(form.get(), "cmdImport");
    ClickButton(form.get(), "cmdExport");
    EXPECT_TRUE(m_prompt.Shown().empty());
    form->close();
}

TEST_F(ImExFormUi, OwnerEditorOpensOnOwnershipAndGeneratorShowsItsNote) {
    auto form = Open("Ownership");
    auto* cats = form->findChild<QListWidget*>("lstCat");
    auto* items = form->findChild<QListWidget*>("lstItem");
    auto* notes = form->findChild<QPlainTextEdit*>("txtNotes");
    ASSERT_TRUE(cats && items && notes);
    EXPECT_EQ(cats->currentItem()->text(), "Ownership");
    EXPECT_EQ(items->count(), 7);
    EXPECT_EQ(items->currentItem()->text(), "Owner Definition");
    Select(cats, "Generator");
    EXPECT_EQ(items->currentItem()->text(), "General Information");
    EXPECT_TRUE(notes->toPlainText().startsWith("- Please do not change 'GeneratorKey'"));
    Select(items, "Transition Rate");
    EXPECT_TRUE(notes->toPlainText().isEmpty());
    EXPECT_FALSE(form->findChild<QProgressBar*>("ProgressBar2")->isVisible());
}

TEST_F(ImExFormUi, ExportRunsOnAWorkerAndTheButtonsComeBack) {
    auto form = Open("");
    Select(form->findChild<QListWidget*>("lstCat"), "Fuel");
    const std::string file = (m_folder / "fuels.csv").string();
    m_prompt.QueuePath(file);
    ClickButton(form.get(), "cmdExport");
    EXPECT_TRUE(std::filesystem::exists(file));
    EXPECT_EQ(m_opened, std::vector<std::string>{file});
    EXPECT_EQ(m_prompt.Shown().front().proposedName, "FuelList.csv");
    for (const char* b : {"cmdImport", "cmdExport", "cmdClose"})
        EXPECT_TRUE(form->findChild<QPushButton*>(b)->isEnabled()) << b;
    // And back in: Yes to the question, the file, "Importing successful!".
    m_prompt.QueueAnswer(app::MsgResult::Yes);
    m_prompt.QueuePath(file);
    ClickButton(form.get(), "cmdImport");
    EXPECT_EQ(m_prompt.Messages().back(), "Importing successful!");
    // The last item once unbuilt runs its reader now: No to its question changes nothing.
    Select(form->findChild<QListWidget*>("lstCat"), "Congestion Revenue Rights (CRR)");
    Select(form->findChild<QListWidget*>("lstItem"), "Update Source & Sink APNode Definition");
    m_prompt.QueueAnswer(app::MsgResult::No);
    ClickButton(form.get(), "cmdImport");
    EXPECT_EQ(m_prompt.Shown().back().text.rfind("Import will change the CRRs source and sink definition", 0), 0u);
}

// An error that reaches the button: its box (the error's text, exclamation,
// title "Import") comes while the hourglass is still over the dialog, and the
// pointer comes back after it.
TEST_F(ImExFormUi, AnErrorLeftToTheButtonIsToldBeforeThePointerComesBack) {
    struct CursorPrompt : app::ScriptedPrompt {
        QWidget* form = nullptr;
        std::vector<Qt::CursorShape> shapes;
        app::MsgResult MessageBox(const std::string& text, app::MsgButtons buttons, app::MsgIcon icon,
                                  const std::string& title) override {
            shapes.push_back(form->cursor().shape());
            return ScriptedPrompt::MessageBox(text, buttons, icon, title);
        }
    } prompt;
    m_openers.Register("frmPostContImportPSSE",
                       [](const app::FormRequest&) { throw std::runtime_error("The form cannot be loaded."); });
    auto form = ui::MakeTQImExForm(nullptr, m_context, prompt, m_openers, "Miscellaneous");
    prompt.form = form.get();
    Select(form->findChild<QListWidget*>("lstItem"), "Post-contingency Events - PSS/E");
    ClickButton(form.get(), "cmdImport");
    ASSERT_EQ(prompt.Shown().size(), 1u);
    EXPECT_EQ(prompt.Shown()[0].text, "The form cannot be loaded.");
    EXPECT_EQ(prompt.Shown()[0].icon, app::MsgIcon::Exclamation);
    EXPECT_EQ(prompt.Shown()[0].title, "Import");
    EXPECT_EQ(prompt.shapes, std::vector<Qt::CursorShape>{Qt::WaitCursor});
    EXPECT_EQ(form->cursor().shape(), Qt::ArrowCursor);
    EXPECT_TRUE(form->findChild<QPushButton*>("cmdImport")->isEnabled());
}

TEST_F(ImExFormUi, ScreenshotWithGeneratorSelected) {
    auto form = Open("");
    Select(form->findChild<QListWidget*>("lstCat"), "Generator");
    ShowForScreenshot(*form, "frmTQImEx");
    form->close();
}

}  // namespace
}  // namespace tq::test
