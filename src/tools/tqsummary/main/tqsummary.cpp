// tqsummary: prints the headline figures of a finished run.
//
//   tqsummary <case folder>
#include <cstdio>
#include <string>

#include "tools/tqsummary/ResultSummary.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: tqsummary <case folder>\n");
        return 2;
    }
    std::string folder = argv[1];
    if (!folder.empty() && folder.back() != '/') folder += '/';
    std::vector<YearSummary> years;
    std::string error;
    if (!SummarizeRun(folder, years, error)) {
        std::fprintf(stderr, "tqsummary: %s\n", error.c_str());
        return 1;
    }
    std::fputs(FormatSummary(years).c_str(), stdout);
    return 0;
}
