/*
 * Looks up a requested form by name and runs its opener, or tells the user under the request's
 * caption when none is registered.
 */
#include "app/core/shell/ShellHost.h"

#include "app/prompt/Prompt.h"

namespace tq::app {

bool FormOpeners::Open(const FormRequest& request, Prompt& prompt) const {
    auto it = m_openers.find(request.form);
    if (it == m_openers.end()) {
        prompt.MessageBox(request.caption + " is not available in this build.", MsgButtons::OK, MsgIcon::Information);
        return false;
    }
    it->second(request);
    return true;
}

}  // namespace tq::app
