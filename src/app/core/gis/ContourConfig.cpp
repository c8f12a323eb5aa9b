/*
 * Converts the contouring options between a ContourConfig and a text of paired key and value
 * lines. Writing and reading share the same two key tables, so a changed key there affects both
 * directions and files already saved. Reading starts from the caller's settings and overwrites
 * just what the text holds, so a partial file leaves the rest as it was. Sliders, the shape and
 * list indices outside their range are skipped, while colour components are clamped.
 */
#include "app/core/gis/ContourConfig.h"

#include <algorithm>
#include <cstdio>
#include <sstream>

#include "common/TextCase.h"

namespace tq::app::gis {

namespace {

// The position here is the index into ramp.values, ramp.colors and valueTexts, so the order must
// stay top to bottom. Keys are compared exactly, case included.
const char* kRampKeys[5] = {"Maximum", "Breakhigh", "Normal", "Breaklow", "Minimum"};
const char* kSliderKeys[4] = {"Resolution Degree", "Influence Degree", "Fuzzy Degree", "Brightness"};

// Seven significant digits of the single-precision value: 0.1 gives "0.1" and 12345678 gives
// "1.234568e+07", a form ParseNumber reads back.
std::string Float(double v) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.7g", static_cast<float>(v));
    return buf;
}

// The whole trimmed text must be a number: "12a" fails although `out` then already holds 12, so
// callers must test the result before using it.
bool ParseNumber(const std::string& text, double& out) {
    const std::string t = TrimCopy(text);
    if (t.empty()) return false;
    try {
        std::size_t used = 0;
        out = std::stod(t, &used);
        return used == t.size();
    } catch (const std::exception&) {
        return false;
    }
}

}  // namespace

std::string ContourConfigText(const ContourConfig& c) {
    std::string out;
    // The blank before the value is part of the format; a flag passed as " 0" therefore stands
    // after two blanks. Numbers are trimmed on reading, so the width does not matter there.
    auto pair = [&](const std::string& key, const std::string& value) { out += key + "\r\n " + value + "\r\n"; };
    pair("Component", c.component);
    pair("Variable", c.variable);
    pair("Year", c.year);
    pair("Monte Carlo", c.trial);
    pair("individual Hour", c.individualHour ? "1" : " 0");
    pair("Period Average", c.individualHour ? " 0" : "1");
    for (int i = 0; i < 4; ++i) pair(kSliderKeys[i], std::to_string(c.sliders[static_cast<std::size_t>(i)]));
    for (int i = 0; i < 5; ++i) {
        const std::string k = kRampKeys[i];
        const RGBColor& col = c.ramp.colors[static_cast<std::size_t>(i)];
        pair(k + " Value", Float(c.ramp.values[static_cast<std::size_t>(i)]));
        pair(k + " Red", std::to_string(col.red));
        pair(k + " Green", std::to_string(col.green));
        pair(k + " Blue", std::to_string(col.blue));
    }
    pair("Shape Selection", std::to_string(c.shape));
    // An empty list is still written as a key with a blank value. It reads back as an empty
    // selection, whereas a missing key leaves the selection alone.
    if (c.shape == 2) {
        std::string states, provinces;
        for (int i : c.states) states += " " + std::to_string(i);
        for (int i : c.provinces) provinces += " " + std::to_string(i);
        pair("Selected States", states);
        pair("Selected Canada", provinces);
    }
    return out;
}

namespace {

// The keys whose value is a number: breakpoints, colour components, slider
// positions and the shape option.
bool NumericKey(const std::string& key) {
    if (key == "Shape Selection") return true;
    for (const char* k : kSliderKeys)
        if (key == k) return true;
    for (const char* k : kRampKeys)
        for (const char* part : {" Value", " Red", " Green", " Blue"})
            if (key == std::string(k) + part) return true;
    return false;
}

}  // namespace

ContourConfig ParseContourConfig(const std::string& text, ContourConfig c, std::string* error) {
    if (error) error->clear();
    std::istringstream in(text);
    std::string key, value;
    int line = 0;
    while (std::getline(in, key)) {
        line += 2;
        // At the end of the text getline can leave the previous pair's value in place; without the
        // clearing, a last key with no value line would take it over.
        if (!std::getline(in, value)) value.clear();
        if (!value.empty() && value.back() == '\r') value.pop_back();  // CR LF lines
        key = TrimCopy(key, " \t\r");
        double v = 0;
        const bool number = ParseNumber(value, v);
        if (!number && NumericKey(key)) {
            // The settings read so far stay; the rest of the file is not read.
            if (error) *error = "line " + std::to_string(line) + ": the value of \"" + key + "\" is no number: \"" + TrimCopy(value) + "\"";
            return c;
        }
        // Only a 1 acts in this pair of keys; a 0 changes nothing. The writer gives just one of
        // them a 1, so their order is free.
        if (key == "individual Hour") {
            if (number && v == 1) c.individualHour = true;
        } else if (key == "Period Average") {
            if (number && v == 1) c.individualHour = false;
        } else if (key == "Shape Selection") {
            if (number && v >= 0 && v <= 2) c.shape = static_cast<int>(v);
        } else if (key == "Selected States" || key == "Selected Canada") {
            const bool states = key == "Selected States";
            std::vector<int>& list = states ? c.states : c.provinces;
            (states ? c.statesRead : c.provincesRead) = true;
            // The list read replaces the starting one, and a repeated key keeps its last list.
            list.clear();
            std::istringstream items(value);
            std::string item;
            while (items >> item) {
                double i = 0;
                if (ParseNumber(item, i) && i >= 0 && i < (states ? AreaSelection::kStates : AreaSelection::kProvinces))
                    list.push_back(static_cast<int>(i));
            }
        } else {
            // A position outside 0..10 keeps the earlier one, and a fraction is cut: 7.9 becomes
            // 7.
            for (int i = 0; i < 4; ++i)
                if (key == kSliderKeys[i] && number && v >= 0 && v <= 10) c.sliders[static_cast<std::size_t>(i)] = static_cast<int>(v);
            for (int i = 0; i < 5; ++i) {
                const std::string k = kRampKeys[i];
                RGBColor& col = c.ramp.colors[static_cast<std::size_t>(i)];
                if (!number) continue;
                if (key == k + " Value") {
                    c.ramp.values[static_cast<std::size_t>(i)] = static_cast<float>(v);
                    // The line is kept with its leading blank; only the CR has been removed.
                    c.valueTexts[static_cast<std::size_t>(i)] = value;
                }
                // Components are held to a valid colour: 300 becomes 255 and -4 becomes 0.
                if (key == k + " Red") col.red = std::clamp(static_cast<int>(v), 0, 255);
                if (key == k + " Green") col.green = std::clamp(static_cast<int>(v), 0, 255);
                if (key == k + " Blue") col.blue = std::clamp(static_cast<int>(v), 0, 255);
            }
        }
    }
    return c;
}

}  // namespace tq::app::gis
