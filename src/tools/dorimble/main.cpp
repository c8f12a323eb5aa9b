// Dorimble <exchange folder> <case folder> <resolution> <radius> <fuzzy> [max] [min]
#include <cstdio>
#include <string>
#include <vector>

#include "app/core/gis/Contour.h"

int main(int argc, char** argv) {
    const std::vector<std::string> args(argv, argv + argc);
    std::string error;
    const int code = tq::app::gis::RunDorimble(args, error);
    if (code != 0) std::fprintf(stderr, "Dorimble: %s\n", error.c_str());
    return code;
}
