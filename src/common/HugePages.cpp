/*
 * Adds the huge-page item to GLIBC_TUNABLES and executes the program anew; the second start finds
 * the item named, gets an empty value back and runs on, so the restart does not repeat.
 */
#include "common/HugePages.h"

#include <cstdlib>
#include <cstring>

#if defined(__linux__)
#include <unistd.h>
#endif

namespace {

constexpr const char* kHugePages = "glibc.malloc.hugetlb";

// Whether `tunables` (name=value items joined by ':') names `name`.
bool NamesTunable(const std::string& tunables, const char* name) {
    const std::size_t length = std::strlen(name);
    std::size_t begin = 0;
    while (begin <= tunables.size()) {
        std::size_t end = tunables.find(':', begin);
        if (end == std::string::npos) end = tunables.size();
        const std::string item = tunables.substr(begin, end - begin);
        // A longer name that merely begins with this one does not match: the item must end there
        // or go on with an equals sign.
        if (item.compare(0, length, name) == 0 && (item.size() == length || item[length] == '=')) return true;
        begin = end + 1;
    }
    return false;
}

} // namespace

std::string TunablesWithHugePages(const char* current) {
    const std::string tunables = current != nullptr ? current : "";
    if (NamesTunable(tunables, kHugePages)) return {};
    const std::string item = std::string(kHugePages) + "=1";
    // For example, a=1 becomes a=1:glibc.malloc.hugetlb=1.
    return tunables.empty() ? item : tunables + ":" + item;
}

void RestartOnHugePages(char* argv[]) {
#if defined(__linux__)
    const std::string tunables = TunablesWithHugePages(std::getenv("GLIBC_TUNABLES"));
    if (tunables.empty() || argv == nullptr || argv[0] == nullptr) return;
    if (setenv("GLIBC_TUNABLES", tunables.c_str(), 1) != 0) return;
    // Going through /proc makes the start independent of PATH and the working folder. It returns
    // only on failure.
    execv("/proc/self/exe", argv);
    // Not started again: the run goes on as it is.
#else
    (void)argv;
#endif
}
