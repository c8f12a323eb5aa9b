// One QApplication for a whole test program, created before the first test
// (offscreen unless QT_QPA_PLATFORM says otherwise, with the application's
// rule for Enter in its forms) and gone before the program's statics.
#pragma once

#include <QApplication>
#include <gtest/gtest.h>

#include "app/ui/shell/DialogButtons.h"

#include <memory>
#include <string>

class QtTestEnvironment : public ::testing::Environment {
public:
    explicit QtTestEnvironment(std::string programName) : m_name(std::move(programName)) {}
    void SetUp() override {
        if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
        m_argv[0] = m_name.data();
        m_app = std::make_unique<QApplication>(m_argc, m_argv);
        tq::ui::InstallFormButtonRule();
    }
    void TearDown() override { m_app.reset(); }

private:
    std::string m_name;
    int m_argc = 1;
    char* m_argv[2] = {nullptr, nullptr};
    std::unique_ptr<QApplication> m_app;
};
