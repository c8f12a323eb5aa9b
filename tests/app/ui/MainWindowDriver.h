// Driving the main window as a user does: clicking tree items, and opening a
// project and one of its cases through Project > Load and Case > Load.
#pragma once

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
