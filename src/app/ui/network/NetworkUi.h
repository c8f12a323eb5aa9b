// What the network editors' forms share: the application objects they work
// with, the link between the connectivity viewer and the grid editors, and
// the small conversions every form uses.
#pragma once

#include <QString>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "app/core/network/ConnectivityLayout.h"

class QWidget;

namespace tq::app {
struct AppContext;
class Prompt;
class FormOpeners;
}  // namespace tq::app

namespace tq::ui {

struct NetworkEnv {
    NetworkEnv(QWidget* p, app::AppContext& c, app::Prompt& pr, app::FormOpeners& o)
        : parent(p), context(c), prompt(pr), openers(o) {}
    QWidget* parent;
    app::AppContext& context;
    app::Prompt& prompt;
    app::FormOpeners& openers;
    // The bus the viewer opens on (0: the first bus) and the element last
    // picked in it, which an editor opened from the viewer moves to.
    long long viewerBusId = 0;
    app::ViewerItem viewerItem;
    // The buses the component filter hands back to the bus editor's "Bus
    // Selection" ({0} when none).
    std::vector<std::int32_t> selectedBusIds{0};
};

// Opens a form of the registry from a form's command; an error while it
// loads is shown instead of leaving the command. False when it failed.
bool OpenForm(NetworkEnv& env, const std::string& form, const std::string& caption,
              std::vector<std::pair<std::string, std::string>> members = {});

inline QString Q(const std::string& s) { return QString::fromStdString(s); }
inline std::string S(const QString& s) { return s.toStdString(); }

}  // namespace tq::ui
