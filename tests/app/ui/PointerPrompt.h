// A scripted prompt that notes, for every message, whether the hourglass
// was on while it was shown.
#pragma once

#include <QApplication>

#include <string>
#include <utility>
#include <vector>

#include "app/prompt/Prompt.h"

namespace tq::test {

class PointerPrompt : public app::ScriptedPrompt {
public:
    std::vector<std::pair<std::string, bool>> shown;  // text, hourglass on
    app::MsgResult MessageBox(const std::string& text, app::MsgButtons buttons, app::MsgIcon icon,
                              const std::string& title) override {
        shown.emplace_back(text, QApplication::overrideCursor() != nullptr);
        return ScriptedPrompt::MessageBox(text, buttons, icon, title);
    }
};

}  // namespace tq::test
