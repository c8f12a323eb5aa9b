#include "tools/selvane/Selvane.h"

#include <iostream>
#include <string>
#include <vector>

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    return tq::selvane::Run(args, std::cout, std::cerr);
}
