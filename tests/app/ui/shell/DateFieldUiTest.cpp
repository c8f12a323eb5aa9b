// The date field every form shows dates in: whole typed dates, an empty
// field that stays empty where a date may be missing, the last date kept for
// an unreadable text; the date dialog with the caller's prompt; and the
// Yes/No questions, which have no close box and ignore Escape.
#include <QApplication>
#include <QCalendarWidget>
#include <QDialog>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <vector>

#include "app/ui/shell/DateField.h"
#include "app/ui/shell/QtPrompt.h"

using namespace tq;

namespace {

// Types `text` over the whole field and leaves it.
void TypeOver(ui::DateField& field, const QString& text) {
    field.selectAll();
    if (text.isEmpty())
        QTest::keyClick(&field, Qt::Key_Delete);
    else
        QTest::keyClicks(&field, text);
    emit field.editingFinished();
}

}  // namespace

TEST(DateFieldUi, TypedTextsReadAsWholeDates) {
    struct Case {
        const char* typed;
        bool emptyAllowed;
        QDate date;        // what the field reads as after leaving it
        const char* shown;  // and shows
    };
    const QDate before(2020, 3, 4);
    const std::vector<Case> cases = {
        {"12/31/2020", false, {2020, 12, 31}, "12/31/2020"},
        {"6/30/2020", false, {2020, 6, 30}, "6/30/2020"},
        {"06/05/2021", false, {2021, 6, 5}, "6/5/2021"},
        {"1/2/21", false, {2021, 1, 2}, "1/2/2021"},
        {"2020-11-05", false, {2020, 11, 5}, "11/5/2020"},
        {"2/30/2020", false, before, "3/4/2020"},   // no such day: the last date stays
        {"13/1/2020", false, before, "3/4/2020"},
        {"soon", false, before, "3/4/2020"},
        {"", false, before, "3/4/2020"},            // a required date cannot be emptied
        {"", true, QDate(), ""},                    // an optional one can
        {"12/31/2020", true, {2020, 12, 31}, "12/31/2020"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        ui::DateField field;
        field.SetEmptyAllowed(c.emptyAllowed);
        field.setDate(before);
        std::vector<QDate> told;
        field.OnDateChanged([&told](const QDate& d) { told.push_back(d); });
        TypeOver(field, c.typed);
        EXPECT_EQ(field.date(), c.date);
        EXPECT_EQ(field.text().toStdString(), c.shown);
        EXPECT_EQ(told.empty() ? before : told.back(), c.date);
        EXPECT_EQ(field.OleDate().IsNull(), !c.date.isValid());
    }
}

TEST(DateFieldUi, AnEmptyStoredDateLoadsAndSavesAsEmpty) {
    ui::DateField field;
    field.SetEmptyAllowed(true);
    EXPECT_EQ(field.text(), "");  // no zero date, no today
    field.SetOleDate(OleDateTime(2019, 5, 6));
    EXPECT_EQ(field.text(), "5/6/2019");
    field.SetOleDate(OleDateTime::Null());
    EXPECT_EQ(field.text(), "");
    EXPECT_TRUE(field.OleDate().IsNull());
    EXPECT_TRUE(field.IsEmpty());
    // A required date starts where a date edit does and refuses empty.
    ui::DateField required;
    EXPECT_EQ(required.date(), QDate(2000, 1, 1));
    required.setDate(QDate());
    EXPECT_EQ(required.date(), QDate(2000, 1, 1));
}

// A Yes/No question is answered with Yes or No only: it has no close box,
// and a close request or Escape leaves it open; a box with Cancel keeps the
// close box and Escape as its Cancel.
TEST(DateFieldUi, AYesNoQuestionIsAnsweredOnlyByItsButtons) {
    ui::QtPrompt prompt;
    struct Case {
        app::MsgButtons buttons;
        QMessageBox::StandardButton pressed;  // NoButton: closed, then Escape
        app::MsgResult expected;
    };
    const Case cases[] = {
        {app::MsgButtons::YesNo, QMessageBox::No, app::MsgResult::No},
        {app::MsgButtons::YesNo, QMessageBox::Yes, app::MsgResult::Yes},
        {app::MsgButtons::YesNoDefaultNo, QMessageBox::Yes, app::MsgResult::Yes},
        {app::MsgButtons::YesNoCancel, QMessageBox::NoButton, app::MsgResult::Cancel},
        {app::MsgButtons::OKCancel, QMessageBox::NoButton, app::MsgResult::Cancel},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.buttons));
        bool stayedOpen = false, closeBox = true;
        QTimer::singleShot(0, [&] {
            QMessageBox* box = nullptr;
            QTest::qWaitFor([&] { return (box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())); }, 5000);
            ASSERT_NE(box, nullptr);
            closeBox = box->windowFlags().testFlag(Qt::WindowCloseButtonHint);
            box->close();
            if (box->isVisible()) QTest::keyClick(box, Qt::Key_Escape);
            if (box->isVisible()) QTest::keyClick(box->focusWidget() ? box->focusWidget() : box, Qt::Key_Escape);
            stayedOpen = box->isVisible() && QApplication::activeModalWidget() == box;
            if (c.pressed != QMessageBox::NoButton) box->button(c.pressed)->click();
        });
        EXPECT_EQ(prompt.MessageBox("Discard all the changes?", c.buttons, app::MsgIcon::None, "T"), c.expected);
        const bool yesNo = c.pressed != QMessageBox::NoButton;
        EXPECT_EQ(stayedOpen, yesNo);
        EXPECT_EQ(closeBox, !yesNo);
    }
}

