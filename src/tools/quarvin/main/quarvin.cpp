// Quarvin <case folder> <RAW file> <mode> [<circuit list>]: the AC load
// flow of an exported hour; log lines on the standard error stream.
#include <iostream>

#include "tools/quarvin/Quarvin.h"

int main(int argc, char** argv) {
    std::vector<std::string> log;
    const int code = tq::quarvin::Run(std::vector<std::string>(argv + 1, argv + argc), log);
    for (const std::string& line : log) std::cerr << line << "\n";
    return code;
}
