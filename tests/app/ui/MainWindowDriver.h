// Driving the main window as a user does: clicking tree items, opening a
// project and one of its cases through Project > Load and Case > Load, and
// waiting for the modal dialog a command shows.
#pragma once

#include <QApplication>
#include <QDialog>
#include <QPushButton>
#include <QTimer>
#include <QPointer>
#include <QTest>
#include <QTreeWidget>
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "app/prompt/Prompt.h"
#include "app/ui/shell/TarvolenWindow.h"

inline void ClickItem(QTreeWidget* tree, QTreeWidgetItem* item) {
    ASSERT_NE(item, nullptr);
    tree->scrollToItem(item);
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->visualItemRect(item).center());
}

// The application's modal widget of type T once it shows; nullptr when none
// shows within `ms` milliseconds. Called from a timer while the command that
// opens it runs.
template <class T>
T* WaitForModal(int ms = 5000) {
    QPointer<T> modal;
    (void)QTest::qWaitFor(
        [&] {
            modal = qobject_cast<T*>(QApplication::activeModalWidget());
            return modal && modal->isVisible();
        },
        ms);
    return modal.data();
}

// Adds the project of `projectDb` to the workspace "Default" as a user does:
// the workspace's pop-up "Edit Workspace", its "Load Project" on the project
// database, "Exit". Project > Load registers a project without showing it.
// queuePath gives the project database as the answer of the next file dialog.
inline void ShowProjectInDefault(tq::ui::TarvolenWindow& window, const std::function<void()>& queuePath) {
    QTreeWidget* tree = window.Tree();
    QTreeWidgetItem* ws = tree->topLevelItem(0)->child(0);
    ASSERT_NE(ws, nullptr);
    ClickItem(tree, ws);
    window.Logic().RightClick(window.Logic().Tree().Selected());
    queuePath();
    bool edited = false;
    QTimer::singleShot(0, [&] {
        auto* editor = WaitForModal<QDialog>();
        ASSERT_NE(editor, nullptr);
        for (QPushButton* b : editor->findChildren<QPushButton*>())
            if (b->text() == "Load Project") b->click();
        edited = true;
        editor->reject();
    });
    window.Logic().RunCommand("pop.ws.edit");
    ASSERT_TRUE(edited);
}

// Loads the project database `projectDb`, shows it in the workspace
// "Default", adds the case `caseDb` to it and clicks the case, which opens it.
inline void OpenProjectAndCase(tq::ui::TarvolenWindow& window, tq::app::ScriptedPrompt& prompt,
                               const std::string& projectDb, const std::string& caseDb) {
    QTreeWidget* tree = window.Tree();
    prompt.QueuePath(projectDb);
    window.Action("mnuProjectLoadItem")->trigger();
    ShowProjectInDefault(window, [&] { prompt.QueuePath(projectDb); });
    if (::testing::Test::HasFatalFailure()) return;
    QTreeWidgetItem* ws = tree->topLevelItem(0)->child(0);
    ASSERT_NE(ws, nullptr);
    // Expanding runs the node's selection sequence, which rebuilds the tree.
    tree->expandItem(ws);
    ws = tree->topLevelItem(0)->child(0);
    ClickItem(tree, ws->child(0));
    prompt.QueuePath(caseDb);
    window.Action("mnuCaseLoadItem")->trigger();
    ws = tree->topLevelItem(0)->child(0);
    tree->expandItem(ws);
    ws = tree->topLevelItem(0)->child(0);
    ClickItem(tree, ws->child(0));
    tree->expandItem(tree->topLevelItem(0)->child(0)->child(0));
    QTreeWidgetItem* projectItem = tree->topLevelItem(0)->child(0)->child(0);
    ASSERT_EQ(projectItem->childCount(), 1) << ::testing::PrintToString(prompt.Messages());
    ClickItem(tree, projectItem->child(0));
    ASSERT_TRUE(window.Logic().CaseIsOpen()) << ::testing::PrintToString(prompt.Messages());
}