namespace {

// Drives the next date dialog: checks its caption and prompt, picks `pick`
// (an invalid date: leaves the offered one) and presses `button`.
void DriveDateDialog(const QString& prompt, const QDate& offered, const QDate& pick, const char* button) {
    QTimer::singleShot(0, [=] {
        QDialog* dialog = nullptr;
        QTest::qWaitFor([&] { return (dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget())); }, 5000);
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(dialog->windowTitle(), "Date Selection");
        auto* label = dialog->findChild<QLabel*>("Label1");
        ASSERT_NE(label, nullptr);
        EXPECT_EQ(label->text(), prompt);
        auto* picker = dialog->findChild<QCalendarWidget*>("DTPicker1");
        ASSERT_NE(picker, nullptr);
        EXPECT_EQ(picker->selectedDate(), offered);
        if (pick.isValid()) picker->setSelectedDate(pick);
        dialog->findChild<QPushButton*>(button)->click();
    });
}

}  // namespace

// The date dialog is captioned "Date Selection" and shows the caller's prompt
// above the picker; OK hands back the picked date, Cancel none.
TEST(DateFieldUi, TheDateDialogShowsTheCallersPrompt) {
    ui::QtPrompt prompt;
    DriveDateDialog("Select the starting date of maintenance:", QDate(2012, 5, 5), QDate(), "cmdOK");
    auto picked = prompt.PickDate("Select the starting date of maintenance:", app::PickedDate{2012, 5, 5});
    ASSERT_TRUE(picked.has_value());
    EXPECT_EQ(picked->year * 10000 + picked->month * 100 + picked->day, 20120505);

    DriveDateDialog("Select the date:", QDate(2012, 5, 5), QDate(2013, 1, 2), "cmdCancel");
    EXPECT_FALSE(prompt.PickDate("", app::PickedDate{2012, 5, 5}).has_value());

    // Only the buttons close it: a date activated in the picker (double click)
    // is just the picker's date.
    bool stillOpen = false;
    QTimer::singleShot(0, [&] {
        QDialog* dialog = nullptr;
        QTest::qWaitFor([&] { return (dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget())); }, 5000);
        ASSERT_NE(dialog, nullptr);
        auto* picker = dialog->findChild<QCalendarWidget*>("DTPicker1");
        picker->setSelectedDate(QDate(2013, 1, 2));
        emit picker->activated(QDate(2013, 1, 2));
        stillOpen = dialog->isVisible() && dialog->result() == 0;
        dialog->findChild<QPushButton*>("cmdCancel")->click();
    });
    EXPECT_FALSE(prompt.PickDate("", app::PickedDate{2012, 5, 5}).has_value());
    EXPECT_TRUE(stillOpen);
}
