// The network forms on the six-bus case of the network tests, opened
// directly: the case connection is the context's, prompts are scripted.
#pragma once

#include <QApplication>
#include <QPushButton>
#include <QTimer>

#include <functional>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "app/core/shell/AppContext.h"
#include "app/prompt/Prompt.h"
#include "app/core/shell/ShellHost.h"
#include "app/network/NetworkFixture.h"
#include "app/ui/DateFieldTesting.h"
#include "app/ui/network/NetworkUi.h"

namespace tq::test {

class NetworkFormsUi : public NetworkCase {
protected:
    void SetUp() override {
        NetworkCase::SetUp();
        m_context.CaseConnection = std::move(m_db);
        m_context.CasePath = m_folder.string();
        m_env = std::make_unique<ui::NetworkEnv>(nullptr, m_context, m_prompt, m_openers);
    }
    void TearDown() override {
        m_env.reset();
        m_context.CaseConnection.Close();
        NetworkCase::TearDown();
    }
    tq::db::Connection& Db() { return m_context.CaseConnection; }
    long long Count(const std::string& sql) { return Db().Scalar(sql).AsInt64(); }
    std::string Text(const std::string& sql) { return Db().Scalar(sql).AsText(); }
    std::string FirstMessage() const {
        const auto m = m_prompt.Messages();
        return m.empty() ? "" : m.front();
    }

    app::AppContext m_context;
    app::ScriptedPrompt m_prompt;
    app::FormOpeners m_openers;
    std::unique_ptr<ui::NetworkEnv> m_env;
};

inline void ClickButton(QWidget* parent, const char* name) {
    auto* b = parent->findChild<QPushButton*>(name);
    ASSERT_NE(b, nullptr) << name;
    b->click();
}

// Runs `drive` on the modal dialog of type Form once it is shown.
template <class Form>
void WhenShown(std::function<void(Form&)> drive) {
    QTimer::singleShot(0, [drive] {
        auto* form = dynamic_cast<Form*>(QApplication::activeModalWidget());
        ASSERT_NE(form, nullptr) << "no modal form of the expected kind";
        drive(*form);
    });
}

}  // namespace tq::test
