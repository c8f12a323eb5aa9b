// The contouring options' configuration file: key lines, each followed by
// its value line (one blank, then the value).
#pragma once

#include <array>
#include <string>
#include <vector>

#include "app/core/gis/Contour.h"
#include "app/core/gis/MapRules.h"

namespace tq::app::gis {

struct ContourConfig {
    std::string component = "Bus", variable, year, trial;
    bool individualHour = true;
    std::array<int, 4> sliders{2, 10, 5, 5};  // resolution, influence, fuzzy, brightness
    ColorRamp ramp;
    int shape = 1;
    std::vector<int> states, provinces;  // with shape 2
    // Whether a read file held the "Selected States" / "Selected Canada"
    // key: a selection whose key is missing stays as it was.
    bool statesRead = false, provincesRead = false;
    // The value lines of the breakpoint keys read, as they stand ("" for a
    // key not read): the breakpoint boxes show them.
    std::array<std::string, 5> valueTexts{};
};

std::string ContourConfigText(const ContourConfig& config);
// Unknown keys are skipped with their value; a state or province index that
// is no number or out of range is ignored. A breakpoint, colour, slider or
// shape value that is no number ends the reading: the settings read before
// it are returned and `error` names its line and key.
ContourConfig ParseContourConfig(const std::string& text, ContourConfig start = {}, std::string* error = nullptr);

}  // namespace tq::app::gis
