// The constraint and market categories of the Import and Export dialog: the
// dialog opened from the owner editor's Import, each category's look, the
// questions of the N-1 and CRR pair readers, and Im/Ex > Import Yearly Bus
// LMP with its "Year Selection" dialog.
#include <QApplication>
#include <QDialog>
#include <QInputDialog>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>

#include <gtest/gtest.h>

#include "app/core/csvx/Catalogue.h"
#include "app/core/shell/MenuTable.h"
#include "app/ui/NetworkUiFixture.h"
#include "app/ui/Screenshot.h"
#include "app/ui/csvx/ImExForms.h"
#include "app/ui/network/OwnerForms.h"
#include "app/ui/shell/QtPrompt.h"

namespace tq::test {
namespace {

// Drives the modal widget of type W once it shows; it may come up inside a
// nested event loop, so the check repeats for up to five seconds.
template <class W>
void WhenModal(std::function<void(W&)> drive, bool* seen) {
    // The timer gets no parent because this function returns before the first tick; the slot below
    // deletes it once the wait is over.
    auto* timer = new QTimer;
    // 250 ticks of 20 ms make the five seconds. The count is shared because it must outlive this
    // call and be changed from a lambda that holds its captures by value.
    auto left = std::make_shared<int>(250);
    QObject::connect(timer, &QTimer::timeout, [timer, drive, left, seen] {
        auto* w = dynamic_cast<W*>(QApplication::activeModalWidget());
        // A match skips the countdown. When the count reaches 0 the code falls through with w
        // null, so the timer is cleaned up and *seen stays false, which the callers check.
        if (!w && --*left > 0) return;
        // Stopped before drive runs: should drive process events, another tick would otherwise
        // drive the same widget twice. Deletion is deferred because this is still the timer's own
        // signal.
        timer->stop();
        timer->deleteLater();
        if (!w) return;
        *seen = true;
        // drive and seen refer to locals of the calling test, so that test must still be waiting
        // in its modal call at this point.
        drive(*w);
    });
    // Only arms the wait and returns, so WhenModal has to come before the call that blocks in the
    // dialog.
    timer->start(20);
}

// Turns a category into a screenshot name by replacing each listed character with one underscore:
// "Congestion Revenue Rights (CRR)" gives "frmTQImEx-Congestion_Revenue_Rights__CRR_", doubled
// where a space meets the bracket.
std::string ShotName(const std::string& text) {
    std::string name = "frmTQImEx-" + text;
    for (char& c : name)
        if (c == ' ' || c == '(' || c == ')' || c == '&' || c == '/') c = '_';
    return name;
}

class ImExConstraintUi : public NetworkFormsUi {
protected:
    // The last argument receives the path of an exported file to open; the empty one here drops
    // it.
    std::unique_ptr<QDialog> Open(const std::string& strCat) {
        return ui::MakeTQImExForm(nullptr, m_context, m_prompt, m_openers, strCat, [](const std::string&) {});
    }
};

TEST_F(ImExConstraintUi, ScreenshotOfEachConstraintAndMarketCategory) {
    for (const char* category : {"Interface", "Nomogram", "Contingency", "Ownership", "Ancillary Service",
                                 "Wheeling Charge", "Congestion Revenue Rights (CRR)", "Miscellaneous"}) {
        auto form = Open(category);
        auto* cats = form->findChild<QListWidget*>("lstCat");
        auto* items = form->findChild<QListWidget*>("lstItem");
        ASSERT_TRUE(cats && items);
        ASSERT_NE(cats->currentItem(), nullptr) << category;
        EXPECT_EQ(cats->currentItem()->text().toStdString(), category);
        // Compared with the catalogue itself instead of a fixed number, so a kind added to a
        // category needs no change here.
        EXPECT_EQ(static_cast<std::size_t>(items->count()), csvx::ExchangeCatalogue().Items(category).size());
        ShowForScreenshot(*form, ShotName(category));
        form->close();
    }
}

// Edit > Owner > Import opens the dialog on "Ownership"; Export does the same.
TEST_F(ImExConstraintUi, ScreenshotOfTheDialogOpenedFromTheOwnerEditor) {
    ui::RegisterCsvxForms(nullptr, m_context, m_prompt, m_openers);
    ui::OwnerForm owner(*m_env);
    for (const char* button : {"cmdImport", "cmdExport"}) {
        bool seen = false;
        std::string category, item;
        // Armed before the click, since ClickButton returns only after the dialog has been closed.
        WhenModal<QDialog>(
            [&](QDialog& d) {
                EXPECT_EQ(d.objectName(), "frmTQImEx");
                auto* cats = d.findChild<QListWidget*>("lstCat");
                auto* items = d.findChild<QListWidget*>("lstItem");
                // Plain ifs instead of ASSERT: a failed ASSERT would leave only this lambda, skip
                // the reject below and keep the click waiting. A missing list leaves the string
                // empty, and the comparison after the click fails instead.
                if (cats && cats->currentItem()) category = cats->currentItem()->text().toStdString();
                if (items && items->currentItem()) item = items->currentItem()->text().toStdString();
                if (std::string(button) == "cmdImport") ShowForScreenshot(d, "frmTQImEx-from-frmEditOwner");
                // Ends the dialog's modal loop, which lets the click return and the loop go on to
                // the next button.
                d.reject();
            },
            &seen);
        ClickButton(&owner, button);
        EXPECT_TRUE(seen) << button;
        EXPECT_EQ(category, "Ownership");
        EXPECT_EQ(item, "Owner Definition");
    }
    // The ownership kinds also start by their reader's and writer's names.
    for (const auto& entry : csvx::ExchangeCatalogue().Entries())
        if (entry.category == "Ownership") {
            EXPECT_TRUE(m_openers.Has("TQImport.Import" + entry.Name())) << entry.kind;
            EXPECT_TRUE(m_openers.Has("TQExport.Export" + entry.Name())) << entry.kind;
        }
    // No path stands for a cancelled save dialog. Open still returns true, so its result says that
    // the form was found and started, not that a file was written.
    m_prompt.QueuePath(std::nullopt);
    EXPECT_TRUE(m_openers.Open(app::FormRequest{"TQExport.ExportBranchOwnership", "Export", {}}, m_prompt));
    EXPECT_EQ(m_prompt.Shown().back().kind, app::ShownPrompt::Kind::SaveFile);
    EXPECT_EQ(m_prompt.Shown().back().proposedName, "Owner_Branch.csv");
}

// The questions the N-1 and CRR pair readers ask before their file dialog:
// Cancel stops them with nothing changed.
TEST_F(ImExConstraintUi, ScreenshotOfTheN1AndCrrPairQuestions) {
    // The real prompt, because the fixture's scripted one answers from its queue and would put no
    // message box on screen to capture.
    ui::QtPrompt prompt;
    csvx::ExchangeEnv env{m_context.CaseConnection, prompt, m_context.CasePath, {}, {}, {}, {}};
    const std::pair<const char*, const char*> kinds[] = {{"N1ContingencyCsv", "question-N1Contingency"},
                                                         {"CRRPairCsv", "question-CRRPair"}};
    for (const auto& [kind, shot] : kinds) {
        const csvx::CatalogueEntry* entry = csvx::ExchangeCatalogue().FindKind(kind);
        ASSERT_NE(entry, nullptr) << kind;
        bool seen = false;
        QString text;
        // shot is copied by an init-capture because it is a structured binding, which a lambda
        // cannot portably capture by reference before C++20.
        WhenModal<QMessageBox>(
            [&, shot = shot](QMessageBox& box) {
                text = box.text();
                ShowForScreenshot(box, shot);
                // Clicking the box's own button closes it with that button as the result, so
                // StartImport below gets a real Cancel.
                box.button(QMessageBox::Cancel)->click();
            },
            &seen);
        EXPECT_EQ(csvx::StartImport(env, *entry, entry->item), csvx::Outcome::Cancelled) << kind;
        EXPECT_TRUE(seen) << kind;
        EXPECT_TRUE(text.contains("Cancel")) << text.toStdString();
    }
}

// Im/Ex > Import Yearly Bus LMP: the year in "Year Selection", then the file.
TEST_F(ImExConstraintUi, YearlyBusLmpImportFromItsMenuItem) {
    ui::RegisterCsvxForms(nullptr, m_context, m_prompt, m_openers);
    // Form name, caption and members come from the menu table, so a table entry that no longer
    // matches a registered form fails here.
    const app::MenuEntry* menu = app::FindMenuEntry("mnuImportYearlyBusLMP");
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(menu->caption, "Import Yearly Bus LMP");
    ASSERT_TRUE(m_openers.Has(menu->form));
    const std::string file = (m_folder / "prices.csv").string();
    // The temporary stream closes at the end of the statement, so the file is complete before the
    // import reads it. Binary mode keeps each "\r\n" as written on every platform.
    std::ofstream(file, std::ios::binary) << "101,A\r\nDate,Hour,LMP,Loss,Congestion\r\n1/1/2012,1,20,1,2\r\n";
    m_prompt.QueueText("2012");
    m_prompt.QueuePath(file);
    EXPECT_TRUE(m_openers.Open(app::FormRequest{menu->form, menu->caption, menu->members}, m_prompt));
    // The name is built from the bus number in the file's first line and the chosen year: 101 and
    // 2012.
    EXPECT_TRUE(std::filesystem::exists(m_folder / "LMP_Bus_101_2012.DAT"));
    EXPECT_EQ(Count("SELECT count(*) FROM LMP_Element_NonSimulation WHERE ID = 101 AND Year = 2012"), 1);
}

TEST_F(ImExConstraintUi, ScreenshotOfTheYearSelectionDialog) {
    // Registered with a prompt and openers of its own, so that the year question comes up as a
    // real input dialog and not from the fixture's queue.
    ui::QtPrompt prompt;
    app::FormOpeners openers;
    ui::RegisterCsvxForms(nullptr, m_context, prompt, openers);
    bool seen = false;
    QString title, label, first, last;
    WhenModal<QInputDialog>(
        [&](QInputDialog& d) {
            title = d.windowTitle();
            label = d.labelText();
            const QStringList years = d.comboBoxItems();
            // An empty list leaves both strings empty, so the comparisons below fail without
            // front() being called on nothing.
            if (!years.isEmpty()) first = years.front(), last = years.back();
            ShowForScreenshot(d, "YearSelection");
            d.reject();
        },
        &seen);
    openers.Open(app::FormRequest{"TQImport.ImportYearlyBusLMP", "Import Yearly Bus LMP", {}}, prompt);
    EXPECT_TRUE(seen);
    EXPECT_EQ(title, "Year Selection");
    EXPECT_EQ(label, "Year :");
    EXPECT_EQ(first, "1990");
    EXPECT_EQ(last, "2040");
    // Rejecting the year must end the import before it records anything.
    EXPECT_EQ(Count("SELECT count(*) FROM LMP_Element_NonSimulation"), 0);
}

}  // namespace
}  // namespace tq::test
