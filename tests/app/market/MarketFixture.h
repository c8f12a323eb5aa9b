// The six-bus case of the network tests with a scripted prompt, for the
// market editors.
#pragma once

#include "app/network/NetworkFixture.h"
#include "app/prompt/Prompt.h"

#include <string>
#include <vector>

namespace tq::test {

class MarketCase : public NetworkCase {
protected:
    long long Count(const std::string& sql) { return m_db.Scalar(sql).AsInt64(); }
    std::string Text(const std::string& sql) { return m_db.Scalar(sql).AsText(); }
    std::string LastMessage() const {
        const auto m = m_prompt.Messages();
        return m.empty() ? "" : m.back();
    }
    app::ScriptedPrompt m_prompt;
};

}  // namespace tq::test
