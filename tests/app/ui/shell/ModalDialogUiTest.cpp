// A modal dialog keeps itself and the mouse while its own message is up: on
// the real X11 platform (the screenshot run's Xvfb), Case > New refused for an
// empty and for an existing name stays shown with what was typed, and after it
// is cancelled a real mouse click (xdotool) on the tree selects its item.
#include <deque>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QGuiApplication>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include "app/core/shell/AppContext.h"
#include "app/core/shell/ChildProcess.h"
#include "app/core/shell/ShellHost.h"
#include "app/core/shell/Tarvolen.h"
#include "app/ui/MainWindowDriver.h"
#include "app/ui/shell/ModalSign.h"
#include "app/ui/shell/QtPrompt.h"
#include "app/ui/shell/TarvolenWindow.h"

namespace fs = std::filesystem;
using namespace tq;

namespace {

// Real message boxes; file dialogs answered from a queue.
class RealMessagePrompt : public ui::QtPrompt {
public:
    std::optional<std::string> OpenFileDialog(const std::string&, const std::string&, const std::string&,
                                              const std::string&) override {
        if (paths.empty()) return std::nullopt;
        std::string path = paths.front();
        paths.pop_front();
        return path;
    }
    std::deque<std::string> paths;
};

fs::path TempDir(const std::string& stem) {
    std::string pattern = (fs::temp_directory_path() / (stem + "XXXXXX")).string();
    if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
    return pattern;
}

template <class T>
T* Child(QWidget* parent, const QString& text) {
    for (T* w : parent->findChildren<T*>())
        if (w->text() == text) return w;
    return nullptr;
}

// A real pointer click at the item's centre, through the X server.
bool XClick(QTreeWidget* tree, QTreeWidgetItem* item) {
    tree->scrollToItem(item);
    const QPoint at = tree->viewport()->mapToGlobal(tree->visualItemRect(item).center());
    const app::ProcessResult r = app::RunAndCapture(
        {"xdotool", "mousemove", std::to_string(at.x()), std::to_string(at.y()), "click", "1"}, 10000);
    return r.started && r.exitCode == 0;
}

// What one refused OK showed.
struct Refusal {
    std::string message;
    bool dialogShownUnderMessage = false;
    bool dialogShownAfter = false;
    std::string nameAfter;
};

// Case > New with `name` typed, OK, the message answered with its OK button,
// then Cancel.
Refusal RefusedCaseNew(ui::TarvolenWindow& window, const QString& name) {
    Refusal seen;
    QTimer::singleShot(0, [&] {
        QPointer<QDialog> dialog;
        QTest::qWaitFor(
            [&] {
                dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
                return dialog && dialog->isVisible();
            },
            5000);
        if (!dialog) return;
        QTest::qWaitForWindowExposed(dialog, 5000);
        const auto edits = dialog->findChildren<QLineEdit*>();
        edits[0]->setText(name);
        edits[1]->setText("tester");
        QTimer::singleShot(0, [&] {
            QPointer<QMessageBox> box;
            QTest::qWaitFor(
                [&] {
                    box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
                    return box && box->isVisible();
                },
                5000);
            if (!box) return;
            QTest::qWaitForWindowExposed(box, 5000);
            seen.message = box->text().toStdString();
            seen.dialogShownUnderMessage = dialog && dialog->isVisible();
            QTest::mouseClick(box->buttons().at(0), Qt::LeftButton);
        });
        QTest::mouseClick(Child<QPushButton>(dialog, "&OK"), Qt::LeftButton);
        QTest::qWait(200);
        seen.dialogShownAfter = dialog && dialog->isVisible();
        if (!dialog) return;
        seen.nameAfter = edits[0]->text().toStdString();
        QTest::mouseClick(Child<QPushButton>(dialog, "&Cancel"), Qt::LeftButton);
    });
    window.Action("mnuCaseNewItem")->trigger();
    QTest::qWait(200);
    return seen;
}

}  // namespace

TEST(ModalDialogScreenshot, ARefusedCaseNewKeepsTheDialogAndLeavesTheMouseToTheTree) {
    if (QGuiApplication::platformName() != "xcb")
        GTEST_SKIP() << "needs the real X11 platform (the Xvfb screenshot run)";
    const fs::path root = TempDir("tq_modal_");
    const std::string project = (root / "P1").string();
    ASSERT_EQ(app::RunAndCapture({TQSCHEMA_PROGRAM, "create-project", project + "/TQ Project.mdb"}, 60000).exitCode, 0);
    ASSERT_EQ(app::RunAndCapture({TQSCHEMA_PROGRAM, "create-case", project + "/C1"}, 60000).exitCode, 0);

    app::AppContext context;
    context.folders.programs = (root / "bin").string();
    context.folders.install = TQ_INSTALL_DIR;
    context.folders.user = (root / "home").string();
    RealMessagePrompt prompt;
    app::FormOpeners openers;
    auto window = std::make_unique<ui::TarvolenWindow>(context, prompt, openers);
    prompt.SetParent(window.get());
    window->resize(900, 600);
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get(), 5000));
    window->LoadWindow();
    QTreeWidget* tree = window->Tree();
    prompt.paths.push_back(project + "/TQ Project.mdb");
    window->Action("mnuProjectLoadItem")->trigger();
    ShowProjectInDefault(*window, [&] { prompt.paths.push_back(project + "/TQ Project.mdb"); });
    if (HasFatalFailure()) return;
    // Clicks may rebuild the tree: its items are looked up afresh each time.
    auto workspaceItem = [&] { return tree->topLevelItem(0)->child(0); };
    auto projectItem = [&] {
        tree->expandItem(workspaceItem());
        return workspaceItem()->child(0);
    };
    auto selected = [&] { return tree->currentItem() ? tree->currentItem()->text(0).toStdString() : std::string(); };
    ASSERT_NE(workspaceItem(), nullptr);
    ASSERT_NE(projectItem(), nullptr);

    const struct {
        QString name;
        const char* message;
    } cases[] = {
        {"", "Please enter a case name."},
        {"C1", "A case with specified name already exists in the project directory!"},
    };
    for (const auto& c : cases) {
        ClickItem(tree, projectItem());
        ASSERT_EQ(selected(), "P1");
        const Refusal seen = RefusedCaseNew(*window, c.name);
        EXPECT_EQ(seen.message.rfind(c.message, 0), 0u) << seen.message;
        EXPECT_TRUE(seen.dialogShownUnderMessage) << c.message;
        EXPECT_TRUE(seen.dialogShownAfter) << c.message;
        EXPECT_EQ(seen.nameAfter, c.name.toStdString());
        EXPECT_EQ(QApplication::activeModalWidget(), nullptr);

        // A real click on the workspace item selects it.
        ASSERT_TRUE(XClick(tree, workspaceItem())) << "xdotool failed";
        EXPECT_TRUE(QTest::qWaitFor([&] { return selected() == "Default"; }, 3000)) << c.message << ": " << selected();
    }
    window->close();
}

