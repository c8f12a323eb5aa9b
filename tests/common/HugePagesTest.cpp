#include "common/HugePages.h"

#include <gtest/gtest.h>

namespace {

TEST(HugePages, TunablesGainTheHugePageSettingOnce) {
    struct Case {
        const char* current;  // null: not set
        const char* wanted;   // empty: left as it is
    };
    const Case cases[] = {
        {nullptr, "glibc.malloc.hugetlb=1"},
        {"", "glibc.malloc.hugetlb=1"},
        {"glibc.malloc.mmap_max=0", "glibc.malloc.mmap_max=0:glibc.malloc.hugetlb=1"},
        {"glibc.malloc.hugetlb=0", ""},
        {"glibc.malloc.hugetlb=2", ""},
        {"glibc.malloc.trim_threshold=1:glibc.malloc.hugetlb=0", ""},
        {"glibc.malloc.hugetlb", ""},
        // Names that only start like it are other tunables.
        {"glibc.malloc.hugetlbx=1", "glibc.malloc.hugetlbx=1:glibc.malloc.hugetlb=1"},
        {"xglibc.malloc.hugetlb=1", "xglibc.malloc.hugetlb=1:glibc.malloc.hugetlb=1"},
    };
    for (const Case& c : cases) {
        const std::string made = TunablesWithHugePages(c.current);
        EXPECT_EQ(made, c.wanted) << (c.current ? c.current : "(not set)");
        // What it makes is left as it is: the program starts itself once.
        if (!made.empty()) {
            EXPECT_EQ(TunablesWithHugePages(made.c_str()), "") << made;
        }
    }
}

}  // namespace
