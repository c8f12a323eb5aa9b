#include "tools/selvane/Selvane.h"

#include <iostream>
#include <sstream>
#include <string>
#include <vector>

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    std::ostringstream err;
    int rc = tq::selvane::Run(args, std::cout, err);
    // The failure line goes to standard error and, for the run log that
    // captures standard output, to standard output too.
    std::cerr << err.str();
    std::cout << err.str();
    return rc;
}