// A question whose default is No answers No to Enter; a plain Yes/No
// question keeps Yes as its default. Escape answers neither: the question
// waits for its buttons.
TEST(QuestionDefaultsUi, EnterAnswersNoWhereNoIsTheDefault) {
    struct Case {
        app::MsgButtons buttons;
        int key;
        app::MsgResult expected;
    };
    const Case cases[] = {{app::MsgButtons::YesNoDefaultNo, Qt::Key_Return, app::MsgResult::No},
                          {app::MsgButtons::YesNo, Qt::Key_Return, app::MsgResult::Yes}};
    for (const Case& c : cases) {
        ui::QtPrompt prompt;
        QTimer::singleShot(0, [&] {
            if (QMessageBox* box = WaitForModal<QMessageBox>()) {
                QTest::keyClick(box, Qt::Key_Escape);
                EXPECT_TRUE(box->isVisible());
                QTest::keyClick(box, static_cast<Qt::Key>(c.key));
            }
        });
        EXPECT_EQ(prompt.MessageBox("Delete?", c.buttons, app::MsgIcon::Exclamation, "Destroy case"), c.expected)
            << static_cast<int>(c.buttons) << " " << c.key;
    }
    // Cancel, Try Again and Continue: the first, Cancel, is the default.
    ui::QtPrompt prompt;
    QTimer::singleShot(0, [&] {
        if (QMessageBox* box = WaitForModal<QMessageBox>()) QTest::keyClick(box, Qt::Key_Return);
    });
    EXPECT_EQ(prompt.MessageBox("This area's region is alreaded added!", app::MsgButtons::CancelTryContinue,
                                app::MsgIcon::None, "Confirm"),
              app::MsgResult::Cancel);
}

// Enter in a form's box presses no button of the form unless the form makes
// one its default (a button box's OK); Qt's own "first button" default and a
// focused button taking Enter are off in the application's forms.
TEST(FormButtonsUi, EnterPressesOnlyTheButtonAFormMakesItsDefault) {
    for (const bool withButtonBox : {false, true}) {
        QDialog dialog;
        auto* layout = new QVBoxLayout(&dialog);
        auto* box = new QLineEdit(&dialog);
        auto* add = new QPushButton("Add", &dialog);
        auto* browse = new QPushButton("...", &dialog);
        layout->addWidget(box);
        layout->addWidget(add);
        layout->addWidget(browse);
        int adds = 0, browses = 0;
        QObject::connect(add, &QPushButton::clicked, [&] { ++adds; });
        QObject::connect(browse, &QPushButton::clicked, [&] { ++browses; });
        if (withButtonBox) {
            auto* ok = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
            QObject::connect(ok, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
            layout->addWidget(ok);
        }
        dialog.show();
        box->setFocus();
        QTest::keyClick(box, Qt::Key_Return);
        browse->setFocus();
        QTest::keyClick(browse, Qt::Key_Return);
        EXPECT_EQ(adds, 0) << withButtonBox;
        EXPECT_EQ(browses, 0) << withButtonBox;
        EXPECT_EQ(dialog.result() == QDialog::Accepted, withButtonBox);
        EXPECT_FALSE(add->autoDefault());
    }
}

// A click on the window a modal dialog blocks gives a sign (the dialog is
// raised and activated); a click on the dialog itself or with no modal
// dialog open gives none.
TEST(ModalSignUi, AClickOnABlockedWindowSignsTheModalDialog) {
    QWidget main;
    main.show();
    QDialog dialog(&main);
    QWidget* popup = nullptr;
    bool blocked = false, own = true, ownPopup = true;
    QTimer::singleShot(0, [&] {
        WaitForModal<QDialog>();
        popup = new QWidget(&dialog, Qt::Popup);
        blocked = ui::SignBlockedClick(&main);
        own = ui::SignBlockedClick(&dialog);
        ownPopup = ui::SignBlockedClick(popup);
        dialog.reject();
    });
    dialog.exec();
    EXPECT_TRUE(blocked);
    EXPECT_FALSE(own);
    EXPECT_FALSE(ownPopup);
    EXPECT_FALSE(ui::SignBlockedClick(&main));
}
