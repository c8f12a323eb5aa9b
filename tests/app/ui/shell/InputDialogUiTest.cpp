// The generic input dialogs on the real widgets: a bus number is typed with
// digits and the full stop only, and the dialog is captioned "Input" until
// its caller names it.
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <functional>

#include <gtest/gtest.h>

#include "app/core/shell/InputDialogs.h"
#include "app/ui/shell/QtPrompt.h"

using namespace tq;

namespace {

// What typing "9x.a5" into the dialog's bus box leaves there, and the caption.
struct Typed {
    QString text;
    QString caption;
    QStringList buttons;
};

Typed TypeIntoBusBox(const char* boxName, const std::function<void()>& open) {
    Typed typed;
    QTimer::singleShot(0, [&] {
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (!dialog) {
            ADD_FAILURE() << "no dialog shown";
            return;
        }
        typed.caption = dialog->windowTitle();
        for (QPushButton* b : dialog->findChildren<QPushButton*>()) typed.buttons << b->text();
        QComboBox* box = boxName ? dialog->findChild<QComboBox*>(boxName) : dialog->findChild<QComboBox*>();
        if (box && box->lineEdit()) {
            box->lineEdit()->clear();
            QTest::keyClicks(box->lineEdit(), "9x.a5");
            typed.text = box->lineEdit()->text();
        } else {
            ADD_FAILURE() << "no editable bus box";
        }
        dialog->reject();
    });
    open();
    return typed;
}

}  // namespace

TEST(InputDialogUi, BusNumbersTakeDigitsAndTheFullStopOnly) {
    ui::QtPrompt prompt;
    app::InputRequest request;
    request.formIndex = 12;  // the branch editor's bus list
    request.prompt = "New branch FromBusID:";
    request.items = {"101", "202"};
    std::string target = "7";
    const Typed list = TypeIntoBusBox(nullptr, [&] { app::RunInput1(prompt, request, target); });
    EXPECT_EQ(list.text, "9.5");
    EXPECT_EQ(list.caption, "Input");
    EXPECT_EQ(list.buttons, (QStringList{"&OK", "&Cancel"}));
    EXPECT_EQ(target, "0");  // cancelled

    std::string bus, load;
    const Typed load2 = TypeIntoBusBox("cboBusID", [&] { app::RunInput2(prompt, {"101"}, {"1"}, bus, load); });
    EXPECT_EQ(load2.text, "9.5");
    EXPECT_EQ(load2.caption, "PSSELoad");
}
