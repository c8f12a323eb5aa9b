// Display names of the six ancillary-service types, indexed by the type code of
// the ancillary-service schedule: regulation down, flexible (load-following)
// down, regulation up, spinning reserve, non-spinning reserve, flexible up.
#pragma once

inline constexpr const char* ASTypeNames[6] = {
    "regulation down", "flexible down", "regulation up", "spin", "non spin", "flexible up",
};
