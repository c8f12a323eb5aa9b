// Small RAW files built in code: the three identification lines, then each
// section's lines followed by its end line.
#pragma once

#include <map>
#include <string>
#include <vector>

namespace rawfix {

enum Section {
    Bus, Load, FixedShunt, Generator, Branch, XfmrAdj, Transformer, Area, TwoTermDC, VSC, SwitchedShunt, ZCorrection,
    MultiTermDC, MultiSection, Zone, Interarea, Owner, FACTS, SwitchedShunt32
};

// The sections of a version in file order.
inline std::vector<Section> Order(int version) {
    if (version == 26)
        return {Bus, Load, Generator, Branch, XfmrAdj, Area, TwoTermDC, SwitchedShunt, ZCorrection, MultiTermDC,
                MultiSection, Zone, Interarea, Owner, FACTS};
    if (version == 30)
        return {Bus, Load, Generator, Branch, Transformer, Area, TwoTermDC, VSC, SwitchedShunt, ZCorrection,
                MultiTermDC, MultiSection, Zone, Interarea, Owner, FACTS};
    return {Bus, Load, FixedShunt, Generator, Branch, Transformer, Area, TwoTermDC, VSC, ZCorrection, MultiTermDC,
            MultiSection, Zone, Interarea, Owner, FACTS, SwitchedShunt32};
}

// A whole file; lines of sections not given are empty sections. The closing
// "Q" line follows the last end line.
inline std::string File(int version, const std::map<Section, std::string>& sections,
                        const std::string& first = "0, 100.0", const std::string& eol = "\n") {
    std::string text = first + eol + "HEADING 2" + eol + "HEADING 3" + eol;
    int n = 0;
    for (Section s : Order(version)) {
        const auto it = sections.find(s);
        if (it != sections.end()) {
            std::string body = it->second;
            std::size_t p = 0;
            while ((p = body.find('\n', p)) != std::string::npos) {
                body.replace(p, 1, eol);
                p += eol.size();
            }
            text += body;
        }
        text += "0 / END OF SECTION " + std::to_string(++n) + eol;
    }
    text += "Q" + eol;
    return text;
}

}  // namespace rawfix
