// Large allocations on transparent huge pages, for a program that allocates
// arrays of tens of megabytes afresh many times in a run.
#pragma once

#include <string>

// The GLIBC_TUNABLES value that asks glibc's allocator to have its memory on
// transparent huge pages (glibc.malloc.hugetlb=1), given the value the
// process started with (null: not set), its other tunables kept. Empty when
// the value names that tunable already: a setting of the user's stays.
std::string TunablesWithHugePages(const char* current);

// Starts the program again in the same process, with the same arguments and
// GLIBC_TUNABLES as TunablesWithHugePages makes it; the allocator reads its
// tunables only when a program starts. Returns (nothing changed) when the
// tunable is named already or the program cannot be started again. Call it
// first in main, before any thread or file is opened.
void RestartOnHugePages(char* argv[]);
