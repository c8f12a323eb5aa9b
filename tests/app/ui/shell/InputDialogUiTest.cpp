// The generic input dialogs on the real widgets: a bus number is typed with
// digits and the full stop only, and the dialog is captioned "Input" until
// its caller names it.
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QLabel>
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

// The one-value dialog's widgets carry their names, and a bus number typed
// before the numeric message is shown again as typed, not the list's first.
TEST(InputDialogUi, NamedWidgetsAndTheTypedBusKept) {
    ui::QtPrompt prompt;
    struct Seen {
        QString name, label, ok, cancel, list, shown;
        bool editable = false;
    };
    const auto look = [](Seen& seen) {
        QTimer::singleShot(0, [&seen] {
            auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            if (!dialog) {
                ADD_FAILURE() << "no dialog shown";
                return;
            }
            seen.name = dialog->objectName();
            if (auto* label = dialog->findChild<QLabel*>("Label1")) seen.label = label->text();
            if (auto* ok = dialog->findChild<QPushButton*>("cmdOK")) seen.ok = ok->text();
            if (auto* cancel = dialog->findChild<QPushButton*>("cmdCancel")) seen.cancel = cancel->text();
            for (const char* list : {"cmdBusList", "Combo1"})
                if (auto* box = dialog->findChild<QComboBox*>(list); box && box->isVisible()) {
                    seen.list = list;
                    seen.shown = box->currentText();
                    seen.editable = box->isEditable();
                }
            dialog->reject();
        });
    };
    app::InputRequest buses;
    buses.formIndex = 12;
    buses.kind = 2;
    buses.prompt = "New branch FromBusID:";
    buses.items = {"101", "202"};
    buses.preselected = "1..2";
    Seen bus;
    look(bus);
    EXPECT_FALSE(prompt.Input1(buses));
    EXPECT_EQ(bus.name, "frmInput1");
    EXPECT_EQ(bus.label, "New branch FromBusID:");
    EXPECT_EQ(bus.ok, "&OK");
    EXPECT_EQ(bus.cancel, "&Cancel");
    EXPECT_EQ(bus.list, "cmdBusList");
    EXPECT_TRUE(bus.editable);
    EXPECT_EQ(bus.shown, "1..2");

    app::InputRequest years;
    years.formIndex = 9;
    years.kind = 1;
    years.items = app::InputYears();
    Seen year;
    look(year);
    EXPECT_FALSE(prompt.Input1(years));
    EXPECT_EQ(year.list, "Combo1");
    EXPECT_EQ(year.shown, "1990");

    // A list or bus list without entries is still shown as the list, empty.
    for (const int kind : {1, 2}) {
        app::InputRequest empty;
        empty.formIndex = kind == 1 ? 16 : 12;
        empty.kind = kind;
        Seen none;
        look(none);
        EXPECT_FALSE(prompt.Input1(empty));
        EXPECT_EQ(none.list, kind == 1 ? "Combo1" : "cmdBusList");
        EXPECT_EQ(none.shown, "");
        EXPECT_EQ(none.editable, kind == 2);
    }

    Seen load;
    look(load);
    EXPECT_FALSE(prompt.Input2({"101"}, {"1"}));
    EXPECT_EQ(load.name, "frmInput2");
    EXPECT_EQ(load.ok, "OK");
    EXPECT_EQ(load.cancel, "Cancel");
}
