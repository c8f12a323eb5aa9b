// Driving the main window as a user does: clicking tree items, opening a
// project and one of its cases through Project > Load and Case > Load, and
// waiting for the modal dialog a command shows.
#pragma once

#include <QApplication>
#include <QPointer>
#include <QTest>
#include <QTreeWidget>
#include <gtest/gtest.h>

#include <string>

#include "app/prompt/Prompt.h"
#include "app/ui/shell/TarvolenWindow.h"

inline void ClickItem(QTreeWidget* tree, QTreeWidgetItem* item) {
    ASSERT_NE(item, nullptr);
    tree->scrollToItem(item);
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->visualItemRect(item).center());
}

// Loads the project database `projectDb`, adds the case `caseDb` to it and
// clicks the case, which opens it.
inline void OpenProjectAndCase(tq::ui::TarvolenWindow& window, tq::app::ScriptedPrompt& prompt,
                               const std::string& projectDb, const std::string& caseDb) {
    QTreeWidget* tree = window.Tree();
    prompt.QueuePath(projectDb);
    window.Action("mnuProjectLoadItem")->trigger();
    QTreeWidgetItem* ws = tree->topLevelItem(0)->child(0);
    ASSERT_NE(ws, nullptr);
    tree->expandItem(ws);
    ClickItem(tree, ws->child(0));
    prompt.QueuePath(caseDb);
    window.Action("mnuCaseLoadItem")->trigger();
    ws = tree->topLevelItem(0)->child(0);
    tree->expandItem(ws);
    ClickItem(tree, ws->child(0));
    QTreeWidgetItem* projectItem = tree->topLevelItem(0)->child(0)->child(0);
    ASSERT_EQ(projectItem->childCount(), 1) << ::testing::PrintToString(prompt.Messages());
    ClickItem(tree, projectItem->child(0));
    ASSERT_TRUE(window.Logic().CaseIsOpen()) << ::testing::PrintToString(prompt.Messages());
}

// The application's modal widget of type T once it shows; nullptr when none
// shows within `ms` milliseconds. Called from a timer while the command that
// opens it runs.
template <class T>
T* WaitForModal(int ms = 5000) {
    QPointer<T> modal;
    QTest::qWaitFor(
        [&] {
            modal = qobject_cast<T*>(QApplication::activeModalWidget());
            return modal && modal->isVisible();
        },
        ms);
    return modal.data();
}
